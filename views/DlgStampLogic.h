#pragma once
// What the watermark and signature dialogs show and store, without any
// window. A gallery keeps one stamp setting per picture size class; the
// dialogs edit a working copy of all of them and write it back on OK only.
//
// The wx dialog (app/) forwards every control event to the matching On...
// operation and then refreshes its controls from the getters (checks,
// enables, texts, the sample). The sample is the stamp drawn by the real
// stamp effects on a dark grey backdrop of the sample area's size; typing
// redraws it only after a quiet spell (CStampSampleTimer), clicks and the
// font, colour and file choosers redraw it at once.
//
// When the sample cannot be made (a watermark file that cannot be read),
// the stamp is kept as the user set it and GetSampleError gives the reason
// to show in the sample's place.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/String.h"
#include "gallery/StampSettings.h"
#include "platform/Picture.h"

class CImageEffectSource;

// The single-shot timer of the delayed redraw. Start restarts a running
// wait; when the time is up the owner calls OnSampleTimer on the UI thread.
class CStampSampleTimer
{
public:
    virtual ~CStampSampleTimer() = default;
    virtual void Start(int milliseconds) = 0;
    virtual void Stop() = 0;
};

class CDlgStampLogic
{
public:
    static constexpr int kRedrawDelayMs = 500;
    static constexpr int kMaxValue = 100;
    // The size classes the dialogs name (small, mid-size, large).
    static constexpr int kMaxSizeClasses = 3;

    // Alignment flag and button id of the nine placement buttons, in the order
    // in which the checked one is looked for.
    static constexpr std::array<std::pair<int, int>, 9> kAlignmentButtons{{
        {0x1, 1068}, {0x2, 1069}, {0x4, 1067}, {0x8, 1070}, {0x0, 1071},
        {0x6, 1072}, {0x5, 1073}, {0x9, 1075}, {0xA, 1074}}};
    static constexpr int kCentreButton = 1071;
    // The backdrop the sample is drawn on.
    static constexpr std::uint32_t kSampleBackdrop = 0xFFA9A9A9;

    virtual ~CDlgStampLogic() = default;
    CDlgStampLogic(const CDlgStampLogic&) = delete;
    CDlgStampLogic& operator=(const CDlgStampLogic&) = delete;

    // --- Opening --------------------------------------------------------------

    // The size-class list's texts (string-table texts), one per setting.
    std::vector<CString> GetSizeClassNames() const;
    int GetSizeClassCount() const { return m_count; }
    int GetCurrentSizeClass() const { return m_current; }
    // The size of the sample area in pixels; the sample fills it.
    void SetSampleSize(int width, int height);
    // Shows the first size class and draws its sample.
    void Open();

    // --- Events ---------------------------------------------------------------

    // A new size class in the list: the shown one is stored into the working
    // copy, then the chosen one is shown.
    void OnSizeClassSelected(int index);
    // One of the nine buttons (by its alignment flag): enables, redraws now.
    void OnAlignmentClicked(int flag);
    // The margin field changed. Returns the text the field must show instead
    // (a number above 100 becomes "100"); the redraw waits for the timer. A
    // negative or non-numeric entry keeps the last good margin.
    std::optional<CString> OnMarginChanged(const CString& text);
    // The delayed redraw is due.
    void OnSampleTimer();
    // OK: the shown class is stored and the working copy goes to the caller.
    // Both OK and Cancel then stop the timer.
    void Accept();
    void Close();

    // --- What the controls show -----------------------------------------------

    // The flag of the checked button; none when no button is checked.
    std::optional<int> GetCheckedAlignment() const { return m_checked; }
    int GetMargin() const { return m_margin; }
    bool IsAlignmentEnabled() const { return !IsStampEmpty(); }
    // A centred stamp has no margin.
    bool IsMarginEnabled() const { return !IsStampEmpty() && m_checked != 0; }
    // The sample drawn last; none when there is no stamp or it failed.
    const std::optional<CPicture>& GetSample() const { return m_sample; }
    // Why the sample could not be made; empty when it could.
    const CString& GetSampleError() const { return m_sampleError; }

    // "Limit to 100": the number the text holds, clamped to 100; none for a
    // negative or non-numeric text.
    static std::optional<int> ParseLimited(const CString& text);

protected:
    // count is clamped to 1 to kMaxSizeClasses; the timer must outlive the logic.
    CDlgStampLogic(int count, CStampSampleTimer& timer);

    virtual void ClearStamp() = 0;
    virtual bool IsStampEmpty() const = 0;
    virtual void StoreSettings(int index) = 0;
    virtual void LoadSettings(int index) = 0;
    // Draws the stamp on the transparent canvas; throws when it cannot.
    virtual void DrawSample(CImageEffectSource& canvas) = 0;
    virtual void CommitSettings() = 0;

