#pragma once
// Holds every processed picture on its worker, just before it is made,
// until Release, while it lives: a site run then cannot get past the first
// page that shows a picture, and a test can look at the run while it waits.
//
// The first `passing` pictures may go through before the hold begins: a run
// made by one worker, in order, then waits at a known point after its start.
// `releasedWhen` (may be empty) is asked by a held worker every few tens of
// milliseconds; once it answers true, the pictures held go on and the hold
// begins again as at the start, with `passing` pictures more. It serves
// where a run is cancelled by the thread that would release it, which waits
// for the held picture (a folder scan begun again or replaced): the
// cancelled run ends, and the one after it is held alike.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "generation/PictureWorkers.h"

class CHeldPictures
{
public:
    explicit CHeldPictures(int passing = 0, std::function<bool()> releasedWhen = {})
    {
        m_state->passing = passing;
        m_state->leftToPass = passing;
        m_state->releasedWhen = std::move(releasedWhen);
        // The gate owns what it waits on: a worker let go by the destructor
        // looks at it again only after it has woken, and a worker that took
        // the gate before the destructor took it away may only now come to
        // it, both when this object may be gone. Neither asks releasedWhen,
        // which may use what is gone: the release is looked at first.
        SetPictureGate([state = m_state] {
            std::unique_lock lock(state->lock);
            if (state->released) return;
            if (state->leftToPass > 0)
            {
                --state->leftToPass;
                return;
            }
            ++state->held;
            state->changed.notify_all();
            const int round = state->round;
            while (!state->released && round == state->round)
            {
                if (state->releasedWhen && state->releasedWhen())
                {
                    ++state->round;
                    state->leftToPass = state->passing;
                    state->changed.notify_all();
                    break;
                }
                state->changed.wait_for(lock, std::chrono::milliseconds(20));
            }
        });
    }
    ~CHeldPictures()
    {
        Release();
        SetPictureGate({});
    }
    CHeldPictures(const CHeldPictures&) = delete;
    CHeldPictures& operator=(const CHeldPictures&) = delete;

    // Whether a picture came to the gate within the time.
    bool WaitForOne()
    {
        std::unique_lock lock(m_state->lock);
        return m_state->changed.wait_for(lock, std::chrono::minutes(2), [&] { return m_state->held > 0; });
    }
    void Release()
    {
        std::lock_guard lock(m_state->lock);
        m_state->released = true;
        m_state->changed.notify_all();
    }

private:
    struct State
    {
        std::mutex lock;
        std::condition_variable changed;
        int passing = 0;
        int leftToPass = 0; // of this round
        int round = 0;      // counts the hold's new beginnings through releasedWhen
        std::function<bool()> releasedWhen;
        int held = 0;
        bool released = false;
    };
    const std::shared_ptr<State> m_state = std::make_shared<State>();
};
