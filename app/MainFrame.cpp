#include "app/DlgWxText.h"
#include "views/MainFrameLogic.h"
#include "app/MainFrame.h"

// Third-party
#include <glib-object.h>

// Standard headers
#include <algorithm>
#include <functional>
#include <utility>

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

extern "C" {
// GTK 3, which wx runs on, declared with opaque pointers for its object
// types: the notice's label, which wx leaves on one line.
gpointer gtk_info_bar_get_content_area(gpointer infoBar);
GList* gtk_container_get_children(gpointer container);
GType gtk_container_get_type();
GType gtk_label_get_type();
void gtk_label_set_line_wrap(gpointer label, gboolean wrap);
void gtk_label_set_line_wrap_mode(gpointer label, int mode);
void gtk_widget_get_preferred_height_for_width(gpointer widget, int width, int* minimum, int* natural);
int gtk_widget_get_allocated_width(gpointer widget);
int gtk_widget_get_allocated_height(gpointer widget);
}

namespace
{

// The first label at or under the widget; null when there is none.
gpointer FindLabel(gpointer widget)
{
    if (!widget) return nullptr;
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, gtk_label_get_type())) return widget;
    if (!G_TYPE_CHECK_INSTANCE_TYPE(widget, gtk_container_get_type())) return nullptr;
    GList* children = gtk_container_get_children(widget);
    gpointer found = nullptr;
    for (GList* child = children; child && !found; child = child->next)
        found = FindLabel(child->data);
    g_list_free(children);
    return found;
}

// Has the label wrap, between words and inside a long word (a folder path)
// where it must: on one line, a notice naming a deep folder would be cut
// off at the window's edge.
void WrapLabel(gpointer label)
{
    constexpr int kWrapWordChar = 2; // PANGO_WRAP_WORD_CHAR
    if (!label) return;
    gtk_label_set_line_wrap(label, TRUE);
    gtk_label_set_line_wrap_mode(label, kWrapWordChar);
}

} // namespace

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
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        FitNoticeHeight();
        event.Skip();
    });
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

void CMainFrame::ShowMessageLater(const CString& text)
{
    ShowGatheredLater([text] { return text; });
}

void CMainFrame::ShowGatheredLater(std::function<CString()> compose)
{
    m_laterMessages.push_back(std::move(compose));
    // One call shows them all: those given while a box is up wait for it.
    if (m_laterMessages.size() == 1) CallAfter([this] { ShowLaterMessages(); });
}

void CMainFrame::ShowLaterMessages()
{
    while (!m_laterMessages.empty() && !IsBeingDeleted())
    {
        // Asked only now: what gathered until the box comes is in it.
        const CString text = m_laterMessages.front()();
        if (!text.IsEmpty()) ShowMessage(text);
        m_laterMessages.pop_front();
    }
    m_laterMessages.clear();
}

void CMainFrame::ShowMissingContent(const CString& text)
{
    if (text.IsEmpty()) {
        if (m_notice->IsShown())
            m_notice->Dismiss();
        return;
    }
    m_notice->ShowMessage(ToWx(text), wxICON_INFORMATION);
    gpointer label = FindLabel(gtk_info_bar_get_content_area(m_notice->GetHandle()));
    WrapLabel(label);
    // GTK lays the text out after this: the bar's height is fitted once it
    // has, and again whenever its width changes.
    if (label && !m_noticeWatched)
    {
        g_signal_connect_swapped(label, "size-allocate", G_CALLBACK(&CMainFrame::OnNoticeLaidOut), this);
        m_noticeWatched = true;
    }
    FitNoticeHeight();
    Layout();
}

void CMainFrame::OnNoticeLaidOut(CMainFrame* frame)
{
    // Not inside GTK's allocation: the frame lays itself out afresh.
    frame->CallAfter([frame] {
        const wxSize before = frame->m_notice->GetMinSize();
        frame->FitNoticeHeight();
        if (frame->m_notice->GetMinSize() != before) frame->Layout();
    });
}

void CMainFrame::FitNoticeHeight()
{
    // wx sizes the bar for its text on one line; wrapped, the text takes
    // as many lines as the label's width leaves it, and the bar grows by
    // what they need beyond the label's present height (asked again at
    // each change of size).
    if (!m_notice || !m_notice->IsShown()) return;
    gpointer label = FindLabel(gtk_info_bar_get_content_area(m_notice->GetHandle()));
    if (!label) return;
    const int width = gtk_widget_get_allocated_width(label);
    const int given = gtk_widget_get_allocated_height(label);
    if (width <= 1) return; // not laid out yet: the next size event comes
    int minimum = 0;
    int natural = 0;
    gtk_widget_get_preferred_height_for_width(label, width, &minimum, &natural);
    // The label may be given more than its lines (the close button sets the
    // bar's least height): only text that lacks room grows the bar, and a
    // bar grown before goes back to wx's size once its text has room.
    // However long the text, the bar takes at most half the window, so that
    // its close button stays in sight; what it cannot hold is cut off.
    if (natural > given)
        m_notice->SetMinSize(
            wxSize(-1, std::min(m_notice->GetSize().y + natural - given, std::max(GetClientSize().y / 2, 1))));
    else if (natural < given && m_notice->GetMinSize().y > 0)
        m_notice->SetMinSize(wxDefaultSize);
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
