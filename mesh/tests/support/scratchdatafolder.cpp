// A test's own data folder (mesh/tests/scratchdatafolder.h).
#include "mesh/tests/scratchdatafolder.h"

#include "core/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

ScratchDataFolder::ScratchDataFolder(const std::string& name) : saved_(ExecutablePath)
{
    // One folder of the current one, never the current folder itself or one above.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return;
    char cwd[1024];
    if (!getcwd(cwd, sizeof cwd)) return;
    root_ = std::string(cwd) + "/" + name;
    // What a run stopped part-way left there goes first.
    std::error_code e;
    std::filesystem::remove_all(root_, e);
    if (!std::filesystem::create_directory(root_, e) || root_.size() >= sizeof ExecutablePath) return;
    std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", root_.c_str());
    made_ = true;
}

ScratchDataFolder::~ScratchDataFolder()
{
    std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", saved_.c_str());
    std::error_code e;
    if (!root_.empty()) std::filesystem::remove_all(root_, e);
}

bool SetAnHourBack(const std::string& path)
{
    struct timespec old[2];
    if (clock_gettime(CLOCK_REALTIME, &old[0]) != 0) return false;
    old[0].tv_sec -= 3600;
    old[1] = old[0];
    return utimensat(AT_FDCWD, path.c_str(), old, 0) == 0;
}

}  // namespace testsupport
