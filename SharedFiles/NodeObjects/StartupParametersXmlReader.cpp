// Reading the scan parameters from XML: every element is looked up by name anywhere in the
// tree and laid over the record's current values; a missing element keeps its member.

#include "ParameterPassword.h"
#include "StartupParameters.h"

#include "Latin1Text.h"
#include "StartupParametersFields.h"
#include "VarloRunTime.h"
#include "XTag.h"

#include <fstream>
#include <sstream>

namespace {

using Kind = StartupParameterField::Kind;
// Closes every field of a joined text. It is a terminator and not a separator, so the last field
// of a record has one too.
constexpr char kFF = TStartupParameters::kFF;
// Goes in front of every record of a joined text, the first one included.
constexpr const char* kRecordStart = "\r\f";
// Shown in traces in place of a password.
constexpr const char* kHiddenPassword = "(hidden)";

// The text of the first child of that name, or empty.
std::string childText(const CXTagNode& parent, std::string_view name)
{
    // The first match wins and later children of that name are ignored. A child that is there but
    // empty gives the same result as no child at all.
    for (const CXTagNode* child = parent.getFirstChild(); child; child = child->getNextSibling())
        if (child->getName() == name)
            return child->getText();
    return {};
}

// The terminator is added for an empty field as well, so the fields after it keep their positions:
// "a", "" and "b" become a, kFF, kFF, b, kFF.
void appendField(std::string& joined, const std::string& field)
{
    joined += field;
    joined += kFF;
}

// The order name, type, value, apply_to is fixed here and does not depend on the order of the
// child elements. The writer takes the fields apart by position in the same order, so both sides
// must change together.
void appendRule(std::string& joined, const CXTagNode& rule)
{
    appendField(joined, rule.getAttribute("name"));
    appendField(joined, childText(rule, "type"));
    appendField(joined, childText(rule, "value"));
    appendField(joined, childText(rule, "apply_to"));
}

// One pass over the field table, laying the tree's values over the record. It holds references to
// both, so it must not outlive either; ReadFromXTag uses it as a temporary.
class Reader {
public:
    Reader(TStartupParameters& p, CXTag& tree) : m_p(p), m_tree(tree) {}

    // Goes through the whole table even after a password has failed. The result is false only for
    // a failed decryption; missing elements do not count as failures.
    bool read()
    {
        for (const StartupParameterField& field : startupParameterFields())
            readField(field);
        return m_ok;
    }

private:
    void readField(const StartupParameterField& field)
    {
        switch (field.kind) {
        // The version is looked up for the trace only; the record does not take it over.
        case Kind::Version: {
            std::string version;
            const bool found = m_tree.getTagText(field.name, version);
            RuntimeTrace(crSerialization, "%d = getStringValue(%s, %s)", found, field.name, version.c_str());
            break;
        }
        // The member itself is the output argument, so keeping its value when the element is
        // missing rests on getTagText leaving it alone.
        case Kind::Text: {
            std::string& member = m_p.*field.text;
            const bool found = m_tree.getTagText(field.name, member);
            RuntimeTrace(crSerialization, "%d = getStringValue(%s, %s)", found, field.name, member.c_str());
            break;
        }
        // The element's text goes into a local first, so the encrypted form does not land in the
        // member.
        case Kind::Password: {
            std::string text;
            const bool found = m_tree.getTagText(field.name, text);
            if (found)
                decrypt(field.name, text, m_p.*field.text);
            // Traces whether a password is set after the step, without showing it: an empty member
            // gives an empty text, any other the placeholder.
            RuntimeTrace(crSerialization, "%d = getStringValue(%s, %s)", found, field.name,
                         (m_p.*field.text).empty() ? "" : kHiddenPassword);
            break;
        }
        case Kind::Int: {
            int& member = m_p.*field.number;
            const bool found = m_tree.getTagInt(field.name, member);
            RuntimeTrace(crSerialization, "%d = getIntValue(%s, %d)", found, field.name, member);
            break;
        }
        // The target is an int, so the value is read into a local long. It is copied only when
        // found; otherwise the initial 0 would replace the current value.
        case Kind::Long: {
            long value = 0;
            const bool found = m_tree.getTagLong(field.name, value);
            if (found)
                m_p.*field.number = static_cast<int>(value);
            RuntimeTrace(crSerialization, "%d = getLongValue(%s, %d)", found, field.name, m_p.*field.number);
            break;
        }
        // Any value but 0 becomes 1, so an element holding 5 or -1 sets the switch to 1.
        case Kind::Switch: {
            int value = 0;
            const bool found = m_tree.getTagInt(field.name, value);
            if (found)
                m_p.*field.flag = value != 0 ? 1 : 0;
            RuntimeTrace(crSerialization, "%d = getIntValue(%s, %d)", found, field.name, m_p.*field.flag);
            break;
        }
        // The list is replaced as a whole, not extended: an element without children empties it,
        // and a missing element keeps it. The names of the children are not checked.
        case Kind::List:
            if (const CXTagNode* list = m_tree.findFirstTag(field.name)) {
                auto& member = m_p.*field.list;
                member.clear();
                for (const CXTagNode* child = list->getFirstChild(); child; child = child->getNextSibling())
                    member.push_back(child->getText());
            }
            break;
        case Kind::Realms: readRealms(field.name); break;
        case Kind::Aliases: readAliases(field.name); break;
        case Kind::SessionIds:
            readSessionIds(field.name);
            RuntimeTrace(crSerialization, "Session IDs: %s", m_p.session_id.c_str());
            break;
        case Kind::PageRules:
            readPageRules(field.name);
            RuntimeTrace(crSerialization, "Vettics: %s", m_p.page_rules.c_str());
            break;
        case Kind::CompoundRules:
            readCompoundRules(field.name);
            RuntimeTrace(crSerialization, "CompoundVettics: %s", m_p.compound_page_rules.c_str());
            break;
        case Kind::WebServices: readWebServices(field.name); break;
        case Kind::Quintor: readQuintor(field.name); break;
        }
    }

