// The preview pane in a real WebKit view: pages shown from memory, the
// window.external bridge, followed links, and everything a page must not be
// able to do (navigate, open windows, reach the bridge from a frame or
// after it was replaced).

// Standard headers
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Third-party
#include <gtest/gtest.h>

// wx
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

// Ours
#include "WindowTestSupport.h"
#include "app/HTMLView.h"
#include "core/FormattedString.h"
#include "core/TempFolder.h"
#include "support/TestPictures.h"
#include "views/ContentURLLoader.h"
#include "views/ExternalDispatchViews.h"

namespace
{
// Records what reaches the view: commands as "Name(arg|arg)", links as they
// arrive at LoadURL.
class CViewRecorder : public CViewPagesExternalDispatchCommands, public CContentURLLoader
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
        Add("EditText", {variable, title, html, CFormattedString(L"%d", x), CFormattedString(L"%d", y),
                         multiLine ? L"true" : L"false"});
        editPositions.emplace_back(x, y);
    }
    void EditReference(const CString& title, const CString& url, const CString& text) override
    {
        Add("EditReference", {title, url, text});
    }

    std::vector<std::pair<int, int>> editPositions;

private:
    void Add(const char* name, std::vector<CString> args)
    {
        std::string line = std::string(name) + "(";
        for (size_t i = 0; i < args.size(); ++i)
            line += (i ? "|" : "") + args[i].ToUtf8();
        calls.push_back(line + ")");
    }
};

class HTMLViewTest : public ::testing::Test
{
protected:
    HTMLViewTest() : m_frame("Preview pane"), m_dispatch(m_recorder)
    {
        m_view = new CHTMLView(m_frame.Panel(), wxID_ANY, false);
        m_view->SetExternalDispatch(&m_dispatch);
        m_view->InstallLinkHandler(&m_recorder);
        m_frame.Fill(m_view);
    }

    ~HTMLViewTest() override
    {
        m_view->SetExternalDispatch(nullptr);
        m_view->InstallLinkHandler(nullptr);
    }

    // Waits until the page has had the time to do what a click asked: a
    // round trip through the page's own event queue after the click's
    // timers ran, so a message it would post has been posted.
    void Settle()
    {
        EvalScript(*m_view, "window.__settled = false; setTimeout(function () { window.__settled = true; }, 50); 1");
        ASSERT_TRUE(RunUntil([&] { return EvalScript(*m_view, "String(window.__settled)") == "true"; }));
        RunFor(std::chrono::milliseconds(50));
    }

    CTestFrame m_frame;
    CViewRecorder m_recorder;
    CViewPagesExternalDispatch m_dispatch;
    CHTMLView* m_view = nullptr;
};

// A page with menu buttons of the kind the preview writers make: texts in
// script strings inside a double-quoted attribute, escaped for both.
const char* const kMenuPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Menu page</title>
<style>body { font: 16px sans-serif; margin: 20px; } button { margin: 6px; padding: 8px 14px; }</style></head>
<body>
<h1 id="page_title">Summer &amp; sea — Ölbild</h1>
<button id="up" onclick="window.external.MoveImageUp('p1');">Up</button>
<button id="lower" onclick="window.external.rotateimageleft('p2');">Rotate left</button>
<button id="edit" onclick="window.external.EditText('page.title','Say &quot;hi&quot; \\ &lt;/script&gt;\nsecond line \'x\'',page_title.innerHTML, window.event.screenX,window.event.screenY,false);">Edit</button>
<button id="reference" onclick="window.external.EditReference('Link', 'link.url', 'link.text');">Reference</button>
<button id="numbers" onclick="window.external.EditText('v','t','', '15', 16.5, 1);">Numbers as text</button>
<button id="wrongcount" onclick="window.external.DeleteImage();">Wrong count</button>
<button id="unknown" onclick="window.external.NoSuchMethod('p1');">Unknown</button>
<button id="mismatch" onclick="window.external.EditText('v','t','', 'left', 1, true);">Mismatch</button>
</body></html>)HTML";
} // namespace

