/*
 * Maps a frame command id to its kind: fixed ids by the switch, then the block of recent-project
 * ids; any other id is None.
 */
#include "views/MainFrameCommands.h"

EFrameCommand ClassifyFrameCommand(int id)
{
    switch (id) {
    case ID_FRAME_NEW: return EFrameCommand::New;
    case ID_FRAME_OPEN: return EFrameCommand::Open;
    case ID_FRAME_SAVE: return EFrameCommand::Save;
    case ID_FRAME_SAVE_AS: return EFrameCommand::SaveAs;
    case ID_FRAME_EXIT: return EFrameCommand::Exit;
    case ID_FRAME_ABOUT: return EFrameCommand::About;
    case ID_FRAME_DEPLOY: return EFrameCommand::Deploy;
    case ID_FRAME_OPEN_FOLDER: return EFrameCommand::OpenFolder;
    case ID_FRAME_WATERMARK: return EFrameCommand::Watermark;
    case ID_FRAME_SIGNATURE: return EFrameCommand::Signature;
    case ID_FRAME_ADS: return EFrameCommand::Ads;
    default: break;
    }
    // The range is half-open: with kMaxCount of N, ids 33000 up to 33000+N-1 are Recent, and
    // 33000+N is None.
    if (id >= ID_FRAME_RECENT_FIRST && id < ID_FRAME_RECENT_FIRST + static_cast<int>(CRecentProjects::kMaxCount))
        return EFrameCommand::Recent;
    return EFrameCommand::None;
}
