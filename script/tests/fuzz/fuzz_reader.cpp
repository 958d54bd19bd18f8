// libFuzzer target over the script readers and the compiler (Mem, ReadProgramFromFile, Prepare);
// not part of the normal build, where test_fuzz.cpp runs a bounded mutation pass instead. Build
// and run (from the repository root):
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. script/tests/fuzz/fuzz_reader.cpp
//     script/*.cpp scene/stream/*.cpp core/*.cpp -lz -lpthread -o /tmp/fuzz_reader
//   /tmp/fuzz_reader -max_total_time=60
#include <cstdint>
#include <string>

#include "script/debuglog.h"
#include "script/program.h"
#include "script/translation.h"
#include "script/virtualtextfile.h"

namespace {
int32_t limit = 10;
int noop(Variable*) { return 0; }
TranslationVars table[] = {
    {Entier, "", nullptr, nullptr, nullptr, nullptr, nullptr},
    {Entier, "LIMIT", &limit, nullptr, nullptr, nullptr, nullptr},
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {Proc, "int print(int v)", nullptr, nullptr, noop, nullptr, nullptr},
    {Proc, "int addAll(...)", nullptr, nullptr, noop, nullptr, nullptr},
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
TranslationClass classes[] = {{-1, nullptr}};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text((const char*)data, size);
    text = "{\n" + std::string(text.c_str()) + "\n}\n";
    static Program* p = new Program();
    ActiveDebug(2);
    SetDebugFileName("");
    VirtualTextFile f;
    f.Mem(text.c_str());
    p->ReadProgramFromFile(&f);
    f.Free();
    p->Prepare(table, classes);
    CleanDebug();
    ActiveDebug(0);
    p->Release();
    return 0;
}
