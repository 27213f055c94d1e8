#pragma once
// The watermark and signature dialogs over their logic (views/DlgStampLogic.h):
// the size-class list, the nine placement buttons, the margin, the sample
// and each dialog's own controls. Every control event goes to the logic,
// then the controls are refreshed from it. OK (wx's own OK handling calls
// TransferDataFromWindow) writes the working copy into the caller's array;
// Cancel leaves it untouched. Open them with ShowModal; the array must
// outlive the dialog.

// Standard headers
#include <array>
#include <memory>

// wx
#include <wx/dialog.h>
#include <wx/timer.h>

// Ours
#include "gallery/StampSettings.h"
#include "views/DlgStampLogic.h"

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxPanel;
class wxRadioButton;
class wxSpinCtrl;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// The delayed sample redraw on a wxTimer of the dialog.
class CWxStampSampleTimer : public CStampSampleTimer
{
public:
    explicit CWxStampSampleTimer(wxEvtHandler& owner) : m_timer(&owner) {}
    void Start(int milliseconds) override { m_timer.StartOnce(milliseconds); }
    void Stop() override { m_timer.Stop(); }
    wxTimer& GetTimer() { return m_timer; }

private:
    wxTimer m_timer;
};

class CDlgStampImpl : public wxDialog
{
public:
    // The sample area's size in pixels (before DPI scaling).
    static constexpr int kSampleWidth = 260;
    static constexpr int kSampleHeight = 170;

    bool TransferDataFromWindow() override;

    wxChoice* GetSizeClasses() const { return m_sizeClasses; }
    // The button of an alignment flag.
    wxRadioButton* GetAlignmentButton(int flag) const;
    wxSpinCtrl* GetMarginCtrl() const { return m_margin; }
    wxStaticBitmap* GetSample() const { return m_sample; }
    wxStaticText* GetSampleMessage() const { return m_sampleMessage; }

    // The control events (public so that tests can drive them).
    void OnSizeClassChosen();
    void OnAlignmentClicked(int flag);
    void OnMarginText(const wxString& text);
    void OnSampleTimer();

protected:
    CDlgStampImpl(wxWindow* parent, const wxString& title, const wxString& listLabel);
    ~CDlgStampImpl() override;

    // Builds the shared controls around the derived dialog's own group,
    // then shows the first size class.
    void Build(wxSizer* ownGroup);
    // Refreshes every control from the logic.
    virtual void RefreshControls();
    virtual CDlgStampLogic& Logic() = 0;

    CWxStampSampleTimer m_timer{*this};

private:
    void ShowSample();

    wxString m_listLabel;
    wxChoice* m_sizeClasses = nullptr;
    std::array<wxRadioButton*, 9> m_alignment{};
    wxSpinCtrl* m_margin = nullptr;
    wxPanel* m_samplePanel = nullptr;
    wxStaticBitmap* m_sample = nullptr;
    wxStaticText* m_sampleMessage = nullptr;
    bool m_refreshing = false;
};

class CDlgImageWatermark : public CDlgStampImpl
{
public:
    CDlgImageWatermark(wxWindow* parent, CImageStampSettings* settings, int count);

    CDlgImageWatermarkLogic& GetLogic() { return m_logic; }
    wxStaticText* GetFileLabel() const { return m_file; }
    wxButton* GetRemoveButton() const { return m_remove; }
    wxSpinCtrl* GetTransparencyCtrl() const { return m_transparency; }

    // The file chooser's result; the Change... button asks for it.
    void OnFileChosen(const wxString& path);
    void OnRemove();

protected:
    void RefreshControls() override;
    CDlgStampLogic& Logic() override { return m_logic; }

private:
    void OnChange();

    CDlgImageWatermarkLogic m_logic;
    wxStaticText* m_file = nullptr;
    wxButton* m_remove = nullptr;
    wxSpinCtrl* m_transparency = nullptr;
};

class CDlgTextStamp : public CDlgStampImpl
{
public:
    CDlgTextStamp(wxWindow* parent, CTextStampSettings* settings, int count);

    CDlgTextStampLogic& GetLogic() { return m_logic; }
    wxTextCtrl* GetTextCtrl() const { return m_text; }
    wxButton* GetFontButton() const { return m_font; }
    wxButton* GetColourButton() const { return m_colour; }
    wxCheckBox* GetUnderlineBox() const { return m_underline; }
    wxCheckBox* GetStrikeOutBox() const { return m_strikeOut; }

    // The font dialog's result.
    void OnFontChosen(const wxFont& font, const wxColour& colour);

    // The stamp's font record and wx's font, both ways.
    static wxFont ToWxFont(const CLogFont& logFont);
    static CLogFont FromWxFont(const wxFont& font);
    // 0x00BBGGRR and wx's colour; 0 (automatic) shows as black.
    static wxColour ToWxColour(std::uint32_t color);
    static std::uint32_t FromWxColour(const wxColour& colour);

protected:
    void RefreshControls() override;
    CDlgStampLogic& Logic() override { return m_logic; }

private:
    void OnChooseFont();
    void OnChooseColour();
    void ShowColourSwatch();

    CDlgTextStampLogic m_logic;
    wxTextCtrl* m_text = nullptr;
    wxButton* m_font = nullptr;
    // The desktop's font dialog chooses family, style and size only; the
    // colour and the effects have their own controls.
    wxButton* m_colour = nullptr;
    wxCheckBox* m_underline = nullptr;
    wxCheckBox* m_strikeOut = nullptr;
};
