#pragma once
// Holds every processed picture on its worker, just before it is made,
// until Release, while it lives: a site run then cannot get past the first
// page that shows a picture, and a test can look at the run while it waits.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "generation/PictureWorkers.h"

class CHeldPictures
{
public:
    CHeldPictures()
    {
        SetPictureGate([this] {
            std::unique_lock lock(m_lock);
            ++m_held;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_released; });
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
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::minutes(2), [&] { return m_held > 0; });
    }
    void Release()
    {
        std::lock_guard lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_held = 0;
    bool m_released = false;
};
