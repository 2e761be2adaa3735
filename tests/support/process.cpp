// Programs the tests start, the guarded way of signalling them, strict reads of
// the numbers other programs leave in files, and the clean-up after each test.
#include "tests/support/process.h"

#include "tests/support/engine_fixture.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// What the tests read of /proc/PID/stat.
struct ProcessStat {
    char state = 0;
    pid_t parent = 0;
    pid_t group = 0;
    pid_t session = 0;
    unsigned long long startTime = 0;
};

std::optional<ProcessStat> readStat(pid_t pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The name in brackets may hold blanks and brackets: the fields follow the last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 > stat.size())
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 2));
    ProcessStat s;
    std::string skip;
    fields >> s.state >> s.parent >> s.group >> s.session;
    // Fields 7 to 21, then the start time, field 22.
    for (int field = 7; field <= 21; field++)
        fields >> skip;
    fields >> s.startTime;
    if (!fields)
        return std::nullopt;
    return s;
}

// Whether `pid` is below this process: its line of parents reaches us. The test
// process is the reaper of orphans below it, so nothing it started escapes the line.
bool isDescendant(pid_t pid)
{
    const pid_t self = getpid();
    for (int depth = 0; depth < 256 && pid > 1; depth++) {
        const std::optional<ProcessStat> s = readStat(pid);
        if (!s)
            return false;
        if (s->parent == self)
            return true;
        pid = s->parent;
    }
    return false;
}

// Every process now in /proc, by pid.
std::vector<pid_t> allProcesses()
{
    std::vector<pid_t> pids;
    DIR* proc = opendir("/proc");
    if (!proc)
        return pids;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*entry->d_name != '\0' && *end == '\0' && pid > 1)
            pids.push_back(pid_t(pid));
    }
    closedir(proc);
    return pids;
}

// The process groups of the programs now started, for the signal handler, which
// may use nothing but a fixed table.
constexpr int maxStartedGroups = 256;
std::atomic<pid_t> startedGroups[maxStartedGroups];

void rememberGroup(pid_t group)
{
    for (auto& slot : startedGroups) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, group))
            return;
    }
}

bool isStartedGroup(pid_t group)
{
    for (const auto& slot : startedGroups)
        if (slot.load() == group)
            return true;
    return false;
}

void forgetGroup(pid_t group)
{
    for (auto& slot : startedGroups) {
        pid_t mine = group;
        if (slot.compare_exchange_strong(mine, 0))
            return;
    }
}

// Ends every process below this one, and reaps those that are its children but
// were not started through StartedProgram (their zombies): what a test leaves.
void endDescendants()
{
    for (int round = 0; round < 3; round++) {
        bool any = false;
        for (pid_t pid : allProcesses()) {
            const std::optional<ProcessIdentity> who = identify(pid);
            const std::optional<ProcessStat> s = readStat(pid);
            if (!who || !s || !isDescendant(pid))
                continue;
            if (s->state != 'Z') {
                signalProcess(*who, SIGKILL);
                any = true;
            }
        }
        // Orphans reparented to us end as our zombies; a started program's
        // leader stays for its object to reap.
        for (pid_t pid : allProcesses()) {
            const std::optional<ProcessStat> s = readStat(pid);
            if (s && s->parent == getpid() && s->state == 'Z' && !isStartedGroup(pid) &&
                waitpid(pid, nullptr, WNOHANG) == pid)
                any = true;
        }
        if (!any)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// A fatal signal, or the time limit: end every started group, then die of the signal.
extern "C" void endStartedGroupsAndDie(int signal)
{
    if (signal == SIGALRM) {
        static const char message[] = "\ntest ran out of time: ending the programs it started\n";
        [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    }
    for (auto& slot : startedGroups) {
        const pid_t group = slot.load();
        if (group > 1)
            killpg(group, SIGKILL);
    }
    std::signal(signal, SIG_DFL);
    raise(signal);
}

// A test's time limit: just within ctest's default of 1,500 s, so that a hung
// test's programs end before the runner would kill the test alone. Not a
// judgement of speed: a loaded machine may take ten times the usual time.
constexpr unsigned testTimeLimitSeconds = 1400;

class CleanUpAfterEachTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { alarm(testTimeLimitSeconds); }
    void OnTestEnd(const testing::TestInfo&) override
    {
        alarm(0);
        endDescendants();
    }
};

}  // namespace

bool waitFor(double seconds, bool (*done)(const void*), const void* context)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * programTimeScale);
    for (;;) {
        if (done(context))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool haveProgram(const std::string& name)
{
    return runCommand("command -v '" + name + "' >/dev/null 2>&1") == 0;
}

std::string withFilePermissions()
{
    return geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search -- " : "";
}

std::optional<ProcessIdentity> identify(pid_t pid)
{
    if (pid <= 1)
        return std::nullopt;
    const std::optional<ProcessStat> s = readStat(pid);
    if (!s)
        return std::nullopt;
    return ProcessIdentity{pid, s->startTime};
}

double secondsBetweenStarts(const ProcessIdentity& earlier, const ProcessIdentity& later)
{
    return (double(later.startTime) - double(earlier.startTime)) / double(sysconf(_SC_CLK_TCK));
}

bool exists(const ProcessIdentity& who)
{
    const std::optional<ProcessIdentity> now = identify(who.pid);
    return now && now->startTime == who.startTime;
}

bool signalProcess(const ProcessIdentity& who, int signal, std::string* refusal)
{
    std::string reason;
    if (who.pid <= 1)
        reason = "pid " + std::to_string(who.pid) + " is no process a test started";
    else if (!exists(who))
        reason = "pid " + std::to_string(who.pid) + " is no longer the process that was started";
    else if (!isDescendant(who.pid))
        reason = "pid " + std::to_string(who.pid) + " was not started by this test";
    else if (kill(who.pid, signal) != 0)
        reason = "kill(" + std::to_string(who.pid) + "): " + std::strerror(errno);
    if (refusal)
        *refusal = reason;
    return reason.empty();
}

std::vector<ProcessIdentity> descendantsNamed(const std::string& name)
{
    std::vector<ProcessIdentity> found;
    for (pid_t pid : allProcesses()) {
        const std::string comm = readFile("/proc/" + std::to_string(pid) + "/comm");
        const std::optional<ProcessStat> s = readStat(pid);
        if (comm == name + "\n" && s && s->state != 'Z' && isDescendant(pid))
            found.push_back({pid, s->startTime});
    }
    return found;
}

std::optional<std::string> readLineFile(const std::string& path, double seconds)
{
    std::string text;
    const bool whole = waitUntil(seconds, [&] {
        text = readFile(path);
        return !text.empty() && text.find('\n') == text.size() - 1;
    });
    if (whole)
        return text.substr(0, text.size() - 1);
    ADD_FAILURE() << path << " holds no whole line after " << seconds * programTimeScale << " s: \"" << text
                  << "\"";
    return std::nullopt;
}

std::optional<long> readNumberFile(const std::string& path, double seconds, long low, long high)
{
    const std::optional<std::string> line = readLineFile(path, seconds);
    if (!line)
        return std::nullopt;
    // Digits only, with an optional minus: no blanks, signs or trailing text that strtol would pass over.
    const std::string& text = *line;
    const size_t digits = text.compare(0, 1, "-") == 0 ? 1 : 0;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos ||
        errno != 0 || *end != '\0' || value < low || value > high) {
        ADD_FAILURE() << path << " holds \"" << text << "\", not a number from " << low << " to " << high;
        return std::nullopt;
    }
    return value;
}

