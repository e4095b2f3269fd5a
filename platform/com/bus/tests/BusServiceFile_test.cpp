/*
 * Checks the text made for a D-Bus service file: the program path stands in single quotes, so a
 * blank stays inside the word, a quote within it becomes '\'', and empty switches leave no blank
 * at the end.
 */
#include "com/bus/BusServiceFile.h"

#include <gtest/gtest.h>

using platform::com::bus::BusServiceFileText;

TEST(BusServiceFileTest, TheProgramPathStaysOneWordOfTheExecLine)
{
    struct Case {
        const char* path;
        const char* switches;
        const char* exec;
    } cases[] = {
        {"/opt/varlo/bin/server", "-Embedding", "Exec='/opt/varlo/bin/server' -Embedding\n"},
        {"/home/a b/server", "", "Exec='/home/a b/server'\n"},
        {"/home/it's/server", "", "Exec='/home/it'\\''s/server'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(BusServiceFileText("org.varlo.Test", c.path, c.switches),
                  std::string("[D-BUS Service]\nName=org.varlo.Test\n") + c.exec);
    }
}
