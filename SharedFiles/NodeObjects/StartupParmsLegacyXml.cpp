// The older XML key set of the scan parameters, read and written by the record itself: the
// report generator's dumps and the monitor's event records use it. Passwords are written in
// the encrypted parameter form and read in that form or in clear.

#include "StartupParms.h"

#include "ParameterPassword.h"
#include "VarloRunTime.h"
#include "XTag.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

using P = CStartupParms;

// Parent of the elements in the field table. The reader looks fields up by their own names and
// does not ask for this one.
constexpr const char* kRoot = "startup_parameters";
// Written into the version element. The reader traces whatever it finds there and accepts or
// rejects nothing by it.
constexpr const char* kVersionText = "Varlo Software Inc. Startup Parameters Version 1";
// Shown in traces in place of a password.
constexpr const char* kHiddenPassword = "(hidden)";

// Selects how writeField and readField treat a table row. Int and Long are written alike and
// differ in reading, where Long goes through a long first. SessionIds and PageRules stand for
// lists that the record keeps packed in one string.
enum class Kind { Version, Int, Long, Text, Password, List, Realms, Aliases, SessionIds, PageRules };

// One row of the table. The kind decides which member pointer must be set: number for Int and
// Long, text for Text and Password, list for List. The other kinds leave all three null, and their
// cases name the record's members directly. Following a null member pointer is undefined, so kind
// and pointer must agree.
struct Field {
    const char* name;
    Kind kind;
    int P::*number = nullptr;
    std::string P::*text = nullptr;
    std::vector<std::string> P::*list = nullptr;
    const char* childName = nullptr;  // the entry element of a list
};

// These helpers fill Field by position, which is why textField passes a null number and listField
// two nulls. Reordering the members of Field means changing the helpers and the braced rows of the
// table too.
Field intField(const char* name, int P::*member) { return {name, Kind::Int, member}; }
Field textField(const char* name, std::string P::*member) { return {name, Kind::Text, nullptr, member}; }
Field listField(const char* name, std::vector<std::string> P::*member, const char* child)
{
    return {name, Kind::List, nullptr, nullptr, member, child};
}

// The elements under the root, in document order.
const std::vector<Field>& legacyFields()
{
    // Built once, on the first call, and unchanged afterwards. readOrder hands out pointers into
    // it, which stay valid because the vector is static and const.
    static const std::vector<Field> fields{
        {"startup_parameters_version", Kind::Version},
        intField("home_page_type", &P::m_nHomePageType),
        textField("start_URI", &P::m_sStartURI),
        textField("internet_site_root", &P::m_sInternetRoot),
        intField("agent", &P::m_nAgent),
        intField("case_sensitive", &P::m_bCaseSensitive),
        intField("slash_sensitive", &P::m_bSlashSensitive),
        intField("smart_rescan", &P::m_bSmartRescan),
        intField("level_limit", &P::m_nLevelLimit),
        intField("display_broken_internal", &P::m_bDisplayBrokenInternal),
        intField("display_broken_external", &P::m_bDisplayBrokenExternal),
        intField("display_pages_with_broken", &P::m_bDisplayPagesWithBroken),
        intField("display_orphans", &P::m_bDisplayOrphans),
        intField("display_viruses", &P::m_bDisplayViruses),
        intField("display_moved_pages", &P::m_bDisplayMovedPages),
        intField("display_slow_pages", &P::m_bDisplaySlowPages),
        intField("display_assertions", &P::m_bDisplayAssertions),
        textField("proxy_address", &P::m_sProxyAddress),
        textField("proxy_exceptions", &P::m_sProxyExceptions),
        textField("proxy_username", &P::m_sProxyUserName),
        {"proxy_password", Kind::Password, nullptr, &P::m_sProxyPassword},
        {"task_id", Kind::Long, &P::m_nTaskId},
        intField("num_scanning_threads", &P::m_nThreads),
        listField("exclude_paths", &P::m_saExcludePaths, "path"),
        listField("server_names", &P::m_saServerNames, "path"),
        listField("HTML_extensions", &P::m_saHtmlExtensions, "ext"),
        {"realms", Kind::Realms},
        {"aliases", Kind::Aliases},
        intField("check_external_links", &P::m_bCheckExternalLinks),
        intField("url_mining", &P::m_bUrlMining),
        intField("read_image_data", &P::m_bReadImageData),
        intField("scan_for_viruses", &P::m_bScanForViruses),
        intField("parse_orphans", &P::m_bParseOrphans),
        intField("parse_word_docs", &P::m_bParseWordDocs),
        intField("ignore_action_tag", &P::m_bIgnoreActionTag),
        intField("slow_threshold", &P::m_nSlowThreshold),
        intField("problems_per_page", &P::m_nProblemsPerPage),
        intField("honor_robots", &P::m_bHonorRobots),
        intField("num_links_save_map", &P::m_nRecoveryFrequency),
        {"session_id", Kind::SessionIds},
        {"page_rules", Kind::PageRules},
        textField("crash_file", &P::m_sRecoveryFile),
        intField("generate_html_report", &P::m_bGenerateHtmlReport),
        textField("html_report_location", &P::m_sHtmlReportLocation),
        intField("save_site_map", &P::m_bSaveSiteMap),
        textField("site_map", &P::m_sSiteMapFile),
    };
    return fields;
}

