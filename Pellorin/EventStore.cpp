/*
 * Keeps g_eventList in the user's settings store and takes over the older product's events.
 * ForEachEventText walks the numbered values for loads, saves and imports; its source is a
 * template parameter, so an open key and a parsed export file go through the same code. LoadTasks
 * fills a private list and splices it in at the end. SaveTasks collects the values that a load
 * skips, deletes the key, writes everything anew and commits. Both imports convert their events
 * with TakeOverOldEvents and then call SaveTasks; they differ in the source and in how they treat
 * a value that is not a text.
 */
#include "EventStore.h"

#include "ProfileSection.h"
#include "SiteInfoVersion4.h"
#include "StartupParms.h"
#include "VarloRunTime.h"
#include "registry/RegFile.h"
#include "registry/Registry.h"
#include "registry/WriteScope.h"

#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <strings.h>

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::RegFileKey;
using platform::registry::RegFileValue;
using platform::registry::Root;
using platform::registry::Status;
using platform::registry::Value;
using platform::registry::ValueType;
using platform::registry::WriteScope;

namespace {

constexpr const char* kTextFormValue = "Text Form";
constexpr std::uint32_t kEscapedTexts = 1;
constexpr int kImportThreads = 4;

// Both types have a first site with settings. Callers test for a comparison separately, since only
// that type has a second block, under the suffix "-1".
bool NeedsFirstBlock(int eventType)
{
    return eventType == kEventAnalyzeSite || eventType == kEventCompareSites;
}

// The types that Key::readString reads.
bool IsText(ValueType type)
{
    return type == ValueType::String || type == ValueType::ExpandString || type == ValueType::MultiString;
}

// Completes the message of a skipped event, as in "the stored event Task0003 is a number". Types
// without a wording of their own are shown by their numeric value.
std::string TypeText(ValueType type)
{
    switch (type) {
    case ValueType::Dword: return "a number";
    case ValueType::Binary: return "bytes";
    case ValueType::None: return "a value without a type";
    default: return "a value of type " + std::to_string(static_cast<std::uint32_t>(type));
    }
}

// Reads the block value; a missing one leaves the block empty. Ok, or why it cannot be read.
template <typename Values>
Status ReadBlock(const Values& values, const std::string& name, std::vector<std::uint8_t>& block)
{
    block.clear();
    const Status status = values.readBinary(name, block);
    if (status != Status::NotFound)
        return status;
    // Cleared again, so the result is empty whatever the failed read did to the vector. The event
    // then loads without settings instead of ending the walk.
    block.clear();
    return Status::Ok;
}

// Visits the "Task%.4d" texts of the values in order with their value names, up to the
// first missing number. A value that is not a text goes to skip, and the walk goes on
// unless skip answers other than Ok. Ok, or the status that ended the walk early.
template <typename Values, typename Visit, typename Skip>
Status ForEachEventText(const Values& values, Visit&& visit, Skip&& skip)
{
    // The first gap ends the walk: with Task0000, Task0001 and Task0003 stored, the last one is
    // not reached. SaveTasks therefore numbers its values without gaps.
    for (std::size_t n = 0;; ++n) {
        const std::string name = EventValueName(n);
        std::string text;
        Status status = values.readString(name, text);
        if (status == Status::NotFound)
            return Status::Ok;
        // The answer of skip replaces the status, so the test below decides for skipped and
        // visited values alike. Ok goes on to the next number, and anything else is returned to
        // the caller.
        if (status == Status::WrongType)
            status = skip(name);
        else if (status == Status::Ok)
            status = visit(name, text);
        if (status != Status::Ok)
            return status;
    }
}

// The older product's events of the values, in their order; a value that is not a text goes
// to skip as ForEachEventText has it.
template <typename Values, typename Skip>
Status ReadOldEventsOf(const Values& values, std::vector<COldScheduleInfo>& events, Skip&& skip)
{
    events.clear();
    return ForEachEventText(
        values,
        [&](const std::string& name, const std::string& text) {
            // The event is in the list before its blocks are read, so after a failed block read
            // the list still holds it. A caller that wants all or nothing must discard the list
            // itself.
            COldScheduleInfo& old = events.emplace_back();
            old.Parse(text);
            Status status = Status::Ok;
            if (NeedsFirstBlock(old.m_nEventType))
                status = ReadBlock(values, name + "-0", old.m_site.m_data);
            if (status == Status::Ok && old.m_nEventType == kEventCompareSites)
                status = ReadBlock(values, name + "-1", old.m_site2.m_data);
            return status;
        },
        skip);
}

// The values of the older product's events key in a registry export, read as the store's
// key is read: names without regard to case, a later line setting a value again wins.
class ExportedValues {
public:
    // Stores pointers into keys, so that vector must outlive this object and stay unmodified.
    // Assigning through operator[] is what lets a later line replace an earlier one of the same
    // name.
    explicit ExportedValues(const std::vector<RegFileKey>& keys)
    {
        for (const RegFileKey& key : keys) {
            for (const RegFileValue& value : key.values)
                m_values[value.name] = &value;
        }
    }
    Status readString(const std::string& name, std::string& out) const
    {
        const RegFileValue* value = Find(name);
        if (!value)
            return Status::NotFound;
        // WrongType is the status that ForEachEventText passes to skip, so an exported number or
        // byte value is treated as it would be in an open key.
        if (!IsText(value->type))
            return Status::WrongType;
        // Without the final NUL, as the store reads texts.
        out.assign(value->data.begin(), value->data.end());
        // Drops one NUL at most; a text stored without a terminator is taken whole.
        if (!out.empty() && out.back() == '\0')
            out.pop_back();
        return Status::Ok;
    }
    Status readBinary(const std::string& name, std::vector<std::uint8_t>& out) const
    {
        const RegFileValue* value = Find(name);
        if (!value)
            return Status::NotFound;
        out = value->data;
        return Status::Ok;
    }
    // Gives the line for an error message, or 0 for a name that is not in the export.
    int LineOf(const std::string& name) const
    {
        const RegFileValue* value = Find(name);
        return value ? value->line : 0;
    }

private:
    // Makes "Task0001" and "TASK0001" the same map key, for the lookup as well as for the
    // replacement of earlier values.
    struct NoCase {
        bool operator()(const std::string& a, const std::string& b) const
        {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        }
    };
    const RegFileValue* Find(const std::string& name) const
    {
        const auto found = m_values.find(name);
        return found == m_values.end() ? nullptr : found->second;
    }

