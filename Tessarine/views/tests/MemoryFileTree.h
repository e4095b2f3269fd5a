/*
 * Keeps the items of a tree as heap nodes and answers the tree control's calls from them. A handle
 * is the address of a node; parents own their children, so a handle holds until its node or an
 * ancestor is deleted, whatever is appended or sorted meanwhile. A hidden top node carries the
 * roots, and several calls take a null parent or item to mean it. The caret and the cut marks are
 * bare handles kept beside the tree, so deletion has to clear them too.
 */
#pragma once

// A tree control kept in memory: the file tree's items as a window would hold them, so that
// the tree's behaviour runs without a display.

#include "FileTreeControl.h"

#include <algorithm>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

class MemoryFileTree : public IFileTreeControl {
public:
    struct Node {
        Node* parent = nullptr;
        std::string text;
        int image = 0;
        int selectedImage = 0;
        bool bold = false;
        // May stay set after the last child is deleted, so NextVisible also checks that there are
        // children.
        bool expanded = false;
        bool selected = false;
        std::unique_ptr<CFileViewItem> data;
        std::vector<std::unique_ptr<Node>> children;
    };

    TreeItem AppendItem(TreeItem parent, const std::string& text, int image, int selectedImage,
                        std::unique_ptr<CFileViewItem> data) override
    {
        auto node = std::make_unique<Node>();
        node->parent = parent ? N(parent) : &m_top;
        node->text = text;
        node->image = image;
        node->selectedImage = selectedImage;
        node->data = std::move(data);
        // The address is taken before the move, which leaves the local pointer empty; it is the
        // handle the caller gets.
        Node* raw = node.get();
        node->parent->children.push_back(std::move(node));
        ++appended;
        return raw;
    }
    void DeleteItem(TreeItem item) override
    {
        Node* node = N(item);
        // Caret and cut marks are dropped before the erase, because IsWithin climbs the parent
        // links of nodes that must still be alive.
        if (m_caret && IsWithin(m_caret, node))
            m_caret = nullptr;
        std::erase_if(cut, [&](TreeItem marked) { return IsWithin(marked, node); });
        auto& siblings = node->parent->children;
        // The node is found by address in its parent's list, where AppendItem put it; erasing its
        // pointer frees the whole subtree with its data.
        siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](auto& n) { return n.get() == node; }));
    }
    void DeleteAllItems() override
    {
        m_top.children.clear();
        m_caret = nullptr;
        cut.clear();
    }
    CFileViewItem* GetData(TreeItem item) const override { return N(item)->data.get(); }
    void SetData(TreeItem item, std::unique_ptr<CFileViewItem> data) override { N(item)->data = std::move(data); }
    std::string GetText(TreeItem item) const override { return N(item)->text; }
    void SetText(TreeItem item, const std::string& text) override { N(item)->text = text; }
    void SetImages(TreeItem item, int image, int selectedImage) override
    {
        N(item)->image = image;
        N(item)->selectedImage = selectedImage;
    }
    int GetImage(TreeItem item) const override { return N(item)->image; }
    void SetBold(TreeItem item) override { N(item)->bold = true; }
    TreeItem FirstRoot() const override { return m_top.children.empty() ? nullptr : m_top.children.front().get(); }
    TreeItem GetParent(TreeItem item) const override
    {
        Node* parent = N(item)->parent;
        return parent == &m_top ? nullptr : parent;
    }
    TreeItem FirstChild(TreeItem item) const override
    {
        const Node* node = item ? N(item) : &m_top;
        return node->children.empty() ? nullptr : node->children.front().get();
    }
    TreeItem NextSibling(TreeItem item) const override
    {
        const Node* node = N(item);
        const auto& siblings = node->parent->children;
        for (std::size_t i = 0; i + 1 < siblings.size(); ++i)
            if (siblings[i].get() == node)
                return siblings[i + 1].get();
        return nullptr;
    }
    std::vector<TreeItem> Children(TreeItem item) const override
    {
        std::vector<TreeItem> children;
        for (const auto& child : (item ? N(item) : &m_top)->children)
            children.push_back(child.get());
        return children;
    }
    // Goes down into an expanded node, otherwise climbs until a level has a next sibling. With a
    // expanded over x and followed by b, the order is a, x, b. The climb stops at the top node,
    // which has no parent whose list NextSibling could read.
    TreeItem NextVisible(TreeItem item) const override
    {
        const Node* node = N(item);
        if (node->expanded && !node->children.empty())
            return node->children.front().get();
        for (; node && node != &m_top; node = node->parent)
            if (TreeItem next = NextSibling(const_cast<Node*>(node)))
                return next;
        return nullptr;
    }
    // Walks from the first root and remembers the item before. An item under a collapsed ancestor
    // is not met and yields null, as the first root does.
    TreeItem PrevVisible(TreeItem item) const override
    {
        TreeItem previous = nullptr;
        for (TreeItem at = FirstRoot(); at; at = NextVisible(at)) {
            if (at == item)
                return previous;
            previous = at;
        }
        return nullptr;
    }
    bool HasChildren(TreeItem item) const override { return !N(item)->children.empty(); }
    bool IsExpanded(TreeItem item) const override { return N(item)->expanded; }
    void Expand(TreeItem item) override { N(item)->expanded = !N(item)->children.empty(); }
    void Collapse(TreeItem item) override { N(item)->expanded = false; }
    // Orders one level and leaves the levels below alone. Only the owning pointers move, so
    // handles stay valid, and items that compare equal keep their order.
    void SortChildren(TreeItem parent) override
    {
        Node* node = parent ? N(parent) : &m_top;
        std::stable_sort(node->children.begin(), node->children.end(), [](auto& a, auto& b) {
            return CompareFileViewItems(a->data.get(), b->data.get()) < 0;
        });
    }
    void SetSelectedState(TreeItem item, bool selected) override { N(item)->selected = selected; }
    void SetCut(TreeItem item, bool isCut) override
    {
        if (isCut)
            cut.insert(item);
        else
            cut.erase(item);
    }
    std::set<TreeItem> cut;  // the items drawn as cut
    bool IsSelectedState(TreeItem item) const override { return N(item)->selected; }
    TreeItem GetCaret() const override { return m_caret; }
    void SetCaret(TreeItem item) override { m_caret = item; }

    // Test helpers.
    static Node* N(TreeItem item) { return static_cast<Node*>(item); }
    // The item at a path of texts ("a/b/c"); nullptr when there is none.
    TreeItem Find(const std::string& texts) const
    {
        const Node* node = &m_top;
        std::size_t at = 0;
        // For "a/b" the start goes 0, 2, 4 and stops past the length 3. An empty path still runs
        // once and looks for a root with empty text, rather than giving the top node.
        while (at <= texts.size()) {
            const std::size_t end = std::min(texts.find('/', at), texts.size());
            const std::string name = texts.substr(at, end - at);
            const auto found = std::find_if(node->children.begin(), node->children.end(),
                                            [&](auto& child) { return child->text == name; });
            if (found == node->children.end())
                return nullptr;
            node = found->get();
            at = end + 1;
        }
        return const_cast<Node*>(node);
    }
    std::vector<std::string> ChildTexts(TreeItem item) const
    {
        std::vector<std::string> texts;
        for (const auto& child : (item ? N(item) : &m_top)->children)
            texts.push_back(child->text);
        return texts;
    }
    std::vector<std::string> SelectedTexts() const
    {
        std::vector<std::string> texts;
        // Follows the visible order, so a selected item below a collapsed one is not listed.
        for (TreeItem at = FirstRoot(); at; at = NextVisible(at))
            if (N(at)->selected)
                texts.push_back(N(at)->text);
        return texts;
    }
    // Counts appends since construction; deletions do not lower it.
    int appended = 0;

private:
    // An item counts as within itself, so deleting a marked item clears its own mark as well.
    static bool IsWithin(TreeItem item, const Node* ancestor)
    {
        for (const Node* node = N(item); node; node = node->parent)
            if (node == ancestor)
                return true;
        return false;
    }
    mutable Node m_top;
    TreeItem m_caret = nullptr;
};
