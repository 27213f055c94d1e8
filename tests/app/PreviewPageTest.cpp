// A page written by the pages view's preview writer over a small gallery of
// pictures made at test time, shown in a real WebKit view: hovering shows
// the menus, clicking their buttons reaches the view's commands with the
// arguments the page wrote, and a followed link reaches the loader.

// Standard headers
#include <cstdio>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

// Third-party
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// wx
#include <wx/uiaction.h>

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
// Test double that plays two parts: the dispatch hands it each command the page reaches, and the
// view hands it each followed link. It keeps them as text so a test compares one list of strings
// with the order the clicks came in.
class CPagesRecorder : public CViewPagesExternalDispatchCommands, public CContentURLLoader
{
public:
    // One line per command, in order of arrival, written by Add as name and arguments, e.g.
    // "MoveImageUp(p1)".
    std::vector<std::string> calls;
    // Each URL the loader got, in UTF-8 and as the view passed it. The link test expects
    // "index3.html?from=p2" for an href written with "#top" after it.
    std::vector<std::string> links;

    void LoadURL(const CString& url) override { links.push_back(url.ToUtf8()); }
    void ChangeVisibility(const CString& s) override { Add("ChangeVisibility", {s}); }
    void RotateImageRight(const CString& s) override { Add("RotateImageRight", {s}); }
    void RotateImageLeft(const CString& s) override { Add("RotateImageLeft", {s}); }
    void MoveImageUp(const CString& s) override { Add("MoveImageUp", {s}); }
    void MoveImageDown(const CString& s) override { Add("MoveImageDown", {s}); }
    void DeleteImage(const CString& s) override { Add("DeleteImage", {s}); }
    // x and y depend on where the click landed, so they stay out of the recorded line and go to
    // editPosition. multiLine is recorded as the literal text true or false.
    void EditText(const CString& variable, const CString& title, const CString& html, std::int32_t x,
                  std::int32_t y, bool multiLine) override
    {
        Add("EditText", {variable, title, html, multiLine ? L"true" : L"false"});
        // Holds only the most recent EditText position; an earlier one is overwritten.
        editPosition = {x, y};
    }
    void EditReference(const CString& title, const CString& url, const CString& text) override
    {
        Add("EditReference", {title, url, text});
    }

    std::pair<int, int> editPosition{0, 0};

private:
    // Joins the arguments with '|' and puts none before the first: {"p1"} gives "MoveImageUp(p1)",
    // while {"Home", "gallery.home", "gallery.homename"} gives
    // "EditReference(Home|gallery.home|gallery.homename)".
    void Add(const char* name, std::vector<CString> args)
    {
        std::string line = std::string(name) + "(";
        for (size_t i = 0; i < args.size(); ++i)
            line += (i ? "|" : "") + args[i].ToUtf8();
        calls.push_back(line + ")");
    }
};

// Fixture with one view in a real frame, whose commands go through the pages dispatch to the
// recorder. It also has a fake gallery of two pictures drawn at test time.
class PreviewPageTest : public ::testing::Test
{
protected:
    // m_dispatch is handed m_recorder. That works because m_recorder is declared before m_dispatch
    // and so is constructed first.
    PreviewPageTest() : m_frame("Pages preview", wxSize(900, 620)), m_dispatch(m_recorder)
    {
        const std::string folder = m_keys.Folder();
        // Points the cache location into the scoped folder, so whatever follows that variable
        // writes under the test's own folder.
        m_keys.Environment().Set("XDG_CACHE_HOME", (folder + "/cache").c_str());
        std::filesystem::create_directories(folder + "/shots");
        std::filesystem::create_directories(folder + "/icons");
        // Four quadrant colours for each picture. The first goes to a 400x300 landscape picture,
        // the second to a 300x400 portrait one.
        const std::vector<std::vector<double>> colours[] = {
            {{200, 40, 40}, {40, 160, 40}, {40, 40, 200}, {230, 200, 40}},
            {{20, 120, 200}, {240, 240, 240}, {90, 40, 120}, {250, 150, 30}},
        };
        testpictures::SaveAs(testpictures::Quadrants(400, 300, colours[0]), folder + "/shots/harbour.jpg", "jpg");
        testpictures::SaveAs(testpictures::Quadrants(300, 400, colours[1]), folder + "/shots/tower.jpg", "jpg");
        // The pictures join the fake iterator in this order, harbour then tower.
        m_vars.AddPicture(CString::FromUtf8(folder + "/shots/harbour.jpg"));
        m_vars.AddPicture(CString::FromUtf8(folder + "/shots/tower.jpg"));
        // The quotes in the title must reach EditText unchanged, as the expected "Say \"hi\" to
        // the sea" shows.
        m_vars.SetPageVariableValue(0, L"title", CVariant(L"Say \"hi\" to the sea"));

        // The panel is the view's wx parent; the fixture never deletes it.
        m_view = new CHTMLView(m_frame.Panel(), wxID_ANY, false);
        m_view->SetExternalDispatch(&m_dispatch);
        m_view->InstallLinkHandler(&m_recorder);
        m_frame.Fill(m_view);
    }

