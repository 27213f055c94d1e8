#pragma once
// A fresh folder under $TMPDIR (or /tmp) for one test, removed with its
// contents afterwards (write permission is restored first, so read-only
// fixtures go too).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/ReadBytes.h"

class CScratchFolder
{
public:
    CScratchFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orv-test-XXXXXX";
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        m_path = pattern;
    }
    ~CScratchFolder()
    {
        namespace fs = std::filesystem;
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(m_path, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_path, ignored);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    // Writes bytes to a file below the folder (its folder must exist). A
    // write that fails fails the test: a fixture that silently is not there
    // makes the code under test fall back and the test check the wrong thing.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = *this / name;
        std::ofstream file(path, std::ios::binary);
        file << bytes;
        file.close();
        if (!file) ADD_FAILURE() << "could not write " << path;
        return path;
    }

private:
    std::string m_path;
};
