#pragma once

// The URL element: what a site-map node knows of the resource behind one address. Its URI
// object, its kind, its link state, whether it lies inside or outside the site, the texts
// taken from the page, its META tags, its document attributes and the values the report
// engine attaches. A raw link found on a page becomes an element by resolution against the
// page, clean-up, URI creation and classification.
//
// An element is bound to the scan that owns it (ISiteManagerServices) without owning it.

#include "CompactText.h"
#include "CompactVector.h"
#include "ElementKinds.h"
#include "MetaData.h"
#include "ShortText.h"
#include "framework/Object.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CUri;
class ISiteManagerServices;

class CElement : public CObject {
    FW_DECLARE_SERIAL(CElement)

public:
    // An empty element: every text empty, every number 0, link state 2, no URI.
    CElement();
    explicit CElement(ISiteManagerServices* siteManager);
    // Parses the raw link found on the page at parent (null for none) and classifies it.
    CElement(const char* rawLink, const char* parent, ISiteManagerServices* siteManager, std::uint32_t cookieState);
    // Binds the site manager, clones uri and classifies the clone; nothing is resolved.
    CElement(const CUri& uri, ISiteManagerServices* siteManager);
    // A raw link cleaned up and resolved against its page, as parse resolves it.
    struct ResolvedLink {
        std::string cleaned;   // the link without bad characters
        std::string absolute;  // its absolute text
    };
    // Resolves rawLink against the page at parent (null for none) with siteManager's start
    // folder and root; nothing when resolution fails (which is reported).
    static std::optional<ResolvedLink> resolve_link(const char* rawLink, const char* parent,
                                                    ISiteManagerServices* siteManager);
    // The page the links of a batch are resolved against: its address resolved against the
    // start folder once for all of them, and the site's root. It refers to parent and to
    // siteManager's root, which outlive it.
    struct LinkBase {
        const char* parent = "";
        std::string base;
        std::string_view siteRoot;
    };
    // Nothing when the page's address does not resolve (resolve_link reports that per link).
    static std::optional<LinkBase> resolve_base(const char* parent, ISiteManagerServices* siteManager);
    // resolve_link for a link of the page base was made for.
    static std::optional<ResolvedLink> resolve_link(const char* rawLink, const LinkBase& base);
    // Makes the URI of a link resolve_link resolved, then classifies it.
    CElement(const ResolvedLink& link, ISiteManagerServices* siteManager, std::uint32_t cookieState);
    // Copies all but the alternative text, the pending URL and the global-rule byte; the
    // target keeps its own site manager when it has one.
    CElement(const CElement& other);
    CElement& operator=(const CElement& other);
    ~CElement() override;

    // The "element6" record; reads every older layout by its key and the process-wide
    // site-map file version. An element without URI is written with an empty URL text.
    void Serialize(CArchive& ar) override;

    // Address.
    // Parses text as a link without parent in cookie state 0; no classification follows.
    void set_URL(const char* text);
    // Makes the URI from a URL read without schema key, the first time it is needed.
    void fix_uri();
    // The URI's original text; null (with an error report) when there is no URI.
    const char* URL_of();
    // The same into text, which is emptied when there is no URI.
    void URL_of(std::string& text);
    // The URI's key text; null (with an error report) when there is no URI.
    const char* key();
    // The URI's full text, or "" without URI.
    std::string path_text_of() const;
    // The path below the start folder with forward slashes; "/<default>" for the folder itself.
    std::string relative_path_of() const;
    bool same_URI_as(CElement& other);
    const CUri* uri() const { return m_pURI.get(); }
    ISiteManagerServices* site_manager() const { return m_pSiteManager; }

    // Parsing and classifying (normally through the constructors).
    void parse(const char* rawLink, const char* parent, std::uint32_t cookieState);
    // The end of parse: the URI of a resolved link, with the scan's agent rules applied.
    void make_uri(const ResolvedLink& link, std::uint32_t cookieState);
    void classify();

