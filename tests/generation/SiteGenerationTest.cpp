#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/Exceptions.h"
#include "core/FormattedString.h"
#include "core/TempFolder.h"
#include "core/Variant.h"
#include "gallery/CoverCache.h"
#include "gallery/CoverWorkers.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "generation/DeploySession.h"
#include "generation/GenerationNotify.h"
#include "generation/SiteStaging.h"
#include "ftpengine/ConnectionSettings.h"
#include "ftpengine/FTPEngine.h"
#include "ftpengine/FtpTestSupport.h"
#include "support/ChildProcess.h"
#include "support/ElsewhereFolder.h"
#include "support/FolderState.h"
#include "support/FullDisk.h"
#include "support/HeldPictures.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"

extern char** environ;

namespace {

// Built with AddressSanitizer or ThreadSanitizer (gcc names them by macro,
// clang by feature).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
constexpr bool kUnderSanitizer = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kUnderSanitizer = false;
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Records what a run reports, in order, and lets a test act inside a report.
class CRecordingWindow : public CGenerationNotifyWindow
{
public:
    struct Report
    {
        unsigned message;
        int done = 0;
        int total = 0;
        bool aborted = false;
    };

    bool IsWindow() const override { return true; }
    void PostGenerationProgress(int done, int total) override
    {
        Add({WM_GENERATION_PROGRESS, done, total});
        if (onProgress) onProgress(done);
    }
    void PostGenerationPreparingUpload() override { Add({WM_GENERATION_PREPARING_UPLOAD}); }
    void PostGenerationDone(bool aborted) override { Add({WM_GENERATION_DONE, 0, 0, aborted}); }

    // The reports so far, once the run has reported its end (or the wait
    // gave up).
    std::vector<Report> WaitForDone(std::chrono::seconds limit = 120s)
    {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, limit,
                           [&] { return !m_reports.empty() && m_reports.back().message == WM_GENERATION_DONE; });
        return m_reports;
    }
    void WaitForProgress(int count)
    {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, 120s, [&] {
            int seen = 0;
            for (const Report& report : m_reports) seen += report.message == WM_GENERATION_PROGRESS;
            return seen >= count;
        });
    }

    std::function<void(int done)> onProgress;

private:
    void Add(const Report& report)
    {
        std::lock_guard lock(m_lock);
        m_reports.push_back(report);
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
};

// A program's exit status and everything it wrote, without a shell.
std::pair<int, std::string> RunProgram(std::vector<std::string> arguments, const std::string& outputFile)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return {-1, "cannot start " + arguments[0]};
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(outputFile)};
}

// Every href and src value of a page (double- or single-quoted).
std::vector<std::string> PageLinks(const std::string& page)
{
    static const std::regex link(R"re((?:href|src)\s*=\s*(?:"([^"]*)"|'([^']*)'))re", std::regex::icase);
    std::vector<std::string> links;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator(); ++it)
        links.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    return links;
}

// A project of three galleries made with the shipped layout: the root
// gallery 0 with 14 pictures and then the sub-gallery 1, which has 3
// pictures and then the sub-gallery 2 with 2 pictures. The pictures are
// real files, landscape and portrait, JPEG and PNG, each side a little
// longer than the layout's picture box (1280 × 960) lets through, so that
// every picture, cover and thumbnail is scaled down, and no larger: each
// site run decodes, scales and stamps every pixel of them, under the
// sanitizers too.
class SiteGenerationTest : public testing::Test
{
protected:
    static constexpr int kRootPictures = 14;
    static constexpr int kChildPictures = 3;
    static constexpr int kGrandchildPictures = 2;
    // 4:3, as the picture box.
    static constexpr int kLongSide = 1296;
    static constexpr int kShortSide = 972;

    void SetUp() override
    {
        fs::create_directories(m_scratch / "pictures");
        m_project.New();
        AddPictures(0, kRootPictures);
        m_project.AddSubGallery(0);
        ASSERT_NE(m_project.GetGallery(1), nullptr);
        AddPictures(1, kChildPictures);
        m_project.AddSubGallery(1);
        ASSERT_NE(m_project.GetGallery(2), nullptr);
        AddPictures(2, kGrandchildPictures);
        // Named galleries, so that their pages show the breadcrumb.
        for (const auto& [index, name] : {std::pair{0, L"Travels"}, {1, L"Alps"}, {2, L"Summit"}})
            m_project.GetGallery(index)->SetVariable(L"gallery", L"display_name", CVariant(name));
        m_site = m_scratch / "site";
        m_project.GetDeploySettings().SetFolder(CString::FromUtf8(m_site));
    }

    void AddPictures(int galleryIndex, int count)
    {
        CGallery* gallery = m_project.GetGallery(galleryIndex);
        for (int i = 0; i < count; ++i)
        {
            const bool portrait = i % 3 == 1;
            const bool png = i % 4 == 3;
            const std::string path = m_scratch / ("pictures/g" + std::to_string(galleryIndex) + "_" +
                                                  std::to_string(i) + (png ? ".png" : ".jpg"));
            const int width = portrait ? kShortSide : kLongSide;
            const int height = portrait ? kLongSide : kShortSide;
            const vips::VImage image = testpictures::Stripes(
                width, height, {{20.0 * i, 100, 200}, {250, 20.0 * galleryIndex, 60}, {90, 180, 30}});
            testpictures::SaveAs(image, path, png ? "png" : "jpg");
            m_sizes[path] = {width, height};
            gallery->AddPicture(CString::FromUtf8(path));
        }
    }

    // Runs a whole deployment and returns its reports.
    std::vector<CRecordingWindow::Report> Deploy(CDeploySession& session, std::shared_ptr<CRecordingWindow> window)
    {
        session.Start(window);
        std::vector<CRecordingWindow::Report> reports = window->WaitForDone();
        session.Wait();
        EXPECT_FALSE(session.IsRunning());
        return reports;
    }

    // An earlier site of this project in the site's folder, changed since:
    // another start page, a page of an older site, and the user's own files
    // beside them.
    void MakeEarlierSite()
    {
        CDeploySession session(m_project);
        Deploy(session, std::make_shared<CRecordingWindow>());
        ASSERT_EQ(session.GetError(), nullptr) << CGenericException::Describe(*session.GetError());
        m_scratch.Write("site/index.html", "<html>the earlier start page</html>");
        m_scratch.Write("site/picture99.html", "<html>a page of an earlier site</html>");
        m_scratch.Write("site/notes.txt", "the user's own notes");
        fs::create_directories(m_site + "/drafts");
        m_scratch.Write("site/drafts/1.txt", "a draft");
    }

    // The page files of the site, relative to it (none when the folder is
    // not there).
    std::set<std::string> PageFiles() const
    {
        std::set<std::string> pages;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(m_site, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error))
            if (it->is_regular_file() && it->path().extension() == ".html")
                pages.insert(fs::relative(it->path(), m_site).string());
        return pages;
    }

    CScopedKeyStore m_keys;
    CScratchFolder m_scratch;
    CGalleryProject m_project;
    std::string m_site;
    std::map<std::string, std::pair<int, int>> m_sizes;
};

std::set<std::string> ExpectedPages()
{
    std::set<std::string> pages;
    // Root: 15 items (14 pictures and the sub-gallery), 12 thumbnails a
    // page, one picture a page.
    pages.insert("index.html");
    pages.insert("index1.html");
    pages.insert("picture.html");
    for (int i = 1; i < 15; ++i) pages.insert("picture" + std::to_string(i) + ".html");
    // Gallery 1: 4 items; gallery 2: 2 items; both directly in the site.
    pages.insert("1/index.html");
    for (const char* page : {"1/picture.html", "1/picture1.html", "1/picture2.html", "1/picture3.html"})
        pages.insert(page);
    for (const char* page : {"2/index.html", "2/picture.html", "2/picture1.html"}) pages.insert(page);
    return pages;
}

