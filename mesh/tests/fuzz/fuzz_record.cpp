// libFuzzer target over the object-record reader; not part of the normal build. Build and run
// (from the repository root; seeds in mesh/tests/data):
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. mesh/tests/fuzz/fuzz_record.cpp
//     $(ls mesh/*.cpp scene/stream/*.cpp core/*.cpp) -lz
//     -o /tmp/fuzz_record
//   /tmp/fuzz_record -max_total_time=60 mesh/tests/data
// The first byte picks the reading object's Full flag; the rest is the record.
#include <cstdint>
#include <vector>

#include "mesh/object3d.h"
#include "scene/stream/datacontainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<char> record(data + 1, data + size);  // exact size: reads must stay inside
    CDataReader r;
    r.get(record.data(), (int)record.size());
    CObject3D* o = new CObject3D;
    o->Full = data[0] & 1;
    if (o->read(&r)) {
        // A record that reads must write back and read again.
        CDataContainer c;
        o->store(&c);
        CDataReader again;
        again.get(c.getData(), c.getLength());
        CObject3D* p = new CObject3D;
        p->Full = o->Full;
        if (!p->read(&again)) __builtin_trap();
        p->Free();
        delete p;
    }
    o->Free();
    delete o;
    return 0;
}
