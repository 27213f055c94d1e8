#pragma once
// Where the main window's two fixed splitters put their sashes. The
// positions are set once, on the splitter's first real size; from then on
// each splitter keeps its panes' proportions (the sash gravity below), and
// the user cannot move the invisible sash.
//
// The pages view takes 75% of the width (truncated). In the right column,
// the bottom pane (galleries view) is about as high as the column is wide:
// the top pane (folder view) gets the column's height less its width.

// Standard headers
#include <cstdint>

struct SSplitterSize
{
    int width = 0;
    int height = 0;
};

class CSplitterLayout
{
public:
    // The smallest pane the layout leaves when a window is very flat or
    // very narrow.
    static constexpr int kMinPane = 40;
    // A size smaller than this in either direction is a window that has not
    // been laid out yet (GTK first sizes new windows at 1x1 or so).
    static constexpr int kMinRealExtent = 2 * kMinPane + 1;

    static bool IsRealSize(SSplitterSize size);
    // Left pane width of the vertical splitter: width * 75 / 100.
    static int PagesSplitPosition(SSplitterSize size);
    // Top pane height of the right column: height - width, kept at least
    // kMinPane from either edge.
    static int ColumnSplitPosition(SSplitterSize size);
    // The share of a resize that goes to the first pane, so that position /
    // extent stays what it was: position / extent, within [0, 1].
    static double Gravity(int position, int extent);
};
