// A view's notifications travel up to the frame as one command event with
// an owned argument: at once on the UI thread, queued from a worker, and
// not at all once the view is gone.

// Standard headers
#include <thread>
#include <vector>

// Third-party
#include <gtest/gtest.h>

// wx
#include <wx/app.h>

// Ours
#include "WindowTestSupport.h"
#include "app/ViewNotificationEvent.h"

namespace
{
struct CReceived
{
    int id;
    int code;
    CNotificationArgument argument;
    wxObject* source;
};

class ViewNotificationEventTest : public ::testing::Test
{
protected:
    ViewNotificationEventTest() : m_frame("Notifications")
    {
        // The frame's child panel stands for a splitter between frame and view.
        m_view = new wxWindow(m_frame.Panel(), IDC_PAGES_VIEW);
        m_frame.Fill(m_view);
        m_frame.Frame()->Bind(ORV_EVT_VIEW_NOTIFICATION, [this](CViewNotificationEvent& event) {
            m_received.push_back({event.GetId(), event.GetCode(), event.TakeArgument(), event.GetEventObject()});
        });
    }

    CTestFrame m_frame;
    wxWindow* m_view = nullptr;
    std::vector<CReceived> m_received;
};
} // namespace

TEST_F(ViewNotificationEventTest, OnTheUIThreadTheFrameHandlesItBeforeNotifyReturns)
{
    CWindowViewNotifier notifier(m_view);
    notifier.Notify({IDC_PAGES_VIEW, HINT_LINK_FOLLOWED, CString(L"page2.html?x=1")});
    ASSERT_EQ(m_received.size(), 1u);
    EXPECT_EQ(m_received[0].id, IDC_PAGES_VIEW);
    EXPECT_EQ(m_received[0].code, HINT_LINK_FOLLOWED);
    EXPECT_EQ(std::get<CString>(m_received[0].argument), CString(L"page2.html?x=1"));
    EXPECT_EQ(m_received[0].source, m_view);

    notifier.Notify({IDC_FOLDER_VIEW, HINT_ALL_PICTURES_ADDED, std::set<std::int32_t>{4, 1, 9}});
    ASSERT_EQ(m_received.size(), 2u);
    EXPECT_EQ(std::get<std::set<std::int32_t>>(m_received[1].argument), (std::set<std::int32_t>{1, 4, 9}));
}

TEST_F(ViewNotificationEventTest, AWorkerThreadQueuesAndTheUIThreadDeliversInOrder)
{
    CWindowViewNotifier notifier(m_view);
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            notifier.Notify({IDC_FOLDER_VIEW, HINT_FOLDER_LOADED, std::int32_t{i}});
    });
    worker.join();
    EXPECT_TRUE(m_received.empty()) << "nothing is handled on the worker";
    ASSERT_TRUE(RunUntil([&] { return m_received.size() == 50; }));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(NotificationNumber(m_received[i].argument), i);
}

TEST_F(ViewNotificationEventTest, NothingArrivesFromAViewThatIsGone)
{
    auto notifier = std::make_unique<CWindowViewNotifier>(m_view);
    std::thread([&] { notifier->Notify({IDC_FOLDER_VIEW, HINT_FOLDER_LOADED, CString(L"queued")}); }).join();
    m_view->Destroy();
    ASSERT_TRUE(RunUntil([&] { return !wxTheApp->HasPendingEvents(); }));
    RunFor(std::chrono::milliseconds(50));
    notifier->Notify({IDC_FOLDER_VIEW, HINT_FOLDER_LOADED, CString(L"direct")});
    EXPECT_TRUE(m_received.empty());

    // A notifier destroyed before its queued notification runs drops it too.
    auto* other = new wxWindow(m_frame.Panel(), IDC_FOLDER_VIEW);
    auto second = std::make_unique<CWindowViewNotifier>(other);
    std::thread([&] { second->Notify({IDC_FOLDER_VIEW, HINT_FOLDER_LOADED, std::int32_t{1}}); }).join();
    second.reset();
    RunFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(m_received.empty());
}
