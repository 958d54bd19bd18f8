// libFuzzer target over the font description script reader and the bitmap font's row cut; not
// part of the normal build. Build and run (from the repository root; the font path in a script
// may name the stand-in typeface, /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf):
//   clang++ -std=c++17 -g -O1 -fno-pie -no-pie -fsanitize=fuzzer,address,undefined -I.
//     -I/usr/include/freetype2 -I/usr/include/openjpeg-2.5
//     gui/tests/fuzz/fuzz_font.cpp gui/font2d.cpp gui/fonte.cpp gui/fontfiles.cpp
//     $(ls script/*.cpp core/*.cpp image/*.cpp scene/stream/*.cpp) -lfreetype -lz -ljpeg -lopenjp2
//     -lgif -ltiff -Wl,--unresolved-symbols=ignore-all -o /tmp/fuzz_font
//   /tmp/fuzz_font -max_total_time=600
// (The render device is never called: the fonts have none, so its symbols stay unresolved, which
// a position-dependent executable allows.)
// The first byte picks the reader: even, the rest is a script; odd, two bytes of width and one of
// height, then the RGBA row a bitmap font cuts and measures.
#include "gui/font2d.h"
#include "gui/fonte.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if ((data[0] & 1) == 0) {
        static const std::string path = "/tmp/fuzz_font_" + std::to_string(getpid()) + ".txt";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 0;
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
        CFont2DGenerator g;
        g.init();
        if (g.readScript(path.c_str())) {
            // A script that loads gives a row or says why not.
            unsigned char* row = g.generate("Ab\"");
            if (!row && !g.error[0]) __builtin_trap();
            std::free(row);
        }
        g.clean();
        return 0;
    }
    if (size < 4) return 0;
    const int width = data[1] | data[2] << 8, height = data[3];
    const size_t bytes = (size_t)width * height * 4;
    if (bytes == 0 || bytes > size - 4) return 0;
    unsigned char* rgba = (unsigned char*)std::malloc(bytes);
    std::memcpy(rgba, data + 4, bytes);
    Fonte font;
    if (font.MemLoad(rgba, width, height, nullptr, 0)) {
        if (font.LenString("Kestomar 12:34") < 0.0f) __builtin_trap();
    } else if (!font.Empty()) {
        __builtin_trap();  // a refused row leaves the font empty
    }
    return 0;
}
