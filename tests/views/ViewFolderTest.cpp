#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <vector>

#include "core/Exceptions.h"
#include "gallery/ProjectFixture.h"
#include "platform/RegKey.h"
#include "support/HeldPictures.h"
#include "support/ScopedLocale.h"
#include "views/ViewFolder.h"
#include "generation/PreviewCache.h"
#include "views/ViewTestSupport.h"

namespace
{

class CQueuedProgress : public CViewFolderProgressSink
{
public:
    explicit CQueuedProgress(CTestEventLoop& loop) : m_loop(loop) {}
    void Bind(CViewFolder* view) { m_view = view; }
    void PostProgress(std::uint64_t scan, int count) override
    {
        m_loop.Post([this, scan, count] {
            m_counts.push_back(count);
            if (m_view) m_view->OnProgress(scan, count);
        });
    }
    std::vector<int> m_counts;

private:
    CTestEventLoop& m_loop;
    CViewFolder* m_view = nullptr;
};

class CAnsweringDialogs : public CViewFolderDialogs
{
public:
    bool BrowseForFolder(const CString& initial, CString& chosen) override
    {
        m_initial = initial;
        if (m_answer.empty()) return false;
        chosen = CString(m_answer);
        return true;
    }
    std::string m_answer;
    CString m_initial;
};

// A folder view over a real worker, a project and folders of pictures made
// at test time; the preview cache goes to the scratch folder.
class ViewFolderTest : public ProjectTest
{
protected:
    ViewFolderTest()
        : m_cache("XDG_CACHE_HOME", (m_folder / "cache").c_str()), m_notifier(m_loop), m_progress(m_loop),
          m_view(m_host, m_notifier, m_progress)
    {
        m_progress.Bind(&m_view);
        m_view.AddConsumer(&m_view);
        m_notifier.m_route = [this](const CViewNotification& n) { m_view.UpdateProject(n.code, n.argument, &m_project); };
        m_view.SetPaneWidth(200, 0);
        m_view.Create();
        m_project.New();
    }

    // count small pictures named <prefix><n>.jpg, dated one minute apart so
    // the date order is the name order.
    std::string MakeFolder(const std::string& name, int count, const std::string& prefix = "p", int width = 24)
    {
        std::filesystem::create_directories(m_folder / name);
        for (int i = 0; i < count; ++i)
        {
            const std::string path = m_folder / (name + "/" + prefix + std::to_string(100 + i) + ".jpg");
            testpictures::SaveAs(testpictures::Solid(width, width * 3 / 4, {40.0 + i, 90, 160}), path, "jpg");
            Dated(CString(path), i);
        }
        return m_folder / name;
    }

    // One picture worker: the pictures are made in order, so that a scan
    // held after its first pictures (CHeldPictures) has reported their count.
    static void OneWorker()
    {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"SOFTWARE\\Zelqua\\Orvelstrand"), ERROR_SUCCESS);
        ASSERT_EQ(key.SetDWORDValue(L"PictureWorkers", 1), ERROR_SUCCESS);
    }

    static void Dated(const CString& path, int minute)
    {
        const struct timespec times[2] = {{1200000000 + minute * 60, 0}, {1200000000 + minute * 60, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.ToUtf8().c_str(), times, 0), 0);
    }

    // Opens the folder as the project's recent folder and waits for its page.
    void Open(const std::string& folder)
    {
        m_project.AddFolder(CString(folder));
        m_project.SetRecentFolder(CString(folder));
        m_view.UpdateView(HINT_PROJECT_LOADED, &m_project);
        WaitForFolderPage();
    }

    void WaitForFolderPage()
    {
        ASSERT_TRUE(m_loop.PumpUntil([this] { return m_view.IsFolderShown(); }));
    }

    std::vector<std::string> Rows() const { return FindAll(m_host.Last(), "<tr id=\"i([0-9]+)_row\""); }
    std::vector<std::string> Header() const { return FindAll(m_host.Last(), "<th align=left>([^<]*)</th>"); }

    std::vector<std::string> GalleryNames() const
    {
        std::vector<std::string> names;
        const CGallery* gallery = m_project.GetCurrentGallery();
        for (int i = 0; i < gallery->GetPictureCount(); ++i)
            names.push_back(std::filesystem::path(gallery->GetPicture(i)->GetPath().ToUtf8()).filename());
        return names;
    }

    struct CScopedEnv
    {
        CScopedEnv(const char* name, const char* value) : m_name(name)
        {
            if (const char* old = std::getenv(name)) m_old = old;
            setenv(name, value, 1);
        }
        ~CScopedEnv()
        {
            if (m_old.empty())
                unsetenv(m_name);
            else
                setenv(m_name, m_old.c_str(), 1);
        }
        const char* m_name;
        std::string m_old;
    };

    CScopedEnv m_cache;
    CScopedLocale m_locale{""};
    CTestEventLoop m_loop;
    CRecordingPageHost m_host;
    CRoutingNotifier m_notifier;
    CQueuedProgress m_progress;
    CGalleryProject m_project;
    CViewFolder m_view;
};

} // namespace

