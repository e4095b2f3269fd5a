// Link extraction: the links of a fetched HTML page, image-map file or Word document go,
// one by one, to process_raw_link, while the page's content rules are tested against the
// text of its tokens. The page's title, background, flags, metadata, redirection and
// anchor names are recorded on its element and node.
//
// The operations take no lock of their own; the graph operations they call lock what they
// change. The parser, the page's local rule copies and its text belong to the calling
// crawl worker.

#include "LinkGraph.h"

#include "JSPParser.h"
#include "JavascriptParser.h"
#include "LinkText.h"
#include "LinkTextCoding.h"
#include "MetaRefresh.h"
#include "Parse.h"
#include "PathHelpers.h"
#include "ResourceLinks.h"
#include "RuntimeScope.h"
#include "ShortTextPool.h"
#include "SiteManagerServices.h"
#include "Uri.h"
#include "UriFactory.h"
#include "UriUtils.h"
#include "UrlText.h"
#include "VarloRunTime.h"
#include "WordHyperlinkReader.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kAnyCategory = 0xFFFFFFFF;
constexpr std::uint32_t kExtractTrace = 0x40;
constexpr std::uint32_t kScopeCategory = 0x100000;
constexpr std::uint32_t kSkipTrace = 0x80000000;
// Up to how many links into a page their labels are pooled in the table's hold (more are
// copied in it and pooled after it).
constexpr std::size_t kLabelsPooledInHold = 32;
// The links of a page gathered before they are filed, at most.
constexpr std::size_t kPendingLinks = 4096;

// Content-rule modes of the tokens: 0 none, 1 markup, 2 text, 3 the title.
int RuleModeOf(std::int32_t type, int previous)
{
    switch (type) {
    case CParse::TEXT_TOKEN:
        return 2;
    case CParse::TITLE_TOKEN:
        return 3;
    case CParse::COMMENT_TOKEN:
    case 13:
    case CParse::EMBED_TOKEN:
        return 0;
    case CParse::FLASH_LINK:
        return previous;
    default:
        return 1;
    }
}

std::string AddressOf(const CGraphNode* node)
{
    const CUri* uri = node->element.uri();
    return uri ? uri->fullOriginal() : std::string();
}

std::uint32_t CookieContextOf(const CGraphNode* node)
{
    const CUri* uri = node->element.uri();
    if (!uri)
        return 0;
    return uri->newCookieState() != 0 ? uri->newCookieState() : uri->cookieState;
}

std::string FolderOf(const std::string& address)
{
    std::string folder;
    std::string file;
    SplitUrlFolderAndFile(address, folder, file);
    return folder;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsInternetExplorerAgent(int agent)
{
    return agent == 1 || agent == 4 || agent == 6;
}

}  // namespace

