#pragma once

// The envelope in which the scan-parameter sheet takes and hands back its text:
//   scan_parameters_dialog
//     show_at_startup, set_as_default (written only)
//     SPLN: do_report, report_name, do_save_map, site_map, startup_parameters (the record)
// Each element is read as the first of its name anywhere in the document, so a bare
// parameter document is accepted too; what is missing keeps its default.

#include "ScanplanState.h"

#include <string>

struct ScanplanEnvelope {
    int showAtStartup = 1;
    int setAsDefault = 0;
};

// Lays the text over the state (the record with its defaults first) and sets the local-scan
// flag from the record's home-page type (a site-map file counts as a web scan). An empty
// text keeps every default. False, with the reason, for a text that is not a complete XML
// document: nothing is then read.
bool ReadScanplanEnvelope(const std::string& text, CScanplanState& state, ScanplanEnvelope& envelope,
                          std::string& reason);

// The envelope text of the state. False, with the reason, when a password of the record
// could not be encrypted (the text is then not to be handed out: it would lose it).
bool WriteScanplanEnvelope(CScanplanState& state, const ScanplanEnvelope& envelope, std::string& text,
                           std::string& reason);
