/*
 * Exercises the file system helpers on real scratch folders: existence and emptiness checks,
 * recursive folder creation, the directory walk with its callback answers and attributes, tree
 * removal, tree copy and single-file copy. CRecordingProcessor records every walk callback and
 * answers from its tables, so a test can steer the walk and then inspect what it saw. The copy
 * tests build links leading out of the source folder. One of them swaps entries for links while
 * the copy is held in a pipe. All of them check that nothing from outside reaches the target.
 * Failures come back as CWin32Exception, whose what and why texts are compared exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/Paths.h"
#include "platform/FileDescriptor.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// Records every call; OnFile and OnDirectory answer from tables keyed by the
// entry's name (default: go on, descend).
class CRecordingProcessor : public CDirectoryProcessor
{
public:
    // Answers for OnFile, keyed by the last name of the folder holding the file rather than by the
    // file's own name; names not listed answer 1.
    std::map<CString, int> fileAnswers;
    // Answers for OnDirectory, keyed by the folder's own last name; in the tests 0 ends the
    // listing, 1 descends and 2 passes the folder over.
    std::map<CString, int> folderAnswers;
    std::vector<CString> files;
    std::vector<CString> folders;
    std::vector<CString> done;
    // Last attributes seen per entry name; equal names in different folders overwrite each other.
    std::map<CString, std::uint32_t> attributes;

    int OnDirectory(const CString& path, std::uint32_t a) override
    {
        folders.push_back(path);
        attributes[ExtractLastName(path)] = a;
        const auto it = folderAnswers.find(ExtractLastName(path));
        return it == folderAnswers.end() ? 1 : it->second;
    }
    int OnFile(const CString& path, std::uint32_t a) override
    {
        files.push_back(path);
        attributes[ExtractLastName(path)] = a;
        const auto it = fileAnswers.find(ExtractLastName(GetParentFolder(path)));
        return it == fileAnswers.end() ? 1 : it->second;
    }
    void OnDirectoryDone(const CString& path, std::uint32_t) override { done.push_back(path); }

    // Counts only files directly in folder, not those in its subfolders.
    size_t FilesIn(const CString& folder) const
    {
        return static_cast<size_t>(
            std::count_if(files.begin(), files.end(), [&](const CString& f) { return GetParentFolder(f) == folder; }));
    }
};

// Permission bits do not hold back uid 0, and some tests below rely on them.
bool IsRoot() { return geteuid() == 0; }

} // namespace

TEST(FileSystemTest, FileExistsFindsEntriesNotPatterns)
{
    CScratchFolder folder;
    folder.Write("a.txt", "x");
    fs::create_directory(folder / "sub");
    fs::create_symlink(folder / "gone", folder / "broken");
    EXPECT_TRUE(FileExists(CString(folder / "a.txt")));
    EXPECT_TRUE(FileExists(CString(folder / "sub")));
    EXPECT_TRUE(FileExists(CString(folder / "broken"))) << "a broken link is still an entry";
    EXPECT_FALSE(FileExists(CString(folder / "b.txt")));
    // The asterisk is taken as a literal character, not as a pattern.
    EXPECT_FALSE(FileExists(CString(folder / "*.txt")));
    EXPECT_FALSE(FileExists(L""));
}

TEST(FileSystemTest, EmptyFoldersMayHoldHiddenEntries)
{
    CScratchFolder folder;
    const CString path(folder.Path());
    EXPECT_TRUE(IsDirectoryEmpty(path));
    folder.Write(".hidden", "x");
    fs::create_directory(folder / ".cache");
    // Entries whose names start with a dot, files or folders alike, do not count.
    EXPECT_TRUE(IsDirectoryEmpty(path));
    folder.Write("visible", "x");
    EXPECT_FALSE(IsDirectoryEmpty(path));
    // A missing folder counts as empty too.
    EXPECT_TRUE(IsDirectoryEmpty(CString(folder / "missing")));
}

TEST(FileSystemTest, CreateDirectoryRecursive)
{
    CScratchFolder folder;
    const CString nested(folder / "a/b/c");
    CreateDirectoryRecursive(nested);
    EXPECT_TRUE(fs::is_directory(nested.ToUtf8()));
    CreateDirectoryRecursive(nested); // exists: nothing to do
    CreateDirectoryRecursive(CString(folder / "a/b/d/")); // a trailing "/" is harmless

    folder.Write("file", "x");
    // A file in the way fails where it stands, also as the parent of the folder asked for.
    for (const std::string& path : {folder / "file", folder / "file/below"})
    {
        try
        {
            CreateDirectoryRecursive(CString(path));
            ADD_FAILURE() << "no exception for " << path;
        }
        catch (const CWin32Exception& e)
        {
            // Both paths report folder/file, where the file stands, even when the folder asked for
            // lies below it; the why text is the system text for EEXIST.
            EXPECT_EQ(CString(e.GetWhat()), CFormattedString(L"Could not create directory %hs.", folder / "file"));
            EXPECT_STREQ(e.GetWhy(), L"File exists");
        }
    }
}

TEST(FileSystemTest, WalkStopsOnlyTheFolderItWasGivenIn)
{
    CScratchFolder folder;
    fs::create_directories(folder / "sub");
    fs::create_directories(folder / "skip");
    for (const char* name : {"sub/1", "sub/2", "sub/3", "skip/x", "r1", "r2", "r3"}) folder.Write(name, "x");
    const CString root(folder.Path());

    CRecordingProcessor p;
    // The files of sub stop after the first, skip is passed over, and everything else answers 1.
    p.fileAnswers[L"sub"] = 0;  // stop at the first file of sub
    p.folderAnswers[L"skip"] = 2; // pass skip over
    WalkDirectory(root, p);
    EXPECT_EQ(p.FilesIn(root + L"/sub"), 1u);
    EXPECT_EQ(p.FilesIn(root + L"/skip"), 0u);
    EXPECT_EQ(p.FilesIn(root), 3u) << "the parent's walk goes on after the stop";
    EXPECT_EQ(p.done, std::vector<CString>{root + L"/sub"}) << "done for the stopped folder, not for the skipped one";

    CRecordingProcessor stopAtRoot;
    // Now files directly in root and both subfolders answer 0, so whichever entry comes first ends
    // the whole walk, leaving one callback and no done call.
    stopAtRoot.fileAnswers[ExtractLastName(root)] = 0;
    stopAtRoot.folderAnswers[L"sub"] = 0;
    stopAtRoot.folderAnswers[L"skip"] = 0;
    WalkDirectory(root, stopAtRoot);
    EXPECT_EQ(stopAtRoot.files.size() + stopAtRoot.folders.size(), 1u) << "the first answer 0 ends the listing";
    EXPECT_TRUE(stopAtRoot.done.empty());

    CRecordingProcessor missing;
    // A folder that does not exist gives no callbacks and throws nothing.
    WalkDirectory(CString(folder / "none"), missing);
    EXPECT_TRUE(missing.files.empty() && missing.folders.empty());
}

TEST(FileSystemTest, WalkReportsAttributesAndNeverEntersLinks)
{
    CScratchFolder outside;
    outside.Write("secret", "x");
    CScratchFolder folder;
    fs::create_directory(folder / "dir");
    folder.Write(".hidden", "x");
    const std::string readOnly = folder.Write("ro", "x");
    chmod(readOnly.c_str(), 0444);
    fs::create_directory_symlink(outside.Path(), folder / "link");

    CRecordingProcessor p;
    WalkDirectory(CString(folder.Path()), p);
    EXPECT_EQ(p.attributes[L"dir"], FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(p.attributes[L".hidden"], FILE_ATTRIBUTE_HIDDEN);
    // Mode 0444, with no write bit for anyone, is what yields FILE_ATTRIBUTE_READONLY here.
    EXPECT_EQ(p.attributes[L"ro"], FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(p.attributes[L"link"], FILE_ATTRIBUTE_REPARSE_POINT) << "a link to a folder is reported as a file";
    EXPECT_EQ(p.attributes.count(L"secret"), 0u);
    // Only dir reaches OnDirectory: the folder link is not handed to it, and nothing behind the
    // link, such as secret, is listed.
    EXPECT_EQ(p.folders, std::vector<CString>{CString(folder / "dir")});
}

TEST(FileSystemTest, RemovalDeletesLinksNotWhatTheyPointTo)
{
    CScratchFolder outside;
    const std::string secret = outside.Write("secret", "keep me");
    fs::create_directory(outside / "inner");
    outside.Write("inner/more", "keep me too");

    CScratchFolder folder;
    const std::string tree = folder / "tree";
    fs::create_directories(tree + "/a/b");
    folder.Write("tree/a/b/file", "x");
    folder.Write("tree/.hidden", "x");
    const std::string readOnly = folder.Write("tree/a/ro", "x");
    chmod(readOnly.c_str(), 0444);
    fs::create_directory_symlink(outside.Path(), tree + "/a/to-outside");
    fs::create_symlink(secret, tree + "/to-file");
    fs::create_directory_symlink(outside / "inner", folder / "top-link");

    // The trailing "/" is accepted; links inside the tree, to a folder or to a file, go as links
    // while their targets keep their contents.
    EXPECT_TRUE(RemoveDirectoryTree(CString(tree + "/")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(ReadBytes(secret), "keep me");
    EXPECT_EQ(ReadBytes(outside / "inner/more"), "keep me too");

    // A link given as the folder itself goes as a link.
    EXPECT_TRUE(RemoveDirectoryTree(CString(folder / "top-link")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "top-link")));
    EXPECT_EQ(ReadBytes(outside / "inner/more"), "keep me too");

    // A missing folder returns false.
    EXPECT_FALSE(RemoveDirectoryTree(CString(folder / "none")));
}

TEST(FileSystemTest, RemovalReportsAFolderThatStays)
{
    if (IsRoot()) GTEST_SKIP() << "root may delete from a folder without write permission";
    CScratchFolder folder;
    fs::create_directories(folder / "tree/locked");
    folder.Write("tree/locked/file", "x");
    folder.Write("tree/other", "x");
    // Without write permission on locked, its file cannot be removed, so tree stays.
    chmod((folder / "tree/locked").c_str(), 0555);
    // The result is false, yet removal goes on past the failure.
    EXPECT_FALSE(RemoveDirectoryTree(CString(folder / "tree")));
    EXPECT_TRUE(fs::exists(folder / "tree/locked/file"));
    EXPECT_FALSE(fs::exists(folder / "tree/other")) << "the other entries go";
}

TEST(FileSystemTest, CopySkipsHiddenEntriesAndOverwritesReadOnlyTargets)
{
    CScratchFolder folder;
    const std::string src = folder / "src";
    const std::string dst = folder / "dst";
    fs::create_directories(src + "/nested/deeper");
    fs::create_directories(src + "/.hidden-folder");
    folder.Write("src/page.html", "new page");
    folder.Write("src/nested/deeper/style.css", "css");
    folder.Write("src/.hidden-file", "x");
    folder.Write("src/.hidden-folder/x", "x");
    const std::string readOnlySource = folder.Write("src/ro.png", "png");
    chmod(readOnlySource.c_str(), 0444);
    // A fixed modification time, which the copy must carry over.
    fs::last_write_time(src + "/page.html", fs::file_time_type(std::chrono::seconds(1700000000)) );
    // A FIFO is a special file, and the copy must leave it out.
    ASSERT_EQ(mkfifo((src + "/pipe").c_str(), 0600), 0);

    fs::create_directories(dst);
    const std::string target = folder.Write("dst/page.html", "old page that was longer");
    // The old target is read-only and longer than the new text, so it must be replaced, not partly
    // overwritten.
    chmod(target.c_str(), 0444);

    CopyDirectoryTree(CString(src), CString(dst + "/"));
    EXPECT_EQ(ReadBytes(dst + "/page.html"), "new page");
    EXPECT_EQ(ReadBytes(dst + "/nested/deeper/style.css"), "css");
    EXPECT_EQ(ReadBytes(dst + "/ro.png"), "png");
    // The copy keeps the 0444 mode, so the second copy below meets read-only targets.
    EXPECT_EQ(fs::status(dst + "/ro.png").permissions() & fs::perms::all, fs::perms(0444));
    EXPECT_EQ(fs::last_write_time(dst + "/page.html"), fs::last_write_time(src + "/page.html"));
    EXPECT_FALSE(fs::exists(dst + "/.hidden-file"));
    EXPECT_FALSE(fs::exists(dst + "/.hidden-folder"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dst + "/pipe")));

    // Copying again overwrites the now read-only copies.
    chmod(readOnlySource.c_str(), 0644);
    // 0644 lets the scratch write replace the source file.
    folder.Write("src/ro.png", "png 2");
    CopyDirectoryTree(CString(src), CString(dst));
    EXPECT_EQ(ReadBytes(dst + "/ro.png"), "png 2");
}

TEST(FileSystemTest, CopyTakesNothingFromOutsideTheSourceFolder)
{
    // A folder someone else made (a style that came with a project) with
    // links to the user's files and to its own.
    CScratchFolder outside;
    const std::string secret = outside.Write("id_rsa", "secret key");
    fs::create_directories(outside / "folder");
    outside.Write("folder/other", "secret too");
    CScratchFolder folder;
    const std::string src = folder / "style";
    fs::create_directories(src + "/img");
    folder.Write("style/style.css", "body {}");
    folder.Write("style/img/a.png", "png");
    folder.Write("style/.hidden.css", "hidden");
    fs::create_symlink(secret, src + "/notes.css");
    // A relative link that climbs two levels above the source and then names the outside scratch
    // folder and its id_rsa.
    fs::create_symlink("../../" + fs::path(outside.Path()).filename().string() + "/id_rsa", src + "/relative.css");
    fs::create_directory_symlink(outside / "folder", src + "/out");
    // alias.css and img/shown.css lead to files inside the source and come out as regular copies;
    // shown.css is copied even though the file it leads to has a hidden name.
    fs::create_symlink("style.css", src + "/alias.css");
    fs::create_symlink("../.hidden.css", src + "/img/shown.css");
    // pictures and loop lead to folders inside the source, yet the expected map shows that nothing
    // is copied through them.
    fs::create_directory_symlink("img", src + "/pictures");
    fs::create_directory_symlink(".", src + "/loop");
    fs::create_symlink("gone", src + "/broken");
    // The source itself may be a link: it stands for its real folder.
    fs::create_directory_symlink(src, folder / "linked");

    for (const std::string& source : {src, folder / "linked"})
    {
        const std::string dst = folder / "copy";
        // Each source starts from an empty target.
        fs::remove_all(dst);
        CopyDirectoryTree(CString(source), CString(dst));
        std::map<std::string, std::string> copied;
        for (auto it = fs::recursive_directory_iterator(dst); it != fs::recursive_directory_iterator(); ++it)
        {
            EXPECT_FALSE(it->is_symlink()) << it->path();
            if (it->is_regular_file()) copied[fs::relative(it->path(), dst).string()] = ReadBytes(it->path());
        }
        // These are all the regular files in the copy: links out, folder links, the broken link
        // and the hidden file are absent.
        EXPECT_EQ(copied, (std::map<std::string, std::string>{{"style.css", "body {}"},
                                                              {"alias.css", "body {}"},
                                                              {"img/a.png", "png"},
                                                              {"img/shown.css", "hidden"}}))
            << source;
    }
}

// The copy is held inside its first file: every target is a pipe that the
// test drains, and the files are larger than a pipe holds, so the copy
// waits in its first write until the test reads on. While it waits, the
// test swaps an entry it has listed but not yet opened for a link to the
// user's files, as someone with write access to a style folder could. The
// copy must take nothing from where the link leads.
TEST(FileSystemTest, CopyTakesNothingFromOutsideWhenTheSourceChangesUnderIt)
{
    // Each source file holds 1 MiB of 'o', and the file being written during the swap must arrive
    // whole.
    const std::string own(1 << 20, 'o');
    struct Case
    {
        const char* what;
        std::vector<std::string> files; // below the source; folders are made for them
        // Swaps what the copy will reach after file (the one it is writing).
        std::function<void(const std::string& source, const std::string& outside, const std::string& file)> swap;
    };
    // The link is made under a temporary name and renamed over the entry, so the entry turns from
    // file into link in one step and is never missing.
    const auto replaceByLink = [](const std::string& target, const std::string& path) {
        fs::create_symlink(target, path + ".new");
        fs::rename(path + ".new", path);
    };
    const Case cases[] = {
        {"a file listed beside the one being copied",
         {"a.css", "b.css"},
         [&](const std::string& source, const std::string& outside, const std::string& file) {
             // Swaps whichever of the two files is not the one being written.
             const std::string other = file == "a.css" ? "b.css" : "a.css";
             replaceByLink(outside + "/" + other, source + "/" + other);
         }},
        {"the folder of the file being copied",
         {"sub/c.css", "sub/d.css"},
         [&](const std::string& source, const std::string& outside, const std::string&) {
             // The real folder is renamed aside rather than removed, and a link to the outside sub
             // takes its name.
             fs::rename(source + "/sub", source + "/sub.old");
             fs::create_directory_symlink(outside + "/sub", source + "/sub");
         }},
        {"a folder listed beside the file being copied, or the file beside it",
         {"a.css", "sub/c.css"},
         [&](const std::string& source, const std::string& outside, const std::string& file) {
             // The entry that is not being written is swapped: sub, which lies ahead of a.css, or
             // a.css, which lies beside sub.
             if (file == "a.css")
             {
                 fs::rename(source + "/sub", source + "/sub.old");
                 fs::create_directory_symlink(outside + "/sub", source + "/sub");
             }
             else
                 replaceByLink(outside + "/a.css", source + "/a.css");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CScratchFolder outside;
        CScratchFolder folder;
        const std::string source = folder / "style";
        const std::string target = folder / "copy";
        // Read ends of FIFOs placed at every target path, so the copy writes into pipes.
        std::map<std::string, CFileDescriptor> pipes; // by file, the read ends
        for (const std::string& file : c.files)
        {
            const std::string parent = fs::path(file).parent_path().string();
            for (const std::string& root : {source, target, outside.Path()}) fs::create_directories(root + "/" + parent);
            folder.Write("style/" + file, own);
            // The outside folder holds the same relative names with the text secret, so anything
            // read through a swapped link would carry that text into a pipe.
            outside.Write(file, "secret");
            ASSERT_EQ(mkfifo((target + "/" + file).c_str(), 0600), 0);
            // O_NONBLOCK lets the read end open before any writer exists. It also lets the drain
            // loop below stop on an empty pipe instead of blocking.
            pipes[file] = CFileDescriptor(open((target + "/" + file).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            ASSERT_TRUE(pipes[file].IsValid());
        }
        // The copy thread closes the write end when it finishes, whether it threw or not, and that
        // gives finishedRead an event for poll.
        int finished[2];
        ASSERT_EQ(pipe2(finished, O_CLOEXEC), 0);
        const CFileDescriptor finishedRead(finished[0]);
        std::exception_ptr failure;
        // failure carries any exception out of the thread, and it is checked after join.
        std::thread copy([&, writeEnd = finished[1]] {
            try
            {
                CopyDirectoryTree(CString(source), CString(target));
            }
            catch (...)
            {
                failure = std::current_exception();
            }
            close(writeEnd);
        });

        std::map<std::string, std::string> received;
        std::string first;
        bool done = false;
        while (!done)
        {
            // Slot 0 watches the end of the copy; the other slots follow the files in the sequence
            // kept in order.
            std::vector<pollfd> waits{{finishedRead.Get(), POLLIN, 0}};
            std::vector<std::string> order;
            for (const auto& [file, pipe] : pipes)
            {
                waits.push_back({pipe.Get(), POLLIN, 0});
                order.push_back(file);
            }
            ASSERT_GT(poll(waits.data(), waits.size(), -1), 0);
            // Once the copy thread has closed its end, this is the last round, though the FIFOs
            // are still drained in it.
            done = waits[0].revents != 0;
            for (size_t i = 0; i < order.size(); ++i)
            {
                // Only readable pipes are drained; a hang-up without data is skipped.
                if (!(waits[i + 1].revents & POLLIN)) continue;
                if (first.empty())
                {
                    // The copy has listed the folders on its way here and
                    // waits in this file.
                    first = order[i];
                    c.swap(source, outside.Path(), first);
                }
                char block[65536];
                ssize_t n = 0;
                // Reads until the nonblocking read returns 0, once the writer is gone, or -1, on
                // an empty pipe.
                while ((n = read(pipes[order[i]].Get(), block, sizeof(block))) > 0)
                    received[order[i]].append(block, static_cast<size_t>(n));
            }
        }
        copy.join();
        EXPECT_EQ(failure, nullptr);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(received[first], own) << first;
        // No pipe may carry the outside text.
        for (const auto& [file, bytes] : received) EXPECT_EQ(bytes.find("secret"), std::string::npos) << file;
    }
}

TEST(FileSystemTest, CopyFailureNamesBothFiles)
{
    CScratchFolder folder;
    fs::create_directories(folder / "src");
    // A folder named page.html stands where the copied file must go.
    fs::create_directories(folder / "dst/page.html");
    folder.Write("src/page.html", "x");
    try
    {
        CopyDirectoryTree(CString(folder / "src"), CString(folder / "dst"));
        FAIL() << "no exception";
    }
    catch (const CWin32Exception& e)
    {
        EXPECT_EQ(CString(e.GetWhat()), CFormattedString(L"Could not copy file %hs to %hs.", folder / "src/page.html",
                                                         folder / "dst/page.html"));
        EXPECT_STREQ(e.GetWhy(), L"Is a directory");
    }
    // A source that cannot be listed copies nothing and says nothing.
    CopyDirectoryTree(CString(folder / "none"), CString(folder / "dst2"));
    // The target folder is still created.
    EXPECT_TRUE(fs::is_directory(folder / "dst2"));
}

TEST(FileSystemTest, CopyFileWritesOverALinkNotThroughIt)
{
    CScratchFolder outside;
    const std::string victim = outside.Write("victim", "untouched");
    CScratchFolder folder;
    const std::string source = folder.Write("s", "content");
    fs::create_symlink(victim, folder / "t");
    // The result is an errno value, 0 on success. With false as the last argument, the existing
    // link t is replaced by a regular file, and victim keeps its text.
    EXPECT_EQ(CopyFile(CString(source), CString(folder / "t"), false), 0);
    EXPECT_FALSE(fs::is_symlink(folder / "t"));
    EXPECT_EQ(ReadBytes(folder / "t"), "content");
    EXPECT_EQ(ReadBytes(victim), "untouched");
    // With true, an existing target gives EEXIST.
    EXPECT_EQ(CopyFile(CString(source), CString(folder / "t"), true), EEXIST);
    EXPECT_EQ(CopyFile(CString(folder / "none"), CString(folder / "u"), false), ENOENT);
}
