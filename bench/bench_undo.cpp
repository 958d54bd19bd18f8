// The object clipboard and the undo history on a large object: copy and paste of a 200,000-face
// object with two 1024 x 1024 textures against zlib's compress2 and uncompress of the same
// payload (goal: within 1.5x each way), and its undo snapshot and undo against a plain copy of
// its arrays (goal: within 3x), with and without the hash that a command comparing its record
// takes after its snapshot.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/clipboard.h"
#include "editor/globals.h"
#include "editor/macrolog.h"
#include "editor/undo.h"
#include "image/image.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "scene/stream/datacontainer.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The program's heap settings (its main sets them): freed blocks come back from the heap
// instead of fresh pages, for ours and the references alike.
[[maybe_unused]] const bool HEAP_SET = (KeepFreedMemory(), true);

constexpr int FACES = 200000, SIDE = 1024;

// A grid of FACES faces, half on texture slot 1 and half on slot 2, each slot 1024 x 1024.
void bigScene()
{
    static bool made = false;
    if (made) return;
    made = true;
    POK_INFO = [](const char*) {};
    CObject3D* o = new CObject3D;
    const int n = 318;  // (n - 1)^2 x 2 >= FACES
    o->Init(n * n, FACES);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            CVertex& v = o->Vertices[y * n + x];
            std::memset(static_cast<void*>(&v), 0, sizeof v);
            v.Stok.Init((float)x, (float)((x * 7 + y * 13) % 5) * 0.1f, (float)y);
            v.Map.Init((float)x / (float)n, (float)y / (float)n);
        }
    for (int f = 0; f < FACES; f++) {
        const int q = f / 2, x = q % (n - 1), y = q / (n - 1);
        CFace& face = o->Faces[f];
        std::memset(static_cast<void*>(&face), 0, sizeof face);
        const int a = y * n + x, b = a + 1, c = a + n, d = c + 1;
        if (f % 2) face.Init(a, d, b);
        else face.Init(a, c, d);
        face.nT = (short)(f < FACES / 2 ? 1 : 2);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    std::snprintf(o->Name, sizeof o->Name, "grid");
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    // Filled as an image file fills a slot: its pixels, and the PNG copy a save writes.
    std::vector<unsigned char> pixels((size_t)SIDE * SIDE * 4);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (unsigned char)((i * 2654435761u) >> 24);
    for (int s : {1, 2}) {
        IMAGE_DATAS image = {pixels.data(), SIDE, SIDE, 0, 0};
        LoadTextureIM(s, &image, 100, 0, 0, 0, 0);
    }
}

// The payload a copy packs, as the plain reference packs it.
std::vector<char> payload()
{
    bigScene();
    std::string text;
    int index = 0;
    ObjectClipboardText(false, &index, 1, &text);
    std::vector<unsigned char> block((text.size() - 15) / 2);
    for (size_t i = 0; i < block.size(); i++) {
        auto v = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
        block[i] = (unsigned char)(16 * v(text[12 + 2 * i]) + v(text[13 + 2 * i]));
    }
    int32_t P, L;
    std::memcpy(&P, block.data(), 4);
    std::memcpy(&L, block.data() + 4, 4);
    std::vector<char> raw((size_t)L);
    uLongf got = (uLongf)L;
    uncompress((Bytef*)raw.data(), &got, block.data() + 8, (uLong)P);
    return raw;
}