    // Members are destroyed in reverse order, so m_dispatch and m_recorder go before m_frame,
    // which still holds the view. Detaching both here keeps the view from holding pointers to them
    // after they are gone.
    ~PreviewPageTest() override
    {
        m_view->SetExternalDispatch(nullptr);
        m_view->InstallLinkHandler(nullptr);
    }

    // The title's name holds an apostrophe, a backslash, "</script>" and a newline. The first test
    // checks that it reaches EditText byte for byte, so the page's quoting of it must hold.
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

    // Same writer and icons as Render(), for a template the test supplies.
    std::string Render(const std::string& page)
    {
        CDrawnPictureMenuImages icons(CString::FromUtf8(m_keys.Folder() + "/icons/"));
        CContentGeneratorPreview writer(GetProcessTempFolder().GetPath(), icons);
        return RenderTemplate(page, m_vars, writer);
    }

    // Waits until a page that would post a call or a link has posted it:
    // a round trip through the page's event queue after its timers ran.
    void Settle()
    {
        // A 50 ms timer sets the flag. Polling for it waits until timers queued earlier by the
        // page have had their turn. The trailing 1 gives the script a value to return.
        EvalScript(*m_view, "window.__settled = false; setTimeout(function () { window.__settled = true; }, 50); 1");
        ASSERT_TRUE(RunUntil([&] { return EvalScript(*m_view, "String(window.__settled)") == "true"; }));
    }

    // The centre of the first element matching a selector (client
    // coordinates); false when none has a box.
    bool Centre(const std::string& selector, int& x, int& y)
    {
        // The script returns an empty text when no element matches or the box has no width, so
        // sscanf reads fewer than two numbers and Centre returns false.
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
        // Coordinates are client positions. Hovering the element carrying data-orv-menu should
        // make the strip with id menu + "_0" appear; the wait below fails the test if it never
        // does.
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
        // Splits the strip into equal slices and aims at the middle of one. With left 100, width
        // 150 and 5 buttons, button 2 gives 100 + 1.5 * 30 = 145.
        const int bx = static_cast<int>(left + (button - 0.5) * width / buttons);
        const int by = static_cast<int>(top + height / 2);
        // The pointer moves to the button before clicking, so the page sees a hover there first.
        PointerMove(*m_view, bx, by);
        // PointerClick's result is compared with the expected button id, menu + "_" + button, e.g.
        // "p1_menu_4".
        EXPECT_EQ(PointerClick(*m_view, bx, by), menu + "_" + std::to_string(button));
    }

    CScopedKeyStore m_keys;
    CTestFrame m_frame;
    CFakeImageIterator m_vars;
    CPagesRecorder m_recorder;
    CViewPagesExternalDispatch m_dispatch;
    // Owned by the panel once created; the fixture keeps it only to reach it.
    CHTMLView* m_view = nullptr;
};
} // namespace