TEST_F(ViewFolderTest, TwelvePicturesShowLoadingThenEveryRow)
{
    const std::string folder = MakeFolder("Trip", 12);
    Open(folder);
    // The loading page came first; progress pages (5, 10) may follow.
    ASSERT_GE(m_host.m_pages.size(), 2u);
    EXPECT_NE(m_host.m_pages.front().find("Loading..."), std::string::npos);
    for (int count : m_progress.m_counts) EXPECT_TRUE(count == 5 || count == 10) << count;
    EXPECT_EQ(Header(), std::vector<std::string>{"Trip ( 12 pictures ) "});
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(rows[static_cast<size_t>(i)], std::to_string(i));
    // The thumbnails sit in the private cache, named for the pane's width.
    const std::vector<std::string> sources = FindAll(m_host.Last(), "<img id=\"i0\" src=\"([^\"]*)\"");
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(PathOfFileAddress(sources[0]).rfind(m_folder / "cache/orvelstrand/Trip_", 0), 0u) << sources[0];
    EXPECT_TRUE(std::filesystem::exists(PathOfFileAddress(sources[0])));
    struct stat info{};
    ASSERT_EQ(stat((m_folder / "cache/orvelstrand").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(m_notifier.Count(HINT_FOLDER_LOADED), 1);
}

// The thumbnails of the page shown are never pruned; those gone all the same
// between the scan and the page (another copy of the program pruned them, or
// the user deleted them) are made again before the page shows them.
TEST_F(ViewFolderTest, ThumbnailsShownStayAndThoseGoneAreMadeAgain)
{
    const std::string folder = MakeFolder("Trip", 3);
    bool deleted = false;
    m_notifier.m_route = [this, &deleted](const CViewNotification& n) {
        if (n.code == HINT_FOLDER_LOADED && !deleted)
        {
            deleted = true;
            std::vector<std::filesystem::path> thumbnails;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder / "cache/orvelstrand"))
                if (entry.is_regular_file() && entry.path().parent_path().filename().string().starts_with("Trip_"))
                    thumbnails.push_back(entry.path());
            ASSERT_EQ(thumbnails.size(), 3u);
            for (const auto& thumbnail : thumbnails) std::filesystem::remove(thumbnail);
        }
        m_view.UpdateProject(n.code, n.argument, &m_project);
    };
    Open(folder);
    ASSERT_TRUE(deleted);
    const std::vector<std::string> sources = FindAll(m_host.Last(), "<img id=\"i[0-9]\" src=\"([^\"]*)\"");
    ASSERT_EQ(sources.size(), 3u);
    for (const std::string& source : sources)
        EXPECT_TRUE(std::filesystem::exists(PathOfFileAddress(source))) << "made again: " << source;

    PrunePreviewCache(1);
    for (const std::string& source : sources)
        EXPECT_TRUE(std::filesystem::exists(PathOfFileAddress(source))) << "held: " << source;
}

