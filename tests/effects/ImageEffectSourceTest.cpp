/*
 * Tests the picture holder that effects work on and that writes the result. The file format comes
 * from the target's extension, and saving onto the source's own file writes nothing. Read and
 * write failures come out as exceptions that name the right file and give a reason. A source given
 * a path fails neither when constructed nor when effects are applied; an unreadable picture is
 * reported only when Save runs.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include <filesystem>

#include "core/Exceptions.h"
#include "effects/ImageEffectSource.h"
#include "effects/ImageTransform.h"
#include "support/TestPictures.h"

using namespace testpictures;

namespace {


// Every quantisation value of a JPEG file: all 1 at quality 100.
std::vector<int> QuantisationValues(const std::string& jpeg)
{
    std::vector<int> values;
    // Walks every FF DB marker. The two bytes after the marker are the big-endian segment length,
    // which counts those two bytes but not the marker, so the segment's tables end at at + 2 +
    // length.
    for (size_t at = jpeg.find("\xFF\xDB"); at != std::string::npos; at = jpeg.find("\xFF\xDB", at + 2))
    {
        const size_t length = (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
        // Each table is one precision-and-id byte followed by 64 one-byte values, 65 bytes in all,
        // so i starts at 1 to skip that first byte.
        for (size_t table = at + 4; table < at + 2 + length; table += 65)
            for (size_t i = 1; i <= 64; ++i) values.push_back(static_cast<unsigned char>(jpeg[table + i]));
    }
    return values;
}

} // namespace

TEST(ImageEffectSource, SavesPngOrJpegByTheExtension)
{
    CScratchFolder folder;
    const CImageEffectSource source(std::make_unique<CPicture>(CPicture::NewBitmap(30, 20, 0xFF336699)));
    // GIF and BMP are written as PNG, while PCX and a name with no extension are written as JPEG,
    // whatever the case of the extension.
    const struct
    {
        const char* name;
        const char* magic;
    } cases[] = {{"x.JPG", "\xFF\xD8\xFF"}, {"x.jpg", "\xFF\xD8\xFF"}, {"x.PNG", "\x89PNG"}, {"x.gif", "\x89PNG"},
                 {"x.Bmp", "\x89PNG"},      {"x.pcx", "\xFF\xD8\xFF"}, {"noext", "\xFF\xD8\xFF"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        source.Save(Wide(folder / c.name));
        EXPECT_EQ(ReadBytes(folder / c.name).substr(0, std::string(c.magic).size()), c.magic);
        // Reads back the middle pixel of the 30x20 picture and allows a small difference for
        // JPEG's loss on a flat colour.
        EXPECT_TRUE(ColorNear(CPicture::Load(Wide(folder / c.name)), 15, 10, 0xFF336699, 2));
    }
    const std::vector<int> quantisation = QuantisationValues(ReadBytes(folder / "x.JPG"));
    ASSERT_FALSE(quantisation.empty());
    // Counting the ones and comparing the count with the total shows that no table entry differs
    // from 1.
    EXPECT_EQ(std::count(quantisation.begin(), quantisation.end(), 1), static_cast<long>(quantisation.size()));
}

TEST(ImageEffectSource, NeverOverwritesItsOwnFile)
{
    CScratchFolder folder;
    SaveAs(Solid(40, 30, {10, 20, 30}), folder / "Photo.png", "png");
    const std::string original = ReadBytes(folder / "Photo.png");
    CImageEffectSource source(Wide(folder / "Photo.png"));
    CImageEffectResize(20, 20, false, false).Apply(source);
    // Both saves target the source's own file, the second differing only in case, and neither may
    // write anything. The bytes stay as they were read, and no second file appears even on a
    // case-sensitive file system.
    source.Save(Wide(folder / "Photo.png"));
    source.Save(Wide(folder / "PHOTO.PNG"));
    EXPECT_EQ(ReadBytes(folder / "Photo.png"), original);
    EXPECT_EQ(FileNames(folder.Path()), std::vector<std::string>{"Photo.png"});
}

TEST(ImageEffectSource, BlankSourceIsTransparentWhite)
{
    CScratchFolder folder;
    CImageEffectSource(200, 100).Save(Wide(folder / "blank.png"));
    const CPicture blank = CPicture::Load(Wide(folder / "blank.png"));
    EXPECT_EQ(blank.GetWidth(), 200);
    EXPECT_EQ(blank.GetHeight(), 100);
    EXPECT_EQ(RgbaPixels(blank).Ink(0x00FFFFFF), CPictureRect{});
}

TEST(ImageEffectSource, AnUndecodablePictureFailsWhenSaved)
{
    CScratchFolder folder;
    folder.Write("notes.jpg", "This is a text file, not a picture.\n");
    CImageEffectCompound chain;
    chain.Add(std::make_unique<CImageEffectRename>());
    chain.Add(std::make_unique<CImageEffectResize>(800, 600, true, false));
    // Naming reads no file, so the text file still gets a name: the rename leaves "notes" as it is
    // and the resize adds "800600".
    const CString result = chain.GetResultFileName(Wide(folder / "notes.jpg"));
    EXPECT_EQ(result, Wide(folder / "notes800600.jpg"));

    // Constructed without a path, this source is unrelated to the text file. Apply does not throw,
    // and the failure shows up only at Save.
    CImageEffectSource source;
    chain.Apply(source);
    try
    {
        source.Save(result);
        FAIL() << "no exception";
    }
    catch (const CUnexpectedException& e)
    {
        EXPECT_EQ(CString(e.GetWhy()), CString(L"Could not save image to '") + result + L"'.");
        // Only the first 25 characters are compared, exactly the length of this sentence, so any
        // text that follows in GetWhat is not checked.
        EXPECT_EQ(CString(e.GetWhat()).Left(25), CString(L"Unexpected error occured."));
        EXPECT_EQ(CString(e.GetTodo()), CString(L"Please send detailed information to customer support service."));
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "notes800600.jpg"));
}

// A source that cannot be read fails its save naming the source picture,
// not the file to be made, with the reason: the system's, the library's,
// or that it is no picture at all.
TEST(ImageEffectSource, APictureThatCannotBeReadIsNamedWithItsReason)
{
    CScratchFolder folder;
    folder.Write("notes.jpg", "This is a text file, not a picture.\n");
    // A JPEG's first bytes, then nothing the decoder can use.
    folder.Write("broken.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(200, '\x11'));
    // A GIF's header with no frame.
    folder.Write("empty.gif", std::string("GIF89a\x10\0\x10\0", 10) + std::string(50, '\x33'));
    const struct
    {
        const char* file;
        const wchar_t* why; // null: the library's text, whatever it says
    } cases[] = {
        {"notes.jpg", L"It is not a JPEG, PNG, GIF, BMP or PCX picture."},
        {"missing.jpg", L"No such file or directory"},
        {"broken.jpg", nullptr},
        {"empty.gif", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const CString sourcePath = Wide(folder / c.file);
        CImageEffectCompound chain;
        chain.Add(std::make_unique<CImageEffectResize>(80, 60, true, false));
        // Reading is deferred: neither constructing with a missing or broken file nor applying the
        // resize throws.
        CImageEffectSource source(sourcePath);
        chain.Apply(source);
        const CString result = Wide(folder / "out.jpg");
        try
        {
            source.Save(result);
            FAIL() << "no exception";
        }
        catch (const CFileException& e)
        {
            EXPECT_EQ(CString(e.GetWhat()), L"Could not read the picture " + sourcePath + L".");
            if (c.why)
            {
                EXPECT_EQ(CString(e.GetWhy()), CString(c.why));
            }
            // In the cases with no fixed text, the reason must still be present and must not
            // mention the output file, because the failure belongs to the source.
            EXPECT_NE(CString(e.GetWhy()), CString());
            EXPECT_EQ(CString(e.GetWhy()).Find(L"out.jpg"), -1);
            EXPECT_NE(CString(e.GetTodo()), CString());
            EXPECT_EQ(e.GetFileName(), sourcePath);
        }
        EXPECT_FALSE(std::filesystem::exists(folder / "out.jpg"));
    }
}

TEST(ImageEffectSource, AFailedSaveTellsTheSystemsReason)
{
    CScratchFolder folder;
    // A regular file used as a folder in the target path makes the system refuse with ENOTDIR.
    folder.Write("file", "in the way of a folder");
    CImageEffectSource source(10, 10);
    const CString result = Wide(folder / "file/picture.jpg");
    try
    {
        source.Save(result);
        FAIL() << "no exception";
    }
    catch (const CFileException& e)
    {
        // The system's refusal, no internal failure: with its number, by
        // which the site's writer tells a full disk.
        EXPECT_EQ(CString(e.GetWhat()), CString(L"Could not write the picture ") + result + L".");
        EXPECT_EQ(CString(e.GetWhy()), CString(L"Not a directory"));
        EXPECT_EQ(e.GetSystemError(), ENOTDIR);
    }
}

TEST(ImageEffectSource, GivesUpAndReplacesItsPicture)
{
    CImageEffectSource source(10, 10);
    // ReleaseImage hands over ownership and leaves the source with no picture. SetImage takes
    // ownership again and also accepts null.
    std::unique_ptr<CPicture> picture = source.ReleaseImage();
    ASSERT_TRUE(picture);
    EXPECT_EQ(source.GetImage(), nullptr);
    source.SetImage(std::move(picture));
    EXPECT_EQ(source.GetImage()->GetWidth(), 10);
    source.SetImage(nullptr);
    EXPECT_EQ(source.GetImage(), nullptr);
}

TEST(ImageEffectSource, MapsExtensionsToEncoders)
{
    // Only bmp, png and gif, in any case, map to PNG. Everything else maps to JPEG, including an
    // empty extension and "png " with a trailing space.
    const struct
    {
        const wchar_t* extension;
        const wchar_t* word;
        const wchar_t* newExtension;
    } cases[] = {{L"bmp", L"png", L".png"},  {L"PNG", L"png", L".png"}, {L"Gif", L"png", L".png"},
                 {L"jpg", L"jpeg", L".jpg"}, {L"pcx", L"jpeg", L".jpg"}, {L"", L"jpeg", L".jpg"},
                 {L"png ", L"jpeg", L".jpg"}};
    for (const auto& c : cases)
    {
        CString word;
        CString newExtension;
        GetOutputFormat(c.extension, word, newExtension);
        EXPECT_EQ(word, CString(c.word)) << CString(c.extension);
        EXPECT_EQ(newExtension, CString(c.newExtension)) << CString(c.extension);
    }
    CPictureEncoderId encoder = CPictureEncoderId::Png;
    EXPECT_TRUE(GetEncoderClsid(L"jpeg", encoder));
    EXPECT_EQ(encoder, CPictureEncoderId::Jpeg);
    EXPECT_TRUE(GetEncoderClsid(L"png", encoder));
    EXPECT_EQ(encoder, CPictureEncoderId::Png);
    EXPECT_TRUE(GetEncoderClsid(L"image/", encoder));
    EXPECT_EQ(encoder, CPictureEncoderId::Png);
    // Format words are matched with case, so "JPEG" is refused, and bmp has no encoder.
    EXPECT_FALSE(GetEncoderClsid(L"JPEG", encoder));
    EXPECT_FALSE(GetEncoderClsid(L"bmp", encoder));
}
