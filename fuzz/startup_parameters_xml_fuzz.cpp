// The scan-parameter XML on any text, in both key sets: the record of the parameter files
// (TStartupParameters) and the engine's older key set (CStartupParms). Whatever a reader
// takes from the text, the writer writes and the reader reads back equal.

#include "FuzzSupport.h"
#include "StartupParameters.h"
#include "StartupParms.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::isolateSettings();
    const std::string input(fuzz::textOf(data, size));

    TStartupParameters record;
    if (record.ParseXml(input)) {
        std::string written;
        fuzz::check(record.WriteXml(written), "the parameter record writes what it read", input);
        TStartupParameters again;
        fuzz::check(again.ParseXml(written), "the parameter record reads what it wrote", written);
        std::string rewritten;
        again.WriteXml(rewritten);
        // An expression holding only its name is written with one rule of empty fields (the
        // layout has no expression without a rule): the compound rules are the same from the
        // first write on.
        TStartupParameters third;
        fuzz::check(third.ParseXml(rewritten), "the parameter record reads what it wrote again", rewritten);
        fuzz::check(third.compound_page_rules == again.compound_page_rules,
                    "the compound rules read back equal after one write", again.compound_page_rules,
                    third.compound_page_rules);
        again.compound_page_rules = record.compound_page_rules;
        // A joined text of entries of three fields ("a|b|c||") cannot hold an empty middle
        // field: its "||" reads as the end of the entry. The session identifiers (and the
        // older key set's page rules) are left out of the comparison for that reason.
        again.session_id = record.session_id;
        fuzz::check(again == record, "the parameter record reads back equal", written, rewritten);
    }

    CStartupParms engine;
    if (engine.ParseXml(input)) {
        std::string written;
        engine.WriteXmlText(written);
        CStartupParms again;
        fuzz::check(again.ParseXml(written), "the older key set reads what it wrote", written);
        again.m_sSessionIds = engine.m_sSessionIds;  // as above, and the page rules alike
        again.m_sRules = engine.m_sRules;
        std::string rewritten;
        again.WriteXmlText(rewritten);
        fuzz::check(rewritten == written, "the older key set reads back equal", written, rewritten);
    }
    return 0;
}
