/*
 * Tests CRegKey and CKeyStore, a registry-style store of keys and typed values kept in XML files.
 * They check where the files live for given environment variables and with which modes,
 * case-insensitive names, round trips of every value type, refusal of mismatched or malformed
 * data, and outside edits being seen. They also cover keeping corrupt files aside, two forked
 * writers, access rights and deleting subkeys. Each test uses the fixture's CScopedKeyStore for
 * its folder, user file and machine file. The helpers edit those files from outside, either by
 * rename or in place.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/KeyStore.h"
#include "platform/RegKey.h"
#include "support/ReadBytes.h"
#include "support/ScopedKeyStore.h"

namespace {

// Writes as most editors do: a new file renamed over the old one.
void ReplaceFile(const std::string& path, const std::string& content)
{
    // The temporary file sits beside the target, so the rename stays in one folder and swaps the
    // whole file at once.
    const std::string temp = path + ".edit";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes it
    // before the rename.
    std::ofstream(temp, std::ios::binary | std::ios::trunc) << content;
    ASSERT_EQ(rename(temp.c_str(), path.c_str()), 0);
}

// Writes into the same file, as a program that truncates and rewrites does.
void OverwriteFile(const std::string& path, const std::string& content)
{
    // The file keeps its identity, so only size and times can show the change.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st = {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // Masking drops the file-type bits, so a plain file with rw for its owner compares equal to
    // 0600.
    return st.st_mode & 07777;
}

class RegKeyTest : public ::testing::Test
{
protected:
    CScopedKeyStore m_store;
};

} // namespace

TEST_F(RegKeyTest, StoreFilesFollowTheEnvironment)
{
    struct Case
    {
        const char* xdgConfigHome; // relative to the test folder unless it starts with "/" or is "rel"
        const char* userStore;
        std::string expected;
    };
    // Each row gives the XDG_CONFIG_HOME and ORVELSTRAND_USER_STORE to set and the user file path
    // expected from them; ORVELSTRAND_USER_STORE wins over both variables.
    const std::string f = m_store.Folder();
    const Case cases[] = {
        {"cfg", nullptr, f + "/cfg/orvelstrand/registry.xml"},
        {nullptr, nullptr, f + "/home/.config/orvelstrand/registry.xml"},
        {"rel", nullptr, f + "/home/.config/orvelstrand/registry.xml"}, // a relative XDG_CONFIG_HOME is ignored
        {"cfg", "/x/own.xml", "/x/own.xml"},
    };
    for (const Case& c : cases) {
        CScopedEnvironment env;
        env.Set("HOME", (f + "/home").c_str());
        // A null field is passed on as nullptr below, so the empty string here is never set; "rel"
        // becomes a path not starting with "/".
        const std::string xdg = c.xdgConfigHome == nullptr ? "" : std::string(c.xdgConfigHome) == "rel"
                                                                      ? "relative/config"
                                                                      : f + "/" + c.xdgConfigHome;
        env.Set("XDG_CONFIG_HOME", c.xdgConfigHome ? xdg.c_str() : nullptr);
        env.Set("ORVELSTRAND_USER_STORE", c.userStore);
        // The streamed value names the XDG setting that failed.
        EXPECT_EQ(CKeyStore::FilePathForRoot(HKEY_CURRENT_USER), c.expected) << (c.xdgConfigHome ? xdg : "unset");
    }
    // Under the fixture's environment the machine file is the one the store uses.
    EXPECT_EQ(CKeyStore::FilePathForRoot(HKEY_LOCAL_MACHINE), m_store.MachineFile());
    // A second environment scope, so clearing the machine variable lasts only to the end of this
    // test.
    CScopedEnvironment env;
    env.Set("ORVELSTRAND_MACHINE_STORE", nullptr);
    EXPECT_EQ(CKeyStore::FilePathForRoot(HKEY_LOCAL_MACHINE), "/etc/xdg/orvelstrand/registry.xml");
}

TEST_F(RegKeyTest, WritesArePrivateForTheUserAndReadableForAllOnTheMachine)
{
    CRegKey user, machine;
    // One key in each root, so both files are written.
    ASSERT_EQ(user.Create(HKEY_CURRENT_USER, L"Software\\Zelqua"), ERROR_SUCCESS);
    ASSERT_EQ(machine.Create(HKEY_LOCAL_MACHINE, L"Software\\Zelqua"), ERROR_SUCCESS);
    ASSERT_EQ(user.SetDWORDValue(L"Port", 21), ERROR_SUCCESS);
    // User file readable only by its owner, its folder likewise, the machine file readable by all.
    EXPECT_EQ(ModeOf(m_store.UserFile()), 0600u);
    EXPECT_EQ(ModeOf(m_store.Folder() + "/config/orvelstrand"), 0700u);
    EXPECT_EQ(ModeOf(m_store.MachineFile()), 0644u);
    // Nothing but the file and its lock is left in the folder (no temporary files).
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_store.Folder() + "/config/orvelstrand"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // The lock file lives next to the store file and stays after the write.
    EXPECT_EQ(names, (std::vector<std::string>{"registry.xml", "registry.xml.lock"}));
}

TEST_F(RegKeyTest, KeyPathsAndNamesIgnoreCase)
{
    CRegKey upper;
    // The upper-case spelling is stored first; the lookups below use other spellings.
    ASSERT_EQ(upper.Create(HKEY_CURRENT_USER, L"SOFTWARE\\Zelqua"), ERROR_SUCCESS);
    ASSERT_EQ(upper.SetStringValue(L"Server", L"ftp.example.org"), ERROR_SUCCESS);

    // The third spelling has leading, doubled and trailing separators, which must resolve to the
    // same two names.
    for (const wchar_t* path : {L"Software\\Zelqua", L"software\\ZELQUA", L"\\Software\\\\Zelqua\\"}) {
        CRegKey key;
        ASSERT_EQ(key.Open(HKEY_CURRENT_USER, path, KEY_READ), ERROR_SUCCESS) << path;
        CString value;
        EXPECT_EQ(key.QueryStringValue(L"SERVER", value), ERROR_SUCCESS) << path;
        EXPECT_EQ(value, L"ftp.example.org");
    }
    // The same key, not a second one; the first spelling is kept.
    CRegKey lower;
    // Succeeds on the existing key; the value write replaces "Server" rather than adding a second
    // value.
    ASSERT_EQ(lower.Create(HKEY_CURRENT_USER, L"software\\zelqua"), ERROR_SUCCESS);
    ASSERT_EQ(lower.SetStringValue(L"server", L"other"), ERROR_SUCCESS);
    CRegKey root;
    ASSERT_EQ(root.Open(HKEY_CURRENT_USER, L"", KEY_READ), ERROR_SUCCESS);
    CString name;
    EXPECT_EQ(root.EnumKey(0, name), ERROR_SUCCESS);
    // Only one subkey under the root, still spelled as first created.
    EXPECT_EQ(name, L"SOFTWARE");
    EXPECT_EQ(root.EnumKey(1, name), ERROR_NO_MORE_ITEMS);
    CString value;
    EXPECT_EQ(upper.QueryStringValue(L"Server", value), ERROR_SUCCESS);
    EXPECT_EQ(value, L"other");
    // The value name kept its first spelling "Server", so the lower-case name never reaches the
    // file.
    EXPECT_EQ(ReadBytes(m_store.UserFile()).find("\"server\""), std::string::npos);
}

TEST_F(RegKeyTest, TypedValuesRoundTripThroughTheFile)
{
    std::wstring everyControl;
    // Code 0 is left out because it would end the string given through c_str().
    for (wchar_t c = 1; c < 32; ++c) everyControl += c;
    // Leading and trailing spaces, XML-special characters, quotes, non-ASCII code points including
    // one above U+FFFF, line breaks and every control character.
    const std::wstring awkward = L"  <a href=\"x\">&amp;</a> 'q' \x00e9\x20ac\U0001F600 \r\n\t " + everyControl;
    const std::wstring longText(5000, L'x');
    std::vector<std::uint8_t> allBytes;
    for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<std::uint8_t>(i));

    {
        CRegKey key;
        // XML-special characters and a non-ASCII letter in a key name must survive as well.
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"Software\\Zelqua\\K&<\"ey\x00e9"), ERROR_SUCCESS);
        EXPECT_EQ(key.SetStringValue(L"awkward", awkward.c_str()), ERROR_SUCCESS);
        EXPECT_EQ(key.SetStringValue(L"long", longText.c_str()), ERROR_SUCCESS);
        EXPECT_EQ(key.SetStringValue(L"empty", L""), ERROR_SUCCESS);
        EXPECT_EQ(key.SetStringValue(L"path", L"%HOME%/x", REG_EXPAND_SZ), ERROR_SUCCESS);
        EXPECT_EQ(key.SetDWORDValue(L"zero", 0), ERROR_SUCCESS);
        EXPECT_EQ(key.SetDWORDValue(L"max", 0xFFFFFFFFu), ERROR_SUCCESS);
        EXPECT_EQ(key.SetBinaryValue(L"bytes", allBytes.data(), allBytes.size()), ERROR_SUCCESS);
        // A null pointer with length 0 stores an empty binary value.
        EXPECT_EQ(key.SetBinaryValue(L"nobytes", nullptr, 0), ERROR_SUCCESS);
        // A null name writes the key's default value.
        EXPECT_EQ(key.SetDWORDValue(nullptr, 7), ERROR_SUCCESS); // the default value
        EXPECT_EQ(key.SetStringValue(L"named <&\">", L"v"), ERROR_SUCCESS);
    }
    // A second store object on the same file reads what the first wrote,
    // as another process would.
    CKeyStore other(m_store.UserFile(), 0600, 0700);
    // The path is spelled in lower case with U+00C9, the upper-case form of U+00E9, so the lookup
    // also folds case beyond ASCII.
    const CKeyStore::KeyPath path = SplitKeyPath(L"software\\zelqua\\k&<\"ey\x00c9");
    CRegValue v;
    ASSERT_EQ(other.GetValue(path, L"awkward", v), ERROR_SUCCESS);
    EXPECT_EQ(v.type, REG_SZ);
    EXPECT_EQ(v.text.str(), awkward);
    ASSERT_EQ(other.GetValue(path, L"long", v), ERROR_SUCCESS);
    EXPECT_EQ(v.text.str(), longText);
    ASSERT_EQ(other.GetValue(path, L"empty", v), ERROR_SUCCESS);
    EXPECT_EQ(v.type, REG_SZ);
    EXPECT_TRUE(v.text.IsEmpty());
    ASSERT_EQ(other.GetValue(path, L"path", v), ERROR_SUCCESS);
    EXPECT_EQ(v.type, REG_EXPAND_SZ);
    EXPECT_EQ(v.text, L"%HOME%/x");
    ASSERT_EQ(other.GetValue(path, L"zero", v), ERROR_SUCCESS);
    EXPECT_EQ(v.number, 0u);
    ASSERT_EQ(other.GetValue(path, L"max", v), ERROR_SUCCESS);
    EXPECT_EQ(v.number, 0xFFFFFFFFu);
    ASSERT_EQ(other.GetValue(path, L"bytes", v), ERROR_SUCCESS);
    EXPECT_EQ(v.bytes, allBytes);
    ASSERT_EQ(other.GetValue(path, L"nobytes", v), ERROR_SUCCESS);
    EXPECT_EQ(v.type, REG_BINARY);
    EXPECT_TRUE(v.bytes.empty());
    // The empty name reaches the default value written through nullptr.
    ASSERT_EQ(other.GetValue(path, L"", v), ERROR_SUCCESS);
    EXPECT_EQ(v.number, 7u);
    ASSERT_EQ(other.GetValue(path, L"NAMED <&\">", v), ERROR_SUCCESS);
    EXPECT_EQ(v.text, L"v");

    // The handle's typed reads agree, and the default value has both spellings.
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, L"Software\\Zelqua\\K&<\"ey\x00e9", KEY_READ), ERROR_SUCCESS);
    DWORD number = 0;
    // The empty name and nullptr address the same default value.
    EXPECT_EQ(key.QueryDWORDValue(L"", number), ERROR_SUCCESS);
    EXPECT_EQ(number, 7u);
    CString text;
    EXPECT_EQ(key.QueryStringValue(L"path", text), ERROR_SUCCESS) << "an expandable string reads as text";
    EXPECT_EQ(text, L"%HOME%/x");
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(key.QueryBinaryValue(L"bytes", bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, allBytes);
}

TEST_F(RegKeyTest, WrongTypesAndMalformedDataReadAsInvalid)
{
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"Software\\Zelqua"), ERROR_SUCCESS);
    const std::uint8_t blob[] = {1, 2};
    ASSERT_EQ(key.SetStringValue(L"text", L"10"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue(L"number", 10), ERROR_SUCCESS);
    ASSERT_EQ(key.SetBinaryValue(L"blob", blob, sizeof(blob)), ERROR_SUCCESS);

    // Hand-edited values whose data does not fit their type.
    std::string file = ReadBytes(m_store.UserFile());
    const std::string marker = "<value name=\"text\"";
    file.insert(file.find(marker),
                "<value name=\"badnumber\" type=\"dword\" data=\"12x\" />"
                "<value name=\"negative\" type=\"dword\" data=\"-1\" />"
                "<value name=\"toolarge\" type=\"dword\" data=\"4294967296\" />"
                "<value name=\"badhex\" type=\"binary\" data=\"abc\" />"
                "<value name=\"unknown\" type=\"multi-string\" data=\"a\" />");
    // By rename, so the store sees a new file.
    ReplaceFile(m_store.UserFile(), file);

    struct Case
    {
        const wchar_t* name;
        LSTATUS asText;
        LSTATUS asNumber;
        LSTATUS asBinary;
    };
    // Each row gives the status of a string, DWORD and binary read of one name: ERROR_INVALID_DATA
    // for a wrong type or data that does not parse, ERROR_FILE_NOT_FOUND for a missing name.
    const Case cases[] = {
        {L"text", ERROR_SUCCESS, ERROR_INVALID_DATA, ERROR_INVALID_DATA},
        {L"number", ERROR_INVALID_DATA, ERROR_SUCCESS, ERROR_INVALID_DATA},
        {L"blob", ERROR_INVALID_DATA, ERROR_INVALID_DATA, ERROR_SUCCESS},
        {L"missing", ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
        {L"badnumber", ERROR_INVALID_DATA, ERROR_INVALID_DATA, ERROR_INVALID_DATA},
        {L"negative", ERROR_INVALID_DATA, ERROR_INVALID_DATA, ERROR_INVALID_DATA},
        {L"toolarge", ERROR_INVALID_DATA, ERROR_INVALID_DATA, ERROR_INVALID_DATA},
        {L"badhex", ERROR_INVALID_DATA, ERROR_INVALID_DATA, ERROR_INVALID_DATA},
        {L"unknown", ERROR_INVALID_DATA, ERROR_INVALID_DATA, ERROR_INVALID_DATA},
    };
    for (const Case& c : cases) {
        // Starting values that a failed read must leave as they are.
        CString text = L"untouched";
        DWORD number = 99;
        std::vector<std::uint8_t> bytes = {9};
        EXPECT_EQ(key.QueryStringValue(c.name, text), c.asText) << c.name;
        EXPECT_EQ(key.QueryDWORDValue(c.name, number), c.asNumber) << c.name;
        EXPECT_EQ(key.QueryBinaryValue(c.name, bytes), c.asBinary) << c.name;
        if (c.asText != ERROR_SUCCESS) {
            EXPECT_EQ(text, L"untouched") << c.name;
        }
        if (c.asNumber != ERROR_SUCCESS) {
            EXPECT_EQ(number, 99u) << c.name;
        }
        if (c.asBinary != ERROR_SUCCESS) {
            EXPECT_EQ(bytes, std::vector<std::uint8_t>{9}) << c.name;
        }
    }
    // A write replaces a value of another type.
    ASSERT_EQ(key.SetDWORDValue(L"text", 10), ERROR_SUCCESS);
    DWORD number = 0;
    // Found by the upper-case name; the string value was replaced, not kept beside the number.
    EXPECT_EQ(key.QueryDWORDValue(L"TEXT", number), ERROR_SUCCESS);
    EXPECT_EQ(number, 10u);
}

TEST_F(RegKeyTest, AnOutsideEditIsSeenAtTheNextRead)
{
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"Software\\Zelqua"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue(L"Count", 1111), ERROR_SUCCESS);
    DWORD number = 0;
    ASSERT_EQ(key.QueryDWORDValue(L"Count", number), ERROR_SUCCESS);
    ASSERT_EQ(number, 1111u);

    // Replaces the first match of from, written in place or by rename.
    auto edit = [&](const std::string& from, const std::string& to, bool inPlace) {
        std::string file = ReadBytes(m_store.UserFile());
        const size_t at = file.find(from);
        ASSERT_NE(at, std::string::npos);
        file.replace(at, from.size(), to);
        inPlace ? OverwriteFile(m_store.UserFile(), file) : ReplaceFile(m_store.UserFile(), file);
    };
    // Same size, same file: file times move in clock ticks, so an edit in
    // the tick of the last one keeps size and times. Repeated, most rounds
    // land in one tick.
    for (int round = 0; round < 20; ++round) {
        // Equal lengths keep the file size, so only content differs.
        edit("1111", "2222", true);
        ASSERT_EQ(key.QueryDWORDValue(L"Count", number), ERROR_SUCCESS);
        ASSERT_EQ(number, 2222u) << "round " << round;
        edit("2222", "1111", true);
        ASSERT_EQ(key.QueryDWORDValue(L"Count", number), ERROR_SUCCESS);
        ASSERT_EQ(number, 1111u) << "round " << round;
    }
    edit("1111", "2222", true);
    // After an in-place edit, a rename with a shorter value must still be seen.
    edit("2222", "33", false);
    ASSERT_EQ(key.QueryDWORDValue(L"Count", number), ERROR_SUCCESS);
    EXPECT_EQ(number, 33u);

    // Keys made and removed outside are seen too.
    edit("</key>", "<key name=\"Added\" /></key>", false);
    CRegKey added;
    EXPECT_EQ(added.Open(key, L"added", KEY_READ), ERROR_SUCCESS);
    // With the file gone, the open handle reports its key deleted rather than missing.
    std::filesystem::remove(m_store.UserFile());
    EXPECT_EQ(key.QueryDWORDValue(L"Count", number), ERROR_KEY_DELETED);
    EXPECT_EQ(added.Open(HKEY_CURRENT_USER, L"Software\\Zelqua", KEY_READ), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegKeyTest, ACorruptFileReadsAsEmptyAndIsKeptBeforeItIsReplaced)
{
    struct Case
    {
        const char* label;
        std::string content;
        bool kept;
    };
    // Every case but the empty file is kept aside; all of them read as an empty store.
    const Case cases[] = {
        {"not XML", "this is not a key store", true},
        {"truncated", "<?xml version=\"1.0\"?>\n<registry>\n  <key name=\"Software\"", true},
        {"another root", "<settings><key name=\"Software\" /></settings>", true},
        {"binary noise", std::string("\0\xff\xfe<\x01", 5), true},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case has a store of its own, so its corrupt copy is the first, with suffix -1.
        CScopedKeyStore store; // each case on a fresh folder
        {
            CRegKey key;
            ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"Software\\Zelqua"), ERROR_SUCCESS);
            ASSERT_EQ(key.SetDWORDValue(L"Count", 3), ERROR_SUCCESS);
        }
        // Corrupts a file that already held a value.
        ReplaceFile(store.UserFile(), c.content);

        CRegKey key;
        // The corrupt file reads as empty, so the key written before is gone.
        EXPECT_EQ(key.Open(HKEY_CURRENT_USER, L"Software\\Zelqua", KEY_READ), ERROR_FILE_NOT_FOUND);
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"Software\\Zelqua"), ERROR_SUCCESS);
        DWORD number = 0;
        EXPECT_EQ(key.QueryDWORDValue(L"Count", number), ERROR_FILE_NOT_FOUND);
        // This write replaces the corrupt file and, except for an empty one, first keeps it aside.
        ASSERT_EQ(key.SetDWORDValue(L"Count", 4), ERROR_SUCCESS);
        EXPECT_EQ(key.QueryDWORDValue(L"Count", number), ERROR_SUCCESS);
        EXPECT_EQ(number, 4u);

        // The first copy kept beside the file gets suffix -1.
        const std::string aside = store.UserFile() + ".corrupt-1";
        EXPECT_EQ(std::filesystem::exists(aside), c.kept);
        if (c.kept) {
            EXPECT_EQ(ReadBytes(aside), c.content);
        }
        // The replacement is a well-formed store with its root element.
        EXPECT_NE(ReadBytes(store.UserFile()).find("<registry>"), std::string::npos);
    }
}

TEST_F(RegKeyTest, EachCorruptionIsKeptUnderItsOwnName)
{
    // Made by hand because no write has created the folder yet and the rename needs it.
    std::filesystem::create_directories(m_store.Folder() + "/config/orvelstrand");
    CRegKey key;
    for (const char* garbage : {"first", "second"}) {
        ReplaceFile(m_store.UserFile(), garbage);
        // The second corruption finds -1 taken and is kept as -2.
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"Software"), ERROR_SUCCESS);
    }
    EXPECT_EQ(ReadBytes(m_store.UserFile() + ".corrupt-1"), "first");
    EXPECT_EQ(ReadBytes(m_store.UserFile() + ".corrupt-2"), "second");
}

TEST_F(RegKeyTest, TwoWriterProcessesLoseNothing)
{
    {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"Software\\Zelqua"), ERROR_SUCCESS);
    }
    constexpr int kWriters = 2;
    constexpr int kValuesEach = 40;
    std::vector<pid_t> children;
    std::fflush(stdout); // or the children repeat what the parent has buffered
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // _exit skips the parent's exit handlers, and its status is the failure count: at most 80,
        // within the eight bits of an exit code, or 100 when the key does not open.
        if (pid == 0) {
            int failures = 0;
            CRegKey key;
            if (key.Open(HKEY_CURRENT_USER, L"Software\\Zelqua") != ERROR_SUCCESS) _exit(100);
            for (int i = 0; i < kValuesEach; ++i) {
                const std::wstring name = L"W" + std::to_wstring(w) + L"_" + std::to_wstring(i);
                failures += key.SetDWORDValue(name.c_str(), static_cast<DWORD>(i)) != ERROR_SUCCESS;
                CRegKey sub;
                // Each create also makes the key Sub<w> when it is missing, so both writers'
                // creates add to it.
                failures += sub.Create(key, (L"Sub" + std::to_wstring(w) + L"\\" + std::to_wstring(i)).c_str()) !=
                            ERROR_SUCCESS;
            }
            _exit(failures);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failures: " << WEXITSTATUS(status);
    }
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, L"Software\\Zelqua", KEY_READ), ERROR_SUCCESS);
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValuesEach; ++i) {
            const std::wstring name = L"W" + std::to_wstring(w) + L"_" + std::to_wstring(i);
            DWORD number = 12345;
            EXPECT_EQ(key.QueryDWORDValue(name.c_str(), number), ERROR_SUCCESS) << name;
            EXPECT_EQ(number, static_cast<DWORD>(i));
        }
        CRegKey sub;
        ASSERT_EQ(sub.Open(key, (L"Sub" + std::to_wstring(w)).c_str(), KEY_READ), ERROR_SUCCESS);
        CString name;
        // Indices 39 and 40 show exactly 40 subkeys under Sub<w>.
        EXPECT_EQ(sub.EnumKey(kValuesEach - 1, name), ERROR_SUCCESS);
        EXPECT_EQ(sub.EnumKey(kValuesEach, name), ERROR_NO_MORE_ITEMS);
    }
}

TEST_F(RegKeyTest, AccessRightsAndClosedHandles)
{
    CRegKey key;
    // Opening a missing key fails and leaves the handle closed.
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, L"Software\\Zelqua"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(key.IsOpen());
    CString text;
    // A closed handle refuses reads and writes alike.
    EXPECT_EQ(key.QueryStringValue(L"x", text), ERROR_INVALID_HANDLE);
    EXPECT_EQ(key.SetDWORDValue(L"x", 1), ERROR_INVALID_HANDLE);

    // Creating is a write even when only reading is asked for.
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"Software\\Zelqua", KEY_READ), ERROR_SUCCESS);
    EXPECT_TRUE(key.IsOpen());
    // Rights come from the mask asked for, not from having created the key.
    EXPECT_EQ(key.SetDWORDValue(L"x", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(key.SetStringValue(L"x", L"1"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(key.DeleteValue(L"x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(key.RecurseDeleteKey(L"a"), ERROR_ACCESS_DENIED);

    CRegKey writeOnly;
    ASSERT_EQ(writeOnly.Open(HKEY_CURRENT_USER, L"Software\\Zelqua", KEY_WRITE), ERROR_SUCCESS);
    EXPECT_EQ(writeOnly.SetDWORDValue(L"x", 1), ERROR_SUCCESS);
    DWORD number = 0;
    // Write access does not give read access.
    EXPECT_EQ(writeOnly.QueryDWORDValue(L"x", number), ERROR_ACCESS_DENIED);
    EXPECT_EQ(key.QueryDWORDValue(L"x", number), ERROR_SUCCESS);
    // Text given the binary type is refused.
    EXPECT_EQ(writeOnly.SetStringValue(L"x", L"1", REG_BINARY), ERROR_INVALID_PARAMETER);

    key.Close();
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(key.QueryDWORDValue(L"x", number), ERROR_INVALID_HANDLE);
}

TEST_F(RegKeyTest, AStoreThatCannotBeWrittenRefusesWriteAccess)
{
    // Root ignores the folder's mode, so the refusals below would not happen.
    if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, L"Software\\Zelqua\\FTPDestinations\\65536"), ERROR_SUCCESS);
    }
    const std::string folder = m_store.Folder() + "/machine";
    // The machine folder becomes read-only for everyone.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    CRegKey key;
    // The default rights ask for write access, which is refused.
    EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, L"Software\\Zelqua\\FTPDestinations"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(key.Create(HKEY_LOCAL_MACHINE, L"Software\\Zelqua\\Other", KEY_READ), ERROR_ACCESS_DENIED);
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, L"Software\\Zelqua\\FTPDestinations", KEY_READ), ERROR_SUCCESS);
    CString name;
    EXPECT_EQ(key.EnumKey(0, name), ERROR_SUCCESS);
    EXPECT_EQ(name, L"65536");
    // Restores the mode so the folder can be removed afterwards.
    chmod(folder.c_str(), 0755);
}

TEST_F(RegKeyTest, SubkeysEnumerateAndDelete)
{
    CRegKey store;
    ASSERT_EQ(store.Create(HKEY_CURRENT_USER, L"Software\\Zelqua\\FTPDestinations"), ERROR_SUCCESS);
    // Created out of order, so enumeration order can be told from sorted order.
    for (const wchar_t* name : {L"1", L"3", L"2", L"x"}) {
        CRegKey entry;
        ASSERT_EQ(entry.Create(store, name), ERROR_SUCCESS);
        ASSERT_EQ(entry.SetStringValue(L"Server", name), ERROR_SUCCESS);
    }
    CRegKey deep;
    ASSERT_EQ(deep.Create(store, L"x\\deeper\\deepest"), ERROR_SUCCESS);
    ASSERT_EQ(store.SetDWORDValue(nullptr, 3), ERROR_SUCCESS);

    std::vector<CString> names;
    CString name;
    for (DWORD i = 0; store.EnumKey(i, name) == ERROR_SUCCESS; ++i) names.push_back(name);
    // Subkeys enumerate in creation order, not sorted.
    EXPECT_EQ(names, (std::vector<CString>{L"1", L"3", L"2", L"x"}));

    // "X" finds "x" ignoring case, and its subkeys stop a plain delete.
    EXPECT_EQ(store.DeleteSubKey(L"X"), ERROR_ACCESS_DENIED) << "a key with subkeys needs RecurseDeleteKey";
    EXPECT_EQ(store.DeleteSubKey(L"3"), ERROR_SUCCESS) << "values do not stop a delete";
    EXPECT_EQ(store.DeleteSubKey(L"3"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store.RecurseDeleteKey(L"x"), ERROR_SUCCESS);
    // The handle to a key removed under it fails instead of creating the key again.
    EXPECT_EQ(deep.SetDWORDValue(L"v", 1), ERROR_KEY_DELETED) << "a deleted key is not brought back";
    // An empty name is refused rather than deleting the key itself.
    EXPECT_EQ(store.RecurseDeleteKey(L""), ERROR_INVALID_PARAMETER);
    names.clear();
    for (DWORD i = 0; store.EnumKey(i, name) == ERROR_SUCCESS; ++i) names.push_back(name);
    EXPECT_EQ(names, (std::vector<CString>{L"1", L"2"}));

    DWORD number = 0;
    EXPECT_EQ(store.QueryDWORDValue(L"", number), ERROR_SUCCESS);
    // A null name removes the default value; a second removal finds nothing.
    EXPECT_EQ(store.DeleteValue(nullptr), ERROR_SUCCESS);
    EXPECT_EQ(store.QueryDWORDValue(L"", number), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store.DeleteValue(nullptr), ERROR_FILE_NOT_FOUND);

    CRegKey entry;
    ASSERT_EQ(entry.Open(store, L"2", KEY_READ), ERROR_SUCCESS);
    CString server;
    // The key's own value is untouched by deleting its siblings.
    EXPECT_EQ(entry.QueryStringValue(L"Server", server), ERROR_SUCCESS);
    EXPECT_EQ(server, L"2");
}
