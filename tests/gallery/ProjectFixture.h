#pragma once
// A project under test: a key store, a scratch folder for the project file
// and its pictures, and the project's settings bound to that key store (the
// settings object lives for the whole process and would keep the key of an
// earlier test's store).

#include "BuildPaths.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/String.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryPictureInfo.h"
#include "gallery/GalleryProject.h"
#include "platform/RegKey.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"

class ProjectTest : public ::testing::Test
{
protected:
    ProjectTest() { CGalleryProject::GetRegistrySettings().Close(); }
    ~ProjectTest() override { CGalleryProject::GetRegistrySettings().Close(); }

    void SetFolderLimit(DWORD limit)
    {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, L"SOFTWARE\\Zelqua\\Orvelstrand"), ERROR_SUCCESS);
        ASSERT_EQ(key.SetDWORDValue(L"RecentFoldersCount", limit), ERROR_SUCCESS);
    }

    // A small picture file of one colour below the scratch folder; its
    // folder is made when missing.
    CString MakePicture(const std::string& name, std::vector<double> colour = {200, 40, 40})
    {
        const std::string path = m_folder / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        const std::string extension = name.substr(name.rfind('.') + 1);
        testpictures::SaveAs(testpictures::Solid(24, 16, colour), path, extension);
        return CString(path);
    }

    CString Path(const std::string& name) const { return CString(m_folder / name); }
    std::string Write(const std::string& name, const std::string& bytes) const { return m_folder.Write(name, bytes); }

    // A stored fixture copied into the scratch folder under the same name.
    CString CopyFixture(const std::string& name) const
    {
        const std::string target = m_folder / name;
        std::filesystem::copy_file(std::string(ORV_TEST_DIR) + "/gallery/fixtures/" + name, target);
        return CString(target);
    }

    CScopedKeyStore m_store;
    CScratchFolder m_folder;
};

// The gallery indices of a gallery's sub-gallery pictures, in picture order.
inline std::vector<int> SubGalleries(const CGallery& gallery)
{
    std::vector<int> indices;
    for (int i = 0; i < gallery.GetPictureCount(); ++i)
        if (const CGalleryPictureInfo* item = gallery.GetSubGalleryPicture(i)) indices.push_back(item->GetGalleryIndex());
    return indices;
}
