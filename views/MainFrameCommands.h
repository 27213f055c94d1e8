#pragma once
// The main frame's command ids and where a menu command goes. wxWidgets
// keeps the ids 4999 to 5999 for itself (its standard ids, 5000 = Open...),
// so a command id in that range moves to a private range of the same
// offsets: 5000 + n becomes 15000 + n.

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

inline constexpr int kWxReservedFirst = 4999;
inline constexpr int kWxReservedLast = 5999;
inline constexpr int kPrivateIdShift = 10000;

// The id a command of the given number has in this program.
constexpr int MapCommandId(int id)
{
    return id >= kWxReservedFirst && id <= kWxReservedLast ? id + kPrivateIdShift : id;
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
