// libFuzzer target over the DEFLATE unpackers and the packed-frame reader; not part of the normal
// build. Build and run (from the repository root):
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. scene/stream/tests/fuzz/fuzz_deflate.cpp
//     scene/stream/*.cpp core/*.cpp -lz -o /tmp/fuzz_deflate
//   /tmp/fuzz_deflate -max_total_time=60
// The first byte picks the filter type and the raw length's scale; the rest is the stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scene/stream/datacontainer.h"
#include "scene/stream/lzcompress.h"
#include "scene/stream/myfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint32_t type = data[0] % 6;
    uint32_t raw = (uint32_t)(data[1] + 1) * 64;
    std::vector<char> stream(data + 2, data + size);  // exact size: reads must stay inside

    Inflate rec{type, (int32_t)stream.size(), raw, stream.data()};
    free(DeflateDatas(&rec));

    std::vector<char> z(stream.size() + 2);
    z[0] = 0x78;
    z[1] = (char)0xDA;
    memcpy(z.data() + 2, stream.data(), stream.size());
    Inflate rz{0, (int32_t)stream.size(), raw, z.data()};
    free(DeflateDatasZLIB(&rz));

    // the whole input as packed frames, in both modes, from memory and through MyFILE
    for (int mode = 0; mode < 2; mode++) {
        CDataReader r;
        if (mode == 0) r.setRaw();
        if (r.getLZ((const char*)data, (int)size) >= 0) {
            while (!r.eod()) free(r.readString());
        }
        MyFILE* f = Myfopen((char*)data, (int)size);
        r.getLZ(f);
        Inflate* info = r.getLZnfo(f);
        if (info) {
            free(DeflateDatasZLIB(info));
            free(info->data);
            free(info);
        }
        Myfclose(f);
    }
    return 0;
}
