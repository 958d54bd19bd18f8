// The Android player package of a game: the kit's template decoded by its get.sh, the decoded
// tree rewritten for the game (package name, label, version, orientation, icons, the player's
// start file, the game's files), the package built again by its set.sh and copied into the user
// data folder's APK folder. The kit's scripts run as programs of their own (never through a
// shell or a command string), each within a time limit, and every step is checked.
#include "platform/dialogs/dialogs.h"

#include "core/log.h"
#include "image/dispatch.h"
#include "image/image.h"
#include "image/png.h"
#include "image/resample.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <dirent.h>

// The dialog's list of files to pack. APKadd() keeps the names in it unique; GenerateAPK() works
// from the copy in its settings, not from this list.
std::vector<ItemAPK> FilesApk;
// The limit applies to each script by itself: with 600, get.sh and set.sh together may take up to
// 1200 seconds.
int APKScriptSeconds = 600;
// getExtension() returns this buffer, so a result is valid only until the next call.
char temp_str_ext[256] = "";
char temp_str_renamefile[APK_NAME_MAX + 1] = "";

namespace {

// lstat does not follow links, so a symbolic link to a folder is not a folder here, and isFile()
// likewise refuses a link to a file.
bool isDirectory(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool isFile(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
std::string fileName(const std::string& path) {
    const size_t s = path.rfind('/');
    return s == std::string::npos ? path : path.substr(s + 1);
}

// An empty file reads successfully as an empty string. On a read error the result is false and out
// may hold the part read so far.
bool readAll(const std::string& path, std::string* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Bytes written to path through a temporary file beside it and a rename.
bool writeAll(const std::string& path, const std::string& bytes) {
    return IMAGE_WriteBytesAtomic(path.c_str(), "file", bytes.data(), bytes.size());
}

// The renaming scan: at each position the first word (base, then base2) found there is
// replaced; inserted text is not scanned again.
std::string renamed(const std::string& text, const std::string& base, const std::string& to,
                    const std::string& base2, const std::string& to2) {
    std::string out;
    out.reserve(text.size());
    // With ZORPlayerBuild becoming Demo and Company becoming Studio, "com.Company.ZORPlayerBuild"
    // comes out as "com.Studio.Demo". An empty word is skipped by the tests below; it would match
    // everywhere and advance i by nothing, so the loop would not end.
    for (size_t i = 0; i < text.size();) {
        if (!base.empty() && text.compare(i, base.size(), base) == 0) {
            out += to;
            i += base.size();
        } else if (!base2.empty() && text.compare(i, base2.size(), base2) == 0) {
            out += to2;
            i += base2.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

// A zero byte within the first 8192 bytes marks a file as binary. An empty file counts as text,
// and convert() then finds nothing to change in it.
bool isText(const std::string& bytes) {
    return std::memchr(bytes.data(), 0, std::min<size_t>(bytes.size(), 8192)) == nullptr;
}

// Carries the two word pairs and the first error through the recursion. A failure returns false
// through all levels at once, so error still holds the message of the step that failed, and the
// tree stays partly converted.
struct Walk {
    std::string base, rename, base2, rename2;
    std::string error;

    // One folder: its files converted, its folders walked (the player's folder renamed first).
    bool recurs(const std::string& folder, int level) {
        if (level > 64) return fail("The template's folders are nested too deep: " + folder);
        DIR* d = opendir(folder.c_str());
        if (!d) return fail("The template folder " + folder + " cannot be read.");
        std::vector<std::string> files, folders;
        bool ok = true;
        // The whole folder is listed before anything in it changes, because convert() creates and
        // removes files and a listing still in progress could then miss entries or show new ones.
        // Closing it before the recursion also keeps a single folder handle open at a time.
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            if (n.size() > APK_NAME_MAX) {
                ok = fail("A name of the template is longer than 127 bytes: " + folder + "/" + n);
                break;
            }
            if (files.size() + folders.size() >= APK_FOLDER_MAX) {
                ok = fail("A folder of the template holds more than 1,024 entries: " + folder);
                break;
            }
            struct stat st;
            const std::string p = folder + "/" + n;
            if (lstat(p.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode))
                folders.push_back(n);
            else if (S_ISREG(st.st_mode))
                files.push_back(n);  // links and special files are left as they are
        }
        closedir(d);
        if (!ok) return false;
        for (const std::string& f : files)
            if (!convert(folder, f)) return false;
        for (std::string f : folders) {
            // Only a folder named exactly like base is renamed; one that merely contains the word
            // keeps its name. f takes the new name so that the recursion enters the folder where
            // it now is.
            if (f == base) {
                const std::string to = folder + "/" + rename;
                if (std::rename((folder + "/" + f).c_str(), to.c_str()) != 0)
                    return fail("The template folder " + folder + "/" + f + " cannot be renamed.");
                f = rename;
            }
            if (!recurs(folder + "/" + f, level + 1)) return false;
        }
        return true;
    }

    bool convert(const std::string& folder, const std::string& name) {
        const std::string path = folder + "/" + name;
        // The file's name and its content are judged apart. A binary libZORPlayerBuild.so becomes
        // libDemo.so with its bytes untouched, while a text file may change inside and keep its
        // name.
        const bool renames = name.find(base) != std::string::npos || name.find(base2) != std::string::npos;
        std::string bytes;
        if (!readAll(path, &bytes)) return fail("The template file " + path + " cannot be read.");
        const bool text = isText(bytes);
        if (!text && !renames) return true;  // a binary file keeps its bytes and its name
        const std::string out = text ? renamed(bytes, base, rename, base2, rename2) : bytes;
        // A file whose text did not change is not written again.
        if (!renames) return (out == bytes || writeAll(path, out)) || fail("The template file " + path + " cannot be written.");
        const std::string newName = renamed(name, base, rename, base2, rename2);
        if (newName.size() > APK_NAME_MAX) return fail("A renamed template file's name is longer than 127 bytes: " + path);
        std::snprintf(temp_str_renamefile, sizeof temp_str_renamefile, "%s", newName.c_str());
        // The new file is written before the old one is removed, so a failed write leaves the
        // original in place.
        if (!writeAll(folder + "/" + newName, out)) return fail("The template file " + path + " cannot be written.");
        if (std::remove(path.c_str()) != 0) return fail("The template file " + path + " cannot be removed.");
        return true;
    }

    // Returns false so that a caller can record the message and leave in one statement.
    bool fail(const std::string& message) {
        error = message;
        return false;
    }
};

// [A-Za-z][A-Za-z0-9_]{0,63}
bool identifier(const std::string& s) {
    // The names checked here go unescaped into the manifest, into folder and file names and into
    // the package's own file name, so nothing that would need quoting is let through. The casts
    // matter because isalpha and isalnum are undefined for negative char values.
    if (s.empty() || s.size() > 64 || !std::isalpha((unsigned char)s[0])) return false;
    for (char c : s)
        if (!std::isalnum((unsigned char)c) && c != '_') return false;
    return true;
}

}  // namespace

// Gives the text after the last dot in upper case: "intro.zor" gives "ZOR", "a.tar.gz" gives "GZ",
// "name." gives an empty string, and a text without a dot gives "XXX". Pass a file name, not a
// path, since a dot in a folder's name would count too.
const char* getExtension(const char* text) {
    const char* dot = std::strrchr(text, '.');
    if (!dot) {
        std::snprintf(temp_str_ext, sizeof temp_str_ext, "XXX");
        return temp_str_ext;
    }
    std::snprintf(temp_str_ext, sizeof temp_str_ext, "%s", dot + 1);
    for (char* c = temp_str_ext; *c; c++)
        if (*c >= 'a' && *c <= 'z') *c = (char)(*c - 32);
    return temp_str_ext;
}

// Accepts a name that stays inside its folder and fits on one line of player.conf: separators, "."
// and "..", control characters, quotes and markup signs are refused. Bytes above 127 pass, so
// UTF-8 names are allowed; the length limit counts bytes, not characters.
bool PlainFileName(const std::string& name) {
    if (name.empty() || name.size() > APK_NAME_MAX || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 32 || c == 127 || c == '/' || c == '\\' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '&')
            return false;
    return true;
}

// Returns 1 and leaves the list alone when the name is already there, even from another folder:
// /a/hit.wav and /b/hit.wav would both land on assets/zor/hit.wav. The first one added stays.
int APKadd(const char* path) {
    const std::string name = fileName(path);
    for (const ItemAPK& i : FilesApk)
        if (name == i.name) return 1;
    ItemAPK item;
    std::snprintf(item.path, sizeof item.path, "%s", path);
    std::snprintf(item.name, sizeof item.name, "%s", name.c_str());
    FilesApk.push_back(item);
    return 0;
}

// Replaces the decoded tree's apktool.yml as a whole, so settings the template had there are not
// carried over. The file name in it still says ZORPlayerBuild; the renaming walk changes it later.
bool VersionCodeFile(const char* path, int versionCode, const char* versionName) {
    std::string t =
        "!!brut.androlib.meta.MetaInfo\n"
        "apkFileName: ZORPlayerBuild-fat-release.apk\n"
        "compressionType: false\n"
        "doNotCompress:\n"
        "- arsc\n"
        "isFrameworkApk: false\n"
        "packageInfo:\n"
        "  forcedPackageId: '127'\n"
        "  renameManifestPackage: null\n"
        "sdkInfo:\n"
        "  minSdkVersion: '15'\n"
        "  targetSdkVersion: '29'\n"
        "sharedLibrary: false\n"
        "unknownFiles: {}\n"
        "usesFramework:\n"
        "  ids:\n"
        "  - 1\n"
        "  tag: null\n"
        "version: 2.3.1\n"
        "versionInfo:\n";
    // Both values stand between single quotes in the YAML, which is why ApkCheck() refuses quotes
    // and backslashes in the version name.
    t += "  versionCode: '" + std::to_string(versionCode) + "'\n";
    t += "  versionName: '" + std::string(versionName) + "'\n";
    return writeAll(path, t);
}

// Puts the company in directly but leaves ZORPlayerBuild where the application's name belongs, so
// it must run before function_renameapkproject(). For Studio and Demo, the activity
// com.Studio.ZORPlayerBuild.ZORPlayerBuildActivity ends as com.Studio.Demo.DemoActivity.
bool ManifestFile(const char* path, const char* company, bool landscape) {
    const std::string c = company;
    std::string t;
    auto line = [&](int tabs, const std::string& text) { t += std::string((size_t)tabs, '\t') + text + "\n"; };
    line(0, "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>");
    line(0, "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" package=\"com." + c +
                ".ZORPlayerBuild\" platformBuildVersionCode=\"15\" platformBuildVersionName=\"4.0.4-1406430\">");
    line(1, "<uses-permission android:name=\"android.permission.WRITE_EXTERNAL_STORAGE\"/>");
    line(1, "<uses-permission android:name=\"android.permission.READ_EXTERNAL_STORAGE\"/>");
    line(1, "<uses-permission android:name=\"android.permission.INTERNET\"/>");
    line(1, "<uses-feature android:glEsVersion=\"0x20000\" android:required=\"true\"/>");
    line(1, "<uses-sdk android:minSdkVersion=\"15\" android:targetSdkVersion=\"29\"/>");
    line(1, "<application android:icon=\"@drawable/icon\" android:label=\"ZORPlayerBuild\">");
    line(2, "<activity android:configChanges=\"keyboard|keyboardHidden|orientation\" android:icon=\"@drawable/icon\" "
            "android:label=\"ZORPlayerBuild\" android:launchMode=\"singleTask\" android:name=\"com." +
                c + ".ZORPlayerBuild.ZORPlayerBuildActivity\" android:screenOrientation=\"" +
                (landscape ? "landscape" : "portrait") + "\" android:theme=\"@android:style/Theme.NoTitleBar.Fullscreen\">");
    line(3, "<intent-filter>");
    line(4, "<action android:name=\"android.intent.action.MAIN\"/>");
    line(4, "<category android:name=\"android.intent.category.LAUNCHER\"/>");
    line(3, "</intent-filter>");
    line(2, "</activity>");
    line(1, "</application>");
    line(0, "</manifest>");
    return writeAll(path, t);
}

// Expects names that passed identifier(), since they become parts of paths. error may be null.
// After a failure the tree is half renamed; the next export that gets past its checks deletes it
// and decodes a new one.
bool function_renameapkproject(const char* folder, const char* applicationName, const char* companyName,
                               std::string* error) {
    Walk w;
    w.base = "ZORPlayerBuild";
    w.rename = applicationName;
    w.base2 = "Company";
    w.rename2 = companyName;
    const bool ok = w.recurs(folder, 0);
    if (!ok && error) *error = w.error;
    return ok;
}

// The destination comes first. The source must be a regular file and is held in memory whole while
// it is copied.
bool CopyFilePath(const char* destination, const char* source) {
    std::string bytes;
    return isFile(source) && readAll(source, &bytes) && writeAll(destination, bytes);
}

// Returns 0 on success, the script's own status when it exits with another one, and -1 when it
// could not be started or waited for, ran too long or died by a signal. error must not be null; it
// is filled for each result but 0 and left alone on 0.
int RunKitScript(const char* folder, const char* script, std::string* error) {
    const std::string path = std::string(folder) + "/" + script;
    const std::string log = std::string(folder) + "/kit.log";
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = std::string("The kit's ") + script + " is missing.";
        return -1;
    }
    if (access(path.c_str(), X_OK) != 0) {
        *error = std::string("The kit's ") + script + " cannot be run: it is not executable.";
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child in the order added. Input comes from /dev/null, so a script
    // that asks a question gets end of file instead of hanging. The log is opened before the
    // change of folder, and error output then joins it through the copy of descriptor 1.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own: a time-out ends the script and whatever it started.
    posix_spawnattr_setpgroup(&attributes, 0);
    // Without this flag the group set above would be ignored, and the kill on time-out would find
    // no group under the script's pid.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    char* argv[] = {const_cast<char*>(script), nullptr};
    // The script gets this PATH and no other variable of the player's environment, not even HOME.
    char* envp[] = {const_cast<char*>("PATH=/usr/local/bin:/usr/bin:/bin"), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself, so strerror is given the result and not errno.
    if (spawned != 0) {
        *error = std::string("The kit's ") + script + " cannot be run: " + std::strerror(spawned) + ".";
        return -1;
    }
    // The steady clock is used so that a change of the system's time neither shortens nor
    // stretches the limit.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(APKScriptSeconds);
    int status = 0;
    for (;;) {
        // WNOHANG makes waitpid return 0 at once while the script still runs. An interrupted call
        // is simply tried again on the next turn.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) {
            *error = std::string("The kit's ") + script + " could not be waited for.";
            return -1;
        }
        if (std::chrono::steady_clock::now() >= end) {
            // The negative pid sends the signal to the whole group, programs started by the script
            // included. The waitpid that follows collects the ended script, so no zombie process
            // is left.
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            *error = std::string("The kit's ") + script + " did not end within " + std::to_string(APKScriptSeconds) +
                     " s; it was stopped.";
            return -1;
        }
        // The script runs for minutes: its end is looked for ten times a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (WIFSIGNALED(status)) {
        *error = std::string("The kit's ") + script + " ended by signal " + std::to_string(WTERMSIG(status)) + ".";
        return -1;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0) *error = std::string("The kit's ") + script + " failed (exit status " + std::to_string(code) + ").";
    return code;
}

// The kit counts as off unless android.cfg can be read and begins with android_kit and the number
// 1. A missing or damaged file therefore means off.
bool AndroidKitEnabled() {
    std::string bytes;
    if (!readAll(std::string(ExecutablePath) + "/android.cfg", &bytes)) return false;
    int on = 0;
    return std::sscanf(bytes.c_str(), "android_kit %d", &on) == 1 && on == 1;
}

bool SetAndroidKitEnabled(bool on) {
    return writeAll(std::string(ExecutablePath) + "/android.cfg", on ? "android_kit 1\n" : "android_kit 0\n");
}

// Looks for the letters PK that open a zip archive, which an APK is. An empty or one-byte file
// fails the read of two bytes and counts as not installed.
bool AndroidKitInstalled() {
    FILE* f = std::fopen((std::string(ExecutablePath) + "/GenerateAPK/ZORPlayerBuild-fat-release.apk").c_str(), "rb");
    if (!f) return false;
    char pk[2] = {0, 0};
    const bool ok = std::fread(pk, 1, 2, f) == 2 && pk[0] == 'P' && pk[1] == 'K';
    std::fclose(f);
    return ok;
}

// Returns an empty string when the export may start, otherwise the message to show. It looks at
// the names and the kit only; whether the chosen files can be found is tested later in
// GenerateAPK().
std::string ApkCheck(const ApkSettings& s) {
    bool ok = identifier(s.name) && identifier(s.company) && PlainFileName(s.start) && s.versionName.size() <= 64;
    // Once ok is false it stays false through this loop and the tests after it, so one bad
    // character or name is enough to refuse the settings.
    for (unsigned char c : s.versionName) ok = ok && c >= 32 && c < 127 && c != '"' && c != '\'' && c != '\\';
    for (const ItemAPK& i : s.assets) ok = ok && PlainFileName(i.name);
    if (!s.splash.empty()) ok = ok && PlainFileName(fileName(s.splash));
    if (!ok) return "You cannot compile with this configuration.";
    if (!AndroidKitEnabled()) return "The Android build kit is disabled in the settings.";
    if (!AndroidKitInstalled()) return "You must install Build APK for Android compilation.";
    return "";
}

// The order is fixed: decode, write the two description files, rename, add the game's files and
// icons, build, copy out. Each step works on what the one before left on disk. message and package
// must not be null, progress may be empty, and package is set only once the build has succeeded.
bool GenerateAPK(const ApkSettings& s, std::string* message, std::string* package,
                 const std::function<void(const char*, float)>& progress) {
    *message = ApkCheck(s);
    if (!message->empty()) return false;
    auto step = [&](const char* caption, float value) {
        if (progress) progress(caption, value);
    };
    const std::string kit = std::string(ExecutablePath) + "/GenerateAPK";
    const std::string tree = kit + "/ZOR", built = kit + "/release.apk";
    // Sources read before anything is changed: a picture or a file that does not read stops here.
    IMAGE_DATAS icon{nullptr, 0, 0, 0, 0};
    if (!s.icon.empty() && (!isFile(s.icon) || !READ_IMAGESTRICT(s.icon.c_str(), &icon, 0) || !icon.data ||
                            icon.X <= 0 || icon.Y <= 0)) {
        std::free(icon.data);
        *message = "The icon " + s.icon + " cannot be read.";
        return false;
    }
    if (icon.data && icon.Grey) {
        // The icons are written as RGB: a grey picture is spread over the three channels first.
        const size_t n = (size_t)icon.X * (size_t)icon.Y;
        auto* rgba = static_cast<unsigned char*>(std::malloc(n * 4));
        if (!rgba) {
            std::free(icon.data);
            *message = "Out of memory for the icon.";
            return false;
        }
        // One grey byte becomes four: 200 turns into 200, 200, 200 and an opaque 255.
        for (size_t i = 0; i < n; i++) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = icon.data[i], rgba[i * 4 + 3] = 255;
        std::free(icon.data);
        icon.data = rgba;
        icon.Grey = 0;
    }
    // The way out for failures from here on. It frees the icon, which this function owns, so a
    // plain return false after this point would leak it.
    auto stop = [&](const std::string& m) {
        std::free(icon.data);
        *message = m;
        return false;
    };
    if (!s.splash.empty() && !isFile(s.splash)) return stop("The splash picture " + s.splash + " cannot be read.");
    for (const ItemAPK& i : s.assets)
        if (!isFile(i.path)) return stop(std::string("The file ") + i.path + " cannot be read.");
    // The last export's decoded tree and package go first: each step's result is its own.
    std::error_code ec;
    std::filesystem::remove_all(tree, ec);
    std::remove(built.c_str());
    std::string error;
    step("Decoding...", 0.1f);
    if (RunKitScript(kit.c_str(), "get.sh", &error) != 0) return stop(error);
    // An exit status of 0 is not enough; the tree itself must be there, since the following steps
    // write into it.
    if (!isDirectory(tree)) return stop("The kit's get.sh left no decoded tree (GenerateAPK/ZOR).");
    step("Renaming...", 0.3f);
    // Both files are written while the tree still has its template names, so that the renaming
    // below covers them as well.
    if (!VersionCodeFile((tree + "/apktool.yml").c_str(), s.versionCode, s.versionName.c_str()) ||
        !ManifestFile((tree + "/AndroidManifest.xml").c_str(), s.company.c_str(), !s.portrait))
        return stop("The decoded tree's apktool.yml or AndroidManifest.xml cannot be written.");
    if (!function_renameapkproject(tree.c_str(), s.name.c_str(), s.company.c_str(), &error)) return stop(error);
    step("", 0.4f);
    const std::string zor = tree + "/assets/zor";
    // mkdir makes one level at a time, so assets must exist before assets/zor.
    if (!isDirectory(tree + "/assets") && mkdir((tree + "/assets").c_str(), 0700) != 0)
        return stop("The decoded tree's assets folder cannot be made.");
    if (!isDirectory(zor) && mkdir(zor.c_str(), 0700) != 0) return stop("The decoded tree's assets/zor folder cannot be made.");
    step("Copying...", 0.6f);
    // The start file has one entry a line: the scene, the name, then the splash if there is one. A
    // start without a dot gets the ending: "intro" gives assets/zor/intro.zor, while "intro.ZOR"
    // is kept as it is.
    std::string conf = "assets/zor/" + s.start + (s.start.find('.') == std::string::npos ? ".zor" : "") + "\r\n";
    conf += s.name + "\r\n";
    if (!s.splash.empty()) {
        if (!CopyFilePath((zor + "/" + fileName(s.splash)).c_str(), s.splash.c_str()))
            return stop("The splash picture " + s.splash + " cannot be copied.");
        conf += "assets/zor/" + fileName(s.splash) + "\r\n";
    }
    if (!writeAll(tree + "/assets/player.conf", conf)) return stop("The player's start file cannot be written.");
    // The game's files are added after the renaming walk, so a file that happens to contain
    // ZORPlayerBuild or Company is packed unchanged.
    for (const ItemAPK& i : s.assets)
        if (!CopyFilePath((zor + "/" + i.name).c_str(), i.path)) return stop(std::string("The file ") + i.path + " cannot be copied.");
    if (icon.data) {
        step("Generating icons...", 0.75f);
        const struct {
            const char* folder;
            int side;
        } icons[] = {{"drawable", 96}, {"drawable-xhdpi", 96}, {"drawable-hdpi", 72}, {"drawable-mdpi", 48},
                     {"drawable-ldpi", 36}};
        // The one icon object is passed to the resampling for each size in turn, so the list runs
        // from the largest side to the smallest; a larger size placed after 36 would start from a
        // picture already reduced.
        for (const auto& i : icons) {
            RESAMPLEIMGWH(&icon, i.side, i.side);
            const std::string folder = tree + "/res/" + i.folder;
            if (!isDirectory(folder)) return stop("The decoded tree has no res/" + std::string(i.folder) + " folder.");
            // The report is cleared first so that an older error is not taken for this icon's;
            // success is read from the report after the save.
            IMAGE_ClearReport();
            QUICKSAVE_PNG((folder + "/icon.png").c_str(), &icon, 2);
            if (IMAGE_LastReport().kind != IMAGE_FINE) return stop("The icon of res/" + std::string(i.folder) + " cannot be written.");
        }
        std::free(icon.data);
        // stop() may still run for the build steps below and frees icon.data again, which is
        // harmless only because the pointer is null by then.
        icon.data = nullptr;
    }
    step("Compiling...", 0.85f);
    if (RunKitScript(kit.c_str(), "set.sh", &error) != 0) return stop(error);
    if (!isFile(built)) return stop("The kit's set.sh left no package (GenerateAPK/release.apk).");
    const std::string apkFolder = std::string(ExecutablePath) + "/APK";
    if (!isDirectory(apkFolder) && mkdir(apkFolder.c_str(), 0755) != 0) return stop("The folder " + apkFolder + " cannot be made.");
    *package = apkFolder + "/" + s.name + ".apk";
    // A package of the same name from an earlier export is replaced, and only now, after a
    // complete build.
    if (!CopyFilePath(package->c_str(), built.c_str())) return stop("The package cannot be copied to " + *package + ".");
    std::remove(built.c_str());
    step("Success...", 1.0f);
    return true;
}
