/*
 * Keeps numbered cookie sets, so that a cookie state can be passed around as one number.
 * takeCookies parses a response's cookie headers, merges them into the set of the given state and
 * stores the result, reusing the number of a set with the same description; the cookieHeader forms
 * and isSecure look a state up and ask its set. m_lock guards the tables and the number counter,
 * while stored sets are const and are used without it. Saving and loading go through an XTag tree,
 * and a load replaces both tables.
 */
#include "CookieManager.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <vector>

#include "Uri.h"
#include "VarloRunTime.h"
#include "XTag.h"
#include "framework/File.h"

namespace {

// A Set-Cookie or Set-Cookie2 header line: group 1 is "2" for Set-Cookie2, group 2 the value.
const boost::regex& headerLineExpression()
{
    // In Boost's Perl syntax ^ and $ also match at line ends inside the text, so one pass over the
    // header block finds each cookie header, and the lazy group stops at the first line end.
    static const boost::regex expression("^set-cookie(2)?:(.*?)[\\r\\n]?$", boost::regex::perl | boost::regex::icase);
    return expression;
}

// One name, optionally "=" and a value (without surrounding double quotes), up to ";".
const boost::regex& pairExpression()
{
    // The text sid="a b"; Path=/; Secure gives three matches: "sid" with "a b", "Path" with "/",
    // and "Secure" with group 2 unmatched, which becomes an empty value. A comma does not end a
    // value, so an expires date stays whole.
    static const boost::regex expression(" *([^ =;\\r\\n]+)(?: *= *\"?([^\";\\r\\n]*)\"?)?[;\\r\\n]?",
                                         boost::regex::perl | boost::regex::icase);
    return expression;
}

// Blanks around a name or value are no part of it (the stored form could not keep them).
std::string trimmedBlanks(std::string text)
{
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.back())) {
        text.pop_back();
    }
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    text.erase(text.begin(), first);
    return text;
}

struct HeaderRecord {
    bool setCookie2 = false;
    std::string value;
};

