/*
 * Turns the XML of a start-up script into the entries and the two flags of CStartupScript. Both
 * read methods parse into a local tree and start the shared walk only when parsing succeeded, so a
 * failed read leaves the object as it was. Each successful read replaces the flags but appends to
 * the entries already there.
 */
#include "StartupScript.h"

#include "XTag.h"

#include "VarloRunTime.h"

#include <charconv>

namespace {

// Text that does not begin with a number, or a number too large for int, leaves 0: "2x" gives 2,
// but " 2" gives 0 because from_chars skips no blanks.
int IntegerOf(const std::string& text)
{
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// An attribute read as a switch: missing or empty gives the default, else whether its
// integer value is not 0.
bool SwitchOf(const CXTagNode* element, const char* name, bool fallback)
{
    const std::string value = element ? element->getAttribute(name) : std::string();
    return value.empty() ? fallback : IntegerOf(value) != 0;
}

bool ReadScript(CXTag& tree, CStartupScript& script)
{
    CXTagNode* root = tree.findFirstTag("vtslight_script");
    if (!root)
        root = tree.findFirstTag("scan_script");
    // A file without a script element acts as a script element without attributes.
    script.m_bShutDown = SwitchOf(root, "shutdown", true);
    script.m_bShowReport = SwitchOf(root, "showreport", false);

    CXTagNode* entry = tree.findFirstTag("vtslight_script_entry");
    if (!entry)
        entry = tree.findFirstTag("scan_script_entry");
    for (; entry; entry = entry->getNextSibling()) {
        CStartupScript::ScriptEntry read;
        for (const CXTagNode* child = entry->getFirstChild(); child; child = child->getNextSibling()) {
            const std::string& name = child->getName();
            if (name == "sprm" || name == "spln") {
                read.scanPlanPath = child->getText();
            } else if (name == "map") {
                read.siteMapPath = child->getText();
            } else if (name == "report") {
                read.reportPath = child->getText();
                read.reportKind = ReportKindOfScriptType(child->getAttribute("type"));
            }
        }
        // Tested only after all children are read, so the plan may stand anywhere within its
        // entry.
        if (read.scanPlanPath.empty()) {
            RuntimeError("No spln file to run, ignoring script entry.");
            continue;
        }
        script.m_Entries.push_back(std::move(read));
    }
    // A parsed script without a usable entry still counts as read.
    return true;
}

}  // namespace

int ReportKindOfScriptType(const std::string& value)
{
    const int type = IntegerOf(value);
    // "3" becomes 4, while "4", "0" and empty text fall outside the range and give 2.
    if (type < 1 || type > 3)
        return 2;
    return type == 3 ? 4 : type;
}

bool CStartupScript::Read(const std::string& path)
{
    CXTag tree;
    return tree.parseFile(path) && ReadScript(tree, *this);
}

bool CStartupScript::ReadText(const std::string& text)
{
    CXTag tree;
    return tree.parse(text) && ReadScript(tree, *this);
}
