#include "cmake/test_paths.h"
#include "modelling/welding.h"

#include "modelling/cleanup.h"
#include "modelling/tests/modelfixtures.h"
#include "modelling/tests/weldrules.h"
#include "../../mesh/tests/cgalmeshes.h"

#include "core/maths.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using mfix::release;

// The weld's test switches (its worker count, the eight-face writer) as a test found them, put
// back when it ends.
struct WeldSettingsKept {
    int workers = WELD_WORKERS;
    bool wide = WELD_WIDE_WRITER;
    ~WeldSettingsKept()
    {
        WELD_WORKERS = workers;
        WELD_WIDE_WRITER = wide;
    }
};

// Two triangles of a unit square, each with its own three vertices: the diagonal (0,0)-(1,1)
// is duplicated; uv of the second triangle's diagonal corners moves by du.
CObject3D* twoTriangles(float du)
{
    CObject3D* o = new CObject3D;
    o->Init(6, 2);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 6);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2);
    const float p[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}};
    for (int i = 0; i < 6; i++) {
        o->Vertices[i].Stok.Init(p[i][0], p[i][1], p[i][2]);
        o->Vertices[i].Map.Init(p[i][0], p[i][2]);
    }
    o->Vertices[3].Map.x += du;
    o->Vertices[5].Map.x += du;
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(3, 4, 5);
    o->SetFaces();
    o->CalculateNormals(-1);
    return mfix::placed(o);
}

// A random face soup for the weld comparisons, the same for the same seed: clusters of
// near-coincident points, copies of earlier vertices moved by exactly the tolerance or one float
// step either side of it, NaN and infinite positions, NaN and infinite mappings, flat rounds,
// selected faces in some rounds and morph keys (one of them null) in others. Small rounds stay
// below the 256 vertices at which the weld starts sorting. Its records before SetFaces.
CObject3D* drawSoup(unsigned seed, float tol)
{
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    std::uniform_real_distribution<float> unit01(0.0f, 1.0f);
    const int nf = seed % 4 == 0 ? 20 + pick(60) : 100 + pick(700);
    const int nv = nf * 3;
    CObject3D* o = new CObject3D;
    o->Init(nv, nf);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)nf);
    const int cells = 5 + pick(60);
    const float spacing = 0.05f;
    const float t = std::fabs(tol) > 0 && std::isfinite(tol) ? std::fabs(tol) : 0.01f;
    const bool flat = seed % 3 == 0;
    for (int i = 0; i < nv; i++) {
        CVertex& v = o->Vertices[i];
        const int kind = pick(10);
        if (i > 0 && kind < 4) {
            // A copy of an earlier vertex, moved by a multiple of the tolerance along one axis.
            v = o->Vertices[pick(i)];
            float d = t;
            switch (pick(5)) {
            case 0: d = t; break;
            case 1: d = std::nextafter(t, 0.0f); break;
            case 2: d = std::nextafter(t, 1e9f); break;
            case 3: d = 0; break;
            default: d = t * unit01(rng) * 2; break;
            }
            float* c = pick(3) == 0 ? &v.Stok.x : (pick(2) ? &v.Stok.y : &v.Stok.z);
            if (!(flat && c == &v.Stok.z)) *c += pick(2) ? d : -d;
            if (pick(4) == 0) v.Map.x += pick(2) ? 0.05f : 0.0005f;
            if (pick(5) == 0) v.Map.y += pick(2) ? 0.05f : 0.0005f;
        } else {
            v.Stok.Init(pick(cells) * spacing + (unit01(rng) - 0.5f) * 4 * t,
                        pick(cells) * spacing + (unit01(rng) - 0.5f) * 4 * t,
                        flat ? 0.0f : pick(cells) * spacing + (unit01(rng) - 0.5f) * 4 * t);
            v.Map.Init(pick(8) * 0.01f, pick(3) * 0.01f);
        }
        if (pick(200) == 0) v.Stok.y = std::numeric_limits<float>::quiet_NaN();
        if (pick(300) == 0) v.Stok.x = std::numeric_limits<float>::infinity();
        if (pick(100) == 0) v.Map.x = std::numeric_limits<float>::quiet_NaN();
        if (pick(150) == 0) v.Map.y = -std::numeric_limits<float>::infinity();
        v.Diffuse.Init(unit01(rng), 0, 0, 1);
        v.tag = pick(5);
        v.coef = unit01(rng);
    }
    const bool selection = seed % 5 == 1;
    for (int j = 0; j < nf; j++) {
        CFace& f = o->Faces[j];
        if (pick(3) == 0) f.Init(pick(nv), pick(nv), pick(nv));  // shared and repeated corners
        else f.Init(3 * j, 3 * j + 1, 3 * j + 2);
        f.nL = pick(4);
        f.tag = pick(3);
        f.coef = unit01(rng);
        f.nT = (short)pick(3);
        f.tag2 = selection && pick(3) == 0 ? 1 : 0;
    }
    return o;
}

// The soup of drawSoup, its records drawn once a program and copied: each comparison asks for the
// same soup several times, and the draws were a third of the welding tests' time unoptimised.
CObject3D* weldSoup(unsigned seed, float tol)
{
    // The records' bytes, padding included.
    struct Records {
        int nv, nf;
        std::vector<unsigned char> vertices, faces;
    };
    static std::map<std::pair<unsigned, uint32_t>, Records> drawn;
    uint32_t bits;
    std::memcpy(&bits, &tol, sizeof bits);
    auto it = drawn.find({seed, bits});
    if (it == drawn.end()) {
        CObject3D* d = drawSoup(seed, tol);
        Records r{d->nVertices, d->nFaces, std::vector<unsigned char>(sizeof(CVertex) * (size_t)d->nVertices),
                  std::vector<unsigned char>(sizeof(CFace) * (size_t)d->nFaces)};
        std::memcpy(r.vertices.data(), static_cast<const void*>(d->Vertices), r.vertices.size());
        std::memcpy(r.faces.data(), static_cast<const void*>(d->Faces), r.faces.size());
        mfix::release(d);
        it = drawn.emplace(std::make_pair(seed, bits), std::move(r)).first;
    }
    const int nv = it->second.nv, nf = it->second.nf;
    CObject3D* o = new CObject3D;
    o->Init(nv, nf);
    std::memcpy(static_cast<void*>(o->Vertices), it->second.vertices.data(), it->second.vertices.size());
    std::memcpy(static_cast<void*>(o->Faces), it->second.faces.data(), it->second.faces.size());
    if (seed % 7 == 2) {
        o->nKeys = 2;
        o->Keys[0] = new float[(size_t)nv * 6];
        for (int i = 0; i < nv * 6; i++) o->Keys[0][i] = (float)i;
        o->Keys[1] = nullptr;
    }
    o->SetFaces();
    return o;
}

// Same vertices (every field the weld carries), same faces, same keys, bit for bit.
void expectSameWeld(CObject3D* a, CObject3D* b, const std::string& what, bool scratch = true)
{
    ASSERT_EQ(a == nullptr, b == nullptr) << what;
    if (!a) return;
    ASSERT_EQ(a->nVertices, b->nVertices) << what;
    ASSERT_EQ(a->nFaces, b->nFaces) << what;
    auto same = [](const void* x, const void* y, size_t n) { return std::memcmp(x, y, n) == 0; };
    for (int i = 0; i < a->nVertices; i++) {
        const CVertex &p = a->Vertices[i], &q = b->Vertices[i];
        ASSERT_TRUE(same(&p.Stok, &q.Stok, sizeof p.Stok) && same(&p.Map, &q.Map, sizeof p.Map) &&
                    same(&p.Norm, &q.Norm, sizeof p.Norm) && same(&p.Diffuse, &q.Diffuse, sizeof p.Diffuse) &&
                    (!scratch || (p.tag == q.tag && same(&p.coef, &q.coef, sizeof p.coef))))
            << what << " vertex " << i << " " << p.Stok.x << "," << p.Stok.y << "," << p.Stok.z << " vs " << q.Stok.x << "," << q.Stok.y << "," << q.Stok.z << " tag " << p.tag << " " << q.tag << " coef " << p.coef << " " << q.coef << " map " << p.Map.x << " " << q.Map.x << " n " << p.Norm.x << " " << q.Norm.x;
    }
    for (int j = 0; j < a->nFaces; j++) {
        const CFace &f = a->Faces[j], &g = b->Faces[j];
        ASSERT_TRUE(f.v0 == g.v0 && f.v1 == g.v1 && f.v2 == g.v2 && f.nL == g.nL && f.tag == g.tag && f.nT == g.nT &&
                    f.tag2 == g.tag2 && (!scratch || same(&f.coef, &g.coef, sizeof f.coef)) && same(&f.Norm, &g.Norm, sizeof f.Norm))
            << what << " face " << j;
    }
    ASSERT_EQ(a->nKeys, b->nKeys) << what;
    for (int k = 0; k < a->nKeys; k++)
        ASSERT_TRUE(same(a->Keys[k], b->Keys[k], sizeof(float) * 6 * (size_t)a->nVertices)) << what << " key " << k;
}


