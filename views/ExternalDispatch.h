#pragma once
// The object behind a preview page's window.external. A page script calls
// window.external.Name(arguments); the host (app/) turns the bridge message
// into a call of CallExternal, which looks the name up and invokes the
// method with the arguments. Every refusal is a result code, written to the
// trace; the page never receives a result, since the bridge is one-way.

// Standard headers
#include <cstdint>
#include <vector>

// Ours
#include "core/ComError.h"
#include "core/String.h"
#include "core/Variant.h"

using DISPID = std::int32_t;
inline constexpr DISPID DISPID_UNKNOWN = -1;

// Invoke's kinds of call; only a plain method call is accepted.
inline constexpr std::uint16_t DISPATCH_METHOD = 1;
inline constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;

// The arguments of one script call, in the order the script wrote them.
// The bridge gives VT_EMPTY for undefined, VT_BOOL, VT_I4 for a whole number
// that fits, VT_R8 for any other number, VT_BSTR for text, and a value
// without content (code 1, null) for null; nothing else reaches a method.
using CScriptArguments = std::vector<CVariant>;

inline constexpr VARTYPE VT_NULL = 1;

class CExternalDispatch
{
public:
    virtual ~CExternalDispatch() = default;

    // The dispatch id of a method name, compared without regard to case:
    // S_OK and the id, or DISP_E_UNKNOWNNAME and DISPID_UNKNOWN.
    virtual HRESULT GetIDOfName(const CString& name, DISPID& id) const = 0;

    // Calls the method with that id. DISP_E_MEMBERNOTFOUND for any kind of
    // call but DISPATCH_METHOD and for an id outside the table;
    // DISP_E_BADPARAMCOUNT for a wrong number of arguments; a failed
    // conversion's code (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW); a CComError
    // raised by the command gives its code. S_OK once the command ran.
    // Other failures of the command pass on to the caller.
    virtual HRESULT Invoke(DISPID id, std::uint16_t flags, const CScriptArguments& arguments) = 0;
};

// A dispatch object over a table of method names whose ids are the position
// in the table plus one. The derived class gives the table and does the call
// of one id once the kind of call and the id range were checked.
class CExternalDispatchBase : public CExternalDispatch
{
public:
    HRESULT GetIDOfName(const CString& name, DISPID& id) const override;
    HRESULT Invoke(DISPID id, std::uint16_t flags, const CScriptArguments& arguments) override;

protected:
    // The method names, in dispatch id order; count receives their number.
    virtual const wchar_t* const* GetMethodNames(int& count) const = 0;
    // Called with an id in 1..count only.
    virtual HRESULT InvokeMethod(DISPID id, const CScriptArguments& arguments) = 0;
};

// Converts a script argument to the type a method takes (VT_BSTR, VT_I4,
// VT_BOOL) by the variant conversion rules: a number given as text converts,
// text that is no number is DISP_E_TYPEMISMATCH. Throws CComError with the
// conversion's code, which the dispatchers return as their result.
CString ScriptArgumentText(const CVariant& argument);
std::int32_t ScriptArgumentInteger(const CVariant& argument);
bool ScriptArgumentBool(const CVariant& argument);

// Looks name up and calls it as a method. A refusal writes one trace line
// naming the method, the number of arguments and the reason, and returns
// the code; the call's text arguments are not written (they can hold a
// page's texts).
HRESULT CallExternal(CExternalDispatch& dispatch, const CString& name, const CScriptArguments& arguments);
