#pragma once
// Background threads that must not hold up the UI thread. On Linux the
// nice value belongs to each thread, and threads the calling thread starts
// later (the picture library's own helpers among them) start with its
// value; the scheduler then hands a core to the UI thread first whenever
// both want one, while the background work still takes every idle core.

// Lowers the calling thread's scheduling priority, once, to the background
// level below the priority it started with. Best effort: a system that
// refuses leaves the thread as it was (traced), which costs only the UI's
// smoothness.
void LowerCurrentThreadToBackground();

// Whether LowerCurrentThreadToBackground was called on this thread.
bool IsCurrentThreadLowered();

// The calling thread's nice value (higher runs later).
int GetCurrentThreadNice();
