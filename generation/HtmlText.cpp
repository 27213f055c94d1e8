/*
 * Escapes page text for the HTML, attribute and script contexts that the header describes. Most
 * escapers hand ReplaceByEntities a short table that maps a byte to its entity. The script escaper
 * walks the bytes itself, because it must look ahead across UTF-8 sequences.
 * EscapeScriptAttributeString runs the script pass and then the attribute pass over that result.
 * The remaining helpers percent-encode file addresses, replace substrings and write wide text as
 * UTF-8.
 */
#include "generation/HtmlText.h"

#include <algorithm>
#include <initializer_list>
#include <ostream>

namespace {

// One byte and the text written in its place. The tables hold at most twelve rows, so each byte is
// found by a linear search.
struct CEntity
{
    char character;
    std::string_view entity;
};

// Builds the escaped text in one pass: a byte found in the table becomes
// its entity, any other byte is copied.
void ReplaceByEntities(std::string& text, std::initializer_list<CEntity> entities)
{
    std::string escaped;
    // Twice the size is only a first guess, because an entity can be up to six bytes long. The
    // string grows further when it needs to.
    escaped.reserve(text.size() * 2);
    for (const char c : text)
    {
        const CEntity* found = std::find_if(entities.begin(), entities.end(),
                                            [c](const CEntity& entity) { return entity.character == c; });
        if (found != entities.end())
            escaped += found->entity;
        else
            escaped += c;
    }
    text = std::move(escaped);
}

} // namespace

void EscapeHtml(std::string& text)
{
    ReplaceByEntities(text, {{'"', "&quot;"}, {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {' ', "&nbsp;"}});
}

void EscapeHtmlAttribute(std::string& text)
{
    ReplaceByEntities(text, {{'"', "&quot;"}, {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'\'', "&#39;"}});
}

void EscapeUnquotedAttribute(std::string& text)
{
    ReplaceByEntities(text, {{'"', "&quot;"},
                             {'&', "&amp;"},
                             {'<', "&lt;"},
                             {'>', "&gt;"},
                             {'\'', "&#39;"},
                             {' ', "&#32;"},
                             {'\t', "&#9;"},
                             {'\n', "&#10;"},
                             {'\f', "&#12;"},
                             {'\r', "&#13;"},
                             {'=', "&#61;"},
                             {'`', "&#96;"}});
}

void EscapeAttributeQuotes(std::string& text)
{
    ReplaceByEntities(text, {{'"', "&quot;"}});
}

void EscapeScriptString(std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        switch (c)
        {
        case '\\': escaped += "\\\\"; continue;
        case '\'': escaped += "\\'"; continue;
        case '"': escaped += "\\\""; continue;
        case '\n': escaped += "\\n"; continue;
        case '\r': escaped += "\\r"; continue;
        case '<': escaped += "\\x3C"; continue;
        default: break;
        }
        // These are the control bytes not handled above. For example, a tab (0x09) becomes \x09
        // and 0x7F becomes \x7F, with the high and low nibbles as upper-case hex digits.
        if (u < 0x20 || u == 0x7f)
        {
            escaped += "\\x";
            escaped += kHex[u >> 4];
            escaped += kHex[u & 15];
            continue;
        }
        // U+2028 and U+2029 end a line inside a JavaScript literal; in
        // UTF-8 they are E2 80 A8 and E2 80 A9.
        if (u == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8)
        {
            // The 0xFE mask lets both A8 and A9 match, and the third byte picks which escape to
            // write. Adding 2 to i skips the two continuation bytes already consumed.
            escaped += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        // Any other byte of 0x80 or above passes through, so other UTF-8 sequences stay whole.
        escaped += c;
    }
    text = std::move(escaped);
}

void EscapeScriptAttributeString(std::string& text)
{
    // The order matters: attribute-escaping first would leave entities such as &quot;, which the
    // browser decodes into a bare quote that ends the literal.
    EscapeScriptString(text);
    EscapeHtmlAttribute(text);
}

std::string LocalFileAddress(const CString& path)
{
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    const std::string bytes = path.ToUtf8();
    std::string address = !bytes.empty() && bytes.front() == '/' ? "file://" : "";
    address.reserve(address.size() + bytes.size() * 3);
    for (const char c : bytes)
    {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                           byte == '~' || byte == '/';
        if (plain)
        {
            address += c;
            continue;
        }
        address += '%';
        address += kHexDigits[byte >> 4];
        address += kHexDigits[byte & 0x0F];
    }
    return address;
}

void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement)
{
    // An empty search would match at every position without moving on.
    if (search.empty()) return;
    size_t position = 0;
    while ((position = text.find(search, position)) != std::string::npos)
    {
        text.replace(position, search.size(), replacement);
        // Going on after the inserted text keeps replacements from matching again. Replacing "a"
        // with "aa" would otherwise never end.
        position += replacement.size();
    }
}

void WriteWideString(std::ostream& out, const wchar_t* text)
{
    if (!text) return;
    out << CString(text).ToUtf8();
}

void WriteWideString(std::ostream& out, const CString& text)
{
    out << text.ToUtf8();
}
