// The folder view in a real WebKit pane with its real worker: a scan of
// pictures made at test time, pictures added through the page's menu, a
// folder changed during a long scan, and files that cannot be read.

// Standard headers
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

// Third-party
#include <gtest/gtest.h>

// wx
#include <wx/frame.h>

// Ours
#include "WindowTestSupport.h"
#include "app/HTMLView.h"
#include "app/ToolBarWithCombo.h"
#include "app/ViewFolderWindow.h"
#include "app/ViewNotificationEvent.h"
#include "core/Exceptions.h"
#include "core/Paths.h"
#include "gallery/ProjectFixture.h"
#include "support/HeldPictures.h"
#include "support/ScopedLocale.h"

namespace
{

class CChosenFolderAnswer : public CViewFolderDialogs
{
public:
    explicit CChosenFolderAnswer(std::string folder) : m_folder(std::move(folder)) {}
    bool BrowseForFolder(const CString&, CString& chosen) override
    {
        chosen = CString(m_folder);
        return true;
    }

private:
    std::string m_folder;
};

class ViewFolderWindowTest : public ProjectTest
{
protected:
    ViewFolderWindowTest() : m_frame("Folder view", wxSize(640, 760))
    {
        setenv("XDG_CACHE_HOME", (m_folder / "cache").c_str(), 1);
        m_window = new CViewFolderWindow(m_frame.Panel(), IDC_FOLDER_VIEW, false);
        m_frame.Fill(m_window);
        m_project.New();
        Logic().AddConsumer(&Logic());
        // The frame's routing: the view's notifications back into its
        // UpdateProject. A failure there is the test's, told as the program
        // words it.
        m_frame.Frame()->Bind(ORV_EVT_VIEW_NOTIFICATION, [this](CViewNotificationEvent& event) {
            try
            {
                Logic().UpdateProject(event.GetCode(), event.TakeArgument(), &m_project);
            }
            catch (const CExceptionBase& e)
            {
                ADD_FAILURE() << CGenericException::Describe(e).ToUtf8();
            }
        });
    }
    ~ViewFolderWindowTest() override { unsetenv("XDG_CACHE_HOME"); }

    CViewFolder& Logic() { return m_window->GetLogic(); }
    CHTMLView& View() { return m_window->GetHTMLView(); }

