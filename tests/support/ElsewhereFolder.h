#pragma once
// A folder for pictures that a site's folder links to, on another file
// system than the site when the machine has one (the shared memory's), so
// that what goes there cannot be renamed there; removed with what it holds.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class CElsewhereFolder
{
public:
    explicit CElsewhereFolder(const std::string& fallbackParent)
    {
        struct stat shm{};
        struct stat site{};
        std::string pattern = "/dev/shm/orv-test-XXXXXX";
        if (stat("/dev/shm", &shm) == 0 && stat(fallbackParent.c_str(), &site) == 0 && shm.st_dev != site.st_dev &&
            access("/dev/shm", W_OK) == 0 && mkdtemp(pattern.data()))
        {
            m_path = pattern;
            m_owned = true;
            return;
        }
        m_path = fallbackParent + "/elsewhere";
        std::filesystem::create_directories(m_path);
    }
    ~CElsewhereFolder()
    {
        std::error_code ignored;
        if (m_owned) std::filesystem::remove_all(m_path, ignored);
    }
    CElsewhereFolder(const CElsewhereFolder&) = delete;
    CElsewhereFolder& operator=(const CElsewhereFolder&) = delete;

    const std::string& Path() const { return m_path; }

    // Moves the pictures folder of the site's gallery folder here and puts a
    // link to it in its place.
    void TakePictures(const std::string& site, const std::string& gallery) const
    {
        const std::string pictures = site + "/" + gallery + "/pictures";
        std::filesystem::copy(pictures, m_path + "/" + gallery, std::filesystem::copy_options::recursive);
        std::filesystem::remove_all(pictures);
        std::filesystem::create_directory_symlink(m_path + "/" + gallery, pictures);
    }

private:
    std::string m_path;
    bool m_owned = false;
};
