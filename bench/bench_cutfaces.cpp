// CutByObjSelectedFaces of libcgal-demo's armadillo (52,000 faces) by a cutter of 64 tagged faces
// (a grid of 8 x 4 quads across its middle, seen from above), against CGAL's clip of the same mesh
// by the 64 equivalent closed prisms, one after the other on fresh copies (one piece per prism,
// as the cut makes them). CGAL is a benchmark-only dependency.
#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/planecut.h"

#include <benchmark/benchmark.h>

#include "cgalmesh.h"
#include "peer_cgal.h"
#include "peersoup.h"

#include <cstring>
#include <vector>

namespace {

// 8 x 4 quads of 15 over x -60 .. 60, z -30 .. 30 at y = -200, every face tagged 1.
CObject3D* cutter()
{
    const int n = 8, m = 4;
    const float s = 15.0f;
    CObject3D* o = new CObject3D;
    o->Init((n + 1) * (m + 1), 2 * n * m);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * o->nVertices);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * o->nFaces);
    auto at = [m](int i, int j) { return i * (m + 1) + j; };
    for (int i = 0; i <= n; i++)
        for (int j = 0; j <= m; j++) o->Vertices[at(i, j)].Stok.Init(-60 + i * s, -200, -30 + j * s);
    int f = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++) {
            o->Faces[f++].Init(at(i, j), at(i, j + 1), at(i + 1, j));
            o->Faces[f++].Init(at(i + 1, j), at(i, j + 1), at(i + 1, j + 1));
        }
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 1;
    o->SetFaces();
    o->CalculateNormals(-1);
    return benchmesh::placed(o);
}

// The closed prism over each face of c, 1000 along its normal both ways, wound outwards as the
// engine winds (a normal (v2 - v0) x (v1 - v0)).
std::vector<PeerSoup> prisms(const CObject3D* c)
{
    std::vector<PeerSoup> out;
    for (int j = 0; j < c->nFaces; j++) {
        const CFace& f = c->Faces[j];
        const CVector p[3] = {f.p0->Stok, f.p1->Stok, f.p2->Stok};
        CVector N = vcross(vsub(p[2], p[0]), vsub(p[1], p[0]));
        N.Normalise();
        PeerSoup s;
        for (int k = 0; k < 3; k++) {
            const CVector t = vadd(p[k], vscale(N, 1000.0f)), b = vsub(p[k], vscale(N, 1000.0f));
            s.xyz.insert(s.xyz.end(), {t.x, t.y, t.z});
            s.xyz.insert(s.xyz.end(), {b.x, b.y, b.z});
        }
        // Vertex 2k on top, 2k + 1 below.
        s.tri.insert(s.tri.end(), {0, 2, 4, 1, 5, 3});
        for (int k = 0; k < 3; k++) {
            const int a = 2 * k, b = 2 * ((k + 1) % 3);
            s.tri.insert(s.tri.end(), {a, a + 1, b, b, a + 1, b + 1});
        }
        out.push_back(s);
    }
    return out;
}

PeerSoup toPeer(const CObject3D* o) { return SoupOf(o, &CVertex::Calc); }

void CutFaces(benchmark::State& state)
{
    CObject3D* a = benchmesh::cgalMesh("armadillo.off");
    CObject3D* c = cutter();
    int faces = 0;
    for (auto _ : state) {
        CObject3D* r = CutByObjSelectedFaces(a, c);
        faces = r ? r->nFaces : 0;
        if (r) ReleaseObject(r);
    }
    state.counters["faces"] = a->nFaces;
    state.counters["clippers"] = c->nFaces;
    state.counters["faces_out"] = faces;
    ReleaseObject(c);
    ReleaseObject(a);
}

void Cgal(benchmark::State& state)
{
    CObject3D* a = benchmesh::cgalMesh("armadillo.off");
    CObject3D* c = cutter();
    const PeerSoup s = toPeer(a);
    const std::vector<PeerSoup> p = prisms(c);
    ReleaseObject(c);
    ReleaseObject(a);
    CgalClipByClosedMeshes(state, s, p);
}

}  // namespace

BENCHMARK(CutFaces)->Name("CutByObjSelectedFaces/armadillo/64")->Unit(benchmark::kMillisecond);
BENCHMARK(Cgal)->Name("CgalClipPrisms/armadillo/64")->Unit(benchmark::kMillisecond);