// The reader takes the elements in document order, except that the page rules come before
// the recovery frequency and the session identifiers after the recovery file.
std::vector<const Field*> readOrder()
{
    // Must stay a reference: with a copy, the returned pointers would dangle as soon as the
    // function ends.
    const std::vector<Field>& fields = legacyFields();
    std::vector<const Field*> order;
    for (const Field& field : fields)
        order.push_back(&field);
    // Searches afresh on each call, because erase and insert invalidate iterators into the vector.
    // A name that is absent gives end(), which is dereferenced below, so the four names used here
    // must stay in the table.
    const auto at = [&](std::string_view name) {
        for (auto it = order.begin(); it != order.end(); ++it)
            if ((*it)->name == name)
                return it;
        return order.end();
    };
    // The row pointer is saved before its slot is erased, so that it can be inserted again further
    // down.
    const Field* sessionIds = *at("session_id");
    order.erase(at("session_id"));
    const Field* pageRules = *at("page_rules");
    order.erase(at("page_rules"));
    // The table has num_links_save_map, session_id, page_rules, crash_file; after both inserts the
    // order is page_rules, num_links_save_map, crash_file, session_id.
    order.insert(at("num_links_save_map"), pageRules);
    order.insert(std::next(at("crash_file")), sessionIds);
    return order;
}

// A packed text's entries (each ended by "||"; a rest without it is dropped), each cut
// into three fields at its first and second "|".
std::vector<std::array<std::string, 3>> unpack(const std::string& packed)
{
    // For example, "a|b|c||d|e|f||" gives the entries {a, b, c} and {d, e, f}, while "a|b|c||d"
    // gives just the first.
    std::vector<std::array<std::string, 3>> entries;
    std::size_t start = 0;
    for (std::size_t end = packed.find("||"); end != std::string::npos; end = packed.find("||", start)) {
        // A view into the packed text, without a copy; the fields below are copied out of it
        // before the entry is stored.
        const std::string_view entry(packed.data() + start, end - start);
        std::array<std::string, 3> fields;
        const std::size_t first = entry.find('|');
        fields[0] = std::string(entry.substr(0, first));
        // An entry without any bar goes whole into the first field and leaves the other two empty;
        // "a|b" leaves the third empty.
        if (first != std::string_view::npos) {
            const std::size_t second = entry.find('|', first + 1);
            // For "a|b|c" the bars are at 1 and 3, so the length is 3 - 1 - 1 = 1 and the field is
            // "b". Without a second bar the rest of the entry is taken.
            fields[1] = std::string(entry.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                                           : second - first - 1));
            // Later bars are not cut points: "a|b|c|d" gives "c|d" as the third field.
            if (second != std::string_view::npos)
                fields[2] = std::string(entry.substr(second + 1));
        }
        entries.push_back(std::move(fields));
        start = end + 2;
    }
    return entries;
}

// Appends one entry and keeps what is already there, so the caller clears the text before the
// first one. The closing "||" is what makes unpack count the entry.
void pack(std::string& packed, const std::string& a, const std::string& b, const std::string& c)
{
    packed += a;
    packed += '|';
    packed += b;
    packed += '|';
    packed += c;
    packed += "||";
}

