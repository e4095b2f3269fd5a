/*
 * Builds, copies, queries and empties the element behind one address. The constructors that take a
 * link or a URI first fill m_pURI and then classify it, while set_URL and fix_uri only parse.
 * Address queries that are not const go through fix_uri, which may still have to make the URI from
 * a pending URL, so they can change the element and can return null. Seldom used texts and numbers
 * share one optional block: reads go through rare_texts, which makes nothing, and writes through
 * rare_texts_to_edit. The kind tests at the end depend on m_nKind, some also on the parse mark,
 * the link state or the site manager.
 */
#include "Element.h"

#include "SiteManagerServices.h"
#include "TextMatch.h"
#include "Uri.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cctype>

FW_IMPLEMENT_SERIAL(CElement, CObject, 1)

namespace {

// The sizes are compared first because this form of std::equal reads b as far as a reaches. The
// casts matter too: std::tolower is undefined for a negative char, which a byte above 127 can be.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool isNotesKind(std::int32_t kind)
{
    // Relies on the Notes kinds being numbered without a gap from database to agent; a kind
    // numbered in between counts as Notes everywhere below.
    return kind >= kElementNotesDatabase && kind <= kElementNotesAgent;
}

// A null or empty text leaves the earlier one in place, so these setters cannot be used to clear a
// field.
void storeIfGiven(ShortText& field, const char* text)
{
    if (text != nullptr && *text != '\0')
        field = text;
}

void storeIfGiven(CElement& element, CompactText CElement::RareTexts::* field, const char* text)
{
    if (text != nullptr && *text != '\0')
        element.set_rare_text(field, text);
}

}  // namespace

CElement::CElement() = default;

CElement::CElement(ISiteManagerServices* siteManager) : m_pSiteManager(siteManager) {}

CElement::CElement(const char* rawLink, const char* parent, ISiteManagerServices* siteManager, std::uint32_t cookieState)
    : m_pSiteManager(siteManager)
{
    parse(rawLink, parent, cookieState);
    classify();
}

CElement::CElement(const CUri& uri, ISiteManagerServices* siteManager) : m_pSiteManager(siteManager)
{
    // The element owns a clone, so the caller's URI stays the caller's.
    m_pURI = uri.clone();
    classify();
}

CElement::CElement(const ResolvedLink& link, ISiteManagerServices* siteManager, std::uint32_t cookieState)
    : m_pSiteManager(siteManager)
{
    make_uri(link, cookieState);
    classify();
}

CElement::CElement(const CElement& other) : CObject(other)
{
    *this = other;
}

// Empties the target first, then copies member by member, so a new member must be added here and
// in reset. m_bGlobalRule is left at the 0 that reset gave it. The copy constructor uses this too,
// and as its site manager is still null it takes the source's.
CElement& CElement::operator=(const CElement& other)
{
    // Without this test reset would empty the source before it is read.
    if (this == &other)
        return *this;
    reset();
    if (m_pSiteManager == nullptr)
        m_pSiteManager = other.m_pSiteManager;
    m_nKind = other.m_nKind;
    m_nLinkState = other.m_nLinkState;
    m_bExternal = other.m_bExternal;
    m_bRobotsExcluded = other.m_bRobotsExcluded;
    m_bParse = other.m_bParse;
    if (other.m_pURI)
        m_pURI = other.m_pURI->clone();
    m_sTitle = other.m_sTitle;
    m_nFlags = other.m_nFlags;
    m_MetaData = other.m_MetaData;
    m_lLastModified = other.m_lLastModified;
    m_lCreated = other.m_lCreated;
    m_nAttributes = other.m_nAttributes;
    m_lLength = other.m_lLength;
    m_nRequestTime = other.m_nRequestTime;
    m_nReadTime = other.m_nReadTime;
    m_nDeployMark = other.m_nDeployMark;
    // The block is copied whole and then loses the two texts that are not passed on. If nothing
    // else was in it, the copy gets no block. A pending URL is therefore not carried over: run
    // fix_uri on the source first when the copy needs the address.
    if (other.m_pRareTexts) {
        auto texts = std::make_unique<RareTexts>(*other.m_pRareTexts);
        texts->alt_text.clear();
        texts->pending_url.clear();
        if (!texts->empty())
            m_pRareTexts = std::move(texts);
    }
    return *this;
}

CElement::~CElement() = default;

