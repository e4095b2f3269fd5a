#pragma once

// The pages a batch's links with a fragment lead into ("page.html#name"). An index page
// links to thousands of places in a few hundred pages: the page part of each such link is
// resolved, and the element of each such page built (its URI parsed, the link classified),
// for the first link into it only. A later link into the same page, written the same way
// up to its fragment, resolves to the first one's absolute page followed by its own
// fragment, and gives what its own element would give from the first one's element and
// its own fragment: the same key, address and kind, its fragment as the anchor's name, the
// element's original text with its fragment in place of the first one's.

#include "Element.h"

#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class CResolvedLinkCache;
class ISiteManagerServices;

class CFragmentTargets {
public:
    // What the links into a page share of its first link's element.
    struct Target {
        const CElement* element = nullptr;  // null: its links build elements of their own
        std::string urlHead;                // the original text up to its fragment
        bool urlHasFragment = false;        // the original text ends with "#" and the fragment
        std::size_t keyHash = 0;            // the symbol-table hash of the element's key
    };
    // A page part met in the links resolved against one base.
    struct Page {
        std::string absolute;  // the absolute text of the page part
        bool partKeptByCleanup = false;  // the page part holds no byte clean-up acts on
        Target target;
        bool added = false;    // the first link's element was offered (add)
        // What add was given, looked at when a second link asks (most pages are linked once).
        const CElement* first = nullptr;
        std::string_view firstFragment;
        bool examined = false;  // target is set from them
    };

    // The elements are made for site, whose agent rules apply to their URIs; links are
    // resolved through links when given (its base set to the one resolve is given).
    explicit CFragmentTargets(const ISiteManagerServices* site, CResolvedLinkCache* links = nullptr);

    // CElement::resolve_link of a raw link of the page base was made for; rawLink must
    // outlive this object (the batch's links do). page is set to the
    // link's page part when the link holds one "#" followed by a name, written as clean-up
    // leaves it and as its absolute text holds it: a later such link with the same page part
    // is resolved from it (resolution carries the fragment over as written); else null.
    std::optional<CElement::ResolvedLink> resolve(const std::string& rawLink, const CElement::LinkBase& base,
                                                  Page*& page);
    // The links that follow are resolved against another base.
    void forget_pages();
    // The target a link with fragment into page shares; null when it builds its own element:
    // no element was added, or the fragment is one that element making may change (a blank
    // or backslash, a capital where the agent rules lower them, a slash that makes it part
    // of a local link's folder).
    const Target* target_for(Page* page, std::string_view fragment) const;
    // Offers the element built for the first link into page, with that link's fragment
    // (both must outlive this object). element serves later links when it kept the fragment
    // as its own, leads into a page of the site and gives the anchor's name to its link;
    // else they build their own.
    static void add(Page& page, std::string_view fragment, const CElement& element);
    // The original text of the element a link with fragment into target would have.
    static std::string url_of(const Target& target, std::string_view fragment);
    // The same as a view: of the end of text when text ends with it (the absolute text of a
    // link ends with its path form, which is the original text of most); else of room, which
    // it is written into.
    static std::string_view url_of(const Target& target, std::string_view fragment, std::string_view text,
                                   std::string& room);
    // The fragment of a link resolve gave a page, as its absolute text ends with it: what
    // follows the raw link's "#"; empty when the absolute text does not end with it.
    static std::string_view fragment_of(const std::string& rawLink, const CElement::ResolvedLink& link);

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
    };
    // By the page part's text in the raw link that met it first.
    using PageMap = std::unordered_map<std::string_view, Page, TextHash>;

    // Whether the site's agent rules keep a fragment's capitals (tried once, on the first
    // fragment with one).
    bool agent_keeps_capitals() const;
    // Whether fragment is one an element keeps as written.
    bool kept_as_written(std::string_view fragment) const;
    // Sets page's target from what add was given.
    void examine(Page& page) const;

    // CElement::resolve_link, through m_links when there is one.
    std::optional<CElement::ResolvedLink> resolve_alone(const std::string& rawLink, const CElement::LinkBase& base);

    const ISiteManagerServices* m_site;
    CResolvedLinkCache* m_links;
    mutable std::optional<bool> m_agentKeepsCapitals;
    // The page parts, one map for each base; the maps of earlier
    // bases stay, for the links resolved against them share their targets.
    std::list<PageMap> m_runs;
};
