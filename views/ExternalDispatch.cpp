/*
 * Implements the name lookup and call checks shared by table-driven dispatchers, the argument
 * converters the methods use, and CallExternal, the single entry from the page bridge. Conversion
 * failures travel as CComError up to the dispatchers, which turn them into result codes.
 */
#include "views/ExternalDispatch.h"

// Ours
#include "core/FormattedString.h"
#include "core/TraceLog.h"

HRESULT CExternalDispatchBase::GetIDOfName(const CString& name, DISPID& id) const
{
    id = DISPID_UNKNOWN;
    int count = 0;
    const wchar_t* const* names = GetMethodNames(count);
    for (int i = 0; i < count; ++i)
    {
        if (name.CompareNoCase(names[i]) == 0)
        {
            // Ids start at 1, so the first name in the table gets id 1 and DISPID_UNKNOWN (-1)
            // never collides with a real id.
            id = i + 1;
            return S_OK;
        }
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT CExternalDispatchBase::Invoke(DISPID id, std::uint16_t flags, const CScriptArguments& arguments)
{
    if (flags != DISPATCH_METHOD)
        return DISP_E_MEMBERNOTFOUND;
    int count = 0;
    // The table itself is not needed here, only its count, so InvokeMethod receives nothing but
    // ids in 1..count.
    GetMethodNames(count);
    if (id < 1 || id > count)
        return DISP_E_MEMBERNOTFOUND;
    return InvokeMethod(id, arguments);
}

namespace
{
CVariant Converted(const CVariant& argument, VARTYPE to)
{
    CVariant out;
    const HRESULT hr = argument.ChangeType(to, out);
    // Throwing carries the conversion's code to Guarded or another catcher, which returns it as
    // the call's result.
    if (FAILED(hr))
        throw CComError(hr);
    return out;
}
} // namespace

CString ScriptArgumentText(const CVariant& argument)
{
    const CVariant text = Converted(argument, VT_BSTR);
    // The conversion gives text or fails; a value of any other type here is
    // a fault of the conversion, refused as the method's bad argument type.
    if (text.GetType() != VT_BSTR)
        throw CComError(DISP_E_BADVARTYPE);
    return text.GetString();
}

std::int32_t ScriptArgumentInteger(const CVariant& argument)
{
    return Converted(argument, VT_I4).GetInt();
}

bool ScriptArgumentBool(const CVariant& argument)
{
    return Converted(argument, VT_BOOL).GetBool();
}

HRESULT CallExternal(CExternalDispatch& dispatch, const CString& name, const CScriptArguments& arguments)
{
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = dispatch.GetIDOfName(name, id);
    // Invoke runs only after a successful lookup. A failed lookup's code is traced and returned as
    // the result instead.
    if (SUCCEEDED(hr))
        hr = dispatch.Invoke(id, DISPATCH_METHOD, arguments);
    if (FAILED(hr))
        Trace(CFormattedString(L"window.external.%s with %d argument(s) refused: %s", name.GetString(),
                               static_cast<int>(arguments.size()), CComError::Describe(hr).GetString()));
    return hr;
}
