#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "generation/FolderTidy.h"
#include "generation/MadeFolders.h"
#include "generation/SiteStaging.h"
#include "support/ChildProcess.h"
#include "support/ElsewhereFolder.h"
#include "support/FolderState.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

using FolderMap = std::map<std::string, std::string>;

// An earlier site in the site's folder, with a page the user edited by hand
// and files of the user's beside it; one of its picture folders is a link
// to a folder on another disk. Beside it the files of a new site, as a run
// has them when it puts them in place: some replace the earlier site's,
// some are new, whole folders among them, and some go through the link.
class FolderTidyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_site = m_scratch / "site";
        m_new = m_scratch / "new";
        for (const char* folder : {"pictures", "1/pictures", "2/pictures", "3"})
            fs::create_directories(m_new + "/" + folder);
        for (const char* file : {"index.html", "picture.html", "picture1.html", "pictures/a.jpg", "pictures/c.jpg",
                                 "1/index.html", "1/pictures/x.jpg", "2/index.html", "2/pictures/y.jpg",
                                 "2/pictures/z.jpg", "3/index.html"})
            m_scratch.Write(std::string("new/") + file, std::string("new ") + file);
        MakeEarlierSite();
    }

    // The earlier site, anew.
    void MakeEarlierSite()
    {
        std::error_code ignored;
        fs::remove_all(m_site, ignored);
        for (const auto& entry : fs::directory_iterator(m_other.Path())) fs::remove_all(entry.path(), ignored);
        for (const char* folder : {"pictures", "1", "2/pictures", "drafts"})
            fs::create_directories(m_site + "/" + folder);
        for (const char* file :
             {"index.html", "pictures/a.jpg", "pictures/b.jpg", "1/index.html", "2/index.html", "2/pictures/y.jpg"})
            m_scratch.Write(std::string("site/") + file, std::string("earlier ") + file);
        m_scratch.Write("site/picture.html", "the earlier page, edited by hand");
        m_scratch.Write("site/notes.txt", "the user's own notes");
        m_scratch.Write("site/drafts/1.txt", "a draft of the user's");
        m_other.TakePictures(m_site, "2");
        m_earlier = FolderState(m_site);
        m_otherEarlier = FolderState(m_other.Path());
    }

    // The folders once the new site is in place over the earlier one.
    void ExpectNewSite() const
    {
        FolderMap site = m_earlier;
        FolderMap other = m_otherEarlier;
        for (const auto& [name, content] : FolderState(m_new))
        {
            if (name.starts_with("2/pictures/"))
                other["2/" + name.substr(11)] = content;
            else if (name != "2/pictures/")
                site[name] = content;
        }
        EXPECT_TRUE(SameFolderState(FolderState(m_site), site));
        EXPECT_TRUE(SameFolderState(FolderState(m_other.Path()), other));
    }

    void ExpectEarlierSite() const
    {
        EXPECT_TRUE(SameFolderState(FolderState(m_site), m_earlier));
        EXPECT_TRUE(SameFolderState(FolderState(m_other.Path()), m_otherEarlier));
    }

    // The work folders and hidden entries a run left in the site's folder
    // and its linked folder.
    std::vector<std::string> HiddenLeftovers() const
    {
        std::vector<std::string> found;
        for (const std::string& root : {m_site, m_other.Path()})
            for (const auto& [name, content] : FolderState(root))
                if (name.find(".orvelstrand") != std::string::npos || name.find(".replaced") != std::string::npos)
                    found.push_back(name);
        return found;
    }

    // In a child process: a run puts the new site in place and passes the
    // gate at each point with `atPoint`.
    int PutInPlaceInChild(const std::function<void(size_t, size_t)>& atPoint) const
    {
        return RunInChild([&] {
            SetPlacementGate(atPoint);
            CMadeFolders made;
            CSiteStaging staging(CString::FromUtf8(m_site), made);
            fs::copy(m_new, staging.GetPath().ToUtf8(), fs::copy_options::recursive);
            std::atomic<bool> abort{false};
            if (!staging.PutInPlace(abort)) _exit(3);
        });
    }

    CScratchFolder m_scratch;
    CElsewhereFolder m_other{m_scratch.Path()};
    std::string m_site;
    std::string m_new;
    FolderMap m_earlier;
    FolderMap m_otherEarlier;
};

