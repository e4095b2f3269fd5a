#pragma once

// What the report-data and site-properties dumps share: a light XML tree whose root holds
// the scan parameters first, then the dump's own elements; its text form (compact, no XML
// declaration) and its file form (the caller's header, then the document).
//
// Report dumps are handed to style sheets, exported and mailed: the scan parameters in them
// never carry a password, not even in its encrypted form (the password elements stay, empty).

#include "XTag.h"
#include "com/HResult.h"

#include <string>
#include <string_view>

class CStartupParms;

// The scan parameters as their XML text (the older key set) with every password left out:
// a dump is read by people and style sheets that have no use for them.
std::string ParameterTextWithoutPasswords(const CStartupParms& parameters);

class CXmlDumpDocument {
public:
    // Makes the root element and appends the scan-parameter element ("startup_parameters")
    // with its passwords emptied. status() tells E_FAIL (reported) when the parameter text
    // did not parse; the document then holds the root alone.
    CXmlDumpDocument(std::string rootName, const CStartupParms& parameters);
    CXmlDumpDocument(const CXmlDumpDocument&) = delete;
    CXmlDumpDocument& operator=(const CXmlDumpDocument&) = delete;

    HRESULT status() const { return m_status; }

    // Appends an element holding one text under the root, or under parent; the text is
    // made safe for XML (XmlSafeText). The position of the new element.
    CXTagIterator addElement(std::string_view name, std::string_view text);
    CXTagIterator addElement(CXTagIterator parent, std::string_view name, std::string_view text);

    // The document as text: no declaration, no white space between elements.
    std::string text();

    // Writes the header (with "\n" added when it does not end with one; nothing for an empty
    // header), then the document; line breaks of the header are stored as CR LF. The file
    // is written beside its place and renamed over it, so a failed write leaves any earlier
    // file as it was. S_OK, or E_FAIL (reported with the path and the reason) when the file
    // cannot be written.
    HRESULT save(const std::string& path, const std::string& header);

private:
    CXTag m_tree;
    CXTagIterator m_root;
    HRESULT m_status = S_OK;
};
