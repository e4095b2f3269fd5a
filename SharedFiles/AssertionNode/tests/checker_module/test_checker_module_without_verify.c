/* A shared library for the tests that exports no "Verify". */

int Check(const char* url, const char* pageText, int userAgent)
{
    (void)url;
    (void)pageText;
    return userAgent;
}
