// Notes (Domino) addresses: the kind a command in the query gives, the reduction of a
// command's address to one object, and the suffixes that fetch a whole view.

#include "Element.h"

#include "SiteManagerServices.h"
#include "TextMatch.h"
#include "UriFactory.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace {

// Compares the tail of text with suffix, ignoring ASCII case. The size test has to come first:
// with a suffix longer than text, the subtraction from text.end() would step in front of the
// string.
bool endsWithNoCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// The format value of a query that begins "OpenElement&FieldElemFormat=".
constexpr std::size_t kElementFormatOffset = 28;

}  // namespace

// Sets the kind from the first command that query begins with, so the order of the tests matters:
// the bare "Open" and the catch-all "Open" and "Read" branches must stay below the longer commands
// they would otherwise swallow. A command without a kind of its own leaves the one found from the
// extension. Both texts must be copies, not views into the URI, because a reduction replaces
// m_pURI.
void CElement::apply_notes_command_rule(const std::string& query, const std::string& path, std::size_t extensionDot)
{
    // Without a site manager no bit is set, so kinds are still assigned but no address is reduced.
    const int lotusFlags = m_pSiteManager != nullptr ? m_pSiteManager->lotus_flags() : 0;
    const auto begins = [&query](std::string_view prefix) { return UTL::StartsWithNoCase(query, prefix); };
    // Reduces the address to the command when the scan treats that command as one object;
    // with loginTest a command followed by "&login" keeps its parameters.
    const auto reduce = [&](int bit, std::string_view command, bool loginTest) {
        if ((lotusFlags & bit) == 0)
            return;
        // The substr relies on the caller having matched command at the start of query; a shorter
        // query would make it throw. "OpenForm&login" keeps its parameters, "OpenForm&Seq=1" loses
        // them.
        if (loginTest && UTL::StartsWithNoCase(std::string_view(query).substr(command.size()), "&login"))
            return;
        TreatNotesObjectSame(m_pURI.get(), command);
    };

    if (begins("OpenView")) {
        m_nKind = kElementNotesView;
        reduce(kLotusOpenView, "OpenView", false);
    } else if (begins("OpenDocument")) {
        m_nKind = kElementNotesDocument;
        reduce(kLotusOpenDocument, "OpenDocument", false);
    } else if (begins("OpenHelp") || begins("OpenAbout")) {
        m_nKind = kElementNotesDocument;
    } else if (begins("OpenDatabase")) {
        m_nKind = kElementNotesDatabase;
        reduce(kLotusOpenDatabase, "OpenDatabase", true);
    } else if (begins("OpenForm")) {
        m_nKind = kElementNotesForm;
        reduce(kLotusOpenForm, "OpenForm", true);
    } else if (begins("OpenNavigator")) {
        m_nKind = kElementNotesNavigator;
        reduce(kLotusOpenNavigator, "OpenNavigator", true);
    } else if (begins("OpenAgent")) {
        m_nKind = kElementNotesAgent;
    } else if (begins("OpenElement&FieldElem")) {
        // The branch tests a shorter prefix than the offset covers, so the length is checked
        // before cutting. "OpenElement&FieldElemFormat=GIF" gives "gif", which the extension
        // lookup turns into the GIF kind; an unknown or empty format leaves the kind alone.
        std::string format = query.size() > kElementFormatOffset ? query.substr(kElementFormatOffset) : std::string();
        std::transform(format.begin(), format.end(), format.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        int kind = kElementUnknown;
        if (lookup_extension(format, kind) != 0)
            m_nKind = kind;
    } else if (query.size() == 4 && begins("Open")) {
        // A bare "Open": the segments after the database name decide.
        const std::size_t first = extensionDot == std::string::npos ? std::string::npos : path.find('/', extensionDot);
        // With "/db.nsf/view" the dot is at 3 and first is 7; no further slash follows, so it is a
        // view. "/db.nsf/view/doc" has another slash and is a document. A path that ends at the
        // database name keeps its kind.
        if (first != std::string::npos) {
            const std::string_view rest = std::string_view(path).substr(first + 1);
            if (UTL::StartsWithNoCase(rest, "$about") || UTL::StartsWithNoCase(rest, "$help"))
                m_nKind = kElementNotesDocument;
            else if (UTL::StartsWithNoCase(rest, "$$search"))
                m_nKind = kElementNotesForm;
            else
                m_nKind = path.find('/', first + 1) != std::string::npos ? kElementNotesDocument : kElementNotesView;
        }
    } else if (begins("Open")) {
        // Another command: the kind stays.
    } else if (begins("ReadForm")) {
        m_nKind = kElementNotesForm;
        reduce(kLotusReadForm, "ReadForm", true);
    } else if (begins("Read")) {
        // Another command: the kind stays.
    } else if (begins("CreateDocument")) {
        m_nKind = kElementNotesDocument;
        reduce(kLotusCreateDocument, "CreateDocument", true);
    } else if (begins("SaveDocument")) {
        m_nKind = kElementNotesDocument;
        reduce(kLotusSaveDocument, "SaveDocument", true);
    } else if (begins("EditDocument")) {
        m_nKind = kElementNotesDocument;
        reduce(kLotusEditDocument, "EditDocument", true);
    } else if (begins("Search")) {
        m_nKind = kElementNotesSearch;
    } else if (begins("Navigate")) {
        m_nKind = kElementNotesDocument;
    } else if (begins("ShowForm")) {
        m_nKind = kElementNotesForm;
    }
}

// Cuts the address after its first "?" and puts the bare command there, so
// "db.nsf/v?openview&start=30" and "db.nsf/v?OpenView&start=60" both become "db.nsf/v?OpenView".
// An address without "?" stays as it is.
void CElement::TreatNotesObjectSame(const CUri* uri, std::string_view command)
{
    if (uri == nullptr || command.empty()) {
        RuntimeTrace(crGeneral3, "CElement::TreatNotesObjectSame() - Invalid Parameter.");
        return;
    }
    try {
        // A copy is needed: uri is normally the object m_pURI owns, and the assignment below
        // destroys it.
        std::string text = uri->fullOriginal();
        const std::size_t mark = text.find('?');
        if (mark == std::string::npos)
            return;
        text.resize(mark + 1);
        text += command;
        // m_pURI is replaced only once the new URI exists, so a null result or an exception leaves
        // the element with its former address.
        if (std::unique_ptr<CUri> reduced = createURIObject(text, {}, false, false, 0))
            m_pURI = std::move(reduced);
    } catch (const std::exception&) {
        RuntimeError("CElement::TreatNotesObjectSame() - Uri creation failure.");
    }
}

// Extends url only when the switch bit for its kind is set and url ends in the bare command, the
// form a reduction leaves. With kLotusOpenView set, a view's "v?OpenView" gains
// "&start=1&count=10000000&expandview", while "v?OpenView&start=30" is left alone.
void CElement::append_notes_view_suffix(std::int32_t kind, std::string& url, std::int32_t lotusFlags)
{
    struct Suffix {
        std::int32_t kind;
        std::int32_t bit;
        const char* command;
        const char* appended;
    };
    static constexpr Suffix kSuffixes[] = {
        {kElementNotesDatabase, kLotusOpenDatabase, "opendatabase", "&start=1&count=10000000&expandall"},
        {kElementNotesDocument, kLotusOpenDocument, "opendocument", "&expandsection=0"},
        {kElementNotesView, kLotusOpenView, "openview", "&start=1&count=10000000&expandview"},
        {kElementNotesForm, kLotusReadForm, "readform", "&expandsection=0"},
        {kElementNotesNavigator, kLotusOpenNavigator, "opennavigator", "&start=1&count=10000000&expandview"},
    };
    // Image maps get their suffix whatever the flags or the end of url.
    if (kind == kElementImageMap) {
        url += "?1,1";
        return;
    }
    for (const Suffix& suffix : kSuffixes) {
        if (suffix.kind == kind) {
            if ((lotusFlags & suffix.bit) != 0 && endsWithNoCase(url, suffix.command))
                url += suffix.appended;
            // Each kind has one row, so the search ends here even when nothing was appended.
            return;
        }
    }
}
