// The archive form of a graph node. Writers always write the "graphnode2" layout; readers
// take "graphnode1", data without key and the layouts of site-map file versions 1, 4 and 5.
// Every list entry read goes to the front of its list, so a loaded list holds the reverse
// of the stored order; the ALT texts keep theirs.

#include "GraphNode.h"

#include "HelperSwitches.h"
#include "VarloRunTime.h"
#include "framework/Archive.h"
#include "framework/SchemaKeyBlock.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::string_view kNewestKey = "graphnode2";
constexpr std::string_view kFirstKey = "graphnode1";

void writeIds(CArchive& ar, const CGraphNode::NodeList& list)
{
    ar << static_cast<std::int32_t>(list.size());
    for (CGraphNode* node : list)
        ar << ar.IdOfObject(node);
}

void writeStoredIds(CArchive& ar, const std::vector<std::uint32_t>& ids)
{
    ar << static_cast<std::int32_t>(ids.size());
    for (const std::uint32_t id : ids)
        ar << id;
}

// Reads a count and that many identities, each put at the front.
void readIds(CArchive& ar, std::vector<std::uint32_t>& ids)
{
    std::int32_t count = 0;
    ar >> count;
    if (count <= 0)
        return;
    // A count the remaining data cannot hold is corrupt: refused before anything is made.
    if (static_cast<std::uint64_t>(count) * sizeof(std::uint32_t) > ar.GetBytesLeft())
        throw CArchiveException(CArchiveException::endOfFile);
    // The new identities go to the front in reverse order of reading: read into the front
    // part from its end.
    const std::size_t kept = ids.size();
    const auto read = static_cast<std::size_t>(count);
    ids.resize(kept + read);
    std::move_backward(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(kept), ids.end());
    // One read for all of them: they lie in the file as 32-bit little-endian numbers.
    ar.ReadExact(ids.data(), read * sizeof(std::uint32_t));
    if constexpr (std::endian::native == std::endian::big)
        std::transform(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(read), ids.begin(),
                       [](std::uint32_t id) { return __builtin_bswap32(id); });
    std::reverse(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(read));
}

CompactVector<std::string> readTexts(CArchive& ar)
{
    std::int32_t count = 0;
    ar >> count;
    CompactVector<std::string> texts;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string text;
        ar >> text;
        texts.push_back(std::move(text));
    }
    return texts;
}

// Reads one of the record's 32-bit numbers into a node field that holds it in fewer bits.
template <class Narrow>
void readNarrow(CArchive& ar, Narrow& field)
{
    std::int32_t number = 0;
    ar >> number;
    field = static_cast<Narrow>(number);
}

}  // namespace

void CGraphNode::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        store(ar);
    else
        load(ar);
}

void CGraphNode::store(CArchive& ar)
{
    WriteSchemaKeyBlock(ar, kNewestKey, kSiteModelKeyWidth);
    element.Serialize(ar);
    request_data.Serialize(ar);

    // A node loaded but not re-linked still holds its lists as stored identities.
    const StoredLinks* stored = stored_links();
    const auto writeList = [&](const NodeList& list, const std::vector<std::uint32_t>* ids) {
        if (stored)
            writeStoredIds(ar, *ids);
        else
            writeIds(ar, list);
    };
    const auto countOf = [&](const NodeList& list, const std::vector<std::uint32_t>* ids) {
        return static_cast<int>(stored ? ids->size() : list.size());
    };

    if (RuntimeWouldReport(rlStamped, crSerialization)) {
        RuntimeTrace(crSerialization, "File: %s, Line: %d\n", "GraphNode", __LINE__);
        RuntimeTrace(crSerialization, "ar << frames %d ", countOf(frames(), stored ? &stored->frames : nullptr));
    }
    writeList(frames(), stored ? &stored->frames : nullptr);
    if (RuntimeWouldReport(rlStamped, crSerialization))
        RuntimeTrace(crSerialization, " outbound_links %d ",
                     countOf(outbound_links, stored ? &stored->outbound_links : nullptr));
    writeList(outbound_links, stored ? &stored->outbound_links : nullptr);
    if (RuntimeWouldReport(rlStamped, crSerialization))
        RuntimeTrace(crSerialization, " contained_links %d\n ",
                     countOf(contained_links, stored ? &stored->contained_links : nullptr));
    writeList(contained_links, stored ? &stored->contained_links : nullptr);

    ar << static_cast<std::int32_t>(out_anchors.size());
    for (const auto& link : out_anchors)
        link->Serialize(ar);
    anchor_targets.Serialize(ar);

    writeList(local_calls_with_params(), stored ? &stored->local_calls_with_params : nullptr);
    ar << std::int32_t {post_request} << alias_target();
    ar << static_cast<std::int32_t>(alias_keys().size());
    for (const std::string& key : alias_keys())
        ar << key;

    // Only page rules have an archive form; elements shared with the graph are not stored.
    const CAssertionNodeList& rules = page_rules();
    const auto ruleCount = std::count_if(rules.begin(), rules.end(), [](const CExpressionElement* rule) {
        return CAssertionNodeList::RuleOf(rule) != nullptr;
    });
    ar << static_cast<std::int32_t>(ruleCount);
    for (CExpressionElement* entry : rules) {
        if (CAssertionNode* rule = CAssertionNodeList::RuleOf(entry)) {
            rule->Serialize(ar);
            ar << ar.IdOfObject(rule);
        }
    }

    ar << level << std::int32_t {status} << std::int32_t {retry_count} << content_signature[0]
       << content_signature[1];
    ar << md5key;
    std::vector<std::uint32_t> altImages;
    if (stored)
        altImages = stored->alt_images;
    image_alt_texts.Serialize(ar, altImages);
}