void BM_Copy(benchmark::State& state)
{
    bigScene();
    std::string text;
    int index = 0;
    for (auto _ : state) {
        ObjectClipboardText(false, &index, 1, &text);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["text_MB"] = (double)text.size() / 1e6;
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);

void BM_PackReference(benchmark::State& state)
{
    const std::vector<char> raw = payload();
    std::vector<unsigned char> out(compressBound((uLong)raw.size()));
    for (auto _ : state) {
        uLongf P = (uLongf)out.size();
        compress2(out.data(), &P, (const Bytef*)raw.data(), (uLong)raw.size(), Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PackReference)->Unit(benchmark::kMillisecond);

void BM_Paste(benchmark::State& state)
{
    bigScene();
    std::string text;
    int index = 0;
    ObjectClipboardText(false, &index, 1, &text);
    for (auto _ : state) {
        PasteAction(text.c_str());
        state.PauseTiming();
        // The pasted object and textures go again, so that every paste finds the same scene.
        CObject3D* o = Scene.WorldObjects[1];
        if (!o) {
            state.SkipWithError("the paste added nothing");
            break;
        }
        o->Free();
        delete o;
        Scene.WorldObjects[1] = nullptr;
        Scene.NbWorldObjects = 1;
        for (int s : {3, 4}) {
            InfoTexture& t = Scene.Textures[s];
            std::free(t.pixels);
            std::free(t.png);
            t.pixels = t.png = nullptr;
            t.pngSize = 0;
            t.used = 0;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Paste)->Unit(benchmark::kMillisecond);

void BM_UnpackReference(benchmark::State& state)
{
    const std::vector<char> raw = payload();
    std::vector<unsigned char> packed(compressBound((uLong)raw.size()));
    uLongf P = (uLongf)packed.size();
    compress2(packed.data(), &P, (const Bytef*)raw.data(), (uLong)raw.size(), Z_DEFAULT_COMPRESSION);
    std::vector<char> out(raw.size() + 1);
    for (auto _ : state) {
        uLongf L = (uLongf)raw.size();
        uncompress((Bytef*)out.data(), &L, packed.data(), P);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_UnpackReference)->Unit(benchmark::kMillisecond);

// The object snapshot (a copy put to sleep) and its undo (woken, put back).
void BM_SnapshotAndUndo(benchmark::State& state)
{
    bigScene();
    ADDSCRIPT_LINE = [](const char*) {};
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    Scene.CurrentWorldObject = 0;
    FreeUndo();
    InitUndo();
    for (auto _ : state) {
        backup_undo_editor(16009, 0);  // an object snapshot that records no macro line
        if (nb_Undo != 1) {
            state.SkipWithError("no record");
            break;
        }
        execute_undo();
    }
}
BENCHMARK(BM_SnapshotAndUndo)->Unit(benchmark::kMillisecond);

// The same snapshot as a command's that drops its record when it changed nothing: what the record
// keeps hashed after it (the other snapshots take no hash).
void BM_ComparedSnapshotAndUndo(benchmark::State& state)
{
    bigScene();
    ADDSCRIPT_LINE = [](const char*) {};
    backup_undo = backup_undo_editor;
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    Scene.CurrentWorldObject = 0;
    FreeUndo();
    InitUndo();
    for (auto _ : state) {
        BackupUndoCompared(16009, 0);
        if (nb_Undo != 1) {
            state.SkipWithError("no record");
            break;
        }
        execute_undo();
    }
}
BENCHMARK(BM_ComparedSnapshotAndUndo)->Unit(benchmark::kMillisecond);

// The plain reference: the object's vertex and face arrays copied out and back.
void BM_ArraysCopiedOutAndBack(benchmark::State& state)
{
    bigScene();
    const CObject3D* o = Scene.WorldObjects[0];
    for (auto _ : state) {
        std::vector<CVertex> v(o->Vertices, o->Vertices + o->nVertices);
        std::vector<CFace> f(o->Faces, o->Faces + o->nFaces);
        std::memcpy(static_cast<void*>(o->Vertices), v.data(), v.size() * sizeof(CVertex));
        std::memcpy(static_cast<void*>(o->Faces), f.data(), f.size() * sizeof(CFace));
        benchmark::DoNotOptimize(o->Vertices);
    }
}
BENCHMARK(BM_ArraysCopiedOutAndBack)->Unit(benchmark::kMillisecond);

}  // namespace
