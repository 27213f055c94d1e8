#pragma once
// XML documents and their elements, over pugixml. These are the operations
// the project file and the layout and style descriptors need, no more.
// Names of elements and attributes compare case-sensitively; every text is
// UTF-8 in the file. Failures throw CComError (core/ComError.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/String.h"

namespace pugi {
struct xml_node_struct;
}

struct CXmlDocumentImpl;

// The outcome of loading a file: ok, or the reason and the line of the
// failure (counted from 1; 0 when the file could not be read at all).
struct CXmlParseResult
{
    bool ok = false;
    CString reason;
    int line = 0;
    // The name of the file's first element, read from the start of the text
    // whether or not the rest parses: only a byte-order mark, white space,
    // the XML declaration, processing instructions, comments and a document
    // type declaration may come before it, as before an XML document's root.
    // Empty when anything else comes first (text, a picture's bytes) or the
    // text ends before an element begins. A name cut short by the end of
    // the file is given as far as it goes.
    CString rootName;
};

// A handle on one element, cheap to copy; an empty handle stands for "no
// element" (what SelectSingleNode gives when nothing matches). A handle is
// valid while its document lives and until the document loads another file.
// Every operation except IsNull on an empty handle throws CComError with
// E_POINTER, whose texts name the element that was looked for and where.
class CXmlNode
{
public:
    CXmlNode() = default;

    bool IsNull() const { return m_node == nullptr; }
    explicit operator bool() const { return !IsNull(); }

    CString GetName() const;
    // The line of the element in the file it was loaded from; 0 for an
    // element made in memory.
    int GetLine() const;
    // The file the element's document was loaded from; empty for a new one.
    const CString& GetDocumentPath() const;

    // The first child element of that name (a plain name, not a path), or
    // an empty handle.
    CXmlNode SelectSingleNode(const CString& name) const;
    // The child elements of that name, in document order.
    std::vector<CXmlNode> SelectNodes(const CString& name) const;

    // The attribute's text; nothing when the element has no such attribute.
    std::optional<CString> GetAttribute(const CString& name) const;
    // Sets the attribute, adding it after the others when it is new.
    void SetAttribute(const CString& name, const CString& value);
    // A number is stored as its decimal text.
    void SetAttribute(const CString& name, std::int32_t value);

    // Adds child after this element's children. The child comes from the
    // same document (CXmlDocument::CreateElement, or moved from elsewhere in
    // the tree); appending an element into itself or into another document
    // throws E_INVALIDARG.
    void AppendChild(const CXmlNode& child);

private:
    friend class CXmlDocument;
    CXmlNode(CXmlDocumentImpl* document, pugi::xml_node_struct* node) : m_document(document), m_node(node) {}
    static CXmlNode Missing(const CXmlNode& parent, const CString& name);
    void CheckNotNull() const;

    CXmlDocumentImpl* m_document = nullptr;
    pugi::xml_node_struct* m_node = nullptr;
    // For an empty handle from SelectSingleNode: the element asked for, and
    // the element it was asked of (for the error text).
    pugi::xml_node_struct* m_missingParent = nullptr;
    CString m_missingName;
};

// An XML document; it owns its elements. Movable (a moved-from document may
// only be assigned to or destroyed), not copyable.
class CXmlDocument
{
public:
    CXmlDocument();
    ~CXmlDocument();
    CXmlDocument(CXmlDocument&&) noexcept;
    CXmlDocument& operator=(CXmlDocument&&) noexcept;
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // Replaces the content with the file's (UTF-8, UTF-16 with a byte-order
    // mark, or the encoding the declaration names). No DTD is processed.
    // On failure the document is empty and the result says why.
    CXmlParseResult Load(const CString& path);

    // Writes the whole document (UTF-8, tab-indented) to path, replacing the
    // file only once the new content is complete on disk: a failed save
    // leaves the old file as it was. Throws CComError E_FAIL with the
    // system's reason.
    void Save(const CString& path) const;

    // The root element, or an empty handle.
    CXmlNode GetDocumentElement() const;
    // Makes element the root; a former root is detached, not destroyed.
    void SetDocumentElement(const CXmlNode& element);
    // A new element of this document, not yet in the tree.
    CXmlNode CreateElement(const CString& name);

    // The root element when it has that name, else an empty handle.
    CXmlNode SelectSingleNode(const CString& name) const;
    // Every element of that name anywhere in the tree, in document order.
    std::vector<CXmlNode> GetElementsByTagName(const CString& name) const;

    // The file the document was loaded from; empty for a new one.
    const CString& GetPath() const;

private:
    std::unique_ptr<CXmlDocumentImpl> m_impl;
};