// Every face field the weld carries that drawSoup leaves zero drawn (the corner mappings, the
// second texture and lightmap numbers, both flag bytes), and those the weld leaves zero (the world
// normal, the centre, the neighbours and the scratch marks) not zero, from a draw of its own.
void drawFaceFields(CObject3D* o, unsigned seed)
{
    std::mt19937 rng(seed * 7919u + 1);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        f.mp0.Init(pick(100) * 0.01f, pick(7) * 0.5f);
        f.mp1.Init(pick(100) * 0.01f, pick(7) * 0.5f);
        f.mp2.Init(pick(100) * 0.01f, pick(7) * 0.5f);
        f.nT2 = (short)pick(5);
        f.nLV = pick(1000) - 500;
        f.flag = (unsigned char)pick(256);
        f.Flag = (unsigned char)pick(256);
        f.NormCalc.Init(1, 2, 3);
        f.Center.Init(4, 5, 6);
        f.f01 = f.f12 = f.f20 = 7;
        f.cell = 9;
        f.visited = 11;
        f.Flag2 = 13;
        f.Tag3 = 17;
    }
}

// Every byte of two welds' records the same, the faces' vertex pointers taken as indices.
void expectSameRecords(const CObject3D* a, const CObject3D* b, const std::string& what)
{
    ASSERT_EQ(a == nullptr, b == nullptr) << what;
    if (!a) return;
    ASSERT_EQ(a->nVertices, b->nVertices) << what;
    ASSERT_EQ(a->nFaces, b->nFaces) << what;
    for (int i = 0; i < a->nVertices; i++)
        ASSERT_EQ(std::memcmp(&a->Vertices[i], &b->Vertices[i], sizeof(CVertex)), 0) << what << " vertex " << i;
    auto bytes = [](const CObject3D* o, int j) {
        std::array<unsigned char, sizeof(CFace)> c;
        std::memcpy(c.data(), static_cast<const void*>(&o->Faces[j]), sizeof(CFace));
        for (int k = 0; k < 3; k++) {
            const long long at = o->Faces[j].vp[k] - o->Vertices;
            std::memcpy(c.data() + offsetof(CFace, vp) + k * sizeof(CVertex*), &at, sizeof at);
        }
        return c;
    };
    for (int j = 0; j < a->nFaces; j++) ASSERT_EQ(bytes(a, j), bytes(b, j)) << what << " face " << j;
}
// The face soup of the libcgal-demo mesh NAME: three vertices of its own to each face, with the
// position and a mapping in bands of x and nothing else; null when the mesh cannot be read.
CObject3D* MappedSoup(const char* name)
{
    CObject3D* e = cgalmesh::Load(name);
    if (!e) return nullptr;
    CObject3D* bare = new CObject3D;
    bare->Init(e->nFaces * 3, e->nFaces);
    std::memset(static_cast<void*>(bare->Vertices), 0, sizeof(CVertex) * (size_t)bare->nVertices);
    std::memset(static_cast<void*>(bare->Faces), 0, sizeof(CFace) * (size_t)bare->nFaces);
    for (int j = 0; j < e->nFaces; j++) {
        const CFace& f = e->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            CVertex& d = bare->Vertices[3 * j + k];
            d.Stok = e->Vertices[v[k]].Stok;
            d.Map.Init(std::floor(d.Stok.x * 4) * 0.25f, 0.5f);
        }
        bare->Faces[j].Init(3 * j, 3 * j + 1, 3 * j + 2);
    }
    cgalmesh::Release(e);
    return bare;
}

}  // namespace

TEST(Welding, SharedEdgeByMapping)
{
    struct Case {
        float du, b;
        int vertices;
    } cases[] = {
        {0.0f, 0.001f, 4},     // identical position and mapping
        {0.5f, 0.001f, 6},     // mapping differs: apart at SMALLF2
        {0.5f, 100.0f, 4},     // a large mapping tolerance welds
        {0.5f, -1.0f, 4},      // negative: any mapping closer than 1000
        {2000.0f, -1.0f, 6},   // ... but not farther
    };
    for (const Case& c : cases) {
        CObject3D* o = twoTriangles(c.du);
        CObject3D* r = ConvertLinear(o, SMALLF, c.b);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->nVertices, c.vertices) << c.du << " " << c.b;
        EXPECT_EQ(r->nFaces, 2);
        mfix::valid(r);
        release(r);
        release(o);
    }
}

// Copies bit for bit of a vertex whose mapping is infinite stay apart: their mapping distances are
// not numbers, not 0. The square's other shared corners merge beside them.
TEST(Welding, InfiniteMappingsStayApart)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        bool first, second;  // the copies of (0,0,0) given the mapping (inf, 0), those of (1,0,1) (1, -inf)
        int vertices;
    } cases[] = {{true, false, 5}, {false, true, 5}, {true, true, 6}};
    for (const Case& c : cases) {
        CObject3D* o = twoTriangles(0);
        for (int i : {0, 5})
            if (c.first) o->Vertices[i].Map.x = inf;
        for (int i : {2, 3})
            if (c.second) o->Vertices[i].Map.y = -inf;
        CObject3D* r = ConvertLinear(o, SMALLF, 0.001f);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->nVertices, c.vertices) << c.first << " " << c.second;
        EXPECT_EQ(r->nFaces, 2);
        release(r);
        release(o);
    }
}

TEST(Welding, CollapsedFacesAndChains)
{
    // A triangle with two corners within a is dropped; only such triangles give null.
    CObject3D* o = twoTriangles(0);
    o->Vertices[1].Stok.Init(0.000001f, 0, 0);
    o->Vertices[1].Map = o->Vertices[0].Map;
    CObject3D* r = ConvertLinear(o, SMALLF, 0.001f);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nFaces, 1);
    release(r);
    release(o);
    o = twoTriangles(0);
    o->Vertices[1].Stok = o->Vertices[0].Stok;
    o->Vertices[1].Map = o->Vertices[0].Map;
    o->Vertices[4].Stok = o->Vertices[3].Stok;
    o->Vertices[4].Map = o->Vertices[3].Map;
    EXPECT_EQ(ConvertLinear(o, SMALLF, 0.001f), nullptr);
    release(o);

    // Three in a row 0.6 apart with a = 1: the second merges into the first; the third (1.2 from
    // the first) is within a of the second only, whose representative it takes.
    o = new CObject3D;
    o->Init(5, 2);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 5);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2);
    o->Vertices[0].Stok.Init(0, 0, 0);
    o->Vertices[1].Stok.Init(0.6f, 0, 0);
    o->Vertices[2].Stok.Init(1.2f, 0, 0);
    o->Vertices[3].Stok.Init(0, 10, 0);
    o->Vertices[4].Stok.Init(0, 0, 10);
    o->Faces[0].Init(0, 3, 4);
    o->Faces[1].Init(2, 4, 3);
    o->SetFaces();
    r = ConvertLinear(o, 1.0f, 0.001f);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nVertices, 3);
    EXPECT_EQ(r->nFaces, 2);  // both faces now use the same three vertices, the second in the other winding
    release(r);
    release(o);
}

TEST(Welding, SelectionModeKeysAndGroups)
{
    // A cube of separate faces (36 vertices) with one face selected: only that face's vertices
    // may be merged away, into vertices of other faces.
    CObject3D* c = mfix::cube();
    CObject3D* s = mfix::soup(c);
    for (int j = 0; j < s->nFaces; j++) s->Faces[j].tag2 = j == 5 ? 1 : 0;
    CObject3D* r = ConvertLinear(s, SMALLF, 100.0f);
    ASSERT_NE(r, nullptr);
    // The 33 unselected vertices all stay; the selected ones merge when an earlier vertex (in
    // the sorted order) lies at their place.
    EXPECT_GE(r->nVertices, 33);
    EXPECT_LT(r->nVertices, 36);
    EXPECT_EQ(r->nFaces, 12);
    release(r);

    // Morph keys follow the survivors; mode 0 numbers the faces by their source.
    CObject3D* k = mfix::soup(c);
    k->nKeys = 2;
    for (int key = 0; key < 2; key++) {
        k->Keys[key] = new float[(size_t)k->nVertices * 6];
        for (int i = 0; i < k->nVertices; i++) {
            const CVector& p = k->Vertices[i].Stok;
            float rec[6] = {p.x * (key + 1), p.y * (key + 1), p.z * (key + 1), 0, 0, 1};
            std::memcpy(k->Keys[key] + i * 6, rec, sizeof rec);
        }
    }
    r = ConvertLinear(k, SMALLF, 100.0f, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nVertices, 8);
    EXPECT_EQ(r->nKeys, 2);
    for (int i = 0; i < r->nVertices; i++) EXPECT_FLOAT_EQ(r->Keys[1][i * 6], 2 * r->Vertices[i].Stok.x);
    std::vector<int> seen(12, 0);
    for (int j = 0; j < r->nFaces; j++) {
        ASSERT_GE(r->Faces[j].nL, 0);
        ASSERT_LT(r->Faces[j].nL, 12);
        seen[r->Faces[j].nL]++;
    }
    for (int v : seen) EXPECT_EQ(v, 1);
    release(r);
    release(k);
    release(s);
    release(c);
}

