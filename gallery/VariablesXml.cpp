/*
 * Writes a variable bag's entries as child elements and reads them back, with one value attribute
 * for each supported variant type. ReadDoubleValue parses a double or date text and converts it
 * through a variant type change. A failed conversion is thrown as a project-file error.
 */
#include "gallery/VariablesXml.h"

#include "Include/xmldomutils.h"
#include "core/ComError.h"
#include "core/FormattedString.h"
#include "core/NumberText.h"
#include "core/VariableBag.h"
#include "core/Variant.h"
#include "gallery/ProjectStrings.h"

void WriteVariables(CXmlDocument& document, CXmlNode& parent, const CVariableBag& bag, const CString& elementName)
{
    for (const auto& [name, value] : bag)
    {
        CXmlNode element = document.CreateElement(elementName);
        switch (value.GetType())
        {
        // Only these types get a value attribute; any other type writes none.
        case VT_I4: element.SetAttribute(L"lVal", value.GetInt()); break;
        case VT_R8:
        case VT_DATE: element.SetAttribute(L"doubleVal", FormatDoubleText(value.GetDouble())); break;
        case VT_BSTR: element.SetAttribute(L"bstrVal", value.GetString()); break;
        default: break;
        }
        // The name and vt are set for every entry, including one whose type has no value
        // attribute.
        element.SetAttribute(L"name", name);
        element.SetAttribute(L"vt", static_cast<std::int32_t>(value.GetType()));
        parent.AppendChild(element);
    }
}

namespace {

CVariant ReadDoubleValue(const CXmlNode& element, VARTYPE vt)
{
    const CString text = GetAttributeString(element, L"doubleVal");
    const CVariant number(ParseDoubleLenient(text.str()));
    CVariant value;
    // The parsed double is changed to the element's vt. A change that fails, such as a day count
    // outside the date range, throws instead of storing a value.
    if (SUCCEEDED(number.ChangeType(vt, value))) return value;
    throw CComError(DISP_E_OVERFLOW, CFormattedString(IDS_PROJECT_FILE_INVALID, element.GetDocumentPath()),
                    CFormattedString(IDS_PROJECT_DATE_RANGE, element.GetName(), element.GetLine(), text),
                    LoadStringText(IDS_PROJECT_CORRECT_FILE));
}

} // namespace

void ReadVariables(const CXmlNode& parent, CVariableBag& bag, const CString& elementName)
{
    for (const CXmlNode& element : parent.SelectNodes(elementName))
    {
        const std::int32_t vt = GetAttributeInt(element, L"vt");
        const CString name = GetAttributeString(element, L"name");
        // A nameless element is skipped before its value is read, so its value never throws.
        if (name.IsEmpty()) continue;
        switch (vt)
        {
        case VT_I4: bag.SetVariable(name, CVariant(GetAttributeInt(element, L"lVal"))); break;
        case VT_BSTR: bag.SetVariable(name, CVariant(GetAttributeString(element, L"bstrVal"))); break;
        case VT_R8:
        // vt is read as a 32-bit number and is narrowed to VARTYPE only for the two cases known
        // here.
        case VT_DATE: bag.SetVariable(name, ReadDoubleValue(element, static_cast<VARTYPE>(vt))); break;
        default: break;
        }
    }
}
