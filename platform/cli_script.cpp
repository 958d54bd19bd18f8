/*
 * Carries out the `script` command line: cli_script picks a subcommand from argv[1], and each
 * handler returns the exit status, 0 for success, 1 for a failure with a file, script or scene, 2
 * for wrong usage. check and run compile a file into a Program of their own, while play starts the
 * application headless, puts the script text into the editor and drives the main loop one turn a
 * frame. outline loads a file into the editor's text model, and builtins lists the built-in table.
 * Most state is global, so check, run and play begin with a ScriptAccess guard, and check and run
 * put back the current folder they replace.
 */
#include "platform/cli.h"

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/random.h"
#include "editor/globals.h"
#include "editor/prog.h"
#include "editor/sceneload.h"
#include "editor/scriptcompile.h"
#include "gui/edit.h"
#include "editor/scriptrun.h"
#include "platform/app.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/scenefile.h"
#include "scene/zor.h"

#include "script/native.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/virtualtextfile.h"
#include "scriptlib/builtin_rows.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_objects.h"
#include "scriptlib/script_run.h"

#include "net/netsettings.h"
#include "scene/scriptpaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <climits>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static const char* const SCRIPT_USAGE =
    "usage: kestomar script check FILE\n"
    "       kestomar script run FILE [--frames N] [--native] [--allow-dir DIR]... [--allow-network]\n"
    "       kestomar script play SCENE [--script FILE] [--frames N] [--save OUT] [--shot OUT.png] [--size WxH]\n"
    "                                [--allow-dir DIR]... [--allow-network]\n"
    "       kestomar script outline FILE [--calls NAME]\n"
    "       kestomar script builtins [--missing]\n"
    "scripts read and write the scene's (run: the script's) folder, their own data folder (play: fileTemporary) and each DIR, and read\n"
    "the user data folder (play), where they never write\n"
    "--allow-dir: scripts may also use files in DIR; --allow-network: scripts may use the network (the session's log: TCP_LOG.TXT\n"
    "in the working folder, play: the user data folder)\n"
    "play: the frames are drawn W x H (default 1280x800, as edit --shot); with --shot writes the last presented frame to the RGB PNG OUT.png and prints size W H after frames N\n";

// The options a run and a play share: --allow-dir DIR (a folder, else status 2) and
// --allow-network. Returns 1 when argv[*i] was one (taking its value), 0 when it was not, 2 on
// wrong usage (said).
static int cli_script_access_option(int argc, char** argv, int* i) {
    if (std::strcmp(argv[*i], "--allow-network") == 0) {
        NETWORK_SETTINGS.enabled = 1;
        return 1;
    }
    if (std::strcmp(argv[*i], "--allow-dir") != 0) return 0;
    if (*i + 1 >= argc) {
        std::fprintf(stderr, "kestomar script: --allow-dir needs a folder\n%s", SCRIPT_USAGE);
        return 2;
    }
    // Moving the caller's index onto the folder lets the caller's own loop increment step past
    // both words.
    const char* dir = argv[++*i];
    struct stat st;
    // An empty name is refused before stat, and a path that exists but is a regular file is
    // refused as well.
    if (!dir[0] || stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "kestomar script: --allow-dir '%s': no such folder\n%s", dir, SCRIPT_USAGE);
        return 2;
    }
    // Made whole: the start-up of a play changes the working folder.
    char real[PATH_MAX];
    if (!realpath(dir, real)) {
        std::fprintf(stderr, "kestomar script: --allow-dir '%s': no such folder\n%s", dir, SCRIPT_USAGE);
        return 2;
    }
    SCRIPT_ALLOWED_DIRS.push_back(real);
    return 1;
}

// What a run or a play grants its script, for that run alone: no network, no folder beyond the
// scene's and the user's until the options add them.
struct ScriptAccess {
    // The grants are cleared here as well as at the end, so a guard has to be declared before the
    // options are parsed; built later, it would wipe the folders and the network switch that they
    // set.
    ScriptAccess() {
        SCRIPT_ALLOWED_DIRS.clear();
        SCRIPT_RUN_FOLDER.clear();
        NETWORK_SETTINGS.enabled = 0;
    }
    // Running as a destructor, this also covers the early returns, such as a usage error found
    // after --allow-network was already taken.
    ~ScriptAccess() {
        SCRIPT_ALLOWED_DIRS.clear();
        SCRIPT_RUN_FOLDER.clear();
        NETWORK_SETTINGS.enabled = 0;
    }
};