StartedProgram::StartedProgram(const std::string& command, bool ownSession) : ownSession_(ownSession)
{
    const pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec in a threaded process.
        if (ownSession)
            setsid();
        else
            setpgid(0, 0);
        // Dies with this process even where it cannot clean up (a crash).
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0) {
        ADD_FAILURE() << "cannot start " << command << ": " << std::strerror(errno);
        return;
    }
    // Our own child, not yet reaped: the pid is its own whatever it does.
    setpgid(child, child);
    const std::optional<ProcessStat> s = readStat(child);
    identity_ = {child, s ? s->startTime : 0};
    rememberGroup(child);
}

StartedProgram::~StartedProgram()
{
    end();
}

bool StartedProgram::finished() const
{
    if (status_)
        return true;
    if (!started())
        return true;
    siginfo_t info{};
    // WNOWAIT: the status is only looked at; the zombie keeps the pid (and the
    // group's id) from being given to another process until end() reaps it.
    if (waitid(P_PID, id_t(identity_.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
        return false;
    status_ = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    return true;
}

int StartedProgram::exitStatus(double seconds) const
{
    if (!waitUntil(seconds, [&] { return finished(); }) || !status_)
        return -1;
    return *status_;
}

bool StartedProgram::groupEnded(double seconds) const
{
    return waitUntil(seconds, [&] {
        for (pid_t pid : allProcesses()) {
            const std::optional<ProcessStat> s = readStat(pid);
            if (pid != identity_.pid && s && s->group == identity_.pid && s->state != 'Z')
                return false;
        }
        return true;
    });
}

bool StartedProgram::signal(int signal) const
{
    std::string refusal = "the program has ended and was reaped";
    if (!reaped_ && signalProcess(identity_, signal, &refusal))
        return true;
    ADD_FAILURE() << "signal " << signal << " not sent: " << refusal;
    return false;
}

void StartedProgram::end(double grace)
{
    if (!started() || reaped_)
        return;
    const pid_t group = identity_.pid;
    forgetGroup(group);
    reaped_ = true;
    if (!exists(identity_))
        return;
    // The unreaped leader holds the group's id, so these reach our group only.
    killpg(group, SIGTERM);
    waitUntil(grace, [&] { return finished(); });
    killpg(group, SIGKILL);
    if (ownSession_)
        for (pid_t pid : allProcesses()) {
            const std::optional<ProcessStat> s = readStat(pid);
            if (s && s->session == group && s->state != 'Z')
                signalProcess({pid, s->startTime}, SIGKILL);
        }
    int status = 0;
    if (waitpid(identity_.pid, &status, 0) == identity_.pid && !status_)
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void guardStartedPrograms()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    for (int signal : {SIGALRM, SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        std::signal(signal, endStartedGroupsAndDie);
    testing::UnitTest::GetInstance()->listeners().Append(new CleanUpAfterEachTest);
}

long processorTicks(pid_t pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The name in brackets may hold spaces: count the fields after it.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; i++) {
        if (i == 14)
            utime = std::atol(field.c_str());
        if (i == 15)
            stime = std::atol(field.c_str());
    }
    return utime + stime;
}