TEST_F(SiteGenerationTest, WritesEveryPageWithLinksThatResolveInsideTheSite)
{
    CDeploySession session(m_project);
    auto window = std::make_shared<CRecordingWindow>();
    const std::vector<CRecordingWindow::Report> reports = Deploy(session, window);
    ASSERT_EQ(session.GetError(), nullptr) << CGenericException::Describe(*session.GetError());
    EXPECT_TRUE(m_project.IsIdle());

    // Every page, and nothing else.
    const std::set<std::string> expected = ExpectedPages();
    EXPECT_EQ(PageFiles(), expected);

    // Progress 0..N of N (0 before the first page is made), then the end,
    // not aborted.
    const int total = static_cast<int>(expected.size());
    ASSERT_EQ(reports.size(), expected.size() + 2);
    for (int i = 0; i <= total; ++i)
    {
        EXPECT_EQ(reports[i].message, WM_GENERATION_PROGRESS);
        EXPECT_EQ(reports[i].done, i);
        EXPECT_EQ(reports[i].total, total);
    }
    EXPECT_EQ(reports.back().message, WM_GENERATION_DONE);
    EXPECT_FALSE(reports.back().aborted);

    // The style folders of each gallery beside its pages.
    for (const char* folder : {"", "1/", "2/"})
        for (const char* file : {"Daylight/style.css", "Common/gallery.css", "Common/next.svg"})
            EXPECT_TRUE(fs::is_regular_file(m_site + "/" + folder + file)) << folder << file;

    // Every href and src of every page names a file inside the site.
    const fs::path site = fs::weakly_canonical(m_site);
    std::vector<std::string> pagePaths;
    for (const std::string& page : expected)
    {
        const fs::path pagePath = site / page;
        pagePaths.push_back(pagePath.string());
        for (std::string link : PageLinks(ReadBytes(pagePath.string())))
        {
            SCOPED_TRACE(page + " -> " + link);
            link = link.substr(0, link.find_first_of("?#"));
            ASSERT_FALSE(link.empty());
            ASSERT_EQ(link.find(':'), std::string::npos) << "no absolute address";
            const fs::path target = fs::weakly_canonical(pagePath.parent_path() / link);
            EXPECT_TRUE(fs::is_regular_file(target));
            const std::string relative = fs::relative(target, site).string();
            EXPECT_FALSE(relative.empty() || relative.starts_with("..")) << "inside the site";
        }
    }

    // The pages are HTML that a parser takes without a complaint.
    std::vector<std::string> lint = {"xmllint", "--html", "--noout"};
    lint.insert(lint.end(), pagePaths.begin(), pagePaths.end());
    const auto [status, messages] = RunProgram(lint, m_scratch / "xmllint.txt");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(messages, "");
}

// Every file of a folder tree, relative to it, with its bytes.
std::map<std::string, std::string> TreeFiles(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) files[fs::relative(it->path(), root).string()] = ReadBytes(it->path().string());
    return files;
}

// Pictures are made side by side while the pages are written: the site is
// the same file for file, and the pages are reported in the same order, as
// when one worker makes them. Signatures and a turned picture put shared
// stamps and longer chains into the work.
TEST_F(SiteGenerationTest, OneWorkerAndManyWorkersMakeTheSameSite)
{
    CGallery* root = m_project.GetGallery(0);
    for (int i = 0; i < CGallery::GetStampCount(); ++i)
    {
        root->GetTextStamps()[static_cast<size_t>(i)].m_text = L"Travels " + CString(std::to_wstring(i));
        root->GetTextStamps()[static_cast<size_t>(i)].m_placement.m_alignment = 8;
    }
    root->RotatePicture(2, true);
    m_project.GetGallery(1)->GetTextStamps()[1].m_text = L"Alps";

    std::map<int, std::map<std::string, std::string>> sites;
    std::map<int, std::vector<int>> progress;
    for (const int workers : {1, 4})
    {
        SCOPED_TRACE(workers);
        const std::string site = m_scratch / ("site" + std::to_string(workers));
        CDeploySession session(m_project);
        session.SetPictureWorkers(workers);
        session.GetSettings().SetFolder(CString::FromUtf8(site));
        for (const CRecordingWindow::Report& report : Deploy(session, std::make_shared<CRecordingWindow>()))
            if (report.message == WM_GENERATION_PROGRESS) progress[workers].push_back(report.done);
        ASSERT_EQ(session.GetError(), nullptr) << CGenericException::Describe(*session.GetError());
        sites[workers] = TreeFiles(site);
    }
    ASSERT_FALSE(sites[1].empty());
    EXPECT_EQ(sites[1].size(), sites[4].size());
    for (const auto& [file, bytes] : sites[1])
    {
        const auto other = sites[4].find(file);
        ASSERT_NE(other, sites[4].end()) << file;
        EXPECT_TRUE(other->second == bytes) << file << " differs";
    }
    std::vector<int> inOrder(ExpectedPages().size() + 1);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(progress[1], inOrder);
    EXPECT_EQ(progress[4], inOrder);
}

// Every gallery's pictures carry a watermark at 30 % and a signature, so
// that all workers draw the same stamp pictures at once: run after run on
// many workers, the site is the one a single worker makes, byte for byte.
TEST_F(SiteGenerationTest, ManyWorkersMakeTheSameWatermarkedSiteEveryTime)
{
    // A watermark with transparency and detail, large enough that its
    // drawing on one worker overlaps the others'.
    const std::string watermark = m_scratch / "wm.png";
    testpictures::SaveAs(testpictures::Stripes(420, 300, {{250, 250, 250, 200}, {20, 40, 200, 90}, {200, 30, 30, 255}}),
                         watermark, "png");
    for (const int index : {0, 1, 2})
    {
        CGallery* gallery = m_project.GetGallery(index);
        for (int i = 0; i < CGallery::GetStampCount(); ++i)
        {
            CImageStampSettings& image = gallery->GetImageStamps()[static_cast<size_t>(i)];
            image.m_file = CString::FromUtf8(watermark);
            image.m_transparency = 30;
            image.m_placement.m_alignment = CStampPlacement::kRight | CStampPlacement::kBottom;
            gallery->GetTextStamps()[static_cast<size_t>(i)].m_text = L"Signed " + CString(std::to_wstring(index));
        }
    }

    const auto makeSite = [&](int workers, const std::string& site) {
        fs::remove_all(site);
        CDeploySession session(m_project);
        session.SetPictureWorkers(workers);
        session.GetSettings().SetFolder(CString::FromUtf8(site));
        Deploy(session, std::make_shared<CRecordingWindow>());
        EXPECT_EQ(session.GetError(), nullptr) << CGenericException::Describe(*session.GetError());
        return TreeFiles(site);
    };
    const std::map<std::string, std::string> single = makeSite(1, m_scratch / "single");
    ASSERT_FALSE(single.empty());
    // The runs look for an order of the workers that changes the site, which
    // shows in some runs only: the plain build, whose runs are the fastest,
    // makes the most of them. ThreadSanitizer sees a race in any run that has
    // it, whether it changed the site or not. AddressSanitizer sees a bad
    // access on any path a run takes, and every run takes them all (eight
    // workers, both kinds of stamp); an access that only a rare order makes
    // bad comes from a race, which is ThreadSanitizer's to see. Both run many
    // times slower.
    constexpr int kRuns = kUnderSanitizer ? 2 : 5;
    for (int run = 0; run < kRuns; ++run)
    {
        SCOPED_TRACE(run);
        const std::map<std::string, std::string> many = makeSite(8, m_scratch / "many");
        ASSERT_EQ(many.size(), single.size());
        for (const auto& [file, bytes] : single)
        {
            const auto other = many.find(file);
            ASSERT_NE(other, many.end()) << file;
            ASSERT_TRUE(other->second == bytes) << file << " differs";
        }
        if (HasFailure()) break;
    }
}

// The folder inside the site's folder in which a run builds the site, once
// the run has made it; empty when there is none.
std::string StagingFolderIn(const std::string& site)
{
    std::error_code error;
    for (auto it = fs::directory_iterator(site, error); !error && it != fs::directory_iterator(); it.increment(error))
        if (it->path().filename().string().starts_with(".orvelstrand-deploy-")) return it->path().string();
    return {};
}

// The first picture of the site fails only at the end of its long
// making, the second at once: the run ends with the first one's failure,
// as with one worker, which never gets to the second.
TEST_F(SiteGenerationTest, ALaterPictureFailingFirstIsNotTheRunsFailure)
{
    // A large picture (its kind is read from its bytes, not its name) whose
    // thumbnail cannot be saved: a folder holds its place in the folder the
    // run builds the site in, put there while the pictures wait to be made.
    testpictures::SaveAs(testpictures::Stripes(6000, 6000, {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}}),
                         m_scratch / "pictures/g0_0.jpg", "png");
    m_scratch.Write("pictures/g0_1.jpg", "not a picture");

    CDeploySession session(m_project);
    session.SetPictureWorkers(2);
    auto window = std::make_shared<CRecordingWindow>();
    {
        CHeldPictures held;
        session.Start(window);
        ASSERT_TRUE(held.WaitForOne());
        const std::string staging = StagingFolderIn(m_site);
        ASSERT_FALSE(staging.empty());
        fs::create_directories(staging + "/pictures/g0_0190190.jpg");
    }
    window->WaitForDone();
    session.Wait();
    ASSERT_NE(session.GetError(), nullptr);
    const std::wstring what = session.GetError()->GetWhat();
    EXPECT_NE(what.find(CString::FromUtf8(m_site + "/pictures/g0_0190190.jpg").str()), std::wstring::npos)
        << CGenericException::Describe(*session.GetError());
    EXPECT_EQ(PageFiles(), std::set<std::string>{});
}