    std::string MakeFolder(const std::string& name, int count, const std::string& prefix, int width)
    {
        std::filesystem::create_directories(m_folder / name);
        for (int i = 0; i < count; ++i)
        {
            const std::string path = m_folder / (name + "/" + prefix + std::to_string(100 + i) + ".jpg");
            testpictures::SaveAs(testpictures::Quadrants(width, width * 3 / 4,
                                                         {{200, 60.0 + 10 * i, 40}, {40, 120, 200}, {250, 220, 90},
                                                          {90, 160, 90}}),
                                 path, "jpg");
            const struct timespec times[2] = {{1200000000 + i * 3600, 0}, {1200000000 + i * 3600, 0}};
            utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
        return m_folder / name;
    }

    // A folder whose scan the test holds (CHeldPictures) while it looks at
    // the page: one worker, which makes the pictures in order, so that a
    // scan held after its first pictures has counted them. The pictures have
    // no reduced decode (PNG), so that what the hold lets go still takes a
    // while. The copies are links, cheap to make.
    std::string MakeLongScan(const std::string& name, int count)
    {
        CRegKey key;
        EXPECT_EQ(key.Create(HKEY_CURRENT_USER, L"SOFTWARE\\Zelqua\\Orvelstrand"), ERROR_SUCCESS);
        EXPECT_EQ(key.SetDWORDValue(L"PictureWorkers", 1), ERROR_SUCCESS);
        const std::filesystem::path folder = m_folder / name;
        std::filesystem::create_directories(folder);
        const std::filesystem::path first = folder / "old100.png";
        testpictures::SaveAs(testpictures::Quadrants(2400, 1800, {{200, 60, 40}, {40, 120, 200}, {250, 220, 90},
                                                                  {90, 160, 90}}),
                             first.string(), "png");
        for (int i = 1; i < count; ++i)
            std::filesystem::create_hard_link(first, folder / ("old" + std::to_string(100 + i) + ".png"));
        return folder.string();
    }

    void Open(const std::string& folder)
    {
        m_project.AddFolder(CString(folder));
        m_project.SetRecentFolder(CString(folder));
        Logic().UpdateView(HINT_PROJECT_LOADED, &m_project);
    }

    bool WaitForFolderPage()
    {
        return RunUntil([this] { return Logic().IsFolderShown(); }) && WaitForPage(View());
    }

    int Rows() { return std::atoi(EvalScript(View(), "document.querySelectorAll('tr[id$=\"_row\"]').length").c_str()); }
    int VisibleRows()
    {
        return std::atoi(EvalScript(View(), "Array.from(document.querySelectorAll('tr[id$=\"_row\"]'))"
                                             ".filter(r => getComputedStyle(r).display != 'none').length")
                             .c_str());
    }
    // The page's text with every run of blanks (also no-break ones) as one.
    std::string PageText()
    {
        return EvalScript(View(), "document.body ? document.body.innerText.replace(/\\s+/g, ' ') : ''");
    }
    int GalleryPictures() const { return m_project.GetCurrentGallery()->GetPictureCount(); }

    CScopedLocale m_locale{""};
    CTestFrame m_frame;
    CViewFolderWindow* m_window = nullptr;
    CGalleryProject m_project;
};

// Its tests click through the display's own pointer; they run alone.
class ViewFolderRealInputTest : public ViewFolderWindowTest
{
};

} // namespace

TEST_F(ViewFolderWindowTest, LoadingPageCountsTheScan)
{
    const std::string folder = MakeLongScan("Holiday", 20);
    // The scan is held after its first ten pictures, half of the folder:
    // the count it reported stays on the page for as long as the test looks,
    // and no folder page can follow it unseen. A scan begun again (the pane
    // grew) lets its held picture go and is held alike.
    CHeldPictures held(10, [this] { return !Logic().IsRequested(); });
    Open(folder);
    ASSERT_TRUE(RunUntil([this] {
        const std::string text = PageText();
        const std::size_t at = text.find("Loading... ");
        return at != std::string::npos && at + 11 < text.size() && text[at + 11] >= '1' && text[at + 11] <= '9';
    }));
    SaveShot(m_frame, "folder-view-loading");
    // The rest of the scan is let go and stopped with the window; the folder
    // page after a scan is the next test's.
    held.Release();
}

TEST_F(ViewFolderWindowTest, ScanThenAddOnePictureAndThenAll)
{
    const std::string folder = MakeFolder("Holiday", 12, "img", 1200);
    Open(folder);
    ASSERT_TRUE(WaitForFolderPage());
    EXPECT_EQ(EvalScript(View(), "document.querySelector('th').innerText.trim()"), "Holiday ( 12 pictures )");
    EXPECT_EQ(Rows(), 12);
    // Every thumbnail loaded (no broken pictures).
    EXPECT_EQ(EvalScript(View(), "Array.from(document.images).filter(i => i.id.match(/^i[0-9]+$/) && "
                                 "i.complete && i.naturalWidth > 0).length"),
              "12");
    SaveShot(m_frame, "folder-view-12-pictures");

    // "Add picture" on the fourth row: the gallery gains it, the row hides.
    ASSERT_TRUE(ClickElement(View(), "i3_menu_1"));
    ASSERT_TRUE(RunUntil([this] { return GalleryPictures() == 1; }));
    EXPECT_EQ(ExtractLastName(m_project.GetCurrentGallery()->GetPicture(0)->GetPath()).ToUtf8(), "img103.jpg");
    ASSERT_TRUE(RunUntil([this] { return VisibleRows() == 11; }));

    // "Add all pictures" from another row's menu: every picture, once.
    ASSERT_TRUE(ClickElement(View(), "i5_menu_2"));
    ASSERT_TRUE(RunUntil([this] { return GalleryPictures() == 12; }));
    // The folder is read again after "Add all": until that page is in, the
    // page shown is the one before it (its rows) or the scan's (no header).
    ASSERT_TRUE(RunUntil([this] {
        return WaitForFolderPage() && Rows() == 0 &&
               EvalScript(View(), "(document.querySelector('th') || {innerText: ''}).innerText.trim()") ==
                   "Holiday ( 12 pictures )";
    })) << PageText();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(EvalScript(View(), "document.querySelector('th').innerText.trim()"), "Holiday ( 12 pictures )");
}

// The folder shown renamed away since its scan: a click on a thumbnail,
// "Add picture" or "Add all pictures" in a row's menu adds nothing to the
// gallery, and the pane says at once that the folder is not there.
TEST_F(ViewFolderWindowTest, AClickOnAPictureOfAFolderRenamedAwayAddsNothing)
{
    const struct
    {
        const char* label;
        const char* element;
    } cases[] = {
        {"a click on a thumbnail", "i1"},
        {"Add picture", "i1_menu_1"},
        {"Add all pictures", "i1_menu_2"},
    };
    int k = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string folder = MakeFolder("Holiday" + std::to_string(++k), 3, "img", 640);
        Open(folder);
        ASSERT_TRUE(WaitForFolderPage());
        ASSERT_EQ(Rows(), 3);
        std::filesystem::rename(folder, folder + "-renamed");
        ASSERT_TRUE(ClickElement(View(), c.element));
        ASSERT_TRUE(RunUntil([&] {
            return Logic().IsFolderShownAway() && WaitForPage(View()) &&
                   PageText().find("The folder " + folder + " is not there now") != std::string::npos;
        })) << PageText();
        EXPECT_EQ(GalleryPictures(), 0);
        EXPECT_EQ(Rows(), 0);
    }
}

