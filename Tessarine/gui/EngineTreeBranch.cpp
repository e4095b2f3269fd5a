/*
 * Reads a folder's children from the engine in two calls, first their count and then that many
 * records, and flattens each nested record into a TreeBranchChild.
 */
#include "EngineTreeBranch.h"

#include "CrandleClient.h"

HRESULT ReadTreeBranch(CCrandleClient& engine, const std::string& folderPath, std::vector<TreeBranchChild>& children)
{
    children.clear();
    std::int32_t count = 0;
    HRESULT hr = engine.call([&](auto& e) { return e.GetNumTreeBranchChildren(folderPath, 0); }, count);
    // An empty folder and a failed call both leave the list empty; the returned HRESULT tells them
    // apart.
    if (FAILED(hr) || count <= 0)
        return hr;
    std::vector<sdbus::Struct<sdbus::Struct<std::string, std::string, std::string>, std::int32_t, std::int32_t>> records;
    hr = engine.call([&](auto& e) { return e.GetTreeBranchChildren(folderPath, count); }, records);
    if (FAILED(hr))
        return hr;
    for (const auto& record : records) {
        const auto& uri = std::get<0>(record);
        children.push_back({std::get<0>(uri), std::get<1>(uri), std::get<2>(uri), std::get<1>(record) == 1,
                            std::get<2>(record)});
    }
    return hr;
}
