#pragma once

// The site graph of one scan. It owns every graph node, files each under the key of its
// element in the symbol table, keeps the links between nodes, the queue of links still to
// verify, the exclusion lists, the page rules and compound rules of the site, the custom
// checker modules, the site totals and the virtual folder hierarchy, and guards them with
// its named locks.
//
// Locks: "symbol_table_door" (recursive) guards the symbol table and every node's link
// lists; it is the outer lock. Each other door guards its own member and may be taken while
// "symbol_table_door" is held, never the other way round, and never inside another of them
// (CGraphLockOrder reports a breach). find_node and InsertIntoSymbolTable take no lock:
// their callers hold "symbol_table_door".
//
// The operations are spread over files by concern: LinkGraphCore.cpp (construction,
// look-up, insertion, links, removal), LinkGraphSymbols.cpp (symbol table, re-keying,
// anchored links, digests), LinkGraphRelease.cpp (a node leaving the graph and every index
// that refers to it), LinkGraphQueue.cpp (the queue of links to verify and the pages with
// anchored links), LinkGraphInsertion.cpp (links found on pages entering the graph, node
// levels), LinkGraphStatistics.cpp, LinkGraphRules.cpp, LinkGraphExclusion.cpp,
// LinkGraphExtraction.cpp (links of fetched pages, image maps and Word documents) and
// LinkGraphPageRules.cpp (the page rules of a parsed page), LinkGraphRuleQueries.cpp and
// LinkGraphPageRuleFolder.cpp (rule copies and states, the site's page-rule folder),
// LinkGraphWebServiceRules.cpp.

#include "AssertionNodeList.h"
#include "CheckerModule.h"
#include "CompoundExpressionArray.h"
#include "GraphDoor.h"
#include "GraphNode.h"
#include "GraphNodePointers.h"
#include "LinkToken.h"
#include "NodeListIndex.h"
#include "PageLinkBatch.h"
#include "ResolvedLinkCache.h"
#include "RobotsTxt.h"
#include "ShortTextPool.h"
#include "SymbolTable.h"
#include "UnknownNodesPtrList.h"
#include "VirtualHierarchy.h"
#include "WebServiceAssertion.h"
#include "framework/Object.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CElement;
class CError;
class CPatternRuleCache;
class CFilter;
class CRemoteDirectory;
class CParse;
class CUri;
class CVFile;
class ISiteManagerServices;

// What the batch filing of a page's links makes of a link before it takes the table's lock,
// so that the hold only looks up, links and shares texts: the symbol-table hash of the key
// the link is filed under and, for a link with a fragment, its anchored link with label and
// state set (CLinkGraph::draft_anchored_link). Filing takes the anchored link over.
struct TLinkDraft {
    std::optional<std::size_t> keyHash;
    std::unique_ptr<CAnchoredLink> anchored;
    // The anchored link's label shares the block of the graph's label of the same text
    // (CLinkGraph::keep_labels_locked).
    bool labelKept = false;
    // An anchored link filed before into the same page part by the same page, whose target
    // texts this link's equal (the same address, named alike up to its label): the texts are
    // taken from it without comparing them. A link into another page than its own is filed
    // in the hold of the table alike was filed in: it leads to alike's target node, which
    // is not looked up again.
    const CAnchoredLink* alike = nullptr;
};

class CLinkGraph : public CObject {
    FW_DECLARE_SERIAL(CLinkGraph)

public:
    // The node of every key; the graph owns the nodes through it.
    using SymbolTable = CSymbolTable;

    // The site-manager event that carries the graph's statistics codes.
    static constexpr int kStatisticsEvent = 8;

    struct Totals {
        double size = 0;  // bytes
        std::int32_t files = 0;
        std::int32_t readTimeSum = 0;
        std::int32_t requestTimeSum = 0;
        std::int32_t timedDocuments = 0;
    };

    CLinkGraph();
    // Deletes every node, the global rules, the checker modules and the anchored-page list.
    ~CLinkGraph() override;
    CLinkGraph(const CLinkGraph&) = delete;
    CLinkGraph& operator=(const CLinkGraph&) = delete;

    // ---- Look-up (LinkGraphCore.cpp) ----

    // The node of key, following alias nodes (status 4) to the node they stand for; null
    // when key, or a key an alias names, is unknown or the aliases run in a circle. found is
    // 1 when key itself is known.
    CGraphNode* node_of(std::string_view key, int& found);
    // The same with key's hash (CSymbolTable::hash_of) already worked out.
    CGraphNode* node_of(std::string_view key, std::size_t keyHash, int& found);
    // node_of for a caller that holds "symbol_table_door".
    CGraphNode* node_of_locked(std::string_view key, std::size_t keyHash, int& found);
    // A copy of the element of key's node. An alias gives the element of the node it names
    // (one step; found 0 when that is unknown); an unknown key an empty element bound to the
    // site manager and found 0.
    CElement element_of(std::string_view key, int& found);
    // The node's status, aliases not followed; 3 for an unknown key.
    int status_of(std::string_view key);
    // Status 3, respectively 0; an unknown key sets error 65 and changes nothing.
    void set_to_do_nothing(std::string_view key, CError& error);
    void set_to_parse_html(std::string_view key, CError& error);
    // True when the page links to a node the filter lets through (outbound, then frames,
    // then contained), or has an outgoing anchored link. A "#name" ending of key is ignored.
    bool has_outbound_links(std::string_view key, CError& error, const CFilter& filter);
    // True when a node the filter lets through links to the page; false for an alias.
    bool has_inbound_links(std::string_view key, CError& error, const CFilter& filter);

    // ---- Insertion and links (LinkGraphCore.cpp) ----

    // The node of element's key, made and filed when new. A new node, or an existing one
    // with replace, gets the status that tells the crawl what to do with it and the page
    // rules stored for it, and one statistics event is sent; replace first detaches the old
    // node's links. An existing alias gives the node it stands for (whose element is left
    // alone); otherwise the node takes a copy of element. Page-rule files are read before
    // the symbol table is locked. Null (with error 28) when no node could be had.
    CGraphNode* insert(const CElement& element, CError& error, bool replace);
    // Files a node that is not in the graph under its element's key; the graph owns it then.
    // False when it was refused (no key, no URI, key taken): node stays with the caller.
    bool reinsert_node(std::unique_ptr<CGraphNode>& node);
    // Each appends the other node at the tail of one list: the target's inbound list, the
    // source's outbound, frame or contained list. No duplicate check.
    void add_inbound_link(CGraphNode* source, CGraphNode* target);
    void add_outbound_link(CGraphNode* source, CGraphNode* target);
    void add_frame_link(CGraphNode* source, CGraphNode* target);
    // Also records the ALT text of an image when text is not empty.
    void add_contained_link(CGraphNode* source, CGraphNode* target, const std::string& text);
    // Append an anchored link to the source's outgoing (the source takes ownership), or a
    // reference to the target's incoming, anchored links. The caller holds
    // "symbol_table_door" or runs alone.
    void add_anchored_link(CGraphNode* source, std::unique_ptr<CAnchoredLink> link);
    void add_inbound_anchor(CGraphNode* target, CAnchoredLink* link);

    // ---- Link insertion and levels (LinkGraphInsertion.cpp) ----

