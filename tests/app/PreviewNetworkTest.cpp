// Preview pages in a real WebKit view never reach the network, whatever a
// layout asks for and wherever it asks: a loopback HTTP server that notes
// every connection is never contacted, while the layout's local files, its
// own scripts and data pictures still work. A view whose filter could not be
// made shows no page at all.

// Standard headers
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Third-party
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <variant>

// wx
#include <wx/webview.h>

// Ours
#include "BuildPaths.h"
#include "WindowTestSupport.h"
#include "app/HTMLView.h"
#include "app/ViewNotificationEvent.h"
#include "core/TempFolder.h"
#include "generation/ContentGeneratorPreview.h"
#include "generation/PictureMenuImages.h"
#include "support/FakeImageIterator.h"
#include "support/PageRendering.h"
#include "support/ScopedKeyStore.h"
#include "support/TestPictures.h"

extern char** environ;

namespace
{
// tests/app/http_server.py on a port of its own: every connection and
// request it got, in the order they came, is in Log().
class CLoopbackHttpServer
{
public:
    explicit CLoopbackHttpServer(const std::string& logPath) : m_log(logPath)
    {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        {
            ADD_FAILURE() << "no pipes for the HTTP server";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string script = std::string(ORV_TEST_DIR) + "/app/http_server.py";
        std::vector<std::string> args = {"/usr/bin/python3", script, m_log};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_input = in[1];
        // The server names its port once it listens.
        std::string line;
        char c = 0;
        pollfd readable{out[0], POLLIN, 0};
        while (m_pid > 0 && line.find('\n') == std::string::npos && poll(&readable, 1, 30000) > 0 &&
               read(out[0], &c, 1) == 1)
            line += c;
        close(out[0]);
        if (std::sscanf(line.c_str(), "PORT %d", &m_port) != 1)
            ADD_FAILURE() << "the HTTP server did not start: \"" << line << "\"";
    }

    ~CLoopbackHttpServer()
    {
        close(m_input);
        if (m_pid > 0)
        {
            int status = 0;
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        }
    }
    CLoopbackHttpServer(const CLoopbackHttpServer&) = delete;
    CLoopbackHttpServer& operator=(const CLoopbackHttpServer&) = delete;

    std::string Origin(const std::string& scheme = "http") const
    {
        return scheme + "://127.0.0.1:" + std::to_string(m_port);
    }
    std::string Log() const
    {
        std::ifstream in(m_log);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_log;
    pid_t m_pid = -1;
    int m_input = -1;
    int m_port = 0;
};

// What a page's head can ask of a server, each address naming where it
// stands (before or after the preview's header).
std::string HeadAsks(const std::string& server, const std::string& where)
{
    const std::string at = server + "/" + where;
    return "<link rel=\"stylesheet\" href=\"" + at + ".css\">\n"
           "<link rel=\"preconnect\" href=\"" + server + "\">\n"
           "<link rel=\"prefetch\" href=\"" + at + "-prefetch.txt\">\n"
           "<link rel=\"preload\" as=\"image\" href=\"" + at + "-preload.png\">\n"
           "<link rel=\"icon\" href=\"" + at + "-icon.png\">\n"
           "<script src=\"" + at + ".js\"></script>\n"
           "<style>@import url(" + at + "-import.css);\n"
           "@font-face { font-family: font_" + where + "; src: url(" + at + ".woff2); }\n"
           "p." + where + " { font-family: font_" + where + "; background: url(" + at + "-background.png); }\n"
           "</style>\n";
}

// And what its body can ask: pictures of every kind, a frame, a poster.
std::string BodyAsks(const std::string& server, const std::string& where)
{
    const std::string at = server + "/" + where;
    return "<p class=\"" + where + "\">Text in the font " + where + "</p>\n"
           "<img src=\"" + at + ".png\" alt=\"\">\n"
           "<img srcset=\"" + at + "-srcset.png 1x\" alt=\"\">\n"
           "<picture><source srcset=\"" + at + "-source.png\"><img src=\"" + at + "-fallback.png\" alt=\"\">"
           "</picture>\n"
           "<svg width=\"4\" height=\"4\"><image href=\"" + at + "-svg.png\" width=\"4\" height=\"4\"/></svg>\n"
           "<video poster=\"" + at + "-poster.png\" width=\"4\" height=\"4\"></video>\n"
           "<iframe src=\"" + at + "-frame.html\" width=\"4\" height=\"4\"></iframe>\n";
}

// What the page's scripts ask after its load, then a local picture loaded
// after all of them have ended one way or the other; window.__asked then
// tells what of the local things worked.
std::string ScriptAsks(const std::string& server, const std::string& socket)
{
    return "<script>\n"
           "window.__localScripts = (window.__localScripts || 0) + 1;\n"
           "window.addEventListener('load', function () {\n"
           "  var at = '" + server + "/late';\n"
           "  window.__unfinished = {};\n"
           "  function ask(name, start) { window.__unfinished[name] = true; return new Promise(function (done) {\n"
           "    function end() { delete window.__unfinished[name]; done(); }\n"
           "    try { start(end); } catch (e) { end(); } }); }\n"
           "  try { navigator.sendBeacon(at + '-beacon', 'x'); } catch (e) {}\n"
           "  var asks = [\n"
           "    ask('fetch', function (end) { fetch(at + '-fetch.txt').then(end, end); }),\n"
           "    ask('post', function (end) { fetch(at + '-post.txt', { method: 'POST', body: 'x' }).then(end, end); }),\n"
           "    ask('request', function (end) { var x = new XMLHttpRequest(); x.onloadend = end;"
           "      x.open('GET', at + '-xhr.txt'); x.send(); }),\n"
           // A refused socket is closed without an event.
           "    ask('socket', function (end) { var s = new WebSocket('" + socket + "/late-socket');"
           "      (function closed() { if (s.readyState === WebSocket.CLOSED) end(); else setTimeout(closed, 5); })(); }),\n"
           "    ask('events', function (end) { var e = new EventSource(at + '-events');"
           "      e.onerror = function () { e.close(); end(); }; }),\n"
           "    ask('picture', function (end) { var i = new Image(); i.onload = i.onerror = end; i.src = at + '.png'; }),\n"
           "    ask('module', function (end) { import(at + '-module.js').then(end, end); }),\n"
           "    ask('style', function (end) { var l = document.createElement('link'); l.rel = 'stylesheet';"
           "      l.onload = l.onerror = end; l.href = at + '.css'; document.head.appendChild(l); }),\n"
           "    ask('fonts', function (end) {"
           "      Promise.allSettled([document.fonts.load('16px font_before'), document.fonts.load('16px font_after')])"
           "        .then(end); })\n"
           "  ];\n"
           "  Promise.allSettled(asks).then(function () {\n"
           "    var marker = new Image();\n"
           "    marker.onload = marker.onerror = function (event) {\n"
           "      var probe = document.getElementById('local_style');\n"
           "      window.__asked = JSON.stringify({ marker: event.type,"
           "        style: getComputedStyle(probe).width, scripts: window.__localScripts,"
           "        data: document.getElementById('data_picture').naturalWidth });\n"
           "    };\n"
           "    marker.src = 'network_marker.png';\n"
           "  });\n"
           "});\n"
           "</script>\n";
}

class PreviewNetworkTest : public ::testing::Test
{
protected:
    PreviewNetworkTest() : m_frame("Preview off the network", wxSize(700, 500)), m_server(m_keys.Folder() + "/http.log")
    {
        const std::string folder = m_keys.Folder();
        m_keys.Environment().Set("XDG_CACHE_HOME", (folder + "/cache").c_str());
        std::filesystem::create_directories(folder + "/icons");
        std::filesystem::create_directories(folder + "/layout");
        // The layout's own files, and a picture beside the pages, all local.
        std::ofstream(folder + "/layout/local.css") << "#local_style { width: 123px; }\n";
        std::ofstream(folder + "/layout/local.js") << "window.__localScripts = (window.__localScripts || 0) + 1;\n";
        testpictures::SaveAs(testpictures::Solid(8, 8, {40, 160, 40}),
                             GetProcessTempFolder().GetPath().ToUtf8() + "network_marker.png", "png");
    }

    // A layout that asks the server for everything in its head before and
    // after the preview's header, in its body, and from its scripts; local
    // files, a data picture and a script of its own beside.
    std::string Layout(const std::string& header) const
    {
        const std::string layout = "file://" + m_keys.Folder() + "/layout/";
        const std::string server = m_server.Origin();
        return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Layout</title>\n"
               "<link rel=\"stylesheet\" href=\"" + layout + "local.css\">\n" + HeadAsks(server, "before") +
               header + "\n" + HeadAsks(server, "after") +
               "<script src=\"" + layout + "local.js\"></script>\n"
               "</head><body>\n<div id=\"local_style\">local style</div>\n"
               "<p class=\"before\">Text in the font before the header</p>\n"
               "<p class=\"after\">Text in the font after the header</p>\n"
               "<img id=\"data_picture\" alt=\"\" src=\"data:image/svg+xml,"
               "%3Csvg xmlns='http://www.w3.org/2000/svg' width='7' height='7'/%3E\">\n" +
               BodyAsks(server, "body") + ScriptAsks(server, m_server.Origin("ws")) + "</body></html>";
    }

    std::string RenderPreview(const std::string& layout)
    {
        CDrawnPictureMenuImages icons(CString::FromUtf8(m_keys.Folder() + "/icons/"));
        CContentGeneratorPreview writer(GetProcessTempFolder().GetPath(), icons);
        return RenderTemplate(layout, m_vars, writer);
    }

    CScopedKeyStore m_keys;
    CTestFrame m_frame;
    CLoopbackHttpServer m_server;
    CFakeImageIterator m_vars;
};
} // namespace

// The same layout as the preview writer makes it (its header, with the
// page's security policy, in the middle of the head) and as a plain page
// without any policy: both show their local things, and the server is never
// contacted, neither by what stands before the header nor by what the
// page's scripts ask after its load.
TEST_F(PreviewNetworkTest, NoPageReachesTheNetworkWhateverItAsks)
{
    const struct
    {
        const char* name;
        std::string page;
    } cases[] = {
        {"a layout with the preview's header", RenderPreview(Layout("<%pageheader%>"))},
        {"a page without a security policy", Layout("")},
    };
    for (const auto& sample : cases)
    {
        SCOPED_TRACE(sample.name);
        auto* view = new CHTMLView(m_frame.Panel(), wxID_ANY, false);
        m_frame.Fill(view);
        ASSERT_TRUE(LoadPage(*view, sample.page));
        std::string asked;
        ASSERT_TRUE(RunUntil([&] {
            asked = EvalScript(*view, "String(window.__asked)");
            return asked != "undefined";
        })) << "asks that never ended: " << EvalScript(*view, "JSON.stringify(window.__unfinished)");
        EXPECT_EQ(asked, R"({"marker":"load","style":"123px","scripts":2,"data":7})");
        EXPECT_EQ(m_server.Log(), "") << "the preview reached the network";
        SaveShot(m_frame, "preview-network");
        view->Destroy();
    }
}

// When the filter cannot be made (its folder cannot be written), the frame
// hears of it from the view, with the failure's three texts for its own box
// (a logged error would show in a box of its own that cuts them short), and
// no page is shown, neither the one given before nor one given after: the
// view stays blank rather than open to the network.
TEST_F(PreviewNetworkTest, AViewWithoutItsFilterShowsNoPage)
{
    const std::string filterFolder = GetProcessTempFolder().GetPath().ToUtf8() + "content-filter";
    if (std::filesystem::exists(filterFolder))
        GTEST_SKIP() << "the process has made its filter already; this test needs a process of its own";
    std::ofstream(filterFolder) << "a file where the filter's folder would be";

    CLogRecorder log;
    // Shared: the frame outlives the test's body.
    const auto heard = std::make_shared<std::vector<CViewNotification>>();
    m_frame.Frame()->Bind(ORV_EVT_VIEW_NOTIFICATION,
                          [heard](CViewNotificationEvent& event) { heard->push_back(event.GetNotification()); });
    const std::vector<CViewNotification>& told = *heard;
    auto* view = new CHTMLView(m_frame.Panel(), wxID_ANY, false);
    m_frame.Fill(view);
    const std::string page = RenderPreview(Layout("<%pageheader%>"));
    view->Load(page);
    ASSERT_TRUE(RunUntil([&] { return !told.empty() || !log.errors.empty(); }));
    EXPECT_EQ(log.errors, std::vector<std::string>{}) << "told in a box of the frame's, not logged";
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].code, HINT_PREVIEWS_NOT_SHOWN);
    const CString* text = std::get_if<CString>(&told[0].argument);
    ASSERT_NE(text, nullptr);
    for (const wchar_t* part : {L"The previews cannot be shown.", L"off the network", L"Check that the folder"})
        EXPECT_NE(text->Find(part), -1) << part << " in: " << text->ToUtf8();
    view->Load(page);
    EXPECT_FALSE(WaitForPage(*view, std::chrono::milliseconds(0)));
    EXPECT_EQ(view->GetLoadedSerial(), 0u);
    EXPECT_EQ(view->GetWebView()->GetCurrentURL(), "about:blank");
    EXPECT_EQ(m_server.Log(), "");
}
