// The engine against a real FTP server (pyftpdlib) on loopback.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "FtpTestSupport.h"
#include "support/ReadBytes.h"
#include "ftpengine/CommandSequence.h"
#include "ftpengine/DirectoryListing.h"
#include "ftpengine/OneTimePassword.h"
#include "ftpengine/SocketStream.h"

namespace {

namespace fs = std::filesystem;

// Byte i is i * 31 % 251 (for example i = 9 gives 28), so the content varies from byte to byte;
// the data is returned so the tests can compare what the server stored.
std::string WriteFile(const fs::path& path, size_t size)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 31 % 251);
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(size));
    return data;
}

class RealServer : public testing::Test
{
protected:
    // Each test's server root starts with pub/sub and a 100-byte pub/a.jpg.
    RealServer()
    {
        fs::create_directories(m_root.Path() / "pub" / "sub");
        WriteFile(m_root.Path() / "pub" / "a.jpg", 100);
    }

    // Uses EXPECT rather than ASSERT, so a failed login is reported and the test goes on.
    void Login(CSession& session, const std::string& user, const std::string& password)
    {
        CFTPCommandSequenceLogin login(session.stream, session.abort, session.transcript);
        FTPReply out;
        EXPECT_EQ(login.Execute(out, user, password).code, 230);
    }

    // A real server under a loaded machine (sanitizers, parallel tests) may
    // take its time.
    CTimeoutOverride m_timeouts{CFTPTimeouts{10000, 10000, 10000, 10000}};
    // These folders are declared after the time-out override, so they are removed before the
    // override restores the old time-outs.
    CTestFolder m_root;
    CTestFolder m_local;
};

} // namespace

TEST_F(RealServer, ListsCreatesStoresAndRenames)
{
  // Turns an int error the engine throws into a test failure that shows the number.
  try {
    CPyFtpServer server(m_root.Path(), "joe", "s3cret");
    CSession session(server.GetPort());
    Login(session, "joe", "s3cret");
    // The login produces six transcript entries, and entry 4 is the PASS line, which must not
    // contain the password.
    ASSERT_EQ(session.transcript.size(), 6u);
    EXPECT_EQ(session.transcript[4].Find(L"s3cret"), -1);

    FTPReply out;
    CFTPCommandSequenceChangeDir(session.stream, session.abort, session.transcript).Execute(out, "pub");
    EXPECT_EQ(out.code, 250);

    CString text;
    CFTPCommandSequenceList(session.stream, session.abort, session.transcript).Execute(out, text);
    EXPECT_EQ(out.code, 226);
    const CFTPDirectoryListing listing(L"pub", text);
    // The listing must hold exactly sub and a.jpg.
    ASSERT_EQ(listing.GetEntries().size(), 2u) << text;
    for (const CFTPDirectoryEntry& entry : listing.GetEntries())
    {
        if (entry.name == L"sub") EXPECT_TRUE(entry.isFolder);
        else EXPECT_TRUE(entry.name == L"a.jpg" && entry.isFile) << entry.name;
    }

    CFTPCommandSequenceTypeI(session.stream, session.abort, session.transcript).Execute(out);
    EXPECT_EQ(out.code, 200);
    // Both missing levels, new and new/deeper, are created.
    CFTPCommandSequenceCreateDir(session.stream, session.abort, session.transcript).Execute(out, "new/deeper");
    EXPECT_EQ(out.code, 257);
    EXPECT_TRUE(fs::is_directory(m_root.Path() / "pub" / "new" / "deeper"));

    // The create-folder walk left the session inside "new".
    const std::string content = WriteFile(m_local.Path() / "up.bin", 20000);
    WriteFile(m_local.Path() / "empty.bin", 0);
    auto window = std::make_shared<CRecordingNotifyWindow>();
    CFTPCommandSequenceStor(session.stream, session.abort, session.transcript)
        .Execute(out, CString((m_local.Path() / "up.bin").string()), "up.bin", window);
    EXPECT_EQ(out.code, 226);
    // 20000 bytes go in blocks of 8192, 8192 and 3616.
    EXPECT_EQ(window->Progress(), (std::vector<unsigned>{8192, 8192, 3616}));
    // A zero-byte upload still creates an empty file on the server.
    CFTPCommandSequenceStor(session.stream, session.abort, session.transcript)
        .Execute(out, CString((m_local.Path() / "empty.bin").string()), "empty.bin", window);
    EXPECT_EQ(out.code, 226);
    EXPECT_EQ(ReadBytes((m_root.Path() / "pub" / "new" / "up.bin").string()), content);
    EXPECT_TRUE(fs::exists(m_root.Path() / "pub" / "new" / "empty.bin"));
    EXPECT_EQ(fs::file_size(m_root.Path() / "pub" / "new" / "empty.bin"), 0u);

    CFTPCommandSequenceRenameDir(session.stream, session.abort, session.transcript).Execute(out, "deeper", "renamed");
    EXPECT_EQ(out.code, 250);
    EXPECT_TRUE(fs::is_directory(m_root.Path() / "pub" / "new" / "renamed"));

    CFTPCommandSequenceTypeA(session.stream, session.abort, session.transcript).Execute(out);
    EXPECT_EQ(out.code, 200);
    CFTPCommandSequenceQuit(session.stream, session.abort, session.transcript).Execute(out);
    EXPECT_EQ(out.code, 221);
  } catch (int e) { FAIL() << "int " << e; }
}