    // Files one link found on page (whose address is pageAddress) in the graph: the link
    // is resolved against base, or against pageAddress when base is empty, and becomes an
    // anchored link ("page#name"), a link of the page to itself, or a link to the node of
    // its address (made and queued when new) in the list of the page the token type
    // chooses. Empty links and links that give no URI are dropped. formFlag is accepted for
    // the form token and not used. Callers hold no graph lock.
    void process_raw_link(const std::string& link, const TLinkToken& token, const std::string& base,
                          const std::string& pageAddress, CGraphNode* page, int formFlag = 0);
    // The node of element's key, made when new with the action the crawl takes on it
    // (postRequest, non-zero for a link fetched with POST, is kept for the actions that
    // fetch); parent is put at the front of its inbound links, its level lowered to the
    // parent's plus one, and it is queued when it still waits to be fetched and the parent
    // lies within the scan's level limit (or is an orphan). Null when no node could be made.
    CGraphNode* insert_unknown_child_node(const CElement& element, CGraphNode* parent, std::int32_t postRequest);
    // Files one Quintor address of page, requested with method ("get", "post"), as a link
    // the crawl fetches through its remote procedure.
    void process_active_link(const std::string& path, const std::string& method, CGraphNode* page);

    // A crawl worker changes the node it holds while other workers file links to that node
    // under symbol_table_door; these make the change, or read the level, under that lock.
    void set_node_status(CGraphNode* node, std::int32_t status);
    void set_link_state(CGraphNode* node, int state);
    // Gives the node the digest of the body read for it (none when empty). Other workers read
    // and write a node's digest too (a redirect's target, a page that a stop sent back to the
    // queue), so it is written under the graph's lock.
    void set_body_digest(CGraphNode* node, const std::string& digest);
    std::int32_t level_of(const CGraphNode* node);
    // Hands every address of the scan's Quintor entries to process_active_link, page by
    // page in key order; an entry whose page is not in the graph is reported.
    void ProcessActiveEntries();
    // Files the URLs a fetched Flash movie opens (held in the parser's memory buffer) as
    // links of page, resolved against the page's folder. error is not changed.
    void parse_flash_links(CGraphNode* page, CParse& parser, CError& error);

    // ---- Removal (LinkGraphCore.cpp) ----

    // Detaches the node of key from the nodes it links to and resets its page rules. A node
    // nothing links to any more is deleted (with its aliases), unless markOnly; any other
    // stays as a broken placeholder (kind 19 with markOnly). Unknown keys do nothing.
    void remove_node(std::string_view key, bool markOnly);
    // Detaches the node from its outbound, contained and frame targets, takes it out of the
    // counts, resets its page rules and empties its redirect location.
    void clear_links_of(CGraphNode* node);
    // Deletes every node and empties the queue and the totals.
    void delete_all_nodes();
    // How many times nodes have left the graph (release_node, delete_all_nodes): a reader
    // that keeps node pointers past its lock compares it to know they still hold.
    std::uint64_t released_nodes() const { return m_nReleasedNodes.load(); }

    // ---- Symbol table, re-keying, anchored links, digests (LinkGraphSymbols.cpp) ----

    // The node filed under key, no lock taken and no alias followed.
    bool find_node(std::string_view key, CGraphNode*& node) const;
    // The same with key's hash (CSymbolTable::hash_of) already worked out.
    bool find_node(std::string_view key, std::size_t keyHash, CGraphNode*& node) const;
    // Starts fetching what looking up the keys of these hashes (CSymbolTable::hash_of) and
    // linking to their nodes read, for a run of look-ups soon after. The caller holds
    // "symbol_table_door".
    void prefetch_nodes(const std::size_t* hashes, std::size_t count) const;
    // Files node under key and takes it over: true. False when key is empty, the node is
    // null, its element has no URI or key is taken; node then stays with the caller.
    bool InsertIntoSymbolTable(std::string_view key, std::unique_ptr<CGraphNode>& node);
    // Files the node of oldKey under newKey and returns it. When newKey is taken the moved
    // node goes back under oldKey as an alias of the node that holds newKey, which is
    // returned; the caller goes on with the returned node. Null when oldKey is unknown. No
    // lock taken.
    CGraphNode* MoveNodeToKey(std::string_view oldKey, std::string_view newKey);
    // MoveNodeToKey from the node's key to uri's; when the node itself is then filed there it
    // takes uri as its address (its entry filed again, as every change of a filed node's
    // address must be). Returns what MoveNodeToKey returns. No lock taken.
    CGraphNode* MoveNodeToUri(CGraphNode* node, const CUri& uri);
    // Gives node a copy of element (its address too), filing the node's entry again when the
    // node is filed under its own key, which the entry may view. Takes the graph's lock.
    void set_node_element(CGraphNode* node, const CElement& element);
    // The same for a caller that holds symbol_table_door.
    void set_node_element_locked(CGraphNode* node, const CElement& element);
    // The page a browser ends on when it opens node: node itself, or the end of the chain of
    // redirects that leaves it (an answer that moved it, a META refresh of a page), followed
    // up to kMaxRedirectHops steps. None when the chain runs in a circle, is longer, or
    // leads to an address the graph does not hold. The caller holds symbol_table_door.
    CGraphNode* landing_page_of(CGraphNode* node) const;
    // The missing page (link state broken) that the anchored link leads to, past any
    // redirect, if it does: the link is then a broken link, not a broken anchor.
    CGraphNode* broken_page_behind(const CAnchoredLink& link) const;
    static constexpr int kMaxRedirectHops = 10;
    // Splits "page#name" into base and anchor; false when the text is not an anchored link.
    static bool split_anchor(const std::string& link, std::string& base, std::string& anchor);
    // Marks every anchored link of the anchored pages valid or broken by the ids of the page
    // it lands on (landing_page_of; broken when it lands nowhere); pages whose link
    // leads above levelLimit or outside the site keep the rest of their links as they are.
    // Runs after the crawl, without lock. Several threads share a large site's pages, as many
    // as AnchorValidationThreads gives for the hardware's threads.
    void ValidateAnchorLinks(std::uint32_t levelLimit);
    void ValidateAnchorLinks(std::uint32_t levelLimit, unsigned hardwareThreads);
    // The threads that validate that many anchored links: one per 4,096 links, at least
    // one, at most hardwareThreads.
    static std::size_t AnchorValidationThreads(std::size_t links, unsigned hardwareThreads);
    // True when no link of any page leads to a node that still awaits checking.
    bool all_links_checked();
    // Files the node under its MD5 key; false when the digest was there already.
    bool register_digest(CGraphNode* node);
    CGraphNode* find_digest_node(const std::string& digest);
    // Forgets the digest (an error when it was not filed: false) and queues key for removal
    // from the folder hierarchy.
    bool markNodesForRemoval(const std::string& digest, const std::string& key);
    // Takes the URI of the node of every queued key out of the folder hierarchy.
    void removeNodesMarkedForRemoval();

    // ---- Queue of links to verify, anchored pages (LinkGraphQueue.cpp) ----

    // Nothing when queuing is off. Otherwise resets the retry count when reset is set, gives
    // the node copies of the waiting single-page rules whose page pattern matches its key,
    // and appends it to the queue.
    void push_unknown_link(CGraphNode* node, bool reset);
    // The node at the head of the queue, taken out; null when the queue is empty.
    CGraphNode* pop_unknown_link();
    std::size_t unknown_link_count();
    // Adds a page with anchored links to the pages to validate unless it is there: 1 when
    // added, 0 otherwise. No lock needed: it marks the page.
    int add_unverified(CGraphNode* page);
    // The pages added to those to validate, in no order. The caller holds
    // "symbol_table_door".
    std::vector<CGraphNode*> pages_awaiting_anchor_check() const;

    // Verification queue, orphan passes and external links (LinkGraphVerification.cpp)

