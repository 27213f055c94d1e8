/*
 * Implements the window-free state behind the watermark and signature dialogs. The base class
 * tracks the shown size class, alignment, margin and sample, while the watermark and text
 * subclasses add their own fields and move them to and from a working copy of the caller's
 * settings. Selecting another class stores the shown fields into the working copy and loads the
 * chosen one. Accept stores once more and copies the whole working copy over the caller's array.
 * RedrawNow has the subclass draw onto a canvas and composes the result onto a backdrop, and
 * typing defers the redraw through the timer.
 */
#include "views/DlgStampLogic.h"

// Standard headers
#include <algorithm>
#include <charconv>
#include <cwctype>
#include <string>

// Ours
#include "core/Exceptions.h"
#include "core/FormattedString.h"
#include "effects/ImageEffectSource.h"
#include "effects/ImageTransform.h"
#include "effects/StampEffect.h"
#include "platform/PictureCanvas.h"

namespace {

// Indexed by size class, so m_count must never exceed the three entries here.
constexpr unsigned kSizeClassNameIds[CDlgStampLogic::kMaxSizeClasses] = {232, 233, 234};
constexpr unsigned IDS_WATERMARK_UNREADABLE = 21900;
// A watermark takes at most this share of the sample's width and height.
constexpr int kWatermarkSamplePercent = 60;

} // namespace

// The clamp keeps indexes inside kSizeClassNameIds: a count of 0 becomes 1 and 5 becomes 3. The
// derived constructors read GetSizeClassCount, so the caller's array must hold at least that many
// settings.
CDlgStampLogic::CDlgStampLogic(int count, CStampSampleTimer& timer)
    : m_count(std::clamp(count, 1, kMaxSizeClasses)), m_timer(&timer)
{
}

std::vector<CString> CDlgStampLogic::GetSizeClassNames() const
{
    std::vector<CString> names;
    // Yields one name per size class in use, in index order, matching the indexes
    // OnSizeClassSelected takes.
    for (int i = 0; i < m_count; ++i)
        names.push_back(LoadStringText(kSizeClassNameIds[i]));
    return names;
}

void CDlgStampLogic::SetSampleSize(int width, int height)
{
    m_sampleWidth = width;
    m_sampleHeight = height;
}

// LoadSettings ends in RedrawNow, so SetSampleSize must come first. With the sizes still 0,
// RedrawNow returns and no sample is made.
void CDlgStampLogic::Open()
{
    m_current = 0;
    LoadSettings(m_current);
}

void CDlgStampLogic::OnSizeClassSelected(int index)
{
    // Ignoring the shown index avoids a pointless store, reload and redraw. Out-of-range indexes
    // never reach m_working.at.
    if (index < 0 || index >= m_count || index == m_current) return;
    // The store must happen before m_current changes, so the edits land in the class they were
    // made in.
    StoreSettings(m_current);
    m_current = index;
    LoadSettings(m_current);
}

void CDlgStampLogic::OnAlignmentClicked(int flag)
{
    const auto known = std::find_if(kAlignmentButtons.begin(), kAlignmentButtons.end(),
                                    [flag](const auto& button) { return button.first == flag; });
    // Only the nine known flags are accepted, so m_checked always names a button or is empty.
    if (known == kAlignmentButtons.end()) return;
    m_checked = flag;
    RedrawNow();
}

std::optional<int> CDlgStampLogic::ParseLimited(const CString& text)
{
    CString trimmed = text;
    trimmed.Trim();
    // Empty text yields no value, so the field keeps its last good number.
    if (trimmed.IsEmpty()) return std::nullopt;
    const std::string digits = trimmed.ToUtf8();
    // Any character outside 0-9 refuses the text, including a sign or decimal point: "-5" and
    // "12a" give none.
    if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    // Any run of digits is a number at or above zero; a run too long for an
    // int is still "above 100".
    unsigned long long value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A run too long even for unsigned long long is still above the limit, so it gives 100 rather
    // than none.
    if (result.ec == std::errc::result_out_of_range) return kMaxValue;
    if (result.ec != std::errc()) return std::nullopt;
    // "250" gives 100, and "007" gives 7.
    return static_cast<int>(std::min<unsigned long long>(value, kMaxValue));
}

