// Whole-mesh booleans against CGAL's corefinement on the same meshes: sphere pairs of about
// 2,000, 20,000 and 200,000 faces (the second sphere moved 0.8 along x) and a sphere against a
// box whose faces are a 10,000-face grid. Each case reports the time of ours and of CGAL's, and
// the process's peak resident size after it (KB). CGAL is a benchmark-only dependency.
#include "collision/bspvolumic.h"
#include "mesh/object3d.h"

#include <benchmark/benchmark.h>

#include "peer_cgal.h"

#include <sys/resource.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace {

double signedVolume(const CObject3D* o)
{
    double v = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector &a = o->Vertices[f.v0].Stok, &b = o->Vertices[f.v1].Stok, &c = o->Vertices[f.v2].Stok;
        v -= ((double)a.x * ((double)b.y * c.z - (double)b.z * c.y) + (double)a.y * ((double)b.z * c.x - (double)b.x * c.z) +
              (double)a.z * ((double)b.x * c.y - (double)b.y * c.x)) / 6.0;
    }
    return v;
}

void place(CObject3D* o, float dx)
{
    if (signedVolume(o) < 0) o->InverseOrientation(1);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.x += dx;
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->CalculateNormals(-1);
    o->Calculate();
}

CObject3D* sphere(int n, float dx)
{
    CObject3D* o = new CObject3D;
    o->Sphere(1.0f, n);
    place(o, dx);
    return o;
}

// A box [-0.9, 0.9]^3 whose six faces are grids of k x k quads (12 k^2 faces).
CObject3D* gridBox(int k)
{
    std::vector<CVector> pts;
    std::map<std::tuple<int, int, int>, int> index;
    std::vector<std::array<int, 3>> tris;
    auto vertex = [&](int i, int j, int l) {
        auto key = std::make_tuple(i, j, l);
        auto it = index.find(key);
        if (it != index.end()) return it->second;
        CVector p;
        p.Init(-0.9f + 1.8f * i / k, -0.9f + 1.8f * j / k, -0.9f + 1.8f * l / k);
        pts.push_back(p);
        index[key] = (int)pts.size() - 1;
        return (int)pts.size() - 1;
    };
    for (int axis = 0; axis < 3; axis++)
        for (int side = 0; side < 2; side++)
            for (int a = 0; a < k; a++)
                for (int b = 0; b < k; b++) {
                    int q[4];
                    const int corners[4][2] = {{a, b}, {a + 1, b}, {a + 1, b + 1}, {a, b + 1}};
                    for (int c = 0; c < 4; c++) {
                        int ijk[3];
                        ijk[axis] = side * k;
                        ijk[(axis + 1) % 3] = corners[c][0];
                        ijk[(axis + 2) % 3] = corners[c][1];
                        q[c] = vertex(ijk[0], ijk[1], ijk[2]);
                    }
                    if (side) std::swap(q[1], q[3]);
                    tris.push_back({q[0], q[1], q[2]});
                    tris.push_back({q[0], q[2], q[3]});
                }
    CObject3D* o = new CObject3D;
    o->Init((int)pts.size(), (int)tris.size());
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * pts.size());
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * tris.size());
    for (size_t i = 0; i < pts.size(); i++) o->Vertices[i].Stok = pts[i];
    for (size_t j = 0; j < tris.size(); j++) o->Faces[j].Init(tris[j][0], tris[j][1], tris[j][2]);
    o->SetFaces();
    place(o, 0.0f);
    return o;
}

// The same mesh as plain arrays for CGAL's side.
PeerSoup toPeer(const CObject3D* o)
{
    PeerSoup s;
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        s.xyz.insert(s.xyz.end(), {p.x, p.y, p.z});
    }
    for (int j = 0; j < o->nFaces; j++) s.tri.insert(s.tri.end(), {o->Faces[j].v0, o->Faces[j].v1, o->Faces[j].v2});
    return s;
}

long peakKb()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

struct Case {
    CObject3D* a;
    CObject3D* b;
};

// Sphere sizes by face count: Sphere(1, n) has about 2 n^2 faces.
Case makeCase(int which)
{
    switch (which) {
    case 0: return {sphere(32, 0), sphere(32, 0.8f)};
    case 1: return {sphere(100, 0), sphere(100, 0.8f)};
    case 2: return {sphere(316, 0), sphere(316, 0.8f)};
    default: return {sphere(100, 0.8f), gridBox(29)};
    }
}

const char* kOps[3] = {"union", "subtract", "intersect"};
const int kKinds[3] = {MESH_UNION, MESH_SUBTRACT, MESH_INTERSECT};

void Ours(benchmark::State& state)
{
    Case c = makeCase((int)state.range(0));
    int op = (int)state.range(1);
    double volume = 0;
    for (auto _ : state) {
        CObject3D* r = MeshBoolean(c.a, c.b, kKinds[op]);
        volume = r ? signedVolume(r) : 0;
        if (r) {
            r->Free();
            delete r;
        }
    }
    state.SetLabel(kOps[op]);
    state.counters["faces"] = c.a->nFaces + c.b->nFaces;
    state.counters["volume"] = volume;
    state.counters["peak_kb"] = (double)peakKb();
    for (CObject3D* o : {c.a, c.b}) {
        o->Free();
        delete o;
    }
}

void Cgal(benchmark::State& state)
{
    Case c = makeCase((int)state.range(0));
    const int op = (int)state.range(1);
    CgalBoolean(state, toPeer(c.a), toPeer(c.b), op);
    state.SetLabel(kOps[op]);
    for (CObject3D* o : {c.a, c.b}) {
        o->Free();
        delete o;
    }
}

void cases(benchmark::internal::Benchmark* b)
{
    for (int which : {0, 1, 2, 3})
        for (int op : {0, 1, 2}) b->Args({which, op});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(Ours)->Apply(cases);
BENCHMARK(Cgal)->Apply(cases);
