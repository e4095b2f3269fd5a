#include "EventStore.h"

#include "ProfileSection.h"
#include "SiteInfoVersion4.h"
#include "StartupParms.h"
#include "VarloRunTime.h"
#include "registry/RegFile.h"
#include "registry/Registry.h"
#include "registry/WriteScope.h"

#include <cstdio>
#include <memory>

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;
using platform::registry::WriteScope;

namespace {

constexpr const char* kTextFormValue = "Text Form";
constexpr std::uint32_t kEscapedTexts = 1;
constexpr int kImportThreads = 4;

bool NeedsFirstBlock(int eventType)
{
    return eventType == kEventAnalyzeSite || eventType == kEventCompareSites;
}

// Reads the block value; a missing one leaves the block empty.
void ReadBlock(const Key& key, const std::string& name, std::vector<std::uint8_t>& block)
{
    block.clear();
    if (key.readBinary(name, block) != Status::Ok)
        block.clear();
}

// Visits the "Task%.4d" texts of the key in order with their value names, up to the first
// missing number.
template <typename Visit>
void ForEachEventText(const Key& key, Visit&& visit)
{
    for (std::size_t n = 0;; ++n) {
        const std::string name = EventValueName(n);
        std::string text;
        if (key.readString(name, text) != Status::Ok)
            return;
        visit(name, text);
    }
}

bool WriteBlock(Key& key, const std::string& name, const std::vector<std::uint8_t>& block)
{
    return block.empty() || key.writeBinary(name, block.data(), block.size()) == Status::Ok;
}

// Carries an old site block into a new one and makes the site known to the desktop program.
void ImportSite(const COldEventSite& oldSite, CEventSite& site)
{
    CSiteInfoVersion4 old;
    if (oldSite.LoadSettings(old) != BlockLoad::Loaded)
        return;
    CStartupParms parms;
    old.ConvertToStartupParms(parms);
    parms.m_nThreads = kImportThreads;
    site.StoreSettings(parms);
    const std::string section = CStartupParms::SiteSectionOf(parms.m_sStartURI, parms.m_nHomePageType);
    if (!ProfileSection::ForReading(section).IsOpen() && !parms.SaveToRegistry(section))
        RuntimeTrace(crGeneral1, "Site %s not written to the profile\n", section.c_str());
}

}  // namespace

std::string EventValueName(std::size_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "Task%.4zu", index);
    return name;
}

void CleanTasks()
{
    RuntimeTrace(crGeneral1, "CPellorinDialog::CleanTasks()\n");
    const Status status = Key::deleteTree(Root::CurrentUser, kEventsKey);
    if (status != Status::Ok && status != Status::NotFound)
        RuntimeTrace(crGeneral1, "Events key not deleted: %s\n", platform::registry::statusText(status));
}

bool SaveTasks()
{
    RuntimeTrace(crGeneral1, "CPellorinDialog::SaveTasks()\n");
    WriteScope scope(Root::CurrentUser);
    if (scope.status() != Status::Ok) {
        RuntimeTrace(crGeneral1, "Events not saved: %s\n", platform::registry::statusText(scope.status()));
        return false;
    }
    CleanTasks();
    std::unique_ptr<Key> key;
    if (Key::create(Root::CurrentUser, kEventsKey, Access::ReadWrite, key) != Status::Ok)
        return false;
    bool written = key->writeDword(kTextFormValue, kEscapedTexts) == Status::Ok;
    std::size_t n = 0;
    for (const auto& event : g_eventList) {
        std::lock_guard lock(event->m_csLock);
        const std::string name = EventValueName(n++);
        written = written && key->writeString(name, event->Format()) == Status::Ok &&
                  WriteBlock(*key, name + "-0", event->m_siteSettings.m_data) &&
                  WriteBlock(*key, name + "-1", event->m_siteSettings2.m_data);
    }
    key.reset();
    const Status committed = written ? scope.commit() : Status::Failed;
    if (committed != Status::Ok)
        RuntimeTrace(crGeneral1, "Events not saved: %s\n", platform::registry::lastFailureText().c_str());
    return committed == Status::Ok;
}

std::size_t LoadTasks()
{
    RuntimeTrace(crGeneral1, "CPellorinDialog::LoadTasks()\n");
    std::unique_ptr<Key> key;
    if (Key::open(Root::CurrentUser, kEventsKey, Access::Read, key) != Status::Ok)
        return 0;
    std::uint32_t form = 0;
    const EventTextForm textForm = key->readDword(kTextFormValue, form) == Status::Ok && form == kEscapedTexts
                                       ? EventTextForm::Escaped
                                       : EventTextForm::Plain;
    std::size_t count = 0;
    ForEachEventText(*key, [&](const std::string& name, const std::string& text) {
        auto event = std::make_unique<CScheduleInfo>();
        event->Parse(text, textForm);
        if (NeedsFirstBlock(event->m_nEventType))
            ReadBlock(*key, name + "-0", event->m_siteSettings.m_data);
        if (event->m_nEventType == kEventCompareSites)
            ReadBlock(*key, name + "-1", event->m_siteSettings2.m_data);
        g_eventList.push_back(std::move(event));
        ++count;
    });
    return count;
}

bool IsOldScheduleKeyPresent()
{
    std::unique_ptr<Key> key;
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
    ForEachEventText(*key, [&](const std::string& name, const std::string& text) {
        COldScheduleInfo& old = events.emplace_back();
        old.Parse(text);
        if (NeedsFirstBlock(old.m_nEventType))
            ReadBlock(*key, name + "-0", old.m_site.m_data);
        if (old.m_nEventType == kEventCompareSites)
            ReadBlock(*key, name + "-1", old.m_site2.m_data);
    });
    return events;
}

std::size_t ImportOldEvents()
{
    RuntimeTrace(crGeneral1, "CPellorinDialog::ImportOldEvents()\n");
    const std::vector<COldScheduleInfo> oldEvents = ReadOldEvents();
    for (const COldScheduleInfo& old : oldEvents) {
        auto event = std::make_unique<CScheduleInfo>();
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
    SaveTasks();
    return oldEvents.size();
}

std::optional<std::size_t> ImportOldEventsFile(const std::string& path, std::string& problem)
{
    RuntimeTrace(crGeneral1, "ImportOldEventsFile(%s)\n", path.c_str());
    platform::registry::RegFileRules rules;
    rules.allowedKeys = {"Software\\VARLO\\", "Software\\Varlo Software Inc.\\"};
    if (!platform::registry::ImportRegFile(path, rules, problem))
        return std::nullopt;
    return ImportOldEvents();
}