    // A failure is reported and remembered, but reading goes on. The name serves the message only.
    void decrypt(const char* name, const std::string& text, std::string& password)
    {
        if (!DecryptParameterPassword(text, password)) {
            RuntimeError("The password of \"%s\" could not be decrypted; it is left empty", name);
            m_ok = false;
        }
    }

    // Replaces all realms once the container is found; the current ones are cleared only after
    // that lookup, so a missing container keeps them.
    void readRealms(const char* name)
    {
        const CXTagNode* container = m_tree.findFirstTag(name);
        if (!container)
            return;
        m_p.realms.clear();
        for (const CXTagNode* entry = container->getFirstChild(); entry; entry = entry->getNextSibling()) {
            TRealmEntry realm{childText(*entry, "real_name"), childText(*entry, "user_name"), {}};
            // Unlike the single passwords, this one is decrypted even when its element is missing,
            // with an empty text. A realm whose password fails is still added.
            decrypt("realm_entry/password", childText(*entry, "password"), realm.password);
            m_p.realms.push_back(std::move(realm));
        }
    }

    void readAliases(const char* name)
    {
        const CXTagNode* container = m_tree.findFirstTag(name);
        if (!container)
            return;
        m_p.aliases.clear();
        for (const CXTagNode* entry = container->getFirstChild(); entry; entry = entry->getNextSibling())
            m_p.aliases.push_back({childText(*entry, "reference"), childText(*entry, "alias")});
    }

    // Packs each entry as name, delimiter and scope: "sid", ";" and "path" give "sid|;|path||".
    // With an empty scope the entry ends in three bars, "sid|;|||", a case the writer's
    // splitSessionIds expects.
    void readSessionIds(const char* name)
    {
        const CXTagNode* container = m_tree.findFirstTag(name);
        if (!container)
            return;
        std::string& joined = m_p.session_id;
        joined.clear();
        for (const CXTagNode* entry = container->getFirstChild(); entry; entry = entry->getNextSibling()) {
            joined += childText(*entry, "session_id_name");
            joined += '|';
            joined += childText(*entry, "session_id_delimiter");
            joined += '|';
            joined += childText(*entry, "session_id_scope");
            joined += "||";
        }
    }

    // Each child of the container is taken as a rule, whatever its name, and becomes one record:
    // kRecordStart and the four fields of appendRule.
    void readPageRules(const char* name)
    {
        const CXTagNode* container = m_tree.findFirstTag(name);
        if (!container)
            return;
        std::string& joined = m_p.page_rules;
        joined.clear();
        for (const CXTagNode* rule = container->getFirstChild(); rule; rule = rule->getNextSibling()) {
            joined += kRecordStart;
            appendRule(joined, *rule);
        }
    }

