// The editing and stamp dialogs, answered through wx/testing.h: each test
// changes the controls as a user would, then ends the dialog with OK (wx's
// OK runs TransferDataFromWindow) or Cancel, and checks the caller's data.

#include <gtest/gtest.h>

#include <array>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <string>

// wx
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/colordlg.h>
#include <wx/fontdlg.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/DlgEditing.h"
#include "app/DlgStamp.h"
#include "app/WindowTestSupport.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"

namespace {

// Shows the dialog for a moment to take its picture.
void Shot(wxDialog* dialog, const std::string& name)
{
    // A place of its own: without a window manager a dialog's screen
    // position is only known when the program chose it.
    dialog->SetPosition(wxPoint(40, 40));
    // Shown, raised and drawn at once, then given a fixed 800 milliseconds of the event loop, so
    // that the window is on the screen and painted before its picture is taken.
    dialog->Show();
    dialog->Raise();
    dialog->Update();
    RunFor(std::chrono::milliseconds(800));
    SaveShot(dialog, name);
    dialog->Hide();
    // A short turn of the event loop after hiding lets the hide be handled before the test goes on
    // with the dialog.
    RunFor(std::chrono::milliseconds(100));
}

} // namespace

// The same logic object serves two dialogs in turn: what the first dialog leaves in it is what the
// second dialog starts from.
TEST(PagesDialogsTest, EditHrefOkAndCancel)
{
    CDlgEditHrefLogic logic(L"Footer link", L"index.html", L"Home");
    {
        CDlgEditHref dialog(nullptr, logic);
        int result = 0;
        // wxTEST_DIALOG runs ShowModal and has the handler answer the dialog in the user's place;
        // the id the handler returns is the one ShowModal returns.
        wxTEST_DIALOG(result = dialog.ShowModal(), CAnswer<CDlgEditHref>([](CDlgEditHref* d) {
                          EXPECT_EQ(d->GetUrlCtrl()->GetValue(), "index.html");
                          d->GetUrlCtrl()->SetValue("changed.html");
                          return wxID_CANCEL;
                      }));
        EXPECT_EQ(result, wxID_CANCEL);
    }
    // The field was changed, but Cancel takes nothing back into the logic, so it still holds the
    // URL it was made with.
    EXPECT_EQ(logic.GetUrl(), L"index.html");

    // A new dialog on the same logic, because the first one ended with its block.
    CDlgEditHref dialog(nullptr, logic);
    wxTEST_DIALOG(dialog.ShowModal(), CAnswer<CDlgEditHref>([](CDlgEditHref* d) {
                      Shot(d, "dialog-edit-href");
                      // A URL with "?", "&" and "=" and a text with quotes must come back into the
                      // logic exactly as typed.
                      d->GetUrlCtrl()->SetValue("https://example.org/?a=1&b=2");
                      d->GetTextCtrl()->SetValue("Our \"home\"");
                      return PressOk(d);
                  }));
    EXPECT_EQ(logic.GetUrl(), L"https://example.org/?a=1&b=2");
    EXPECT_EQ(logic.GetText(), L"Our \"home\"");
}

TEST(PagesDialogsTest, EditTextTurnsLinesIntoBreaks)
{
    // The stored text holds "</br>" where the field shows a line break; the test checks both
    // directions of that change.
    CDlgEditTextPropertyLogic logic(L"Gallery title", L"one</br>two", true, true);
    CDlgEditTextProperty dialog(nullptr, logic);
    wxTEST_DIALOG(dialog.ShowModal(), CAnswer<CDlgEditTextProperty>([](CDlgEditTextProperty* d) {
                      EXPECT_EQ(d->GetTextCtrl()->GetValue(), "one\ntwo");
                      Shot(d, "dialog-edit-text");
                      d->GetTextCtrl()->SetValue("Summer & \"sea\"\nsecond line");
                      return PressOk(d);
                  }));
    // The typed newline goes back as "</br>", while "&" and the quotes stay as they are.
    EXPECT_EQ(logic.GetText(), L"Summer & \"sea\"</br>second line");

    CDlgEditTextPropertyLogic single(L"Caption", L"a", true, false);
    CDlgEditTextProperty small(nullptr, single);
    wxTEST_DIALOG(small.ShowModal(), CAnswer<CDlgEditTextProperty>([](CDlgEditTextProperty* d) {
                      Shot(d, "dialog-edit-text-single");
                      d->GetTextCtrl()->SetValue("b");
                      return wxID_CANCEL;
                  }));
    // The second logic is made with "a", and after Cancel it still holds "a", even though "b" was
    // typed.
    EXPECT_EQ(single.GetText(), L"a");
}

