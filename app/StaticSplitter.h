#pragma once
// A splitter whose sash the user can neither see nor drag. Its position is
// set once, on the first real size (before that, GTK sizes new windows at a
// pixel or so and a position would be meaningless), from a rule given by the
// owner (views/SplitterLayout.h); from then on every resize keeps the
// panes' proportions. Command events of the panes travel on up to the frame.

// Standard headers
#include <functional>

// wx
#include <wx/splitter.h>

// Ours
#include "views/SplitterLayout.h"

class CStaticSplitter : public wxSplitterWindow
{
public:
    // The first pane's extent (width when split vertically, height when
    // horizontally) for the splitter's own size.
    using PositionRule = std::function<int(SSplitterSize)>;

    explicit CStaticSplitter(wxWindow* parent, wxWindowID id = wxID_ANY);

    // Left and right panes.
    void SplitLeftRight(wxWindow* left, wxWindow* right, PositionRule rule);
    // Top and bottom panes.
    void SplitTopBottom(wxWindow* top, wxWindow* bottom, PositionRule rule);

    // Whether the first real size has placed the sash.
    bool IsPlaced() const { return m_placed; }

private:
    void OnSize(wxSizeEvent& event);
    void Place();

    PositionRule m_rule;
    bool m_placed = false;
};
