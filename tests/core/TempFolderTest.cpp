/*
 * Tests for the temporary working folders. The base is chosen from XDG_RUNTIME_DIR and TMPDIR.
 * Each CTempFolder makes a new mode-0700 folder named with the zlq_tmp_ prefix, and its
 * destruction removes the folder with all its contents. A process-wide removal takes every live
 * folder at once. A base that cannot hold a folder raises an exception that names the folder, the
 * cause and a remedy. Resources and files are extracted or copied into a folder. Most tests point
 * TMPDIR at a scratch folder through CScopedTempBase, so folders are made there.
 */
#include "BuildPaths.h"
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/FormattedString.h"
#include "core/Resources.h"
#include "core/TempFolder.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// Points the temporary base at a scratch folder for one test.
class CScopedTempBase
{
public:
    // XDG_RUNTIME_DIR is cleared because it is chosen over TMPDIR, as the first case of
    // BaseFollowsTheEnvironment shows; left set, it would move the base away from the scratch
    // folder.
    explicit CScopedTempBase(const std::string& base)
    {
        m_environment.Set("XDG_RUNTIME_DIR", nullptr);
        m_environment.Set("TMPDIR", base.c_str());
    }

private:
    CScopedEnvironment m_environment;
};

// Compared with the first eight bytes of an extracted or embedded PNG resource.
const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

} // namespace

TEST(TempFolderTest, BaseFollowsTheEnvironment)
{
    struct Case
    {
        const char* runtime;
        const char* tmp;
        const wchar_t* base;
    };
    // Only absolute values count: relative or empty ones are passed over, falling back to /tmp/. A
    // missing trailing slash is added and a present one is not doubled.
    const Case cases[] = {
        {"/run/user/1000", "/var/tmp", L"/run/user/1000/"},
        {nullptr, "/var/tmp/", L"/var/tmp/"},
        {"relative", "also/relative", L"/tmp/"},
        {"", nullptr, L"/tmp/"},
        {nullptr, nullptr, L"/tmp/"},
    };
    for (const Case& c : cases)
    {
        CScopedEnvironment environment;
        environment.Set("XDG_RUNTIME_DIR", c.runtime);
        environment.Set("TMPDIR", c.tmp);
        EXPECT_EQ(GetUserTempPath(), CString(c.base));
    }
}