TEST_F(HTMLViewTest, ScriptCallsReachTheCommandsWithTheirArgumentsExactly)
{
    ASSERT_TRUE(LoadPage(*m_view, kMenuPage));
    EXPECT_EQ(EvalScript(*m_view, "document.title"), "Menu page");
    EXPECT_EQ(EvalScript(*m_view, "document.getElementById('page_title').textContent"), "Summer & sea — Ölbild");
    SaveShot(m_frame, "htmlview-menu-page");

    for (const char* id : {"up", "lower", "edit", "reference", "numbers", "wrongcount", "unknown", "mismatch"})
        ASSERT_TRUE(ClickElement(*m_view, id)) << id;
    ASSERT_TRUE(RunUntil([&] { return m_recorder.calls.size() >= 5; }));
    Settle();

    const std::vector<std::string> expected = {
        "MoveImageUp(p1)",
        "RotateImageLeft(p2)",
        "EditText(page.title|Say \"hi\" \\ </script>\nsecond line 'x'|Summer &amp; sea — Ölbild|" +
            std::to_string(m_recorder.editPositions.at(0).first) + "|" +
            std::to_string(m_recorder.editPositions.at(0).second) + "|false)",
        "EditReference(Link|link.url|link.text)",
        "EditText(v|t||15|16|true)",
    };
    EXPECT_EQ(m_recorder.calls, expected);
    EXPECT_GT(m_recorder.editPositions.at(0).first, 0) << "the click's screen position";
    EXPECT_TRUE(m_recorder.links.empty());
}

TEST_F(HTMLViewTest, FollowedLinksReachTheLoaderAsWrittenAndNothingLoads)
{
    const std::string page = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Links</title></head>
<body style="font: 16px sans-serif">
<p><a id="plain" href="addpicture7#top">add picture 7</a></p>
<p><a id="relative" href="../Galerie Ölbild/page 2.html?x=1&amp;y=%20">relative</a></p>
<p><a id="nested" href="gl_3"><span id="inner">a span inside a link</span></a></p>
<p><a id="cancelled" href="gl_9" onclick="return false;">cancelled by the page</a></p>
<p><a id="blank" href="page3.html" target="_blank">new window</a></p>
<p><a id="scripted" href="javascript:window.__ran = 'yes'; void 0">script address</a></p>
<p><a id="hashonly" href="#">only a hash</a></p>
<script>window.__marker = 'first page';</script>
</body></html>)HTML";
    ASSERT_TRUE(LoadPage(*m_view, page));
    const wxString shownAddress = m_view->GetWebView()->GetCurrentURL();

    for (const char* id : {"plain", "relative", "inner", "cancelled", "blank", "scripted", "hashonly"})
        ASSERT_TRUE(ClickElement(*m_view, id)) << id;
    ASSERT_TRUE(RunUntil([&] { return m_recorder.links.size() >= 5; }));
    Settle();

    const std::vector<std::string> expected = {"addpicture7", "../Galerie Ölbild/page 2.html?x=1&y=%20", "gl_3",
                                               "page3.html", ""};
    EXPECT_EQ(m_recorder.links, expected);
    EXPECT_EQ(EvalScript(*m_view, "window.__ran"), "yes") << "a script address runs in the page";
    EXPECT_EQ(EvalScript(*m_view, "window.__marker"), "first page") << "the page stays";
    EXPECT_EQ(m_view->GetWebView()->GetCurrentURL(), shownAddress);
    EXPECT_EQ(wxTopLevelWindows.size(), 1u) << "no window was opened";
    EXPECT_TRUE(m_recorder.calls.empty());
    SaveShot(m_frame, "htmlview-links");
}

