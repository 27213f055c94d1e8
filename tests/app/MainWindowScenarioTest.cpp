// The whole program in its main window, as a new user meets it: the first
// start in an empty home, a folder of pictures, a sub-gallery, a layout and
// a style, save, close, start again; then a damaged project file.

// Standard headers
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

// Third-party
#include <gtest/gtest.h>

// wx
#include <wx/msgdlg.h>
#include <wx/testing.h>

// Ours
#include "WindowTestSupport.h"
#include "app/HTMLView.h"
#include "app/MainFrame.h"
#include "app/ViewFolderWindow.h"
#include "app/ViewGalleriesWindow.h"
#include "app/ViewPages.h"
#include "gallery/Gallery.h"
#include "support/ReadBytes.h"
#include "support/ScopedKeyStore.h"
#include "support/TestPictures.h"
#include "views/MainFrameCommands.h"

namespace {

class CChosenFolder : public CViewFolderDialogs
{
public:
    explicit CChosenFolder(CString folder) : m_folder(std::move(folder)) {}
    bool BrowseForFolder(const CString&, CString& chosen) override
    {
        chosen = m_folder;
        return true;
    }

private:
    CString m_folder;
};

class MainWindowScenarioTest : public testing::Test
{
protected:
    MainWindowScenarioTest()
    {
        // An empty home with its own XDG folders.
        m_environment.Set("HOME", m_home.Path().c_str());
        m_environment.Set("XDG_CACHE_HOME", (m_home / ".cache").c_str());
        m_environment.Set("XDG_DATA_HOME", (m_home / ".local/share").c_str());
    }

    // Starts the program's window and waits until its three views have shown
    // their pages.
    CMainFrame* StartFrame()
    {
        auto* frame = new CMainFrame(m_settings, {});
        frame->Show();
        frame->Start();
        auto& panes = frame->GetPanes();
        EXPECT_TRUE(WaitForPage(static_cast<CViewPagesWindow*>(panes.PagesWindow())->GetHtmlView()));
        EXPECT_TRUE(WaitForPage(static_cast<CViewGalleriesWindow*>(panes.GalleriesWindow())->GetHTMLView()));
        return frame;
    }

