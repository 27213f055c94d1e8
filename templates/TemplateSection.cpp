/*
 * Implements the parse loop that every section shares, the base behaviour of compound,
 * closing-bracket, childless and text sections, and the dump helpers. ParseBody reads one byte at
 * a time and hands the text before each tag to the virtual AddText. At each "<%" it calls
 * CreateSection, which recurses into the child's own ParseBody one level deeper on the same
 * stream. The loop returns at the section's own "%>" after OnClosed. A compound's Bind opens a
 * CIncludedFiles::CPage around its children's binds, so the outermost compound bound on a thread
 * is the page that the include budget counts.
 */
#include "templates/TemplateSection.h"

#include <algorithm>
#include <istream>
#include <sstream>

#include "templates/IncludedFiles.h"
#include "templates/TemplateErrors.h"

void CTemplateSection::OnClosed() {}

void CTemplateSection::Clear() {}

void CTemplateSection::Bind(CImageIterator&, CContentGenerator&) {}

void CTemplateSection::OnEndOfText(const char* text, int length)
{
    AddText(text, length);
}

void CTemplateSection::Parse(std::istream& in)
{
    ParseBody(in, 0);
}

void CTemplateSection::ParseBody(std::istream& in, int depth)
{
    in.unsetf(std::ios::skipws);
    // This is kept for the error span: a failure below this section that no inner section placed
    // is reported from here.
    const std::streampos bodyStart = in.tellg();
    std::string buffer;
    buffer.reserve(1024);
    try
    {
        // This stays false when the loop stops because an inner section's read already left the
        // stream not good.
        bool readFailed = false;
        while (in.good())
        {
            char c;
            if (!in.get(c))
            {
                readFailed = true;
                break;
            }
            buffer.push_back(c);
            const size_t n = buffer.size();
            if (n < 2) continue;
            // "%>" is tested first, and a tag counts as soon as its second
            // byte arrives: "<%>" opens a section whose keyword starts with
            // ">", and "%%>" is the text "%" and a closing tag.
            const bool closing = buffer[n - 2] == '%' && c == '>';
            const bool opening = !closing && buffer[n - 2] == '<' && c == '%';
            if (!closing && !opening) continue;
            // This is the text before the tag, without the tag's two bytes: for example, buffer
            // "ab<%" (n = 4) hands "ab" (2 bytes) to AddText, and a tag at the very start hands
            // nothing.
            if (n > 2) AddText(buffer.data(), static_cast<int>(n - 2));
            if (closing)
            {
                // OnClosed runs inside the try, so an attribute error it raises still gets this
                // section's span.
                OnClosed();
                return;
            }
            // The buffer is cleared before the child parses, so the text after the child's "%>"
            // starts a new run.
            buffer.clear();
            std::string keyword;
            // The child reads its keyword and whole body, so on return the stream stands just
            // after the child's "%>" or at the end.
            std::unique_ptr<CTemplateSection> child = CreateSection(keyword, in, depth + 1);
            // A null child means the input ended inside the keyword; the loop then stops on the
            // failed stream.
            if (child) AddChild(keyword.c_str(), std::move(child));
        }
        // Only the section whose own read met the end keeps its text; the
        // sections further out return quietly, so an unclosed "else" at the
        // end ends its enclosing sections without an error.
        if (readFailed) OnEndOfText(buffer.data(), static_cast<int>(buffer.size()));
    }
    catch (CTemplateParsingException& e)
    {
        // A span that an inner section already set is kept, so the innermost running loop decides
        // where the error points.
        if (e.GetErrorBegin() == 0 && e.GetErrorEnd() == 0)
            e.SetErrorSpan(ToSpanPosition(bodyStart), ToSpanPosition(in.tellg()));
        throw;
    }
}

void CTemplateSection::GenerateToString(CImageIterator& vars, CContentGenerator& host, std::string& out)
{
    std::ostringstream stream;
    Generate(vars, host, stream);
    // Moving out of the stream hands over its buffer instead of copying it.
    out = std::move(stream).str();
}

void CCompoundTemplateSection::Clear()
{
    m_children.clear();
}

void CCompoundTemplateSection::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    for (const auto& child : m_children) child->Generate(vars, host, out);
}

void CCompoundTemplateSection::AddText(const char* text, int length)
{
    AddChild(nullptr, std::make_unique<CTemplateSectionText>(text, length));
}

void CCompoundTemplateSection::AddChild(const char*, std::unique_ptr<CTemplateSection> child)
{
    m_children.push_back(std::move(child));
}

void CCompoundTemplateSection::Bind(CImageIterator& vars, CContentGenerator& host)
{
    // A page's root is a compound: the outermost one bound on a thread is
    // the page, over whose includes one budget runs.
    const CIncludedFiles::CPage page;
    for (const auto& child : m_children) child->Bind(vars, host);
}

void CCompoundTemplateSection::Dump(std::string& out) const
{
    DumpAs("compound", out);
}

void CCompoundTemplateSection::DumpAs(const char* label, std::string& out) const
{
    // For example, a root holding only the text "a" dumps as (compound "a").
    out += '(';
    out += label;
    for (const auto& child : m_children)
    {
        out += ' ';
        child->Dump(out);
    }
    out += ')';
}

void CCompoundTemplateSectionWithClosingBracket::OnEndOfText(const char*, int)
{
    // An unclosed section of this kind fails here, and the text read since its last tag is dropped
    // with it.
    ThrowTemplateError(IDS_CLOSING_BRACKET_NOT_FOUND);
}

void CNoChildTemplateSection::AddChild(const char*, std::unique_ptr<CTemplateSection>)
{
    // The child has already been parsed; it is destroyed with the argument when this throws.
    ThrowTemplateError(IDS_UNEXPECTED_NESTED_SECTION);
}

CTemplateSectionText::CTemplateSectionText(const char* text, int length)
    : m_text(text, static_cast<size_t>(std::max(length, 0)))
{
}

void CTemplateSectionText::Clear()
{
    m_text.clear();
}

void CTemplateSectionText::Generate(CImageIterator&, CContentGenerator&, std::ostream& out)
{
    // c_str stops at the first zero byte, so the text after it is never written, although Dump
    // shows it.
    out << m_text.c_str();
}

void CTemplateSectionText::AddText(const char* text, int length)
{
    m_text.append(text, static_cast<size_t>(std::max(length, 0)));
}

void CTemplateSectionText::Dump(std::string& out) const
{
    DumpQuotedText(out, m_text);
}

void DumpQuotedText(std::string& out, const std::string& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text)
    {
        const auto u = static_cast<unsigned char>(c);
        switch (c)
        {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // For example, 0xe9 becomes \xe9 (high nibble 'e', low nibble '9'); bytes from 0x20 to
            // 0x7e, other than the two escaped above, pass unchanged.
            if (u < 0x20 || u >= 0x7f)
            {
                out += "\\x";
                out += kHex[u >> 4];
                out += kHex[u & 15];
            }
            else
            {
                out += c;
            }
        }
    }
    out += '"';
}

void DumpSection(std::string& out, const CTemplateSection* section)
{
    if (section)
        section->Dump(out);
    else
        out += '-';
}