// The folder of a script file, whole; "." for a bare name.
static std::string cli_script_folder(const char* path) {
    std::string folder = path;
    const size_t cut = folder.find_last_of('/');
    // "a/b.txt" gives "a", "/b.txt" gives "/" since cutting at 0 would leave nothing, and "b.txt"
    // gives ".".
    folder = cut == std::string::npos ? std::string(".") : cut == 0 ? std::string("/") : folder.substr(0, cut);
    char real[PATH_MAX];
    // A folder that cannot be resolved is returned as written, so the failure shows up later, when
    // the script file itself is read.
    return realpath(folder.c_str(), real) ? std::string(real) : folder;
}

// Largest frame count `run` accepts.
static const long SCRIPT_MAX_FRAMES = 100000000;

// While `script run` runs a script, a quit signal (SIGINT, SIGTERM, SIGHUP) stops it at its next
// statement and the run ends as after a run-time error; a second one ends the process as the
// signal does (a script held in a built-in that waits).
extern "C" void cli_script_stop_signal(int sig) {
    if (!StopScript()) {
        // The signal is blocked while its handler runs, so the raised one stays pending and ends
        // the process, by the restored default action, once the handler returns.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
}

// Holds the three handlers for the length of a scope. kept[k] is the earlier action of SIGNALS[k],
// so both loops have to walk the same order, and a signal added to the list needs a larger kept
// and higher loop bounds.
struct ScriptRunSignals {
    static constexpr int SIGNALS[3] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction kept[3];
    ScriptRunSignals() {
        struct sigaction sa;
        // Zeroed flags mean no SA_RESTART, so a system call that waits can return with EINTR when
        // the signal comes.
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = cli_script_stop_signal;
        sigemptyset(&sa.sa_mask);
        for (int k = 0; k < 3; k++) sigaction(SIGNALS[k], &sa, &kept[k]);
    }
    // Puts back the whole earlier action, flags and mask included, not merely the default one.
    ~ScriptRunSignals() {
        for (int k = 0; k < 3; k++) sigaction(SIGNALS[k], &kept[k], nullptr);
    }
};

// Compiles FILE into p; prints the messages; 0 when it compiled, 1 otherwise.
static int cli_script_compile(const char* path, Program* p) {
    std::string text;
    int status = ReadScriptFile(path, text);
    if (status == 1) {
        std::fprintf(stderr, "kestomar script: cannot read '%s'\n", path);
        return 1;
    }
    if (status == 2) {
        std::fprintf(stderr, "kestomar script: '%s' is a packed script whose contents do not match its header\n", path);
        return 1;
    }
    std::vector<std::string> messages = CompileSceneScript(p, text);
    for (const std::string& m : messages) std::printf("%s\n", m.c_str());
    if (messages.empty()) return 0;
    // Past the messages kept, the last entry counts the others.
    long total = (long)messages.size(), more = 0;
    // The counting entry is itself in the list, hence the minus one: 20 entries whose last says 5
    // more stand for 20 + 5 - 1 = 24 messages.
    if (std::sscanf(messages.back().c_str(), "%ld more message", &more) == 1) total += more - 1;
    std::fprintf(stderr, "kestomar script: '%s' does not compile (%ld message%s)\n", path, total, total == 1 ? "" : "s");
    return 1;
}

// Parses the options, points the global folders at the script's own, compiles, runs, then undoes
// what the run changed in the scene. Argument errors return before any folder is replaced; the
// access grants are undone by the guard.
static int cli_script_run(int argc, char** argv) {
    ScriptAccess granted;
    const char* path = nullptr;
    long frames = 1;
    bool native = false;
    for (int i = 2; i < argc; i++) {
        const int option = cli_script_access_option(argc, argv, &i);
        if (option == 2) return 2;
        if (option == 1) continue;
        if (std::strcmp(argv[i], "--native") == 0) {
            native = true;
            continue;
        }
        if (std::strcmp(argv[i], "--frames") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kestomar script: --frames needs a count\n%s", SCRIPT_USAGE);
                return 2;
            }
            char* end = nullptr;
            errno = 0;
            frames = std::strtol(argv[++i], &end, 10);
            // errno catches a number too large for long, *end a tail as in "12x", and end ==
            // argv[i] an argument without digits. Zero is a valid count.
            if (errno || !end || *end || end == argv[i] || frames < 0 || frames > SCRIPT_MAX_FRAMES) {
                std::fprintf(stderr, "kestomar script: --frames '%s': expected a count from 0 to %ld\n", argv[i], SCRIPT_MAX_FRAMES);
                return 2;
            }
            continue;
        }
        // A second file name is refused like an unknown option. A file whose name starts with a
        // dash has to be given with a folder, as in "./-name".
        if (argv[i][0] == '-' || path) {
            std::fprintf(stderr, "kestomar script: unexpected argument '%s'\n%s", argv[i], SCRIPT_USAGE);
            return 2;
        }
        path = argv[i];
    }
    if (!path) {
        std::fprintf(stderr, "%s", SCRIPT_USAGE);
        return 2;
    }
    // Tested before the globals are touched, so this return has nothing to put back.
    if (native && !NativeProcessorSupported()) {
        std::fprintf(stderr, "kestomar script: --native: this processor lacks SSE3, which the native code needs; run without --native (bytecode)\n");
        return 1;
    }
    // Without a scene, the script's folder is the one its files lie in (and scene files are
    // named from).
    SCRIPT_RUN_FOLDER = cli_script_folder(path);
    // From here to the copies back at the end there is no return; one added in between would leave
    // both global buffers pointing at the script's folder.
    char keptFolder[sizeof the_name_of_the_bisounours];
    std::memcpy(keptFolder, the_name_of_the_bisounours, sizeof keptFolder);
    // This buffer takes the folder with a closing slash, while current_path below takes it without
    // one. The precision cuts the folder at 1000 bytes.
    std::snprintf(the_name_of_the_bisounours, sizeof the_name_of_the_bisounours, "%.1000s/", SCRIPT_RUN_FOLDER.c_str());
    // The script's current folder is its own for the run (setCurrentPath may move it), and is
    // given back after it.
    char keptPath[sizeof current_path];
    std::memcpy(keptPath, current_path, sizeof keptPath);
    std::snprintf(current_path, sizeof current_path, "%.1000s", SCRIPT_RUN_FOLDER.c_str());
    Program* p = new Program();
    // The switch is set just around the compile and is back at 1 before the script runs, so the
    // choice of native code is made when compiling.
    SCRIPT_PROG_USE_BYTECODE = native ? 0 : 1;
    int status = cli_script_compile(path, p);
    SCRIPT_PROG_USE_BYTECODE = 1;
    // Objects at or past these counts are taken to be the script's own when the run is over.
    const int addedBefore = ActualScene->NbAddedObjects, worldBefore = ActualScene->NbWorldObjects;
    // Installed after the compile, so a signal during compiling acts as it did before. The
    // handlers stay until the function returns, which includes the clean-up below.
    ScriptRunSignals stops;
    // The cast to int loses nothing, since the parser accepted at most 100000000 frames.
    if (status == 0 && !RunSceneScript(p, (int)frames)) {
        // The function name and the text are read and printed before the error is cleared; without
        // a function name the message says "the script".
        const char* fn = SCRIPT_RUNTIME_ERROR_FN.load();
        std::fprintf(stderr, "kestomar script: run-time error in %s: %s\n", fn ? fn : "the script", SCRIPT_RUNTIME_ERROR.load());
        ClearScriptRuntimeError();
        status = 1;
    }
    p->Release();
    delete p;
    // The objects the script made in the scene it ran on go with the run.
    for (int k = addedBefore; k < ActualScene->NbAddedObjects && k < SCENE_OBJECTS; k++) DeleteSceneMesh(ActualScene->AddedObjects[k]);
    for (int k = worldBefore; k < ActualScene->NbWorldObjects && k < SCENE_OBJECTS; k++) DeleteSceneMesh(ActualScene->WorldObjects[k]);
    // The minimum matters when the script removed objects: the count then stays at the lower value
    // instead of being raised over slots that are no longer in use.
    ActualScene->NbAddedObjects = std::min(ActualScene->NbAddedObjects, addedBefore);
    ActualScene->NbWorldObjects = std::min(ActualScene->NbWorldObjects, worldBefore);
    // Reset so that none of these can still refer to an object deleted above.
    object_create = nullptr;
    added_create = world_create = -1;
    std::memcpy(the_name_of_the_bisounours, keptFolder, sizeof keptFolder);
    std::memcpy(current_path, keptPath, sizeof keptPath);
    return status;
}


