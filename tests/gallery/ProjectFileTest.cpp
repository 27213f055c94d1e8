/*
 * Exercises the gallery project file from end to end with GoogleTest. Each test builds a project
 * through the model or writes a project file into the fixture's scratch folder, opens or loads it
 * into a CGalleryProject, and then checks the model, the bytes saved back, the exception thrown or
 * the trace log. Files are written through the fixture's Write, which returns their path, and
 * pictures through MakePicture, so the picture lookup on load has real files to find. The cache
 * tests point XDG_CACHE_HOME into the scratch folder and set file times with utimensat, which
 * drives the least-recently-used pruning of covers and previews. Table-driven tests run each case
 * under SCOPED_TRACE so that a failure names its case.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ProjectFixture.h"
#include "TraceCapture.h"
#include "core/ComError.h"
#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/Paths.h"
#include "gallery/CoverCache.h"
#include "generation/PreviewCache.h"
#include "platform/KnownFolders.h"
#include "support/SpecialFiles.h"

namespace {

using ProjectFileTest = ProjectTest;

// Reads one variable by name into a default-constructed CVariant and returns it. When the bag
// lacks the name, that default value comes back, which is how the boolean checks below see a value
// that was not restored.
CVariant Variable(const CVariableBag& bag, const wchar_t* name)
{
    CVariant value;
    bag.GetVariable(name, value);
    return value;
}

// Looks the key up exactly in the catalog's style map. It returns the style's name, or the marker
// "(none)" when the key is absent, so a missing style shows as a readable mismatch instead of a
// dereference of end.
CString StyleName(const CGalleryProject& project, const CString& key)
{
    const auto found = project.GetCatalog().GetStyles().find(key);
    return found == project.GetCatalog().GetStyles().end() ? CString(L"(none)") : found->second.GetName();
}

// The key of the shipped style of that name.
CString StyleKey(const CGalleryProject& project, const wchar_t* name)
{
    // Scans the whole style map in key order and returns the first key whose style carries the
    // name. When no style has that name it returns an empty CString, which the case-spelling test
    // asserts against.
    for (const auto& [key, style] : project.GetCatalog().GetStyles())
        if (style.GetName() == name) return key;
    return CString();
}

// Flattens a gallery's picture list into comparable strings, in list order: a sub-gallery entry
// becomes the fixed marker "sub" and a picture becomes its path. One vector equality then checks
// both the order of the pictures and where the sub-galleries sit among them.
std::vector<CString> PicturePaths(const CGallery& gallery)
{
    std::vector<CString> paths;
    for (int i = 0; i < gallery.GetPictureCount(); ++i)
        paths.push_back(gallery.GetSubGalleryPicture(i) ? CString(L"sub") : gallery.GetPicture(i)->GetPath());
    return paths;
}

} // namespace

// Everything the file holds, set through the model, saved and loaded: the
// loaded model has what was set, and from then on saving and loading change
// nothing, byte for byte. (The first load settles what the reader sets by
// design: a never-shown gallery is shown on its first page, whose style is
// recorded, and a boolean variable is not restored.)
TEST_F(ProjectFileTest, SaveLoadSaveGivesTheSameBytes)
{
    CGalleryProject project;
    // Open on a path where no file exists yet starts a new project named after that path. The
    // later checks show that its folder list already begins with the known Pictures folder.
    project.Open(Path("Holiday.gallery"));
    project.AddFolder(Path("pics"));
    project.AddFolder(Path("more"));
    project.SetRecentFolder(Path("pics"));

    CGallery& root = *project.GetGalleryAt(0);
    root.AddPicture(MakePicture("pics/a.jpg"));
    root.AddPicture(MakePicture("pics/b.png", {10, 200, 10}));
    // Each AddSubGallery appends a sub-gallery entry to the named parent's list and creates the
    // next gallery index, given in the trailing comments. Root's list thus becomes a, b, sub 1, c,
    // sub 3, while gallery 2 goes into gallery 1's list.
    project.AddSubGallery(0); // 1
    root.AddPicture(MakePicture("pics/c \u00e9t\u00e9.gif", {10, 10, 200}));
    project.AddSubGallery(1); // 2, under 1
    project.GetGalleryAt(1)->AddPicture(MakePicture("more/d.jpg"));
    project.AddSubGallery(0); // 3
    // One rotation step each way. True gives rotation 1, and false from 0 wraps round to 3, as the
    // checks on the loaded project expect.
    root.RotatePicture(0, true);
    root.RotatePicture(1, false);

    CVariableBag& first = root.GetPicture(0)->GetVariables();
    // The caption holds quotes, angle brackets, an ampersand, a newline and a tab. The writer must
    // escape each of them for the file to stay well-formed and for the text to read back
    // unchanged.
    first.SetVariable(L"caption", CVariant(L"A \"quoted\" <caption> & more\nsecond line\ttab"));
    first.SetVariable(L"stars", CVariant(std::int32_t{-3}));
    // 0.1 + 0.2 is not exactly 0.3 in binary. Equality after the reload shows that doubles are
    // written with enough digits to round-trip; 1e-9 below checks the same for a small exponent.
    first.SetVariable(L"ratio", CVariant(0.1 + 0.2));
    first.SetVariable(L"taken", CVariant::FromDate(39448.5));
    // A boolean is set here to confirm the rule in the heading: it is written without its value
    // and comes back empty.
    first.SetVariable(L"flag", CVariant(true));
    root.GetPictures().SetVariable(L"columns", CVariant(std::int32_t{4}));
    root.SetPageVariable(L"index", 1, L"title", CVariant(L"Page two"));
    root.SetPageVariable(L"picture", 0, L"zoom", CVariant(1e-9));
    root.SetVariable(L"gallery", L"display_name", CVariant(L"Holiday \u2600"));
    // Visibility is kept per page file and per element, and both false and true entries are set.
    // This shows that a hidden element and an explicitly shown one are both recorded, not only the
    // non-default one.
    root.GetAllPageVisibility()[L"index.html"][L"description"] = false;
    root.GetAllPageVisibility()[L"index.html"][L"links"] = true;
    // Page styles map a page base name to a catalog key. The key is looked up by style name, so
    // the test does not depend on where the shipped descriptors are installed.
    root.GetPageStyles()[L"picture"] = StyleKey(project, L"Night");
    // Stamp settings are indexed slots. Image slot 1 and text slot 2 are filled so that the writer
    // and reader must keep each setting in its own slot rather than packing them from 0.
    root.GetImageStamps()[1].m_file = Path("pics/a.jpg");
    root.GetImageStamps()[1].m_transparency = 35;
    root.GetImageStamps()[1].m_placement = {CStampPlacement::kRight | CStampPlacement::kBottom, 4};
    root.GetTextStamps()[2].m_text = L"\u00a9 Anna";
    root.GetTextStamps()[2].m_fontName = L"DejaVu Sans";
    root.GetTextStamps()[2].m_fontSize = 14;
    root.GetTextStamps()[2].m_fontStyle = CTextStampSettings::kBold;
    root.GetTextStamps()[2].m_color = 0xFF00FF80u;
    root.GetAdvertisements()[L"index.html"][L"banner"] = L"<b>Hi</b>";
    CGallery& deep = *project.GetGalleryAt(2);
    deep.SetTemplatePage(L"picture.html");
    deep.SetStyle(StyleKey(project, L"Paper"));
    // The current gallery is set to the deepest one; the load must restore index 2, not fall back
    // to the root.
    project.SetCurrentGallery(2);
    CDeploySettings& deploy = project.GetDeploySettings();
    deploy.SetDestinationKind(1);
    deploy.SetFtpDestination(65536);
    deploy.SetFtpDirectory(L"web/holiday");
    deploy.SetOpenBrowserAfterDeploy(false);
    // A folder the user chose: it stays whatever name the file is saved
    // under (a default folder follows the name).
    deploy.SetFolder(Path("site/Holiday"));

    const CString saved = Path("Holiday.gallery");
    project.Save(saved);
    // std::system runs xmllint, which returns 0 only for a well-formed file. An escaping or
    // quoting slip in the writer makes this expectation fail even if the reader tolerates it.
    EXPECT_EQ(std::system(("xmllint --noout '" + saved.ToUtf8() + "'").c_str()), 0) << "a well-formed file";
    CGalleryProject loaded;
    loaded.Open(saved);
    // The second save goes into another folder, so the deploy folder chosen above must survive a
    // change of file location as well as of name.
    const CString second = Path("again/Holiday.gallery");
    loaded.Save(second);
    {
        CGalleryProject again;
        again.Open(second);
        const CString third = Path("again/third.gallery");
        again.Save(third);
        // The bytes are compared between the second and third saves, not against the first. The
        // first load settles what the reader sets by design; from then on a round trip must change
        // nothing.
        EXPECT_EQ(ReadBytes(third.ToUtf8()), ReadBytes(second.ToUtf8()));
    }

    // Only two folders were added, yet the list starts with the user's known Pictures folder,
    // which the new project held before any folder was added.
    EXPECT_EQ(loaded.GetFolders(), (std::vector<CString>{GetKnownFolderPath(EKnownFolder::Pictures),
                                                         Path("pics"), Path("more")}));
    EXPECT_EQ(loaded.GetRecentFolder(), Path("pics"));
    EXPECT_EQ(loaded.GetRootGalleryIndex(), 0);
    EXPECT_EQ(loaded.GetCurrentGalleryIndex(), 2);
    const CGallery& root2 = *loaded.GetGalleryAt(0);
    // Gallery 2 was added under gallery 1, so it shows up in gallery 1's list and not in root's.
    EXPECT_EQ(PicturePaths(root2), (std::vector<CString>{Path("pics/a.jpg"), Path("pics/b.png"), L"sub",
                                                         Path("pics/c \u00e9t\u00e9.gif"), L"sub"}));
    EXPECT_EQ(SubGalleries(root2), (std::vector<int>{1, 3}));
    EXPECT_EQ(SubGalleries(*loaded.GetGalleryAt(1)), (std::vector<int>{2}));
    EXPECT_EQ(root2.GetPicture(0)->GetRotation(), 1);
    EXPECT_EQ(root2.GetPicture(1)->GetRotation(), 3);
    const CVariableBag& first2 = root2.GetPicture(0)->GetConstVariables();
    EXPECT_EQ(Variable(first2, L"caption"), CVariant(L"A \"quoted\" <caption> & more\nsecond line\ttab"));
    EXPECT_EQ(Variable(first2, L"stars"), CVariant(std::int32_t{-3}));
    EXPECT_EQ(Variable(first2, L"ratio"), CVariant(0.1 + 0.2));
    EXPECT_EQ(Variable(first2, L"taken"), CVariant::FromDate(39448.5));
    EXPECT_TRUE(Variable(first2, L"flag").IsEmpty()) << "a boolean is written without its value";
    EXPECT_EQ(Variable(root2.GetPictures().GetConstVariables(), L"columns"), CVariant(std::int32_t{4}));
    EXPECT_EQ(root2.GetTextStamps()[2].m_color, 0xFF00FF80u);
    EXPECT_EQ(root2.GetImageStamps()[1].m_placement.m_margin, 4);
    // Gallery 2's style was set by key, and the check compares the style's name, so it holds
    // wherever the descriptors live.
    EXPECT_EQ(StyleName(loaded, loaded.GetGalleryAt(2)->GetCurrentStyleKey()), L"Paper");
    EXPECT_EQ(loaded.GetGalleryAt(2)->GetTemplatePage(), L"picture.html");
    EXPECT_EQ(loaded.GetDeploySettings().GetFtpDirectory(), L"web/holiday");
    // The folder set explicitly stays what it was, although the loaded project was saved under
    // again/Holiday.gallery.
    EXPECT_EQ(loaded.GetDeploySettings().GetFolder(), Path("site/Holiday"));
}

// Save As under a new name: a deployment folder that is the default of the
// old name follows the new one, so that the next deployment does not write
// over the old project's site; a folder chosen otherwise stays, and only a
// save that went through changes it.
TEST_F(ProjectFileTest, SaveAsMovesOnlyTheDefaultDeploymentFolder)
{
    // Stored.gallery records as its deploy folder the default of its own name, Stored.
    // Copied.gallery records the same folder, which for Copied is not the default, so a Save As
    // must leave that folder as it is.
    Write("Stored.gallery", "<project><gallery index=\"0\"><picture_list/></gallery><deploy_settings folder=\"" +
                                Path("Stored").ToUtf8() + "\"/></project>");
    Write("Copied.gallery", "<project><gallery index=\"0\"><picture_list/></gallery><deploy_settings folder=\"" +
                                Path("Stored").ToUtf8() + "\"/></project>");
    const struct
    {
        const char* name;
        std::function<void(CGalleryProject&)> open;
        const char* newName;
        CString expected;
    } cases[] = {
        {"a new project's default", [&](CGalleryProject& p) { p.Open(Path("Old.gallery")); }, "New.gallery",
         Path("New")},
        {"a stored default", [&](CGalleryProject& p) { p.Open(Path("Stored.gallery")); }, "sub/Other.Name.gallery",
         Path("sub/Other")},
        {"a chosen folder",
         [&](CGalleryProject& p) {
             p.Open(Path("Old.gallery"));
             p.GetDeploySettings().SetFolder(L"/srv/www/old");
         },
         "New.gallery", CString(L"/srv/www/old")},
        {"another file's default, read from a copy", [&](CGalleryProject& p) { p.Open(Path("Copied.gallery")); },
         "New.gallery", Path("Stored")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes whatever a previous case or run left under the new name. The save then starts
        // from the same state, and the reopen reads this case's file.
        std::filesystem::remove(Path(c.newName).ToUtf8());
        CGalleryProject project;
        c.open(project);
        project.Save(Path(c.newName));
        EXPECT_EQ(project.GetDeploySettings().GetFolder(), c.expected);
        CGalleryProject reopened;
        // Reopening checks that the folder was written into the file, not only set in memory.
        reopened.Open(Path(c.newName));
        EXPECT_EQ(reopened.GetDeploySettings().GetFolder(), c.expected);
        // Saved again under its own name, it keeps the folder.
        reopened.Save(Path(c.newName));
        EXPECT_EQ(reopened.GetDeploySettings().GetFolder(), c.expected);
    }

    // A Save As that fails leaves the folder named after the old file.
    CGalleryProject project;
    project.Open(Path("Old.gallery"));
    // A plain file named blocked makes blocked/New.gallery impossible to create, so the save below
    // throws.
    Write("blocked", "a file, not a folder");
    EXPECT_ANY_THROW(project.Save(Path("blocked/New.gallery")));
    // The failed save left the project's file name alone, so its default folder is still Old. Only
    // the successful save that follows moves it, to Later.
    EXPECT_EQ(project.GetDeploySettings().GetFolder(), Path("Old"));
    project.Save(Path("Later.gallery"));
    EXPECT_EQ(project.GetDeploySettings().GetFolder(), Path("Later"));
}

TEST_F(ProjectFileTest, AHandWrittenFileReadsAsTheLayoutSays)
{
    // CopyFixture places the hand-written file in the scratch folder. Its pictures name absolute
    // paths under a home folder that does not exist here, so the reader has to search for them.
    const CString path = CopyFixture("holiday.gallery");
    // The pictures moved with the file, each into a folder of the name it
    // stood in.
    const CString beach = MakePicture("Trips/beach.jpg");
    const CString hills = MakePicture("Trips/hills.png");
    const CString boat = MakePicture("2008/boat.jpg");

    CGalleryProject project;
    project.Open(path);
    EXPECT_EQ(project.GetTitle(), L"holiday");
    EXPECT_EQ(project.GetFolders(),
              (std::vector<CString>{L"/home/anna/Pictures/Trips", L"/home/anna/Pictures/2008"}));
    EXPECT_EQ(project.GetRecentFolder(), L"/home/anna/Pictures/2008");
    EXPECT_EQ(project.GetRootGalleryIndex(), 0);
    // The model keeps the indices the file gives, so the current gallery is 4, the root's only
    // sub-gallery.
    EXPECT_EQ(project.GetCurrentGalleryIndex(), 4);

    const CGallery& root = *project.GetGalleryAt(0);
    EXPECT_EQ(root.GetCurrentTemplate().GetName(), L"Mosaic") << "found by the descriptor's file name";
    EXPECT_EQ(root.GetTemplatePage(), L"index.html");
    EXPECT_EQ(root.GetCurrentStyle().GetName(), L"Night");
    // The pictures that moved are found; the one that is nowhere is left out.
    EXPECT_EQ(PicturePaths(root), (std::vector<CString>{beach, L"sub", hills}));
    EXPECT_EQ(SubGalleries(root), std::vector<int>{4});
    EXPECT_EQ(root.GetPicture(0)->GetRotation(), 1);
    EXPECT_EQ(root.GetPicture(2)->GetRotation(), 0);
    const CVariableBag& beachVariables = root.GetPicture(0)->GetConstVariables();
    EXPECT_EQ(Variable(beachVariables, L"addition_date"), CVariant::FromDate(39448.5)) << "the stored date wins";
    EXPECT_EQ(Variable(beachVariables, L"caption"), CVariant(L"Beach at noon"));
    EXPECT_EQ(Variable(root.GetPictures().GetConstVariables(), L"columns"), CVariant(std::int32_t{3}));
    EXPECT_EQ(root.GetPageVariables().size(), 2u);
    EXPECT_EQ(Variable(root.GetPageVariables().at({L"index", 0}), L"title"), CVariant(L"Summer 2008"));
    EXPECT_EQ(Variable(root.GetPageVariables().at({L"picture", 2}), L"zoom"), CVariant(0.25));
    EXPECT_EQ(Variable(root.GetVariables(), L"display_name"), CVariant(L"Holiday"));
    EXPECT_EQ(Variable(root.GetVariables(), L"trip_date"), CVariant::FromDate(39448.75));
    // Visibility for index.html holds exactly the two elements the file lists, one hidden and one
    // shown.
    EXPECT_EQ(root.GetAllPageVisibility().at(L"index.html"),
              (CGallery::ElementVisibility{{L"description", false}, {L"links", true}}));
    // The style chosen on the page shown is recorded for that page, named
    // as the file names it.
    EXPECT_EQ(root.GetPageStyles(), (CGallery::PageStyles{{L"index", L"/usr/share/orvelstrand/Styles/Night.xml"},
                                                          {L"picture", L"/usr/share/orvelstrand/Styles/Paper.xml"}}));
    EXPECT_EQ(root.GetImageStamps()[0].m_file, L"/home/anna/logo.png");
    EXPECT_EQ(root.GetImageStamps()[0].m_transparency, 40);
    EXPECT_EQ(root.GetImageStamps()[0].m_placement.m_alignment, 9);
    EXPECT_EQ(root.GetImageStamps()[0].m_placement.m_margin, 5);
    EXPECT_EQ(root.GetImageStamps()[1].m_file, L"");
    const CTextStampSettings& signature = root.GetTextStamps()[2];
    EXPECT_EQ(signature.m_text, L"\u00a9 Anna");
    EXPECT_EQ(signature.m_fontName, L"DejaVu Sans");
    EXPECT_EQ(signature.m_fontSize, 14);
    EXPECT_EQ(signature.m_fontStyle, 1);
    EXPECT_EQ(signature.m_color, 0xFFFFFFu);
    EXPECT_EQ(signature.m_placement.m_alignment, 10);
    EXPECT_EQ(signature.m_placement.m_margin, 12);
    EXPECT_EQ(root.GetAdvertisements(),
              (CGallery::PageAdvertisements{{L"index.html", {{L"banner", L"<b>Welcome</b>"}}}}));

    // The parent lookup returns the root gallery object itself, so the sub-gallery is linked under
    // gallery 0 and is not a detached gallery.
    const CGallery& sub = *project.GetGalleryAt(4);
    EXPECT_EQ(project.GetParentGallery(4), &root);
    EXPECT_EQ(sub.GetTemplatePage(), L"picture.html");
    EXPECT_EQ(sub.GetCurrentStyle().GetName(), L"Daylight");
    EXPECT_EQ(PicturePaths(sub), std::vector<CString>{boat});
    EXPECT_EQ(sub.GetPicture(0)->GetRotation(), 3);

    const CDeploySettings& deploy = project.GetDeploySettings();
    EXPECT_EQ(deploy.GetFolder(), L"/home/anna/Web/Holiday");
    EXPECT_EQ(deploy.GetDestinationKind(), 1);
    EXPECT_EQ(deploy.GetFtpDestination(), 65537);
    EXPECT_EQ(deploy.GetFtpDirectory(), L"holiday");
    EXPECT_TRUE(deploy.GetOpenBrowserAfterDeploy());

    // The next save keeps the paths where the pictures were found, and the
    // one found nowhere as the file named it, after the picture it followed.
    project.Save(path);
    const std::string text = ReadBytes(path.ToUtf8());
    // The sub-gallery's picture is written with the path where it was found, not the path the file
    // named, and it keeps its angle of 3.
    EXPECT_NE(text.find("path=\"" + boat.ToUtf8() + "\" angle=\"3\""), std::string::npos) << text;
    const std::size_t lost = text.find("path=\"/home/anna/Pictures/Trips/lost.jpg\" angle=\"2\"");
    EXPECT_NE(lost, std::string::npos) << text;
    // hills comes before lost.jpg in the saved text, so the unfound picture keeps its place after
    // the picture it followed.
    EXPECT_LT(text.find("path=\"" + hills.ToUtf8() + "\""), lost) << text;
}

TEST_F(ProjectFileTest, ReaderTolerances)
{
    // Caps the folder list at two entries for every case of this test; the limit case below
    // depends on it.
    SetFolderLimit(2);
    const std::string picture = MakePicture("p.jpg").ToUtf8();
    const std::string other = MakePicture("q.png").ToUtf8();
    struct Case
    {
        const char* label;
        std::string xml;
        std::function<void(CGalleryProject&)> check;
    };
    // A minimal gallery 0 with an empty picture list, appended to the cases that only test
    // elements outside the gallery.
    const std::string emptyGallery = R"(<gallery index="0"><picture_list/></gallery>)";
    const Case cases[] = {
        {"no project_folders: folders anywhere count, the first is the recent one",
         R"(<project><gallery index="0"><picture_list/><folder path="/x"/></gallery><folder path="/y"/></project>)",
         [](CGalleryProject& p) {
             EXPECT_EQ(p.GetFolders(), (std::vector<CString>{L"/x", L"/y"}));
             EXPECT_EQ(p.GetRecentFolder(), L"/x");
         }},
        {"no folders at all: no recent folder", "<project>" + emptyGallery + "</project>",
         [](CGalleryProject& p) {
             EXPECT_TRUE(p.GetFolders().empty());
             EXPECT_EQ(p.GetRecentFolder(), L"");
         }},
        {"more folders than the limit keep the last; empty and repeated paths",
         R"(<project><project_folders recent_folder="/c"><folder path="/a"/><folder path=""/><folder/>
            <folder path="/b"/><folder path="/a"/><folder path="/c"/></project_folders>)" + emptyGallery +
             "</project>",
         [](CGalleryProject& p) {
             // Trace: the empty and missing paths are dropped, leaving /a, /b, /a, /c. The second
             // /a is a repeat and is dropped, leaving /a, /b, /c. The limit of two keeps the last
             // two, /b and /c, and the recent folder /c is among them.
             EXPECT_EQ(p.GetFolders(), (std::vector<CString>{L"/b", L"/c"}));
             EXPECT_EQ(p.GetRecentFolder(), L"/c");
         }},
        {"a recent folder that is not listed is none",
         R"(<project><project_folders recent_folder="/z"><folder path="/a"/></project_folders>)" + emptyGallery +
             "</project>",
         [](CGalleryProject& p) { EXPECT_EQ(p.GetRecentFolder(), L""); }},
        {"no gallery element: the root element is the root gallery",
         R"(<project root_gallery_index="4"><picture_list><picture path=")" + picture +
             R"("/></picture_list><project_variable name="n" lVal="1" vt="3"/></project>)",
         [&](CGalleryProject& p) {
             // The root element itself served as gallery 4, the index root_gallery_index named. No
             // gallery 0 is created, and its project_variable became a variable of that gallery.
             ASSERT_NE(p.GetGalleryAt(4), nullptr);
             EXPECT_EQ(p.GetGalleryAt(0), nullptr);
             EXPECT_EQ(PicturePaths(*p.GetGalleryAt(4)), std::vector<CString>{CString(picture)});
             EXPECT_EQ(Variable(p.GetGalleryAt(4)->GetVariables(), L"n"), CVariant(std::int32_t{1}));
         }},
        {"no indices at all: gallery 0, root 0, current 0",
         R"(<project><gallery><picture_list/></gallery></project>)",
         [](CGalleryProject& p) {
             EXPECT_NE(p.GetGalleryAt(0), nullptr);
             EXPECT_EQ(p.GetRootGalleryIndex(), 0);
             EXPECT_EQ(p.GetCurrentGalleryIndex(), 0);
         }},
        {"two elements of one index fill one gallery in document order",
         R"(<project><gallery index="2"><picture_list><picture path=")" + other +
             R"("/></picture_list></gallery><gallery index="2"><picture_list><picture path=")" + picture +
             R"(" angle="2"/></picture_list></gallery></project>)",
         [&](CGalleryProject& p) {
             // Both elements with index 2 add to one gallery in document order. The second
             // element's picture therefore comes second and carries its angle of 2, and no gallery
             // 0 is made.
             EXPECT_EQ(p.GetGalleryAt(0), nullptr);
             EXPECT_EQ(PicturePaths(*p.GetGalleryAt(2)), (std::vector<CString>{CString(other), CString(picture)}));
             EXPECT_EQ(p.GetGalleryAt(2)->GetPicture(1)->GetRotation(), 2);
         }},
        {"no deploy_settings: the defaults, deploying next to the file", "<project>" + emptyGallery + "</project>",
         [&](CGalleryProject& p) {
             // Without deploy_settings the project equals default settings except for the folder.
             // That folder is the default beside the file, p for p.gallery.
             CDeploySettings expected;
             expected.SetFolder(Path("p"));
             EXPECT_EQ(p.GetDeploySettings(), expected);
         }},
        {"deploy_settings without redeploy_mode and ftp_destination",
         "<project>" + emptyGallery + R"(<deploy_settings folder="/site"/></project>)",
         [](CGalleryProject& p) {
             EXPECT_EQ(p.GetDeploySettings().GetRedeployMode(), 0);
             // A missing ftp_destination reads as -1 and a missing redeploy_mode as 0, while the
             // folder attribute that is present is taken as written.
             EXPECT_EQ(p.GetDeploySettings().GetFtpDestination(), -1);
             EXPECT_EQ(p.GetDeploySettings().GetFolder(), L"/site");
         }},
        {"picture with index and path is a sub-gallery; with neither it is skipped; no angle is 0",
         R"(<project><gallery index="0"><picture_list><picture index="1" path=")" + picture +
             R"("/><picture/><picture path=")" + other +
             R"("/></picture_list></gallery><gallery index="1"><picture_list/></gallery></project>)",
         [&](CGalleryProject& p) {
             // The entry with both index and path counts as a sub-gallery and shows as "sub". The
             // empty picture element is skipped, and the picture with only a path gets rotation 0.
             EXPECT_EQ(PicturePaths(*p.GetGalleryAt(0)), (std::vector<CString>{L"sub", CString(other)}));
             EXPECT_EQ(p.GetGalleryAt(0)->GetPicture(1)->GetRotation(), 0);
         }},
        {"stamps: other size classes ignored, no index is 0, no margin is 0, no font keeps the default",
         R"(<project><gallery index="0"><picture_list/>
            <image_stamp index="3" position="1" margin="1" file="/three.png" transparency="3"/>
            <image_stamp index="-1" file="/minus.png"/>
            <image_stamp position="6" file="/zero.png" transparency="20"/>
            <text_stamp index="1" text="hello" font_size="9"/></gallery></project>)",
         [](CGalleryProject& p) {
             const CGallery& g = *p.GetGalleryAt(0);
             // Indices 3 and -1 name no slot here and are ignored. The stamp without an index
             // fills slot 0, and without a margin it reads margin 0, while the untouched slot 1
             // keeps its default margin of 10.
             EXPECT_EQ(g.GetImageStamps()[0].m_file, L"/zero.png");
             EXPECT_EQ(g.GetImageStamps()[0].m_transparency, 20);
             EXPECT_EQ(g.GetImageStamps()[0].m_placement.m_alignment, 6);
             EXPECT_EQ(g.GetImageStamps()[0].m_placement.m_margin, 0);
             EXPECT_EQ(g.GetImageStamps()[1].m_file, L"");
             EXPECT_EQ(g.GetImageStamps()[2].m_file, L"");
             EXPECT_EQ(g.GetImageStamps()[1].m_placement.m_margin, 10);
             // The text stamp names no font, so slot 1 keeps the default font name, while its text
             // and size come from the file.
             EXPECT_EQ(g.GetTextStamps()[1].m_fontName, L"MS Sans Serif");
             EXPECT_EQ(g.GetTextStamps()[1].m_text, L"hello");
             EXPECT_EQ(g.GetTextStamps()[1].m_fontSize, 9);
             EXPECT_EQ(g.GetTextStamps()[1].m_placement.m_margin, 0);
         }},
        {"an advertisement without page goes on every page of the layout",
         R"(<project><gallery index="0"><picture_list/><advertisement name="ad" value="v"/></gallery></project>)",
         [](CGalleryProject& p) {
             // The default layout's pages are index.html and picture.html, so the advertisement
             // without a page is copied to both.
             EXPECT_EQ(p.GetGalleryAt(0)->GetAdvertisements(),
                       (CGallery::PageAdvertisements{{L"index.html", {{L"ad", L"v"}}},
                                                     {L"picture.html", {{L"ad", L"v"}}}}));
         }},
        {"page styles need both texts; visibility names may be empty",
         R"(<project><gallery index="0"><picture_list/><page_style name="a"/><page_style style="/s.xml"/>
            <page_style name="b" style="/s.xml"/><page_visibility><visible_element/>
            <visible_element name="x" visible="5"/></page_visibility></gallery></project>)",
         [](CGalleryProject& p) {
             const CGallery& g = *p.GetGalleryAt(0);
             // Only the page_style with both name and style is kept. The visibility list without a
             // page name is keyed by the empty string, as is its element without a name. A missing
             // visible reads false and visible="5" reads true.
             EXPECT_EQ(g.GetPageStyles(), (CGallery::PageStyles{{L"b", L"/s.xml"}}));
             EXPECT_EQ(g.GetAllPageVisibility(),
                       (CGallery::PageVisibility{{L"", {{L"", false}, {L"x", true}}}}));
         }},
        {"a page without name and index; a date written where the point is a comma",
         R"(<project><gallery index="0"><picture_list/><page><page_variable name="d" doubleVal="39448,5" vt="7"/>
            <page_variable name="b" vt="11"/></page></gallery></project>)",
         [](CGalleryProject& p) {
             const CGallery::PageVariables& pages = p.GetGalleryAt(0)->GetPageVariables();
             ASSERT_EQ(pages.size(), 1u);
             // A page element with neither name nor index is keyed by an empty name and page 0.
             EXPECT_EQ(pages.begin()->first, (std::pair<CString, int>{L"", 0}));
             // The comma in doubleVal is taken as the decimal point, so the value equals the one
             // written with a point elsewhere in this file.
             EXPECT_EQ(Variable(pages.begin()->second, L"d"), CVariant::FromDate(39448.5));
             EXPECT_EQ(pages.begin()->second.GetCount(), 1u) << "a boolean is not restored";
         }},
        {"unknown layout and style keys fall back; no style element at all",
         R"(<project><gallery index="0"><style template="/nowhere/Other.xml" css="/nowhere/Paper.xml"/>
            <picture_list/></gallery><gallery index="1"><picture_list/></gallery></project>)",
         [](CGalleryProject& p) {
             // The unknown layout path falls back to Mosaic. The unknown css path still yields
             // Paper, since its file name matches a shipped style. Gallery 1, with no style
             // element, gets Daylight.
             EXPECT_EQ(p.GetGalleryAt(0)->GetCurrentTemplate().GetName(), L"Mosaic");
             EXPECT_EQ(p.GetGalleryAt(0)->GetCurrentStyle().GetName(), L"Paper");
             EXPECT_EQ(p.GetGalleryAt(1)->GetCurrentStyle().GetName(), L"Daylight");
         }},
        {"a picture file that is missing and not found is left out",
         R"(<project><gallery index="0"><picture_list><picture path="/no/such/picture.jpg"/>
            </picture_list></gallery></project>)",
         [](CGalleryProject& p) { EXPECT_EQ(p.GetGalleryAt(0)->GetPictureCount(), 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Every case rewrites the same p.gallery, which is why the default deploy folder in the
        // case without deploy_settings is Path("p").
        const CString path(Write("p.gallery", c.xml));
        CGalleryProject project;
        try
        {
            // An exception is reported as a failure and the loop moves on, so one broken case does
            // not hide the others.
            project.Open(path);
        }
        catch (const CExceptionBase& e)
        {
            ADD_FAILURE() << CGenericException::Describe(e);
            continue;
        }
        // A tolerated oddity must still leave a loaded project, checked before the case's own
        // expectations run.
        EXPECT_TRUE(project.IsLoaded());
        c.check(project);
    }
}

// A layout or style descriptor beside the project that cannot be read is
// skipped with a line in the trace log naming it; the others stay usable.
// A gallery that uses a skipped one fails with its error where it takes it,
// rather than showing another layout (and saving that one over the user's
// choice); a key that names no descriptor at all still falls back.
TEST_F(ProjectFileTest, ABrokenDescriptorBesideTheProjectIsSkipped)
{
    // Collects the trace log text written while this test runs, so the skip lines can be searched
    // for.
    const CTraceCapture trace(m_store.Folder());
    // The good layout and style sit in Templates and Styles beside the project, each with its own
    // folder. The catalog then lists them next to the broken ones.
    std::filesystem::create_directories(m_folder / "Templates/good");
    std::filesystem::create_directories(m_folder / "Styles/fine");
    Write("Templates/Good.xml", R"(<template name="Good" folder="good"><page file="index.html"/></template>)");
    Write("Templates/good/index.html", "<html><%=gallery.title%></html>");
    Write("Styles/Fine.xml", R"(<style name="Fine" folder="fine" css="fine.css"/>)");
    struct Broken
    {
        const char* file;
        const char* xml;
        const wchar_t* why; // the error's why text, when it is a template error
    };
    // Each entry breaks a descriptor differently: torn XML, a wrong root element, a folder given
    // as an absolute path, or a page attribute that is not a number. Only the wrong-root entries
    // expect a known why text.
    const Broken broken[] = {
        {"Templates/Torn.xml", "<template", nullptr},
        {"Templates/Wrong.xml", R"(<layout name="x"/>)", L"Could not find template element 'template'."},
        {"Templates/Leaves.xml", R"(<template folder="/home"><page file="a.html"/></template>)", nullptr},
        {"Templates/Number.xml", R"(<template><page file="a.html" multipage="yes"/></template>)", nullptr},
        {"Styles/Torn.xml", "<style", nullptr},
        {"Styles/Wrong.xml", R"(<template name="x"/>)", L"Could not find template element 'style'."},
    };
    for (const Broken& b : broken) Write(b.file, b.xml);
    // Writes p.gallery whose root gallery names the given layout and style by their absolute paths
    // under the scratch folder, and returns the file's path.
    const auto project = [&](const std::string& layout, const std::string& style) {
        return Write("p.gallery", "<project><gallery index=\"0\"><style template=\"" + (m_folder / layout) +
                                      "\" css=\"" + (m_folder / style) + "\"/><picture_list/></gallery></project>");
    };

    {
        CGalleryProject good;
        good.Open(CString(project("Templates/Good.xml", "Styles/Fine.xml")));
        EXPECT_EQ(good.GetGalleryAt(0)->GetCurrentTemplate().GetName(), L"Good");
        EXPECT_EQ(good.GetGalleryAt(0)->GetCurrentStyle().GetName(), L"Fine");
        for (const Broken& b : broken)
        {
            const CString path = Path(b.file);
            // No broken descriptor enters either catalog, whichever kind it is.
            EXPECT_EQ(good.GetCatalog().GetTemplates().count(path) + good.GetCatalog().GetStyles().count(path), 0u)
                << b.file;
            // The kind word in the trace line follows the first letter of the relative path: T,
            // for Templates, gives layout and anything else gives style.
            const CString kind = CString(b.file).Left(1) == L"T" ? L"layout" : L"style";
            EXPECT_NE(trace.Text().Find(L"skipped the " + kind + L" descriptor " + path + L": "), -1)
                << b.file << "\n" << trace.Text().ToUtf8();
        }
    }

    for (const Broken& b : broken)
    {
        SCOPED_TRACE(b.file);
        // A broken layout is paired with the good style, and a broken style with the good layout.
        // The only fault in each project is then the one under test.
        const bool layout = std::string(b.file).rfind("Templates/", 0) == 0;
        const std::string path = project(layout ? b.file : "Templates/Good.xml", layout ? "Styles/Fine.xml" : b.file);
        CGalleryProject user;
        try
        {
            user.Open(CString(path));
            ADD_FAILURE() << "no error";
        }
        catch (const CTemplateParsingException& e)
        {
            if (b.why)
            {
                EXPECT_STREQ(e.GetWhy(), b.why);
            }
        }
        catch (const CExceptionBase& e)
        {
            EXPECT_EQ(b.why, nullptr) << CGenericException::Describe(e);
        }
    }

    // A key that names no descriptor falls back as it did.
    CGalleryProject moved;
    // Gone.xml names no file at all, so the gallery falls back to some layout instead of failing.
    moved.Open(CString(project("Templates/Gone.xml", "Styles/Gone.xml")));
    EXPECT_FALSE(moved.GetGalleryAt(0)->GetCurrentTemplate().GetName().IsEmpty());
}

TEST_F(ProjectFileTest, SubGalleryReferencesMustFormATree)
{
    const CTraceCapture trace(m_store.Folder());
    struct Case
    {
        const char* label;
        // The index written as root_gallery_index, which need not be a gallery the file holds.
        int root;
        // gallery index -> the indices its picture list names
        std::map<int, std::vector<int>> listed;
        // The indices each gallery's list keeps after loading; a gallery missing from this map
        // keeps none.
        std::map<int, std::vector<int>> kept;
    };
    // In "a ring below the root", 1 to 2 to 3 and back to 1 closes a ring. The reference from 3
    // back to 1 is dropped, leaving the chain 0, 1, 2, 3 and exactly one dropped reference.
    const Case cases[] = {
        {"a tree stays as it is", 0, {{0, {1, 2}}, {1, {3}}, {2, {}}, {3, {}}}, {{0, {1, 2}}, {1, {3}}}},
        {"a gallery that does not exist", 0, {{0, {1, 9}}, {1, {}}}, {{0, {1}}}},
        {"a gallery inside itself", 0, {{0, {1}}, {1, {1}}}, {{0, {1}}}},
        {"the root inside another", 0, {{0, {1}}, {1, {0}}}, {{0, {1}}}},
        {"one gallery in two", 0, {{0, {1, 2}}, {1, {2}}, {2, {}}}, {{0, {1, 2}}}},
        {"one gallery twice in one", 0, {{0, {1, 1}}, {1, {}}}, {{0, {1}}}},
        {"a ring below the root", 0, {{0, {1}}, {1, {2}}, {2, {3}}, {3, {1}}}, {{0, {1}}, {1, {2}}, {2, {3}}}},
        {"a ring apart from the root", 5, {{5, {}}, {1, {2}}, {2, {1}}}, {{1, {2}}}},
        {"a root the file does not hold", 7, {{0, {1}}, {1, {0}}}, {{0, {1}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::string xml = "<project root_gallery_index=\"" + std::to_string(c.root) + "\">";
        size_t expectedDrops = 0;
        for (const auto& [index, children] : c.listed)
        {
            xml += "<gallery index=\"" + std::to_string(index) + "\"><picture_list>";
            for (const int child : children) xml += "<picture index=\"" + std::to_string(child) + "\"/>";
            xml += "</picture_list></gallery>";
            const auto kept = c.kept.find(index);
            // Each gallery's drops are the references listed minus those kept. For "one gallery
            // twice in one", two listed and one kept give one drop.
            expectedDrops += children.size() - (kept == c.kept.end() ? 0 : kept->second.size());
        }
        xml += "</project>";
        const CString path(Write("tree.gallery", xml));
        // Only the trace written after this point is counted, since the capture holds the log of
        // every earlier case too.
        const int tracedBefore = trace.Text().GetLength();

        CGalleryProject project;
        project.Open(path);
        for (const auto& [index, children] : c.listed)
        {
            const auto kept = c.kept.find(index);
            EXPECT_EQ(SubGalleries(*project.GetGalleryAt(index)),
                      kept == c.kept.end() ? std::vector<int>() : kept->second)
                << "gallery " << index;
            // Every parent search ends, and no gallery is its own ancestor.
            int steps = 0;
            // Walks up from each gallery through its parents. A cycle would loop forever, so the
            // walk stops at ten steps, and reaching ten fails the check that follows.
            for (int at = index; project.GetParentGallery(at) && steps < 10; ++steps)
                at = project.GetGalleryIndex(project.GetParentGallery(at));
            EXPECT_LT(steps, 10) << "gallery " << index;
        }
        const CString traced = trace.Text().Mid(tracedBefore);
        size_t drops = 0;
        // Counts the occurrences of the quoted message start; searching again from at + 1 moves
        // past the one just found.
        for (int at = traced.Find(L"\"Sub-gallery reference dropped"); at >= 0;
             at = traced.Find(L"\"Sub-gallery reference dropped", at + 1))
            ++drops;
        EXPECT_EQ(drops, expectedDrops) << traced;

        // What is left saves, reloads and can be edited.
        project.Save(path);
        CGalleryProject reloaded;
        reloaded.Open(path);
        // Deleting each listed gallery of the reloaded project in turn must not throw or crash.
        for (const auto& [index, children] : c.listed) reloaded.DeleteGallery(index);
    }
}

TEST_F(ProjectFileTest, ADamagedFileFailsWithTheProgramsOwnError)
{
    struct Case
    {
        const char* label;
        std::string bytes;
        bool namesFile; // the what or why text names the project file
    };
    // Each case is a file the parser rejects or whose values fail conversion. All but the last
    // expect the project file's path in the what or why text.
    const Case cases[] = {
        {"empty file", "", true},
        {"not XML", "this is not a project", true},
        {"cut short", "<project><gallery index=\"0\"><picture_list>", true},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), true},
        {"two roots", "<project/><project/>", true},
        {"a root index that is not a number", "<project root_gallery_index=\"first\"/>", true},
        {"a gallery index beyond 32 bits", "<project><gallery index=\"4294967296\"><picture_list/></gallery></project>",
         true},
        {"a gallery without its picture list", "<project><gallery index=\"0\"/></project>", true},
        {"a sub-gallery index that is not a number",
         "<project><gallery index=\"0\"><picture_list><picture index=\"one\"/></picture_list></gallery></project>",
         true},
        {"an angle that is not a number",
         "<project><gallery index=\"0\"><picture_list><picture path=\"/x.jpg\" angle=\"90deg\"/></picture_list>"
         "</gallery></project>",
         true},
        {"a variable type that is not a number",
         "<project><gallery index=\"0\"><picture_list/><project_variable name=\"a\" vt=\"bstr\"/></gallery></project>",
         true},
        {"a date no calendar holds",
         "<project><gallery index=\"0\"><picture_list/><project_variable name=\"a\" doubleVal=\"9e99\" vt=\"7\"/>"
         "</gallery></project>",
         true},
        {"a colour that is not a number",
         "<project><gallery index=\"0\"><picture_list/><text_stamp color=\"white\"/></gallery></project>", true},
        {"a template page without an extension",
         "<project><gallery index=\"0\"><style template_page=\"index\"/><picture_list/></gallery></project>", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const CString path(Write("damaged.gallery", c.bytes));
        CGalleryProject project;
        try
        {
            project.Open(path);
            ADD_FAILURE() << "no exception";
        }
        catch (const CExceptionBase& e)
        {
            EXPECT_STRNE(e.GetWhat(), L"");
            EXPECT_STRNE(e.GetWhy(), L"");
            EXPECT_STRNE(e.GetTodo(), L"");
            if (c.namesFile)
            {
                EXPECT_NE((CString(e.GetWhat()) + e.GetWhy()).Find(path), -1) << CGenericException::Describe(e);
            }
        }
        // A failed open leaves the project unloaded. Saving an unloaded project writes nothing, so
        // the file keeps its damaged bytes for the user to mend.
        EXPECT_FALSE(project.IsLoaded());
        project.Save(path);
        EXPECT_EQ(ReadBytes(path.ToUtf8()), c.bytes) << "the damaged file is left as it was";
    }

}

// A project that cannot be read at all says why: a folder given in its
// place is said to be a folder, with the project file to choose instead,
// and so is a pipe, a socket or a device, itself or through a link, which
// is never opened (a pipe would hold the program until something writes
// into it); a file that is not there or that fails to read gives the
// system's reason.
TEST_F(ProjectFileTest, AProjectThatCannotBeReadSaysWhy)
{
    // A folder named like a project file; Load must report that it is a folder instead of trying
    // to read it.
    std::filesystem::create_directories(m_folder / "Holiday.gallery");
    const CString folder = Path("Holiday.gallery");
    // CWatchedPipe makes a named pipe and records whether anything opens it, so the test can show
    // it was never opened.
    CWatchedPipe pipe(m_folder / "Trip.gallery");
    std::filesystem::create_symlink(pipe.Path(), m_folder / "Link.gallery");
    MakeSocketFile(m_folder / "Socket.gallery");
    const CString missing = Path("missing.gallery");
    const CString unreadable = L"/proc/self/mem"; // opens, but every read of it fails
    const CString correct = L"Correct the file or restore it from a copy.";
    const CString choose = L"Choose the project file itself, a file whose name ends in .gallery, or start a new project.";
    const struct
    {
        const char* label;
        CString path;
        CString what;
        CString why;
        CString todo;
    } cases[] = {
        {"a folder", folder, folder + L" is a folder, not a project file.", L"", choose},
        {"a named pipe", Path("Trip.gallery"), Path("Trip.gallery") + L" is a named pipe, not a project file.", L"",
         choose},
        {"a link to a pipe", Path("Link.gallery"), Path("Link.gallery") + L" is a named pipe, not a project file.",
         L"", choose},
        {"a socket", Path("Socket.gallery"), Path("Socket.gallery") + L" is a socket, not a project file.", L"",
         choose},
        {"a device", L"/dev/null", L"/dev/null is a device, not a project file.", L"", choose},
        {"a file that is not there", missing, L"Could not open the project " + missing + L".",
         L"The file " + missing + L" could not be read: No such file or directory.", correct},
        {"a file that fails to read", unreadable, L"Could not open the project " + unreadable + L".",
         L"The file " + unreadable + L" could not be read: Input/output error.", correct},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        CGalleryProject project;
        try
        {
            project.Load(c.path);
            ADD_FAILURE() << "no exception";
        }
        catch (const CExceptionBase& e)
        {
            EXPECT_EQ(CString(e.GetWhat()), c.what);
            EXPECT_EQ(CString(e.GetWhy()), c.why);
            EXPECT_EQ(CString(e.GetTodo()), c.todo);
        }
        EXPECT_FALSE(project.IsLoaded());
    }
    // Each special file is still in place afterwards, so the failed load neither removed nor
    // replaced any of them.
    EXPECT_TRUE(std::filesystem::is_directory(folder.ToUtf8())) << "the folder is left as it was";
    EXPECT_FALSE(pipe.WasOpened()) << "the pipe was opened for reading";
    EXPECT_TRUE(pipe.IsThere());
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder / "Link.gallery"));
    EXPECT_TRUE(std::filesystem::is_socket(m_folder / "Socket.gallery"));
}

// A file the user picked by mistake (a picture, a text, XML of another
// kind, well-formed or not) is said to be no project of the program, and
// what to open instead; the parser's reason and line would mean nothing
// there. A project that is damaged (its first element is "project", as the
// program writes it, but it does not parse) is said to be damaged, with
// where the reading stopped, which helps mend it. Neither is an internal
// failure to report to support.
TEST_F(ProjectFileTest, AFileThatIsNotAProjectIsToldFromADamagedOne)
{
    // A JPEG's first bytes and enough of its data to run over many lines;
    // a picture's data holds a "<" now and then, here one a parser could
    // take for the start of an element.
    std::string jpeg("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xff\xdb\0C\0", 25);
    for (int i = 0; i < 600; ++i)
        jpeg += i == 300 ? std::string("\x13<\x8a\x02\0\xfe\n", 7) : std::string("\x13\x8a\x02\0\xfe\n", 6);
    const struct
    {
        const char* label;
        std::string bytes;
        int line; // where the parser stopped, for a damaged project; 0: no project
    } cases[] = {
        {"empty file", "", 0},
        {"text", "Dear all,\nthe pictures of 100% of the trip.", 0},
        {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 0},
        {"a JPEG", jpeg, 0},
        {"XML of another kind, cut short", "<html>\n<body>\n<p>", 0},
        {"XML of another kind, damaged", "<?xml version=\"1.0\"?>\n<svg>\n<g></svg>", 0},
        {"a drawing", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>\n", 0},
        {"the program's settings, renamed",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<registry>\n\t<key name=\"Software\">\n\t\t<value "
         "name=\"RecentFoldersCount\" type=\"REG_DWORD\">10</value>\n\t</key>\n</registry>\n",
         0},
        {"one gallery's content under a root of another name",
         "<album><style template_page=\"index.html\"/><picture_list/></album>", 0},
        {"a text that names the element further on", "Dear all,\nthe file begins with <project> and then", 0},
        {"a project after text", "notes\n<project>\n<gallery index=\"0\"><picture_list/></gallery>\n</project>", 0},
        {"a project cut short", "<project>\n<gallery index=\"0\">\n<picture_list>", 3},
        {"a project damaged in the middle",
         "<?xml version=\"1.0\"?>\n<project version=\"2.0\">\n<gallery index=\"0\">\n<picture_list>\n"
         "<picture path=\"a.jpg\"\n</picture_list>\n</gallery>\n</project>\n",
         6},
        {"a project whose first tag is damaged", "<project version=2.0>\n<gallery index=\"0\"/>\n</project>", 1},
        {"a project cut short in its first tag", "<project", 1},
        {"a project after a declaration, a comment and a document type, cut short",
         "<?xml version=\"1.0\"?>\n<!-- <svg> -->\n<!DOCTYPE project [\n<!ELEMENT svg ANY>\n]>\n<project>\n"
         "<gallery index=\"0\">",
         7},
        {"a project in UTF-16, cut short",
         std::string("\xff\xfe<\0p\0r\0o\0j\0e\0c\0t\0>\0<\0g\0", 24), 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const CString path(Write("notes.gallery", c.bytes));
        CGalleryProject project;
        try
        {
            project.Open(path);
            ADD_FAILURE() << "no exception";
        }
        catch (const CFileException& e)
        {
            EXPECT_EQ(e.GetFileName(), path);
            // A line of 0 marks a file that is no project at all: not XML, or XML whose first
            // element is not project, including text that merely names <project> further on.
            if (c.line == 0)
            {
                EXPECT_EQ(CString(e.GetWhat()), path + L" is not an Orvelstrand project.");
                EXPECT_STREQ(e.GetWhy(), L"It is not an XML project file: Orvelstrand keeps a project in an XML "
                                         L"file whose first element is <project>.");
                EXPECT_STREQ(e.GetTodo(), L"Open a .gallery file made by Orvelstrand, or start a new project.");
            }
            else
            {
                EXPECT_EQ(CString(e.GetWhat()), L"The project " + path + L" is damaged.");
                EXPECT_EQ(CString(e.GetWhy()).Find(CFormattedString(L"The reading stopped at line %d: ", c.line)), 0)
                    << CString(e.GetWhy()).ToUtf8();
                EXPECT_STREQ(e.GetTodo(), L"Restore the project from a copy, or open another project.");
            }
            // Neither kind of message sends the user to support.
            EXPECT_EQ(CGenericException::Describe(e).Find(L"support"), -1) << CGenericException::Describe(e).ToUtf8();
        }
        catch (const CExceptionBase& e)
        {
            ADD_FAILURE() << CGenericException::Describe(e).ToUtf8();
        }
        EXPECT_FALSE(project.IsLoaded());
        // Whatever the bytes, the failed open leaves the file untouched.
        EXPECT_EQ(ReadBytes(path.ToUtf8()), c.bytes) << "the file is left as it was";
    }
}

TEST_F(ProjectFileTest, AFailedSaveLeavesTheOldFile)
{
    // A file name so long that the temporary file beside it cannot be made:
    // the save fails before the old file is touched.
    const std::string name = std::string(242, 'p') + ".gallery";
    // Write creates the old file and returns its path. The 250-character name leaves too little
    // room for the longer name of the temporary file beside it.
    const std::string old = Write(name, "<project>the old content</project>");
    CGalleryProject project;
    // New starts an unnamed project, so its title and deploy folder stay empty until a save
    // succeeds.
    project.New();
    try
    {
        project.Save(CString(old));
        ADD_FAILURE() << "no exception";
    }
    catch (const CComError& e)
    {
        EXPECT_NE(CString(e.GetWhat()).Find(CString(old)), -1) << CGenericException::Describe(e);
        EXPECT_STRNE(e.GetWhy(), L"");
        EXPECT_STRNE(e.GetTodo(), L"");
    }
    EXPECT_EQ(ReadBytes(old), "<project>the old content</project>");
    // The folder must hold only the old file, so no temporary file remains after the failure.
    EXPECT_EQ(testpictures::FileNames(m_folder.Path()), std::vector<std::string>{name}) << "no stray file";
    // Nor does the project take the name of the file it could not write.
    EXPECT_EQ(project.GetTitle(), CString());
    EXPECT_EQ(project.GetDeploySettings().GetFolder(), CString());

    // A successful save replaces the file as a whole, and the project is
    // named after it and deploys beside it, in memory and in the file.
    const CString path = Path("ok.gallery");
    Write("ok.gallery", "old");
    project.Save(path);
    // The saved file starts with an XML declaration, so the old content "old" was replaced as a
    // whole, not added to.
    EXPECT_EQ(ReadBytes(path.ToUtf8()).rfind("<?xml", 0), 0u);
    EXPECT_EQ(project.GetTitle(), CString(L"ok"));
    EXPECT_EQ(project.GetDeploySettings().GetFolder(), Path("ok"));
    EXPECT_NE(ReadBytes(path.ToUtf8()).find("folder=\"" + Path("ok").ToUtf8() + "\""), std::string::npos);
    // Besides the new file, only the long-named old file is present; the successful save also left
    // no temporary file.
    EXPECT_EQ(testpictures::FileNames(m_folder.Path()), (std::vector<std::string>{"ok.gallery", name}));
}

TEST_F(ProjectFileTest, LoadingTracesItsStepsButNoFolderPath)
{
    const CTraceCapture trace(m_store.Folder());
    const CString path = CopyFixture("holiday.gallery");
    CGalleryProject project;
    project.Load(path);
    const CString traced = trace.Text();
    int at = 0;
    // The markers must appear in this order, each searched for from just past the previous one.
    // The two pathAttributeValue lines stand for the fixture's two folders, logged without their
    // paths.
    for (const wchar_t* line :
         {L"\"CGalleryProject::Load start\"\r\n", L"\"LoadTemplates\"\r\n", L"\"LoadStyles\"\r\n",
          L"\"LoadDOMDocument\"\r\n", L"\"Done\"\r\n", L"\"Adding folders\"\r\n", L"pathAttributeValue\r\n",
          L"pathAttributeValue\r\n", L"\"CGalleryProject::Load end\"\r\n"})
    {
        const int found = traced.Find(line, at);
        EXPECT_GE(found, at) << CString(line) << " in " << traced;
        if (found >= 0) at = found + 1;
    }
    // No folder path from the fixture reaches the trace.
    EXPECT_EQ(traced.Find(L"/home/anna"), -1) << traced;
}

// Project files name layouts and styles by the descriptor's path, and older
// ones wrote it lower-cased although the folders on disk are "Styles" and
// "Night.xml": every lookup finds the descriptor in any case, and a save
// writes each key back as it was read.
TEST_F(ProjectFileTest, KeysInAnotherCaseFindTheirDescriptors)
{
    CString night;
    CString paper;
    CString daylight;
    CString mosaic;
    {
        // A throwaway project opened on a path with no file supplies the shipped descriptors' keys
        // by name, so the test follows wherever they are installed.
        CGalleryProject catalogs;
        catalogs.Open(Path("probe.gallery"));
        night = StyleKey(catalogs, L"Night");
        paper = StyleKey(catalogs, L"Paper");
        daylight = StyleKey(catalogs, L"Daylight");
        for (const auto& [key, layout] : catalogs.GetCatalog().GetTemplates())
            if (layout.GetName() == L"Mosaic") mosaic = key;
    }
    ASSERT_FALSE(night.IsEmpty() || paper.IsEmpty() || daylight.IsEmpty() || mosaic.IsEmpty());
    // Lower-cases a copy of the key and returns it as UTF-8 for writing into the file.
    const auto lower = [](CString key) { return key.MakeLower().ToUtf8(); };
    ASSERT_NE(lower(night), night.ToUtf8()) << "the shipped paths must hold capitals for this test";

    const CString path = Path("lower.gallery");
    // Every key in this file is the lower-cased path of a shipped descriptor, as older files wrote
    // them.
    Write("lower.gallery",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project version=\"2.0\" root_gallery_index=\"0\" "
          "current_gallery_index=\"0\">\n<gallery index=\"0\">\n<style template=\"" + lower(mosaic) +
              "\" template_page=\"index.html\" css=\"" + lower(daylight) + "\" />\n"
              "<page_style name=\"index\" style=\"" + lower(night) + "\" />\n"
              "<page_style name=\"picture\" style=\"" + lower(paper) + "\" />\n<picture_list />\n</gallery>\n</project>\n");

    CGalleryProject project;
    project.Open(path);
    const CGallery& root = *project.GetGalleryAt(0);
    // The layout key resolves to the catalog's own spelling, not the one read.
    EXPECT_EQ(root.GetCurrentTemplateKey(), mosaic);
    // Either the index page's style key or the gallery's Daylight key is accepted as the current
    // style key.
    EXPECT_TRUE(root.GetCurrentStyleKey() == night || root.GetCurrentStyleKey() == daylight)
        << root.GetCurrentStyleKey();
    // Page styles keep the spelling read from the file, so a save can write them back unchanged.
    EXPECT_EQ(root.GetPageStyles(),
              (CGallery::PageStyles{{L"index", CString(lower(night))}, {L"picture", CString(lower(paper))}}));
    // Each page's stylesubdir variable holds the descriptor's folder name, so its presence shows
    // the lower-cased key found its descriptor.
    for (const auto& [pageBase, folder] : {std::pair{L"index", L"Night"}, {L"picture", L"Paper"}})
    {
        CVariant subfolder;
        EXPECT_TRUE(root.GetPageVariable(pageBase, 0, L"stylesubdir", subfolder));
        EXPECT_EQ(subfolder, CVariant(folder)) << CString(pageBase);
    }
    CPathList folders;
    root.GetStyleFolders(folders);
    // The style folders gathered for the gallery include each page style's descriptor folder,
    // reached through the catalog's own keys.
    for (const CString& key : {night, paper})
        EXPECT_NE(folders.Find(project.GetCatalog().GetStyles().at(key).GetFolderPath()), folders.end()) << key;

    project.Save(path);
    const std::string saved = ReadBytes(path.ToUtf8());
    // The save writes every key lower-cased, as it was read, and a second round trip repeats the
    // same bytes.
    for (const CString& key : {mosaic, daylight, night, paper})
        EXPECT_NE(saved.find('"' + lower(key) + '"'), std::string::npos) << saved;
    CGalleryProject again;
    again.Open(path);
    again.Save(path);
    EXPECT_EQ(ReadBytes(path.ToUtf8()), saved);
}

// Two descriptors whose paths differ only in case are two entries, and the
// exact spelling chooses between them.
TEST(GalleryCatalogKeys, ExactSpellingIsPreferred)
{
    // Two keys differ only in case, and a third stands apart.
    std::map<CString, int> catalog{{L"/a/Styles/Night.xml", 1}, {L"/a/styles/night.xml", 2}, {L"/b/x.xml", 3}};
    EXPECT_EQ(FindCatalogKey(catalog, L"/a/styles/night.xml")->second, 2);
    EXPECT_EQ(FindCatalogKey(catalog, L"/a/Styles/Night.xml")->second, 1);
    // With no exact match, the case-insensitive search returns the first matching key in the map's
    // order, which the expectation shows to be the capitalised one.
    EXPECT_EQ(FindCatalogKey(catalog, L"/A/STYLES/NIGHT.XML")->second, 1) << "the first in key order";
    // The match ignores case in every part of the path, the folder as well as the extension.
    EXPECT_EQ(FindCatalogKey(catalog, L"/B/X.xml")->second, 3);
    EXPECT_EQ(FindCatalogKey(catalog, L"/c/x.xml"), catalog.end());
}

// Covers are kept in the user's cache folder (here a scratch one) under
// names that say what they are made of. Loading a project makes each
// gallery's cover once, sub-galleries' first (a parent made before its
// sub-gallery's cover would be made again, reading its pictures again); a
// later load, as after a restart, finds every cover without reading a
// picture.
TEST_F(ProjectFileTest, CoversAreMadeOnceAndFoundAgainInTheCache)
{
    // Points the per-user cache into the scratch folder, so covers land under the covers folder
    // built below.
    m_store.Environment().Set("XDG_CACHE_HOME", (m_folder / "cache").c_str());
    const std::string covers = m_folder / "cache/orvelstrand/covers";
    std::map<int, CString> made;
    {
        CGalleryProject project;
        project.New();
        // Three pictures and then a sub-gallery: the sub-gallery is the
        // fourth place of its parent's cover. Gallery 2 lies below 1.
        for (int i = 0; i < 3; ++i) project.GetGallery(0)->AddPicture(MakePicture("root/" + std::to_string(i) + ".jpg"));
        project.AddSubGallery(0);
        for (int i = 0; i < 3; ++i)
            project.GetGallery(1)->AddPicture(MakePicture("one/" + std::to_string(i) + ".png", {40, 200, 40}));
        project.AddSubGallery(1);
        for (int i = 0; i < 2; ++i)
            project.GetGallery(2)->AddPicture(MakePicture("two/" + std::to_string(i) + ".jpg", {40, 40, 200}));
        ASSERT_EQ(SubGalleries(*project.GetGallery(0)), std::vector<int>{1});
        ASSERT_EQ(SubGalleries(*project.GetGallery(1)), std::vector<int>{2});
        // Saved as trip.orv; the covers made while building are removed next, so the first load
        // must make every cover itself.
        project.Save(Path("trip.orv"));
    }
    std::filesystem::remove_all(covers);

    // Lists the cover folder's files by their full paths.
    const auto coverFiles = [&] {
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(covers)) files.insert(entry.path().string());
        return files;
    };
    {
        CGalleryProject project;
        project.Load(Path("trip.orv"));
        std::set<std::string> expected;
        for (int index : {0, 1, 2})
        {
            made[index] = project.GetGallery(index)->GetThumbnailPath();
            expected.insert(made[index].ToUtf8());
        }
        // Exactly the three cover files exist, each the one its gallery names, with no extra file
        // left by making a cover twice.
        EXPECT_EQ(coverFiles(), expected) << "one cover a gallery, nothing made on the way";
        // The cover folder is readable, writable and searchable by its owner alone.
        EXPECT_EQ(std::filesystem::status(covers).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
    }

    // Every picture is now bytes that decode to nothing, of the same size and
    // time: a cover made again would fail; the covers come from the cache.
    for (const char* folder : {"root", "one", "two"})
        for (const auto& entry : std::filesystem::directory_iterator(m_folder / folder))
        {
            // Each picture is overwritten with x bytes of the same size, and its modification time
            // is restored. Only decoding the picture would notice the change.
            const auto written = entry.last_write_time();
            const std::string junk(entry.file_size(), 'x');
            Write(std::filesystem::relative(entry.path(), m_folder.Path()).string(), junk);
            std::filesystem::last_write_time(entry.path(), written);
        }
    {
        CGalleryProject project;
        // Loading must not throw, although any cover made again would have to decode the junk
        // pictures.
        ASSERT_NO_THROW(project.Load(Path("trip.orv")));
        for (int index : {0, 1, 2}) EXPECT_EQ(project.GetGallery(index)->GetThumbnailPath(), made[index]);
    }
    // Reloading added no cover files.
    EXPECT_EQ(coverFiles().size(), 3u);
}

// Beyond its size the cache lets go of the covers used longest ago.
TEST_F(ProjectFileTest, TheCoverCacheDropsTheLeastRecentlyUsedCovers)
{
    m_store.Environment().Set("XDG_CACHE_HOME", (m_folder / "cache").c_str());
    // The folder path ends with a separator, so file names are appended to it directly.
    const std::string covers = GetCoverCacheFolder().ToUtf8();
    for (int i = 0; i < 6; ++i)
    {
        const std::string path = covers + "c" + std::to_string(i) + ".png";
        Write(std::filesystem::relative(path, m_folder.Path()).string(), std::string(1000, 'x'));
        // c0 was used last, c5 longest ago; c5 was made last.
        const struct timespec times[2] = {{1700000000 - 3600 * i, 0}, {1700000000 + 3600 * i, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // Six files of 1000 bytes and a limit of 3500: the three most recently used make 3000 bytes
    // and a fourth would make 4000, so c0 to c2 stay. The choice follows access time, since c5 has
    // the newest modification time yet goes.
    PruneCoverCache(3500);
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(covers)) left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"c0.png", "c1.png", "c2.png"}));
}

// The cache is held to its size when a project is opened, and the project
// (or another copy of the program) may hold newer files than the covers the
// project names, or more than the size in covers alone: every cover the open
// project names stays; the newer files go.
TEST_F(ProjectFileTest, TheOpenProjectsCoversOutliveNewerFilesPastTheCacheSize)
{
    m_store.Environment().Set("XDG_CACHE_HOME", (m_folder / "cache").c_str());
    {
        CGalleryProject project;
        project.New();
        for (int i = 0; i < 2; ++i) project.GetGallery(0)->AddPicture(MakePicture("root/" + std::to_string(i) + ".jpg"));
        project.AddSubGallery(0);
        project.GetGallery(1)->AddPicture(MakePicture("one/0.png", {40, 200, 40}));
        project.Save(Path("trip.orv"));
    }
    const std::string covers = GetCoverCacheFolder().ToUtf8();
    // The preview folder is made next to the covers, so the newer files fill both caches.
    const std::string previews = MakePrivatePreviewCacheFolder().ToUtf8();
    std::vector<std::string> newer;
    for (int i = 0; i < 4; ++i)
    {
        newer.push_back(covers + "newer" + std::to_string(i) + ".png");
        newer.push_back(previews + "Other_1c_imgs/newer" + std::to_string(i) + ".jpg");
    }
    for (const std::string& path : newer)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Write(std::filesystem::relative(path, m_folder.Path()).string(), std::string(1000, 'x'));
        // Used an hour after anything the project opens.
        const struct timespec times[2] = {{std::time(nullptr) + 3600, 0}, {0, UTIME_OMIT}};
        // UTIME_OMIT leaves each file's modification time as the write set it; only the access
        // time moves an hour ahead.
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    CGalleryProject project;
    // Both cache sizes are set to 1 before the load, so the load finds both caches over their
    // size.
    project.SetCacheSizes(1, 1);
    project.Load(Path("trip.orv"));
    for (int index : {0, 1})
        EXPECT_TRUE(FileExists(project.GetGallery(index)->GetThumbnailPath())) << "the cover of " << index;
    // Every newer file goes, although each was used after anything the project opens.
    for (const std::string& path : newer) EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

// The previews are held to a size as the covers are: every edit of a
// picture gives it previews of a new name, and the old ones go once the
// cache is full, those used longest ago first, in every picture folder of
// the cache. The covers have their own size, and a file still being written
// stays.
TEST_F(ProjectFileTest, ThePreviewCacheDropsTheLeastRecentlyUsedPreviews)
{
    m_store.Environment().Set("XDG_CACHE_HOME", (m_folder / "cache").c_str());
    const std::string cache = MakePrivatePreviewCacheFolder().ToUtf8();
    const std::string cover = GetCoverCacheFolder().ToUtf8() + "old-cover.png";
    // Writes a 1000-byte file, then sets its access time to used and its modification time to a
    // fixed value.
    const auto place = [&](const std::string& path, std::time_t used) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Write(std::filesystem::relative(path, m_folder.Path()).string(), std::string(1000, 'x'));
        const struct timespec times[2] = {{used, 0}, {1700000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    // p0 was used last, p5 longest ago; the cover and the file being
    // written were used before any of them.
    for (int i = 0; i < 6; ++i)
        place(cache + (i % 2 ? "Trip_1a_imgs/" : "Home_2b_imgs/") + "p" + std::to_string(i) + ".jpg",
              1700000000 - 3600 * i);
    place(cover, 1600000000);
    // A name ending in .tmp stands for a preview still being written.
    const std::string writing = cache + "Trip_1a_imgs/p9.jpg.5f3a.tmp";
    place(writing, 1600000000);
    // Only the writing file's modification time becomes now; its early access time stays.
    struct timespec now[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    ASSERT_EQ(utimensat(AT_FDCWD, writing.c_str(), now, 0), 0);

    // Limit 3500. p0 to p5 alternate between two picture folders, and the three most recently
    // used, p0, p1 and p2, keep 3000 bytes. p3 to p5 go whichever folder holds them, while the
    // cover and the file being written stay, though they were used earliest.
    PrunePreviewCache(3500);
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(cache))
        if (entry.is_regular_file()) left.insert(std::filesystem::relative(entry.path(), cache).string());
    // covers/old-cover.png shows up in this listing, so the cover folder lies within the preview
    // cache's tree. Preview pruning still leaves it to the covers' own size.
    EXPECT_EQ(left, (std::set<std::string>{"Home_2b_imgs/p0.jpg", "Trip_1a_imgs/p1.jpg", "Home_2b_imgs/p2.jpg",
                                           "Trip_1a_imgs/p9.jpg.5f3a.tmp", "covers/old-cover.png"}));
}
