#pragma once
// The size of the folder view's thumbnails, from the width of the pane that
// shows them: the pane less a vertical scroll bar and the page's margins,
// and three quarters of that as the height. The thumbnail effect puts both
// numbers into the cached file's name, so another width makes other files.

#include <algorithm>

struct CFolderThumbnailSize
{
    int width = 0;
    int height = 0;
};

// A pane squeezed to nothing still gets thumbnails of a few pixels, never a
// size of zero or less, which no effect can make.
inline CFolderThumbnailSize GetFolderThumbnailSize(int clientWidth, int scrollBarWidth)
{
    constexpr int kPageMargins = 28;
    constexpr int kSmallest = 16;
    CFolderThumbnailSize size;
    size.width = std::max(kSmallest, clientWidth - scrollBarWidth - kPageMargins);
    size.height = size.width * 75 / 100;
    return size;
}
