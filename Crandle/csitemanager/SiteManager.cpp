/*
 * Builds and ends the scan manager and answers what parsers and crawl threads ask of the scan's
 * parameters, texts, rules and dates. Most switches come from the XML record when there is one,
 * else from the binary record, else from a default. Link extraction is passed on to the link
 * graph. The site's URIs are replaced under a lock and read through atomic pointers, while the
 * scan dates and the Quintor entries have locks of their own. Ending has a fixed order: the helper
 * threads, then the crawl master, then the graph they use.
 */
#include "SiteManager.h"

#include "RemoteDirectory.h"

#include "AssertionNodeList.h"
#include "LinkGraph.h"
#include "MasterExpander.h"
#include "PageRuleFileIndex.h"
#include "SiteEngine.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "Uri.h"
#include "UriUtils.h"
#include "VFile.h"
#include "VarloRunTime.h"
#include "HelperSwitches.h"
#include "RuntimeScope.h"
#include "UndoFolders.h"

#include <algorithm>
#include <cctype>
#include <ctime>

FW_IMPLEMENT_SERIAL(CSiteManager, CObject, 1)

namespace {

constexpr std::uint32_t kManagerTrace = crDestruction;

// A leak-checked build frees everything, so that whatever is left at the end is a leak.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecked = true;
#else
constexpr bool kLeakChecked = false;
#endif

// Copy, "\" to "/", lower case when URLs are compared without case, one trailing "/" off.
std::string SiteText(const std::string& text)
{
    // Backslashes are turned first, so a trailing "\" is dropped too: "C:\Site\" becomes "c:/site"
    // when case is ignored.
    std::string out = text;
    std::replace(out.begin(), out.end(), '\\', '/');
    // The case rule in force at this call decides; a text stored earlier is not converted again
    // when the rule changes.
    if (!IsUrlCaseSensitive())
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    // Takes off one slash and no more: "/" becomes empty and "a//" becomes "a/".
    if (!out.empty() && out.back() == '/')
        out.pop_back();
    return out;
}

}  // namespace

CSiteManager::CSiteManager() : CSiteManager(nullptr, nullptr, nullptr) {}

// The crawl master receives this manager before the members declared after it, the graph among
// them, are made, so its constructor must not use them.
CSiteManager::CSiteManager(ISiteEngine* engine, CStartupParms* params, TStartupParameters* paramsXml)
    : m_pParams(params),
      m_pParamsXml(paramsXml),
      m_pMasterExpander(std::make_unique<CMasterExpander>(this, kDefaultWorkers, kWorkerStopTimeoutMs)),
      m_pEngine(engine),
      m_subscribers(engine ? engine->subscriber_connections() : nullptr, engine ? engine->message_targets() : nullptr),
      m_pLinkGraph(std::make_unique<CLinkGraph>()),
      m_pageRules(std::make_shared<PageRuleFileIndex>())
{
    m_pLinkGraph->m_pSiteManager = this;
    // m_pParams stays null here, so the accessors that test it go on answering from the XML record
    // or with their defaults; the record made here is reached through m_pOwnParams alone.
    if (!m_pParams) {
        m_pOwnParams = std::make_unique<CStartupParms>();
        if (m_pParamsXml)
            m_pOwnParams->ImportFromStartupParameters(*m_pParamsXml);
    }
    // The built-in extensions hold until the engine builds the scan's table.
    m_extensionTable.build_extension_table(nullptr);
    take_parse_settings();
}

