/*
 * Turns the driver's arguments into at most one controller call and maps an operation's result to
 * a process exit status. ParseDriverCommandLine marks the operation words it meets and sorts plain
 * arguments into seven numbered slots; ChooseDriverCall then picks one marked operation and copies
 * its slots into the controller's argument order. The slot numbers in FillOperationSlots,
 * ChooseDriverCall and DriverCallTrace form one shared layout and must change together. Word order
 * matters, since a plain argument is placed by the words read before it.
 */
#include "DriverCommandLine.h"

#include <cctype>

namespace {

struct OperationWord {
    const char* word;
    DriverOperation operation;
    const char* controllerName;
};

// DriverOperationName and DriverOperationWord index this table by the enum's value, so its rows
// must stay in the order of DriverOperation. The words are lower case because OperationOfWord
// lowers its input before comparing.
const OperationWord kWords[] = {
    {"record", DriverOperation::Record, "AnalyzeSiteRecord"},
    {"playback", DriverOperation::PlayBack, "AnalyzeSitePlayBack"},
    {"open", DriverOperation::Open, "AnalyzeSiteOpen"},
    {"compare_record", DriverOperation::CompareRecord, "CSRecord"},
    {"compare_playback", DriverOperation::ComparePlayBack, "CSPlayBack"},
    {"compare_open", DriverOperation::CompareOpen, "CSOpen"},
    {"wp_record", DriverOperation::WebPageRecord, "WebPageRecord"},
    {"wp_playback", DriverOperation::WebPagePlayBack, "WebPagePlayBack"},
    {"wp_open", DriverOperation::WebPageOpen, "WebPageOpen"},
};

// The order in which a plain argument looks for its operation (open before playback), and
// the order in which the operation to run is chosen.
const DriverOperation kFillOrder[] = {
    DriverOperation::Record,          DriverOperation::Open,          DriverOperation::PlayBack,
    DriverOperation::CompareRecord,   DriverOperation::ComparePlayBack, DriverOperation::CompareOpen,
    DriverOperation::WebPageRecord,   DriverOperation::WebPagePlayBack, DriverOperation::WebPageOpen,
};
// Differs from kFillOrder only in putting PlayBack before Open. With "-open -playback a b", Open
// takes both arguments into slot 1, leaving "b" there, and PlayBack is the operation chosen.
const DriverOperation kDispatchOrder[] = {
    DriverOperation::Record,          DriverOperation::PlayBack,      DriverOperation::Open,
    DriverOperation::CompareRecord,   DriverOperation::ComparePlayBack, DriverOperation::CompareOpen,
    DriverOperation::WebPageRecord,   DriverOperation::WebPagePlayBack, DriverOperation::WebPageOpen,
};

std::optional<DriverOperation> OperationOfWord(std::string word)
{
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const OperationWord& entry : kWords)
        if (word == entry.word)
            return entry.operation;
    return std::nullopt;
}

// Puts the argument into the first of the slots that is still empty, the last slot taking
// every argument after that.
void FillSlots(std::array<std::string, 7>& slots, std::initializer_list<int> order, const std::string& argument)
{
    // The last slot is overwritten, not appended to: for the order {0, 1} the arguments a, b, c
    // leave a in slot 0 and c in slot 1. The order must hold at least one slot.
    const int* last = order.end() - 1;
    for (const int* slot = order.begin(); slot != last; ++slot) {
        if (slots[*slot].empty()) {
            slots[*slot] = argument;
            return;
        }
    }
    slots[*last] = argument;
}

void FillOperationSlots(CBrevantDriverCommandLineInfo& info, DriverOperation operation, const std::string& argument)
{
    switch (operation) {
    case DriverOperation::Record: FillSlots(info.slots, {0}, argument); break;
    case DriverOperation::PlayBack: FillSlots(info.slots, {0, 1}, argument); break;
    case DriverOperation::Open: FillSlots(info.slots, {1}, argument); break;
    // The comparison file is typed first and the baseline map second: "-compare_record new.spln
    // base.map" puts new.spln in slot 3 and base.map in slot 2, and ChooseDriverCall then passes
    // them as (base.map, new.spln).
    case DriverOperation::CompareRecord: FillSlots(info.slots, {3, 2}, argument); break;
    case DriverOperation::ComparePlayBack: FillSlots(info.slots, {3, 2, 4}, argument); break;
    case DriverOperation::CompareOpen: FillSlots(info.slots, {2, 4}, argument); break;
    case DriverOperation::WebPageRecord: FillSlots(info.slots, {5, 0}, argument); break;
    case DriverOperation::WebPagePlayBack: FillSlots(info.slots, {0, 6}, argument); break;
    case DriverOperation::WebPageOpen: FillSlots(info.slots, {6}, argument); break;
    }
}

}  // namespace

