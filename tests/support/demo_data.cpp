/*
 * Splits the comma-separated step list in two: levels go through a cache directory guarded by a
 * file lock, and the remaining steps share one further tool call that writes to the caller's
 * folder. Levels come first, so a failure there leaves the other steps unrun.
 */
#include "tests/support/demo_data.h"

#include "platform/process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

class CacheLock {
public:
    explicit CacheLock(const std::string& path) : fd_(open(path.c_str(), O_CREAT | O_RDWR, 0644))
    {
        if (fd_ >= 0)
            flock(fd_, LOCK_EX);
    }
    ~CacheLock()
    {
        if (fd_ >= 0) {
            flock(fd_, LOCK_UN);
            close(fd_);
        }
    }
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

bool CopyCachedLevels(const std::string& toolPath, const std::string& dir)
{
    const std::string cache = BREZAL_TEST_DEMO_CACHE;
    std::error_code ec;
    fs::create_directories(cache, ec);
    // The lock file sits beside the cache, so the recursive copy leaves it out. It stays held
    // until return, covering both the tool run and the copy.
    CacheLock lock(cache + ".lock");
    if (!lock.held() || platform::RunProgramAndWait(toolPath, {"demo", "--only", "levels", "-o", cache}) != 0)
        return false;
    fs::copy(cache, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

} // namespace

bool BuildDemoData(const std::string& toolPath, const std::string& steps, const std::string& dir)
{
    std::vector<std::string> others;
    bool levels = false;
    std::stringstream list(steps);
    // Empty pieces are dropped: "a,levels,,b" sets levels and leaves others as {a, b}.
    for (std::string step; std::getline(list, step, ',');) {
        if (step == "levels")
            levels = true;
        else if (!step.empty())
            others.push_back(step);
    }
    if (levels && !CopyCachedLevels(toolPath, dir))
        return false;
    // Without this, "levels" alone would run the tool again with an empty --only list.
    if (others.empty())
        return true;
    std::string rest;
    for (const std::string& s : others)
        rest += (rest.empty() ? "" : ",") + s;
    return platform::RunProgramAndWait(toolPath, {"demo", "--only", rest, "-o", dir}) == 0;
}
