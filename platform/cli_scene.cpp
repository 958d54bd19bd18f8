// `kestomar scene`: checks scene files and writes them again.
#include "platform/cli.h"

#include "animation/bones/animclass.h"
#include "animation/bones/tree.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/illumination.h"
#include "editor/prog.h"
#include "editor/scenereport.h"
#include "editor/sceneload.h"
#include "editor/scriptcompile.h"
#include "gui/edit.h"
#include "platform/app.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/insidefiles.h"
#include "scene/stream/myfile.h"
#include "scene/scenefile.h"
#include "scene/zor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Printed on stderr along with exit status 2 whenever the arguments are wrong, both by the
// dispatcher at the end and by the parsers of light and report.
const char* const SCENE_USAGE =
    "usage: kestomar scene info FILE\n       kestomar scene resave IN OUT\n       kestomar scene extract FILE "
    "OBJNAME OUT.rec\n       kestomar scene dump FILE DIR\n       kestomar scene light IN OUT [--workers N] [--plain]\n"
    "       kestomar scene report SCENE [--release] [--frames N]\n";
// No lightmap resources freed and no effects built: the scene is only read and written.
constexpr unsigned CLI_LOAD_OPTIONS = SCENE_LOAD_KEEP_RESOURCES | SCENE_LOAD_NO_EFFECTS;

// The scene's keyframe record, owned here rather than by the loader's global spare record.
struct LoadedScene {
    // Members are destroyed in reverse order and only after the destructor's body, so both the
    // scene and its keyframe record are still alive while the body releases the tracks and cleans
    // the scene.
    std::unique_ptr<ZOR> z{new ZOR};
    std::unique_ptr<anim_class> anim{new anim_class()};
    // The scene only borrows this pointer; the unique_ptr keeps ownership. It must be set before
    // load() so that the keyframes read from the file land in this record.
    LoadedScene() { z->AnimContainer = anim.get(); }
    ~LoadedScene() {
        ANIM_ReleaseTracks(anim.get());
        // Everything the file brought: world and added objects, their secondary objects, bone
        // trees and plants (freeing the world objects alone left the rest to the exit).
        z->Clean();
        // The device is the global Render when one was set at all, so the scene drops the pointer
        // and doesn't own what it points to.
        z->RenderDevice = nullptr;
    }
};

// On failure the reason is taken from the scene's loadError and printed under the subcommand's
// name, so callers just return 1 without a message of their own.
bool load(ZOR& z, const char* path, const char* command, unsigned options = CLI_LOAD_OPTIONS) {
    if (z.Load(path, options)) return true;
    std::fprintf(stderr, "kestomar scene %s: %s\n", command, z.loadError.c_str());
    return false;
}

int scene_info(const char* path) {
    LoadedScene s;
    if (!load(*s.z, path, "info")) return 1;
    const anim_class& a = *s.anim;
    int keys = 0;
    // The frame tags count only when the record is active. Without animation both frames and keys
    // print as 0; with it, tags {1, 0, 1} give 2 keys, and tags with other values are passed over.
    if (a.active)
        for (unsigned char t : a.frameTags) keys += t == 1;
    std::printf("lights %d\n", s.z->NbLights);
    // One more than nbFrames is shown, so an active record with nbFrames 0 prints 1 and stays
    // distinct from a scene without animation, which prints 0.
    std::printf("frames %d\n", a.active ? a.nbFrames + 1 : 0);
    std::printf("keys %d\n", keys);
    const ZOR& z = *s.z;
    long long vertices = 0, faces = 0;
    int trees = 0, bones = 0;
    // Bones are the nodes of the trees, not of the node lists (which count nodes the objects'
    // vertices are tied to).
    for (int i = 0; i < z.NbWorldObjects; i++) {
        vertices += z.WorldObjects[i]->nVertices;
        faces += z.WorldObjects[i]->nFaces;
        // An object's tree entry may be null. Such an object still adds its vertices and faces
        // above, but no tree and no bones.
        if (!z.WorldTrees[i]) continue;
        trees++;
        bones += z.WorldTrees[i]->NbNodes();
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        vertices += z.AddedObjects[i]->nVertices;
        faces += z.AddedObjects[i]->nFaces;
    }
    std::printf("world %d\n", z.NbWorldObjects);
    std::printf("added %d\n", z.NbAddedObjects);
    std::printf("vertices %lld\n", vertices);
    std::printf("faces %lld\n", faces);
    std::printf("trees %d\n", trees);
    std::printf("bones %d\n", bones);
    std::printf("plants %d\n", z.NbVegetals);
    std::printf("lightmaps %d\n", z.LoadedLightmaps);
    int textures = 0, bumps = 0;
    // Both tables are walked over their full fixed length, since used slots need not be
    // contiguous. A slot counts only when its mark is exactly 1.
    for (int t = 0; t < SCENE_TEXTURES; t++) {
        textures += z.Textures[t].used == 1;
        bumps += z.Bumps[t].used == 1;
    }
    std::printf("textures %d\n", textures);
    std::printf("bumps %d\n", bumps);
    std::printf("files %d\n", z.InsideFiles.count);
    return 0;
}

