// Connection settings and the stored connections in a temporary key store.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "ftpengine/FTPDestination.h"
#include "platform/DataProtection.h"
#include "platform/RegKey.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"

namespace {

// Each entry is a subkey of this path named by its decimal number. It sits under the user's or the
// machine's root according to the number's range.
const CString kEntries = kFTPDestinationsKeyPath;

// Returns the permission, setuid, setgid and sticky bits. A failed stat fails the check and yields
// 0 from the zeroed struct.
mode_t ModeOf(const std::string& path)
{
    struct stat st = {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

std::vector<int> Ids(const std::vector<CFTPDestination>& entries)
{
    std::vector<int> ids;
    for (const CFTPDestination& entry : entries) ids.push_back(entry.GetId());
    return ids;
}

// Numbers from kFirstMachineWideDestinationId up live under the machine root, lower ones under the
// user's; in these tests the first machine-wide number handed out is 65536. A failed open is
// recorded as a failure, but the unopened key is still returned.
CRegKey OpenEntry(int id, REGSAM access = KEY_READ | KEY_WRITE)
{
    CRegKey key;
    const HKEY root = id >= kFirstMachineWideDestinationId ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    EXPECT_EQ(key.Open(root, kEntries + L"\\" + CString(std::to_wstring(id)), access), ERROR_SUCCESS) << id;
    return key;
}

// m_keys is declared before m_destinations, so the temporary key store is set up before the
// destination store and destroyed after it.
class DestinationStore : public testing::Test
{
protected:
    // A new entry of the chosen store, saved with these values.
    CFTPDestination Add(bool machineWide, const CString& name, const CString& password = L"pw")
    {
        // CreateNew hands out the number at once; Save is what writes the values, and a failed
        // Save is reported with the entry's name.
        CFTPDestination entry = m_destinations.CreateNew(machineWide);
        entry.SetDisplayName(name);
        entry.SetServer(L"ftp.example.org");
        entry.SetUserName(L"joe");
        entry.SetPassword(password);
        entry.SetDirectory(L"/htdocs/");
        entry.SetPort(2121);
        EXPECT_TRUE(entry.Save()) << name;
        return entry;
    }

    CScopedKeyStore m_keys;
    CFTPDestinationStore m_destinations;
};

} // namespace

// SetDirectory removes every trailing slash, however many, and nothing else: "/" becomes empty and
// inner slashes stay.
TEST(ConnectionSettings, DirectoryLosesItsTrailingSlashes)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"/a/b/", L"/a/b"}, {L"pub//", L"pub"}, {L"/", L""}, {L"", L""}, {L"a/b", L"a/b"}};
    for (const auto& [in, out] : cases)
    {
        CFTPConnectionSettings settings;
        settings.SetDirectory(in);
        EXPECT_EQ(settings.GetDirectory(), CString(out)) << in;
    }
}

TEST(ConnectionSettings, URLNamesThePortUnlessItIs21)
{
    struct Case
    {
        std::uint16_t port;
        const wchar_t* directory;
        const wchar_t* url;
    };
    const Case cases[] = {
        {21, L"pub", L"ftp://host/pub"},
        {2121, L"pub", L"ftp://host:2121/pub"},
        {21, L"/pub", L"ftp://host//pub"},
        {0, L"", L"ftp://host:0/"},
    };
    for (const Case& c : cases)
    {
        CFTPConnectionSettings settings;
        EXPECT_EQ(settings.GetPort(), 21);
        settings.SetServer(L"host");
        settings.SetPort(c.port);
        settings.SetDirectory(c.directory);
        EXPECT_EQ(settings.GetURL(), CString(c.url));
    }
}

