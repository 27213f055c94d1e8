// The FTP tasks: each run on the test's thread against the real server
// (pyftpdlib) on loopback, or against a scripted server for what a real one
// does not do.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sstream>

#include "FtpTestSupport.h"
#include "gallery/TraceCapture.h"
#include "ftpengine/FTPTask.h"
#include "ftpengine/FTPReply.h"
#include "core/Exceptions.h"
#include "platform/ErrorNumbers.h"

namespace {

namespace fs = std::filesystem;

// Writes size bytes into path, making its folders, with byte i being (i*131 + seed) % 251, and
// returns them. For seed 1 the bytes start 1, 132, 12 (263 % 251). So files with different seeds
// differ, and a shifted or lost block shows up. A size of 0 gives an empty file.
std::string FillFile(const fs::path& path, size_t size, unsigned seed)
{
    fs::create_directories(path.parent_path());
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + seed) % 251);
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(size));
    return data;
}

// Every folder (with a "/" at the end) and file below `root`, by relative
// path, with the file's bytes.
std::map<std::string, std::string> TreeOf(const fs::path& root)
{
    // The map keeps its keys sorted, so two trees compare equal whatever order the walk visits
    // them in. Folders carry a "/" and empty bytes, so empty folders count too.
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    {
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        if (entry.is_directory())
        {
            tree[relative + "/"] = "";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        tree[relative] = bytes.str();
    }
    return tree;
}

// The upload list of a staged site: every file below `stage`, into the
// folder it has there.
CFTPUploadList ListOfStage(const fs::path& stage)
{
    // Each file's local path is the key. The item names the file and its folder relative to stage,
    // with "/" between pieces: stage/1/pictures/a.jpg gives "a.jpg" in "1/pictures". A file at the
    // top gets an empty folder.
    CFTPUploadList list;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(stage))
    {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), stage);
        const CString local = CString::FromUtf8(entry.path().string());
        list.emplace(local, CFTPUploadItem(local, CString::FromUtf8(relative.filename().string()),
                                           CString::FromUtf8(relative.parent_path().generic_string())));
    }
    return list;
}

CString Joined(const std::vector<CString>& lines)
{
    // Lines are joined as they are; transcript lines carry their own CRLF.
    CString all;
    for (const CString& line : lines) all += line;
    return all;
}

class Tasks : public testing::Test
{
protected:
    Tasks()
    {
        fs::create_directories(m_root.Path() / "pub" / "sub");
        fs::create_directories(m_root.Path() / "www");
        FillFile(m_root.Path() / "pub" / "a.txt", 10, 1);
    }

    CFTPConnectionSettings Settings(const CString& directory = L"", const CString& password = L"s3cret") const
    {
        CFTPConnectionSettings settings = LoopbackSettings(m_server.GetPort(), directory);
        settings.SetPassword(password);
        return settings;
    }

    // The commands of the server's last client, without its login.
    std::vector<std::string> LastSession()
    {
        // Waits until the server has seen one more client leave than the previous call counted. So
        // it must be called once for each task that reached the server, and never for one that did
        // not. The commands run from the previous <disconnect>, or the start, and the part after
        // the masked PASS is returned; with no PASS the result is empty.
        EXPECT_TRUE(m_server.WaitForDisconnects(++m_clients));
        std::vector<std::string> all = m_server.Commands();
        all.pop_back();  // its <disconnect>
        auto first = std::find(all.rbegin(), all.rend(), "<disconnect>").base();
        first = std::find(first, all.end(), "PASS ****");
        return std::vector<std::string>(first == all.end() ? first : first + 1, all.end());
    }

    // A real server under load may take its time.
    CTimeoutOverride m_timeouts{CFTPTimeouts{10000, 10000, 10000, 10000}};
    CTestFolder m_root;
    CTestFolder m_local;
    CPyFtpServer m_server{m_root.Path(), "joe", "s3cret"};
    // Clients that LastSession has already accounted for.
    size_t m_clients = 0;
};

} // namespace

TEST(WayBack, CountsTheLevelsTheFolderWalkDescended)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"", L""},         {L"a", L".."},         {L"a/b", L"../.."},     {L"a/b/", L"../.."},
        {L"/a", L".."},     {L"a//b", L"../.."},   {L"./a", L".."},        {L"a/../b", L".."},
        {L"/", L""},        {L"x/pictures", L"../.."},
    };
    // WayBackToBase gives one ".." per folder level the walk went down. Empty pieces from doubled,
    // leading or trailing slashes add none, and so does "."; a ".." takes one back, so "a/../b"
    // gives one.
    for (const auto& [folder, wayBack] : cases) EXPECT_EQ(WayBackToBase(folder), CString(wayBack)) << folder;
}

