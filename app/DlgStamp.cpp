/*
 * Builds the watermark and signature dialogs as views over their logic objects. CDlgStampImpl lays
 * out the parts both dialogs share around a group that each derived constructor builds first and
 * passes to Build: the size-class choice, a 3 × 3 grid of placement buttons, the margin box, the
 * sample panel and OK/Cancel. Every control event goes to the logic, and RefreshControls then
 * writes the logic's state back; derived overrides fill their own controls and then call the base.
 * The font and colour helpers convert between the stamp's font record, its 0x00BBGGRR colour and
 * wx types.
 */
#include "app/DlgStamp.h"

// Standard headers
#include <algorithm>
#include <cwchar>
#include <vector>

// wx
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/fontenum.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Ours
#include "app/DlgWxText.h"
#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/TempFolder.h"

namespace {

// The buttons' places in the 3 × 3 grid, row by row, as their flags.
constexpr int kGridFlags[9] = {0x5, 0x4, 0x6, 0x1, 0x0, 0x2, 0x9, 0x8, 0xA};

// Returns the index in kAlignmentButtons of the entry with this flag, which is also the index into
// m_alignment, or -1 when no entry has it. Build uses the result directly as an index, so every
// flag in kGridFlags must appear in kAlignmentButtons.
int ButtonSlot(int flag)
{
    for (size_t i = 0; i < CDlgStampLogic::kAlignmentButtons.size(); ++i)
        if (CDlgStampLogic::kAlignmentButtons[i].first == flag) return static_cast<int>(i);
    return -1;
}

} // namespace

// --- CDlgStampImpl ------------------------------------------------------------------------

CDlgStampImpl::CDlgStampImpl(wxWindow* parent, const wxString& title, const wxString& listLabel)
    : wxDialog(parent, wxID_ANY, title), m_listLabel(listLabel)
{
    // wxImage needs the PNG handler to load the file that ShowSample writes. The check stops a
    // second dialog from adding the handler again.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
}

CDlgStampImpl::~CDlgStampImpl()
{
    // Stops the one-shot sample timer, so no timer event reaches the dialog once it is gone.
    m_timer.Stop();
}

