#pragma once
// Stand-ins for what the frame gives a view's logic: a page host that keeps
// every page, and a notifier that behaves as the frame's does (a call made
// on the test's thread is routed at once, one from a worker thread waits in
// a queue until the test pumps it), routing each notification back into the
// view's UpdateProject with the project.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "views/BusyIndicator.h"
#include "views/HTMLPageHost.h"
#include "views/ViewNotifications.h"

class CRecordingPageHost : public CHTMLPageHost
{
public:
    void Load(const std::string& utf8Html) override { m_pages.push_back(utf8Html); }
    const std::string& Last() const
    {
        static const std::string none;
        return m_pages.empty() ? none : m_pages.back();
    }
    std::vector<std::string> m_pages;
};

// Each wait-cursor call with the number of pages the host had loaded then.
class CBusyRecorder : public CBusyIndicator
{
public:
    explicit CBusyRecorder(const CRecordingPageHost& host) : m_host(host) {}
    void ShowBusy(bool busy) override { calls.push_back({busy, m_host.m_pages.size()}); }
    std::vector<std::pair<bool, size_t>> calls;

private:
    const CRecordingPageHost& m_host;
};

// Runs queued work on the test's thread, as the frame's event loop does.
class CTestEventLoop
{
public:
    CTestEventLoop() : m_uiThread(std::this_thread::get_id()) {}

    bool OnUiThread() const { return std::this_thread::get_id() == m_uiThread; }

    void Post(std::function<void()> work)
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
        m_changed.notify_all();
    }

    // Runs queued work until done() holds; false when that takes longer
    // than a generous limit (a hung scan, not a slow machine).
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done())
        {
            std::function<void()> work;
            {
                std::unique_lock lock(m_mutex);
                if (!m_changed.wait_until(lock, limit, [&] { return !m_queue.empty(); })) return false;
                work = std::move(m_queue.front());
                m_queue.pop_front();
            }
            work();
        }
        return true;
    }

    // Runs whatever is queued now.
    void PumpPending()
    {
        for (;;)
        {
            std::function<void()> work;
            {
                std::lock_guard lock(m_mutex);
                if (m_queue.empty()) return;
                work = std::move(m_queue.front());
                m_queue.pop_front();
            }
            work();
        }
    }

private:
    std::thread::id m_uiThread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
};

class CRoutingNotifier : public CViewNotifier
{
public:
    explicit CRoutingNotifier(CTestEventLoop& loop) : m_loop(loop) {}

    // Where notifications go once delivered (the view's UpdateProject).
    std::function<void(const CViewNotification&)> m_route;

    void Notify(CViewNotification notification) override
    {
        if (m_loop.OnUiThread())
        {
            Deliver(notification);
            return;
        }
        m_loop.Post([this, n = std::move(notification)] { Deliver(n); });
    }

    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const CViewNotification& n : m_delivered) codes.push_back(n.code);
        return codes;
    }
    int Count(int code) const
    {
        int count = 0;
        for (const CViewNotification& n : m_delivered) count += n.code == code ? 1 : 0;
        return count;
    }

    std::vector<CViewNotification> m_delivered;

private:
    void Deliver(const CViewNotification& notification)
    {
        m_delivered.push_back(notification);
        if (m_route) m_route(notification);
    }

    CTestEventLoop& m_loop;
};

// Every match of the pattern's first group in the text.
inline std::vector<std::string> FindAll(const std::string& text, const std::string& pattern)
{
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

// The local path a page's file:// address names ("%XX" decoded); the text
// itself when it is no such address.
inline std::string PathOfFileAddress(const std::string& address)
{
    const std::string scheme = "file://";
    if (address.rfind(scheme, 0) != 0) return address;
    std::string path;
    for (size_t i = scheme.size(); i < address.size(); ++i)
    {
        if (address[i] == '%' && i + 2 < address.size())
        {
            path += static_cast<char>(std::stoi(address.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
        {
            path += address[i];
        }
    }
    return path;
}