    CScopedKeyStore m_store;
    CScratchFolder m_home;
    CScopedEnvironment m_environment;
    CString m_defaultPath = CString(m_home / "Documents/Orvelstrand/My Orvelstrand.gallery");
    CMainFrameSettings m_settings{m_defaultPath};
};

TEST_F(MainWindowScenarioTest, AProjectLivesThroughCloseAndStartAndSurvivesDamage)
{
    testpictures::StartVips();
    const std::string pictures = m_home / "Pictures/Trip";
    std::filesystem::create_directories(pictures);
    for (int i = 0; i < 12; ++i)
        testpictures::SaveAs(testpictures::Solid(64 + i, 48, {double(20 * i), 120, 200}), pictures + "/p" + std::to_string(10 + i) + ".jpg",
                               "jpg");

    // First start: the default project is made in Documents.
    CMainFrame* frame = StartFrame();
    EXPECT_EQ(frame->GetTitle(), "Orvelstrand - My Orvelstrand");
    EXPECT_TRUE(std::filesystem::exists(m_defaultPath.ToUtf8()));
    SaveShot(frame, "scenario-1-first-start");

    auto* folder = static_cast<CViewFolderWindow*>(frame->GetPanes().FolderWindow());
    CChosenFolder chooser{CString(pictures)};
    folder->GetLogic().ChooseFolder(chooser);
    ASSERT_TRUE(RunUntil([&] { return folder->GetLogic().IsFolderShown(); }));
    ASSERT_TRUE(WaitForPage(folder->GetHTMLView()));
    SaveShot(frame, "scenario-2-folder");

    CGalleryProject& project = frame->GetLogic().GetProject();
    folder->GetLogic().AddAllImages();
    ASSERT_TRUE(RunUntil([&] { return project.GetCurrentGallery()->GetPictureCount() == 12; }));
    // The pages show the pictures, and the gallery's card its new cover once
    // the cover workers have made it.
    auto& pagesView = static_cast<CViewPagesWindow*>(frame->GetPanes().PagesWindow())->GetHtmlView();
    auto* galleriesWindow = static_cast<CViewGalleriesWindow*>(frame->GetPanes().GalleriesWindow());
    auto& galleriesView = galleriesWindow->GetHTMLView();
    ASSERT_TRUE(WaitForPage(pagesView));
    ASSERT_TRUE(RunUntil([&] { return !galleriesWindow->GetLogic().AwaitsCovers(); }));
    ASSERT_TRUE(WaitForPage(galleriesView));
    const std::string rootCard = "gl_" + std::to_string(project.GetRootGalleryIndex());
    ASSERT_TRUE(RunUntil([&] {
        return EvalScript(galleriesView, "(function () { var i = document.getElementById('" + rootCard +
                                             "'); return !!i && i.complete && i.naturalWidth > 0; })()") == "true";
    }));
    // The pages view may still be given a newer page of the same gallery as
    // the adds are taken in: the page it settles on shows the pictures.
    const auto noPicturesAt = [&] {
        return EvalScript(pagesView, "String(document.body.innerText.indexOf('No pictures yet'))");
    };
    EXPECT_TRUE(RunUntil([&] { return WaitForPage(pagesView) && noPicturesAt() == "-1"; })) << noPicturesAt();
    SaveShot(frame, "scenario-3-all-added");

    // A sub-gallery of the root, made current, takes three of the pictures.
    const int root = project.GetRootGalleryIndex();
    auto* galleries = static_cast<CViewGalleriesWindow*>(frame->GetPanes().GalleriesWindow());
    galleries->GetLogic().AddChildGallery(root);
    ASSERT_TRUE(RunUntil([&] { return project.GetGalleryAt(root)->GetPictureCount() == 13; }));
    int child = -1;
    for (int index = 0; index < 8 && child < 0; ++index) {
        if (index != root && project.GetGalleryAt(index))
            child = index;
    }
    ASSERT_GE(child, 0);
    const std::uint64_t folderPageBefore = folder->GetHTMLView().GetPageSerial();
    galleries->GetLogic().SetCurrentGallery(child);
    ASSERT_TRUE(RunUntil([&] { return project.GetCurrentGalleryIndex() == child; }));
    // The folder page is shown again for the new current gallery, none of
    // its pictures in it yet.
    ASSERT_TRUE(RunUntil([&] { return folder->GetHTMLView().GetPageSerial() > folderPageBefore; }));
    ASSERT_TRUE(RunUntil([&] { return folder->GetLogic().IsFolderShown(); }));
    ASSERT_TRUE(WaitForPage(folder->GetHTMLView()));
    for (const char* id : {"i0", "i1", "i2"}) {
        const int before = project.GetGalleryAt(child)->GetPictureCount();
        folder->GetLogic().AddImage(CString(id));
        ASSERT_TRUE(RunUntil([&] { return project.GetGalleryAt(child)->GetPictureCount() == before + 1; })) << id;
    }

    // Another layout and style for the sub-gallery.
    const CString styleBefore = project.GetCurrentGallery()->GetCurrentStyleKey();
    // Through the frame's Gallery menu: the first item not checked.
    auto& pagesLogic = static_cast<CViewPagesWindow*>(frame->GetPanes().PagesWindow())->GetLogic();
    auto unchecked = [](const std::vector<CMenuItemData>& items) {
        for (const CMenuItemData& item : items) {
            if (!item.checked)
                return FromWindowId(item.id);
        }
        return 0;
    };
    // The program ships one layout: it is chosen again (the menu's last).
    ASSERT_FALSE(pagesLogic.GetMenus().layouts.empty());
    EXPECT_TRUE(frame->GetLogic().OnCommand(FromWindowId(pagesLogic.GetMenus().layouts.back().id)));
    const int styleCommand = unchecked(pagesLogic.GetMenus().styles);
    ASSERT_GE(styleCommand, 5200);
    EXPECT_TRUE(frame->GetLogic().OnCommand(styleCommand));
    const CString layout = project.GetCurrentGallery()->GetCurrentTemplateKey();
    const CString style = project.GetCurrentGallery()->GetCurrentStyleKey();
    EXPECT_NE(style, styleBefore);
    RunFor(std::chrono::milliseconds(300));
    SaveShot(frame, "scenario-4-sub-gallery-layout-style");

    frame->GetLogic().OnCommand(ID_FRAME_SAVE);
    const int rootPictures = project.GetGalleryAt(root)->GetPictureCount();
    ASSERT_TRUE(CloseAndWait(frame));

    // Started again: the same project with the same tree and choices.
    frame = StartFrame();
    EXPECT_EQ(frame->GetTitle(), "Orvelstrand - My Orvelstrand");
    CGalleryProject& reopened = frame->GetLogic().GetProject();
    ASSERT_TRUE(reopened.GetGalleryAt(child));
    EXPECT_EQ(reopened.GetRootGalleryIndex(), root);
    EXPECT_EQ(reopened.GetGalleryAt(root)->GetPictureCount(), rootPictures);
    EXPECT_EQ(reopened.GetGalleryAt(child)->GetPictureCount(), 3);
    EXPECT_EQ(reopened.GetGalleryAt(child)->GetCurrentTemplateKey(), layout);
    EXPECT_EQ(reopened.GetGalleryAt(child)->GetCurrentStyleKey(), style);
    ASSERT_FALSE(reopened.GetFolders().empty());
    EXPECT_EQ(reopened.GetFolders().back(), CString(pictures));
    SaveShot(frame, "scenario-5-reopened");
    ASSERT_TRUE(CloseAndWait(frame));

    // A damaged project file: the next start says so, opens a new default
    // project beside it and leaves the damaged file as it is.
    const std::string damaged = ReadBytes(m_defaultPath.ToUtf8()).substr(0, 200);
    {
        std::ofstream out(m_defaultPath.ToUtf8(), std::ios::binary | std::ios::trunc);
        out << damaged;
    }
    wxTEST_DIALOG(frame = StartFrame(), wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_EQ(frame->GetTitle(), "Orvelstrand - My Orvelstrand 2");
    SaveShot(frame, "scenario-6-after-damage");
    ASSERT_TRUE(CloseAndWait(frame));
    EXPECT_EQ(ReadBytes(m_defaultPath.ToUtf8()), damaged);
}

} // namespace
