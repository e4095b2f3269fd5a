/*
 * Carries one driver command from argument list to exit status, and turns a call back into a
 * method call on the controller. RunDriver parses the arguments, picks one operation, passes it to
 * the supplied call function and prints a single outcome line, so it needs no knowledge of the
 * transport. CallAutomation is the other end: it unpacks the arguments by position, so their order
 * in a DriverCall is a contract between whoever builds the call and this switch.
 */
#include "DriverRun.h"

#include "AutomateBrevant.h"

namespace {

constexpr const char* kProgram = "varlo-brevant-driver: ";

// Selects the wording for exit code -1: these three operations write settings, so a failure means
// nothing was recorded, while for the others it reads as a failed check.
bool Records(DriverOperation operation)
{
    return operation == DriverOperation::Record || operation == DriverOperation::CompareRecord ||
           operation == DriverOperation::WebPageRecord;
}

const char* SuccessText(DriverOperation operation)
{
    switch (operation) {
    case DriverOperation::Record:
    case DriverOperation::WebPageRecord: return "the scan settings were recorded";
    case DriverOperation::CompareRecord: return "the comparison settings and the baseline site map were recorded";
    case DriverOperation::PlayBack:
    case DriverOperation::WebPagePlayBack: return "the check passed: the scan found no problems";
    case DriverOperation::ComparePlayBack: return "the check passed: the site is as the baseline";
    case DriverOperation::Open:
    case DriverOperation::WebPageOpen:
    case DriverOperation::CompareOpen: return "the desktop program was started to show the result";
    }
    return "done";
}

}  // namespace

// Words three outcomes: 0 is success, -1 a negative result, anything else a run that could not be
// made. Record with -1 and no reason gives "record: nothing was recorded (exit status 255)".
std::string DriverOutcomeLine(DriverOperation operation, long exitCode, const std::string& failure)
{
    std::string line = std::string(DriverOperationWord(operation)) + ": ";
    if (exitCode == 0)
        line += SuccessText(operation);
    else if (exitCode == -1)
        line += std::string(Records(operation) ? "nothing was recorded" : "the check failed") +
                (failure.empty() ? "" : ": " + failure);
    else
        line += "could not be run: " +
                (failure.empty() ? std::string("an argument or file is missing, or the desktop program could not run")
                                 : failure);
    return line + " (exit status " + std::to_string(DriverExitStatus(exitCode)) + ")";
}

int RunDriver(const std::vector<std::string>& arguments, const DriverCallFunction& call,
              const DriverTraceFunction& trace, std::ostream& out, std::ostream& err)
{
    std::string commandLine;
    for (const std::string& argument : arguments)
        commandLine += (commandLine.empty() ? "" : " ") + argument;
    trace("CBrevantDriver() command line: " + commandLine);

    CBrevantDriverCommandLineInfo info = ParseDriverCommandLine(arguments);
    std::optional<DriverCall> chosen = ChooseDriverCall(info);
    int status = kDriverUsageExitStatus;
    // An unknown switch wins even when a valid operation word was also given, so such a command
    // line does not reach the controller.
    if (!info.unknownSwitch.empty()) {
        err << kProgram << "unknown switch: " << info.unknownSwitch << " (exit status " << status << ")\n"
            << kDriverUsage << "\n";
    } else if (!chosen) {
        err << kProgram << "no operation given (exit status " << status << ")\n" << kDriverUsage << "\n";
    } else {
        // Traced before the call, so the trace shows what was attempted even if the call does not
        // come back.
        if (std::string line = DriverCallTrace(info, chosen->operation); !line.empty())
            trace(line);
        std::optional<DriverAnswer> answer = call(*chosen);
        if (answer) {
            // The trace holds the raw code while the process gets the mapped status: -1 is traced
            // as -1 but returned as 255.
            trace("Exiting with error code: " + std::to_string(answer->exitCode));
            (answer->exitCode == 0 ? out : err)
                << kProgram << DriverOutcomeLine(chosen->operation, answer->exitCode, answer->failure) << "\n";
            return DriverExitStatus(answer->exitCode);
        }
        err << kProgram << DriverOperationWord(chosen->operation) << ": not run (exit status " << status << ")\n";
    }
    trace("Exiting with error code: " + std::to_string(status));
    return status;
}

long CallAutomation(CAutomateBrevant& controller, const DriverCall& call)
{
    const std::vector<std::string>& a = call.arguments;
    // Drops the reason of an earlier call on the same controller, so that one read afterwards
    // belongs to this call.
    controller.ClearFailure();
    // at() throws std::out_of_range when the list is shorter than the operation needs, instead of
    // reading past its end.
    switch (call.operation) {
    case DriverOperation::Record: return controller.AnalyzeSiteRecord(a.at(0));
    case DriverOperation::PlayBack: return controller.AnalyzeSitePlayBack(a.at(0), a.at(1), a.at(2));
    case DriverOperation::Open: return controller.AnalyzeSiteOpen(a.at(0));
    case DriverOperation::CompareRecord: return controller.CSRecord(a.at(0), a.at(1));
    case DriverOperation::ComparePlayBack: return controller.CSPlayBack(a.at(0), a.at(1), a.at(2), a.at(3));
    case DriverOperation::CompareOpen: return controller.CSOpen(a.at(0), a.at(1));
    case DriverOperation::WebPageRecord: return controller.WebPageRecord(a.at(0), a.at(1));
    case DriverOperation::WebPagePlayBack: return controller.WebPagePlayBack(a.at(0), a.at(1));
    case DriverOperation::WebPageOpen: return controller.WebPageOpen(a.at(0));
    }
    return -2;
}
