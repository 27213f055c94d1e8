#pragma once
// Starts openbox (the window manager of the set-up) on $DISPLAY and waits
// until it manages the screen: for tests and benchmarks that run the
// program as users do, inside a window manager's frame.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace windowmanager {

// Its configuration is the system's; what it keeps of a session goes into
// folder (which exists), never the user's home. environment holds the
// "NAME=value" texts it runs with, without HOME and the XDG folders.
// Returns its process id once it manages the screen, else -1 with the
// reason in error (a process that started is still returned: the caller
// ends it). Its standard error goes to folder/stderr.txt.
inline pid_t Start(const std::filesystem::path& folder, std::vector<std::string> environment, std::string& error,
                   bool& managing)
{
    managing = false;
    // The manager runs its start-up command once it has taken the screen
    // over and framed the windows already there; the command writes to a
    // pipe in the file system that is waited on here.
    const std::string ready = (folder / "ready").string();
    if (mkfifo(ready.c_str(), 0600) != 0)
    {
        error = std::string("mkfifo: ") + std::strerror(errno);
        return -1;
    }
    const int readyEnd = open(ready.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (readyEnd < 0)
    {
        error = "open " + ready + ": " + std::strerror(errno);
        return -1;
    }
    const std::string errorFile = (folder / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (const char* name : {"home", "config", "cache"})
        std::filesystem::create_directories(folder / name);
    std::erase_if(environment, [](const std::string& text) {
        return text.starts_with("HOME=") || text.starts_with("XDG_CONFIG_HOME=") || text.starts_with("XDG_CACHE_HOME=");
    });
    environment.push_back("HOME=" + (folder / "home").string());
    environment.push_back("XDG_CONFIG_HOME=" + (folder / "config").string());
    environment.push_back("XDG_CACHE_HOME=" + (folder / "cache").string());
    std::vector<std::string> arguments = {"openbox", "--sm-disable", "--startup",
                                          "sh -c 'echo ready > \"$0\"' " + ready};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, "openbox", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
    {
        close(readyEnd);
        error = std::string("openbox did not start: ") + std::strerror(failed);
        return -1;
    }
    pollfd watched{readyEnd, POLLIN, 0};
    managing = poll(&watched, 1, 60000) > 0 && (watched.revents & POLLIN) != 0;
    close(readyEnd);
    if (!managing) error = "openbox did not take the screen over within 60 s";
    return pid;
}

} // namespace windowmanager
