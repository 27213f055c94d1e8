#pragma once
// What a folder holds, entry for entry, to compare it before and after
// something that must leave it as it was.

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "support/ReadBytes.h"

// Every entry below root, relative path -> what it is: a folder ("/" after
// its name), a link (where it leads; not followed) or a file (its bytes).
// Empty when root is not there.
inline std::map<std::string, std::string> FolderState(const std::string& root)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
    {
        const std::string relative = fs::relative(it->path(), root).string();
        if (it->is_symlink())
            entries[relative] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            entries[relative + "/"] = "";
        else
            entries[relative] = ReadBytes(it->path().string());
    }
    return entries;
}

// Whether a folder's state is the one expected; if not, the entries that
// are missing, that are new or that differ (the first few of each), rather
// than every byte of both.
inline ::testing::AssertionResult SameFolderState(const std::map<std::string, std::string>& actual,
                                                  const std::map<std::string, std::string>& expected)
{
    std::string missing;
    std::string added;
    std::string changed;
    int count = 0;
    const auto note = [&count](std::string& list, const std::string& name) {
        if (++count <= 12) list += " " + name;
    };
    for (const auto& [name, content] : expected)
    {
        const auto found = actual.find(name);
        if (found == actual.end())
            note(missing, name);
        else if (found->second != content)
            note(changed, name);
    }
    for (const auto& [name, content] : actual)
        if (!expected.contains(name)) note(added, name);
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " entries differ; missing:" << missing << "; new:" << added
                                         << "; changed:" << changed;
}
