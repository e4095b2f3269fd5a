/* A checker module for the tests: accepts a page whose text contains its own URL. The
   result also carries the user-agent number, so a test sees that every argument arrived. */

#include <string.h>

int Verify(const char* url, const char* pageText, int userAgent)
{
    if (strstr(pageText, url) == NULL)
        return 0;
    return 100 + userAgent;
}