// The derived constructor must build ownGroup and its logic member before calling this. The tail
// of Build already asks Logic() for names, opens it and calls the virtual RefreshControls, which
// runs the derived override that reads the derived controls.
void CDlgStampImpl::Build(wxSizer* ownGroup)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, m_listLabel), wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP));
    m_sizeClasses = new wxChoice(this, wxID_ANY);
    for (const CString& name : Logic().GetSizeClassNames())
        m_sizeClasses->Append(ToWx(name));
    m_sizeClasses->SetSelection(0);
    left->Add(m_sizeClasses, wxSizerFlags().Expand().Border(wxALL));

    auto* placement = new wxBoxSizer(wxHORIZONTAL);
    auto* alignmentColumn = new wxBoxSizer(wxVERTICAL);
    alignmentColumn->Add(new wxStaticText(this, wxID_ANY, "&Alignment:"), wxSizerFlags().Border(wxBOTTOM));
    auto* grid = new wxGridSizer(3, 3, FromDIP(2), FromDIP(2));
    // Buttons are created in grid order, row by row from kGridFlags, but stored in m_alignment at
    // their slot in kAlignmentButtons. Lookup by flag therefore does not depend on the layout
    // order. Only the first button starts the radio group.
    for (int i = 0; i < 9; ++i)
    {
        const int flag = kGridFlags[i];
        auto* button = new wxRadioButton(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                         i == 0 ? wxRB_GROUP : 0);
        m_alignment[static_cast<size_t>(ButtonSlot(flag))] = button;
        grid->Add(button, wxSizerFlags().Centre());
        // The flag is captured by value, so each button reports its own placement.
        button->Bind(wxEVT_RADIOBUTTON, [this, flag](wxCommandEvent&) { OnAlignmentClicked(flag); });
    }
    alignmentColumn->Add(grid);
    placement->Add(alignmentColumn, wxSizerFlags().Border(wxALL));

    auto* marginColumn = new wxBoxSizer(wxVERTICAL);
    marginColumn->Add(new wxStaticText(this, wxID_ANY, "&Margin:"), wxSizerFlags().Border(wxBOTTOM));
    auto* marginRow = new wxBoxSizer(wxHORIZONTAL);
    // The margin box accepts 0 to kMaxValue. Text typed past that range is handled in
    // OnMarginText.
    m_margin = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxSP_ARROW_KEYS, 0, CDlgStampLogic::kMaxValue, 0);
    marginRow->Add(m_margin);
    marginRow->Add(new wxStaticText(this, wxID_ANY, "pixels"), wxSizerFlags().CentreVertical().Border(wxLEFT));
    marginColumn->Add(marginRow);
    placement->Add(marginColumn, wxSizerFlags().Border(wxALL));
    left->Add(placement);
    left->Add(ownGroup, wxSizerFlags(1).Expand().Border(wxALL));
    columns->Add(left, wxSizerFlags(1).Expand());

    // The sample: the stamp drawn on a dark backdrop, or the reason it
    // cannot be drawn.
    auto* sampleBox = new wxStaticBoxSizer(wxVERTICAL, this, "Sample");
    // The panel has a fixed DIP-scaled size. The bitmap at (0, 0) and the red message at a 6 DIP
    // inset are placed inside it directly, not by a sizer, so they lie over each other.
    m_samplePanel = new wxPanel(sampleBox->GetStaticBox(), wxID_ANY, wxDefaultPosition,
                                FromDIP(wxSize(kSampleWidth, kSampleHeight)));
    m_samplePanel->SetMinSize(FromDIP(wxSize(kSampleWidth, kSampleHeight)));
    m_sample = new wxStaticBitmap(m_samplePanel, wxID_ANY, wxNullBitmap, wxPoint(0, 0));
    m_sampleMessage = new wxStaticText(m_samplePanel, wxID_ANY, wxEmptyString, wxPoint(FromDIP(6), FromDIP(6)));
    m_sampleMessage->SetForegroundColour(*wxRED);
    sampleBox->Add(m_samplePanel, wxSizerFlags().Border(wxALL));
    columns->Add(sampleBox, wxSizerFlags().Border(wxALL));
    sizer->Add(columns, wxSizerFlags(1).Expand());
    sizer->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Expand().Border(wxALL));
    SetSizerAndFit(sizer);

    // The logic renders samples at the panel's client size. That size is known only after
    // SetSizerAndFit, so it is passed before Open.
    const wxSize sample = m_samplePanel->GetClientSize();
    Logic().SetSampleSize(sample.GetWidth(), sample.GetHeight());
    Logic().Open();
    RefreshControls();

    m_sizeClasses->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSizeClassChosen(); });
    // Typing and the arrows both go through OnMarginText. The spin event's position is formatted
    // as text so that one path handles both.
    m_margin->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) { OnMarginText(event.GetString()); });
    m_margin->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent& event) { OnMarginText(wxString::Format("%d", event.GetPosition())); });
    // The timer reports to its owner, the dialog.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnSampleTimer(); }, m_timer.GetTimer().GetId());
    // Cancel closes the logic, and Skip then lets wxDialog's own handling end the modal loop. For
    // OK that handling calls TransferDataFromWindow.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        if (event.GetId() == wxID_CANCEL) Logic().Close();
        event.Skip();
    });
}

wxRadioButton* CDlgStampImpl::GetAlignmentButton(int flag) const
{
    const int slot = ButtonSlot(flag);
    // Returns nullptr for a flag that kAlignmentButtons does not list.
    return slot < 0 ? nullptr : m_alignment[static_cast<size_t>(slot)];
}

void CDlgStampImpl::OnSizeClassChosen()
{
    Logic().OnSizeClassSelected(m_sizeClasses->GetSelection());
    RefreshControls();
}

void CDlgStampImpl::OnAlignmentClicked(int flag)
{
    // Events raised while RefreshControls writes the controls are ignored, so the logic sees only
    // the user's changes.
    if (m_refreshing) return;
    Logic().OnAlignmentClicked(flag);
    RefreshControls();
}

void CDlgStampImpl::OnMarginText(const wxString& text)
{
    if (m_refreshing) return;
    // When OnMarginChanged returns a value, the box is reset to kMaxValue, then everything is
    // refreshed from the logic.
    if (const auto limited = Logic().OnMarginChanged(FromWx(text)))
        m_margin->SetValue(CDlgStampLogic::kMaxValue);
    RefreshControls();
}