namespace {

// The field's replacement text when the typed number was above the limit.
std::optional<CString> LimitedFieldText(const CString& text, std::optional<int> value)
{
    // Only a number clamped to, or equal to, 100 can need new text.
    if (!value || *value != CDlgStampLogic::kMaxValue) return std::nullopt;
    CString trimmed = text;
    trimmed.Trim();
    // " 100 " is left alone, while "250" and "0100" both become "100".
    if (trimmed == L"100") return std::nullopt;
    return CString(L"100");
}

} // namespace

std::optional<CString> CDlgStampLogic::OnMarginChanged(const CString& text)
{
    const std::optional<int> value = ParseLimited(text);
    // On a refused text the old margin stays, but the redraw below is scheduled anyway.
    if (value) m_margin = *value;
    RedrawLater();
    return LimitedFieldText(text, value);
}

void CDlgStampLogic::OnSampleTimer()
{
    m_timer->Stop();
    RedrawNow();
}

void CDlgStampLogic::Accept()
{
    // Storing the shown class first keeps its unsaved edits, which otherwise exist only in the
    // member fields and would be lost by the copy.
    StoreSettings(m_current);
    CommitSettings();
    Close();
}

void CDlgStampLogic::Close()
{
    // Stopping the timer prevents a pending OnSampleTimer from redrawing after the dialog has
    // ended.
    m_timer->Stop();
    m_sample.reset();
}

void CDlgStampLogic::LoadPlacement(const CStampPlacement& placement)
{
    // A stored alignment that none of the nine buttons stands for leaves no button checked, while
    // m_loadedAlignment still keeps it for the sample.
    m_checked.reset();
    m_loadedAlignment = placement.m_alignment;
    for (const auto& [flag, button] : kAlignmentButtons)
        if (flag == placement.m_alignment) m_checked = flag;
    m_margin = placement.m_margin;
}

void CDlgStampLogic::StorePlacement(CStampPlacement& placement) const
{
    placement.m_margin = m_margin;
    // With no button checked (a setting none of them stands for) the
    // alignment stays as it was.
    if (m_checked) placement.m_alignment = *m_checked;
}

CStampPlacement CDlgStampLogic::CurrentPlacement() const
{
    CStampPlacement placement;
    placement.m_margin = m_margin;
    // With no button checked, the sample shows the loaded alignment unchanged.
    placement.m_alignment = m_checked.value_or(m_loadedAlignment);
    return placement;
}

void CDlgStampLogic::RedrawNow()
{
    // Clearing the old sample and error first means an empty stamp, a zero-sized area or a failed
    // draw never leaves a stale picture behind.
    m_sample.reset();
    m_sampleError.Empty();
    if (IsStampEmpty() || m_sampleWidth <= 0 || m_sampleHeight <= 0) return;
    try
    {
        CImageEffectSource canvas(m_sampleWidth, m_sampleHeight);
        DrawSample(canvas);
        CPictureCanvas composed(m_sampleWidth, m_sampleHeight, kSampleBackdrop);
        // The canvas may come back without an image; the backdrop alone is then the sample.
        if (canvas.GetImage() && !canvas.GetImage()->IsEmpty())
            composed.DrawPicture(*canvas.GetImage(), CPictureRect{0, 0, m_sampleWidth, m_sampleHeight});
        m_sample = composed.TakePicture();
    }
    catch (const CExceptionBase& e)
    {
        // The stamp stays as the user set it; only the sample is missing.
        m_sample.reset();
        // Only CExceptionBase is caught here; any other exception passes to the event's caller.
        m_sampleError = e.GetWhy();
    }
}

void CDlgStampLogic::RedrawLater()
{
    // Stop then Start pushes the redraw back on every keystroke, so it happens 500 ms after the
    // last one.
    m_timer->Stop();
    m_timer->Start(kRedrawDelayMs);
}

// --- Watermark ------------------------------------------------------------------

CDlgImageWatermarkLogic::CDlgImageWatermarkLogic(CImageStampSettings* settings, int count, CStampSampleTimer& timer)
    : CDlgStampLogic(count, timer), m_working(settings, settings + GetSizeClassCount()), m_callers(settings)
{
}