    // Empties the queue, respectively tells whether it is empty (both under its lock).
    void clear_unknown_links();
    bool unknown_links_empty();
    // One orphan pass: when the site's home page is filed, the pass number goes up and
    // every node the home page reaches is stamped with it (UpdateNotOrphans). A missing
    // home page leaves the previous pass in force.
    void update_orphans();
    // The marking walk of a pass from start at depth: a node entered gets the pass number
    // and the smaller of its level and its depth; its outbound targets and frames are
    // entered one level deeper, its contained targets only stamped. Breadth first, so every
    // level becomes the shortest distance found, and iterative, so deep link chains cannot
    // exhaust the stack. The symbol table is locked a batch of nodes at a time, never for
    // the whole walk: crawl workers go on meanwhile. The caller does not hold
    // "symbol_table_door" (or holds it for the whole walk) and start is in the graph.
    void UpdateNotOrphans(CGraphNode* start, std::uint32_t depth);
    // After a crawl: every node the home page reaches gets its shortest link distance as
    // its level (the home page 1), whichever way a worker happened to reach it first.
    // Outbound, anchored and frame links lead one level deeper, a moved page's target keeps
    // the moved page's level, contained files get a level but lead nowhere. Answers the
    // deepest level among the reached nodes that counted accepts, 0 when there is none or
    // the home page is not filed. Holds "symbol_table_door" for the whole walk.
    std::int32_t settle_levels(const std::function<bool(const CGraphNode&)>& counted);
    // After a crawl: a page that a moved address (301 or 302) leads to records that redirect's
    // status, as when a worker reached it through the moved address, also when another worker
    // fetched it directly first; 301 wins over 302. Holds "symbol_table_door".
    void settle_redirect_targets();
    // Queues, forced and with their retry counts reset, the orphan candidates of the
    // current pass that still wait to be parsed (status 0 or 6).
    void queue_unverified_nodes();
    // Verifies one link that is not parsed (HTTP with HEAD, GET, POST and redirects; FTP;
    // a local file), records the outcome on the node, ends with a clean error record and
    // returns the result of closing the file layer.
    int verify_external(CGraphNode* node, CError& error);
    // Forgets the link states remembered for external links that left the graph.
    void LockedStringMap_RemoveAll();

    // ---- Counts, rules, exclusion ----

    // Sends the statistics events of a node entering (adding) or leaving the counts: the
    // node tally of announce_node_tally.
    void update_statistics(CGraphNode* node, bool adding);
    // Sets the page's own rules back to not evaluated and deletes its failure records of
    // global rules, withdrawing their failures from the global rules when withdraw is set.
    void reset_page_rules(CGraphNode* node, bool withdraw);
    // Deletes every global page rule and empties the three lists.
    void empty_global_assertions();
    // 2 when the URI lies under a robots.txt path (CRobotsTxt::excludes_uri: a path of the
    // site's own robots.txt on the site's server, a path of a further server on that
    // server), 1 when its full text starts with or matches an exclude path, else 0.
    int is_excluded_uri(const CUri* uri);
    // The same tests on a link or local path text: 2 when it begins with a robots.txt path,
    // 1 when it starts with or matches an exclude path, else 0.
    int exclude_this_link(std::string_view text);
    // Replaces the exclude paths by paths (none: no exclude path), lower-cased unless the
    // scan compares URLs with regard to case.
    void set_exclude_paths(const std::vector<std::string>* paths);
    // True when an exclude path begins with the folder path taken relative to the site root;
    // false for the root itself.
    bool is_excluded_folder(std::string_view path);

    // ---- Re-keying and copies (LinkGraphCopy.cpp), all under "symbol_table_door" ----

    // After a redirection of node to url: the node that now carries the URL. A URL naming
    // the node's own URI gives the node unchanged. Otherwise the node of the new key (made
    // when new, with the old node's status, kind, request and stored page rules) takes over
    // the old node's inbound links and the smaller level, and the old node becomes its alias.
    // A crawl worker passes owned: it learns whether the node given back is its own to parse
    // and finish (the node itself, a node made here, or a known one that no worker has queued
    // or finished, claimed here). A node held elsewhere is left to its worker, redirect
    // target included.
    CGraphNode* alter_node_Url(CGraphNode* node, const std::string& url, bool* owned = nullptr);
    // Commits a move or rename of the node of oldKey to newUri. Its alias nodes are deleted.
    // renameInPlace re-files the node itself under the new key (leaveRedirect leaves a valid
    // page of kind 19 under the old key that links to it); otherwise a copy without inbound
    // links is filed under the new key, which takes over the outgoing links with moveLinks
    // (the old node then links to the copy with leaveRedirect, else it is broken). An unknown
    // oldKey, or a new key held by another node, changes nothing.
    void commit_move_rename(std::string_view oldKey, const CUri& newUri, bool renameInPlace, bool leaveRedirect,
                            bool moveLinks);
    // Files a copy of the node of source's key under target's key, with target as element and
    // the outgoing links of the source. A node already under the target key hands its inbound
    // links, level and alias keys to the copy and is deleted. An unknown source key, or a
    // target without key, changes nothing.
    void copy_node(const CElement& source, const CElement& target);
    // Replaces every link of page keyA to keyB by a link to keyC (reported as an error: it has
    // no caller). Nothing when keyA or keyC is unknown or keyB and keyC name one node.
    void replace_outbound_links(std::string_view keyA, std::string_view keyB, std::string_view keyC);

    // ---- Page-rule replacement (LinkGraphRules.cpp) ----

    // Gives the page of key the rules of list: its failure records of global rules stay in
    // front, its other rules are deleted. For the global-rules caption the list becomes the
    // global rules, each taking the failure count of the rule it replaces. The rules used are
    // taken out of list; any other key leaves list as it is.
    void set_page_rules_of(std::string_view key, CAssertionNodeList& rules);
    // Deletes the global rules and files the rules of list (the objects themselves, taken
    // out of list) by their flags: content rules, checker-module rules, the others.
    void set_global_assertions(CAssertionNodeList& rules);

    // ---- Rules of pages named by path patterns, compound rules (LinkGraphCompoundRules.cpp) ----

    // Files rule under the key pattern; every node queued later whose key matches the
    // pattern gets a copy of it.
    void add_single_page_assertion(const std::string& pattern, std::unique_ptr<CAssertionNode> rule);
    // Appends a copy of rule (the same rule references) to the compound rules.
    void insert_compound_expression(const CCompoundExpression& rule);
    // Gives each pattern rule the verdict of its copies on the pages (failed when one page
    // failed it, passed when pages passed it and none failed, not evaluated when no page
    // checked it), then evaluates every compound rule; a rule no page checked counts as
    // failed there.
    void evaluate_compound_expressions();
    const CCompoundExpressionArray& compound_expressions() const { return m_CompoundRules; }
    // Keeps a rule whose page could not be named, so that compound rules that use it stay
    // sound; no page ever checks it, so it counts as failed there.
    void keep_unplaced_rule(std::unique_ptr<CAssertionNode> rule) { m_UnplacedRules.AddTail(std::move(rule)); }
    // The compound rules as the site map stores them: an operand the map does not store
    // (a rule of a path pattern, or one without a page) is replaced by a page's copy of it
    // when a page has one. The caller holds "symbol_table_door" until the nodes are stored.
    CCompoundExpressionArray compound_rules_for_archive();

    // ---- Rule copies, a page's rule state, compound report rows (LinkGraphRuleQueries.cpp) ----

    // A page's rule state (assertion_status_of).
    enum RuleState : int {
        kNoRules = 0,
        kRuleFailed = 1,
        kRulesPassed = 2,
        kRuleNotEvaluated = 3,  // none failed, one is not evaluated yet
    };
    // Loads the checker module of every site-wide custom rule that is not loaded yet.
    void load_rule_libraries();
    // Deletes the list's page rules, then puts a copy of every site-wide rule at its front.
    void global_assertions_of(CAssertionNodeList& rules);
    // Deletes the list's page rules, then puts a copy of every rule of the page of key (an
    // alias: of the page it stands for) at its front; an unknown key leaves it empty.
    void assertions_of(std::string_view key, CAssertionNodeList& rules);
    // The RuleState of the page of key (an alias followed once); kNoRules for an unknown key.
    int assertion_status_of(std::string_view key);
    // Appends the report row of every compound rule, in their order.
    void compound_summaries(std::vector<CCompoundResult>& rows) const;