// Every embedded file into dir under its file-name part: "NAME SIZE" per file written, then the
// count written; a file that is refused or cannot be written is named on stderr and fails the
// command.
int scene_dump(const char* path, const char* dir) {
    // The folder must exist already, as it isn't created here. Testing it before the load means a
    // mistyped folder fails without reading the scene.
    struct stat st;
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "kestomar scene dump: '%s' is not a folder\n", dir);
        return 1;
    }
    LoadedScene s;
    // Only the blocks are read: no texture decoding, no device work.
    if (!load(*s.z, path, "dump", SCENE_LOAD_SECONDARY | SCENE_LOAD_DROP_TEXTURES | CLI_LOAD_OPTIONS)) return 1;
    std::vector<std::string> failures;
    std::vector<const ZORFile*> done;
    // One refused file doesn't undo the others: the return value counts what was written, while
    // the two lists tell the successes from the failures. The list of successes holds pointers
    // rather than copies, so it is printed while the scene is still alive.
    const int written = DumpInsideFiles(*s.z, dir, &failures, &done);
    for (const ZORFile* f : done) std::printf("%s %d\n", TRUNK(f->name), f->size);
    std::printf("%d files dumped.\n", written);
    for (const std::string& f : failures) std::fprintf(stderr, "kestomar scene dump: %s\n", f.c_str());
    // With 5 embedded files and one failure, the files that were written stay in the folder and
    // the status is still 1.
    return failures.empty() ? 0 : 1;
}

// The first world object, else added object, named `name`, written as an object record.
int scene_extract(const char* path, const char* name, const char* out) {
    LoadedScene s;
    // Read as a secondary scene that stops before any texture or device work.
    if (!load(*s.z, path, "extract", SCENE_LOAD_SECONDARY | SCENE_LOAD_STOP_AFTER_BUMPS | SCENE_LOAD_DROP_TEXTURES))
        return 1;
    const ZOR& z = *s.z;
    CObject3D* found = nullptr;
    const char* where = "world";
    int index = -1;
    // The test on found ends both loops at the first match, so among duplicate names the lowest
    // index wins, and a world object hides an added one of the same name. The comparison is exact,
    // including case.
    for (int i = 0; i < z.NbWorldObjects && !found; i++)
        if (std::strcmp(z.WorldObjects[i]->Name, name) == 0) found = z.WorldObjects[index = i];
    for (int i = 0; i < z.NbAddedObjects && !found; i++)
        if (std::strcmp(z.AddedObjects[i]->Name, name) == 0) {
            // The index counts within the added list alone, which is why the output names the list
            // too: "added 0" and "world 0" are different objects.
            found = z.AddedObjects[index = i];
            where = "added";
        }
    if (!found) {
        std::fprintf(stderr, "kestomar scene extract: no object named %s\n", name);
        return 1;
    }
    // The record is written before anything is printed, so a failed write leaves stdout empty.
    if (!cli_write_record(found, out, "kestomar scene extract")) return 1;
    std::printf("%s %d\n", where, index);
    std::printf("vertices %d\n", found->nVertices);
    std::printf("faces %d\n", found->nFaces);
    std::printf("keys %d\n", found->nKeys);
    return 0;
}

