#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "ProjectFixture.h"
#include "Include/xmldomutils.h"
#include "core/FileSystem.h"
#include "core/Paths.h"
#include "core/Variant.h"
#include "gallery/MissingContent.h"
#include "gallery/PathList.h"

// A project whose pictures lie on a disk that is not mounted, and whose
// layout and style lie beside it in folders renamed for a while: what is
// away is kept as the file named it and shows again once it is back.

namespace {

CVariant StoredVariable(const CVariableBag& bag, const wchar_t* name)
{
    CVariant value;
    bag.GetVariable(name, value);
    return value;
}

// The picture list as the user sees it: paths, "sub N" for a sub-gallery.
std::vector<CString> Shown(const CGallery& gallery)
{
    std::vector<CString> shown;
    for (int i = 0; i < gallery.GetPictureCount(); ++i)
    {
        if (const CGalleryPictureInfo* item = gallery.GetSubGalleryPicture(i))
            shown.push_back(CString(L"sub ") + CString(std::to_wstring(item->GetGalleryIndex())));
        else
            shown.push_back(gallery.GetPicture(i)->GetPath());
    }
    return shown;
}

// The picture entries of one gallery element of a saved file, in order, as
// Shown names them.
std::vector<CString> Stored(const std::string& path, int galleryIndex)
{
    CXmlDocument document;
    EXPECT_TRUE(document.Load(CString(path)).ok);
    std::vector<CString> stored;
    for (const CXmlNode& gallery : document.GetDocumentElement().SelectNodes(L"gallery"))
    {
        if (GetAttributeInt(gallery, L"index") != galleryIndex) continue;
        for (const CXmlNode& picture : gallery.SelectSingleNode(L"picture_list").SelectNodes(L"picture"))
            stored.push_back(picture.GetAttribute(L"index")
                                 ? CString(L"sub ") + GetAttributeString(picture, L"index")
                                 : GetAttributeString(picture, L"path"));
    }
    return stored;
}

// The key of the catalog entry of that display name.
template <typename Catalog> CString KeyNamed(const Catalog& catalog, const wchar_t* name)
{
    for (const auto& [key, entry] : catalog)
        if (entry.GetName() == name) return key;
    return CString();
}

CString ShippedStyleKey(const CGalleryProject& project, const wchar_t* name)
{
    return KeyNamed(project.GetCatalog().GetStyles(), name);
}

// The first gallery's style element of a saved file.
CXmlNode StoredStyle(CXmlDocument& document, const std::string& path)
{
    EXPECT_TRUE(document.Load(CString(path)).ok);
    return document.GetDocumentElement().SelectSingleNode(L"gallery").SelectSingleNode(L"style");
}

class MissingContentTest : public ProjectTest
{
protected:
    // Beside the project: the layout Travel and the style Sea. On the
    // "disk" (outside the project's folder, where no search for moved
    // pictures looks): b, d, e and f. Next to it, in "here": a and c.
    // Gallery 0 lists a, b, sub-gallery 1, c, d; gallery 1 lists e and f.
    MissingContentTest()
    {
        std::filesystem::create_directories(m_folder / "project/Templates/Travel");
        std::filesystem::create_directories(m_folder / "project/Styles/Sea");
        Write("project/Templates/Travel.xml",
              R"(<template name="Travel" folder="Travel"><page file="album.html" multipage="1"/>)"
              R"(<page file="photo.html" multipage="1"/></template>)");
        Write("project/Templates/Travel/album.html", "<html><body>album</body></html>");
        Write("project/Templates/Travel/photo.html", "<html><body>photo</body></html>");
        Write("project/Styles/Sea.xml", R"(<style name="Sea" css="sea.css" folder="Sea"/>)");
        Write("project/Styles/Sea/sea.css", "body { color: navy; }");
        for (const char* name : {"here/a.jpg", "disk/b.jpg", "here/c.jpg", "disk/d.jpg", "disk/e.jpg", "disk/f.jpg"})
            MakePicture(name);
        m_project = Write("project/trip.gallery", R"(<?xml version="1.0" encoding="UTF-8"?>
<project version="2.0" root_gallery_index="0" current_gallery_index="0">
  <project_folders recent_folder=")" + (m_folder / "disk") + R"(">
    <folder path=")" + (m_folder / "here") + R"(" />
    <folder path=")" + (m_folder / "disk") + R"(" />
  </project_folders>
  <gallery index="0">
    <style template=")" + Travel().ToUtf8() + R"(" template_page="photo.html" css=")" + Sea().ToUtf8() + R"(" />
    <picture_list>
      <picture path=")" + Here("a") + R"(" angle="0">)" + Added() + R"(</picture>
      <picture path=")" + Disk("b") + R"(" angle="1">)" + Added() + R"(
        <picture_variable bstrVal="Bee" name="caption" vt="8" /></picture>
      <picture index="1" />
      <picture path=")" + Here("c") + R"(" angle="0">)" + Added() + R"(
        <picture_variable bstrVal="Sea view" name="caption" vt="8" /></picture>
      <picture path=")" + Disk("d") + R"(" angle="3">)" + Added() + R"(
        <picture_variable bstrVal="Dee" name="caption" vt="8" />
        <picture_variable lVal="5" name="stars" vt="3" /></picture>
    </picture_list>
    <page_style name="photo" style=")" + Sea().ToUtf8() + R"(" />
  </gallery>
  <gallery index="1">
    <style template=")" + Shipped(L"Templates", "Mosaic.xml") + R"(" template_page="index.html" css=")" +
                                      Shipped(L"Styles", "Daylight.xml") + R"(" />
    <picture_list>
      <picture path=")" + Disk("e") + R"(" angle="2">)" + Added() + R"(
        <picture_variable bstrVal="Eee" name="caption" vt="8" /></picture>
      <picture path=")" + Disk("f") + R"(" angle="0">)" + Added() + R"(
        <picture_variable bstrVal="Eff" name="caption" vt="8" /></picture>
    </picture_list>
    <page name="index" index="0"><page_variable bstrVal="Harbour" name="title" vt="8" /></page>
    <project_variable bstrVal="Boats" name="display_name" vt="8" />
    <page_style name="index" style=")" + Shipped(L"Styles", "Daylight.xml") + R"(" />
  </gallery>
</project>
)");
    }

    static std::string Shipped(const wchar_t* folder, const char* name)
    {
        return GetProgramFolderPath(folder).ToUtf8() + "/" + name;
    }
    static std::string Added() { return R"(<picture_variable doubleVal="46000.5" name="addition_date" vt="7" />)"; }
    std::string Here(const char* name) const { return m_folder / (std::string("here/") + name + ".jpg"); }
    std::string Disk(const char* name) const { return m_folder / (std::string("disk/") + name + ".jpg"); }
    CString Travel() const { return Path("project/Templates/Travel.xml"); }
    CString Sea() const { return Path("project/Styles/Sea.xml"); }

    // The disk unmounted and the layout and style folders renamed, or back.
    void SetAway(bool away, std::initializer_list<const char*> names = {"disk", "project/Templates", "project/Styles"})
    {
        for (const char* name : names)
        {
            const std::string there = m_folder / name;
            std::filesystem::rename(away ? there : there + ".off", away ? there + ".off" : there);
        }
    }

