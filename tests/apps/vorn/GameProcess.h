#pragma once
// Runs the game binary as a child process, as a player's shell would: arguments, added environment,
// standard output and error to files, quiet sound, and a stop after a time limit for a game that does
// not end by itself.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorn::test {

/// A limit no run of a test reaches, for runs that always end (a frame count, a script's quit).
inline constexpr int kNoLimitMs = 30 * 60 * 1000;

struct GameProcess {
    std::vector<std::string> args;
    std::vector<std::string> env; ///< NAME=VALUE, added to the test's own
    std::string stdoutFile;       ///< "" = the test's own
    std::string stderrFile;       ///< "" = the test's own; may be the same file as stdoutFile
    int timeoutMs = 60000;

    explicit GameProcess(std::vector<std::string> arguments, std::vector<std::string> environment = {},
                         std::string out = {}, std::string err = {}, int limitMs = 60000)
        : args(std::move(arguments)), env(std::move(environment)), stdoutFile(std::move(out)),
          stderrFile(std::move(err)), timeoutMs(limitMs) {}

    /// The exit status, or -1 when the game could not start, died of a signal or had to be stopped.
    int Run(const char* binary) const {
        const pid_t pid = fork();
        if (pid < 0) return -1;
        if (pid == 0) {
            const auto redirect = [](const std::string& file, int to) {
                if (file.empty()) return;
                const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
                if (fd >= 0) dup2(fd, to);
            };
            if (!stdoutFile.empty()) (void)::truncate(stdoutFile.c_str(), 0);
            if (!stderrFile.empty() && stderrFile != stdoutFile) (void)::truncate(stderrFile.c_str(), 0);
            redirect(stdoutFile, STDOUT_FILENO);
            redirect(stderrFile, STDERR_FILENO);
            putenv(const_cast<char*>("ALSOFT_DRIVERS=null")); // no sound card on test machines
            for (const std::string& e : env)
                putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv{const_cast<char*>(binary)};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(binary, argv.data());
            _exit(127);
        }
        int status = 0;
        for (int waited = 0;; waited += 10) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) break;
            if (done < 0) return -1;
            if (waited > timeoutMs) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

} // namespace vorn::test
