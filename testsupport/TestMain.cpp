#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildProcess.h"

int main(int argc, char** argv)
{
    int exitCode = 0;
    if (testsupport::dispatchChild(argc, argv, exitCode))
        return exitCode;
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