const char* const kDriverUsage =
    "usage: varlo-brevant-driver -record|-playback|-open|-compare_record|-compare_playback|"
    "-compare_open|-wp_record|-wp_playback|-wp_open paths...";

CBrevantDriverCommandLineInfo ParseDriverCommandLine(const std::vector<std::string>& arguments)
{
    CBrevantDriverCommandLineInfo info;
    for (const std::string& argument : arguments) {
        // The length test leaves a lone "-" or "/" as a plain argument.
        if (argument.size() > 1 && (argument[0] == '-' || argument[0] == '/')) {
            std::optional<DriverOperation> operation = OperationOfWord(argument.substr(1));
            if (operation) {
                info.operations[static_cast<std::size_t>(*operation)] = true;
                continue;
            }
            // Only a dash makes an unknown word a bad switch. "/home/a.spln" also starts with a
            // switch character but matches no word, so it goes on below as a path.
            if (argument[0] == '-') {
                if (info.unknownSwitch.empty())
                    info.unknownSwitch = argument;
                continue;
            }
        }
        // A plain argument belongs to the first operation word given, in the fill order;
        // before any word it is ignored.
        for (DriverOperation operation : kFillOrder) {
            if (info.has(operation)) {
                FillOperationSlots(info, operation, argument);
                break;
            }
        }
    }
    return info;
}

std::optional<DriverCall> ChooseDriverCall(const CBrevantDriverCommandLineInfo& info)
{
    // A slot that was never filled is passed on as an empty string; checking it is left to the
    // controller.
    const auto& s = info.slots;
    for (DriverOperation operation : kDispatchOrder) {
        if (!info.has(operation))
            continue;
        switch (operation) {
        case DriverOperation::Record: return DriverCall{operation, {s[0]}};
        case DriverOperation::PlayBack: return DriverCall{operation, {s[0], s[1], ""}};
        case DriverOperation::Open: return DriverCall{operation, {s[1]}};
        case DriverOperation::CompareRecord: return DriverCall{operation, {s[2], s[3]}};
        // The empty last argument is the report path, which makes CSPlayBack put its report in the
        // private Compare folder.
        case DriverOperation::ComparePlayBack: return DriverCall{operation, {s[2], s[3], s[4], ""}};
        case DriverOperation::CompareOpen: return DriverCall{operation, {s[2], s[4]}};
        case DriverOperation::WebPageRecord: return DriverCall{operation, {s[5], s[0]}};
        case DriverOperation::WebPagePlayBack: return DriverCall{operation, {s[0], s[6]}};
        case DriverOperation::WebPageOpen: return DriverCall{operation, {s[6]}};
        }
    }
    return std::nullopt;
}

const char* DriverOperationName(DriverOperation operation)
{
    return kWords[static_cast<std::size_t>(operation)].controllerName;
}

const char* DriverOperationWord(DriverOperation operation)
{
    return kWords[static_cast<std::size_t>(operation)].word;
}

std::string DriverCallTrace(const CBrevantDriverCommandLineInfo& info, DriverOperation operation)
{
    const auto& s = info.slots;
    switch (operation) {
    case DriverOperation::Record: return "CBrevantDriver analyze site record. SiteMap: " + s[0];
    case DriverOperation::PlayBack: return "BrevantDriver Playback Scan Settings: " + s[0] + " , SiteMap: " + s[1];
    case DriverOperation::Open: return "BrevantDriver open SiteMap " + s[1];
    case DriverOperation::CompareRecord:
        return "BrevantDriver Compare Site Record. Baseline: " + s[2] + " , Compare: " + s[3];
    case DriverOperation::ComparePlayBack:
        return "BrevantDriver Compare Site playback Baseline: " + s[2] + " , Compare: " + s[3] +
               " Compare SiteMap: " + s[4];
    case DriverOperation::CompareOpen:
        return "BrevantDriver Compare Site Open. Baseline: " + s[2] + " , Compare: " + s[4];
    // The three web page operations have no trace text.
    default: return {};
    }
}

int DriverExitStatus(long exitCode)
{
    // Keeps the low eight bits, the range a process status can carry: 0 stays 0, -1 becomes 255
    // and -2 becomes 254.
    return static_cast<int>(static_cast<unsigned long>(exitCode) & 0xFFu);
}
