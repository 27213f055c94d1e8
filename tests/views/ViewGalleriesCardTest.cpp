#include <gtest/gtest.h>

#include <array>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gallery/ProjectFixture.h"
#include "views/GalleryTreeNode.h"
#include "platform/Picture.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"
#include "views/ViewGalleriesCard.h"
#include "views/ViewGalleriesFrameImages.h"

namespace
{

class CNamedImages : public CGalleryCardImages
{
public:
    std::string GetImageUrl(int number) override { return "img" + std::to_string(number); }
};

// Project shapes: "root" (only the root), "one" (root with one child),
// "five" (root with five children).
class GalleryTreeTest : public ProjectTest
{
protected:
    void Shape(int children)
    {
        m_project.New();
        for (int i = 0; i < children; ++i) m_project.AddSubGallery(m_project.GetRootGalleryIndex());
        m_tree = CGalleryTreeNode::Build(m_project);
        ASSERT_NE(m_tree, nullptr);
    }

    CGalleryProject m_project;
    std::unique_ptr<CGalleryTreeNode> m_tree;
};

std::vector<int> Indices(const std::array<CGalleryTreeNode*, 9>& grid)
{
    std::vector<int> indices;
    for (CGalleryTreeNode* node : grid) indices.push_back(node ? node->GetGalleryIndex() : -1);
    return indices;
}

} // namespace

