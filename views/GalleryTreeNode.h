#pragma once
// The gallery tree as the galleries view draws it: built from the project
// for one drawing and dropped after it. Each node knows its neighbours so
// that a card can tell which frame lines to draw.

#include <memory>

class CGallery;
class CGalleryProject;

class CGalleryTreeNode
{
public:
    CGalleryTreeNode(CGallery* gallery, int galleryIndex) : m_gallery(gallery), m_galleryIndex(galleryIndex) {}
    ~CGalleryTreeNode();
    CGalleryTreeNode(const CGalleryTreeNode&) = delete;
    CGalleryTreeNode& operator=(const CGalleryTreeNode&) = delete;

    // The tree under the project's root gallery, children in the order the
    // gallery lists them. A child index that names no gallery, or one met a
    // second time (a damaged tree), is left out. Null when the project has
    // no root gallery.
    static std::unique_ptr<CGalleryTreeNode> Build(const CGalleryProject& project);

    // Depth first: the node itself, then each child's subtree in order.
    CGalleryTreeNode* Find(int galleryIndex);
    // The nodes of the subtree.
    int CountNodes() const;

    CGallery* GetGallery() const { return m_gallery; }
    int GetGalleryIndex() const { return m_galleryIndex; }
    CGalleryTreeNode* GetPrevious() const { return m_previous; }
    CGalleryTreeNode* GetNext() const { return m_next; }
    CGalleryTreeNode* GetParent() const { return m_parent; }
    CGalleryTreeNode* GetFirstChild() const { return m_firstChild; }
    // The n-th child (0 = first), null when there are fewer.
    CGalleryTreeNode* GetChild(int n) const;

    // Appends a child (owned) at the end of the children.
    CGalleryTreeNode* AddChild(std::unique_ptr<CGalleryTreeNode> child);

private:
    CGallery* m_gallery;
    CGalleryTreeNode* m_previous = nullptr;
    CGalleryTreeNode* m_next = nullptr;
    CGalleryTreeNode* m_parent = nullptr;
    CGalleryTreeNode* m_firstChild = nullptr;
    int m_galleryIndex;
};