// The save arguments a file's header stands for.
int save_options(const char* h, bool& lighting, int& textureForm, bool& lightmapForm) {
    int options = 0;
    // Four zero words select the texture bank. This can't meet the old-object case below, which
    // needs word 0 to be 2.
    if (SceneHeaderWord(h, 0) == 0 && SceneHeaderWord(h, 1) == 0 && SceneHeaderWord(h, 2) == 0 &&
        SceneHeaderWord(h, 3) == 0)
        options |= SCENE_SAVE_TEXTURE_BANK;
    if (SceneHeaderWord(h, 0) == 2 && SceneHeaderWord(h, 1) == 1) options |= SCENE_SAVE_OLD_OBJECTS;
    lighting = SceneHeaderWord(h, 10) != 0;
    lightmapForm = SceneHeaderWord(h, 11) == 3;
    // Word 11 matters here only when lighting is on. With word 10 at 1, a word 11 of 0 saves
    // lighting without lightmaps, while 3 leaves this option off and sets lightmapForm instead.
    if (lighting && SceneHeaderWord(h, 11) == 0) options |= SCENE_SAVE_NO_LIGHTMAPS;
    if (SceneHeaderWord(h, 15) == 0) options |= SCENE_SAVE_PLAIN_WORLD;
    textureForm = SceneHeaderFlag(h, 0);
    // One flag picks the packing: 3 gives 16, 4 gives 32, and other values set neither option.
    if (SceneHeaderFlag(h, 8) == 3) options |= SCENE_SAVE_PACK16;
    if (SceneHeaderFlag(h, 8) == 4) options |= SCENE_SAVE_PACK32;
    // This option is inverted, being set when the flag is absent, unlike the two raw options
    // below, which follow their flags directly.
    if (SceneHeaderFlag(h, 24) == 0) options |= SCENE_SAVE_NO_SMOOTHING;
    if (SceneHeaderFlag(h, 26)) options |= SCENE_SAVE_RAW_RECORDS;
    if (SceneHeaderFlag(h, 28)) options |= SCENE_SAVE_RAW_TEXTURES;
    return options;
}

