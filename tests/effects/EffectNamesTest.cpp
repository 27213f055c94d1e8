/*
 * Checks the output file names that image effects predict for an input name, along with the
 * numeric helpers behind those names and the aspect-ratio fit. A rename rewrites the stem and
 * picks the extension, and each other effect appends a tag for its own parameters. A compound
 * applies its members' naming in the order they were added. A proxy names through another compound
 * it refers to, so later changes to that compound show up in the proxy's name.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

#include "core/NumberText.h"
#include "effects/EffectNames.h"
#include "effects/ImageEffect.h"
#include "effects/ImageTransform.h"
#include "effects/StampEffect.h"

namespace {

// Adds each effect to a new compound in argument order, using a fold over the comma operator. The
// order matters because each member's tag follows the ones before it.
template <typename... Effects> std::unique_ptr<CImageEffectCompound> Chain(std::unique_ptr<Effects>... effects)
{
    auto compound = std::make_unique<CImageEffectCompound>();
    (compound->Add(std::move(effects)), ...);
    return compound;
}

CImageStampSettings Watermark(const CString& file, int alignment, int margin, int transparency)
{
    CImageStampSettings settings;
    settings.m_file = file;
    settings.m_placement.m_alignment = alignment;
    settings.m_placement.m_margin = margin;
    settings.m_transparency = transparency;
    return settings;
}

CTextStampSettings Signature(const CString& text, uint32_t color)
{
    CTextStampSettings settings;
    settings.m_text = text;
    // With alignment and margin both 10, a signature's tag carries "aa", the base-32 form of 10
    // twice.
    settings.m_placement.m_alignment = 10;
    settings.m_placement.m_margin = 10;
    settings.m_color = color;
    return settings;
}

} // namespace

TEST(EffectNames, EveryEffectEncodesItsParameters)
{
    using Make = std::function<std::unique_ptr<CImageEffect>()>;
    // A rename turns a space into "10" and keeps ASCII letters, digits and underscores. BMP and
    // GIF become .png; PCX and a missing extension become .jpg. A graphics stamp adds "g", the
    // decimal UTF-16 sum of its file path (1021 here), then alignment and margin in base 32, then
    // "s" and the transparency. For example, alignment 15 and margin 100 give "f34", because 100
    // is 3*32+4.
    const struct
    {
        const wchar_t* input;
        Make effect;
        const wchar_t* expected;
    } cases[] = {
        {L"My Photo.JPG", [] { return std::make_unique<CImageEffectRename>(); }, L"My10Photo.jpg"},
        {L"My Photo (1).JPG", [] { return std::make_unique<CImageEffectRename>(); }, L"My10Photo1018119.jpg"},
        {L"/home/ann/Pictures/My Photo.JPG", [] { return std::make_unique<CImageEffectRename>(); },
         L"/home/ann/Pictures/My10Photo.jpg"},
        {L"/pics/d\u00e9j\u00e0 vu.gif", [] { return std::make_unique<CImageEffectRename>(); },
         L"/pics/d79j7010vu.png"},
        {L"IMG_0001.jpg", [] { return std::make_unique<CImageEffectRename>(); }, L"IMG_0001.jpg"},
        {L"scan.bmp", [] { return std::make_unique<CImageEffectRename>(); }, L"scan.png"},
        {L"photo.tar.gif", [] { return std::make_unique<CImageEffectRename>(); }, L"photo.tar.png"},
        {L"IMAGE.PCX", [] { return std::make_unique<CImageEffectRename>(); }, L"IMAGE.jpg"},
        {L"logo.PnG", [] { return std::make_unique<CImageEffectRename>(); }, L"logo.png"},
        {L"/a.b/noext", [] { return std::make_unique<CImageEffectRename>(); }, L"/a.b/noext.jpg"},
        // One character outside the Basic Multilingual Plane is two UTF-16 units.
        {L"\U0001F600.png", [] { return std::make_unique<CImageEffectRename>(); }, L"1m1t1ng0.png"},
        {L"My10Photo.jpg", [] { return std::make_unique<CImageEffectRotate>(1); }, L"My10Photo_r1.jpg"},
        {L"My10Photo_r1.jpg", [] { return std::make_unique<CImageEffectResize>(640, 480, true, false); },
         L"My10Photo_r1640480.jpg"},
        {L"My10Photo_r1.jpg", [] { return std::make_unique<CImageEffectResize>(640, 480, false, true); },
         L"My10Photo_r1640480d.jpg"},
        {L"My10Photo_r1640480.jpg", [] { return std::make_unique<CImageEffectPhotoFrame>(12, 5, 75); },
         L"My10Photo_r1640480f.jpg"},
        {L"scan.png", [] { return std::make_unique<CImageEffectThumbnail>(120, 90); }, L"scan12090.png"},
        {L"noext", [] { return std::make_unique<CImageEffectThumbnail>(120, 90); }, L"noext12090"},
        {L"/a.b/noext", [] { return std::make_unique<CImageEffectRotate>(3); }, L"/a.b/noext_r3"},
        {L"photo640480.jpg",
         [] { return std::make_unique<CImageEffectGraphicsStamp>(Watermark(L"C:\\logo.png", 10, 10, 30)); },
         L"photo640480g1021aas30.jpg"},
        {L"photo640480.jpg",
         [] { return std::make_unique<CImageEffectGraphicsStamp>(Watermark(L"C:\\logo.png", 0, 0, 0)); },
         L"photo640480g102100s0.jpg"},
        {L"photo640480.jpg",
         [] { return std::make_unique<CImageEffectGraphicsStamp>(Watermark(L"C:\\logo.png", 15, 100, 100)); },
         L"photo640480g1021f34s100.jpg"},
        {L"photo640480.jpg",
         [] {
             // Built from a path and a picture object instead of settings, this stamp still names
             // with the path's sum and "aa" for 10 and 10, and its transparency shows as 0.
             return std::make_unique<CImageEffectGraphicsStamp>(L"C:\\logo.png", std::make_unique<CPicture>(), 10,
                                                                10);
         },
         L"photo640480g1021aas0.jpg"},
        {L"photo640480.jpg", [] { return std::make_unique<CImageEffectTextStamp>(Signature(L"(c) 2008", 0)); },
         L"photo640480t414aa525422.jpg"},
        {L"photo640480.jpg",
         [] { return std::make_unique<CImageEffectTextStamp>(Signature(L"(c) 2008", 0x008000)); },
         L"photo640480t414aa-2146958226.jpg"},
        {L"photo640480.jpg", [] { return std::make_unique<CImageEffectTextStamp>(L"(c) 2008", 10); },
         L"photo640480t414aa525422.jpg"},
        {L"photo640480.jpg",
         [] {
             // A text stamp's tag is "t", then the UTF-16 sum of its text (414 for "(c) 2008"),
             // then "aa", then a number printed as signed 32-bit; this is why colour 0x008000
             // shows as -2146958226. Only the style differs from the first signature case, and
             // only that final number changes.
             CTextStampSettings settings = Signature(L"(c) 2008", 0);
             settings.m_fontStyle = 3;
             return std::make_unique<CImageEffectTextStamp>(settings);
         },
         L"photo640480t414aa50857070.jpg"},
        {L"My Photo.JPG",
         [] {
             // The chain rebuilds the single-effect cases above step by step: rename, then "_r1",
             // then "640480", then "f".
             return Chain(std::make_unique<CImageEffectRename>(), std::make_unique<CImageEffectRotate>(1),
                          std::make_unique<CImageEffectResize>(640, 480, true, false),
                          std::make_unique<CImageEffectPhotoFrame>(12, 5, 75));
         },
         L"My10Photo_r1640480f.jpg"},
        {L"scan.bmp",
         [] { return Chain(std::make_unique<CImageEffectRename>(), std::make_unique<CImageEffectThumbnail>(120, 90)); },
         L"scan12090.png"},
        {L"any.name", [] { return std::make_unique<CImageEffectCompound>(); }, L"any.name"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(CString(c.input).ToUtf8() + " -> " + CString(c.expected).ToUtf8());
        EXPECT_EQ(c.effect()->GetResultFileName(c.input), CString(c.expected));
    }
}

TEST(EffectNames, ProxyNamesLikeItsTarget)
{
    // The chain is declared after the stamps compound, so it is destroyed first and its proxy
    // never outlives the compound it reads.
    const auto stamps = Chain(std::make_unique<CImageEffectTextStamp>(L"(c) 2008", 10));
    const auto chain = Chain(std::make_unique<CImageEffectRename>(),
                             std::make_unique<CImageEffectResize>(640, 480, true, false),
                             std::make_unique<CImageEffectProxy>(*stamps));
    EXPECT_EQ(chain->GetResultFileName(L"photo.JPG"), CString(L"photo640480t414aa525422.jpg"));
    stamps->RemoveAll();
    EXPECT_TRUE(stamps->IsEmpty());
    EXPECT_EQ(chain->GetResultFileName(L"photo.JPG"), CString(L"photo640480.jpg"));
}

TEST(EffectNames, StampTagsSumUtf16UnitsWithWrapAround)
{
    // Paths with the same sum and equal settings share a name (and a file).
    const CImageEffectGraphicsStamp ab(Watermark(L"/ab.png", 10, 10, 30));
    // These two paths hold the same characters in a different order, so their sums, their tags and
    // the files they would write are equal.
    const CImageEffectGraphicsStamp ba(Watermark(L"/ba.png", 10, 10, 30));
    EXPECT_EQ(ab.GetResultFileName(L"x.jpg"), ba.GetResultFileName(L"x.jpg"));
    // A signature's name follows face, size, style and colour.
    const CImageEffectTextStamp plain(Signature(L"Ann", 0));
    for (const auto& change : std::vector<std::function<void(CTextStampSettings&)>>{
             [](CTextStampSettings& s) { s.m_fontName = L"DejaVu Sans"; },
             [](CTextStampSettings& s) { s.m_fontSize = 9; }, [](CTextStampSettings& s) { s.m_fontStyle = 4; },
             [](CTextStampSettings& s) { s.m_color = 1; }, [](CTextStampSettings& s) { s.m_text = L"Bob"; }})
    {
        CTextStampSettings settings = Signature(L"Ann", 0);
        change(settings);
        // Each change on its own must give a different name, so no setting is left out of the tag.
        EXPECT_NE(CImageEffectTextStamp(settings).GetResultFileName(L"x.jpg"), plain.GetResultFileName(L"x.jpg"));
    }

    EXPECT_EQ(SumUtf16Units(L"C:\\logo.png"), 1021u);
    EXPECT_EQ(SumUtf16Units(L"\U0001F600"), 0xD83Du + 0xDE00u);
    // 70000 units of 0xFFFF sum to 4587450000, which wraps modulo 2^32 to 292482704. The
    // expectation gets this by truncating a 64-bit product.
    EXPECT_EQ(SumUtf16Units(CString(std::wstring(70000, L'\xFFFF'))), uint32_t(70000ull * 0xFFFF));
    // 2148009070 is above INT_MAX, so its signed reading is 2148009070 - 4294967296 = -2146958226.
    EXPECT_EQ(ToSignedDecimal(2148009070u), CString(L"-2146958226"));
    EXPECT_EQ(ToBase32(0), CString(L"0"));
    EXPECT_EQ(ToBase32(10), CString(L"a"));
    EXPECT_EQ(ToBase32(31), CString(L"v"));
    EXPECT_EQ(ToBase32(32), CString(L"10"));
    // The 32 bits split into a leading 2-bit digit and six 5-bit digits, which gives "3" followed
    // by six "v".
    EXPECT_EQ(ToBase32(0xFFFFFFFFu), CString(L"3vvvvvv"));
}

TEST(EffectNames, FittingKeepsTheAspectRatio)
{
    // For non-zero sides, fit scales by the smaller box-to-source ratio so the result lies inside
    // the box, and cover scales by the larger ratio so the result fills the box. The other side is
    // truncated. For example, 90x120 fitted into 120x90 gives 90*90/120 = 67.5, so 67. 5120x2880
    // covering 800x600 gives 5120*600/2880 = 1066.67, so 1066.
    const struct
    {
        int sourceWidth, sourceHeight, boxWidth, boxHeight;
        bool cover;
        int width, height;
    } cases[] = {
        {4000, 3000, 800, 600, false, 800, 600},
        {3000, 4000, 800, 600, false, 450, 600},
        {640, 480, 800, 600, false, 800, 600},
        {90, 120, 120, 90, false, 67, 90},
        {400, 200, 100, 100, false, 100, 50},
        {400, 200, 100, 100, true, 200, 100},
        {200, 400, 100, 100, true, 100, 200},
        {5120, 2880, 800, 600, false, 800, 450},
        {5120, 2880, 800, 600, true, 1066, 600},
        {1000, 1, 100, 100, false, 100, 1},
        {1, 4, 100, 100, true, 100, 400},
        // Sides of 0 divide by zero: the result is odd but defined.
        {0, 0, 120, 90, false, 0, 90},
        {0, 0, 100, 100, true, 100, INT_MAX},
        {100, 100, 0, 0, false, 1, 1},
        {100, 0, 100, 100, true, 100, INT_MAX},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sourceWidth << "x" << c.sourceHeight << " in " << c.boxWidth << "x"
                                        << c.boxHeight << (c.cover ? " cover" : " fit"));
        EXPECT_EQ(FitPictureSize(c.sourceWidth, c.sourceHeight, c.boxWidth, c.boxHeight, c.cover),
                  (CPictureSize{c.width, c.height}));
    }
}
