/*
 * Checks CGalleryProject through its public calls on the shared ProjectTest fixture: making a new
 * project or opening one, the title taken from the file name, how galleries are numbered and
 * nested, the bounded list of picture folders, and when a save writes anything. Each test builds
 * its own CGalleryProject, so the only state shared between tests is the fixture's folder and its
 * folder limit. Opening a missing file both creates and writes that file, and a second object then
 * reads it back. Clear and a failed Open both leave IsLoaded false, and the last test checks that
 * Save then leaves the file as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Include/xmldomutils.h"
#include "ProjectFixture.h"
#include "core/Paths.h"
#include "platform/KnownFolders.h"

namespace {

using GalleryProjectTest = ProjectTest;

// Turns wide literals into a CString vector, so an expected list of folders or names compares with
// EXPECT_EQ in one line.
std::vector<CString> Folders(std::initializer_list<const wchar_t*> names)
{
    return std::vector<CString>(names.begin(), names.end());
}

} // namespace

TEST_F(GalleryProjectTest, ANewProjectHasOneGalleryOnTheShippedLayout)
{
    CGalleryProject project;
    EXPECT_FALSE(project.IsLoaded());
    EXPECT_TRUE(project.IsIdle());
    // Constructing the object does not load a project; New is the call that makes IsLoaded true.
    project.New();
    EXPECT_TRUE(project.IsLoaded());

    const CString pictures = GetKnownFolderPath(EKnownFolder::Pictures);
    EXPECT_EQ(project.GetFolders(), std::vector<CString>{pictures});
    EXPECT_EQ(project.GetRecentFolder(), pictures);

    // Exactly one gallery exists: index 0 is there and index 1 is not.
    ASSERT_NE(project.GetGalleryAt(0), nullptr);
    EXPECT_EQ(project.GetGalleryAt(1), nullptr);
    EXPECT_EQ(project.GetCurrentGallery(), project.GetGalleryAt(0));
    EXPECT_EQ(project.GetRootGalleryIndex(), 0);

    // The layouts and styles that ship with the program, and nothing else.
    std::vector<CString> templates, styles;
    // The catalog iterates as key and entry pairs; only the display names are collected, in the
    // catalog's own iteration order, which the expected lists follow.
    for (const auto& [key, layout] : project.GetCatalog().GetTemplates()) templates.push_back(layout.GetName());
    for (const auto& [key, style] : project.GetCatalog().GetStyles()) styles.push_back(style.GetName());
    EXPECT_EQ(templates, Folders({L"Mosaic"}));
    EXPECT_EQ(styles, Folders({L"Daylight", L"Night", L"Paper"}));
    const CGallery& gallery = *project.GetCurrentGallery();
    EXPECT_EQ(gallery.GetCurrentTemplate().GetName(), L"Mosaic");
    EXPECT_EQ(gallery.GetCurrentStyle().GetName(), L"Daylight") << "the default style";
    // The current template key is a path, and its last part is the layout's file name.
    EXPECT_EQ(ExtractLastName(gallery.GetCurrentTemplateKey()), L"Mosaic.xml");
}

TEST_F(GalleryProjectTest, OpeningAMissingFileCreatesAndSavesANewProject)
{
    // My.Trip.gallery gives the title My, because the title stops at the first dot; the deploy
    // folder takes the title and sits beside the file.
    const CString path = Path("docs/My.Trip.gallery");
    CGalleryProject project;
    project.Open(path);
    EXPECT_EQ(project.GetTitle(), L"My");
    EXPECT_EQ(project.GetDeploySettings().GetFolder(), Path("docs/My"));
    ASSERT_TRUE(std::filesystem::exists(path.ToUtf8())) << "the folder is made and the file written";

    // A second object reading the written file finds the single gallery, the Pictures folder and
    // the deploy folder, so Open saved all three.
    CGalleryProject reopened;
    reopened.Open(path);
    EXPECT_TRUE(reopened.IsLoaded());
    ASSERT_NE(reopened.GetGalleryAt(0), nullptr);
    EXPECT_EQ(reopened.GetGalleryAt(1), nullptr);
    EXPECT_EQ(reopened.GetFolders(), std::vector<CString>{GetKnownFolderPath(EKnownFolder::Pictures)});
    EXPECT_EQ(reopened.GetDeploySettings().GetFolder(), Path("docs/My"));
}

TEST_F(GalleryProjectTest, TitleFromTheFileName)
{
    CGalleryProject project;
    // Each path gives the file name up to its first dot. Trip has no dot and is taken whole, and
    // the dot in the folder name web.sites plays no part.
    for (const auto& [path, title] : {std::pair{L"/docs/Holiday.gallery", L"Holiday"},
                                      std::pair{L"/docs/My.Trip.gallery", L"My"},
                                      std::pair{L"/web.sites/Trip", L"Trip"}})
    {
        project.SetPath(path);
        EXPECT_EQ(project.GetTitle(), title);
    }
}

// A gallery's name is HTML (the layouts write it as it is); the file name
// that stands in for the root gallery's name is plain text and shows as
// written, whatever it holds.
TEST_F(GalleryProjectTest, TheFileNameStandsInForTheRootNameAsText)
{
    CGalleryProject project;
    project.New();
    // The title keeps the characters as written, while the root's name holds them HTML-escaped: '
    // becomes &#39;, < becomes &lt;, & becomes &amp; and " becomes &quot;.
    project.SetPath(L"/docs/Tom's <img src=x onerror=alert('p1')> & \"Sea\".gallery");
    EXPECT_EQ(project.GetTitle(), L"Tom's <img src=x onerror=alert('p1')> & \"Sea\"");
    EXPECT_EQ(project.GetCurrentGallery()->GetName(),
              L"Tom&#39;s &lt;img src=x onerror=alert(&#39;p1&#39;)&gt; &amp; &quot;Sea&quot;");
    project.AddSubGallery(project.GetRootGalleryIndex());
    ASSERT_NE(project.GetGalleryAt(1), nullptr);
    CVariant parent;
    // The child's parent_name is the escaped name exactly, so it is not escaped a second time.
    ASSERT_TRUE(project.GetGalleryAt(1)->GetVariable(L"gallery", L"parent_name", parent));
    EXPECT_EQ(parent.ToText(), project.GetCurrentGallery()->GetName()) << "the child's link to it too";
}

TEST_F(GalleryProjectTest, ANewGalleryTakesTheLargestIndexPlusOne)
{
    CGalleryProject project;
    // Without New the project has no galleries, so the catalog is loaded by hand before AddGallery
    // is called on an empty project.
    project.GetCatalog().LoadProgramTemplates();
    project.GetCatalog().LoadProgramStyles();
    EXPECT_EQ(project.AddGallery(), 0) << "an empty project";
    for (int expected = 1; expected <= 7; ++expected) EXPECT_EQ(project.AddGallery(), expected);
    // Deleting 1, 2, 4, 5 and 6 leaves 0, 3 and 7. The next index is then 7 + 1 = 8, not the
    // lowest free index, 1.
    for (int index : {1, 2, 4, 5, 6}) project.DeleteGallery(index);
    EXPECT_EQ(project.GetGalleryAt(3) != nullptr, true);
    EXPECT_EQ(project.AddGallery(), 8) << "indices 0, 3 and 7 in use";
    EXPECT_EQ(project.GetRootGalleryIndex(), 0);
    EXPECT_EQ(project.GetCurrentGalleryIndex(), 0);
    // Both lookups of the deleted index 5 return null.
    EXPECT_EQ(project.GetGalleryAt(5), nullptr);
    EXPECT_EQ(project.GetGallery(5), nullptr);
    EXPECT_EQ(project.AddGallery(), 9) << "looking up an unused index made no entry";
}

TEST_F(GalleryProjectTest, PictureFoldersKeepTheNewestUpToTheLimit)
{
    // The limit caps how many folders AddFolder keeps; with 2, adding a third drops the oldest
    // one.
    SetFolderLimit(2);
    CGalleryProject project;
    EXPECT_TRUE(project.AddFolder(L"/A"));
    EXPECT_EQ(project.GetRecentFolder(), L"/A");
    EXPECT_TRUE(project.AddFolder(L"/B"));
    EXPECT_EQ(project.GetRecentFolder(), L"/A") << "a listed recent folder stays";
    // The list is /A, /B, so adding /C drops /A from the front. /A was the recent folder, so the
    // oldest folder left, /B, takes its place.
    EXPECT_TRUE(project.AddFolder(L"/C"));
    EXPECT_EQ(project.GetFolders(), Folders({L"/B", L"/C"}));
    EXPECT_EQ(project.GetRecentFolder(), L"/B") << "the recent folder was dropped: the oldest takes its place";
    // A folder that is already listed is not added again, and the call returns false.
    EXPECT_FALSE(project.AddFolder(L"/B"));
    EXPECT_EQ(project.GetFolders(), Folders({L"/B", L"/C"}));
    // /b differs from /B only in case, yet it is added and pushes /B out.
    EXPECT_TRUE(project.AddFolder(L"/b")) << "paths compare exactly";
    EXPECT_EQ(project.GetFolders(), Folders({L"/C", L"/b"}));

    project.SetRecentFolder(L"/C");
    EXPECT_EQ(project.GetRecentFolder(), L"/C");
    // A folder that is not in the list cannot be the recent one, so the recent folder becomes
    // empty.
    project.SetRecentFolder(L"/elsewhere");
    EXPECT_EQ(project.GetRecentFolder(), L"");

    // A lowered limit drops one folder per call, not down to the limit.
    SetFolderLimit(5);
    project.AddFolder(L"/D");
    project.AddFolder(L"/E");
    // The list is /C, /b, /D, /E. Adding /F under limit 1 drops only /C, which leaves four
    // folders, still more than the limit.
    SetFolderLimit(1);
    EXPECT_TRUE(project.AddFolder(L"/F"));
    EXPECT_EQ(project.GetFolders(), Folders({L"/b", L"/D", L"/E", L"/F"}));
}

TEST_F(GalleryProjectTest, SubGalleriesAndTheirParents)
{
    CGalleryProject project;
    project.New();
    project.AddSubGallery();                   // 1 under the current gallery 0
    project.AddSubGallery(1);                  // 2 under 1
    project.AddSubGallery(0);                  // 3 under 0
    EXPECT_EQ(project.GetCurrentGalleryIndex(), 0);
    EXPECT_EQ(SubGalleries(*project.GetGalleryAt(0)), (std::vector<int>{1, 3}));
    EXPECT_EQ(SubGalleries(*project.GetGalleryAt(1)), (std::vector<int>{2}));
    EXPECT_EQ(project.GetParentGallery(0), nullptr);
    EXPECT_EQ(project.GetParentGallery(2), project.GetGalleryAt(1));
    EXPECT_EQ(project.GetParentGallery(3), project.GetGalleryAt(0));
    EXPECT_EQ(project.GetGalleryIndex(project.GetGalleryAt(2)), 2);
    EXPECT_EQ(project.GetGalleryIndex(nullptr), -1);

    // A gallery made by AddGallery has no parent; it takes index 4, after 0 to 3.
    const int orphan = project.AddGallery();
    EXPECT_EQ(project.GetParentGallery(orphan), nullptr);

    // A new parent between gallery 1 and its parent becomes current.
    project.InsertParentGallery(1);
    // The new parent takes index 5. Gallery 0 lists 5 after 3 where it used to list 1.
    EXPECT_EQ(project.GetCurrentGalleryIndex(), 5);
    EXPECT_EQ(SubGalleries(*project.GetGalleryAt(5)), (std::vector<int>{1}));
    EXPECT_EQ(project.GetParentGallery(5), project.GetGalleryAt(0));
    EXPECT_EQ(project.GetParentGallery(1), project.GetGalleryAt(5));
    EXPECT_EQ(SubGalleries(*project.GetGalleryAt(0)), (std::vector<int>{3, 5}));

    // A new parent of the root becomes the root.
    project.InsertParentGallery(0);
    // Index 6, the next one after 5, becomes both the root and the current gallery, and the old
    // root 0 now has 6 as its parent.
    EXPECT_EQ(project.GetRootGalleryIndex(), 6);
    EXPECT_EQ(project.GetCurrentGalleryIndex(), 6);
    EXPECT_EQ(project.GetParentGallery(0), project.GetGalleryAt(6));
    EXPECT_EQ(project.GetParentGallery(6), nullptr);
}

TEST_F(GalleryProjectTest, DeletingGalleries)
{
    CGalleryProject project;
    project.New();
    project.AddSubGallery(0); // 1
    project.AddSubGallery(0); // 2
    project.AddSubGallery(1); // 3
    project.AddSubGallery(1); // 4

    // The root still has two children, so deleting it does nothing; deleting index 42, which does
    // not exist, does nothing either.
    project.DeleteGallery(0);
    EXPECT_NE(project.GetGalleryAt(0), nullptr) << "the root with two children stays";
    project.DeleteGallery(42);

    // The children of a deleted gallery move up to its parent.
    project.SetCurrentGallery(1);
    project.DeleteGallery(1);
    EXPECT_EQ(project.GetGalleryAt(1), nullptr);
    std::vector<int> children = SubGalleries(*project.GetGalleryAt(0));
    // The order in which the moved children join the root is not checked, so the list is sorted
    // before it is compared.
    std::sort(children.begin(), children.end());
    EXPECT_EQ(children, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(project.GetParentGallery(3), project.GetGalleryAt(0));
    EXPECT_EQ(project.GetCurrentGalleryIndex(), 0) << "the deleted gallery was current";

    // Removing 2 and 3 leaves 4 as the root's only child, which the next step needs.
    project.DeleteGallery(2);
    project.DeleteGallery(3);
    // The root with one child: the child becomes the root, and current.
    project.DeleteGallery(0);
    EXPECT_EQ(project.GetGalleryAt(0), nullptr);
    EXPECT_EQ(project.GetRootGalleryIndex(), 4);
    EXPECT_EQ(project.GetCurrentGalleryIndex(), 4);
    EXPECT_EQ(project.GetParentGallery(4), nullptr);
}

TEST_F(GalleryProjectTest, ClearingKeepsTitleAndIdleFlagAndForgetsTheDeployFolders)
{
    CGalleryProject project;
    // The file is missing, so Open makes a loaded project titled first.
    project.Open(Path("first.gallery"));
    project.GetDeploySettings().SetFtpDirectory(L"first");
    project.SetIdle(false);
    // Clear unloads the project and empties its galleries and folders. It leaves the title and the
    // idle flag as they were.
    project.Clear();
    EXPECT_FALSE(project.IsLoaded());
    EXPECT_EQ(project.GetTitle(), L"first");
    EXPECT_FALSE(project.IsIdle());
    EXPECT_EQ(project.GetGalleryAt(0), nullptr);
    EXPECT_TRUE(project.GetFolders().empty());
    // The deploy settings go back to a default CDeploySettings, which also drops the FTP directory
    // set above.
    EXPECT_EQ(project.GetDeploySettings(), CDeploySettings());
    project.SetIdle(true);

    // The next project deploys next to its own file, not into the first's
    // folders.
    project.Open(Path("second.gallery"));
    // The deploy folder follows the second file's title, and the FTP directory stays empty.
    EXPECT_EQ(project.GetDeploySettings().GetFolder(), Path("second"));
    EXPECT_EQ(project.GetDeploySettings().GetFtpDirectory(), L"");
    const CString written = Path("third.gallery");
    // A file with no deploy settings still gets a deploy folder named after its title.
    Write("third.gallery", "<project><gallery index=\"0\"><picture_list/></gallery></project>");
    project.Open(written);
    EXPECT_EQ(project.GetDeploySettings().GetFolder(), Path("third"));
}

TEST_F(GalleryProjectTest, AProjectThatIsNotLoadedIsNeverSaved)
{
    CGalleryProject project;
    // This project was never loaded, so Save creates no file.
    project.Save(Path("never.gallery"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "never.gallery"));

    // A load that fails part-way leaves the project unloaded: saving it
    // must not replace the file with what was read so far.
    const std::string damaged =
        "<project><project_folders><folder path=\"/pictures\"/></project_folders>"
        "<gallery index=\"0\"><picture_list/></gallery><gallery index=\"zero\"/></project>";
    // The second gallery's index, zero, is not a number, so Open throws CExceptionBase after it
    // has read the folder and the first gallery.
    const CString path(Write("damaged.gallery", damaged));
    EXPECT_THROW(project.Open(path), CExceptionBase);
    EXPECT_FALSE(project.IsLoaded());
    project.Save(path);
    // The file on disk is byte for byte what was written before Save.
    EXPECT_EQ(ReadBytes(path.ToUtf8()), damaged);
}