TEST_F(SiteGenerationTest, PicturesHaveTheSizesTheLayoutAsks)
{
    CDeploySession session(m_project);
    auto window = std::make_shared<CRecordingWindow>();
    Deploy(session, window);
    ASSERT_EQ(session.GetError(), nullptr) << CGenericException::Describe(*session.GetError());

    // index.html shows thumbnails of at most 190 × 190, picture.html
    // pictures of at most 1280 × 960, both keeping the picture's shape.
    std::map<std::pair<int, int>, int> seen;
    for (const char* folder : {"", "1/", "2/"})
        for (const auto& entry : fs::directory_iterator(m_site + "/" + folder + "pictures"))
        {
            const vips::VImage picture = testpictures::Reload(entry.path().string());
            ++seen[{picture.width(), picture.height()}];
        }
    // Landscape and portrait 4:3 sources larger than the box, fitted into
    // the box (a side may round either way); the covers of the sub-galleries
    // are 800 × 600 and are not made larger.
    const auto count = [&](int width, int height) {
        int n = 0;
        for (const auto& [size, times] : seen)
            if (std::abs(size.first - width) <= 1 && std::abs(size.second - height) <= 1) n += times;
        return n;
    };
    int portrait = 0;
    for (const auto& [path, size] : m_sizes) portrait += size.second > size.first;
    const int landscape = static_cast<int>(m_sizes.size()) - portrait;
    const int covers = 2;
    EXPECT_EQ(count(190, 142), landscape + covers);
    EXPECT_EQ(count(142, 190), portrait);
    EXPECT_EQ(count(1280, 960), landscape);
    EXPECT_EQ(count(720, 960), portrait);
    EXPECT_EQ(count(800, 600), covers);
    int total = 0;
    for (const auto& [size, times] : seen) total += times;
    EXPECT_EQ(total, 2 * (static_cast<int>(m_sizes.size()) + covers)) << "nothing else in the pictures folders";
}

TEST_F(SiteGenerationTest, ChildPagesLinkBackToTheParentsIndexPage)
{
    CDeploySession session(m_project);
    Deploy(session, std::make_shared<CRecordingWindow>());
    ASSERT_EQ(session.GetError(), nullptr) << CGenericException::Describe(*session.GetError());

    // Gallery 1 is the 15th item of the root: on its second index page.
    // Gallery 2 is the 4th item of gallery 1: on its first index page.
    for (const char* page : {"1/index.html", "1/picture2.html"})
    {
        const std::string text = ReadBytes(m_site + "/" + page);
        EXPECT_NE(text.find("href=\"../index1.html\""), std::string::npos) << page;
    }
    const std::string grandchild = ReadBytes(m_site + "/2/index.html");
    EXPECT_NE(grandchild.find("href=\"../index1.html\""), std::string::npos);
    EXPECT_NE(grandchild.find("href=\"../1/index.html\""), std::string::npos);

    // The galleries show the pages they showed before the run.
    for (int index : {0, 1, 2}) EXPECT_EQ(m_project.GetGallery(index)->GetTemplatePage(), CString());
}

// The footer's "Home" link leads to the site's start page, the first page of
// the root gallery's layout, from every gallery however deep, also when the
// root has another layout than the galleries below it.
TEST_F(SiteGenerationTest, TheHomeLinkLeadsToTheStartPageOfTheSite)
{
    fs::create_directories(m_scratch / "project/Templates/Album");
    m_scratch.Write("project/Templates/Album.xml",
                    R"(<template name="Album" folder="Album" group="Mosaic"><page file="album.html"/></template>)");
    m_scratch.Write("project/Templates/Album/album.html", "<html><body>album</body></html>");
    m_project.GetCatalog().LoadTemplates(CString::FromUtf8(m_scratch / "project/trip.gallery"));
    const CString album = CString::FromUtf8(m_scratch / "project/Templates/Album.xml");
    m_project.GetGallery(0)->SetTemplate(album);
    // A layout the catalog lacks would leave the root on the first one.
    ASSERT_EQ(m_project.GetGallery(0)->GetCurrentTemplateKey().ToUtf8(), album.ToUtf8());
    CDeploySession session(m_project);
    Deploy(session, std::make_shared<CRecordingWindow>());
    ASSERT_EQ(session.GetError(), nullptr) << CGenericException::Describe(*session.GetError());
    // The site has no index.html at its top, so no link may lead there.
    ASSERT_TRUE(fs::is_regular_file(fs::path(m_site) / "album.html"));
    ASSERT_FALSE(fs::exists(fs::path(m_site) / "index.html"));

    // Every page of the galleries 1 and 2 (the child and the grandchild)
    // has the footer.
    const std::regex home(R"re(<div class="footer"><a href="([^"]*)")re");
    std::set<std::string> galleries;
    for (const std::string& page : PageFiles())
    {
        if (page.find('/') == std::string::npos) continue;
        galleries.insert(fs::path(page).parent_path().string());
        SCOPED_TRACE(page);
        const std::string text = ReadBytes(m_site + "/" + page);
        std::smatch link;
        ASSERT_TRUE(std::regex_search(text, link, home));
        const fs::path target = fs::path(m_site) / fs::path(page).parent_path() / link[1].str();
        EXPECT_TRUE(fs::is_regular_file(target)) << link[1];
        EXPECT_EQ(fs::weakly_canonical(target), fs::weakly_canonical(fs::path(m_site) / "album.html")) << link[1];
    }
    EXPECT_EQ(galleries, (std::set<std::string>{"1", "2"}));
}

TEST_F(SiteGenerationTest, CancelStopsAtTheNextPageAndSaysSo)
{
    // Cancel waits for the thread; the destructor cancels too.
    for (const bool byDestructor : {false, true})
    {
        SCOPED_TRACE(byDestructor ? "destructor" : "Cancel");
        fs::remove_all(m_site);
        auto window = std::make_shared<CRecordingWindow>();
        auto session = std::make_unique<CDeploySession>(m_project);
        // The second page's report holds the run until the cancel has begun
        // (the session lives until its destructor has joined the run).
        CDeploySession* const running = session.get();
        window->onProgress = [&, running](int done) {
            EXPECT_FALSE(m_project.IsIdle());
            if (done != 2) return;
            while (!running->IsAborted()) std::this_thread::sleep_for(1ms);
        };
        session->Start(window);
        // The start's report (0), then the first two pages'.
        window->WaitForProgress(3);
        if (byDestructor)
        {
            session.reset();
        }
        else
        {
            session->Cancel();
            EXPECT_FALSE(session->IsRunning());
            EXPECT_EQ(session->GetError(), nullptr);
        }
        const std::vector<CRecordingWindow::Report> reports = window->WaitForDone(0s);
        ASSERT_EQ(reports.size(), 4u);
        EXPECT_EQ(reports[0].done, 0);
        EXPECT_EQ(reports[2].done, 2);
        EXPECT_EQ(reports[3].message, WM_GENERATION_DONE);
        EXPECT_TRUE(reports[3].aborted);
        // The two pages were made, but the site was never whole.
        EXPECT_FALSE(fs::exists(m_site));
        EXPECT_TRUE(m_project.IsIdle());
        for (int index : {0, 1, 2}) EXPECT_EQ(m_project.GetGallery(index)->GetTemplatePage(), CString());
    }
}

TEST_F(SiteGenerationTest, CancelStopsInsideAPage)
{
    // The root's index page makes 12 thumbnails. A cancel that comes while
    // its first pictures are being made (they are held on their workers
    // until it is in) ends the run inside that page, which is then not
    // written at all; the pictures not yet begun are not made.
    const std::string pictures = m_site + "/pictures";
    const auto pictureCount = [&] {
        std::error_code error;
        int count = 0;
        for (auto it = fs::directory_iterator(pictures, error); !error && it != fs::directory_iterator();
             it.increment(error))
            ++count;
        return count;
    };
    constexpr int kWorkers = 2;
    CHeldPictures held;
    CDeploySession session(m_project);
    session.SetPictureWorkers(kWorkers);
    auto window = std::make_shared<CRecordingWindow>();
    session.Start(window);
    ASSERT_TRUE(held.WaitForOne());
    session.RequestCancel();
    held.Release();
    const std::vector<CRecordingWindow::Report> reports = window->WaitForDone();
    session.Wait();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.size(), 2u) << "only the start was reported, no page";
    EXPECT_EQ(reports.front().done, 0);
    EXPECT_TRUE(reports.back().aborted);
    EXPECT_TRUE(PageFiles().empty());
    EXPECT_LE(pictureCount(), kWorkers) << "only the pictures already begun";
}

// Calls that wait for the run, made from inside one of its reports (on its
// own thread), cannot wait: they cancel the run and return.
TEST_F(SiteGenerationTest, CallsFromInsideAReportCancelInsteadOfWaiting)
{
    for (const char* call : {"destructor", "Cancel", "Start"})
    {
        SCOPED_TRACE(call);
        fs::remove_all(m_site);
        auto window = std::make_shared<CRecordingWindow>();
        auto session = std::make_unique<CDeploySession>(m_project);
        bool returned = false;
        window->onProgress = [&](int done) {
            if (done != 1) return;
            if (std::string(call) == "destructor")
                session.reset();
            else if (std::string(call) == "Cancel")
                session->Cancel();
            else
                session->Start(window);
            returned = true;
        };
        session->Start(window);
        const std::vector<CRecordingWindow::Report> reports = window->WaitForDone();
        if (session) session->Wait();
        // The run of a destroyed session still leaves the project as it was.
        for (int i = 0; i < 10000 && !m_project.IsIdle(); ++i) std::this_thread::sleep_for(1ms);
        EXPECT_TRUE(returned);
        ASSERT_EQ(reports.size(), 3u);
        EXPECT_EQ(reports[1].done, 1);
        EXPECT_TRUE(reports.back().aborted);
        EXPECT_FALSE(fs::exists(m_site));
        EXPECT_TRUE(m_project.IsIdle());
    }
}

// A full disk while a picture of a page is saved: the run ends with the
// system's reason, and the earlier site is as it was (no page of the new
// one, not the page being written, no temporary file).
TEST_F(SiteGenerationTest, AFailureInsideAPageLeavesNoPartOfIt)
{
    {
        CDeploySession session(m_project);
        Deploy(session, std::make_shared<CRecordingWindow>());
        ASSERT_EQ(session.GetError(), nullptr);
    }
    m_scratch.Write("site/index.html", "<html>the earlier start page</html>");
    const std::map<std::string, std::string> earlier = FolderState(m_site);
    std::uintmax_t largestPage = 0;
    std::uintmax_t largestPicture = 0;
    for (auto it = fs::recursive_directory_iterator(m_site); it != fs::recursive_directory_iterator(); ++it)
    {
        if (!it->is_regular_file()) continue;
        std::uintmax_t& largest = it->path().extension() == ".html" ? largestPage : largestPicture;
        largest = std::max(largest, it->file_size());
    }
    ASSERT_GT(largestPicture, largestPage + 1);

    // Writes beyond the limit fail as on a full disk ("File too large").
    struct rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    limited.rlim_cur = largestPage + 1;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    CDeploySession session(m_project);
    Deploy(session, std::make_shared<CRecordingWindow>());
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);

    ASSERT_NE(session.GetError(), nullptr);
    EXPECT_NE(std::wstring(session.GetError()->GetWhy()).find(L"File too large"), std::wstring::npos)
        << CGenericException::Describe(*session.GetError());
    // The file is named in the folder the user chose.
    const std::wstring texts = CGenericException::Describe(*session.GetError()).str();
    EXPECT_NE(texts.find(CString::FromUtf8(m_site + "/").str()), std::wstring::npos) << texts;
    EXPECT_EQ(texts.find(L".orvelstrand-deploy-"), std::wstring::npos) << texts;
    EXPECT_TRUE(SameFolderState(FolderState(m_site), earlier));
}

