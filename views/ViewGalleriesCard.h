#pragma once
// The cards of the galleries view: a 3 × 3 grid around the current gallery
// (parent above, siblings beside, children below), each card a frame table
// of seven columns and four rows whose coloured cells draw the lines that
// join siblings with each other and with their parent and children.

#include <array>
#include <ostream>
#include <string>

class CGalleryTreeNode;

// Sizes in pixels of one drawing.
struct CGalleriesGridGeometry
{
    int cellWidth = 0;   // W
    int cellHeight = 0;  // H
    int coverWidth = 0;  // the box the cover is fitted into: W - 22
    int coverHeight = 0; // H - 22
};

// From the HTML view's client size and the width of a vertical scroll bar:
// W = (width - 20 - S) / 3, H = (height - 40 - S) / 3. Never below the
// smallest card that still draws (a pane squeezed to nothing).
CGalleriesGridGeometry GetGalleriesGridGeometry(int clientWidth, int clientHeight, int scrollBarWidth);

// Which lines a card's frame draws.
inline constexpr int kCardLinkParentRight = 1; // last child: the bar ends here
inline constexpr int kCardLinkParentLeft = 2;  // first child: the bar starts here
inline constexpr int kCardLinkNext = 4;        // the bar runs on to the next sibling
inline constexpr int kCardLinkPrevious = 8;    // the bar comes from the previous sibling
inline constexpr int kCardLinkChildren = 16;   // a stem leads down to the children

int GetCardFlags(const CGalleryTreeNode& node);

// The short menu (no "Delete") for a root that has no child or more than
// one: removing it would leave the project without a root.
bool UsesShortMenu(const CGalleryTreeNode& node);

// The nine cards, row by row; null for an empty card. Row 1: the parent in
// the middle. Row 2: previous sibling, current, next sibling. Row 3: with
// one child it stands in the middle, else the first three children.
std::array<CGalleryTreeNode*, 9> GetGalleriesGrid(CGalleryTreeNode& current);

// The frame pieces, by their number; the current card's pieces are
// kCardImageCurrentOffset further on.
inline constexpr int kCardImageRightJoint = 270;    // 5 × 5, under the bar towards the next sibling
inline constexpr int kCardImageFirstChild = 271;    // 9 × 9, where the bar starts
inline constexpr int kCardImageLastChild = 272;     // 9 × 9, where the bar ends
inline constexpr int kCardImageStemLeft = 273;      // 5 × 5, left foot of the stem
inline constexpr int kCardImageStemRight = 274;     // 5 × 5, right foot of the stem
inline constexpr int kCardImageLeftJoint = 275;     // 5 × 5, under the bar from the previous sibling
inline constexpr int kCardImageCurrentOffset = 34;

// The address of a frame piece as the page refers to it.
class CGalleryCardImages
{
public:
    virtual ~CGalleryCardImages() = default;
    virtual std::string GetImageUrl(int imageNumber) = 0;
};

inline constexpr const char* kCardColor = "#9ab2d2";
inline constexpr const char* kCurrentCardColor = "#005afa";
inline constexpr const char* kGridBackground = "#cbd5e4";

// The stem's width K = 8 + ((W - 18) mod 2) and the cells beside it
// L = (W - 18 - K - 10) / 2, so the stem stands in the middle of the card.
int GetStemWidth(int cellWidth);
int GetStemSide(int cellWidth);

// Writes one card: a cell of width W holding the frame table. coverHtml is
// what stands in the frame's middle (the menu and the linked cover), empty
// for an empty card or a card without a cover.
void WriteGalleryCard(std::ostream& out, const CGalleriesGridGeometry& geometry, int flags, bool current,
                      const std::string& coverHtml, CGalleryCardImages& images);
