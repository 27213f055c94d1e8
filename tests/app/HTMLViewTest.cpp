// The preview pane in a real WebKit view: pages shown from memory, the
// window.external bridge, followed links, and everything a page must not be
// able to do (navigate, open windows, reach the bridge from a frame or
// after it was replaced).

// Standard headers
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// Third-party
#include <gtest/gtest.h>

// wx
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
        "try { window.webkit.messageHandlers.orvelstrandBridge.postMessage(JSON.stringify("
        "{serial: 1, kind: 'call', name: 'MoveImageUp', args: ['forged']})); } catch (e) {}"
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
                             "<iframe id=\"f2\" srcdoc=\"" + escaped + "\"></iframe></body></html>";
    ASSERT_TRUE(LoadPage(*m_view, page));
    RunFor(std::chrono::milliseconds(300));
    Settle();
    EXPECT_TRUE(m_recorder.calls.empty()) << ::testing::PrintToString(m_recorder.calls);
    // Nothing was loaded into the frames, so none of their scripts ran. (A
    // frame whose source is a script address runs the page's own script,
    // with no more reach than the page's other scripts.)
    EXPECT_EQ(EvalScript(*m_view, "String(window.__frameRan)"), "undefined");
    // The page itself still reaches the bridge.
    EvalScript(*m_view, "window.external.MoveImageUp('top'); 1");
    ASSERT_TRUE(RunUntil([&] { return !m_recorder.calls.empty(); }));
    EXPECT_EQ(m_recorder.calls, std::vector<std::string>{"MoveImageUp(top)"});
    std::remove(framePath.c_str());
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