TEST(Welding, SnapSelectionCopiesAndAreas)
{
    CObject3D* o = twoTriangles(0);
    o->Vertices[3].Stok.x += 0.000001f;
    CObject3D* z = zConvertLinear(o, SMALLF, 123.0f);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->nVertices, 6);
    EXPECT_EQ(z->nFaces, 2);
    // Every vertex now sits on one of the four corners, each twice at most.
    int moved = 0;
    for (int i = 0; i < 6; i++)
        for (int k = i + 1; k < 6; k++)
            if (std::memcmp(&z->Vertices[i].Stok, &z->Vertices[k].Stok, sizeof(CVector)) == 0) moved++;
    EXPECT_EQ(moved, 2);
    release(z);
    release(o);

    // No selected face: an identical copy.
    o = twoTriangles(0.5f);
    CObject3D* c = ConvertLinearSel(o, SMALLF, 100.0f);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->nVertices, 6);
    EXPECT_EQ(c->nFaces, 2);
    release(c);
    // One of two selected: the selected face is welded alone, the other stays as it was.
    o->Faces[0].tag2 = 1;
    c = ConvertLinearSel(o, SMALLF, 100.0f);
    EXPECT_EQ(c->nVertices, 6);
    EXPECT_EQ(c->nFaces, 2);
    release(c);
    o->Calculate();
    EXPECT_FLOAT_EQ(AverageArea(o), 0.5f);
    EXPECT_FLOAT_EQ(MinimumArea(o), 0.5f);
    release(o);
    CObject3D* empty = new CObject3D;
    EXPECT_EQ(AverageArea(empty), 0.0f);
    EXPECT_EQ(MinimumArea(empty), 0.0f);
    EXPECT_EQ(ConvertLinear(empty), nullptr);
    release(empty);
}

// Welded soups of the four solids are closed again, keep their volume, and the grid search
// gives exactly the survivors of the plain windowed scan.
TEST(Welding, SolidsWeldClosed)
{
    for (const mfix::Solid& s : mfix::solids()) {
        CObject3D* o = s.make();
        const double v = mfix::volume(o);
        CObject3D* sp = mfix::soup(o);
        CObject3D* sp2 = mfix::soup(o);
        CObject3D* ref = weldByRules(sp2, SMALLF, 100.0f, 1, 2, false);
        CObject3D* w = ConvertLinear(sp, SMALLF, 100.0f);
        ASSERT_NE(w, nullptr) << s.name;
        mfix::valid(w);
        mfix::closed(w);
        EXPECT_NEAR(mfix::volume(w), v, 1e-4 * std::fabs(v)) << s.name;
        expectSameWeld(w, ref, s.name);
        release(ref);
        release(sp2);
        CObject3D* opt = Optimize(w);
        ASSERT_NE(opt, nullptr);
        mfix::valid(opt);
        mfix::closed(opt);
        EXPECT_NEAR(mfix::volume(opt), v, 1e-4 * std::fabs(v)) << s.name;
        release(opt);
        release(w);
        release(sp);
        release(o);
    }
}

// Random soups with tolerance edge cases (see weldSoup): the weld gives exactly what its rules
// give by a plain windowed scan over a sorted copy (same records, faces, keys), in both face
// modes, and so does the snapping weld, for positive, negative, zero, large and mapping-free
// tolerances; the input is left as it was.
TEST(Welding, GridMatchesRules)
{
    // Soups this small weld on the calling thread: the race-checked build needs few rounds
    // (ThreadCountsGiveTheSameWeld shares the passes out).
#if defined(__SANITIZE_THREAD__)
    const unsigned rounds = 2;
#else
    const unsigned rounds = KESTOMAR_ADDRESS_CHECKED ? 6 : 30;
#endif
    const float tolerances[][2] = {{0.01f, 100},  {-0.015f, 0.05f}, {0.03f, -1},      {5.0f, 100}, {1e-5f, 1e-3f},
                                   {0.05f, 0.0f}, {0.0f, 1.0f},     {0.02f, 0.001f}, {0.2f, 1},
                                   {0.06f, 100}};  // dense: points about a tolerance apart
    for (unsigned seed = 1; seed <= rounds; seed++)
        for (auto& t : tolerances) {
            const std::string what = std::to_string(seed) + " " + std::to_string(t[0]) + " " + std::to_string(t[1]);
            for (int mode : {0, 1}) {
                CObject3D* o = weldSoup(seed, t[0]);
                CObject3D* ro = weldSoup(seed, t[0]);
                CObject3D* w = ConvertLinear(o, t[0], t[1], mode);
                CObject3D* ref = weldByRules(ro, t[0], t[1], mode, 2, false);
                expectSameWeld(w, ref, what + " mode " + std::to_string(mode));
                CObject3D* fresh = weldSoup(seed, t[0]);
                for (int i = 0; i < o->nVertices; i++)
                    ASSERT_EQ(std::memcmp(&o->Vertices[i].Stok, &fresh->Vertices[i].Stok, sizeof(CVector)), 0) << what;
                for (CObject3D* x : {w, ref, o, ro, fresh}) release(x);
                if (HasFatalFailure()) return;
            }
            // The snapping weld (scratch values left out: the NaN clean-up rebuilds the object).
            CObject3D* o = weldSoup(seed, t[0]);
            CObject3D* ro = weldSoup(seed, t[0]);
            CleanNaN(ro);
            CObject3D* z = zConvertLinear(o, t[0], t[1]);
            CObject3D* ref = weldByRules(ro, t[0], t[1], 1, 4, true);
            expectSameWeld(z, ref, what + " snap");
            for (CObject3D* x : {z, ref, o, ro}) release(x);
            if (HasFatalFailure()) return;
        }
}

// Soups of at least 256 vertices whose faces' centroids spread by less than 0.001 along the longest
// axis are not sorted (the input's order stands): the weld by groups of equal bits, which numbers
// its survivors as if they were sorted first, numbers them again in the input's order, with linked
// groups (copies moved by about the tolerance) among them, as the rules do.
TEST(Welding, TinySoupsWeldInTheInputsOrder)
{
    const unsigned rounds = KESTOMAR_ADDRESS_CHECKED ? 4 : 12;
    const float scale = 1e-4f;
    const float tolerances[][2] = {{0.01f, 100}, {0.03f, -1}, {0.06f, 100}};
    int unsorted = 0;
    for (unsigned seed = 1; seed <= rounds; seed++)
        for (auto& t : tolerances) {
            CObject3D* o = weldSoup(seed, t[0]);
            CObject3D* ro = weldSoup(seed, t[0]);
            if (o->nVertices < 256 || o->nKeys > 0) {
                release(o);
                release(ro);
                continue;
            }
            // An infinite coordinate would spread the centroids: those vertices go to the origin.
            for (CObject3D* x : {o, ro})
                for (int i = 0; i < x->nVertices; i++) {
                    CVector& p = x->Vertices[i].Stok;
                    if (std::isinf(p.x) || std::isinf(p.y) || std::isinf(p.z)) p = vmake(0, 0, 0);
                    p = vscale(p, scale);
                }
            unsorted++;
            const std::string what = std::to_string(seed) + " " + std::to_string(t[0]);
            CObject3D* w = ConvertLinear(o, t[0] * scale, t[1], 1);
            CObject3D* ref = weldByRules(ro, t[0] * scale, t[1], 1, 2, false);
            expectSameWeld(w, ref, what);
            for (CObject3D* x : {w, ref, o, ro})
                if (x) release(x);
            if (HasFatalFailure()) return;
        }
    EXPECT_GT(unsorted, 0);
}

