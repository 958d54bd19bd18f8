// `kestomar scene`: checks scene files and writes them again.
#include "platform/cli.h"

#include "animation/bones/animclass.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/scenefile.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char* const SCENE_USAGE = "usage: kestomar scene info FILE\n       kestomar scene resave IN OUT\n";
// No lightmap resources freed and no effects built: the scene is only read and written.
constexpr unsigned CLI_LOAD_OPTIONS = SCENE_LOAD_KEEP_RESOURCES | SCENE_LOAD_NO_EFFECTS;

// The scene's keyframe record, owned here rather than by the loader's global spare record.
struct LoadedScene {
    std::unique_ptr<ZOR> z{new ZOR};
    std::unique_ptr<anim_class> anim{new anim_class()};
    LoadedScene() { z->AnimContainer = anim.get(); }
    ~LoadedScene() {
        ANIM_ReleaseTracks(anim.get());
        z->RenderDevice = nullptr;
    }
};

bool load(ZOR& z, const char* path, const char* command) {
    if (z.Load(path, CLI_LOAD_OPTIONS)) return true;
    std::fprintf(stderr, "kestomar scene %s: %s\n", command, z.loadError.c_str());
    return false;
}

int scene_info(const char* path) {
    LoadedScene s;
    if (!load(*s.z, path, "info")) return 1;
    const anim_class& a = *s.anim;
    int keys = 0;
    if (a.active)
        for (unsigned char t : a.frameTags) keys += t == 1;
    std::printf("lights %d\n", s.z->NbLights);
    std::printf("frames %d\n", a.active ? a.nbFrames + 1 : 0);
    std::printf("keys %d\n", keys);
    return 0;
}

// The save arguments a file's header stands for.
int save_options(const char* h, bool& lighting, int& textureForm, bool& lightmapForm) {
    int options = 0;
    if (SceneHeaderWord(h, 0) == 0 && SceneHeaderWord(h, 1) == 0 && SceneHeaderWord(h, 2) == 0 &&
        SceneHeaderWord(h, 3) == 0)
        options |= SCENE_SAVE_TEXTURE_BANK;
    if (SceneHeaderWord(h, 0) == 2 && SceneHeaderWord(h, 1) == 1) options |= SCENE_SAVE_OLD_OBJECTS;
    lighting = SceneHeaderWord(h, 10) != 0;
    lightmapForm = SceneHeaderWord(h, 11) == 3;
    if (lighting && SceneHeaderWord(h, 11) == 0) options |= SCENE_SAVE_NO_LIGHTMAPS;
    if (SceneHeaderWord(h, 15) == 0) options |= SCENE_SAVE_PLAIN_WORLD;
    textureForm = SceneHeaderFlag(h, 0);
    if (SceneHeaderFlag(h, 8) == 3) options |= SCENE_SAVE_PACK16;
    if (SceneHeaderFlag(h, 8) == 4) options |= SCENE_SAVE_PACK32;
    if (SceneHeaderFlag(h, 24) == 0) options |= SCENE_SAVE_NO_SMOOTHING;
    if (SceneHeaderFlag(h, 26)) options |= SCENE_SAVE_RAW_RECORDS;
    if (SceneHeaderFlag(h, 28)) options |= SCENE_SAVE_RAW_TEXTURES;
    return options;
}

int scene_resave(const char* in, const char* out) {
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
    if (!load(*s.z, in, "resave")) return 1;
    bool lighting, lightmapForm;
    int textureForm;
    const int options = save_options(s.z->FileHeader, lighting, textureForm, lightmapForm);
    if (!s.z->Save(out, lighting, textureForm, lightmapForm, options)) {
        std::fprintf(stderr, "kestomar scene resave: '%s' could not be written\n", out);
        return 1;
    }
    FILE* f = std::fopen(out, "rb");
    long size = -1;
    if (f && std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (f) std::fclose(f);
    std::printf("bytes %ld\n", size);
    Render.NumberOfLights = 0;
    return 0;
}

}  // namespace

int cli_scene(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return scene_info(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "resave") == 0) return scene_resave(argv[2], argv[3]);
    std::fputs(SCENE_USAGE, stderr);
    return 2;
}