TEST(PagesDialogsTest, NewGalleryStripsAsTypedAndRefusesAnExistingName)
{
    CScratchFolder folder;
    // With Trip.gallery and Trip1.gallery already in the folder, the name offered at 649 is Trip2.
    folder.Write("Trip.gallery", "x");
    folder.Write("Trip1.gallery", "x");
    CDlgNewGalleryLogic logic(CString(folder / "Trip.gallery"));
    CDlgNewGallery dialog(nullptr, logic);
    wxTEST_DIALOG(dialog.ShowModal(), CAnswer<CDlgNewGallery>([](CDlgNewGallery* d) {
                      EXPECT_EQ(d->GetNameCtrl()->GetValue(), "Trip2");
                      d->GetNameCtrl()->SetValue("Sum/mer*");
                      // The characters "/" and "*" are taken out as soon as they are set, so
                      // "Sum/mer*" becomes "Summer".
                      EXPECT_EQ(d->GetNameCtrl()->GetValue(), "Summer");
                      d->GetNameCtrl()->SetValue("");
                      // When the name is empty, OK cannot be pressed.
                      EXPECT_FALSE(d->FindWindow(wxID_OK)->IsEnabled());
                      d->GetNameCtrl()->SetValue("Trip1");
                      EXPECT_TRUE(d->FindWindow(wxID_OK)->IsEnabled());
                      // Trip1 is a valid name, so OK is enabled; pressing it is still refused
                      // because Trip1.gallery exists. The dialog stays open (wxID_NONE) and says
                      // why.
                      EXPECT_EQ(PressOk(d), wxID_NONE) << "the name is taken";
                      EXPECT_TRUE(d->GetMessage()->GetLabel().Contains("already exists"));
                      Shot(d, "dialog-new-gallery");
                      d->GetNameCtrl()->SetValue("Alps");
                      return PressOk(d);
                  }));
    // The chosen name becomes a path in the folder of the starting path, with ".gallery" added:
    // Alps gives Alps.gallery.
    EXPECT_EQ(logic.GetPath(), CString(folder / "Alps.gallery"));
}

TEST(PagesDialogsTest, VisibilityCheckAllThenCancelKeepsTheMap)
{
    // Element names mapped to whether they show. Footer starts hidden, and that is what the Cancel
    // case checks.
    CDlgVisibilityLogic logic({{L"Breadcrumb", false}, {L"Captions", true}, {L"Footer", false}});
    {
        CDlgVisibility dialog(nullptr, logic);
        wxTEST_DIALOG(dialog.ShowModal(), CAnswer<CDlgVisibility>([](CDlgVisibility* d) {
                          // Every box is ticked, then the dialog is cancelled; the map must keep
                          // Footer false.
                          d->CheckAll();
                          return wxID_CANCEL;
                      }));
    }
    EXPECT_FALSE(logic.GetElements().at(L"Footer"));

    CDlgVisibility dialog(nullptr, logic);
    wxTEST_DIALOG(dialog.ShowModal(), CAnswer<CDlgVisibility>([](CDlgVisibility* d) {
                      Shot(d, "dialog-visibility");
                      // The list shows the elements in the map's order, so index 1 is Captions and
                      // index 2 is Footer.
                      EXPECT_EQ(d->GetList()->GetString(2), "Footer");
                      d->GetList()->Check(2, true);
                      d->GetList()->Check(1, false);
                      return PressOk(d);
                  }));
    EXPECT_TRUE(logic.GetElements().at(L"Footer"));
    EXPECT_FALSE(logic.GetElements().at(L"Captions"));
}