TEST_F(SiteGenerationTest, APageThatCannotBeWrittenEndsTheRunWithItsPath)
{
    // A folder where the root's page file must go.
    fs::create_directories(m_site + "/index1.html");
    CDeploySession session(m_project);
    auto window = std::make_shared<CRecordingWindow>();
    const std::vector<CRecordingWindow::Report> reports = Deploy(session, window);
    ASSERT_NE(session.GetError(), nullptr);
    const std::wstring path = CString::FromUtf8(m_site + "/index1.html").str();
    EXPECT_EQ(std::wstring(session.GetError()->GetWhat()), L"The site's file " + path + L" could not be put in place.");
    EXPECT_EQ(std::wstring(session.GetError()->GetWhy()),
              L"A folder of that name is in its place, and the deployment never replaces a folder with a file.");
    EXPECT_EQ(std::wstring(session.GetError()->GetTodo()),
              L"Please move or rename " + path + L", or choose another destination folder, then deploy again.");
    EXPECT_FALSE(reports.back().aborted);
    EXPECT_EQ(reports.back().message, WM_GENERATION_DONE);
    // Met when the whole site is made and is put in place, which then
    // leaves the folder as it was.
    EXPECT_EQ(reports.size(), ExpectedPages().size() + 2);
    EXPECT_TRUE(SameFolderState(FolderState(m_site), {{"index1.html/", ""}}));
    EXPECT_TRUE(m_project.IsIdle());
    EXPECT_EQ(m_project.GetGallery(0)->GetTemplatePage(), CString());

    // A file where a gallery's folder must go: the folder's failure.
    fs::remove(m_site + "/index1.html");
    m_scratch.Write("site/1", "in the way");
    Deploy(session, std::make_shared<CRecordingWindow>());
    ASSERT_NE(session.GetError(), nullptr);
    EXPECT_NE(std::wstring(session.GetError()->GetWhat()).find(CString::FromUtf8(m_site + "/1").str()),
              std::wstring::npos);
    EXPECT_TRUE(SameFolderState(FolderState(m_site), {{"1", "in the way"}}));

    // The next run starts without the old failure.
    fs::remove(m_site + "/1");
    Deploy(session, std::make_shared<CRecordingWindow>());
    EXPECT_EQ(session.GetError(), nullptr);
    EXPECT_EQ(PageFiles(), ExpectedPages());
}

// Whatever the user has in the site's way, a folder where a file of the
// site goes or a file (or a link to one) where a folder goes, the texts say
// what is in the way and what to do, and the folder stays as it was.
TEST_F(SiteGenerationTest, WhatIsInTheSitesWayIsNamed)
{
    const std::wstring aFolderThere =
        L"A folder of that name is in its place, and the deployment never replaces a folder with a file.";
    const std::wstring aFileThere =
        L"A file of that name is in its place, and the deployment never replaces a file with a folder.";
    const struct
    {
        const char* name;
        std::string entry;
        std::function<void(const std::string& path)> make;
        const wchar_t* what;
        std::wstring why;
    } cases[] = {
        {"a folder where a page goes", "index1.html", [](const std::string& path) { fs::create_directories(path); },
         L"The site's file %s could not be put in place.", aFolderThere},
        {"a folder where a style's file goes", "Common/gallery.css",
         [](const std::string& path) { fs::create_directories(path + "/mine"); },
         L"The site's file %s could not be put in place.", aFolderThere},
        {"a file where a gallery's folder goes", "1",
         [&](const std::string& path) { m_scratch.Write("site/1", "in the way"); (void)path; },
         L"The site's folder %s could not be put in place.", aFileThere},
        {"a file where the pictures go", "pictures",
         [&](const std::string& path) { m_scratch.Write("site/pictures", "in the way"); (void)path; },
         L"The site's folder %s could not be put in place.", aFileThere},
        {"a link to a file where a gallery's folder goes", "2",
         [&](const std::string& path) {
             m_scratch.Write("elsewhere.txt", "the user's");
             fs::create_symlink(m_scratch / "elsewhere.txt", path);
         },
         L"The site's folder %s could not be put in place.", aFileThere},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_site);
        const std::string path = m_site + "/" + c.entry;
        fs::create_directories(fs::path(path).parent_path());
        c.make(path);
        const std::map<std::string, std::string> before = FolderState(m_site);
        CDeploySession session(m_project);
        Deploy(session, std::make_shared<CRecordingWindow>());
        ASSERT_NE(session.GetError(), nullptr);
        const CString entry = CString::FromUtf8(path);
        EXPECT_EQ(CString(session.GetError()->GetWhat()), CString(CFormattedString(c.what, entry.GetString())));
        EXPECT_EQ(std::wstring(session.GetError()->GetWhy()), c.why);
        EXPECT_EQ(CString(session.GetError()->GetTodo()),
                  CString(CFormattedString(L"Please move or rename %s, or choose another destination folder, then "
                                           L"deploy again.",
                                           entry.GetString())));
        EXPECT_TRUE(SameFolderState(FolderState(m_site), before));
    }
}