bool CLinkGraph::parse_outbound_links(CGraphNode* node, CParse& parser, CError& error, const std::string* bodyDigest)
{
    CRuntimeScope scope(kScopeCategory, "parse_outbound_links");
    // The anchor names are not emptied here: the parser has read the document's first tag
    // when it was opened, and its names are already in the list (Init empties it for each
    // new document).
    const std::string address = AddressOf(node);
    // The page was fetched before its parse, so the cookie state of its links is settled:
    // it is read in the same hold that marks the page parsed. The test and the mark are one
    // step, so that a page is parsed once however many workers reach it.
    std::uint32_t cookieState = 0;
    {
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        if (bodyDigest)
            set_body_digest(node, *bodyDigest);
        if (node->status != CGraphNode::kParsePage) {
            RuntimeTrace(kSkipTrace, "parse_outbound_links() Skipping node %s\nKind = %d\nStatus = %d\nRequired action = %d",
                         address.c_str(), node->element.m_nKind, node->element.m_nLinkState, node->status);
            return false;
        }
        node->status = CGraphNode::kDone;
        // A page parsed again because a stop came during its first parse files its anchored
        // links anew: those of the first parse go, or each would be listed twice. (Its other
        // links are filed once however often they are met.)
        node->delete_out_anchors();
        cookieState = link_cookie_state(node);
    }
    RuntimeTrace(kExtractTrace, "CLinkGraph::parse_outbound_links File: %s", address.c_str());
    CAssertionNodeList localRules(true);
    const std::unique_ptr<std::string> pageText = prepare_page_rules(localRules, node, parser);
    // The rules a page's tokens are tested against are settled before its parse; most pages
    // have none, and the tests are left out for each of their tokens.
    const bool nodeRules = !node->page_rules().IsEmpty();
    const bool contentRules = nodeRules || !localRules.IsEmpty();
    const std::string pageAddress = node->alias_target().empty() ? address : node->alias_target().str();

    // The links are gathered as the tokens are read and filed together (one hold of the
    // table for most of them): at the end of the page, before anything whose effect follows
    // theirs (a refresh link, a page rule of the node that can fail), and whenever a long
    // page has gathered kPendingLinks of them, so that a worker holds a bounded number of a
    // page's links waiting, not all the thousands of an index page.
    CPageLinkBatch links;
    // The traces of each token and link are asked for once a page: a page has hundreds.
    const bool traceTokens = RuntimeWouldReport(rlStamped, kScopeCategory);
    const bool traceLinks = RuntimeWouldReport(rlStamped, kExtractTrace);
    const auto file_links = [&] {
        file_page_links(links, pageAddress, node, cookieState);
        links.clear();
    };
    const auto hand_on = [&](const std::string& link, std::int32_t type, const char* trace, std::string text = {}) {
        if (traceLinks)
            RuntimeTrace(kExtractTrace, trace, address.c_str(), link.c_str());
        links.add(link, TLinkToken {type, std::move(text)}, parser.base_of());
        if (links.size() >= kPendingLinks)
            file_links();
    };

    // Every token of the page is read, however many: the parse takes each once.
    long tokens = 0;
    bool javascript = false;
    int mode = 1;
    while (!parser.at_end()) {
        ++tokens;
        if (traceTokens)
            RuntimeTrace(kScopeCategory, "parse_outbound_links() token number %ld", tokens);
        const std::int32_t type = parser.token_kind_of();
        mode = RuleModeOf(type, mode);
        switch (type) {
        case CParse::JAVA_TOKEN: {
            const std::string codeBase = parser.token_value2_of();
            std::string link;
            AppendPathPart(codeBase, parser.token_value_of(), link);
            hand_on(link, type, "CLinkGraph::parse_outbound_links() JAVA_TOKEN File: %s Has Link %s");
            const std::string third = parser.token_value3_of();
            if (!third.empty()) {
                AppendPathPart(codeBase, third, link);
                hand_on(link, type, "CLinkGraph::parse_outbound_links()JAVA_TOKEN File: %s parser_value2 %s");
                const std::string fourth = parser.token_value4_of();
                if (!fourth.empty()) {
                    AppendPathPart(codeBase, fourth, link);
                    hand_on(link, type, "CLinkGraph::parse_outbound_links()JAVA_TOKEN add_path File: %s Has Link %s");
                }
            }
            break;
        }
        case CParse::ACTIVEX_TOKEN:
            hand_on(parser.token_value_of(), type, "CLinkGraph::parse_outbound_links() ACTIVEX_TOKEN File: %s Has Link %s");
            break;
        case CParse::CGI_TOKEN:
            hand_on(parser.token_value_of(), type, "CLinkGraph::parse_outbound_links() CGI_TOKEN File: %s Has Link %s");
            break;
        case CParse::FRAME_LINK:
        case CParse::SINGLE_LINK:
            hand_on(parser.token_value_of(), type, "CLinkGraph::parse_outbound_links() SINGLE_LINK File: %s Has Link %s");
            break;
        case CParse::HREF_LINK:
            hand_on(parser.token_value_of(), type, "CLinkGraph::parse_outbound_links() File: %s HREF_LINK Has Link %s");
            break;
        case CParse::DOUBLE_LINK: {
            hand_on(parser.token_value_of(), type, "CLinkGraph::parse_outbound_links() File: %s DOUBLE_LINK Has Link %s");
            const std::string second = parser.token_value2_of();
            if (!IsAnchorOrScriptLink(second))
                hand_on(second, type, "CLinkGraph::parse_outbound_links() !DOUBLE_LINK ignore_tag File: %s Has Link %s");
            break;
        }
        case CParse::META_DATA: {
            const std::string name = parser.token_value2_of();
            const std::string content = parser.token_value3_of();
            node->element.add_meta(name.c_str(), content.c_str());
            if (EqualsNoCase(name, "refresh") && !content.empty()) {
                std::string target;
                if (CMetaRefresh::address_of(content, target)) {
                    std::string resolved;
                    const bool caseSensitive = m_pSiteManager && m_pSiteManager->case_sensitive();
                    const std::string root = m_pSiteManager ? m_pSiteManager->local_root_of() : std::string();
                    std::unique_ptr<CUri> uri;
                    if ((uriUtils::resolveRelativePath(pageAddress, target, resolved, root) & kResolveFailed) == 0)
                        uri = createURIObject(resolved, {}, !caseSensitive, false, CookieContextOf(node));
                    if (uri) {
                        node->set_alias_target(uri->fullOriginal());
                        RuntimeTrace(kExtractTrace, "CLinkGraph::parse_outbound_links() META_DATA  refresh File: %s Has redirection %s",
                                     address.c_str(), node->alias_target().c_str());
                    }
                    file_links();
                    process_raw_link(target, TLinkToken {CParse::META_DATA, {}}, {}, pageAddress, node);
                } else if (error.code_of() == CError::HTML_SYNTAX_ERROR) {
                    error.clear();
                }
            }
            break;
        }
        case CParse::SCRIPT_TOKEN:
            if ((parser.features_of() & CParse::HAS_JAVASCRIPT) != 0)
                javascript = true;
            break;
        case CParse::FLASH_LINK: {
            const std::string link = parser.token_value_of();
            if (link.empty())
                RuntimeWarning(kAnyCategory, "Empty FLASH link for parent: %s", pageAddress.c_str());
            hand_on(link, type, "CLinkGraph::Flash file parse_outbound_links() File:  %s Has Link %s");
            break;
        }
        case CParse::IMAGE_LINK:
            hand_on(parser.token_value_of(), type, "CLinkGraph::parse_outbound_links() SINGLE_LINK File: %s Has Link %s",
                    parser.token_value2_of());
            break;
        case CParse::OPTION_TOKEN:
            hand_on(parser.token_value_of(), type, "CLinkGraph::parse_outbound_links() SINGLE_LINK File: %s Has Link %s");
            break;
        default:
            break;
        }
        // Files the tag uses besides its link values (srcset, poster, object data, styles).
        for (const std::string& link : parser.resource_links_of())
            hand_on(link, CParse::SINGLE_LINK, "CLinkGraph::parse_outbound_links() File: %s uses %s");

        // A failing rule of the node sends its event, which follows the events of the links
        // before it.
        if (nodeRules)
            file_links();
        if (mode == 3) {
            if (contentRules)
                test_content_rules(1, parser.token_text(), localRules, node);
            if (pageText)
                pageText->append(parser.token_text());
            parser.set_title_as_buffer();
            if (contentRules)
                test_content_rules(2, parser.token_text(), localRules, node);
        } else {
            if (contentRules)
                test_content_rules(mode, parser.token_text(), localRules, node);
            if (pageText)
                pageText->append(parser.token_text());
        }
        parser.next(error);
    }
    file_links();

    const std::string base = parser.base_of();
    // The links found in the page's scripts are filed after its tags' links, in the order
    // found, as one batch of the page as well.
    const auto hand_on_found = [&](const std::string& link) {
        links.add(link, TLinkToken {CParse::HREF_LINK, {}}, base);
        if (links.size() >= kPendingLinks)
            file_links();
    };
    if (javascript && m_pSiteManager && m_pSiteManager->url_mining()) {
        CRuntimeScope javascriptScope(kScopeCategory, "Javascript Parsing");
        TJavascriptParser found;
        found.parseText(parser.document_text(), pageAddress);
        for (const std::string& link : found)
            hand_on_found(link);
        file_links();
    }
    if (m_pSiteManager && m_pSiteManager->site_kind() == 2 && m_pSiteManager->parse_javaserverpages()) {
        CRuntimeScope jspScope(kScopeCategory, "jsp parsing");
        const std::string text(parser.document_text());
        std::set<std::string> found;
        CJSPParser(found).ParserBuffer(text.c_str(), pageAddress);
        for (const std::string& link : found)
            hand_on_found(link);
        file_links();
    }
    if (m_pSiteManager) {
        const std::map<std::string, TQuintorEntry> entries = m_pSiteManager->quintor_entries();
        const auto entry = entries.find(node->key_text());
        if (entry != entries.end()) {
            CRuntimeScope activeScope(kScopeCategory, "Processing active entries");
            for (const TQuintorPath& path : entry->second.paths())
                process_active_link(path.path, path.method, node);
        }
    }

    std::string title = parser.title_of();
    UnescapeLinkText(title);
    node->element.set_title(title.c_str());
    node->element.m_nFlags = parser.features_of();
    node->element.set_background(parser.background_of().c_str());

    {
        CRuntimeScope rulesScope(crScoping, "Checking page rules");
        settle_page_rules(localRules, node, pageText.get());
    }

    const bool explorer = m_pSiteManager && m_pSiteManager->has_xml_parameters() &&
                          IsInternetExplorerAgent(m_pSiteManager->agent());
    // Most long anchor names of a generated manual are the labels of links into the page
    // (its own member list, the pages parsed before): such a name shares the label's block.
    // The labels of a page with many links into it (a manual's index page has thousands,
    // most of them sharing a label block with the link before) are copied under the table's
    // lock and pooled after it; a few are pooled in the hold.
    ShortTextPool labels;
    if (!explorer && !parser.anchors_of().empty()) {
        std::vector<ShortText> inbound;
        {
            CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
            const bool few = node->in_anchors.size() <= kLabelsPooledInHold;
            if (!few)
                inbound.reserve(node->in_anchors.size());
            for (const CAnchoredLink* link : node->in_anchors) {
                const ShortText& label = link->label_text();
                if (few)
                    labels.keep(label);
                else if (label.on_heap() && (inbound.empty() || !label.shares_block_with(inbound.back())))
                    inbound.push_back(label);
            }
        }
        for (ShortText& label : inbound)
            labels.keep(std::move(label));
    }
    for (const std::string& name : parser.anchors_of()) {
        if (!explorer) {
            node->add_anchor_target(name, labels.find(name));
            continue;
        }
        std::string escaped;
        for (const char c : name) {
            if (c == ' ')
                escaped += "%20";
            else
                escaped.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
        node->add_anchor_target(escaped);
    }
    parser.release_anchors();

    RuntimeTrace(kExtractTrace, "CLinkGraph::parse_outbound_links File: %s has finished", address.c_str());
    fire_statistics(node->element.m_nKind == 1 ? 0 : 1, static_cast<std::uint32_t>(node->element.m_nFlags));

    if (m_pSiteManager && m_pSiteManager->stop_requested()) {
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        node->element.m_nLinkState = 2;
        node->status = CGraphNode::kParsePage;
        return false;
    }
    set_link_state(node, kLinkValid);
    return true;
}

void CLinkGraph::parse_map_links(CGraphNode* node, CParse& parser, CError& error)
{
    CRuntimeScope scope(kScopeCategory, "parse_map_links");
    node->element.m_nLinkState = 1;
    const std::string pageAddress = FolderOf(AddressOf(node));
    CAssertionNodeList localRules(true);
    const std::unique_ptr<std::string> pageText = prepare_page_rules(localRules, node, parser);
    while (!parser.at_end()) {
        process_raw_link(parser.token_value_of(), TLinkToken {CParse::HREF_LINK, {}}, {}, pageAddress, node);
        test_content_rules(1, parser.token_text(), localRules, node);
        if (pageText)
            pageText->append(parser.token_text());
        parser.next(error);
        std::this_thread::yield();
    }
    settle_page_rules(localRules, node, pageText.get());
}

void CLinkGraph::parse_style_sheet_links(CGraphNode* node, std::string_view css)
{
    CRuntimeScope scope(kScopeCategory, "parse_style_sheet_links");
    const std::string address = AddressOf(node);
    for (const std::string& link : resource_links::FromStyleSheet(css)) {
        RuntimeTrace(kExtractTrace, "CLinkGraph::parse_style_sheet_links() File: %s uses %s", address.c_str(), link.c_str());
        process_raw_link(link, TLinkToken {CParse::SINGLE_LINK, {}}, {}, address, node);
    }
}

void CLinkGraph::parse_word_links(CGraphNode* node, CParse& parser, CError&)
{
    const std::string address = AddressOf(node);
    RuntimeTrace(kExtractTrace, "Word Doc %s", address.c_str());
    CWordHyperlinkReader reader;
    const CWordHyperlinkReader::Format format = reader.read(parser.local_path_of());
    if (format == CWordHyperlinkReader::Format::Missing) {
        node->element.m_nLinkState = 0;
        return;
    }
    node->element.m_nLinkState = 1;
    const std::string pageAddress = FolderOf(address);
    if (format == CWordHyperlinkReader::Format::Unreadable) {
        RuntimeTrace(kExtractTrace, "*************Exception caught - %s\n", reader.problem().c_str());
        return;
    }
    for (const std::string& link : reader.addresses()) {
        RuntimeTrace(kExtractTrace, "word Hyperlink %s", link.c_str());
        process_raw_link(link, TLinkToken {CParse::HREF_LINK, {}}, {}, pageAddress, node);
    }
}
