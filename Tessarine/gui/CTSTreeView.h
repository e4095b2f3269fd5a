#pragma once

// The File View of the workspace bar: the site map's folder tree. The top level is read
// when a site map is there; a folder's children are read from the engine the first time it
// is expanded (until then it holds a placeholder child so that it can be expanded).

#include "EngineTreeBranch.h"
#include "TessarinePch.h"

#include <functional>

class CTSTreeView : public wxTreeCtrl {
public:
    // Reads the children of a folder path ("" for the top).
    using BranchReader = std::function<HRESULT(const std::string& path, std::vector<TreeBranchChild>& children)>;

    CTSTreeView(wxWindow* parent, wxWindowID id);

    // Fills the top level: one bold item "No site map" while there is no site map yet
    // (status 0, 1 or 2), else the engine's top-level items; rootText stands alone when the
    // engine lists nothing. Later expansions read through the same reader.
    void Fill(int scanStatus, BranchReader reader, const std::string& rootText);
    // Empties the tree and forgets the reader.
    void Clear();

    // The full URI text of an item ("" for none).
    std::string ItemPath(const wxTreeItemId& item) const;

protected:
    int OnCompareItems(const wxTreeItemId& first, const wxTreeItemId& second) override;

private:
    class ItemData;
    void AddChildren(const wxTreeItemId& parent, const std::string& path, bool topLevel);
    void OnExpanding(wxTreeEvent& event);

    BranchReader m_reader;
};
