/*
 * Writes the HTML of the galleries view's cards. GetGalleriesGridGeometry sizes the cells from the
 * pane, GetGalleriesGrid chooses the node for each of the nine places, and GetCardFlags picks the
 * joining lines of each card's frame. WriteGalleryCard then writes one card as a nested table of
 * coloured cells, asking CGalleryCardImages for the rounded pieces at the bends. The current card
 * differs only in its colour and in piece numbers moved by kCardImageCurrentOffset.
 */
#include "views/ViewGalleriesCard.h"

#include <algorithm>

#include "views/GalleryTreeNode.h"

namespace
{

// The frame takes 36 pixels of a card's width and 18 of its height; below
// that the table cells would get negative sizes.
constexpr int kMinimumCellWidth = 40;
constexpr int kMinimumCellHeight = 24;

// Holds one card's stream, line flags and current state, so that each cell it writes takes the
// right colour and frame pieces.
class CCardWriter
{
public:
    CCardWriter(std::ostream& out, int flags, bool current, CGalleryCardImages& images)
        : m_out(out), m_flags(flags), m_current(current), m_images(images)
    {
    }

    bool Has(int flag) const { return (m_flags & flag) != 0; }
    const char* Color() const { return m_current ? kCurrentCardColor : kCardColor; }

    // A cell; coloured when colored is true.
    void Cell(int width, bool colored, const char* extra = "")
    {
        m_out << "<td";
        if (width > 0) m_out << " width=" << width;
        m_out << extra;
        if (colored) m_out << " bgcolor=" << Color();
        m_out << "></td>";
    }

    void ImageCell(int width, int number, const char* extra = "")
    {
        m_out << "<td";
        if (width > 0) m_out << " width=" << width;
        m_out << extra << "><img src=\"" << Image(number) << "\" width=" << width << " border=0></td>";
    }

    std::string Image(int number)
    {
        // Current pieces are numbered kCardImageCurrentOffset further on: the first-child piece
        // 271 becomes 305 on the current card.
        return m_images.GetImageUrl(number + (m_current ? kCardImageCurrentOffset : 0));
    }

    std::ostream& m_out;
    int m_flags;
    bool m_current;
    CGalleryCardImages& m_images;
};

} // namespace

CGalleriesGridGeometry GetGalleriesGridGeometry(int clientWidth, int clientHeight, int scrollBarWidth)
{
    CGalleriesGridGeometry geometry;
    // The scroll bar width is taken from both axes. Example: 680 × 300 with a 17-pixel bar gives W
    // = (680 − 20 − 17) / 3 = 214 and H = (300 − 40 − 17) / 3 = 81, so the covers fit 192 × 59. A
    // 50-pixel-wide pane gives (50 − 20) / 3 = 10, raised to 40.
    geometry.cellWidth = std::max(kMinimumCellWidth, (clientWidth - 20 - scrollBarWidth) / 3);
    geometry.cellHeight = std::max(kMinimumCellHeight, (clientHeight - 20 - scrollBarWidth - 20) / 3);
    geometry.coverWidth = geometry.cellWidth - 22;
    geometry.coverHeight = geometry.cellHeight - 22;
    return geometry;
}

int GetCardFlags(const CGalleryTreeNode& node)
{
    int flags = 0;
    // A previous sibling continues the bar; only a first child starts it at its parent. An only
    // child gets both ParentLeft and ParentRight, and a root gets neither.
    if (node.GetPrevious())
        flags |= kCardLinkPrevious;
    else if (node.GetParent())
        flags |= kCardLinkParentLeft;
    if (node.GetNext())
        flags |= kCardLinkNext;
    else if (node.GetParent())
        flags |= kCardLinkParentRight;
    if (node.GetFirstChild()) flags |= kCardLinkChildren;
    return flags;
}

bool UsesShortMenu(const CGalleryTreeNode& node)
{
    const CGalleryTreeNode* child = node.GetFirstChild();
    // A root with exactly one child keeps the full menu, since that child can take its place. A
    // root with none or with two or more gets the short one.
    return !node.GetParent() && (!child || child->GetNext());
}

std::array<CGalleryTreeNode*, 9> GetGalleriesGrid(CGalleryTreeNode& current)
{
    std::array<CGalleryTreeNode*, 9> grid{};
    grid[1] = current.GetParent();
    grid[3] = current.GetPrevious();
    grid[4] = &current;
    grid[5] = current.GetNext();
    CGalleryTreeNode* first = current.GetFirstChild();
    // One child stands in the middle slot 7. With exactly two, slot 8 stays null, and from the
    // fourth child on none is shown.
    if (!first || !first->GetNext())
    {
        grid[7] = first;
    }
    else
    {
        grid[6] = first;
        grid[7] = first->GetNext();
        grid[8] = first->GetNext()->GetNext();
    }
    return grid;
}