// Reads the children of an entry element whose names are listed into the working values,
// which keep what the previous entry gave for children an entry lacks.
template <std::size_t N>
void readEntry(const CXTagNode& entry, const std::array<const char*, N>& names, std::array<std::string, N>& values)
{
    // Children may come in any order, and names that are not listed are skipped. Where a name
    // occurs twice in one entry, the later text wins.
    for (const CXTagNode* child = entry.getFirstChild(); child; child = child->getNextSibling())
        for (std::size_t i = 0; i < N; ++i)
            if (child->getName() == names[i])
                values[i] = child->getText();
}

// Adds the record's fields to a tree in table order. Parents are given by name and not by node, so
// a container or entry element is added before the children that name it.
class LegacyWriter {
public:
    LegacyWriter(const CStartupParms& parms, CXTag& tree) : m_p(parms), m_tree(tree) {}

    // The root goes in first, because the fields name it as their parent.
    void write(const std::string& parentName)
    {
        m_tree.insertElementAt(kRoot, "", parentName, true);
        for (const Field& field : legacyFields())
            writeField(field);
    }

private:
    void add(const char* name, const std::string& text, const char* parent = kRoot)
    {
        m_tree.insertElementAt(name, text, parent, true);
    }

    // The switch has no default: a new Kind needs a case here and in LegacyReader::readField.
    void writeField(const Field& field)
    {
        switch (field.kind) {
        case Kind::Version: add(field.name, kVersionText); break;
        case Kind::Int:
        case Kind::Long: add(field.name, std::to_string(m_p.*field.number)); break;
        case Kind::Text: add(field.name, m_p.*field.text); break;
        case Kind::Password: add(field.name, encrypted(field.name, m_p.*field.text)); break;
        case Kind::List:
            // The container is written even for an empty list. The reader clears its member when
            // it finds the container and leaves the member alone when it does not, so an empty
            // list can be told from an absent one.
            add(field.name, "");
            for (const std::string& entry : m_p.*field.list)
                add(field.childName, entry, field.name);
            break;
        case Kind::Realms:
            add(field.name, "");
            for (const CRealm& realm : m_p.m_realms) {
                add("realm_entry", "", field.name);
                // The reader asks for the same literal names in readRealms; a name changed on one
                // side alone would no longer be found on the other.
                add("real_name", realm.m_sRealm, "realm_entry");
                add("user_name", realm.m_sUserName, "realm_entry");
                add("password", encrypted("realm_entry/password", realm.m_sPassword), "realm_entry");
            }
            break;
        case Kind::Aliases:
            add(field.name, "");
            for (const CAlias& alias : m_p.m_aliases) {
                add("alias_entry", "", field.name);
                add("reference", alias.m_sReference, "alias_entry");
                add("alias", alias.m_sAlias, "alias_entry");
            }
            break;
        case Kind::SessionIds:
            add(field.name, "");
            // The packed order is name, delimiter, scope, while the elements are written scope
            // first. That does no harm to reading, since readEntry matches children by name.
            for (const auto& [name, delimiter, scope] : unpack(m_p.m_sSessionIds)) {
                add("session_id_entry", "", field.name);
                add("session_id_scope", scope, "session_id_entry");
                add("session_id_delimiter", delimiter, "session_id_entry");
                add("session_id_name", name, "session_id_entry");
            }
            break;
        case Kind::PageRules:
            add(field.name, "");
            // The packed text "a|b|c||" becomes one rule with apply_to "a", type "b" and value
            // "c".
            for (const auto& [applyTo, type, value] : unpack(m_p.m_sRules)) {
                add("rule", "", field.name);
                add("apply_to", applyTo, "rule");
                add("type", type, "rule");
                add("value", value, "rule");
            }
            break;
        }
    }

    // The encrypted form; a password that cannot be encrypted is left out, never written
    // in clear.
    static std::string encrypted(const char* name, const std::string& password)
    {
        // The name serves the error message alone. The caller adds the element whether or not the
        // encryption succeeded.
        std::string text;
        if (!EncryptParameterPassword(password, text))
            RuntimeError("The password of \"%s\" could not be encrypted; it is left out of the scan parameters", name);
        return text;
    }

    // Both are references, so the record and the tree must outlive the writer; WriteToXTag uses it
    // as a temporary within one statement.
    const CStartupParms& m_p;
    CXTag& m_tree;
};

