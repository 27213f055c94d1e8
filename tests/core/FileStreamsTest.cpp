/*
 * Checks the line-end conversion of the file streams: reading turns each CR LF pair into LF, and
 * writing puts CR before every LF, both holding where a pair straddles the kBlock edge. Read
 * positions count converted characters. Failed opens leave the stream failed. The string stream
 * reports S_FALSE only on the read after the first empty one.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "core/FileStreams.h"
#include "core/StringStream.h"
#include "support/ScratchFolder.h"

namespace {

std::string ReadThrough(const std::string& path)
{
    CInputFileStream in{CString(path)};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr size_t kBlock = 16384; // the buffer's block: line ends that straddle it must survive

} // namespace

TEST(FileStreamsTest, ReadingTurnsCarriageReturnLineFeedIntoLineFeed)
{
    struct Case
    {
        std::string file;
        std::string read;
    };
    // Cases with kBlock-1 'x's put the CR last in the first block and its LF first in the next. In
    // the run of kBlock CRs, only the last one, at that edge, joins the LF.
    const Case cases[] = {
        {"a\r\nb", "a\nb"},
        {"a\rb", "a\rb"},
        {"a\r", "a\r"},
        {"\r\r\n", "\r\n"},
        {"\n\n", "\n\n"},
        {std::string("\0\xff\x1a\r\n", 5), std::string("\0\xff\x1a\n", 4)}, // other bytes pass unchanged
        {std::string(kBlock - 1, 'x') + "\r\nz", std::string(kBlock - 1, 'x') + "\nz"},
        {std::string(kBlock - 1, 'x') + "\rz", std::string(kBlock - 1, 'x') + "\rz"},
        {std::string(kBlock - 1, 'x') + "\r", std::string(kBlock - 1, 'x') + "\r"},
        {std::string(kBlock, '\r') + "\n", std::string(kBlock - 1, '\r') + "\n"},
        {"", ""},
    };
    CScratchFolder folder;
    for (const Case& c : cases)
        EXPECT_EQ(ReadThrough(folder.Write("t.html", c.file)), c.read) << c.file.substr(0, 10) << " (" << c.file.size() << ")";
}

TEST(FileStreamsTest, WritingPutsCarriageReturnBeforeEveryLineFeed)
{
    CScratchFolder folder;
    const std::string path = folder / "page.html";
    const std::string big(kBlock * 2 + 7, '\n');
    {
        COutputFileStream out{CString(path)};
        ASSERT_TRUE(out.is_open());
        out << "<p>\nline\r\n" << big;
        out.close();
        EXPECT_TRUE(out.good());
    }
    std::string expected = "<p>\r\nline\r\r\n";
    // Each LF becomes CR LF, so the CR already in "line\r\n" is kept and a second CR comes before
    // its LF.
    for (size_t i = 0; i < big.size(); ++i) expected += "\r\n";
    EXPECT_EQ(ReadBytes(path), expected);

    // Rewriting empties the file first.
    COutputFileStream(CString(path)) << "x";
    // The temporary stream is destroyed at the end of its statement, before the file is read back.
    EXPECT_EQ(ReadBytes(path), "x");
}

TEST(FileStreamsTest, PositionsCountLineEndsAsOneByteAndUngetCrossesBlocks)
{
    CScratchFolder folder;
    const std::string content = std::string(kBlock - 2, 'a') + "\r\nbc\r\nd";
    CInputFileStream in{CString(folder.Write("t.html", content))};
    std::string text(kBlock - 2, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    EXPECT_EQ(in.tellg(), std::streampos(kBlock - 2));
    EXPECT_EQ(in.get(), '\n');
    EXPECT_EQ(in.get(), 'b');
    // After the LF and 'b' the position is kBlock, not the kBlock+1 that raw bytes would give,
    // since the CR LF counts once.
    EXPECT_EQ(in.tellg(), std::streampos(kBlock));
    // These two ungets step back over 'b' in the second block and then over the LF in the first.
    ASSERT_TRUE(in.unget());
    ASSERT_TRUE(in.unget());
    EXPECT_EQ(in.get(), '\n');
    EXPECT_EQ(in.peek(), 'b');
    std::string rest;
    std::getline(in, rest, '\0');
    EXPECT_EQ(rest, "bc\nd");
    // getline stopped at the end with eofbit set, and a stream that is not good makes tellg return
    // -1.
    EXPECT_EQ(in.tellg(), std::streampos(-1)) << "a stream at its end reports -1";
}

TEST(FileStreamsTest, FailuresLeaveTheStreamFailed)
{
    CScratchFolder folder;
    CInputFileStream missing{CString(folder / "none.html")};
    EXPECT_FALSE(missing.is_open());
    EXPECT_TRUE(missing.fail());
    COutputFileStream nowhere{CString(folder / "no/folder.html")};
    EXPECT_FALSE(nowhere.is_open());
    EXPECT_TRUE(nowhere.fail());

    // Any name opens: paths are UTF-8.
    const std::string name = folder.Write("\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80.html", "ok");
    EXPECT_EQ(ReadThrough(name), "ok");
}

TEST(StringStreamTest, ReadReportsTheEndOnlyAfterRunningIntoIt)
{
    std::unique_ptr<CIStreamOnTStream> empty;
    CreateStringStream(empty);
    char buffer[16];
    std::uint32_t read = 99;
    EXPECT_EQ(empty->Read(buffer, 10, &read), S_OK);
    EXPECT_EQ(read, 0u);
    // The first read that finds no bytes still returns S_OK; only the next one reports S_FALSE.
    EXPECT_EQ(empty->Read(buffer, 10, &read), S_FALSE);
    EXPECT_EQ(read, 0u);

    std::unique_ptr<CIStreamOnTStream> page;
    CreateStringStream(page) << "0123456789";
    EXPECT_EQ(page->Read(buffer, 10, &read), S_OK);
    EXPECT_EQ(std::string(buffer, read), "0123456789");
    EXPECT_EQ(page->Read(buffer, 10, nullptr), S_OK) << "0 bytes, no place for the count";
    read = 99;
    EXPECT_EQ(page->Read(buffer, 10, &read), S_FALSE);
    EXPECT_EQ(read, 0u);
}