// A resize never puts the loading page up again. A pane that needs no
// larger thumbnails than those at hand keeps the page as it is (the page
// scales them down itself); a wider one keeps the page shown, usable, while
// larger thumbnails are made in the background, and then shows them.
TEST_F(ViewFolderTest, AResizeKeepsThePageAndMakesOnlyLargerThumbnails)
{
    // Nothing shown yet: a width alone draws nothing.
    m_view.SetPaneWidth(600, 0);
    EXPECT_TRUE(m_host.m_pages.empty());
    m_view.SetPaneWidth(200, 0);

    Open(MakeFolder("Wide", 2, "p", 800));
    // The thumbnails are the pane's width less the scroll bar and 28.
    struct Case
    {
        int width;
        int scrollBar;
        bool remade;
        int thumbnailWidth;
    };
    for (const Case& c : {Case{200, 0, false, 172}, Case{117, 17, false, 172}, Case{400, 0, true, 372},
                          Case{417, 17, false, 372}, Case{150, 0, false, 372}})
    {
        SCOPED_TRACE(c.width);
        const size_t pages = m_host.m_pages.size();
        m_view.SetPaneWidth(c.width, c.scrollBar);
        EXPECT_EQ(m_host.m_pages.size(), pages) << "no page at once";
        EXPECT_TRUE(m_view.IsFolderShown());
        if (c.remade)
        {
            ASSERT_TRUE(m_loop.PumpUntil([&] { return m_host.m_pages.size() > pages; }));
            EXPECT_EQ(m_host.m_pages.size(), pages + 1) << "the new folder page only";
        }
        m_loop.PumpPending();
        EXPECT_EQ(Rows().size(), 2u);
        const std::vector<std::string> sources = FindAll(m_host.Last(), "<img id=\"i[0-9]\" src=\"([^\"]*)\"");
        ASSERT_EQ(sources.size(), 2u);
        for (const std::string& source : sources)
            EXPECT_EQ(testpictures::Reload(PathOfFileAddress(source)).width(), c.thumbnailWidth) << source;
    }
    for (const std::string& page : m_host.m_pages)
        EXPECT_EQ(&page != &m_host.m_pages.front(), page.find("Loading...") == std::string::npos);
}

TEST_F(ViewFolderTest, OnePictureHiddenFilesAndCase)
{
    MakePicture("three/a.jpg");
    MakePicture("three/B.JPG");
    MakePicture("three/.hidden.jpg");
    Write("three/notes.txt", "not a picture");
    Open(m_folder / "three");
    EXPECT_EQ(Header(), std::vector<std::string>{"three ( 2 pictures ) "});
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_EQ(m_host.Last().find(".hidden.jpg"), std::string::npos);

    MakePicture("one/only.png");
    m_project.AddFolder(Path("one"));
    CAnsweringDialogs dialogs;
    dialogs.m_answer = m_folder / "one";
    m_view.ChooseFolder(dialogs);
    EXPECT_EQ(dialogs.m_initial.ToUtf8(), m_folder / "three");
    WaitForFolderPage();
    EXPECT_EQ(Header(), std::vector<std::string>{"one ( 1 picture ) "});
    EXPECT_EQ(m_project.GetRecentFolder().ToUtf8(), m_folder / "one");
}

TEST_F(ViewFolderTest, OpeningTheFolderShownReadsItAgain)
{
    const std::string folder = MakeFolder("f", 2);
    Open(folder);
    EXPECT_EQ(Header(), std::vector<std::string>{"f ( 2 pictures ) "});

    // Pictures put into the folder since it was read are found when the
    // user opens the same folder again (with or without a trailing "/").
    MakePicture("f/added.jpg");
    for (const std::string& answer : {folder, folder + "/"})
    {
        SCOPED_TRACE(answer);
        const int loadedBefore = m_notifier.Count(HINT_FOLDER_LOADED);
        CAnsweringDialogs dialogs;
        dialogs.m_answer = answer;
        m_view.ChooseFolder(dialogs);
        ASSERT_TRUE(m_loop.PumpUntil([&] { return m_notifier.Count(HINT_FOLDER_LOADED) > loadedBefore; }));
        WaitForFolderPage();
        EXPECT_EQ(Header(), std::vector<std::string>{"f ( 3 pictures ) "});
        EXPECT_EQ(Rows().size(), 3u);
        EXPECT_EQ(m_view.GetCurrentFolder().ToUtf8(), folder);
    }
    EXPECT_EQ(m_project.GetFolders().size(), 2u) << "the folder is listed once";
}

TEST_F(ViewFolderTest, GalleryPicturesAreHiddenButCounted)
{
    const std::string folder = MakeFolder("f", 4);
    m_project.GetCurrentGallery()->AddPicture(CString(folder + "/p101.jpg"));
    Open(folder);
    EXPECT_EQ(Header(), std::vector<std::string>{"f ( 4 pictures ) "});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0", "2", "3"}));
}

