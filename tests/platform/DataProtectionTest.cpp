// Sealing secrets with the per-user and machine-wide keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "core/Exceptions.h"
#include "platform/DataProtection.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"

namespace {

// Twelve bytes, half of them zero, so the round trip covers zero bytes inside the data.
const std::vector<std::uint8_t> kSecret = {'s', 0, 'e', 0, 'c', 0, 'r', 0, 'e', 0, 't', 0};

class DataProtection : public testing::Test
{
protected:
    // Each test gets its own key store; the key paths checked below lie under its Folder().
    CScopedKeyStore m_keys;
};

} // namespace

TEST_F(DataProtection, BlobsOpenWithTheirOwnScopeOnly)
{
    const auto user = ProtectData(kSecret, EProtectionScope::CurrentUser);
    const auto machine = ProtectData(kSecret, EProtectionScope::LocalMachine);
    EXPECT_EQ(GetProtectionKeyPath(EProtectionScope::CurrentUser), m_keys.Folder() + "/config/orvelstrand/secret.key");
    EXPECT_EQ(GetProtectionKeyPath(EProtectionScope::LocalMachine), m_keys.Folder() + "/machine/secret.key");

    std::vector<std::uint8_t> plain;
    ASSERT_TRUE(UnprotectData(user, EProtectionScope::CurrentUser, plain));
    EXPECT_EQ(plain, kSecret);
    ASSERT_TRUE(UnprotectData(machine, EProtectionScope::LocalMachine, plain));
    EXPECT_EQ(plain, kSecret);
    // A blob sealed for the current user does not open with the machine key, and the failed call
    // leaves plain empty although it held the secret before.
    EXPECT_FALSE(UnprotectData(user, EProtectionScope::LocalMachine, plain));
    EXPECT_TRUE(plain.empty());

    // A fresh nonce each time: equal secrets do not give equal blobs.
    EXPECT_NE(ProtectData(kSecret, EProtectionScope::CurrentUser), user);
    // The empty secret seals and opens too.
    ASSERT_TRUE(UnprotectData(ProtectData({}, EProtectionScope::CurrentUser), EProtectionScope::CurrentUser, plain));
    EXPECT_TRUE(plain.empty());
}

TEST_F(DataProtection, OpeningNeverMakesAKey)
{
    std::vector<std::uint8_t> plain;
    // Sixty bytes of ones are no valid blob; opening fails and must not create the user key as a
    // side effect.
    EXPECT_FALSE(UnprotectData(std::vector<std::uint8_t>(60, 1), EProtectionScope::CurrentUser, plain));
    EXPECT_FALSE(std::filesystem::exists(GetProtectionKeyPath(EProtectionScope::CurrentUser)));
}

TEST_F(DataProtection, AKeyThatExistsIsNeverReplaced)
{
    const std::string keyFile = GetProtectionKeyPath(EProtectionScope::CurrentUser);
    ProtectData(kSecret, EProtectionScope::CurrentUser);
    const std::string key = ReadBytes(keyFile);
    // The first ProtectData creates a 32-byte key; the second must reuse it byte for byte.
    ASSERT_EQ(key.size(), 32u);
    ProtectData(kSecret, EProtectionScope::CurrentUser);
    EXPECT_EQ(ReadBytes(keyFile), key);
    // No temporary files are left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(keyFile).parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(DataProtection, OnlyARegularFileOfThirtyTwoBytesIsAKey)
{
    const std::string keyFile = GetProtectionKeyPath(EProtectionScope::CurrentUser);
    CScratchFolder elsewhere;
    // The planted file has the right size, so in the link case only its being a link makes it
    // unfit.
    const std::string planted = elsewhere.Write("planted.key", std::string(32, 'p'));
    struct Case
    {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"too short", [&] { std::ofstream(keyFile, std::ios::binary) << std::string(31, 'k'); }},
        {"a symbolic link", [&] { std::filesystem::create_symlink(planted, keyFile); }},
        {"a folder", [&] { std::filesystem::create_directory(keyFile); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Nothing in this test has made the key's folder yet; create_directories does nothing when
        // it already exists.
        std::filesystem::create_directories(std::filesystem::path(keyFile).parent_path());
        c.make();
        EXPECT_THROW(ProtectData(kSecret, EProtectionScope::CurrentUser), CWin32Exception);
        // Removing the bad key lets each case start with no key file.
        std::filesystem::remove(keyFile);
    }
}
