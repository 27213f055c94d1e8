// The remote folder browser's window: what the list control reports of the
// user's selection reaches the browser, so OK takes the folder the user sees
// chosen.

#include <gtest/gtest.h>

#include <memory>
#include <string>

// wx
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "app/FTPDialogs.h"
#include "app/WindowTestSupport.h"
#include "ftpengine/DirectoryListing.h"
#include "views/WizardFakes.h"

namespace {

// What the list control sends when the user clicks or Ctrl-clicks an item.
void SendBrowseListEvent(wxListCtrl* list, wxEventType type, long index)
{
    wxListEvent event(type, list->GetId());
    event.SetEventObject(list);
    event.SetIndex(index);
    list->GetEventHandler()->ProcessEvent(event);
}

} // namespace

TEST(FTPBrowseFolderWindowTest, AFolderTheUserDeselectsLeavesTheListedFolderForOk)
{
    CFakeEngines engines;
    CFakeWizardDialogs dialogs;
    CFTPConnectionSettings settings;
    settings.SetServer(L"ftp.example.org");
    settings.SetDirectory(L"www");
    CFTPEngineResLibDlgBrowseFolder browser(nullptr, settings, false, dialogs, engines.Factory());
    ASSERT_EQ(engines.made.size(), 1u);
    CFTPNotifyWindow& window = **engines.made[0]->window;
    window.PostListStarted();
    window.PostListDone(Success(), std::make_unique<CFTPDirectoryListing>(
                                       L"www", CString(L"drwxr-xr-x 2 u g 4096 Jan 1 2026 photos\r\n"
                                                       L"drwxr-xr-x 2 u g 4096 Jan 1 2026 gallery\r\n")));
    ASSERT_TRUE(RunUntil([&] { return browser.Logic().IsOkEnabled(); }));
    auto* address = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(5008, &browser));
    ASSERT_NE(address, nullptr);

    const struct
    {
        wxEventType type;
        long index;
        const wchar_t* chosen;
    } steps[] = {
        {wxEVT_LIST_ITEM_SELECTED, 1, L"www/photos"},
        // A click on another item may report the old one's deselection
        // after the new one's selection.
        {wxEVT_LIST_ITEM_SELECTED, 2, L"www/gallery"},
        {wxEVT_LIST_ITEM_DESELECTED, 1, L"www/gallery"},
        // The user takes the selection away: OK takes the listed folder.
        {wxEVT_LIST_ITEM_DESELECTED, 2, L"www"},
    };
    for (const auto& step : steps)
    {
        SendBrowseListEvent(browser.List(), step.type, step.index);
        EXPECT_EQ(browser.GetSettings().GetDirectory(), CString(step.chosen)) << step.index;
        EXPECT_EQ(address->GetValue().ToStdWstring(), std::wstring(L"ftp://ftp.example.org/") + step.chosen)
            << step.index;
    }
}