TEST_F(Tasks, ConnectionTest)
{
    // The listener closes at the end of the block, leaving a port nothing listens on for the
    // "closed port" case.
    uint16_t closedPort = 0;
    {
        const CFakeListener listener;
        closedPort = listener.GetPort();
    }

    struct Case
    {
        const char* name;
        CFTPConnectionSettings settings;
        int status;
        int socketError;
        int replyCode;
    };
    CFTPConnectionSettings refusedPort = Settings();
    refusedPort.SetPort(closedPort);
    // Status 0 means the task succeeded, 2 that the server refused with the given reply code, and
    // 1 a failure below the replies, with its socket error.
    const Case cases[] = {
        {"accepted", Settings(L"pub/sub"), 0, 0, 250},
        {"login folder", Settings(), 0, 0, 230},
        {"wrong password", Settings(L"pub", L"wrong"), 2, 0, 530},
        {"missing folder", Settings(L"nowhere"), 2, 0, 550},
        {"closed port", refusedPort, 1, 10061, 200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<CRecordingNotifyWindow>();
        CFTPTaskTestConnection(c.settings, window).Run();
        // ASSERT, since the result is read from the second record.
        ASSERT_EQ(window->Summary(), (std::vector<std::string>{"800", "801 status " + std::to_string(c.status)}));
        const CTaskResult& result = *window->Records()[1].result;
        EXPECT_EQ(result.GetSocketError(), c.socketError);
        EXPECT_EQ(result.GetLastReply().code, c.replyCode);
        const CString transcript = Joined(result.GetTranscript());
        // The transcript never shows the password or the QUIT, though QUIT still reaches the
        // server.
        EXPECT_EQ(transcript.Find(L"s3cret"), -1);
        EXPECT_EQ(transcript.Find(L"QUIT"), -1);
        // With the connection refused, no client reached the server, so LastSession would wait for
        // a disconnect that never comes and throw off the count.
        if (c.socketError != 0) continue;
        // QUIT went to the server all the same.
        EXPECT_EQ(LastSession().back(), "QUIT");
    }
    // Accepted: the transcript ends with the CWD exchange.
    auto window = std::make_shared<CRecordingNotifyWindow>();
    CFTPTaskTestConnection(Settings(L"pub"), window).Run();
    const std::vector<CString> transcript = window->Records()[1].result->GetTranscript();
    ASSERT_GE(transcript.size(), 2u);
    // The last entry is the server's reply, so the CWD command is the one before it.
    EXPECT_EQ(transcript[transcript.size() - 2], CString(L"CWD pub\r\n"));
}

TEST_F(Tasks, ListingFallsBackToTheNearestFolderThatExists)
{
    struct Case
    {
        const wchar_t* directory;
        const wchar_t* listed;
        std::vector<std::string> commands;
        std::vector<CString> names;
    };
    // On 550 the task cuts the folder back by one piece and tries again; the listed folder is the
    // one that opened. An empty folder sends no CWD at all.
    const Case cases[] = {
        {L"pub", L"pub", {"CWD pub", "PASV", "LIST", "QUIT"}, {L"a.txt", L"sub"}},
        {L"pub/missing/deeper", L"pub",
         {"CWD pub/missing/deeper", "CWD pub/missing", "CWD pub", "PASV", "LIST", "QUIT"}, {L"a.txt", L"sub"}},
        // Nothing is left of "/missing" once cut before its "/": the login folder.
        {L"/missing", L"", {"CWD /missing", "CWD ", "PASV", "LIST", "QUIT"}, {L"pub", L"www"}},
        {L"", L"", {"PASV", "LIST", "QUIT"}, {L"pub", L"www"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << CString(c.directory));
        auto window = std::make_shared<CRecordingNotifyWindow>();
        CFTPTaskGetDirectoryContent(Settings(c.directory), window).Run();
        ASSERT_EQ(window->Summary(), (std::vector<std::string>{"802", "803 status 0"}));
        const CNotifyRecord done = window->Records()[1];
        EXPECT_EQ(done.result->GetLastReply().code, 226);
        ASSERT_TRUE(done.listing);
        EXPECT_EQ(done.listing->GetDirectory(), CString(c.listed));
        std::vector<CString> names;
        for (const CFTPDirectoryEntry& entry : done.listing->GetEntries()) names.push_back(entry.name);
        // The server's order of entries is not relied on, so the names are sorted.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(LastSession(), c.commands);
    }
}

// What a connection test reports for each kind of greeting: the page says
// "check user name, password" for status 2 and "server name is invalid" for
// status 1.
TEST(TaskGreeting, EachGreetingGivesItsStatus)
{
    using namespace std::chrono_literals;
    struct Case
    {
        const char* name;
        std::function<bool(CFakeConnection&)> greet;  // false: the server has gone
        int status;
        int socketError;
        int replyCode;
        std::vector<std::string> commands;
        // The receive time-out: a short one where it is what ends the task,
        // a long one where the server must come within it however slowly a
        // busy machine brings it there.
        unsigned receiveMs = ShortTimeouts().receiveMs;
    };
    const Case cases[] = {
        // Over a second late.
        {"late greeting",
         [](CFakeConnection& c) {
             // 1.2 s late, inside this case's 60 s receive time-out, so the login goes on. The
             // password is empty, since none was set.
             std::this_thread::sleep_for(1200ms);
             c.Send("220 Ready at last\r\n");
             return true;
         },
         0, 0, 230, {"USER joe", "PASS ", "QUIT"}, 60000},
        {"refusal",
         [](CFakeConnection& c) {
             // A 421 greeting is a refusal with its code: status 2, and no command is sent.
             c.Send("421 Too many users\r\n");
             c.Close();
             return false;
         },
         2, 0, 421, {}},
        {"closed without greeting",
         [](CFakeConnection& c) {
             // Closing without a greeting gives status 1 with kErrorUnknownReplyClass, not a
             // time-out.
             c.Close();
             return false;
         },
         1, kErrorUnknownReplyClass, 200, {}},
        // Silent (or busy, below) until the client has gone.
        {"no greeting", [](CFakeConnection& c) { return !c.ReadLine(60000).empty(); }, 1, kErrorTimedOut, 200, {}},
        // Busy: the result's texts tell that from its greeting, the last
        // entry of the transcript.
        {"busy greeting",
         [](CFakeConnection& c) {
             // A 120 greeting ends the task with status 1 and kErrorUnknownReplyClass, and no
             // command is sent. The ReadLine only keeps the connection open until the client
             // leaves.
             c.Send("120 Ready in 5 minutes\r\n");
             return !c.ReadLine(60000).empty();
         },
         1, kErrorUnknownReplyClass, 200, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFTPTimeouts caseTimeouts = ShortTimeouts();
        caseTimeouts.receiveMs = c.receiveMs;
        CTimeoutOverride timeouts(caseTimeouts);
        CFakeServer server([&](CFakeConnection& connection, CFakeServer& s) {
            // After a greeting the script answers USER, PASS and QUIT in turn, and stops as soon
            // as Expect reports the client gone.
            if (!c.greet(connection)) return;
            for (const char* reply : {"331 Password\r\n", "230 In\r\n", "221 Bye\r\n"})
            {
                if (s.Expect(connection).empty()) return;
                connection.Send(reply);
            }
        });
        CFTPConnectionSettings settings;
        settings.SetServer(L"127.0.0.1");
        settings.SetPort(server.GetPort());
        settings.SetUserName(L"joe");
        auto window = std::make_shared<CRecordingNotifyWindow>();
        CFTPTaskTestConnection(settings, window).Run();
        // The script must have ended before its commands are read.
        server.Wait();
        ASSERT_EQ(window->Summary(), (std::vector<std::string>{"800", "801 status " + std::to_string(c.status)}));
        const CTaskResult& result = *window->Records()[1].result;
        EXPECT_EQ(result.GetSocketError(), c.socketError);
        EXPECT_EQ(result.GetLastReply().code, c.replyCode);
        EXPECT_EQ(server.Commands(), c.commands);
        if (std::string(c.name) == "busy greeting")
        {
            // The greeting is the last transcript entry, after an empty first one.
            EXPECT_EQ(result.GetTranscript(), (std::vector<CString>{L"", L"120 Ready in 5 minutes\r\n"}));
        }
    }
}

// A server that trickles a reply in, a byte at a time and each byte well
// within the receive time-out, must still send the whole reply within it: a
// connection test or a listing ends with a time-out instead of lasting days.
TEST(TaskTrickle, AReplyTrickledInEndsTheTaskWithATimeOut)
{
    using namespace std::chrono_literals;
    // Each byte comes 100 ms after the last, well within the 1 s receive time-out. Yet the 40-byte
    // greeting takes about 4 s and the 54-byte final reply about 5.4 s, so only a limit on the
    // whole reply ends the task within its time-out.
    CFTPTimeouts oneSecond = ShortTimeouts();
    oneSecond.receiveMs = 1000;
    CTimeoutOverride timeouts(oneSecond);
    // Throws once the client has gone.
    const auto trickle = [](CFakeConnection& c, const std::string& reply) {
        const int on = 1;
        // TCP_NODELAY sends each one-byte write at once instead of letting it wait to be joined
        // with the next.
        setsockopt(c.GetDescriptor(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        for (const char byte : reply)
        {
            c.Send(std::string(1, byte));
            std::this_thread::sleep_for(100ms);
        }
    };
    const std::string slowReply = "226-Transfer complete\r\n226 and this is the end of it\r\n";
    struct Case
    {
        const char* name;
        bool listing;
        CFakeServer::Script script;
    };
    // The listening data socket that the PASV reply names.
    CFakeListener data;
    const Case cases[] = {
        {"greeting of a connection test", false,
         [&](CFakeConnection& c, CFakeServer&) { trickle(c, "220-Welcome\r\n220 to a very slow server\r\n"); }},
        {"final reply of a listing", true,
         [&](CFakeConnection& c, CFakeServer& s) {
             // Greeting, USER, PASS and PASV are answered at once. After LIST, the data connection
             // delivers one line and closes, and only the final reply is trickled.
             c.Send("220 Ready\r\n");
             s.Expect(c);
             c.Send("331 Password\r\n");
             s.Expect(c);
             c.Send("230 In\r\n");
             s.Expect(c);
             c.Send(data.PasvReply());
             s.Expect(c);
             CFakeConnection d = data.Accept();
             c.Send("150 Here it comes\r\n");
             d.Send("drwxr-xr-x 2 u g 4096 Jan 5 12:30 photos\r\n");
             d.Close();
             trickle(c, slowReply);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeServer server(c.script);
        CFTPConnectionSettings settings;
        settings.SetServer(L"127.0.0.1");
        settings.SetPort(server.GetPort());
        settings.SetUserName(L"joe");
        auto window = std::make_shared<CRecordingNotifyWindow>();
        if (c.listing) CFTPTaskGetDirectoryContent(settings, window).Run();
        else CFTPTaskTestConnection(settings, window).Run();
        server.Wait();
        const std::vector<CNotifyRecord> records = window->Records();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1].result->GetSocketError(), kErrorTimedOut);
        // The data arrived, but without its final reply no listing is reported.
        EXPECT_FALSE(records[1].listing);
    }
}

TEST(TaskListing, ARefusalOtherThan550OrOfEveryFolderEndsWithoutAListing)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    struct Case
    {
        std::vector<std::string> cwdReplies;
        std::vector<std::string> cwds;
        int code;
    };
    // Three 550 refusals walk a/b back through a to the login folder, "CWD " with no argument, and
    // end there with 550. A 530 ends the walk at once. QUIT follows in both.
    const Case cases[] = {
        {{"550 No\r\n", "550 No\r\n", "550 No\r\n"}, {"CWD a/b", "CWD a", "CWD "}, 550},
        {{"550 No\r\n", "530 Not allowed\r\n"}, {"CWD a/b", "CWD a"}, 530},
    };
    for (const Case& c : cases)
    {
        // The replies answer USER, PASS, each CWD and QUIT, in that order.
        std::vector<std::string> replies = {"331 Password\r\n", "230 In\r\n"};
        replies.insert(replies.end(), c.cwdReplies.begin(), c.cwdReplies.end());
        replies.push_back("221 Bye\r\n");
        CFakeServer server([&replies](CFakeConnection& connection, CFakeServer& s) {
            connection.Send("220 Ready\r\n");
            for (const std::string& reply : replies)
            {
                if (s.Expect(connection).empty()) return;
                connection.Send(reply);
            }
        });
        CFTPConnectionSettings settings;
        settings.SetServer(L"127.0.0.1");
        settings.SetPort(server.GetPort());
        settings.SetUserName(L"joe");
        settings.SetDirectory(L"a/b");
        auto window = std::make_shared<CRecordingNotifyWindow>();
        CFTPTaskGetDirectoryContent(settings, window).Run();
        server.Wait();
        ASSERT_EQ(window->Summary(), (std::vector<std::string>{"802", "803 status 2"}));
        EXPECT_EQ(window->Records()[1].result->GetLastReply().code, c.code);
        EXPECT_FALSE(window->Records()[1].listing);
        std::vector<std::string> expected = {"USER joe", "PASS "};
        expected.insert(expected.end(), c.cwds.begin(), c.cwds.end());
        expected.push_back("QUIT");
        EXPECT_EQ(server.Commands(), expected);
    }
}

TEST_F(Tasks, CreatesAndRenamesFolders)
{
    auto window = std::make_shared<CRecordingNotifyWindow>();
    // One task makes all three nested folders.
    CFTPTaskCreateDirectory(Settings(L"pub"), L"x/y/z", window).Run();
    EXPECT_TRUE(fs::is_directory(m_root.Path() / "pub" / "x" / "y" / "z"));
    // Renaming x moves its whole subtree under w.
    CFTPTaskRenameDirectory(Settings(L"pub"), L"x", L"w", window).Run();
    EXPECT_TRUE(fs::is_directory(m_root.Path() / "pub" / "w" / "y" / "z"));
    // x is gone, so this rename is refused with 550 and status 2.
    CFTPTaskRenameDirectory(Settings(L"pub"), L"x", L"v", window).Run();
    EXPECT_EQ(window->Summary(),
              (std::vector<std::string>{"804", "805 status 0", "806", "807 status 0", "806", "807 status 2"}));
    // Record 5 is the done report of the failed rename.
    EXPECT_EQ(window->Records()[5].result->GetLastReply().code, 550);
}

// On a server where the login folder is not the root (no changed root), a
// folder path that starts with "/" is made and used from the root, and a
// relative one below the login folder.
TEST(TaskFolders, AnAbsolutePathIsWalkedFromTheRoot)
{
    CTimeoutOverride timeouts(CFTPTimeouts{10000, 10000, 10000, 10000});
    CTestFolder root;
    CTestFolder local;
    fs::create_directories(root.Path() / "home" / "joe");
    fs::create_directories(root.Path() / "public_html");
    // The login folder is /home/joe, below the served root.
    const CPyFtpServer server(root.Path(), "joe", "s3cret", nullptr, "/home/joe");
    const auto settings = [&](const CString& directory) { return LoopbackSettings(server.GetPort(), directory); };
    // An absolute path starts with "CWD /"; a relative one starts in the login folder. Each piece
    // is made and then entered, except the last, which is only made.
    const struct
    {
        const wchar_t* path;
        fs::path made;
        std::vector<std::string> commands;
    } cases[] = {
        {L"/public_html/gallery", root.Path() / "public_html" / "gallery",
         {"CWD /", "MKD public_html", "CWD public_html", "MKD gallery", "QUIT"}},
        {L"site/gallery", root.Path() / "home" / "joe" / "site" / "gallery",
         {"MKD site", "CWD site", "MKD gallery", "QUIT"}},
    };
    size_t clients = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << CString(c.path));
        auto window = std::make_shared<CRecordingNotifyWindow>();
        CFTPTaskCreateDirectory(settings(L""), c.path, window).Run();
        EXPECT_EQ(window->Summary(), (std::vector<std::string>{"804", "805 status 0"}));
        EXPECT_TRUE(fs::is_directory(c.made));
        ASSERT_TRUE(server.WaitForDisconnects(++clients));
        std::vector<std::string> commands = server.Commands();
        // Drops the final <disconnect>; the commands after the last masked PASS are this client's.
        commands.pop_back();
        const auto login = std::find(commands.rbegin(), commands.rend(), "PASS ****").base();
        EXPECT_EQ(std::vector<std::string>(login, commands.end()), c.commands);
    }

    // The upload then goes to the absolute base folder that was made.
    const fs::path stage = local.Path() / "stage";
    const std::string index = FillFile(stage / "index.html", 500, 1);
    const std::string picture = FillFile(stage / "pictures" / "a.jpg", 9000, 2);
    auto window = std::make_shared<CRecordingNotifyWindow>();
    // The base folder is the absolute one made above.
    CFTPTaskUpload(settings(L"/public_html/gallery"), L"site", ListOfStage(stage), window).Run();
    ASSERT_FALSE(window->Records().empty());
    EXPECT_EQ(window->Summary().back(), "80C status 0");
    EXPECT_EQ(TreeOf(root.Path() / "public_html" / "gallery"), TreeOf(stage));
    // No stray tree below the login folder.
    EXPECT_EQ(TreeOf(root.Path() / "home" / "joe"),
              (std::map<std::string, std::string>{{"site/", ""}, {"site/gallery/", ""}}));
}

TEST_F(Tasks, UploadsAStagedSiteByteForByte)
{
    const fs::path stage = m_local.Path() / "stage";
    // Folders of several depths, a second top-level folder, an empty file and a name with a space.
    FillFile(stage / "index.html", 700, 1);
    FillFile(stage / "1" / "index.html", 900, 2);
    FillFile(stage / "1" / "pictures" / "a.jpg", 20000, 3);
    FillFile(stage / "1" / "2" / "index.html", 300, 4);
    FillFile(stage / "1" / "2" / "pictures" / "b.jpg", 8192, 5);
    FillFile(stage / "styles" / "main" / "style.css", 0, 6);
    FillFile(stage / "2" / "pictures" / "c d.jpg", 5000, 7);
    const CFTPUploadList list = ListOfStage(stage);

    auto window = std::make_shared<CRecordingNotifyWindow>();
    // The settings drop the trailing slash of "www/".
    CFTPTaskUpload(Settings(L"www/"), L"site", list, window).Run();
    const std::vector<CNotifyRecord> records = window->Records();
    ASSERT_FALSE(records.empty());
    ASSERT_TRUE(records.back().result);
    EXPECT_EQ(records.back().result->GetStatus(), 0) << Joined(records.back().result->GetTranscript());
    // The reply of a successful upload is the one that reached the base folder.
    EXPECT_EQ(records.back().result->GetLastReply().code, 250);

    EXPECT_EQ(TreeOf(m_root.Path() / "www"), TreeOf(stage));
    // Nothing landed beside the base folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root.Path()), fs::directory_iterator()), 2);
}

TEST_F(Tasks, UploadCommandsAndMessagesInOrder)
{
    const fs::path stage = m_local.Path() / "stage";
    FillFile(stage / "x" / "index.html", 100, 1);
    FillFile(stage / "x" / "pictures" / "a.jpg", 200, 2);
    FillFile(stage / "y" / "b.jpg", 300, 3);
    const std::string index = (stage / "x" / "index.html").string();
    const std::string a = (stage / "x" / "pictures" / "a.jpg").string();
    const std::string b = (stage / "y" / "b.jpg").string();
    struct Case
    {
        const char* name;
        CFTPUploadList list;
        std::vector<std::string> commands;
        std::vector<std::string> messages;
    };
    // After TYPE I, each file's folder is walked from the base: MKD then CWD for each piece, even
    // where the folder exists, then PASV and STOR. Before the next file, the task goes back with
    // one "CWD .." per level. No walk back follows the last file; TYPE A and QUIT end the session.
    // The messages are 808 with the task name, then for each file 809 start, 80A with its bytes
    // and 80B done, and finally 80C with the status.
    const Case cases[] = {
        {"three folders", ListOfStage(stage),
         {"CWD www", "TYPE I", "MKD x", "CWD x", "PASV", "STOR index.html", "CWD ..", "MKD x", "CWD x",
          "MKD pictures", "CWD pictures", "PASV", "STOR a.jpg", "CWD ..", "CWD ..", "MKD y", "CWD y", "PASV",
          "STOR b.jpg", "TYPE A", "QUIT"},
         {"808 site", "809 " + index, "80A 100", "80B " + index, "809 " + a, "80A 200", "80B " + a, "809 " + b,
          "80A 300", "80B " + b, "80C status 0"}},
        {"empty list", {}, {"CWD www", "TYPE I", "TYPE A", "QUIT"}, {"808 site", "80C status 0"}},
    };
    // An empty list still changes to the base folder and switches type there and back before QUIT.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<CRecordingNotifyWindow>();
        CFTPTaskUpload(Settings(L"www"), L"site", c.list, window).Run();
        EXPECT_EQ(window->Summary(), c.messages);
        EXPECT_EQ(LastSession(), c.commands);
    }
}

TEST_F(Tasks, UploadEndsAtTheFirstRefusedFile)
{
    const fs::path stage = m_local.Path() / "stage";
    FillFile(stage / "1" / "a.jpg", 100, 1);
    FillFile(stage / "1" / "b.jpg", 100, 2);
    FillFile(stage / "1" / "c.jpg", 100, 3);
    // A folder where the second file must go: the server refuses the STOR.
    fs::create_directories(m_root.Path() / "www" / "1" / "b.jpg");
    auto window = std::make_shared<CRecordingNotifyWindow>();
    CFTPTaskUpload(Settings(L"www"), L"site", ListOfStage(stage), window).Run();
    const std::string a = (stage / "1" / "a.jpg").string();
    const std::string b = (stage / "1" / "b.jpg").string();
    // b.jpg's STOR is refused: it gets no done report, c.jpg is never sent, and the upload ends
    // with status 2 and the 550 as its last reply.
    EXPECT_EQ(window->Summary(), (std::vector<std::string>{"808 site", "809 " + a, "80A 100", "80B " + a,
                                                           "809 " + b, "80C status 2"}));
    EXPECT_EQ(window->Records().back().result->GetLastReply().code, 550);
    EXPECT_TRUE(fs::exists(m_root.Path() / "www" / "1" / "a.jpg"));
    EXPECT_FALSE(fs::exists(m_root.Path() / "www" / "1" / "c.jpg"));
    // A refusal is no reason to leave without a goodbye.
    EXPECT_EQ(LastSession().back(), "QUIT");
}

TEST_F(Tasks, AnAbortMidUploadEndsWith995AndNoQuit)
{
    const fs::path stage = m_local.Path() / "stage";
    // 4 MiB spans many progress reports, so the abort comes while the file is still being sent.
    FillFile(stage / "a" / "big.bin", 4 * 1024 * 1024, 1);
    FillFile(stage / "b" / "next.bin", 100, 2);

    // Aborts at the first block, as the user's Cancel would.
    class CAbortingWindow : public CRecordingNotifyWindow
    {
    public:
        const CFTPTask* task = nullptr;

    protected:
        void OnFileProgress(CString path, unsigned bytes) override
        {
            CRecordingNotifyWindow::OnFileProgress(path, bytes);
            // Abort is called through a const pointer from inside the progress report.
            task->Abort();
        }
    };
    auto window = std::make_shared<CAbortingWindow>();
    CFTPTaskUpload task(Settings(L"www"), L"site", ListOfStage(stage), window);
    window->task = &task;
    task.Run();
    const CNotifyRecord done = window->Records().back();
    ASSERT_TRUE(done.result);
    EXPECT_EQ(done.result->GetStatus(), 1);
    EXPECT_EQ(done.result->GetSocketError(), kErrorAborted);
    const std::vector<std::string> commands = LastSession();
    // An abort ends the session with no QUIT and no later STOR.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "QUIT"), 0);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "STOR next.bin"), 0);
    const fs::path partial = m_root.Path() / "www" / "a" / "big.bin";
    // The first file may or may not have reached the server, but never whole.
    if (fs::exists(partial))
    {
        EXPECT_LT(fs::file_size(partial), 4u * 1024 * 1024);
    }
}

// A server that answers the whole conversation at once, before the client
// asks: every read of the task finds its reply waiting, and a read takes a
// waiting reply before it looks at the abort event. The user's cancel must
// still stop the upload before its next command, while a refused file (whose
// transfer sets the abort event too) still ends with a goodbye.
TEST(TaskCancel, NoCommandFollowsTheUsersCancelThoughEveryReplyIsWaiting)
{
    CTimeoutOverride timeouts(ShortTimeouts());
    CTestFolder local;
    const fs::path stage = local.Path() / "stage";
    FillFile(stage / "x" / "a.jpg", 100, 1);
    FillFile(stage / "y" / "b.jpg", 100, 2);
    const std::string a = (stage / "x" / "a.jpg").string();

    enum class Cancel { Never, AsTheFirstFileStarts, AsTheFirstFileEnds };
    // Cancels as the user's Cancel would, from a report of the first file.
    class CCancellingWindow : public CRecordingNotifyWindow
    {
    public:
        explicit CCancellingWindow(Cancel when) : m_when(when) {}
        const CFTPTask* task = nullptr;

    protected:
        void OnFileStarted(CString path, CString taskName) override
        {
            CRecordingNotifyWindow::OnFileStarted(path, taskName);
            if (m_when == Cancel::AsTheFirstFileStarts) task->Abort();
        }
        void OnFileDone(CString path, CString taskName) override
        {
            CRecordingNotifyWindow::OnFileDone(path, taskName);
            if (m_when == Cancel::AsTheFirstFileEnds) task->Abort();
        }

    private:
        Cancel m_when;
    };
    // The commands the client sends before its first file, and then for that file.
    const std::vector<std::string> login = {"USER joe", "PASS s3cret", "CWD www", "TYPE I"};
    const std::vector<std::string> firstFile = {"MKD x", "CWD x", "PASV", "STOR a.jpg"};
    const auto joined = [](std::vector<std::string> first, const std::vector<std::string>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    const struct
    {
        const char* name;
        Cancel cancel;
        bool refused;  // the server refuses the first file
        std::vector<std::string> commands;
        std::vector<std::string> messages;
        int socketError;
        int replyCode;
    } cases[] = {
        {"cancel as the first file starts", Cancel::AsTheFirstFileStarts, false, login,
         {"808 site", "809 " + a, "80C status 1"}, kErrorAborted, 250},
        {"cancel as the first file ends", Cancel::AsTheFirstFileEnds, false, joined(login, firstFile),
         {"808 site", "809 " + a, "80A 100", "80B " + a, "809 " + (stage / "y" / "b.jpg").string(), "80C status 1"},
         kErrorAborted, 250},
        {"the first file refused", Cancel::Never, true, joined(joined(login, firstFile), {"QUIT"}),
         {"808 site", "809 " + a, "80C status 2"}, 0, 550},
    };
    // A cancel as the first file starts stops before its MKD. A cancel as it ends stops before the
    // walk back, though the second file's start is still reported. The refused file ends with
    // status 2 and a QUIT, its 550 being the last reply.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeListener data;
        // The replies to one file's MKD, CWD, PASV and STOR, in that order; the STOR part is 150
        // then 226, or a 550 refusal.
        const auto file = [&](const std::string& stor) { return "257 Made\r\n250 In\r\n" + data.PasvReply() + stor; };
        // The greeting, then the replies to USER, PASS, CWD www and TYPE I. When nothing is
        // refused, the two files are joined by 250 for the walk back and followed by 200 for TYPE
        // A; 221 answers QUIT.
        std::string replies = "220 Ready\r\n331 Password\r\n230 In\r\n250 In\r\n200 Binary\r\n";
        if (c.refused) replies += file("550 Refused\r\n");
        else replies += file("150 Go\r\n226 Stored\r\n") + "250 Up\r\n" + file("150 Go\r\n226 Stored\r\n") + "200 Text\r\n";
        replies += "221 Bye\r\n";
        CFakeServer server([&](CFakeConnection& connection, CFakeServer& s) {
            // Every reply is sent before the first command arrives.
            connection.Send(replies);
            for (std::string line; !(line = s.Expect(connection)).empty();)
            {
                // For an accepted STOR, the data connection is taken and read to its end; a
                // refused one gets no data connection.
                if (!c.refused && line.rfind("STOR ", 0) == 0) data.Accept().ReadToEnd();
            }
        });

        auto window = std::make_shared<CCancellingWindow>(c.cancel);
        CFTPTaskUpload task(LoopbackSettings(server.GetPort(), L"www"), L"site", ListOfStage(stage), window);
        window->task = &task;
        task.Run();
        EXPECT_EQ(server.ScriptError(), "");
        EXPECT_EQ(server.Commands(), c.commands);
        EXPECT_EQ(window->Summary(), c.messages);
        const std::vector<CNotifyRecord> records = window->Records();
        ASSERT_TRUE(records.back().result);
        EXPECT_EQ(records.back().result->GetSocketError(), c.socketError);
        EXPECT_EQ(records.back().result->GetLastReply().code, c.replyCode);
    }
}

// Whatever a report handler throws, on the task's thread or on an upload's
// data thread, the task ends with a result and its done report.
TEST_F(Tasks, AHandlerThatThrowsEndsTheTaskWithAResult)
{
    const fs::path stage = m_local.Path() / "stage";
    FillFile(stage / "a.jpg", 20000, 1);
    FillFile(stage / "b.jpg", 100, 2);

    // Each handler records its report before Check, except the test connection's start handler. So
    // a throw there leaves no 800 record.
    class CThrowingWindow : public CRecordingNotifyWindow
    {
    public:
        unsigned throwAt = 0;
        std::function<void()> doThrow;

    protected:
        void OnTestConnectionStarted() override { Check(WM_FTP_TESTCONNECTION_STARTED); }
        void OnTestConnectionDone(std::unique_ptr<CTaskResult> r) override
        {
            CRecordingNotifyWindow::OnTestConnectionDone(std::move(r));
            Check(WM_FTP_TESTCONNECTION_DONE);
        }
        void OnFileStarted(CString path, CString taskName) override
        {
            CRecordingNotifyWindow::OnFileStarted(path, taskName);
            Check(WM_FTP_FILE_STARTED);
        }
        void OnFileProgress(CString path, unsigned bytes) override
        {
            CRecordingNotifyWindow::OnFileProgress(path, bytes);
            Check(WM_FTP_FILE_PROGRESS);
        }

    private:
        void Check(unsigned message)
        {
            if (message == throwAt) doThrow();
        }
    };
    struct Case
    {
        const char* name;
        unsigned throwAt;
        std::function<void()> doThrow;
        bool upload;
        std::vector<std::string> summary;
        int socketError;
    };
    const std::string a = (stage / "a.jpg").string();
    const Case cases[] = {
        {"start report, std::exception", WM_FTP_TESTCONNECTION_STARTED, [] { throw std::runtime_error("handler"); },
         false, {"801 status 1"}, kErrorInternal},
        {"file report, the program's own", WM_FTP_FILE_STARTED,
         [] { throw CGenericException(L"what", L"why", L"todo"); }, true, {"808 site", "809 " + a, "80C status 1"},
         kErrorInternal},
        {"progress on the data thread", WM_FTP_FILE_PROGRESS, [] { throw std::bad_alloc(); }, true,
         {"808 site", "809 " + a, "80A 8192", "80C status 1"}, kErrorNotEnoughMemory},
        {"done report", WM_FTP_TESTCONNECTION_DONE, [] { throw 42; }, false, {"801 status 0"}, 0},
    };
    // A throw in a start or file report ends the task with kErrorInternal, and a bad_alloc on the
    // data thread with kErrorNotEnoughMemory; each still ends with a done report. The progress
    // throw comes after the first 8192-byte report was recorded. A throw from the done report
    // leaves the recorded status 0 as it is.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<CThrowingWindow>();
        window->throwAt = c.throwAt;
        window->doThrow = c.doThrow;
        if (c.upload) CFTPTaskUpload(Settings(L"www"), L"site", ListOfStage(stage), window).Run();
        else CFTPTaskTestConnection(Settings(), window).Run();
        EXPECT_EQ(window->Summary(), c.summary);
        EXPECT_EQ(window->Records().back().result->GetSocketError(), c.socketError);
    }
}