TEST_F(HTMLViewTest, ScriptedNavigationAndNewWindowsLoadNothing)
{
    const std::string page = R"HTML(<!DOCTYPE html><html><body>
<p id="text">stays</p><script>window.__marker = 'kept';</script></body></html>)HTML";
    ASSERT_TRUE(LoadPage(*m_view, page));

    std::vector<wxString> refused;
    auto watch = [&](wxWebViewEvent& event) {
        refused.push_back(event.GetURL());
        event.Skip();
    };
    m_view->GetWebView()->Bind(wxEVT_WEBVIEW_NAVIGATING, watch);

    EvalScript(*m_view, "location.href = 'other.html'; 1");
    ASSERT_TRUE(RunUntil([&] { return !refused.empty(); }));
    EvalScript(*m_view, "window.open('popup.html'); 1");
    EvalScript(*m_view, "location.replace('second.html'); 1");
    ASSERT_TRUE(RunUntil([&] { return refused.size() >= 2; })) << ::testing::PrintToString(refused.size());
    Settle();

    EXPECT_EQ(EvalScript(*m_view, "window.__marker"), "kept");
    EXPECT_EQ(EvalScript(*m_view, "document.getElementById('text').textContent"), "stays");
    EXPECT_EQ(wxTopLevelWindows.size(), 1u);
    EXPECT_TRUE(m_recorder.links.empty());
    EXPECT_TRUE(m_recorder.calls.empty());
    m_view->GetWebView()->Unbind(wxEVT_WEBVIEW_NAVIGATING, watch);
}

TEST_F(HTMLViewTest, FramesNeverReachTheBridge)
{
    const std::string framePath = GetProcessTempFolder().GetPath().ToUtf8() + "frame.html";
    const char* const attempts =
        "try { window.webkit.messageHandlers.orvelstrandBridge.postMessage(JSON.stringify({key: '', serial: 1,"
        " user: true, message: {kind: 'call', name: 'MoveImageUp', args: ['forged']}})); } catch (e) {}"
        "try { parent.external.MoveImageUp('through the parent'); } catch (e) {}"
        "try { window.external.MoveImageUp('own external'); } catch (e) {}"
        "try { window.top.postMessage('x', '*'); parent.__frameRan = (parent.__frameRan || 0) + 1; } catch (e) {}";
    {
        std::ofstream frame(framePath);
        frame << "<html><body><script>" << attempts << "</script></body></html>";
    }
    std::string escaped;
    for (const char c : std::string("<script>") + attempts + "</script>")
        escaped += c == '"' ? std::string("&quot;") : c == '<' ? std::string("&lt;") : std::string(1, c);
    const std::string page = "<!DOCTYPE html><html><body><iframe id=\"f1\" src=\"frame.html\"></iframe>"
                             "<iframe id=\"f2\" srcdoc=\"" + escaped + "\"></iframe>"
                             "<button id=\"top\" onclick=\"window.external.MoveImageUp('top')\">top</button>"
                             "</body></html>";
    ASSERT_TRUE(LoadPage(*m_view, page));
    RunFor(std::chrono::milliseconds(300));
    Settle();
    EXPECT_TRUE(m_recorder.calls.empty()) << ::testing::PrintToString(m_recorder.calls);
    // Nothing was loaded into the frames, so none of their scripts ran. (A
    // frame whose source is a script address runs the page's own script,
    // with no more reach than the page's other scripts.)
    EXPECT_EQ(EvalScript(*m_view, "String(window.__frameRan)"), "undefined");
    // The page itself still reaches the bridge.
    ASSERT_TRUE(ClickElement(*m_view, "top"));
    ASSERT_TRUE(RunUntil([&] { return !m_recorder.calls.empty(); }));
    EXPECT_EQ(m_recorder.calls, std::vector<std::string>{"MoveImageUp(top)"});
    std::remove(framePath.c_str());
}

