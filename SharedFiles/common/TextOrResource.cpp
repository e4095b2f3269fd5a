/*
 * Turns an argument into an owned string, copying a given text and loading a numbered one from the
 * string table at each call of text().
 */
#include "TextOrResource.h"

#include "FilePath.h"
#include "VarloRunTime.h"
#include "framework/StringTable.h"

std::string TextOrResource::text() const
{
    switch (m_kind) {
    case Kind::Null:
        return {};
    case Kind::Text:
        return std::string(m_text);
    case Kind::Resource:
        break;
    }
    std::string loaded;
    if (!platform::framework::LoadStringResource(m_id, loaded)) {
        RuntimeTraceGeneral("File: %s, Line: %d\n", FileNameFromPath(__FILE__), __LINE__);
        RuntimeTraceGeneral("Can't load string %u\n", m_id);
        return {};
    }
    return loaded;
}