TEST_F(ViewFolderTest, AddOneThenAllThroughCommandsAndLinks)
{
    const std::string folder = MakeFolder("f", 5);
    Open(folder);
    m_view.AddImage(L"i1");
    EXPECT_EQ(GalleryNames(), std::vector<std::string>{"p101.jpg"});
    m_view.LoadURL(L"addpicture3");
    EXPECT_EQ(GalleryNames(), (std::vector<std::string>{"p101.jpg", "p103.jpg"}));

    // Indices that name no row of the page shown do nothing.
    const size_t before = m_notifier.m_delivered.size();
    for (const wchar_t* id : {L"i1", L"i5", L"i-1", L"i", L"x2", L"i2x", L"i 2", L"i99999999999"}) m_view.AddImage(id);
    for (const wchar_t* link : {L"addpicture-1", L"addpicture5", L"addpicture", L"addpicture3", L"gl_1"})
        m_view.LoadURL(link);
    EXPECT_EQ(m_notifier.m_delivered.size(), before);
    EXPECT_EQ(GalleryNames().size(), 2u);

    // All pictures: the gallery keeps each once, and the new scan lists none.
    m_view.AddAllImages();
    EXPECT_FALSE(m_view.IsFolderShown());
    WaitForFolderPage();
    EXPECT_EQ(GalleryNames().size(), 5u);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Header(), std::vector<std::string>{"f ( 5 pictures ) "});
}

TEST_F(ViewFolderTest, NoFolderShowsTheEmptyPageWithoutScanning)
{
    m_project.SetRecentFolder(CString()); // a project without a recent folder
    m_view.UpdateView(HINT_PROJECT_LOADED, &m_project);
    EXPECT_TRUE(m_view.IsFolderShown());
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(m_host.Last().find("Loading"), std::string::npos);
    EXPECT_NE(m_host.Last().find("No picture folder is chosen"), std::string::npos);
    m_loop.PumpPending();
    EXPECT_EQ(m_notifier.Count(HINT_FOLDER_LOADED), 0);
    m_view.AddAllImages();
    EXPECT_EQ(m_project.GetCurrentGallery()->GetPictureCount(), 0);
}

TEST_F(ViewFolderTest, UnreadableFilesGetErrorRows)
{
    MakeFolder("bad", 2);
    Write("bad/damaged.jpg", std::string("\xff\xd8\xff\xe0 this is no JPEG", 20));
    Write("bad/empty.jpg", "");
    ASSERT_EQ(mkfifo((m_folder / "bad/x.jpg").c_str(), 0600), 0);
    testpictures::StartVips();
    vips::VImage::black(20000, 20000)
        .pngsave((m_folder / "bad/huge.png").c_str(), vips::VImage::option()->set("bitdepth", 1));
    Open(m_folder / "bad");
    EXPECT_EQ(Header(), std::vector<std::string>{"bad ( 6 pictures ) "});
    EXPECT_EQ(Rows().size(), 6u);
    const std::string& page = m_host.Last();
    EXPECT_EQ(FindAll(page, "<img id=\"i([0-9]+)\"").size(), 2u);
    std::vector<std::string> errors = FindAll(page, "<div class=error[^>]*><b>([^<]*)</b>");
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors, (std::vector<std::string>{"damaged.jpg", "empty.jpg", "huge.png", "x.jpg"}));
    // A file that gives no picture says so, never that its thumbnail could
    // not be saved.
    for (const char* name : {"damaged.jpg", "empty.jpg", "x.jpg"})
    {
        const std::vector<std::string> why =
            FindAll(page, std::string("<b>") + name + "</b><br>([^<]*)</div>");
        ASSERT_EQ(why.size(), 1u) << name;
        EXPECT_NE(why[0].find(name + std::string(" is not a picture file that can be read.")), std::string::npos)
            << why[0];
    }
    EXPECT_EQ(page.find("Could not save"), std::string::npos);
}

