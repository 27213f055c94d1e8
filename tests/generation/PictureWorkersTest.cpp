#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "generation/PictureWorkers.h"
#include "platform/Picture.h"

namespace {

// A picture threads scope that lives on a thread of its own from Begin to
// End, as a folder scan's and a site run's do.
class CThreadsScopeOnAThread
{
public:
    void Begin()
    {
        std::promise<void> begun;
        std::future<void> ready = begun.get_future();
        m_thread = std::thread([&begun, end = m_end.get_future()]() mutable {
            const CPictureThreadsScope scope(kManyWorkers);
            begun.set_value();
            end.wait();
        });
        ready.wait();
    }
    void End()
    {
        m_end.set_value();
        m_thread.join();
    }

    // So many that each picture gets a single thread.
    static constexpr int kManyWorkers = 100000;

private:
    std::promise<void> m_end;
    std::thread m_thread;
};

// Two scopes that overlap and end first-begun first: the setting stays
// lowered while either lives and is the one from before both afterwards.
TEST(PictureWorkers, OverlappingThreadsScopesRestoreTheSettingOnce)
{
    const int original = CPicture::GetThreadsPerPicture();
    constexpr int kBefore = 5;
    CPicture::SetThreadsPerPicture(kBefore);
    CThreadsScopeOnAThread scan;
    CThreadsScopeOnAThread deploy;

    scan.Begin();
    EXPECT_EQ(CPicture::GetThreadsPerPicture(), 1);
    deploy.Begin();
    EXPECT_EQ(CPicture::GetThreadsPerPicture(), 1);
    scan.End();
    EXPECT_EQ(CPicture::GetThreadsPerPicture(), 1) << "the deploy's pictures still run side by side";
    deploy.End();
    EXPECT_EQ(CPicture::GetThreadsPerPicture(), kBefore);

    CPicture::SetThreadsPerPicture(original);
}

} // namespace
