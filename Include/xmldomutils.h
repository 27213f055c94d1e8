#pragma once
// The helpers through which every reader and writer of XML files creates,
// loads and reads documents (the project file, layout and style descriptors).

#include <cstdint>

#include "platform/XmlDocument.h"

// A new, empty document.
CXmlDocument CreateDOMDocument();

// Loads the file into the document. A file that cannot be read or is not
// well-formed throws CUnexpectedException whose why is "Error occured during
// xml file parsing.\n File name: <path>\n Error reason: <reason>. Line: <n>".
void LoadXMLFile(CXmlDocument& document, const CString& path);

// CreateDOMDocument, then LoadXMLFile.
CXmlDocument LoadDOMDocument(const CString& path);

// The attribute's text; empty when the element has no such attribute.
CString GetAttributeString(const CXmlNode& node, const CString& name);

// The attribute as a signed 32-bit number; 0 when the element has no such
// attribute. Blanks around the digits are allowed, nothing else: "12abc",
// "", "1.5" throw CComError DISP_E_TYPEMISMATCH and a number outside 32 bits
// DISP_E_OVERFLOW, with texts naming the file, element, line and value.
std::int32_t GetAttributeInt(const CXmlNode& node, const CString& name);
