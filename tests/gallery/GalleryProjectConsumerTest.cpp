/*
 * Checks that a project consumer passes each update to the consumers registered on it, in
 * registration order, with the update code as the view hint, and that every call is traced.
 * Recording consumers log their id and the hint into a shared list. They also check the project
 * pointer they receive, which is a fixed address compared only by value.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TraceCapture.h"
#include "gallery/GalleryProject.h"
#include "support/ScopedKeyStore.h"

namespace {

class CRecordingConsumer : public CGalleryProjectConsumer
{
public:
    CRecordingConsumer(std::vector<std::pair<int, int>>& calls, int id) : m_calls(calls), m_id(id) {}
    void UpdateView(int hint, CGalleryProject* project) override
    {
        EXPECT_EQ(project, reinterpret_cast<CGalleryProject*>(0x1234));
        m_calls.emplace_back(m_id, hint);
    }

private:
    std::vector<std::pair<int, int>>& m_calls;
    int m_id;
};

} // namespace

TEST(GalleryProjectConsumerTest, FanOutInRegistrationOrderWithTheCodeAsHint)
{
    CScopedKeyStore store;
    const CTraceCapture trace(store.Folder());
    std::vector<std::pair<int, int>> calls;
    // frame has pages, folders and galleries registered, and folders separately has pages.
    CRecordingConsumer frame(calls, 0), pages(calls, 1), folders(calls, 2), galleries(calls, 3);
    auto* const project = reinterpret_cast<CGalleryProject*>(0x1234);

    // With nothing registered, only the entering and exiting trace lines appear.
    frame.UpdateProject(0x7000, 0, project);
    EXPECT_TRUE(calls.empty()) << "no consumer registered";

    frame.AddConsumer(&pages);
    frame.AddConsumer(&folders);
    frame.AddConsumer(&galleries);
    // Registering pages on folders too changes nothing for frame's update, because frame calls
    // UpdateView on its consumers; folders' list is used only when folders itself updates.
    folders.AddConsumer(&pages);
    // The second argument, 77, does not reach the views: they get 0x2401 as their hint.
    frame.UpdateProject(0x2401, 77, project);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 0x2401}, {2, 0x2401}, {3, 0x2401}}))
        << "each consumer has its own list; the default does not chain";
    calls.clear();
    folders.UpdateProject(5, 0, project);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 5}}));

    // Each UpdateProject writes an entering line and an exiting line, with one line per view
    // between them; 9217 is 0x2401 in decimal.
    EXPECT_EQ(trace.Text(), CString(L"CGalleryProjectConsumer::UpdateProject entering\r\n"
                                    L"CGalleryProjectConsumer::UpdateProject exiting\r\n"
                                    L"CGalleryProjectConsumer::UpdateProject entering\r\n"
                                    L"\"UpdateView with hint\"9217\r\n"
                                    L"\"UpdateView with hint\"9217\r\n"
                                    L"\"UpdateView with hint\"9217\r\n"
                                    L"CGalleryProjectConsumer::UpdateProject exiting\r\n"
                                    L"CGalleryProjectConsumer::UpdateProject entering\r\n"
                                    L"\"UpdateView with hint\"5\r\n"
                                    L"CGalleryProjectConsumer::UpdateProject exiting\r\n"));
}