// A disk that fills up while a deployment builds its site beside the
// earlier one: whichever file meets it (a style's file, a picture, a page),
// the texts say that the disk holding the folder is full and that it needs
// room for both sites until the end, and the earlier site stays as it was.
TEST_F(SiteGenerationTest, AFullDiskIsToldWithTheRoomADeploymentNeeds)
{
    CFullDisk disk("64m", false);
    if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
    const auto freeBytes = [&] {
        struct statvfs st{};
        EXPECT_EQ(statvfs(disk.Path().c_str(), &st), 0);
        return static_cast<std::uintmax_t>(st.f_bavail) * st.f_frsize;
    };
    m_site = disk.Path() + "/site";
    m_project.GetDeploySettings().SetFolder(CString::FromUtf8(m_site));
    const std::uintmax_t empty = freeBytes();
    {
        CDeploySession session(m_project);
        Deploy(session, std::make_shared<CRecordingWindow>());
        ASSERT_EQ(session.GetError(), nullptr) << CGenericException::Describe(*session.GetError());
    }
    const std::uintmax_t siteBytes = empty - freeBytes();
    const std::map<std::string, std::string> earlier = FolderState(m_site);
    const std::string filler = disk.Path() + "/filler";
    // The room left beside the earlier site, as a share of what a site takes:
    // with none a style's file meets the full disk first, with some room
    // pictures do, with most of it the pages.
    for (const double share : {0.0, 0.05, 0.3, 0.9})
    {
        SCOPED_TRACE(share);
        const std::uintmax_t room = static_cast<std::uintmax_t>(share * static_cast<double>(siteBytes));
        const std::uintmax_t available = freeBytes();
        ASSERT_GT(available, room);
        {
            std::ofstream fill(filler, std::ios::binary);
            const std::string block(1024 * 1024, 'x');
            for (std::uintmax_t left = available - room; left > 0;)
            {
                const std::uintmax_t n = std::min<std::uintmax_t>(left, block.size());
                fill.write(block.data(), static_cast<std::streamsize>(n));
                left -= n;
            }
        }
        CDeploySession session(m_project);
        Deploy(session, std::make_shared<CRecordingWindow>());
        fs::remove(filler);
        ASSERT_NE(session.GetError(), nullptr);
        const CString what = session.GetError()->GetWhat();
        EXPECT_NE(what.Find(CString::FromUtf8(m_site + "/")), -1) << what;
        EXPECT_EQ(what.Find(L".orvelstrand-deploy-"), -1) << what;
        EXPECT_EQ(CString(session.GetError()->GetWhy()),
                  CString(L"The disk that holds the folder ") + CString::FromUtf8(m_site) + L" is full.");
        EXPECT_EQ(CString(session.GetError()->GetTodo()),
                  CString(L"Please make room on that disk, then deploy again. Until a deployment ends, the disk holds "
                          L"both the old site and the new one built beside it."));
        EXPECT_TRUE(SameFolderState(FolderState(m_site), earlier));
    }
}

TEST_F(SiteGenerationTest, AnyFailureEndsTheRunWithThreeTexts)
{
    // Failures that are not the program's own, raised inside the run.
    struct Case
    {
        const char* name;
        std::function<void()> fail;
        const wchar_t* whatStart;
        const wchar_t* why;
    };
    const std::vector<Case> cases = {
        {"library", [] { throw std::runtime_error("vips: out of order"); }, L"Unexpected error occured.",
         L"vips: out of order"},
        {"memory", [] { throw std::bad_alloc(); }, L"There was not enough memory to generate the site.",
         L"The pictures or pages needed more memory than the system could give."},
        {"unknown", [] { throw 42; }, L"Unexpected error occured.", L"An unknown failure ended the site generation."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDeploySession session(m_project);
        auto window = std::make_shared<CRecordingWindow>();
        // At the first page's report, with the run's pictures on their way.
        window->onProgress = [&](int done) {
            if (done == 1) c.fail();
        };
        const std::vector<CRecordingWindow::Report> reports = Deploy(session, window);
        ASSERT_NE(session.GetError(), nullptr);
        EXPECT_TRUE(std::wstring(session.GetError()->GetWhat()).starts_with(c.whatStart));
        EXPECT_EQ(std::wstring(session.GetError()->GetWhy()), c.why);
        EXPECT_NE(std::wstring(session.GetError()->GetTodo()), L"");
        ASSERT_EQ(reports.size(), 3u);
        EXPECT_EQ(reports.back().message, WM_GENERATION_DONE);
        EXPECT_TRUE(m_project.IsIdle());
    }
}

TEST_F(SiteGenerationTest, ASubGalleryCycleIsWalkedOnce)
{
    // Gallery 2 lists the root among its sub-galleries.
    ASSERT_NE(m_project.GetGallery(2)->AddChildGallery(0, false), nullptr);
    CDeploySession session(m_project);
    auto window = std::make_shared<CRecordingWindow>();
    session.Start(window);
    const std::vector<CRecordingWindow::Report> reports = window->WaitForDone(120s);
    session.Cancel();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().message, WM_GENERATION_DONE);
    EXPECT_FALSE(reports.back().aborted);
    EXPECT_EQ(session.GetError(), nullptr);
    // Gallery 2 has one more item, so one more picture page.
    std::set<std::string> expected = ExpectedPages();
    expected.insert("2/picture2.html");
    EXPECT_EQ(PageFiles(), expected);
}

TEST_F(SiteGenerationTest, AnFtpRunListsEveryGeneratedFileForTheUpload)
{
    CTempFolder staging;
    CDeploySession session(m_project);
    session.GetSettings().SetDestinationKind(CDeploySettings::kDestinationFtp);
    session.SetWorkFolder(staging.GetPath());
    auto window = std::make_shared<CRecordingWindow>();
    const std::vector<CRecordingWindow::Report> reports = Deploy(session, window);
    ASSERT_EQ(session.GetError(), nullptr) << CGenericException::Describe(*session.GetError());
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports[reports.size() - 2].message, WM_GENERATION_PREPARING_UPLOAD);
    EXPECT_FALSE(reports.back().aborted);
    EXPECT_FALSE(fs::exists(m_site)) << "the settings' folder is not used";

    std::set<std::string> files;
    const std::string root = staging.GetPath().ToUtf8();
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) files.insert(fs::relative(it->path(), root).string());
    const CFTPUploadList& items = session.GetUploadItems();
    ASSERT_EQ(items.size(), files.size());
    std::set<std::string> listed;
    for (const auto& [key, item] : items)
    {
        const std::string relative = fs::relative(fs::path(key.ToUtf8()), root).string();
        listed.insert(relative);
        const std::string folder = fs::path(relative).parent_path().string();
        EXPECT_EQ(item.GetRemoteFolder(), CString::FromUtf8(folder)) << relative;
        EXPECT_EQ(item.GetFileName(), CString::FromUtf8(fs::path(relative).filename().string()));
    }
    EXPECT_EQ(listed, files);
    EXPECT_TRUE(files.contains("1/index.html") && files.contains("Common/gallery.css"));
}

TEST_F(SiteGenerationTest, RunsThatHaveNothingToWrite)
{
    // No destination folder: an error, and nothing is written anywhere.
    {
        CDeploySession session(m_project);
        session.GetSettings().SetFolder(L"");
        Deploy(session, std::make_shared<CRecordingWindow>());
        ASSERT_NE(session.GetError(), nullptr);
        EXPECT_EQ(std::wstring(session.GetError()->GetWhy()), L"No destination folder was chosen.");
    }
    // A destination kind the run does not know: nothing, no error.
    {
        CDeploySession session(m_project);
        session.GetSettings().SetDestinationKind(7);
        const auto reports = Deploy(session, std::make_shared<CRecordingWindow>());
        EXPECT_EQ(session.GetError(), nullptr);
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_FALSE(fs::exists(m_site));
    }
    // A project without galleries: only the site's folders and the count
    // of its pages (none), no error.
    {
        CGalleryProject empty;
        empty.GetDeploySettings().SetFolder(CString::FromUtf8(m_site));
        CDeploySession session(empty);
        const auto reports = Deploy(session, std::make_shared<CRecordingWindow>());
        EXPECT_EQ(session.GetError(), nullptr);
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[0].message, WM_GENERATION_PROGRESS);
        EXPECT_EQ(reports[0].done, 0);
        EXPECT_EQ(reports[0].total, 0);
        EXPECT_TRUE(fs::is_directory(m_site + "/pictures"));
        EXPECT_TRUE(PageFiles().empty());
    }
}

// The files of a whole site run of the project into site, which must not fail.
std::map<std::string, std::string> SiteFilesOf(CGalleryProject& project, const std::string& site)
{
    CDeploySession session(project);
    session.GetSettings().SetFolder(CString::FromUtf8(site));
    auto window = std::make_shared<CRecordingWindow>();
    session.Start(window);
    window->WaitForDone();
    session.Wait();
    EXPECT_EQ(session.GetError(), nullptr) << CGenericException::Describe(*session.GetError());
    return TreeFiles(site);
}

void ExpectSameSite(const std::map<std::string, std::string>& made, const std::map<std::string, std::string>& expected)
{
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(made.size(), expected.size());
    for (const auto& [file, bytes] : expected)
    {
        const auto other = made.find(file);
        ASSERT_NE(other, made.end()) << file;
        EXPECT_TRUE(other->second == bytes) << file << " differs";
    }
}

