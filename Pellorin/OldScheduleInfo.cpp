/*
 * Decodes an older event's text with the shared field reader, unescaped.
 */
#include "OldScheduleInfo.h"

void COldScheduleInfo::Parse(std::string_view text)
{
    EventTextReader in(text, EventTextForm::Plain);
    ParseFields(in, EventPasswordKey());
}
