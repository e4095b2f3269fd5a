/*
 * Gives each status a short fixed text for messages; a number outside the enumeration gets
 * "unknown", so the caller receives a usable string in every case.
 */
#include "Registry.h"

namespace platform::registry {

const char* statusText(Status status)
{
    switch (status) {
    case Status::Ok: return "ok";
    case Status::NotFound: return "not found";
    case Status::AccessDenied: return "access denied";
    case Status::NoMoreItems: return "no more items";
    case Status::InvalidArgument: return "invalid argument";
    case Status::Failed: return "failed";
    case Status::WrongType: return "wrong value type";
    }
    return "unknown";
}

}  // namespace platform::registry
