#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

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

// The free memory tcmalloc holds in its page heap (freed, not given back to
// the system); -1 when the process runs on another allocator (the
// sanitizer builds, -DORV_TCMALLOC=OFF).
long long TcmallocHeldFreeBytes()
{
    using GetProperty = int (*)(const char*, std::size_t*);
    const auto get = reinterpret_cast<GetProperty>(dlsym(RTLD_DEFAULT, "MallocExtension_GetNumericProperty"));
    std::size_t bytes = 0;
    if (!get || !get("tcmalloc.pageheap_free_bytes", &bytes)) return -1;
    return static_cast<long long>(bytes);
}

// Picture work frees the gigabytes a large picture's decoding took: once the
// last scope of such work ends, the allocator keeps none of it, however long
// the program goes on running. A scope still alive keeps the memory for the
// next picture.
TEST(PictureWorkers, TheLastThreadsScopeToEndGivesTheFreedMemoryBack)
{
    if (TcmallocHeldFreeBytes() < 0) GTEST_SKIP() << "the process does not run on tcmalloc";
    constexpr std::size_t kBlock = std::size_t{16} << 20;
    constexpr int kBlocks = 8;
    CThreadsScopeOnAThread scan;
    CThreadsScopeOnAThread deploy;
    scan.Begin();
    deploy.Begin();
    {
        std::vector<void*> blocks;
        for (int i = 0; i < kBlocks; ++i)
        {
            void* block = std::malloc(kBlock);
            ASSERT_NE(block, nullptr);
            std::memset(block, i + 1, kBlock);
            // Kept from being optimised away with its free.
            asm volatile("" : : "g"(block) : "memory");
            blocks.push_back(block);
        }
        for (void* block : blocks) std::free(block);
    }
    ASSERT_GE(TcmallocHeldFreeBytes(), static_cast<long long>(kBlock) * kBlocks / 2)
        << "the allocator gave the blocks back at once: this test proves nothing here";
    scan.End();
    EXPECT_GE(TcmallocHeldFreeBytes(), static_cast<long long>(kBlock) * kBlocks / 2)
        << "given back while the deploy still makes pictures";
    deploy.End();
    EXPECT_LT(TcmallocHeldFreeBytes(), static_cast<long long>(kBlock));
}

} // namespace
