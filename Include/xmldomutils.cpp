/*
 * Wraps the XML document type in a few free functions for creating, loading and reading documents.
 * LoadDOMDocument makes an empty document and passes it to LoadXMLFile, which turns a failed parse
 * into a thrown error naming the path, reason and line. The attribute readers give an empty text
 * or 0 for an absent attribute, and a bad number throws a COM error built from string resources.
 */
#include "Include/xmldomutils.h"

#include "core/ComError.h"
#include "core/NumberText.h"

namespace {

// Resource ids for the parts of GetAttributeInt's error: the caption naming the file, the detail
// for a non-number or out-of-range value, and the correction hint.
constexpr unsigned IDS_XML_FILE_INVALID = 12560;
constexpr unsigned IDS_XML_NOT_A_NUMBER = 12562;
constexpr unsigned IDS_XML_NUMBER_RANGE = 12563;
constexpr unsigned IDS_XML_CORRECT_FILE = 12564;

} // namespace

CXmlDocument CreateDOMDocument() { return CXmlDocument(); }

void LoadXMLFile(CXmlDocument& document, const CString& path)
{
    const CXmlParseResult result = document.Load(path);
    if (!result.ok)
        THROW_UNEXPECTED(CFormattedString(L"Error occured during xml file parsing.\n File name: %s\n Error reason: "
                                          L"%s. Line: %d",
                                          path, result.reason, result.line));
}

CXmlDocument LoadDOMDocument(const CString& path)
{
    CXmlDocument document = CreateDOMDocument();
    LoadXMLFile(document, path);
    return document;
}

CString GetAttributeString(const CXmlNode& node, const CString& name)
{
    return node.GetAttribute(name).value_or(CString());
}

std::int32_t GetAttributeInt(const CXmlNode& node, const CString& name)
{
    const std::optional<CString> text = node.GetAttribute(name);
    // An absent attribute is not an error: it reads as 0, so here it cannot be told from a present
    // "0".
    if (!text) return 0;
    std::int32_t value = 0;
    const ENumberParse parsed = ParseInt32(text->str(), value);
    if (parsed == ENumberParse::Ok) return value;
    // Only Overflow picks DISP_E_OVERFLOW and the range text; any other non-Ok result counts as a
    // type mismatch with the not-a-number text.
    const bool overflow = parsed == ENumberParse::Overflow;
    throw CComError(overflow ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH,
                    CFormattedString(IDS_XML_FILE_INVALID, node.GetDocumentPath()),
                    CFormattedString(overflow ? IDS_XML_NUMBER_RANGE : IDS_XML_NOT_A_NUMBER, name, node.GetName(),
                                     node.GetLine(), *text),
                    LoadStringText(IDS_XML_CORRECT_FILE));
}