void CDlgImageWatermarkLogic::OnFileChosen(const CString& path)
{
    m_file = path;
    RedrawNow();
}

void CDlgImageWatermarkLogic::OnRemove()
{
    m_file.Empty();
    RedrawNow();
}

std::optional<CString> CDlgImageWatermarkLogic::OnTransparencyChanged(const CString& text)
{
    const std::optional<int> value = ParseLimited(text);
    if (value) m_transparency = *value;
    RedrawLater();
    return LimitedFieldText(text, value);
}

void CDlgImageWatermarkLogic::StoreSettings(int index)
{
    // at() throws on an index outside the working copy rather than writing past it.
    CImageStampSettings& setting = m_working.at(static_cast<size_t>(index));
    setting.m_file = m_file;
    setting.m_transparency = m_transparency;
    StorePlacement(setting.m_placement);
}

void CDlgImageWatermarkLogic::LoadSettings(int index)
{
    const CImageStampSettings& setting = m_working.at(static_cast<size_t>(index));
    m_transparency = setting.m_transparency;
    m_file = setting.m_file;
    LoadPlacement(setting.m_placement);
    // Loading redraws at once, so switching classes shows the new class's sample immediately.
    RedrawNow();
}

void CDlgImageWatermarkLogic::DrawSample(CImageEffectSource& canvas)
{
    const int width = canvas.GetImage()->GetWidth();
    const int height = canvas.GetImage()->GetHeight();
    // The watermark is read from the file path each time a sample is drawn.
    CImageEffectSource picture(m_file);
    if (!picture.GetImage() || picture.GetImage()->IsEmpty())
        throw CFileException(m_file, 0, IDS_WATERMARK_UNREADABLE, 0);
    // The picture is fitted into 60% of the canvas: a 300x200 sample gives a 180x120 box.
    CImageEffectResize(width * kWatermarkSamplePercent / 100, height * kWatermarkSamplePercent / 100, true, false)
        .Apply(picture);

    CImageStampSettings settings;
    // The controls' state is used rather than the working copy, so unsaved edits show in the
    // sample.
    settings.m_placement = CurrentPlacement();
    settings.m_transparency = m_transparency;
    CImageEffectGraphicsStamp stamp(settings);
    // The resized image is handed over to the stamp, and picture no longer holds it.
    stamp.SetImage(picture.ReleaseImage());
    stamp.Apply(canvas);
}

void CDlgImageWatermarkLogic::CommitSettings()
{
    // Overwrites the caller's first m_working.size() settings, the same range the constructor
    // copied.
    std::copy(m_working.begin(), m_working.end(), m_callers);
}

// --- Signature ------------------------------------------------------------------

CDlgTextStampLogic::CDlgTextStampLogic(CTextStampSettings* settings, int count, CStampSampleTimer& timer)
    : CDlgStampLogic(count, timer), m_working(settings, settings + GetSizeClassCount()), m_callers(settings)
{
}

void CDlgTextStampLogic::OnTextChanged(const CString& text)
{
    m_text = text;
    RedrawLater();
}

void CDlgTextStampLogic::OnFontChosen(const CLogFont& font, std::uint32_t color)
{
    m_font = font;
    m_color = color;
    RedrawNow();
}

void CDlgTextStampLogic::OnColorChosen(std::uint32_t color)
{
    // Dropping the high byte keeps a colour with only alpha bits set equal to 0: 0xFF000000
    // becomes 0, which means automatic.
    m_color = color & 0x00FFFFFFu;
    RedrawNow();
}

void CDlgTextStampLogic::OnEffectsChanged(bool underline, bool strikeOut)
{
    // The font fields take 1 or 0, which IsUnderlined and IsStruckOut read back as non-zero or
    // zero.
    m_font.lfUnderline = underline ? 1 : 0;
    m_font.lfStrikeOut = strikeOut ? 1 : 0;
    RedrawNow();
}

CTextStampSettings CDlgTextStampLogic::CurrentSettings() const
{
    CTextStampSettings settings;
    settings.m_text = m_text;
    // Built from the member fields, so the sample reflects edits not yet stored into the working
    // copy.
    settings.FromLogFont(m_font);
    settings.m_color = m_color;
    settings.m_placement = CurrentPlacement();
    return settings;
}