    // In folder: Templates/Mosaic.xml and Styles/Night.xml named like the
    // shipped ones, "Own mosaic" and "Own night" inside.
    void WriteOwnMosaicAndNight(const std::string& folder) const
    {
        std::filesystem::create_directories(m_folder / (folder + "/Templates/Changed"));
        std::filesystem::create_directories(m_folder / (folder + "/Styles/Changed"));
        Write(folder + "/Templates/Mosaic.xml", R"(<template name="Own mosaic" folder="Changed" group="Mosaic">)"
                                                R"(<page file="index.html" multipage="1"/></template>)");
        Write(folder + "/Templates/Changed/index.html", "<html><body>own</body></html>");
        Write(folder + "/Styles/Night.xml",
              R"(<style name="Own night" css="night.css" folder="Changed" group="Mosaic"/>)");
        Write(folder + "/Styles/Changed/night.css", "body { color: gray; }");
    }

    std::string m_project;
};

} // namespace

TEST_F(MissingContentTest, WhatIsAwayIsKeptAndShowsAgainInItsPlace)
{
    SetAway(true);
    std::string savedAway;
    {
        CGalleryProject project;
        project.Open(CString(m_project));
        const CGallery& root = *project.GetGalleryAt(0);
        const CGallery& boats = *project.GetGalleryAt(1);
        // Shown meanwhile: the pictures that are here, the default layout
        // and the first style.
        EXPECT_EQ(Shown(root), (std::vector<CString>{CString(Here("a")), L"sub 1", CString(Here("c"))}));
        EXPECT_EQ(Shown(boats), std::vector<CString>{});
        EXPECT_EQ(root.GetCurrentTemplate().GetName(), L"Mosaic");
        EXPECT_EQ(root.GetCurrentStyle().GetName(), L"Daylight");
        EXPECT_EQ(project.GetFolders(), (std::vector<CString>{CString(m_folder / "here"), CString(m_folder / "disk")}));
        EXPECT_EQ(project.GetRecentFolder(), CString(m_folder / "disk"));

        const CMissingContent missing = project.GetMissingContent();
        EXPECT_EQ(missing.m_pictureCount, 4);
        EXPECT_EQ(missing.m_pictureFolders, std::vector<CString>{CString(m_folder / "disk")});
        EXPECT_EQ(missing.m_templates, std::vector<CString>{Travel()});
        EXPECT_EQ(missing.m_styles, std::vector<CString>{Sea()});

        // The close saves without asking.
        project.Save(CString(m_project));
        savedAway = ReadBytes(m_project);
    }
    EXPECT_EQ(Stored(m_project, 0), (std::vector<CString>{CString(Here("a")), CString(Disk("b")), L"sub 1",
                                                           CString(Here("c")), CString(Disk("d"))}));
    EXPECT_EQ(Stored(m_project, 1), (std::vector<CString>{CString(Disk("e")), CString(Disk("f"))}));
    EXPECT_NE(savedAway.find("template=\"" + Travel().ToUtf8() + "\" template_page=\"photo.html\" css=\"" +
                             Sea().ToUtf8() + "\""),
              std::string::npos)
        << savedAway;
    EXPECT_NE(savedAway.find("<page_style name=\"photo\" style=\"" + Sea().ToUtf8() + "\""), std::string::npos);

    // Saved once more while away, the file does not change.
    {
        CGalleryProject again;
        again.Open(CString(m_project));
        again.Save(CString(m_project));
        EXPECT_EQ(ReadBytes(m_project), savedAway);
    }

    SetAway(false);
    CGalleryProject project;
    project.Open(CString(m_project));
    EXPECT_TRUE(project.GetMissingContent().IsEmpty());
    const CGallery& root = *project.GetGalleryAt(0);
    const CGallery& boats = *project.GetGalleryAt(1);
    ASSERT_EQ(Shown(root), (std::vector<CString>{CString(Here("a")), CString(Disk("b")), L"sub 1", CString(Here("c")),
                                                 CString(Disk("d"))}));
    ASSERT_EQ(Shown(boats), (std::vector<CString>{CString(Disk("e")), CString(Disk("f"))}));
    EXPECT_EQ(root.GetCurrentTemplate().GetName(), L"Travel");
    EXPECT_EQ(root.GetTemplatePage(), L"photo.html");
    EXPECT_EQ(root.GetCurrentStyle().GetName(), L"Sea");
    EXPECT_EQ(root.GetPageStyles().at(L"photo"), Sea());
    const struct
    {
        const CGallery& gallery;
        int index;
        int angle;
        CVariant caption;
    } pictures[] = {{root, 1, 1, CVariant(L"Bee")},   {root, 3, 0, CVariant(L"Sea view")},
                    {root, 4, 3, CVariant(L"Dee")},   {boats, 0, 2, CVariant(L"Eee")},
                    {boats, 1, 0, CVariant(L"Eff")}};
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE(picture.caption.ToText().ToUtf8());
        const CPictureInfo& item = *picture.gallery.GetPicture(picture.index);
        EXPECT_EQ(item.GetRotation(), picture.angle);
        EXPECT_EQ(StoredVariable(item.GetConstVariables(), L"caption"), picture.caption);
        EXPECT_EQ(StoredVariable(item.GetConstVariables(), L"addition_date"), CVariant::FromDate(46000.5));
    }
    EXPECT_EQ(StoredVariable(root.GetPicture(4)->GetConstVariables(), L"stars"), CVariant(std::int32_t{5}));
    EXPECT_EQ(StoredVariable(boats.GetVariables(), L"display_name"), CVariant(L"Boats"));

    // Written while away, the file is the one a save writes with everything
    // back: the same elements, in the same order.
    project.Save(CString(m_project));
    EXPECT_EQ(ReadBytes(m_project), savedAway);
}

TEST_F(MissingContentTest, WhatTheUserDoesMeanwhileTakesEffect)
{
    SetAway(true);
    {
        CGalleryProject project;
        project.Open(CString(m_project));
        CGallery& root = *project.GetGalleryAt(0);
        // Shown: a, sub 1, c. Deleting c hands d on to the item before c.
        root.DeletePicture(2);
        // A picture added at the back goes after d.
        const CString g = MakePicture("here/g.jpg");
        root.AddPicture(g);
        // The sub-gallery's card closed: its pictures go with it.
        root.DeletePicture(1);
        EXPECT_EQ(project.GetGalleryAt(1), nullptr);
        // a moves into a new sub-gallery (1 again) that takes its place; b
        // follows it.
        root.MovePictureToNewSubGallery(0);
        // Another layout and style chosen replace the ones that are away.
        root.SetTemplate(project.GetCatalog().GetTemplates().begin()->first);
        root.SetStyle(ShippedStyleKey(project, L"Night"));
        const CMissingContent missing = project.GetMissingContent();
        EXPECT_EQ(missing.m_pictureCount, 2);
        EXPECT_TRUE(missing.m_templates.empty());
        EXPECT_EQ(missing.m_styles, std::vector<CString>{Sea()}) << "the page style of the page not shown";
        project.Save(CString(m_project));
    }
    const std::string saved = ReadBytes(m_project);
    EXPECT_EQ(Stored(m_project, 0), (std::vector<CString>{L"sub 1", CString(Disk("b")), CString(Disk("d")),
                                                      CString(Here("g"))}));
    EXPECT_EQ(Stored(m_project, 1), std::vector<CString>{CString(Here("a"))});
    EXPECT_EQ(saved.find("e.jpg"), std::string::npos);
    EXPECT_EQ(saved.find("c.jpg"), std::string::npos);
    EXPECT_EQ(saved.find(Travel().ToUtf8()), std::string::npos);

    SetAway(false);
    CGalleryProject project;
    project.Open(CString(m_project));
    const CGallery& root = *project.GetGalleryAt(0);
    EXPECT_EQ(Shown(root),
              (std::vector<CString>{L"sub 1", CString(Disk("b")), CString(Disk("d")), CString(Here("g"))}));
    EXPECT_EQ(root.GetCurrentTemplate().GetName(), L"Mosaic");
    EXPECT_EQ(root.GetCurrentStyle().GetName(), L"Night");
}

