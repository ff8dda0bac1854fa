/*
 * Starts a child with posix_spawn, passing on this process's environment, and collects its status
 * with waitpid.
 */
#include "platform/process.h"

#include <cerrno>
#include <climits>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

int RunProgramAndWait(const std::string& path, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return kProgramNotStarted;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // A signal can interrupt the wait; trying again keeps the child from being left unreaped.
        if (errno != EINTR)
            return kProgramNotStarted;
    }
    if (!WIFEXITED(status))
        return kProgramNotStarted;
    // posix_spawn reports a failed exec as exit status 127.
    return WEXITSTATUS(status);
}

} // namespace platform