// The weld's passes shared out over several threads give the records of one thread, bit for bit:
// random soups against the rules at every count (more threads than faces included), and the
// soup of a scanned mesh, with and without morph keys or corner mappings of its own, in both face
// modes and by the snapping weld, against one thread.
TEST(Welding, ThreadCountsGiveTheSameWeld)
{
    const WeldSettingsKept restore;
    const int counts[] = {1, 3, 8};
    const float tolerances[][2] = {{0.01f, 100}, {0.03f, -1}, {0.06f, 100}, {0.0f, 1.0f}};
    const unsigned rounds = cgalmesh::SANITIZED ? 1 : 3;
    for (unsigned seed = 1; seed <= rounds; seed++)
        for (auto& t : tolerances)
            for (int mode : {0, 1}) {
                CObject3D* ro = weldSoup(seed, t[0]);
                CObject3D* ref = weldByRules(ro, t[0], t[1], mode, 2, false);
                for (int n : counts) {
                    WELD_WORKERS = n;
                    const std::string what = std::to_string(n) + " threads, " + std::to_string(seed) + " " +
                                             std::to_string(t[0]) + " mode " + std::to_string(mode);
                    CObject3D* o = weldSoup(seed, t[0]);
                    CObject3D* w = ConvertLinear(o, t[0], t[1], mode);
                    expectSameWeld(w, ref, what);
                    for (CObject3D* x : {w, o}) release(x);
                    if (HasFatalFailure()) break;
                }
                for (CObject3D* x : {ref, ro}) release(x);
                if (HasFatalFailure()) return;
            }
    CObject3D* e = cgalmesh::Load("elephant");
    ASSERT_NE(e, nullptr);
    CObject3D* sp = mfix::soup(e);
    cgalmesh::Release(e);
    CObject3D* keyed = mfix::soup(sp);
    keyed->nKeys = 1;
    keyed->Keys[0] = new float[(size_t)keyed->nVertices * 6];
    for (int i = 0; i < keyed->nVertices; i++) {
        const CVector& p = keyed->Vertices[i].Stok;
        const float rec[6] = {p.x * 2, p.y, p.z, 0, 1, 0};
        std::memcpy(keyed->Keys[0] + (size_t)i * 6, rec, sizeof rec);
    }
    // Each vertex its own mapping (from its position), so that a corner mapping taken from
    // another vertex than its own shows.
    CObject3D* mapped = mfix::soup(sp);
    for (int i = 0; i < mapped->nVertices; i++) {
        const CVector& p = mapped->Vertices[i].Stok;
        mapped->Vertices[i].Map = CVector2{p.x * 3 + p.y, p.z - p.y};
    }
    struct Weld {
        const char* what;
        bool merges;  // the snapping weld moves vertices, keeping them all
        CObject3D* (*run)(CObject3D*, CObject3D*, CObject3D*);
    } welds[] = {
        {"exact, mode 1", true, [](CObject3D* s, CObject3D*, CObject3D*) { return ConvertLinear(s, SMALLF, SMALLF2, 1); }},
        {"exact, mode 0", true, [](CObject3D* s, CObject3D*, CObject3D*) { return ConvertLinear(s, SMALLF, SMALLF2, 0); }},
        {"wide", true, [](CObject3D* s, CObject3D*, CObject3D*) { return ConvertLinear(s, 0.004f, 100.0f, 1); }},
        {"keys", true, [](CObject3D*, CObject3D* k, CObject3D*) { return ConvertLinear(k, 0.002f, 100.0f, 1); }},
        {"vertex mappings", true,
         [](CObject3D* s, CObject3D*, CObject3D*) { return ConvertLinearVertexMapping(s, SMALLF, SMALLF2); }},
        {"own vertex mappings", true,
         [](CObject3D*, CObject3D*, CObject3D* m) { return ConvertLinearVertexMapping(m, SMALLF, 100.0f); }},
        {"snap", false, [](CObject3D* s, CObject3D*, CObject3D*) { return zConvertLinear(s, 0.004f, 0.0f); }},
    };
    for (const Weld& weld : welds) {
        WELD_WORKERS = 1;
        CObject3D* one = weld.run(sp, keyed, mapped);
        ASSERT_NE(one, nullptr) << weld.what;
        if (weld.merges) {
            EXPECT_LT(one->nVertices, sp->nVertices) << weld.what;
        }
        for (int n : {2, 5, 8}) {
            if (cgalmesh::SANITIZED && n != 5) continue;
            WELD_WORKERS = n;
            CObject3D* many = weld.run(sp, keyed, mapped);
            const std::string what = std::string(weld.what) + ", " + std::to_string(n) + " threads";
            expectSameWeld(many, one, what);
            // The faces' corner mappings too (the comparison above leaves them out).
            for (int j = 0; many && !HasFatalFailure() && j < many->nFaces; j++) {
                const CFace &f = many->Faces[j], &g = one->Faces[j];
                if (std::memcmp(&f.mp0, &g.mp0, sizeof f.mp0) == 0 && std::memcmp(&f.mp1, &g.mp1, sizeof f.mp1) == 0 &&
                    std::memcmp(&f.mp2, &g.mp2, sizeof f.mp2) == 0)
                    continue;
                ADD_FAILURE() << what << ", face " << j << ": corner mappings differ";
                break;
            }
            release(many);
            if (HasFatalFailure()) break;
        }
        release(one);
    }
    release(mapped);
    release(keyed);
    release(sp);
}

// The weld on the calling thread writes its faces from a copy of their fields, the threads' weld
// from the records: the same records byte for byte, every field a face carries drawn and those
// that the weld leaves zero not zero in the input, in both face modes and with the corner
// mappings from the vertices, below and above the size at which the weld sorts. The calling
// thread's writer both with the normals of eight faces at a time in registers (on a processor
// with AVX2) and without: the soups' blocks of faces hold eights whose lanes all decide their
// normals, eights with a degenerate face and blocks that end in fewer than eight.
TEST(Welding, OneThreadWritesTheThreadsRecords)
{
    const WeldSettingsKept restore;
    const struct Writer {
        const char* what;
        int workers;
        bool wide;
    } writers[] = {{"threads", 3, true}, {"one thread", 1, true}, {"one thread, four lanes", 1, false}};
    const float tolerances[][2] = {{0.01f, 100}, {0.03f, -1}, {0.0f, 1.0f}};
    const unsigned rounds = cgalmesh::SANITIZED ? 4 : 8;
    for (unsigned seed = 1; seed <= rounds; seed++)
        for (auto& t : tolerances)
            for (int kind = 0; kind < 3; kind++) {
                CObject3D* w[3] = {};
                for (int k = 0; k < 3; k++) {
                    WELD_WORKERS = writers[k].workers;
                    WELD_WIDE_WRITER = writers[k].wide;
                    CObject3D* o = weldSoup(seed, t[0]);
                    drawFaceFields(o, seed);
                    w[k] = kind == 2 ? ConvertLinearVertexMapping(o, t[0], t[1]) : ConvertLinear(o, t[0], t[1], kind);
                    release(o);
                }
                for (int k = 1; k < 3; k++)
                    expectSameRecords(w[k], w[0], std::string(writers[k].what) + ", " + std::to_string(seed) + " " +
                                                      std::to_string(t[0]) + " kind " + std::to_string(kind));
                for (CObject3D* x : w)
                    if (x) release(x);
                if (HasFatalFailure()) return;
            }
}

// Meshes of the archive (scans, CAD parts, meshes with holes and open borders) weld on the calling
// thread alone exactly as on three threads (whose passes share the search out by groups and grid
// cells): the mesh as it is, with some vertices moved onto or just beside others, and its face
// soup with mappings that split it along some faces, once with a third of the faces selected and
// once with its corners a few bits apart; at
// the exact tolerances and at tolerances of a thousandth and a hundredth of the mesh's size, with
// and without the mapping test.
TEST(Welding, RealMeshesWeldAloneAsOnThreads)
{
    const WeldSettingsKept restore;
    const std::vector<std::string> all = {"elephant", "holes",        "cube",     "cow",
                                          "fandisk",  "knot1",        "mushroom", "bones",
                                          "femur",    "anchor_dense", "horizons", "mech-holes-shark",
                                          "elephant-with-holes"};
    // The sanitizer builds take the first three (a weld on threads costs seconds there).
    const std::vector<std::string> names(all.begin(), all.begin() + (cgalmesh::SANITIZED ? 3 : (std::ptrdiff_t)all.size()));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        CObject3D* m = cgalmesh::Load(name);
        ASSERT_NE(m, nullptr);
        float size = 0;
        for (int k = 0; k < 3; k++) {
            float lo = HUGE_VALF, hi = -HUGE_VALF;
            for (int i = 0; i < m->nVertices; i++) {
                const float c = k == 0 ? m->Vertices[i].Stok.x : (k == 1 ? m->Vertices[i].Stok.y : m->Vertices[i].Stok.z);
                lo = std::min(lo, c);
                hi = std::max(hi, c);
            }
            size = std::max(size, hi - lo);
        }
        CObject3D* moved = m->Duplicate2();
        for (int i = 2; i < moved->nVertices; i++) {
            if (i % 7 == 1) moved->Vertices[i].Stok = moved->Vertices[i - 1].Stok;
            if (i % 11 == 3) moved->Vertices[i].Stok = vadd(moved->Vertices[i - 2].Stok, vmake(size * 4e-4f, 0, 0));
        }
        CObject3D* sp = mfix::soup(m);
        for (int j = 0; j < sp->nFaces; j += 5)
            for (int k = 0; k < 3; k++) sp->Vertices[3 * j + k].Map.Init(0.5f, 0.25f);
        CObject3D* selected = sp->Duplicate2();
        for (int j = 0; j < selected->nFaces; j += 3) selected->Faces[j].tag2 = 1;
        // The soup's corners up to three steps of their floats apart, as cut pieces leave the copies
        // of a point: groups of equal bits with many members, linked to one another.
        CObject3D* nudged = sp->Duplicate2();
        for (int i = 0; i < nudged->nVertices; i++)
            for (int k = 0; k < i % 4; k++) nudged->Vertices[i].Stok.x = std::nextafter(nudged->Vertices[i].Stok.x, HUGE_VALF);
        const float tolerances[][2] = {{SMALLF, SMALLF2}, {size * 1e-3f, 100}, {size * 1e-3f, 0.01f}, {size * 1e-2f, -1}};
        for (CObject3D* o : {moved, sp, selected, nudged})
            for (const auto& t : tolerances) {
                const std::string what = std::to_string(o->nVertices) + " vertices, " + std::to_string(t[0]) + " " +
                                         std::to_string(t[1]);
                WELD_WORKERS = 1;
                CObject3D* alone = ConvertLinear(o, t[0], t[1], 0);
                WELD_WORKERS = 3;
                CObject3D* threads = ConvertLinear(o, t[0], t[1], 0);
                expectSameWeld(alone, threads, what);
                release(alone);
                release(threads);
                if (HasFatalFailure()) break;
            }
        for (CObject3D* o : {moved, sp, selected, nudged}) release(o);
        cgalmesh::Release(m);
        if (HasFatalFailure()) return;
    }
}

