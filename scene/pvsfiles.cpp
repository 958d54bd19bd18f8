// The potentially visible set and the shadowing grid stored beside a scene file.
//
// Both files are raw little-endian data without signature:
//   NAME.pvs  int32 N, then N x N bytes of the matrix, row after row (entry j x N + i).
//   NAME.shd  int32 nx, ny, nz; float min x, y, z; float max x, y, z; then nx x ny x nz cell
//             bytes, x fastest, then y, then z (36-byte header).
// NAME is the scene file's name without its extension. Loading checks every count against the
// scene and the file's length before anything is allocated or installed.
#include "scene/zor.h"

#include "image/image.h"
#include "scene/stream/myfile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Buffers of the names, the added ".pvs" or ".shd" and the terminator included.
constexpr size_t SAVE_NAME = 2048;
constexpr size_t LOAD_NAME = 1024;
constexpr int MAX_PVS_OBJECTS = 8192;
constexpr long long MAX_GRID_CELLS = 64LL * 1024 * 1024;

// BaseName into a string: false, with a message, when the name does not fit the buffer.
bool BaseName(const char* name, const char* suffix, size_t capacity, std::string& out) {
    std::vector<char> buffer(capacity);
    if (!PVSFileName(name, suffix, buffer.data(), (int)capacity)) {
        if (name) fprintf(stderr, "scene: the name '%.64s...' is too long for the visibility files\n", name);
        return false;
    }
    out = buffer.data();
    return true;
}

// The whole file through the scene's input stream; false when it cannot be opened or read (or
// while reading is redirected to memory).
bool ReadWhole(const std::string& path, std::vector<unsigned char>& bytes) {
    MyFILE* f = Myfopen(path.c_str(), "rb");
    if (!f) return false;
    if (!f->file) {
        Myfclose(f);
        return false;
    }
    bytes.clear();
    unsigned char chunk[65536];
    for (;;) {
        const int n = Myfread(chunk, 1, (int)sizeof chunk, f);
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (bytes.size() > (size_t)(4 + (size_t)MAX_PVS_OBJECTS * MAX_PVS_OBJECTS) + 1) break;  // larger than any valid file
    }
    const bool ok = !ferror(f->file);
    Myfclose(f);
    return ok;
}

template <class T>
T Get(const std::vector<unsigned char>& b, size_t at) {
    T v;
    memcpy(&v, b.data() + at, sizeof v);
    return v;
}

}  // namespace