// Fills a record from a tree by looking up each field's element by name. It sets no defaults
// first, so for lists, realms, aliases, packed texts and passwords a missing element leaves the
// former value in place.
class LegacyReader {
public:
    LegacyReader(CStartupParms& parms, CXTag& tree) : m_p(parms), m_tree(tree) {}

    void read()
    {
        for (const Field* field : readOrder())
            readField(*field);
    }

private:
    void readField(const Field& field)
    {
        switch (field.kind) {
        case Kind::Version: {
            // Read for the trace alone; no later step depends on the version.
            std::string version;
            const bool found = m_tree.getTagText(field.name, version);
            RuntimeTrace(crSerialization, "%d = getStringValue(%s, %s)", found, field.name, version.c_str());
            break;
        }
        case Kind::Int: {
            // The member itself is passed to the lookup, so the trace below shows what it holds
            // after the call.
            const bool found = m_tree.getTagInt(field.name, m_p.*field.number);
            RuntimeTrace(crSerialization, "%d = getIntValue(%s, %d)", found, field.name, m_p.*field.number);
            break;
        }
        case Kind::Long: {
            // The member is an int and cannot be passed where a long is expected, hence the local.
            // It is copied only when the element was found, and the value has to fit an int.
            long value = 0;
            const bool found = m_tree.getTagLong(field.name, value);
            if (found)
                m_p.*field.number = static_cast<int>(value);
            RuntimeTrace(crSerialization, "%d = getIntValue(%s, %d)", found, field.name, m_p.*field.number);
            break;
        }
        case Kind::Text: {
            const bool found = m_tree.getTagText(field.name, m_p.*field.text);
            RuntimeTrace(crSerialization, "%d = getStringValue(%s, %s)", found, field.name,
                         (m_p.*field.text).c_str());
            break;
        }
        case Kind::Password: {
            // The stored text goes into a local first, so its encrypted form does not land in the
            // member.
            std::string text;
            const bool found = m_tree.getTagText(field.name, text);
            if (found)
                decrypt(field.name, text, m_p.*field.text);
            // The trace shows an empty text or the placeholder, which tells whether a password is
            // set without printing it.
            RuntimeTrace(crSerialization, "%d = getStringValue(%s, %s)", found, field.name,
                         (m_p.*field.text).empty() ? "" : kHiddenPassword);
            break;
        }
        case Kind::List:
            if (const CXTagNode* list = m_tree.findFirstTag(field.name)) {
                std::vector<std::string>& member = m_p.*field.list;
                // Cleared only once the container is found, so the elements replace the former
                // entries and do not add to them. Each child counts as an entry, whatever its
                // name; childName matters to the writer alone.
                member.clear();
                for (const CXTagNode* child = list->getFirstChild(); child; child = child->getNextSibling())
                    member.push_back(child->getText());
            }
            break;
        case Kind::Realms: readRealms(field.name); break;
        case Kind::Aliases: readAliases(field.name); break;
        case Kind::SessionIds:
            // The order of these names fixes the packed order and must match the name, delimiter,
            // scope binding in LegacyWriter::writeField.
            readPacked(field.name, {"session_id_name", "session_id_delimiter", "session_id_scope"},
                       m_p.m_sSessionIds);
            RuntimeTrace(crSerialization, "Session IDs: %s", m_p.m_sSessionIds.c_str());
            break;
        case Kind::PageRules:
            readPacked(field.name, {"apply_to", "type", "value"}, m_p.m_sRules);
            RuntimeTrace(crSerialization, "Vettics: %s", m_p.m_sRules.c_str());
            break;
        }
    }

    // A failure is reported under the given name and the load goes on. Unlike loadPassword of the
    // archive, it does not take the text as a clear password.
    static void decrypt(const char* name, const std::string& text, std::string& password)
    {
        if (!DecryptParameterPassword(text, password))
            RuntimeError("The password of \"%s\" could not be decrypted; it is left empty", name);
    }

    void readRealms(const char* name)
    {
        const CXTagNode* container = m_tree.findFirstTag(name);
        if (!container)
            return;
        // Reached only when the container exists, so an empty one removes the realms and a missing
        // one keeps them.
        m_p.m_realms.RemoveAll();
        // Declared outside the loop so that values carry over: if the first entry gives user name
        // "u" and the second has none, the second realm gets "u" too. The password is carried in
        // its stored form and decrypted anew for each realm.
        std::array<std::string, 3> working;  // realm name, user name, password as stored
        for (const CXTagNode* entry = container->getFirstChild(); entry; entry = entry->getNextSibling()) {
            readEntry(*entry, std::array<const char*, 3>{"real_name", "user_name", "password"}, working);
            // Starts with an empty password, which decrypt then fills in place before the realm is
            // added.
            CRealm realm(working[0], working[1], {});
            decrypt("realm_entry/password", working[2], realm.m_sPassword);
            m_p.m_realms.Add(realm);
        }
    }

