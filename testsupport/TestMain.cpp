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

// Read by the link graph: test programs check the nesting order of its locks on every lock
// (the programs themselves only in debug builds).
extern "C" bool varlo_check_lock_order()
{
    return true;
}

// Read by ThreadSanitizer only, in every test program. Boost.Regex lends its matchers memory
// blocks from a lock-free cache inside the shared library, which the sanitizer does not
// instrument: it cannot see the atomic hand-over and reports a block used by one thread after
// another as a race. Only frames of the matcher itself are left out.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:boost::re_detail_*::perl_matcher\n"
           "race:boost::re_detail_*::saved_state\n"
           "race:boost::re_detail_*::saved_single_repeat\n"
           "race:boost::re_detail_*::saved_matched_paren\n"
           "race:boost::sub_match\n";
}
