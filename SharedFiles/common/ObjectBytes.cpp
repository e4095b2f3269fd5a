/*
 * Turns an object into a byte vector and back by running its own Serialize over an archive on a
 * memory file, with the site-map version set for each call.
 */
#include "ObjectBytes.h"

#include "HelperSwitches.h"
#include "VarloRunTime.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <exception>

namespace UTL {

std::vector<std::uint8_t> ObjectToBytes(CObject& object)
{
    SiteMapVersionScope layout(kCurrentSiteMapVersion);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
        // Closing writes out what the archive still buffers, so it comes before the bytes are
        // detached.
        ar.Close();
    }
    return file.Detach();
}

bool ObjectFromBytes(CObject& object, std::span<const std::uint8_t> bytes)
{
    SiteMapVersionScope layout(kCurrentSiteMapVersion);
    try {
        // The memory file gets a separate copy, so loading leaves the caller's bytes untouched.
        CMemFile file(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        CArchive ar(&file, CArchive::load);
        object.Serialize(ar);
        return true;
    } catch (const CException& e) {
        std::string message;
        e.GetErrorMessage(message);
        RuntimeError("ObjectFromBytes: the object could not be read: %s", message.c_str());
    } catch (const std::exception& e) {
        RuntimeError("ObjectFromBytes: the object could not be read: %s", e.what());
    }
    return false;
}

}  // namespace UTL
