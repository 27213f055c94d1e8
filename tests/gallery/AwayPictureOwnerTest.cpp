#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ProjectFixture.h"
#include "Include/xmldomutils.h"
#include "core/VariableBag.h"
#include "core/Variant.h"
#include "gallery/MissingContent.h"
#include "support/ReadBytes.h"

// A picture on a disk that is away is looked for by its name inside the
// project's folder. A file found there that an entry of the project names
// (in any gallery, in any spelling of its path) is that entry's picture,
// not the away one moved: the away entry stays away and comes back with its
// disk, and each entry keeps its own path, caption and angle.

namespace {

struct CEntry
{
    CString m_path;
    int m_angle;
    CString m_caption;

    bool operator==(const CEntry&) const = default;
};

void PrintTo(const CEntry& entry, std::ostream* out)
{
    *out << entry.m_path.ToUtf8() << " angle " << entry.m_angle << " \"" << entry.m_caption.ToUtf8() << "\"";
}

CString Caption(const CVariableBag& bag)
{
    CVariant value;
    bag.GetVariable(L"caption", value);
    return value.IsEmpty() ? CString() : value.ToText();
}

// The picture files a gallery shows.
std::vector<CEntry> Shown(const CGallery& gallery)
{
    std::vector<CEntry> shown;
    for (int i = 0; i < gallery.GetPictureCount(); ++i)
    {
        if (gallery.GetSubGalleryPicture(i)) continue;
        const CPictureInfo& item = *gallery.GetPicture(i);
        shown.push_back({item.GetPath(), item.GetRotation(), Caption(item.GetConstVariables())});
    }
    return shown;
}

class AwayPictureOwnerTest : public ProjectTest
{
protected:
    // On the disk: Trip/p1.jpg and Trip/p2.jpg. In the project's folder its
    // own Trip/p2.jpg, another photo, and "link", a link to that folder
    // (the project was once opened through it).
    AwayPictureOwnerTest()
    {
        MakePicture("disk/Trip/p1.jpg", {200, 40, 40});
        MakePicture("disk/Trip/p2.jpg", {40, 200, 40});
        MakePicture("proj/Trip/p2.jpg", {40, 40, 200});
        std::filesystem::create_directory_symlink(m_folder / "proj", m_folder / "link");
    }

    static std::string Picture(const CEntry& entry)
    {
        return R"(<picture path=")" + entry.m_path.ToUtf8() + R"(" angle=")" + std::to_string(entry.m_angle) +
               R"("><picture_variable doubleVal="46000.5" name="addition_date" vt="7" />)"
               R"(<picture_variable bstrVal=")" +
               entry.m_caption.ToUtf8() + R"(" name="caption" vt="8" /></picture>)";
    }

    // Galleries by index with their picture entries (a negative angle: a
    // sub-gallery item for the gallery of that index, negated), in the
    // order given.
    std::string WriteProject(const std::vector<std::pair<int, std::vector<CEntry>>>& galleries)
    {
        std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                          "\n"
                          R"(<project version="2.0" root_gallery_index="0" current_gallery_index="0">)"
                          R"(<project_folders recent_folder="" />)";
        for (const auto& [index, entries] : galleries)
        {
            xml += R"(<gallery index=")" + std::to_string(index) + R"("><picture_list>)";
            for (const CEntry& entry : entries)
                xml += entry.m_angle < 0 ? R"(<picture index=")" + std::to_string(-entry.m_angle) + R"(" />)"
                                         : Picture(entry);
            xml += "</picture_list></gallery>";
        }
        xml += "</project>\n";
        return Write("proj/trip.gallery", xml);
    }

    void SetDiskAway(bool away)
    {
        const std::string disk = m_folder / "disk";
        std::filesystem::rename(away ? disk : disk + ".off", away ? disk + ".off" : disk);
    }

    CEntry Disk(const char* name, int angle, const char* caption) const
    {
        return {Path(std::string("disk/Trip/") + name), angle, CString(caption)};
    }
};

