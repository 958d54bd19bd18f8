// libFuzzer target over the scene file loader; not part of the normal build. Every input is
// loaded from memory into one scene without a render device (a refused input must leave it as it
// was; a loaded one replaces it). Keyframe tracks are made for all 8192 object slots, so frame
// counts over 100 are refused here to stay within the fuzzer's memory limit. Build the
// sanitised libraries first (scripts/build --asan), then (from the repository root):
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. scene/tests/fuzz/fuzz_scene.cpp
//     -Wl,--start-group $(find build/asan -name 'lib*.a' | grep -v test) -Wl,--end-group
//     -lz -lpng -ljpeg -lopenjp2 -lgif -ltiff -lGL -lEGL -lSDL2 -lpthread -o /tmp/fuzz_scene
//   /tmp/fuzz_scene -max_total_time=600 -rss_limit_mb=4096 SEEDS
// Seeds: scenes written by ZOR::Save (the scene tests leave some in /tmp/scenefile*).
#include <cstdint>
#include <memory>

#include "scene/scenefile.h"
#include "scene/zor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ZOR* scene = [] {
        SCENE_TRACK_MEMORY_LIMIT = 101LL * 8192 * 72;
        return new ZOR;
    }();
    if (size == 0 || size > 0x7fffffff) return 0;
    scene->Load("fuzz", (const char*)data, (int)size, 0x4 | 0x400);
    return 0;
}