int scene_resave(const char* in, const char* out) {
    // The order matters: the window supplies the OpenGL context, the device starts on it, and only
    // then is the scene loaded, because this load does device work that info, dump and extract
    // avoid.
    if (!OpenHeadlessWindow(64, 64)) {
        std::fprintf(stderr, "kestomar scene resave: no OpenGL context (EGL surfaceless Mesa)\n");
        return 1;
    }
    LoadedScene s;
    s.z->RenderDevice = &Render;
    if (s.z->InitVideoWindowed(64, 64, 1.0f) != 1) {
        std::fprintf(stderr, "kestomar scene resave: the render device could not start\n");
        return 1;
    }
    // Lightmaps computed for a file without them are made at the size the file's coordinates are
    // stored for (16): at the real-time size (8) the load moves the precalculated copies'
    // lightmap coordinates into its band, and the resave wrote them moved, again at each resave.
    if (!load(*s.z, in, "resave", CLI_LOAD_OPTIONS | SCENE_LOAD_REALTIME16)) return 1;
    bool lighting, lightmapForm;
    int textureForm;
    // The header comes from the file just loaded, so the output keeps the input's form. The three
    // variables above have no value until this call fills them.
    const int options = save_options(s.z->FileHeader, lighting, textureForm, lightmapForm);
    if (!s.z->Save(out, lighting, textureForm, lightmapForm, options)) {
        std::fprintf(stderr, "kestomar scene resave: '%s' could not be written\n", out);
        return 1;
    }
    // The size is measured on the finished file by seeking to its end. If it can't be reopened or
    // measured, -1 is printed and the status remains 0, since the save itself succeeded.
    FILE* f = std::fopen(out, "rb");
    long size = -1;
    if (f && std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (f) std::fclose(f);
    std::printf("bytes %ld\n", size);
    // Render is global and outlives this scene, so its light count is cleared before the scene's
    // destructor runs.
    Render.NumberOfLights = 0;
    return 0;
}

// `scene light IN OUT`: the baked illumination of the editor's calculate dialog on a scene read
// headless, saved with its lightmaps.
int scene_light(int argc, char** argv) {
    const char* paths[2] = {nullptr, nullptr};
    // -1 means that --workers was not given, which is kept apart from an explicit 0.
    int n = 0, workers = -1;
    bool plain = false;
    for (int i = 2; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--plain") {
            plain = true;
        } else if (a == "--workers") {
            char* end = nullptr;
            // A missing value leaves end null. "8x" stops at the x, an empty string leaves end at
            // its start, and a number too large for long is clamped far above 32, so the test
            // below refuses them all.
            const long v = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : -1;
            if (i + 1 >= argc || !end || *end || end == argv[i + 1] || v < 0 || v > 32) {
                std::fprintf(stderr, "kestomar scene light: --workers takes 0 to 32\n%s", SCENE_USAGE);
                return 2;
            }
            workers = (int)v;
            // Steps over the value so that it isn't taken for a path on the next turn.
            i++;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "kestomar scene light: unknown option '%s'\n%s", argv[i], SCENE_USAGE);
            return 2;
        } else if (n < 2) {
            paths[n++] = argv[i];
        } else {
            std::fprintf(stderr, "kestomar scene light: unexpected argument '%s'\n%s", argv[i], SCENE_USAGE);
            return 2;
        }
    }
    if (n < 2) {
        std::fprintf(stderr, "kestomar scene light: IN and OUT are needed\n%s", SCENE_USAGE);
        return 2;
    }
    if (!OpenHeadlessWindow(64, 64)) {
        std::fprintf(stderr, "kestomar scene light: no OpenGL context (EGL surfaceless Mesa)\n");
        return 1;
    }
    // This command works on the global Scene, not on a LoadedScene, so no destructor cleans up;
    // the end lambda does it instead.
    ZOR& z = Scene;
    z.RenderDevice = &Render;
    if (z.InitVideoWindowed(64, 64, 1.0f) != 1) {
        std::fprintf(stderr, "kestomar scene light: the render device could not start\n");
        return 1;
    }
    // Every return after the device has started goes through here. Lights and lightmaps are
    // released first, then the scene, and the device pointer is dropped last. The status is passed
    // through unchanged.
    auto end = [&z](int status) {
        Render.NumberOfLights = 0;
        Render.ReleaseLightmaps();
        z.Clean();
        z.RenderDevice = nullptr;
        return status;
    };
    if (!z.Load(paths[0], SCENE_LOAD_KEEP_RESOURCES)) {
        std::fprintf(stderr, "kestomar scene light: %s\n", z.loadError.c_str());
        return end(1);
    }
    z.ShadowsInLightmap = plain ? 1 : 0;
    // Without --workers this gives THREADSCALC 1 and a worker count of 0; --workers 0 gives 0 and
    // 0; --workers 4 gives 1 and 4. These globals are set before the calculation below starts.
    THREADSCALC = workers == 0 ? 0 : 1;
    ILLUMINATION_WORKERS = workers > 0 ? workers : 0;
    InitThreadProcessing();
    // Counted after the calculation: the world and added objects that have a vertex buffer by
    // then.
    int buffers = 0;
    for (int i = 0; i < z.NbWorldObjects; i++) buffers += z.WorldBonesVB[i] != nullptr;
    for (int i = 0; i < z.NbAddedObjects; i++) buffers += z.AddedVB[i] != nullptr;
    // Through a temporary file beside OUT: a failed save leaves OUT as it was.
    const std::string out = paths[1], temporary = out + ".light-" + std::to_string((long)getpid()) + ".zor";
    // The rename runs only if the save succeeded, and within one folder it replaces OUT in a
    // single step. The process id keeps two runs on the same OUT apart: process 412 writing a.zor
    // uses a.zor.light-412.zor. Any failure removes the temporary file.
    if (!z.Save(temporary.c_str(), true, 0, false, 0) || std::rename(temporary.c_str(), out.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "kestomar scene light: '%s' could not be written\n", out.c_str());
        return end(1);
    }
    std::printf("lights %d\n", z.NbLights);
    std::printf("world %d\n", z.NbWorldObjects);
    std::printf("lightmaps %d\n", Render.LightmapList ? Render.LightmapList->count : 0);
    std::printf("buffers %d\n", buffers);
    // Only the first line of the result is printed. Without a carriage return, find gives npos and
    // substr returns the whole text.
    const size_t cut = IlluminationResult.find('\r');
    std::printf("result %s\n", IlluminationResult.substr(0, cut).c_str());
    for (int f : IlluminationFailed) std::printf("failed %d\n", f);
    return end(0);
}

// The largest frame count `report` plays.
constexpr long REPORT_MAX_FRAMES = 100000;

