#pragma once
// HTML text read the way a browser reads it, into a small tree of our own:
// the HTML5 parsing algorithm (over gumbo), so that what a caller inspects
// is what a page would hold. Character references are decoded, tags and
// attribute names are lower-case, misnested markup is mended as a browser
// mends it. Comments are left out; the content of a template element is its
// children. Reading never fails: any text gives some tree.

// Standard headers
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CHtmlNode
{
    enum class Kind
    {
        Element,
        Text
    };
    Kind kind = Kind::Text;
    // Element: in the HTML namespace (false for SVG and MathML elements).
    bool html = true;
    // Element: the tag name, lower-case ("" for none the parser knows by
    // name only through the source, which is then used lower-cased).
    std::string name;
    // Element: name and decoded value, in the order written; a name
    // written twice keeps its first value, as in a browser.
    std::vector<std::pair<std::string, std::string>> attributes;
    // Text: the decoded characters, UTF-8.
    std::string text;
    // Element: its content. Nodes nested deeper than kMaxHtmlDepth are
    // left out.
    std::vector<CHtmlNode> children;
};

inline constexpr int kMaxHtmlDepth = 256;

// The nodes of html read as the content of a body element. Bytes that are
// no UTF-8 read as U+FFFD.
std::vector<CHtmlNode> ParseHtmlFragment(std::string_view html);