    // Kind, state and texts.
    void set_kind(std::int32_t kind) { m_nKind = kind; }
    void set_link_state(std::int32_t state) { m_nLinkState = state; }
    void set_external(std::int32_t external) { m_bExternal = external; }
    // The kind the extension table gives the extension (0 when none), then
    // mark_asp_for_parsing.
    void set_kind_from_extension(std::string_view extension);
    // An "asp" page of a site scanned from local files is parsed through the web server.
    void mark_asp_for_parsing(std::string_view extension);
    // Each stores its text only when it is not null and not empty.
    void set_title(const char* text);
    void set_author(const char* text);
    void set_generator(const char* text);
    void set_background(const char* text);
    void set_deploy(const char* text);
    void set_group(const char* text);
    void set_keywords(const char* text);
    void set_date(const char* text);
    // Empties the per-scan texts and the META tags, link state 2, flags 0.
    void reset_scan_state();
    void set_document_attributes(std::int32_t lastModified, std::int32_t length, std::int32_t requestTime,
                                 std::int32_t readTime);
    void set_document_attributes2(std::int32_t attributes, std::int32_t created, std::int32_t lastModified,
                                  std::int32_t length);
    void set_remote_attributes(std::int32_t attributes, std::int32_t created, std::int32_t lastModified,
                               std::int32_t length, std::int32_t requestTime, std::int32_t readTime,
                               const std::string& remoteText);

    // META tags. "author" and "generator" set those texts; any other tag goes to the front
    // of the list, and "tessarine bookmark" makes the page a bookmark page (kind 19).
    void add_meta(const char* name, const char* content);
    CMetaDataList::Position first_meta_position() const { return m_MetaData.GetHeadPosition(); }
    // Each returns its text of the datum at position (empty when position is empty) and
    // moves position to the next datum.
    std::string meta_name_at(CMetaDataList::Position& position) const;
    std::string meta_content_at(CMetaDataList::Position& position) const;
    void next_meta_position(CMetaDataList::Position& position) const;

    // Groups of kinds.
    bool is_page_kind() const;
    bool is_image_kind() const;
    bool is_notes_kind() const;
    bool is_query_kind() const;
    // Links that are recorded but never fetched.
    bool is_not_fetched_kind() const;
    bool is_parseable(bool force) const;
    bool has_viewable_source() const;

    // Notes addresses.
    // Replaces the URI with uri's full text cut after its "?" and followed by command.
    void TreatNotesObjectSame(const CUri* uri, std::string_view command);
    // Appends what makes the server deliver a whole Notes view or an image map's regions to
    // the URL about to be fetched; lotusFlags are the scan's LotusFlag bits.
    static void append_notes_view_suffix(std::int32_t kind, std::string& url, std::int32_t lotusFlags);

    std::unique_ptr<CUri> m_pURI;
    ISiteManagerServices* m_pSiteManager = nullptr;
    // The title, which nearly every page has, lies in the element; the other texts are in
    // RareTexts. One word: up to seven bytes in it, a longer title in a block that copies share.
    ShortText m_sTitle;
    CMetaDataList m_MetaData;
    std::int32_t m_nKind = kElementUnknown;
    // Page flags: 0x1 form, 0x2 frames, 0x4 VBScript, 0x8 JavaScript, 0x10 ActiveX object,
    // 0x20 applet, 0x40 authorisation requested, 0x80 access forbidden.
    std::int32_t m_nFlags = 0;
    std::int32_t m_lLastModified = 0;
    std::int32_t m_lCreated = 0;
    std::int32_t m_nAttributes = 0;
    std::int32_t m_lLength = 0;
    std::int32_t m_nRequestTime = 0;
    std::int32_t m_nReadTime = 0;
    // Every node embeds an element, so the link state (0 to 2) and the marks (0 or 1) take a
    // byte each; the site-map file keeps them as 32-bit numbers.
    std::int8_t m_nLinkState = kLinkNotVerified;
    std::int8_t m_bExternal = 0;
    std::int8_t m_bRobotsExcluded = 0;
    std::int8_t m_bParse = 0;  // parse for links although the kind alone would not ask for it
    // Kept for this session only, not archived: 1 when the file is marked for deployment.
    std::int8_t m_nDeployMark = 0;
    std::uint8_t m_bGlobalRule = 0;  // set by the report engine; not archived