    // ---- Rules of a verified page (LinkGraphFetchedContent.cpp) ----

    // Judges the page's own rules against the document file's open request answered:
    // content rules by find_rule_text (those with kSearchFrames in the page's frame
    // documents when it has frames, fetched with GET), custom rules by their checker
    // module. A document that cannot be read sets error and no rule is judged.
    void check_fetched_content(CVFile& file, CGraphNode* node, CError& error);
    // Whether target starts at a position of text outside tags (outsideTags) or inside them;
    // "<" and ">" are never a match position.
    static bool find_rule_text(bool outsideTags, bool caseSensitive, std::string_view text, std::string_view target);
    // The first value of every frame token of a page text, and its BASE value as found
    // (left alone when the page has none); true when any frame was found.
    static bool collect_frame_sources(const std::string& text, std::vector<std::string>& sources, std::string& base);

    // ---- The site's page-rule folder (LinkGraphPageRuleFolder.cpp) ----

    // Rewrites the open site's page-rule folder: every page's rules are first reset (failure
    // records withdrawn, own rules back to not evaluated), then each page with rules gets a
    // file under its key, and the site-wide rules one under their caption. False when a
    // file could not be written (reported).
    bool save_page_rules();
    // Makes the site of siteText the open site and reads each file of its page-rule folder:
    // the site-wide rules file replaces the site-wide rules, any other file becomes a bare
    // node with that page's rules (refused when its page is in the graph already). Returns
    // the number of pages added. Meant for a graph that has not been scanned.
    std::size_t load_assertions_into_empty_site(std::string_view siteText);
    // Moves the rules of one page-rule file of the open site to the first free file of
    // pageText, closing the gap the file leaves. False when the file cannot be read or moved.
    bool move_page_rule_file(const std::string& fileName, const std::string& pageText);

    // ---- Web-service rules (LinkGraphWebServiceRules.cpp) ----

    // Replaces the web-service rules with copies of rules (their responses left empty).
    void set_web_service_assertions(const WebServiceAssertionList& rules);
    WebServiceAssertionList& web_service_assertions() { return m_WebServiceRules; }
    // Calls each rule's service once, in order, and records its outcome and response. A
    // rule whose service cannot be called, or whose answer holds no value, fails with the
    // response "n/a". Runs after the crawl has ended; takes no lock.
    void evaluate_web_service_assertions();

    // ---- The graph's section of the site-map file (LinkGraphArchive.cpp) ----

    // Storing writes the "linkgraph4" section: compound rules, exclude and robots.txt
    // paths, the three global rule lists with their identities, every node in key order
    // behind its identity (a node the last orphan pass missed is first given level
    // 500000), the totals, the folder hierarchy straight onto the file and, for file
    // versions above 6, the queue of links to verify. Loading fills an empty graph from
    // schemas 0 to 4 under the site-map file version being read; schema 1 to 4 files the
    // nodes and rebuilds, schema 0 leaves both to the site manager (rebuild_URIs, then
    // rebuild). Counts are checked against the bytes left, so corrupt data raises
    // CArchiveException before anything out of proportion is allocated; the partly
    // loaded graph is then to be discarded. Progress goes to the site manager.
    void Serialize(CArchive& ar) override;
    // Turns the stored identities of every node's links, ALT-text images and anchored
    // links into references (an unknown one is reported and dropped), puts each node at
    // the front of its targets' inbound lists and empties the node identity map.
    void rebuild();
    // Schema 0: gives every loaded node its URI from its stored texts and files it under
    // its key; a node the symbol table refuses is deleted and its identity forgotten.
    void rebuild_URIs();
    // The schema of the last section loaded (0 to 4).
    int loaded_schema() const { return m_nLoadedSchema; }

    // ---- Old site maps (LinkGraphRemote.cpp) ----

    // Takes the totals of the remote directory of an old site map, adds every internal web
    // or file node to the folder hierarchy and gives its element the document attributes
    // the directory holds for its relative path.
    void ConvertRemote(const CRemoteDirectory& remote);

    // ---- robots.txt rules (LinkGraphExclusion.cpp) ----

    // Takes the paths of one robots.txt text that apply to this scanner: the site's own
    // without a base (replacing every path held), a further server's with that server text
    // as the base. Runs before the crawl starts.
    void parse_robots_txt(std::string_view text, std::optional<std::string_view> base);
    // The paths joined by CR LF and their number; "none" (after a robots.txt was parsed) or
    // "n/a" (before) and 1 when there are none.
    int GetRobotsText(std::string& text) const { return m_RobotsTxt.GetRobotsText(text); }
    // The robots.txt rules of the scan; the site manager fetches the texts into them.
    CRobotsTxt& robots_txt() { return m_RobotsTxt; }

    // Removes the first inbound entry of source from target. A target left without inbound
    // and incoming anchored links leaves the graph unless keep is set, it is forced, it is
    // source itself, or it is a valid file of a local site.
    void remove_inbound_link(CGraphNode* target, CGraphNode* source, bool keep);

    // ---- Link extraction (LinkGraphExtraction.cpp) ----
    //
    // The caller has opened the parser on the node's document and passes the scan's error
    // record; the parser stays open. Each link found goes to process_raw_link.

    // An HTML page (or a page parsed like one) whose status is 0: its links, title,
    // background, page flags, anchor names, meta refresh, script and server-page links,
    // Quintor entries and page rules. The page leaves with status 3 (0 again when the scan is
    // being stopped). bodyDigest, when given, becomes the node's digest in the parse's first
    // hold of "symbol_table_door" (also when the node is not parsed). True when the page was
    // parsed to its end and its link state set valid (kLinkValid) in the parse's last hold.
    bool parse_outbound_links(CGraphNode* node, CParse& parser, CError& error,
                              const std::string* bodyDigest = nullptr);
    // A server-side image-map file read by the parser in its map mode: one link per line.
    void parse_map_links(CGraphNode* node, CParse& parser, CError& error);
    // The hyperlinks of the Word document in the parser's local file.
    void parse_word_links(CGraphNode* node, CParse& parser, CError& error);
    // The files a style sheet of the site uses: its url() and @import references, resolved
    // against the style sheet's own address and filed as its contained links (a style sheet
    // it imports is read in turn when it is fetched).
    void parse_style_sheet_links(CGraphNode* node, std::string_view css);

    // ---- Page rules of a parsed page (LinkGraphPageRules.cpp) ----

    // Puts a fresh copy of each site-wide content rule into local (which owns them), loads
    // the checker modules the page's custom rules name, and returns an empty text with room
    // for the whole document when some rule needs the page text; null otherwise.
    std::unique_ptr<std::string> prepare_page_rules(CAssertionNodeList& local, CGraphNode* node,
                                                    const CParse& parser);
    // The content-rule test of one token: mode 1 tests the rules that look at markup, mode
    // 2 those that look at text, mode 0 none. Rules not yet evaluated whose target is found
    // pass when they must be present and fail otherwise.
    void test_content_rules(int mode, std::string_view text, CAssertionNodeList& local, CGraphNode* node);
    // Decides the page's own rules and the site-wide rules for a parsed page (pageText may
    // be null).
    void settle_page_rules(CAssertionNodeList& local, CGraphNode* node, const std::string* pageText);
    // The rule checkers. listMask picks the node's lists searched for the target: 1 frames,
    // 2 outbound, 4 contained. The _global forms record a failure on the page instead of
    // changing the site-wide rule.
    void check_for_content(CAssertionNode* rule, CGraphNode* node, bool present, int listMask);
    void check_for_content_global(CAssertionNode* rule, CGraphNode* node, bool present, int listMask);
    void check_custom_rule(CAssertionNode* rule, CGraphNode* node, const std::string* pageText);
    void check_custom_rule_global(CAssertionNode* rule, CGraphNode* node, const std::string* pageText);
    void check_pattern_rule(const std::string* pageText, CAssertionNode* rule, CGraphNode* node);
    // Counts one more failing page on a site-wide rule and gives the page a failed copy.
    void record_rule_failure(CAssertionNode* rule, CGraphNode* node);