// The explicit steps matter because members are destroyed in reverse order of declaration: the
// graph, declared after the crawl master, would go while workers could still use it.
CSiteManager::~CSiteManager()
{
    CRuntimeScope scope(kManagerTrace, "CSiteManager::~CSiteManager()");
    // A smart rescan's threads use the graph and the crawl: they end first.
    end_smart_rescan();
    // The recovery thread saves through this manager: it ends before anything goes.
    end_crash_recovery();
    // The crawl ends first: its workers use the graph, and the master thread asks this
    // manager (and through it the master) until it has ended.
    m_pMasterExpander->shutdown();
    m_pMasterExpander.reset();
    // A leak-checked build frees the graph even when it was to be left to the process's end, as it
    // would otherwise be reported as a leak.
    if (m_bGraphLeftToExit && !kLeakChecked) {
        // Freed with the process's memory at once, a moment later.
        static_cast<void>(m_pLinkGraph.release());
    } else {
        RuntimeTraceDetail(kManagerTrace, "Deleting Graph.");
        m_pLinkGraph.reset();
    }
    RuntimeTraceDetail(kManagerTrace, "Calling CVFile::shut_down().");
    {
        // The thread that destroys the manager need not be one of the scan's, so it is bound to
        // this scan's fetch context for the shutdown.
        CFetchContext::Binding fetch(m_fetchContext);
        CVFile::shut_down();
    }
    RuntimeTraceDetail(kManagerTrace, "Calling delete_all_net_data_mappings().");
    delete_all_net_data_mappings();
    RuntimeTraceDetail(kManagerTrace, "Calling delete_all_aliases().");
    delete_all_aliases();
    RuntimeTraceDetail(kManagerTrace, "Deleting temporary files");
    // Comes after the threads above have ended, so that none of them is still at work when the
    // folders are cleared.
    ClearTempWorkFolders();
}

// Keeps the destructor's order for the parts it shares with it: both helper threads end before the
// folders are cleared.
void CSiteManager::end_before_process_exit()
{
    end_smart_rescan();
    end_crash_recovery();
    ClearTempWorkFolders();
}

void CSiteManager::take_parse_settings()
{
    // Starts from the defaults so that nothing of an earlier record remains. The binary record
    // supplies the agent alone; the other switches then keep their defaults.
    m_parseSettings = ParseScanSettings {};
    if (m_pParamsXml) {
        m_parseSettings.agent = m_pParamsXml->agent;
        m_parseSettings.parse_option_value = m_pParamsXml->parse_option_value != 0;
        m_parseSettings.select_name = m_pParamsXml->select_name;
        m_parseSettings.select_onchange = m_pParamsXml->select_onchange;
    } else if (m_pParams) {
        m_parseSettings.agent = m_pParams->m_nAgent;
    }
    m_parseSettings.case_sensitive = case_sensitive();
}

void CSiteManager::load_page_rule_index()
{
    // A new index is built in full before the pointer changes hands; the old one lives as long as
    // someone holds a share of it.
    m_pageRules = std::make_shared<PageRuleFileIndex>(PageRuleFileIndex::BuildForCurrentSite());
}

// ---- Site texts ----

void CSiteManager::set_site_root(const std::string& text) { m_sSiteRoot = SiteText(text); }

void CSiteManager::set_site_string(const std::string& text) { m_sSiteString = SiteText(text); }

std::string CSiteManager::site_root_of() const { return m_sSiteRoot; }

std::string CSiteManager::site_string_of() const { return m_sSiteString; }

std::string CSiteManager::home_page_of() const { return m_sHomePage; }

void CSiteManager::delete_all_net_data_mappings()
{
    RuntimeTraceDetail(kManagerTrace, "CSiteManager::delete_all_net_data_mappings()");
    m_netDataMappings.clear();
    // clear() keeps the vector's memory; this asks for it to be given back.
    m_netDataMappings.shrink_to_fit();
}

void CSiteManager::delete_all_aliases()
{
    RuntimeTraceDetail(kManagerTrace, "CSiteManager::delete_all_aliases()");
    m_aliases.RemoveAll();
}

void CSiteManager::SerializeToDb()
{
    RuntimeTraceDetail(kManagerTrace, "CSiteManager::SerializeToDb");
    RuntimeTraceDetail(kManagerTrace, "CSiteManager::SerializeToDb");
}

// ---- Parameters ----

bool CSiteManager::case_sensitive() const
{
    // The two records are not merged: with an XML record present, the binary one is not looked at
    // even when it says otherwise.
    if (m_pParamsXml)
        return m_pParamsXml->case_sensitive != 0;
    return m_pParams && m_pParams->m_bCaseSensitive != 0;
}

