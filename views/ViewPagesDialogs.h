#pragma once
// What the pages view's logic needs from the windows around it, beyond the
// page host and the notifier: its three modal dialogs, and the frame's part
// (the menus it shows, the deployment wizard). app/ implements both with
// real windows; tests implement them with fakes.

#include "views/BusyIndicator.h"
#include "views/ViewPagesMenus.h"

class CDlgEditHrefLogic;
class CDlgEditTextPropertyLogic;
class CDlgVisibilityLogic;
class CGalleryProject;

// Each shows its dialog modally, owned by the view's window, filled from the
// logic object; true when the user confirmed (the logic object then holds
// the result), false on Cancel.
class CViewPagesDialogs : public CBusyIndicator
{
public:
    virtual ~CViewPagesDialogs() = default;
    virtual bool EditText(CDlgEditTextPropertyLogic& dialog) = 0;
    virtual bool EditReference(CDlgEditHrefLogic& dialog) = 0;
    virtual bool ChangeVisibility(CDlgVisibilityLogic& dialog) = 0;
    // A page is being made (true) or done (false): the window shows the
    // wait cursor meanwhile. Calls come in pairs, never nested.
    void ShowBusy(bool) override {}
};

// Implemented by the main frame.
class CViewPagesFrame
{
public:
    virtual ~CViewPagesFrame() = default;
    // The view changed its menus; the frame copies them into its menu bar.
    virtual void OnMenusChanged(const CViewPagesMenus& menus) = 0;
    // Runs the deployment wizard over the project, modally; returns when it
    // closed.
    virtual void Deploy(CGalleryProject& project) = 0;
};
