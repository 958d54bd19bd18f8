// libFuzzer target over the script readers (Mem and ReadProgramFromFile); not part of the normal
// build, where test_fuzz.cpp runs a bounded mutation pass instead. Build and run (from the
// repository root):
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. script/tests/fuzz/fuzz_reader.cpp
//     script/*.cpp scene/lzcompress.cpp core/*.cpp editor/*.cpp -lz -o /tmp/fuzz_reader
//   /tmp/fuzz_reader -max_total_time=60
#include <cstdint>
#include <string>

#include "script/debuglog.h"
#include "script/program.h"
#include "script/virtualtextfile.h"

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
    CleanDebug();
    ActiveDebug(0);
    p->Release();
    return 0;
}