    std::map<std::string, const RegFileValue*, NoCase> m_values;
};

// A stored event value that is not a text, with its blocks: its values by suffix ("", "-0",
// "-1").
using KeptEvent = std::vector<std::pair<std::string, Value>>;

// The stored event values that a load skips, in their order, to be written again by a save.
Status UnreadableEvents(std::vector<KeptEvent>& kept)
{
    kept.clear();
    std::unique_ptr<Key> key;
    const Status opened = Key::open(Root::CurrentUser, kEventsKey, Access::Read, key);
    // A missing key means that nothing is stored yet, as before a first save, so there is nothing
    // to keep and no error.
    if (opened != Status::Ok)
        return opened == Status::NotFound ? Status::Ok : opened;
    return ForEachEventText(
        *key, [](const std::string&, const std::string&) { return Status::Ok; },
        [&](const std::string& name) {
            KeptEvent& event = kept.emplace_back();
            // The empty suffix fetches the event value itself, the others its site blocks. A block
            // that does not exist is passed over, while another failure ends the walk and with it
            // the save.
            for (const char* suffix : {"", "-0", "-1"}) {
                Value value;
                const Status status = key->queryValue(name + suffix, value);
                if (status == Status::Ok)
                    event.emplace_back(suffix, std::move(value));
                else if (status != Status::NotFound)
                    return status;
            }
            return Status::Ok;
        });
}

bool WriteBlock(Key& key, const std::string& name, const std::vector<std::uint8_t>& block)
{
    // An empty block is not written and counts as success. ReadBlock turns the missing value back
    // into an empty block, so the state survives a save and a load.
    return block.empty() || key.writeBinary(name, block.data(), block.size()) == Status::Ok;
}

// Carries an old site block into a new one and makes the site known to the desktop program.
void ImportSite(const COldEventSite& oldSite, CEventSite& site)
{
    CSiteInfoVersion4 old;
    // A block that is empty or refused leaves the new site without settings and creates no profile
    // section; the event itself is still taken over.
    if (oldSite.LoadSettings(old) != BlockLoad::Loaded)
        return;
    CStartupParms parms;
    old.ConvertToStartupParms(parms);
    parms.m_nThreads = kImportThreads;
    site.StoreSettings(parms);
    const std::string section = CStartupParms::SiteSectionOf(parms.m_sStartURI, parms.m_nHomePageType);
    // An existing section is left alone, so settings the user already has for that site are not
    // overwritten by the imported ones.
    if (!ProfileSection::ForReading(section).IsOpen() && !parms.SaveToRegistry(section))
        RuntimeTrace(crGeneral1, "Site %s not written to the profile\n", section.c_str());
}

// Converts the older product's events and appends them to g_eventList; the number appended.
std::size_t TakeOverOldEvents(const std::vector<COldScheduleInfo>& oldEvents)
{
    for (const COldScheduleInfo& old : oldEvents) {
        auto event = std::make_unique<CScheduleInfo>();
        // Remembered here because CopyFromOld can replace the id that the new object was
        // constructed with.
        const std::uint32_t freshId = event->m_dwEventId;
        event->CopyFromOld(old);
        // The old id stays unless another event has it already.
        if (event->m_dwEventId == kNoEventId || FindEvent(event->m_dwEventId) != nullptr)
            event->m_dwEventId = FindEvent(freshId) == nullptr ? freshId : NewEventId();
        ImportSite(old.m_site, event->m_siteSettings);
        if (old.m_nEventType == kEventCompareSites)
            ImportSite(old.m_site2, event->m_siteSettings2);
        g_eventList.push_back(std::move(event));
    }
    return oldEvents.size();
}

}  // namespace

