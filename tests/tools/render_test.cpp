#include "tests/support/engine_fixture.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

extern char** environ;

namespace {

class RenderToolTest : public testing::Test {
protected:
    // Runs the tool with the stored settings of an empty account.
    int render(const std::string& arguments) { return runRenderTool(out, arguments); }
    std::string errors() { return readFile(out.file("stderr")); }
    TempDir out;
};

// A process's anonymous resident size in KiB (its heap and private mappings,
// which do not vary with the page cache as file pages do), or -1.
long anonymousKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long kib = -1;
    while (status >> key)
        if (key == "RssAnon:" && status >> kib)
            return kib;
    return -1;
}

// The anonymous resident size, in KiB, of the tool after its last pass, with the
// stored settings of an empty account in `dir`: read while it writes its canvas
// into a pipe that is drained only afterwards. -1 when the run fails.
long residentAfterPasses(const TempDir& dir, const std::string& arguments)
{
    const std::string pipe = dir.file("canvas.pgm");
    if (mkfifo(pipe.c_str(), 0600) != 0)
        return -1;
    std::string command = "XDG_CONFIG_HOME='" + dir.path() + "' exec '" RENDER_TOOL "' " + arguments + " --canvas '" +
                          pipe + "' >/dev/null 2>'" + dir.file("stderr") + "'";
    char shell[] = "sh", dashC[] = "-c";
    char* argv[] = {shell, dashC, command.data(), nullptr};
    pid_t pid = 0;
    // Not blocking, so that a run that fails before it writes cannot hang the test.
    const int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0 || posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) {
        unlink(pipe.c_str());
        return -1;
    }
    long kib = -1;
    int status = 0;
    bool exited = false;
    pollfd readable{fd, POLLIN, 0};
    while (kib < 0 && !exited) {
        if (poll(&readable, 1, 100) > 0 && (readable.revents & POLLIN))
            kib = anonymousKilobytes(pid);
        else
            exited = waitpid(pid, &status, WNOHANG) == pid;
    }
    char buffer[65536];
    for (ssize_t n = 1; !exited && n != 0;) {
        n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EAGAIN)
            poll(&readable, 1, 100);
        else if (n < 0)
            break;
    }
    close(fd);
    unlink(pipe.c_str());
    if (!exited && waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kib : -1;
}

TEST_F(RenderToolTest, SameSeedGivesTheSameBytes)
{
    const std::string run = " --seed 7 --frames 3 --png " + out.file("a.png") + " --canvas " + out.file("a.pgm") +
                            " --state " + out.file("a.json");
    ASSERT_EQ(render(run), 0) << errors();
    const std::string again = " --seed 7 --frames 3 --png " + out.file("b.png") + " --canvas " +
                              out.file("b.pgm") + " --state " + out.file("b.json");
    ASSERT_EQ(render(again), 0) << errors();
    for (const char* ext : {".png", ".pgm", ".json"})
        EXPECT_EQ(readFile(out.file(std::string("a") + ext)), readFile(out.file(std::string("b") + ext))) << ext;
}

TEST_F(RenderToolTest, WritesEveryOutputFormat)
{
    ASSERT_EQ(render("--seed 1 --frames 0 --png " + out.file("f.png") + " --canvas " + out.file("c.pgm") +
                     " --view " + out.file("v.pgm") + " --state " + out.file("s.json")),
              0)
        << errors();

    const std::string png = readFile(out.file("f.png"));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\xe0", 8));  // 640 x 480

    const std::string header = "P5\n640 480\n255\n";
    for (const char* name : {"c.pgm", "v.pgm"}) {
        const std::string pgm = readFile(out.file(name));
        EXPECT_EQ(pgm.size(), header.size() + 640 * 480) << name;
        EXPECT_EQ(pgm.substr(0, header.size()), header) << name;
    }

    const auto state = nlohmann::json::parse(readFile(out.file("s.json")));
    EXPECT_EQ(state["frameCount"], 0);
    EXPECT_EQ(state["canvasWidth"], 640);
    EXPECT_EQ(state["imagePath"], "None");
    ASSERT_EQ(state["palette"].size(), 256u);
    EXPECT_EQ(state["palette"][0], nlohmann::json({0, 0, 0}));
}

TEST_F(RenderToolTest, SetAssignsFieldsAndFramesCount)
{
    ASSERT_EQ(render("--seed 1 --frames 4 --set randPallete=0 --set imagePath=/x.png --state " + out.file("s.json")),
              0)
        << errors();
    const auto state = nlohmann::json::parse(readFile(out.file("s.json")));
    EXPECT_EQ(state["randPallete"], 0);
    EXPECT_EQ(state["imagePath"], "/x.png");
    EXPECT_EQ(state["frameCount"], 4);
}

TEST_F(RenderToolTest, BenchReportsThePassAndThePresentation)
{
    ASSERT_EQ(render("--seed 1 --frames 5 --bench > " + out.file("bench.txt")), 0) << errors();
    const std::string bench = readFile(out.file("bench.txt"));
    EXPECT_NE(bench.find("pass "), std::string::npos);
    EXPECT_NE(bench.find("presentFrame"), std::string::npos);
    EXPECT_NE(bench.find("p99"), std::string::npos);
}

// Without --bench a run keeps nothing per pass: after tens of thousands of
// passes the tool holds what it held after one, where a record of 8 bytes a
// pass would have grown by over 300 KiB (and over 1.6 MiB in a night's run).
TEST_F(RenderToolTest, LongRunKeepsNothingPerPass)
{
    const std::string still = "--seed 1 --set randEffect=0 --set randPallete=0 --set randView=0 "
                              "--set drawRandShape=0 --set effectRate=0 --set effectNumber=0 --set viewNumber=0";
    const long one = residentAfterPasses(out, still + " --frames 1");
    ASSERT_GT(one, 0) << errors();
    const long many = residentAfterPasses(out, still + " --frames 40000");
    ASSERT_GT(many, 0) << errors();
    EXPECT_LT(many - one, 128) << "anonymous resident size " << one << " KiB after one pass, " << many
                               << " KiB after 40000";
}

TEST_F(RenderToolTest, BadArgumentsAndUnwritableOutputs)
{
    struct Case {
        const char* arguments;
        int status;
    };
    const Case cases[] = {
        {"--frobnicate", 2},
        {"--frames", 2},
        {"--frames -1", 2},
        {"--frames 12abc", 2},
        {"--seed x", 2},
        {"--preset 11", 2},
        {"--preset 1 --image /a.png", 2},
        {"--set noSuchField=1", 2},
        {"--set randPallete", 2},
        {"--set randPallete=one", 2},
        {"--set canvasWidth=5", 2},
        {"--image /no/such/file.png", 1},
        {"--png /no/such/folder/x.png", 1},
        {"--state /no/such/folder/x.json", 1},
        {"--canvas /no/such/folder/x.pgm", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render(c.arguments), c.status) << c.arguments;
        const std::string message = errors();
        EXPECT_NE(message.find("marbleflow-render: "), std::string::npos) << c.arguments;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << c.arguments << ": " << message;
    }
    EXPECT_EQ(render("--help > /dev/null"), 0);
}

}  // namespace
