// kestomar apk build: the Android player package of a game, as the export dialog makes it.
#include "platform/cli.h"

#include "core/framestate.h"
#include "core/log.h"
#include "platform/dialogs/dialogs.h"
#include "platform/shell/userfolder.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

// Parses the arguments of the build form into an ApkSettings, checks the inputs on disk and hands
// the settings to GenerateAPK. Control runs in three stages: options are read first, then the
// scene, files and pictures become absolute paths, then the assets list is filled with one entry
// per file name. Only after that does InitWindowC run, because relative paths would no longer
// resolve from the caller's folder. Wrong usage ends with status 2, a failed input or build with
// 1.
static const char* const APK_USAGE =
    "usage: kestomar apk build --name APP --company CO --start SCENE [--version-code N] [--version-name TEXT] "
    "[--portrait] [--icon IMG] [--splash IMG] FILE...\n";

// Returns the wrong-usage status itself, so a caller can report and leave in one statement.
static int apk_usage(const char* why) {
    std::fprintf(stderr, "kestomar apk: %s\n%s", why, APK_USAGE);
    return 2;
}

// The absolute form of a path given (the user data folder becomes the working folder).
static bool apk_absolute(const std::string& path, std::string* out) {
    // realpath also resolves symbolic links and "..", so two spellings of one file give the same
    // text, which the duplicate check in cli_apk relies on. On failure out is left untouched, and
    // path is last read before out is written, so both may be the same string.
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) {
        std::fprintf(stderr, "kestomar apk: cannot read '%s'\n", path.c_str());
        return false;
    }
    struct stat st;
    if (stat(resolved, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "kestomar apk: '%s' is not a file\n", path.c_str());
        return false;
    }
    *out = resolved;
    return true;
}

int cli_apk(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "build") != 0) return apk_usage("unknown form");
    ApkSettings s;
    std::string scene;
    std::vector<std::string> files;
    for (int i = 2; i < argc; i++) {
        const std::string a = argv[i];
        // Advances i past the value, so the loop doesn't read it again as an option. A value that
        // begins with a dash is taken as it stands.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--name") {
            if (!value(&s.name)) return apk_usage("--name needs a value");
        } else if (a == "--company") {
            if (!value(&s.company)) return apk_usage("--company needs a value");
        } else if (a == "--start") {
            if (!value(&scene)) return apk_usage("--start needs a value");
        } else if (a == "--version-code") {
            if (!value(&v)) return apk_usage("--version-code needs a value");
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            // The empty text needs its own test, since strtol gives 0 for it with end at the
            // terminator. "12a" stops at the a and is refused; a number too large for long comes
            // back as LONG_MAX, above the limit.
            if (v.empty() || *end || n < 0 || n > 2100000000L) return apk_usage("--version-code takes a whole number from 0 to 2100000000");
            s.versionCode = (int)n;
        } else if (a == "--version-name") {
            if (!value(&s.versionName)) return apk_usage("--version-name needs a value");
        } else if (a == "--portrait") {
            s.portrait = true;
        } else if (a == "--icon") {
            if (!value(&s.icon)) return apk_usage("--icon needs a value");
        } else if (a == "--splash") {
            // A lone "-" counts as a file name.
            if (!value(&s.splash)) return apk_usage("--splash needs a value");
        } else if (a.size() > 1 && a[0] == '-') {
            return apk_usage(("unknown option " + a).c_str());
        } else {
            files.push_back(a);
        }
    }
    // An option given an empty value counts as missing here.
    if (s.name.empty() || s.company.empty() || scene.empty()) return apk_usage("--name, --company and --start are needed");
    // Every input found before the user data folder becomes the working folder.
    std::string path;
    if (!apk_absolute(scene, &path)) return 1;
    std::vector<std::string> sources = {path};
    for (const std::string& f : files) {
        if (!apk_absolute(f, &path)) return 1;
        sources.push_back(path);
    }
    for (std::string* picture : {&s.icon, &s.splash})
        if (!picture->empty() && !apk_absolute(*picture, picture)) return 1;
    // The package holds its files by name in one folder: a file given twice is taken once, and
    // another file of a name already taken cannot be placed.
    for (size_t k = 0; k < sources.size(); k++) {
        const std::string& p = sources[k];
        // sources holds the scene ahead of the files, so source k came from files[k - 1]; messages
        // show the path as typed.
        const std::string& given = k == 0 ? scene : files[k - 1];
        // Equal length is refused too, because the terminating null needs a byte and snprintf
        // would cut the path silently.
        if (p.size() >= sizeof ItemAPK::path) {
            std::fprintf(stderr, "kestomar apk: the path '%s' is too long\n", p.c_str());
            return 1;
        }
        const std::string name = p.substr(p.rfind('/') + 1);  // shorter than the path
        bool same = false;
        for (const ItemAPK& i : s.assets) {
            if (name != i.name) continue;
            // With /a/x.png already held, /b/x.png stops the command, while a second /a/x.png is
            // skipped.
            if (p != i.path) {
                std::fprintf(stderr, "kestomar apk: '%s' cannot be placed: the package already holds a file named %s\n",
                             given.c_str(), name.c_str());
                return 1;
            }
            same = true;
        }
        if (same) continue;
        ItemAPK item;
        std::snprintf(item.path, sizeof item.path, "%s", p.c_str());
        std::snprintf(item.name, sizeof item.name, "%s", name.c_str());
        s.assets.push_back(item);
    }
    s.start = s.assets[0].name;
    if (!InitWindowC()) return 1;
    std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", parentdir);
    std::string message, package;
    if (!GenerateAPK(s, &message, &package, nullptr)) {
        std::fprintf(stderr, "kestomar apk: %s\n", message.c_str());
        return 1;
    }
    std::printf("apk %s\n", package.c_str());
    return 0;
}
