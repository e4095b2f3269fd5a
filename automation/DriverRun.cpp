#include "DriverRun.h"

#include "AutomateBrevant.h"

int RunDriver(const std::vector<std::string>& arguments, const DriverCallFunction& call,
              const DriverTraceFunction& trace, std::ostream& err)
{
    std::string commandLine;
    for (const std::string& argument : arguments)
        commandLine += (commandLine.empty() ? "" : " ") + argument;
    trace("CBrevantDriver() command line: " + commandLine);

    CBrevantDriverCommandLineInfo info = ParseDriverCommandLine(arguments);
    std::optional<DriverCall> chosen = ChooseDriverCall(info);
    int status = kDriverUsageExitStatus;
    if (!info.unknownSwitch.empty()) {
        err << "unknown switch: " << info.unknownSwitch << "\n" << kDriverUsage << "\n";
    } else if (!chosen) {
        err << "no operation given\n" << kDriverUsage << "\n";
    } else {
        if (std::string line = DriverCallTrace(info, chosen->operation); !line.empty())
            trace(line);
        std::optional<long> exitCode = call(*chosen);
        if (exitCode) {
            trace("Exiting with error code: " + std::to_string(*exitCode));
            return DriverExitStatus(*exitCode);
        }
        err << kDriverUsage << "\n";
    }
    trace("Exiting with error code: " + std::to_string(status));
    return status;
}

long CallAutomation(CAutomateBrevant& controller, const DriverCall& call)
{
    const std::vector<std::string>& a = call.arguments;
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