// Following the preview's links between the pages of a layout that is
// here, while the style of one of them is away, shows that page in the
// first style and keeps its own style for when it is back.
TEST_F(MissingContentTest, APageWhoseStyleIsAwayKeepsIt)
{
    SetAway(true, {"project/Styles"});
    {
        CGalleryProject project;
        project.Open(CString(m_project));
        CGallery& root = *project.GetGalleryAt(0);
        ASSERT_EQ(root.GetCurrentTemplate().GetName(), L"Travel");
        bool styleChanged = false;
        bool galleryChanged = false;
        ASSERT_TRUE(root.FollowLink(L"album.html", styleChanged, galleryChanged));
        ASSERT_TRUE(root.FollowLink(L"photo.html", styleChanged, galleryChanged));
        EXPECT_EQ(root.GetCurrentStyle().GetName(), L"Daylight");
        EXPECT_EQ(project.GetMissingContent().m_styles, std::vector<CString>{Sea()});
        project.Save(CString(m_project));
    }
    const std::string saved = ReadBytes(m_project);
    EXPECT_NE(saved.find("<page_style name=\"photo\" style=\"" + Sea().ToUtf8() + "\""), std::string::npos) << saved;

    SetAway(false, {"project/Styles"});
    CGalleryProject project;
    project.Open(CString(m_project));
    CGallery& root = *project.GetGalleryAt(0);
    bool styleChanged = false;
    bool galleryChanged = false;
    ASSERT_TRUE(root.FollowLink(L"album.html", styleChanged, galleryChanged));
    ASSERT_TRUE(root.FollowLink(L"photo.html", styleChanged, galleryChanged));
    EXPECT_EQ(root.GetCurrentStyle().GetName(), L"Sea");
}

// The disk comes back while the project is open and the user adds one of
// its pictures again (the folder view offers it as new): the entry the
// project kept comes back where it was, with what it had, and the file
// lists it once; a delete then deletes it.
TEST_F(MissingContentTest, APictureAddedAgainComesBackInItsPlace)
{
    SetAway(true);
    CGalleryProject project;
    project.Open(CString(m_project));
    SetAway(false);
    CGallery& root = *project.GetGalleryAt(0);
    root.AddPicture(CString(Disk("b")));
    ASSERT_EQ(Shown(root), (std::vector<CString>{CString(Here("a")), CString(Disk("b")), L"sub 1", CString(Here("c"))}));
    const CPictureInfo& b = *root.GetPicture(1);
    EXPECT_EQ(b.GetRotation(), 1);
    EXPECT_EQ(StoredVariable(b.GetConstVariables(), L"caption"), CVariant(L"Bee"));
    EXPECT_EQ(StoredVariable(b.GetConstVariables(), L"addition_date"), CVariant::FromDate(46000.5));
    EXPECT_EQ(project.GetMissingContent().m_pictureCount, 3);
    project.Save(CString(m_project));
    EXPECT_EQ(Stored(m_project, 0), (std::vector<CString>{CString(Here("a")), CString(Disk("b")), L"sub 1",
                                                           CString(Here("c")), CString(Disk("d"))}));

    // Deleted then, it is gone for good.
    root.DeletePicture(1);
    EXPECT_EQ(project.GetMissingContent().m_pictureCount, 3);
    project.Save(CString(m_project));
    EXPECT_EQ(Stored(m_project, 0),
              (std::vector<CString>{CString(Here("a")), L"sub 1", CString(Here("c")), CString(Disk("d"))}));
}

// Two kept entries at the same place (e and f at the front of gallery 1)
// come back in the file's order, whichever is added first, and a save in
// between keeps that order too.
TEST_F(MissingContentTest, KeptEntriesAtOnePlaceComeBackInTheFilesOrder)
{
    const std::string original = ReadBytes(m_project);
    const std::vector<CString> both{CString(Disk("e")), CString(Disk("f"))};
    for (const char* first : {"e", "f"})
    {
        SCOPED_TRACE(first);
        Write("project/trip.gallery", original);
        SetAway(true, {"disk"});
        CGalleryProject project;
        project.Open(CString(m_project));
        SetAway(false, {"disk"});
        CGallery& boats = *project.GetGalleryAt(1);
        boats.AddPicture(CString(Disk(first)));
        EXPECT_EQ(Shown(boats), std::vector<CString>{CString(Disk(first))});
        project.Save(CString(m_project));
        EXPECT_EQ(Stored(m_project, 1), both);
        boats.AddPicture(CString(Disk(first == std::string("e") ? "f" : "e")));
        EXPECT_EQ(Shown(boats), both);
        EXPECT_EQ(StoredVariable(boats.GetPicture(0)->GetConstVariables(), L"caption"), CVariant(L"Eee"));
        EXPECT_EQ(boats.GetPicture(0)->GetRotation(), 2);
        EXPECT_EQ(StoredVariable(boats.GetPicture(1)->GetConstVariables(), L"caption"), CVariant(L"Eff"));
        project.Save(CString(m_project));
        EXPECT_EQ(Stored(m_project, 1), both);
    }
}

// Camera names repeat: a file of the name of a picture that is away, inside
// the project's folder, is taken for it only where it stands in a folder of
// the name the project named and no entry lists it. Otherwise the entry
// stays away, is reported, and comes back with its caption and angle in
// its place, while the other picture keeps its own, both times.
TEST_F(MissingContentTest, ASameNamePictureInsideTheProjectIsTakenOnlyWhenItMoved)
{
    const std::string original = ReadBytes(m_project);
    const struct
    {
        const char* what;
        const char* other;
        bool listed;
        bool taken;
    } cases[] = {
        {"in another folder", "project/old/b.jpg", false, false},
        {"in another folder, listed with its own caption", "project/old/b.jpg", true, false},
        {"in a folder of its name, listed with its own caption", "project/disk/b.jpg", true, false},
        {"in a folder of its name, not listed: moved with the project", "project/disk/b.jpg", false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const CString other = MakePicture(c.other, {40, 40, 200});
        std::string xml = original;
        if (c.listed)
            xml.insert(xml.find("</picture_list>"), "<picture path=\"" + other.ToUtf8() + R"(" angle="2">)" + Added() +
                                                        R"(<picture_variable bstrVal="Other" name="caption" vt="8" />)"
                                                        "</picture>");
        Write("project/trip.gallery", xml);
        std::vector<CString> entries{CString(Here("a")), c.taken ? other : CString(Disk("b")), L"sub 1",
                                     CString(Here("c")), CString(Disk("d"))};
        if (c.listed) entries.push_back(other);
        const auto check = [&](const CGallery& root) {
            for (int i = 0; i < root.GetPictureCount(); ++i)
            {
                const CPictureInfo& item = *root.GetPicture(i);
                const bool isOther = item.GetPath() == other && !c.taken;
                if (item.GetPath() != other && item.GetPath() != CString(Disk("b"))) continue;
                SCOPED_TRACE(item.GetPath().ToUtf8());
                EXPECT_EQ(StoredVariable(item.GetConstVariables(), L"caption"), CVariant(isOther ? L"Other" : L"Bee"));
                EXPECT_EQ(item.GetRotation(), isOther ? 2 : 1);
            }
        };

        for (const bool away : {true, false})
        {
            SCOPED_TRACE(away ? "away" : "back");
            SetAway(away, {"disk"});
            {
                CGalleryProject project;
                project.Open(CString(m_project));
                const CGallery& root = *project.GetGalleryAt(0);
                std::vector<CString> shown = entries;
                if (away) std::erase(shown, CString(Disk("b")));
                if (away) std::erase(shown, CString(Disk("d")));
                EXPECT_EQ(Shown(root), shown);
                check(root);
                const CMissingContent missing = project.GetMissingContent();
                EXPECT_EQ(missing.m_pictureCount, !away ? 0 : c.taken ? 3 : 4);
                if (away)
                {
                    EXPECT_EQ(missing.m_pictureFolders, std::vector<CString>{CString(m_folder / "disk")});
                }
                // The close saves without asking.
                project.Save(CString(m_project));
            }
            EXPECT_EQ(Stored(m_project, 0), entries);
        }
        std::filesystem::remove(m_folder / std::string(c.other));
    }
}