// Read from the binary record alone, so a manager with just an XML record answers 0.
int CSiteManager::lotus_flags() const { return m_pParams ? m_pParams->m_nLotusFlags : 0; }

int CSiteManager::agent() const
{
    if (m_pParamsXml)
        return m_pParamsXml->agent;
    return m_pParams ? m_pParams->m_nAgent : 0;
}

int CSiteManager::home_page_type() const
{
    if (m_pParamsXml)
        return m_pParamsXml->home_page_type;
    return m_pParams ? m_pParams->m_nHomePageType : 0;
}

bool CSiteManager::parse_word_docs() const
{
    if (m_pParamsXml)
        return m_pParamsXml->parse_word_docs != 0;
    return m_pParams && m_pParams->m_bParseWordDocs != 0;
}

bool CSiteManager::reads_image_data() const
{
    if (m_pParamsXml)
        return m_pParamsXml->read_image_data != 0;
    return m_pParams && m_pParams->m_bReadImageData != 0;
}

bool CSiteManager::check_external_links() const
{
    if (m_pParamsXml)
        return m_pParamsXml->check_external_links != 0;
    return m_pParams && m_pParams->m_bCheckExternalLinks != 0;
}

bool CSiteManager::parse_orphans() const
{
    if (m_pParamsXml)
        return m_pParamsXml->parse_orphans != 0;
    return m_pParams && m_pParams->m_bParseOrphans != 0;
}

bool CSiteManager::orphans_to_ignore(std::vector<std::string>& urls) const
{
    // False leaves urls as the caller passed it; true replaces it, possibly with an empty list.
    if (!m_pParamsXml)
        return false;
    urls = m_pParamsXml->orphans_to_ignore;
    return true;
}

bool CSiteManager::url_mining() const
{
    // The binary record alone is asked here, also when there is an XML record.
    if (m_pParams)
        return m_pParams->m_bUrlMining != 0;
    return false;
}

bool CSiteManager::parse_javaserverpages() const { return m_pParamsXml && m_pParamsXml->parse_javaserverpages != 0; }

// Gives a copy made under the lock, so the caller can walk it while remove_quintor_path changes
// the record. The binary record comes first here, and remove_quintor_path must choose in the same
// order, or it would edit entries that are not the ones handed out.
std::map<std::string, TQuintorEntry> CSiteManager::quintor_entries() const
{
    std::lock_guard lock(m_quintorLock);
    if (m_pParams)
        return m_pParams->m_quintorEntries;
    if (m_pParamsXml)
        return m_pParamsXml->quintor;
    return {};
}

// Takes out the first path of the page that matches, at most one per call. The callback runs with
// m_quintorLock held, and that mutex is not recursive, so it must not call back into this method
// or quintor_entries.
bool CSiteManager::remove_quintor_path(std::string_view pageKey,
                                       const std::function<bool(const std::string& path)>& matches)
{
    std::lock_guard lock(m_quintorLock);
    std::map<std::string, TQuintorEntry>* entries =
        m_pParams ? &m_pParams->m_quintorEntries : (m_pParamsXml ? &m_pParamsXml->quintor : nullptr);
    if (!entries)
        return false;
    const auto entry = entries->find(std::string(pageKey));
    if (entry == entries->end())
        return false;
    std::vector<TQuintorPath> paths = entry->second.paths();
    const auto hit = std::find_if(paths.begin(), paths.end(), [&](const TQuintorPath& p) { return matches(p.path); });
    if (hit == paths.end())
        return false;
    paths.erase(hit);
    // The shortened list is put back as a whole; an entry that lost its last path stays in the
    // map.
    entry->second.setPaths(std::move(paths));
    return true;
}

bool CSiteManager::ignore_action_tag() const
{
    if (m_pParamsXml)
        return m_pParamsXml->ignore_action_tag != 0;
    return m_pParams && m_pParams->m_bIgnoreActionTag != 0;
}

// ---- Link extraction ----

void CSiteManager::parse_outbound_links(CGraphNode* node, CParse& parser, CError& error)
{
    m_pLinkGraph->parse_outbound_links(node, parser, error);
}

