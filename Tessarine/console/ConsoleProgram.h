#pragma once

// The desktop program's run without a display ("nogui" with "scan:", "script:" or
// "vtstox:"): the site document over the console form, never the window toolkit. The engine
// server is reached on the session bus when that bus can start it; otherwise (a container, a
// CI machine, a login over ssh) the run starts a message bus of its own with the engine
// server on it, and says so on the error stream. Status lines go to out.

#include <memory>
#include <ostream>

class CPrivateEngineBus;
class CTSLCommandLineInfo;

// Runs the command line's work to its end; the process's exit code: 0 and 1 the results of
// the run (with "ratcodes": 0 problems found, 1 none; otherwise 0), 3 (kUnattendedFailureExitCode)
// when the run failed.
int RunWithoutDisplay(const CTSLCommandLineInfo& info, std::ostream& out, std::ostream& err);

// Makes sure the engine server can be reached: true when the session bus serves it, or when
// bus now holds a private message bus that does (said on err); false with the reason on err.
bool ReachEngineServer(std::unique_ptr<CPrivateEngineBus>& bus, std::ostream& err);
