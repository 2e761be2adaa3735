// Programs of ours started in the background (the dialog's live preview), tied
// to this process's life.
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

int startChildProgram(const std::vector<std::string>& arguments, std::string& failure)
{
    if (arguments.empty()) {
        failure = "no program";
        return -1;
    }
    // Built before the fork: the child may only make async-signal-safe calls.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    // The child reports a failed exec through this pipe, closed on a good one.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        failure = std::strerror(errno);
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        // Ends with us, however we end; we may have ended already.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        // Quiet: its owner says what matters in its own way (a picture that does
        // not load would otherwise be told again at every restart).
        const int nowhere = open("/dev/null", O_WRONLY);
        if (nowhere >= 0) {
            dup2(nowhere, STDOUT_FILENO);
            dup2(nowhere, STDERR_FILENO);
            close(nowhere);
        }
        execv(argv[0], argv.data());
        const int error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
    }
    close(report[1]);
    if (pid < 0) {
        failure = std::strerror(errno);
        close(report[0]);
        return -1;
    }
    int error = 0;
    ssize_t got;
    do
        got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == ssize_t(sizeof error)) {
        waitpid(pid, nullptr, 0);
        failure = arguments[0] + ": " + std::strerror(error);
        return -1;
    }
    return pid;
}

void endChildProgram(int pid, bool now)
{
    // Only a child: a pid above 1 whose parent we are.
    siginfo_t info = {};
    if (pid > 1 && waitid(P_PID, id_t(pid), &info, WNOHANG | WNOWAIT | WEXITED) == 0)
        kill(pid, now ? SIGKILL : SIGTERM);
}

std::string childEndProblem(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus) == 0 ? "" : "it ended with status " + std::to_string(WEXITSTATUS(waitStatus));
    if (WIFSIGNALED(waitStatus)) {
        const int signalNumber = WTERMSIG(waitStatus);
        if (signalNumber == SIGTERM)
            return "";
        const char* name = strsignal(signalNumber);
        return std::string("it crashed (") + (name ? name : "signal " + std::to_string(signalNumber)) + ")";
    }
    return "";
}
