#pragma once

// The "URL" page: the scheme (HTTP, HTTPS or a local file), the start address with the
// recent addresses of the scheme, the user agent and the level limit of the scan.

#include "PageLogic.h"

#include <string>
#include <vector>

class CUrlPageLogic : public CPageLogic {
public:
    enum Scheme : int { kHttp = 0, kHttps = 1, kLocal = 2 };
    // Controls that a failed check names.
    static constexpr int kAddressBox = 203;
    static constexpr int kLevelField = 205;
    // Where an empty web scan starts.
    static constexpr const char* kDefaultAddress = "http://www.example.com/";

    explicit CUrlPageLogic(CScanplanState& state);

    void Initialize() override;
    void Load() override;
    PageCheck Save() override;

    // The prefix shown before the address of a scheme. A local site's address is an absolute
    // path, which "file://" turns into the file address.
    static const char* PrefixOf(int scheme);
    // The user-agent index of an agent number and back (agent 3 is never written).
    static int AgentIndexOf(int agent);
    static int AgentOf(int index);
    static const std::vector<std::string>& AgentNames();

    // Commands of the page.
    // A scheme button: the address list becomes the scheme's recent list with its first
    // entry in the box. True when the scan changed between web and local (the sheet then
    // rebuilds its page set).
    bool ChooseScheme(int scheme);
    void ChooseEntireSite();
    void ChooseLevelLimit();
    // "Sta&rt" is enabled exactly when the address box holds text.
    bool StartEnabled() const { return !address.empty(); }
    bool ReadOnly() const { return State().HasFlag(kUrlReadOnly); }

    // The page's values, bound to its controls.
    int scheme = kHttp;
    std::string address;                 // the box's text, without the prefix
    std::vector<std::string> recent;     // the box's list
    int agentIndex = 0;
    int levelChoice = 0;                 // 0 the entire site, 1 to a level
    std::string levelText;               // the level field: digits, or "All"
    bool schemeSwitched = false;

private:
    int m_nLevel = 0;
};
