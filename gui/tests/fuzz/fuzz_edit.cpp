// libFuzzer target over the script editor's text model: setText of the input (its analysis), the
// lexical class and the word extractors at every character, the call graph and a template
// paste; not part of the normal build. Build and run (from the repository root):
//   clang++ -std=c++17 -g -O1 -fno-pie -no-pie -fsanitize=fuzzer,address,undefined -I.
//     gui/tests/fuzz/fuzz_edit.cpp gui/edit*.cpp gui/fonte.cpp $(ls script/*.cpp core/*.cpp)
//     -Wl,--unresolved-symbols=ignore-all -o /tmp/fuzz_edit
//   /tmp/fuzz_edit -max_total_time=120
// (The font generator, the render device and the shell's clipboard are never called, so their
// symbols stay unresolved, which a position-dependent executable allows.)
#include "gui/edit.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

// The shell's key repeat table, which the editor clears (the shell is not linked here).
int timelapse[512];

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Edit* e = new Edit();
    std::string t((const char*)data, size);
    e->postext = size ? data[0] : 0;
    e->setText(t.c_str());
    for (int l = 0; l < e->nblines && l < 64; l++) {
        char line[EDIT_LINE_SIZE];
        std::strcpy(line, e->getLine(l));
        const int n = (int)std::strlen(line);
        for (int p = 0; p < n; p++) {
            e->def(line, p);
            int s, en;
            wordstrX(line, 0, p);
            wordstrXpos(line, 0, p, s, en);
            wordstr00(line, p);
            wordstrstrc(line, p);
        }
        char out[128 * 128];
        int count = 0;
        getfns(line, out, count, 128);
    }
    e->Okish("f");
    e->menuContextAt(size ? data[size - 1] : 0);
    e->GetFunctionsLinks("f");
    const char* pieces[6] = {"a\n", "b\n", "c\n", nullptr, "d\n", "e\n"};
    e->Paste(pieces, "S");
    e->undo();
    killLinks(e->links);
    e->links = nullptr;
    return 0;
}