void CGraphNode::load(CArchive& ar)
{
    // A node read on its own keeps the identities in its side block until it is re-linked.
    SideBlock& side = side_block_to_edit();
    if (!side.stored_links)
        side.stored_links = std::make_unique<StoredLinks>();
    load_into(ar, *side.stored_links);
}

void CGraphNode::load_into(CArchive& ar, StoredLinks& stored)
{
    const int keyIndex = ReadSchemaKeyBlock(ar, {kNewestKey, kFirstKey}, kSiteModelKeyWidth);
    const int schema = keyIndex < 0 ? 0 : 2 - keyIndex;

    element.Serialize(ar);
    request_data.Serialize(ar);

    const int fileVersion = GetSiteMapFileVersion();
    if (fileVersion == 1 || fileVersion == 4 || fileVersion == 5) {
        load_old_layout(ar, stored, fileVersion);
        return;
    }

    readIds(ar, stored.frames);
    readIds(ar, stored.outbound_links);
    readIds(ar, stored.contained_links);

    std::int32_t anchorCount = 0;
    ar >> anchorCount;
    // The links read go in at the front, the last one read first.
    OutAnchors loaded;
    std::vector<CAnchoredLink::StoredPages> pages;
    for (std::int32_t i = 0; i < anchorCount; ++i) {
        auto link = std::make_unique<CAnchoredLink>();
        pages.push_back(link->Serialize(ar));
        loaded.push_back(std::move(link));
    }
    out_anchors.insert(out_anchors.begin(), std::make_move_iterator(loaded.rbegin()),
                       std::make_move_iterator(loaded.rend()));
    stored.anchor_pages.insert(stored.anchor_pages.begin(), pages.rbegin(), pages.rend());
    anchor_targets.Serialize(ar);

    readIds(ar, stored.local_calls_with_params);
    readNarrow(ar, post_request);
    load_alias_fields(ar, false);
    load_page_rules(ar, stored.rule_identities, schema == 2);
    ar >> level;
    readNarrow(ar, status);
    readNarrow(ar, retry_count);
    ar >> content_signature[0] >> content_signature[1];
    if (schema >= 1)
        ar >> md5key;
    if (schema == 2)
        image_alt_texts.Serialize(ar, stored.alt_images);
}

void CGraphNode::load_old_layout(CArchive& ar, StoredLinks& stored, int fileVersion)
{
    readIds(ar, stored.frames);
    readIds(ar, stored.outbound_links);
    readIds(ar, stored.contained_links);
    readNarrow(ar, post_request);
    if (fileVersion == 1) {
        std::string target;
        ar >> target;
        std::replace(target.begin(), target.end(), '\\', '/');
        set_alias_target(target);
    } else {
        load_alias_fields(ar, fileVersion == 4);
    }
    if (fileVersion == 5)
        load_page_rules(ar, stored.rule_identities, false);
    ar >> level;
    readNarrow(ar, status);
    readNarrow(ar, retry_count);
    if (fileVersion == 5)
        ar >> content_signature[0] >> content_signature[1];
}

void CGraphNode::load_alias_fields(CArchive& ar, bool appendKeys)
{
    // Read into the side block only when there is something to keep: most nodes have neither.
    std::string target;
    ar >> target;
    set_alias_target(target);
    CompactVector<std::string> keys = readTexts(ar);
    if (appendKeys)
        append_alias_keys(keys);
    else if (!keys.empty() || !alias_keys().empty())
        alias_keys_to_edit() = std::move(keys);
}

void CGraphNode::load_page_rules(CArchive& ar, RuleIdentityMap* identities, bool withIdentities)
{
    std::int32_t count = 0;
    ar >> count;
    for (std::int32_t i = 0; i < count; ++i) {
        auto rule = std::make_unique<CAssertionNode>();
        rule->Serialize(ar);
        if (withIdentities) {
            std::uint32_t id = 0;
            ar >> id;
            if (identities)
                (*identities)[id] = rule.get();
        }
        page_rules_to_edit().AddHead(std::move(rule));
    }
}