// A project keeps a changed copy of a shipped layout and style beside it,
// under the shipped file names, and their folders are away at the open:
// they are the project's own all the same, kept as missing, written back,
// and in place once back. A key in a folder where the project is not (the
// project moved) is kept so too, the shipped one of its name standing in.
TEST_F(MissingContentTest, OwnLayoutAndStyleNamedLikeShippedOnesAreKeptWhileAway)
{
    WriteOwnMosaicAndNight("own");
    const CString ownMosaic = Path("own/Templates/Mosaic.xml");
    const CString ownNight = Path("own/Styles/Night.xml");
    const auto lower = [](CString key) { return key.MakeLower(); };
    const struct
    {
        const char* what;
        CString layoutKey;
        CString styleKey;
        bool awayWhenBack;
        const wchar_t* layoutBack;
        const wchar_t* styleBack;
    } cases[] = {
        {"beside the project", ownMosaic, ownNight, false, L"Own mosaic", L"Own night"},
        {"named in lower case, as older files do", lower(ownMosaic), lower(ownNight), false, L"Own mosaic",
         L"Own night"},
        {"in a folder the project left, its own folder standing in once back", L"/gone/Templates/Mosaic.xml",
         L"/gone/Styles/Night.xml", true, L"Own mosaic", L"Own night"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path =
            Write("own/album.gallery", R"(<project><gallery index="0"><style template=")" + c.layoutKey.ToUtf8() +
                                           R"(" template_page="index.html" css=")" + c.styleKey.ToUtf8() +
                                           R"("/><picture_list/></gallery></project>)");
        SetAway(true, {"own/Templates", "own/Styles"});
        CString shippedMosaic;
        CString shippedNight;
        {
            CGalleryProject project;
            project.Open(CString(path));
            shippedMosaic = KeyNamed(project.GetCatalog().GetTemplates(), L"Mosaic");
            shippedNight = ShippedStyleKey(project, L"Night");
            const CMissingContent missing = project.GetMissingContent();
            EXPECT_EQ(missing.m_templates, std::vector<CString>{c.layoutKey});
            EXPECT_EQ(missing.m_styles, std::vector<CString>{c.styleKey});
            EXPECT_EQ(project.GetGalleryAt(0)->GetCurrentTemplateKey(), shippedMosaic);
            EXPECT_EQ(project.GetGalleryAt(0)->GetCurrentStyleKey(), shippedNight);
            project.Save(CString(path));
        }
        CXmlDocument saved;
        const CXmlNode style = StoredStyle(saved, path);
        EXPECT_EQ(GetAttributeString(style, L"template"), c.layoutKey);
        EXPECT_EQ(GetAttributeString(style, L"css"), c.styleKey);

        SetAway(false, {"own/Templates", "own/Styles"});
        CGalleryProject project;
        project.Open(CString(path));
        EXPECT_EQ(project.GetMissingContent().IsEmpty(), !c.awayWhenBack);
        EXPECT_EQ(project.GetGalleryAt(0)->GetCurrentTemplate().GetName(), c.layoutBack);
        EXPECT_EQ(project.GetGalleryAt(0)->GetCurrentStyle().GetName(), c.styleBack);
    }
}

// An advertisement the file gives for every page (no "page") belongs on
// the pages of the layout the file names: while that layout is away it is
// kept as read, not spread over the stand-in's pages; once back it is on
// the layout's own; a layout the user chooses meanwhile takes it.
TEST_F(MissingContentTest, AnAdvertisementForEveryPageWaitsForItsLayout)
{
    using Pages = CGallery::PageAdvertisements;
    const std::string path =
        Write("project/ads.gallery", R"(<project><gallery index="0"><style template=")" + Travel().ToUtf8() +
                                         R"(" template_page="album.html" css=")" + Sea().ToUtf8() +
                                         R"("/><picture_list/>)"
                                         R"(<advertisement name="banner" value="Buy"/>)"
                                         R"(<advertisement name="side" value="Sell" page="photo.html"/>)"
                                         R"(</gallery></project>)");
    SetAway(true, {"project/Templates", "project/Styles"});
    {
        CGalleryProject project;
        project.Open(CString(path));
        EXPECT_EQ(project.GetGalleryAt(0)->GetAdvertisements(), (Pages{{L"photo.html", {{L"side", L"Sell"}}}}));
        project.Save(CString(path));
    }
    CXmlDocument saved;
    ASSERT_TRUE(saved.Load(CString(path)).ok);
    std::vector<std::string> written;
    for (const CXmlNode& ad : saved.GetDocumentElement().SelectSingleNode(L"gallery").SelectNodes(L"advertisement"))
        written.push_back(GetAttributeString(ad, L"name").ToUtf8() + "=" + GetAttributeString(ad, L"value").ToUtf8() +
                          (ad.GetAttribute(L"page") ? " on " + GetAttributeString(ad, L"page").ToUtf8() : ""));
    EXPECT_EQ(written, (std::vector<std::string>{"side=Sell on photo.html", "banner=Buy"}));

    {
        CGalleryProject project;
        project.Open(CString(path));
        CGallery& gallery = *project.GetGalleryAt(0);
        gallery.SetTemplate(KeyNamed(project.GetCatalog().GetTemplates(), L"Mosaic"));
        EXPECT_EQ(gallery.GetAdvertisements(), (Pages{{L"index.html", {{L"banner", L"Buy"}}},
                                                      {L"photo.html", {{L"side", L"Sell"}}},
                                                      {L"picture.html", {{L"banner", L"Buy"}}}}));
    }

    SetAway(false, {"project/Templates", "project/Styles"});
    CGalleryProject project;
    project.Open(CString(path));
    EXPECT_EQ(project.GetGalleryAt(0)->GetAdvertisements(),
              (Pages{{L"album.html", {{L"banner", L"Buy"}}}, {L"photo.html", {{L"banner", L"Buy"}, {L"side", L"Sell"}}}}));
}

