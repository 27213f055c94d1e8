#pragma once
// Holds every processed picture on its worker, just before it is made,
// until Release, while it lives: a site run then cannot get past the first
// page that shows a picture, and a test can look at the run while it waits.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "generation/PictureWorkers.h"

class CHeldPictures
{
public:
    CHeldPictures()
    {
        // The gate owns what it waits on: a worker let go by the destructor
        // looks at it again only after it has woken, and a worker that took
        // the gate before the destructor took it away may only now come to
        // it, both when this object may be gone.
        SetPictureGate([state = m_state] {
            std::unique_lock lock(state->lock);
            ++state->held;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->released; });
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
        int held = 0;
        bool released = false;
    };
    const std::shared_ptr<State> m_state = std::make_shared<State>();
};
