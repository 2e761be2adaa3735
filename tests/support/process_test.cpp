// The guard on the programs the tests start: numbers from files read strictly,
// signals only to processes this test started, and every started program's
// group ended with it, so that no test can reach its runner.
#include "tests/support/case_name.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/process.h"

#include <csignal>
#include <gtest/gtest-spi.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

struct FileCase {
    const char* name;
    const char* content;
};

class NumberFileTest : public testing::TestWithParam<FileCase> {};

// A pid file read before its writer has finished, or garbled, fails the test:
// it never becomes 0 (kill 0 signals the caller's whole group) or a half number.
TEST_P(NumberFileTest, FailsTheTestWithTheFileAndWhatItHeld)
{
    TempDir dir;
    const std::string file = dir.file("run.pid");
    std::ofstream(file) << GetParam().content;
    std::optional<long> number;
    EXPECT_NONFATAL_FAILURE(number = readNumberFile(file, 0.1, 2, 4194304), "run.pid");
    EXPECT_FALSE(number);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, NumberFileTest,
    testing::Values(FileCase{"Empty", ""}, FileCase{"NoWholeLine", "123"}, FileCase{"Zero", "0\n"},
                    FileCase{"One", "1\n"}, FileCase{"Negative", "-5\n"}, FileCase{"Blank", " 12\n"},
                    FileCase{"TrailingText", "12x\n"}, FileCase{"TwoLines", "12\n13\n"},
                    FileCase{"TooLarge", "99999999999999999999\n"}, FileCase{"NotANumber", "pid\n"}),
    CaseName());

TEST(NumberFileTest, WholeLineIsRead)
{
    TempDir dir;
    std::ofstream(dir.file("display")) << "42\n";
    EXPECT_EQ(readNumberFile(dir.file("display"), 0.1, 0, 65535), 42);
}

// Runs in a child process started by the test below: what a test did with an
// empty pid file before the guard. Disabled so that it never runs on its own.
TEST(GuardChild, DISABLED_SignalsThePidOfAnEmptyFile)
{
    const char* file = std::getenv("MARBLEFLOW_CHILD_PID_FILE");
    ASSERT_NE(file, nullptr);
    const pid_t pid = pid_t(readNumberFile(file, 0.2, 2, 4194304).value_or(0));
    std::string refusal;
    EXPECT_FALSE(signalProcess({pid, 0}, SIGKILL, &refusal));
    EXPECT_NE(refusal, "");
}

TEST(GuardTest, AnEmptyPidFileFailsTheTestAndTheRunnerSurvives)
{
    TempDir dir;
    std::ofstream(dir.file("run.pid")) << "";
    // A runner of its own: a shell in a group of its own, which kill(0) from the
    // child would end before it could write what the child's status was.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    StartedProgram runner("MARBLEFLOW_CHILD_PID_FILE='" + dir.file("run.pid") + "' '" + self +
                          "' --gtest_also_run_disabled_tests --gtest_filter=GuardChild.* >'" + dir.file("child.out") +
                          "' 2>&1; echo $? >'" + dir.file("survived") + "'");
    EXPECT_EQ(runner.exitStatus(20), 0);
    EXPECT_EQ(readNumberFile(dir.file("survived"), 1, 0, 255), 1) << readFile(dir.file("child.out"));
    EXPECT_NE(readFile(dir.file("child.out")).find("run.pid holds no whole line"), std::string::npos)
        << readFile(dir.file("child.out"));
}

TEST(GuardTest, TheShellHelperRefusesAnEmptyPidFileAndTheRunnerSurvives)
{
    TempDir dir;
    std::ofstream(dir.file("run.pid")) << "";
    StartedProgram runner("bash -c 'source \"" TEST_SOURCE_DIR "/../tools/processes.sh\"; load_program run \"" +
                          dir.file("run.pid") + "\" 1; signal_program run KILL; end_program run; echo survived' >'" +
                          dir.file("out") + "' 2>'" + dir.file("err") + "'");
    EXPECT_EQ(runner.exitStatus(20), 0);
    EXPECT_EQ(readFile(dir.file("out")), "survived\n");
    EXPECT_NE(readFile(dir.file("err")).find("holds no pid"), std::string::npos) << readFile(dir.file("err"));
    EXPECT_NE(readFile(dir.file("err")).find("not signalled"), std::string::npos) << readFile(dir.file("err"));
}

struct RefusedCase {
    const char* name;
    ProcessIdentity (*who)();
};

class RefusedSignalTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedSignalTest, IsNotSent)
{
    std::string refusal;
    EXPECT_FALSE(signalProcess(GetParam().who(), 0, &refusal));
    EXPECT_NE(refusal, "");
}

INSTANTIATE_TEST_SUITE_P(
    Processes, RefusedSignalTest,
    testing::Values(RefusedCase{"Zero", [] { return ProcessIdentity{0, 0}; }},
                    RefusedCase{"Init", [] { return ProcessIdentity{1, 0}; }},
                    RefusedCase{"Negative", [] { return ProcessIdentity{-1, 0}; }},
                    RefusedCase{"TheRunner", [] { return identify(getppid()).value_or(ProcessIdentity{}); }},
                    RefusedCase{"ThisTest", [] { return identify(getpid()).value_or(ProcessIdentity{}); }},
                    // Our own child, but its pid now names another process than the one first seen.
                    RefusedCase{"StartedAtAnotherTime",
                                [] {
                                    static StartedProgram sleeper("exec sleep 30");
                                    return ProcessIdentity{sleeper.pid(), sleeper.identity().startTime + 1};
                                }}),
    CaseName());

TEST(StartedProgramTest, ExitStatusIsTheShellsAndNothingIsReapedBeforeTheObjectEnds)
{
    StartedProgram exits("exit 3"), killed("kill -KILL $$"), goesOn("exec sleep 30");
    EXPECT_EQ(exits.exitStatus(5), 3);
    EXPECT_EQ(killed.exitStatus(5), 128 + SIGKILL);
    EXPECT_EQ(goesOn.exitStatus(0.2), -1);
    // Ended and not yet reaped: its pid is still its own.
    EXPECT_TRUE(exists(exits.identity()));
    EXPECT_TRUE(goesOn.signal(SIGTERM));
    EXPECT_EQ(goesOn.exitStatus(5), 128 + SIGTERM);
}

// Its children, and the orphans they leave (reparented to this process), end with it.
TEST(StartedProgramTest, EndsEveryProcessOfItsGroup)
{
    std::vector<ProcessIdentity> sleepers;
    {
        StartedProgram program("sleep 31 & (sleep 32 &); exec sleep 33");
        ASSERT_TRUE(waitUntil(5, [&] { return (sleepers = descendantsNamed("sleep")).size() == 3; }))
            << sleepers.size();
        EXPECT_FALSE(program.groupEnded(0.1));
    }
    for (const ProcessIdentity& who : sleepers)
        EXPECT_TRUE(waitUntil(5, [&] { return !exists(who) || readFile("/proc/" + std::to_string(who.pid) + "/stat")
                                                                           .find(") Z ") != std::string::npos; }))
            << who.pid;
}

}  // namespace
