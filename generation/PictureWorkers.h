#pragma once
// Making processed pictures side by side: how many at once, and the one
// step each of them is (load, effect chain, save). The site run and the
// folder view hand these steps to a CWorkerPool.

#include <functional>
#include <memory>

#include "core/String.h"

class CImageEffect;

// The user's setting "PictureWorkers" (a number under the current user's key
// SOFTWARE\Zelqua\Orvelstrand): how many pictures are made at once. 0, a
// missing value or one above the machine's cores gives as many as it has.
int GetPictureWorkerCount();

// The picture of source, through effect, saved to result. Failures (a
// picture that cannot be saved, an absurd size) pass to the caller.
void MakeProcessedPicture(const CString& source, const CImageEffect& effect, const CString& result);

class CPicture;

// While it lives, the picture (when it is decoded whole: a progressive
// JPEG's decoder holds all of its coefficients, however small the picture
// made of it) takes its pixels from a budget that every picture made in the
// process shares; past the budget it waits until others are done. A
// gallery's cover and its preview made side by side from one large
// photograph each held the whole buffer at once. Null or any other picture
// takes nothing.
class CWholeDecodeScope
{
public:
    explicit CWholeDecodeScope(const CPicture* picture);
    ~CWholeDecodeScope();
    CWholeDecodeScope(const CWholeDecodeScope&) = delete;
    CWholeDecodeScope& operator=(const CWholeDecodeScope&) = delete;

private:
    const long long m_pixels;
};

// For tests: a gate that every picture passes on its worker just before it
// is made (MakeProcessedPicture, and the folder view's thumbnails through
// PassPictureGate). It may block, holding the worker where a test needs it;
// an empty function removes it.
void SetPictureGate(std::function<void()> gate);
// Passes the gate, if any is set; nothing otherwise.
void PassPictureGate();

// While it lives, each picture's own pipeline gets the cores' share of one
// of `workers` pictures made side by side; the setting before is restored.
// The setting is the whole process's: scopes that overlap (a folder scan
// and a site run, on threads of their own) share it. The first to begin
// sets it, later ones keep it, and the last to end restores the setting
// from before the first, whatever order they end in.
// The last to end also gives the memory the pictures freed back to the
// system (ReleaseFreeMemory), on the thread it ends on: as a rule the
// worker that made the last cover, or the folder scan's or the site run's
// thread; the UI thread only when it made that picture itself, or ends the
// cover workers while covers still wait.
class CPictureThreadsScope
{
public:
    explicit CPictureThreadsScope(int workers);
    ~CPictureThreadsScope();
    CPictureThreadsScope(const CPictureThreadsScope&) = delete;
    CPictureThreadsScope& operator=(const CPictureThreadsScope&) = delete;
};
