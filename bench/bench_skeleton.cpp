// Skeletons and keyframes: sizing the edited scene's keyframe record to 100 frames (time and the
// memory it allocates), the matrix palette and the key interpolation of a 100-node tree, and
// Store/Read of a 1,536-node tree.
#include "animation/bones/treefile.h"
#include "animation/keyframes.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <random>
#include <vector>

namespace {

// Heap bytes in use: uordblks counts blocks inside malloc's arenas, and hblkhd adds the large
// blocks served by mmap, which the first figure leaves out.
double AllocatedBytes() {
    struct mallinfo2 m = mallinfo2();
    return (double)m.uordblks + (double)m.hblkhd;
}

// A random tree of n nodes (root id 0, each node under an earlier one, at most 128 children) with
// a pose and keys 0 and 1 set.
CTree* RandomTree(int n, unsigned seed) {
    // A fixed seed gives the same tree on each run, so timings stay comparable.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-5, 5);
    CTree* t = new CTree;
    t->MakeEmpty();
    std::vector<CNode*> nodes;
    for (int i = 0; i < n; i++) {
        CNode* parent = i ? nodes[rng() % i] : nullptr;
        // The previous node is the fallback because it was just made and has no child yet, so it
        // has room.
        if (parent && parent->NbSons >= NODE_SONS) parent = nodes[i - 1];
        CNode* node = new CNode(parent, i);
        if (parent) parent->Add(node);
        nodes.push_back(node);
        node->SetPivot(u(rng), u(rng), u(rng));
        node->SetEuler(u(rng), u(rng), u(rng));
        // Only the Euler keys differ between 0 and 1; translation, scale and quaternion are equal
        // in both.
        for (int k = 0; k < 2; k++) {
            node->KeyEuler[k].Init(u(rng), u(rng), u(rng));
            node->KeyTranslation[k].Init(0, 0, 0);
            node->KeyScale[k].Init(1, 1, 1);
            node->KeyQuaternion[k].Init(0, 0, 0, 1);
        }
    }
    t->Root = nodes[0];
    t->Palette = new CMatrix[n];
    t->Reference = new CMatrix[n];
    for (int i = 0; i < n; i++) {
        t->Palette[i].Id();
        t->Reference[i].Id();
    }
    return t;
}

// The two matrix arrays are deleted here, apart from Free, so their pointers must be valid or
// null.
void FreeTree(CTree* t) {
    t->Free();
    delete[] t->Palette;
    delete[] t->Reference;
    delete t;
}

void BM_AnimSetNbFrames100(benchmark::State& state) {
    ANIM_KillReset();
    double allocated = 0;
    for (auto _ : state) {
        double before = AllocatedBytes();
        ANIM_SetNbFrames(100);
        // Overwritten each pass, so the counter shows the last pass and not a sum.
        allocated = AllocatedBytes() - before;
        state.PauseTiming();
        ANIM_Kill();
        state.ResumeTiming();
    }
    state.counters["allocated_MB"] = allocated / 1e6;
}
BENCHMARK(BM_AnimSetNbFrames100)->Unit(benchmark::kMillisecond);

void BM_Palette100(benchmark::State& state) {
    CTree* t = RandomTree(100, 1);
    for (auto _ : state) {
        t->MatrixPalette();
        benchmark::DoNotOptimize(t->Palette[99].m[0][0]);
    }
    FreeTree(t);
}
BENCHMARK(BM_Palette100)->Unit(benchmark::kMicrosecond);

void BM_InterpolateKeys100(benchmark::State& state) {
    CTree* t = RandomTree(100, 2);
    float s = 0;
    for (auto _ : state) {
        t->InterpolateKeys(0, 1, s);
        // s climbs by 0.01 a pass and returns to 0 after the first value that reaches 1, so
        // successive passes interpolate at different points.
        s = s < 1 ? s + 0.01f : 0;
        benchmark::DoNotOptimize(t->Root->Euler);
    }
    FreeTree(t);
}
BENCHMARK(BM_InterpolateKeys100)->Unit(benchmark::kMicrosecond);

void BM_StoreRead1536(benchmark::State& state) {
    CTree* t = RandomTree(1536, 3);
    std::vector<char> bytes((size_t)TreeStoredSize(1536));
    CTree* back = new CTree;
    back->MakeEmpty();
    int size = 0;
    for (auto _ : state) {
        size = t->Store(bytes.data());
        // A zero return counts as refusal only if no root was built either.
        if (!back->Read(bytes.data(), size) && !back->Root) state.SkipWithError("Read refused the tree");
        state.PauseTiming();
        back->Free();
        delete[] back->Palette;
        delete[] back->Reference;
        // Nulled so that FreeTree(back) after the loop does not delete the arrays a second time;
        // delete[] on null does nothing.
        back->Palette = back->Reference = nullptr;
        state.ResumeTiming();
    }
    state.counters["bytes_MB"] = size / 1e6;
    FreeTree(back);
    FreeTree(t);
}
BENCHMARK(BM_StoreRead1536)->Unit(benchmark::kMillisecond);

}  // namespace
