#pragma once
// What a folder holds, entry for entry, to compare it before and after
// something that must leave it as it was.

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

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
