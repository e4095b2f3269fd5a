#pragma once

// The logic of the "Proxy" page: the proxy fields are the record's own (address,
// exceptions, user name, password); the page can copy the proxy of the user's desktop
// settings (CDesktopProxySettings) into them.

#include "DesktopProxySettings.h"
#include "PageMessage.h"
#include "StartupParameters.h"

#include <string>
#include <vector>

class CProxyPageLogic {
public:
    CProxyPageLogic(TStartupParameters& record, CDesktopProxySettings settings = {});

    // Every activation: finds where the desktop's proxy settings are.
    void Activate();
    // The copy button: enabled when a source was found; "Get Proxy Information From " and
    // its name.
    bool CopyEnabled() const { return m_source != CDesktopProxySettings::kNone; }
    std::string CopyButtonText() const;
    const std::string& SourceName() const { return m_sSourceName; }

    // Copies address and exceptions of the source and empties user name and password; on
    // failure the record is unchanged and the message to show is returned.
    std::vector<SPageMessage> Copy();

private:
    TStartupParameters* m_record;
    CDesktopProxySettings m_settings;
    CDesktopProxySettings::Source m_source = CDesktopProxySettings::kNone;
    std::string m_sSourceName = CDesktopProxySettings::NameOf(CDesktopProxySettings::kNone);
};
