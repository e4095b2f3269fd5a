// Writing the scan parameters as XML: the element table in order, the joined texts taken
// apart into elements, passwords encrypted.

#include "ParameterPassword.h"
#include "RuleTextRecords.h"
#include "StartupParameters.h"
#include "StartupParametersFields.h"
#include "VarloRunTime.h"
#include "XTag.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Kind = StartupParameterField::Kind;
constexpr const char* kRoot = "startup_parameters";

// The flag of a site-wide page rule: such a rule names no page, so a joined compound
// record may leave out its page field.
constexpr std::uint32_t kSiteWideRuleFlag = 0x4000;

// True when the fields of a compound record after its name read as members whose site-wide
// rules have no page field (name, flags, value, and the page unless site-wide), each
// member but the last followed by an operator. The flags must be decimal numbers.
bool SiteWideMembersHaveNoPage(const std::vector<std::string>& fields)
{
    std::size_t at = 0;
    for (;;) {
        if (at + 3 > fields.size())
            return false;
        const std::string& flagsText = fields[at + 1];
        std::uint32_t flags = 0;
        const auto [end, error] = std::from_chars(flagsText.data(), flagsText.data() + flagsText.size(), flags);
        if (flagsText.empty() || error != std::errc() || end != flagsText.data() + flagsText.size())
            return false;
        at += 3;
        if ((flags & kSiteWideRuleFlag) == 0 && at++ >= fields.size())
            return false;
        if (at == fields.size())
            return true;
        ++at;  // the operator
        if (at == fields.size())
            return false;
    }
}

struct SessionIdEntry {
    std::string name;
    std::string delimiter;
    std::string scope;
};

// Entries closed by "||"; an entry with an empty scope ends in "|||", whose first bar
// belongs to the entry. Text after the last "||" is no entry.
std::vector<SessionIdEntry> splitSessionIds(std::string_view rest)
{
    std::vector<SessionIdEntry> entries;
    for (auto at = rest.find("||"); at != std::string_view::npos; at = rest.find("||")) {
        const auto end = rest.find("|||") == at ? at + 1 : at;
        const std::string_view entry = rest.substr(0, end);
        rest.remove_prefix(end + 2);
        const auto first = entry.find('|');
        if (first == std::string_view::npos) {
            // Without any bar the whole entry stands for each of its parts.
            entries.push_back({std::string(entry), std::string(entry), std::string(entry)});
            continue;
        }
        const auto second = entry.find('|', first + 1);
        SessionIdEntry e;
        e.name = entry.substr(0, first);
        e.delimiter = entry.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
        if (second != std::string_view::npos)
            e.scope = entry.substr(second + 1);
        entries.push_back(std::move(e));
    }
    return entries;
}

class Writer {
public:
    Writer(TStartupParameters& p, CXTag& tree) : m_p(p), m_tree(tree) {}

    bool write(const std::string& parentName)
    {
        if (m_tree.insertElementAt(kRoot, "", parentName, true).atEnd()) {
            RuntimeError("The scan parameters could not be written: no element \"%s\" to hold them", parentName.c_str());
            return false;
        }
        for (const StartupParameterField& field : startupParameterFields())
            writeField(field);
        return m_ok;
    }

private:
    void add(const char* name, std::string_view text, const XTagAttributes& attributes = {})
    {
        m_tree.insertElementAt(name, text, kRoot, true, attributes);
    }

    void writeField(const StartupParameterField& field)
    {
        switch (field.kind) {
        case Kind::Version: add(field.name, TStartupParameters::kVersionText); break;
        case Kind::Text: add(field.name, m_p.*field.text); break;
        case Kind::Password: add(field.name, encrypted(field.name, m_p.*field.text)); break;
        case Kind::Int:
        case Kind::Long: add(field.name, std::to_string(m_p.*field.number)); break;
        case Kind::Switch: add(field.name, std::to_string(m_p.*field.flag)); break;
        case Kind::List:
            add(field.name, "");
            for (const std::string& entry : m_p.*field.list)
                m_tree.insertElementAt(field.childName, entry, field.name, true);
            break;
        case Kind::Realms: writeRealms(field.name); break;
        case Kind::Aliases: writeAliases(field.name); break;
        case Kind::SessionIds: writeSessionIds(field.name); break;
        case Kind::PageRules: writePageRules(field.name); break;
        case Kind::CompoundRules: writeCompoundRules(field.name); break;
        case Kind::WebServices: writeWebServices(field.name); break;
        case Kind::Quintor: writeQuintor(field.name); break;
        }
    }

    std::string encrypted(const char* name, const std::string& password)
    {
        std::string text;
        if (!EncryptParameterPassword(password, text)) {
            RuntimeError("The password of \"%s\" could not be encrypted; it is left out of the scan parameters", name);
            m_ok = false;
        }
        return text;
    }

    void writeRealms(const char* name)
    {
        add(name, "");
        const CXTagIterator container = m_tree.findLastTag(name);
        for (const TRealmEntry& realm : m_p.realms) {
            const CXTagIterator entry = m_tree.insertElement("realm_entry", "", container, true);
            m_tree.insertElement("real_name", realm.realm_name, entry, true);
            m_tree.insertElement("user_name", realm.user_name, entry, true);
            m_tree.insertElement("password", encrypted("realm_entry/password", realm.password), entry, true);
        }
    }