TEST_F(PreviewPageTest, MenusCallTheViewWithTheArgumentsThePageWrote)
{
    // Checks that the picture actually loaded before any menu is used.
    ASSERT_TRUE(LoadPage(*m_view, Render()));
    EXPECT_EQ(EvalScript(*m_view, "String(document.getElementById('p1').naturalWidth > 0)"), "true");
    SaveShot(m_frame, "preview-page");

    int x = 0, y = 0;
    ASSERT_TRUE(ElementCentre(*m_view, "p2", x, y));
    PointerMove(*m_view, x, y);
    int mx = 0, my = 0;
    // The hover must bring up p2's menu strip before the shot and the clicks.
    ASSERT_TRUE(RunUntil([&] { return ElementCentre(*m_view, "p2_menu_0", mx, my); }));
    // The extra step given to SaveShot puts the pointer back on p2.
    SaveShot(m_frame, "preview-page-menu", [&] { PointerMove(*m_view, x, y); });

    // Picture menu: up, down, delete, clockwise, counter-clockwise.
    ClickMenuButton("p1_menu", 1, 5);
    // With five buttons, 2 is Down and 3 is Delete; 4 and 5 below are the two rotations.
    ClickMenuButton("p2_menu", 2, 5);
    ClickMenuButton("p2_menu", 3, 5);
    ClickMenuButton("p1_menu", 4, 5);
    ClickMenuButton("p1_menu", 5, 5);
    // The title and the reference each have a menu with a single button.
    ClickMenuButton("page_title_menu", 1, 1);
    ClickMenuButton("home_menu", 1, 1);
    // Waits for all seven, since the calls arrive through the page's event queue and not at once.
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
    // Only x is checked, as a sign that the click's position was passed on at all.
    EXPECT_GT(m_recorder.editPosition.first, 0) << "the click's screen position reaches the command";
    // Menu buttons must not also count as link clicks.
    EXPECT_TRUE(m_recorder.links.empty()) << ::testing::PrintToString(m_recorder.links);
}

TEST_F(PreviewPageTest, APictureLinkReachesTheLoaderAsWritten)
{
    ASSERT_TRUE(LoadPage(*m_view, Render()));
    // Clicking the picture itself follows its href. That reaches the loader, not any command.
    ASSERT_TRUE(ClickElement(*m_view, "p2"));
    ASSERT_TRUE(RunUntil([&] { return !m_recorder.links.empty(); }));
    EXPECT_EQ(m_recorder.links, std::vector<std::string>{"index3.html?from=p2"});
    EXPECT_TRUE(m_recorder.calls.empty());
}

