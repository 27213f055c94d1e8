#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

#include "core/UsableCpus.h"
#include "core/WorkerPool.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(UsableCpus, CpuMaxTexts)
{
    const struct
    {
        const char* text;
        std::optional<int> cpus;
    } cases[] = {
        {"max 100000\n", std::nullopt},
        {"max 100000", std::nullopt},
        {"200000 100000\n", 2},
        {"100000 100000\n", 1},
        {"150000 100000\n", 2},
        {"50000 100000\n", 1},
        {"1000 100000\n", 1},
        {"400000 50000\n", 8},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"max", std::nullopt},
        {"200000", std::nullopt},
        {"200000 0", std::nullopt},
        {"-5 100000", std::nullopt},
        {"0 100000", std::nullopt},
        {"abc 100000", std::nullopt},
        {"200000 100000 7", std::nullopt},
        {"200000x 100000", std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseCpuMax(c.text), c.cpus);
    }
}

// A group's limit holds below it: the lowest one on the way up counts.
TEST(UsableCpus, TheLowestQuotaOnTheWayToTheRootCounts)
{
    CScratchFolder scratch;
    const fs::path root = scratch.Path();
    fs::create_directories(root / "user.slice/app.scope/inner");
    auto write = [&](const fs::path& file, const char* text) { std::ofstream(root / file) << text; };
    write("cpu.max", "max 100000\n");
    write("user.slice/cpu.max", "300000 100000\n");
    write("user.slice/app.scope/cpu.max", "max 100000\n");
    write("user.slice/app.scope/inner/cpu.max", "500000 100000\n");

    const struct
    {
        const char* name;
        std::string procCgroup;
        std::optional<int> cpus;
    } cases[] = {
        {"limit above", "0::/user.slice/app.scope/inner\n", 3},
        {"the group's own", "0::/user.slice\n", 3},
        {"unlimited", "0::/\n", std::nullopt},
        {"no cpu.max files", "0::/system.slice/other\n", std::nullopt},
        {"v1 lines beside", "12:cpu,cpuacct:/x\n0::/user.slice/app.scope\n", 3},
        {"cgroup v1 only", "12:cpu,cpuacct:/user.slice\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetCgroupCpuLimit(root, c.procCgroup), c.cpus);
    }
}

// The CPUs of the current affinity mask, in order.
std::vector<int> AllowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    return cpus;
}

// As under `taskset -c 0` or `taskset -c 0,1`: the workers follow the CPUs
// the process may run on, not the machine's cores. The mask is narrowed on
// a thread of the test's own, which leaves the other threads as they are.
TEST(UsableCpus, WorkersFollowTheAffinity)
{
    const std::vector<int> allowed = AllowedCpus();
    ASSERT_FALSE(allowed.empty());
    for (std::size_t wanted : {std::size_t{1}, std::size_t{2}})
    {
        if (wanted > allowed.size()) continue;
        SCOPED_TRACE(wanted);
        int count = 0;
        bool narrowed = false;
        std::thread([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (std::size_t i = 0; i < wanted; ++i) CPU_SET(allowed[i], &set);
            narrowed = sched_setaffinity(0, sizeof(set), &set) == 0;
            count = CWorkerPool::GetCoreCount();
        }).join();
        ASSERT_TRUE(narrowed);
        // A control group's quota may lower it further, never raise it.
        EXPECT_GE(count, 1);
        EXPECT_LE(count, static_cast<int>(wanted));
        if (wanted == 1)
        {
            EXPECT_EQ(count, 1);
        }
    }
}

} // namespace