    // The numbers of the element record that are nearly always 0. They lie in the block of
    // rare texts (which a 0 does not make), in an array of their own made for the first that
    // is not. The four spare numbers, in the order the record holds them: archived and
    // copied, used for nothing else.
    static constexpr std::size_t kSpares = 4;
    std::int32_t spare(std::size_t which) const { return rare_number(which); }
    void set_spare(std::size_t which, std::int32_t value) { set_rare_number(which, value); }
    // Non-zero for a link the crawl fetches through its remote procedure.
    std::int32_t remote() const { return rare_number(kRemoteAt); }
    void set_remote(std::int32_t remote) { set_rare_number(kRemoteAt, remote); }
    // Archived and copied; set by the report engine.
    std::int32_t problems() const { return rare_number(kProblemsAt); }
    void set_problems(std::int32_t problems) { set_rare_number(kProblemsAt, problems); }

    // A URL read without schema key (the oldest element records), not yet parsed; empty when
    // none. It lies in the block of rare texts and gives way to the URI on the first address
    // query (fix_uri).
    const CompactText& pending_url() const { return rare_texts().pending_url; }
    void set_pending_url(std::string_view url) { set_rare_text(&RareTexts::pending_url, url); }

    // The texts most elements leave empty. They live in one block that the element makes
    // when the first of them is stored, so that an element without any takes one pointer.
    struct RareTexts {
        CompactText author;
        CompactText generator;
        CompactText background;
        CompactText deploy;
        CompactText group;
        CompactText keywords;
        CompactText date;
        CompactText alt_text;
        CompactText remote_text;  // of a remote directory listing's entry
        CompactText problem;      // set by the report engine
        CompactText problem2;
        CompactText virus_name;  // this session only, not archived
        CompactText pending_url;
        CompactVector<std::int32_t> numbers;  // the spares, remote and problems; empty while all are 0

        bool empty() const;
    };
    // Empty texts while the block is not made.
    const RareTexts& rare_texts() const;
    // Makes the block.
    RareTexts& rare_texts_to_edit();
    // Stores text in field; an empty text makes no block.
    void set_rare_text(CompactText RareTexts::* field, std::string_view text);

private:
    // Where the rare numbers lie in RareTexts::numbers.
    static constexpr std::size_t kRemoteAt = kSpares;
    static constexpr std::size_t kProblemsAt = kSpares + 1;
    static constexpr std::size_t kRareNumbers = kSpares + 2;
    std::int32_t rare_number(std::size_t at) const;
    void set_rare_number(std::size_t at, std::int32_t value);

    // Back to the state of a new element; the site manager stays.
    void reset();
    // Stores kind and external mark; with a valid URI also the state (and the Notes rule
    // for a kind still unknown), else marks the link broken.
    void set_state(std::int32_t kind, std::int32_t external, std::int32_t state);
    // Drops the query of a file URI (keeping its fragment); false when it has none.
    bool drop_query_of_local_file();
    // A file URI that names a folder with an index page names that page (keeping its
    // fragment).
    void use_folder_index_page();
    // Kind of an internal HTTP or file address from its extension and query.
    void apply_internal_extension_rule(const std::string& startFolder, const std::string& localRoot);
    // Kind of an address that no other rule classified (in effect, external HTTP ones).
    void apply_notes_extension_rule();
    void apply_notes_command_rule(const std::string& query, const std::string& path, std::size_t extensionDot);
    // Finds the extension of path, looks it up and sets the kind on a hit. Returns the
    // position of its "." in path, or npos when path has none.
    std::size_t look_up_path_extension(std::string_view path, std::string& extension);
    int lookup_extension(std::string_view extension, int& kind) const;
    void apply_notes_database_path_rule(std::string_view path, std::size_t extensionDot);
    bool is_case_insensitive_scan() const;

    void store(CArchive& ar);
    void load(CArchive& ar);

    std::unique_ptr<RareTexts> m_pRareTexts;
};
