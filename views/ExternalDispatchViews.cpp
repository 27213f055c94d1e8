/*
 * Implements the three preview dispatchers over their command interfaces. Folder and Pages look
 * names up themselves, while Galleries relies on CExternalDispatchBase's table and range checks.
 * Each checks the call kind, id and argument count, then runs conversions and the command inside
 * Guarded, so a conversion failure returns its code and the command never runs.
 */
#include "views/ExternalDispatchViews.h"

// Standard headers
#include <iterator>

namespace
{
// Runs a conversion and a command; a CComError raised by either is the
// call's result, as the script engine would have reported it.
template <typename Call>
HRESULT Guarded(Call&& call)
{
    // Only CComError becomes a result code; any other exception thrown by a command passes to the
    // caller.
    try
    {
        call();
        return S_OK;
    }
    catch (const CComError& e)
    {
        return e.Error();
    }
}

template <size_t N>
DISPID FindName(const wchar_t* const (&names)[N], const CString& name, DISPID firstId)
{
    for (size_t i = 0; i < N; ++i)
        if (name.CompareNoCase(names[i]) == 0)
            return firstId + static_cast<DISPID>(i);
    return DISPID_UNKNOWN;
}

const wchar_t* const kFolderNames[] = {L"AddImage", L"AddAllImages"};

const wchar_t* const kGalleriesNames[] = {L"AddChildGallery", L"AddParentGallery", L"RemoveGallery",
                                          L"SetCurrentGallery"};

const wchar_t* const kPagesNames[] = {L"ChangeVisibility", L"RotateImageRight", L"RotateImageLeft",
                                      L"MoveImageUp",      L"MoveImageDown",    L"DeleteImage"};
constexpr DISPID kEditTextId = 7;
constexpr DISPID kEditReferenceId = 8;
} // namespace

HRESULT CViewFolderExternalDispatch::GetIDOfName(const CString& name, DISPID& id) const
{
    id = FindName(kFolderNames, name, 1);
    return id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT CViewFolderExternalDispatch::Invoke(DISPID id, std::uint16_t flags, const CScriptArguments& arguments)
{
    if (flags != DISPATCH_METHOD)
        return DISP_E_MEMBERNOTFOUND;
    switch (id)
    {
    case 1:
        // AddImage needs exactly one argument; AddAllImages below accepts any number.
        if (arguments.size() != 1)
            return DISP_E_BADPARAMCOUNT;
        return Guarded([&] { m_commands.AddImage(ScriptArgumentText(arguments[0])); });
    case 2:
        // The page's "add all" link passes whatever it has at hand; the
        // arguments mean nothing to the command.
        return Guarded([&] { m_commands.AddAllImages(); });
    default:
        // This covers DISPID_UNKNOWN and any id outside 1..2.
        return DISP_E_MEMBERNOTFOUND;
    }
}

const wchar_t* const* CViewGalleriesExternalDispatch::GetMethodNames(int& count) const
{
    count = static_cast<int>(std::size(kGalleriesNames));
    return kGalleriesNames;
}

HRESULT CViewGalleriesExternalDispatch::InvokeMethod(DISPID id, const CScriptArguments& arguments)
{
    // All four gallery methods take one integer, so the count check comes before the id switch.
    if (arguments.size() != 1)
        return DISP_E_BADPARAMCOUNT;
    return Guarded([&] {
        // The conversion runs before the switch, so a non-numeric argument refuses the call with
        // no command run.
        const std::int32_t gallery = ScriptArgumentInteger(arguments[0]);
        switch (id)
        {
        case 1: m_commands.AddChildGallery(gallery); break;
        case 2: m_commands.AddParentGallery(gallery); break;
        case 3: m_commands.RemoveGallery(gallery); break;
        case 4: m_commands.SetCurrentGallery(gallery); break;
        }
    });
}

HRESULT CViewPagesExternalDispatch::GetIDOfName(const CString& name, DISPID& id) const
{
    // EditText and EditReference take ids 7 and 8 after the six table ids 1..6, so one range check
    // covers all eight.
    if (name.CompareNoCase(L"EditText") == 0)
        id = kEditTextId;
    else if (name.CompareNoCase(L"EditReference") == 0)
        id = kEditReferenceId;
    else
        id = FindName(kPagesNames, name, 1);
    return id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT CViewPagesExternalDispatch::Invoke(DISPID id, std::uint16_t flags, const CScriptArguments& arguments)
{
    if (flags != DISPATCH_METHOD || id < 1 || id > kEditReferenceId)
        return DISP_E_MEMBERNOTFOUND;
    // Id 7 expects six arguments, id 8 expects three, and ids 1 to 6 expect one each.
    const size_t expected = id == kEditTextId ? 6 : id == kEditReferenceId ? 3 : 1;
    if (arguments.size() != expected)
        return DISP_E_BADPARAMCOUNT;
    return Guarded([&] {
        auto text = [&](size_t i) { return ScriptArgumentText(arguments[i]); };
        switch (id)
        {
        case 1: m_commands.ChangeVisibility(text(0)); break;
        case 2: m_commands.RotateImageRight(text(0)); break;
        case 3: m_commands.RotateImageLeft(text(0)); break;
        case 4: m_commands.MoveImageUp(text(0)); break;
        case 5: m_commands.MoveImageDown(text(0)); break;
        case 6: m_commands.DeleteImage(text(0)); break;
        case kEditTextId: {
            // Every argument is converted before the command runs, so a bad
            // one refuses the whole call.
            const CString variable = text(0), title = text(1), html = text(2);
            const std::int32_t x = ScriptArgumentInteger(arguments[3]);
            const std::int32_t y = ScriptArgumentInteger(arguments[4]);
            const bool multiLine = ScriptArgumentBool(arguments[5]);
            m_commands.EditText(variable, title, html, x, y, multiLine);
            break;
        }
        case kEditReferenceId: {
            const CString title = text(0), urlVariable = text(1), textVariable = text(2);
            m_commands.EditReference(title, urlVariable, textVariable);
            break;
        }
        }
    });
}