    // ---- Node attribute queries, totals and bulk operations (LinkGraphAttributes.cpp) ----

    // The node key of a path: that of its folder-hierarchy item, or the path itself when
    // the hierarchy has no item for it.
    std::string key_of_path(std::string_view path) const;
    // Document attributes of the node of a path, no lock taken. A path without a node is
    // reported as an error (a warning for the virus name) and gives 0 or an empty text.
    std::int32_t length_of(std::string_view path) const;
    std::int32_t date_created(std::string_view path) const;
    std::int32_t last_modified(std::string_view path) const;
    std::int32_t request_time_of(std::string_view path) const;
    std::int32_t read_time_of(std::string_view path) const;
    std::int32_t attributes_of(std::string_view path) const;
    std::string virus_name_of(std::string_view path) const;
    // The document lengths of every file below the folder, summed over its subfolders; each
    // file found adds 1 to files, each subfolder 1 to folders (neither is reset first).
    std::int64_t dir_size_of(std::string_view folder, std::int32_t& folders, std::int32_t& files) const;
    bool in_virtual_hierarchy(std::string_view path) const;
    // Adds each value to its site total under "m_totalsDoor".
    void add_totals(double bytes, std::int32_t documents, std::int32_t readTime, std::int32_t requestTime,
                    std::int32_t timedDocuments);
    Totals totals();
    // Sends the statistics events of the node's category: counted in (up) or out.
    void announce_node_tally(CGraphNode* node, bool up);
    // Reports every node still to verify, in key order, as one warning.
    void dump_unverified_links();
    // Empties the queue of all but the nodes still to do that a link queued, turns queuing
    // on and queues every node still to verify; true when the queue holds any node.
    bool PushUnVerifiedNodesOntoUnknownLinksList();
    // The number of nodes still to verify, external ones included, and of queued nodes
    // still to do whose link state is known already.
    void count_unverified(std::int32_t& count);
    // Empties the queue, turns queuing on, and marks every external node to verify and
    // queues it; returns the queue's size.
    std::size_t queue_external_nodes();
    // Queries, counts and deployment marks (LinkGraphQueries.cpp)
    //
    // Keys are looked up in the symbol table without following aliases. Result lists belong
    // to the caller and are appended to, never emptied; an unknown key sets error 65 where an
    // error record is taken. Every operation holds "symbol_table_door" except
    // broken_anchors_of, replace_link_target and remove_link_to (whose callers hold it).

    // Neighbours: the targets of outbound_links then the pages of out_anchors, at the end.
    void outbound_nodes_of(std::string_view key, GraphNodePointers& list, const CFilter& filter, CError& error);
    // The targets of contained_links, respectively frames, at the end; none for a page
    // still to be parsed (status 0).
    void contained_nodes_of(std::string_view key, GraphNodePointers& list, const CFilter& filter, CError& error);
    void frame_nodes_of(std::string_view key, GraphNodePointers& list, const CFilter& filter, CError& error);
    // The nodes of inbound_links then the source pages of in_anchors, each at the front; an
    // unknown key adds nothing and sets no error.
    void inbound_nodes_of(std::string_view key, GraphNodePointers& list, const CFilter& filter);
    // The nodes of local_calls_with_params, each at the front; 1 when the key is known.
    int locals_calls_with_params_of(std::string_view key, GraphNodePointers& list, CError& error);
    // Replaces the node's local_calls_with_params by nodes, in their order.
    bool set_local_calls_with_params(std::string_view key, const std::vector<CGraphNode*>& nodes, CError& error);

    // Whole-site selections: every node in key order, each hit put at the front, so the
    // list ends in reverse key order. Alias nodes (status 4) are left out except by
    // nodes_with_assertions_of and marked_for_deploy_nodes_of.
    // With excluded set, only nodes whose URI the scan's exclusion test lets through.
    void all_nodes_of(GraphNodePointers& list, const CFilter& filter, bool excluded);
    // Valid internal nodes that are not frames and the last orphan pass did not reach.
    void orphan_nodes_of(GraphNodePointers& list, const CFilter& filter);
    // Whether node is one orphan_nodes_of lists; the caller holds symbol_table_door.
    bool is_orphan(const CGraphNode& node, const CFilter& filter) const;
    // The same without the URL texts the scan parameters list as orphans to ignore; nothing
    // when the scan holds no parameter record.
    void orphan_nodes_not_ignored_of(GraphNodePointers& list, const CFilter& filter);
    // Nodes whose last request answered 301.
    void moved_nodes_of(GraphNodePointers& list, const CFilter& filter);
    // Nodes the site manager knows a virus for; the name is stored in the element.
    void virus_nodes_of(GraphNodePointers& list, const CFilter& filter);
    // Pages the filter lets through; the filter decides what is slow.
    void possible_slow_nodes_of(GraphNodePointers& list, const CFilter& filter);
    // Nodes with page rules, and nodes marked for deployment; no filter.
    void nodes_with_assertions_of(GraphNodePointers& list);
    void marked_for_deploy_nodes_of(GraphNodePointers& list);

    // Counts and link tests. "Targets" are the nodes of outbound_links, contained_links and
    // frames.
    // The number of inbound links; 0 for an unknown key.
    int get_numberlinks(std::string_view key);
    // Add one per target to the external or the internal counter; counters are not reset.
    void count_links_by_location(std::string_view key, int& internalCount, int& externalCount);
    void get_number_outbound_links(CGraphNode* node, int& internalCount, int& externalCount);
    // Broken targets (link state 0): their number; their URL texts appended (outbound,
    // contained, frames; true when any); whether any.
    int count_broken_links(CGraphNode* node);
    bool broken_links_of(CGraphNode* node, std::vector<std::string>& urls);
    bool has_broken_outbound_link(std::string_view key);
    // Appends "text#anchor" of every broken anchored link of the node; true when any.
    bool broken_anchors_of(CGraphNode* node, std::vector<std::string>& links);
    // Whether the node of key is in node's outbound_links (flag 2), contained_links (flag 4)
    // or frames (flag 1).
    bool is_linked_from(CGraphNode* node, std::string_view key, int flags);
    // Whether a target in outbound_links of keyB has the URI of keyA (case ignored unless the
    // scan is case-sensitive).
    bool is_outbound_of(std::string_view keyA, std::string_view keyB);
    // is_outbound_of for the node keyA stands for as an alias, else for keyA itself.
    bool is_outbound_of_target(std::string_view keyA, std::string_view keyB);
    // Whether text is one of the node's alias_keys (exact comparison).
    bool is_netdata_ref(std::string_view key, std::string_view text);

    // Single-node tests and getters; the value for an unknown key is noted.
    bool is_external(std::string_view key);                         // false
    bool IsValid(std::string_view key);                             // false
    bool is_broken(std::string_view key);                           // false
    // Page flags set and none of 0x2, 0x40, 0x80.
    bool page_flags_test(std::string_view key);                     // false
    int node_property_of(std::string_view key);                     // 0
    void set_httprequestdata(std::string_view key, const CHTTPRequestData& data, CError& error);
    bool is_moved_permanently(std::string_view key);                // false
    int get_return_code(std::string_view key);                      // 404
    void get_image_data(std::string_view key, CImageData& data);    // data unchanged
    int get_unable_to_connect_reason(std::string_view key);         // 0
    // The URL text of the node; empty text and error 65 for an unknown key.
    void get_redirected_location(std::string_view key, std::string& location, CError& error);
    // Empties keys, then appends the node's alias_keys.
    void get_place_holders(std::string_view key, std::vector<std::string>& keys, CError& error);
    // Every entry equal to oldTarget in node's outbound_links, contained_links and frames is
    // replaced by newTarget, respectively removed.
    void replace_link_target(CGraphNode* node, CGraphNode* oldTarget, CGraphNode* newTarget);
    void remove_link_to(CGraphNode* node, CGraphNode* target);

