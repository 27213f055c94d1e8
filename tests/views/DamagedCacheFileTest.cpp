// Cache files that a crash or a power cut left damaged (cut short, emptied,
// filled with zeros past some point, other bytes under their name): whoever
// would use one makes it again, as one gone from the cache, and nothing
// shows it broken nor tells it as a picture that could not be read.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <vips/vips.h>

#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "gallery/ProjectFixture.h"
#include "generation/WriterTestSupport.h"
#include "support/ReadBytes.h"
#include "support/TestPictures.h"
#include "views/ViewFolder.h"
#include "views/ViewGalleries.h"
#include "views/ViewTestSupport.h"

namespace
{

class CIgnoredProgress : public CViewFolderProgressSink
{
public:
    void PostProgress(std::uint64_t, int) override {}
};

// Why the file is not a whole picture, read as strictly as a browser shows
// it; empty when it is one.
std::string WholePictureFailure(const std::string& path)
{
    // The library's C calls: nothing is thrown across it.
    VipsImage* image = vips_image_new_from_file(path.c_str(), "fail", TRUE, nullptr);
    double average = 0;
    const bool whole = image && vips_avg(image, &average, nullptr) == 0;
    if (image) g_object_unref(image);
    if (whole) return std::string();
    std::string why = vips_error_buffer();
    vips_error_clear();
    return why.empty() ? "not decoded" : why;
}

class DamagedCacheFileTest : public ProjectTest
{
protected:
    DamagedCacheFileTest()
    {
        m_store.Environment().Set("XDG_CACHE_HOME", (m_folder / "cache").c_str());
        testpictures::StartVips();
        MakePicture("Trip/a.jpg", {200, 60, 40});
        MakePicture("Trip/b.jpg", {40, 120, 200});
        Write("trip.gallery", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<project version=\"2.0\" root_gallery_index=\"0\" current_gallery_index=\"0\">\n"
                              "<gallery index=\"0\"><picture_list><picture path=\"" +
                                  m_folder / "Trip/a.jpg" + "\" angle=\"1\"/></picture_list></gallery>\n</project>\n");
    }

    // The project as a start of the program opens it.
    void Open(CGalleryProject& project) { project.Load(Path("trip.gallery")); }

    // The cover the gallery tree's card shows, drawn as a start draws it;
    // a failure the card tells is kept.
    std::string CardCover(CGalleryProject& project, int paneWidth)
    {
        CTestEventLoop loop;
        CRecordingPageHost host;
        CRoutingNotifier notifier(loop);
        CViewGalleries view(host, notifier);
        view.AddConsumer(&view);
        notifier.m_route = [&](const CViewNotification& n) {
            if (n.code == HINT_PICTURE_NOT_READ)
                m_told.push_back(std::get<CString>(n.argument).ToUtf8());
            else
                view.UpdateProject(n.code, n.argument, &project);
        };
        view.SetPaneSize(paneWidth, 300, 17);
        view.UpdateView(HINT_VIEW_GALLERIES, &project);
        const std::vector<std::string> shown = FindAll(host.Last(), "<img id=\"gl_0\" src=\"([^\"]*)\"");
        return shown.empty() ? std::string() : PathOfFileAddress(shown.front());
    }

    // The picture a page of the pages view shows for the source.
    static std::string PagePicture(const CString& source)
    {
        CFakeImageIterator vars;
        vars.AddPicture(source);
        CBaseWriter writer;
        const std::vector<std::string> shown =
            FindAll(RenderTemplate("<%picture id='p1' height='90' width='120' href='index2.html' alt='Trip'%>", vars, writer),
                    "<img id=\"p1\" src=\"([^\"]*)\"");
        return shown.empty() ? std::string() : shown.front();
    }