void CElement::reset()
{
    ISiteManagerServices* const siteManager = m_pSiteManager;
    m_pURI.reset();
    // The pending URL, the spares, remote and problems go with the texts, as they lie in the same
    // block.
    m_pRareTexts.reset();
    m_MetaData.RemoveAll();
    m_nDeployMark = 0;
    m_nKind = kElementUnknown;
    m_nLinkState = kLinkNotVerified;
    m_bExternal = m_bRobotsExcluded = m_bParse = 0;
    m_sTitle.clear();
    m_nFlags = 0;
    m_lLastModified = m_lCreated = m_nAttributes = m_lLength = m_nRequestTime = m_nReadTime = 0;
    m_bGlobalRule = 0;
    m_pSiteManager = siteManager;
}

// Address.

void CElement::set_URL(const char* text)
{
    // The present URI stays as it was when the text is refused.
    if (text == nullptr || *text == '\0') {
        RuntimeError("CElement::set_URL(): Empty URL passed in!!");
        return;
    }
    parse(text, nullptr, 0);
}

void CElement::fix_uri()
{
    if (m_pURI)
        return;
    if (!pending_url().empty()) {
        // The text is copied out because the next line empties the field it comes from. Clearing
        // before parsing also means that a URL which yields no URI is tried once; later calls end
        // in the warning.
        const std::string pending = pending_url().str();
        set_pending_url({});
        parse(pending.c_str(), nullptr, 0);
    } else {
        RuntimeWarning(kGROUP_ALL, "CElement::fix_uri(), failed to fix URI, no temp or existing URI");
    }
}

const char* CElement::URL_of()
{
    fix_uri();
    if (!m_pURI) {
        RuntimeError("CElement::URL_of(): CElement with no URI object!");
        return nullptr;
    }
    return m_pURI->originalCText();
}

void CElement::URL_of(std::string& text)
{
    const char* url = URL_of();
    // A std::string must not be assigned a null pointer, hence the replacement.
    text = url != nullptr ? url : "";
}

const char* CElement::key()
{
    fix_uri();
    if (!m_pURI) {
        RuntimeError("CElement::key(): CElement with no URI object!");
        return nullptr;
    }
    return m_pURI->normalized().c_str();
}

// Being const, this does not call fix_uri: an element whose URL is still pending gives "".
std::string CElement::path_text_of() const
{
    return m_pURI ? m_pURI->fullOriginal() : std::string();
}

// Cuts the start folder off by its length alone, without comparing the texts, so the result has
// meaning for addresses below that folder. With start folder "C:\site\" (8 characters) cut becomes
// 7, and "C:\site\a\b.htm" gives "/a/b.htm".
std::string CElement::relative_path_of() const
{
    std::size_t cut = 0;
    if (m_pSiteManager != nullptr) {
        if (const CUri* startFolder = m_pSiteManager->start_folder_uri()) {
            const std::string& folder = startFolder->fullOriginal();
            cut = folder.size();
            // The folder's closing slash is left in the result, so that it begins with a slash
            // whether or not the folder text ends in one.
            if (cut > 0 && (folder.back() == '/' || folder.back() == '\\'))
                --cut;
        }
    }
    const std::string full = path_text_of();
    // substr throws when it starts beyond the end; the limit turns an address shorter than the
    // folder into an empty text, which becomes "/<default>" below.
    std::string relative = full.substr(std::min(cut, full.size()));
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (relative.empty() || relative == "/")
        relative = "/<default>";
    return relative;
}

bool CElement::same_URI_as(CElement& other)
{
    fix_uri();
    other.fix_uri();
    // Two elements without a URI do not count as the same.
    return m_pURI && other.m_pURI && m_pURI->equals(*other.m_pURI, 0);
}

// Kind, state and texts.

int CElement::lookup_extension(std::string_view extension, int& kind) const
{
    // Without a site manager the answer is 0, a miss, and kind is not touched.
    return m_pSiteManager != nullptr ? m_pSiteManager->ExtensionTable_Lookup(extension, kind) : 0;
}

void CElement::set_kind_from_extension(std::string_view extension)
{
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    int kind = kElementUnknown;
    // A miss sets the kind back to unknown, whatever the lookup may have left in the variable. An
    // empty extension is not looked up at all.
    if (!lower.empty() && lookup_extension(lower, kind) == 0)
        kind = kElementUnknown;
    m_nKind = kind;
    mark_asp_for_parsing(lower);
}

