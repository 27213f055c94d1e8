/*
 * Runs the attribute state machine for element sections and collects finished attributes into a
 * map keyed by name. AddText feeds each byte to the parser; when Feed reports a closing quote, the
 * name and value move into the map and the parser resets. A section nested inside a quoted value
 * turns that value into a compound: the text held so far becomes a text child ahead of the
 * section. OnClosed then moves the schema's attributes into m_values by index, and GetValue and
 * RenderValue read them there on each page.
 */
#include "templates/TemplateSectionElement.h"

#include "templates/TemplateCharacters.h"
#include "templates/TemplateErrors.h"

bool CTemplateAttributeParser::Feed(char c)
{
    switch (m_state)
    {
    case BetweenAttributes:
        // Blanks, digits and punctuation between attributes are skipped
        // without a word; only a letter starts a name.
        if (IsTemplateLetter(c))
        {
            // The letter becomes the name's first byte: for example, "  width='1'" skips the two
            // blanks and starts the name at "w".
            m_name.assign(1, c);
            m_state = InName;
        }
        return false;
    case InName:
        // The byte is passed as a char to match the %hc in the why text.
        if (IsTemplateBlank(c) || c == '\'' || c == '"') ThrowTemplateError(IDS_INVALID_ATTRIBUTE_NAME_CHARACTER, c);
        // Any byte other than "=" is kept, so digits or "-" may follow the first letter.
        if (c == '=')
            m_state = AfterEquals;
        else
            m_name += c;
        return false;
    case AfterEquals:
        if (c != '\'' && c != '"') ThrowTemplateError(IDS_OPENING_QUOTE_NOT_FOUND, m_name.c_str());
        // Either quote may open a value, but only the same quote closes it: title="it's" keeps
        // "it's".
        m_quote = c;
        m_state = InValue;
        return false;
    case InValue:
        // There is no escape: the other quote, blanks and line breaks are
        // all part of the value.
        if (c == m_quote)
        {
            m_state = ValueComplete;
            // The closing quote is not part of the value; the caller takes the value and resets
            // before the next byte.
            return true;
        }
        m_value += c;
        return false;
    // AddText resets after every completed attribute, so a byte that arrives in this state is
    // ignored.
    case ValueComplete:
        break;
    }
    return false;
}

void CTemplateAttributeParser::AddNestedSection(std::unique_ptr<CTemplateSection> child)
{
    // A section met between attributes or inside a name has no value to join.
    if (m_state != InValue) ThrowTemplateError(IDS_OPENING_QUOTE_NOT_FOUND, m_name.c_str());
    if (!m_valueSection) m_valueSection = std::make_unique<CCompoundTemplateSection>();
    // The text before the nested section is flushed first so the compound keeps its order:
    // 'a<%=x%>b' becomes text "a", then the variable, then "b" at TakeValue.
    if (!m_value.empty())
    {
        m_valueSection->AddText(m_value.data(), static_cast<int>(m_value.size()));
        m_value.clear();
    }
    m_valueSection->AddChild(nullptr, std::move(child));
}

std::unique_ptr<CTemplateSection> CTemplateAttributeParser::TakeValue()
{
    // Without a nested section the value is plain text, and it may be empty: x='' gives a text
    // section of zero bytes.
    if (!m_valueSection) return std::make_unique<CTemplateSectionText>(m_value.data(), static_cast<int>(m_value.size()));
    if (!m_value.empty())
    {
        m_valueSection->AddText(m_value.data(), static_cast<int>(m_value.size()));
        m_value.clear();
    }
    return std::move(m_valueSection);
}

void CTemplateAttributeParser::Reset()
{
    m_valueSection.reset();
    m_name.clear();
    m_value.clear();
    m_quote = 0;
    m_state = BetweenAttributes;
}

void CTemplateSectionElement::OnClosed()
{
    // An attribute still incomplete here (a name without "=", a value
    // without its closing quote) is dropped without a message.
    m_parser.Reset();
    // m_values is cleared first so that its indices match the schema even if OnClosed runs twice.
    m_values.clear();
    m_values.reserve(m_schema.attributes.size());
    for (const CTemplateAttributeSpec& spec : m_schema.attributes)
        m_values.push_back(GetAttribute(spec.name, spec.optional));
    // The map is sorted, so begin() names the smallest of the names the schema did not take.
    if (m_schema.rejectsOthers && !m_attributes.empty())
        ThrowTemplateError(IDS_UNKNOWN_ATTRIBUTE, m_attributes.begin()->first.c_str());
}

void CTemplateSectionElement::Clear()
{
    m_parser.Reset();
    m_attributes.clear();
    m_values.clear();
}

void CTemplateSectionElement::AddText(const char* text, int length)
{
    // The loop stops at the length or at the first zero byte, whichever comes first; bytes after a
    // zero byte in this run are never fed.
    for (int i = 0; i < length && text[i] != '\0'; ++i)
    {
        if (!m_parser.Feed(text[i])) continue;
        std::string name = m_parser.GetName();
        // This check runs before emplace, which would otherwise keep the first value without a
        // word.
        if (m_attributes.contains(name)) ThrowTemplateError(IDS_DUPLICATE_ATTRIBUTE, name.c_str());
        m_attributes.emplace(std::move(name), m_parser.TakeValue());
        m_parser.Reset();
    }
}

void CTemplateSectionElement::AddChild(const char*, std::unique_ptr<CTemplateSection> child)
{
    m_parser.AddNestedSection(std::move(child));
}

void CTemplateSectionElement::OnEndOfText(const char*, int)
{
    ThrowTemplateError(IDS_CLOSING_BRACKET_NOT_FOUND);
}

void CTemplateSectionElement::Dump(std::string& out) const
{
    out += '(';
    out += m_schema.keyword;
    for (size_t i = 0; i < m_values.size(); ++i)
    {
        // Absent optional attributes are left out of the dump.
        if (!m_values[i]) continue;
        out += ' ';
        out += m_schema.attributes[i].name;
        out += ':';
        m_values[i]->Dump(out);
    }
    if (!m_attributes.empty())
    {
        out += " ignored(";
        const char* separator = "";
        for (const auto& [name, value] : m_attributes)
        {
            out += separator;
            out += name;
            out += ':';
            value->Dump(out);
            separator = " ";
        }
        out += ')';
    }
    out += ')';
}

std::unique_ptr<CTemplateSection> CTemplateSectionElement::GetAttribute(const std::string& name, bool optional)
{
    const auto it = m_attributes.find(name);
    if (it == m_attributes.end())
    {
        if (!optional) ThrowTemplateError(IDS_REQUIRED_ATTRIBUTE_NOT_FOUND, name.c_str());
        return nullptr;
    }
    // The entry is erased so that only attributes the schema did not take remain for the leftover
    // check.
    std::unique_ptr<CTemplateSection> value = std::move(it->second);
    m_attributes.erase(it);
    return value;
}

CTemplateSection* CTemplateSectionElement::GetValue(size_t index) const
{
    return index < m_values.size() ? m_values[index].get() : nullptr;
}

std::string CTemplateSectionElement::RenderValue(size_t index, CImageIterator& vars, CContentGenerator& host) const
{
    std::string text;
    // The value is rendered anew on each call, so a value that holds variables follows the current
    // page.
    if (CTemplateSection* value = GetValue(index)) value->GenerateToString(vars, host, text);
    return text;
}
