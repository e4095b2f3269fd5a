/*
 * Turns the words of the command line into a ScanArguments and checks that the chosen options go
 * together. It works in three stages: a search for help, a loop that reads each option with its
 * values, and a series of checks on combinations, whose order decides which message the user gets.
 * Whether the named files, folders or addresses exist is not looked at here. The usage text
 * repeats the ranges and rules in words, so it has to change along with them.
 */
#include "ScanArguments.h"

#include <charconv>

namespace {

// A whole decimal number within [low, high], else nothing.
std::optional<int> numberIn(const std::string& text, int low, int high)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Requiring ptr to reach the end refuses trailing text: "4x" parses as 4 but stops before the
    // x. Empty text, a leading blank or plus sign, and numbers too large for int are refused
    // through ec.
    if (ec != std::errc() || ptr != end || value < low || value > high)
        return std::nullopt;
    return value;
}

}  // namespace

bool ParseScanArguments(const std::vector<std::string>& args, ScanArguments& parsed, std::string& message)
{
    // Clears what an earlier call left behind; an option that is not given keeps the initial value
    // from ScanArguments. After a failure the fields read so far stay set, so parsed is of use
    // only when true is returned.
    parsed = ScanArguments {};
    for (const std::string& arg : args) {
        // Searched for ahead of everything else, so help wins wherever it stands, even after a
        // faulty option or in the place of a value: "--workers --help" shows the help. No other
        // field is filled then.
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            return true;
        }
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--workers" || arg == "--level") {
            if (i + 1 >= args.size()) {
                message = arg + " needs a number";
                return false;
            }
            // Stepping i past the value keeps the loop from reading it as an option or target.
            // That is how the -1 of "--level -1" avoids the unknown-option branch.
            const std::string& text = args[++i];
            if (arg == "--workers") {
                // An empty optional means refused: 0 and 10 both end in the message, 1 and 9 pass.
                parsed.workers = numberIn(text, 1, 9);
                if (!parsed.workers) {
                    message = "--workers takes a number from 1 to 9, not \"" + text + "\"";
                    return false;
                }
            } else {
                // Accepts -1 to 500000, both included.
                parsed.level = numberIn(text, -1, 500000);
                if (!parsed.level) {
                    message = "--level takes a number from -1 (no limit) up, not \"" + text + "\"";
                    return false;
                }
            }
        } else if (arg == "--save-map" || arg == "--load-map") {
            // The next word is taken whatever it begins with; only a missing or empty one is
            // refused.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                message = arg + " needs a site-map file name";
                return false;
            }
            (arg == "--save-map" ? parsed.saveMap : parsed.loadMap) = args[++i];
        } else if (arg == "--engine" || arg.starts_with("--engine=")) {
            // "--engine" has 8 characters, so after an equals sign the value begins at index 9:
            // "--engine=server" gives "server". A bare "--engine=" gives an empty string, since
            // substr may start exactly at the end, and is refused below.
            std::string engine = arg.size() > 8 ? arg.substr(9) : std::string();
            // Only the form without an equals sign takes the next word. If there is none, engine
            // stays empty and gets the same message as a wrong name.
            if (arg == "--engine" && i + 1 < args.size())
                engine = args[++i];
            if (engine != "server" && engine != "in-process") {
                message = "--engine takes \"server\" or \"in-process\", not \"" + engine + "\"";
                return false;
            }
            // Assigned both ways, so the last --engine on the line decides.
            parsed.serverEngine = engine == "server";
        } else if (arg == "--compare") {
            // Both names must follow directly. With three words and i at 0, i + 2 is 2 and still
            // within the list; with two words it is not.
            if (i + 2 >= args.size() || args[i + 1].empty() || args[i + 2].empty()) {
                message = "--compare needs two site-map files: the baseline and the compared scan";
                return false;
            }
            parsed.compare = {args[i + 1], args[i + 2]};
            // Skips the two file names; the loop's own ++i then moves on to the next option.
            i += 2;
        } else if (arg == "--root") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                message = "--root needs a folder";
                return false;
            }
            parsed.siteRoot = args[++i];
        } else if (arg == "--report-dir" || arg == "--template-dir") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                message = arg + " needs a folder";
                return false;
            }
            (arg == "--report-dir" ? parsed.reportDir : parsed.templateDir) = args[++i];
        } else if (arg == "--report") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                message = "--report needs a folder";
                return false;
            }
            parsed.htmlReportDir = args[++i];
        } else if (arg == "--rescan") {
            parsed.rescan = true;
        } else if (arg == "--no-robots") {
            parsed.noRobots = true;
        } else if (arg == "--externals") {
            parsed.externals = true;
        } else if (arg == "--quiet") {
            parsed.quiet = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not get here because of the length test and is taken as a target.
            message = "unknown option " + arg;
            return false;
        } else if (parsed.target.empty()) {
            // An empty word can land here too; it leaves target empty, so a later target is still
            // accepted, and if none follows a plain scan fails at the last check.
            parsed.target = arg;
        } else {
            message = "more than one target: " + parsed.target + " and " + arg;
            return false;
        }
    }
    // compare is filled only by --compare, so it also marks the mode. Returning from this block is
    // what lets --report-dir through, which the next check refuses. Options not tested here, such
    // as --workers, pass without a message.
    if (!parsed.compare.empty()) {
        if (!parsed.target.empty() || !parsed.loadMap.empty() || !parsed.saveMap.empty() || parsed.rescan ||
            !parsed.htmlReportDir.empty()) {
            message = "--compare compares two stored site maps and takes no target, --load-map, --save-map, --rescan "
                      "or --report";
            return false;
        }
        return true;
    }
    // Reached only without --compare, so --report-dir is wrong here in any case, while
    // --template-dir is accepted if --report is also given.
    if (!parsed.reportDir.empty() || (!parsed.templateDir.empty() && parsed.htmlReportDir.empty())) {
        message = "--report-dir and --template-dir go with --compare (--template-dir also with --report)";
        return false;
    }
    if (parsed.serverEngine && !parsed.htmlReportDir.empty()) {
        message = "--report writes the reports of an in-process scan or a stored site map, not with --engine=server";
        return false;
    }
    // Must stand before the two blocks below, which return true for a good --rescan or --load-map
    // without looking at serverEngine.
    if (parsed.serverEngine && (parsed.rescan || !parsed.loadMap.empty())) {
        message = "--engine=server scans and stores only: site maps are loaded and rescanned in-process";
        return false;
    }
    // Tested before the plain --load-map block because a rescan sets loadMap as well, and that
    // block would refuse the --save-map that a rescan may have.
    if (parsed.rescan) {
        if (parsed.loadMap.empty() || !parsed.target.empty()) {
            message = "--rescan brings the site map of --load-map up to date and takes no target";
            return false;
        }
        return true;
    }
    // Without --rescan a loaded map is only reported, so there is nothing new to store.
    if (!parsed.loadMap.empty()) {
        if (!parsed.target.empty() || !parsed.saveMap.empty()) {
            message = "--load-map prints a stored site map and takes no target and no --save-map";
            return false;
        }
        return true;
    }
    // What remains is a fresh scan, the one mode that needs a target.
    if (parsed.target.empty()) {
        message = "no start URL, folder or parameter file given";
        return false;
    }
    return true;
}