std::string EventValueName(std::size_t index)
{
    // Four digits are the minimum width: index 7 gives "Task0007" and 12345 gives "Task12345". The
    // buffer has room for the 20 digits of the largest 64-bit index.
    char name[32];
    std::snprintf(name, sizeof name, "Task%.4zu", index);
    return name;
}

void CleanTasks()
{
    RuntimeTrace(crGeneral1, "CPellorinDialog::CleanTasks()\n");
    const Status status = Key::deleteTree(Root::CurrentUser, kEventsKey);
    // A key that does not exist is already the wanted result and is not traced.
    if (status != Status::Ok && status != Status::NotFound)
        RuntimeTrace(crGeneral1, "Events key not deleted: %s\n", platform::registry::statusText(status));
}

bool SaveTasks()
{
    RuntimeTrace(crGeneral1, "CPellorinDialog::SaveTasks()\n");
    // Opened before anything is read or deleted, so that the deletion and the writes belong to one
    // transaction. Each return before the commit leaves the store as it was.
    WriteScope scope(Root::CurrentUser);
    if (scope.status() != Status::Ok) {
        RuntimeTrace(crGeneral1, "Events not saved: %s\n", platform::registry::statusText(scope.status()));
        return false;
    }
    // The values a load skips stay, after the events.
    std::vector<KeptEvent> kept;
    // Must run before CleanTasks, which deletes the values collected here. If they cannot be read,
    // the save stops rather than lose them.
    if (const Status status = UnreadableEvents(kept); status != Status::Ok) {
        RuntimeTrace(crGeneral1, "Events not saved: the stored ones cannot be read: %s\n",
                     platform::registry::lastFailureText().c_str());
        return false;
    }
    CleanTasks();
    std::unique_ptr<Key> key;
    if (Key::create(Root::CurrentUser, kEventsKey, Access::ReadWrite, key) != Status::Ok)
        return false;
    // LoadTasks unescapes the texts only when it finds this number, so it has to be written
    // together with them.
    bool written = key->writeDword(kTextFormValue, kEscapedTexts) == Status::Ok;
    std::size_t n = 0;
    for (const auto& event : g_eventList) {
        std::lock_guard lock(event->m_csLock);
        const std::string name = EventValueName(n++);
        // After the first failure the && chain skips the remaining writes; the loop merely runs
        // out, and the commit below is not attempted.
        written = written && key->writeString(name, event->Format()) == Status::Ok &&
                  WriteBlock(*key, name + "-0", event->m_siteSettings.m_data) &&
                  WriteBlock(*key, name + "-1", event->m_siteSettings2.m_data);
    }
    // Kept values are renumbered after the events. With three events in the list, bytes stored as
    // Task0001 move to Task0003, and their block Task0001-0 moves to Task0003-0.
    for (const KeptEvent& event : kept) {
        const std::string name = EventValueName(n++);
        for (const auto& [suffix, value] : event)
            written = written &&
                      key->setValue(name + suffix, value.type, value.data.data(), value.data.size()) == Status::Ok;
    }
    // The key is closed before the scope commits. If a write failed, commit is not called and the
    // previous list remains stored.
    key.reset();
    const Status committed = written ? scope.commit() : Status::Failed;
    if (committed != Status::Ok)
        RuntimeTrace(crGeneral1, "Events not saved: %s\n", platform::registry::lastFailureText().c_str());
    return committed == Status::Ok;
}