// "Add all pictures" adds the pictures the page shows, not the files it
// lists as unreadable: each would only fail again in the pages view. They
// stay listed after the new scan.
TEST_F(ViewFolderTest, AddAllLeavesTheUnreadableFilesOut)
{
    MakeFolder("mixed", 2);
    Write("mixed/damaged.jpg", std::string("\xff\xd8\xff\xe0 this is no JPEG", 20));
    Write("mixed/empty.jpg", "");
    Open(m_folder / "mixed");
    ASSERT_EQ(Rows().size(), 4u);
    m_view.AddAllImages();
    WaitForFolderPage();
    std::vector<std::string> added = GalleryNames();
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<std::string>{"p100.jpg", "p101.jpg"}));
    std::vector<std::string> errors = FindAll(m_host.Last(), "<div class=error[^>]*><b>([^<]*)</b>");
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors, (std::vector<std::string>{"damaged.jpg", "empty.jpg"}));
}

// A folder moved away while its page is shown: the next thing the user
// does in the window (here a link followed in the pages view) shows that it
// is not there instead of its thumbnails; moved back, it shows again.
TEST_F(ViewFolderTest, AFolderMovedAwayWhileShownIsNotShownAsPresent)
{
    const std::string folder = MakeFolder("trip", 3);
    const std::string moved = m_folder / "elsewhere";
    Open(folder);
    ASSERT_EQ(Rows().size(), 3u);
    std::filesystem::rename(folder, moved);
    m_view.UpdateView(HINT_LINK_FOLLOWED, &m_project);
    WaitForFolderPage();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(FindAll(m_host.Last(), "<img id=\"i([0-9]+)\"").size(), 0u);
    EXPECT_NE(m_host.Last().find("The folder " + folder + " is not there now"), std::string::npos);

    // Another refresh while it is away scans nothing again.
    const size_t pages = m_host.m_pages.size();
    m_view.UpdateView(HINT_LINK_FOLLOWED, &m_project);
    EXPECT_TRUE(m_view.IsFolderShown());
    EXPECT_EQ(m_host.m_pages.size(), pages);

    std::filesystem::rename(moved, folder);
    m_view.UpdateView(HINT_LINK_FOLLOWED, &m_project);
    WaitForFolderPage();
    EXPECT_EQ(Rows().size(), 3u);
}

// A picture of the page shown whose file went since the scan: its folder
// renamed away, or the file itself removed. A click on its thumbnail, "Add
// picture" or "Add all pictures" adds no entry for it to the gallery, and
// the folder is read again at once: the page says the folder is not there,
// or lists what is there.
TEST_F(ViewFolderTest, APictureGoneSinceTheScanIsNeverAdded)
{
    enum class EGone { Folder, File };
    const struct
    {
        const char* label;
        EGone gone;
        std::function<void(CViewFolder&)> act;
        std::vector<std::string> added;
        int rowsAfter;
    } cases[] = {
        {"folder away, a click on a thumbnail", EGone::Folder, [](CViewFolder& v) { v.LoadURL(L"addpicture1"); }, {}, 0},
        {"folder away, Add picture", EGone::Folder, [](CViewFolder& v) { v.AddImage(L"i1"); }, {}, 0},
        {"folder away, Add all pictures", EGone::Folder, [](CViewFolder& v) { v.AddAllImages(); }, {}, 0},
        {"file removed, a click on its thumbnail", EGone::File, [](CViewFolder& v) { v.LoadURL(L"addpicture1"); },
         {}, 2},
        {"file removed, Add all pictures", EGone::File, [](CViewFolder& v) { v.AddAllImages(); },
         {"p100.jpg", "p102.jpg"}, 0},
    };
    int k = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        while (m_project.GetCurrentGallery()->GetPictureCount() > 0) m_project.GetCurrentGallery()->DeletePicture(0);
        const std::string folder = MakeFolder("trip" + std::to_string(++k), 3);
        Open(folder);
        ASSERT_EQ(Rows().size(), 3u);
        if (c.gone == EGone::Folder)
            std::filesystem::rename(folder, folder + "-renamed");
        else
            std::filesystem::remove(folder + "/p101.jpg");

        try
        {
            c.act(m_view);
        }
        catch (const CExceptionBase& e)
        {
            ADD_FAILURE() << CGenericException::Describe(e).ToUtf8();
        }
        EXPECT_EQ(GalleryNames(), c.added);
        EXPECT_FALSE(m_view.IsFolderShown()) << "read again at once";
        WaitForFolderPage();
        EXPECT_EQ(GalleryNames(), c.added);
        EXPECT_EQ(Rows().size(), static_cast<size_t>(c.rowsAfter));
        EXPECT_EQ(m_view.IsFolderShownAway(), c.gone == EGone::Folder);
        if (c.gone == EGone::Folder)
            EXPECT_NE(m_host.Last().find("The folder " + folder + " is not there now"), std::string::npos);
        else
            EXPECT_EQ(Header(), std::vector<std::string>{"trip" + std::to_string(k) + " ( 2 pictures ) "});
    }
}