    void writeAliases(const char* name)
    {
        add(name, "");
        const CXTagIterator container = m_tree.findLastTag(name);
        for (const TAliasEntry& alias : m_p.aliases) {
            const CXTagIterator entry = m_tree.insertElement("alias_entry", "", container, true);
            m_tree.insertElement("reference", alias.reference, entry, true);
            m_tree.insertElement("alias", alias.alias, entry, true);
        }
    }

    void writeSessionIds(const char* name)
    {
        add(name, "");
        for (const SessionIdEntry& entry : splitSessionIds(m_p.session_id)) {
            m_tree.insertElementAt("session_id_entry", "", name, true);
            m_tree.insertElementAt("session_id_scope", entry.scope, "session_id_entry", true);
            m_tree.insertElementAt("session_id_delimiter", entry.delimiter, "session_id_entry", true);
            m_tree.insertElementAt("session_id_name", entry.name, "session_id_entry", true);
        }
    }

    // A rule of four fields (name, type, value, apply-to) under the named parent.
    void writeRule(const char* parent, std::string_view& rest)
    {
        const std::string ruleName = NextRuleField(rest);
        const std::string type = NextRuleField(rest);
        const std::string value = NextRuleField(rest);
        const std::string applyTo = NextRuleField(rest);
        insertRule(parent, ruleName, type, value, applyTo);
    }

    void insertRule(const char* parent, const std::string& ruleName, const std::string& type, const std::string& value,
                    const std::string& applyTo)
    {
        m_tree.insertElementAt("rule", "", parent, true, {{"name", ruleName}});
        m_tree.insertElementAt("type", type, "rule", true);
        m_tree.insertElementAt("value", value, "rule", true);
        m_tree.insertElementAt("apply_to", applyTo, "rule", true);
    }

    void writePageRules(const char* name)
    {
        add(name, "");
        for (std::string_view rest : SplitRuleRecords(m_p.page_rules))
            writeRule(name, rest);
    }

    // Items alternate rule, operator, rule; an expression holds at least one rule and ends
    // with a rule, so an expression with only its name gets one rule of empty fields. A
    // site-wide member written without its page field gets an empty apply_to, so that the
    // members after it keep their fields.
    void writeCompoundRules(const char* name)
    {
        add(name, "");
        for (std::string_view rest : SplitRuleRecords(m_p.compound_page_rules)) {
            m_tree.insertElementAt("expression", "", name, true, {{"name", NextRuleField(rest)}});
            std::vector<std::string> fields;
            for (std::string_view more = rest; !more.empty();)
                fields.push_back(NextRuleField(more));
            if (!SiteWideMembersHaveNoPage(fields)) {
                for (;;) {
                    writeRule("expression", rest);
                    if (rest.empty())
                        break;
                    m_tree.insertElementAt("operator", NextRuleField(rest), "expression", true);
                }
                continue;
            }
            for (std::size_t at = 0; at < fields.size();) {
                if (at > 0)
                    m_tree.insertElementAt("operator", fields[at++], "expression", true);
                const bool siteWide = (std::stoul(fields[at + 1]) & kSiteWideRuleFlag) != 0;
                insertRule("expression", fields[at], fields[at + 1], fields[at + 2], siteWide ? "" : fields[at + 3]);
                at += siteWide ? 3 : 4;
            }
        }
    }

    void writeWebServices(const char* name)
    {
        add(name, "");
        for (std::string_view rest : SplitRuleRecords(m_p.DotNetWebServices)) {
            m_tree.insertElementAt("DotNetService", "", name, true, {{"Name", NextRuleField(rest)}});
            for (const char* child : {"Service", "Method", "Query", "Target"})
                m_tree.insertElementAt(child, NextRuleField(rest), "DotNetService", true);
        }
    }

    void writeQuintor(const char* name)
    {
        add(name, "");
        for (const auto& [key, entry] : m_p.quintor) {
            m_tree.insertElementAt("quintor_entry", "", name, true, {{"key", key}});
            for (const TQuintorPath& path : entry.paths())
                m_tree.insertElementAt("quintor_path", path.path, "quintor_entry", true, {{"method", path.method}});
        }
    }

    TStartupParameters& m_p;
    CXTag& m_tree;
    bool m_ok = true;
};

}  // namespace

bool TStartupParameters::WriteToXTag(CXTag& tree, const std::string& parentName)
{
    DeriveHomePageType();
    return Writer(*this, tree).write(parentName);
}

bool TStartupParameters::WriteXml(std::string& text)
{
    CXTag tree;
    const bool ok = WriteToXTag(tree, "");
    tree.toText(text, false);
    return ok;
}

bool TStartupParameters::WriteXmlToBuffer(char* buffer, std::uint32_t& size)
{
    std::string text;
    const bool ok = WriteXml(text);
    if (buffer && text.size() < size) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        size = static_cast<std::uint32_t>(text.size());
    } else {
        if (buffer && size > 0)
            buffer[0] = '\0';
        size = static_cast<std::uint32_t>(text.size() + 1);
    }
    return ok;
}

bool TStartupParameters::WriteFile(const std::string& path)
{
    // Opened without truncation first: a file that cannot be opened leaves the record
    // unchanged, and a text that lost a password does not replace the file.
    std::error_code error;
    const bool existed = std::filesystem::exists(path, error);
    std::ofstream file(path, std::ios::binary | std::ios::app);
    if (!file)
        return false;
    std::string text;
    const bool complete = WriteXml(text);
    file.close();
    if (!complete) {
        if (!existed)
            std::filesystem::remove(path, error);
        return false;
    }
    file.open(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    return static_cast<bool>(file);
}