    // The shared part of Load/StoreSettings.
    void LoadPlacement(const CStampPlacement& placement);
    void StorePlacement(CStampPlacement& placement) const;
    // The placement the controls show, for a sample.
    CStampPlacement CurrentPlacement() const;
    void RedrawNow();
    void RedrawLater();

private:
    int m_count;
    int m_current = 0;
    CStampSampleTimer* m_timer;
    std::optional<int> m_checked;
    // The alignment of the setting shown, for a sample while no button is checked.
    int m_loadedAlignment = 0;
    int m_margin = 0;
    int m_sampleWidth = 0;
    int m_sampleHeight = 0;
    std::optional<CPicture> m_sample;
    CString m_sampleError;
};

// The watermark pictures of the size classes.
class CDlgImageWatermarkLogic : public CDlgStampLogic
{
public:
    // settings: the caller's count settings; kept until Accept writes them.
    CDlgImageWatermarkLogic(CImageStampSettings* settings, int count, CStampSampleTimer& timer);

    const CString& GetFile() const { return m_file; }
    int GetTransparency() const { return m_transparency; }
    bool IsRemoveEnabled() const { return !m_file.IsEmpty(); }
    bool IsTransparencyEnabled() const { return !m_file.IsEmpty(); }

    // The file chooser's choice; redraws now.
    void OnFileChosen(const CString& path);
    // Remove: no watermark; redraws now.
    void OnRemove();
    // As OnMarginChanged, for the transparency.
    std::optional<CString> OnTransparencyChanged(const CString& text);

    const std::vector<CImageStampSettings>& GetWorkingCopy() const { return m_working; }

protected:
    void ClearStamp() override { m_file.Empty(); }
    bool IsStampEmpty() const override { return m_file.IsEmpty(); }
    void StoreSettings(int index) override;
    void LoadSettings(int index) override;
    void DrawSample(CImageEffectSource& canvas) override;
    void CommitSettings() override;

private:
    std::vector<CImageStampSettings> m_working;
    CImageStampSettings* m_callers;
    CString m_file;
    int m_transparency = 0;
};

// The installed font family nearest to the one asked for, so that the font
// dialog opens on a family it lists (one that is not installed selects
// nothing): the same family whatever its case and spacing; else the longest
// installed family that begins the name ("DejaVu Sans Condensed" gives
// "DejaVu Sans"), or the shortest that the name begins ("Liberation" gives
// "Liberation Mono"); else one of the same kind (monospaced, serif) by its
// name; else fallback (the desktop's font). Empty only when fallback is.
CString NearestFontFamily(const CString& wanted, const std::vector<CString>& installed, const CString& fallback);

// The text signatures of the size classes.
class CDlgTextStampLogic : public CDlgStampLogic
{
public:
    CDlgTextStampLogic(CTextStampSettings* settings, int count, CStampSampleTimer& timer);

    const CString& GetText() const { return m_text; }
    // The font in the form the font dialog is preset with and reports.
    const CLogFont& GetLogFont() const { return m_font; }
    // Red in the low byte; 0 is automatic (black or white by the picture).
    std::uint32_t GetColor() const { return m_color; }
    // The colour is chosen per picture (black or white, whichever shows).
    bool IsColorAutomatic() const { return m_color == 0; }
    bool IsFontEnabled() const { return !m_text.IsEmpty(); }

    // The text changed; the redraw waits for the timer.
    void OnTextChanged(const CString& text);
    // The font dialog's choice; redraws now.
    void OnFontChosen(const CLogFont& font, std::uint32_t color);
    // The colour button's choice (red in the low byte; black is
    // automatic); redraws now.
    void OnColorChosen(std::uint32_t color);
    // The underline and strike-out boxes; redraw now.
    void OnEffectsChanged(bool underline, bool strikeOut);
    bool IsUnderlined() const { return m_font.lfUnderline != 0; }
    bool IsStruckOut() const { return m_font.lfStrikeOut != 0; }

    const std::vector<CTextStampSettings>& GetWorkingCopy() const { return m_working; }

protected:
    void ClearStamp() override { m_text.Empty(); }
    bool IsStampEmpty() const override { return m_text.IsEmpty(); }
    void StoreSettings(int index) override;
    void LoadSettings(int index) override;
    void DrawSample(CImageEffectSource& canvas) override;
    void CommitSettings() override;

private:
    CTextStampSettings CurrentSettings() const;

    std::vector<CTextStampSettings> m_working;
    CTextStampSettings* m_callers;
    CString m_text;
    CLogFont m_font{};
    std::uint32_t m_color = 0;
};
