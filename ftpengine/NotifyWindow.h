#pragma once
// The window that an FTP job reports to, seen from the engine's worker
// threads. The desktop program implements it over a window and moves each
// message to the user-interface thread; tests record the messages. Holders
// share it, so a job can still ask whether the window exists after the
// window itself is gone.

#include "core/String.h"

// The message numbers the windows know the FTP messages by.
inline constexpr unsigned WM_FTP_FILE_PROGRESS = 0x80A;

class CFTPNotifyWindow
{
public:
    virtual ~CFTPNotifyWindow() = default;

    // False once the window is gone; nothing is posted to it then.
    virtual bool IsWindow() const = 0;

    // WM_FTP_FILE_PROGRESS: one block of the file at `localPath` was sent,
    // `bytes` long. Called on the upload's data thread; must not block.
    virtual void PostFileProgress(const CString& localPath, unsigned bytes) = 0;
};
