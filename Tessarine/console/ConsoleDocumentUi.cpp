/*
 * Carries the document's user interface calls to an output stream. Messages and status texts are
 * both written and kept in lists, and engine events are recorded and passed to the handler
 * together with the attached document. A separate function turns the site's totals into text.
 */
#include "ConsoleDocumentUi.h"

#include "SiteStatistics.h"
#include "TSLDoc.h"

#include <sstream>

// The loop and the stream are held by reference and must outlive this object. The handler gets the
// port while the members declared after it are still uninitialised, so its constructor must not
// call back into the port.
CConsoleDocumentUi::CConsoleDocumentUi(CConsoleEventLoop& loop, std::ostream& out)
    : m_Loop(loop), m_Out(out), m_Handler(*this)
{
}

void CConsoleDocumentUi::FatalMessage(const std::string& text)
{
    // Only recorded and written: the call returns and does not end the run.
    m_Fatal.push_back(text);
    m_Out << "Fatal: " << text << std::endl;
}

void CConsoleDocumentUi::MessageBox(const std::string& text)
{
    m_Messages.push_back(text);
    m_Out << "Message: " << text << std::endl;
}

void CConsoleDocumentUi::SetStatusText(const std::string& text)
{
    m_StatusTexts.push_back(text);
    m_Out << "Status: " << text << std::endl;
}

void CConsoleDocumentUi::ScanStatusChanged()
{
    // A run without a display follows the scan on its output.
    if (m_doc)
        m_Out << "Scan status: " << m_doc->GetScanStatus() << std::endl;
}

void CConsoleDocumentUi::EditStartupParms(int flags)
{
    // There is no editor without a display: the run goes on with the parameters it has.
    ++m_nEditorRuns;
    m_Out << "Scan parameters not edited (no display, flags " << flags << ")" << std::endl;
}

void CConsoleDocumentUi::EngineMessage(std::uint32_t message, std::uint32_t param1, std::uint32_t param2)
{
    // Recorded before the document is checked, so events dropped for want of a document still
    // appear in the list.
    m_EngineMessages.push_back(message);
    if (m_doc)
        m_Handler.Handle(*m_doc, message, param1, param2);
}

std::string SiteCountsText(const TSiteCounts& counts)
{
    std::ostringstream text;
    const auto line = [&](const char* name, auto value) { text << name << ": " << value << '\n'; };
    line("files", counts.m_all_files);
    line("internal links", counts.m_internal);
    line("external links", counts.m_external);
    line("broken links", counts.m_broken_links);
    line("broken internal links", counts.m_broken_internal);
    line("broken external links", counts.m_broken_external);
    line("broken anchors", counts.m_broken_anchors);
    line("pages with broken links", counts.m_pages_with_broken_links);
    line("pages with broken anchors", counts.m_pages_with_broken_anchors);
    line("not verified", counts.m_not_verified);
    line("levels", counts.m_num_levels);
    line("site size", static_cast<long long>(counts.m_size_of_site));
    return text.str();
}