bool KilledByNine(int status) { return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

// A run is killed at each point of putting its site in place in turn: before
// each move, once every move is made, and once the site is marked whole.
// What it leaves is put in order: until the mark the moves are undone and
// the earlier site is back, entry for entry (the hand-edited page, the
// user's files, the files behind the link); after it the new site stays and
// what it replaced goes. Either way no work folder and no entry put aside
// is left, and the report names the run's work folder.
TEST_F(FolderTidyTest, APutInPlaceKilledAtAnyPointIsUndoneOrFinished)
{
    bool finishedSeen = false;
    size_t point = 0;
    for (;; ++point)
    {
        SCOPED_TRACE("killed at point " + std::to_string(point));
        MakeEarlierSite();
        const int status = PutInPlaceInChild([point](size_t at, size_t) {
            if (at == point) KillSelf();
        });
        if (WIFEXITED(status))
        {
            // Past the last point: the run ended well.
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_TRUE(finishedSeen) << "the last point is after the mark";
            ExpectNewSite();
            EXPECT_EQ(HiddenLeftovers(), std::vector<std::string>{});
            break;
        }
        ASSERT_TRUE(KilledByNine(status)) << status;
        ASSERT_LT(point, 200u);
        EXPECT_FALSE(HiddenLeftovers().empty()) << "a killed run leaves its work folder";

        const CFolderTidyReport report = PutFolderInOrder(CString::FromUtf8(m_site));
        ASSERT_EQ(report.entries.size(), 1u);
        const CFolderTidyReport::EKind kind = report.entries[0].kind;
        EXPECT_TRUE(report.entries[0].workFolder.ToUtf8().starts_with(".orvelstrand-deploy-"));
        EXPECT_FALSE(DescribeFolderTidy(report).IsEmpty());
        if (kind == CFolderTidyReport::EKind::Finished)
        {
            finishedSeen = true;
            ExpectNewSite();
        }
        else
        {
            EXPECT_EQ(kind, CFolderTidyReport::EKind::Undone);
            EXPECT_FALSE(finishedSeen) << "once marked, a put-in-place is finished";
            ExpectEarlierSite();
        }
        EXPECT_EQ(HiddenLeftovers(), std::vector<std::string>{});
        // Nothing is left for a second tidy.
        EXPECT_TRUE(PutFolderInOrder(CString::FromUtf8(m_site)).entries.empty());
    }
    // Moves into the folder, through the link and onto the other disk.
    EXPECT_GT(point, 10u);
}

// What else a killed run leaves: a work folder cut off while the site was
// made in it, or while the record of the moves was being written (no move
// made then). Each goes, and the folder is as it was.
TEST_F(FolderTidyTest, AKilledRunsWorkFolderGoes)
{
    enum class ECut { WhileGenerating, WhileTheRecordIsWritten };
    for (const ECut cut : {ECut::WhileGenerating, ECut::WhileTheRecordIsWritten})
    {
        SCOPED_TRACE(cut == ECut::WhileGenerating ? "while generating" : "while the record is written");
        MakeEarlierSite();
        int status = 0;
        if (cut == ECut::WhileGenerating)
        {
            status = RunInChild([&] {
                CMadeFolders made;
                CSiteStaging staging(CString::FromUtf8(m_site), made);
                fs::copy(m_new + "/1", staging.GetPath().ToUtf8() + "/1", fs::copy_options::recursive);
                KillSelf();
            });
        }
        else
        {
            status = PutInPlaceInChild([](size_t, size_t) { KillSelf(); });
            // The record as a power cut may leave it: its end never written.
            bool cutOff = false;
            for (const auto& entry : fs::recursive_directory_iterator(m_site))
                if (entry.path().filename() == ".orvelstrand-journal")
                {
                    fs::resize_file(entry.path(), fs::file_size(entry.path()) / 2);
                    cutOff = true;
                }
            ASSERT_TRUE(cutOff);
        }
        ASSERT_TRUE(KilledByNine(status)) << status;
        ASSERT_FALSE(HiddenLeftovers().empty());

        const CFolderTidyReport report = PutFolderInOrder(CString::FromUtf8(m_site));
        ASSERT_EQ(report.entries.size(), 1u);
        EXPECT_EQ(report.entries[0].kind, CFolderTidyReport::EKind::Removed);
        ExpectEarlierSite();
        EXPECT_EQ(HiddenLeftovers(), std::vector<std::string>{});
    }
}

// Another copy of the program puts its site in place into the same folder
// and is held half-way: its work folder and the entries it has moved are
// left alone, and once it goes on, its site is put in place whole.
TEST_F(FolderTidyTest, AWorkFolderInUseIsLeftAlone)
{
    int held[2];
    int release[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = StartChild([&] {
        SetPlacementGate([&](size_t at, size_t) {
            char byte = 1;
            if (at == 4 && (write(held[1], &byte, 1) != 1 || read(release[0], &byte, 1) != 1)) _exit(4);
        });
        CMadeFolders made;
        CSiteStaging staging(CString::FromUtf8(m_site), made);
        fs::copy(m_new, staging.GetPath().ToUtf8(), fs::copy_options::recursive);
        std::atomic<bool> abort{false};
        if (!staging.PutInPlace(abort)) _exit(3);
    });
    ASSERT_GT(child, 0);
    char byte = 0;
    ASSERT_EQ(read(held[0], &byte, 1), 1);
    const FolderMap halfway = FolderState(m_site);
    const FolderMap otherHalfway = FolderState(m_other.Path());
    ASSERT_NE(halfway, m_earlier);

    EXPECT_TRUE(PutFolderInOrder(CString::FromUtf8(m_site)).entries.empty());
    EXPECT_TRUE(SameFolderState(FolderState(m_site), halfway));
    EXPECT_TRUE(SameFolderState(FolderState(m_other.Path()), otherHalfway));

    ASSERT_EQ(write(release[1], &byte, 1), 1);
    const int status = WaitForChild(child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ExpectNewSite();
    EXPECT_EQ(HiddenLeftovers(), std::vector<std::string>{});
    for (const int fd : {held[0], held[1], release[0], release[1]}) close(fd);
}

} // namespace
