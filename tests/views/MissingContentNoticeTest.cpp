// What the user is told of a project's missing pictures, layouts and styles:
// at an open, and before a deployment, where the answer decides whether
// anything is made.

// Third-party
#include <gtest/gtest.h>

// Ours
#include "gallery/MissingContent.h"
#include "views/MissingContentNotice.h"

namespace {

CMissingContent Pictures(int count, std::vector<CString> folders)
{
    CMissingContent missing;
    missing.m_pictureCount = count;
    missing.m_pictureFolders = std::move(folders);
    return missing;
}

CMissingContent Layouts(std::vector<CString> templates, std::vector<CString> styles)
{
    CMissingContent missing;
    missing.m_templates = std::move(templates);
    missing.m_styles = std::move(styles);
    return missing;
}

using EDestination = CMissingContentNotice::EDestination;

// Nothing missing: no notice and no question. Anything missing: the open
// tells what and where; the question before a deployment tells the same,
// then what the site will lack (pictures left out, the layouts and styles
// that show meanwhile in place of missing ones), over FTP that it replaces the gallery
// online, and asks.
TEST(MissingContentNoticeTest, WhatIsSaidAtOpenAndBeforeADeployment)
{
    CMissingContent both = Pictures(3, {L"/media/usb/Trip"});
    both.m_styles = {L"Lost style"};
    struct SCase
    {
        const char* name;
        CMissingContent missing;
        bool leavesPicturesOut;
        bool usesDefaults;
    };
    const SCase cases[] = {
        {"nothing", CMissingContent(), false, false},
        {"one picture", Pictures(1, {L"/media/usb/Trip"}), true, false},
        {"pictures of three folders", Pictures(7, {L"/media/usb/A", L"/media/usb/B", L"/home/ann/C"}), true, false},
        {"a layout", Layouts({L"Lost layout"}, {}), false, true},
        {"a style", Layouts({}, {L"Lost style"}), false, true},
        {"pictures and a style", both, true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CString described = DescribeMissingContent(c.missing);
        const CString atOpen = CMissingContentNotice::AtOpen(c.missing);
        const CString toFolder = CMissingContentNotice::BeforeDeploy(c.missing, EDestination::Folder);
        const CString toFtp = CMissingContentNotice::BeforeDeploy(c.missing, EDestination::Ftp);
        if (c.missing.IsEmpty()) {
            EXPECT_TRUE(atOpen.IsEmpty());
            EXPECT_TRUE(toFolder.IsEmpty());
            EXPECT_TRUE(toFtp.IsEmpty());
            continue;
        }
        ASSERT_FALSE(described.IsEmpty());
        EXPECT_EQ(atOpen, described);
        for (const CString& question : {toFolder, toFtp}) {
            EXPECT_EQ(question.Left(described.GetLength() + 2), described + L"\n\n") << question.ToUtf8();
            EXPECT_EQ(question.Find(L"leaves the missing pictures out") != -1, c.leavesPicturesOut)
                << question.ToUtf8();
            EXPECT_EQ(question.Find(L"layouts and styles that show meanwhile") != -1, c.usesDefaults) << question.ToUtf8();
            EXPECT_EQ(question.Right(23), CString(L"Deploy it all the same?")) << question.ToUtf8();
        }
        EXPECT_EQ(toFolder.Find(L"Internet site"), -1) << toFolder.ToUtf8();
        EXPECT_NE(toFtp.Find(L"On the Internet site it replaces the gallery that is there now"), -1)
            << toFtp.ToUtf8();
    }
}

} // namespace