// What the report lists: every missing picture counted, its folder once in
// the order the galleries list them, apart the folders of another system as
// written; a layout or style once, however many galleries name it, and
// where it was looked for; one whose file is away is listed also when a
// file of its name stands in for it.
TEST_F(MissingContentTest, TheReportCountsPicturesAndNamesFoldersLayoutsAndStyles)
{
    const auto picture = [](const std::string& path) { return "<picture path=\"" + path + "\" angle=\"0\"/>"; };
    const std::string xml =
        "<project><gallery index=\"0\"><style template=\"/gone/Templates/Travel.xml\" css=\"/gone/Styles/Sea.xml\"/>"
        "<picture_list>" + picture(Here("a")) + picture("/mnt/one/x.jpg") + picture("C:\\Photos\\x.jpg") +
        picture("/mnt/two/y.jpg") + picture("\\\\server\\share\\z.jpg") + picture("/mnt/one/z.jpg") +
        picture("C:\\Photos\\y.jpg") + picture("C:\\top.jpg") + "</picture_list>"
        "<page_style name=\"picture\" style=\"/gone/Styles/Sand.xml\"/>"
        "<page_style name=\"other\" style=\"/elsewhere/Styles/Night.xml\"/></gallery>"
        "<gallery index=\"3\"><style template=\"/gone/Templates/Travel.xml\" css=\"/gone/Styles/Sea.xml\"/>"
        "<picture_list>" + picture("/mnt/three/w.jpg") + "</picture_list></gallery>"
        "<gallery index=\"5\"><style template=\"/elsewhere/Templates/Mosaic.xml\" css=\"/elsewhere/Styles/Paper.xml\"/>"
        "<picture_list/></gallery></project>";
    CGalleryProject project;
    project.Open(CString(Write("report.gallery", xml)));
    const CMissingContent missing = project.GetMissingContent();
    EXPECT_EQ(missing.m_pictureCount, 8);
    EXPECT_EQ(missing.m_pictureFolders, (std::vector<CString>{L"/mnt/one", L"/mnt/two", L"/mnt/three"}));
    EXPECT_EQ(missing.m_foreignPictureCount, 4);
    EXPECT_EQ(missing.m_foreignFolders, (std::vector<CString>{L"C:\\Photos", L"\\\\server\\share", L"C:\\"}));
    EXPECT_EQ(missing.m_templates,
              (std::vector<CString>{L"/gone/Templates/Travel.xml", L"/elsewhere/Templates/Mosaic.xml"}));
    EXPECT_EQ(missing.m_styles, (std::vector<CString>{L"/gone/Styles/Sea.xml", L"/elsewhere/Styles/Night.xml",
                                                      L"/gone/Styles/Sand.xml", L"/elsewhere/Styles/Paper.xml"}));
    EXPECT_EQ(missing.m_templatesBesideProject, CString(m_folder / "Templates"));
    EXPECT_EQ(missing.m_programTemplates, GetProgramFolderPath(L"Templates"));
    EXPECT_EQ(missing.m_stylesBesideProject, CString(m_folder / "Styles"));
    EXPECT_EQ(missing.m_programStyles, GetProgramFolderPath(L"Styles"));
    EXPECT_FALSE(missing.IsEmpty());
}

// A project beside its own Templates/Mosaic.xml and Styles/Night.xml,
// copies of the shipped ones by name but not by content.
class OwnLayoutTest : public MissingContentTest
{
protected:
    OwnLayoutTest()
    {
        WriteOwnMosaicAndNight("x/projA");
    }

    CString OwnMosaic() const { return Path("x/projA/Templates/Mosaic.xml"); }
    CString OwnNight() const { return Path("x/projA/Styles/Night.xml"); }

    // The project file at name, its gallery naming layoutKey and styleKey,
    // for the gallery and for its index page.
    std::string WriteProject(const std::string& name, const CString& layoutKey, const CString& styleKey) const
    {
        std::filesystem::create_directories(std::filesystem::path(m_folder / name).parent_path());
        return Write(name, R"(<project><gallery index="0"><style template=")" + layoutKey.ToUtf8() +
                               R"(" template_page="index.html" css=")" + styleKey.ToUtf8() +
                               R"("/><picture_list/><page_style name="index" style=")" + styleKey.ToUtf8() +
                               R"("/></gallery></project>)");
    }

    // The keys a saved file names: layout, style, the index page's style.
    static std::vector<CString> StoredKeys(const std::string& path)
    {
        CXmlDocument saved;
        const CXmlNode style = StoredStyle(saved, path);
        const CXmlNode pageStyle =
            saved.GetDocumentElement().SelectSingleNode(L"gallery").SelectSingleNode(L"page_style");
        return {GetAttributeString(style, L"template"), GetAttributeString(style, L"css"),
                GetAttributeString(pageStyle, L"style")};
    }
};