void CElement::mark_asp_for_parsing(std::string_view extension)
{
    // The mark is set here but not taken away for other extensions. is_parseable reads it for
    // query and Notes kinds.
    if (equalsNoCase(extension, "asp") && m_pSiteManager != nullptr && !m_pSiteManager->local_root_of().empty())
        m_bParse = 1;
}

void CElement::set_title(const char* text) { storeIfGiven(m_sTitle, text); }
void CElement::set_author(const char* text) { storeIfGiven(*this, &RareTexts::author, text); }
void CElement::set_generator(const char* text) { storeIfGiven(*this, &RareTexts::generator, text); }
void CElement::set_background(const char* text) { storeIfGiven(*this, &RareTexts::background, text); }
void CElement::set_deploy(const char* text) { storeIfGiven(*this, &RareTexts::deploy, text); }
void CElement::set_group(const char* text) { storeIfGiven(*this, &RareTexts::group, text); }
void CElement::set_keywords(const char* text) { storeIfGiven(*this, &RareTexts::keywords, text); }
void CElement::set_date(const char* text) { storeIfGiven(*this, &RareTexts::date, text); }

// operator= drops a copied block for which this returns true, so a field added to RareTexts must
// be tested here as well, or copies can lose it. Numbers that are all 0 count as empty.
bool CElement::RareTexts::empty() const
{
    return author.empty() && generator.empty() && background.empty() && deploy.empty() && group.empty() &&
           keywords.empty() && date.empty() && alt_text.empty() && remote_text.empty() && problem.empty() &&
           problem2.empty() && virus_name.empty() && pending_url.empty() &&
           std::all_of(numbers.begin(), numbers.end(), [](std::int32_t number) { return number == 0; });
}

std::int32_t CElement::rare_number(std::size_t at) const
{
    const CompactVector<std::int32_t>& numbers = rare_texts().numbers;
    // The array has either no entries or all kRareNumbers of them, so one test for emptiness makes
    // every valid index usable.
    return numbers.empty() ? 0 : numbers[at];
}

void CElement::set_rare_number(std::size_t at, std::int32_t value)
{
    // A missing number already reads as 0, so storing 0 need not make the block or the array.
    if (value == 0 && (!m_pRareTexts || m_pRareTexts->numbers.empty()))
        return;
    CompactVector<std::int32_t>& numbers = rare_texts_to_edit().numbers;
    if (numbers.empty()) {
        // All six entries are made at once. On a new element set_problems(3) makes the block,
        // appends six zeros and writes entry 5, after the four spares (0 to 3) and remote (4).
        const std::array<std::int32_t, kRareNumbers> zeros {};
        numbers.insert(numbers.end(), zeros.begin(), zeros.end());
    }
    numbers[at] = value;
}

const CElement::RareTexts& CElement::rare_texts() const
{
    // One empty block serves all elements without their own, so reading allocates nothing per
    // element.
    static const RareTexts none;
    return m_pRareTexts ? *m_pRareTexts : none;
}

// The reference holds until the element is reset or assigned to, as both drop the block.
CElement::RareTexts& CElement::rare_texts_to_edit()
{
    if (!m_pRareTexts)
        m_pRareTexts = std::make_unique<RareTexts>();
    return *m_pRareTexts;
}

// An empty text clears the field but leaves an existing block in place.
void CElement::set_rare_text(CompactText RareTexts::* field, std::string_view text)
{
    if (!text.empty())
        rare_texts_to_edit().*field = text;
    else if (m_pRareTexts)
        (m_pRareTexts.get()->*field).clear();
}

// The URI, kind, document attributes, rare numbers and the remaining rare texts survive. A new
// text that is taken from the page on each scan belongs in this list.
void CElement::reset_scan_state()
{
    m_sTitle.clear();
    if (m_pRareTexts) {
        for (CompactText* text : {&m_pRareTexts->author, &m_pRareTexts->generator, &m_pRareTexts->background,
                                  &m_pRareTexts->deploy, &m_pRareTexts->group, &m_pRareTexts->keywords,
                                  &m_pRareTexts->date})
            text->clear();
    }
    m_nLinkState = kLinkNotVerified;
    m_nFlags = 0;
    m_MetaData.RemoveAll();
}

