#pragma once

// What the FTP Browse for Folder dialog shows and does, without the window: a tree of
// remote folders read folder by folder through the browse support as the user opens them,
// rooted at the account's home folder (or a given start folder), with a ".." item to go up,
// a way back home, and the folder chosen at OK. The dialog mirrors the items into its tree
// control, shows the messages this model returns and ends with Cancel where it says so.

#include "CFtpBrowseItem.h"
#include "Error.h"

#include <memory>
#include <string>

class CFtpBrowseSupport;

class CFtpBrowseModel {
public:
    CFtpBrowseModel(CFtpBrowseSupport& support, std::string server, std::string userName, std::string password,
                    std::string startFolder = {});

    // Before the first connection: the message after which the dialog ends with Cancel (no
    // server, no user name); empty when it may go on.
    std::string start_message() const;

    // Connects (unless restarting after "Home" or a step up) and makes the tree: the root
    // folder with one placeholder child. False with the message to show when the connection
    // failed; the dialog then ends with Cancel.
    bool build_tree(std::string& message);

    CFtpBrowseItem* root() const { return m_root.get(); }
    const std::string& home_folder() const { return m_sHome; }
    const std::string& start_folder() const { return m_sStartFolder; }
    bool home_enabled() const { return m_bHomeEnabled; }
    bool is_up_item(const CFtpBrowseItem* item) const { return item && item == m_pUpItem; }

    // The folder item was opened: reads it unless it was read before. A listing that fails
    // leaves the message to show. Answers the child to open next when the start folder's
    // path continues through it, else nullptr.
    CFtpBrowseItem* open_folder(CFtpBrowseItem* item, std::string& message);
    void close_folder(CFtpBrowseItem* item);
    // Opens the root and every folder along the start folder's path, as the dialog does one
    // by one; the last folder opened.
    CFtpBrowseItem* open_root(std::string& message);

    // The remote path of an item: its text below its ancestors' texts, each without what a
    // link shows after " -> ".
    std::string full_path(const CFtpBrowseItem* item) const;
    // OK: the chosen folder, ending in "/" (a file item gives its folder). False without a
    // selected item: the dialog stays open.
    bool result_for(const CFtpBrowseItem* selected, std::string& result) const;

    // Going up from the root: true when the tree is to be built again (the dialog starts its
    // timer), false with the message when the server refuses the folder above.
    bool go_up(std::string& message);
    // Back to the home folder; the tree is to be built again.
    void go_home();

    // The message for a failed connection, chosen by its error code.
    static std::string ConnectionFailureMessage(const CError& error, const std::string& server,
                                                const std::string& userName);

private:
    CFtpBrowseSupport& m_support;
    std::string m_sServer;
    std::string m_sUserName;
    std::string m_sPassword;
    std::string m_sHome;
    std::string m_sStartFolder;
    std::string m_sPendingPath;
    std::string m_sNoFiles;
    bool m_bRestart = false;
    bool m_bHomeEnabled = false;
    std::unique_ptr<CFtpBrowseItem> m_root;
    CFtpBrowseItem* m_pUpItem = nullptr;
};
