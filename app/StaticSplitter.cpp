#include "app/StaticSplitter.h"

CStaticSplitter::CStaticSplitter(wxWindow* parent, wxWindowID id)
    : wxSplitterWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxSP_NOBORDER | wxSP_LIVE_UPDATE)
{
    SetSashInvisible(true);
    SetMinimumPaneSize(1);
    // Until the first real size places the sash, the splitter grows from
    // the pixel or so GTK gives a new window, and the sash the split put at
    // half of that moves by the gravity's share of each resize: with none,
    // the first pane stays a few pixels across when the window is first
    // shown, and GTK warns of each toolbar button squeezed below its own
    // height. Halves keep both panes of a real size until the sash is
    // placed.
    SetSashGravity(0.5);
    Bind(wxEVT_SIZE, &CStaticSplitter::OnSize, this);
    // No dragging: an invisible sash cannot be grabbed, and a change that
    // comes some other way is refused all the same.
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, [](wxSplitterEvent& event) { event.Veto(); });
    Bind(wxEVT_SPLITTER_DOUBLECLICKED, [](wxSplitterEvent& event) { event.Veto(); });
}

void CStaticSplitter::SplitLeftRight(wxWindow* left, wxWindow* right, PositionRule rule)
{
    m_rule = std::move(rule);
    SplitVertically(left, right);
    Place();
}

void CStaticSplitter::SplitTopBottom(wxWindow* top, wxWindow* bottom, PositionRule rule)
{
    m_rule = std::move(rule);
    SplitHorizontally(top, bottom);
    Place();
}

void CStaticSplitter::OnSize(wxSizeEvent& event)
{
    // The splitter's own handler (which applies the gravity) runs first.
    event.Skip();
    if (!m_placed)
        CallAfter([this] { Place(); });
}

void CStaticSplitter::Place()
{
    if (m_placed || !m_rule || !IsSplit())
        return;
    // A splitter inside a pane of another waits for that one: until then
    // its size is a share of the outer splitter's default halves.
    if (const auto* outer = dynamic_cast<const CStaticSplitter*>(GetParent()); outer && !outer->IsPlaced())
        return;
    const wxSize size = GetClientSize();
    if (!CSplitterLayout::IsRealSize({size.GetWidth(), size.GetHeight()}))
        return;
    const int extent = GetSplitMode() == wxSPLIT_VERTICAL ? size.GetWidth() : size.GetHeight();
    const int position = m_rule({size.GetWidth(), size.GetHeight()});
    SetSashGravity(CSplitterLayout::Gravity(position, extent));
    SetSashPosition(position, true);
    m_placed = true;
    for (wxWindow* pane : {GetWindow1(), GetWindow2()}) {
        if (auto* inner = dynamic_cast<CStaticSplitter*>(pane))
            inner->CallAfter([inner] { inner->Place(); });
    }
}
