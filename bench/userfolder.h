// What the interface benchmarks share: a user data folder of their own whose Fonts hold the
// system's DejaVu typefaces (copied: the path guard refuses links), removed at exit.
#pragma once

#include "core/framestate.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace benchfolder {

constexpr const char* DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* DEJAVU_MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The folder (temporary, named by the benchmark and the process) made once and set as parentdir.
inline const std::string& UserFolder(const char* name, std::initializer_list<const char*> fonts = {DEJAVU_SANS})
{
    namespace fs = std::filesystem;
    static std::string folder;
    if (folder.empty()) {
        folder = (fs::temp_directory_path() / (std::string("bench-") + name + "-" + std::to_string(getpid()))).string();
        fs::create_directories(folder + "/Fonts");
        for (const char* font : fonts) {
            std::error_code ec;
            fs::copy_file(font, folder + "/Fonts/" + fs::path(font).filename().string(), ec);
        }
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(folder, ec);
        });
    }
    std::snprintf(parentdir, sizeof parentdir, "%s", folder.c_str());
    return folder;
}

}  // namespace benchfolder
