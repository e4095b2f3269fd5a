// The archive form of an element. Writers always write the "element6" layout; readers take
// every older layout by its schema key and by the process-wide site-map file version.

#include "Element.h"

#include "HelperSwitches.h"
#include "UriFactory.h"
#include "UrlText.h"
#include "VarloRunTime.h"
#include "framework/Archive.h"
#include "framework/SchemaKeyBlock.h"

#include <array>

namespace {

// Newest first; the key index of keys[i] is 6 - i, and 0 stands for data without a key.
constexpr std::array<std::string_view, 6> kElementKeys = {"element6", "element5", "element4",
                                                          "element3", "element2", "element1"};
constexpr int kNewestKeyIndex = 6;

// Site-map file versions that first hold the items named.
constexpr int kFirstVersionWithForwardSlashes = 3;
constexpr int kFirstVersionWithRobotsMark = 5;
constexpr int kFirstVersionWithPageTexts = 6;

int keyIndexOfSlot(int slot)
{
    return slot < 0 ? 0 : kNewestKeyIndex - slot;
}

// True when the URI is what its original text alone makes: the kept absolute text is that
// text up to its last "#", the fragment what follows its first "#". An original made
// absolute without its fragment does not qualify.
bool givenAsOneText(const CUri& uri)
{
    const std::string_view original = uri.original();
    const std::size_t hash = original.find('#');
    const std::string_view fragment = hash == std::string_view::npos ? std::string_view() : original.substr(hash + 1);
    return original.substr(0, original.rfind('#')) == uri.fullOriginal() && fragment == uri.fragment();
}

// Older layouts keep the element's text when the archive holds an empty one.
template <class Text>
void readText(CArchive& ar, Text& field, bool keepWhenEmpty)
{
    std::string text;
    ar >> text;
    if (!keepWhenEmpty || !text.empty())
        field = std::move(text);
}

}  // namespace

void CElement::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        store(ar);
    else
        load(ar);
}

void CElement::store(CArchive& ar)
{
    // A URL read without key is made into its URI now, so that it is written in full.
    if (!m_pURI && !pending_url().empty())
        fix_uri();

    WriteSchemaKeyBlock(ar, kElementKeys.front(), kSiteModelKeyWidth);
    m_MetaData.Serialize(ar);
    ar << spare(0) << spare(1) << spare(2);
    if (m_pURI) {
        // An element without URI is written with an empty URL text and no URI items; a
        // reader then makes no URI either.
        // The absolute text as given: its fragment begins at the first "#", while the kept
        // absolute text ends at the last one; writing that text and the fragment would grow
        // an address with two "#" on every store and load. An address given as one text is
        // written as that text: the reader keeps an original only when it equals the full
        // text, and the fragment alone loses an empty "#" ("page.htm#").
        std::string full;
        if (givenAsOneText(*m_pURI)) {
            full = m_pURI->original();
        } else {
            full = m_pURI->fullOriginal().substr(0, m_pURI->fullOriginal().find('#'));
            if (!m_pURI->fragment().empty()) {
                full += '#';
                full += m_pURI->fragment();
            }
        }
        const std::uint32_t newState = m_pURI->newCookieState() != 0 ? m_pURI->newCookieState() : m_pURI->cookieState;
        ar << m_pURI->original() << full << std::int32_t{m_pURI->lowerCase ? 1 : 0} << m_pURI->cookieState
           << m_pURI->responseCookieSet() << newState;
    } else {
        ar << std::string();
    }
    const RareTexts& texts = rare_texts();
    ar << m_sTitle << m_nKind << std::int32_t {m_nLinkState} << std::int32_t {m_bExternal} << texts.author << texts.generator << remote();
    ar << texts.background << texts.deploy << texts.group << texts.keywords << texts.date;
    ar << m_nFlags << std::int32_t {m_bRobotsExcluded} << std::int32_t {m_bParse};
    ar << m_lLastModified << m_lCreated << m_nAttributes << m_lLength << m_nRequestTime << m_nReadTime
       << texts.remote_text << spare(3);
    ar << problems() << texts.problem << texts.problem2 << texts.alt_text;
}