namespace {

// What the reduction's weld hands on, kept.
struct HandedOn final : WeldReceiver {
    int roomVertices = -1, roomFaces = -1;
    bool give = true;  // room()'s answer
    std::vector<WeldedFace> handed;
    std::vector<const CVertex*> records;
    bool room(int v, int f) override
    {
        roomVertices = v;
        roomFaces = f;
        return give;
    }
    void faces(int first, const WeldedFace* f, int n) override
    {
        EXPECT_EQ((size_t)first, handed.size());
        handed.insert(handed.end(), f, f + n);
    }
    void vertices(int first, const CObject3D* o, const int* input, int n) override
    {
        EXPECT_EQ((size_t)first, records.size());
        for (int k = 0; k < n; k++) records.push_back(&o->Vertices[input[k]]);
    }
};

// What h was handed is what ConvertLinear's result w holds: each face's corners, texture numbers,
// mark and corner mappings, each vertex's input record (w's but its normal).
void expectHandedOn(const HandedOn& h, const CObject3D* w, const std::string& what)
{
    ASSERT_EQ(h.handed.size(), (size_t)w->nFaces) << what;
    ASSERT_EQ(h.records.size(), (size_t)w->nVertices) << what;
    for (int j = 0; j < w->nFaces; j++) {
        const CFace& f = w->Faces[j];
        const WeldedFace& g = h.handed[(size_t)j];
        const bool same = g.v[0] == f.v0 && g.v[1] == f.v1 && g.v[2] == f.v2 && g.nT == f.nT && g.nT2 == f.nT2 &&
                          g.flag == f.flag && std::memcmp(&g.mp[0], &f.mp0, sizeof(CVector2)) == 0 &&
                          std::memcmp(&g.mp[1], &f.mp1, sizeof(CVector2)) == 0 &&
                          std::memcmp(&g.mp[2], &f.mp2, sizeof(CVector2)) == 0;
        ASSERT_TRUE(same) << what << ", face " << j;
    }
    for (int i = 0; i < w->nVertices; i++) {
        CVertex a = w->Vertices[i], b = *h.records[(size_t)i];
        a.Norm.Init(0, 0, 0);
        b.Norm.Init(0, 0, 0);
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << what << ", vertex " << i;
    }
}

}  // namespace

// The reduction's weld hands on what ConvertLinear's records hold, in their order: each face's
// corners, mappings, texture numbers and mark, each vertex's input record (the result's but its
// normal). On real meshes and their soups (split along some faces by their mappings), whose
// vertices and faces carry distinct values in every field handed on, at the reduction's
// tolerances and at tighter ones. A selected face or a
// weld on threads takes the usual weld (-1); no face left, a room refused or a stop give 0.
TEST(Welding, ReductionWeldHandsOnWhatTheRecordsHold)
{
    const WeldSettingsKept restore;
    for (const char* name : {"elephant", "cube", "fandisk", "holes"}) {
        SCOPED_TRACE(name);
        CObject3D* m = cgalmesh::Load(name);
        ASSERT_NE(m, nullptr);
        for (int i = 0; i < m->nVertices; i++) {
            CVertex& v = m->Vertices[i];
            v.Map.Init(0.001f * (float)(i % 997), 0.01f * (float)(i % 89));
            for (int k = 0; k < 4; k++) {
                v.Index[k] = (unsigned short)(i * 4 + k);
                v.Weights[k] = 0.125f * (float)(k + 1) + (float)(i % 3);
            }
        }
        CObject3D* sp = mfix::soup(m);
        for (int j = 0; j < sp->nFaces; j += 5)
            for (int k = 0; k < 3; k++) sp->Vertices[3 * j + k].Map.Init(0.5f, 0.25f);
        for (CObject3D* o : {m, sp}) {
            const float tolerances[][2] = {{SMALLF, 100.0f}, {SMALLF, SMALLF2}};
            for (const auto& t : tolerances) {
                const std::string what = std::to_string(o->nVertices) + " vertices, " + std::to_string(t[1]);
                for (int j = 0; j < o->nFaces; j++) {
                    CFace& f = o->Faces[j];
                    f.nT = (short)(j % 7);
                    f.nT2 = (short)(j % 5 + 10);
                    f.flag = (unsigned char)(j % 3 + 1);
                    f.mp0 = o->Vertices[f.v0].Map;
                    f.mp1.Init(-1.0f, (float)j);
                    f.mp2.Init(-2.0f, (float)(j % 11));
                }
                WELD_WORKERS = 0;
                HandedOn h;
                const int made = ConvertLinearInto(o, t[0], t[1], nullptr, h);
                CObject3D* w = ConvertLinear(o, t[0], t[1], 1);
                ASSERT_NE(w, nullptr) << what;
                ASSERT_EQ(made, w->nFaces) << what;
                EXPECT_EQ(h.roomVertices, w->nVertices) << what;
                EXPECT_EQ(h.roomFaces, o->nFaces) << what;
                expectHandedOn(h, w, what);
                release(w);
                // Refused room, a stop at its first ask, threads, a selected face.
                HandedOn refused;
                refused.give = false;
                EXPECT_EQ(ConvertLinearInto(o, t[0], t[1], nullptr, refused), 0) << what;
                EXPECT_TRUE(refused.handed.empty()) << what;
                HandedOn stopped;
                EXPECT_EQ(ConvertLinearInto(o, t[0], t[1], [] { return true; }, stopped), 0) << what;
                EXPECT_TRUE(stopped.handed.empty() && stopped.records.empty()) << what;
                WELD_WORKERS = 3;
                HandedOn threads;
                EXPECT_EQ(ConvertLinearInto(o, t[0], t[1], nullptr, threads), -1) << what;
                WELD_WORKERS = 0;
                o->Faces[o->nFaces / 2].tag2 = 1;
                HandedOn selected;
                EXPECT_EQ(ConvertLinearInto(o, t[0], t[1], nullptr, selected), -1) << what;
                EXPECT_TRUE(selected.handed.empty() && selected.records.empty()) << what;
                o->Faces[o->nFaces / 2].tag2 = 0;
            }
        }
        release(sp);
        cgalmesh::Release(m);
    }
    // Every face collapsed (two corners of each within the tolerance): none is handed on.
    CObject3D* flat = new CObject3D;
    flat->Init(4, 2);
    std::memset(static_cast<void*>(flat->Vertices), 0, sizeof(CVertex) * 4);
    std::memset(static_cast<void*>(flat->Faces), 0, sizeof(CFace) * 2);
    flat->Vertices[1].Stok.Init(1, 0, 0);
    flat->Vertices[2].Stok.Init(0.1f * SMALLF, 0, 0);
    flat->Vertices[3].Stok.Init(1, 0.1f * SMALLF, 0);
    flat->Faces[0].Init(0, 1, 2);
    flat->Faces[1].Init(1, 3, 0);
    EXPECT_EQ(ConvertLinear(flat, SMALLF, 100.0f, 1), nullptr);
    HandedOn none;
    EXPECT_EQ(ConvertLinearInto(flat, SMALLF, 100.0f, nullptr, none), 0);
    EXPECT_TRUE(none.handed.empty() && none.records.empty());
    release(flat);
}

// A soup's copies of a point lie side by side in the sorted order: copies of points whose position
// is not a number or whose mapping is infinite among them stay apart (they pass no test) on the
// calling thread alone as on three threads, in meshes whose soups weld on the calling thread.
TEST(Welding, NotFiniteCopiesSideBySideWeldAloneAsOnThreads)
{
    const WeldSettingsKept restore;
    for (const char* name : {"elephant", "cube", "fandisk"}) {
        SCOPED_TRACE(name);
        CObject3D* m = cgalmesh::Load(name);
        ASSERT_NE(m, nullptr);
        for (int i = 0; i < m->nVertices; i++) {
            if (i % 13 == 4) m->Vertices[i].Stok.y = std::numeric_limits<float>::quiet_NaN();
            if (i % 17 == 5) m->Vertices[i].Map.x = std::numeric_limits<float>::infinity();
        }
        CObject3D* sp = mfix::soup(m);
        WELD_WORKERS = 1;
        CObject3D* alone = ConvertLinear(sp, SMALLF, SMALLF2, 0);
        WELD_WORKERS = 3;
        CObject3D* threads = ConvertLinear(sp, SMALLF, SMALLF2, 0);
        ASSERT_NE(alone, nullptr);
        // Every copy of a vertex that is not finite stays.
        int apart = 0;
        for (int i = 0; i < sp->nVertices; i++) {
            const CVertex& v = sp->Vertices[i];
            apart += std::isnan(v.Stok.y) || std::isinf(v.Map.x);
        }
        EXPECT_GT(apart, 0);
        EXPECT_LT(alone->nVertices, sp->nVertices);
        EXPECT_GE(alone->nVertices, apart);
        expectSameWeld(alone, threads, name);
        release(alone);
        release(threads);
        release(sp);
        cgalmesh::Release(m);
        if (HasFatalFailure()) return;
    }
}