bool PVSFileName(const char* name, const char* extension, char* out, int capacity) {
    if (!name || !extension || !out || capacity <= 0) return false;
    std::string s = name;
    const size_t slash = s.rfind('/');
    const size_t part = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = s.rfind('.');
    if (dot != std::string::npos && dot > part) s.resize(dot);
    s += extension;
    if (s.size() + 1 > (size_t)capacity) return false;
    memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

int ZOR::SavePVS(const char* name) {
    int written = 0;
    std::string path;
    if (PVS && BaseName(name, ".pvs", SAVE_NAME, path)) {
        const int32_t N = NbWorldObjects;
        if (N != PVSSize) {
            fprintf(stderr, "scene: the PVS describes %d world objects, the scene has %d: not saved\n", PVSSize, N);
        } else {
            std::vector<unsigned char> out(4 + (size_t)N * N);
            memcpy(out.data(), &N, 4);
            if (N > 0) memcpy(out.data() + 4, PVS, (size_t)N * N);
            if (IMAGE_WriteBytesAtomic(path.c_str(), "PVS", out.data(), out.size())) written |= 1;
        }
    }
    if (ShadowGrid && BaseName(name, ".shd", SAVE_NAME, path)) {
        const size_t cells = (size_t)ShadowGridSize[0] * ShadowGridSize[1] * ShadowGridSize[2];
        std::vector<unsigned char> out(36 + cells);
        const float bounds[6] = {ShadowGridMin.x, ShadowGridMin.y, ShadowGridMin.z,
                                 ShadowGridMax.x, ShadowGridMax.y, ShadowGridMax.z};
        memcpy(out.data(), ShadowGridSize, 12);
        memcpy(out.data() + 12, bounds, 24);
        memcpy(out.data() + 36, ShadowGrid, cells);
        if (IMAGE_WriteBytesAtomic(path.c_str(), "shadowing grid", out.data(), out.size())) written |= 2;
    }
    return written;
}

bool ZOR::LoadPVS(const char* name) {
    std::string pvsPath, shdPath;
    if (!BaseName(name, ".pvs", LOAD_NAME, pvsPath) || !BaseName(name, ".shd", LOAD_NAME, shdPath)) return false;
    if (MyFILEBuffer) return false;  // reading is redirected to memory: no file can be opened

    // The matrix: released first, installed only when whole and made for this scene.
    free(PVS);
    PVS = nullptr;
    PVSSize = 0;
    bool matrix = false;
    std::vector<unsigned char> bytes;
    if (!ReadWhole(pvsPath, bytes)) {
        fprintf(stderr, "scene: cannot read '%s'\n", pvsPath.c_str());
    } else if (bytes.size() < 4) {
        fprintf(stderr, "scene: '%s' is too short\n", pvsPath.c_str());
    } else {
        const int32_t N = Get<int32_t>(bytes, 0);
        if (N < 0 || N > MAX_PVS_OBJECTS) {
            fprintf(stderr, "scene: '%s' claims %d world objects\n", pvsPath.c_str(), N);
        } else if (N != NbWorldObjects) {
            fprintf(stderr, "scene: '%s' describes %d world objects, the scene has %d\n", pvsPath.c_str(), N, NbWorldObjects);
        } else if (bytes.size() < 4 + (size_t)N * N) {
            fprintf(stderr, "scene: '%s' is shorter than its %d x %d matrix\n", pvsPath.c_str(), N, N);
        } else {
            PVS = static_cast<unsigned char*>(malloc((size_t)N * N + 1));
            if (PVS) {
                memcpy(PVS, bytes.data() + 4, (size_t)N * N);
                PVSSize = N;
                matrix = true;
            }
        }
    }

    // The grid depends only on positions: it is installed whatever the matrix did. A scene whose
    // world had no grid saved no file.
    FreeArrayForShadowing();
    bool grid = true;
    FILE* probe = fopen(shdPath.c_str(), "rb");
    if (probe) {
        fclose(probe);
        grid = false;
        if (!ReadWhole(shdPath, bytes) || bytes.size() < 36) {
            fprintf(stderr, "scene: '%s' is too short\n", shdPath.c_str());
        } else {
            const int32_t n[3] = {Get<int32_t>(bytes, 0), Get<int32_t>(bytes, 4), Get<int32_t>(bytes, 8)};
            float b[6];
            for (int k = 0; k < 6; k++) b[k] = Get<float>(bytes, 12 + 4 * k);
            bool sound = n[0] > 0 && n[1] > 0 && n[2] > 0;
            for (int k = 0; k < 3 && sound; k++) sound = std::isfinite(b[k]) && std::isfinite(b[k + 3]) && b[k + 3] > b[k];
            const long long cells = sound ? (long long)n[0] * n[1] * n[2] : 0;
            if (!sound || cells > MAX_GRID_CELLS) {
                fprintf(stderr, "scene: '%s' holds a bad grid header\n", shdPath.c_str());
            } else if (bytes.size() < 36 + (size_t)cells) {
                fprintf(stderr, "scene: '%s' is shorter than its %d x %d x %d cells\n", shdPath.c_str(), n[0], n[1], n[2]);
            } else if (unsigned char* cellsCopy = static_cast<unsigned char*>(malloc((size_t)cells))) {
                memcpy(cellsCopy, bytes.data() + 36, (size_t)cells);
                ShadowGrid = cellsCopy;
                for (int k = 0; k < 3; k++) ShadowGridSize[k] = n[k];
                ShadowGridMin.Init(b[0], b[1], b[2]);
                ShadowGridMax.Init(b[3], b[4], b[5]);
                for (int k = 0; k < 3; k++) ShadowGridScale[k] = (float)n[k] / (b[k + 3] - b[k]);
                grid = true;
            }
        }
    }
    return matrix && grid;
}

void ZOR::FreeArrayForShadowing() {
    ShadowGridMin.Init(0, 0, 0);
    ShadowGridMax.Init(0, 0, 0);
    free(ShadowGrid);
    ShadowGrid = nullptr;
    ShadowGridSize[0] = ShadowGridSize[1] = ShadowGridSize[2] = -1;
}

void ZOR::FreePVS() {
    free(PVS);
    PVS = nullptr;
    PVSSize = 0;
    FreeArrayForShadowing();
}
