/*
 * Checks the test support itself: the settings variable points into the isolated root, and a
 * registered child reports its argument count through its result.
 */
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "VarloRunTime.h"

#include <cstdlib>

VARLO_TEST_CHILD(exitWithArgumentCount) { return static_cast<int>(args.size()); }

TEST(TestSupport, ChildProcessesSeeTheIsolatedEnvironment)
{
    testsupport::IsolatedEnvironment env;
    EXPECT_EQ(std::getenv("VARLO_SETTINGS_DIR"), (env.root() / "settings").string());
    EXPECT_EQ(testsupport::runChild("exitWithArgumentCount", {"a", "b", "c"}), 3);
}