// Meshes whose grouping table is too large for the second-level cache (its slots of 8 bytes, the
// bits compared in the groups' records) weld on the calling thread alone exactly as on three
// threads: a sphere of 35,912 vertices as it is (a group a vertex: the table filled past half and
// grown), the face soup of a smaller one (six copies a vertex), and that soup with some copies
// given a mapping of their own in either coordinate (groups of one position, several mappings).
TEST(Welding, LargeGroupingTablesWeldAloneAsOnThreads)
{
    const WeldSettingsKept restore;
    CObject3D* big = mfix::sphere(1.0f, 190);
    CObject3D* small = mfix::sphere(1.0f, 70);
    CObject3D* sp = mfix::soup(small);
    CObject3D* split = mfix::soup(small);
    for (int i = 0; i < split->nVertices; i += 5) split->Vertices[i].Map.y += 0.25f;
    for (int i = 1; i < split->nVertices; i += 7) split->Vertices[i].Map.x += 0.25f;
    const std::pair<const char*, CObject3D*> meshes[] = {{"sphere", big}, {"soup", sp}, {"split soup", split}};
    int kept[3] = {};
    for (int k = 0; k < 3; k++) {
        const char* what = meshes[k].first;
        WELD_WORKERS = 1;
        CObject3D* alone = ConvertLinear(meshes[k].second, SMALLF, SMALLF2, 1);
        WELD_WORKERS = 3;
        CObject3D* threads = ConvertLinear(meshes[k].second, SMALLF, SMALLF2, 1);
        ASSERT_NE(alone, nullptr) << what;
        kept[k] = alone->nVertices;
        expectSameRecords(alone, threads, what);
        release(alone);
        release(threads);
        if (HasFatalFailure()) break;
    }
    EXPECT_EQ(big->nVertices, 35912);
    // The soup welds back to about the sphere's vertices; the split copies stay apart.
    EXPECT_LT(kept[1], sp->nVertices / 5);
    EXPECT_GT(kept[2], kept[1]);
    for (CObject3D* x : {big, small, sp, split}) release(x);
}

// A mesh's face soup whose faces carry nothing but their corners welds on the calling thread
// alone exactly as on three threads (which copy every face's fields), in both face modes, and the
// reduction's weld hands on what the records hold: as it is, with values shared by every face (a
// tag of each its own), and with the first face or some further on given a texture, a corner
// mapping or marks of their own.
TEST(Welding, SoupFacesOfSharedFieldsWeldAloneAsOnThreads)
{
    const WeldSettingsKept restore;
    CObject3D* bare = MappedSoup("elephant");
    ASSERT_NE(bare, nullptr);
    const struct Case {
        const char* what;
        void (*change)(CObject3D*);
    } cases[] = {
        {"corners only", [](CObject3D*) {}},
        {"shared face values",
         [](CObject3D* o) {
             for (int j = 0; j < o->nFaces; j++) {
                 CFace& f = o->Faces[j];
                 f.tag = j % 5;
                 f.mp0.Init(0.5f, 0.25f);
                 f.mp2.Init(1, 2);
                 f.nT = 2;
                 f.nT2 = 3;
                 f.flag = 4;
                 f.nL = 6;
                 f.nLV = 7;
                 f.Flag = 8;
                 f.NormCalc.Init(1, 2, 3);  // not carried
                 f.visited = 9;
             }
         }},
        {"the first face's texture", [](CObject3D* o) { o->Faces[0].nT = 1; }},
        {"a later face's texture", [](CObject3D* o) { o->Faces[o->nFaces / 2].nT2 = 1; }},
        {"a later face's corner mapping", [](CObject3D* o) { o->Faces[o->nFaces / 3].mp1.Init(0, 1); }},
        {"later faces' marks",
         [](CObject3D* o) {
             o->Faces[o->nFaces / 4].Flag = 1;
             o->Faces[o->nFaces / 4 + 1].nLV = 1;
         }},
    };
    for (const Case& c : cases) {
        CObject3D* o = bare->Duplicate2();
        c.change(o);
        o->SetFaces();
        for (int mode : {1, 0}) {
            const std::string what = std::string(c.what) + ", mode " + std::to_string(mode);
            CObject3D* w[3] = {};
            const int workers[3] = {3, 1, 1};
            for (int k = 0; k < 3; k++) {
                WELD_WORKERS = workers[k];
                WELD_WIDE_WRITER = k != 2;
                w[k] = ConvertLinear(o, SMALLF, SMALLF2, mode);
            }
            ASSERT_NE(w[0], nullptr) << what;
            EXPECT_LT(w[0]->nVertices, o->nVertices / 4) << what;
            for (int k = 1; k < 3; k++) expectSameRecords(w[k], w[0], what + (k == 2 ? ", four lanes" : ""));
            if (mode == 1) {
                HandedOn h;
                EXPECT_EQ(ConvertLinearInto(o, SMALLF, SMALLF2, nullptr, h), w[1]->nFaces) << what;
                expectHandedOn(h, w[1], what + ", handed on");
            }
            for (CObject3D* x : w) release(x);
            if (HasFatalFailure()) break;
        }
        release(o);
        if (HasFatalFailure()) break;
    }
    release(bare);
}

// Face soups of meshes whose vertices carry the same values but their positions and mappings weld
// on the calling thread alone exactly as on three threads (which copy every survivor's record),
// below and above the size from which the grouping compares the records with the first (whose
// values the survivors' records then take when they all share them: the elephant's soup has 1.8 MB
// of records, the lion's 4.8 MB, past the 4 MB from which it compares), and the reduction's weld
// hands on what the records hold: as they are, with values shared by every vertex (and normals of
// their own, which the weld makes anew), and with the copies of the first vertex or of one further
// on given a value of their own in each unit of the record, or a mapping that is not a number.
TEST(Welding, SoupVerticesOfSharedValuesWeldAloneAsOnThreads)
{
    const WeldSettingsKept restore;
    // change() made to every record, or (at >= 0) to the copies of record at * nVertices / 8 (its
    // position and mapping), the one among them that survives included.
    const struct Case {
        const char* what;
        int at;
        void (*change)(CVertex&, int);
    } cases[] = {
        {"positions and mappings only", -1, [](CVertex&, int) {}},
        {"shared vertex values", -1,
         [](CVertex& v, int i) {
             v.Stok2.Init(1, 2, 3);
             v.Calc.Init(4, 5, 6);
             v.Norm.Init((float)i, 1, 0);  // made anew
             v.NormCalc.Init(7, 8, 9);
             v.Diffuse.Init(0.25f, 0.5f, 0.75f, 1);
             for (int k = 0; k < 4; k++) v.Index[k] = (unsigned short)(k + 1);
             v.tag = 3;
             v.tag2 = 4;
             v.group = 5;
             v.coef = 0.5f;
         }},
        {"the first vertex's colour", 0, [](CVertex& v, int) { v.Diffuse.Init(1, 0, 0, 1); }},
        {"a later vertex's second position", 4, [](CVertex& v, int) { v.Stok2.x = 1; }},
        {"a later vertex's world position", 3, [](CVertex& v, int) { v.Calc.y = 1; }},
        {"a later vertex's world normal", 2, [](CVertex& v, int) { v.NormCalc.z = 1; }},
        {"a later vertex's colour", 5, [](CVertex& v, int) { v.Diffuse.a = 1; }},
        {"a later vertex's bone index", 6, [](CVertex& v, int) { v.Index[3] = 1; }},
        {"a later vertex's mark", 7, [](CVertex& v, int) { v.tag2 = 1; }},
        {"a later vertex's coef", 7, [](CVertex& v, int) { v.coef = 1; }},
        {"a mapping not a number", 1, [](CVertex& v, int) { v.Map.y = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const char* name : {"elephant", "lion"}) {
        CObject3D* bare = MappedSoup(name);
        ASSERT_NE(bare, nullptr) << name;
        for (const Case& c : cases) {
            const std::string what = std::string(name) + ", " + c.what;
            CObject3D* o = bare->Duplicate2();
            const CVertex of = o->Vertices[c.at < 0 ? 0 : c.at * o->nVertices / 8];
            for (int i = 0; i < o->nVertices; i++) {
                CVertex& v = o->Vertices[i];
                if (c.at < 0 || (std::memcmp(&v.Stok, &of.Stok, sizeof v.Stok) == 0 &&
                                 std::memcmp(&v.Map, &of.Map, sizeof v.Map) == 0))
                    c.change(v, i);
            }
            o->SetFaces();
            CObject3D* w[3] = {};
            const int workers[3] = {3, 1, 1};
            for (int k = 0; k < 3; k++) {
                WELD_WORKERS = workers[k];
                WELD_WIDE_WRITER = k != 2;
                w[k] = ConvertLinear(o, SMALLF, SMALLF2, 1);
            }
            ASSERT_NE(w[0], nullptr) << what;
            EXPECT_LT(w[0]->nVertices, o->nVertices / 4) << what;
            for (int k = 1; k < 3; k++) expectSameRecords(w[k], w[0], what + (k == 2 ? ", four lanes" : ""));
            HandedOn h;
            EXPECT_EQ(ConvertLinearInto(o, SMALLF, SMALLF2, nullptr, h), w[1]->nFaces) << what;
            expectHandedOn(h, w[1], what + ", handed on");
            for (CObject3D* x : w) release(x);
            release(o);
            if (HasFatalFailure()) break;
        }
        release(bare);
        if (HasFatalFailure()) break;
    }
}

// A soup of 131,073 vertices at random positions and mappings, none within the tolerances of
// another, welded on the calling thread: the grouping's 32-bit tags of some of them meet (about two
// pairs expected; five and two in this draw with the two hashes), and no vertex merges, where a
// look-up that trusted the tag would merge them.
TEST(Welding, GroupingTagsThatMeetKeepTheirVertices)
{
    const WeldSettingsKept restore;
    WELD_WORKERS = 1;
    const int nf = 43691;
    CObject3D* o = new CObject3D;
    o->Init(3 * nf, nf);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)o->nVertices);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)nf);
    std::mt19937 rng(214);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].Stok.Init(unit(rng), unit(rng), unit(rng));
        o->Vertices[i].Map.Init(unit(rng), unit(rng));
    }
    for (int j = 0; j < nf; j++) o->Faces[j].Init(3 * j, 3 * j + 1, 3 * j + 2);
    o->SetFaces();
    for (bool wide : {true, false}) {
        WELD_WIDE_WRITER = wide;
        CObject3D* r = ConvertLinear(o, SMALLF, SMALLF2, 1);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->nVertices, o->nVertices) << (wide ? "crc" : "multiplied") << " tags";
        EXPECT_EQ(r->nFaces, nf);
        release(r);
    }
    release(o);
}