TEST_F(GalleryTreeTest, FlagsMenusAndGridOverTreeShapes)
{
    struct Case
    {
        int children;
        int current; // position among the children, -1 for the root
        int flags;
        bool shortMenu;
        std::vector<int> grid; // gallery indices, -1 empty
    };
    const Case cases[] = {
        {0, -1, 0, true, {-1, -1, -1, -1, 0, -1, -1, -1, -1}},
        {1, -1, kCardLinkChildren, false, {-1, -1, -1, -1, 0, -1, -1, 1, -1}},
        {1, 0, kCardLinkParentLeft | kCardLinkParentRight, false, {-1, 0, -1, -1, 1, -1, -1, -1, -1}},
        {5, -1, kCardLinkChildren, true, {-1, -1, -1, -1, 0, -1, 1, 2, 3}},
        {5, 0, kCardLinkParentLeft | kCardLinkNext, false, {-1, 0, -1, -1, 1, 2, -1, -1, -1}},
        {5, 2, kCardLinkPrevious | kCardLinkNext, false, {-1, 0, -1, 2, 3, 4, -1, -1, -1}},
        {5, 4, kCardLinkPrevious | kCardLinkParentRight, false, {-1, 0, -1, 4, 5, -1, -1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        Shape(c.children);
        EXPECT_EQ(m_tree->CountNodes(), c.children + 1);
        CGalleryTreeNode* current = c.current < 0 ? m_tree.get() : m_tree->GetChild(c.current);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(m_tree->Find(current->GetGalleryIndex()), current);
        EXPECT_EQ(GetCardFlags(*current), c.flags) << c.children << "/" << c.current;
        EXPECT_EQ(UsesShortMenu(*current), c.shortMenu) << c.children << "/" << c.current;
        EXPECT_EQ(Indices(GetGalleriesGrid(*current)), c.grid) << c.children << "/" << c.current;
    }
    EXPECT_EQ(m_tree->Find(99), nullptr);
}

TEST(GalleriesGeometry, CardsAndCovers)
{
    const CGalleriesGridGeometry g = GetGalleriesGridGeometry(320, 300, 17);
    EXPECT_EQ(g.cellWidth, 94);
    EXPECT_EQ(g.cellHeight, 81);
    EXPECT_EQ(g.coverWidth, 72);
    EXPECT_EQ(g.coverHeight, 59);
    // A pane squeezed to nothing still gives a frame that adds up.
    const CGalleriesGridGeometry tiny = GetGalleriesGridGeometry(0, 0, 17);
    EXPECT_GE(tiny.cellWidth - 36, 0);
    EXPECT_GE(tiny.cellHeight - 18, 0);
}

TEST(GalleriesGeometry, StemStandsInTheMiddle)
{
    // K takes the parity of W - 18, so L + 5 + K + 5 + L fills it exactly.
    for (int w : {94, 95, 100, 101})
    {
        const int k = GetStemWidth(w);
        const int l = GetStemSide(w);
        EXPECT_EQ(k, (w - 18) % 2 == 0 ? 8 : 9) << w;
        EXPECT_EQ(2 * l + 10 + k, w - 18) << w;
    }
}

namespace
{

// The widths of the frame's cells in row order, with their colours, read
// back from the written card.
struct WrittenCard
{
    std::string html;
    int Count(const std::string& text) const
    {
        int n = 0;
        for (size_t at = html.find(text); at != std::string::npos; at = html.find(text, at + 1)) ++n;
        return n;
    }
};

WrittenCard Write(int flags, bool current, const std::string& cover)
{
    CNamedImages images;
    std::ostringstream out;
    WriteGalleryCard(out, GetGalleriesGridGeometry(320, 300, 17), flags, current, cover, images);
    return WrittenCard{out.str()};
}

} // namespace

TEST(GalleryCard, FrameTableFollowsTheFlags)
{
    struct Case
    {
        int flags;
        bool current;
        std::vector<std::string> images;
        int coloredCells;
    };
    const Case cases[] = {
        {0, false, {}, 0},
        // A first child: the bar starts with its corner piece and runs to the next sibling.
        {kCardLinkParentLeft | kCardLinkNext, false, {"img271", "img270"}, 4},
        // A middle sibling: the bar runs across, joints on both sides.
        {kCardLinkPrevious | kCardLinkNext, false, {"img275", "img270"}, 7},
        // An only child of the current card, drawn as current: the images move by 34.
        {kCardLinkParentLeft | kCardLinkParentRight | kCardLinkChildren, true, {"img305", "img306", "img307", "img308"}, 1 + 2},
    };
    for (const Case& c : cases)
    {
        const WrittenCard card = Write(c.flags, c.current, "");
        const char* color = c.current ? kCurrentCardColor : kCardColor;
        EXPECT_EQ(card.Count(std::string("bgcolor=") + color), c.coloredCells) << card.html;
        EXPECT_EQ(card.Count("<img "), static_cast<int>(c.images.size())) << card.html;
        for (const std::string& image : c.images) EXPECT_EQ(card.Count("\"" + image + "\""), 1) << image;
        // Rows of 4, 5, H - 18 and 9 pixels make up the card's height.
        EXPECT_EQ(card.Count("<tr height=4>"), 1 + ((c.flags & kCardLinkChildren) ? 1 : 0));
        EXPECT_EQ(card.Count("<tr height=63>"), 1);
        EXPECT_EQ(card.Count("<td width=94 "), 1);
        EXPECT_EQ(card.Count("width=58 rowspan=2"), 1);
    }
}

TEST(GalleryCard, CoverColoursTheBody)
{
    const WrittenCard card = Write(0, true, "<img id=\"gl_3\">");
    EXPECT_EQ(card.Count(std::string("colspan=3 align=center valign=middle bgcolor=") + kCurrentCardColor), 1);
    EXPECT_EQ(card.Count("width:76px;height:63px"), 1);
    EXPECT_EQ(card.Count("<img id=\"gl_3\">"), 1);
}

TEST(GalleryCard, FramePiecesAreRoundedTowardsTheirCorner)
{
    CScratchFolder folder;
    CViewGalleriesFrameImages images(CString::FromUtf8(folder.Path() + "/"));
    constexpr ARGB kLine = MakeARGB(255, 0x9a, 0xb2, 0xd2);
    constexpr ARGB kCurrentLine = MakeARGB(255, 0x00, 0x5a, 0xfa);
    constexpr ARGB kBackground = MakeARGB(255, 0xcb, 0xd5, 0xe4);
    const struct
    {
        int number;
        int x, y;
        ARGB expected;
    } cases[] = {
        // The start of the bar: a quarter disc around its bottom right corner,
        // whole along its lower and right edges.
        {kCardImageFirstChild, 8, 8, kLine},
        {kCardImageFirstChild, 0, 8, kLine},
        {kCardImageFirstChild, 8, 0, kLine},
        {kCardImageFirstChild, 0, 0, kBackground},
        {kCardImageFirstChild, 0, 4, kBackground},
        {kCardImageFirstChild, 1, 4, kLine},
        // Its end: the same disc around the bottom left corner.
        {kCardImageLastChild, 0, 8, kLine},
        {kCardImageLastChild, 8, 0, kBackground},
        // A joint: the line fills the corner away from the circle's centre.
        {kCardImageRightJoint, 0, 0, kLine},
        {kCardImageRightJoint, 2, 0, kLine},
        {kCardImageRightJoint, 3, 0, kBackground},
        {kCardImageRightJoint, 4, 4, kBackground},
        {kCardImageRightJoint, 0, 4, kBackground},
        {kCardImageLeftJoint, 4, 0, kLine},
        {kCardImageLeftJoint, 0, 4, kBackground},
        // The current card's pieces: the same shapes in its own colour.
        {kCardImageFirstChild + kCardImageCurrentOffset, 8, 8, kCurrentLine},
        {kCardImageFirstChild + kCardImageCurrentOffset, 0, 0, kBackground},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "piece " << c.number << " at " << c.x << "," << c.y);
        EXPECT_EQ(images.GetImageUrl(c.number), "file://" + folder.Path() + "/card_frame_" + std::to_string(c.number) + ".png");
        const CPicture piece = CPicture::Load(CString::FromUtf8(folder / ("card_frame_" + std::to_string(c.number) + ".png")));
        EXPECT_TRUE(testpictures::ColorNear(piece, c.x, c.y, c.expected, 0));
    }
}
