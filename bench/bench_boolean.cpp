// Whole-mesh booleans against CGAL's corefinement on the same meshes: sphere pairs of about
// 2,000, 20,000 and 200,000 faces (the second sphere moved 0.8 along x), a sphere against a
// box whose faces are a 10,000-face grid, and pairs of libcgal-demo's meshes (scans against a
// moved copy of themselves, CAD parts against each other, primitives cutting dense scans). Each
// case reports the time of ours and of CGAL's, the faces of the result, its volume, and the
// process's peak resident size after it (KB); ours also its open edges (0 when closed). CGAL is a
// benchmark-only dependency.
#include "collision/bspvolumic.h"
#include "mesh/object3d.h"

#include <benchmark/benchmark.h>

#include "cgalmesh.h"
#include "peer_cgal.h"
#include "peersoup.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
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

// Turned outwards and moved by (dx, dy, dz), at the origin of the world.
void place(CObject3D* o, float dx, float dy = 0, float dz = 0)
{
    if (signedVolume(o) < 0) o->InverseOrientation(1);
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].Stok.x += dx;
        o->Vertices[i].Stok.y += dy;
        o->Vertices[i].Stok.z += dz;
    }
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
PeerSoup toPeer(const CObject3D* o) { return SoupOf(o); }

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

// An archive mesh moved by (dx, dy, dz), or by its box's size over (dx, dy, dz) when relative.
CObject3D* archive(const char* name, float dx = 0, float dy = 0, float dz = 0, bool relative = false)
{
    CObject3D* o = benchmesh::cgalMesh(name);
    if (relative) {
        float mn[3] = {1e30f, 1e30f, 1e30f}, mx[3] = {-1e30f, -1e30f, -1e30f};
        for (int i = 0; i < o->nVertices; i++) {
            const float p[3] = {o->Vertices[i].Stok.x, o->Vertices[i].Stok.y, o->Vertices[i].Stok.z};
            for (int k = 0; k < 3; k++) {
                mn[k] = std::min(mn[k], p[k]);
                mx[k] = std::max(mx[k], p[k]);
            }
        }
        dx = (mx[0] - mn[0]) / dx;
        dy = (mx[1] - mn[1]) / dy;
        dz = (mx[2] - mn[2]) / dz;
    }
    place(o, dx, dy, dz);
    return o;
}

CObject3D* box(float half, float dx, float dy, float dz)
{
    CObject3D* o = new CObject3D;
    o->Cube(2 * half, 2 * half, 2 * half);
    place(o, dx, dy, dz);
    return o;
}

CObject3D* ball(float r, int n, float dx, float dy, float dz)
{
    CObject3D* o = new CObject3D;
    o->Sphere(r, n);
    place(o, dx, dy, dz);
    return o;
}

// Sphere sizes by face count: Sphere(1, n) has about 2 n^2 faces. From 4 on, archive pairs.
Case makeCase(int which)
{
    switch (which) {
    case 0: return {sphere(32, 0), sphere(32, 0.8f)};
    case 1: return {sphere(100, 0), sphere(100, 0.8f)};
    case 2: return {sphere(316, 0), sphere(316, 0.8f)};
    case 3: return {sphere(100, 0.8f), gridBox(29)};
    // A scan and a copy moved by a fraction of its size (5,558 faces each).
    case 4: return {archive("elephant.off"), archive("elephant.off", 7, 11, 9, true)};
    // CAD part and a knot (12,946 and 6,400 faces).
    case 5: return {archive("fandisk.off"), archive("knot1.off", 0.1f, 0.05f, 0.1f)};
    // A 12-face box through a dense scan (88,928 faces).
    case 6: return {box(0.2f, 0, 0, 0), archive("refined_elephant.off")};
    // A scan (75,408 faces) and a 3,200-face sphere across its side.
    case 7: return {archive("bunny00.off"), ball(0.3f, 40, 0.3f, 0.25f, 0.15f)};
    // Two CAD parts (3,714 and 7,598 faces).
    case 8: return {archive("couplingdown.off"), archive("anchor_dense.off", 0.05f, 0.1f, 0.02f)};
    // A large scan and a moved copy (52,000 faces each).
    case 9: return {archive("armadillo.off"), archive("armadillo.off", 10, 5, 3)};
    // A 12-face box cutting a corner off a scan (27,648 faces).
    default: return {archive("bear.off"), box(0.3f, 0.5f, 0.6f, 0.2f)};
    }
}

const char* kCaseNames[] = {"spheres_2k",   "spheres_20k",    "spheres_200k", "sphere_gridbox",
                            "elephant_moved", "fandisk_knot1", "box_refined_elephant", "bunny00_sphere",
                            "couplingdown_anchor_dense", "armadillo_moved", "bear_box"};

const char* kOps[3] = {"union", "subtract", "intersect"};
const int kKinds[3] = {MESH_UNION, MESH_SUBTRACT, MESH_INTERSECT};

void Ours(benchmark::State& state)
{
    Case c = makeCase((int)state.range(0));
    int op = (int)state.range(1);
    double volume = 0;
    int faces = 0, open = 0;
    for (auto _ : state) {
        CObject3D* r = MeshBoolean(c.a, c.b, kKinds[op]);
        state.PauseTiming();
        volume = r ? signedVolume(r) : 0;
        faces = r ? r->nFaces : 0;
        if (r) {
            int closed = 0;
            r->CountEdgesD(&open, &closed);
            r->Free();
            delete r;
        }
        state.ResumeTiming();
    }
    state.SetLabel(std::string(kCaseNames[state.range(0)]) + " " + kOps[op]);
    state.counters["faces"] = c.a->nFaces + c.b->nFaces;
    state.counters["faces_out"] = faces;
    state.counters["open_edges"] = open;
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
    state.SetLabel(std::string(kCaseNames[state.range(0)]) + " " + kOps[op]);
    for (CObject3D* o : {c.a, c.b}) {
        o->Free();
        delete o;
    }
}

void cases(benchmark::internal::Benchmark* b)
{
    for (int which = 0; which <= 10; which++)
        for (int op : {0, 1, 2}) b->Args({which, op});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(Ours)->Apply(cases);
BENCHMARK(Cgal)->Apply(cases);
