/*
 * Takes one parsed command line to its exit code with no window. The engine server is made
 * reachable first, on the session bus or on a private one; then the loop, the console form and the
 * document are built on the stack and wired together. A conversion runs straight through the
 * document, while other work is started by CStartupRun and carried on by the loop until a quit
 * code is posted.
 */
#include "ConsoleProgram.h"

#include "ConsoleDocumentUi.h"
#include "ConsoleEventLoop.h"
#include "EngineEventHandler.h"
#include "PrivateEngineBus.h"
#include "StartupRun.h"
#include "TSLCommandLineInfo.h"
#include "TSLDoc.h"

#include "RuntimeRun.h"

#include <memory>

namespace {

int RunDocument(const CTSLCommandLineInfo& info, std::ostream& out, std::ostream& err)
{
    CConsoleEventLoop loop;
    CConsoleDocumentUi ui(loop, out);
    CTSLDoc doc(ui);
    ui.Attach(&doc);
    // The document leaves with its engine released, whatever way the run ends.
    struct Detach {
        CConsoleDocumentUi& ui;
        CTSLDoc& doc;
        ~Detach()
        {
            // detach is declared after loop, ui and doc, so this runs before any of them is
            // destroyed; run, declared later still, is already gone by then.
            ui.Attach(nullptr);
            doc.DeleteContents();
        }
    } detach{ui, doc};

    if (info.m_bConvert) {
        if (!doc.OnNewDocument())
            return kUnattendedFailureExitCode;
        const bool converted = doc.ExtractSpln(info.m_sConvertPath);
        if (!converted)
            err << "varlo-desktop: the site maps of " << info.m_sConvertPath << " could not all be converted\n";
        return converted ? 0 : kUnattendedFailureExitCode;
    }

    const auto open = [&](const std::string& path) -> CTSLDoc* {
        ui.SetProcessingCommandLine(true);
        const bool opened = doc.OnOpenDocument(path);
        ui.SetProcessingCommandLine(false);
        return opened ? &doc : nullptr;
    };
    bool quitWhenDone = false;
    bool scriptRunning = false;
    bool showReports = true;
    CStartupRun run(info, ui.Handler(), open, {quitWhenDone, scriptRunning, showReports});
    switch (run.Start()) {
    case CStartupRun::Outcome::kStarted:
        break;
    case CStartupRun::Outcome::kFailed:
        err << "varlo-desktop: " << run.m_sFailure << "\n";
        return kUnattendedFailureExitCode;
    case CStartupRun::Outcome::kNothingToRun:
        return 0;
    }
    // Reached only after kStarted. The code is the one given to the first Quit; the message below
    // adds a reason but does not change it.
    const int code = loop.Run();
    if (ui.Handler().RunFailed())
        err << "varlo-desktop: the run did not do all it was asked (see the lines above and the trace)\n";
    return code;
}

}  // namespace

bool ReachEngineServer(std::unique_ptr<CPrivateEngineBus>& bus, std::ostream& err)
{
    if (SessionBusServesEngine())
        return true;
    bus = std::make_unique<CPrivateEngineBus>();
    std::string message;
    if (!bus->Start(message)) {
        // A bus that did not start is dropped, so a caller never holds one after false; the reason
        // survives in message.
        bus.reset();
        err << "varlo-desktop: no session bus with the engine server, and no private message bus: " << message
            << "\n";
        return false;
    }
    err << "varlo-desktop: no session bus with the engine server; the engine server runs on a private "
           "message bus of this run\n";
    return true;
}

int RunWithoutDisplay(const CTSLCommandLineInfo& info, std::ostream& out, std::ostream& err)
{
    CRuntimeRun runtime(kTessarineRuntimeKey, "desktop");
    // Declared here so that a private bus outlives RunDocument, whose document releases its engine
    // on the way out. It stays null when the session bus serves the engine.
    std::unique_ptr<CPrivateEngineBus> bus;
    if (!ReachEngineServer(bus, err))
        return kUnattendedFailureExitCode;
    return RunDocument(info, out, err);
}