std::size_t LoadTasks(EventStoreLoad* report)
{
    RuntimeTrace(crGeneral1, "CPellorinDialog::LoadTasks()\n");
    EventStoreLoad own;
    // Without a report from the caller the results go to a local object, so the code below need
    // not test for null. A report that is used again is emptied first.
    EventStoreLoad& load = report ? *report : own;
    load = {};
    // Shared exit for read failures: records the reason, preferring the store's own failure text
    // to the general status text, and returns 0 as the number of events.
    const auto unreadable = [&](Status status) -> std::size_t {
        const std::string why = platform::registry::lastFailureText();
        load.failure = "the settings store " + platform::registry::storeFile(Root::CurrentUser) +
                       " cannot be read: " + (why.empty() ? platform::registry::statusText(status) : why);
        RuntimeError("%s\n", load.failure.c_str());
        return 0;
    };
    std::unique_ptr<Key> key;
    // A missing key yields 0 with an empty failure text, which lets the caller tell "no events"
    // from "not readable".
    if (const Status opened = Key::open(Root::CurrentUser, kEventsKey, Access::Read, key); opened != Status::Ok)
        return opened == Status::NotFound ? 0 : unreadable(opened);
    std::uint32_t form = 0;
    const Status formRead = key->readDword(kTextFormValue, form);
    // A marker that is missing or not a number is no error; it selects the plain form. There the
    // characters "%2C" stay as they are, while the escaped form reads them as a comma.
    if (formRead != Status::Ok && formRead != Status::NotFound && formRead != Status::WrongType)
        return unreadable(formRead);
    const EventTextForm textForm = formRead == Status::Ok && form == kEscapedTexts ? EventTextForm::Escaped
                                                                                    : EventTextForm::Plain;
    // Appended only once the whole list has been read: a store that fails half-way loads nothing.
    CScheduleList events;
    const Status read = ForEachEventText(
        *key,
        [&](const std::string& name, const std::string& text) {
            auto event = std::make_unique<CScheduleInfo>();
            event->Parse(text, textForm);
            Status status = Status::Ok;
            if (NeedsFirstBlock(event->m_nEventType))
                status = ReadBlock(*key, name + "-0", event->m_siteSettings.m_data);
            if (status == Status::Ok && event->m_nEventType == kEventCompareSites)
                status = ReadBlock(*key, name + "-1", event->m_siteSettings2.m_data);
            events.push_back(std::move(event));
            return status;
        },
        [&](const std::string& name) {
            // Fetched only to name the value's type in the message. UnreadableEvents reads the
            // value again when the list is saved.
            Value value;
            const Status status = key->queryValue(name, value);
            if (status != Status::Ok)
                return status;
            load.skipped.push_back("the stored event " + name + " is " + TypeText(value.type) +
                                   ", not an event's text: skipped, and kept in the store");
            RuntimeWarning(kGROUP_ALL, "%s\n", load.skipped.back().c_str());
            return Status::Ok;
        });
    if (read != Status::Ok)
        return unreadable(read);
    // Counted before the splice, which moves the elements and leaves the local list empty.
    const std::size_t count = events.size();
    g_eventList.splice(g_eventList.end(), events);
    return count;
}