void CDlgStampImpl::OnSampleTimer()
{
    // The timer fired, so the logic redraws the sample and the refresh shows it.
    Logic().OnSampleTimer();
    RefreshControls();
}

bool CDlgStampImpl::TransferDataFromWindow()
{
    // Writes the working copy back through the logic. Returning true lets OK close the dialog.
    Logic().Accept();
    return true;
}

void CDlgStampImpl::RefreshControls()
{
    // m_refreshing stays set until the last line, so the handlers drop any control events these
    // writes raise.
    m_refreshing = true;
    CDlgStampLogic& logic = Logic();
    m_sizeClasses->SetSelection(logic.GetCurrentSizeClass());
    const std::optional<int> checked = logic.GetCheckedAlignment();
    for (const auto& [flag, id] : CDlgStampLogic::kAlignmentButtons)
    {
        wxRadioButton* button = GetAlignmentButton(flag);
        // Only the checked button is set, and the radio group unchecks the others.
        if (checked == flag) button->SetValue(true);
        button->Enable(logic.IsAlignmentEnabled());
    }
    if (!checked)
    {
        // A placement none of the buttons stands for: show none checked.
        for (wxRadioButton* button : m_alignment)
            button->SetValue(false);
    }
    // The box is rewritten only when neither its number nor its text matches the logic. This keeps
    // an entry the user is typing from being replaced by the same value.
    if (m_margin->GetValue() != logic.GetMargin() && m_margin->GetTextValue() != wxString::Format("%d", logic.GetMargin()))
        m_margin->SetValue(logic.GetMargin());
    m_margin->Enable(logic.IsMarginEnabled());
    // The sample area is redrawn on every refresh from the logic's current sample or error.
    ShowSample();
    m_refreshing = false;
}

void CDlgStampImpl::ShowSample()
{
    const CDlgStampLogic& logic = Logic();
    m_sampleMessage->SetLabel(ToWx(logic.GetSampleError()));
    // Wraps to the panel width less 12 DIP, the 6 DIP inset on each side. For example, a 260 DIP
    // wide panel wraps at 248.
    m_sampleMessage->Wrap(m_samplePanel->GetClientSize().GetWidth() - FromDIP(12));
    // The label is set even when empty, but it is shown only when the logic reports an error.
    m_sampleMessage->Show(!logic.GetSampleError().IsEmpty());
    wxBitmap bitmap;
    if (logic.GetSample())
    {
        // The picture services hand pictures over as files.
        const CString path = GetProcessTempFolder().GetPath() + L"stamp_sample.png";
        try
        {
            // The sample is saved as PNG and read back into a wxImage. If the load fails, the
            // bitmap stays invalid and the sample stays hidden.
            logic.GetSample()->Save(path, CPictureEncoderId::Png);
            wxImage image;
            if (image.LoadFile(ToWx(path), wxBITMAP_TYPE_PNG)) bitmap = wxBitmap(image);
        }
        catch (const CExceptionBase& e)
        {
            // A save failure replaces the logic's message with the exception's reason.
            m_sampleMessage->SetLabel(e.GetWhy());
            m_sampleMessage->Show();
        }
    }
    m_sample->SetBitmap(bitmap);
    m_sample->Show(bitmap.IsOk());
    // Without a bitmap the panel gets a fixed fill behind the message. With a bitmap it goes back
    // to its default background.
    m_samplePanel->SetBackgroundColour(bitmap.IsOk() ? wxNullColour : wxColour(0xFA, 0xFA, 0xD2));
    m_samplePanel->Refresh();
}

// --- CDlgImageWatermark -------------------------------------------------------------------

