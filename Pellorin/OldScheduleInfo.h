#pragma once

// An event of the older product, read once when its events are taken over: a 40-field text
// (fields 1 to 40 of the current text form, same encodings) and the old settings blocks of
// its two sites.

#include "ScheduleInfo.h"

class COldScheduleInfo : public EventRecordFields {
public:
    COldScheduleInfo() = default;
    COldScheduleInfo(const COldScheduleInfo& other) = default;
    COldScheduleInfo& operator=(const COldScheduleInfo& other) = default;

    // Reads the 40-field text (the plain form: the older product wrote no escapes); missing
    // fields give empty texts and zeros.
    void Parse(std::string_view text);
    // Every member and both blocks of other.
    void CopyFrom(const COldScheduleInfo& other) { *this = other; }

    COldEventSite m_site;
    COldEventSite m_site2;
};