TEST_F(Tasks, AClosedWindowReceivesNothing)
{
    const fs::path stage = m_local.Path() / "stage";
    FillFile(stage / "a.jpg", 100, 1);
    FillFile(stage / "b.jpg", 100, 2);

    // Closed before the task, or by its own handler at the first file.
    class CClosingWindow : public CRecordingNotifyWindow
    {
    protected:
        void OnFileStarted(CString path, CString taskName) override
        {
            CRecordingNotifyWindow::OnFileStarted(path, taskName);
            // Closing from its own handler, so the records stop at this report.
            Close();
        }
    };
    auto closed = std::make_shared<CRecordingNotifyWindow>();
    // Closed before any task, it gets no report from any of the three.
    closed->Close();
    CFTPTaskTestConnection(Settings(), closed).Run();
    CFTPTaskGetDirectoryContent(Settings(L"pub"), closed).Run();
    CFTPTaskUpload(Settings(L"www"), L"site", ListOfStage(stage), closed).Run();
    EXPECT_TRUE(closed->Records().empty());

    auto closing = std::make_shared<CClosingWindow>();
    CFTPTaskUpload(Settings(L"www"), L"site", ListOfStage(stage), closing).Run();
    // Only the reports before the close are recorded.
    EXPECT_EQ(closing->Summary(), (std::vector<std::string>{"808 site", "809 " + (stage / "a.jpg").string()}));
    // The upload itself went on.
    EXPECT_TRUE(fs::exists(m_root.Path() / "www" / "b.jpg"));
}

TEST_F(Tasks, ThePasswordStaysOutOfTheTraceAndTheTranscript)
{
    // The capture exists before either task runs, so both logins are in its text.
    const CTraceCapture trace(m_local.Path().string());
    auto window = std::make_shared<CRecordingNotifyWindow>();
    CFTPTaskTestConnection(Settings(L"pub"), window).Run();
    // The wrong password begins with the right one, so the search for "s3cret" catches it too.
    CFTPTaskTestConnection(Settings(L"pub", L"s3cret-but-wrong"), window).Run();
    EXPECT_EQ(window->Summary(), (std::vector<std::string>{"800", "801 status 0", "800", "801 status 2"}));
    const CString traced = trace.Text();
    // The masked PASS line shows the trace was written at all, which gives the absence check below
    // its meaning.
    EXPECT_NE(traced.Find(L"PASS ********"), -1) << "the trace was not written";
    EXPECT_EQ(traced.Find(L"s3cret"), -1);
    for (const CNotifyRecord& record : window->Records())
    {
        if (record.result)
        {
            EXPECT_EQ(Joined(record.result->GetTranscript()).Find(L"s3cret"), -1);
        }
    }
}
