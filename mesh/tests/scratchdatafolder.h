// A test's own data folder: ExecutablePath (core/log.h), the base of the work folders the
// program reads (its brushes among them), pointed for the object's life at <current folder>/NAME,
// made anew and empty; the old path is put back and the folder removed with what it holds when
// the object goes. Compiled in the test-support library cgalmeshes
// (mesh/tests/support/scratchdatafolder.cpp): a test program that includes this links it.
#pragma once

#include <string>

namespace testsupport {

class ScratchDataFolder {
public:
    explicit ScratchDataFolder(const std::string& name);
    ~ScratchDataFolder();
    ScratchDataFolder(const ScratchDataFolder&) = delete;
    ScratchDataFolder& operator=(const ScratchDataFolder&) = delete;

    // Whether the folder was made and ExecutablePath points at it.
    bool made() const { return made_; }
    const std::string& root() const { return root_; }
    // The path of SUB in the folder (not made).
    std::string path(const std::string& sub) const { return root_ + "/" + sub; }

private:
    std::string saved_;
    std::string root_;
    bool made_ = false;
};

// Sets the access and change times of PATH an hour back, as of a file or folder made long ago (a
// check of its time then sees it unchanged since); false when it cannot.
bool SetAnHourBack(const std::string& path);

}  // namespace testsupport