void CDlgTextStampLogic::StoreSettings(int index)
{
    CTextStampSettings& setting = m_working.at(static_cast<size_t>(index));
    setting.m_text = m_text;
    setting.FromLogFont(m_font);
    setting.m_color = m_color;
    StorePlacement(setting.m_placement);
}

void CDlgTextStampLogic::LoadSettings(int index)
{
    const CTextStampSettings& setting = m_working.at(static_cast<size_t>(index));
    m_text = setting.m_text;
    // Fills m_font from the stored setting; the header's getters and the font dialog read it from
    // there.
    setting.ToLogFont(m_font);
    m_color = setting.m_color;
    LoadPlacement(setting.m_placement);
    RedrawNow();
}

void CDlgTextStampLogic::DrawSample(CImageEffectSource& canvas)
{
    // Unlike the watermark, the text stamp is drawn at the canvas's full size, with no resize
    // step.
    CImageEffectTextStamp(CurrentSettings()).Apply(canvas);
}

void CDlgTextStampLogic::CommitSettings()
{
    std::copy(m_working.begin(), m_working.end(), m_callers);
}

namespace {

// A family name as compared: lower case, without spaces, hyphens and
// underscores ("DejaVuSans", "dejavu-sans" and "DejaVu Sans" are one).
std::wstring FamilyKey(const CString& name)
{
    std::wstring key;
    // Spaces, hyphens and underscores are skipped and the rest is lowered: "DejaVu Sans" gives
    // "dejavusans".
    for (const wchar_t c : name.str())
        if (c != L' ' && c != L'-' && c != L'_') key += static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
    return key;
}

enum class EFontKind { Sans, Serif, Mono };

EFontKind KindOf(const std::wstring& key)
{
    // Monospace marks are tested before "sans", so "DejaVu Sans Mono" counts as Mono. "sans" is
    // tested before the serif marks, so "sans-serif" counts as Sans despite containing "serif".
    for (const wchar_t* mark : {L"mono", L"courier", L"console", L"code", L"typewriter", L"fixed"})
        if (key.find(mark) != std::wstring::npos) return EFontKind::Mono;
    if (key.find(L"sans") != std::wstring::npos) return EFontKind::Sans;
    for (const wchar_t* mark : {L"serif", L"times", L"roman", L"georgia", L"garamond", L"book", L"palatino"})
        if (key.find(mark) != std::wstring::npos) return EFontKind::Serif;
    // A name with no known mark counts as Sans, which sends it to the fallback.
    return EFontKind::Sans;
}

} // namespace

CString NearestFontFamily(const CString& wanted, const std::vector<CString>& installed, const CString& fallback)
{
    const std::wstring key = FamilyKey(wanted);
    const CString* beginsName = nullptr; // the longest installed family the name begins with
    const CString* nameBegins = nullptr; // the shortest installed family that begins with the name
    for (const CString& family : installed)
    {
        const std::wstring candidate = FamilyKey(family);
        // An installed name made only of spaces or hyphens would give an empty key, which every
        // key starts with, so it is skipped.
        if (candidate.empty()) continue;
        if (candidate == key) return family;
        // A strictly longer match is needed, so among equal-length keys the first one listed wins:
        // "dejavusanscondensed" takes "dejavusans".
        if (key.starts_with(candidate) && (!beginsName || candidate.size() > FamilyKey(*beginsName).size()))
            beginsName = &family;
        // An empty wanted key would match every family, so it is excluded from this branch.
        if (!key.empty() && candidate.starts_with(key) &&
            (!nameBegins || candidate.size() < FamilyKey(*nameBegins).size()))
            nameBegins = &family;
    }
    if (beginsName) return *beginsName;
    if (nameBegins) return *nameBegins;
    // The desktop's font serves a sans-serif name; a family of the same
    // kind serves the others.
    const EFontKind kind = KindOf(key);
    // Sans names fall straight to the fallback. A Mono or Serif name takes the first installed
    // family of the same kind, such as any "...mono" family for "Courier New".
    if (kind != EFontKind::Sans)
        for (const CString& family : installed)
            if (KindOf(FamilyKey(family)) == kind) return family;
    return fallback;
}
