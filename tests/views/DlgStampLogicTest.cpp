/*
 * Tests the logic behind the watermark and text-stamp dialogs, each of which edits an array of
 * three settings, one per picture size class. A fake timer records starts and stops instead of
 * waiting, so the tests call OnSampleTimer themselves to stand in for the timer firing. The
 * fixture writes solid red PNG squares into a scratch folder to use as watermark files, and the
 * preview sample is checked pixel by pixel. The calls follow this order: construct, optionally
 * SetSampleSize, Open, the change handlers, then Accept or Close. The caller's array changes only
 * on Accept.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/String.h"
#include "gallery/StampSettings.h"
#include "platform/PictureTypes.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"
#include "views/DlgStampLogic.h"

namespace {

// Counts starts and keeps the last delay, so tests can see that each keystroke restarts the wait.
class CFakeTimer : public CStampSampleTimer
{
public:
    void Start(int milliseconds) override
    {
        running = true;
        lastDelay = milliseconds;
        ++starts;
    }
    void Stop() override { running = false; }

    // Tells whether a redraw is still pending; Stop clears it.
    bool running = false;
    int lastDelay = 0;
    int starts = 0;
};

constexpr int kSampleWidth = 200;
constexpr int kSampleHeight = 100;
constexpr ARGB kBackdrop = CDlgStampLogic::kSampleBackdrop;

// True only when the pixel can be read and is strongly red. The loose limits also accept near-red
// pixels, not only exact pure red.
bool IsRed(const CPicture& picture, int x, int y)
{
    ARGB color = 0;
    return picture.GetPixel(x, y, color) && RedOf(color) > 200 && GreenOf(color) < 60 && BlueOf(color) < 60;
}

// Returns 0 when the pixel cannot be read, because the colour starts out as 0.
ARGB PixelAt(const CPicture& picture, int x, int y)
{
    ARGB color = 0;
    picture.GetPixel(x, y, color);
    return color;
}

class StampLogicTest : public ::testing::Test
{
protected:
    // Writes a solid red square, side by side pixels, as a PNG named after its side and returns
    // its path.
    CString RedSquare(int side)
    {
        const std::string path = m_folder / ("red" + std::to_string(side) + ".png");
        testpictures::SaveAs(testpictures::Solid(side, side, {255, 0, 0}), path, "png");
        return CString(path);
    }

    CScratchFolder m_folder;
    CFakeTimer m_timer;
};

} // namespace

TEST_F(StampLogicTest, EachAlignmentChecksItsOwnButtonAndAnUnknownOneChecksNone)
{
    // kAlignmentButtons pairs each alignment flag with its button. Opening on a flag must report
    // that same flag as checked, and only the centre button turns the margin off.
    for (const auto& [flag, button] : CDlgStampLogic::kAlignmentButtons)
    {
        // A fresh array for each flag. Only entry 0 is filled, and it gets a file so the stamp is
        // active.
        std::array<CImageStampSettings, 3> settings;
        settings[0].m_file = L"/x.png";
        settings[0].m_placement.m_alignment = flag;
        CDlgImageWatermarkLogic dialog(settings.data(), 3, m_timer);
        dialog.Open();
        EXPECT_EQ(dialog.GetCheckedAlignment(), flag) << "button " << button;
        EXPECT_EQ(dialog.IsMarginEnabled(), button != CDlgStampLogic::kCentreButton) << "button " << button;
    }

    std::array<CImageStampSettings, 3> settings;
    settings[0].m_file = L"/x.png";
    settings[0].m_placement.m_alignment = 0x3; // left and right: no button stands for it
    CDlgImageWatermarkLogic dialog(settings.data(), 3, m_timer);
    dialog.Open();
    // No button stands for 0x3, so nothing is checked. Accept then keeps the stored flags rather
    // than clearing them.
    EXPECT_FALSE(dialog.GetCheckedAlignment().has_value());
    dialog.Accept();
    EXPECT_EQ(settings[0].m_placement.m_alignment, 0x3) << "no button checked keeps the flags";
}

TEST_F(StampLogicTest, MarginAndTransparencyAreLimitedAndBadEntriesNeverStored)
{
    std::array<CImageStampSettings, 3> settings;
    settings[0].m_file = L"/x.png";
    settings[0].m_placement.m_margin = 7;
    settings[0].m_transparency = 30;
    CDlgImageWatermarkLogic dialog(settings.data(), 3, m_timer);
    dialog.Open();

    // OnMarginChanged returns replacement text only when the entry had to be changed. 250 is
    // clamped to 100, and the edit box gets "100". An in-range value returns nothing.
    EXPECT_EQ(dialog.OnMarginChanged(L"250"), CString(L"100"));
    EXPECT_EQ(dialog.GetMargin(), 100);
    EXPECT_FALSE(dialog.OnMarginChanged(L"100").has_value());
    // A 20-digit number, far beyond int, is also clamped to 100 rather than rejected.
    EXPECT_EQ(dialog.OnMarginChanged(L"99999999999999999999"), CString(L"100"));
    EXPECT_FALSE(dialog.OnMarginChanged(L"12").has_value());
    // Negative, non-numeric, empty, exponent and explicitly signed entries are ignored, so the
    // margin stays at the last good value, 12.
    for (const wchar_t* bad : {L"-5", L"abc", L"", L"1e3", L"+3"})
    {
        dialog.OnMarginChanged(bad);
        EXPECT_EQ(dialog.GetMargin(), 12) << CString(bad);
    }
    // Transparency is clamped the same way, and -1 is ignored, so 100 remains. Accept then stores
    // 12 and 100.
    EXPECT_EQ(dialog.OnTransparencyChanged(L"250"), CString(L"100"));
    dialog.OnTransparencyChanged(L"-1");
    EXPECT_EQ(dialog.GetTransparency(), 100);

    dialog.Accept();
    EXPECT_EQ(settings[0].m_placement.m_margin, 12);
    EXPECT_EQ(settings[0].m_transparency, 100);
}

TEST_F(StampLogicTest, EnableRules)
{
    std::array<CImageStampSettings, 3> images;
    // With no file chosen, alignment, margin, remove and transparency are all disabled, and there
    // is no sample.
    CDlgImageWatermarkLogic watermark(images.data(), 3, m_timer);
    watermark.Open();
    EXPECT_FALSE(watermark.IsAlignmentEnabled());
    EXPECT_FALSE(watermark.IsMarginEnabled());
    EXPECT_FALSE(watermark.IsRemoveEnabled());
    EXPECT_FALSE(watermark.IsTransparencyEnabled());
    EXPECT_FALSE(watermark.GetSample().has_value());

    watermark.OnFileChosen(L"/x.png");
    watermark.OnAlignmentClicked(0x0);
    EXPECT_TRUE(watermark.IsAlignmentEnabled());
    EXPECT_FALSE(watermark.IsMarginEnabled()) << "a centred stamp has no margin";
    // Any non-centre flag turns the margin on, and OnRemove turns it off again.
    watermark.OnAlignmentClicked(0x9);
    EXPECT_TRUE(watermark.IsMarginEnabled());
    EXPECT_TRUE(watermark.IsRemoveEnabled());
    watermark.OnRemove();
    EXPECT_FALSE(watermark.IsMarginEnabled());

    std::array<CTextStampSettings, 3> texts;
    texts[0].m_text = L"(c) me";
    texts[0].m_placement.m_alignment = 0xA;
    // A text stamp with text and a non-centre alignment enables the font and margin controls.
    // Clearing the text disables the font, alignment and margin together.
    CDlgTextStampLogic signature(texts.data(), 3, m_timer);
    signature.Open();
    EXPECT_TRUE(signature.IsFontEnabled());
    EXPECT_TRUE(signature.IsMarginEnabled());
    signature.OnTextChanged(L"");
    EXPECT_FALSE(signature.IsFontEnabled());
    EXPECT_FALSE(signature.IsAlignmentEnabled());
    EXPECT_FALSE(signature.IsMarginEnabled());
}

TEST_F(StampLogicTest, SizeClassesAreEditedOnCopiesUntilOk)
{
    std::array<CTextStampSettings, 3> texts;
    // At the start, only the third class has text.
    texts[2].m_text = L"large";
    {
        CDlgTextStampLogic cancelled(texts.data(), 3, m_timer);
        cancelled.Open();
        cancelled.OnTextChanged(L"small");
        // Close without Accept stands for Cancel.
        cancelled.Close();
    }
    EXPECT_TRUE(texts[0].m_text.IsEmpty()) << "Cancel leaves the caller's settings";

    CDlgTextStampLogic dialog(texts.data(), 3, m_timer);
    // The class names are available before Open.
    ASSERT_EQ(dialog.GetSizeClassNames().size(), 3u);
    EXPECT_EQ(dialog.GetSizeClassNames()[0], L"Small pictures (<200x200 pixels)");
    dialog.Open();
    dialog.OnTextChanged(L"small");
    dialog.OnAlignmentClicked(0x5);
    CLogFont font{};
    // An lfHeight of -14 is stored as a size of 14, and a weight of 700 becomes kBold in the
    // stored style.
    font.lfHeight = -14;
    font.lfWeight = 700;
    std::wcscpy(font.lfFaceName, L"DejaVu Sans");
    // The colour given with the font is later replaced by OnColorChosen's 0x00FF8000, which is the
    // value stored.
    dialog.OnFontChosen(font, 0x0000FF);
    // The controls beside the font button: the colour and the effects that
    // the desktop's font dialog does not offer.
    dialog.OnEffectsChanged(true, true);
    EXPECT_TRUE(dialog.IsUnderlined());
    dialog.OnColorChosen(0x00FF8000);
    // Switching class keeps the edits in the current class's copy and loads the other class's
    // copy. Going back to class 0 brings "small" and 0x5 back.
    dialog.OnSizeClassSelected(2);
    EXPECT_EQ(dialog.GetText(), L"large");
    dialog.OnSizeClassSelected(0);
    EXPECT_EQ(dialog.GetText(), L"small") << "the small class's edits were kept";
    EXPECT_EQ(dialog.GetCheckedAlignment(), 0x5);
    EXPECT_TRUE(texts[0].m_text.IsEmpty()) << "nothing reaches the caller before OK";

    dialog.Accept();
    EXPECT_EQ(texts[0].m_text, L"small");
    EXPECT_EQ(texts[0].m_placement.m_alignment, 0x5);
    EXPECT_EQ(texts[0].m_fontName, L"DejaVu Sans");
    EXPECT_EQ(texts[0].m_fontSize, 14);
    EXPECT_EQ(texts[0].m_fontStyle,
              CTextStampSettings::kBold | CTextStampSettings::kUnderline | CTextStampSettings::kStrikeOut);
    EXPECT_EQ(texts[0].m_color, 0xFF8000u);
    EXPECT_EQ(texts[2].m_text, L"large");
    EXPECT_FALSE(m_timer.running) << "closing stops the timer";
}

TEST_F(StampLogicTest, TypingRedrawsOnlyAfterTheQuietSpell)
{
    std::array<CImageStampSettings, 3> settings;
    settings[0].m_file = RedSquare(20);
    settings[0].m_placement.m_alignment = 0x5; // top left
    settings[0].m_placement.m_margin = 0;
    CDlgImageWatermarkLogic dialog(settings.data(), 3, m_timer);
    // The sample is 200 by 100. The 20-pixel square at the top left with no margin covers (5,5),
    // while (150,80) shows the backdrop.
    dialog.SetSampleSize(kSampleWidth, kSampleHeight);
    dialog.Open();
    ASSERT_TRUE(dialog.GetSample().has_value()) << dialog.GetSampleError();
    EXPECT_EQ(dialog.GetSample()->GetWidth(), kSampleWidth);
    EXPECT_TRUE(IsRed(*dialog.GetSample(), 5, 5));
    EXPECT_EQ(PixelAt(*dialog.GetSample(), 150, 80), kBackdrop);

    // Margin edits only restart the 500 ms timer instead of redrawing, so two edits give two
    // starts and the old drawing stays.
    dialog.OnMarginChanged(L"5");
    dialog.OnMarginChanged(L"50");
    EXPECT_TRUE(m_timer.running);
    EXPECT_EQ(m_timer.lastDelay, 500);
    EXPECT_EQ(m_timer.starts, 2) << "each keystroke restarts the wait";
    EXPECT_TRUE(IsRed(*dialog.GetSample(), 5, 5)) << "no redraw before the time is up";

    // The timer firing redraws and stops the timer. A margin of 50 moves the square to 50..70, so
    // (5,5) becomes backdrop and (60,60) is red.
    dialog.OnSampleTimer();
    EXPECT_FALSE(m_timer.running);
    EXPECT_EQ(PixelAt(*dialog.GetSample(), 5, 5), kBackdrop);
    EXPECT_TRUE(IsRed(*dialog.GetSample(), 60, 60));

    // Alignment clicks redraw straight away. At the bottom right with margin 50, the square spans
    // x 130..150 and y 30..50, which contains (140,45).
    dialog.OnAlignmentClicked(0xA); // bottom right: at once
    EXPECT_TRUE(IsRed(*dialog.GetSample(), kSampleWidth - 60, kSampleHeight - 55));
}

TEST_F(StampLogicTest, ALargeWatermarkIsScaledIntoTheSample)
{
    std::array<CImageStampSettings, 3> settings;
    // A 400-pixel square is larger than the sample. It is scaled to 60 pixels (60 % of 100), so it
    // covers 0..60. (70,30) and (30,70) fall outside in each direction, which shows that both
    // sides were scaled.
    settings[0].m_file = RedSquare(400);
    settings[0].m_placement.m_alignment = 0x5;
    settings[0].m_placement.m_margin = 0;
    CDlgImageWatermarkLogic dialog(settings.data(), 3, m_timer);
    dialog.SetSampleSize(kSampleWidth, kSampleHeight);
    dialog.Open();
    ASSERT_TRUE(dialog.GetSample().has_value());
    // 60 % of the sample's height: 60 × 60.
    EXPECT_TRUE(IsRed(*dialog.GetSample(), 55, 55));
    EXPECT_EQ(PixelAt(*dialog.GetSample(), 70, 30), kBackdrop);
    EXPECT_EQ(PixelAt(*dialog.GetSample(), 30, 70), kBackdrop);
}

TEST_F(StampLogicTest, AnUnreadableWatermarkKeepsTheStampAndSaysWhy)
{
    // The file holds text, not a picture. There is no sample and the error names the path, but the
    // file, the remove button and the alignment are all kept.
    const CString broken(m_folder.Write("broken.png", "not a picture"));
    std::array<CImageStampSettings, 3> settings;
    settings[0].m_file = broken;
    settings[0].m_placement.m_alignment = 0x9;
    CDlgImageWatermarkLogic dialog(settings.data(), 3, m_timer);
    dialog.SetSampleSize(kSampleWidth, kSampleHeight);
    dialog.Open();
    EXPECT_FALSE(dialog.GetSample().has_value());
    EXPECT_NE(dialog.GetSampleError().Find(broken), -1) << dialog.GetSampleError();
    EXPECT_EQ(dialog.GetFile(), broken);
    EXPECT_TRUE(dialog.IsRemoveEnabled());

    dialog.Accept();
    EXPECT_EQ(settings[0].m_file, broken) << "OK stores the stamp the user set";
    EXPECT_EQ(settings[0].m_placement.m_alignment, 0x9);
}

TEST_F(StampLogicTest, ASignatureSampleShowsText)
{
    std::array<CTextStampSettings, 3> texts;
    // Four characters at size 20 in the colour the comment calls red.
    texts[0].m_text = L"WWWW";
    texts[0].m_fontName = L"DejaVu Sans";
    texts[0].m_fontSize = 20;
    texts[0].m_color = 0x0000FF; // red
    CDlgTextStampLogic dialog(texts.data(), 3, m_timer);
    dialog.SetSampleSize(kSampleWidth, kSampleHeight);
    dialog.Open();
    ASSERT_TRUE(dialog.GetSample().has_value()) << dialog.GetSampleError();
    // Samples every other pixel of the central 120 by 40 area and counts the red ones. More than 5
    // shows that text was drawn.
    int red = 0;
    for (int y = 30; y < 70; y += 2)
        for (int x = 40; x < 160; x += 2)
            red += IsRed(*dialog.GetSample(), x, y) ? 1 : 0;
    EXPECT_GT(red, 5) << "the signature is drawn in its colour in the centre";
}

// The font dialog opens on an installed family: the stored one, or the
// nearest to it when it is not installed here.
TEST(DlgStampLogicFontTest, NearestInstalledFamily)
{
    // The cases cover exact names, loosely written ones (other case, hyphens, missing spaces),
    // style words after an installed family, a bare family prefix, names sharing no family with
    // the list, and empty input. The last of these cases end on the fallback passed in.
    const std::vector<CString> installed = {L"DejaVu Sans",  L"DejaVu Sans Mono", L"DejaVu Serif",
                                            L"Liberation Mono", L"Liberation Sans", L"Noto Serif Display"};
    const struct
    {
        const wchar_t* wanted;
        const wchar_t* nearest;
    } cases[] = {
        {L"DejaVu Serif", L"DejaVu Serif"},
        {L"dejavu-serif", L"DejaVu Serif"},
        {L"DejaVuSansMono", L"DejaVu Sans Mono"},
        {L"DejaVu Sans Condensed", L"DejaVu Sans"},
        {L"DejaVu Sans Mono Oblique", L"DejaVu Sans Mono"},
        {L"Liberation", L"Liberation Mono"},
        {L"Courier New", L"DejaVu Sans Mono"},
        {L"Times New Roman", L"DejaVu Serif"},
        {L"Arial", L"Desktop Sans"},
        {L"", L"Desktop Sans"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(CString(c.wanted).ToUtf8());
        EXPECT_EQ(NearestFontFamily(c.wanted, installed, L"Desktop Sans"), CString(c.nearest));
    }
    // With nothing installed, even a name that would otherwise map to an installed family gets the
    // fallback.
    EXPECT_EQ(NearestFontFamily(L"Courier New", {}, L"Desktop Sans"), CString(L"Desktop Sans"));
}
