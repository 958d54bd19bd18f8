// Automatic skeletons of meshes of about 50,000 faces: a capsule from its bottom (general build,
// depth limits 4 and 32) and a spiked ball from its body (spike build).
#include <benchmark/benchmark.h>

#include "animation/autoskel.h"
#include "animation/bones/tests/meshes.h"
#include "scene/zor.h"

#include <cmath>

namespace {

// Rings run from the bottom pole up: a cap below y = 0, the tube from 0 to h, then a cap above h.
// Both pole rings shrink to radius about 0, so their n points coincide.
CObject3D* capsule(float r, float h, int n, int rows)
{
    const int cap = 8, total = rows + 2 * cap;
    return MakeRingMesh(total, n, [=](int row, int i) {
        float a = 6.2831853f * (float)i / (float)n, y, rr;
        if (row < cap) {
            // t never reaches 0 in either cap, so no cap ring repeats an end ring of the tube:
            // with cap = 8, row 7 gives t = pi/16 and row 8 is already the tube at y = 0.
            float t = 1.5707963f * (float)(cap - row) / (float)cap;
            y = -r * std::sin(t);
            rr = r * std::cos(t);
        } else if (row >= cap + rows) {
            float t = 1.5707963f * (float)(row - cap - rows + 1) / (float)cap;
            y = h + r * std::sin(t);
            rr = r * std::cos(t);
        } else {
            y = h * (float)(row - cap) / (float)(rows - 1);
            rr = r;
        }
        return vmake(rr * std::cos(a), y, rr * std::sin(a));
    });
}

CObject3D* spikedBall()
{
    CObject3D* o = new CObject3D;
    o->Sphere(1, 158);
    const CVector dirs[4] = {vmake(1, 0, 0), vmake(0, -1, 0), vmake(0, 0.6f, 0.8f), vmake(-0.6f, 0, -0.8f)};
    for (int i = 0; i < o->nVertices; i++) {
        CVector u = o->Vertices[i].Stok;
        u.Normalise();
        float grow = 0;
        // Clamping at 0 matters because the even power would otherwise raise a second spike
        // opposite each direction. The power keeps spikes narrow: 15 degrees off the axis,
        // 0.966^40 is about 0.25, so the radius falls from 3.5 to about 1.6.
        for (const CVector& d : dirs) grow = std::fmax(grow, std::pow(std::fmax(0.0f, vdot(u, d)), 40.0f));
        o->Vertices[i].Stok = vscale(u, 1 + 2.5f * grow);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

void selectWhere(CObject3D* o, bool (*pick)(CVector))
{
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        // Writes 0 as well as 1, so a previous selection doesn't survive.
        o->Faces[i].tag2 = pick(vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 1.0f / 3.0f)) ? 1 : 0;
    }
}

void run(benchmark::State& state, CObject3D* (*make)(), bool (*pick)(CVector), bool spike)
{
    ZOR& z = Scene;
    z.NbWorldObjects = 1;
    z.WorldObjects[0] = make();
    int mode = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        // Selected again before each build, outside the timing.
        selectWhere(z.WorldObjects[0], pick);
        state.ResumeTiming();
        if (spike) NodalForSpike(0, &z, mode);
        else NodalFromSelectedFaces(0, &z, mode);
    }
    // Counters are read before Clean empties the scene.
    state.counters["faces"] = z.WorldObjects[0]->nFaces;
    state.counters["nodes"] = z.NbNodes[0];
    z.Clean();
}

void BM_AutoSkeletonCapsule(benchmark::State& state)
{
    // Selects only bottom cap faces, since the tube starts at y = 0.
    run(state, [] { return capsule(1, 10, 100, 235); }, [](CVector c) { return c.y < -0.6f; }, false);
}
BENCHMARK(BM_AutoSkeletonCapsule)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AutoSkeletonSpikes(benchmark::State& state)
{
    run(state, spikedBall, [](CVector) { return true; }, true);
}
BENCHMARK(BM_AutoSkeletonSpikes)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