CDlgImageWatermark::CDlgImageWatermark(wxWindow* parent, CImageStampSettings* settings, int count)
    : CDlgStampImpl(parent, "Image watermark", "&Apply watermark on:"), m_logic(settings, count, m_timer)
{
    // The watermark's own group is built before Build, because Build places it and then refreshes,
    // and the refresh reads these controls.
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Watermark image");
    wxWindow* box = group->GetStaticBox();
    // The label is ellipsized in the middle, so both ends of a long path stay visible. The tooltip
    // set in RefreshControls holds the whole path.
    m_file = new wxStaticText(box, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(300, -1)),
                              wxST_ELLIPSIZE_MIDDLE);
    group->Add(m_file, wxSizerFlags().Expand().Border(wxALL));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* change = new wxButton(box, wxID_ANY, "&Change...");
    m_remove = new wxButton(box, wxID_ANY, "&Remove");
    buttons->Add(change);
    buttons->Add(m_remove, wxSizerFlags().Border(wxLEFT));
    group->Add(buttons, wxSizerFlags().Border(wxALL));
    auto* transparencyRow = new wxBoxSizer(wxHORIZONTAL);
    transparencyRow->Add(new wxStaticText(box, wxID_ANY, "&Transparency:"), wxSizerFlags().CentreVertical());
    m_transparency = new wxSpinCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, 0, CDlgStampLogic::kMaxValue, 0);
    transparencyRow->Add(m_transparency, wxSizerFlags().Border(wxLEFT));
    transparencyRow->Add(new wxStaticText(box, wxID_ANY, "%"), wxSizerFlags().CentreVertical().Border(wxLEFT));
    group->Add(transparencyRow, wxSizerFlags().Border(wxALL));
    Build(group);

    change->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChange(); });
    m_remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); });
    // Transparency input goes straight to the logic with no refresh. Only a returned value resets
    // the box, to kMaxValue.
    auto transparency = [this](const wxString& text) {
        if (const auto limited = m_logic.OnTransparencyChanged(FromWx(text)))
            m_transparency->SetValue(CDlgStampLogic::kMaxValue);
    };
    m_transparency->Bind(wxEVT_TEXT, [transparency](wxCommandEvent& event) { transparency(event.GetString()); });
    m_transparency->Bind(wxEVT_SPINCTRL,
                         [transparency](wxSpinEvent& event) { transparency(wxString::Format("%d", event.GetPosition())); });
}

void CDlgImageWatermark::OnChange()
{
    wxFileDialog dialog(this, "Choose the watermark picture", wxEmptyString, wxEmptyString,
                        "Pictures (*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.pcx)|*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.pcx|All files|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // Cancelling the file chooser leaves the logic unchanged.
    if (dialog.ShowModal() == wxID_OK) OnFileChosen(dialog.GetPath());
}

void CDlgImageWatermark::OnFileChosen(const wxString& path)
{
    m_logic.OnFileChosen(FromWx(path));
    RefreshControls();
}

void CDlgImageWatermark::OnRemove()
{
    m_logic.OnRemove();
    RefreshControls();
}

void CDlgImageWatermark::RefreshControls()
{
    // An empty file name shows as "(none)".
    m_file->SetLabel(m_logic.GetFile().IsEmpty() ? wxString("(none)") : ToWx(m_logic.GetFile()));
    m_file->SetToolTip(ToWx(m_logic.GetFile()));
    m_remove->Enable(m_logic.IsRemoveEnabled());
    // The box is written only when its value differs from the logic's.
    if (m_transparency->GetValue() != m_logic.GetTransparency()) m_transparency->SetValue(m_logic.GetTransparency());
    m_transparency->Enable(m_logic.IsTransparencyEnabled());
    // The base refresh runs last and also redraws the sample.
    CDlgStampImpl::RefreshControls();
}

// --- CDlgTextStamp --------------------------------------------------------------------------

CDlgTextStamp::CDlgTextStamp(wxWindow* parent, CTextStampSettings* settings, int count)
    : CDlgStampImpl(parent, "Picture signature", "&Put text signature on:"), m_logic(settings, count, m_timer)
{
    // The signature group is built first. ShowColourSwatch runs before Build, so the colour button
    // already has its bitmap when the dialog is laid out.
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Signature text");
    wxWindow* box = group->GetStaticBox();
    m_text = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(300, 70)),
                            wxTE_MULTILINE);
    group->Add(m_text, wxSizerFlags(1).Expand().Border(wxALL));
    auto* fontRow = new wxBoxSizer(wxHORIZONTAL);
    m_font = new wxButton(box, wxID_ANY, "&Font...");
    fontRow->Add(m_font);
    m_colour = new wxButton(box, wxID_ANY, "C&olour...");
    fontRow->Add(m_colour, wxSizerFlags().Border(wxLEFT));
    m_underline = new wxCheckBox(box, wxID_ANY, "&Underline");
    fontRow->Add(m_underline, wxSizerFlags().CentreVertical().Border(wxLEFT));
    m_strikeOut = new wxCheckBox(box, wxID_ANY, "&Strike out");
    fontRow->Add(m_strikeOut, wxSizerFlags().CentreVertical().Border(wxLEFT));
    group->Add(fontRow, wxSizerFlags().Border(wxALL));
    ShowColourSwatch();
    Build(group);

    m_text->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        // Each edit converts the control's "\n" line breaks to CR LF for the logic, then
        // refreshes.
        m_logic.OnTextChanged(LinesFromControl(m_text->GetValue()));
        RefreshControls();
    });
    m_font->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChooseFont(); });
    m_colour->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChooseColour(); });
    // One handler serves both boxes and sends both states together.
    const auto effects = [this](wxCommandEvent&) {
        m_logic.OnEffectsChanged(m_underline->GetValue(), m_strikeOut->GetValue());
        RefreshControls();
    };
    m_underline->Bind(wxEVT_CHECKBOX, effects);
    m_strikeOut->Bind(wxEVT_CHECKBOX, effects);
}