void CElement::load(CArchive& ar)
{
    const int key = keyIndexOfSlot(ReadSchemaKeyBlock(ar, kElementKeys, kSiteModelKeyWidth));
    const int version = GetSiteMapFileVersion();
    const bool oldLayout = key <= 2;

    m_MetaData.Serialize(ar);
    for (std::size_t i = 0; i < 3; ++i) {
        std::int32_t number = 0;
        ar >> number;
        set_spare(i, number);
    }

    std::string url;
    ar >> url;
    if (version < kFirstVersionWithForwardSlashes)
        ToForwardSlashes(url);
    // The record names the address: whatever URI the element had gives way to it.
    m_pURI.reset();
    set_pending_url({});
    if (!url.empty()) {
        RuntimeTrace(crHeavyLoop, "DeSerializing Element = %s", url.c_str());
        if (key == 0) {
            set_pending_url(url);
        } else {
            std::string full;
            ar >> full;
            std::int32_t lowerCase = 0;
            if (key >= 2)
                ar >> lowerCase;
            std::uint32_t cookieState = 0;
            std::uint32_t responseCookieSet = 0;
            std::uint32_t newCookieState = 0;
            if (key >= 5)
                ar >> cookieState >> responseCookieSet >> newCookieState;
            m_pURI = createURIObject(url, full, lowerCase != 0, false, 0);
            if (!m_pURI)
                m_pURI = createOtherSchemeURIObject(url, full);
            if (m_pURI && key >= 5)
                m_pURI->setCookieContext(cookieState, responseCookieSet, newCookieState);
        }
    }

    if (oldLayout) {
        std::int32_t ignored = 0;
        ar >> ignored;
    }
    readText(ar, m_sTitle, oldLayout);
    // The record's 32-bit numbers held in a byte.
    const auto readByte = [&](std::int8_t& field) {
        std::int32_t number = 0;
        ar >> number;
        field = static_cast<std::int8_t>(number);
    };
    ar >> m_nKind;
    readByte(m_nLinkState);
    readByte(m_bExternal);
    // A text read goes to the element's block of rare texts, which an empty one does not make.
    const auto readRare = [&](CompactText RareTexts::* field, bool keepWhenEmpty) {
        std::string text;
        ar >> text;
        if (!keepWhenEmpty || !text.empty())
            set_rare_text(field, text);
    };
    readRare(&RareTexts::author, oldLayout);
    readRare(&RareTexts::generator, oldLayout);
    std::int32_t remoteNumber = 0;
    if (key >= 4)
        ar >> remoteNumber;
    set_remote(remoteNumber);
    if (version >= kFirstVersionWithPageTexts) {
        for (CompactText RareTexts::* field : {&RareTexts::background, &RareTexts::deploy, &RareTexts::group,
                                               &RareTexts::keywords, &RareTexts::date})
            readRare(field, oldLayout);
    }
    ar >> m_nFlags;
    if (version >= kFirstVersionWithRobotsMark)
        readByte(m_bRobotsExcluded);
    if (version >= kFirstVersionWithPageTexts) {
        readByte(m_bParse);
        if (key >= 3) {
            ar >> m_lLastModified >> m_lCreated >> m_nAttributes >> m_lLength >> m_nRequestTime >> m_nReadTime;
            readRare(&RareTexts::remote_text, false);
            std::int32_t number = 0;
            ar >> number;
            set_spare(3, number);
        }
        std::int32_t problemNumber = 0;
        ar >> problemNumber;
        set_problems(problemNumber);
        readRare(&RareTexts::problem, false);
        readRare(&RareTexts::problem2, false);
    }
    if (key == kNewestKeyIndex)
        readRare(&RareTexts::alt_text, false);
}
