// Upload items and the upload list.

#include <gtest/gtest.h>

#include <filesystem>

#include "ftpengine/UploadItem.h"
#include "support/ScratchFolder.h"

TEST(UploadItem, KeepsItsTextsAndReadsTheSize)
{
    CScratchFolder folder;
    const std::string path = folder.Write("index.html", std::string(5000, 'x'));
    const CFTPUploadItem item(CString::FromUtf8(path), L"index.html", L"1/pictures");
    EXPECT_EQ(item.GetLocalPath(), CString::FromUtf8(path));
    EXPECT_EQ(item.GetFileName(), CString(L"index.html"));
    EXPECT_EQ(item.GetRemoteFolder(), CString(L"1/pictures"));
    EXPECT_EQ(item.GetSize(), 5000u);
}

TEST(UploadItem, MissingFileHasSizeZero)
{
    CScratchFolder folder;
    const CFTPUploadItem item(CString::FromUtf8(folder / "gone.jpg"), L"gone.jpg", L"");
    EXPECT_EQ(item.GetSize(), 0u);
    EXPECT_EQ(item.GetFileName(), CString(L"gone.jpg"));
    EXPECT_TRUE(item.GetRemoteFolder().IsEmpty());
}

TEST(UploadItem, SizeIsTheLow32Bits)
{
    CScratchFolder folder;
    const std::string path = folder.Write("big.bin", "");
    std::error_code error;
    // Sparse, so it costs no disk space where the file system allows it.
    std::filesystem::resize_file(path, (std::uintmax_t(1) << 32) + 7, error);
    if (error) GTEST_SKIP() << "no 4 GiB file here: " << error.message();
    EXPECT_EQ(CFTPUploadItem(CString::FromUtf8(path), L"big.bin", L"").GetSize(), 7u);
}

TEST(UploadList, KeysAreCaseSensitiveInUtf16Order)
{
    CFTPUploadList list;
    // U+1F600 is a surrogate pair in UTF-16 and sorts before U+FF21 there,
    // although its code point is larger.
    for (const wchar_t* path : {L"/s/\xFF21.jpg", L"/s/b.jpg", L"/s/B.jpg", L"/s/\U0001F600.jpg"})
        list.emplace(path, CFTPUploadItem(path, L"x", L""));
    std::vector<CString> keys;
    for (const auto& [key, item] : list) keys.push_back(key);
    const std::vector<CString> expected = {L"/s/B.jpg", L"/s/b.jpg", L"/s/\U0001F600.jpg", L"/s/\xFF21.jpg"};
    EXPECT_EQ(keys, expected);
}
