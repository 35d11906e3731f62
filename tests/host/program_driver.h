#pragma once
// Driving the built vitrelle program from tests: starting it with its output in
// files, waiting with a deadline (a program that hangs is killed), xdotool on an
// Xvfb display and captures of its windows.
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "tests/support/png_image.h"
#include "tests/support/xwd_image.h"

extern char** environ;

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A started program: its output goes to files. One that is still running when
// the object goes is killed, so a failed test leaves nothing behind.
class TProcess {
  public:
    TProcess() = default;
    TProcess(TProcess&& other) noexcept { *this = std::move(other); }
    TProcess& operator=(TProcess&& other) noexcept {
        if (this != &other) {
            Kill();
            Pid = std::exchange(other.Pid, -1);
            OutPath = std::move(other.OutPath);
            ErrPath = std::move(other.ErrPath);
        }
        return *this;
    }
    ~TProcess() { Kill(); }

    // Waits up to `seconds`; kills the program when it does not end. Returns the exit status, -1 after a kill.
    int Wait(double seconds = 30) {
        if (Pid <= 0) return -1;
        int status = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (waitpid(Pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                Kill();
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    bool Running() const { return Pid > 0 && waitpid(Pid, nullptr, WNOHANG) == 0; }
    void Kill() {
        if (Pid <= 0) return;
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
        Pid = -1;
    }
    std::string Err() const { return ReadText(ErrPath); }
    std::string Out() const { return ReadText(OutPath); }

    pid_t Pid = -1;
    std::string OutPath, ErrPath;
};

// Starts a program with `env` replacing (or, with an empty value, removing) variables.
inline TProcess Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                      const std::string& folder, const std::string& tag) {
    TProcess p;
    p.OutPath = folder + "/" + tag + ".out";
    p.ErrPath = folder + "/" + tag + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, p.OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, p.ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!env.count(entry.substr(0, entry.find('=')))) variables.push_back(entry);
    }
    for (const auto& [name, value] : env)
        if (!value.empty()) variables.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    if (posix_spawnp(&p.Pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) p.Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return p;
}

// xdotool's answer, or empty when it fails or takes longer than `seconds`.
inline std::string Xdotool(const std::string& display, std::vector<std::string> args, const std::string& folder,
                           int seconds = 20) {
    args.insert(args.begin(), {"timeout", std::to_string(seconds), "xdotool"});
    TProcess p = Start(args, {{"DISPLAY", display}}, folder, "xdotool");
    if (p.Wait(seconds + 5) != 0) return {};
    std::string out = p.Out();
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// The pixels of an X window as the server shows them (xwd), or an empty image.
inline TTestImage CaptureWindow(const std::string& display, const std::string& window, const std::string& folder) {
    TTestImage image;
    const std::string dump = folder + "/capture.xwd";
    TProcess p = Start({"xwd", "-silent", "-id", window, "-display", display, "-out", dump}, {}, folder, "xwd");
    if (p.Wait(20) != 0 || !LoadXwdImage(dump, image)) image = {};
    return image;
}