    void readAliases(const char* name)
    {
        const CXTagNode* container = m_tree.findFirstTag(name);
        if (!container)
            return;
        m_p.m_aliases.RemoveAll();
        std::array<std::string, 2> working;  // reference, alias
        for (const CXTagNode* entry = container->getFirstChild(); entry; entry = entry->getNextSibling()) {
            readEntry(*entry, std::array<const char*, 2>{"reference", "alias"}, working);
            // The working order is reference, alias, but the constructor takes the alias first,
            // hence the crossed indices.
            m_p.m_aliases.Add(CAlias(working[1], working[0]));
        }
    }

    void readPacked(const char* name, const std::array<const char*, 3>& childNames, std::string& packed)
    {
        const CXTagNode* container = m_tree.findFirstTag(name);
        if (!container)
            return;
        // pack appends, so the old text has to go first. A container without entries leaves the
        // packed text empty.
        packed.clear();
        std::array<std::string, 3> working;
        for (const CXTagNode* entry = container->getFirstChild(); entry; entry = entry->getNextSibling()) {
            readEntry(*entry, childNames, working);
            pack(packed, working[0], working[1], working[2]);
        }
    }

    CStartupParms& m_p;
    CXTag& m_tree;
};

}  // namespace

// Adds to the given tree without clearing it, so a caller can place the record under an element of
// its own by naming that parent.
void CStartupParms::WriteToXTag(CXTag& tree, const std::string& parentName) const
{
    LegacyWriter(*this, tree).write(parentName);
}

void CStartupParms::WriteXmlText(std::string& text) const
{
    CXTag tree;
    WriteToXTag(tree, "");
    tree.toText(text, false);
}

// size is the buffer's capacity on entry. On success it becomes the text length without the
// terminator, otherwise the capacity needed. For a text of 10 characters, capacity 11 succeeds and
// returns 10, while capacity 10 or a null buffer returns 11. With a buffer, a result below the
// capacity passed in therefore means the text was written.
void CStartupParms::WriteXmlToBuffer(char* buffer, std::uint32_t& size) const
{
    std::string text;
    WriteXmlText(text);
    if (buffer && text.size() < size) {
        // The extra byte copies the terminating null; the strict comparison above keeps room for
        // it.
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        size = static_cast<std::uint32_t>(text.size());
    } else {
        // Leaves an empty string in a buffer that is too small. With a capacity of 0 there is no
        // room even for the terminator, so nothing is touched.
        if (buffer && size > 0)
            buffer[0] = '\0';
        size = static_cast<std::uint32_t>(text.size() + 1);
    }
}

// Opening truncates an existing file before the new text is composed. The result is false if the
// file cannot be opened or if writing or closing it fails.
bool CStartupParms::WriteFile(const std::string& path) const
{
    std::ofstream file(path);
    if (!file)
        return false;
    std::string text;
    WriteXmlText(text);
    file << text;
    // Closed explicitly so that a failed flush still shows in the stream state tested below; the
    // destructor would flush too late for the result.
    file.close();
    return static_cast<bool>(file);
}

// True means that the file could be opened; the result of ParseXml is not passed on.
bool CStartupParms::ReadFile(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        return false;
    std::ostringstream content;
    // An empty file sets the fail bit of the string stream, yet str() still gives an empty text to
    // parse.
    content << file.rdbuf();
    ParseXml(content.str());
    return true;
}

bool CStartupParms::ParseXml(const std::string& text)
{
    CXTag tree;
    const bool parsed = tree.parse(text);
    // Runs whatever the parse returned, so the record can change even when the result is false.
    ReadFromXTag(tree);
    return parsed;
}

void CStartupParms::ReadFromXTag(CXTag& tree)
{
    LegacyReader(*this, tree).read();
    // Comes after the reader so that it works on the members as loaded and not on their former
    // values.
    DeriveHomePageType();
}