bool IsOldScheduleKeyPresent()
{
    std::unique_ptr<Key> key;
    // SaveTasks creates the current key even for an empty list, so after a successful save the old
    // events are no longer reported.
    if (Key::open(Root::CurrentUser, kEventsKey, Access::Read, key) == Status::Ok)
        return false;
    return Key::open(Root::CurrentUser, kOldEventsKey, Access::Read, key) == Status::Ok;
}

std::vector<COldScheduleInfo> ReadOldEvents()
{
    RuntimeTrace(crGeneral1, "CPellorinDialog::ReadOldEvents()\n");
    std::vector<COldScheduleInfo> events;
    std::unique_ptr<Key> key;
    if (Key::open(Root::CurrentUser, kOldEventsKey, Access::Read, key) != Status::Ok)
        return events;
    // Answering Ok skips the bad value and goes on, whereas the file import below refuses the
    // whole file for it.
    const Status read = ReadOldEventsOf(*key, events, [](const std::string& name) {
        RuntimeWarning(kGROUP_ALL, "The older product's event %s is not a text: skipped\n", name.c_str());
        return Status::Ok;
    });
    if (read != Status::Ok)
        RuntimeError("The older product's events cannot be read: %s\n", platform::registry::lastFailureText().c_str());
    return events;
}

std::size_t ImportOldEvents()
{
    RuntimeTrace(crGeneral1, "CPellorinDialog::ImportOldEvents()\n");
    const std::size_t count = TakeOverOldEvents(ReadOldEvents());
    // Saves even when no old event was found, which creates the current key and makes
    // IsOldScheduleKeyPresent answer false from then on.
    SaveTasks();
    return count;
}

std::optional<std::size_t> ImportOldEventsFile(const std::string& path, std::string& problem)
{
    RuntimeTrace(crGeneral1, "ImportOldEventsFile(%s)\n", path.c_str());
    // Only the older product's events key, and nothing deleted: an import adds events.
    platform::registry::RegFileRules rules;
    rules.allowedKeys = {kOldEventsKey};
    std::vector<RegFileKey> keys;
    if (!platform::registry::ReadRegFile(path, rules, keys, problem))
        return std::nullopt;
    // Each key in the file must be the events key itself, compared without regard to case. The
    // first other one refuses the file before an event is read.
    for (const RegFileKey& key : keys) {
        if (strcasecmp(key.path.c_str(), kOldEventsKey) != 0) {
            problem = "line " + std::to_string(key.line) + ": the key \"HKEY_CURRENT_USER\\" + key.path +
                      "\" is not the older product's events key";
            return std::nullopt;
        }
    }
    const ExportedValues values(keys);
    std::vector<COldScheduleInfo> events;
    // This callback is the only source of a failure here, because ExportedValues reports nothing
    // but Ok, NotFound and WrongType. A failed read therefore has its reason in problem.
    const Status read = ReadOldEventsOf(values, events, [&](const std::string& name) {
        problem = "line " + std::to_string(values.LineOf(name)) + ": the event " + name + " is not a text";
        return Status::InvalidArgument;
    });
    if (read != Status::Ok)
        return std::nullopt;
    // Marks where the imported events begin. With 5 events before and 3 imported, a failed save
    // erases positions 5 to 7 and leaves the first 5.
    const std::size_t before = g_eventList.size();
    const std::size_t count = TakeOverOldEvents(events);
    if (!SaveTasks()) {
        g_eventList.erase(std::next(g_eventList.begin(), static_cast<std::ptrdiff_t>(before)), g_eventList.end());
        problem = "the events cannot be saved: " + platform::registry::lastFailureText();
        return std::nullopt;
    }
    return count;
}
