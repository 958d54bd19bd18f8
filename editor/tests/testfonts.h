#pragma once
// The editor's fonts folder for a test program: a user data folder of this process's own (test
// programs running at once in the same folder would otherwise replace each other's link while a
// font is being read) whose Fonts folder links the system's DejaVu Sans. Sets `parentdir`.
#include "core/framestate.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

inline std::error_code LinkTestFonts(const char* folder) {
    std::snprintf(parentdir, sizeof parentdir, "%s-%d", folder, (int)getpid());
    const std::filesystem::path fonts = std::filesystem::path(parentdir) / "Fonts";
    std::error_code made;
    std::filesystem::create_directories(fonts, made);
    std::filesystem::remove(fonts / "DejaVuSans.ttf", made);
    std::filesystem::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fonts / "DejaVuSans.ttf", made);
    return made;
}
