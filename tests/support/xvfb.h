/*
 * Finds Xvfb on PATH, forks it and reads the display number it picked back through a pipe. The
 * object owns the child process until its destructor ends it. The display name stays empty until
 * Start succeeds.
 */
#pragma once
// A private Xvfb server for tests of real windows: started on a free display
// (it reports the number through -displayfd), stopped with the object.
#include <csignal>
#include <cstdlib>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

/// Full path of a program found on PATH, empty when there is none.
inline std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The last entry has no colon after it: for "/usr/bin:/bin", end becomes 13, then start 14
    // ends the loop.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

class TXvfbServer {
  public:
    TXvfbServer() = default;
    TXvfbServer(const TXvfbServer&) = delete;
    TXvfbServer& operator=(const TXvfbServer&) = delete;
    ~TXvfbServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Reaps the child, which would otherwise remain a zombie.
            waitpid(pid_, nullptr, 0);
        }
    }

    bool Start() {
        const std::string binary = FindProgram("Xvfb");
        if (binary.empty()) return false;
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            // Reached only if execl fails; _exit skips the exit handlers and stdio buffers
            // inherited from the test process.
            _exit(127);
        }
        // With the parent's write end closed, a child that dies early gives end of file at once,
        // not a ten-second wait.
        close(fds[1]);
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        while (poll(&pfd, 1, 10000) > 0) {
            char ch;
            if (read(fds[0], &ch, 1) != 1 || ch == '\n') break;
            number.push_back(ch);
        }
        close(fds[0]);
        if (number.empty()) return false;
        display_ = ":" + number;
        return true;
    }
    const std::string& Display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};
