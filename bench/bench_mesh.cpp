// Mesh benchmarks.
#include <benchmark/benchmark.h>

#include "mesh/object3d.h"
#include "scene/stream/datacontainer.h"

#include <cstring>

namespace {

// A grid of w x h quads (2 w h triangles) in the xz plane, with a little height.
CObject3D* grid_mesh(int w, int h) {
    CObject3D* o = new CObject3D;
    o->Init((w + 1) * (h + 1), 2 * w * h);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * o->nVertices);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * o->nFaces);
    for (int j = 0; j <= h; j++)
        for (int i = 0; i <= w; i++) {
            CVertex& v = o->Vertices[j * (w + 1) + i];
            v.Stok.Init((float)i, (float)((i * 7 + j * 3) % 5) * 0.1f, (float)j);
            v.Map.Init((float)i / w, (float)j / h);
        }
    int f = 0;
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            int a = j * (w + 1) + i, b = a + 1, c = a + w + 1, d = c + 1;
            o->Faces[f++].Init(a, c, b);
            o->Faces[f++].Init(b, c, d);
        }
    o->SetFaces();
    std::strcpy(o->Name, "grid");
    return o;
}

CObject3D* million() {
    static CObject3D* o = grid_mesh(1000, 500);  // 1,000,000 faces, 501,501 vertices
    return o;
}

// Store, then read back into a fresh object (the read recomputes the normals).
void BM_RecordRoundTrip1MFaces(benchmark::State& state) {
    CObject3D* o = million();
    for (auto _ : state) {
        CDataContainer c;
        o->store(&c);
        CDataReader r;
        r.get(c.getData(), c.getLength());
        CObject3D* back = new CObject3D;
        bool ok = back->read(&r);
        benchmark::DoNotOptimize(ok);
        back->Free();
        delete back;
    }
    state.SetItemsProcessed(state.iterations() * o->nFaces);
}
BENCHMARK(BM_RecordRoundTrip1MFaces)->Unit(benchmark::kMillisecond);

void BM_RecordStore1MFaces(benchmark::State& state) {
    CObject3D* o = million();
    for (auto _ : state) {
        CDataContainer c;
        o->store(&c);
        benchmark::DoNotOptimize(c.getData());
    }
}
BENCHMARK(BM_RecordStore1MFaces)->Unit(benchmark::kMillisecond);

// Reading alone, normals kept as stored (Status 88).
void BM_RecordRead1MFacesNoNormals(benchmark::State& state) {
    CObject3D* o = million();
    int status = o->Status;
    o->Status = 88;
    CDataContainer c;
    o->store(&c);
    o->Status = status;
    for (auto _ : state) {
        CDataReader r;
        r.get(c.getData(), c.getLength());
        CObject3D* back = new CObject3D;
        bool ok = back->read(&r);
        benchmark::DoNotOptimize(ok);
        back->Free();
        delete back;
    }
}
BENCHMARK(BM_RecordRead1MFacesNoNormals)->Unit(benchmark::kMillisecond);

// Normals, neighbour tables and welding of the same million faces.
void BM_CalculateNormals1MFaces(benchmark::State& state) {
    CObject3D* o = million();
    for (auto _ : state) o->CalculateNormals(-1);
    state.SetItemsProcessed(state.iterations() * o->nFaces);
}
BENCHMARK(BM_CalculateNormals1MFaces)->Unit(benchmark::kMillisecond);

// All faces one smoothing group across coincident vertices (grid path beyond 32,767 faces).
void BM_CalculateNormals2a1MFaces(benchmark::State& state) {
    CObject3D* o = million();
    for (auto _ : state) o->CalculateNormals2a(-1);
    state.SetItemsProcessed(state.iterations() * o->nFaces);
}
BENCHMARK(BM_CalculateNormals2a1MFaces)->Unit(benchmark::kMillisecond);

void BM_SetF0121MFaces(benchmark::State& state) {
    CObject3D* o = million();
    for (auto _ : state) o->SetF012();
    state.SetItemsProcessed(state.iterations() * o->nFaces);
}
BENCHMARK(BM_SetF0121MFaces)->Unit(benchmark::kMillisecond);

// Every face with its own three vertices (3,000,000), welded back to the grid's 501,501.
CObject3D* million_soup() {
    static CObject3D* o = million()->Triangles();
    return o;
}

void BM_ConvertLinear1MFaceSoup(benchmark::State& state) {
    CObject3D* o = million_soup();
    for (auto _ : state) {
        CObject3D* r = o->ConvertLinear(1.0f);
        benchmark::DoNotOptimize(r->nVertices);
        r->Free();
        delete r;
    }
    state.SetItemsProcessed(state.iterations() * o->nFaces);
}
BENCHMARK(BM_ConvertLinear1MFaceSoup)->Unit(benchmark::kMillisecond);

// The lighting code's weld (mapping groups, positions within SMALLF^1.5) of a soup of 100,000
// faces, the plain position weld of the same soup its peer.
CObject3D* hundred_thousand_soup() {
    static CObject3D* o = grid_mesh(250, 200)->Triangles();
    return o;
}

void BM_ConvertLinearMap2FaceSoup(benchmark::State& state) {
    CObject3D* o = hundred_thousand_soup();
    for (auto _ : state) {
        CObject3D* r = state.range(0) ? o->ConvertLinearMap2(SMALLF * SMALLF) : o->ConvertLinear(1.0f);
        benchmark::DoNotOptimize(r->nVertices);
        r->Free();
        delete r;
    }
    state.SetItemsProcessed(state.iterations() * o->nFaces);
}
BENCHMARK(BM_ConvertLinearMap2FaceSoup)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Regroupe21MFaceSoup(benchmark::State& state) {
    CObject3D* o = million_soup();
    for (auto _ : state) {
        CObject3D* r = o->Regroupe2();
        benchmark::DoNotOptimize(r->nVertices);
        r->Free();
        delete r;
    }
    state.SetItemsProcessed(state.iterations() * o->nFaces);
}
BENCHMARK(BM_Regroupe21MFaceSoup)->Unit(benchmark::kMillisecond);

}  // namespace