    // Link changes (LinkGraphLinkChanges.cpp), under "symbol_table_door" throughout.
    // Makes page's link oldLink (a key, or key#anchor) one to newLink in the graph only; a
    // text not in the graph sets error 65 with that text. A plain link moves every entry of
    // page's frames, contained and outbound links; an anchored link is renamed on the same
    // page, moved to another page, or replaced by a plain link.
    void change_link(CGraphNode* page, std::string_view oldLink, std::string_view newLink, CError& error);
    // Stores a non-empty deployment-status text on the node of key; error 65 when unknown.
    void set_deploy_status(std::string_view key, std::string_view status, CError& error);

    // Deployment marks.
    // Marks every non-alias node whose deployment status text equals status, case ignored;
    // true when any was marked.
    bool mark_for_deployment_by_status(std::string_view status);
    // Gives the file at path (a folder-hierarchy key, else a key) the mark; a folder gives it
    // to every file below it, or with filesOnly to the files directly in it. True when every
    // file found had a node.
    bool mark_for_deployment(std::string_view path, int mark, bool filesOnly);
    // The mark of the file at path; 0 for a folder or an unknown path.
    int is_marked_for_deployment(std::string_view path);
    // Obsolete: only reports that it was called.
    void set_active_content_file(std::string_view path, int flag);

    // ---- Members ----

    // Every node a load filed, in the order read (a later entry of the same identity takes
    // its place), with its stored identity and the identities its record holds for its
    // links, until rebuild re-links the nodes and empties it. One table for all nodes spares
    // each node blocks of its own that it would free once re-linked.
    struct LoadedNodes {
        struct Entry {
            CGraphNode* node = nullptr;
            std::uint32_t id = 0;
            std::uint32_t at = 0;  // where its part of linkIds starts
        };
        // The number of lists in a node's part of linkIds.
        static constexpr std::size_t kLists = 6;
        std::vector<Entry> entries;
        // A node's part: the counts of its frames, outbound links, contained links, local
        // calls, ALT-text images and anchored links, then the identities of each list in that
        // order (two for an anchored link: its target page, then its source page).
        std::vector<std::uint32_t> linkIds;

        // Files node under id with the identities stored holds for it.
        void add(CGraphNode* node, std::uint32_t id, const CGraphNode::StoredLinks& stored);
        // Empties the table and frees its memory.
        void clear();
    };
    LoadedNodes m_LoadedNodes;
    CGraphNode::RuleIdentityMap m_LoadedRuleIds;
    SymbolTable m_SymbolTable;
    CGraphLockOrder m_LockOrder;  // the nesting rules of the doors below
    CGraphDoor symbol_table_door {"symbol_table_door", m_LockOrder, true};
    CGraphDoor md5door {"md5door", m_LockOrder};
    std::map<std::string, CGraphNode*, std::less<>> m_DigestTable;
    std::vector<std::string> m_NodesToRemove;
    CGraphDoor m_vhdoor {"m_vhdoor", m_LockOrder};
    CVirtualHierarchy m_VirtualHierarchy;
    CGraphDoor m_totalsDoor {"m_totalsDoor", m_LockOrder};
    Totals m_Totals;
    // Changed only through the queue operations below, which keep its index in step.
    CUnknownNodesPtrList m_UnknownLinks;
    CGraphDoor unknown_links_door {"unknown_links_door", m_LockOrder};
    std::unordered_map<std::string, std::int32_t> m_RefreshedExternals;
    CGraphDoor refreshed_externals_door {"refreshed_externals_door", m_LockOrder};
    std::vector<std::string> exclude_paths;
    CRobotsTxt m_RobotsTxt;  // made with the scanner's agent name
    // The rules' excluded paths in the order found (the link-graph archive keeps them) and
    // their robots-processed flag (1 once a robots.txt text was parsed; not archived).
    std::vector<std::string>& robots_txt_paths = m_RobotsTxt.robots_txt_paths();
    std::int32_t& m_bRobotsRead = m_RobotsTxt.robots_processed_flag();
    CAssertionNodeList m_ContentRules {false};
    CAssertionNodeList m_CheckerRules {false};
    CAssertionNodeList m_GlobalRules {false};
    std::unordered_map<std::string, std::unique_ptr<CCheckerModule>> m_CustomCheckers;
    CGraphDoor global_assertions_door {"global_assertions_door", m_LockOrder};
    std::map<std::string, std::unique_ptr<CAssertionNodeList>, std::less<>> m_UnassignedRules;
    CGraphDoor UnassignedAssertionsDoor {"UnassignedAssertionsDoor", m_LockOrder};
    CCompoundExpressionArray m_CompoundRules;
    CAssertionNodeList m_UnplacedRules {true};
    WebServiceAssertionList m_WebServiceRules;
    ISiteManagerServices* m_pSiteManager = nullptr;
    // The links of folders resolved by the threads filing links.
    CResolvedLinkCache::Pool m_ResolvedLinks;
    // The labels of the anchored links the scan made, each text once: the links of a manual
    // name the same few thousand anchors from many pages. Their own door lets a page's
    // labels be shared before the table is locked.
    ShortTextPool m_AnchorLabels;
    CGraphDoor anchor_labels_door {"anchor_labels_door", m_LockOrder};
    std::atomic<int> m_bQueueLinks {1};  // read by every pushing thread without a lock
    int m_nOrphanPass = 0;

private:
    void store(CArchive& ar);
    void load(CArchive& ar);
    void send_archive_progress(const char* text, int startMark, int percent);
    int m_nLoadedSchema = 4;
    // Nodes of a schema-0 section, owned here until rebuild_URIs files them.
    std::vector<std::unique_ptr<CGraphNode>> m_UnfiledNodes;

    // Whether a content, link or page-feature rule fails on the page; who names the checker
    // in the warning of a target that cannot be resolved.
    bool content_rule_fails(const CAssertionNode& rule, CGraphNode* node, bool present, int listMask,
                            const char* who);
    // The verdict of a custom checker module (true: accepted); none when the module or its
    // function is missing.
    std::optional<bool> custom_rule_accepts(const CAssertionNode& rule, CGraphNode* node, const std::string* pageText);
    // Dispatches one rule by its flags to the checkers (global: the _global forms).
    void dispatch_page_rule(CAssertionNode* rule, CGraphNode* node, const std::string* pageText, bool global);
    // Loads the checker module of that name unless it was tried already.
    void load_checker_module(const std::string& name);
    static bool has_own_page_rules(const CGraphNode& node);
    // The texts of the frames of a page whose text is given; false with error when one
    // could not be fetched or read.
    bool fetch_frame_texts(CGraphNode* node, const std::string& text, std::vector<std::string>& frames, CError& error);
    // The node whose rules the page of key has: the node, or the one an alias stands for.
    // The caller holds "symbol_table_door".
    CGraphNode* rule_holder_of(std::string_view key);
    // The compiled expressions of pattern rules, each made once.
    std::unique_ptr<CPatternRuleCache> m_pPatterns;

