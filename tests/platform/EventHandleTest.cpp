// The event of the FTP engine's waits: its handles share one state, and the
// flag that IsSet reads (without a system call) always agrees with what a
// wait sees.

#include <gtest/gtest.h>

#include <thread>

#include "platform/EventHandle.h"
#include "platform/Wait.h"

namespace {

bool WaitSeesSet(const CEventHandle& event) { return WaitForAny({event}, 0) == 0; }

} // namespace

TEST(EventHandle, EveryHandleSeesSetAndResetAndAWaitAgrees)
{
    const CEventHandle event = CEventHandle::Create();
    const CEventHandle copy = event;
    EXPECT_FALSE(copy.IsSet());
    event.Set();
    EXPECT_TRUE(copy.IsSet());
    EXPECT_TRUE(WaitSeesSet(copy));
    copy.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(WaitSeesSet(event));

    EXPECT_TRUE(CEventHandle::Create(true).IsSet());
    EXPECT_TRUE(WaitSeesSet(CEventHandle::Create(true)));
    EXPECT_FALSE(CEventHandle().IsSet());
}

TEST(EventHandle, SetAndResetRacingLeaveFlagAndWaitInStep)
{
    const CEventHandle event = CEventHandle::Create();
    for (int round = 0; round < 200; ++round)
    {
        std::thread setter([copy = event] {
            for (int i = 0; i < 50; ++i) copy.Set();
        });
        std::thread resetter([copy = event] {
            for (int i = 0; i < 50; ++i) copy.Reset();
        });
        setter.join();
        resetter.join();
        ASSERT_EQ(event.IsSet(), WaitSeesSet(event)) << round;
    }
}