void CSiteManager::parse_map_links(CGraphNode* node, CParse& parser, CError& error)
{
    m_pLinkGraph->parse_map_links(node, parser, error);
}

void CSiteManager::parse_word_links(CGraphNode* node, CParse& parser, CError& error)
{
    m_pLinkGraph->parse_word_links(node, parser, error);
}

void CSiteManager::parse_flash_links(CGraphNode* node, CParse& parser, CError& error)
{
    m_pLinkGraph->parse_flash_links(node, parser, error);
}

CGraphNode* CSiteManager::alter_node_Url(CGraphNode* node, const std::string& url)
{
    return m_pLinkGraph->alter_node_Url(node, url);
}

// ---- Services ----

void CSiteManager::load_page_rules(std::string_view key, CAssertionNodeList& rules) const
{
    std::shared_ptr<const PageRuleFileIndex> index = std::atomic_load(&m_pageRules);
    CAssertionNodeList found(true);
    index->AppendRulesForPage(key, found);
    // Ownership is given up before the elements are passed on; otherwise the end of found would
    // delete elements that rules now points to.
    found.m_bOwner = false;
    for (CExpressionElement* element : found)
        rules.AddTail(element);
}

bool CSiteManager::PageHasVirus(std::string_view url, std::string& name) const
{
    // name is overwritten in either case; an empty one means that the graph has no virus on record
    // for the page.
    name = m_pLinkGraph->virus_name_of(url);
    return !name.empty();
}

// ---- IParseOwner ----

std::string CSiteManager::site_root_text() const
{
    // Before a start or load has set the URI, the stored text stands in; when it came through
    // set_site_root it may be lower-cased and has lost a trailing slash.
    const CUri* site = site_root_uri();
    return site ? site->fullOriginal() : m_sSiteRoot;
}

std::string CSiteManager::site_string_text() const
{
    const CUri* root = start_folder_uri();
    return root ? root->fullOriginal() : m_sSiteString;
}

// Readers hold plain pointers without a lock, so the old object is set aside in m_retiredUris
// instead of being deleted, and those pointers stay valid until the manager ends. The lock keeps
// two replacements from mixing. A null uri empties the slot and its view.
void CSiteManager::replace_site_uri(std::unique_ptr<CUri>& slot, std::unique_ptr<CUri> uri)
{
    std::lock_guard lock(m_siteUrisLock);
    if (slot)
        m_retiredUris.push_back(std::move(slot));
    slot = std::move(uri);
    // The slot is recognised by its address. Whatever is not the home or root slot updates the
    // site view, so slot must be one of the three members.
    std::atomic<const CUri*>& view = &slot == &m_pHomeUri   ? m_homeUriView
                                     : &slot == &m_pRootUri ? m_rootUriView
                                                            : m_siteUriView;
    // The release pairs with the acquire in the accessors: a thread that sees the new pointer also
    // sees the finished object behind it.
    view.store(slot.get(), std::memory_order_release);
}

std::string CSiteManager::resolve_relative_path(const std::string& base, const std::string& relative,
                                                const std::string& localPrefix) const
{
    std::string result;
    // The answer is a set of bits; the failure bit alone makes the result empty, and other bits
    // still let it through.
    if (uriUtils::resolveRelativePath(base, relative, result, localPrefix) & kResolveFailed)
        return {};
    return result;
}

DateTimeValue CSiteManager::Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // localtime_r fills this call's own record, where localtime would use a buffer shared by
    // threads.
    localtime_r(&now, &local);
    return DateTimeValue::fromLocalTime(local);
}

DateTimeValue CSiteManager::scan_start() const
{
    std::lock_guard lock(m_datesLock);
    return m_scanStart;
}

DateTimeValue CSiteManager::scan_end() const
{
    std::lock_guard lock(m_datesLock);
    return m_scanEnd;
}

void CSiteManager::set_scan_end_now()
{
    // The clock is read before the lock is taken, so readers of the dates wait for the assignment
    // alone.
    const DateTimeValue now = Now();
    std::lock_guard lock(m_datesLock);
    m_scanEnd = now;
}