bool isVersionName(const std::string& name)
{
    // The length test has to come first: std::equal gets only the start of "version" and would
    // read past its end for a longer name.
    return name.size() == 7 && std::equal(name.begin(), name.end(), "version", [](char a, char b) {
               return ((a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

// The cookie pairs of a response and their type; false without cookie headers.
bool readResponseCookies(const std::string& headerText, TCookiePairs& pairs, std::int32_t& type)
{
    std::vector<HeaderRecord> records;
    bool anySetCookie2 = false;
    for (boost::sregex_iterator match(headerText.begin(), headerText.end(), headerLineExpression()), end;
         match != end; ++match) {
        if ((*match)[2].length() == 0) {
            continue;
        }
        records.push_back({(*match)[1].matched, (*match)[2].str()});
        anySetCookie2 = anySetCookie2 || (*match)[1].matched;
    }
    if (records.empty()) {
        return false;
    }
    // With Set-Cookie2 present the Set-Cookie headers are ignored.
    bool anyVersion = false;
    // Pairs are split in a second pass because a Set-Cookie2 header may come after the Set-Cookie
    // headers it overrides.
    for (const HeaderRecord& record : records) {
        if (anySetCookie2 && !record.setCookie2) {
            continue;
        }
        for (boost::sregex_iterator match(record.value.begin(), record.value.end(), pairExpression()), end;
             match != end; ++match) {
            pairs.emplace_back(trimmedBlanks((*match)[1].str()),
                               (*match)[2].matched ? trimmedBlanks((*match)[2].str()) : std::string());
            anyVersion = anyVersion || isVersionName(pairs.back().first);
        }
    }
    // One type holds for the whole response: a single pair named "version" makes all its cookies
    // RFC 2109, unless a Set-Cookie2 header has already decided for RFC 2965.
    type = anySetCookie2 ? kCookieRfc2965 : anyVersion ? kCookieRfc2109 : kCookieNetscape;
    return true;
}

// Reads the "cookie_set" children of the first element of that name into a table.
void readSetTable(CXTag& tree, std::string_view tableName, std::map<std::uint32_t, std::shared_ptr<const TCookieSet>>& table,
                  std::map<std::string, std::uint32_t>& index)
{
    CXTag tableTree;
    tree.extractTag(tableName, tableTree);
    const CXTagIterator top = tableTree.begin();
    if (top.atEnd()) {
        return;
    }
    for (CXTagNode* child = top->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (child->getName() != "cookie_set") {
            continue;
        }
        CXTag setTree;
        tableTree.extractSubtree(CXTagIterator(child), setTree);
        auto set = std::make_shared<TCookieSet>();
        const std::uint32_t number = set->fromXTag(setTree);
        // The description is taken before the move leaves set empty. If two stored sets have equal
        // descriptions, the index names the later one.
        index[set->describe()] = number;
        table[number] = std::move(set);
    }
}

void writeLength(CFile& file, std::uint32_t length)
{
    // The least significant byte goes first on every machine, as readFromStream expects: 300 is
    // written as 44, 1, 0, 0.
    const std::array<unsigned char, 4> bytes = {
        static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
        static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    file.Write(bytes.data(), bytes.size());
}

}  // namespace

std::shared_ptr<TCookieManager> TCookieManager::sharedInstance()
{
    static const std::shared_ptr<TCookieManager> manager = std::make_shared<TCookieManager>();
    return manager;
}

TCookieManager& TCookieManager::instance()
{
    return *sharedInstance();
}

std::uint32_t TCookieManager::drawNumber()
{
    // The caller must hold m_lock. Sets and extra sets share one range of numbers, so both tables
    // are checked, and 0 is skipped because it stands for no state. After the largest value the
    // counter goes back to 1. Drawing enters nothing in the tables, so a number that is not stored
    // afterwards leaves a gap.
    for (;;) {
        const std::uint32_t number = m_nextNumber++;
        if (m_nextNumber == 0) {
            m_nextNumber = 1;
        }
        if (number != 0 && !m_tables.sets.contains(number) && !m_tables.extraSets.contains(number)) {
            return number;
        }
    }
}

std::shared_ptr<const TCookieSet> TCookieManager::stateSet(std::uint32_t number) const
{
    if (number == 0) {
        return nullptr;
    }
    // The lock covers only the lookup. The returned pointer keeps the set alive, so a caller can
    // go on using it while clear or a load replaces the tables.
    std::lock_guard lock(m_lock);
    const auto found = m_tables.sets.find(number);
    return found == m_tables.sets.end() ? nullptr : found->second;
}

CookieStore::Intake TCookieManager::takeCookies(const std::string& responseHeaderText, const CUri& uri,
                                                std::uint32_t cookieState)
{
    TCookiePairs pairs;
    std::int32_t type = kCookieNetscape;
    if (!readResponseCookies(responseHeaderText, pairs, type)) {
        return {0, cookieState};
    }
    TCookieSet state(pairs, uri, type);

    std::lock_guard lock(m_lock);
    const std::uint32_t stateNumber = drawNumber();
    Intake intake;
    if (cookieState != 0) {
        // The response's own cookies are kept as an extra set; an equal one already kept
        // is shared instead of adding another entry.
        TCookieSet response(state);
        std::string description = response.describe();
        const auto older = m_tables.sets.find(cookieState);
        // A state number that is not found, such as one from before clear, counts as an empty set.
        // The older set stays as it is, so requests still using its number see the same cookies.
        // The merge has to come before response is moved into extraSets.
        TCookieSet updated = older == m_tables.sets.end() ? TCookieSet().updatedWith(response)
                                                          : older->second->updatedWith(response);
        if (const auto known = m_tables.extraIndex.find(description); known != m_tables.extraIndex.end()) {
            intake.responseCookieSet = known->second;
        } else {
            const std::uint32_t responseNumber = drawNumber();
            m_tables.extraSets.emplace(responseNumber, std::make_shared<const TCookieSet>(std::move(response)));
            m_tables.extraIndex.emplace(std::move(description), responseNumber);
            intake.responseCookieSet = responseNumber;
        }
        state.assign(updated);
    } else {
        intake.responseCookieSet = stateNumber;
    }

    std::string description = state.describe();
    // An equal state already stored lends its number, so responses that change nothing do not grow
    // the table. For a new state and a new response, if drawNumber gave 7 and then 8, the merged
    // state is stored as 7 and the response as 8.
    if (const auto known = m_tables.stateIndex.find(description); known != m_tables.stateIndex.end()) {
        intake.newCookieState = known->second;
    } else {
        m_tables.sets.emplace(stateNumber, std::make_shared<const TCookieSet>(std::move(state)));
        m_tables.stateIndex.emplace(std::move(description), stateNumber);
        intake.newCookieState = stateNumber;
    }
    return intake;
}

std::string TCookieManager::cookieHeader(const CUri& uri, std::uint32_t cookieState)
{
    const auto set = stateSet(cookieState);
    return set ? set->cookieHeader(uri) : std::string();
}

std::string TCookieManager::cookieHeader(std::string_view urlText, std::uint32_t cookieState) const
{
    const auto set = stateSet(cookieState);
    return set ? set->cookieHeader(urlText) : std::string();
}

std::string TCookieManager::cookieHeader(std::string_view path, std::string_view hostText, bool secureChannel,
                                         std::uint32_t cookieState) const
{
    const auto set = stateSet(cookieState);
    return set ? set->cookieHeader(path, hostText, secureChannel) : std::string();
}

bool TCookieManager::isSecure(const CUri& uri, std::uint32_t cookieState)
{
    const auto set = stateSet(cookieState);
    return set && set->hasSecureCookieFor(uri);
}

void TCookieManager::clear()
{
    // m_nextNumber is not reset, so numbers handed out earlier find no set, instead of soon naming
    // other cookies.
    Tables emptied;
    {
        std::lock_guard lock(m_lock);
        std::swap(emptied, m_tables);
    }
    // The old sets go here, outside the lock.
}

void TCookieManager::toXTag(CXTag& tree, std::string_view parentName) const
{
    // Copying the tables copies pointers, not cookies. Both are taken under one lock so that they
    // fit together, and the tree is then built without holding up other threads.
    SetTable sets;
    SetTable extraSets;
    {
        std::lock_guard lock(m_lock);
        sets = m_tables.sets;
        extraSets = m_tables.extraSets;
    }
    tree.insertElementAt("cookie_manager", "", parentName, true);
    tree.insertElementAt("cookie_sets", "", "cookie_manager", true);
    for (const auto& [number, set] : sets) {
        set->toXTag(tree, number, "cookie_sets");
    }
    tree.insertElementAt("extra_cookie_sets", "", "cookie_manager", true);
    for (const auto& [number, set] : extraSets) {
        set->toXTag(tree, number, "extra_cookie_sets");
    }
}

void TCookieManager::fromXTag(CXTag& tree)
{
    // Reading into separate tables lets other threads see either the old sets or the new ones. The
    // swap leaves the old ones in read, which is destroyed after the lock is released.
    Tables read;
    readSetTable(tree, "cookie_sets", read.sets, read.stateIndex);
    readSetTable(tree, "extra_cookie_sets", read.extraSets, read.extraIndex);
    std::uint32_t highest = 0;
    for (const SetTable* table : {&read.sets, &read.extraSets}) {
        if (!table->empty()) {
            highest = std::max(highest, table->rbegin()->first);
        }
    }
    {
        std::lock_guard lock(m_lock);
        std::swap(read, m_tables);
        // The counter moves past the highest loaded number but not back: with 12 loaded, 5 becomes
        // 13 and 40 stays 40. For the largest possible number highest + 1 would wrap to 0, so the
        // counter is left alone and drawNumber skips the numbers in use.
        if (highest != std::numeric_limits<std::uint32_t>::max()) {
            m_nextNumber = std::max(m_nextNumber, highest + 1);
        }
    }
}

bool TCookieManager::saveToFile(const std::string& path) const
{
    CXTag tree;
    toXTag(tree, "");
    return tree.SaveXTagsToFile(path);
}

bool TCookieManager::loadFromFile(const std::string& path)
{
    CXTag tree;
    if (!tree.parseFile(path)) {
        return false;
    }
    fromXTag(tree);
    return true;
}

std::int64_t TCookieManager::writeToStream(CFile& file) const
{
    CXTag tree;
    toXTag(tree, "");
    std::string text;
    tree.toText(text, false);
    writeLength(file, static_cast<std::uint32_t>(text.size()));
    file.Write(text.data(), text.size());
    return static_cast<std::int64_t>(text.size());
}

std::int64_t TCookieManager::readFromStream(CFile& file)
{
    std::array<unsigned char, 4> bytes{};
    if (file.Read(bytes.data(), bytes.size()) != bytes.size()) {
        RuntimeError("TCookieManager::readFromStream(): the cookie record has no length");
        return -1;
    }
    const std::uint32_t length = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t(bytes[3]) << 24);
    const std::uint64_t position = file.GetPosition();
    const std::uint64_t fileLength = file.GetLength();
    // The announced length is compared with what the file still holds before memory is set aside
    // for it. Testing position first keeps the subtraction from wrapping.
    if (position > fileLength || fileLength - position < length) {
        RuntimeError("TCookieManager::readFromStream(): the cookie record is cut short (%u bytes announced)", length);
        return -1;
    }
    std::string text(length, '\0');
    if (length != 0 && file.Read(text.data(), length) != length) {
        RuntimeError("TCookieManager::readFromStream(): the cookie record is cut short (%u bytes announced)", length);
        return -1;
    }
    // Text from the first zero byte on is dropped before parsing, yet the result is still the
    // announced length, without the four length bytes, as in writeToStream.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    CXTag tree;
    if (!tree.parse(text)) {
        RuntimeError("TCookieManager::readFromStream(): the cookie record is no XML document");
        return -1;
    }
    fromXTag(tree);
    return length;
}

std::shared_ptr<const TCookieSet> TCookieManager::cookieSet(std::uint32_t number) const
{
    // Only states are searched here; a response kept in extraSets is found through extraCookieSet.
    std::lock_guard lock(m_lock);
    const auto found = m_tables.sets.find(number);
    return found == m_tables.sets.end() ? nullptr : found->second;
}

std::shared_ptr<const TCookieSet> TCookieManager::extraCookieSet(std::uint32_t number) const
{
    std::lock_guard lock(m_lock);
    const auto found = m_tables.extraSets.find(number);
    return found == m_tables.extraSets.end() ? nullptr : found->second;
}

std::size_t TCookieManager::cookieSetCount() const
{
    std::lock_guard lock(m_lock);
    return m_tables.sets.size();
}

std::size_t TCookieManager::extraCookieSetCount() const
{
    std::lock_guard lock(m_lock);
    return m_tables.extraSets.size();
}
