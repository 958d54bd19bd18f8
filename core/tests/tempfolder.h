// A folder of one test's own under /tmp, removed with what it holds when the test ends: files a
// test writes at fixed names (banks, scene files) never meet those of another test or of another
// test process running at the same time.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

struct TempFolder {
    std::string path;
    TempFolder() {
        char t[] = "/tmp/kestomarXXXXXX";
        if (mkdtemp(t)) path = t;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};