TEST(TempFolderTest, FoldersAreNewPrivateAndDistinct)
{
    CScratchFolder scratch;
    // Neither parent exists yet, so making the first folder must create the whole chain below the
    // scratch folder.
    CScopedTempBase base(scratch / "missing/parents");
    // A mask of 0, then 0077, shows that the 0700 mode is set explicitly and does not follow
    // whatever mask the process has.
    const mode_t oldMask = umask(0);
    std::set<CString> paths;
    {
        CTempFolder a;
        umask(0077);
        CTempFolder b;
        umask(oldMask);
        for (const CTempFolder* folder : {&a, &b})
        {
            const CString& path = folder->GetPath();
            paths.insert(path);
            EXPECT_TRUE(path.Find(CString(scratch / "missing/parents/zlq_tmp_")) == 0) << path;
            // Each path ends with a slash, so file names can be appended directly, as
            // ExtractResource's result shows.
            EXPECT_EQ(path[path.GetLength() - 1], L'/');
            struct stat st{};
            ASSERT_EQ(stat(path.ToUtf8().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u) << path;
        }
    }
    umask(oldMask);
    // Two distinct paths: two folders made one after the other under the same base must not
    // collide.
    EXPECT_EQ(paths.size(), 2u);
    for (const CString& path : paths) EXPECT_FALSE(fs::exists(path.ToUtf8())) << "removed with its owner";
}

TEST(TempFolderTest, DestructionRemovesTheContentsButNothingOutside)
{
    CScratchFolder scratch;
    CScopedTempBase base(scratch.Path());
    CScratchFolder outside;
    const std::string keep = outside.Write("keep", "outside");
    std::string path;
    int openFile = -1;
    {
        CTempFolder folder;
        path = folder.GetPath().ToUtf8();
        // The folder is filled with nested folders, a read-only file, a file still held open and a
        // link to another folder. Removal must get through each of these.
        fs::create_directories(path + "sub/deeper");
        std::ofstream(path + "sub/deeper/f") << "x";
        const std::string readOnly = path + "ro";
        std::ofstream(readOnly) << "x";
        chmod(readOnly.c_str(), 0444);
        openFile = open((path + "open").c_str(), O_CREAT | O_WRONLY, 0600);
        fs::create_directory_symlink(outside.Path(), path + "link");
    }
    // The descriptor is closed only after the owner went, so removal had to delete a file that was
    // still open.
    close(openFile);
    // Unlike Windows, open and read-only files go too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    // The link's target keeps its file, so removal deleted the link itself rather than descending
    // into it.
    EXPECT_EQ(ReadBytes(keep), "outside");
}

// An end that cannot wait for the folders' owners takes every folder alive
// away at once, with what it holds however deep and whatever its names,
// never what a link in it points to; their owners' removal then finds
// nothing to do, and a folder made after it is still an owner's to remove.
TEST(TempFolderTest, RemovalAtOnceTakesEveryFolderAliveButNothingOutside)
{
    CScratchFolder scratch;
    CScopedTempBase base(scratch.Path());
    CScratchFolder outside;
    const std::string keep = outside.Write("keep", "outside");
    std::vector<std::string> paths;
    {
        CTempFolder first;
        CTempFolder second;
        for (const CTempFolder* folder : {&first, &second})
        {
            const std::string path = folder->GetPath().ToUtf8();
            paths.push_back(path);
            std::string deep = path;
            // Five nested levels each hold a dot-file, so removal must recurse and must not skip
            // names starting with a dot.
            for (int level = 0; level < 5; ++level)
            {
                deep += "level" + std::to_string(level) + "/";
                fs::create_directory(deep);
                std::ofstream(deep + ".hidden") << "x";
            }
            // Many entries: more than one listing's worth.
            for (int i = 0; i < 300; ++i) std::ofstream(path + "menu_strip_" + std::to_string(i) + ".png") << "x";
            const std::string readOnly = path + "level0/ro";
            std::ofstream(readOnly) << "x";
            chmod(readOnly.c_str(), 0444);
            fs::create_directory_symlink(outside.Path(), path + "link");
        }
        // Called while both owners are still alive; their destructors at the closing brace then
        // find nothing left, and that must not fail.
        RemoveTempFoldersAtOnce();
        for (const std::string& path : paths) EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
        EXPECT_EQ(ReadBytes(keep), "outside");
    }
    // Made after the removal. The scan of the base below finds only this folder, so the two
    // earlier folders are gone and this one exists.
    CTempFolder later;
    const std::string laterPath = later.GetPath().ToUtf8();
    EXPECT_TRUE(fs::is_directory(laterPath));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(scratch.Path()))
        if (entry.path().filename().string().starts_with("zlq_tmp_")) left.push_back(entry.path().string() + "/");
    EXPECT_EQ(left, std::vector<std::string>{laterPath});
}