TEST_F(RealServer, OpenDirCreatesWhatIsMissingAndWalksBack)
{
    CPyFtpServer server(m_root.Path(), "joe", "s3cret");
    CSession session(server.GetPort());
    Login(session, "joe", "s3cret");
    const std::string content = WriteFile(m_local.Path() / "b.jpg", 3000);
    FTPReply out;
    // Creates x and x/pictures; the "../.." step then goes back to the root, so pub/sub is
    // resolved from there.
    CFTPCommandSequenceOpenDir(session.stream, session.abort, session.transcript).Execute(out, "x/pictures");
    EXPECT_EQ(out.code, 250);
    CFTPCommandSequenceOpenDir(session.stream, session.abort, session.transcript).Execute(out, "../..");
    // "pub" exists already: its MKD is refused and ignored.
    CFTPCommandSequenceOpenDir(session.stream, session.abort, session.transcript).Execute(out, "pub/sub");
    EXPECT_EQ(out.code, 250);
    // With a null window the upload runs without notifications.
    CFTPCommandSequenceStor(session.stream, session.abort, session.transcript)
        .Execute(out, CString((m_local.Path() / "b.jpg").string()), "b.jpg", nullptr);
    EXPECT_TRUE(fs::is_directory(m_root.Path() / "x" / "pictures"));
    EXPECT_EQ(ReadBytes((m_root.Path() / "pub" / "sub" / "b.jpg").string()), content);
}

TEST_F(RealServer, RefusalsComeBackAsTheServersReply)
{
    CPyFtpServer server(m_root.Path(), "joe", "s3cret");
    {
        // This session closes at the end of the block, before the second one logs in.
        CSession session(server.GetPort());
        CFTPCommandSequenceLogin login(session.stream, session.abort, session.transcript);
        FTPReply out;
        EXPECT_EQ(RefusalCode([&] { login.Execute(out, "joe", "wrong"); }), 530);
    }
    CSession session(server.GetPort());
    Login(session, "joe", "s3cret");
    FTPReply out;
    EXPECT_EQ(RefusalCode([&] {
                  CFTPCommandSequenceChangeDir(session.stream, session.abort, session.transcript).Execute(out, "missing");
              }),
              550);
    EXPECT_EQ(RefusalCode([&] {
                  CFTPCommandSequenceRenameDir(session.stream, session.abort, session.transcript)
                      .Execute(out, "missing", "other");
              }),
              550);
    // A folder cannot be made below a file, so the server answers 550.
    EXPECT_EQ(RefusalCode([&] {
                  CFTPCommandSequenceCreateDir(session.stream, session.abort, session.transcript)
                      .Execute(out, "pub/a.jpg");
              }),
              550);
    // The session goes on after refusals.
    CFTPCommandSequenceChangeDir(session.stream, session.abort, session.transcript).Execute(out, "/pub/sub");
    EXPECT_EQ(out.code, 250);
}

TEST_F(RealServer, LogsInWithAOneTimePassword)
{
    // The challenge's seed is upper case while the response is computed from the lower-cased seed,
    // and the server is given that response to expect.
    const CPyFtpServer::COneTimePassword otp{"otpuser", "otp-md5 499 KE1234",
                                              ComputeOneTimePassword(499, L"ke1234pass phrase").ToUtf8()};
    CPyFtpServer server(m_root.Path(), "joe", "s3cret", &otp);
    CSession session(server.GetPort());
    Login(session, "otpuser", "pass phrase");
    ASSERT_EQ(session.transcript.size(), 6u);
    // Entry 3 is the server's 331 reply carrying the challenge; entry 4 shows the PASS line
    // masked.
    EXPECT_NE(session.transcript[3].Find(L"otp-md5 499"), -1);
    EXPECT_EQ(session.transcript[4], CString(L"PASS ********\r\n"));
}