// Where a gallery names the project's own Trip/p2.jpg, and how its path is
// spelt, while the root's Trip/p2.jpg of the disk is away.
TEST_F(AwayPictureOwnerTest, AFileAnEntryNamesIsNeverTakenForAnAwayPicture)
{
    const struct
    {
        const char* what;
        int gallery; // 0 the root, 1 its sub-gallery, 2 a gallery outside the tree
        const char* spelling;
    } cases[] = {
        {"same gallery, plain", 0, "proj/Trip/p2.jpg"},
        {"same gallery, through a link", 0, "link/Trip/p2.jpg"},
        {"same gallery, with .. and .", 0, "proj/Trip/../Trip/./p2.jpg"},
        {"sub-gallery, plain", 1, "proj/Trip/p2.jpg"},
        {"sub-gallery, through a link", 1, "link/Trip/p2.jpg"},
        {"sub-gallery, with .. and .", 1, "proj/./Trip/../Trip/p2.jpg"},
        {"another gallery, plain", 2, "proj/Trip/p2.jpg"},
        {"another gallery, through a link", 2, "link/Trip/p2.jpg"},
        {"another gallery, with .. and .", 2, "proj/Trip/./../Trip/p2.jpg"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const CEntry one = Disk("p1.jpg", 1, "Disk one");
        const CEntry two = Disk("p2.jpg", 3, "Disk two");
        const CEntry own{Path(c.spelling), 2, L"Own two"};
        std::vector<std::vector<CEntry>> entries{{one, two, {CString(), -1, CString()}}, {}, {}};
        entries[c.gallery].push_back(own);
        // The gallery outside the tree comes first in the file, so it is
        // read before the root.
        const std::string project = WriteProject({{2, entries[2]}, {0, entries[0]}, {1, entries[1]}});
        // The bytes the program keeps writing for this project with every
        // file here (the first open gives each gallery its layout's page).
        for (int round = 0; round < 2; ++round)
        {
            CGalleryProject opened;
            opened.Open(CString(project));
            opened.Save(CString(project));
        }
        const std::string written = ReadBytes(project);

        for (const bool away : {true, false})
        {
            SCOPED_TRACE(away ? "disk away" : "disk back");
            SetDiskAway(away);
            {
                CGalleryProject opened;
                opened.Open(CString(project));
                for (int index = 0; index < 3; ++index)
                {
                    SCOPED_TRACE(index);
                    std::vector<CEntry> shown = entries[index];
                    std::erase_if(shown, [&](const CEntry& entry) {
                        return entry.m_angle < 0 || (away && (entry == one || entry == two));
                    });
                    EXPECT_EQ(Shown(*opened.GetGalleryAt(index)), shown);
                }
                EXPECT_EQ(opened.GetMissingContent().m_pictureCount, away ? 2 : 0);
                // The close saves without asking.
                opened.Save(CString(project));
            }
            const std::string saved = ReadBytes(project);
            EXPECT_TRUE(saved == written) << "saved as:\n" << saved;
        }
        std::filesystem::remove(project);
    }
}

// Two galleries whose pictures of one file name are away. Where both name
// the same picture (one photo shown in two galleries), the project moved
// with it and both take the copy in its folder; where they name two
// pictures, the one copy cannot be both and neither takes it.
TEST_F(AwayPictureOwnerTest, AFileTwoAwayPicturesWouldFindIsTakenOnlyForOne)
{
    MakePicture("disk/Other/Trip/p2.jpg", {90, 90, 90});
    const struct
    {
        const char* what;
        const char* second;
        bool taken;
    } cases[] = {
        {"one picture in two galleries", "disk/Trip/p2.jpg", true},
        {"two pictures of one name", "disk/Other/Trip/p2.jpg", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const CEntry first = Disk("p2.jpg", 3, "Root's");
        const CEntry second{Path(c.second), 1, L"Sub's"};
        const std::string project = WriteProject({{0, {first, {CString(), -1, CString()}}}, {1, {second}}});

        SetDiskAway(true);
        {
            CGalleryProject opened;
            opened.Open(CString(project));
            const CString copy = Path("proj/Trip/p2.jpg");
            const auto takenAs = [&](int angle, const wchar_t* caption) {
                return c.taken ? std::vector<CEntry>{{copy, angle, caption}} : std::vector<CEntry>();
            };
            EXPECT_EQ(Shown(*opened.GetGalleryAt(0)), takenAs(3, L"Root's"));
            EXPECT_EQ(Shown(*opened.GetGalleryAt(1)), takenAs(1, L"Sub's"));
            EXPECT_EQ(opened.GetMissingContent().m_pictureCount, c.taken ? 0 : 2);
            opened.Save(CString(project));
        }
        SetDiskAway(false);
        if (!c.taken)
        {
            CGalleryProject opened;
            opened.Open(CString(project));
            EXPECT_EQ(Shown(*opened.GetGalleryAt(0)), std::vector<CEntry>{first});
            EXPECT_EQ(Shown(*opened.GetGalleryAt(1)), std::vector<CEntry>{second});
        }
        std::filesystem::remove(project);
    }
}

} // namespace
