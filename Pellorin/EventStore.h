#pragma once

// The event list in the user's settings store: one text value "Task%.4d" per event, in list
// order from 0, and the binary values "Task%.4d-0" and "-1" with the settings blocks of its
// sites when they are not empty. A save replaces the whole set in one transaction, so the
// store always holds a complete list: the one before the save or the one after it.
//
// Texts are written in the escaped form and the key carries the Dword "Text Form" = 1 to
// say so; a key without it (written by an earlier version) is read in the plain form.
//
// An event value that is not a text (a number, bytes) cannot be read as an event: a load
// skips it and goes on with the next number, and a save writes it again, with its blocks,
// after the events, so that nothing stored is lost.
//
// The older product kept its events under another key in a 40-field text and older
// settings blocks; they are taken over once, on request.

#include "OldScheduleInfo.h"
#include "ScheduleInfo.h"

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kEventsKey = "Software\\Varlo Software Inc.\\VARLO Pellorin\\6.0\\Scheduling Information";
inline constexpr const char* kOldEventsKey = "Software\\VARLO\\VARLO Pellorin\\Scheduling Information";

// "Task%.4d" of the event's place in the list.
std::string EventValueName(std::size_t index);

// Deletes the events key with all its values.
void CleanTasks();
// Replaces the stored events by g_eventList. False, with the store as it was, when the
// store cannot be written or a write fails (traced).
bool SaveTasks();
// What a load met besides the events.
struct EventStoreLoad {
    // Not empty: the store could not be read, and nothing was loaded; why.
    std::string failure;
    // One text for each event value skipped (kept in the store).
    std::vector<std::string> skipped;
};

// Appends the stored events to g_eventList. Every stored event is read, whatever the length
// of its text; an analysis or comparison event whose block is missing comes with an empty
// block. A value that is not a text is skipped (traced, and named in report). A store that
// cannot be read (damaged, or no file in its place) loads nothing and says why in report.
// Returns the number of events read.
std::size_t LoadTasks(EventStoreLoad* report = nullptr);

// True when the events key does not exist and the older product's key does.
bool IsOldScheduleKeyPresent();
// The older product's events, in their order; an analysis or comparison event whose block
// is missing comes with an empty block.
std::vector<COldScheduleInfo> ReadOldEvents();
// Converts the older product's events, appends them to g_eventList and saves the list. An
// event whose id is already in use gets a new one. The sites of the converted events that
// the desktop program does not know yet get their profile sections (four threads).
// Returns the number of events taken over.
std::size_t ImportOldEvents();
// Takes over the events of a registry export of the older product's events key (a .reg
// file) as ImportOldEvents does, adding them to g_eventList and saving the list. The file
// may hold that key only (of the current user), and no deletions; a value of an event that
// is not a text refuses it too. Empty, with the reason (the line for a refused line), when
// the file is refused, cannot be read or the list cannot be saved; nothing changes then.
std::optional<std::size_t> ImportOldEventsFile(const std::string& path, std::string& problem);