TEST_F(DestinationStore, NumbersAreHandedOutInTurnAndGapsReused)
{
    // Each step: create (in the store for all users when machineWide) or
    // delete, and the number the step gives or removes.
    struct Step
    {
        enum { Create, Delete } action;
        bool machineWide;
        int id;
    };
    const Step steps[] = {
        {Step::Create, false, 1},     {Step::Create, false, 2},     {Step::Create, false, 3},
        {Step::Delete, false, 2},     {Step::Create, false, 2},     {Step::Create, true, 65536},
        {Step::Create, true, 65537},  {Step::Delete, true, 65536},  {Step::Create, true, 65536},
    };
    // Trace: user entries take 1, 2 and 3, and deleting 2 leaves a gap that the next user entry
    // fills before 4 is used. Machine-wide numbers count separately from 65536; deleting 65536
    // lets it be handed out again while 65537 stays.
    for (const Step& step : steps)
    {
        if (step.action == Step::Create)
            EXPECT_EQ(Add(step.machineWide, L"n").GetId(), step.id);
        else
            EXPECT_TRUE(m_destinations.Delete(step.id)) << step.id;
    }
    // The store lists in its own order: 2 came back after 3.
    EXPECT_EQ(Ids(m_destinations.Enumerate()), (std::vector<int>{1, 3, 2, 65537, 65536}));
    // Deleting a number that has no entry returns false.
    EXPECT_FALSE(m_destinations.Delete(7));
}

TEST_F(DestinationStore, EntriesLoadBackWhole)
{
    for (const bool machineWide : {false, true})
    {
        // Accented letters and a character outside the Basic Multilingual Plane check that name
        // and password survive the store. The directory was saved as "/htdocs/" and loads without
        // its slash.
        const CFTPDestination saved = Add(machineWide, L"Home \x00e9t\x00e9 \U0001F600", L"p\x00e4ss \U0001F511");
        const CFTPDestination loaded = m_destinations.Load(saved.GetId());
        EXPECT_EQ(loaded.GetId(), saved.GetId());
        EXPECT_EQ(loaded.IsMachineWide(), machineWide);
        EXPECT_EQ(loaded.GetDisplayName(), saved.GetDisplayName());
        EXPECT_EQ(loaded.GetServer(), CString(L"ftp.example.org"));
        EXPECT_EQ(loaded.GetUserName(), CString(L"joe"));
        EXPECT_EQ(loaded.GetPassword(), CString(L"p\x00e4ss \U0001F511"));
        EXPECT_EQ(loaded.GetDirectory(), CString(L"/htdocs"));
        EXPECT_EQ(loaded.GetPort(), 2121);
    }
}

TEST_F(DestinationStore, LoadOfAnUnknownNumberCreatesNothing)
{
    // Unknown numbers, kNoDestinationId among them, load as a default entry that keeps the asked
    // number, with port 21 and empty strings.
    for (const int id : {5, 65540, kNoDestinationId})
    {
        const CFTPDestination entry = m_destinations.Load(id);
        EXPECT_EQ(entry.GetId(), id);
        EXPECT_TRUE(entry.GetDisplayName().IsEmpty() && entry.GetServer().IsEmpty() && entry.GetPassword().IsEmpty());
        EXPECT_EQ(entry.GetPort(), 21);
    }
    EXPECT_TRUE(m_destinations.Enumerate().empty());
    // Neither a load nor an enumeration writes a store file when nothing was saved.
    EXPECT_FALSE(std::filesystem::exists(m_keys.UserFile()));
    EXPECT_FALSE(std::filesystem::exists(m_keys.MachineFile()));
}

