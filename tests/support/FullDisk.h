#pragma once
// A small file system (tmpfs) mounted in a scratch folder while a test runs,
// where a write meets a full disk (ENOSPC) as it would on the user's. Filled
// to the last byte from the start, or left with its room for the test to
// use up. Mounted() is false where the test may not mount one (not root).

#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ScratchFolder.h"

class CFullDisk
{
public:
    // size as tmpfs takes it ("16k", "1m").
    explicit CFullDisk(const std::string& size = "16k", bool fill = true)
    {
        std::filesystem::create_directories(m_path);
        if (mount("tmpfs", m_path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) return;
        m_mounted = true;
        if (!fill) return;
        std::ofstream out(m_path + "/fill", std::ios::binary);
        const std::string block(4096, 'x');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
    }
    ~CFullDisk()
    {
        if (m_mounted) umount2(m_path.c_str(), MNT_DETACH);
    }
    CFullDisk(const CFullDisk&) = delete;
    CFullDisk& operator=(const CFullDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Path() const { return m_path; }

private:
    CScratchFolder m_folder;
    std::string m_path = m_folder / "disk";
    bool m_mounted = false;
};
