#pragma once
// The window.external objects of the three preview views. Each turns a
// script call into a call of its view's command interface (not owned; the
// view outlives its dispatcher), after checking the name, the number of
// arguments and their types.

// Ours
#include "views/ExternalDispatch.h"
#include "views/ExternalDispatchCommands.h"

// "AddImage" (1): one argument, as text. "AddAllImages" (2): any number of
// arguments, all ignored.
class CViewFolderExternalDispatch : public CExternalDispatch
{
public:
    explicit CViewFolderExternalDispatch(CViewFolderExternalDispatchCommands& commands) : m_commands(commands) {}

    HRESULT GetIDOfName(const CString& name, DISPID& id) const override;
    HRESULT Invoke(DISPID id, std::uint16_t flags, const CScriptArguments& arguments) override;

private:
    CViewFolderExternalDispatchCommands& m_commands;
};

// "AddChildGallery" (1), "AddParentGallery" (2), "RemoveGallery" (3),
// "SetCurrentGallery" (4): each exactly one argument, a 32-bit integer.
class CViewGalleriesExternalDispatch : public CExternalDispatchBase
{
public:
    explicit CViewGalleriesExternalDispatch(CViewGalleriesExternalDispatchCommands& commands)
        : m_commands(commands)
    {
    }

protected:
    const wchar_t* const* GetMethodNames(int& count) const override;
    HRESULT InvokeMethod(DISPID id, const CScriptArguments& arguments) override;

private:
    CViewGalleriesExternalDispatchCommands& m_commands;
};

// "ChangeVisibility" (1), "RotateImageRight" (2), "RotateImageLeft" (3),
// "MoveImageUp" (4), "MoveImageDown" (5), "DeleteImage" (6): one text each.
// "EditText" (7): text, text, text, integer, integer, boolean.
// "EditReference" (8): three texts.
class CViewPagesExternalDispatch : public CExternalDispatch
{
public:
    explicit CViewPagesExternalDispatch(CViewPagesExternalDispatchCommands& commands) : m_commands(commands) {}

    HRESULT GetIDOfName(const CString& name, DISPID& id) const override;
    HRESULT Invoke(DISPID id, std::uint16_t flags, const CScriptArguments& arguments) override;

private:
    CViewPagesExternalDispatchCommands& m_commands;
};
