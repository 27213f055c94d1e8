#pragma once
// The main frame's command ids and where a menu command goes.

// Ours
#include "views/RecentProjects.h"

inline constexpr int ID_FRAME_NEW = 57600;
inline constexpr int ID_FRAME_OPEN = 57601;
inline constexpr int ID_FRAME_SAVE = 57603;
inline constexpr int ID_FRAME_SAVE_AS = 57604;
inline constexpr int ID_FRAME_EXIT = 57665;
inline constexpr int ID_FRAME_ABOUT = 57664;
inline constexpr int ID_FRAME_DEPLOY = 32780;
inline constexpr int ID_FRAME_LAYOUT_MENU = 32786;
inline constexpr int ID_FRAME_STYLE_MENU = 32788;
inline constexpr int ID_FRAME_OPEN_FOLDER = 32789;
inline constexpr int ID_FRAME_WATERMARK = 32792;
inline constexpr int ID_FRAME_SIGNATURE = 32794;
inline constexpr int ID_FRAME_ADS = 32797;
// File menu entry n (n from 1) of the recent projects: the n-th project
// before the open one.
inline constexpr int ID_FRAME_RECENT_FIRST = 33000;

// Window ids. wxWidgets keeps 4999 to 5999 for its own standard ids
// (wxID_OPEN is 5000) and takes menu ids only below 32767; the commands
// keep their numbers everywhere but in the widgets, where ToWindowId moves
// each range that wx cannot take to a private range, keeping the offsets:
//   4999..5999   -> 14999..15999   (layout 5000 + n -> 15000 + n)
//   32767..34999 -> 16767..18999   (recent project 33000 + n -> 17000 + n)
//   57344..59999 -> 19344..21999   (New 57600 -> 19600)
// Other ids stay. FromWindowId undoes it.
struct SWindowIdRange
{
    int first;
    int last;
    int shift;
};
inline constexpr SWindowIdRange kWindowIdRanges[] = {
    {4999, 5999, 10000},
    {32767, 34999, -16000},
    {57344, 59999, -38000},
};

constexpr int ToWindowId(int commandId)
{
    for (const SWindowIdRange& range : kWindowIdRanges) {
        if (commandId >= range.first && commandId <= range.last)
            return commandId + range.shift;
    }
    return commandId;
}

constexpr int FromWindowId(int windowId)
{
    for (const SWindowIdRange& range : kWindowIdRanges) {
        if (windowId >= range.first + range.shift && windowId <= range.last + range.shift)
            return windowId - range.shift;
    }
    return windowId;
}

enum class EFrameCommand
{
    None,
    New,
    Open,
    Save,
    SaveAs,
    Exit,
    About,
    Deploy,
    OpenFolder,
    Watermark,
    Signature,
    Ads,
    Recent,   // the recent project RecentIndex(id) from the back
};

// What a menu or toolbar command of the frame is. Recent project entries
// are routed for every index the list can hold (up to the largest count),
// so no menu entry does nothing.
EFrameCommand ClassifyFrameCommand(int id);
// For EFrameCommand::Recent: the index counted from the open project.
inline int RecentIndex(int id) { return id - ID_FRAME_RECENT_FIRST; }