    // A record is the expression's name followed by its items in document order. A rule gives four
    // fields and an operator one, so rule, operator, rule makes 1 + 4 + 1 + 4 = 10 fields.
    void readCompoundRules(const char* name)
    {
        const CXTagNode* container = m_tree.findFirstTag(name);
        if (!container)
            return;
        std::string& joined = m_p.compound_page_rules;
        joined.clear();
        for (const CXTagNode* expression = container->getFirstChild(); expression;
             expression = expression->getNextSibling()) {
            joined += kRecordStart;
            appendField(joined, expression->getAttribute("name"));
            // Children of other names are skipped, because a stray field would shift every field
            // after it.
            for (const CXTagNode* item = expression->getFirstChild(); item; item = item->getNextSibling()) {
                if (item->getName() == "rule")
                    appendRule(joined, *item);
                else if (item->getName() == "operator")
                    appendField(joined, item->getText());
            }
        }
    }

    // The four fields of a service are its first four children, whatever their names.
    void readWebServices(const char* name)
    {
        const CXTagNode* container = m_tree.findFirstTag(name);
        if (!container)
            return;
        std::string& joined = m_p.DotNetWebServices;
        joined.clear();
        for (const CXTagNode* service = container->getFirstChild(); service; service = service->getNextSibling()) {
            joined += kRecordStart;
            appendField(joined, service->getAttribute("Name"));
            const CXTagNode* child = service->getFirstChild();
            // Exactly four fields are written per service, so that records have a fixed length:
            // two children give their texts and two empty fields, and a fifth child is ignored.
            for (int n = 0; n < 4; ++n) {
                appendField(joined, child ? child->getText() : std::string());
                if (child)
                    child = child->getNextSibling();
            }
        }
    }

    // Entries are merged by key: an entry of the document replaces the one of that key,
    // entries of other keys stay.
    void readQuintor(const char* name)
    {
        // The map is not cleared here, unlike the lists and joined texts above.
        const CXTagNode* container = m_tree.findFirstTag(name);
        if (!container)
            return;
        for (const CXTagNode* node = container->getFirstChild(); node; node = node->getNextSibling()) {
            TQuintorEntry entry(node->getAttribute("key"));
            for (const CXTagNode* path = node->getFirstChild(); path; path = path->getNextSibling())
                entry.AddPath(path->getText(), path->getAttribute("method"));
            // The whole entry is replaced, its paths are not merged with the old ones. When the
            // document repeats a key, the last entry wins.
            m_p.quintor.insert_or_assign(entry.key(), entry);
        }
    }

    TStartupParameters& m_p;
    CXTag& m_tree;
    // Only decrypt changes this, and only to false, so a later success does not hide an earlier
    // failure.
    bool m_ok = true;
};

}  // namespace

// The derivation runs after the whole table has been read, and also when a password failed. False
// therefore does not mean an unchanged record: the other values found are already in it.
bool TStartupParameters::ReadFromXTag(CXTag& tree)
{
    const bool ok = Reader(*this, tree).read();
    DeriveHomePageType();
    return ok;
}

// Both refusals come before the record is touched, whereas a false from ReadFromXTag comes after
// it was filled.
bool TStartupParameters::ParseXml(const std::string& text)
{
    CXTag tree;
    if (!tree.parse(text)) {
        RuntimeError("The scan parameters were not read: their XML text is malformed");
        return false;
    }
    // Without this test a tree with no element would count as a success, since every lookup would
    // just miss and read would return true.
    if (tree.begin().atEnd()) {
        RuntimeError("The scan parameters were not read: their XML text holds no element");
        return false;
    }
    return ReadFromXTag(tree);
}

// A file that cannot be opened gives false without a report; the later failures are reported where
// they occur.
bool TStartupParameters::ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream content;
    // For an empty file this insertion sets the failbit of content, but str() still gives the
    // empty text, which goes on to ParseXml.
    content << file.rdbuf();
    std::string text = content.str();
    // The text ends at its first NUL byte, as the file's text form does.
    if (const auto nul = text.find('\0'); nul != std::string::npos)
        text.erase(nul);
    // A scan plan declared ISO-8859-1 holds one byte per character; the record holds UTF-8.
    return ParseXml(Utf8FromXmlFileText(text));
}