void CElement::set_document_attributes(std::int32_t lastModified, std::int32_t length, std::int32_t requestTime,
                                       std::int32_t readTime)
{
    m_lLastModified = lastModified;
    m_lLength = length;
    m_nRequestTime = requestTime;
    m_nReadTime = readTime;
}

// The request and read times keep their values; set_remote_attributes fills them in itself.
void CElement::set_document_attributes2(std::int32_t attributes, std::int32_t created, std::int32_t lastModified,
                                        std::int32_t length)
{
    m_nAttributes = attributes;
    m_lCreated = created;
    m_lLastModified = lastModified;
    m_lLength = length;
}

void CElement::set_remote_attributes(std::int32_t attributes, std::int32_t created, std::int32_t lastModified,
                                     std::int32_t length, std::int32_t requestTime, std::int32_t readTime,
                                     const std::string& remoteText)
{
    set_document_attributes2(attributes, created, lastModified, length);
    m_nRequestTime = requestTime;
    m_nReadTime = readTime;
    // Unlike the title and author setters, this clears the earlier text when remoteText is empty.
    set_rare_text(&RareTexts::remote_text, remoteText);
}

// META tags.

void CElement::add_meta(const char* name, const char* content)
{
    const std::string_view tag = name != nullptr ? name : "";
    // An author or generator tag does not enter the list, even when its content is empty and
    // nothing is stored.
    if (equalsNoCase(tag, "author")) {
        set_author(content);
    } else if (equalsNoCase(tag, "generator")) {
        set_generator(content);
    } else {
        m_MetaData.AddHead(tag, content != nullptr ? content : "");
        if (equalsNoCase(tag, "tessarine bookmark"))
            m_nKind = kElementBookmark;
    }
}

std::string CElement::meta_name_at(CMetaDataList::Position& position) const
{
    // GetNext moves the position on, so reading both name and content of one datum takes a
    // separate copy of the position for each call.
    return position ? std::string(m_MetaData.GetNext(position).name) : std::string();
}

std::string CElement::meta_content_at(CMetaDataList::Position& position) const
{
    return position ? std::string(m_MetaData.GetNext(position).content) : std::string();
}

void CElement::next_meta_position(CMetaDataList::Position& position) const
{
    if (position)
        m_MetaData.GetNext(position);
}

// Groups of kinds.

bool CElement::is_page_kind() const
{
    return m_nKind == kElementHtml || m_nKind == kElementQuery || m_nKind == kElementBookmark || m_nKind == 27 ||
           isNotesKind(m_nKind);
}

bool CElement::is_image_kind() const
{
    return m_nKind == kElementGif || m_nKind == kElementJpeg || m_nKind == kElementBitmap || m_nKind == kElementPng;
}

bool CElement::is_notes_kind() const
{
    return isNotesKind(m_nKind);
}

bool CElement::is_query_kind() const
{
    return m_nKind == kElementQuery;
}

bool CElement::is_not_fetched_kind() const
{
    switch (m_nKind) {
    case kElementMailto:
    case kElementGopher:
    case kElementOtherScheme:
    case kElementNews:
    case kElementTelnet:
    case kElementFrontPageLink:
        return true;
    default:
        return false;
    }
}

bool CElement::is_parseable(bool force) const
{
    if (m_nKind == kElementHtml || m_nKind == kElementBookmark || m_nKind == 26)
        return true;
    // For these kinds either the caller's force or the m_bParse mark is needed; force has no
    // effect on any other kind.
    if (m_nKind == kElementQuery || isNotesKind(m_nKind))
        return force || m_bParse == 1;
    return false;
}

bool CElement::has_viewable_source() const
{
    if (m_bExternal != 0 || m_nLinkState == kLinkBroken)
        return false;
    switch (m_nKind) {
    case kElementHtml:
    case kElementText:
    case kElementBookmark:
    case 26:
    case kElementScript:
    case kElementStyleSheet:
    case kElementQuery:
        return true;
    // An image map's source can be shown unless the site text begins with "http" in any case,
    // which covers "https" too. Without a site manager the text is empty and the answer is true.
    case kElementImageMap: {
        const std::string site = m_pSiteManager != nullptr ? m_pSiteManager->site_string_of() : std::string();
        return !UTL::StartsWithNoCase(site, "http");
    }
    default:
        return isNotesKind(m_nKind);
    }
}
