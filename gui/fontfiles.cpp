#include "gui/fontfiles.h"

#include "core/framestate.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>

void GetDirectoryFonts(char* buffer) { std::snprintf(buffer, FONT_PATH_SIZE, "%.1023s/Fonts", parentdir); }

void GetFontFile(char* path, const char* name) {
    char folder[FONT_PATH_SIZE];
    GetDirectoryFonts(folder);
    // The precisions bound the path: 1,029 + 1 + 200 bytes and the terminator make 1,231, which
    // FONT_PATH_SIZE holds.
    std::snprintf(path, FONT_PATH_SIZE, "%.1029s/%.200s", folder, name ? name : "");
    struct stat st;
    if (name && name[0] && stat(path, &st) == 0 && S_ISREG(st.st_mode)) return;
    static std::mutex told_mutex;
    static std::set<std::string> told;
    {
        std::lock_guard<std::mutex> lock(told_mutex);
        if (told.insert(name ? name : "").second)
            std::fprintf(stderr, "kestomar: the font %s is not in %s: %s stands in\n", name ? name : "(none)", folder,
                         FONT_STAND_IN);
    }
    std::snprintf(path, FONT_PATH_SIZE, "%.1029s/%s", folder, FONT_STAND_IN);
}
