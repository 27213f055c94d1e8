// The picture library's own worker threads, which compute most of every
// cover and picture, run below the thread that started the program.

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include <vips/vips.h>

#include "platform/Picture.h"
#include "platform/ThreadPriority.h"
#include "platform/VipsPicture.h"

namespace {

// The priority of each library thread that computed a part of the picture.
struct CSeenThreads
{
    std::mutex lock;
    std::vector<int> nice;
};

int PassOnNotingTheThread(VipsRegion* out, void* sequence, void*, void* seen, gboolean*)
{
    {
        auto* threads = static_cast<CSeenThreads*>(seen);
        std::lock_guard guard(threads->lock);
        threads->nice.push_back(GetCurrentThreadNice());
    }
    auto* in = static_cast<VipsRegion*>(sequence);
    if (vips_region_prepare(in, &out->valid) != 0) return -1;
    return vips_region_region(out, in, &out->valid, out->valid.left, out->valid.top);
}

} // namespace

// The picture library's threads are shared by every thread that computes a
// picture; one started for the UI thread has its priority.
TEST(PictureThreads, PicturesOfLoweredThreadsAreComputedBelowTheProgramsThreads)
{
    const int program = GetCurrentThreadNice();
    CPicture::SetThreadsPerPicture(4);
    VipsImage* black = nullptr;
    ASSERT_EQ(vips_black(&black, 1024, 1024, nullptr), 0);
    // The noted threads computing the image as seen is asked for.
    auto compute = [&](CSeenThreads& seen, bool asSeen) {
        VipsImage* noted = vips_image_new();
        ASSERT_EQ(vips_image_pipelinev(noted, VIPS_DEMAND_STYLE_SMALLTILE, black, nullptr), 0);
        ASSERT_EQ(vips_image_generate(noted, vips_start_one, PassOnNotingTheThread, vips_stop_one, black, &seen), 0);
        const vips::VImage image = asSeen ? OnCallersPriority(vips::VImage(noted)) : vips::VImage(noted);
        ASSERT_NO_THROW(image.copy_memory());
    };

    // The UI thread's picture starts the library's threads at its priority.
    CSeenThreads forProgram;
    compute(forProgram, true);
    ASSERT_FALSE(forProgram.nice.empty());

    CSeenThreads forBackground;
    std::thread([&] {
        LowerCurrentThreadToBackground();
        compute(forBackground, true);
    }).join();
    ASSERT_FALSE(forBackground.nice.empty());
    for (const int nice : forBackground.nice) EXPECT_GT(nice, program);
    g_object_unref(black);
}
