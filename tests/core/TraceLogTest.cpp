/*
 * Tests for CTraceLog and the process trace. A log is on only while a Trace subkey exists under
 * its base key. It writes each line to standard error as a millisecond tick, a tab and the text.
 * When the key's File value names a usable file, it also writes the line there as UTF-16LE with CR
 * LF. The fixture gives each test a scoped key store and sends standard error to a file in that
 * store's folder, so Stop returns what was traced. Tests switch the trace on by creating the
 * subkey, with or without File, before or after constructing the log.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/TraceLog.h"
#include "platform/RegKey.h"
#include "support/ReadBytes.h"
#include "support/ScopedKeyStore.h"

namespace {

constexpr const wchar_t* kBase = L"Software\\TraceTest";
constexpr const wchar_t* kSwitch = L"Software\\TraceTest\\Trace";

// What the file holds for these lines: UTF-16LE text and CR LF, nothing else.
std::string FileBytes(std::initializer_list<std::u16string> lines)
{
    std::string bytes;
    for (const std::u16string& line : lines) {
        for (char16_t unit : line + u"\r\n") {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
    }
    return bytes;
}

// Sends standard error to a file while it lives.
class CCapturedStderr
{
public:
    explicit CCapturedStderr(const std::string& path) : m_path(path)
    {
        // Flushed first so text buffered for the real standard error is not written into the
        // capture file.
        std::fflush(stderr);
        // The real descriptor is kept so Stop can put it back. m_saved of -1 marks it restored, so
        // the destructor's call after a test's own Stop only rereads the file.
        m_saved = dup(STDERR_FILENO);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~CCapturedStderr() { Stop(); }
    std::string Stop()
    {
        if (m_saved >= 0) {
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        // Returns the whole file on each call: everything written to standard error since the
        // fixture began.
        return ReadBytes(m_path);
    }

private:
    std::string m_path;
    int m_saved = -1;
};

class TraceLogTest : public ::testing::Test
{
protected:
    std::string LogPath() const { return m_store.Folder() + "/trace.log"; }

    void SwitchOn(const wchar_t* file = nullptr)
    {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kSwitch), ERROR_SUCCESS);
        if (file) {
            ASSERT_EQ(key.SetStringValue(L"File", file), ERROR_SUCCESS);
        }
    }
    CString LogPathText() const { return CString::FromUtf8(LogPath()); }

    CScopedKeyStore m_store;
    // Declared after m_store, and members are built in declaration order, so the store's folder is
    // already there when the capture file is opened.
    CCapturedStderr m_stderr{m_store.Folder() + "/stderr.txt"};
};

} // namespace

TEST_F(TraceLogTest, WithoutTheKeyNothingIsWritten)
{
    CTraceLog log(kBase);
    EXPECT_FALSE(log.IsEnabled());
    log.Trace(L"quiet");
    EXPECT_EQ(m_stderr.Stop(), "");
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(TraceLogTest, StandardErrorLinesCarryTheTickCount)
{
    SwitchOn();
    CTraceLog log(kBase);
    EXPECT_TRUE(log.IsEnabled());
    // OpenFile is false without a File value, though tracing to standard error is on.
    EXPECT_FALSE(log.OpenFile()) << "no \"File\" value";
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The same monotonic millisecond count wrapped into 32 bits, taken before tracing, so the
    // logged tick must not be smaller and should be within a minute of it.
    const auto before = static_cast<std::int32_t>(static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000));
    log.Trace(L"plain \x00e9");
    log.Trace(L"ends with a line feed\n");
    log.Trace(L"");
    // A null text is accepted and still yields a line, the fourth one counted below.
    log.Trace(static_cast<const wchar_t*>(nullptr));
    const std::string out = m_stderr.Stop();

    // Each line is a signed decimal tick, a tab, the text, then CR LF or a lone LF. The tick is
    // signed because the 32-bit count can wrap negative.
    const std::regex line(R"((-?\d+)\t([^\r\n]*)(\r?\n))");
    std::vector<std::smatch> lines;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
        lines.push_back(*it);
    ASSERT_EQ(lines.size(), 4u) << out;
    EXPECT_EQ(lines[0][2], "plain \xc3\xa9");
    EXPECT_EQ(lines[0][3], "\r\n");
    EXPECT_EQ(lines[1][2], "ends with a line feed");
    EXPECT_EQ(lines[1][3], "\n") << "no CR LF after a text that ends with a line feed";
    EXPECT_EQ(lines[2][2], "");
    EXPECT_EQ(lines[2][3], "\r\n") << "an empty text does not end with a line feed";
    const std::int32_t tick = std::stoi(lines[0][1]);
    EXPECT_GE(tick, before);
    EXPECT_LT(tick - before, 60000);
    // Without a File value no log file is created.
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(TraceLogTest, TheFileHoldsUtf16TextAndCrLfOnly)
{
    SwitchOn(LogPathText());
    {
        CTraceLog log(kBase);
        log.Trace(L"one");
        log.Trace(L"two\n");
        log.Trace(L"\U0001F600\x00e9");
    }
    EXPECT_EQ(ReadBytes(LogPath()), FileBytes({u"one", u"two\n", u"\U0001F600\u00e9"}));
    struct stat st = {};
    ASSERT_EQ(stat(LogPath().c_str(), &st), 0);
    // The log file is made owner-only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The one test that switches the process-wide trace on: it stays on (on
// this test's store) for the rest of the process.
TEST_F(TraceLogTest, ScopesTraceEnteringAndExitingThroughTheProcessTrace)
{
    CRegKey key;
    // This is the process trace's own base key rather than kBase, with its File pointed at this
    // test's log.
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"Software\\Skyferry\\Trace"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue(L"File", LogPathText()), ERROR_SUCCESS);
    {
        // The scope's construction and destruction write "entering" and "exiting" around whatever
        // is traced inside it.
        CTraceScope scope(L"CViewFolder::UpdateView");
        Trace(L"inside");
    }
    EXPECT_EQ(ReadBytes(LogPath()),
              FileBytes({u"CViewFolder::UpdateView entering", u"inside", u"CViewFolder::UpdateView exiting"}));
}

TEST_F(TraceLogTest, TheFileIsEmptiedAtEachStart)
{
    std::ofstream(LogPath()) << "an earlier run";
    // The mode is widened beforehand, which shows the start also resets the mode to 0600, not only
    // the content.
    chmod(LogPath().c_str(), 0644);
    SwitchOn(LogPathText());
    CTraceLog log(kBase);
    EXPECT_TRUE(log.OpenFile());
    EXPECT_EQ(ReadBytes(LogPath()), "") << "emptied by the constructor, before any line";
    struct stat st = {};
    ASSERT_EQ(stat(LogPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    log.Trace(L"x");
    EXPECT_EQ(ReadBytes(LogPath()), FileBytes({u"x"}));
}

TEST_F(TraceLogTest, FileValuesThatNameNoUsableFile)
{
    const std::string target = m_store.Folder() + "/target";
    const std::string link = m_store.Folder() + "/link.log";
    std::ofstream(target) << "keep me";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    struct Case
    {
        const char* label;
        std::wstring value;
        DWORD type;
    };
    const std::wstring folder = CString::FromUtf8(m_store.Folder()).str();
    // The folder, a slash and the padding make exactly 260 characters, one more than the 259 the
    // next test shows working.
    const std::wstring tooLong = folder + L"/" + std::wstring(259 - folder.size(), L'x');
    ASSERT_EQ(tooLong.size(), 260u);
    const Case cases[] = {
        {"260 characters", tooLong, REG_SZ},
        {"a symbolic link", CString::FromUtf8(link).str(), REG_SZ},
        {"a missing folder", folder + L"/no/such/trace.log", REG_SZ},
        {"not a string", L"", REG_DWORD},
        {"empty", L"", REG_SZ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kSwitch), ERROR_SUCCESS);
        if (c.type == REG_DWORD) {
            ASSERT_EQ(key.SetDWORDValue(L"File", 1), ERROR_SUCCESS);
        } else {
            ASSERT_EQ(key.SetStringValue(L"File", c.value.c_str(), c.type), ERROR_SUCCESS);
        }
        CTraceLog log(kBase);
        EXPECT_TRUE(log.IsEnabled());
        // Each case keeps the trace on but opens no file.
        EXPECT_FALSE(log.OpenFile());
        log.Trace(L"line");
    }
    // The over-long path was never created.
    EXPECT_FALSE(std::filesystem::exists(CString(tooLong).ToUtf8()));
    // Opening through the link neither truncated nor wrote to its target.
    EXPECT_EQ(ReadBytes(target), "keep me");
    const std::string out = m_stderr.Stop();
    EXPECT_NE(out.find("\tline\r\n"), std::string::npos) << "standard error still gets the lines";
}

TEST_F(TraceLogTest, AnExpandableValueIsUsedUnexpandedAndA259CharacterPathWorks)
{
    const std::string folder = m_store.Folder();
    // Padding gives exactly 259 characters ending in a literal %HOME%, which must stay unexpanded
    // as part of the file name.
    const std::string longPath = folder + "/" + std::string(258 - folder.size() - 6, 'y') + "%HOME%";
    ASSERT_EQ(longPath.size(), 259u);
    // SwitchOn makes the key; the File value is set separately because it needs the REG_EXPAND_SZ
    // type.
    SwitchOn();
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, kSwitch), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue(L"File", CString::FromUtf8(longPath), REG_EXPAND_SZ), ERROR_SUCCESS);
    CTraceLog log(kBase);
    EXPECT_TRUE(log.OpenFile());
    log.Trace(L"z");
    EXPECT_EQ(ReadBytes(longPath), FileBytes({u"z"}));
}

TEST_F(TraceLogTest, CreatingTheKeyWhileRunningSwitchesTheTraceOn)
{
    CTraceLog log(kBase);
    log.Trace(L"before");
    // The key is checked again at each Trace, not only at construction: the line before it went
    // nowhere, and the one after reaches both outputs.
    EXPECT_FALSE(log.IsEnabled());
    SwitchOn(LogPathText());
    log.Trace(L"after");
    EXPECT_EQ(ReadBytes(LogPath()), FileBytes({u"after"}));
    const std::string out = m_stderr.Stop();
    EXPECT_EQ(out.find("before"), std::string::npos);
    EXPECT_NE(out.find("\tafter\r\n"), std::string::npos);
}

TEST_F(TraceLogTest, ManyThreadsTraceWhileTheTraceSwitchesOn)
{
    CTraceLog log(kBase);
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    std::atomic<bool> on{false};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread waits for the switch, then traces its lines.
            while (!on.load()) log.Trace(L"early");
            for (int i = 0; i < kLines; ++i) log.Trace(CString(L"T") + CString(std::to_wstring(t)));
        });
    }
    SwitchOn(LogPathText());
    // Set only after the key exists, so every counted line finds the trace on. "early" lines may
    // or may not have been logged, which is why only the T lines are counted.
    on = true;
    for (std::thread& thread : threads) thread.join();
    m_stderr.Stop();

    const std::string file = ReadBytes(LogPath());
    // Every line is whole; lines may only be interleaved between a text and its CR LF.
    std::string withoutBreaks;
    // Walks the file in two-byte units and drops CR and LF units, so a text separated from its CR
    // LF by another thread's line still matches as one.
    for (size_t i = 0; i + 1 < file.size(); i += 2) {
        if ((file[i] == '\r' || file[i] == '\n') && file[i + 1] == 0) continue;
        withoutBreaks += file.substr(i, 2);
    }
    for (int t = 0; t < kThreads; ++t) {
        // The first four bytes: the two units "T" and the thread's digit, without the CR LF.
        const std::string text = FileBytes({u"T" + std::u16string(1, char16_t(u'0' + t))}).substr(0, 4);
        int count = 0;
        for (size_t at = withoutBreaks.find(text); at != std::string::npos; at = withoutBreaks.find(text, at + 4))
            if (at % 2 == 0) ++count;
        EXPECT_EQ(count, kLines) << "thread " << t;
    }
}
