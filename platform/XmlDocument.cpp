#include "platform/XmlDocument.h"

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "core/FileContent.h"
#include "core/ComError.h"
#include "core/Exceptions.h"

// Elements made by CreateElement must exist before they are in the tree, but
// a pugixml node always has a parent. They wait under a holding element, a
// child of the document node that every read of the tree and every save
// passes over.
struct CXmlDocumentImpl
{
    pugi::xml_document doc;
    pugi::xml_node holding;
    CString path;
    // Offsets of the line feeds of the loaded file, to turn offsets into lines.
    std::vector<size_t> lineFeeds;

    CXmlDocumentImpl() { Reset(); }

    void Reset()
    {
        doc.reset();
        holding = doc.append_child(pugi::node_element);
        lineFeeds.clear();
        path.Empty();
    }

    int LineOf(ptrdiff_t offset) const
    {
        if (offset < 0) return 0;
        const auto before = std::lower_bound(lineFeeds.begin(), lineFeeds.end(), static_cast<size_t>(offset));
        return static_cast<int>(before - lineFeeds.begin()) + 1;
    }

    bool IsTreeChild(const pugi::xml_node& node) const
    {
        return node.type() == pugi::node_element && node != holding;
    }
};

namespace {

std::string Utf8(const CString& s) { return s.ToUtf8(); }

// The string-table texts of a damaged document.
constexpr unsigned IDS_XML_FILE_INVALID = 12560;
constexpr unsigned IDS_XML_MISSING_ELEMENT = 12561;
constexpr unsigned IDS_XML_SAVE_FAILED = 12565;
constexpr unsigned IDS_XML_SAVE_TODO = 12566;
constexpr unsigned IDS_XML_SAVE_NO_SPACE_TODO = 12567;

// What the user can do about a failed write: a full disk needs space, not
// a look at the folder's rights.
unsigned SaveTodoFor(int error)
{
    return IsDiskFullError(error) ? IDS_XML_SAVE_NO_SPACE_TODO : IDS_XML_SAVE_TODO;
}
constexpr unsigned IDS_XML_CORRECT_FILE = 12564;

// The file's text as UTF-8, for reading its markup. A file in UTF-16 or
// UTF-32 (told as pugixml tells it: by its byte-order mark, or by the
// zero bytes around the "<" it begins with) is decoded; any other keeps
// ASCII where UTF-8 has it, which is all the markup needs.
std::string MarkupText(const std::string& bytes)
{
    using namespace std::string_view_literals;
    const std::string_view text(bytes);
    if (text.starts_with("\xEF\xBB\xBF"sv)) return bytes.substr(3);
    const struct
    {
        std::string_view start;
        size_t width;
        bool bigEndian;
        size_t skip; // the byte-order mark
    } encodings[] = {
        {"\0\0\xFE\xFF"sv, 4, true, 4}, {"\xFF\xFE\0\0"sv, 4, false, 4}, {"\xFE\xFF"sv, 2, true, 2},
        {"\xFF\xFE"sv, 2, false, 2},       {"\0\0\0<"sv, 4, true, 0},       {"<\0\0\0"sv, 4, false, 0},
        {"\0<"sv, 2, true, 0},              {"<\0"sv, 2, false, 0},
    };
    for (const auto& encoding : encodings)
    {
        if (!text.starts_with(encoding.start)) continue;
        std::u16string utf16;
        std::wstring utf32;
        for (size_t i = encoding.skip; i + encoding.width <= text.size(); i += encoding.width)
        {
            char32_t unit = 0;
            for (size_t k = 0; k < encoding.width; ++k)
                unit = unit << 8 | static_cast<unsigned char>(text[i + (encoding.bigEndian ? k : encoding.width - 1 - k)]);
            if (encoding.width == 2)
                utf16 += static_cast<char16_t>(unit);
            else
                utf32 += static_cast<wchar_t>(unit);
        }
        return (encoding.width == 2 ? CString::FromUtf16(utf16) : CString(std::move(utf32))).ToUtf8();
    }
    return bytes;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':' || u >= 0x80;
}

bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// The end of the document type declaration that begins at start ("<!DOCTYPE"),
// past its ">": its internal subset in brackets may hold quoted texts,
// comments and declarations with ">" of their own. npos when the text ends
// first.
size_t SkipDoctype(std::string_view text, size_t start)
{
    int depth = 0;
    for (size_t i = start + 2; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '"' || c == '\'')
        {
            i = text.find(c, i + 1);
            if (i == std::string_view::npos) return i;
        }
        else if (text.substr(i, 4) == "<!--")
        {
            i = text.find("-->", i + 4);
            if (i == std::string_view::npos) return i;
            i += 2;
        }
        else if (c == '[')
        {
            ++depth;
        }
        else if (c == ']')
        {
            --depth;
        }
        else if (c == '>' && depth <= 0)
        {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// The name of the first element, when nothing but what may stand before an
// XML document's root comes before it; empty otherwise.
CString FirstElementName(const std::string& bytes)
{
    const std::string text = MarkupText(bytes);
    const std::string_view view(text);
    size_t i = 0;
    while (i < view.size())
    {
        if (IsXmlSpace(view[i]))
        {
            ++i;
            continue;
        }
        if (view[i] != '<') return CString();
        const std::string_view rest = view.substr(i);
        size_t end = std::string_view::npos;
        if (rest.starts_with("<?"))
        {
            end = view.find("?>", i + 2);
            if (end != std::string_view::npos) end += 2;
        }
        else if (rest.starts_with("<!--"))
        {
            end = view.find("-->", i + 4);
            if (end != std::string_view::npos) end += 3;
        }
        else if (rest.starts_with("<!DOCTYPE"))
        {
            end = SkipDoctype(view, i);
        }
        else if (rest.size() > 1 && IsNameStart(rest[1]))
        {
            size_t length = 1;
            while (length < rest.size() && IsNameChar(rest[length])) ++length;
            return CString::FromUtf8(rest.substr(1, length - 1));
        }
        if (end == std::string_view::npos) return CString();
        i = end;
    }
    return CString();
}

} // namespace

CXmlNode CXmlNode::Missing(const CXmlNode& parent, const CString& name)
{
    CXmlNode missing;
    missing.m_document = parent.m_document;
    missing.m_missingParent = parent.m_node;
    missing.m_missingName = name;
    return missing;
}

void CXmlNode::CheckNotNull() const
{
    if (m_node) return;
    if (!m_document || !m_missingParent) throw CComError(E_POINTER);
    const pugi::xml_node parent(m_missingParent);
    throw CComError(E_POINTER, CFormattedString(IDS_XML_FILE_INVALID, m_document->path),
                    CFormattedString(IDS_XML_MISSING_ELEMENT, CString::FromUtf8(parent.name()),
                                     m_document->LineOf(parent.offset_debug()), m_missingName),
                    LoadStringText(IDS_XML_CORRECT_FILE));
}

CString CXmlNode::GetName() const
{
    CheckNotNull();
    return CString::FromUtf8(pugi::xml_node(m_node).name());
}

int CXmlNode::GetLine() const
{
    CheckNotNull();
    return m_document->LineOf(pugi::xml_node(m_node).offset_debug());
}

const CString& CXmlNode::GetDocumentPath() const
{
    CheckNotNull();
    return m_document->path;
}

CXmlNode CXmlNode::SelectSingleNode(const CString& name) const
{
    CheckNotNull();
    const pugi::xml_node child = pugi::xml_node(m_node).child(Utf8(name).c_str());
    return child ? CXmlNode(m_document, child.internal_object()) : Missing(*this, name);
}

std::vector<CXmlNode> CXmlNode::SelectNodes(const CString& name) const
{
    CheckNotNull();
    std::vector<CXmlNode> nodes;
    // The range keeps a pointer to the name: it must outlive the loop.
    const std::string key = Utf8(name);
    for (const pugi::xml_node child : pugi::xml_node(m_node).children(key.c_str()))
        if (child.type() == pugi::node_element) nodes.push_back(CXmlNode(m_document, child.internal_object()));
    return nodes;
}

std::optional<CString> CXmlNode::GetAttribute(const CString& name) const
{
    CheckNotNull();
    const pugi::xml_attribute a = pugi::xml_node(m_node).attribute(Utf8(name).c_str());
    if (!a) return std::nullopt;
    return CString::FromUtf8(a.value());
}

void CXmlNode::SetAttribute(const CString& name, const CString& value)
{
    CheckNotNull();
    pugi::xml_node node(m_node);
    const std::string key = Utf8(name);
    pugi::xml_attribute a = node.attribute(key.c_str());
    if (!a) a = node.append_attribute(key.c_str());
    if (!a || !a.set_value(Utf8(value).c_str())) throw CComError(E_OUTOFMEMORY);
}

void CXmlNode::SetAttribute(const CString& name, std::int32_t value)
{
    SetAttribute(name, CFormattedString(L"%d", value));
}

void CXmlNode::AppendChild(const CXmlNode& child)
{
    CheckNotNull();
    child.CheckNotNull();
    if (child.m_document != m_document) throw CComError(E_INVALIDARG);
    // pugixml refuses to move a node into its own subtree.
    if (!pugi::xml_node(m_node).append_move(pugi::xml_node(child.m_node))) throw CComError(E_INVALIDARG);
}

CXmlDocument::CXmlDocument() : m_impl(std::make_unique<CXmlDocumentImpl>()) {}
CXmlDocument::~CXmlDocument() = default;

CXmlDocument::CXmlDocument(CXmlDocument&& other) noexcept : m_impl(std::move(other.m_impl)) {}
CXmlDocument& CXmlDocument::operator=(CXmlDocument&& other) noexcept
{
    m_impl.swap(other.m_impl);
    return *this;
}

CXmlParseResult CXmlDocument::Load(const CString& path)
{
    if (!m_impl) m_impl = std::make_unique<CXmlDocumentImpl>();
    m_impl->Reset();
    CXmlParseResult result;
    std::string bytes;
    if (const int error = ReadFileContent(path, bytes))
    {
        result.reason = CWin32Exception::SystemMessage(static_cast<unsigned>(error));
        return result;
    }
    result.rootName = FirstElementName(bytes);
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n') m_impl->lineFeeds.push_back(i);
    const pugi::xml_parse_result parsed = m_impl->doc.load_buffer(bytes.data(), bytes.size());
    if (!parsed)
    {
        result.reason = CString::FromUtf8(parsed.description());
        result.line = m_impl->LineOf(parsed.offset);
        m_impl->Reset();
        return result;
    }
    // load_buffer replaced the holding element with the file's content.
    m_impl->holding = m_impl->doc.append_child(pugi::node_element);
    m_impl->path = path;
    result.ok = true;
    return result;
}

void CXmlDocument::Save(const CString& path) const
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (const pugi::xml_node child : m_impl->doc.children())
        if (child != m_impl->holding && child.type() != pugi::node_declaration)
            child.print(out, "\t", pugi::format_default, pugi::encoding_utf8);
    const int error = WriteFileAtomically(path, out.str());
    if (error)
        throw CComError(E_FAIL, CFormattedString(IDS_XML_SAVE_FAILED, path),
                        CWin32Exception::SystemMessage(static_cast<unsigned>(error)), LoadStringText(SaveTodoFor(error)));
}

CXmlNode CXmlDocument::GetDocumentElement() const
{
    for (const pugi::xml_node child : m_impl->doc.children())
        if (m_impl->IsTreeChild(child)) return CXmlNode(m_impl.get(), child.internal_object());
    return CXmlNode();
}

void CXmlDocument::SetDocumentElement(const CXmlNode& element)
{
    element.CheckNotNull();
    if (element.m_document != m_impl.get()) throw CComError(E_INVALIDARG);
    const CXmlNode old = GetDocumentElement();
    if (old.m_node == element.m_node) return;
    if (!m_impl->doc.append_move(pugi::xml_node(element.m_node))) throw CComError(E_INVALIDARG);
    if (old) m_impl->holding.append_move(pugi::xml_node(old.m_node));
}

CXmlNode CXmlDocument::CreateElement(const CString& name)
{
    const pugi::xml_node node = m_impl->holding.append_child(Utf8(name).c_str());
    if (!node) throw CComError(E_OUTOFMEMORY);
    return CXmlNode(m_impl.get(), node.internal_object());
}

CXmlNode CXmlDocument::SelectSingleNode(const CString& name) const
{
    const CXmlNode root = GetDocumentElement();
    if (root && pugi::xml_node(root.m_node).name() == Utf8(name)) return root;
    return CXmlNode();
}

std::vector<CXmlNode> CXmlDocument::GetElementsByTagName(const CString& name) const
{
    std::vector<CXmlNode> nodes;
    const std::string key = Utf8(name);
    const CXmlNode root = GetDocumentElement();
    if (!root) return nodes;
    // Depth first, parents before children: document order.
    std::vector<pugi::xml_node> stack{pugi::xml_node(root.m_node)};
    while (!stack.empty())
    {
        const pugi::xml_node node = stack.back();
        stack.pop_back();
        if (key == node.name()) nodes.push_back(CXmlNode(m_impl.get(), node.internal_object()));
        std::vector<pugi::xml_node> children;
        for (const pugi::xml_node child : node.children())
            if (child.type() == pugi::node_element) children.push_back(child);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return nodes;
}

const CString& CXmlDocument::GetPath() const { return m_impl->path; }
