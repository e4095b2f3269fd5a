#pragma once

// Fetches the robots.txt of an internet site and of each further server of its scan into
// the link graph's robots.txt rules, when the scan honours them.
// CSiteManager::get_robots_txt_paths forwards here.

#include "ScanPreparationHooks.h"

class CFileDownloadThread;
class CLinkGraph;
class CStartupParms;
class ISiteManagerServices;

class CRobotsTxtService {
public:
    // The graph whose rules are filled, the parameters (their further servers), the site
    // manager (site kind and site string), its robots.txt download thread and its hooks.
    // All must outlive the service.
    CRobotsTxtService(CLinkGraph& graph, const CStartupParms& parms, const ISiteManagerServices& services,
                      CFileDownloadThread& download, ScanPreparationHooks hooks);

    // Nothing unless honour is set and the site is an internet site (kind 1). Otherwise
    // fires event 3 with the site string as its text, sends the status text "Requesting
    // robots.txt file.", then reads the site's robots.txt (its paths replace those held)
    // and each further server's (its paths are stored with the server in front). A server
    // whose file cannot be read adds nothing; a cancelled scan stops at the next server.
    void get_robots_txt_paths(bool honour);

private:
    CLinkGraph& m_graph;
    const CStartupParms& m_parms;
    const ISiteManagerServices& m_services;
    CFileDownloadThread& m_download;
    ScanPreparationHooks m_hooks;
};