void CDlgTextStamp::RefreshControls()
{
    const wxString text = LinesToControl(m_logic.GetText());
    // ChangeValue raises no text event. It is called only when the text differs, so the caret is
    // not moved on every keystroke.
    if (m_text->GetValue() != text) m_text->ChangeValue(text);
    const bool enabled = m_logic.IsFontEnabled();
    m_font->Enable(enabled);
    m_colour->Enable(enabled);
    m_underline->Enable(enabled);
    m_strikeOut->Enable(enabled);
    // The boxes follow the logic, which may have taken underline or strike-out from a chosen font.
    m_underline->SetValue(m_logic.IsUnderlined());
    m_strikeOut->SetValue(m_logic.IsStruckOut());
    ShowColourSwatch();
    CDlgStampImpl::RefreshControls();
}

void CDlgTextStamp::ShowColourSwatch()
{
    // A swatch of the colour on the button; automatic shows as both of the
    // colours it chooses from, black and white, split on the diagonal. It
    // is there before the dialog is first laid out, so the button's size
    // never changes afterwards (a row grown after the layout squeezes the
    // check boxes beside it below their size).
    const bool automatic = m_logic.IsColorAutomatic();
    const wxSize swatchSize = FromDIP(wxSize(14, 14));
    wxBitmap swatch(swatchSize);
    {
        // The memory DC is released at the end of this block, before the bitmap is handed to the
        // button.
        wxMemoryDC dc(swatch);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(automatic ? *wxWHITE_BRUSH : wxBrush(ToWxColour(m_logic.GetColor())));
        dc.DrawRectangle(wxPoint(0, 0), swatchSize);
        if (automatic) {
            dc.SetBrush(*wxBLACK_BRUSH);
            // The black triangle covers the lower-left half of the white fill.
            const wxPoint lowerLeft[] = {{0, 0}, {0, swatchSize.y}, {swatchSize.x, swatchSize.y}};
            dc.DrawPolygon(3, lowerLeft);
        }
        // The grey outline is drawn last, so the swatch's edge shows on either fill.
        dc.SetPen(*wxGREY_PEN);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(wxPoint(0, 0), swatchSize);
    }
    m_colour->SetBitmap(swatch);
    m_colour->SetToolTip(automatic ? "Automatic colour: white on dark pictures, black on light ones"
                                   : "Choose black to let each picture take black or white, whichever shows better");
}

void CDlgTextStamp::OnChooseFont()
{
    wxFontData data;
    // A family that is not installed (a project from another computer)
    // would open the chooser with nothing selected.
    CLogFont shown = m_logic.GetLogFont();
    std::vector<CString> installed;
    for (const wxString& family : wxFontEnumerator::GetFacenames()) installed.push_back(FromWx(family));
    // Picks one of the installed families, with the default GUI font's face given as the third
    // argument.
    const CString nearest = NearestFontFamily(shown.lfFaceName, installed,
                                              FromWx(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName()));
    // The name is cut to kFaceSize - 1 characters, and the last slot is zeroed, because wcsncpy
    // writes no terminator when the source fills the count.
    std::wcsncpy(shown.lfFaceName, nearest.GetString(), CLogFont::kFaceSize - 1);
    shown.lfFaceName[CLogFont::kFaceSize - 1] = L'\0';
    data.SetInitialFont(ToWxFont(shown));
    data.SetColour(ToWxColour(m_logic.GetColor()));
    data.EnableEffects(true);
    wxFontDialog dialog(this, data);
    // Cancelling the font dialog changes nothing.
    if (dialog.ShowModal() != wxID_OK) return;
    OnFontChosen(dialog.GetFontData().GetChosenFont(), dialog.GetFontData().GetColour());
}

