#pragma once
// The window that a site-generation run reports to, seen from the run's
// thread. The deployment wizard implements it over its deploy page and
// moves each call to the user-interface thread; tests record the calls.
// Holders share it, so the run can still ask whether the window exists after
// the window itself is gone.
//
// Every call comes from the generation thread and must not wait for the
// user-interface thread: the session's Cancel waits for the run to end.

// The message numbers the deploy pages know the generation reports by.
inline constexpr unsigned WM_GENERATION_PROGRESS = 0x401;
inline constexpr unsigned WM_GENERATION_DONE = 0x402;
inline constexpr unsigned WM_GENERATION_PREPARING_UPLOAD = 0x403;

class CGenerationNotifyWindow
{
public:
    virtual ~CGenerationNotifyWindow() = default;

    // False once the window is gone; nothing is posted to it then.
    virtual bool IsWindow() const = 0;

    // WM_GENERATION_PROGRESS: `done` page files of `total` are written, the
    // one just written included (1 for the first). The first says 0, as
    // soon as the run has counted its pages and before it makes any (a run
    // that fails or is cancelled while it counts reports no progress).
    virtual void PostGenerationProgress(int done, int total) = 0;
    // WM_GENERATION_PREPARING_UPLOAD: an FTP deployment has written every
    // page and now lists the files to upload.
    virtual void PostGenerationPreparingUpload() = 0;
    // WM_GENERATION_DONE: the last report of every run, after a success, a
    // failure (the session's GetError is set first) or a cancel. `aborted`
    // says the run was cancelled, so that its upload list may be incomplete
    // and must not be published (a deployment to a folder then left the
    // folder as it was; one whose site was put in place is not aborted,
    // whenever the cancel came). "Written" pages of a folder's site are in
    // the private folder it is built in until the run puts it in place.
    virtual void PostGenerationDone(bool aborted) = 0;

protected:
    CGenerationNotifyWindow() = default;
    CGenerationNotifyWindow(const CGenerationNotifyWindow&) = default;
    CGenerationNotifyWindow& operator=(const CGenerationNotifyWindow&) = default;
};