// A folder removed while it is scanned: the page says there is no folder,
// not that each of its files cannot be read.
TEST_F(ViewFolderTest, AFolderRemovedDuringItsScan)
{
    const std::string gone = MakeFolder("gone", 60, "p", 1200);
    m_project.AddFolder(CString(gone));
    m_project.SetRecentFolder(CString(gone));
    // The scan is held after its first count until the folder is gone.
    OneWorker();
    CHeldPictures held(5);
    m_view.UpdateView(HINT_PROJECT_LOADED, &m_project);
    ASSERT_TRUE(m_loop.PumpUntil([this] { return !m_progress.m_counts.empty(); }));
    std::filesystem::remove_all(gone);
    held.Release();
    WaitForFolderPage();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(m_host.Last().find("div class=error"), std::string::npos);
    EXPECT_NE(m_host.Last().find("The folder " + gone + " is not there now"), std::string::npos);
}

// A project whose recent folder is on a disk that is not mounted: the page
// names the folder and says it shows again, never that none is chosen.
TEST_F(ViewFolderTest, AFolderAwayAtTheOpenIsNamed)
{
    const std::string away = m_folder / "unmounted";
    m_project.AddFolder(CString(away));
    m_project.SetRecentFolder(CString(away));
    m_view.UpdateView(HINT_PROJECT_LOADED, &m_project);
    WaitForFolderPage();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(m_host.Last().find("No picture folder is chosen"), std::string::npos);
    EXPECT_NE(m_host.Last().find("The folder " + away + " is not there now"), std::string::npos);
    EXPECT_NE(m_host.Last().find("show here again when it is back"), std::string::npos);
}

// A folder away is shown again once it is back, without the chooser: on the
// watch's tick, or when the user chooses its checked entry of the
// drop-down. The watch runs only while the page says the folder is away;
// a tick before the folder is back changes nothing.
TEST_F(ViewFolderTest, AFolderAwayIsShownAgainWhenItIsBack)
{
    struct CRecordingWatch : CViewFolderAwayWatch
    {
        void WatchForFolder(bool on) override { calls.push_back(on); }
        std::vector<bool> calls;
    } watch;
    m_view.SetAwayWatch(&watch);
    const struct
    {
        const char* label;
        const char* folder;
        std::function<void()> bringBack;
    } cases[] = {
        {"the watch's tick", "Trip", [this] { m_view.CheckFolderBack(); }},
        {"the drop-down's entry", "Walk",
         [this] {
             const std::vector<CRecentFolderItem> items = m_view.GetRecentFolders();
             const auto checked = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.checked; });
             ASSERT_NE(checked, items.end());
             ASSERT_EQ(checked->folder, m_view.GetCurrentFolder());
             m_view.ChooseRecentFolder(checked->id);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        watch.calls.clear();
        const std::string name = c.folder;
        const std::string away = m_folder / name;
        Open(away);
        EXPECT_NE(m_host.Last().find("The folder " + away + " is not there now"), std::string::npos);
        EXPECT_TRUE(m_view.IsFolderShownAway());
        EXPECT_EQ(watch.calls, std::vector<bool>{true});

        // Still away: the same page stays, and the watch goes on.
        const size_t pages = m_host.m_pages.size();
        m_view.CheckFolderBack();
        m_loop.PumpPending();
        EXPECT_EQ(m_host.m_pages.size(), pages);
        EXPECT_EQ(watch.calls, std::vector<bool>{true});

        MakeFolder(name, 3);
        c.bringBack();
        EXPECT_FALSE(m_view.IsFolderShown()) << "read again";
        WaitForFolderPage();
        EXPECT_EQ(Header(), std::vector<std::string>{name + " ( 3 pictures ) "});
        EXPECT_EQ(Rows().size(), 3u);
        EXPECT_FALSE(m_view.IsFolderShownAway());
        EXPECT_EQ(watch.calls, (std::vector<bool>{true, false}));
        EXPECT_EQ(m_project.GetRecentFolder().ToUtf8(), away);

        // A folder shown, not away: a tick and its entry do nothing.
        const size_t shown = m_host.m_pages.size();
        m_view.CheckFolderBack();
        for (const CRecentFolderItem& item : m_view.GetRecentFolders())
            if (item.checked) m_view.ChooseRecentFolder(item.id);
        m_loop.PumpPending();
        EXPECT_EQ(m_host.m_pages.size(), shown);
    }
    m_view.SetAwayWatch(nullptr);
}