    // Sends statistics event code with its second parameter to the site manager.
    void fire_statistics(int code, std::uint32_t second = 0);
    // The status a node of element gets on insertion, and the event it sends (-1: none);
    // sets element's robots.txt mark for a robots exclusion.
    int decide_status(CElement& element, int excluded, int& event) const;
    // Whether an element needs the page rules stored for it when its node is (re)made.
    bool wants_stored_rules(const CElement& element, int excluded) const;
    // A node for key as insert makes it, built without the lock: a copy of element, its
    // status (event: the statistics event it sends once filed) and, for a page, the stored
    // rules taken from storedRules.
    std::unique_ptr<CGraphNode> build_inserted_node(const std::string& key, const CElement& element, int excluded,
                                                    std::unique_ptr<CAssertionNodeList>& storedRules,
                                                    int& event) const;
    // insert, without its first look-up when the caller has just found no node under the
    // element's key (knownMissing); whileHeld, when given, is called with the node handed
    // back in the same hold of "symbol_table_door" that files it.
    CGraphNode* insert_node(const CElement& element, CError& error, bool replace, bool knownMissing,
                            const std::function<void(CGraphNode*)>& whileHeld);
    // Hands the stored page rules read for a page on to its node.
    static void take_stored_rules(CGraphNode& node, std::unique_ptr<CAssertionNodeList>& storedRules);
    // Removes the node's links to its outbound, contained and frame targets at both ends.
    void detach_outbound(CGraphNode* node);
    // The global rule list a rule of these flags belongs to.
    CAssertionNodeList& global_list_for(std::uint32_t flags);
    // A node that copy_node replaces: its alias keys go to the copy, its targets release it
    // and it is deleted; it leaves its folder-hierarchy item to the copy.
    void retire_for_copy(CGraphNode* old, CGraphNode* copy);

    // Link insertion (LinkGraphInsertion.cpp). Helpers marked "locked" expect the caller to
    // hold "symbol_table_door".
    // A new anchored link from source into target, not verified, with the address texts of uri
    // (shared with an alike link already into target) and a label that shares the block of
    // every other link's label of the same text (m_AnchorLabels; locked).
    std::unique_ptr<CAnchoredLink> make_anchored_link(CGraphNode* target, CGraphNode* source, std::string_view label,
                                                      const CUri& uri);
    // The same with the texts of the target URI: address its full original text, url its
    // original text.
    // draft, when it holds an anchored link, gives the link draft_anchored_link made of
    // label: it is completed instead of a new one made.
    std::unique_ptr<CAnchoredLink> make_anchored_link(CGraphNode* target, CGraphNode* source, std::string_view label,
                                                      const std::string& address, std::string_view url,
                                                      TLinkDraft* draft = nullptr);
    // An anchored link with label, not verified, for make_anchored_link to complete: made
    // before the table is locked (no lock needed).
    static std::unique_ptr<CAnchoredLink> draft_anchored_link(std::string_view label);
    // Shares the label of each draft's anchored link with the graph's label of the same text
    // (kept when there is none) and marks the draft: one hold of anchor_labels_door for all.
    // Needs no hold of the table.
    void keep_labels(TLinkDraft* const* drafts, std::size_t count);
    // The same for one anchored link; the caller holds anchor_labels_door.
    void keep_label_locked(CAnchoredLink& link);
    // The name a link of element files an anchored link under: its URI's fragment for an
    // address of the web, a file or FTP that is no PDF file; empty when it files none.
    static std::string_view anchor_label_of(const CElement& element);
    // Whether links found on page are still followed: its level is below the scan's limit.
    bool within_level_limit(const CGraphNode* page) const;                // locked
    // Lowers node's level to the parent's plus one when it is higher.
    static void lower_level_below(CGraphNode* node, const CGraphNode* parent);  // locked
    // Marks a node that was never queued as queued: true for the one caller that then
    // queues it (false too while queuing is off).
    bool claim_queue_place(CGraphNode* node);                              // locked
    // A node bound to the site manager; null when memory runs out.
    std::unique_ptr<CGraphNode> new_node();
    // The cookie state the links of page are requested in (takes the lock).
    std::uint32_t link_cookie_state(const CGraphNode* page);
    // process_raw_link with the page's cookie state already read: a page's links share it,
    // so its parse reads it once instead of once per link.
    void file_raw_link(const std::string& link, const TLinkToken& token, const std::string& base,
                       const std::string& pageAddress, CGraphNode* page, std::uint32_t cookieState);
    // Files the links of batch in their order (LinkGraphBatchFiling.cpp): all are resolved
    // first without the lock; runs of links to page itself or to known nodes are filed in one
    // hold of "symbol_table_door", which is let go for a link that needs its element.
    void file_page_links(const CPageLinkBatch& batch, const std::string& pageAddress, CGraphNode* page,
                         std::uint32_t cookieState);
    // file_raw_link for a link that resolved and was not filed by its own key. lookedUp:
    // the caller found under the table's lock that the link's key leads neither to page
    // nor to a known node (file_link_by_own_key), so that look-up is not repeated.
    void file_resolved_link(const std::string& link, const CElement::ResolvedLink& resolved, const TLinkToken& token,
                            const std::string& pageAddress, CGraphNode* page, std::uint32_t cookieState,
                            bool lookedUp = false);
    // file_resolved_link with the link's element built. hold, when given, is the caller's
    // hold of "symbol_table_door", let go before work that must not run under it (reading
    // page rules, building a node); the rest is filed within it.
    // draft, when given, is what was made of the link before the lock (TLinkDraft).
    void file_element_link(const std::string& link, CElement& element, const TLinkToken& token,
                           const std::string& pageAddress, CGraphNode* page, bool lookedUp, CDoorHold* hold,
                           TLinkDraft* draft = nullptr);
    // Whether file_link_by_own_key may file the link without an element; resolvedLinks, when
    // given, keeps the answer with the link it resolved last.
    bool own_key_filing_applies(const TLinkToken& token, const std::string& absolute,
                                CResolvedLinkCache* resolvedLinks = nullptr) const;
    void file_anchored_link(const CElement& element, std::string_view label, CGraphNode* page,
                            CDoorHold* hold = nullptr, TLinkDraft* draft = nullptr);
    // Files a link with a fragment into page itself (a link that starts with "#"): address
    // and url are the target URI's texts.
    void file_anchor_into_page(const std::string& link, std::string_view label, const std::string& address,
                               std::string_view url, const std::string& pageAddress, CGraphNode* page,
                               TLinkDraft* draft = nullptr);
    // Files a link with a fragment into the node the table holds under key; false, with
    // nothing done, when it holds none.
    bool file_anchor_into_known_node(const std::string& key, std::string_view label, const std::string& address,
                                     std::string_view url, CGraphNode* page, TLinkDraft* draft = nullptr);
    // Files a link with a fragment that shares the element of an earlier link of its batch
    // into the same page (CFragmentTargets) without an element of its own; false, with
    // nothing done, when its page is no node yet (the link then needs its element).
    bool file_shared_anchor(const std::string& link, const CElement& element, std::string_view label,
                            std::string_view url, const std::string& pageAddress, CGraphNode* page,
                            TLinkDraft* draft = nullptr);
    void file_ordinary_link(const std::string& link, CElement& element, const TLinkToken& token, CGraphNode* page,
                            bool lookedUp = false, CDoorHold* hold = nullptr, const TLinkDraft* draft = nullptr);
    // Files a link from page to a node the table did not hold when looked at
    // (LinkGraphNewNodeFiling.cpp): the node is built whole before the lock and filed with
    // the link in one hold; null when no node could be made.
    CGraphNode* file_link_to_new_node(const CElement& element, CGraphNode* page, const TLinkToken& token);
    // The page rules stored for a node of element (read from files, no lock held); null when
    // the node would not take them.
    std::unique_ptr<CAssertionNodeList> load_child_rules(const CElement& element);
    // A node of element with its action and, when it takes them, rules; built without the
    // lock. event is the statistics code to send once it is filed, -1 for none.
    std::unique_ptr<CGraphNode> build_child_node(const CElement& element, std::int32_t postRequest,
                                                 std::unique_ptr<CAssertionNodeList>& rules, int& event);
    // The node filed under key, else made filed there (created set, its statistics event
    // sent), made kept when the key is taken; null when made is null or refused.
    CGraphNode* file_built_node(const std::string& key, std::unique_ptr<CGraphNode>& made, int event, bool parsed,
                                bool& created);  // locked
    // Files a link to a node the table already holds below page (its list by token kind);
    // null, with nothing done, when the key is not in the table. queue as for
    // insert_child_locked.
    CGraphNode* file_link_to_known_node(std::string_view key, std::optional<std::size_t> keyHash,
                                        const TLinkToken& token, CGraphNode* page, bool& queue);  // locked
    // Files a link from page to page itself when samePage() says it leads there (called
    // under the table's lock), else, for links other than form actions and applets, to the
    // node the table holds under key; false, with nothing done, when it leads to neither.
    template <class SamePage>
    bool file_link_to_page_or_known_node(CGraphNode* page, const TLinkToken& token, std::string_view key,
                                         std::optional<std::size_t> keyHash, SamePage samePage);
    // Files an ordinary link whose absolute text is its own key to page itself or to the
    // node the table holds, without making an element; false, with nothing done, when the
    // link needs one. The caller has found that own_key_filing_applies (outside the lock).
    bool file_link_by_own_key(const std::string& link, const std::string& absolute, const TLinkToken& token,
                              CGraphNode* page, std::optional<std::size_t> keyHash = std::nullopt);
    // Adds node to page's list for the token's kind: outbound, frame or contained.
    void add_link_of_token(CGraphNode* page, CGraphNode* node, const TLinkToken& token);
    CGraphNode* file_form_action(CElement& element, CGraphNode* page);
    CGraphNode* file_applet_class(CElement& element, CGraphNode* page);
    // The page rules stored for a node about to be made of element (read from files, no
    // lock held); null when the key is known or the node would not take them.
    std::unique_ptr<CAssertionNodeList> preload_child_rules(const CElement& element);
    // Sets a new node's action (and link state, request mark) from its element; returns the
    // statistics code to send, -1 for none. wantsRules tells whether it takes stored rules.
    int decide_child_action(CGraphNode& node, std::int32_t postRequest, bool& wantsRules);  // locked
    // Finds or makes the node of element and links it below parent; null when none could
    // be made.
    CGraphNode* file_child_node(const CElement& element, CGraphNode* parent, std::int32_t postRequest,
                                std::unique_ptr<CAssertionNodeList>& rules, bool& created);  // locked
    // The steps of file_child_node once the node is found or made: an alias gives way to
    // its target, parent goes in front of its inbound links and lowers its level.
    CGraphNode* attach_child(CGraphNode* node, CGraphNode* parent);  // locked
    // Whether the caller must queue node, a child of parent, once it unlocks.
    bool claim_child_queue_place(CGraphNode* node, const CGraphNode* parent, bool created);  // locked
    // file_child_node, then whether the caller must queue the node once it unlocks.
    CGraphNode* insert_child_locked(const CElement& element, CGraphNode* parent, std::int32_t postRequest,
                                    std::unique_ptr<CAssertionNodeList>& rules, bool& queue);  // locked

