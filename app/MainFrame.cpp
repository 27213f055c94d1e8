#include "app/DlgWxText.h"
#include "views/MainFrameLogic.h"
#include "app/MainFrame.h"

// wx
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/infobar.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

// Ours
#include "app/DlgEditing.h"
#include "app/DlgSaveFailed.h"
#include "app/DlgStamp.h"
#include "app/MainFramePanes.h"
#include "app/StaticSplitter.h"
#include "app/ThemeIcons.h"
#include "app/ViewNotificationEvent.h"
#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "gallery/Gallery.h"
#include "views/DlgEditingLogic.h"
#include "core/FormattedString.h"
#include "core/Paths.h"
#include "core/TraceLog.h"
#include "views/MainFrameCommands.h"
#include "views/ViewPagesMenus.h"
#include "views/SplitterLayout.h"

namespace {

constexpr unsigned IDS_GALLERY_FILTER = 162;
constexpr unsigned IDS_SAVE_PROJECT_AS = 22022;
constexpr unsigned IDS_OPEN_PROJECT = 22023;


} // namespace

CMainFrame::CMainFrame(CMainFrameSettings& settings, const CString& commandLinePath)
    : wxFrame(nullptr, wxID_ANY, ToWx(LoadStringText(IDS_APP_TITLE)))
{
    if (!settings.IsOpen())
        settings.Open();
    m_panes = MakeMainFramePanes(settings.GetDWORDValue(L"EnableExplorerPopupMenu") != 0);
    CMainFrameShell& shell = *this;
    m_logic = std::make_unique<CMainFrameLogic>(*m_panes, shell, settings, commandLinePath);
    SetIcons(CThemeIcons::GetProgramIcons());
    CreateMenus();
    CreatePanes();
    // Maximized where a window manager does that; un-maximised, a share of
    // the work area of the screen it opens on (without a size of its own
    // the manager would restore it to the menu bar's strip).
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    const SFrameRect workArea{area.x, area.y, area.width, area.height};
    const SFrameRect minimum = MinimumFrameSize(workArea);
    SetMinSize(wxSize(minimum.width, minimum.height));
    const SFrameRect restored = RestoredFrameRect(workArea);
    SetSize(restored.x, restored.y, restored.width, restored.height);
    Maximize();
    // With a window manager, wx holds the first show back until the
    // manager has said how wide its frame is, and then shows the window
    // once at the size GTK had given it while hidden, a pixel or so: every
    // toolbar and the menu bar were laid out squeezed for that moment, and
    // GTK warned of each. Shown at once, the window comes up at its own
    // size, and the manager's frame is taken into account when it arrives.
    m_deferShow = false;

    Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
    Bind(ORV_EVT_VIEW_NOTIFICATION, &CMainFrame::OnViewNotification, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::Start()
{
    m_logic->Start();
}

void CMainFrame::CreateMenus()
{
    auto* file = new wxMenu;
    file->Append(ToWindowId(ID_FRAME_NEW), "&New\tCtrl+N");
    file->Append(ToWindowId(ID_FRAME_OPEN), "&Open...\tCtrl+O");
    file->Append(ToWindowId(ID_FRAME_SAVE), "&Save\tCtrl+S");
    file->Append(ToWindowId(ID_FRAME_SAVE_AS), "Save &As...");
    file->AppendSeparator();
    file->Append(ToWindowId(ID_FRAME_EXIT), "E&xit");

    // The pages view fills Layout and Style once a project is open.
    auto* layout = new wxMenu;
    layout->Append(ToWindowId(ID_FRAME_LAYOUT_MENU), "Dummy")->Enable(false);
    auto* style = new wxMenu;
    style->Append(ToWindowId(ID_FRAME_STYLE_MENU), "Dummy")->Enable(false);
    m_menus = {file, layout, style};
    auto* gallery = new wxMenu;
    gallery->Append(ToWindowId(ID_FRAME_DEPLOY), "&Deploy...");
    gallery->AppendSeparator();
    gallery->AppendSubMenu(layout, "&Layout");
    gallery->AppendSubMenu(style, "&Style");
    // Every tool of the pages toolbar has a menu entry, so none is lost
    // when a narrow window cuts the toolbar off.
    gallery->Append(ToWindowId(ID_PAGE_VISIBILITY), "&Visibility...");

    auto* effects = new wxMenu;
    effects->Append(ToWindowId(ID_FRAME_WATERMARK), "&Image watermark...");
    effects->Append(ToWindowId(ID_FRAME_SIGNATURE), "&Image signature...");
    effects->AppendSeparator();
    effects->Append(ToWindowId(ID_FRAME_ADS), "&Ads...");

    auto* source = new wxMenu;
    source->Append(ToWindowId(ID_FRAME_OPEN_FOLDER), "&Open folder...");

    auto* help = new wxMenu;
    help->Append(ToWindowId(ID_FRAME_ABOUT), "&About Orvelstrand...");

    // Only the three shortcuts of the File menu are defined: a shortcut
    // without a command would take its key away from the preview panes
    // (copy, paste, undo inside the pages).
    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(gallery, "&Gallery");
    bar->Append(effects, "&Effects");
    bar->Append(source, "&Source");
    bar->Append(help, "&Help");
    SetMenuBar(bar);
}

void CMainFrame::CreatePanes()
{
    // The notice stands over the panes and takes its height from them
    // while it shows; hidden, the panes fill the window.
    m_notice = new wxInfoBar(this);
    m_vertical = new CStaticSplitter(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_notice, wxSizerFlags().Expand());
    column->Add(m_vertical, wxSizerFlags(1).Expand());
    SetSizer(column);
    m_horizontal = new CStaticSplitter(m_vertical);
    m_panes->CreatePanes(m_vertical, m_horizontal, m_menus);
    // The project goes (with the logic) before the panes, whose workers it uses.
    m_logic->GetProject().SetCoverWorkers(&m_panes->CoverWorkers());
    m_vertical->SplitLeftRight(m_panes->PagesWindow(), m_horizontal, &CSplitterLayout::PagesSplitPosition);
    m_horizontal->SplitTopBottom(m_panes->FolderWindow(), m_panes->GalleriesWindow(),
                                 &CSplitterLayout::ColumnSplitPosition);
}

void CMainFrame::OnCommand(wxCommandEvent& event)
{
    if (!m_logic->OnCommand(FromWindowId(event.GetId())))
        event.Skip();
}

void CMainFrame::OnViewNotification(CViewNotificationEvent& event)
{
    const CViewNotification& received = event.GetNotification();
    m_logic->OnNotification({received.controlId, received.code, event.TakeArgument()});
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    if (!m_shutDown) {
        // A close that can be refused waits for the user's choice when the
        // project cannot be saved; one that cannot (the session ends, or a
        // failure ends the program) keeps a recovery copy instead.
        if (event.CanVeto()) {
            if (!m_logic->Shutdown(true)) {
                event.Veto();
                return;
            }
            m_shutDown = true;
        } else {
            EndSession();
        }
    }
    Destroy();
}

void CMainFrame::EndSession()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    try {
        m_logic->Shutdown(false);
    } catch (const CExceptionBase& error) {
        // Not even the copy could be written, and nobody is left to ask.
        Trace(CString(L"Nothing of the project could be saved: ") + CGenericException::Describe(error));
    }
}

ESaveFailureChoice CMainFrame::AskAfterFailedSave(const CString& text, bool closing)
{
    CDlgSaveFailed dialog(this, text, closing);
    return CDlgSaveFailed::ChoiceOf(dialog.ShowModal());
}

void CMainFrame::ShowTitle(const CString& title)
{
    wxFrame::SetTitle(ToWx(title));
}

void CMainFrame::ShowMessage(const CString& text)
{
    wxMessageBox(ToWx(text), ToWx(LoadStringText(IDS_APP_TITLE)), wxOK | wxICON_WARNING, this);
}

void CMainFrame::ShowMissingContent(const CString& text)
{
    if (text.IsEmpty()) {
        if (m_notice->IsShown())
            m_notice->Dismiss();
        return;
    }
    m_notice->ShowMessage(ToWx(text), wxICON_INFORMATION);
}

std::optional<CString> CMainFrame::ChooseProjectFile(bool save, const CString& currentPath)
{
    const wxString filter = ToWx(LoadStringText(IDS_GALLERY_FILTER)) + " (*.gallery)|*.gallery";
    // No overwrite prompt: the dialog would ask about the name typed, not
    // about the file written (the logic adds the extension and asks).
    const long style = save ? wxFD_SAVE : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    wxFileDialog dialog(this, ToWx(LoadStringText(save ? IDS_SAVE_PROJECT_AS : IDS_OPEN_PROJECT)),
                        ToWx(GetParentFolder(currentPath)),
                        ToWx(ExtractLastName(currentPath)), filter, style);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return FromWx(dialog.GetPath());
}

bool CMainFrame::AskToReplace(const CString& text)
{
    wxMessageDialog question(this, ToWx(text), ToWx(LoadStringText(IDS_APP_TITLE)),
                             wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    question.SetYesNoLabels("&Replace", "&Keep it");
    return question.ShowModal() == wxID_YES;
}

bool CMainFrame::AskToRemoveMissing(const CString& text)
{
    wxMessageDialog question(this, ToWx(text), ToWx(LoadStringText(IDS_APP_TITLE)),
                             wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    question.SetYesNoLabels("&Remove", "&Keep it");
    return question.ShowModal() == wxID_YES;
}

bool CMainFrame::AskToOpenRecoveredCopy(const CString& text)
{
    wxMessageDialog question(this, ToWx(text), ToWx(LoadStringText(IDS_APP_TITLE)),
                             wxYES_NO | wxYES_DEFAULT | wxICON_INFORMATION);
    question.SetYesNoLabels("&Open the copy", "&Not now");
    return question.ShowModal() == wxID_YES;
}

std::optional<CString> CMainFrame::ChooseNewProject(const CString& currentPath)
{
    CDlgNewGalleryLogic logic(currentPath, [](const CString& path) { return FileExists(path); });
    CDlgNewGallery dialog(this, logic);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return logic.GetPath();
}

void CMainFrame::ShowAbout()
{
    CDlgAbout dialog(this);
    dialog.ShowModal();
}

bool CMainFrame::EditWatermark(CGallery& gallery)
{
    CDlgImageWatermark dialog(this, gallery.GetImageStamps().data(), CGallery::GetStampCount());
    return dialog.ShowModal() == wxID_OK;
}

bool CMainFrame::EditSignature(CGallery& gallery)
{
    CDlgTextStamp dialog(this, gallery.GetTextStamps().data(), CGallery::GetStampCount());
    return dialog.ShowModal() == wxID_OK;
}

void CMainFrame::EditAds(CGallery& gallery)
{
    CDlgAdvertisementsLogic logic(gallery.GetPageAdvertisements());
    CDlgAdvertisements dialog(this, logic);
    dialog.ShowModal();
}

void CMainFrame::CloseWindow()
{
    wxFrame::Close();
}