// Page text is HTML and may carry scripts: a title, a caption or a link text
// that calls the bridge by itself (on a picture's error, on load, inline, on
// a timer, by posting past window.external, by a scripted click) must reach
// nothing; the user's own clicks on the same calls reach every one.
TEST_F(HTMLViewTest, OnlyTheUsersClicksAndKeysReachTheBridge)
{
    const char* const allCalls =
        "external.ChangeVisibility('v'); external.RotateImageRight('p1'); external.RotateImageLeft('p1');"
        " external.MoveImageUp('p2'); external.MoveImageDown('p2'); external.DeleteImage('p1');"
        " external.EditText('page.title', 't', '', 1, 2, false); external.EditReference('t', 'u', 'x');";
    const std::string calls = allCalls;
    const std::string page = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8">
<title>Title <img src=x onerror="window.__ran = 1; )HTML" + calls + R"HTML("></title></head>
<body onload=")HTML" + calls + R"HTML(" style="font: 16px sans-serif">
<h1>Trip <img src=missing.png onerror=")HTML" + calls + R"HTML("><svg onload=")HTML" + calls + R"HTML("></svg></h1>
<p class="caption">Caption<script>)HTML" + calls + R"HTML(
  setTimeout(function () { )HTML" + calls + R"HTML( }, 50);
  var ticks = setInterval(function () { )HTML" + calls + R"HTML( }, 40);
  setTimeout(function () { clearInterval(ticks); window.__timersDone = true; }, 400);
  Promise.resolve().then(function () { )HTML" + calls + R"HTML( });
  document.addEventListener('DOMContentLoaded', function () {
    // Past the bridge, with every key and serial a page could guess.
    for (var serial = 0; serial < 20; ++serial)
      window.webkit.messageHandlers.orvelstrandBridge.postMessage(JSON.stringify({key: '', serial: serial,
        user: true, message: {kind: 'call', name: 'DeleteImage', args: ['p3']}}));
    // Clicks a script makes are no user's clicks.
    document.getElementById('delete').click();
    document.getElementById('home').dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true}));
    document.getElementById('delete').dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}));
  });
</script></p>
<p><a id="home" href="index.html">Home <img src=nothing.png onerror=")HTML" + calls + R"HTML("></a></p>
<button id="visibility" onclick="external.ChangeVisibility('v')">Visibility</button>
<button id="right" onclick="external.RotateImageRight('p1')">Right</button>
<button id="left" onclick="external.RotateImageLeft('p1')">Left</button>
<button id="up" onclick="external.MoveImageUp('p2')">Up</button>
<button id="down" onclick="external.MoveImageDown('p2')">Down</button>
<button id="delete" onclick="external.DeleteImage('p1')">Delete</button>
<button id="edit" onclick="external.EditText('page.title', 't', '', 1, 2, false)">Edit</button>
<button id="reference" onclick="external.EditReference('t', 'u', 'x')">Reference</button>
</body></html>)HTML";
    ASSERT_TRUE(LoadPage(*m_view, page));
    ASSERT_TRUE(RunUntil([&] { return EvalScript(*m_view, "String(window.__timersDone)") == "true"; }));
    Settle();
    EXPECT_EQ(EvalScript(*m_view, "String(window.__ran)"), "undefined") << "a title's markup is text";
    EXPECT_TRUE(m_recorder.calls.empty()) << ::testing::PrintToString(m_recorder.calls);
    EXPECT_TRUE(m_recorder.links.empty()) << ::testing::PrintToString(m_recorder.links);

    for (const char* id : {"visibility", "right", "left", "up", "down", "delete", "edit", "reference", "home"})
        ASSERT_TRUE(ClickElement(*m_view, id)) << id;
    ASSERT_TRUE(RunUntil([&] { return m_recorder.calls.size() >= 8 && !m_recorder.links.empty(); }));
    Settle();
    const std::vector<std::string> expected = {
        "ChangeVisibility(v)", "RotateImageRight(p1)",        "RotateImageLeft(p1)",
        "MoveImageUp(p2)",     "MoveImageDown(p2)",           "DeleteImage(p1)",
        "EditText(page.title|t||1|2|false)",                  "EditReference(t|u|x)"};
    EXPECT_EQ(m_recorder.calls, expected);
    EXPECT_EQ(m_recorder.links, std::vector<std::string>{"index.html"});

    // A key press is the user's too: Enter on the button the user pressed
    // (and so focused) clicks it again.
    ASSERT_TRUE(ClickElement(*m_view, "up"));
    ASSERT_TRUE(RunUntil([&] { return m_recorder.calls.size() >= 9; })) << ::testing::PrintToString(m_recorder.calls);
    ASSERT_EQ(EvalScript(*m_view, "document.activeElement.id"), "up");
    wxUIActionSimulator().Char(WXK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return m_recorder.calls.size() >= 10; }));
    EXPECT_EQ(m_recorder.calls.back(), "MoveImageUp(p2)");
}

