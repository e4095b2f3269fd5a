// The monitor's event texts on any input: Parse never fails, in either form, for the current
// and the older record; what Format writes has 43 fields on one line and reads back to the
// same text; date macros expand any text without hanging.

#include "DateMacros.h"
#include "FuzzSupport.h"
#include "OldScheduleInfo.h"
#include "ScheduleInfo.h"

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::isolateSettings();
    const std::string_view input = fuzz::textOf(data, size);
    for (EventTextForm form : {EventTextForm::Plain, EventTextForm::Escaped}) {
        CScheduleInfo event;
        event.Parse(input, form);
        const std::string text = event.Format();
        fuzz::check(std::count(text.begin(), text.end(), ',') == 42, "a formatted event has 43 fields", input, text);
        fuzz::check(text.find_first_of("\r\n") == std::string::npos, "a formatted event is one line", input, text);
        CScheduleInfo again;
        again.Parse(text, EventTextForm::Escaped);
        fuzz::check(again.Format() == text, "a formatted event reads back to the same text", input, text);
    }
    COldScheduleInfo old;
    old.Parse(input);
    CScheduleInfo converted;
    converted.CopyFromOld(old);
    fuzz::check(converted.m_strSite.find('\\') == std::string::npos, "an old site comes over without backslashes", input);
    if (size < 4096)
        ExpandDateMacros(input, 1781000000);
    return 0;
}
