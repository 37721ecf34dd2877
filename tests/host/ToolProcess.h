// The tarnwell program run as a child process, as a user runs it: its standard output and
// error read through pipes, signals sent to it, its end told apart as an exit status or a
// signal. WaitForError lets a test act at a known point of the run without sleeping.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

struct ToolResult {
    int exitStatus = -1;  // -1 when it ended by a signal
    int signal = 0;       // the signal that ended it
    std::string out, err;
};

class ToolProcess {
public:
    // Starts tarnwell with the arguments; environment entries "NAME=value" are added to ours.
    ToolProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
                const std::string& folder = "") {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]);
            close(err[0]);
            close(out[1]);
            close(err[1]);
            int devNull = open("/dev/null", O_RDONLY);
            dup2(devNull, 0);
            if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
            for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv;
            static std::string program = TW_TARNWELL;
            argv.push_back(&program[0]);
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        outFd_ = out[0];
        errFd_ = err[0];
    }
    ~ToolProcess() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (outFd_ >= 0) close(outFd_);
        if (errFd_ >= 0) close(errFd_);
    }
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    pid_t Pid() const { return pid_; }
    void Signal(int sig) const { kill(pid_, sig); }

    // Reads the program's output until its error stream holds text (true) or both streams end
    // or a minute passes (false: the program never said it).
    bool WaitForError(const std::string& text) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (result_.err.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > limit || !ReadSome(1000)) return false;
        }
        return true;
    }

    // Reads everything and waits for the end.
    ToolResult Finish() {
        while (ReadSome(-1)) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        if (WIFEXITED(status)) result_.exitStatus = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
        return result_;
    }

private:
    // One poll of both pipes; false once both have ended.
    bool ReadSome(int timeoutMs) {
        pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
        int open = 0;
        for (const pollfd& f : fds) open += f.fd >= 0;
        if (open == 0) return false;
        if (poll(fds, 2, timeoutMs) <= 0) return true;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            int& fd = i == 0 ? outFd_ : errFd_;
            if (n <= 0) {
                close(fd);
                fd = -1;
            } else {
                (i == 0 ? result_.out : result_.err).append(buffer, static_cast<size_t>(n));
            }
        }
        return true;
    }

    pid_t pid_ = -1;
    int outFd_ = -1, errFd_ = -1;
    bool reaped_ = false;
    ToolResult result_;
};

inline ToolResult RunTool(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
                          const std::string& folder = "") {
    ToolProcess tool(args, environment, folder);
    return tool.Finish();
}
