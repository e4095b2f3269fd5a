#include "NodeHierarchyUri.h"

#include "Uri.h"

HierarchyUri hierarchy_uri_of(const CUri& uri)
{
    HierarchyUri parts;
    parts.isWeb = uri.kind == kUriKindHttp;
    parts.authority = uri.authority();
    parts.path = uri.path();
    parts.query = uri.query();
    parts.normalized = uri.normalized();
    // A web address whose last segment has no "." names its folder's default page.
    const std::size_t slash = uri.path().find_last_of('/');
    const std::string last(slash == std::string::npos ? uri.path() : uri.path().substr(slash + 1));
    parts.fileName = parts.isWeb && last.find('.') == std::string::npos ? "<default>" : last;
    return parts;
}
