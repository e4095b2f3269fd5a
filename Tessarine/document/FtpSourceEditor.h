#pragma once

// The source view's editor as the document fills it from the FTP server.

#include <string>

class IFtpSourceEditor {
public:
    virtual ~IFtpSourceEditor() = default;
    // A notice in the editor's place while the page loads.
    virtual void ShowNotice(const std::string& text) = 0;
    // The page's text as the server holds it: shown coloured, unmodified, writable, marked as
    // loaded through FTP, with the page's address in the caption.
    virtual void ShowRemotePage(const std::string& url, const std::string& text) = 0;
    // The page could not be fetched: the view fills itself the normal way (it is current).
    virtual void FillFromDocument() = 0;
};