TEST(Welding, TagWeldAndCleanUps)
{
    // Tags 0 and 0: 4 vertices; tags 0 and 1: 6, the copies of each diagonal corner at one place.
    for (int t : {0, 1}) {
        CObject3D* o = twoTriangles(0);
        o->Faces[1].tag = t;
        CObject3D* r = ConvertLinearTag(o, SMALLF, SMALLF2);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->nVertices, t == 0 ? 4 : 6);
        EXPECT_EQ(r->nFaces, 2);
        release(r);
        release(o);
    }
    for (const mfix::Solid& s : mfix::solids()) {
        CObject3D* o = s.make();
        const double v = mfix::volume(o);
        CObject3D* sp = mfix::soup(o);
        for (int j = 0; j < sp->nFaces; j++) sp->Faces[j].nL = 1;
        CObject3D* cp = OptimizeCP(sp);
        ASSERT_NE(cp, nullptr) << s.name;
        SCOPED_TRACE(s.name);
        mfix::valid(cp);
        mfix::closed(cp);
        EXPECT_NEAR(mfix::volume(cp), v, 1e-4 * std::fabs(v)) << s.name;
        CObject3D* pb = PostBoolCP(sp);
        mfix::valid(pb);
        mfix::closed(pb);
        CObject3D* oef = OEF_Function(o, 2.0f);
        ASSERT_NE(oef, nullptr);
        mfix::valid(oef);
        mfix::closed(oef);
        EXPECT_NEAR(mfix::volume(oef), v, 1e-3 * std::fabs(v)) << s.name;
        release(oef);
        release(pb);
        release(cp);
        release(sp);
        release(o);
    }
}

namespace {

// o's faces and their vertices, followed by triangles of their own three vertices each.
CObject3D* withTriangles(CObject3D* o, const std::vector<std::array<CVector, 3>>& extra)
{
    const int nv = o->nVertices + 3 * (int)extra.size(), nf = o->nFaces + (int)extra.size();
    CObject3D* r = new CObject3D;
    r->Init(nv, nf);
    std::memset(static_cast<void*>(r->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    std::memset(static_cast<void*>(r->Faces), 0, sizeof(CFace) * (size_t)nf);
    for (int i = 0; i < o->nVertices; i++) {
        r->Vertices[i].Stok = o->Vertices[i].Stok;
        r->Vertices[i].Map = o->Vertices[i].Map;
    }
    for (int j = 0; j < o->nFaces; j++) r->Faces[j].Init(o->Faces[j].v0, o->Faces[j].v1, o->Faces[j].v2);
    for (size_t t = 0; t < extra.size(); t++) {
        const int v = o->nVertices + 3 * (int)t;
        for (int k = 0; k < 3; k++) r->Vertices[v + k].Stok = extra[t][(size_t)k];
        r->Faces[o->nFaces + (int)t].Init(v, v + 1, v + 2);
    }
    r->SetFaces();
    r->CalculateNormals(-1);
    return mfix::placed(r);
}

}  // namespace

namespace {
int rebuildStops = 0, rebuildStopAt = 0;
bool countedRebuildStop() { return ++rebuildStops == rebuildStopAt; }
}  // namespace

namespace {
std::atomic<int> weldStops{0}, weldStopAt{0};
bool countedWeldStop() { return ++weldStops == weldStopAt.load(); }
}  // namespace

// The weld asking its stop (from any of its threads) gives the plain weld; answered true at any
// of its calls it gives null with nothing left allocated (the leak check) and its input unchanged.
// A soup of a sphere (its passes run several polls each), with and without selected faces, on one
// thread and on three: a test each.
class WeldAskingItsStop : public ::testing::TestWithParam<std::tuple<bool, int>> {};

TEST_P(WeldAskingItsStop, GivesThePlainWeldOrNothing)
{
    const WeldSettingsKept restore;
    const bool selected = std::get<0>(GetParam());
    const int workers = std::get<1>(GetParam());
    CObject3D* ball = mfix::sphere(1.0f, 72);
    CObject3D* sp = mfix::soup(ball);
    release(ball);
    ASSERT_GT(sp->nVertices, 30000);
    for (int j = 0; j < sp->nFaces; j++) sp->Faces[j].tag2 = selected && j % 2 == 0 ? 1 : 0;
    const std::vector<CVertex> vertices(sp->Vertices, sp->Vertices + sp->nVertices);
    const std::vector<CFace> faces(sp->Faces, sp->Faces + sp->nFaces);
    WELD_WORKERS = workers;
    const std::string what = std::to_string(workers) + (selected ? " threads, selected faces" : " threads");
    CObject3D* plain = ConvertLinear(sp, SMALLF, SMALLF2, 0);
    weldStops = 0;
    weldStopAt = -1;
    CObject3D* asked = ConvertLinear(sp, SMALLF, SMALLF2, 0, countedWeldStop);
    ASSERT_NE(plain, nullptr) << what;
    EXPECT_LT(plain->nVertices, sp->nVertices) << what;
    expectSameWeld(asked, plain, what);
    release(asked);
    release(plain);
    // Every pass asks a few times (the one-thread weld of this soup, which reads the face records
    // once, 17 times).
    const int calls = weldStops;
    EXPECT_GE(calls, 16) << what;
    for (int at : mfix::stopCalls(calls)) {
        weldStops = 0;
        weldStopAt = at;
        EXPECT_EQ(ConvertLinear(sp, SMALLF, SMALLF2, 0, countedWeldStop), nullptr) << what << ", stopped at call " << at;
        // Asked no more once it answered true, by any thread.
        EXPECT_EQ(weldStops.load(), at) << what;
    }
    ASSERT_EQ(std::memcmp(sp->Vertices, vertices.data(), sizeof(CVertex) * vertices.size()), 0) << what;
    ASSERT_EQ(std::memcmp(sp->Faces, faces.data(), sizeof(CFace) * faces.size()), 0) << what;
    release(sp);
}

INSTANTIATE_TEST_SUITE_P(Welding, WeldAskingItsStop, ::testing::Combine(::testing::Bool(), ::testing::Values(1, 3)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& p) {
                             return std::to_string(std::get<1>(p.param)) + (std::get<0>(p.param) ? "ThreadsSelected" : "Threads");
                         });

// The rebuild asking its stop gives the plain rebuild's object; answered true at any of its calls
// it gives null with nothing left allocated (the leak check). An object without faces gives its
// copy, record for record.
TEST(Welding, RebuildAskingItsStop)
{
    CObject3D* o = mfix::solids()[0].make();
    CObject3D* plain = OEF_Function(o, 2.0f);
    rebuildStops = 0;
    rebuildStopAt = -1;
    CObject3D* asked = OEF_Function(o, 2.0f, countedRebuildStop);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(asked, nullptr);
    const int calls = rebuildStops;
    EXPECT_GE(calls, 6);
    ASSERT_EQ(asked->nVertices, plain->nVertices);
    ASSERT_EQ(asked->nFaces, plain->nFaces);
    EXPECT_EQ(std::memcmp(asked->Vertices, plain->Vertices, sizeof(CVertex) * (size_t)plain->nVertices), 0);
    for (int j = 0; j < plain->nFaces; j++)
        ASSERT_TRUE(asked->Faces[j].v0 == plain->Faces[j].v0 && asked->Faces[j].v1 == plain->Faces[j].v1 &&
                    asked->Faces[j].v2 == plain->Faces[j].v2)
            << j;
    for (int at = 1; at <= calls; at++) {
        rebuildStops = 0;
        rebuildStopAt = at;
        EXPECT_EQ(OEF_Function(o, 2.0f, countedRebuildStop), nullptr) << "stopped at call " << at;
    }
    release(asked);
    release(plain);
    CObject3D* cloud = new CObject3D;
    cloud->Init(1000, 0);
    for (int i = 0; i < cloud->nVertices; i++) {
        std::memset(static_cast<void*>(&cloud->Vertices[i]), 0, sizeof(CVertex));
        cloud->Vertices[i].Stok.Init((float)i, std::sin((float)i), 1.0f);
    }
    CObject3D* copy = cloud->Duplicate2();
    for (bool (*stop)() : {(bool (*)()) nullptr, countedRebuildStop}) {
        rebuildStops = 0;
        rebuildStopAt = -1;
        CObject3D* r = OEF_Function(cloud, 7.0f, stop);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->nVertices, 1000);
        EXPECT_EQ(r->nFaces, 0);
        EXPECT_EQ(std::memcmp(r->Vertices, copy->Vertices, sizeof(CVertex) * 1000), 0);
        release(r);
    }
    rebuildStops = 0;
    rebuildStopAt = 1;
    EXPECT_EQ(OEF_Function(cloud, 7.0f, countedRebuildStop), nullptr);
    release(copy);
    release(cloud);
    release(o);
}

TEST(Welding, TagWeldCellsMappingFacesAndText)
{
    // Vertex 5 copies vertex 0 at the origin (a cell corner of the weld grid): moved 3e-6 along x
    // it stays in the origin's cell and welds; moved -3e-6 it falls into the neighbouring cell and
    // stays apart although it is as close. Mappings 0.0005 apart weld, 0.01 apart do not.
    const struct {
        float dx, du;
        int vertices;
    } cases[] = {{3e-6f, 0, 4}, {-3e-6f, 0, 5}, {0, 0.0005f, 4}, {0, 0.01f, 6}};
    for (const auto& c : cases) {
        CObject3D* o = twoTriangles(c.du);
        o->Vertices[5].Stok.x += c.dx;
        CObject3D* r = ConvertLinearTag(o, SMALLF, SMALLF2);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->nVertices, c.vertices) << c.dx << " " << c.du;
        EXPECT_EQ(r->nFaces, 2);
        release(r);
        release(o);
    }
    // Tags 0 and 1: the copies of a diagonal corner stay apart, at exactly one position (the
    // later copy takes the earlier one's).
    {
        CObject3D* o = twoTriangles(0);
        o->Vertices[5].Stok.x += 3e-6f;
        o->Faces[1].tag = 1;
        CObject3D* r = ConvertLinearTag(o, SMALLF, SMALLF2);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->nVertices, 6);
        int at0 = 0;
        for (int i = 0; i < r->nVertices; i++)
            if (r->Vertices[i].Stok.x == 0 && r->Vertices[i].Stok.z == 0) at0++;
        EXPECT_EQ(at0, 2);
        release(r);
        release(o);
    }
    // A face whose corners weld into two vertices and a face degenerate from the start are
    // dropped; the attribute text moves to the result.
    {
        CObject3D* o = twoTriangles(0);
        CObject3D* d = withTriangles(o, {{vmake(0, 0, 0), vmake(1, 0, 0), vmake(2e-6f, 0, 0)}});
        release(o);
        d->Faces[1].v1 = d->Faces[1].v0;  // repeated index in the input
        d->KeyNames = strdup("LOD 2\n");
        CObject3D* r = ConvertLinearTag(d, 1e-3f, SMALLF2);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->nFaces, 1);
        EXPECT_EQ(d->KeyNames, nullptr);
        ASSERT_NE(r->KeyNames, nullptr);
        EXPECT_STREQ(r->KeyNames, "LOD 2\n");
        release(r);
        release(d);
    }
    // PostBoolCP with every nL 0 welds each set of copies with one position and one mapping.
    for (const mfix::Solid& s : mfix::solids()) {
        CObject3D* o = s.make();
        CObject3D* sp = mfix::soup(o);
        std::vector<std::array<float, 5>> keys;
        for (int i = 0; i < sp->nVertices; i++) {
            const CVertex& v = sp->Vertices[i];
            keys.push_back({v.Stok.x, v.Stok.y, v.Stok.z, v.Map.x, v.Map.y});
        }
        std::sort(keys.begin(), keys.end());
        const size_t distinct = (size_t)(std::unique(keys.begin(), keys.end()) - keys.begin());
        CObject3D* r = PostBoolCP(sp);
        ASSERT_NE(r, nullptr) << s.name;
        EXPECT_EQ((size_t)r->nVertices, distinct) << s.name;
        release(r);
        release(sp);
        release(o);
    }
}

