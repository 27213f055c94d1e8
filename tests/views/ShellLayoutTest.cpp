// The toolbar tables, their icons and the splitter proportions of the main
// window.

// Standard headers
#include <set>

// Third-party
#include <gtest/gtest.h>

// Ours
#include "core/FormattedString.h"
#include "views/SplitterLayout.h"
#include "views/ToolBarDescriptor.h"
#include "views/ToolBarIcons.h"

namespace {

struct SExpectedButton
{
    std::int32_t kind;
    std::int32_t command;
    const wchar_t* text;
    std::int32_t icon;
    const wchar_t* tip = nullptr; // none: the tip is the text
};

void ExpectTable(const CToolBarDescriptor& descriptor, std::initializer_list<SExpectedButton> expected)
{
    const auto rows = descriptor.GetDescription();
    ASSERT_EQ(rows.size(), expected.size());
    std::size_t i = 0;
    for (const SExpectedButton& button : expected) {
        SCOPED_TRACE(i);
        const SToolBarRow& row = rows[i++];
        EXPECT_EQ(row.kind, button.kind);
        EXPECT_EQ(row.width, 0);
        EXPECT_EQ(row.commandId, button.command);
        EXPECT_STREQ(LoadStringText(row.stringId).GetString(), button.text);
        EXPECT_EQ(row.iconId, button.icon);
        EXPECT_STREQ(LoadStringText(row.tipId != 0 ? row.tipId : row.stringId).GetString(),
                     button.tip ? button.tip : button.text);
        // Every button has a picture: from the theme, or drawn.
        EXPECT_FALSE(ThemeIconNames(row.iconId).empty());
    }
}

TEST(ToolBarDescriptorTest, FolderViewHasOneOpenFolderButtonWithArrow)
{
    ExpectTable(CViewFolderToolBar(),
                {{TOOLBAR_DROPDOWN, 112, L"Open folder", 327, L"Locate folder with pictures"}});
}

TEST(ToolBarDescriptorTest, PagesViewHasNineButtonsInOrder)
{
    ExpectTable(CViewPagesToolBar(), {
                                         {TOOLBAR_BUTTON, 57600, L"New", 264},
                                         {TOOLBAR_DROPDOWN, 57601, L"Open", 327},
                                         {TOOLBAR_BUTTON, 57603, L"Save", 265},
                                         {TOOLBAR_WHOLE_DROPDOWN, 113, L"Layout", 263},
                                         {TOOLBAR_WHOLE_DROPDOWN, 114, L"Style", 262},
                                         {TOOLBAR_BUTTON, 32792, L"Watermark", 312},
                                         {TOOLBAR_BUTTON, 32794, L"Signature", 314},
                                         {TOOLBAR_BUTTON, 32795, L"Visibility", 322},
                                         {TOOLBAR_BUTTON, 32780, L"Deploy", 261},
                                     });
}

TEST(ToolBarIconsTest, EachIconHasItsOwnFileAndADrawnStandIn)
{
    std::set<std::wstring> files;
    for (std::int32_t icon : {261, 262, 263, 264, 265, 312, 314, 322, 327}) {
        SCOPED_TRACE(icon);
        EXPECT_TRUE(files.insert(IconFileName(icon).GetString()).second);
        EXPECT_NE(IconFallback(icon).letter, L'?');
    }
    EXPECT_STREQ(IconFileName(327).GetString(), L"toolbar_icon_327.png");
    EXPECT_TRUE(ThemeIconNames(1).empty());
    EXPECT_EQ(IconFallback(1).letter, L'?');
}

TEST(SplitterLayoutTest, PositionsOnTheFirstRealSize)
{
    // The frame's client size; the right column is what the pages view
    // leaves of the width, at the full height.
    struct SCase
    {
        SSplitterSize frame;
        bool real;
        int pages;
        int column;
    };
    const SCase cases[] = {
        // A 1600x1000 client: the pages view 1200 wide; the right column
        // 400 wide, its bottom pane as high as that.
        {{1600, 1000}, true, 1200, 600},
        {{1001, 700}, true, 750, 449},  // 750.75 truncated
        {{1, 1}, false, 0, 0},
        {{800, 20}, false, 600, 10},
        // Flat: the top pane keeps kMinPane.
        {{2000, 300}, true, 1500, CSplitterLayout::kMinPane},
        // Tall and narrow: the bottom pane keeps kMinPane.
        {{100, 1000}, true, 75, 1000 - CSplitterLayout::kMinPane},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width << "x" << c.frame.height);
        EXPECT_EQ(CSplitterLayout::IsRealSize(c.frame), c.real);
        const int pages = CSplitterLayout::PagesSplitPosition(c.frame);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(CSplitterLayout::ColumnSplitPosition({c.frame.width - pages, c.frame.height}), c.column);
    }
}

TEST(SplitterLayoutTest, GravityKeepsTheProportion)
{
    EXPECT_DOUBLE_EQ(CSplitterLayout::Gravity(1200, 1600), 0.75);
    EXPECT_DOUBLE_EQ(CSplitterLayout::Gravity(0, 0), 0.5);
    EXPECT_DOUBLE_EQ(CSplitterLayout::Gravity(-5, 100), 0.0);
    EXPECT_DOUBLE_EQ(CSplitterLayout::Gravity(150, 100), 1.0);
    // The position that a resize gives stays at the proportion.
    const double gravity = CSplitterLayout::Gravity(1200, 1600);
    EXPECT_EQ(1200 + static_cast<int>((1000 - 1600) * gravity), CSplitterLayout::PagesSplitPosition({1000, 500}));
}

} // namespace
