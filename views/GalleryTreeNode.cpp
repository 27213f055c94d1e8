/*
 * Builds an owning tree of the project's galleries, starting at the root gallery and descending
 * through each gallery's child indices. One set of visited indices is shared by the whole descent,
 * so each gallery is added at most once and a cycle cannot recurse forever. Each node owns its
 * children through a chain of raw sibling pointers, which AddChild links and the destructor frees.
 */
#include "views/GalleryTreeNode.h"

#include <set>

#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"

namespace
{

void AddChildren(const CGalleryProject& project, CGalleryTreeNode& node, std::set<int>& seen)
{
    // The children come out of a std::set, so they are visited in ascending index order.
    std::set<int> children;
    node.GetGallery()->GetChildGalleries(children);
    for (int index : children)
    {
        CGallery* gallery = project.GetGalleryAt(index);
        // An index already seen is skipped with its whole subtree: if gallery 3 lists its ancestor
        // 1, nothing is added, since 1 was marked before its children were walked.
        if (!gallery || !seen.insert(index).second) continue;
        CGalleryTreeNode* child = node.AddChild(std::make_unique<CGalleryTreeNode>(gallery, index));
        AddChildren(project, *child, seen);
    }
}

} // namespace

CGalleryTreeNode::~CGalleryTreeNode()
{
    // Siblings are freed one after the other rather than recursively along
    // the sibling chain, so a wide tree cannot exhaust the stack.
    CGalleryTreeNode* child = m_firstChild;
    while (child)
    {
        CGalleryTreeNode* next = child->m_next;
        delete child;
        child = next;
    }
}

std::unique_ptr<CGalleryTreeNode> CGalleryTreeNode::Build(const CGalleryProject& project)
{
    const int rootIndex = project.GetRootGalleryIndex();
    CGallery* root = project.GetGalleryAt(rootIndex);
    if (!root) return nullptr;
    auto node = std::make_unique<CGalleryTreeNode>(root, rootIndex);
    // The root is marked before the descent, so a child that lists the root is dropped.
    std::set<int> seen{rootIndex};
    AddChildren(project, *node, seen);
    return node;
}

CGalleryTreeNode* CGalleryTreeNode::Find(int galleryIndex)
{
    if (m_galleryIndex == galleryIndex) return this;
    for (CGalleryTreeNode* child = m_firstChild; child; child = child->m_next)
        if (CGalleryTreeNode* found = child->Find(galleryIndex)) return found;
    return nullptr;
}

int CGalleryTreeNode::CountNodes() const
{
    int count = 1;
    for (const CGalleryTreeNode* child = m_firstChild; child; child = child->m_next) count += child->CountNodes();
    return count;
}

CGalleryTreeNode* CGalleryTreeNode::GetChild(int n) const
{
    CGalleryTreeNode* child = m_firstChild;
    while (child && n-- > 0) child = child->m_next;
    return child;
}

CGalleryTreeNode* CGalleryTreeNode::AddChild(std::unique_ptr<CGalleryTreeNode> child)
{
    // The chain now owns the node, and the parent's destructor deletes it.
    CGalleryTreeNode* added = child.release();
    added->m_parent = this;
    if (!m_firstChild)
    {
        m_firstChild = added;
        return added;
    }
    CGalleryTreeNode* last = m_firstChild;
    while (last->m_next) last = last->m_next;
    last->m_next = added;
    added->m_previous = last;
    return added;
}