// A folder whose name means something in an address shows its thumbnails;
// a real double-click on one adds that one picture only, though its row
// hides under the pointer between the two clicks.
TEST_F(ViewFolderRealInputTest, TripNumberOneAndADoubleClick)
{
    auto* toolBar = m_window->GetToolBar();
    ASSERT_NE(toolBar, nullptr);
    EXPECT_EQ(toolBar->GetToolShortHelp(ID_FOLDER_OPEN).utf8_string(), "Locate folder with pictures");

    const std::string folder = MakeFolder("Trip #1", 4, "img", 800);
    Open(folder);
    ASSERT_TRUE(WaitForFolderPage());
    EXPECT_EQ(EvalScript(View(), "document.querySelector('th').innerText.trim()"), "Trip #1 ( 4 pictures )");
    EXPECT_EQ(EvalScript(View(), "Array.from(document.images).filter(i => i.id.match(/^i[0-9]+$/) && "
                                 "i.complete && i.naturalWidth > 0).length"),
              "4");
    SaveShot(m_frame, "folder-view-trip-1");

    int x = 0;
    int y = 0;
    ASSERT_TRUE(ElementCentre(View(), "i0", x, y));
    RealDoubleClickAt(View(), x, y + 20);
    ASSERT_TRUE(RunUntil([this] { return GalleryPictures() >= 1; }));
    RunFor(std::chrono::milliseconds(500));
    ASSERT_EQ(GalleryPictures(), 1);
    EXPECT_EQ(ExtractLastName(m_project.GetCurrentGallery()->GetPicture(0)->GetPath()).ToUtf8(), "img100.jpg");
    EXPECT_EQ(VisibleRows(), 3);
}