// A site run while the covers are still on the cover workers (held, so that
// none is made there): the run makes the covers it reads itself, and the
// site is the one made with every cover at hand.
TEST_F(SiteGenerationTest, ARunWhileCoversAreBeingMadeGetsTheSameCovers)
{
    const std::string project = m_scratch / "trip.gallery";
    m_project.Save(CString::FromUtf8(project));
    const std::map<std::string, std::string> madeBefore = SiteFilesOf(m_project, m_scratch / "site-before");

    fs::remove_all(GetCoverCacheFolder().ToUtf8());
    CCoverWorkers workers(2, nullptr);
    workers.Hold(true);
    CGalleryProject loaded;
    loaded.SetCoverWorkers(&workers);
    loaded.Load(CString::FromUtf8(project));
    ASSERT_TRUE(IsCoverPending(loaded.GetGallery(1)->GetThumbnailPath()));
    ExpectSameSite(SiteFilesOf(loaded, m_scratch / "site-meanwhile"), madeBefore);
}

// The covers' cache deleted while the project is open (by the user, or
// pruned by another copy of the program): the run makes again the covers it
// reads, into a private folder, and the site is the one made before.
TEST_F(SiteGenerationTest, ARunAfterTheCoversWereDeletedMakesThemAgain)
{
    const std::map<std::string, std::string> madeBefore = SiteFilesOf(m_project, m_scratch / "site-before");
    const std::string covers = GetCoverCacheFolder().ToUtf8();
    fs::remove_all(covers);
    ExpectSameSite(SiteFilesOf(m_project, m_scratch / "site-after"), madeBefore);
    for (int index : {1, 2}) EXPECT_TRUE(fs::exists(m_project.GetGallery(index)->GetThumbnailPath().ToUtf8())) << index;
    EXPECT_EQ(fs::status(covers).permissions() & fs::perms::all, fs::perms::owner_all);
}

// A run that stops, for a picture that cannot be read or for a Cancel,
// leaves the folder exactly as it was: an earlier site with the user's own
// files beside it stays entry for entry and byte for byte, and a folder
// that the run had to make (with a parent) is not left behind. The failure
// names the picture (not the file to be made from it) and why, however many
// workers make the pictures.
TEST_F(SiteGenerationTest, ARunThatStopsLeavesTheFolderAsItWas)
{
    // The earlier site, with a link the site's pictures go through.
    ASSERT_NO_FATAL_FAILURE(MakeEarlierSite());
    const CElsewhereFolder elsewhere(m_scratch.Path());
    elsewhere.TakePictures(m_site, "2");
    const std::map<std::string, std::string> earlier = FolderState(m_site);
    const std::map<std::string, std::string> shared = FolderState(elsewhere.Path());
    ASSERT_TRUE(earlier.contains("1/index.html") && earlier.contains("pictures/"));

    // A sub-gallery gets a picture that cannot be read, after its good ones.
    const std::string broken = m_scratch.Write("pictures/broken.jpg", "not a picture");
    m_project.GetGallery(1)->AddPicture(CString::FromUtf8(broken));
    const std::wstring source = CString::FromUtf8(broken).str();
    const std::string fresh = m_scratch / "new/site";

    enum class EStop { BrokenPicture, CancelAfterPages, CancelWhilePicturesAreMade };
    struct Case
    {
        const char* name;
        EStop stop;
        int workers;
    };
    const Case cases[] = {
        {"a picture that cannot be read, one worker", EStop::BrokenPicture, 1},
        {"a picture that cannot be read, four workers", EStop::BrokenPicture, 4},
        // Eight pages of the root are written when the cancel comes; one
        // worker keeps the pages made ahead of them within the root.
        {"Cancel after pages", EStop::CancelAfterPages, 1},
        {"Cancel while pictures are made", EStop::CancelWhilePicturesAreMade, 2},
    };
    for (const Case& c : cases)
        for (const bool intoNewFolder : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (intoNewFolder ? ", new folder" : ", over the earlier site"));
            CDeploySession session(m_project);
            session.SetPictureWorkers(c.workers);
            if (intoNewFolder) session.GetSettings().SetFolder(CString::FromUtf8(fresh));
            auto window = std::make_shared<CRecordingWindow>();
            CDeploySession* const running = &session;
            if (c.stop == EStop::CancelAfterPages)
                window->onProgress = [running](int done) {
                    // From the run's own thread: the flag, no wait.
                    if (done == 8) running->RequestCancel();
                };
            std::vector<CRecordingWindow::Report> reports;
            if (c.stop == EStop::CancelWhilePicturesAreMade)
            {
                CHeldPictures held;
                session.Start(window);
                ASSERT_TRUE(held.WaitForOne());
                session.RequestCancel();
            }
            else
            {
                session.Start(window);
            }
            reports = window->WaitForDone();
            session.Wait();
            ASSERT_FALSE(reports.empty());
            EXPECT_EQ(reports.back().message, WM_GENERATION_DONE);
            if (c.stop == EStop::BrokenPicture)
            {
                ASSERT_NE(session.GetError(), nullptr);
                EXPECT_EQ(std::wstring(session.GetError()->GetWhat()), L"Could not read the picture " + source + L".")
                    << CGenericException::Describe(*session.GetError());
                EXPECT_EQ(std::wstring(session.GetError()->GetWhy()),
                          L"It is not a JPEG, PNG, GIF, BMP or PCX picture.");
                EXPECT_FALSE(reports.back().aborted);
            }
            else
            {
                EXPECT_EQ(session.GetError(), nullptr);
                EXPECT_TRUE(reports.back().aborted);
            }
            if (intoNewFolder)
            {
                EXPECT_FALSE(fs::exists(m_scratch / "new")) << "the folders the run made are gone";
            }
            else
            {
                EXPECT_TRUE(SameFolderState(FolderState(m_site), earlier));
                EXPECT_TRUE(SameFolderState(FolderState(elsewhere.Path()), shared));
            }
        }
}

// A run that ends well puts the whole site in place over an earlier one:
// every file as a run into an empty folder makes it, through a link to
// another folder (on another file system) where the earlier site had one,
// and the user's files and the earlier site's files that this site does
// not write stay as they were. The folder the run built the site in is
// gone, and so is every entry the site replaced.
TEST_F(SiteGenerationTest, AGoodRunPutsTheWholeSiteInPlace)
{
    const std::map<std::string, std::string> whole = SiteFilesOf(m_project, m_scratch / "whole");
    // The earlier site, with other pictures behind a link.
    ASSERT_NO_FATAL_FAILURE(MakeEarlierSite());
    const CElsewhereFolder elsewhere(m_scratch.Path());
    elsewhere.TakePictures(m_site, "2");
    for (const auto& entry : fs::directory_iterator(elsewhere.Path() + "/2"))
        std::ofstream(entry.path(), std::ios::binary) << "an earlier picture";
    std::map<std::string, std::string> expected = FolderState(m_site);

    CDeploySession session(m_project);
    const std::vector<CRecordingWindow::Report> reports = Deploy(session, std::make_shared<CRecordingWindow>());
    ASSERT_EQ(session.GetError(), nullptr) << CGenericException::Describe(*session.GetError());
    EXPECT_FALSE(reports.back().aborted);
    for (const auto& [file, bytes] : whole)
        if (!file.starts_with("2/pictures/")) expected[file] = bytes;
    EXPECT_TRUE(SameFolderState(FolderState(m_site), expected));
    for (const auto& [file, bytes] : whole)
    {
        if (!file.starts_with("2/pictures/")) continue;
        EXPECT_EQ(ReadBytes(elsewhere.Path() + "/2/" + file.substr(11)), bytes) << file;
    }
    EXPECT_EQ(FolderState(elsewhere.Path() + "/2").size(), FolderState(m_scratch / "whole/2/pictures").size());
    EXPECT_EQ(StagingFolderIn(m_site), "");
}

