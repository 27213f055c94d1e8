#pragma once
// Sets a test file's last write time to a local DATE.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/DateTime.h"

inline void SetLocalWriteDate(const std::string& path, DATE date)
{
    std::int64_t seconds = 0;
    ASSERT_TRUE(LocalDateToUnixTime(date, seconds));
    const std::chrono::sys_seconds when{std::chrono::seconds(seconds)};
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(when));
}