TEST(PagesDialogsTest, AdvertisementsKeepEachSectionAndWriteBackOnOk)
{
    // The caller's sections, by name. The dialog writes back into this map only on OK.
    CGallery::Advertisements callers{{L"left", L"<b>L</b>"}, {L"top", L"T"}};
    {
        CDlgAdvertisementsLogic logic(callers);
        CDlgAdvertisements dialog(nullptr, logic);
        wxTEST_DIALOG(dialog.ShowModal(), CAnswer<CDlgAdvertisements>([](CDlgAdvertisements* d) {
                          d->GetHtmlCtrl()->SetValue("lost");
                          return wxID_CANCEL;
                      }));
    }
    EXPECT_EQ(callers.at(L"left"), L"<b>L</b>");

    CDlgAdvertisementsLogic logic(callers);
    CDlgAdvertisements dialog(nullptr, logic);
    wxTEST_DIALOG(dialog.ShowModal(), CAnswer<CDlgAdvertisements>([](CDlgAdvertisements* d) {
                      EXPECT_EQ(d->GetHtmlCtrl()->GetValue(), "<b>L</b>");
                      d->GetHtmlCtrl()->SetValue("<i>new left</i>");
                      d->GetSections()->SetSelection(1);
                      d->OnSectionChosen();
                      EXPECT_EQ(d->GetHtmlCtrl()->GetValue(), "T");
                      d->GetHtmlCtrl()->SetValue("line1\nline2");
                      Shot(d, "dialog-advertisements");
                      return PressOk(d);
                  }));
    EXPECT_EQ(callers.at(L"left"), L"<i>new left</i>");
    // A newline typed in the field is stored as "\r\n".
    EXPECT_EQ(callers.at(L"top"), L"line1\r\nline2");

    CGallery::Advertisements none;
    CDlgAdvertisementsLogic empty(none);
    CDlgAdvertisements disabled(nullptr, empty);
    // With no sections there is nothing to edit, so both OK and the text field are disabled from
    // the start.
    EXPECT_FALSE(disabled.FindWindow(wxID_OK)->IsEnabled());
    EXPECT_FALSE(disabled.GetHtmlCtrl()->IsEnabled());
}

TEST(PagesDialogsTest, AboutShowsTheVersion)
{
    CDlgAbout dialog(nullptr);
    // The version line is set when the dialog is built, so it can be checked before the dialog is
    // shown.
    EXPECT_EQ(dialog.GetVersionLine()->GetLabel(), "Orvelstrand 2.0 build 122.");
    wxTEST_DIALOG(dialog.ShowModal(), CAnswer<CDlgAbout>([](CDlgAbout* d) {
                      Shot(d, "dialog-about");
                      return wxID_OK;
                  }));
}

TEST(PagesDialogsTest, WatermarkOkStoresAndCancelDiscards)
{
    CScratchFolder folder;
    const std::string mark = folder / "mark.png";
    testpictures::SaveAs(testpictures::Solid(60, 40, {250, 250, 250}), mark, "png");
    // A file with a picture's name whose content is plain text, so it cannot be decoded.
    const CString broken(folder.Write("broken.png", "not a picture"));

    // Three stamp settings, one for each entry of the size-class list; the dialog edits the entry
    // that is selected, which at first is entry 0.
    std::array<CImageStampSettings, 3> settings;
    {
        CDlgImageWatermark dialog(nullptr, settings.data(), 3);
        wxTEST_DIALOG(dialog.ShowModal(), CAnswer<CDlgImageWatermark>([&](CDlgImageWatermark* d) {
                          // Before a file is chosen, Remove and the alignment buttons are
                          // disabled.
                          EXPECT_FALSE(d->GetRemoveButton()->IsEnabled());
                          EXPECT_FALSE(d->GetAlignmentButton(0x5)->IsEnabled());
                          // The file is handed to the dialog directly rather than through a file
                          // chooser; Cancel must still leave settings[0] empty.
                          d->OnFileChosen(wxString::FromUTF8(mark));
                          return wxID_CANCEL;
                      }));
    }
    EXPECT_TRUE(settings[0].m_file.IsEmpty()) << "Cancel leaves the gallery's settings";

    CDlgImageWatermark dialog(nullptr, settings.data(), 3);
    wxTEST_DIALOG(dialog.ShowModal(), CAnswer<CDlgImageWatermark>([&](CDlgImageWatermark* d) {
                      d->OnFileChosen(wxString::FromUTF8(mark));
                      EXPECT_TRUE(d->GetSample()->GetBitmap().IsOk());
                      d->GetAlignmentButton(0x0)->SetValue(true);
                      // Setting a radio button's value sends no click event, so the dialog's
                      // handler is called by hand after each change.
                      d->OnAlignmentClicked(0x0);
                      EXPECT_FALSE(d->GetMarginCtrl()->IsEnabled()) << "a centred stamp has no margin";
                      d->GetAlignmentButton(0xA)->SetValue(true);
                      d->OnAlignmentClicked(0xA);
                      EXPECT_TRUE(d->GetMarginCtrl()->IsEnabled());
                      // The margin is typed as the text "250"; the control keeps it at 100, and
                      // 100 is what reaches the settings.
                      d->OnMarginText("250");
                      EXPECT_EQ(d->GetMarginCtrl()->GetValue(), 100);
                      // The sample timer's handler is run by hand, so the sample is drawn for the
                      // screenshot without waiting for the timer.
                      d->OnSampleTimer();
                      Shot(d, "dialog-watermark");

                      // The large size class gets a file that cannot be read.
                      d->GetSizeClasses()->SetSelection(2);
                      // As at 708, changing the selection does not call the handler, so it is
                      // called directly. The file chosen next goes to entry 2.
                      d->OnSizeClassChosen();
                      d->OnFileChosen(broken.GetString());
                      EXPECT_TRUE(d->GetSampleMessage()->IsShown());
                      EXPECT_TRUE(d->GetSampleMessage()->GetLabel().Contains("cannot be read"));
                      Shot(d, "dialog-watermark-unreadable");
                      return PressOk(d);
                  }));
    EXPECT_EQ(settings[0].m_file, CString(mark));
    EXPECT_EQ(settings[0].m_placement.m_alignment, 0xA);
    EXPECT_EQ(settings[0].m_placement.m_margin, 100);
    // OK stores the unreadable path in entry 2 exactly as it was chosen.
    EXPECT_EQ(settings[2].m_file, broken) << "the unreadable stamp is kept, not cleared";
}