void CDlgTextStamp::OnChooseColour()
{
    wxColourData data;
    data.SetColour(ToWxColour(m_logic.GetColor()));
    wxColourDialog dialog(this, &data);
    dialog.SetTitle("Signature colour");
    if (dialog.ShowModal() != wxID_OK) return;
    // The chosen colour is packed as 0x00BBGGRR before it reaches the logic.
    m_logic.OnColorChosen(FromWxColour(dialog.GetColourData().GetColour()));
    RefreshControls();
}

void CDlgTextStamp::OnFontChosen(const wxFont& font, const wxColour& colour)
{
    CLogFont chosen = FromWxFont(font);
    // The desktop's font dialog has no underline or strike-out: a font
    // that comes back without them keeps the boxes' choice.
    if (!chosen.lfUnderline) chosen.lfUnderline = m_logic.IsUnderlined() ? 1 : 0;
    if (!chosen.lfStrikeOut) chosen.lfStrikeOut = m_logic.IsStruckOut() ? 1 : 0;
    m_logic.OnFontChosen(chosen, FromWxColour(colour));
    RefreshControls();
}

wxFont CDlgTextStamp::ToWxFont(const CLogFont& logFont)
{
    // The magnitude of lfHeight is read as points, and 0 becomes 1. For example, -12 gives 12
    // points.
    const int points = std::max(1, std::abs(logFont.lfHeight));
    wxFontInfo info(points);
    info.FaceName(wxString(logFont.lfFaceName));
    // Weights above 400 count as bold, anything else as normal.
    if (logFont.lfWeight > 400) info.Bold();
    if (logFont.lfItalic) info.Italic();
    if (logFont.lfUnderline) info.Underlined();
    if (logFont.lfStrikeOut) info.Strikethrough();
    return wxFont(info);
}

CLogFont CDlgTextStamp::FromWxFont(const wxFont& font)
{
    // The record is zero-initialised, so the face name stays terminated and every field not set
    // here is zero.
    CLogFont logFont{};
    const std::wstring face = font.GetFaceName().ToStdWstring();
    std::wcsncpy(logFont.lfFaceName, face.c_str(), CLogFont::kFaceSize - 1);
    // Points are stored negated and are at least 1. A 10-point font gives -10, which ToWxFont
    // reads back as 10.
    logFont.lfHeight = -std::max(1, font.GetPointSize());
    // Only two weights are kept: 700 for anything heavier than normal, 400 otherwise.
    logFont.lfWeight = font.GetWeight() > wxFONTWEIGHT_NORMAL ? 700 : 400;
    // Any style other than normal is stored as italic.
    logFont.lfItalic = font.GetStyle() != wxFONTSTYLE_NORMAL ? 1 : 0;
    logFont.lfUnderline = font.GetUnderlined() ? 1 : 0;
    logFont.lfStrikeOut = font.GetStrikethrough() ? 1 : 0;
    return logFont;
}

wxColour CDlgTextStamp::ToWxColour(std::uint32_t color)
{
    // Red is the low byte. For example, 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return wxColour(static_cast<unsigned char>(color & 0xFF), static_cast<unsigned char>((color >> 8) & 0xFF),
                    static_cast<unsigned char>((color >> 16) & 0xFF));
}

std::uint32_t CDlgTextStamp::FromWxColour(const wxColour& colour)
{
    // An invalid colour becomes 0.
    if (!colour.IsOk()) return 0;
    // Packs red, green and blue into the low three bytes, the inverse of ToWxColour.
    return static_cast<std::uint32_t>(colour.Red()) | (static_cast<std::uint32_t>(colour.Green()) << 8) |
           (static_cast<std::uint32_t>(colour.Blue()) << 16);
}