// A base where no folder can be made says which folder, why (at or below
// something that is no folder, the system's reason "File exists" would not
// say what is wrong, so that is said instead), that the program keeps its working files there, which variable
// named it, and what the user can do, which depends on that variable: TMPDIR
// is the user's to point elsewhere, XDG_RUNTIME_DIR comes before it.
TEST(TempFolderTest, AnUnusableBaseSaysWhichFolderWhyAndWhatToDo)
{
    CScratchFolder scratch;
    const std::string file = scratch.Write("file", "x");
    const std::string readOnly = scratch / "read-only";
    fs::create_directory(readOnly);
    // 0555 keeps the folder readable but not writable, so making a child fails with a permission
    // error. Root is not stopped by this, hence stopsRoot is false for that case.
    chmod(readOnly.c_str(), 0555);
    const std::string dangling = scratch / "dangling";
    // A link whose target does not exist, so the path is neither a folder nor a place a folder can
    // be made.
    fs::create_symlink(scratch / "nothing", dangling);
    const CString fileIsNoFolder = CString::FromUtf8(file) + L" is not a folder";
    const CString setTmpdir = L"Point TMPDIR at a folder you can write to: start the program as \"TMPDIR=~/tmp orvelstrand\", for example.";
    const struct
    {
        const char* label;
        std::string runtime; // empty: unset
        std::string tmp;
        std::string folder; // named in the failure
        CString reason;
        const wchar_t* why;
        CString todo;
        bool stopsRoot; // permission bits do not stop root's writes
    } cases[] = {
        {"TMPDIR below a file", "", file + "/tmp/deeper", file + "/tmp/deeper", fileIsNoFolder,
         L"The program keeps its working files there while it runs; it takes the folder from TMPDIR.", setTmpdir,
         true},
        {"TMPDIR a file", "", file + "/", file, L"it is not a folder",
         L"The program keeps its working files there while it runs; it takes the folder from TMPDIR.", setTmpdir,
         true},
        {"TMPDIR a link to nothing", "", dangling, dangling, L"it is not a folder",
         L"The program keeps its working files there while it runs; it takes the folder from TMPDIR.", setTmpdir,
         true},
        {"TMPDIR read-only", "", readOnly, readOnly, L"Permission denied",
         L"The program keeps its working files there while it runs; it takes the folder from TMPDIR.", setTmpdir,
         false},
        {"XDG_RUNTIME_DIR below a file, TMPDIR usable", file + "/run", scratch.Path(), file + "/run",
         fileIsNoFolder,
         L"The program keeps its working files there while it runs; it takes the folder from XDG_RUNTIME_DIR.",
         CFormattedString(L"Make %hs writable: the system makes it for the session at login, so logging in again "
                          L"may mend it.",
                          file + "/run"),
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Running as root, the read-only case would succeed, so it is skipped.
        if (!c.stopsRoot && geteuid() == 0) continue;
        CScopedEnvironment environment;
        // An empty runtime means unset, which leaves TMPDIR to decide. The last case sets a usable
        // TMPDIR too, yet the failing XDG_RUNTIME_DIR is reported, so there is no fallback from
        // it.
        environment.Set("XDG_RUNTIME_DIR", c.runtime.empty() ? nullptr : c.runtime.c_str());
        environment.Set("TMPDIR", c.tmp.c_str());
        try
        {
            // Construction is expected to throw; reaching the next line means a folder was made.
            CTempFolder folder;
            ADD_FAILURE() << "created: " << folder.GetPath();
        }
        catch (const CFileException& e)
        {
            // The named folder is the configured path with any trailing slash dropped, even when
            // the reason points at the file blocking it higher up.
            EXPECT_EQ(e.GetFileName(), CString::FromUtf8(c.folder));
            EXPECT_EQ(CString(e.GetWhat()),
                      CFormattedString(L"Orvelstrand cannot make its working folder in the temporary folder %hs: %s.",
                                       c.folder, c.reason));
            EXPECT_STREQ(e.GetWhy(), c.why);
            EXPECT_EQ(CString(e.GetTodo()), c.todo);
        }
        catch (const CExceptionBase& e)
        {
            // Any other exception type counts as a failure and is described so that the test
            // output shows it.
            ADD_FAILURE() << CGenericException::Describe(e).ToUtf8();
        }
    }
}

TEST(TempFolderTest, ExtractResourceOverwritesOnlyWhenAsked)
{
    CScratchFolder scratch;
    CScopedTempBase base(scratch.Path());
    CTempFolder folder;
    // Looked up by name and type and written under the given file name; with false an existing
    // file is kept.
    const CString path = folder.ExtractResource(L"new_gallery", L"png", L"orv1.png", false);
    EXPECT_EQ(path, folder.GetPath() + L"orv1.png");
    EXPECT_EQ(ReadBytes(path.ToUtf8()).substr(0, 8), kPngSignature);

    std::ofstream(path.ToUtf8(), std::ios::trunc) << "edited";
    folder.ExtractResource(L"new_gallery", L"png", L"orv1.png", false);
    EXPECT_EQ(ReadBytes(path.ToUtf8()), "edited");
    // An upper-case name and type still find the resource, and true replaces the edited file with
    // the resource bytes.
    folder.ExtractResource(L"NEW_GALLERY", L"PNG", L"orv1.png", true);
    EXPECT_EQ(ReadBytes(path.ToUtf8()), std::string(*FindResource(L"new_gallery", L"png")));

    // An unknown resource still returns the path it would have written, but writes nothing, so the
    // returned path alone does not show that a file exists.
    const CString missing = folder.ExtractResource(L"no_such", L"png", L"none.png", true);
    EXPECT_EQ(missing, folder.GetPath() + L"none.png");
    EXPECT_FALSE(fs::exists(missing.ToUtf8()));
}

TEST(TempFolderTest, CopyFileInto)
{
    CScratchFolder scratch;
    CScopedTempBase base(scratch.Path());
    const std::string source = scratch.Write("a.jpg", "first");
    CTempFolder folder;
    // Without overwrite an existing copy is kept even after the source changed; with true it is
    // replaced.
    const CString copy = folder.CopyFileInto(CString(source), L"b.jpg", false);
    EXPECT_EQ(ReadBytes(copy.ToUtf8()), "first");
    scratch.Write("a.jpg", "second");
    folder.CopyFileInto(CString(source), L"b.jpg", false);
    EXPECT_EQ(ReadBytes(copy.ToUtf8()), "first");
    folder.CopyFileInto(CString(source), L"b.jpg", true);
    EXPECT_EQ(ReadBytes(copy.ToUtf8()), "second");
}

TEST(TempFolderTest, TheProcessFolderIsOne)
{
    CScratchFolder scratch;
    CScopedTempBase base(scratch.Path());
    CTempFolder& folder = GetProcessTempFolder();
    // Both calls return the same object, so the process shares one folder.
    EXPECT_EQ(&folder, &GetProcessTempFolder());
    EXPECT_TRUE(fs::is_directory(folder.GetPath().ToUtf8()));
}

TEST(ResourcesTest, EmbeddedFilesAreFoundByTypeAndName)
{
    const auto png = FindResource(L"New_Gallery", L"Png");
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->substr(0, 8), kPngSignature);
    // Its size equals the source file's, so the whole file is embedded.
    EXPECT_EQ(png->size(), fs::file_size(ORV_SOURCE_DIR "/resources/png/new_gallery.png"));
    // The right name under another type is not found: both must match.
    EXPECT_FALSE(FindResource(L"new_gallery", L"html").has_value());
    EXPECT_FALSE(FindResource(L"core", L"strings").has_value()) << "the string table is not a resource";

    std::ostringstream out;
    // An unknown numeric id writes nothing and does not throw.
    WriteResourceToStream(65535, out);
    EXPECT_TRUE(out.str().empty());

    CScratchFolder scratch;
    const std::string file = scratch.Write("x.png", "old");
    // A failed save leaves the existing file as it was; a successful one replaces it entirely.
    EXPECT_FALSE(SaveResourceToFile(L"missing", L"png", CString(file)));
    EXPECT_EQ(ReadBytes(file), "old");
    EXPECT_TRUE(SaveResourceToFile(L"new_gallery", L"png", CString(file)));
    EXPECT_EQ(ReadBytes(file), std::string(*png));
}