    // The thumbnail of the folder view's first picture, the folder opened as
    // a start opens the project's folder.
    std::string Thumbnail()
    {
        CTestEventLoop loop;
        CRecordingPageHost host;
        CRoutingNotifier notifier(loop);
        CIgnoredProgress progress;
        CGalleryProject project;
        CViewFolder view(host, notifier, progress);
        view.AddConsumer(&view);
        notifier.m_route = [&](const CViewNotification& n) { view.UpdateProject(n.code, n.argument, &project); };
        view.SetPaneWidth(200, 0);
        view.Create();
        project.New();
        project.AddFolder(Path("Trip"));
        project.SetRecentFolder(Path("Trip"));
        view.UpdateView(HINT_PROJECT_LOADED, &project);
        EXPECT_TRUE(loop.PumpUntil([&] { return view.IsFolderShown(); }));
        const std::vector<std::string> shown = FindAll(host.Last(), "<img id=\"i0\" src=\"([^\"]*)\"");
        return shown.empty() ? std::string() : PathOfFileAddress(shown.front());
    }

    std::vector<std::string> m_told;
};

} // namespace

// Each cached picture is made and damaged, then asked for again as the next
// start asks for it (the covers of a project loaded then, in the other
// cases of the project still open): the same file, made again as it was,
// and no failure told.
TEST_F(DamagedCacheFileTest, ADamagedCacheFileIsMadeAgainAsOneGone)
{
    const struct
    {
        const char* name;
        std::function<void(const std::string& path)> damage;
    } damages[] = {
        {"cut short", [](const std::string& path) { std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2); }},
        {"emptied", [](const std::string& path) { std::filesystem::resize_file(path, 0); }},
        {"zeros past its half",
         [](const std::string& path) {
             const auto size = std::filesystem::file_size(path);
             std::filesystem::resize_file(path, size / 2);
             std::filesystem::resize_file(path, size);
         }},
        {"other bytes", [](const std::string& path) { std::ofstream(path, std::ios::trunc) << "<html>no picture</html>"; }},
    };
    CGalleryProject open;
    Open(open);
    int pane = 320;
    // Each gives the cache file it uses; called twice, before the damage
    // and after.
    const struct
    {
        const char* name;
        std::function<std::string()> use;
    } kinds[] = {
        {"a gallery's cover, the project opened again",
         [&] {
             CGalleryProject project;
             Open(project);
             return project.GetGallery(0)->GetThumbnailPath().ToUtf8();
         }},
        {"a gallery's cover, read for a card of another size",
         [&] {
             pane += 40;
             CardCover(open, pane);
             return open.GetGallery(0)->GetThumbnailPath().ToUtf8();
         }},
        {"a card's fitted cover", [&] { return CardCover(open, 320); }},
        {"a page's picture", [&] { return PagePicture(Path("Trip/b.jpg")); }},
        {"a page's picture of a gallery's cover", [&] { return PagePicture(open.GetGallery(0)->GetThumbnailPath()); }},
        {"a thumbnail of the folder view", [&] { return Thumbnail(); }},
    };
    for (const auto& kind : kinds)
        for (const auto& damage : damages)
        {
            SCOPED_TRACE(std::string(kind.name) + ", " + damage.name);
            // Each case from an empty cache: what it uses is made first.
            std::filesystem::remove_all(m_folder / "cache");
            m_told.clear();
            const std::string made = kind.use();
            const std::string bytes = ReadBytes(made);
            if (made.rfind(m_folder / "cache/orvelstrand/", 0) != 0 || WholePictureFailure(made) != "")
            {
                ADD_FAILURE() << "not made whole in the cache: " << made;
                continue;
            }
            damage.damage(made);
            EXPECT_NE(ReadBytes(made), bytes);

            EXPECT_EQ(kind.use(), made);
            EXPECT_EQ(WholePictureFailure(made), "");
            EXPECT_TRUE(ReadBytes(made) == bytes) << "made again as it was";
            EXPECT_EQ(m_told, std::vector<std::string>());
        }
}