TEST(Welding, TagWeldKeepsRealRegionsApart)
{
    // Faces tagged by the side of the plane x = 0 their centre lies on: no vertex of the result is
    // used by faces of both tags, and by position the mesh is as closed as the source.
    for (const char* name : {"fandisk", "elephant", "couplingdown"}) {
        SCOPED_TRACE(name);
        CObject3D* m = cgalmesh::Load(name);
        ASSERT_NE(m, nullptr);
        CObject3D* sp = mfix::soup(m);
        for (int j = 0; j < sp->nFaces; j++) {
            const CFace& f = sp->Faces[j];
            const float cx = sp->Vertices[f.v0].Stok.x + sp->Vertices[f.v1].Stok.x + sp->Vertices[f.v2].Stok.x;
            sp->Faces[j].tag = cx > 0 ? 1 : 0;
        }
        CObject3D* r = ConvertLinearTag(sp, SMALLF, 100.0f);
        ASSERT_NE(r, nullptr);
        std::vector<int> tagOf((size_t)r->nVertices, -1);
        int mixed = 0;
        for (int j = 0; j < r->nFaces; j++) {
            const CFace& f = r->Faces[j];
            for (int v : {f.v0, f.v1, f.v2}) {
                if (tagOf[(size_t)v] >= 0 && tagOf[(size_t)v] != f.tag) mixed++;
                tagOf[(size_t)v] = f.tag;
            }
        }
        EXPECT_EQ(mixed, 0);
        EXPECT_EQ(r->nFaces, m->nFaces);
        EXPECT_LT(r->nVertices, sp->nVertices / 2);
        mfix::closed(r);
        release(r);
        release(sp);
        cgalmesh::Release(m);
    }
}

TEST(Welding, OptimizeZAndFaceCleanUp)
{
    // A curved closed mesh has nothing to merge: one pass, the same faces, a new object.
    {
        CObject3D* s = mfix::sphere(1.0f, 12);
        s->Group = 3;
        CObject3D* z = OptimizeZ(s);
        ASSERT_NE(z, nullptr);
        EXPECT_NE(z, s);
        EXPECT_EQ(z->nFaces, s->nFaces);
        EXPECT_EQ(z->Group, 3);
        release(z);
        release(s);
    }
    // The cube with loose bad faces beside it: slivers with each corner in turn between the two
    // others, a face with a 1e-6 edge, and a fold (two faces across one edge, the second turned back onto the first). The
    // clean-up gives back the cube alone.
    CObject3D* cube = mfix::cube(1.0f);
    cube->Group = 2;
    CObject3D* plain = DEF_Function(cube);
    ASSERT_NE(plain, nullptr);
    mfix::closed(plain);
    const CVector A = vmake(-1, 5, 0), B = vmake(1, 5, 0), M = vmake(0, 5.01f, 0);
    CObject3D* dirty = withTriangles(cube, {{M, A, B},
                                            {A, M, B},
                                            {A, B, M},
                                            {vmake(3, 0, 0), vmake(3, 1, 0), vmake(3, 1, 1e-6f)},
                                            {vmake(0, 9, 0), vmake(1, 9, 0), vmake(0, 9, 1)},
                                            {vmake(1, 9, 0), vmake(0, 9, 0), vmake(0, 9.001f, 1)}});
    dirty->Group = 2;
    CObject3D* clean = DEF_Function(dirty);
    ASSERT_NE(clean, nullptr);
    EXPECT_EQ(clean->nFaces, plain->nFaces);
    EXPECT_EQ(clean->Group, 2);
    mfix::valid(clean);
    mfix::closed(clean);
    EXPECT_NEAR(mfix::volume(clean), 1.0, 1e-5);
    release(clean);
    release(dirty);
    release(plain);
    // Nothing but bad faces: nothing is left.
    CObject3D* none = new CObject3D;
    CObject3D* slivers = withTriangles(none, {{M, A, B}, {A, B, M}});
    EXPECT_EQ(DEF_Function(slivers), nullptr);
    release(slivers);
    release(none);
    release(cube);
    // On real meshes (a CAD part with long thin faces, scans) no face of the result has a repeated
    // index, a short normal or a neighbour folded back onto it, and what is removed is a small part
    // of the surface (the holes of removed slivers stay open: nothing fills them).
    for (const char* name : {"fandisk", "elephant", "couplingdown"}) {
        SCOPED_TRACE(name);
        CObject3D* m = cgalmesh::Load(name);
        ASSERT_NE(m, nullptr);
        CObject3D* r = DEF_Function(m);
        ASSERT_NE(r, nullptr);
        mfix::valid(r);
        EXPECT_NEAR(mfix::area(r), mfix::area(m), 0.02 * mfix::area(m));
        r->SetF012Near();
        int bad = 0;
        for (int j = 0; j < r->nFaces; j++) {
            const CFace& f = r->Faces[j];
            if (f.Norm.dot(f.Norm) < 0.25f) bad++;
            for (int n : {f.f01, f.f12, f.f20})
                if (n >= 0 && f.Norm.dot(r->Faces[n].Norm) < -(1.0f - SMALLF2)) bad++;
        }
        EXPECT_EQ(bad, 0);
        release(r);
        cgalmesh::Release(m);
    }
}