// The scene's file bytes as a save writes them (compared before and after a play); false when
// the save failed.
static bool sceneBytes(const std::string& scratch, std::string* out) {
    // The raw-records flag is used for both snapshots, so they compare like with like; the file
    // that --save asks for is written without it.
    if (!Scene.Save(scratch.c_str(), false, 0, false, SCENE_SAVE_RAW_RECORDS)) return false;
    FILE* f = std::fopen(scratch.c_str(), "rb");
    if (!f) return false;
    out->clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->append(buffer, n);
    std::fclose(f);
    std::remove(scratch.c_str());
    return true;
}

// The largest frame count `play` accepts.
static const long SCRIPT_PLAY_MAX_FRAMES = 100000;

// Checks arguments and input files first, then starts the application, takes a snapshot of the
// scene, compiles, plays, stops, and compares with a second snapshot. Results go to standard
// output as short lines, and several late failures set the status to 1 without skipping the
// remaining steps.
static int cli_script_play(int argc, char** argv) {
    ScriptAccess granted;
    const char* scene = nullptr;
    const char* scriptPath = nullptr;
    const char* savePath = nullptr;
    const char* shotPath = nullptr;
    // The headless start of `edit --shot`: its window size, the stepping clock.
    EditRun run;
    run.headless = true;
    long frames = 60;
    for (int i = 2; i < argc; i++) {
        // Found once for the options that take a value, so one check covers a missing value and
        // each ++i below stays within argv.
        const bool valued = std::strcmp(argv[i], "--script") == 0 || std::strcmp(argv[i], "--frames") == 0 ||
                            std::strcmp(argv[i], "--save") == 0 || std::strcmp(argv[i], "--shot") == 0 ||
                            std::strcmp(argv[i], "--size") == 0;
        const int option = cli_script_access_option(argc, argv, &i);
        if (option == 2) return 2;
        if (option == 1) continue;
        if (valued && i + 1 >= argc) {
            std::fprintf(stderr, "kestomar script: %s needs a value\n%s", argv[i], SCRIPT_USAGE);
            return 2;
        }
        if (std::strcmp(argv[i], "--script") == 0) {
            scriptPath = argv[++i];
        } else if (std::strcmp(argv[i], "--save") == 0) {
            savePath = argv[++i];
        } else if (std::strcmp(argv[i], "--shot") == 0) {
            shotPath = argv[++i];
        } else if (std::strcmp(argv[i], "--size") == 0) {
            char tail;
            ++i;
            // The extra %c detects a tail: "1280x800" converts 2 items and passes, "1280x800p"
            // converts 3 and is refused.
            if (std::sscanf(argv[i], "%dx%d%c", &run.width, &run.height, &tail) != 2 || run.width < 16 ||
                run.width > 16384 || run.height < 16 || run.height > 16384) {
                std::fprintf(stderr, "kestomar script: --size takes WxH, each side 16 to 16384 (got '%s')\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--frames") == 0) {
            char* end = nullptr;
            errno = 0;
            frames = std::strtol(argv[++i], &end, 10);
            if (errno || !end || *end || end == argv[i] || frames < 0 || frames > SCRIPT_PLAY_MAX_FRAMES) {
                std::fprintf(stderr, "kestomar script: --frames '%s': expected a count from 0 to %ld\n", argv[i],
                             SCRIPT_PLAY_MAX_FRAMES);
                return 2;
            }
        } else if ((argv[i][0] == '-' && argv[i][1]) || scene) {
            // A lone "-" is not an option here: it passes as the scene name and stands for a new
            // empty scene. A second scene name ends up in this branch.
            std::fprintf(stderr, "kestomar script: unexpected argument '%s'\n%s", argv[i], SCRIPT_USAGE);
            return 2;
        } else {
            scene = argv[i];
        }
    }
    if (!scene) {
        std::fprintf(stderr, "kestomar script: play needs a SCENE (- for a new empty scene)\n%s", SCRIPT_USAGE);
        return 2;
    }
    const bool empty = std::strcmp(scene, "-") == 0;
    if (!empty && access(scene, R_OK) != 0) {
        std::fprintf(stderr, "kestomar script: cannot read '%s'\n", scene);
        return 1;
    }
    std::string text;
    if (scriptPath) {
        const int status = ReadScriptFile(scriptPath, text);
        if (status != 0) {
            std::fprintf(stderr, status == 1 ? "kestomar script: cannot read '%s'\n"
                                             : "kestomar script: '%s' is a packed script whose contents do not match its header\n",
                         scriptPath);
            return 1;
        }
        // A cut script would be another program.
        if (text.size() >= (size_t)SCRIPT_TEXT_SIZE || text.find('\0') != std::string::npos) {
            std::fprintf(stderr, "kestomar script: '%s' holds %zu bytes: a scene script holds at most %d\n", scriptPath,
                         text.size(), SCRIPT_TEXT_SIZE - 1);
            return 1;
        }
    }
    // The start-up changes the working folder: the scene's, the shot's and the save's paths are
    // made whole from the caller's folder before it.
    auto whole = [](const char* path, std::string* out) {
        *out = path;
        if (path[0] == '/') return true;
        char cwd[4096];
        // The 1 counts the slash: a folder of 1000 bytes and a name of 22 make 1023 and pass, a
        // name of 23 is refused. The paths are joined as text and not resolved, because the save
        // and the shot need not exist yet.
        if (!getcwd(cwd, sizeof cwd) || std::strlen(cwd) + 1 + out->size() >= 1024) {
            std::fprintf(stderr, "kestomar script: the path of '%s' is longer than 1023 bytes\n", path);
            return false;
        }
        *out = std::string(cwd) + "/" + *out;
        return true;
    };
    std::string scenePath, shot, save;
    // The script's path needs no such treatment, since its text has already been read.
    if ((!empty && !whole(scene, &scenePath)) || (shotPath && !whole(shotPath, &shot)) ||
        (savePath && !whole(savePath, &save)))
        return 1;
    // Once the start-up has been tried, each return has to call AppKill first.
    if (!AppStart(run) || !AppInit()) {
        AppKill();
        return 1;
    }
    initrandom();
    int status = 0;
    if (!empty && !LoadSceneAction(scenePath.c_str())) {
        std::fprintf(stderr, "kestomar script: %s: %s\n", scene, LoadZORFailed.c_str());
        AppKill();
        return 1;
    }
    if (!scriptPath) {
        // A scene without a script text counts as having an empty one, which is compiled like any
        // other.
        const char* own = Scene.ScriptTexts[0] ? Scene.ScriptTexts[0] : "";
        if (std::strlen(own) >= (size_t)SCRIPT_TEXT_SIZE) {
            std::fprintf(stderr, "kestomar script: the script of '%s' holds %zu bytes: a scene script holds at most %d\n",
                         scene, std::strlen(own), SCRIPT_TEXT_SIZE - 1);
            AppKill();
            return 1;
        }
        text = own;
    }
    // As if typed into the script editor, which play compiles from.
    TextEditor.setText(text.c_str());
    CopyEditorScriptText();
    // The process id keeps two plays running at the same time from writing the same scratch file.
    const std::string scratch = std::string(parentdir) + "/script_play_" + std::to_string(getpid()) + ".zor";
    std::string before, after;
    // Taken after the script text is put in and before the compile, so the new text does not count
    // as a change, while anything the compile or the play leaves behind does.
    if (!sceneBytes(scratch, &before)) {
        std::fprintf(stderr, "kestomar script: the scene could not be written to '%s'\n", scratch.c_str());
        AppKill();
        return 1;
    }
    const bool compiled = AnimScript(1);
    if (!compiled) LogScriptErrors();
    // The marks are printed whether or not the compile succeeded.
    for (const ErrorMark& e : TextEditor.errors) std::printf("error: line %d: %s\n", e.line, e.text.c_str());
    std::printf("compiled %s\n", compiled ? "yes" : "no");
    if (!compiled) {
        AppKill();
        return 1;
    }
    int variables = 0, structures = 0, functions = 0;
    // The counts are read back from the summary's wording, so that text and this format have to
    // change together. A count that is not read stays 0.
    std::sscanf(SCRIPT_INFOS_MISC, "%d Variables, %d Structures and %d Functions", &variables, &structures, &functions);
    std::printf("variables %d structures %d functions %d\n", variables, structures, functions);
    // Flushed so that a reader on a pipe has the compile results before the play begins.
    std::fflush(stdout);
    edscript = 0;
    AnimationPlayKey();
    // One turn of the main loop a frame, while the play goes on (a run-time error ends it).
    int played = 0;
    // With --frames 0 no turn is made and the play is stopped at once.
    while (ANIM && played < frames && !ShellQuit.load()) {
        AppTurn();
        played++;
    }
    // Kept now, so a quit that arrives during the steps below is not reported as having stopped
    // the play.
    const bool quit = ShellQuit.load() != 0;
    // The last frame presented, read back before the stop changes anything.
    const int shotWidth = Render.WindowWidth, shotHeight = Render.WindowHeight;
    const bool shotWritten = shotPath && AppWriteShot(shot.c_str(), "script");
    // The same call starts and stops the play, so it is made just when ANIM is still set; a play
    // that has ended by itself needs no stop.
    if (ANIM) AnimationPlayKey();
    std::fflush(stdout);
    std::printf("frames %d\n", played);
    if (shotWritten) std::printf("size %d %d\n", shotWidth, shotHeight);
    if (shotPath && !shotWritten) status = 1;
    if (!TextEditor.errors.empty()) {
        // Of several marks the last one is reported.
        const ErrorMark& e = TextEditor.errors.back();
        std::printf("runtime error: line %d: %s\n", e.line, e.text.c_str());
        status = 1;
    }
    // Compared after the stop, which is part of what is being checked. A second snapshot that
    // cannot be written counts as not restored.
    const bool restored = sceneBytes(scratch, &after) && after == before;
    std::printf("restored %s\n", restored ? "yes" : "no");
    if (!restored) status = 1;
    if (quit) {
        std::fprintf(stderr, "kestomar script: the play was stopped by a quit after %d frames\n", played);
        status = 1;
    }
    if (savePath) {
        struct stat st;
        // stat supplies the size to print and confirms that the file is there after the save.
        if (Scene.Save(save.c_str(), false, 0, false, 0) && stat(save.c_str(), &st) == 0) {
            std::printf("saved %s bytes %lld\n", save.c_str(), (long long)st.st_size);
        } else {
            std::fprintf(stderr, "kestomar script: '%s' could not be written\n", savePath);
            status = 1;
        }
    }
    AppKill();
    return status;
}

// The script FILE read into the script editor's text model as the editor reads a script: its
// functions, sections and line count, and with --calls the call path from an entry function.
static int cli_script_outline(int argc, char** argv) {
    const char* path = nullptr;
    const char* calls = nullptr;
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--calls") == 0) {
            // A repeated --calls is refused with the same message as one without a name.
            if (i + 1 >= argc || calls) {
                std::fprintf(stderr, "kestomar script: --calls needs one NAME\n%s", SCRIPT_USAGE);
                return 2;
            }
            calls = argv[++i];
        } else if (!path && argv[i][0] != '-') {
            path = argv[i];
        } else {
            std::fprintf(stderr, "kestomar script: unexpected argument '%s'\n%s", argv[i], SCRIPT_USAGE);
            return 2;
        }
    }
    if (!path) {
        std::fprintf(stderr, "kestomar script: outline needs a FILE\n%s", SCRIPT_USAGE);
        return 2;
    }
    std::string text;
    FILE* f = std::fopen(path, "rb");
    bool read = f != nullptr;
    if (f) {
        // Reading ends soon after the text reaches EDIT_TEXT_SIZE, so a huge file is not loaded
        // whole; the size check below then refuses it.
        char chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() < (size_t)EDIT_TEXT_SIZE)
            text.append(chunk, n);
        read = !std::ferror(f);
        std::fclose(f);
    }
    if (!read) {
        std::fprintf(stderr, "kestomar: cannot read %s\n", path);
        return 1;
    }
    if (text.size() >= (size_t)EDIT_TEXT_SIZE || text.find('\0') != std::string::npos) {
        std::fprintf(stderr, "kestomar script: '%s' is no script text the editor holds (a NUL byte, or more than %d bytes)\n",
                     path, EDIT_TEXT_SIZE - 1);
        return 1;
    }
    Edit& e = TextEditor;
    // The shared editor is emptied first, then filled; the functions, sections and lines printed
    // below are read from it after setText.
    e.zero();
    e.setText(text.c_str());
    for (int i = 0; i < e.nbfn; i++)
        std::printf("function %s %s %d %d\n", e.fnname[i], e.fnparams[i], e.fnLine(i), e.fnLast(i));
    for (int i = 0; i < e.nbsections; i++) {
        // The label without its indentation marks.
        const char* label = e.sectionlabel[i];
        // Two characters go for each level, so a depth of 2 drops 4; the test on *label stops at
        // the end of a shorter label.
        for (int k = 0; k < 2 * e.sectiondepth[i] && *label; k++) label++;
        while (*label == ' ' || *label == '\t') label++;
        std::string l = label;
        while (!l.empty() && (l.back() == ' ' || l.back() == '\t')) l.pop_back();
        std::printf("section %d %s %d %d\n", e.sectiondepth[i], l.c_str(), e.sectionFirst(i), e.sectionLast(i));
    }
    std::printf("lines %d\n", e.nblines);
    if (calls) {
        e.GetFunctionsLinks(calls);
        // A depth above 100 stands for no path found. Otherwise linkpath is filled from 0 to
        // linkdepth inclusive, so a depth of 2 prints three names, as in "path a > b > c".
        if (e.linkdepth > 100) {
            std::printf("path none\n");
        } else {
            std::string p = "path";
            for (int k = 0; k <= e.linkdepth; k++) p += std::string(k ? " > " : " ") + e.linkpath[k]->name;
            std::printf("%s\n", p.c_str());
        }
        // Freed after the path is printed, and the pointer is cleared because the editor is global
        // and outlives this call.
        killLinks(e.links);
        e.links = nullptr;
    }
    return 0;
}