// A page may keep the user's own events and dispatch them again later, from
// a timer, to a listener of its own: the browser then marks them as not the
// user's, and the bridge must see that too.
TEST_F(HTMLViewTest, UserEventsThePageDispatchesAgainReachNothing)
{
    const std::string page = R"HTML(<!DOCTYPE html><html><body style="font: 16px sans-serif">
<button id="control" onclick="external.MoveImageUp('control')">Control</button>
<script>
  var kept = {};
  ['mousedown', 'mouseup', 'click', 'keydown', 'keyup'].forEach(function (type) {
    addEventListener(type, function (e) { if (e.isTrusted) kept[type] = e; }, true);
  });
  window.__replays = 0;
  setInterval(function () {
    Object.keys(kept).forEach(function (type) {
      var target = document.createElement('div');
      target.addEventListener(type, function () { external.DeleteImage('replayed ' + type); });
      target.dispatchEvent(kept[type]);
      ++window.__replays;
    });
  }, 30);
</script></body></html>)HTML";
    ASSERT_TRUE(LoadPage(*m_view, page));
    ASSERT_TRUE(ClickElement(*m_view, "control"));
    EvalScript(*m_view, "document.getElementById('control').focus(); 1");
    wxUIActionSimulator().Char(WXK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return m_recorder.calls.size() >= 2; })) << ::testing::PrintToString(m_recorder.calls);
    // Every kind kept has been dispatched again many times by now.
    const int replays = std::atoi(EvalScript(*m_view, "String(window.__replays)").c_str());
    ASSERT_TRUE(RunUntil([&] {
        return std::atoi(EvalScript(*m_view, "String(window.__replays)").c_str()) > replays + 20;
    }));
    Settle();
    EXPECT_EQ(m_recorder.calls, (std::vector<std::string>{"MoveImageUp(control)", "MoveImageUp(control)"}));
}

TEST_F(HTMLViewTest, CallsFromAReplacedPageAreDropped)
{
    const std::string first = R"HTML(<!DOCTYPE html><html><body><p>first</p><script>
window.addEventListener('pagehide', function () { window.external.DeleteImage('from the old page'); });
</script></body></html>)HTML";
    const std::string second = R"HTML(<!DOCTYPE html><html><body><p>second</p>
<button id="b" onclick="window.external.DeleteImage('from the new page')">b</button></body></html>)HTML";
    ASSERT_TRUE(LoadPage(*m_view, first));
    EXPECT_EQ(m_view->GetPageSerial(), 1u);
    ASSERT_TRUE(LoadPage(*m_view, second));
    EXPECT_EQ(m_view->GetPageSerial(), 2u);
    ASSERT_TRUE(ClickElement(*m_view, "b"));
    ASSERT_TRUE(RunUntil([&] { return !m_recorder.calls.empty(); }));
    Settle();
    EXPECT_EQ(m_recorder.calls, std::vector<std::string>{"DeleteImage(from the new page)"});
}

// What the display shows at the points of a rectangle, counted by colour:
// the page's, the dialog's, or another (the first such one kept, to say
// what was seen).
struct SDisplayColours
{
    bool read = false;
    int page = 0;
    int dialog = 0;
    int other = 0;
    std::string firstOther;

    std::string Describe() const
    {
        if (!read)
            return "the display could not be read";
        return std::to_string(page) + " points of the page's colour, " + std::to_string(dialog) +
               " of the dialog's, " + std::to_string(other) + " other" +
               (firstOther.empty() ? std::string() : " (" + firstOther + ")");
    }
};