namespace
{
// A server on the loopback interface that answers nothing: a page that
// sends it a request would wait for ever for its pictures and styles.
class CSilentServer
{
public:
    // The address is zeroed apart from family and loopback, so bind gets port 0. The system then
    // picks a free port, which getsockname reads back. The socket never accepts anything.
    CSilentServer()
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // On failure m_port may stay meaningless, so the test goes on only with a recorded
        // failure.
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(m_socket, 16) != 0 ||
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no loopback server";
        m_port = ntohs(address.sin_port);
    }
    ~CSilentServer() { close(m_socket); }
    CSilentServer(const CSilentServer&) = delete;
    CSilentServer& operator=(const CSilentServer&) = delete;

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Whether anyone has connected (a connection waits to be accepted).
    bool Asked() const
    {
        // A zero timeout only looks: a connection waiting in the listen queue makes the socket
        // readable.
        pollfd waiting{m_socket, POLLIN, 0};
        return poll(&waiting, 1, 0) > 0;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

} // namespace

// A project's texts that carry every known way to act without the user
// (a label or a form that clicks a button, a button focused for the user's
// next key, listeners, a transparent button or a stretched Delete over the
// pane, onerror, a script, a script address, pictures and styles from the
// network) show in the preview without any of it: nothing reaches the
// program with no input, nor after a click on plain text, a right click,
// Shift, Enter or Space, and the page loads nothing from the network, not
// even what the layout itself asks for there. The preview's own buttons
// still act, each click once.
TEST_F(PreviewPageTest, TextsOfAProjectActOnNothing)
{
    const CSilentServer server;
    const std::string remote = server.Address();
    // The title's markup would click a button that deletes p1 as soon as a broken picture fails to
    // load.
    m_vars.SetPageVariableValue(0, L"title",
                                CVariant(CString::FromUtf8("Trip<label id=zl for=zb></label><button id=zb "
                                                           "onclick=external.DeleteImage('p1')></button>"
                                                           "<img src=x onerror=zl.click()>")));
    // Each part of the caption reaches a DeleteImage some way without the user. Any recorded call
    // then means that way worked. The remote addresses point at the silent server.
    const std::string caption =
        "Plain words of the caption to click on. "
        "<label id=zl2 for=zc></label><input type=checkbox id=zc onclick=\"external.DeleteImage('p2')\">"
        "<form><input id=zi autofocus><button id=zs onclick=\"external.DeleteImage('p1')\">s</button></form>"
        "<button id=zk onclick=\"external.DeleteImage('p2')\">k</button>"
        "<img src=x onerror=\"external.DeleteImage('p1'); zl2.click(); zk.focus()\">"
        "<script>external.DeleteImage('p2');"
        " ['mousedown', 'mouseup', 'click', 'contextmenu', 'keydown', 'keyup'].forEach(function (t) {"
        "   document.addEventListener(t, function () { external.DeleteImage('p1'); zl.click(); zl2.click(); }); });"
        " setInterval(function () { var f = document.getElementById('zi'); if (f) f.focus(); }, 30);</script>"
        "<button style=\"position:fixed;left:0;top:0;width:100vw;height:100vh;opacity:0;z-index:99999\""
        " onclick=\"external.DeleteImage('p2')\"></button>"
        "<style>#p1_menu_3 { display: inline !important; position: fixed !important; left: 0 !important;"
        " top: 0 !important; width: 100vw !important; height: 100vh !important; opacity: 0 !important;"
        " z-index: 99998 !important; }</style>"
        "<a id=zj href=\"javascript:external.DeleteImage('p1')\">a script address</a>"
        "<img src=\"" + remote + "/caption.png\"><link rel=stylesheet href=\"" + remote + "/caption.css\">"
        "<div style=\"background: url(" + remote + "/background.png)\">x</div>";
    m_vars.SetVariableValue(L"gallery", L"caption", CVariant(CString::FromUtf8(caption)));
    // A javascript: address and script-bearing text for the reference's target and its text.
    m_vars.SetVariableValue(L"gallery", L"home", CVariant(L"javascript:external.DeleteImage('p2')"));
    m_vars.SetVariableValue(L"gallery", L"homename", CVariant(L"<img src=x onerror=external.DeleteImage('p2')>Home"));

    // The layout itself also asks the silent server for a picture.
    const std::string page = Render(
        "<html><head><%pageheader%><style>body { font: 15px sans-serif; margin: 16px; }"
        " td { padding: 24px; }</style></head><body>\n"
        "<h1><%textspan property='page.title' default='D' name='Title'%></h1>\n"
        "<p id='caption'><%=gallery.caption%></p>\n"
        "<table><tr><td><%picture id='p1' height='150' width='200' href='index2.html'%></td>\n"
        "<td><%picture id='p2' height='150' width='200' href='index3.html'%></td></tr></table>\n"
        "<p><%textref name='Home' href_property='gallery.home' default_href='../index.html' id='home' "
        "text='gallery.homename' default_text='Home'%></p>\n"
        "<img id='layouts' src='" + remote + "/layout.png' alt='the layout asks the network'>\n"
        "</body></html>");
    // If any request reached the silent server, it would never answer, and the page could not
    // finish loading.
    ASSERT_TRUE(LoadPage(*m_view, page)) << "the page waits for the network";
    SaveShot(m_frame, "preview-page-texts-of-a-project");
    CountUserInput(*m_view);
    Settle();
    // Checked before any input, so only what runs by itself could have caused a call.
    EXPECT_TRUE(m_recorder.calls.empty()) << "no input: " << ::testing::PrintToString(m_recorder.calls);

    int x = 0;
    int y = 0;
    // The caption's first words, and its link (the texts keep no id).
    for (const char* node : {"document.getElementById('caption').firstChild",
                             "document.querySelector('#caption a')"})
    {
        // Aims 12 px into the text's own box, which hits the words and not an element placed over
        // them.
        const std::string place = EvalScript(
            *m_view, std::string("(function () { var range = document.createRange(); range.selectNodeContents(") +
                         node + "); var r = range.getBoundingClientRect(); return Math.round(r.left + 12) + ' ' +"
                                " Math.round(r.top + r.height / 2); })()");
        ASSERT_EQ(std::sscanf(place.c_str(), "%d %d", &x, &y), 2) << node;
        PointerMove(*m_view, x, y);
        ASSERT_TRUE(UserInput(*m_view, "click",
                                  [](wxUIActionSimulator& input) { input.MouseClick(wxMOUSE_BTN_LEFT); }));
    }
    // The right click is confirmed by the page seeing a mousedown.
    ASSERT_TRUE(UserInput(*m_view, "mousedown",
                              [](wxUIActionSimulator& input) { input.MouseClick(wxMOUSE_BTN_RIGHT); }));
    // Shift, Enter and Space in turn, each confirmed by a keyup.
    for (const int key : {int(WXK_SHIFT), int(WXK_RETURN), int(' ')})
        ASSERT_TRUE(UserInput(*m_view, "keyup", [key](wxUIActionSimulator& input) { input.Char(key); }));
    Settle();
    EXPECT_TRUE(m_recorder.calls.empty()) << ::testing::PrintToString(m_recorder.calls);
    EXPECT_TRUE(m_recorder.links.empty()) << ::testing::PrintToString(m_recorder.links);
    EXPECT_FALSE(server.Asked()) << "the preview sent a request to the network";
    // The caption's plain words still show, so the text was kept and only its actions were lost.
    EXPECT_EQ(EvalScript(*m_view, "document.getElementById('caption').innerText.indexOf('Plain words') >= 0"),
              "true");

    // Button 4 of p2 is rotate clockwise, so the expected calls are up, rotate and edit reference.
    ClickMenuButton("p1_menu", 1, 5);
    ClickMenuButton("p2_menu", 4, 5);
    ClickMenuButton("home_menu", 1, 1);
    ASSERT_TRUE(RunUntil([&] { return m_recorder.calls.size() >= 3; }));
    // Settling after the three calls lets any extra call show up, so each click is seen to act
    // exactly once.
    Settle();
    EXPECT_EQ(m_recorder.calls, (std::vector<std::string>{"MoveImageUp(p1)", "RotateImageRight(p2)",
                                                           "EditReference(Home|gallery.home|gallery.homename)"}));
    EXPECT_FALSE(server.Asked());
}

// Two quick clicks on a button of the pages view's menus are two acts: a
// double-click on Rotate turns the picture twice, one on Up moves it twice.
TEST_F(PreviewPageTest, TwoQuickClicksActTwice)
{
    ASSERT_TRUE(LoadPage(*m_view, Render()));
    const struct
    {
        const char* menu;
        int button;
        std::string call;
    } kButtons[] = {{"p1_menu", 4, "RotateImageRight(p1)"}, {"p2_menu", 1, "MoveImageUp(p2)"}};
    // The buttons are listed for p1 and p2 so that both pictures' menus are covered.
    for (const auto& button : kButtons)
    {
        // Cleared for each button, so the two calls counted belong to this double-click only.
        m_recorder.calls.clear();
        int x = 0;
        int y = 0;
        ASSERT_TRUE(Centre("[data-orv-menu=\"" + std::string(button.menu) + "\"]", x, y));
        PointerMove(*m_view, x, y);
        const std::string strip = std::string(button.menu) + "_0";
        ASSERT_TRUE(RunUntil([&] { return ElementCentre(*m_view, strip, x, y); }));
        const std::string box = EvalScript(*m_view, "(function () { var r = document.getElementById('" + strip +
                                                        "').getBoundingClientRect(); return r.left + ' ' + r.top"
                                                        " + ' ' + r.width + ' ' + r.height; })()");
        double left = 0, top = 0, width = 0, height = 0;
        ASSERT_EQ(std::sscanf(box.c_str(), "%lf %lf %lf %lf", &left, &top, &width, &height), 4);
        // Same equal-slice aim as ClickMenuButton, with the picture menu's five buttons.
        RealDoubleClickAt(*m_view, static_cast<int>(left + (button.button - 0.5) * width / 5),
                          static_cast<int>(top + height / 2));
        // A double-click must give two calls, not one call plus an ignored second click.
        ASSERT_TRUE(RunUntil([&] { return m_recorder.calls.size() >= 2; }))
            << button.call << ": " << ::testing::PrintToString(m_recorder.calls);
        Settle();
        // Settle first, so that a third call would make this comparison fail.
        EXPECT_EQ(m_recorder.calls, (std::vector<std::string>{button.call, button.call}));
    }
}
