/*
 * Tests for the registry-backed settings table. A small subclass supplies a key path under the
 * current user and a two-row table, a number and a text, each with a default. It also reports that
 * it need not reopen read-only. Each test runs inside a scoped key store, and the string test
 * makes a fresh store for each case. The string test plants a value of some type before Open, then
 * checks two things: what the defaulted read returns, and what a raw query from a second instance
 * finds, which shows what Open left in the store.
 */
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "core/RegistrySettings.h"
#include "support/ScopedKeyStore.h"

namespace {

constexpr const wchar_t* kKeyPath = L"SOFTWARE\\Zelqua\\SettingsTest";

// A writable table with a string row, as the main window's settings are.
class CTestSettings : public CRegistrySettingsBase
{
public:
    const wchar_t* GetKeyPath() const override { return kKeyPath; }
    HKEY GetRootKey() const override { return HKEY_CURRENT_USER; }
    // Hands the base class the static rows and their count; std::size on the array gives 2 here,
    // so exactly the two rows below take part in Open's defaults.
    std::size_t GetValueTable(const CRegistrySettingValue*& firstRow) const override
    {
        firstRow = kRows;
        return std::size(kRows);
    }
    // Returning false leaves the key open for writing after Open, which the second test relies on
    // when it writes a value that is not in the table.
    bool ReopenReadOnly() const override { return false; }

    static constexpr CRegistrySettingValue kRows[] = {
        CRegistrySettingValue::Dword(L"Count", 10),
        CRegistrySettingValue::Text(L"ProjectFileName", L"/home/u/Documents/Orvelstrand/My Orvelstrand.gallery"),
    };
};

class RegistrySettingsTest : public ::testing::Test
{
protected:
    CScopedKeyStore m_store;
};

} // namespace

TEST_F(RegistrySettingsTest, StringRowsKeepWholeValuesAndReplaceOthers)
{
    // 3000 characters plus the prefix and suffix put the value far past the 1023 the case label
    // names, so the whole value must come back, not a prefix of it.
    const std::wstring longPath = L"/home/u/" + std::wstring(3000, L'p') + L".gallery";
    struct Case
    {
        const char* label;
        DWORD storedType; // 0: nothing stored
        std::wstring stored;
        std::wstring expected;
    };
    // The row's own default; the absent and number cases expect Open to have put exactly this text
    // in place.
    const std::wstring fallback = CTestSettings::kRows[1].defaultText;
    const Case cases[] = {
        {"absent", 0, L"", fallback},
        {"a short text", REG_SZ, L"/x.gallery", L"/x.gallery"},
        {"an empty text", REG_SZ, L"", L""},
        {"longer than 1023 characters", REG_SZ, longPath, longPath},
        {"an expandable text", REG_EXPAND_SZ, L"$HOME/x", L"$HOME/x"},
        {"a number", REG_DWORD, L"", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh store per case, so a value planted or written by one case cannot be seen by the
        // next.
        CScopedKeyStore store;
        if (c.storedType != 0) {
            CRegKey key;
            ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kKeyPath), ERROR_SUCCESS);
            if (c.storedType == REG_DWORD) {
                ASSERT_EQ(key.SetDWORDValue(L"ProjectFileName", 1), ERROR_SUCCESS);
            } else {
                ASSERT_EQ(key.SetStringValue(L"ProjectFileName", c.stored.c_str(), c.storedType), ERROR_SUCCESS);
            }
        }
        CTestSettings settings;
        settings.Open();
        EXPECT_EQ(settings.GetStringValue(L"ProjectFileName").str(), c.expected);
        // Open kept or wrote it, so a reader without defaults sees the same.
        CTestSettings again;
        again.Open();
        CString raw;
        // The lower-case name still finds the value, so value names are matched without regard to
        // case.
        EXPECT_EQ(again.QueryStringValue(L"projectfilename", raw), ERROR_SUCCESS);
        EXPECT_EQ(raw.str(), c.expected);
    }
}

TEST_F(RegistrySettingsTest, AWritableTableStaysOpenForWriting)
{
    CTestSettings settings;
    settings.Open();
    EXPECT_EQ(settings.GetDWORDValue(L"Count"), 10u);
    // A name outside the table can still be written after Open and read back as text.
    EXPECT_EQ(settings.SetStringValue(L"ProjectFileName1", L"/a.gallery"), ERROR_SUCCESS);
    EXPECT_EQ(settings.GetStringValue(L"ProjectFileName1"), L"/a.gallery");
    EXPECT_EQ(settings.GetDWORDValue(L"ProjectFileName1"), 0u) << "a text read as a number, not in the table";
    EXPECT_EQ(settings.GetDWORDValue(L"ProjectFileName"), 0u) << "a string row has no number default";
}
