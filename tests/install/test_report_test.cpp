// `make test` shows ctest's report through tools/test_lines.awk: lines of
// at most 80 columns that still tell each test's name, result and time, and
// the output of those that failed; and the run fails when a test does.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "install/system_tools.h"
#include "support/child_process.h"

namespace install {
namespace {

const std::string PARAMETERISED =
    "Keys/BiosTranslationTest.GivesTheCharactersDosHandsOut/FakeShiftsAroundAGreyKeyLeaveARealShiftHeld";
const std::string LONG_NAME =
    "EachStyle/KinettaWatchSavesAndEveryOtherKindOfWriter.TheSavedSheetIsReloadedOnceWhenItIsComplete"
    "AndNeverHalfWritten/RenamedOverThroughALink";
const std::string FAILURE_LINE =
    "a failure message that runs on for a long while, much longer than the eighty columns of a terminal";

// ctest's own report on a few made-up tests, as the Makefile's test target
// filters it.
ChildResult report(const std::string& dir)
{
    write_file(dir + "/CTestTestfile.cmake",
               "add_test([=[" + PARAMETERISED + "  # GetParam() = 56-byte object <60-30 F4-5A E5-55 00-00>]=] " +
                   tool("true") + ")\n"
               "add_test([=[" + LONG_NAME + "]=] " + tool("true") + ")\n"
               "add_test([=[Short.Fails]=] " + tool("sh") + " -c \"printf '" + FAILURE_LINE +
                   "\\\\n\\\\tand a tabbed line\\\\n'; exit 1\")\n"
               "add_test([=[Short.Missing]=] " + dir + "/no-such-program)\n");
    ChildOptions options;
    options.working_dir = dir;
    return run_child({tool("bash"), "-o", "pipefail", "-c",
                      "ctest --output-on-failure -j 2 | awk -f " + SOURCE_DIR + "/tools/test_lines.awk"},
                     options);
}

TEST(TestReport, FitsEightyColumnsAndKeepsEachTestsNameResultTimeAndFailures)
{
    const ChildResult run = report(make_temp_dir("report"));
    EXPECT_NE(run.status, 0) << "a failed test fails the run";
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
        EXPECT_EQ(line.find('\t'), std::string::npos) << line;
        EXPECT_EQ(line.find("Start"), std::string::npos) << line;
    }
    // A name carried on under itself reads whole once its lines are joined.
    const std::string joined = std::regex_replace(run.out, std::regex("\n {20,}"), "");
    const std::string time = " +[0-9]+\\.[0-9]+ s  ";
    for (const std::string& result :
         {"[0-9]/4 Passed" + time + PARAMETERISED + "\n", "[0-9]/4 Passed" + time + LONG_NAME + "\n",
          "[0-9]/4 \\*\\*\\*Failed" + time + "Short\\.Fails\n", "[0-9]/4 \\*\\*\\*Not Run" + time + "Short\\.Missing\n"})
        EXPECT_TRUE(std::regex_search(joined, std::regex(result))) << result << "\n" << run.out;
    EXPECT_EQ(run.out.find("GetParam"), std::string::npos) << run.out;
    EXPECT_NE(std::regex_replace(run.out, std::regex("\n"), "").find(FAILURE_LINE), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n        and a tabbed line\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n50% tests passed, 2 tests failed out of 4\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n          3 - Short.Fails (Failed)\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace install
