#include "generation/PreviewHtml.h"

// Standard headers
#include <algorithm>
#include <cctype>
#include <iterator>
#include <ostream>

// Ours
#include "generation/HtmlText.h"
#include "platform/HtmlFragment.h"

namespace {

// Elements that stay, with their content.
constexpr std::string_view kKeptElements[] = {
    "a",      "abbr",     "acronym", "address", "article", "aside",  "b",      "bdi",     "bdo",      "big",
    "blockquote", "br",   "caption", "center",  "cite",    "code",   "col",    "colgroup", "dd",      "del",
    "details", "dfn",     "div",     "dl",      "dt",      "em",     "figcaption", "figure", "font",  "footer",
    "h1",     "h2",       "h3",      "h4",      "h5",      "h6",     "header", "hr",      "i",        "img",
    "ins",    "kbd",      "li",      "mark",    "ol",      "p",      "pre",    "q",       "s",        "samp",
    "section", "small",   "span",    "strike",  "strong",  "sub",    "summary", "sup",    "table",    "tbody",
    "td",     "th",       "thead",   "tr",      "u",       "ul",
};
// Inline formatting kept too (a separate list keeps each short).
constexpr std::string_view kKeptInline[] = {"tfoot", "time", "tt", "var", "wbr", "ruby", "rt", "rp"};

// Elements that go with everything inside them: what runs, loads, styles,
// takes input or acts on a click, and text that is not shown as page text.
constexpr std::string_view kDroppedElements[] = {
    "script",  "style",   "template", "iframe",   "frame",  "frameset", "object", "embed",    "applet",
    "noscript", "noembed", "noframes", "textarea", "select", "option",   "optgroup", "datalist", "input",
    "button",  "title",   "head",     "meta",     "link",   "base",     "audio",  "video",    "source",
    "track",   "canvas",  "map",      "area",     "param",  "dialog",   "xmp",    "plaintext", "picture",
    "portal",  "slot",    "menu",     "keygen",
};

// Attributes that stay on any kept element: presentation only.
constexpr std::string_view kKeptAttributes[] = {
    "title",  "lang",    "dir",     "align",   "valign", "width",   "height", "border",   "cellpadding", "cellspacing",
    "colspan", "rowspan", "span",   "color",   "face",   "size",    "bgcolor", "nowrap",  "start",       "reversed",
    "value",  "type",    "datetime", "scope",  "abbr",   "hspace",  "vspace", "clear",
};

constexpr std::string_view kVoidElements[] = {"br", "col", "hr", "img", "wbr"};

template <size_t N>
bool Contains(const std::string_view (&list)[N], std::string_view name)
{
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

std::string Lowered(std::string_view text)
{
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lowered;
}

// An address as the browser's URL reader takes it: tabs and line breaks
// anywhere are left out, control characters and blanks around it too.
std::string CleanAddress(std::string_view address)
{
    std::string clean;
    for (const char c : address)
        if (c != '\t' && c != '\n' && c != '\r')
            clean += c;
    const auto blank = [](unsigned char c) { return c <= 0x20; };
    const auto first = std::find_if_not(clean.begin(), clean.end(), blank);
    const auto last = std::find_if_not(clean.rbegin(), clean.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

// The scheme of a clean address, lower-case; "" for a relative one. An
// address with a ":" before any "/", "?" or "#" that is no scheme reads
// as "?" (refused by every caller).
std::string SchemeOf(std::string_view address)
{
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos || address.find_first_of("/?#") < colon)
        return std::string();
    const std::string_view scheme = address.substr(0, colon);
    const auto schemeCharacter = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
               c == '.';
    };
    const bool valid = !scheme.empty() && std::isalpha(static_cast<unsigned char>(scheme.front())) &&
                       std::all_of(scheme.begin(), scheme.end(), schemeCharacter);
    return valid ? Lowered(scheme) : std::string("?");
}

// "//host/..." (or with backslashes, which a browser reads as slashes):
// another host, with the page's own scheme.
bool NamesAHost(std::string_view address)
{
    return address.size() >= 2 && (address[0] == '/' || address[0] == '\\') &&
           (address[1] == '/' || address[1] == '\\');
}

bool IsKeptAttribute(const std::string& element, const std::string& name, const std::string& value)
{
    if (element == "a" && name == "href")
        return IsPreviewLinkAddress(value);
    if (element == "img" && name == "src")
        return IsPreviewPictureSource(value);
    if (element == "img" && name == "alt")
        return true;
    return Contains(kKeptAttributes, name);
}

void WriteNodes(const std::vector<CHtmlNode>& nodes, std::string& out);

void WriteElement(const CHtmlNode& node, std::string& out)
{
    const bool kept = node.html && (Contains(kKeptElements, node.name) || Contains(kKeptInline, node.name));
    if (!node.html || Contains(kDroppedElements, node.name))
        return;
    if (!kept)
    {
        WriteNodes(node.children, out);
        return;
    }
    out += '<';
    out += node.name;
    for (const auto& [name, value] : node.attributes)
    {
        const bool url = name == "href" || name == "src";
        std::string written = url ? CleanAddress(value) : value;
        if (!IsKeptAttribute(node.name, name, written))
            continue;
        out += ' ';
        out += name;
        if (written.empty())
            continue;
        EscapeUnquotedAttribute(written);
        out += '=';
        out += written;
    }
    out += '>';
    if (Contains(kVoidElements, node.name))
        return;
    WriteNodes(node.children, out);
    out += "</";
    out += node.name;
    out += '>';
}

void WriteNodes(const std::vector<CHtmlNode>& nodes, std::string& out)
{
    for (const CHtmlNode& node : nodes)
    {
        if (node.kind == CHtmlNode::Kind::Element)
        {
            WriteElement(node, out);
            continue;
        }
        std::string text = node.text;
        EscapeHtmlAttribute(text);
        out += text;
    }
}

} // namespace

std::string PreviewPageText(std::string_view html)
{
    // Reading markup nested n deep takes time in n squared (every tag looks
    // through the elements open around it): text with more tags than any
    // caption holds is shown as the text it is, so that no project can
    // hold the preview up for minutes.
    if (std::count(html.begin(), html.end(), '<') > kMaxPreviewTags)
    {
        std::string text(html);
        EscapeHtmlAttribute(text);
        return text;
    }
    std::string out;
    WriteNodes(ParseHtmlFragment(html), out);
    return out;
}

std::optional<std::string> PreviewLinkAddress(std::string_view quotedHref)
{
    std::string attribute(quotedHref);
    EscapeAttributeQuotes(attribute);
    const std::vector<CHtmlNode> nodes = ParseHtmlFragment("<a href=\"" + attribute + "\"></a>");
    if (nodes.size() != 1 || nodes.front().attributes.empty())
        return std::nullopt;
    const std::string address = CleanAddress(nodes.front().attributes.front().second);
    if (!IsPreviewLinkAddress(address))
        return std::nullopt;
    return address;
}

bool IsPreviewLinkAddress(std::string_view address)
{
    const std::string clean = CleanAddress(address);
    const std::string scheme = SchemeOf(clean);
    if (scheme.empty())
        return !NamesAHost(clean);
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

bool IsPreviewPictureSource(std::string_view address)
{
    const std::string clean = CleanAddress(address);
    const std::string scheme = SchemeOf(clean);
    if (scheme.empty())
        return !NamesAHost(clean);
    // A file address names no host ("file:///..."): one that does would
    // be fetched from another machine.
    return (scheme == "file" && clean.compare(0, 8, "file:///") == 0) ||
           (scheme == "data" && Lowered(clean.substr(0, 11)) == "data:image/");
}

void WritePreviewSecurityPolicy(std::ostream& out)
{
    out << "\n<meta http-equiv=\"Content-Security-Policy\" content=\"default-src file: data: blob:;"
           " script-src file: 'unsafe-inline' 'unsafe-eval'; style-src file: 'unsafe-inline';"
           " object-src 'none'; form-action 'none'; base-uri 'none'\">";
}
