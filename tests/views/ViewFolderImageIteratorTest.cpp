/*
 * Tests the iterator that walks a folder's pictures. A fixture makes five pictures with
 * thumbnails. Each test attaches the iterator to a new project and that collection, then checks
 * which indices a walk visits when some are excluded by hand or already held by the current
 * gallery. It also checks what the current-picture queries return, both on a picture and past the
 * end, and how thumbnail size follows the pane width.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gallery/ProjectFixture.h"
#include "gallery/PicturesCollection.h"
#include "views/ViewFolderGeometry.h"
#include "views/ViewFolderImageIterator.h"

namespace
{

// Five folder pictures with thumbnails named after them.
class FolderIteratorTest : public ProjectTest
{
protected:
    FolderIteratorTest() : m_pictures(true)
    {
        for (int i = 0; i < 5; ++i)
        {
            const CString path = MakePicture("f/" + std::to_string(i) + ".jpg");
            // The thumbnail path carries the picture's index, so a later test can tell which
            // picture's thumbnail it got.
            m_pictures.AddFileWithThumbnail(path, CString("/thumbs/" + std::to_string(i) + ".jpg"), 0, false);
        }
    }

    std::vector<int> Walk()
    {
        std::vector<int> seen;
        // Rewinding first makes every call start from the first index that is not excluded; the
        // result lists collection indices.
        for (m_iterator.Rewind(); m_iterator.HasCurrent(); m_iterator.Next()) seen.push_back(m_iterator.GetCurrentIndex());
        return seen;
    }

    CPicturesCollection m_pictures;
    CViewFolderImageIterator m_iterator;
    CGalleryProject m_project;
};

} // namespace

TEST_F(FolderIteratorTest, ExcludedSetsAreSkipped)
{
    m_project.New();
    struct Case
    {
        std::set<int> excluded;
        std::vector<int> listed;
    };
    const Case cases[] = {
        {{}, {0, 1, 2, 3, 4}},
        {{0}, {1, 2, 3, 4}},
        {{0, 1, 2}, {3, 4}},
        {{1, 3}, {0, 2, 4}},
        {{4}, {0, 1, 2, 3}},
        {{0, 1, 2, 3, 4}, {}},
    };
    for (const Case& c : cases)
    {
        // Each case attaches afresh and detaches at the end, so one case's exclusions do not leak
        // into the next.
        m_iterator.Attach(&m_project, &m_pictures);
        for (int index : c.excluded) m_iterator.ExcludeIndex(index);
        EXPECT_EQ(Walk(), c.listed);
        m_iterator.Detach();
        EXPECT_FALSE(m_iterator.IsAttached());
    }
}

TEST_F(FolderIteratorTest, SlotsAnswerForTheCurrentPicture)
{
    m_project.New();
    m_iterator.Attach(&m_project, &m_pictures);
    EXPECT_TRUE(m_iterator.IsAttached());
    // With index 0 excluded, the rewound current picture is index 1.
    m_iterator.ExcludeIndex(0);
    m_iterator.Rewind();
    CString path;
    EXPECT_EQ(m_iterator.GetCurrentPicturePath(path).ToUtf8(), m_pictures.GetAt(1)->GetThumbnailPath().ToUtf8());
    EXPECT_EQ(m_iterator.GetCurrentPicture(), m_pictures.GetAt(1));
    // The count stays at all five, not just the pictures left after exclusion.
    EXPECT_EQ(m_iterator.GetPictureCount(), 5);
    EXPECT_TRUE(m_iterator.IsLastPage());
    EXPECT_EQ(m_iterator.GetPicturesPerPage(), 0);
    while (m_iterator.HasCurrent()) m_iterator.Next();
    // Past the end, the path argument comes back unchanged and there is no current picture.
    path = L"kept";
    EXPECT_EQ(m_iterator.GetCurrentPicturePath(path).ToUtf8(), "kept");
    EXPECT_EQ(m_iterator.GetCurrentPicture(), nullptr);
}

TEST_F(FolderIteratorTest, AttachHidesWhatTheGalleryHolds)
{
    m_project.New();
    CGallery* gallery = m_project.GetCurrentGallery();
    ASSERT_NE(gallery, nullptr);
    const CString second = m_pictures.GetAt(1)->GetPath();
    const CString fourth = m_pictures.GetAt(3)->GetPath();
    for (const CString& path : {second, fourth}) gallery->AddPicture(path);
    // This picture is not in the collection, so only indices 1 and 3 are hidden.
    gallery->AddPicture(MakePicture("elsewhere/x.jpg"));
    m_iterator.Attach(&m_project, &m_pictures);
    EXPECT_EQ(Walk(), (std::vector<int>{0, 2, 4}));

    std::set<std::int32_t> all;
    // ExcludeAll reports every index it excludes in the set, and a walk afterwards yields nothing.
    m_iterator.ExcludeAll(all);
    EXPECT_EQ(all, (std::set<std::int32_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(Walk().empty());

    // A new attach starts from the gallery again.
    m_iterator.Detach();
    m_iterator.Attach(&m_project, &m_pictures);
    EXPECT_EQ(Walk(), (std::vector<int>{0, 2, 4}));
}

TEST(FolderThumbnailSize, FromThePaneWidth)
{
    struct Case
    {
        int width, scrollBar, thumbWidth, thumbHeight;
    };
    // In each case the height is three quarters of the width, truncated, for example 555 × 0.75 =
    // 416.25, giving 416.
    for (const Case& c : {Case{600, 17, 555, 416}, Case{300, 0, 272, 204}, Case{10, 17, 16, 12}})
    {
        const CFolderThumbnailSize size = GetFolderThumbnailSize(c.width, c.scrollBar);
        EXPECT_EQ(size.width, c.thumbWidth) << c.width;
        EXPECT_EQ(size.height, c.thumbHeight) << c.width;
    }
}
