/*
 * Computes the real-size check, the two sash positions and the sash gravity from a splitter's
 * size; none of the functions keeps state.
 */
#include "views/SplitterLayout.h"

// Standard headers
#include <algorithm>

bool CSplitterLayout::IsRealSize(SSplitterSize size)
{
    return size.width >= kMinRealExtent && size.height >= kMinRealExtent;
}

int CSplitterLayout::PagesSplitPosition(SSplitterSize size)
{
    // 64-bit product: a width near INT_MAX must not wrap.
    return static_cast<int>(static_cast<std::int64_t>(size.width) * 75 / 100);
}

int CSplitterLayout::ColumnSplitPosition(SSplitterSize size)
{
    // Example: 300 wide and 500 high gives 200; at a height of 70 both minimum panes cannot fit,
    // so the sash goes to the middle, 35.
    const int wanted = size.height - size.width;
    if (size.height < 2 * kMinPane)
        return size.height / 2;
    return std::clamp(wanted, kMinPane, size.height - kMinPane);
}

double CSplitterLayout::Gravity(int position, int extent)
{
    if (extent <= 0)
        return 0.5;
    return std::clamp(static_cast<double>(position) / extent, 0.0, 1.0);
}