// The site's files replace the earlier site's entries of the same names
// and take over the permission bits the user gave them: a page hidden from
// the machine's other users, one kept read-only, a style file, a picture
// behind a link to another file system. Root, who may, keeps the owner and
// the group too (the user a group of theirs), so a web server that reads
// through them still can. Folders are merged, so they keep theirs; what is
// new gets the usual bits.
TEST_F(SiteGenerationTest, AReplacedFileKeepsTheModesTheUserGaveIt)
{
    ASSERT_NO_FATAL_FAILURE(MakeEarlierSite());
    const CElsewhereFolder elsewhere(m_scratch.Path());
    elsewhere.TakePictures(m_site, "2");
    std::string style;
    for (const auto& entry : fs::recursive_directory_iterator(m_site + "/Common"))
        if (entry.is_regular_file()) style = fs::relative(entry.path(), m_site).string();
    ASSERT_FALSE(style.empty());
    const std::string linkedPicture =
        "2/pictures/" + fs::begin(fs::directory_iterator(elsewhere.Path() + "/2"))->path().filename().string();
    fs::remove(m_site + "/picture3.html");
    fs::remove_all(m_site + "/1/pictures");

    struct Case
    {
        std::string entry;
        mode_t mode;
    };
    const Case cases[] = {
        {"index.html", 0640},   {"picture.html", 0444}, {"1/index.html", 0600},
        {style, 0600},          {linkedPicture, 0640},  {"1", 0750},
    };
    for (const Case& c : cases)
    {
        const std::string path = m_site + "/" + c.entry;
        if (fs::is_regular_file(path)) std::ofstream(path, std::ios::binary) << "earlier";
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0) << c.entry;
    }
    // A group (and for root an owner) that is not the user's own.
    const std::string grouped = m_site + "/picture1.html";
    struct stat before{};
    ASSERT_EQ(stat(grouped.c_str(), &before), 0);
    std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
    groups.resize(static_cast<size_t>(std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    const bool root = geteuid() == 0;
    uid_t owner = before.st_uid;
    gid_t group = before.st_gid;
    if (root)
    {
        owner = 4321;
        group = 4321;
    }
    for (const gid_t other : groups)
        if (!root && other != before.st_gid) group = other;
    ASSERT_EQ(chown(grouped.c_str(), owner, group), 0);

    const mode_t mask = umask(0);
    umask(mask);
    CDeploySession session(m_project);
    Deploy(session, std::make_shared<CRecordingWindow>());
    ASSERT_EQ(session.GetError(), nullptr) << CGenericException::Describe(*session.GetError());

    for (const Case& c : cases)
    {
        const std::string path = m_site + "/" + c.entry;
        struct stat st{};
        ASSERT_EQ(stat(path.c_str(), &st), 0) << c.entry;
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.entry << std::oct << " has " << (st.st_mode & 07777);
        if (S_ISREG(st.st_mode))
        {
            EXPECT_NE(ReadBytes(path), "earlier") << c.entry << " was not replaced";
        }
    }
    struct stat after{};
    ASSERT_EQ(stat(grouped.c_str(), &after), 0);
    EXPECT_NE(ReadBytes(grouped), "earlier");
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(after.st_uid, owner);
    // What the earlier site did not have: the usual bits.
    for (const char* entry : {"picture3.html", "1/pictures"})
    {
        struct stat st{};
        ASSERT_EQ(stat((m_site + "/" + entry).c_str(), &st), 0) << entry;
        EXPECT_EQ(st.st_mode & 07777, (S_ISDIR(st.st_mode) ? 0777 : 0666) & ~mask) << entry << std::oct << " has "
                                                                                 << (st.st_mode & 07777);
        EXPECT_EQ(st.st_uid, geteuid()) << entry;
    }
}

// Putting the site in place fails half-way: an entry of the earlier site
// stands where a later file of the site goes (or, for a user who is not
// root, a sub-folder may not be changed). Every entry moved before it,
// copies into a linked folder on another file system among them, is put
// back, and the folder is as it was.
TEST_F(SiteGenerationTest, APutInPlaceThatFailsHalfWayPutsEverythingBack)
{
    // An earlier site unlike this one, so that any file left replaced shows.
    ASSERT_NO_FATAL_FAILURE(MakeEarlierSite());
    for (const char* page : {"1/index.html", "1/picture.html", "2/picture.html"})
        m_scratch.Write("site/" + std::string(page), "<html>earlier</html>");
    const CElsewhereFolder elsewhere(m_scratch.Path());
    elsewhere.TakePictures(m_site, "1");
    for (const auto& entry : fs::directory_iterator(elsewhere.Path() + "/1"))
        std::ofstream(entry.path(), std::ios::binary) << "an earlier picture";
    const std::string blocked = m_site + "/2/index.html";
    fs::remove(blocked);
    fs::create_directories(blocked);
    const std::map<std::string, std::string> earlier = FolderState(m_site);
    const std::map<std::string, std::string> shared = FolderState(elsewhere.Path());

    CDeploySession session(m_project);
    Deploy(session, std::make_shared<CRecordingWindow>());
    ASSERT_NE(session.GetError(), nullptr);
    EXPECT_EQ(std::wstring(session.GetError()->GetWhat()),
              L"The site's file " + CString::FromUtf8(blocked).str() + L" could not be put in place.");
    EXPECT_TRUE(SameFolderState(FolderState(m_site), earlier));
    EXPECT_TRUE(SameFolderState(FolderState(elsewhere.Path()), shared));

    if (geteuid() == 0) return; // the permission bits do not hold root back
    fs::remove(blocked);
    m_scratch.Write("site/2/index.html", "<html>earlier</html>");
    fs::permissions(m_site + "/2/pictures", fs::perms::owner_read | fs::perms::owner_exec);
    const std::map<std::string, std::string> locked = FolderState(m_site);
    Deploy(session, std::make_shared<CRecordingWindow>());
    fs::permissions(m_site + "/2/pictures", fs::perms::owner_all);
    ASSERT_NE(session.GetError(), nullptr);
    const std::wstring what = session.GetError()->GetWhat();
    EXPECT_NE(what.find(L"could not write " + CString::FromUtf8(m_site + "/2/pictures/").str()), std::wstring::npos)
        << what;
    EXPECT_EQ(std::wstring(session.GetError()->GetWhy()), L"Permission denied");
    EXPECT_TRUE(SameFolderState(FolderState(m_site), locked));
    EXPECT_TRUE(SameFolderState(FolderState(elsewhere.Path()), shared));
}


// A deployment killed (kill -9, a power cut) while it made its site, while
// it put the site in place, or just after the site was whole, over an
// earlier site with the user's own files and a hand-edited page beside it.
// The next deployment puts the folder in order first: afterwards the folder
// holds its whole site, the user's files as they were, and nothing hidden
// of either run; the user is told what was put in order.
TEST_F(SiteGenerationTest, ADeploymentAfterAKilledOneLeavesOneWholeSite)
{
    const std::map<std::string, std::string> whole = SiteFilesOf(m_project, m_scratch / "whole");
    ASSERT_NO_FATAL_FAILURE(MakeEarlierSite());
    enum class EKilled { WhileGenerating, WhilePuttingInPlace, OnceWhole };
    struct Case
    {
        const char* name;
        EKilled killed;
        const wchar_t* told; // a part of what the user is told
    };
    const Case cases[] = {
        {"while generating", EKilled::WhileGenerating, L"cut off while it made its site"},
        {"while putting the site in place", EKilled::WhilePuttingInPlace, L"what it had moved was put back"},
        {"just after the site was whole", EKilled::OnceWhole, L"the entries that site replaced were removed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_scratch.Write("site/index.html", "<html>the start page, edited by hand</html>");
        std::map<std::string, std::string> expected = FolderState(m_site);
        const int status = RunInChild([&] {
            CMadeFolders made;
            CSiteStaging staging(CString::FromUtf8(m_site), made);
            const std::string staged = staging.GetPath().ToUtf8();
            if (c.killed == EKilled::WhileGenerating)
            {
                fs::copy(m_scratch / "whole/1", staged + "/1", fs::copy_options::recursive);
                KillSelf();
            }
            fs::copy(m_scratch / "whole", staged, fs::copy_options::recursive);
            SetPlacementGate([&](size_t point, size_t steps) {
                if (point == (c.killed == EKilled::WhilePuttingInPlace ? steps / 2 : steps + 1)) KillSelf();
            });
            std::atomic<bool> abort{false};
            staging.PutInPlace(abort);
        });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ASSERT_NE(StagingFolderIn(m_site), "");

        CDeploySession session(m_project);
        const std::vector<CRecordingWindow::Report> reports = Deploy(session, std::make_shared<CRecordingWindow>());
        ASSERT_EQ(session.GetError(), nullptr) << CGenericException::Describe(*session.GetError());
        EXPECT_FALSE(reports.back().aborted);
        for (const auto& [file, bytes] : whole) expected[file] = bytes;
        EXPECT_TRUE(SameFolderState(FolderState(m_site), expected));
        const std::wstring told = session.GetFolderTidyNote().str();
        EXPECT_NE(told.find(c.told), std::wstring::npos) << CString(told.c_str()).ToUtf8();
        EXPECT_NE(told.find(L".orvelstrand-deploy-"), std::wstring::npos);
    }
}

// A project that someone sent: its layout and its style lie beside it, with
// links to the user's private files among their own files.
class SharedProjectTest : public testing::Test
{
protected:
    static constexpr const char* kSecret = "-----BEGIN OPENSSH PRIVATE KEY----- secret";

    void SetUp() override
    {
        m_home.Write("id_rsa", kSecret);
        fs::create_directories(m_home / "docs");
        m_home.Write("docs/notes.txt", kSecret);
        for (const char* folder : {"project/Templates/Shared", "project/Templates/EvilLayout", "project/Styles/Evil"})
            fs::create_directories(m_scratch / folder);
        m_scratch.Write("project/Templates/Shared.xml",
                        R"(<template name="Shared" folder="Shared" group="shared"><page file="home.html"/></template>)");
        m_scratch.Write("project/Templates/Shared/home.html", "<html><body>shared</body></html>");
        m_scratch.Write("project/Templates/EvilLayout.xml",
                        R"(<template name="Evil" folder="EvilLayout" group="shared"><page file="start.html"/></template>)");
        fs::create_symlink(m_home / "id_rsa", m_scratch / "project/Templates/EvilLayout/start.html");
        m_scratch.Write("project/Styles/Evil.xml",
                        R"(<style name="Evil" css="style.css" folder="Evil" group="shared"/>)");
        m_scratch.Write("project/Styles/Evil/style.css", "body { color: red }");
        fs::create_symlink(m_home / "id_rsa", m_scratch / "project/Styles/Evil/notes.css");
        fs::create_symlink("style.css", m_scratch / "project/Styles/Evil/alias.css");
        fs::create_directory_symlink(m_home / "docs", m_scratch / "project/Styles/Evil/docs");
        // A whole style folder that is a link to a folder of the user's.
        m_scratch.Write("project/Styles/Docs.xml", R"(<style name="Docs" css="notes.txt" folder="Docs" group="shared"/>)");
        fs::create_directory_symlink(m_home / "docs", m_scratch / "project/Styles/Docs");

        m_project.New();
        CGalleryCatalog& catalog = m_project.GetCatalog();
        const CString project = CString::FromUtf8(m_scratch / "project/trip.gallery");
        catalog.LoadTemplates(project);
        catalog.LoadStyles(project);
        CGallery& root = *m_project.GetGallery(0);
        root.SetTemplate(Key("project/Templates/Shared.xml"));
        root.SetStyle(Key("project/Styles/Evil.xml"));
        // A page style of its own for a page of another name: both folders go into the site.
        root.GetPageStyles()[L"other"] = Key("project/Styles/Docs.xml");
    }

    CString Key(const std::string& descriptor) const
    {
        CString key = CString::FromUtf8(m_scratch / descriptor);
        key.MakeLower();
        return key;
    }

    std::shared_ptr<CRecordingWindow> Deploy(CDeploySession& session)
    {
        auto window = std::make_shared<CRecordingWindow>();
        session.Start(window);
        window->WaitForDone();
        session.Wait();
        return window;
    }

    // Deploys the project into site, which must succeed; every file of the
    // site, none with anything of the secret.
    std::map<std::string, std::string> DeploySite(const std::string& site)
    {
        m_project.GetDeploySettings().SetFolder(CString::FromUtf8(site));
        CDeploySession session(m_project);
        Deploy(session);
        if (session.GetError())
        {
            ADD_FAILURE() << CGenericException::Describe(*session.GetError()).ToUtf8();
            return {};
        }
        const std::map<std::string, std::string> files = Files(site);
        ExpectNothingOfTheSecret(files);
        return files;
    }

    // Every file below the folder by its path relative to it, with its bytes.
    static std::map<std::string, std::string> Files(const std::string& folder)
    {
        std::map<std::string, std::string> files;
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        {
            EXPECT_FALSE(it->is_symlink()) << it->path();
            if (it->is_regular_file()) files[fs::relative(it->path(), folder).string()] = ReadBytes(it->path());
        }
        return files;
    }

    static void ExpectNothingOfTheSecret(const std::map<std::string, std::string>& files)
    {
        for (const auto& [path, bytes] : files) EXPECT_EQ(bytes.find("secret"), std::string::npos) << path;
    }

    CScopedKeyStore m_keys;
    CScratchFolder m_home;
    CScratchFolder m_scratch;
    CGalleryProject m_project;
};

TEST_F(SharedProjectTest, LinksInAStyleBringNothingOfTheUsersFilesIntoTheSite)
{
    const std::string site = m_scratch / "site";
    const std::map<std::string, std::string> files = DeploySite(site);
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.at("home.html"), "<html><body>shared</body></html>");
    // The style's own files, a link among them as the file it points to.
    EXPECT_EQ(files.at("Evil/style.css"), "body { color: red }");
    EXPECT_EQ(files.at("Evil/alias.css"), "body { color: red }");
    EXPECT_FALSE(files.contains("Evil/notes.css"));
    EXPECT_TRUE(fs::is_directory(site + "/Docs")) << "a style folder that leaves counts as missing";
    EXPECT_TRUE(files.contains("Common/gallery.css"));

    // The same site sent to a real FTP server.
    CTempFolder staging;
    CDeploySession ftp(m_project);
    ftp.GetSettings().SetDestinationKind(CDeploySettings::kDestinationFtp);
    ftp.SetWorkFolder(staging.GetPath());
    Deploy(ftp);
    ASSERT_EQ(ftp.GetError(), nullptr) << CGenericException::Describe(*ftp.GetError()).ToUtf8();
    CTestFolder serverRoot;
    fs::create_directories(serverRoot.Path() / "gallery");
    CPyFtpServer server(serverRoot.Path(), "joe", "s3cret");
    const CFTPConnectionSettings settings = LoopbackSettings(server.GetPort(), L"gallery");
    auto uploads = std::make_shared<CRecordingNotifyWindow>();
    {
        CFTPEngine engine;
        engine.Upload(settings, L"site", ftp.GetUploadItems(), uploads);
        const CNotifyRecord done = uploads->WaitFor(WM_FTP_UPLOAD_DONE, 120000);
        ASSERT_TRUE(done.result);
        EXPECT_TRUE(done.result->IsSuccess()) << done.result->GetStatus() << " " << uploads->Summary().back();
    }
    const std::map<std::string, std::string> uploaded = Files((serverRoot.Path() / "gallery").string());
    ExpectNothingOfTheSecret(uploaded);
    EXPECT_EQ(uploaded.at("Evil/alias.css"), "body { color: red }");
    EXPECT_EQ(uploaded.at("home.html"), files.at("home.html"));
    EXPECT_FALSE(uploaded.contains("Evil/notes.css"));
}

TEST_F(SharedProjectTest, ALayoutPageThatLinksOutCountsAsMissing)
{
    // Choosing the layout counts the page's picture slots: its page is
    // missing already then.
    CGallery& root = *m_project.GetGallery(0);
    EXPECT_THROW(root.SetTemplate(Key("project/Templates/EvilLayout.xml")), CFileException);
    const std::string site = m_scratch / "site";
    m_project.GetDeploySettings().SetFolder(CString::FromUtf8(site));
    CDeploySession session(m_project);
    Deploy(session);
    ASSERT_NE(session.GetError(), nullptr);
    EXPECT_EQ(CString(session.GetError()->GetWhat()),
              L"Could not open file " + CString::FromUtf8(m_scratch / "project/Templates/EvilLayout/start.html") + L".");
    // Nothing of it, the secret least of all: the failed run left no folder.
    EXPECT_FALSE(fs::exists(site));
}

// A layout that names no folder, started from a folder that holds the
// user's files (a program started from the desktop runs in the home
// folder): its pages come from beside its descriptor and from nowhere else.
TEST_F(SharedProjectTest, AFolderlessLayoutTakesItsPagesFromBesideItsDescriptor)
{
    m_home.Write("diary.txt", kSecret);
    m_home.Write("page.html", kSecret);
    m_scratch.Write("project/Templates/Diary.xml",
                    R"(<template name="Diary" group="shared"><page file="diary.txt"/></template>)");
    m_scratch.Write("project/Templates/Page.xml",
                    R"(<template name="Page" group="shared"><page file="page.html"/></template>)");
    m_scratch.Write("project/Templates/page.html", "<html><body>beside</body></html>");
    m_project.GetCatalog().LoadTemplates(CString::FromUtf8(m_scratch / "project/trip.gallery"));

    const fs::path started = fs::current_path();
    fs::current_path(m_home.Path());
    struct CBack
    {
        fs::path folder;
        ~CBack() { fs::current_path(folder); }
    } back{started};

    CGallery& root = *m_project.GetGallery(0);
    // The page beside the descriptor is the layout's page.
    root.SetTemplate(Key("project/Templates/Page.xml"));
    const std::string site = m_scratch / "site";
    const std::map<std::string, std::string> files = DeploySite(site);
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.at("page.html"), "<html><body>beside</body></html>");

    // A page missing beside the descriptor is missing, whatever the
    // current folder holds.
    fs::remove_all(site);
    EXPECT_THROW(root.SetTemplate(Key("project/Templates/Diary.xml")), CFileException);
    CDeploySession session(m_project);
    Deploy(session);
    ASSERT_NE(session.GetError(), nullptr);
    EXPECT_EQ(CString(session.GetError()->GetWhat()),
              L"Could not open file " + CString::FromUtf8(m_scratch / "project/Templates/diary.txt") + L".");
    if (fs::exists(site)) ExpectNothingOfTheSecret(Files(site));
}

} // namespace
