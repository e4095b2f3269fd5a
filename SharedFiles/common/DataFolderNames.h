#pragma once

// The product's data folder in the user's data folder ($XDG_DATA_HOME, else ~/.local/share)
// and the run-time data the programs make in it. Constants only, so that the uninstall hook,
// which links the C library alone, removes exactly what the programs create.

namespace varlo_data {

// The product's data folder.
inline constexpr char kProductFolder[] = "varlo";
// The per-site information folders of the engine and the desktop program.
inline constexpr char kSiteInfoFolder[] = "SiteInfo";
// The engine's default folder of comparison reports.
inline constexpr char kCompareFolder[] = "Compare";
// The monitor's events folder, and its event log beside it.
inline constexpr char kEventsFolder[] = "Events";
inline constexpr char kEventLogFile[] = "tslog.txt";
// The working folders of the log-analysis tool that the monitor starts.
inline constexpr char kLogToolDataFolder[] = "data";
inline constexpr char kLogToolHtmlFolder[] = "html";

// The run-time data the uninstall hook removes, in this order: the folders with everything
// in them, then the files. Everything else of the data folder is the user's and stays.
inline constexpr const char* kRunTimeFolders[] = {kSiteInfoFolder, kCompareFolder, kEventsFolder, kLogToolDataFolder,
                                                  kLogToolHtmlFolder};
inline constexpr const char* kRunTimeFiles[] = {kEventLogFile};

}  // namespace varlo_data
