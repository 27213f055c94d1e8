/*
 * Parses text with gumbo's HTML5 algorithm in fragment mode, as the content of an HTML body, and
 * copies the result into CHtmlNode trees. ParseHtmlFragment owns gumbo's output through a
 * unique_ptr whose deleter needs the same options. AddNode and AddChildren call each other,
 * passing a depth that drops elements nested kMaxHtmlDepth deep. Text, whitespace and CDATA nodes
 * become text nodes, elements and templates become element nodes, and anything else is skipped.
 */
#include "platform/HtmlFragment.h"

// Standard headers
#include <algorithm>
#include <memory>

// Third-party
#include <gumbo.h>

namespace
{
struct CGumboOutputDeleter
{
    const GumboOptions* options;
    // gumbo_destroy_output needs the options used for parsing; options is declared before the
    // unique_ptr in ParseHtmlFragment, so it outlives the output.
    void operator()(GumboOutput* output) const { gumbo_destroy_output(options, output); }
};

std::string Lowered(std::string text)
{
    // Lowers ASCII only and ignores the locale: just A-Z change, so UTF-8 bytes pass untouched,
    // e.g. DATA-X becomes data-x.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

std::string TagName(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(element.tag);
    // An unknown tag's name comes from the source: the call trims a slice such as <My-Tag a=1>
    // down to My-Tag, which is then lowered; a null slice gives an empty name.
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    return Lowered(std::string(original.data ? original.data : "", original.length));
}

void AddChildren(const GumboVector& nodes, int depth, std::vector<CHtmlNode>& out);

void AddNode(const GumboNode& node, int depth, std::vector<CHtmlNode>& out)
{
    switch (node.type)
    {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA: {
        CHtmlNode text;
        text.text = node.v.text.text;
        out.push_back(std::move(text));
        return;
    }
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
        // An element at depth kMaxHtmlDepth is dropped with its whole subtree; top-level elements
        // are depth 0, and text nodes are never depth-checked.
        if (depth >= kMaxHtmlDepth)
            return;
        const GumboElement& element = node.v.element;
        CHtmlNode result;
        result.kind = CHtmlNode::Kind::Element;
        result.html = element.tag_namespace == GUMBO_NAMESPACE_HTML;
        result.name = TagName(element);
        for (unsigned i = 0; i < element.attributes.length; ++i)
        {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            result.attributes.emplace_back(Lowered(attribute->name), attribute->value);
        }
        AddChildren(element.children, depth + 1, result.children);
        out.push_back(std::move(result));
        return;
    }
    default:
        // Comments, and the document node that a fragment never holds.
        return;
    }
}

void AddChildren(const GumboVector& nodes, int depth, std::vector<CHtmlNode>& out)
{
    for (unsigned i = 0; i < nodes.length; ++i)
        AddNode(*static_cast<const GumboNode*>(nodes.data[i]), depth, out);
}
} // namespace

std::vector<CHtmlNode> ParseHtmlFragment(std::string_view html)
{
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_BODY;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    // The errors are of no use here and would only take memory.
    options.max_errors = 0;
    const std::unique_ptr<GumboOutput, CGumboOutputDeleter> output(
        gumbo_parse_with_options(&options, html.data(), html.size()), CGumboOutputDeleter{&options});
    std::vector<CHtmlNode> nodes;
    // A fragment's nodes are the children of the root element the parser
    // puts around them.
    if (output && output->root && output->root->type == GUMBO_NODE_ELEMENT)
        AddChildren(output->root->v.element.children, 0, nodes);
    return nodes;
}