int scene_report(int argc, char** argv) {
    const char* scene = nullptr;
    bool release = false;
    // -1 means that no script is played. An explicit 0 still compiles and starts the script, but
    // runs no turn before the reports.
    long frames = -1;
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--release") == 0) {
            release = true;
        } else if (std::strcmp(argv[i], "--frames") == 0) {
            char* end = nullptr;
            // strtol sets errno on overflow but never clears it, so an old error would otherwise
            // refuse a good number.
            errno = 0;
            // The index moves onto the value here, so the test below compares end with the value's
            // own start. When --frames is the last argument nothing is parsed, end stays null and
            // the test refuses it.
            if (i + 1 < argc) frames = std::strtol(argv[++i], &end, 10);
            if (!end || errno || *end || end == argv[i] || frames < 0 || frames > REPORT_MAX_FRAMES) {
                std::fprintf(stderr, "kestomar scene report: --frames needs a count from 0 to %ld\n%s", REPORT_MAX_FRAMES,
                             SCENE_USAGE);
                return 2;
            }
        } else if (argv[i][0] == '-' || scene) {
            std::fprintf(stderr, "kestomar scene report: unexpected argument '%s'\n%s", argv[i], SCENE_USAGE);
            return 2;
        } else {
            scene = argv[i];
        }
    }
    if (!scene) {
        std::fprintf(stderr, "kestomar scene report: a SCENE is needed\n%s", SCENE_USAGE);
        return 2;
    }
    if (access(scene, R_OK) != 0) {
        std::fprintf(stderr, "kestomar scene report: cannot read '%s'\n", scene);
        return 1;
    }
    // The start-up changes the working folder: the scene's path is made whole before it.
    std::string path = scene;
    if (scene[0] != '/') {
        char cwd[4096];
        // The 1 is the joining slash. A folder of 1000 bytes with a name of 22 gives 1023 and
        // passes; a name of 23 gives 1024 and is refused.
        if (!getcwd(cwd, sizeof cwd) || std::strlen(cwd) + 1 + path.size() >= 1024) {
            std::fprintf(stderr, "kestomar scene report: the path of '%s' is longer than 1023 bytes\n", scene);
            return 1;
        }
        path = std::string(cwd) + "/" + path;
    }
    EditRun run;
    run.headless = true;
    // AppInit runs only after AppStart succeeds, and AppKill is called whichever of the two
    // failed.
    if (!AppStart(run) || !AppInit()) {
        AppKill();
        return 1;
    }
    auto end = [](int status) {
        AppKill();
        return status;
    };
    if (!LoadSceneAction(path.c_str())) {
        std::fprintf(stderr, "kestomar scene report: %s: %s\n", scene, LoadZORFailed.c_str());
        return end(1);
    }
    // The script played as `script play` plays it; the reports are written while it still plays,
    // with the secondary scenes it loaded.
    if (frames >= 0) {
        // The scene's first script goes through the editor's text: set there, copied to the script
        // text, then compiled. A scene without one compiles an empty text. Compile errors are read
        // back from the same editor.
        TextEditor.setText(Scene.ScriptTexts[0] ? Scene.ScriptTexts[0] : "");
        CopyEditorScriptText();
        if (!AnimScript(1)) {
            for (const ErrorMark& e : TextEditor.errors)
                std::fprintf(stderr, "kestomar scene report: the script does not compile: line %d: %s\n", e.line,
                             e.text.c_str());
            return end(1);
        }
        edscript = 0;
        AnimationPlayKey();
        // Stops at the requested count or as soon as ANIM clears, so a script that ends at turn 40
        // of --frames 250 runs no further turns.
        for (long played = 0; ANIM && played < frames; played++) AppTurn();
    }
    if (release) std::printf("Do not forget to play the script before Release.\n");
    // Both reports are attempted even if the first fails; either failure makes the final status 1.
    int status = 0;
    if (!LogScene("scene_infos.txt")) {
        std::fprintf(stderr, "kestomar scene report: %s\n", LastSceneReportError.c_str());
        status = 1;
    }
    const bool included = LogSceneIncludes("includes_infos.txt", release ? 1 : 0);
    // Refused files are named on stderr but don't change the status by themselves; only the return
    // value of LogSceneIncludes does.
    for (const std::string& why : LastIncludeReport.refused)
        std::fprintf(stderr, "kestomar scene report: %s: not copied\n", why.c_str());
    for (const std::string& why : LastIncludeReport.failures)
        std::fprintf(stderr, "kestomar scene report: %s\n", why.c_str());
    if (!included) status = 1;
    // Play may have ended by itself in the loop above, so the key is pressed again only while ANIM
    // is still set.
    if (ANIM) AnimationPlayKey();
    std::printf("report %s\nincludes %s\ncopied %d\n", LastSceneReport.c_str(), LastIncludeReport.path.c_str(),
                LastIncludeReport.copied);
    // Pushes the results out before the application is shut down.
    std::fflush(stdout);
    return end(status);
}

}  // namespace

// argv[1] is the subcommand, so "scene info FILE" has argc 3. The first four need an exact count,
// and anything else falls through to the usage text; light and report check their own arguments.
// The status is 0 on success, 1 when the work fails and 2 for wrong usage.
int cli_scene(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return scene_info(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "resave") == 0) return scene_resave(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "extract") == 0) return scene_extract(argv[2], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "dump") == 0) return scene_dump(argv[2], argv[3]);
    if (argc >= 2 && std::strcmp(argv[1], "light") == 0) return scene_light(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "report") == 0) return scene_report(argc, argv);
    std::fputs(SCENE_USAGE, stderr);
    return 2;
}