namespace {

// Whether the control has had the button's release.
struct CReleaseWatch
{
    // Skip lets the release reach the control's own handling after the flag is set.
    void OnLeftUp(wxMouseEvent& event)
    {
        released = true;
        event.Skip();
    }
    bool released = false;
};

// Clicks the middle of a control with the pointer, as a user does, and
// waits until the control has had the click: its own handling of it (a
// toggle, a button's command) runs in the same turn of the event loop.
void ClickOn(wxWindow* control)
{
    CReleaseWatch watch;
    // The watch lives on this function's stack, so it is unbound before the function returns, even
    // when the wait fails.
    control->Bind(wxEVT_LEFT_UP, &CReleaseWatch::OnLeftUp, &watch);
    wxUIActionSimulator user;
    // The middle of the control in screen coordinates: its screen position plus half its size.
    user.MouseMove(control->GetScreenRect().GetPosition() + control->GetSize() / 2);
    user.MouseClick();
    EXPECT_TRUE(RunUntil([&] { return watch.released; })) << "the click did not arrive";
    control->Unbind(wxEVT_LEFT_UP, &CReleaseWatch::OnLeftUp, &watch);
}

} // namespace

namespace {

// The colours of the colour button's swatch at its lower left and upper
// right corners (inside its border), as "rgb(r, g, b) rgb(r, g, b)".
std::string SwatchCorners(wxButton* button)
{
    // The button's bitmap is the swatch; it is read back as an image so its pixels can be checked.
    const wxImage swatch = button->GetBitmap().ConvertToImage();
    const int w = swatch.GetWidth();
    const int h = swatch.GetHeight();
    const auto at = [&](int x, int y) {
        return wxColour(swatch.GetRed(x, y), swatch.GetGreen(x, y), swatch.GetBlue(x, y))
            .GetAsString(wxC2S_CSS_SYNTAX)
            .utf8_string();
    };
    // Two pixels in from each edge, to stay inside the border: (2, h-3) is the lower left and
    // (w-3, 2) the upper right. For the automatic colour the first is black and the second white.
    return at(2, h - 3) + " " + at(w - 3, 2);
}

} // namespace