// The procedure rows of the built-in table and what a call of each does; with --missing the names
// a call reaches whose built-in is not built.
static int cli_script_builtins(int argc, char** argv) {
    const bool missing = argc == 3 && std::strcmp(argv[2], "--missing") == 0;
    if (argc > 3 || (argc == 3 && !missing)) {
        std::fprintf(stderr, "kestomar script: unexpected argument '%s'\n%s", argv[argc - 1], SCRIPT_USAGE);
        return 2;
    }
    // The state indexes both this array and count, so the order here has to follow the values of
    // BuiltinState, and a further state needs both arrays enlarged.
    static const char* const STATE[] = {"built", "pending", "unspecified"};
    int count[3] = {0, 0, 0}, unbuilt = 0;
    for (int i = 0; i < BUILTIN_ROW_COUNT; i++) {
        const BuiltinState state = BuiltinRowState(i);
        count[state]++;
        if (!missing) {
            std::printf("%d %s %d %s\n", BUILTIN_ROWS[i].position, BuiltinRowName(i), BUILTIN_ROWS[i].group, STATE[state]);
        } else if (state != BUILTIN_BUILT && BuiltinFirstRowOf(i) == i) {
            // A name with several rows is listed once, at its first row, so the missing total
            // counts names while the totals of the full listing count rows.
            std::printf("%s %s\n", BuiltinRowName(i), STATE[state]);
            unbuilt++;
        }
    }
    if (missing) std::printf("missing %d\n", unbuilt);
    else std::printf("rows %d built %d pending %d unspecified %d\n", BUILTIN_ROW_COUNT, count[0], count[1], count[2]);
    return 0;
}

int cli_script(int argc, char** argv) {
    // check takes exactly one FILE; with more or fewer arguments it matches none of the tests
    // below and ends at the usage text with status 2.
    if (argc == 3 && std::strcmp(argv[1], "check") == 0) {
        // Its includes are read from its folder, as a run reads them.
        ScriptAccess granted;
        SCRIPT_RUN_FOLDER = cli_script_folder(argv[2]);
        // Only the current folder is swapped here, and it is put back right after the compile,
        // before the status is returned. The program is never run, so no signal handlers or scene
        // clean-up are needed.
        char keptPath[sizeof current_path];
        std::memcpy(keptPath, current_path, sizeof keptPath);
        std::snprintf(current_path, sizeof current_path, "%.1000s", SCRIPT_RUN_FOLDER.c_str());
        Program* p = new Program();
        int status = cli_script_compile(argv[2], p);
        std::memcpy(current_path, keptPath, sizeof keptPath);
        p->Release();
        delete p;
        return status;
    }
    if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return cli_script_run(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "play") == 0) return cli_script_play(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "outline") == 0) return cli_script_outline(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "builtins") == 0) return cli_script_builtins(argc, argv);
    std::fprintf(stderr, "%s", SCRIPT_USAGE);
    return 2;
}
