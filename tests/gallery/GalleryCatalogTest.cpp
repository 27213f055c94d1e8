/*
 * Tests the gallery's template and style descriptors and the catalog that collects them. The
 * fixture builds a scratch project folder with Templates and Styles subfolders.
 * CGalleryTemplate::Parse and the CGalleryStyle constructor read a descriptor file into a name, a
 * group, a folder path and page records. The catalog enumerates descriptor files, keys each parsed
 * descriptor by its full path, and answers lookups by exact, case-blind or fallback key. Other
 * tests cover refused descriptors, parsing a page into a section tree, refusing page files reached
 * through links that lead outside the layout's folder, and FindCatalogEntry's choice by file name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/ComError.h"
#include "core/Exceptions.h"
#include "gallery/GalleryCatalog.h"
#include "support/ScratchFolder.h"
#include "templates/TemplateSection.h"

namespace {

// A project folder with its "Templates" and "Styles" folders, made at test
// time; the project file itself need not exist.
class CCatalogFixture
{
public:
    // Both descriptor folders are created up front. The helpers write into them by relative path
    // and return the full path they wrote.
    CCatalogFixture()
    {
        std::filesystem::create_directories(m_folder / "Templates");
        std::filesystem::create_directories(m_folder / "Styles");
    }

    std::string Template(const std::string& name, const std::string& xml) const
    {
        return m_folder.Write("Templates/" + name, xml);
    }
    std::string Style(const std::string& name, const std::string& xml) const
    {
        return m_folder.Write("Styles/" + name, xml);
    }
    std::string Write(const std::string& name, const std::string& bytes) const { return m_folder.Write(name, bytes); }
    // Only the path is used: catalog loading looks for the Templates and Styles folders beside it.
    CString ProjectFile() const { return CString(m_folder / "trip.gallery"); }
    CString Path(const std::string& name) const { return CString(m_folder / name); }

private:
    CScratchFolder m_folder;
};

} // namespace

TEST(GalleryCatalogTest, TemplateDescriptor)
{
    const CCatalogFixture fixture;
    const std::string path = fixture.Template("album.xml", R"(<?xml version="1.0"?>
<template name="Album" folder="album" group="light">
  <page file="index.html" multipage="1"/>
  <page file=""/>
  <page/>
  <pages><group><page file="picture.html" add_order="FRONT"/></group></pages>
  <page file="sub/about.html" add_order="first" multipage="0"/>
  <other file="ignored.html"/>
</template>)");
    CGalleryTemplate layout;
    layout.Parse(CString(path));
    EXPECT_EQ(layout.GetName(), CString(L"Album"));
    EXPECT_EQ(layout.GetGroup(), CString(L"light"));
    // The template's folder path ends in a separator, unlike the style path in StyleDescriptor.
    EXPECT_EQ(layout.GetFolderPath(), fixture.Path("Templates/album/"));

    // Pages with an empty or absent file attribute and the non-page element are dropped, while a
    // page nested in pages/group counts, leaving three pages in document order.
    const auto& pages = layout.GetPages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].GetFile(), CString(L"index.html"));
    EXPECT_TRUE(pages[0].IsMultipage());
    // Only the FRONT value marks a page as added to the front; 'first' leaves the flag off, and a
    // page without multipage reads as not multipage.
    EXPECT_FALSE(pages[0].IsAddToFront());
    EXPECT_EQ(pages[0].GetPicturesPerPage(), 0);
    EXPECT_EQ(pages[1].GetFile(), CString(L"picture.html"));
    EXPECT_FALSE(pages[1].IsMultipage());
    EXPECT_TRUE(pages[1].IsAddToFront());
    EXPECT_EQ(pages[2].GetFile(), CString(L"sub/about.html"));
    EXPECT_FALSE(pages[2].IsAddToFront());

    // Lookups by kind, exact, with the first page as the fall-back.
    EXPECT_EQ(layout.FindPage(L"picture.html").GetFile(), CString(L"picture.html"));
    EXPECT_EQ(layout.FindPage(L"missing.html").GetFile(), CString(L"index.html"));
    // 'PICTURE.HTML' misses picture.html and so falls back to index.html, and HasPage likewise
    // rejects 'Picture.html'.
    EXPECT_EQ(layout.FindPage(L"PICTURE.HTML").GetFile(), CString(L"index.html"));
    EXPECT_TRUE(layout.HasPage(L"picture.html"));
    EXPECT_FALSE(layout.HasPage(L"Picture.html"));
    // A page path joins the template's folder path and the page's file.
    EXPECT_EQ(layout.GetPagePath(L"picture.html"), fixture.Path("Templates/album/picture.html"));

    // The gallery caches the slot count in the page record.
    layout.FindPage(L"index.html").SetPicturesPerPage(12);
    // FindPage returns the stored record itself, so the value set through it shows up in GetPages.
    EXPECT_EQ(layout.GetPages()[0].GetPicturesPerPage(), 12);

    // A copy is a separate template.
    CGalleryTemplate copy = layout;
    copy.FindPage(L"index.html").SetPicturesPerPage(4);
    // The copy owns its page records: setting 4 there leaves 12 in the original.
    EXPECT_EQ(layout.FindPage(L"index.html").GetPicturesPerPage(), 12);
    EXPECT_EQ(copy.GetName(), CString(L"Album"));
}

TEST(GalleryCatalogTest, TemplateWithoutFolderOrPages)
{
    const CCatalogFixture fixture;
    CGalleryTemplate bare;
    bare.Parse(CString(fixture.Template("bare.xml", R"(<template name="Bare"><page file="index.html"/></template>)")));
    // Without a folder attribute the folder path is empty, and page paths resolve in the
    // descriptor's own folder. Asking for the absent picture.html falls back to the first page, so
    // the path ends in index.html.
    EXPECT_EQ(bare.GetFolderPath(), CString());
    EXPECT_EQ(bare.GetPagePath(L"picture.html"), fixture.Path("Templates/index.html"))
        << "beside its descriptor, never in the current folder";

    CGalleryTemplate empty;
    empty.Parse(CString(fixture.Template("empty.xml", R"(<template name="Empty"/>)")));
    EXPECT_FALSE(empty.HasPage(L"index.html"));
    // The template error is caught first, so an error of that kind fails the test instead of
    // reaching the generic handler.
    try
    {
        empty.FindPage(L"index.html");
        FAIL() << "no exception";
    }
    catch (const CTemplateParsingException&)
    {
        FAIL() << "not a template error";
    }
    catch (const CGenericException& e)
    {
        // A template with no pages has nothing to fall back to, so FindPage throws this generic
        // error, and all three texts are compared exactly.
        EXPECT_STREQ(e.GetWhat(), L"Could not access template.");
        EXPECT_STREQ(e.GetWhy(), L"Required template kind index.html was not find.");
        EXPECT_STREQ(e.GetTodo(), L"Please contact template developer.");
    }
}

TEST(GalleryCatalogTest, StyleDescriptor)
{
    const CCatalogFixture fixture;
    const std::string path =
        fixture.Style("blue.xml", R"(<style css="blue.css" name="Blue" folder="blue" group="light" default="1"/>)");
    // The style reads its descriptor inside its constructor.
    const CGalleryStyle blue{CString(path)};
    EXPECT_EQ(blue.GetCss(), CString(L"blue.css"));
    EXPECT_EQ(blue.GetName(), CString(L"Blue"));
    EXPECT_EQ(blue.GetFolder(), CString(L"blue"));
    // The style's folder path is Styles plus the folder with no trailing separator; with no folder
    // it is 'Styles/'.
    EXPECT_EQ(blue.GetFolderPath(), fixture.Path("Styles/blue"));
    EXPECT_EQ(blue.GetGroup(), CString(L"light"));
    EXPECT_TRUE(blue.IsDefault());

    const CGalleryStyle plain{CString(fixture.Style("plain.xml", R"(<style name="Plain"/>)"))};
    EXPECT_EQ(plain.GetFolderPath(), fixture.Path("Styles/"));
    EXPECT_EQ(plain.GetCss(), CString());
    EXPECT_FALSE(plain.IsDefault());
}

// Descriptors that are refused, with the why text of the error.
TEST(GalleryCatalogTest, BadDescriptors)
{
    const CCatalogFixture fixture;
    struct Case
    {
        const char* name;
        bool style;
        std::string xml;
        std::wstring why; // the error's why text, with %F for the descriptor path
    };
    // The root must be named for the kind of descriptor. Every folder and page file must be
    // relative and must not lead above the descriptor's folder through '..' components:
    // 'a/../../x' goes into a, back to the start, then one level above it.
    const Case cases[] = {
        {"template root missing", false, R"(<layout name="x"/>)", L"Could not find template element 'template'."},
        {"style root missing", true, R"(<template name="x"/>)", L"Could not find template element 'style'."},
        {"absolute template folder", false, R"(<template folder="/home"/>)",
         L"The path '/home' in %F must be relative and must not climb out with '..'."},
        {"template folder climbing out", false, R"(<template folder="a/../../x"/>)",
         L"The path 'a/../../x' in %F must be relative and must not climb out with '..'."},
        {"page file climbing out", false, R"(<template folder="a"><page file="../../../.ssh/id_rsa"/></template>)",
         L"The path '../../../.ssh/id_rsa' in %F must be relative and must not climb out with '..'."},
        {"absolute page file", false, R"(<template><page file="/etc/passwd"/></template>)",
         L"The path '/etc/passwd' in %F must be relative and must not climb out with '..'."},
        {"absolute style folder", true, R"(<style folder="/"/>)",
         L"The path '/' in %F must be relative and must not climb out with '..'."},
        {"style folder climbing out", true, R"(<style folder=".."/>)",
         L"The path '..' in %F must be relative and must not climb out with '..'."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case rewrites bad.xml in its kind's folder, so the path put in for %F differs
        // between the style cases and the template cases.
        const CString path(c.style ? fixture.Style("bad.xml", c.xml) : fixture.Template("bad.xml", c.xml));
        std::wstring why = c.why;
        // Only the first %F is replaced; each expected text holds at most one.
        if (const auto at = why.find(L"%F"); at != std::wstring::npos) why.replace(at, 2, path.str());
        try
        {
            // The style is built and thrown away only for the exception its constructor may raise.
            if (c.style)
                CGalleryStyle{path};
            else
                CGalleryTemplate().Parse(path);
            ADD_FAILURE() << "no exception";
        }
        catch (const CTemplateParsingException& e)
        {
            EXPECT_STREQ(e.GetWhat(), L"Template parsing error occured.");
            EXPECT_EQ(std::wstring(e.GetWhy()), why);
            EXPECT_STREQ(e.GetTodo(), L"Please contact template developer.");
        }
    }

    // Names that merely contain two dots stay inside.
    CGalleryTemplate inside;
    // 'a..b' and '..y.html' hold two dots inside a name rather than as a whole component, so they
    // are accepted and joined as written.
    inside.Parse(CString(fixture.Template("dots.xml", R"(<template folder="a..b"><page file="x/..y.html"/></template>)")));
    EXPECT_EQ(inside.GetPagePath(L"x/..y.html"), fixture.Path("Templates/a..b/x/..y.html"));

    // A number that is not one, and XML that is not well-formed, fail with
    // the XML helpers' errors.
    EXPECT_THROW(CGalleryTemplate().Parse(CString(fixture.Template("bad.xml", R"(<template><page file="a" multipage="yes"/></template>)"))),
                 CComError);
    EXPECT_THROW(CGalleryStyle{CString(fixture.Style("bad.xml", R"(<style default="x"/>)"))}, CComError);
    EXPECT_THROW(CGalleryTemplate().Parse(CString(fixture.Template("bad.xml", "<template"))), CUnexpectedException);
}

TEST(GalleryCatalogTest, DiscoveryAndLookups)
{
    const CCatalogFixture fixture;
    // The three descriptors differ only by case or by name; notes.txt has another extension and
    // folder.xml is a directory, so neither may be listed.
    fixture.Template("b.xml", R"(<template name="B"><page file="index.html"/></template>)");
    fixture.Template("a.XML", R"(<template name="A"><page file="index.html"/></template>)");
    fixture.Template("A.xml", R"(<template name="A upper"><page file="index.html"/></template>)");
    fixture.Template("notes.txt", "not a descriptor");
    std::filesystem::create_directories(fixture.Path("Templates/folder.xml").ToUtf8());
    fixture.Style("blue.xml", R"(<style name="Blue" folder="blue"/>)");

    CGalleryCatalog catalog;
    std::vector<CString> found;
    // A callback comes once per regular file whose extension is .xml in any case. The order of
    // calls is not checked, so the paths are compared as a set.
    CGalleryCatalog::EnumerateXmlFiles(fixture.Path("Templates"), [&](const CString& path) { found.push_back(path); });
    const std::set<CString> xmlFiles(found.begin(), found.end());
    EXPECT_EQ(xmlFiles, (std::set<CString>{fixture.Path("Templates/A.xml"), fixture.Path("Templates/a.XML"),
                                           fixture.Path("Templates/b.xml")}));
    // A folder that does not exist gives no callbacks and no exception.
    CGalleryCatalog::EnumerateXmlFiles(fixture.Path("Nowhere"), [&](const CString&) { ADD_FAILURE(); });

    catalog.LoadTemplates(fixture.ProjectFile());
    catalog.LoadStyles(fixture.ProjectFile());
    const auto& templates = catalog.GetTemplates();
    // The project's descriptors, under their exact full paths, in path order;
    // the program's own ones follow under their own paths.
    ASSERT_GE(templates.size(), 3u);
    EXPECT_EQ(templates.at(fixture.Path("Templates/A.xml")).GetName(), CString(L"A upper"));
    EXPECT_EQ(templates.at(fixture.Path("Templates/a.XML")).GetName(), CString(L"A"));
    EXPECT_EQ(templates.at(fixture.Path("Templates/b.xml")).GetName(), CString(L"B"));
    EXPECT_EQ(catalog.GetStyles().at(fixture.Path("Styles/blue.xml")).GetName(), CString(L"Blue"));
    CGalleryCatalog program;
    program.LoadProgramTemplates();
    EXPECT_FALSE(program.GetTemplates().empty());
    // A second catalog holding only the program's templates gives the count to add, and each of
    // its keys must also appear in the project catalog.
    EXPECT_EQ(templates.size(), 3 + program.GetTemplates().size());
    for (const auto& entry : program.GetTemplates()) EXPECT_EQ(templates.count(entry.first), 1u) << entry.first;

    // Exact key, else the first key equal ignoring case, else the smallest
    // key.
    EXPECT_EQ(catalog.GetTemplate(fixture.Path("Templates/b.xml")).GetName(), CString(L"B"));
    EXPECT_EQ(catalog.GetTemplate(fixture.Path("Templates/B.XML")).GetName(), CString(L"B"));
    EXPECT_EQ(catalog.GetTemplate(fixture.Path("Templates/a.XML")).GetName(), CString(L"A"));
    EXPECT_EQ(catalog.GetTemplate(fixture.Path("Templates/A.xml")).GetName(), CString(L"A upper"));
    // 'a.xml' has no exact key. Ignoring case it equals both A.xml and a.XML, and A.xml sorts
    // first because 'A' comes before 'a', so 'A upper' answers.
    EXPECT_EQ(catalog.GetTemplate(fixture.Path("Templates/a.xml")).GetName(), CString(L"A upper"));
    // A key that matches nothing, and the empty key, both return the very entry at the start of
    // the map, checked by address.
    EXPECT_EQ(&catalog.GetTemplate(fixture.Path("Templates/c.xml")), &templates.begin()->second);
    EXPECT_EQ(&catalog.GetTemplate(L""), &templates.begin()->second);

    // A descriptor already in the catalog is not read again.
    fixture.Template("b.xml", "<broken");
    // A path that is already present is skipped, so the broken file now on disk is never parsed; a
    // new path with no file behind it throws instead.
    catalog.AddTemplate(fixture.Path("Templates/b.xml"));
    EXPECT_EQ(catalog.GetTemplate(fixture.Path("Templates/b.xml")).GetName(), CString(L"B"));
    EXPECT_THROW(catalog.AddTemplate(fixture.Path("Templates/c.xml")), CUnexpectedException);
}

TEST(GalleryCatalogTest, EmptyCatalog)
{
    CGalleryCatalog catalog;
    try
    {
        catalog.GetTemplate(L"/p/Templates/a.xml");
        FAIL() << "no exception";
    }
    catch (const CUnexpectedException& e)
    {
        // With no entries there is nothing to fall back to, so the lookup fails and its why text
        // carries the key.
        EXPECT_STREQ(e.GetWhy(), L"Template could not be found /p/Templates/a.xml");
    }
}

TEST(GalleryCatalogTest, ParsePage)
{
    const CCatalogFixture fixture;
    std::filesystem::create_directories(fixture.Path("Templates/album").ToUtf8());
    // index.html holds one expression, broken.html opens '<%' without closing it, and gone.html is
    // listed in the descriptor but never written.
    fixture.Write("Templates/album/index.html", "<p><%=page.title%></p>");
    fixture.Write("Templates/album/broken.html", "ab<%if x");
    CGalleryTemplate layout;
    layout.Parse(CString(fixture.Template(
        "album.xml",
        R"(<template folder="album"><page file="index.html"/><page file="broken.html"/><page file="gone.html"/></template>)")));

    CCompoundTemplateSection root;
    layout.ParsePage(L"index.html", root);
    std::string tree;
    root.Dump(tree);
    // The dump writes nested lists, with literal text in quotes and an expression's body after its
    // kind.
    EXPECT_EQ(tree, R"((compound "<p>" (variable "=page.title") "</p>"))");

    // The parser's error passes through with its span.
    CCompoundTemplateSection broken;
    try
    {
        layout.ParsePage(L"broken.html", broken);
        FAIL() << "no exception";
    }
    catch (const CTemplateParsingException& e)
    {
        EXPECT_STREQ(e.GetWhy(), L"Could not find element closing bracket '%>'.");
        // The span comes unchanged from the page parser, with -1 as its end.
        EXPECT_EQ(e.GetErrorBegin(), 7);
        EXPECT_EQ(e.GetErrorEnd(), -1);
    }

    CCompoundTemplateSection gone;
    const CString gonePath = fixture.Path("Templates/album/gone.html");
    try
    {
        layout.ParsePage(L"gone.html", gone);
        FAIL() << "no exception";
    }
    catch (const CFileException& e)
    {
        // A listed page whose file does not exist gives a file error that names the full page
        // path.
        EXPECT_EQ(e.GetFileName(), gonePath);
        EXPECT_EQ(CString(e.GetWhat()), L"Could not open file " + gonePath + L".");
        EXPECT_STREQ(e.GetWhy(), L"Probably the file does not exist.");
        EXPECT_STREQ(e.GetTodo(), L"Please inform your gallery template developer.");
    }
}

TEST(GalleryCatalogTest, PageFilesComeOnlyFromTheLayoutsOwnFolder)
{
    namespace fs = std::filesystem;
    // A layout that came with a project: its page files and its folder are
    // links to the user's files.
    CScratchFolder home;
    // Outside the layout are a file and a folder in another scratch folder. Inside are real.html,
    // index.html linking to the outside file, alias.html linking to real.html, and parts/up.html
    // linking one level up to real.html; Templates/linked is a directory link to the outside
    // folder.
    home.Write("id_rsa", "secret key");
    fs::create_directories(home / "folder");
    home.Write("folder/index.html", "secret page");
    const CCatalogFixture fixture;
    const std::string layoutFolder = fixture.Path("Templates/evil").ToUtf8();
    fs::create_directories(layoutFolder + "/parts");
    fixture.Write("Templates/evil/real.html", "<p>own page</p>");
    fs::create_symlink(home / "id_rsa", layoutFolder + "/index.html");
    fs::create_symlink("real.html", layoutFolder + "/alias.html");
    fs::create_symlink("../real.html", layoutFolder + "/parts/up.html");
    fs::create_directory_symlink(home / "folder", fixture.Path("Templates/linked").ToUtf8());
    CGalleryTemplate evil;
    evil.Parse(CString(fixture.Template("evil.xml", R"(<template folder="evil"><page file="index.html"/>
        <page file="alias.html"/><page file="parts/up.html"/></template>)")));
    CGalleryTemplate linked;
    linked.Parse(CString(fixture.Template("linked.xml", R"(<template folder="linked"><page file="index.html"/></template>)")));

    // A page link that leads out, and a layout folder that is itself a link leading out, must both
    // fail as if the page file did not exist and leave root without the outside files' text.
    for (const auto& [layout, page] : {std::pair{&evil, L"index.html"}, {&linked, L"index.html"}})
    {
        CCompoundTemplateSection root;
        try
        {
            layout->ParsePage(page, root);
            FAIL() << "no exception";
        }
        catch (const CFileException& e)
        {
            EXPECT_EQ(e.GetFileName(), layout->GetPagePath(page)) << "counts as a missing file";
            EXPECT_STREQ(e.GetWhy(), L"Probably the file does not exist.");
        }
        std::string tree;
        root.Dump(tree);
        // The dumped tree is searched for the word that both outside files contain.
        EXPECT_EQ(tree.find("secret"), std::string::npos) << tree;
    }
    // Links that stay inside the layout's folder are its files.
    for (const wchar_t* page : {L"alias.html", L"parts/up.html"})
    {
        CCompoundTemplateSection root;
        evil.ParsePage(page, root);
        std::string tree;
        root.Dump(tree);
        EXPECT_EQ(tree, R"((compound "<p>own page</p>"))") << CString(page).ToUtf8();
    }
}

// Which descriptor answers, by its file name alone, a key whose file is not
// there (a project from another place or machine): the one in the folder
// beside the project before the program's, the program's before any other
// folder's, however their paths sort; within one folder the exact spelling
// before another case. A key written on Windows is named after its last
// "\". A key in the folder beside the project is answered by name too: what
// answers only stands in for it while its folder is away.
TEST(GalleryCatalogTest, AKeyWhoseFileIsNotThereIsAnsweredByTheBestOfItsFileName)
{
    // Only the catalog's keys matter, so every value is 0. In the Windows case the key's file name
    // is 'Night.xml', so the program's Night.xml answers rather than Daylight.xml, and in the
    // capitals case 'NIGHT.XML' still finds Night.xml.
    const struct
    {
        const char* what;
        std::vector<CString> keys;
        CDescriptorFolders folders; // beside the project, the program's
        CString key;
        CString answer; // empty: none
    } cases[] = {
        {"the project's folder sorts after the program's",
         {L"/a/prog/Templates/Mosaic.xml", L"/z/proj/Templates/Mosaic.xml"},
         {L"/z/proj/Templates", L"/a/prog/Templates"},
         L"/gone/Templates/Mosaic.xml",
         L"/z/proj/Templates/Mosaic.xml"},
        {"the project's folder sorts before the program's",
         {L"/a/proj/Templates/Mosaic.xml", L"/z/prog/Templates/Mosaic.xml"},
         {L"/a/proj/Templates", L"/z/prog/Templates"},
         L"/gone/Templates/Mosaic.xml",
         L"/a/proj/Templates/Mosaic.xml"},
        {"another folder sorts before the program's",
         {L"/a/other/Styles/Night.xml", L"/z/prog/Styles/Night.xml"},
         {L"/m/proj/Styles", L"/z/prog/Styles"},
         L"/usr/share/old/Styles/Night.xml",
         L"/z/prog/Styles/Night.xml"},
        {"the project's own in another case before the program's",
         {L"/a/prog/Styles/Night.xml", L"/z/proj/Styles/night.xml"},
         {L"/z/proj/Styles", L"/a/prog/Styles"},
         L"/gone/Styles/Night.xml",
         L"/z/proj/Styles/night.xml"},
        {"a key written on Windows",
         {L"/a/prog/Styles/Daylight.xml", L"/a/prog/Styles/Night.xml"},
         {L"/m/proj/Styles", L"/a/prog/Styles"},
         L"C:\\Program Files\\Orvelstrand\\Styles\\Night.xml",
         L"/a/prog/Styles/Night.xml"},
        {"a key written on Windows, in capitals",
         {L"/a/prog/Styles/Night.xml"},
         {L"/m/proj/Styles", L"/a/prog/Styles"},
         L"C:\\PROGRAM FILES\\ORVELSTRAND\\STYLES\\NIGHT.XML",
         L"/a/prog/Styles/Night.xml"},
        {"a key in the folder beside the project, away: the program's stands in",
         {L"/a/prog/Templates/Mosaic.xml"},
         {L"/m/proj/Templates", L"/a/prog/Templates"},
         L"/m/proj/Templates/Mosaic.xml",
         L"/a/prog/Templates/Mosaic.xml"},
        {"a key of no file name there",
         {L"/a/prog/Templates/Mosaic.xml"},
         {L"/m/proj/Templates", L"/a/prog/Templates"},
         L"/m/proj/Templates/Custom.xml",
         L""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::map<CString, int> catalog;
        for (const CString& key : c.keys) catalog.emplace(key, 0);
        // The result is an iterator into the given map, or end when no entry's file name fits,
        // which the check turns into an empty path.
        const auto found = FindCatalogEntry(catalog, c.key, c.folders);
        EXPECT_EQ(found == catalog.end() ? CString() : found->first, c.answer);
    }
}
