/*
 * Turns a result code into a failure the user can be shown. Describe gives English text for a
 * fixed set of codes, and the one-argument constructor puts that text between two loaded strings
 * while keeping the code for Error().
 */
#include "core/ComError.h"

CString CComError::Describe(HRESULT hr)
{
    switch (hr)
    {
    case E_NOTIMPL: return L"Not implemented.";
    case E_POINTER: return L"Invalid pointer.";
    case E_FAIL: return L"Unspecified error.";
    case E_OUTOFMEMORY: return L"Not enough memory.";
    case E_INVALIDARG: return L"One or more arguments are invalid.";
    case DISP_E_MEMBERNOTFOUND: return L"Member not found.";
    case DISP_E_TYPEMISMATCH: return L"Type mismatch.";
    case DISP_E_UNKNOWNNAME: return L"Unknown name.";
    case DISP_E_BADVARTYPE: return L"Bad variable type.";
    case DISP_E_OVERFLOW: return L"Out of present range.";
    case DISP_E_BADPARAMCOUNT: return L"Invalid number of parameters.";
    // The cast prints a negative code as its eight unsigned hex digits, so -1 gives "Error
    // 0xFFFFFFFF.".
    default: return CFormattedString(L"Error 0x%08X.", static_cast<std::uint32_t>(hr));
    }
}

CComError::CComError(HRESULT hr)
    : CGenericException(LoadStringText(IDS_UNEXPECTED_ERROR), Describe(hr), LoadStringText(IDS_CONTACT_SUPPORT)),
      m_hr(hr)
{
}