    // A node leaving the graph (LinkGraphRelease.cpp): it is taken out of every index and
    // list that refers to it (targets' inbound lists, anchored links, aliases, the queue, the
    // anchored pages, the digest table, the folder hierarchy, the query list of its base
    // page) and then deleted. The caller holds "symbol_table_door".
    void release_node(CGraphNode* node);
    void unfile_aliases(CGraphNode* node);
    void forget_in_hierarchy(CGraphNode* node);
    // Takes the node's page digest out of the digest map (under "md5door").
    void forget_digest(CGraphNode* node);

    // The queue (LinkGraphQueue.cpp); the caller holds "unknown_links_door".
    // The queued nodes, each once, that are still to do and whose link state is known
    // already (not kLinkNotVerified).
    std::vector<CGraphNode*> queued_nodes_to_do();
    void queue_forget(const CGraphNode* node);
    void queue_clear();

    // The node of the site's home page, the root of the orphan pass and of the settled
    // levels; null when there is no home page or it is not filed. The home page is named by
    // its address text, and nodes are filed under their keys, which differ (a local file's
    // key is its path; a site that ignores case keys lower-case text): the key is made as
    // the site manager made the start page's. The caller holds "symbol_table_door".
    CGraphNode* home_node() const;

    // settle_levels' mark of the nodes it has not entered yet: while it lives, every node's
    // level is its complement (below zero), and a node the walk enters gets its level set;
    // the end gives every node still marked its level back. Marks nothing (marked() false)
    // when some node's level is below zero already.
    class UnsettledLevels {
    public:
        explicit UnsettledLevels(const SymbolTable& table);
        ~UnsettledLevels();
        UnsettledLevels(const UnsettledLevels&) = delete;
        UnsettledLevels& operator=(const UnsettledLevels&) = delete;
        bool marked() const { return m_bMarked; }

    private:
        const SymbolTable& m_table;
        bool m_bMarked = false;
    };

    // One orphan-pass walk (LinkGraphVerification.cpp). It registers itself with the graph
    // while it lives, so that release_node can take a node leaving the graph out of every
    // walk's pending nodes. Its members other than the queue are used under
    // "symbol_table_door".
    class OrphanWalk {
    public:
        explicit OrphanWalk(CLinkGraph& graph);
        ~OrphanWalk();
        OrphanWalk(const OrphanWalk&) = delete;
        OrphanWalk& operator=(const OrphanWalk&) = delete;

        // Takes the current pass number and enters node at depth; under the lock.
        void start(CGraphNode* node, std::uint32_t depth);
        // Walks every node entered, locking the table a batch at a time.
        void run();
        // A node leaving the graph, respectively every node, is not visited.
        void forget(const CGraphNode* node);
        void forget_all();

    private:
        struct Entry {
            CGraphNode* node;
            std::uint32_t depth;
        };
        void reach(CGraphNode* node, std::uint32_t depth);
        void visit(CGraphNode* node, std::uint32_t deeper);

        CLinkGraph& m_graph;
        std::int32_t m_nPass = 0;
        std::deque<Entry> m_Queue;
        // Entered, not yet visited, with the depth entered at; a node that leaves the graph
        // leaves this map, so a queue entry without its match here is skipped.
        std::unordered_map<const CGraphNode*, std::uint32_t> m_Pending;
    };
    std::vector<OrphanWalk*> m_OrphanWalks;  // under "symbol_table_door"

    // Where each node stands in m_UnknownLinks (under "unknown_links_door").
    NodeListIndex m_QueueIndex;
    // Nodes that must not be deleted now: those an operation is working on and those
    // release_node is taking out. Under "symbol_table_door".
    std::unordered_set<const CGraphNode*> m_Pinned;
    std::atomic<std::uint64_t> m_nReleasedNodes {0};
    class PinGuard {
    public:
        PinGuard(CLinkGraph& graph, const CGraphNode* node) : m_graph(graph), m_node(node)
        {
            m_bPinned = m_graph.m_Pinned.insert(node).second;
        }
        ~PinGuard()
        {
            if (m_bPinned)
                m_graph.m_Pinned.erase(m_node);
        }
        PinGuard(const PinGuard&) = delete;
        PinGuard& operator=(const PinGuard&) = delete;

    private:
        CLinkGraph& m_graph;
        const CGraphNode* m_node;
        bool m_bPinned = false;
    };
    // The digest each node is filed under in m_DigestTable, guarded by "md5door".
    std::unordered_map<const CGraphNode*, std::string> m_DigestOfNode;
};
