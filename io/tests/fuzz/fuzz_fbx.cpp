// libFuzzer target over the binary FBX reader: the input is written to a file and read with
// FBXBinary::Load, which walks the records and runs every pass after the read. Not part of the
// normal build. Build and run (from the repository root, after scripts/build; only the FBX
// sources need the fuzzer's coverage, the rest comes from the release libraries):
//   mkdir -p /tmp/fzfbx && for f in io/fbx*.cpp; do clang++ -std=c++17 -g -O1 -ffp-contract=off
//     -fsanitize=fuzzer-no-link,address,undefined -I. -c $f -o /tmp/fzfbx/$(basename $f .cpp).o; done
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. io/tests/fuzz/fuzz_fbx.cpp
//     /tmp/fzfbx/*.o -Wl,--start-group $(find build/release -name 'lib*.a' | grep -v -e test -e bench
//     -e peer) -Wl,--end-group -l3ds -lGL -lGLU -lEGL -lz -lpng -ljpeg -ltiff -lgif -lopenjp2
//     -lpthread -o /tmp/fuzz_fbx
//   mkdir -p /tmp/corpus_fbx && cp /usr/share/assimp/models/FBX/*.[fF][bB][xX]
//     /tmp/corpus_fbx  (and the files the writer makes: kestomar model convert IN OUT.fbx)
//   /tmp/fuzz_fbx -max_total_time=600 -timeout=10 -rss_limit_mb=4096 /tmp/corpus_fbx
// transparentTest.fbx, whose header is damaged, is among the seeds.
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "io/fbxbinary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_fbx_" + std::to_string(getpid()) + ".fbx";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    static FBXBinary* fbx = new FBXBinary;  // one store, reset by every load
    fbx->Load(path.c_str());
    std::remove(path.c_str());
    return 0;
}
