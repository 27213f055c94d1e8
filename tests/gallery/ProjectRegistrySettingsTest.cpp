/*
 * Tests the registry-backed project settings against a key store owned by each test. They check
 * that Open writes the table default over a missing or wrongly typed value but keeps a DWORD
 * already stored. They check that names outside the table give zero or empty defaults, and that
 * after Open the key is read-only and read afresh at every call. They also check that the
 * process-wide accessor tries again to open a key that could not be opened the first time.
 */
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "gallery/ProjectRegistrySettings.h"
#include "platform/RegKey.h"
#include "support/ScopedKeyStore.h"

namespace {

constexpr const wchar_t* kKeyPath = L"SOFTWARE\\Zelqua\\Orvelstrand";

class ProjectRegistrySettingsTest : public ::testing::Test
{
protected:
    CScopedKeyStore m_store;
};

} // namespace

TEST_F(ProjectRegistrySettingsTest, OpenWritesMissingAndMistypedValues)
{
    struct Case
    {
        const char* label;
        std::function<void(CRegKey&)> before; // run on the key before Open; null: no key at all
        DWORD expected;
    };
    // Only a DWORD stored under the name, matched in any letter case, survives Open; each other
    // case expects the table default of 10 to be written.
    const Case cases[] = {
        {"first run without the key", nullptr, 10},
        {"key without the value", [](CRegKey&) {}, 10},
        {"stored as text", [](CRegKey& k) { k.SetStringValue(L"RecentFoldersCount", L"3"); }, 10},
        {"stored as binary", [](CRegKey& k) { k.SetBinaryValue(L"RecentFoldersCount", "\3\0\0\0", 4); }, 10},
        {"set by the user to 3", [](CRegKey& k) { k.SetDWORDValue(L"RecentFoldersCount", 3); }, 3},
        {"set to 0", [](CRegKey& k) { k.SetDWORDValue(L"RecentFoldersCount", 0); }, 0},
        {"name in other case", [](CRegKey& k) { k.SetDWORDValue(L"recentfolderscount", 4); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh store for each case, so a value written by one case cannot leak into the next.
        CScopedKeyStore store;
        if (c.before) {
            CRegKey key;
            // The key is made with different capitalisation than kKeyPath, so the case relies on
            // key names matching regardless of case.
            ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"Software\\Zelqua\\Orvelstrand"), ERROR_SUCCESS);
            c.before(key);
        }
        CProjectRegistrySettings settings;
        EXPECT_FALSE(settings.IsOpen());
        settings.Open();
        ASSERT_TRUE(settings.IsOpen());
        EXPECT_EQ(settings.GetDWORDValue(L"RecentFoldersCount"), c.expected);

        // What Open left in the store, as another reader sees it.
        CRegKey key;
        ASSERT_EQ(key.Open(HKEY_CURRENT_USER, kKeyPath, KEY_READ), ERROR_SUCCESS);
        // The sentinel differs from every expected value, so a query that fails and leaves it
        // untouched cannot pass by accident.
        DWORD stored = 12345;
        EXPECT_EQ(key.QueryDWORDValue(L"RecentFoldersCount", stored), ERROR_SUCCESS);
        EXPECT_EQ(stored, c.expected);
    }
}

TEST_F(ProjectRegistrySettingsTest, NamesOutsideTheTable)
{
    CProjectRegistrySettings settings;
    settings.Open();
    EXPECT_EQ(settings.GetDWORDValue(L"NoSuchValue"), 0u);
    EXPECT_EQ(settings.GetStringValue(L"NoSuchValue"), L"");
    // The string default comes only from string rows; a number row yields the empty string even
    // though the name is known.
    EXPECT_EQ(settings.GetStringValue(L"RecentFoldersCount"), L"") << "a number row gives no string default";

    const CRegistrySettingValue* row = settings.FindValue(L"recentfolderscount");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, CRegistrySettingValue::Number);
    EXPECT_EQ(row->defaultNumber, 10u);
    // Lookup by the row's own name returns the very same row, not a copy.
    EXPECT_EQ(settings.FindValue(row->name), row);
    EXPECT_EQ(settings.FindValue(L"RecentFolders"), nullptr);
    EXPECT_EQ(settings.FindValue(nullptr), nullptr);
}

TEST_F(ProjectRegistrySettingsTest, TheKeyIsReopenedReadOnlyAndReadAtEveryCall)
{
    CProjectRegistrySettings settings;
    settings.Open();
    // Open leaves the key read-only, so writes through the settings object are refused.
    EXPECT_EQ(settings.SetDWORDValue(L"RecentFoldersCount", 5), ERROR_ACCESS_DENIED);

    // Changes by the user (another program) show at the next read; a value
    // removed reads as its default until the next Open writes it back.
    CRegKey user;
    ASSERT_EQ(user.Open(HKEY_CURRENT_USER, kKeyPath), ERROR_SUCCESS);
    ASSERT_EQ(user.SetDWORDValue(L"RecentFoldersCount", 6), ERROR_SUCCESS);
    EXPECT_EQ(settings.GetDWORDValue(L"RecentFoldersCount"), 6u);
    ASSERT_EQ(user.DeleteValue(L"RecentFoldersCount"), ERROR_SUCCESS);
    // A deleted value reads as its default of 10, but the read does not write it back, as the
    // following query shows.
    EXPECT_EQ(settings.GetDWORDValue(L"RecentFoldersCount"), 10u);
    DWORD stored = 0;
    EXPECT_EQ(user.QueryDWORDValue(L"RecentFoldersCount", stored), ERROR_FILE_NOT_FOUND);
    settings.Open();
    EXPECT_EQ(user.QueryDWORDValue(L"RecentFoldersCount", stored), ERROR_SUCCESS);
    EXPECT_EQ(stored, 10u);
}

// The one test that builds the process-wide object: its key stays on this
// test's store for the rest of the process.
TEST_F(ProjectRegistrySettingsTest, AKeyThatCannotBeOpenedGivesTheDefaultsAndIsTriedAgain)
{
    // The store's folder cannot be made: a file stands where it should be.
    const std::string blocker = m_store.Folder() + "/blocker";
    // A file named blocker makes the store path below it impossible to create, so the first open
    // must fail.
    std::ofstream(blocker) << "x";
    m_store.Environment().Set("ORVELSTRAND_USER_STORE", (blocker + "/registry.xml").c_str());

    CProjectRegistrySettings& settings = GetProjectRegistrySettings();
    EXPECT_FALSE(settings.IsOpen());
    EXPECT_EQ(settings.GetDWORDValue(L"RecentFoldersCount"), 10u);

    std::filesystem::remove(blocker);
    // The accessor retries the open once the blocker is gone, returning the same object, which
    // writes the default as Open does.
    EXPECT_TRUE(GetProjectRegistrySettings().IsOpen()) << "the accessor opens the key when it is not open";
    EXPECT_EQ(&GetProjectRegistrySettings(), &settings);
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, kKeyPath, KEY_READ), ERROR_SUCCESS);
    DWORD stored = 0;
    EXPECT_EQ(key.QueryDWORDValue(L"RecentFoldersCount", stored), ERROR_SUCCESS);
    EXPECT_EQ(stored, 10u);
}