// The folder page is made under the wait cursor; the loading page is not.
TEST_F(ViewFolderTest, TheFolderPageIsMadeUnderTheWaitCursor)
{
    CBusyRecorder busy(m_host);
    m_view.SetBusyIndicator(&busy);
    Open(MakeFolder("Trip", 3));
    const size_t pages = m_host.m_pages.size();
    EXPECT_EQ(busy.calls, (std::vector<std::pair<bool, size_t>>{{true, pages - 1}, {false, pages}}));
    m_view.SetBusyIndicator(nullptr);
}

TEST_F(ViewFolderTest, AnotherFolderStopsTheRunningScan)
{
    const std::string big = MakeFolder("big", 200, "old", 1600);
    const std::string small = MakeFolder("small", 3, "new");
    m_project.AddFolder(CString(big));
    m_project.SetRecentFolder(CString(big));
    // The big scan is held after its first count until the other folder
    // cancels it: it is still running when that folder is chosen. The other
    // folder's scan is let go once it has begun.
    OneWorker();
    CHeldPictures held(5, [this] { return !m_view.IsRequested(); });
    m_view.UpdateView(HINT_PROJECT_LOADED, &m_project);
    // Let the scan get going, then choose the other folder.
    ASSERT_TRUE(m_loop.PumpUntil([this] { return !m_progress.m_counts.empty(); }));
    CAnsweringDialogs dialogs;
    dialogs.m_answer = small;
    m_view.ChooseFolder(dialogs);
    held.Release();
    WaitForFolderPage();
    m_loop.PumpPending();
    EXPECT_EQ(Header(), std::vector<std::string>{"small ( 3 pictures ) "});
    EXPECT_TRUE(FindAll(m_host.Last(), "(old[0-9]+)").empty());
    // The big folder's scan was cancelled: it never reported its end.
    EXPECT_EQ(m_notifier.Count(HINT_FOLDER_LOADED), 1);
    EXPECT_LT(m_progress.m_counts.size(), 40u);
}

TEST_F(ViewFolderTest, RecentFoldersFollowTheProject)
{
    const std::string a = MakeFolder("a", 1);
    const std::string b = MakeFolder("b", 1);
    m_project.AddFolder(CString(a));
    Open(b);
    std::vector<CRecentFolderItem> items = m_view.GetRecentFolders();
    ASSERT_EQ(items.size(), 3u); // the new project's pictures folder, a, b
    EXPECT_EQ(items[1].text.ToUtf8(), "a");
    EXPECT_FALSE(items[1].checked);
    EXPECT_TRUE(items[2].checked);
    EXPECT_LT(items[1].id, items[2].id);

    // Choosing the current folder sends nothing; another one reloads.
    const size_t before = m_notifier.m_delivered.size();
    m_view.ChooseRecentFolder(items[2].id);
    m_view.ChooseRecentFolder(-5);
    EXPECT_EQ(m_notifier.m_delivered.size(), before);
    m_view.ChooseRecentFolder(items[1].id);
    WaitForFolderPage();
    EXPECT_EQ(m_view.GetCurrentFolder().ToUtf8(), a);
    items = m_view.GetRecentFolders();
    EXPECT_TRUE(items[1].checked);
    EXPECT_FALSE(items[2].checked);
}

TEST(ViewFolderCache, FoldersOfTheSameNameStayApart)
{
    CScratchFolder scratch;
    setenv("XDG_CACHE_HOME", scratch.Path().c_str(), 1);
    const CString first = GetPicturesFolder(L"/photos/2019/Trip/a.jpg");
    const CString second = GetPicturesFolder(L"/photos/2020/Trip/a.jpg");
    unsetenv("XDG_CACHE_HOME");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.ToUtf8().rfind(scratch.Path() + "/orvelstrand/Trip_", 0), 0u);
    EXPECT_EQ(first.Right(6).ToUtf8(), "_imgs/");
}
