#pragma once

// Settings of the product profile in the current user's settings store:
// "Software\Varlo Software Inc.\VARLO Tessarine\6.0\" followed by the caller's subkey.

#include <cstdint>
#include <string>
#include <vector>

// The string lists, by type number, and the key name each is kept under.
enum StringListType : int {
    kNetDataMappings = 0,    // "net_data_mappings"
    kNetDataMacroPaths = 1,  // "net_data_macropaths"
    kExcludePaths = 2,       // "exclude_paths"
    kServers = 4,            // "servers"
};

// Replaces the list's key: the count as decimal text in "number", the items in "0", "1", ...
// False when the type is unknown or the key cannot be created (nothing is written then).
bool SaveStringListToRegistry(const std::string& subkey, int type, const std::vector<std::string>& list);
// Empties list, then reads the items back in order; empty items are dropped. A missing key
// leaves the list empty.
void LoadStringListFromRegistry(const std::string& subkey, int type, std::vector<std::string>& list);
// The "ParseWordDocs" number of "settings"; 0 when it cannot be read.
std::uint32_t ReadParseWordDocsSetting();

// What a window needs to make a font; the GUI layer turns it into its own font object.
// An empty face name stands for the default GUI font.
struct FontRequest {
    std::string faceName;
    int height = 0;
    int weight = 0;
};
enum FontWeight : int { FW_DONTCARE = 0, FW_BOLD = 700 };

// The face stored as the default value of "Font" (the default GUI font when none is
// stored), with the height and no particular weight.
void CreateSettingsFont(FontRequest& font, int height);
// The default GUI font with the height, bold when asked.
void CreateGuiFont(FontRequest& font, int height, bool bold);
