#pragma once
// A private X server for GL tests and benchmarks. When no DISPLAY is set, starts Xvfb on a display
// number the server picks itself (-displayfd, so parallel runs never collide), points DISPLAY at it and
// asks Mesa for its software renderer. The server ends with this object.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn::testing {

class XvfbServer {
public:
    /// A display to draw on: the existing DISPLAY, or a fresh Xvfb. Null (with the reason) when neither.
    static std::unique_ptr<XvfbServer> Start(std::string* whyNot, int width = 1280, int height = 720) {
        std::unique_ptr<XvfbServer> server(new XvfbServer());
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0); // Mesa's llvmpipe: the same pixels everywhere
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            server->display_ = d;
            return server;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            *whyNot = std::string("pipe: ") + std::strerror(errno);
            return nullptr;
        }
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const pid_t pid = fork();
        if (pid < 0) {
            *whyNot = std::string("fork: ") + std::strerror(errno);
            close(fds[0]);
            close(fds[1]);
            return nullptr;
        }
        if (pid == 0) {
            close(fds[0]);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, STDOUT_FILENO);
                dup2(devnull, STDERR_FILENO);
            }
            // The sanitizer build preloads its runtime and the GL driver into the tests; the X server
            // is not ours to check.
            unsetenv("LD_PRELOAD");
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        server->pid_ = pid;
        // Xvfb writes the display number and a newline once it accepts connections.
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char c = 0;
            const ssize_t n = read(fds[0], &c, 1);
            if (n <= 0 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            *whyNot = "Xvfb could not be started (is the xvfb package installed?)";
            return nullptr; // the destructor reaps the child
        }
        server->display_ = ":" + number;
        setenv("DISPLAY", server->display_.c_str(), 1);
        return server;
    }

    ~XvfbServer() {
        if (pid_ <= 0) return;
        unsetenv("DISPLAY");
        kill(pid_, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& Display() const { return display_; }
    /// True when this object started (and will stop) the server.
    bool Owned() const { return pid_ > 0; }

private:
    XvfbServer() = default;
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace vorn::testing
