#include "app/ToolBarWithCombo.h"

// Third-party
#include <glib-object.h>

// wx
#include <wx/menu.h>
#include <wx/utils.h>

// Ours
#include "app/ThemeIcons.h"
#include "core/FormattedString.h"
#include "views/MainFrameCommands.h"

extern "C" {
// GTK 3, declared with opaque pointers for its object types: where a
// toolbar's tool lies, and which of its widgets show a tip.
struct SGtkAllocation
{
    int x, y, width, height;
};
GType gtk_toolbar_get_type();
gpointer gtk_bin_get_child(gpointer bin);
gpointer gtk_toolbar_get_nth_item(gpointer toolbar, int position);
gpointer gtk_widget_get_window(gpointer widget);
void gtk_widget_get_allocation(gpointer widget, SGtkAllocation* allocation);
int gdk_window_get_origin(gpointer window, int* x, int* y);
GType gtk_container_get_type();
GList* gtk_container_get_children(gpointer container);
int gtk_widget_get_has_tooltip(gpointer widget);
void gtk_widget_set_has_tooltip(gpointer widget, int hasTooltip);
}

namespace {

constexpr int kIconSize = 24;

// The widget and those inside it that show a tip of their own. A drop-down
// tool keeps its tip on the buttons inside it.
void CollectTipWidgets(gpointer widget, std::vector<void*>& found)
{
    if (gtk_widget_get_has_tooltip(widget))
        found.push_back(widget);
    if (!G_TYPE_CHECK_INSTANCE_TYPE(widget, gtk_container_get_type()))
        return;
    GList* children = gtk_container_get_children(widget);
    for (GList* child = children; child; child = child->next)
        CollectTipWidgets(child->data, found);
    g_list_free(children);
}

wxItemKind ItemKind(std::int32_t kind)
{
    // GTK has no button that is wholly a drop-down: it gets a button with
    // the drop-down arrow, so the user sees that a menu comes, and a click
    // on its main part is turned into the drop-down request (OnTool).
    return kind == TOOLBAR_DROPDOWN || kind == TOOLBAR_WHOLE_DROPDOWN ? wxITEM_DROPDOWN : wxITEM_NORMAL;
}

} // namespace

CToolBarWithCombo::CToolBarWithCombo(wxWindow* parent, const CToolBarDescriptor& descriptor, wxWindowID id)
    : wxToolBar(parent, id, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT | wxTB_NODIVIDER),
      m_descriptor(descriptor)
{
    SetToolBitmapSize(wxSize(kIconSize, kIconSize));
    for (const SToolBarRow& row : m_descriptor.GetDescription()) {
        const wxString text(LoadStringText(static_cast<unsigned>(row.stringId)).GetString());
        // The tip goes in with the tool: GTK keeps the one a tool was made with.
        const wxString tip =
            row.tipId != 0 ? wxString(LoadStringText(static_cast<unsigned>(row.tipId)).GetString()) : text;
        AddTool(ToWindowId(row.commandId), text, CThemeIcons::GetBitmap(row.iconId, kIconSize), tip, ItemKind(row.kind));
    }
    Realize();
    Bind(wxEVT_TOOL, &CToolBarWithCombo::OnTool, this);
    Bind(wxEVT_TOOL_ENTER, &CToolBarWithCombo::OnToolEnter, this);
}

bool CToolBarWithCombo::IsWholeDropDown(int commandId) const
{
    for (const SToolBarRow& row : m_descriptor.GetDescription()) {
        if (row.commandId == commandId)
            return row.kind == TOOLBAR_WHOLE_DROPDOWN;
    }
    return false;
}

void CToolBarWithCombo::OnTool(wxCommandEvent& event)
{
    if (!IsWholeDropDown(FromWindowId(event.GetId()))) {
        // The command may open a dialog, and GTK shows the tip of the tool
        // under the resting pointer again, over it: the tool has no tip
        // while its command runs. So the owner gets the command here,
        // inside that time, instead of after this handler.
        GiveTipBack();
        HoldTip(event.GetId());
        wxCommandEvent command(event);
        GetParent()->HandleWindowEvent(command);
        // A tip given back asks GTK for the tip under the pointer at once:
        // with the pointer still resting on the tool, the tip of a button
        // just used would come up again as its dialog closes. The tip
        // comes back when the pointer leaves the tool.
        if (!IsUnderPointer(event.GetId()))
            GiveTipBack();
        return;
    }
    wxCommandEvent dropDown(wxEVT_TOOL_DROPDOWN, event.GetId());
    dropDown.SetEventObject(this);
    HandleWindowEvent(dropDown);
}

void CToolBarWithCombo::OnToolEnter(wxCommandEvent& event)
{
    event.Skip();
    // The tool entered, or -1 when the pointer left the toolbar's tools;
    // GTK also reports a leave and an enter as a dialog's grab ends or its
    // window goes from over the toolbar, with the pointer where it was, so
    // where the pointer is decides.
    if (m_heldTip && event.GetInt() != m_heldTip->toolId && !IsUnderPointer(m_heldTip->toolId))
        GiveTipBack();
}

void* CToolBarWithCombo::ToolWidget(int toolId) const
{
    gpointer toolbar = GetHandle();
    if (toolbar && !G_TYPE_CHECK_INSTANCE_TYPE(toolbar, gtk_toolbar_get_type()))
        toolbar = gtk_bin_get_child(toolbar); // wx puts the toolbar in a box of its own
    const int position = GetToolPos(toolId);
    if (!toolbar || !G_TYPE_CHECK_INSTANCE_TYPE(toolbar, gtk_toolbar_get_type()) || position == wxNOT_FOUND)
        return nullptr;
    return gtk_toolbar_get_nth_item(toolbar, position);
}

bool CToolBarWithCombo::IsUnderPointer(int toolId) const
{
    // wx has no rectangle for a GTK toolbar's tool (its tools are no
    // windows): the tool's widget is asked where it lies on the screen.
    gpointer item = ToolWidget(toolId);
    gpointer window = item ? gtk_widget_get_window(item) : nullptr;
    if (!window)
        return false;
    SGtkAllocation box{};
    gtk_widget_get_allocation(item, &box);
    int x = 0;
    int y = 0;
    gdk_window_get_origin(window, &x, &y);
    return wxRect(x + box.x, y + box.y, box.width, box.height).Contains(wxGetMousePosition());
}

void CToolBarWithCombo::HoldTip(int toolId)
{
    m_heldTip = SHeldTip{toolId, GetToolShortHelp(toolId), {}};
    SetToolShortHelp(toolId, wxString());
    // A drop-down tool's inner buttons keep a tip of their own.
    if (gpointer item = ToolWidget(toolId))
        CollectTipWidgets(item, m_heldTip->widgets);
    for (void* widget : m_heldTip->widgets)
        gtk_widget_set_has_tooltip(widget, false);
}

void CToolBarWithCombo::GiveTipBack()
{
    if (!m_heldTip)
        return;
    const SHeldTip held = *m_heldTip;
    m_heldTip.reset();
    for (void* widget : held.widgets)
        gtk_widget_set_has_tooltip(widget, true);
    SetToolShortHelp(held.toolId, held.tip);
}

void CToolBarWithCombo::ShowDropDown(wxMenu& menu)
{
    // The tools of a GTK toolbar are not windows of their own and have no
    // rectangle to ask for; the pointer is over the button that was clicked.
    PopupMenu(&menu);
}