// The project file alone moved one folder up or down, or saved into
// another folder: its keys still name its own layout and style where they
// are, so its gallery shows them from there, never the shipped ones of
// the same file names; nothing is missing, and a save writes the keys
// back as they were.
TEST_F(OwnLayoutTest, AProjectFileAwayFromItsOwnFoldersUsesThemWhereTheyAre)
{
    const struct
    {
        const char* what;
        std::string place;
        bool savedAs; // else the file was moved there
    } cases[] = {
        {"moved one folder up", "x/A.gallery", false},
        {"moved one folder down", "x/projA/sub/A.gallery", false},
        {"saved into another folder", "x/other/A.gallery", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string first = WriteProject("x/projA/A.gallery", OwnMosaic(), OwnNight());
        const std::string path = m_folder / c.place;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (c.savedAs)
        {
            CGalleryProject project;
            project.Open(CString(first));
            ASSERT_TRUE(project.GetMissingContent().IsEmpty());
            project.Save(CString(path));
        }
        else
        {
            std::filesystem::rename(first, path);
        }
        {
            CGalleryProject project;
            project.Open(CString(path));
            const CGallery& gallery = *project.GetGalleryAt(0);
            EXPECT_EQ(gallery.GetCurrentTemplate().GetName(), CString(L"Own mosaic"));
            EXPECT_EQ(gallery.GetCurrentTemplateKey(), OwnMosaic());
            EXPECT_EQ(gallery.GetCurrentStyle().GetName(), CString(L"Own night"));
            EXPECT_TRUE(project.GetMissingContent().IsEmpty()) << DescribeMissingContent(project.GetMissingContent());
            project.Save(CString(path));
        }
        EXPECT_EQ(StoredKeys(path), (std::vector<CString>{OwnMosaic(), OwnNight(), OwnNight()}));
        std::filesystem::remove(path);
    }
}

// Keys of another machine, whose files are not there, take the shipped
// layout and style of their file names, whether written on Unix or on
// Windows, and are written back as read. One of this system is told as
// away; one of Windows, which could never be here, is not.
TEST_F(OwnLayoutTest, KeysOfAnotherMachineTakeTheShippedFileOfTheirName)
{
    const struct
    {
        const char* what;
        CString layoutKey;
        CString styleKey;
        bool told;
    } cases[] = {
        {"Unix", L"/usr/share/old/Templates/Mosaic.xml", L"/usr/share/old/Styles/Night.xml", true},
        {"Windows", L"C:\\Program Files\\Orvelstrand\\Templates\\Mosaic.xml",
         L"C:\\Program Files\\Orvelstrand\\Styles\\Night.xml", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = WriteProject("elsewhere/B.gallery", c.layoutKey, c.styleKey);
        {
            CGalleryProject project;
            project.Open(CString(path));
            const CGallery& gallery = *project.GetGalleryAt(0);
            EXPECT_EQ(gallery.GetCurrentTemplateKey(), KeyNamed(project.GetCatalog().GetTemplates(), L"Mosaic"));
            EXPECT_EQ(gallery.GetCurrentStyleKey(), ShippedStyleKey(project, L"Night"));
            EXPECT_EQ(project.GetMissingContent().IsEmpty(), !c.told)
                << DescribeMissingContent(project.GetMissingContent());
            project.Save(CString(path));
        }
        EXPECT_EQ(StoredKeys(path), (std::vector<CString>{c.layoutKey, c.styleKey, c.styleKey}));
    }
}

// The project's own layout and style, named like shipped ones, away while
// their folders are renamed: the report says whose they are, where, and
// what shows meanwhile, not that no file of their names is anywhere.
TEST_F(OwnLayoutTest, TheReportSaysTheProjectsOwnLayoutAndStyleAreAwayAndWhatShows)
{
    const std::string path = WriteProject("x/projA/A.gallery", OwnMosaic(), OwnNight());
    SetAway(true, {"x/projA/Templates", "x/projA/Styles"});
    CGalleryProject project;
    project.Open(CString(path));
    EXPECT_EQ(DescribeMissingContent(project.GetMissingContent()),
              L"The project's own layout Mosaic, at " + OwnMosaic() +
                  L", is away; the program's Mosaic shows meanwhile. The project's own style Night, at " + OwnNight() +
                  L", is away; the program's Night shows meanwhile. They are kept in the project and show again "
                  L"when their files are back.");
}

// The style a page of gallery 0 shows, by its folder (the own Night's is
// "Changed", the program's is named after it).
CString PageStyleFolder(const CGallery& gallery, const wchar_t* pageBase)
{
    CVariant folder;
    EXPECT_TRUE(gallery.GetPageVariable(pageBase, 0, L"stylesubdir", folder));
    return folder.ToText();
}

// Wherever the project file stands against its own Templates/Mosaic.xml
// and Styles/Night.xml, and wherever a Save As puts it, the two folders
// away and back: every save writes the keys back byte for byte as read.
// Meanwhile the best file of each name stands in (the folder beside the
// file first), the report says the own ones are away, where, and what
// shows, and the menus keep them checked as missing; back, they show.
TEST_F(OwnLayoutTest, WhereverTheProjectFileStandsASaveWritesItsKeysAsRead)
{
    // A folder with a Mosaic and a Night of its own, neither the program's
    // nor the project's.
    std::filesystem::create_directories(m_folder / "x/rival/Templates/Rival");
    std::filesystem::create_directories(m_folder / "x/rival/Styles");
    Write("x/rival/Templates/Mosaic.xml",
          R"(<template name="Rival mosaic" folder="Rival" group="Mosaic"><page file="index.html"/></template>)");
    Write("x/rival/Templates/Rival/index.html", "<html><body>rival</body></html>");
    Write("x/rival/Styles/Night.xml", R"(<style name="Rival night" css="r.css" folder="Rival" group="Mosaic"/>)");
    const struct
    {
        const char* what;
        std::string opened;
        std::string savedAs; // empty: saved where it was opened
        const wchar_t* layoutThere; // what stands in at the saved place
        const wchar_t* styleThere;
    } cases[] = {
        {"beside its folders", "x/projA/A.gallery", "", L"Mosaic", L"Night"},
        {"one folder below them", "x/projA/work/A.gallery", "", L"Mosaic", L"Night"},
        {"one folder above them", "x/A.gallery", "", L"Mosaic", L"Night"},
        {"saved as into another folder", "x/projA/A.gallery", "x/other/A.gallery", L"Mosaic", L"Night"},
        {"saved as into a sub-folder", "x/projA/A.gallery", "x/projA/sub/A.gallery", L"Mosaic", L"Night"},
        {"saved as into a folder with Templates and Styles of its own", "x/projA/A.gallery", "x/rival/A.gallery",
         L"Rival mosaic", L"Rival night"},
    };
    const std::vector<CString> keys{OwnMosaic(), OwnNight(), OwnNight()};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string opened = WriteProject(c.opened, OwnMosaic(), OwnNight());
        const std::string saved = m_folder / (c.savedAs.empty() ? c.opened : c.savedAs);
        SetAway(true, {"x/projA/Templates", "x/projA/Styles"});
        {
            CGalleryProject project;
            project.Open(CString(opened));
            const CGallery& gallery = *project.GetGalleryAt(0);
            EXPECT_EQ(gallery.GetCurrentTemplate().GetName(), CString(L"Mosaic"));
            EXPECT_EQ(PageStyleFolder(gallery, L"index"), CString(L"Night"));
            EXPECT_EQ(gallery.GetMissingTemplateKey(), OwnMosaic()) << "the Layout menu's checked entry";
            EXPECT_EQ(gallery.GetShownMissingStyleKey(), OwnNight()) << "the Style menu's checked entry";
            const CMissingContent missing = project.GetMissingContent();
            EXPECT_EQ(missing.m_templates, std::vector<CString>{OwnMosaic()});
            EXPECT_EQ(missing.m_styles, std::vector<CString>{OwnNight()});
            const CString told = DescribeMissingContent(missing);
            for (const CString& said : {L"Mosaic, at " + OwnMosaic() + L", is away; the program's Mosaic shows",
                                        L"Night, at " + OwnNight() + L", is away; the program's Night shows"})
                EXPECT_NE(told.Find(said), -1) << told;
            project.Save(CString(saved));
        }
        EXPECT_EQ(StoredKeys(saved), keys);
        const std::string written = ReadBytes(saved);
        {
            CGalleryProject project;
            project.Open(CString(saved));
            const CGallery& gallery = *project.GetGalleryAt(0);
            EXPECT_EQ(gallery.GetCurrentTemplate().GetName(), CString(c.layoutThere));
            EXPECT_EQ(gallery.GetCurrentStyle().GetName(), CString(c.styleThere));
            EXPECT_EQ(project.GetMissingContent().m_templates, std::vector<CString>{OwnMosaic()});
            project.Save(CString(saved));
        }
        EXPECT_EQ(ReadBytes(saved), written) << "saved again while away";

        SetAway(false, {"x/projA/Templates", "x/projA/Styles"});
        {
            CGalleryProject project;
            project.Open(CString(saved));
            const CGallery& gallery = *project.GetGalleryAt(0);
            EXPECT_EQ(gallery.GetCurrentTemplate().GetName(), CString(L"Own mosaic"));
            EXPECT_EQ(gallery.GetCurrentStyle().GetName(), CString(L"Own night"));
            EXPECT_EQ(PageStyleFolder(gallery, L"index"), CString(L"Changed"));
            EXPECT_TRUE(project.GetMissingContent().IsEmpty()) << DescribeMissingContent(project.GetMissingContent());
            project.Save(CString(saved));
        }
        EXPECT_EQ(ReadBytes(saved), written) << "saved once back";
        std::filesystem::remove(opened);
        std::filesystem::remove(saved);
    }
}

// With the folders there and the project file one folder below them, a
// key that names the own file in another spelling (lower case, as older
// files store it; "..", "./", "//"; the folder alone in another case) is
// answered by that file, not by the program's of its name, for the
// gallery and for a page; nothing is missing, and a save writes it as read.
TEST_F(OwnLayoutTest, AKeyInAnotherSpellingIsAnsweredByTheFileItNames)
{
    const std::string base = Path("x/projA").ToUtf8();
    const auto lower = [](CString key) { return key.MakeLower(); };
    const struct
    {
        const char* what;
        CString layoutKey;
        CString styleKey;
    } cases[] = {
        {"lower case", lower(OwnMosaic()), lower(OwnNight())},
        {"..", CString(base + "/work/../Templates/Mosaic.xml"), CString(base + "/work/../Styles/Night.xml")},
        {"./", CString(base + "/./Templates/./Mosaic.xml"), CString(base + "/./Styles/Night.xml")},
        {"//", CString(base + "//Templates//Mosaic.xml"), CString(base + "//Styles/Night.xml")},
        {"the folder in lower case", CString(base + "/templates/Mosaic.xml"), CString(base + "/styles/Night.xml")},
        {"lower case and ..", lower(CString(base + "/work/../Templates/Mosaic.xml")),
         lower(CString(base + "/work/../Styles/Night.xml"))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = WriteProject("x/projA/work/A.gallery", c.layoutKey, c.styleKey);
        {
            CGalleryProject project;
            project.Open(CString(path));
            const CGallery& gallery = *project.GetGalleryAt(0);
            EXPECT_EQ(gallery.GetCurrentTemplate().GetName(), CString(L"Own mosaic"));
            EXPECT_EQ(gallery.GetCurrentStyle().GetName(), CString(L"Own night"));
            EXPECT_EQ(PageStyleFolder(gallery, L"index"), CString(L"Changed"));
            EXPECT_TRUE(gallery.GetMissingTemplateKey().IsEmpty());
            EXPECT_TRUE(project.GetMissingContent().IsEmpty()) << DescribeMissingContent(project.GetMissingContent());
            project.Save(CString(path));
        }
        EXPECT_EQ(StoredKeys(path), (std::vector<CString>{c.layoutKey, c.styleKey, c.styleKey}));
    }
}

// A page's style key is answered, shown and told exactly as a gallery's
// style key is: gallery 0 has the program's Daylight and the key on its
// index page, gallery 1 the key as its style. Written on Windows, it is
// answered silently by the program's of its name; the project moved
// together with its folders, by the own one of its name, told as away from
// where it was; spelt otherwise, by its own file; away, by the program's
// of its name, told. The site takes the answer's folder; a save writes the
// key as read.
TEST_F(OwnLayoutTest, APageStyleIsAnsweredShownAndToldAsAGallerysStyle)
{
    const CString moved = L"/gone/projA/Styles/Night.xml";
    const CString windows = L"C:\\Program Files\\Orvelstrand\\Styles\\Paper.xml";
    const struct
    {
        const char* what;
        CString key;
        bool away;               // the own Styles folder renamed
        const wchar_t* answered; // the folder of the style shown
        bool told;
    } cases[] = {
        {"written on Windows", windows, false, L"Paper", false},
        {"the project moved with its folders", moved, false, L"Changed", true},
        {"its own in lower case", OwnNight().MakeLower(), false, L"Changed", false},
        {"its own, away", OwnNight(), true, L"Night", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string daylight;
        {
            CGalleryProject catalogs;
            catalogs.Open(Path("probe.gallery"));
            daylight = ShippedStyleKey(catalogs, L"Daylight").ToUtf8();
        }
        const std::string mosaic = OwnMosaic().ToUtf8();
        const std::string key = c.key.ToUtf8();
        const std::string path = Write(
            "x/projA/P.gallery",
            R"(<project><gallery index="0"><style template=")" + mosaic + R"(" template_page="index.html" css=")" +
                daylight + R"("/><picture_list><picture index="1"/></picture_list><page_style name="index" style=")" +
                key + R"("/></gallery><gallery index="1"><style template=")" + mosaic +
                R"(" template_page="index.html" css=")" + key + R"("/><picture_list/></gallery></project>)");
        if (c.away) SetAway(true, {"x/projA/Styles"});
        {
            CGalleryProject project;
            project.Open(CString(path));
            const CGallery& gallery = *project.GetGalleryAt(0);
            const CGallery& other = *project.GetGalleryAt(1);
            EXPECT_EQ(other.GetCurrentStyle().GetFolder(), CString(c.answered)) << "the gallery's style";
            EXPECT_EQ(PageStyleFolder(gallery, L"index"), CString(c.answered)) << "the page's style";
            CPathList folders;
            gallery.GetStyleFolders(folders);
            EXPECT_NE(folders.Find(other.GetCurrentStyle().GetFolderPath()), folders.end()) << "the site's copy";
            EXPECT_EQ(project.GetMissingContent().m_styles, c.told ? std::vector<CString>{c.key} : std::vector<CString>{});
            EXPECT_EQ(gallery.GetShownMissingStyleKey(), c.told ? c.key : CString()) << "the Style menu";
            project.Save(CString(path));
        }
        CXmlDocument saved;
        ASSERT_TRUE(saved.Load(CString(path)).ok);
        const std::vector<CXmlNode> galleries = saved.GetDocumentElement().SelectNodes(L"gallery");
        ASSERT_EQ(galleries.size(), 2u);
        EXPECT_EQ(GetAttributeString(galleries[0].SelectSingleNode(L"page_style"), L"style"), c.key);
        EXPECT_EQ(GetAttributeString(galleries[1].SelectSingleNode(L"style"), L"css"), c.key);
        if (c.away) SetAway(false, {"x/projA/Styles"});
    }
}

// The report as the notice and the deployment's question show it, each
// case with the fields GetMissingContent fills.
TEST(DescribeMissingContent, SaysWhatIsMissingWhereAndThatItIsKept)
{
    const auto content = [](int pictures, std::vector<CString> folders, std::vector<CString> templates,
                            std::vector<CString> styles) {
        CMissingContent missing;
        missing.m_pictureCount = pictures;
        missing.m_pictureFolders = std::move(folders);
        missing.m_templates = std::move(templates);
        missing.m_styles = std::move(styles);
        missing.m_templatesBesideProject = L"/home/ann/Trip/Templates";
        missing.m_programTemplates = L"/usr/share/orvelstrand/Templates";
        missing.m_stylesBesideProject = L"/home/ann/Trip/Styles";
        missing.m_programStyles = L"/usr/share/orvelstrand/Styles";
        missing.m_templateStandIns.assign(missing.m_templates.size(),
                                          {L"/usr/share/orvelstrand/Templates/Mosaic.xml", L"Mosaic"});
        missing.m_styleStandIns.assign(missing.m_styles.size(),
                                       {L"/usr/share/orvelstrand/Styles/Daylight.xml", L"Daylight"});
        return missing;
    };
    // Pictures whose paths were written on another system, besides local ones.
    const auto foreign = [&content](int local, std::vector<CString> folders, int others,
                                    std::vector<CString> otherFolders) {
        CMissingContent missing = content(local + others, std::move(folders), {}, {});
        missing.m_foreignPictureCount = others;
        missing.m_foreignFolders = std::move(otherFolders);
        return missing;
    };
    const auto standIn = [](CMissingContent missing, const wchar_t* key, const wchar_t* name) {
        missing.m_styleStandIns.assign(missing.m_styles.size(), {key, name});
        return missing;
    };
    // Styles of this system, each with the program's style of its name
    // standing in.
    const auto ownNames = [&content](std::vector<CString> names) {
        std::vector<CString> keys;
        for (const CString& name : names) keys.push_back(L"/mnt/disk/Trip/Styles/" + name + L".xml");
        CMissingContent missing = content(0, {}, {}, keys);
        for (std::size_t i = 0; i < names.size(); ++i)
            missing.m_styleStandIns[i] = {L"/usr/share/orvelstrand/Styles/" + names[i] + L".xml", names[i]};
        return missing;
    };
    std::vector<CString> manyStyles;
    for (int i = 0; i < 300; ++i)
        manyStyles.push_back(L"C:\\gone\\Styles\\Style" + CString(std::to_wstring(i)) + L".xml");
    const CString longName(L'n', 200000);
    const CString longFolder = L"/mnt/" + CString(L'f', 200000) + L"/Trip";

    const CString keptOne = L" It is kept in the project and shows again when its files are back.";
    const CString keptMany = L" They are kept in the project and show again when their files are back.";
    const CString looked = L" neither in /home/ann/Trip/Templates beside this project nor in the program's own "
                           L"/usr/share/orvelstrand/Templates.";
    const CString lookedStyles = L" neither in /home/ann/Trip/Styles beside this project nor in the program's own "
                                 L"/usr/share/orvelstrand/Styles.";
    const struct
    {
        const char* name;
        CMissingContent missing;
        CString text;
    } cases[] = {
        {"nothing", content(0, {}, {}, {}), L""},
        {"one picture", content(1, {L"/mnt/disk/Trip"}, {}, {}),
         L"One picture of this project is missing from /mnt/disk/Trip." + keptOne},
        {"one folder", content(3, {L"/a"}, {}, {}), L"3 pictures of this project are missing from /a." + keptMany},
        {"two folders", content(4, {L"/a", L"/b"}, {}, {}),
         L"4 pictures of this project are missing from /a and /b." + keptMany},
        {"three folders", content(5, {L"/a", L"/b", L"/c"}, {}, {}),
         L"5 pictures of this project are missing from /a, /b and one other folder." + keptMany},
        {"five folders", content(9, {L"/a", L"/b", L"/c", L"/d", L"/e"}, {}, {}),
         L"9 pictures of this project are missing from /a, /b and 3 other folders." + keptMany},
        {"a folder of another system", foreign(0, {}, 1, {L"C:\\Photos"}),
         L"One picture of this project is in a folder of another system, which this one cannot open: C:\\Photos." +
             keptOne},
        {"a drive and a share", foreign(0, {}, 3, {L"C:\\Photos", L"\\\\server\\share"}),
         L"3 pictures of this project are in folders of another system, which this one cannot open: C:\\Photos and "
         L"\\\\server\\share." +
             keptMany},
        {"both systems", foreign(2, {L"/mnt/disk/Trip"}, 1, {L"\\\\server\\share"}),
         L"2 pictures of this project are missing from /mnt/disk/Trip. One picture of this project is in a folder of "
         L"another system, which this one cannot open: \\\\server\\share." +
             keptMany},
        {"a layout of another system", content(0, {}, {L"C:\\x\\Templates\\Travel.xml"}, {}),
         L"The layout Travel is missing: it is" + looked + keptOne},
        {"two layouts of another system",
         content(0, {}, {L"C:\\x\\Templates\\Travel.xml", L"D:\\y\\Templates\\Album.XML"}, {}),
         L"The layouts Travel, Album are missing: they are" + looked + keptMany},
        {"a style of another system", content(0, {}, {}, {L"C:\\x\\Styles\\Sea.xml"}),
         L"The style Sea is missing: it is" + lookedStyles + keptOne},
        {"four styles of another system",
         content(0, {}, {}, {L"C:\\x\\Styles\\Sea.xml", L"C:\\x\\Styles\\Sand.xml", L"C:\\x\\Styles\\Dune.xml",
                             L"C:\\x\\Styles\\Moor.xml"}),
         L"The styles Sea, Sand, Dune, Moor are missing: they are" + lookedStyles + keptMany},
        {"a layout of another folder, the program's of its name standing in",
         content(0, {}, {L"/mnt/disk/Trip/Templates/Mosaic.xml"}, {}),
         L"The layout Mosaic, at /mnt/disk/Trip/Templates/Mosaic.xml, is away; the program's Mosaic shows "
         L"meanwhile." +
             keptOne},
        {"two styles of another folder, one stand-in",
         content(0, {}, {}, {L"/mnt/disk/Trip/Styles/Sea.xml", L"/mnt/disk/Trip/Styles/Dune.xml"}),
         L"The styles Sea, Dune are away from /mnt/disk/Trip/Styles; the program's Daylight shows meanwhile." +
             keptMany},
        {"styles each with a stand-in of its name", ownNames({L"Night", L"Paper"}),
         L"The style Night, at /mnt/disk/Trip/Styles/Night.xml, is away; the program's Night shows meanwhile. The "
         L"style Paper, at /mnt/disk/Trip/Styles/Paper.xml, is away; the program's Paper shows meanwhile." +
             keptMany},
        {"six stand-ins: the first three told, the rest counted",
         ownNames({L"A", L"B", L"C", L"D", L"E", L"F"}),
         L"The style A, at /mnt/disk/Trip/Styles/A.xml, is away; the program's A shows meanwhile. The style B, at "
         L"/mnt/disk/Trip/Styles/B.xml, is away; the program's B shows meanwhile. The style C, at "
         L"/mnt/disk/Trip/Styles/C.xml, is away; the program's C shows meanwhile. 3 more styles are away." +
             keptMany},
        {"300 styles", content(0, {}, {}, manyStyles),
         L"The styles Style0, Style1, Style2 and 297 more are missing: they are" + lookedStyles + keptMany},
        {"a layout of the project's own folder", content(0, {}, {L"/home/ann/Trip/Templates/Mosaic.xml"}, {}),
         L"The project's own layout Mosaic, at /home/ann/Trip/Templates/Mosaic.xml, is away; the program's Mosaic "
         L"shows meanwhile." +
             keptOne},
        {"own styles, one missing, a stand-in from another folder",
         standIn(content(0, {}, {}, {L"/home/ann/Trip/Styles/Sea.xml", L"/gone/Styles/Sand.xml",
                                     L"/home/ann/Trip/Styles/Dune.xml"}),
                 L"/home/ann/Trip/Styles/Amber.xml", L"Amber"),
         L"The project's own styles Sea, Dune are away from /home/ann/Trip/Styles; Amber from /home/ann/Trip/Styles "
         L"shows meanwhile. The style Sand, at /gone/Styles/Sand.xml, is away; Amber from /home/ann/Trip/Styles "
         L"shows meanwhile." +
             keptMany},
        {"a picture, a layout and a style",
         content(1, {L"/a"}, {L"C:\\x\\Templates\\Travel.xml"}, {L"C:\\x\\Styles\\Sea.xml"}),
         L"One picture of this project is missing from /a. The layout Travel is missing: it is" + looked +
             L" The style Sea is missing: it is" + lookedStyles + keptMany},
        {"a key of 200,000 characters", content(0, {}, {}, {L"C:\\x\\Styles\\" + longName + L".xml"}),
         L"The style " + CString(L'n', 30) + L"\u2026" + CString(L'n', 29) + L" is missing: it is" + lookedStyles +
             keptOne},
        {"a folder of 200,000 characters", content(2, {longFolder}, {}, {}),
         L"2 pictures of this project are missing from " + longFolder.Left(150) + L"\u2026" + longFolder.Right(149) +
             L"." + keptMany},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DescribeMissingContent(c.missing), c.text);
    }
}