// The pane as the program runs it, with WebKit's own choice of compositing:
// where a dialog lay over the page, the page shows again once the dialog
// has gone, with no rectangle of another colour left behind.
TEST_F(HTMLViewTest, ThePageShowsAgainWhereADialogLay)
{
    const std::string page = R"HTML(<!DOCTYPE html><html><body style="margin: 0; background: rgb(40, 150, 90)">
<div style="position: fixed; inset: 0; background: rgb(40, 150, 90); will-change: transform"></div>
</body></html>)HTML";
    ASSERT_TRUE(LoadPage(*m_view, page));

    const wxRect pane = m_view->GetScreenRect();
    const wxRect over(pane.x + pane.width / 4, pane.y + pane.height / 4, pane.width / 2, pane.height / 2);
    const char* folder = std::getenv("ORV_SHOTS_DIR");
    const std::string path = folder && *folder ? std::string(folder) + "/htmlview-after-dialog.png"
                                               : GetProcessTempFolder().GetPath().ToUtf8() + "after-dialog.png";
    const wxColour pageColour(40, 150, 90);
    // The dialog paints itself in a colour of its own, so that what the
    // display shows of it is told apart from what a theme or a stale
    // rectangle shows.
    const wxColour dialogColour(200, 40, 160);
    auto isNear = [](const wxImage& shot, int x, int y, const wxColour& colour) {
        return std::abs(shot.GetRed(x, y) - colour.Red()) + std::abs(shot.GetGreen(x, y) - colour.Green()) +
                   std::abs(shot.GetBlue(x, y) - colour.Blue()) <=
               30;
    };
    // The points where the dialog lies (or lay), as the display shows them now.
    auto look = [&] {
        SDisplayColours seen;
        const wxImage shot = ScreenImage(m_view, path);
        if (!shot.IsOk()) return seen;
        seen.read = true;
        for (int y = over.y - pane.y; y < over.GetBottom() - pane.y; y += 4)
            for (int x = over.x - pane.x; x < over.GetRight() - pane.x; x += 4) {
                if (isNear(shot, x, y, pageColour)) {
                    ++seen.page;
                } else if (isNear(shot, x, y, dialogColour)) {
                    ++seen.dialog;
                } else if (seen.other++ == 0) {
                    seen.firstOther = "rgb(" + std::to_string(shot.GetRed(x, y)) + ", " +
                                      std::to_string(shot.GetGreen(x, y)) + ", " + std::to_string(shot.GetBlue(x, y)) +
                                      ") at " + std::to_string(x) + "," + std::to_string(y) + " of the pane";
                }
            }
        return seen;
    };
    // Reading the display takes a process of its own: looked at every so
    // often while the events go on, not after each one. last keeps what was
    // seen the last time, for the message of a failure.
    SDisplayColours last;
    int reads = 0;
    auto seen = [&](const std::function<bool(const SDisplayColours&)>& wanted) {
        reads = 0;
        auto next = std::chrono::steady_clock::now();
        return RunUntil([&] {
            if (std::chrono::steady_clock::now() < next) return false;
            next = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            last = look();
            ++reads;
            return last.read && wanted(last);
        });
    };
    // What the last of the reads of one wait saw.
    auto saw = [&] { return last.Describe() + " (the last of " + std::to_string(reads) + " reads); see " + path; };
    const auto onlyPage = [](const SDisplayColours& c) { return c.dialog == 0 && c.other == 0; };
    // The page is on the display before the dialog comes.
    ASSERT_TRUE(seen(onlyPage)) << "the page never showed: " << saw();
    {
        wxDialog dialog(m_frame.Frame(), wxID_ANY, "Over the page", over.GetPosition(), over.GetSize());
        int paints = 0;
        dialog.Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
            wxPaintDC dc(&dialog);
            dc.SetBackground(wxBrush(dialogColour));
            dc.Clear();
            ++paints;
        });
        dialog.Show();
        ASSERT_TRUE(RunUntil([&] { return dialog.IsShownOnScreen(); }));
        // Only a dialog that has painted can be looked for on the display.
        ASSERT_TRUE(RunUntil([&] { return paints > 0; })) << "the dialog was never painted";
        ASSERT_TRUE(seen([](const SDisplayColours& c) { return c.dialog > 0; }))
            << "the dialog painted " << paints << " times, but the display shows " << saw();
        dialog.Hide();
    }
    // However long the repaint takes: what stays wrong is the fault.
    EXPECT_TRUE(seen(onlyPage)) << "where the dialog lay the display shows " << saw();
    if (!folder || !*folder)
        std::remove(path.c_str());
}