TEST_F(ViewFolderWindowTest, AnotherFolderDuringALongScan)
{
    const std::string big = MakeLongScan("big", 200);
    const std::string small = MakeFolder("small", 3, "new", 640);
    // The big scan is held at its first picture until the other folder
    // cancels it: it is still running when that folder is chosen. The other
    // folder's scan is let go once it has begun.
    CHeldPictures held(0, [this] { return !Logic().IsRequested(); });
    Open(big);
    ASSERT_TRUE(RunUntil([this] {
        return PageText().find("Loading... ") !=
               std::string::npos;
    }));
    CChosenFolderAnswer answer(small);
    Logic().ChooseFolder(answer);
    held.Release();
    ASSERT_TRUE(WaitForFolderPage());
    RunFor(std::chrono::milliseconds(300));
    EXPECT_EQ(EvalScript(View(), "document.querySelector('th').innerText.trim()"), "small ( 3 pictures )");
    EXPECT_EQ(EvalScript(View(), "document.body.innerHTML.indexOf('old1')"), "-1");
    EXPECT_EQ(Rows(), 3);
}

TEST_F(ViewFolderWindowTest, UnreadableFilesShowErrorRows)
{
    const std::string folder = MakeFolder("mixed", 2, "good", 800);
    Write("mixed/damaged.jpg", std::string("\xff\xd8\xff\xe0 this is no JPEG", 20));
    Write("mixed/empty.jpg", "");
    ASSERT_EQ(mkfifo((m_folder / "mixed/x.jpg").c_str(), 0600), 0);
    vips::VImage::black(20000, 20000)
        .pngsave((m_folder / "mixed/huge.png").c_str(), vips::VImage::option()->set("bitdepth", 1));
    Open(folder);
    ASSERT_TRUE(WaitForFolderPage());
    EXPECT_EQ(Rows(), 6);
    EXPECT_EQ(EvalScript(View(), "document.querySelectorAll('div.error').length"), "4");
    SaveShot(m_frame, "folder-view-error-rows");
}

// A folder that is away is named in the heading whole: a long path wraps
// inside the pane, which gains no horizontal scroll bar.
TEST_F(ViewFolderWindowTest, AFolderAwayWithALongPathWrapsInsideThePane)
{
    const std::string away = m_folder / ("disk/" + std::string(80, 'p') + "/" + std::string(80, 'q') + "/" +
                                          std::string(80, 'r') + "/trip");
    Open(away);
    ASSERT_TRUE(WaitForFolderPage());
    EXPECT_NE(PageText().find("The folder " + away + " is not there now"), std::string::npos) << PageText();
    EXPECT_EQ(EvalScript(View(), "String(document.documentElement.scrollWidth <= "
                                 "document.documentElement.clientWidth)"),
              "true")
        << EvalScript(View(), "document.documentElement.scrollWidth + ' > ' + document.documentElement.clientWidth");
    EXPECT_EQ(EvalScript(View(), "String(document.querySelector('th').getBoundingClientRect().right <= "
                                 "document.documentElement.clientWidth)"),
              "true");
    SaveShot(m_frame, "folder-view-away-long-path");
}

// A folder away at the open comes back (a disk mounted, a folder renamed
// back) while the window is open: the window's own timer finds it and the
// pane shows its pictures, with no chooser and no other hint.
TEST_F(ViewFolderWindowTest, AFolderAwayShowsItsPicturesWhenItIsBack)
{
    const std::string away = m_folder / "Holiday";
    Open(away);
    ASSERT_TRUE(WaitForFolderPage());
    EXPECT_NE(PageText().find("The folder " + away + " is not there now"), std::string::npos) << PageText();
    // Renamed back whole, so that the timer never finds it half made.
    std::filesystem::rename(MakeFolder("Holiday-renamed", 2, "img", 640), away);
    ASSERT_TRUE(RunUntil([this] { return Logic().IsFolderShown() && !Logic().IsFolderShownAway(); }));
    ASSERT_TRUE(WaitForPage(View()));
    EXPECT_EQ(EvalScript(View(), "document.querySelector('th').innerText.trim()"), "Holiday ( 2 pictures )");
    EXPECT_EQ(Rows(), 2);
}