TEST_F(DestinationStore, MissingOrUnreadableValuesKeepTheirDefaults)
{
    Add(false, L"first");
    CRegKey key = OpenEntry(1);
    // A missing Port and a Server stored as a DWORD instead of a string both leave their defaults,
    // while the display name still loads.
    ASSERT_EQ(key.DeleteValue(L"Port"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue(L"Server", 7), ERROR_SUCCESS);
    const CFTPDestination entry = m_destinations.Load(1);
    EXPECT_EQ(entry.GetPort(), 21);
    EXPECT_TRUE(entry.GetServer().IsEmpty());
    EXPECT_EQ(entry.GetDisplayName(), CString(L"first"));

    // Only the low 16 bits of a stored port count.
    ASSERT_EQ(key.SetDWORDValue(L"Port", 0x10000 + 990), ERROR_SUCCESS);
    // 0x10000 + 990 is 66526; its low 16 bits are 990.
    EXPECT_EQ(m_destinations.Load(1).GetPort(), 990);
}

TEST_F(DestinationStore, AnEmptyPasswordKeepsTheStoredOne)
{
    CFTPDestination entry = Add(false, L"first", L"old");
    // Saving with an empty password leaves the stored one in place, while the other values, such
    // as the server here, are written.
    entry.SetPassword(L"");
    entry.SetServer(L"other.example.org");
    ASSERT_TRUE(entry.Save());
    EXPECT_EQ(m_destinations.Load(1).GetPassword(), CString(L"old"));
    EXPECT_EQ(m_destinations.Load(1).GetServer(), CString(L"other.example.org"));

    entry.SetPassword(L"new");
    ASSERT_TRUE(entry.Save());
    EXPECT_EQ(m_destinations.Load(1).GetPassword(), CString(L"new"));
}

TEST_F(DestinationStore, APasswordThatDoesNotOpenReadsAsEmpty)
{
    // The current user's key file, which the third case replaces.
    const std::string keyFile = GetProtectionKeyPath(EProtectionScope::CurrentUser);
    struct Case
    {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
    };
    const Case cases[] = {
        {"a changed byte", [](std::vector<std::uint8_t>& blob) { blob[blob.size() / 2] ^= 1; }},
        {"cut short", [](std::vector<std::uint8_t>& blob) { blob.resize(20); }},
        {"sealed with another key",
         [&](std::vector<std::uint8_t>&) { std::ofstream(keyFile, std::ios::binary) << std::string(32, 'k'); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removing the key file keeps a key written by an earlier round from being in place when
        // Add saves.
        std::filesystem::remove(keyFile);
        const int id = Add(false, L"first", L"secret").GetId();
        CRegKey key = OpenEntry(id);
        std::vector<std::uint8_t> blob;
        ASSERT_EQ(key.QueryBinaryValue(L"Password", blob), ERROR_SUCCESS);
        // The change hits the stored blob in one of three ways: one flipped bit in the middle, the
        // blob cut to 20 bytes, or a new 32-byte key file written while the blob stays as it was.
        c.change(blob);
        ASSERT_EQ(key.SetBinaryValue(L"Password", blob.data(), blob.size()), ERROR_SUCCESS);
        const CFTPDestination entry = m_destinations.Load(id);
        // A password that does not open reads as empty, and the rest of the entry still loads.
        EXPECT_TRUE(entry.GetPassword().IsEmpty());
        EXPECT_EQ(entry.GetDisplayName(), CString(L"first"));
        // Deleting the entry leaves the user store empty for the next round's Add.
        ASSERT_TRUE(m_destinations.Delete(id));
    }
}

TEST_F(DestinationStore, APlainStringPasswordIsStillRead)
{
    Add(false, L"old style");
    CRegKey key = OpenEntry(1);
    // A password stored as a plain string is read as it is.
    ASSERT_EQ(key.SetStringValue(L"Password", L"plain"), ERROR_SUCCESS);
    CFTPDestination entry = m_destinations.Load(1);
    EXPECT_EQ(entry.GetPassword(), CString(L"plain"));
    // The next save seals it.
    ASSERT_TRUE(entry.Save());
    std::vector<std::uint8_t> blob;
    // After the save, the same value reads as binary data.
    EXPECT_EQ(OpenEntry(1).QueryBinaryValue(L"Password", blob), ERROR_SUCCESS);
}

TEST_F(DestinationStore, TheDefaultMarkGoesWithItsEntry)
{
    Add(false, L"first");
    Add(false, L"second");
    // No default is marked until the store key's unnamed value is set; 0 means none.
    EXPECT_EQ(m_destinations.GetDefaultId(), 0);
    CRegKey store;
    ASSERT_EQ(store.Open(HKEY_CURRENT_USER, kEntries), ERROR_SUCCESS);
    // The mark is the unnamed DWORD value of the user store key, here naming entry 2.
    ASSERT_EQ(store.SetDWORDValue(nullptr, 2), ERROR_SUCCESS);
    EXPECT_EQ(m_destinations.GetDefaultId(), 2);
    ASSERT_TRUE(m_destinations.Delete(1));
    // Deleting another entry keeps the mark; deleting the marked entry clears it to 0.
    EXPECT_EQ(m_destinations.GetDefaultId(), 2);
    ASSERT_TRUE(m_destinations.Delete(2));
    EXPECT_EQ(m_destinations.GetDefaultId(), 0);
}

TEST_F(DestinationStore, OnlyEntryNumbersOfTheirStoreAreListed)
{
    Add(false, L"one");
    Add(true, L"all");
    // Subkeys that are not a plain number in their store's own range are skipped. That covers 0,
    // x7, a leading zero, a negative, 70000 among the user's entries and 5 among the machine's.
    for (const auto& [root, name] : {std::pair{HKEY_CURRENT_USER, L"0"}, {HKEY_CURRENT_USER, L"x7"},
                                     {HKEY_CURRENT_USER, L"007"}, {HKEY_CURRENT_USER, L"-3"},
                                     {HKEY_CURRENT_USER, L"70000"}, {HKEY_LOCAL_MACHINE, L"5"}})
    {
        CRegKey key;
        ASSERT_EQ(key.Create(root, kEntries + L"\\" + name), ERROR_SUCCESS);
    }
    EXPECT_EQ(Ids(m_destinations.Enumerate()), (std::vector<int>{1, 65536}));
}

TEST_F(DestinationStore, NoPasswordInTheClearAndPrivateFiles)
{
    Add(false, L"mine", L"Hunter2-user");
    Add(true, L"ours", L"Hunter2-all");
    for (const std::string& file : {m_keys.UserFile(), m_keys.MachineFile()})
    {
        // The raw bytes of each store file are searched for each listed string; finding any one
        // fails the check.
        const std::string bytes = ReadBytes(file);
        for (const char* secret : {"Hunter2", "48756e74657232", "480075006e007400650072003200"})
            EXPECT_EQ(bytes.find(secret), std::string::npos) << file << " holds " << secret;
    }
    // The user's store file and the user's key file are open to their owner only.
    EXPECT_EQ(ModeOf(m_keys.UserFile()), 0600u);
    EXPECT_EQ(ModeOf(GetProtectionKeyPath(EProtectionScope::CurrentUser)), 0600u);
    // Every user of the computer opens the entries for all users.
    EXPECT_EQ(ModeOf(GetProtectionKeyPath(EProtectionScope::LocalMachine)), 0644u);
}

TEST_F(DestinationStore, AStoreForAllUsersThatCannotBeWrittenReportsIt)
{
    // A file where the store's folder must be: not even root can write there.
    CScratchFolder folder;
    // The blocker is a regular file, so no folder can be made beneath it.
    const std::string blocker = folder.Write("blocker", "");
    m_keys.Environment().Set("ORVELSTRAND_MACHINE_STORE", (blocker + "/registry.xml").c_str());

    CFTPDestination entry = m_destinations.CreateNew(true);
    // CreateNew still hands out the first machine-wide number; only Save reports the failure.
    EXPECT_EQ(entry.GetId(), 65536);
    entry.SetServer(L"ftp.example.org");
    entry.SetPassword(L"pw");
    EXPECT_FALSE(entry.Save());
    // The user's own store still works.
    EXPECT_TRUE(Add(false, L"mine").Save());
}

TEST_F(DestinationStore, AStoreThatCannotBeWrittenNeverHandsOutAnExistingEntry)
{
    // Permission bits do not stop root, so the folder could not be made read-only for it.
    if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    Add(true, L"all");
    const std::string folder = std::filesystem::path(m_keys.MachineFile()).parent_path();
    // 0555 takes away write access to the machine store's folder after one entry was saved there.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    CFTPDestination entry = m_destinations.CreateNew(true);
    // The new entry gets 65537, not the saved 65536, and its failed save leaves 65536 as it was.
    EXPECT_EQ(entry.GetId(), 65537);
    entry.SetDisplayName(L"overwritten?");
    EXPECT_FALSE(entry.Save());
    EXPECT_EQ(m_destinations.Load(65536).GetDisplayName(), CString(L"all"));
    // Gives the owner write access back.
    chmod(folder.c_str(), 0755);
}
