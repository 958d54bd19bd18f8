// libFuzzer target over the scene file loader; not part of the normal build. Every input is
// loaded from memory into one scene without a render device (a refused input must leave it as it
// was; a loaded one replaces it). Keyframe tracks are made for all 8192 object slots, so frame
// counts over 100 are refused here to stay within the fuzzer's memory limit. The loader and the
// keyframe tracks are compiled with the fuzzer's coverage and the sanitizers; the rest comes from
// the release libraries (scripts/build). From the repository root:
//   L=build/release; clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I.
//     scene/tests/fuzz/fuzz_scene.cpp scene/scenefile.cpp scene/scenetextures.cpp scene/postload.cpp
//     animation/bones/animclass.cpp
//     -Wl,--start-group $L/scene/libscene.a $L/animation/bones/libbones.a $L/core/libcore.a
//     $L/scene/stream/libscenestream.a $L/image/libimage.a $L/mesh/libmesh.a
//     $L/collision/libcollision.a $L/physics/libphysics.a $L/render/librender.a
//     $L/effects/libeffects.a $L/shader/libshader.a -Wl,--end-group
//     -lz -lpng -ljpeg -lopenjp2 -lgif -ltiff -lGL -lGLU -lEGL -lpthread -o /tmp/fuzz_scene
//   mkdir -p /tmp/corpus && cp scene/tests/fuzz/seeds/*.zor /tmp/corpus
//   /tmp/fuzz_scene -max_total_time=600 -timeout=10 -rss_limit_mb=4096 /tmp/corpus
// Seeds: scenes ZOR::Save wrote (world, added and secondary objects, node lists, weights, morph
// keys, properties, plants, a bone tree; plain and compact) and hand-made lightmaps and one-frame
// weights blocks; texture and bump-map blocks in the PNG (plain heights), raw and version-1
// JPEG 2000 forms, with ImageMagick's PNG and JPEG 2000 files as copies, embedded files of both
// forms and the tagged blocks. Plants are built by a stand-in generator that makes no meshes.
#include <cstdint>
#include <memory>

#include "scene/scenefile.h"
#include "scene/vegetal.h"
#include "scene/zor.h"

static void NoMeshes(CVegetal*, CVegetalParams*, float, int, int) {}
static void Release(CVegetal* v, bool ownsParameters) {
    if (ownsParameters) delete v->Rare->Params;
    delete v;
}
static bool Freeable(CVegetal*) { return true; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ZOR* scene = [] {
        SCENE_TRACK_MEMORY_LIMIT = 101LL * 8192 * 72;
        VEGETAL_GEN = NoMeshes;
        VEGETAL_RELEASE = Release;
        VEGETAL_FREEABLE = Freeable;
        return new ZOR;
    }();
    if (size == 0 || size > 0x7fffffff) return 0;
    scene->Load("fuzz", (const char*)data, (int)size, 0x4 | 0x400);
    return 0;
}