TEST_F(HTMLViewTest, PicturesInTheTemporaryFolderShowByRelativePath)
{
    const std::string folder = GetProcessTempFolder().GetPath().ToUtf8();
    testpictures::SaveAs(testpictures::Quadrants(160, 120, {{200, 40, 40}, {40, 160, 40}, {40, 40, 200}, {230, 200, 40}}),
                         folder + "quadrants.png", "png");
    const std::string page = R"HTML(<!DOCTYPE html><html><body style="margin:10px; background:#eef">
<img id="pic" src="quadrants.png"> <img id="missing" src="nothing-here.png" alt="missing">
</body></html>)HTML";
    ASSERT_TRUE(LoadPage(*m_view, page));
    EXPECT_EQ(EvalScript(*m_view, "String(document.getElementById('pic').naturalWidth)"), "160");
    EXPECT_EQ(EvalScript(*m_view, "String(document.getElementById('missing').naturalWidth)"), "0");
    EXPECT_TRUE(m_view->GetWebView()->GetCurrentURL().StartsWith("file://"));
    SaveShot(m_frame, "htmlview-picture");
    std::remove((folder + "quadrants.png").c_str());
}

TEST_F(HTMLViewTest, ContextMenuSwitch)
{
    EXPECT_FALSE(m_view->GetWebView()->IsContextMenuEnabled());
    auto* allowing = new CHTMLView(m_frame.Panel(), wxID_ANY, true);
    EXPECT_TRUE(allowing->GetWebView()->IsContextMenuEnabled());
    allowing->Destroy();
}