int GetStemWidth(int cellWidth)
{
    // The stem width takes W − 18's parity, so that L + 5 + K + 5 + L equals W − 18 exactly. W =
    // 214: K = 8 and L = (196 − 8 − 10) / 2 = 89. W = 215: K = 9 and L = 89.
    return 8 + ((cellWidth - 18) % 2);
}

int GetStemSide(int cellWidth)
{
    return (cellWidth - 18 - GetStemWidth(cellWidth) - 10) / 2;
}

void WriteGalleryCard(std::ostream& out, const CGalleriesGridGeometry& geometry, int flags, bool current,
                      const std::string& coverHtml, CGalleryCardImages& images)
{
    const int w = geometry.cellWidth;
    const int h = geometry.cellHeight;
    CCardWriter card(out, flags, current, images);
    const bool previous = card.Has(kCardLinkPrevious);
    const bool next = card.Has(kCardLinkNext);
    // The top bar is drawn only when the card joins a sibling or its parent, so a root shows no
    // bar.
    const bool anyLink = card.Has(kCardLinkPrevious | kCardLinkNext | kCardLinkParentLeft | kCardLinkParentRight);

    out << "<td width=" << w << " bgcolor=" << kGridBackground << " align=center valign=middle>";
    out << "<table cellpadding=0 cellspacing=0 border=0 width=" << w << " height=" << h << ">";

    // Rows 1 and 2: the bar between siblings along the top of the card.
    out << "<tr height=4>";
    card.Cell(4, previous);
    card.Cell(5, previous);
    // The rounded corner appears only where the bar starts: at a first child, which has no
    // previous sibling.
    if (previous || !card.Has(kCardLinkParentLeft))
        card.Cell(9, previous, " rowspan=2");
    else
        card.ImageCell(9, kCardImageFirstChild, " rowspan=2 valign=top");
    // The middle column takes what is left after 4 + 5 + 9 pixels on each side.
    card.Cell(w - 36, anyLink, " rowspan=2");
    if (next || !card.Has(kCardLinkParentRight))
        card.Cell(9, next, " rowspan=2");
    else
        card.ImageCell(9, kCardImageLastChild, " rowspan=2 valign=top");
    card.Cell(5, next);
    card.Cell(4, next);
    out << "</tr>";

    out << "<tr height=5>";
    card.Cell(0, false);
    if (previous)
        card.ImageCell(5, kCardImageLeftJoint);
    else
        card.Cell(0, false);
    if (next)
        card.ImageCell(5, kCardImageRightJoint);
    else
        card.Cell(0, false);
    card.Cell(0, false);
    out << "</tr>";

    // Row 3: the card's body with the cover.
    out << "<tr height=" << (h - 18) << ">";
    card.Cell(0, false);
    card.Cell(0, false);
    out << "<td colspan=3 align=center valign=middle";
    // An empty card stays uncoloured and blends into the grid background.
    if (!coverHtml.empty()) out << " bgcolor=" << card.Color();
    out << ">";
    if (!coverHtml.empty())
    {
        // The cover with its menu in a box of their own: the menu's strips
        // are placed where the menu stands, the cover's top-left corner, as
        // in the other views. Straight in the centring box they would stand
        // beside the cover at its middle and catch clicks meant for it.
        out << "<div style=\"width:" << (w - 18) << "px;height:" << (h - 18)
            << "px;display:flex;align-items:center;justify-content:center\">"
            << "<div style=\"position:relative;line-height:0\">" << coverHtml << "</div></div>";
    }
    out << "</td>";
    card.Cell(0, false);
    card.Cell(0, false);
    out << "</tr>";

    // Row 4: the stem down to the children.
    out << "<tr height=9>";
    card.Cell(0, false);
    card.Cell(0, false);
    out << "<td colspan=3>";
    if (card.Has(kCardLinkChildren))
    {
        const int k = GetStemWidth(w);
        const int l = GetStemSide(w);
        out << "<table cellpadding=0 cellspacing=0 border=0><tr height=4>";
        card.Cell(l, false);
        card.Cell(5, false);
        card.Cell(k, true);
        card.Cell(5, false);
        card.Cell(l, false);
        out << "</tr><tr height=5>";
        card.Cell(0, false);
        card.ImageCell(5, kCardImageStemLeft);
        card.Cell(k, true);
        card.ImageCell(5, kCardImageStemRight);
        card.Cell(0, false);
        out << "</tr></table>";
    }
    out << "</td>";
    card.Cell(0, false);
    card.Cell(0, false);
    out << "</tr></table></td>";
}
