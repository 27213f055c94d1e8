// A page written by the pages view's preview writer over a small gallery of
// pictures made at test time, shown in a real WebKit view: hovering shows
// the menus, clicking their buttons reaches the view's commands with the
// arguments the page wrote, and a followed link reaches the loader.

// Standard headers
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Third-party
#include <gtest/gtest.h>

// Ours
#include "WindowTestSupport.h"
#include "app/HTMLView.h"
#include "core/FormattedString.h"
#include "core/TempFolder.h"
#include "generation/ContentGeneratorPreview.h"
#include "generation/PictureMenuImages.h"
#include "support/FakeImageIterator.h"
#include "support/PageRendering.h"
#include "support/ScopedKeyStore.h"
#include "support/TestPictures.h"
#include "views/ContentURLLoader.h"
#include "views/ExternalDispatchViews.h"

namespace
{
class CPagesRecorder : public CViewPagesExternalDispatchCommands, public CContentURLLoader
{
public:
    std::vector<std::string> calls;
    std::vector<std::string> links;

    void LoadURL(const CString& url) override { links.push_back(url.ToUtf8()); }
    void ChangeVisibility(const CString& s) override { Add("ChangeVisibility", {s}); }
    void RotateImageRight(const CString& s) override { Add("RotateImageRight", {s}); }
    void RotateImageLeft(const CString& s) override { Add("RotateImageLeft", {s}); }
    void MoveImageUp(const CString& s) override { Add("MoveImageUp", {s}); }
    void MoveImageDown(const CString& s) override { Add("MoveImageDown", {s}); }
    void DeleteImage(const CString& s) override { Add("DeleteImage", {s}); }
    void EditText(const CString& variable, const CString& title, const CString& html, std::int32_t x,
                  std::int32_t y, bool multiLine) override
    {
        Add("EditText", {variable, title, html, multiLine ? L"true" : L"false"});
        editPosition = {x, y};
    }
    void EditReference(const CString& title, const CString& url, const CString& text) override
    {
        Add("EditReference", {title, url, text});
    }

    std::pair<int, int> editPosition{0, 0};

private:
    void Add(const char* name, std::vector<CString> args)
    {
        std::string line = std::string(name) + "(";
        for (size_t i = 0; i < args.size(); ++i)
            line += (i ? "|" : "") + args[i].ToUtf8();
        calls.push_back(line + ")");
    }
};

class PreviewPageTest : public ::testing::Test
{
protected:
    PreviewPageTest() : m_frame("Pages preview", wxSize(900, 620)), m_dispatch(m_recorder)
    {
        const std::string folder = m_keys.Folder();
        m_keys.Environment().Set("XDG_CACHE_HOME", (folder + "/cache").c_str());
        std::filesystem::create_directories(folder + "/shots");
        std::filesystem::create_directories(folder + "/icons");
        const std::vector<std::vector<double>> colours[] = {
            {{200, 40, 40}, {40, 160, 40}, {40, 40, 200}, {230, 200, 40}},
            {{20, 120, 200}, {240, 240, 240}, {90, 40, 120}, {250, 150, 30}},
        };
        testpictures::SaveAs(testpictures::Quadrants(400, 300, colours[0]), folder + "/shots/harbour.jpg", "jpg");
        testpictures::SaveAs(testpictures::Quadrants(300, 400, colours[1]), folder + "/shots/tower.jpg", "jpg");
        m_vars.AddPicture(CString::FromUtf8(folder + "/shots/harbour.jpg"));
        m_vars.AddPicture(CString::FromUtf8(folder + "/shots/tower.jpg"));
        m_vars.SetPageVariableValue(0, L"title", CVariant(L"Say \"hi\" to the sea"));

        m_view = new CHTMLView(m_frame.Panel(), wxID_ANY, false);
        m_view->SetExternalDispatch(&m_dispatch);
        m_view->InstallLinkHandler(&m_recorder);
        m_frame.Fill(m_view);
    }

    ~PreviewPageTest() override
    {
        m_view->SetExternalDispatch(nullptr);
        m_view->InstallLinkHandler(nullptr);
    }

    std::string Render()
    {
        CDrawnPictureMenuImages icons(CString::FromUtf8(m_keys.Folder() + "/icons/"));
        CContentGeneratorPreview writer(GetProcessTempFolder().GetPath(), icons);
        return RenderTemplate(
            "<html><head><%pageheader%><style>body { font: 15px sans-serif; margin: 16px; }"
            " td { padding: 24px; }</style></head><body>\n"
            "<h1><%textspan property='page.title' default='D' name=\"It's \\ </script>\nline 2\"%></h1>\n"
            "<table><tr><td><%picture id='p1' height='150' width='200' href='index2.html' alt='Harbour'%></td>\n"
            "<td><%picture id='p2' height='150' width='200' href='index3.html?from=p2#top'%></td></tr></table>\n"
            "<p><%textref name='Home' href_property='gallery.home' default_href='../index.html' id='home' "
            "text='gallery.homename' default_text='Home'%></p>\n"
            "</body></html>",
            m_vars, writer);
    }

