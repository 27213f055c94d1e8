/*
 * Checks the picture items that CPicturesCollection::CreatePictureInfo builds for a path and a
 * rotation. The Variables test runs a table of paths and variable names against a fresh item each
 * time, after giving that item its own title and its own file_name, and compares both the success
 * flag and the value handed back. NewFileItem checks a new item's path, rotation, empty thumbnail
 * and zero creation date for a missing file, and brackets the item's creation with two clock reads
 * to check its addition date.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/DateTime.h"
#include "gallery/PicturesCollection.h"
#include "gallery/DatedFile.h"
#include "support/ScratchFolder.h"

namespace {

// Reads the local clock as a DATE; a failed conversion is a non-fatal test failure, and the
// function then returns 0.
DATE LocalNow()
{
    DATE now = 0;
    EXPECT_TRUE(SystemTimeToVariantTime(GetLocalTime(), now));
    return now;
}

} // namespace

TEST(PictureInfoTest, Variables)
{
    const CScratchFolder folder;
    // A picture last written on 2008-01-01 at 12:00 local time.
    const std::string dated = folder.Write("img01.JPG", "x");
    SetLocalWriteDate(dated, 39448.5);

    struct Case
    {
        CString path;
        const wchar_t* name;
        std::optional<CVariant> expected; // nothing: not found
    };
    // Names are matched without regard to case, a missing file still yields file_creation_time as
    // the date 0, and only an unknown name reports not found.
    const Case cases[] = {
        {CString(dated), L"file_name", CVariant(L"img01.JPG")},
        {CString(dated), L"FILE_NAME", CVariant(L"img01.JPG")},
        {CString(dated), L"file_name_base", CVariant(L"img01")},
        {CString(dated), L"file_name_extension", CVariant(L"JPG")},
        {CString(dated), L"File_Creation_Time", CVariant::FromDate(39448.5)},
        {L"pics/a.png", L"file_name", CVariant(L"a.png")},
        {L"noslash", L"file_name", CVariant(L"noslash")},
        {L"noslash", L"file_name_base", CVariant(L"noslash")},
        {L"noslash", L"file_name_extension", CVariant(L"")},
        {L"/p/a.b.c.jpg", L"file_name_base", CVariant(L"a.b.c")},
        // A backslash is an ordinary character of a file name here.
        {L"/p/a\\b.jpg", L"file_name", CVariant(L"a\\b.jpg")},
        // The extension is read after the last dot of the whole path.
        {L"/p/x.y/file", L"file_name_extension", CVariant(L"y/file")},
        {L"/p/x.y/file", L"file_name_base", CVariant(L"file")},
        {L"/missing/a.jpg", L"file_creation_time", CVariant::FromDate(0)},
        {L"/missing/a.jpg", L"unknown", std::nullopt},
        {L"/missing/a.jpg", L"Title", CVariant(L"own value")},
        {L"/missing/a.jpg", L"file_name", CVariant(L"a.jpg")},
    };
    CPicturesCollection pictures;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.path << " " << CString(c.name));
        // A new item for each case, so the variables set below never carry over from an earlier
        // case.
        auto item = pictures.CreatePictureInfo(c.path, 0);
        item->SetVariable(L"title", CVariant(L"own value"));
        // An own variable never hides the file's variables.
        item->SetVariable(L"file_name", CVariant(L"shadow"));
        // The sentinel shows that a failed lookup leaves the value alone; value_or compares
        // against the same sentinel when nothing is expected.
        CVariant out(L"untouched");
        const bool found = item->GetVariable(c.name, out);
        EXPECT_EQ(found, c.expected.has_value());
        EXPECT_EQ(out, c.expected.value_or(CVariant(L"untouched")));
    }
}

TEST(PictureInfoTest, NewFileItem)
{
    CPicturesCollection pictures;
    const DATE before = LocalNow();
    const auto item = pictures.CreatePictureInfo(L"/missing/a.jpg", 3);
    const DATE after = LocalNow();
    EXPECT_EQ(item->GetPath(), CString(L"/missing/a.jpg"));
    EXPECT_EQ(item->GetRotation(), 3);
    EXPECT_EQ(item->GetThumbnailPath(), CString());
    EXPECT_EQ(item->GetCreationDate(), 0);

    CVariant added;
    ASSERT_TRUE(item->GetVariable(L"addition_date", added));
    ASSERT_EQ(added.GetType(), VT_DATE);
    // DATE counts days, so 1/86400 is one second; the window is widened by that much on each side
    // to allow for rounding in the clock conversion.
    const double oneSecond = 1.0 / 86400;
    EXPECT_GE(added.GetDate(), before - oneSecond);
    EXPECT_LE(added.GetDate(), after + oneSecond);
    // The project writer saves it from the item's own bag.
    EXPECT_TRUE(item->GetConstVariables().GetVariable(L"addition_date", added));

    const CPictureInfo* withThumbnail = pictures.AddFileWithThumbnail(L"/missing/b.jpg", L"/thumbs/b.png", 1, false);
    EXPECT_EQ(withThumbnail->GetThumbnailPath(), CString(L"/thumbs/b.png"));
    EXPECT_EQ(withThumbnail->GetRotation(), 1);
}
