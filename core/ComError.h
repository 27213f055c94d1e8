#pragma once
// Result codes and the COM-error-like failure of the XML helpers, the variant
// conversions and the script bridge.
//
// A CComError carries its result code (for callers that must hand it on, as
// the script bridge does) and, being one of the program's own failures, the
// three texts a user is shown: a damaged project file or descriptor then ends
// in a clear message instead of an uncaught exception.

#include <cstdint>

#include "core/Exceptions.h"

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
inline constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

class CComError : public CGenericException
{
public:
    // what = "Unexpected error occured." (string 222), why = the code's own
    // description, todo = string 135.
    explicit CComError(HRESULT hr);
    CComError(HRESULT hr, const CString& what, const CString& why, const CString& todo)
        : CGenericException(what, why, todo), m_hr(hr)
    {
    }

    HRESULT Error() const { return m_hr; }

    // A short English description of the known codes, else "Error 0x%08X.".
    static CString Describe(HRESULT hr);

private:
    HRESULT m_hr;
};