    // The centre of the first element matching a selector (client
    // coordinates); false when none has a box.
    bool Centre(const std::string& selector, int& x, int& y)
    {
        const std::string box = EvalScript(*m_view, "(function () { var e = document.querySelector('" + selector +
                                                        "'); if (!e) return ''; var r = e.getBoundingClientRect();"
                                                        " return r.width > 0 ? Math.round(r.left + r.width / 2) + ' ' +"
                                                        " Math.round(r.top + r.height / 2) : ''; })()");
        return std::sscanf(box.c_str(), "%d %d", &x, &y) == 2;
    }

    // Clicks button (from 1) of menu: the pointer goes onto the element
    // that names the menu (its plain strip shows), then onto the button's
    // place on the strip, then clicks there.
    void ClickMenuButton(const std::string& menu, int button, int buttons)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(Centre("[data-orv-menu=\"" + menu + "\"]", x, y)) << menu;
        PointerMove(*m_view, x, y);
        const std::string strip = menu + "_0";
        ASSERT_TRUE(RunUntil([&] { return ElementCentre(*m_view, strip, x, y); })) << strip << " did not show";
        const std::string box = EvalScript(*m_view, "(function () { var r = document.getElementById('" + strip +
                                                        "').getBoundingClientRect(); return r.left + ' ' + r.top"
                                                        " + ' ' + r.width + ' ' + r.height; })()");
        double left = 0, top = 0, width = 0, height = 0;
        ASSERT_EQ(std::sscanf(box.c_str(), "%lf %lf %lf %lf", &left, &top, &width, &height), 4);
        const int bx = static_cast<int>(left + (button - 0.5) * width / buttons);
        const int by = static_cast<int>(top + height / 2);
        PointerMove(*m_view, bx, by);
        EXPECT_EQ(PointerClick(*m_view, bx, by), menu + "_" + std::to_string(button));
    }

    CScopedKeyStore m_keys;
    CTestFrame m_frame;
    CFakeImageIterator m_vars;
    CPagesRecorder m_recorder;
    CViewPagesExternalDispatch m_dispatch;
    CHTMLView* m_view = nullptr;
};
} // namespace

TEST_F(PreviewPageTest, MenusCallTheViewWithTheArgumentsThePageWrote)
{
    ASSERT_TRUE(LoadPage(*m_view, Render()));
    EXPECT_EQ(EvalScript(*m_view, "String(document.getElementById('p1').naturalWidth > 0)"), "true");
    SaveShot(m_frame, "preview-page");

    int x = 0, y = 0;
    ASSERT_TRUE(ElementCentre(*m_view, "p2", x, y));
    PointerMove(*m_view, x, y);
    int mx = 0, my = 0;
    ASSERT_TRUE(RunUntil([&] { return ElementCentre(*m_view, "p2_menu_0", mx, my); }));
    SaveShot(m_frame, "preview-page-menu", [&] { PointerMove(*m_view, x, y); });

    // Picture menu: up, down, delete, clockwise, counter-clockwise.
    ClickMenuButton("p1_menu", 1, 5);
    ClickMenuButton("p2_menu", 2, 5);
    ClickMenuButton("p2_menu", 3, 5);
    ClickMenuButton("p1_menu", 4, 5);
    ClickMenuButton("p1_menu", 5, 5);
    ClickMenuButton("page_title_menu", 1, 1);
    ClickMenuButton("home_menu", 1, 1);
    ASSERT_TRUE(RunUntil([&] { return m_recorder.calls.size() >= 7; }));

    const std::vector<std::string> expected = {
        "MoveImageUp(p1)",
        "MoveImageDown(p2)",
        "DeleteImage(p2)",
        "RotateImageRight(p1)",
        "RotateImageLeft(p1)",
        "EditText(page.title|It's \\ </script>\nline 2|Say \"hi\" to the sea|false)",
        "EditReference(Home|gallery.home|gallery.homename)",
    };
    EXPECT_EQ(m_recorder.calls, expected);
    EXPECT_GT(m_recorder.editPosition.first, 0) << "the click's screen position reaches the command";
    EXPECT_TRUE(m_recorder.links.empty()) << ::testing::PrintToString(m_recorder.links);
}

TEST_F(PreviewPageTest, APictureLinkReachesTheLoaderAsWritten)
{
    ASSERT_TRUE(LoadPage(*m_view, Render()));
    ASSERT_TRUE(ClickElement(*m_view, "p2"));
    ASSERT_TRUE(RunUntil([&] { return !m_recorder.links.empty(); }));
    EXPECT_EQ(m_recorder.links, std::vector<std::string>{"index3.html?from=p2"});
    EXPECT_TRUE(m_recorder.calls.empty());
}