// The swatch shows what the signature's colour is: automatic (black in the
// settings) as black and white together, with a tip that says so; a chosen
// colour as itself.
TEST(PagesDialogsTest, SignatureSwatchShowsTheAutomaticColour)
{
    // Each case gives the stored colour, the two corner colours it should show, and whether the
    // tip says Automatic.
    const struct
    {
        std::uint32_t color;
        const char* corners;
        bool automatic;
    } cases[] = {
        {0, "rgb(0, 0, 0) rgb(255, 255, 255)", true},
        {0x1E1EC8, "rgb(200, 30, 30) rgb(200, 30, 30)", false},
        {0xFFFFFF, "rgb(255, 255, 255) rgb(255, 255, 255)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corners);
        std::array<CTextStampSettings, 3> settings;
        settings[0].m_text = L"Ann";
        // Red is held in the low byte: 0x1E1EC8 shows as rgb(200, 30, 30).
        settings[0].m_color = c.color;
        CDlgTextStamp dialog(nullptr, settings.data(), 3);
        wxTEST_DIALOG(dialog.ShowModal(), CAnswer<CDlgTextStamp>([&](CDlgTextStamp* d) {
                          wxButton* button = d->GetColourButton();
                          EXPECT_TRUE(button->IsEnabled());
                          EXPECT_EQ(SwatchCorners(button), c.corners);
                          EXPECT_EQ(button->GetToolTipText().Contains("Automatic"), c.automatic)
                              << button->GetToolTipText();
                          // Only the automatic case is photographed; every case ends with Cancel.
                          if (c.automatic)
                              Shot(d, "dialog-signature-automatic-colour");
                          return wxID_CANCEL;
                      }));
    }
}

TEST(PagesDialogsTest, SignatureIsTypedColouredAndReachesTheSettings)
{
    std::array<CTextStampSettings, 3> settings;
    CDlgTextStamp dialog(nullptr, settings.data(), 3);
    wxTEST_DIALOG(dialog.ShowModal(),
                  CAnswer<CDlgTextStamp>([](CDlgTextStamp* d) {
                      // A known position, as Shot uses, so the pointer clicks land where the
                      // controls really are.
                      d->SetPosition(wxPoint(40, 40));
                      // On the display, painted, before the pointer goes
                      // there.
                      auto painted = std::make_shared<bool>(false);
                      // The flag is shared with the handler, which stays bound for the dialog's
                      // whole life, so the handler never writes to a local that no longer exists.
                      d->Bind(wxEVT_PAINT, [painted](wxPaintEvent& event) {
                          *painted = true;
                          event.Skip();
                      });
                      d->Show();
                      d->Raise();
                      EXPECT_TRUE(RunUntil([&] { return *painted; }));
                      // With no text there is nothing to style, so the font button is disabled.
                      EXPECT_FALSE(d->GetFontButton()->IsEnabled());
                      EXPECT_FALSE(d->GetSample()->IsShown()) << "no text, no sample";

                      // Typed into the text field: the sample follows once
                      // the typing pauses, on the dialog's own timer.
                      ClickOn(d->GetTextCtrl());
                      wxUIActionSimulator user;
                      user.Text("(c) 2026 Ann");
                      user.Char(WXK_RETURN);
                      user.Text("Trip pictures");
                      // The field takes several lines: Return starts a second line instead of
                      // ending the dialog.
                      EXPECT_TRUE(RunUntil([&] { return d->GetTextCtrl()->GetNumberOfLines() == 2; }));
                      EXPECT_TRUE(RunUntil([&] { return d->GetSample()->IsShown(); }))
                          << "the sample is drawn when the timer fires";
                      EXPECT_TRUE(d->GetFontButton()->IsEnabled());
                      // Called directly with what a font dialog would give back: bold DejaVu Sans
                      // at 14 points, in yellow.
                      d->OnFontChosen(wxFont(wxFontInfo(14).FaceName("DejaVu Sans").Bold()), wxColour(255, 255, 0));

                      // The colour and the effects beside the font button.
                      ClickOn(d->GetColourButton());
                      // The colour button opens a wxColourDialog, which the second handler answers
                      // with OK.
                      ClickOn(d->GetUnderlineBox());
                      ClickOn(d->GetStrikeOutBox());
                      EXPECT_TRUE(RunUntil([&] { return d->GetUnderlineBox()->GetValue(); }));
                      EXPECT_TRUE(RunUntil([&] { return d->GetStrikeOutBox()->GetValue(); }));
                      // Strike-out is ticked and then cleared, so only bold and underline reach
                      // the style at 919.
                      ClickOn(d->GetStrikeOutBox());
                      EXPECT_TRUE(RunUntil([&] { return !d->GetStrikeOutBox()->GetValue(); }));
                      SaveShot(d, "dialog-signature");
                      // Hidden before OK, since it was shown by hand outside ShowModal's own
                      // showing.
                      d->Hide();
                      return PressOk(d);
                  }),
                  CAnswer<wxColourDialog>([](wxColourDialog* d) {
                      // Opened on the signature's colour; GTK's chooser hands
                      // back what it shows, so OK keeps it.
                      EXPECT_EQ(d->GetColourData().GetColour(), wxColour(255, 255, 0));
                      return wxID_OK;
                  }));
    // The two typed lines are stored joined by "\r\n".
    EXPECT_EQ(settings[0].m_text, L"(c) 2026 Ann\r\nTrip pictures");
    EXPECT_EQ(settings[0].m_fontName, L"DejaVu Sans");
    EXPECT_EQ(settings[0].m_fontSize, 14);
    EXPECT_EQ(settings[0].m_fontStyle, CTextStampSettings::kBold | CTextStampSettings::kUnderline);
    // Yellow, rgb(255, 255, 0), is stored as 0x00FFFF, with red in the low byte as at 850.
    EXPECT_EQ(settings[0].m_color, 0x00FFFFu);

    // The font record survives the way through wx and back.
    CLogFont font{};
    font.lfHeight = -12;
    font.lfWeight = 700;
    font.lfUnderline = 1;
    std::wcscpy(font.lfFaceName, L"DejaVu Serif");
    // One trip through ToWxFont and then FromWxFont must keep height, weight, underline and face
    // name, and must leave italic at 0.
    const CLogFont back = CDlgTextStamp::FromWxFont(CDlgTextStamp::ToWxFont(font));
    EXPECT_EQ(back.lfHeight, -12);
    EXPECT_EQ(back.lfWeight, 700);
    EXPECT_EQ(back.lfUnderline, 1);
    EXPECT_EQ(back.lfItalic, 0);
    EXPECT_EQ(std::wstring(back.lfFaceName), L"DejaVu Serif");
}

namespace {

// The family the desktop's font chooser has selected ("" for none), through
// the two GTK and Pango calls, looked up in the libraries wx already loaded.
std::string SelectedFamily(wxFontDialog* dialog)
{
    using GetFamily = void* (*)(void*);
    using GetName = const char* (*)(void*);
    // Both functions are looked up with dlsym among the libraries already in the process; a name
    // that no loaded library exports gives null, which fails the check below.
    const auto getFamily = reinterpret_cast<GetFamily>(dlsym(RTLD_DEFAULT, "gtk_font_chooser_get_font_family"));
    const auto getName = reinterpret_cast<GetName>(dlsym(RTLD_DEFAULT, "pango_font_family_get_name"));
    EXPECT_TRUE(getFamily && getName);
    if (!getFamily || !getName) return {};
    // The wx dialog's handle is passed to GTK as the font chooser.
    void* family = getFamily(dialog->GetHandle());
    // When no family is selected the chooser gives null, and the result is "".
    return family ? getName(family) : "";
}

} // namespace

// The font dialog opens with the signature's family selected, or, when that
// family is not installed here, the nearest one that is.
TEST(PagesDialogsTest, TheFontDialogOpensOnAnInstalledFamily)
{
    // The stored family, and the family the chooser should select for it. The last two stored
    // names are not installed here, so the nearest installed family is expected instead.
    const struct
    {
        const wchar_t* stored;
        const char* selected;
    } cases[] = {
        {L"DejaVu Serif", "DejaVu Serif"},
        {L"DejaVu Sans Ultra Wide", "DejaVu Sans"},
        {L"Courier Typewriter Nowhere", "DejaVu Sans Mono"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        std::array<CTextStampSettings, 3> settings;
        settings[0].m_text = L"Ann";
        settings[0].m_fontName = c.stored;
        settings[0].m_fontSize = 12;
        CDlgTextStamp dialog(nullptr, settings.data(), 3);
        // Stays "(not opened)" if the font dialog never appears, so a failure shows that it did
        // not open.
        std::string selected = "(not opened)";
        wxTEST_DIALOG(dialog.ShowModal(),
                      CAnswer<CDlgTextStamp>([&](CDlgTextStamp* d) {
                          d->SetPosition(wxPoint(40, 40));
                          d->Show();
                          d->Raise();
                          EXPECT_TRUE(RunUntil([&] { return d->IsShownOnScreen(); }));
                          // The click opens the wxFontDialog; the second handler reads its
                          // selection and cancels it before this handler goes on.
                          ClickOn(d->GetFontButton());
                          d->Hide();
                          return wxID_CANCEL;
                      }),
                      CAnswer<wxFontDialog>([&](wxFontDialog* f) {
                          selected = SelectedFamily(f);
                          return wxID_CANCEL;
                      }));
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(settings[0].m_fontName, c.stored) << "a cancelled dialog changes nothing";
    }
}
