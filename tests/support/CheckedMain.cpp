// The main of a test program run whole in one process (the Windows build,
// under Wine): besides failed cases, a run in which no case passed fails, so
// a program that was built without its cases, or whose every case skipped,
// does not count as green.
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    if (failed != 0) return failed;
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    if (run.successful_test_count() == 0) {
        std::fprintf(stderr, "No test case passed (%d run, %d skipped): nothing was checked.\n",
                     run.test_to_run_count(), run.skipped_test_count());
        return 1;
    }
    return 0;
}