std::string ScanUsageText()
{
    // The compiler joins these literals into one string, so each line needs its own \n, and a line
    // added without one runs into the next.
    return "usage: varlo-scan <start URL | ftp:// address | local folder or page | parameters.spln>\n"
           "                  [--workers N] [--level N] [--no-robots] [--externals] [--quiet]\n"
           "                  [--save-map FILE.vts] [--engine server] [--report DIR [--template-dir DIR]]\n"
           "                  [--root DIR]\n"
           "       varlo-scan --load-map FILE.vts [--report DIR [--template-dir DIR]]\n"
           "       varlo-scan --rescan --load-map FILE.vts [--save-map FILE.vts] [--quiet] [--report DIR]\n"
           "       varlo-scan --compare BASELINE.vts COMPARED.vts [--report-dir DIR] [--template-dir DIR]\n"
           "       varlo-scan --help\n"
           "Scans one site and reports its problems (broken links with their reasons, broken\n"
           "anchors, orphans, redirects) and totals on stdout, then its pages and files.\n"
           "  --workers N   crawl threads, 1 to 9 (default 4)\n"
           "  --level N     deepest link level to crawl (the start page is level 1; -1 no limit)\n"
           "  --no-robots   do not honour robots.txt\n"
           "  --externals   check links that leave the site\n"
           "  --quiet       no progress line on stderr\n"
           "  --root D      with a local page or folder: the site's root folder D, which holds\n"
           "                the start (default: the start's folder); links above D are\n"
           "                checked as files outside the site\n"
           "  --save-map F  store the site map of the scan in F (also when it was stopped)\n"
           "  --load-map F  print the report of the site map stored in F, without scanning\n"
           "  --rescan      with --load-map: ask the site only what changed since the stored\n"
           "                scan, fetch just the changed and new pages, drop the vanished ones,\n"
           "                report the updated map and, with --save-map, store it\n"
           "  --engine E    who scans: in-process (default), or server: the engine server on\n"
           "                the session bus (started by the bus once registered); its report\n"
           "                gives what the server answers: the totals it counts and whether\n"
           "                the start page was reached (no lists of pages and links yet),\n"
           "                then its state, duration and counts; --save-map lets the server\n"
           "                store the map\n"
           "  --report D    also write the HTML report set of the scanned or loaded site map\n"
           "                into folder D (open D/summary.html); the engine server and report\n"
           "                components beside the program write it on a private bus\n"
           "  --compare B C list the files added, deleted and modified between two stored\n"
           "                scans of a site (B the earlier) and write the comparison reports\n"
           "  --report-dir D   the folder of the comparison reports (default: the setting\n"
           "                   ComparePath, else the private folder varlo/Compare in the\n"
           "                   user's data folder)\n"
           "  --template-dir D the folder of the report templates and style sheets (default:\n"
           "                   the template folder beside the program)\n"
           "  -h, --help    show this text\n"
           "Exit codes: 0 scan completed (or comparison written), 1 bad arguments, start or\n"
           "comparison failed, 2 scan stopped or the site could not be reached.\n";
}
