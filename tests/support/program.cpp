// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include "program.h"

#include "xserver.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <csignal>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#ifndef FLAG_VIEWER_BUILD_BIN
#define FLAG_VIEWER_BUILD_BIN "flag-viewer"
#endif

namespace fvtest {

namespace {

// fork + exec of path with the given argument vector (argv[0] included) and
// environment additions; fds[i] becomes fd i in the child for i < fds.size()
// (-1: /dev/null).
pid_t spawn(const std::string& path, const std::vector<std::string>& argv,
            const std::vector<std::string>& env, const std::vector<int>& fds)
{
    std::vector<char*> args(argv.size() + 1, nullptr);
    std::transform(argv.begin(), argv.end(), args.begin(),
                   [](const std::string& a) { return const_cast<char*>(a.c_str()); });

    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool overridden = false;
        for (const auto& add : env) {
            if (entry.compare(0, add.find('=') + 1, add, 0, add.find('=') + 1) == 0) {
                overridden = true;
            }
        }
        if (!overridden) {
            envStrings.push_back(entry);
        }
    }
    envStrings.insert(envStrings.end(), env.begin(), env.end());
    std::vector<char*> envp(envStrings.size() + 1, nullptr);
    // execve takes char*: the strings' own non-const data().
    std::transform(envStrings.begin(), envStrings.end(), envp.begin(),
                   // cppcheck-suppress constParameterReference
                   [](std::string& e) { return e.data(); });
    // Made before the fork, so that between fork and exec the child only
    // moves descriptors.
    std::vector<int> moved(fds.size());

    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        // Move the wanted descriptors above the range first so that dup2 into
        // place cannot clobber one still to be moved.
        std::transform(fds.begin(), fds.end(), moved.begin(),
                       [devNull](int fd) { return fd < 0 ? devNull : fcntl(fd, F_DUPFD, 64); });
        for (std::size_t i = 0; i < moved.size(); ++i) {
            dup2(moved[i], static_cast<int>(i));
        }
        for (int fd = static_cast<int>(moved.size()); fd < 1024; ++fd) {
            close(fd);
        }
        execve(path.c_str(), args.data(), envp.data());
        std::_Exit(127);
    }
    return pid;
}

std::string readAvailable(int fd)
{
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        } else {
            break;
        }
    }
    return out;
}

} // namespace

std::string which(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = dir + '/';
        candidate += name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return name;
}

std::string viewerPath()
{
    const char* bin = std::getenv("FLAG_VIEWER_BIN");
    return bin != nullptr && *bin != '\0' ? bin : FLAG_VIEWER_BUILD_BIN;
}

Program::Program(const XServer& x, const std::string& path, const std::vector<std::string>& args,
                 const std::string& argv0)
    : Program({"DISPLAY=" + x.name()}, path, args, argv0)
{
}

Program::Program(const std::vector<std::string>& env, const std::string& path,
                 const std::vector<std::string>& args, const std::string& argv0, int input)
{
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> argv{argv0.empty() ? path : argv0};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = spawn(path, argv, env, {input, out[1], err[1]});
    close(out[1]);
    close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
    fcntl(outFd_, F_SETFL, O_NONBLOCK);
    fcntl(errFd_, F_SETFL, O_NONBLOCK);
}

Program::~Program()
{
    if (running()) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(outFd_);
    close(errFd_);
}

void Program::drain()
{
    out_ += readAvailable(outFd_);
    err_ += readAvailable(errFd_);
}

bool Program::running()
{
    if (status_) {
        return false;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        drain();
        return false;
    }
    return true;
}

std::optional<int> Program::waitExit(milliseconds timeout)
{
    const auto deadline = Clock::now() + patience(timeout);
    while (running() && Clock::now() < deadline) {
        drain();
        pollPause();
    }
    return status_;
}

std::string Program::stderrText()
{
    drain();
    return err_;
}

std::string Program::stdoutText()
{
    drain();
    return out_;
}

long Program::cpuTicks() const
{
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) {
            utime = std::stol(field);
        } else if (i == 15) {
            stime = std::stol(field);
        }
    }
    return utime + stime;
}

Program::Activity Program::activity() const
{
    // Each thread's schedstat: nanoseconds on a CPU, nanoseconds waiting for
    // one, and the number of times it ran. A file that cannot be read throws,
    // naming it: taken as zero, it would make any program look idle.
    Activity total;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
    std::error_code ec;
    std::filesystem::directory_iterator it(tasks, ec);
    if (ec) {
        throw std::runtime_error("cannot read " + tasks.string() + ": " + ec.message());
    }
    int read = 0;
    for (const auto& task : it) {
        const std::filesystem::path path = task.path() / "schedstat";
        std::ifstream in(path);
        long long onCpu = 0;
        long long waiting = 0;
        long long runs = 0;
        if (!(in >> onCpu >> waiting >> runs)) {
            // A thread that has just ended takes its directory with it.
            if (!std::filesystem::exists(task.path())) {
                continue;
            }
            throw std::runtime_error("cannot read " + path.string());
        }
        total.cpuNs += onCpu;
        total.runs += runs;
        ++read;
    }
    if (read == 0) {
        throw std::runtime_error("no thread's schedstat read in " + tasks.string());
    }
    return total;
}

long Program::residentKb() const
{
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

std::string sanitizerReport(const std::string& stderrText)
{
    std::istringstream lines(stderrText);
    std::string line;
    std::string report;
    while (std::getline(lines, line)) {
        if (line.find("Sanitizer") != std::string::npos || line.find("runtime error:") != std::string::npos) {
            report += line + "\n";
        }
    }
    return report;
}

} // namespace fvtest