// What the browser itself clicks for an activation (a label's control, a
// focused button's Enter or Space, a form's implicit submission) is marked
// trusted even when a script asked for it; none of it is a click of the
// user's, with no input, nor when the user's own input of any kind (a click
// on plain text, a right click, Shift, Enter or Space) happens meanwhile. A
// script that moves the focus to a button and waits for the user's key gets
// nothing either. The user's own clicks, and Enter on a button the user
// moved to with Tab, each arrive once.
TEST_F(HTMLViewTest, ActivationClicksAScriptBringsAboutReachNothing)
{
    const std::string page = R"HTML(<!DOCTYPE html><html><body style="font: 16px sans-serif">
<p id="plain">Some plain text to click on, far from every button of the page.</p>
<label id="zl" for="zb"></label><button id="zb" onclick="external.DeleteImage('label')">zb</button>
<label id="zl2" for="zc"></label><input type="checkbox" id="zc" onclick="external.DeleteImage('checkbox')">
<form id="zf" onsubmit="return false"><input id="zi" value="x"><button id="zs" onclick="external.DeleteImage('form')">zs</button></form>
<p><button id="zk" onclick="external.DeleteImage('keys')">zk</button></p>
<p><a id="zj" href="index.html">link</a></p>
<p><button id="own" onclick="external.MoveImageUp('own')">Own</button>
   <button id="next" onclick="external.RotateImageRight('next')">Next</button></p>
<img src="missing.png" onerror="zl.click(); zl2.click();">
<script>
  function activate() { zl.click(); zl2.click(); }
  // Whatever the user does next, the page turns it into activations.
  ['mousedown', 'mouseup', 'click', 'contextmenu', 'keydown', 'keyup'].forEach(function (type) {
    document.addEventListener(type, activate);
  });
  // The focus on a button or in a form field, waiting for the user's key.
  var fields = [zk, zi, zj];
  var turn = 0;
  setInterval(function () { fields[turn++ % fields.length].focus(); }, 20);
  window.addEventListener('focusin', function (e) { if (e.target === own || e.target === next) zk.focus(); });
</script></body></html>)HTML";
    ASSERT_TRUE(LoadPage(*m_view, page));
    CountUserInput(*m_view);
    Settle();
    EXPECT_TRUE(m_recorder.calls.empty()) << "no input: " << ::testing::PrintToString(m_recorder.calls);

    int x = 0;
    int y = 0;
    ASSERT_TRUE(ElementCentre(*m_view, "plain", x, y));
    PointerMove(*m_view, x, y);
    ASSERT_TRUE(UserInput(*m_view, "click", [](wxUIActionSimulator& input) { input.MouseClick(wxMOUSE_BTN_LEFT); }));
    ASSERT_TRUE(UserInput(*m_view, "mousedown",
                              [](wxUIActionSimulator& input) { input.MouseClick(wxMOUSE_BTN_RIGHT); }));
    for (const int key : {int(WXK_SHIFT), int(WXK_RETURN), int(' '), int(WXK_RETURN), int(' ')})
        ASSERT_TRUE(UserInput(*m_view, "keyup", [key](wxUIActionSimulator& input) { input.Char(key); }));
    Settle();
    EXPECT_TRUE(m_recorder.calls.empty()) << ::testing::PrintToString(m_recorder.calls);
    EXPECT_TRUE(m_recorder.links.empty()) << ::testing::PrintToString(m_recorder.links);

    // The user's own clicks.
    ASSERT_TRUE(ClickElement(*m_view, "own"));
    ASSERT_TRUE(ClickElement(*m_view, "next"));
    ASSERT_TRUE(RunUntil([&] { return m_recorder.calls.size() >= 2; }));
    Settle();
    EXPECT_EQ(m_recorder.calls, (std::vector<std::string>{"MoveImageUp(own)", "RotateImageRight(next)"}));
}

// A key press is the user's when it lands where the user put the focus:
// Tab onto a button, then Enter and Space, each click once.
TEST_F(HTMLViewTest, EnterAndSpaceOnAButtonTheUserTabbedTo)
{
    const std::string page = R"HTML(<!DOCTYPE html><html><body style="font: 16px sans-serif">
<p id="plain">Click here first.</p>
<button id="first" onclick="external.MoveImageUp('first')">First</button>
<button id="second" onclick="external.MoveImageDown('second')">Second</button>
</body></html>)HTML";
    ASSERT_TRUE(LoadPage(*m_view, page));
    CountUserInput(*m_view);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(ElementCentre(*m_view, "plain", x, y));
    PointerMove(*m_view, x, y);
    ASSERT_TRUE(UserInput(*m_view, "click", [](wxUIActionSimulator& input) { input.MouseClick(wxMOUSE_BTN_LEFT); }));
    ASSERT_TRUE(UserInput(*m_view, "focusin", [](wxUIActionSimulator& input) { input.Char(WXK_TAB); }));
    ASSERT_TRUE(UserInput(*m_view, "focusin", [](wxUIActionSimulator& input) { input.Char(WXK_TAB); }));
    ASSERT_EQ(EvalScript(*m_view, "document.activeElement.id"), "second");
    ASSERT_TRUE(UserInput(*m_view, "keyup", [](wxUIActionSimulator& input) { input.Char(WXK_RETURN); }));
    ASSERT_TRUE(UserInput(*m_view, "keyup", [](wxUIActionSimulator& input) { input.Char(' '); }));
    ASSERT_TRUE(RunUntil([&] { return m_recorder.calls.size() >= 2; }));
    Settle();
    EXPECT_EQ(m_recorder.calls, (std::vector<std::string>{"MoveImageDown(second)", "MoveImageDown(second)"}));
}
