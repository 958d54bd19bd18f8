// Ring selection, level moves and close-vertex merging: the cases of the operations, and the ring
// step through the position hash against the scan of every face on random meshes with seams.
#include "modelfixtures.h"

#include "modelling/rings.h"

#include <cmath>
#include <random>

using namespace mfix;

namespace {

// An n x n grid of quads in the plane y = 0 (open), cells of size 1, split into triangles.
CObject3D* grid(int n)
{
    CObject3D* g = new CObject3D;
    g->FlatGrid((float)n, (float)n, n);
    placed(g);
    // The neighbour links are set here so that callers can ask for the border straight away.
    g->SetF012();
    return g;
}

// The ring step of every face, scanned in face order: the definition the hash must reproduce.
template <class F>
void scanOthers(CObject3D* o, int v, F visit)
{
    const CVector p = o->Vertices[v].Stok;
    // Corners are matched by position, not by index, so the copies on a seam count as one point.
    // vdist2 is a squared distance, and so SMALLF is a squared limit here.
    auto co = [&](int u) { return vdist2(p, o->Vertices[u].Stok) < SMALLF; };
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        // m1 and m2 become the two corners other than the one at p. If two corners of a face lie
        // at p, the later test wins, so a face is visited at most once. The order of visits
        // matters to callers that overwrite: the last face to reach a vertex decides its value.
        int m1 = -1, m2 = -1;
        if (co(f.v0)) m1 = f.v1, m2 = f.v2;
        if (co(f.v1)) m1 = f.v0, m2 = f.v2;
        if (co(f.v2)) m1 = f.v0, m2 = f.v1;
        if (m1 >= 0) visit(m1, m2);
    }
}

std::vector<int> tags(CObject3D* o)
{
    std::vector<int> t;
    for (int i = 0; i < o->nVertices; i++) t.push_back(o->Vertices[i].tag);
    return t;
}

// A random heightfield grid whose quads each have their own corner copies on some rows (seams
// met by position only).
CObject3D* seamedField(std::mt19937& rng, int n)
{
    std::uniform_real_distribution<float> h(-0.3f, 0.3f);
    // One height per grid point, shared by all its vertex copies, so the copies coincide exactly.
    std::vector<float> height((size_t)(n + 1) * (n + 1));
    for (float& y : height) y = h(rng);
    CObject3D* o = new CObject3D;
    // Room for four own corners per quad, the most that can be needed; nVertices is cut to the
    // number really made further down.
    o->Init(4 * n * n, 2 * n * n);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)(4 * n * n));
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)(2 * n * n));
    int v = 0, f = 0;
    // For each grid point the vertex made for it by the sharing rows, or -1 as long as there is
    // none.
    std::vector<int> shared((size_t)(n + 1) * (n + 1), -1);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            int c[4];
            const int ij[4][2] = {{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}};
            for (int k = 0; k < 4; k++) {
                const size_t key = (size_t)ij[k][0] * (n + 1) + ij[k][1];
                // Rows 1, 4, 7 and so on make four new vertices per quad and do not enter them in
                // shared. Row 2 therefore finds nothing for the points it has in common with row 1
                // and makes its own, which leaves a seam on both sides of row 1 and between the
                // quads within it.
                const bool own = (i % 3) == 1;  // every third row of quads has its own copies
                if (!own && shared[key] >= 0) {
                    c[k] = shared[key];
                    continue;
                }
                o->Vertices[v].Stok = vmake((float)ij[k][1], height[key], (float)ij[k][0]);
                if (!own) shared[key] = v;
                c[k] = v++;
            }
            o->Faces[f++].Init(c[0], c[1], c[2]);
            o->Faces[f++].Init(c[0], c[2], c[3]);
        }
    o->nVertices = v;
    o->SetFaces();
    o->CalculateNormals(-1);
    o->SetF012();
    return placed(o);
}


// Close-vertex merging as first written, every face compared with every unmarked face of its sort
// window: the reference the position lookup of repeated faces must reproduce.
void mergeCloseByWindows(CObject3D* obj)
{
    // Set before the early return, so an empty object counts as modified too.
    obj->Modified = 1;
    const int nf = obj->nFaces;
    if (nf == 0 || obj->nVertices == 0) return;
    const int W = obj->ReorderY();
    double sum = 0;
    for (int j = 0; j < nf; j++) {
        const CFace& f = obj->Faces[j];
        const int e[3][2] = {{f.v0, f.v1}, {f.v1, f.v2}, {f.v0, f.v2}};
        for (const auto& ab : e) {
            const CVector d = vsub(obj->Vertices[ab[0]].Stok, obj->Vertices[ab[1]].Stok);
            // Each edge adds the smallest of its three coordinate differences, and the mean over
            // all edges is the grid step. One flat direction shared by all edges makes the step 0,
            // and magnet then leaves the points alone.
            sum += std::min(std::fabs(d.x), std::min(std::fabs(d.y), std::fabs(d.z)));
        }
    }
    const float g = (float)(sum / (3.0 * nf));
    auto snap = [&](CVector p) {
        magnet(p, g);
        return p;
    };
    for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].Stok = snap(obj->Vertices[i].Stok);
    // Links and border are found after the snap, which may have brought vertices together. The
    // tags are cleared first because the loop below takes any nonzero tag as border.
    obj->SetF012Near();
    for (int i = 0; i < obj->nVertices; i++) {
        obj->Vertices[i].tag = obj->Vertices[i].tag2 = 0;
        obj->Vertices[i].group = 0;
    }
    SelectEdgesOne(obj);
    const int nv = obj->nVertices;
    for (int l = 0; l < nv; l++) {
        if (!obj->Vertices[l].tag) continue;
        // In long long, so that four windows added to an index cannot overflow an int. The range
        // is clamped to the vertex array.
        const long long lo = std::max(0LL, (long long)l - 4LL * W), hi = std::min((long long)nv, (long long)l + 4LL * W);
        int best = -1;
        // The limit is on the squared distance, so a partner must be nearer than 100 units. The
        // strict comparison keeps the lowest index on a tie.
        float bestD = 10000.0f;
        for (long long m = lo; m < hi; m++) {
            if (m == l) continue;
            const float d = vdist2(obj->Vertices[l].Stok, obj->Vertices[m].Stok);
            if (d < bestD) {
                bestD = d;
                best = (int)m;
            }
        }
        obj->Vertices[l].group = -1;
        // Both vertices go to the snapped midpoint at once, and later border vertices measure
        // against the moved positions. Running this loop in another order could give another
        // result.
        if (best >= 0) obj->Vertices[l].Stok = obj->Vertices[best].Stok = snap(vscale(vadd(obj->Vertices[l].Stok, obj->Vertices[best].Stok), 0.5f));
    }
    for (int j = 0; j < nf; j++) {
        CFace& f = obj->Faces[j];
        const CVector &a = obj->Vertices[f.v0].Stok, &b = obj->Vertices[f.v1].Stok, &c = obj->Vertices[f.v2].Stok;
        // 2 takes a face out of the search for repeats below and becomes 1 at the end. A collapsed
        // triangle has a zero cross product, so it gets 2 as well.
        f.tag2 = vdot(vcross(vsub(b, a), vsub(c, a)), f.Norm) >= 0 ? 2 : 0;
    }
    // Each face carries its old index through the sort in tag. From that, where maps old to new:
    // if face 7 lands at 2, where[7] is 2 and links to 7 are rewritten to 2. Links outside the
    // range, such as -1 for no neighbour, stay as they are.
    for (int j = 0; j < nf; j++) obj->Faces[j].tag = j;
    const int W2 = obj->ReorderYFaces();
    std::vector<int> where((size_t)nf);
    for (int j = 0; j < nf; j++) where[(size_t)obj->Faces[j].tag] = j;
    for (int j = 0; j < nf; j++) {
        CFace& f = obj->Faces[j];
        for (int* n : {&f.f01, &f.f12, &f.f20})
            if (*n >= 0 && *n < nf) *n = where[(size_t)*n];
    }
    obj->SetFaces();
    auto co = [&](int u, int v) { return vdist2(obj->Vertices[u].Stok, obj->Vertices[v].Stok) < SMALLF; };
    // True if face n is linked to f, which puts f two links away from the face that has n as
    // neighbour.
    auto neighbourOf = [&](int n, int f) {
        if (n < 0) return false;
        const CFace& h = obj->Faces[n];
        return h.f01 == f || h.f12 == f || h.f20 == f;
    };
    for (int l = 0; l < nf; l++) {
        CFace& fl = obj->Faces[l];
        if (fl.tag2 != 0) continue;
        const int a[3] = {fl.v0, fl.v1, fl.v2};
        const long long lo = std::max(0LL, (long long)l - 2LL * W2), hi = std::min((long long)nf, (long long)l + 2LL * W2);
        for (long long k = lo; k < hi; k++) {
            // A face already marked 1 is no longer a partner. Of two equal faces the first finds
            // the second and is marked; the second then finds nothing and stays.
            if (k == l || obj->Faces[k].tag2 != 0) continue;
            const CFace& fk = obj->Faces[k];
            const int b[3] = {fk.v0, fk.v1, fk.v2};
            // Counts directed edges that coincide. A copy with the same winding gives 3 whichever
            // corner it starts at, while a copy turned over runs its edges backwards and gives 0.
            // Two matches are enough only if face k is also linked to a neighbour of this face.
            int matches = 0;
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++)
                    if (co(a[i], b[j]) && co(a[(i + 1) % 3], b[(j + 1) % 3])) matches++;
            if (matches == 3 || (matches == 2 && (neighbourOf(fl.f01, (int)k) || neighbourOf(fl.f12, (int)k) ||
                                                  neighbourOf(fl.f20, (int)k)))) {
                fl.tag2 = 1;
                break;
            }
        }
    }
    for (int j = 0; j < nf; j++) {
        CFace& f = obj->Faces[j];
        if (f.tag2 == 2) f.tag2 = 1;
        // Two corners in one place mark the face whatever the search found. After this loop tag2
        // is 0 or 1.
        if (co(f.v0, f.v1) || co(f.v1, f.v2) || co(f.v2, f.v0)) f.tag2 = 1;
    }
}

// A seamed field with some faces repeated: copies on the same corners, on corner copies moved
// less than the coincidence distance, turned over, and a few corners pulled onto a neighbour.
CObject3D* fieldWithRepeats(std::mt19937& rng, int n)
{
    CObject3D* s = seamedField(rng, n);
    std::uniform_int_distribution<int> pick(0, s->nFaces - 1), kind(0, 3);
    // At most 0.0008 per axis, which moves a corner by no more than about 0.0014.
    std::uniform_real_distribution<float> jitter(-0.0008f, 0.0008f);
    const int extra = s->nFaces / 4;
    CObject3D* o = new CObject3D;
    // Three new vertices for each extra face is the worst case, reached if every draw is kind 1;
    // the counts are cut to the real ones below.
    o->Init(s->nVertices + 3 * extra, s->nFaces + extra);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)(s->nVertices + 3 * extra));
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)(s->nFaces + extra));
    for (int i = 0; i < s->nVertices; i++) o->Vertices[i].Stok = s->Vertices[i].Stok;
    for (int j = 0; j < s->nFaces; j++) o->Faces[j].Init(s->Faces[j].v0, s->Faces[j].v1, s->Faces[j].v2);
    int v = s->nVertices, f = s->nFaces;
    for (int e = 0; e < extra; e++) {
        const CFace& src = s->Faces[pick(rng)];
        int c[3] = {src.v0, src.v1, src.v2};
        switch (kind(rng)) {
        case 0: break;
        case 1:
            for (int& x : c) {
                // Copied from s, not from o, so the copy stays near the original place even if the
                // corner in o has been pulled away.
                o->Vertices[v].Stok = vadd(s->Vertices[x].Stok, vmake(jitter(rng), jitter(rng), jitter(rng)));
                x = v++;
            }
            break;
        case 2: std::swap(c[1], c[2]); break;
        // The vertex itself is moved, so the source face and the repeat both collapse, and the
        // other faces on that vertex are stretched along.
        default: o->Vertices[c[0]].Stok = o->Vertices[c[1]].Stok; break;
        }
        o->Faces[f++].Init(c[0], c[1], c[2]);
    }
    o->nVertices = v;
    o->nFaces = f;
    // Only now, since src refers to faces inside s.
    release(s);
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}
}  // namespace

TEST(Rings, Magnet)
{
    // Coordinates are cut towards zero, not rounded: 1.3 / 0.5 = 2.6 gives 2 steps, so 1.0, and
    // -1.3 gives -1.0 where rounding down would give -1.5.
    CVector v = vmake(1.3f, -1.3f, 0.2f);
    magnet(v, 0.5f);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, -1.0f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);
    for (float bad : {0.0f, NAN, INFINITY}) {
        CVector w = vmake(1.3f, 2, 3);
        magnet(w, bad);
        EXPECT_EQ(w.x, 1.3f) << bad;
    }
}

TEST(Rings, ClosedMeshHasNoBorder)
{
    CObject3D* o = sphere(1, 8);
    o->SetF012();
    SelectEdges(o);
    for (int t : tags(o)) EXPECT_EQ(t, 0);
    const CVector before = o->Vertices[5].Stok;
    // Without a marked vertex there is no ring to move, so the call returns 0 and leaves the
    // positions alone.
    EXPECT_EQ(MoveLevel(o, 1, 1.0f, 0), 0);
    EXPECT_EQ(o->Vertices[5].Stok.y, before.y);
    release(o);
}

TEST(Rings, GrowOneRingPerCallCarryingTheBorderVertex)
{
    CObject3D* g = grid(8);
    SelectEdges(g);
    int marked = 0;
    for (int i = 0; i < g->nVertices; i++)
        if (g->Vertices[i].tag) {
            // The tag is the index plus one, which keeps 0 free for unmarked vertices, vertex 0
            // included.
            EXPECT_EQ(g->Vertices[i].tag, i + 1);
            marked++;
        }
    EXPECT_EQ(marked, 32);
    // Ring k holds the vertices k cells in from the border (the grid is 9 x 9 points).
    const int expected[] = {32 + 24, 32 + 24 + 16, 32 + 24 + 16 + 8, 81};
    for (int k : expected) {
        SelectClose(g);
        int n = 0;
        for (int i = 0; i < g->nVertices; i++) {
            const int t = g->Vertices[i].tag;
            if (!t) continue;
            n++;
            // The tag names a border vertex.
            const CVector& b = g->Vertices[t - 1].Stok;
            // The grid is 8 wide and centred on the origin, so a border vertex has x or z at 4 or
            // -4.
            EXPECT_TRUE(std::fabs(std::fabs(b.x) - 4) < 1e-5f || std::fabs(std::fabs(b.z) - 4) < 1e-5f);
        }
        EXPECT_EQ(n, k);
    }
    release(g);
}

TEST(Rings, LevelsAndMoves)
{
    CObject3D* g = grid(6);
    SelectEdgesOne(g);
    // SelectCloseTag returns how many vertices it newly marks around a level. The 7 x 7 points
    // have 24 on the border, then 16, 8 and 1, so the call for level 4 finds none left.
    EXPECT_EQ(SelectCloseTag(g, 1), 16);
    EXPECT_EQ(SelectCloseTag(g, 2), 8);
    EXPECT_EQ(SelectCloseTag(g, 3), 1);
    EXPECT_EQ(SelectCloseTag(g, 4), 0);
    SelectInvert(g);
    int ones = 0;
    for (int t : tags(g)) ones += t == 1;
    EXPECT_EQ(ones, 0) << "every vertex was marked, so 1 - t leaves none at 1";
    for (int i = 0; i < g->nVertices; i++) g->Vertices[i].tag = i % 2;
    MoveSelected(g, 1, 0.5f);
    MoveSelected(g, 7, 9.0f);  // no such axis
    for (int i = 0; i < g->nVertices; i++) EXPECT_EQ(g->Vertices[i].Stok.y, i % 2 ? 0.5f : 0.0f);
    release(g);

    // The ring next to the border moves by its distance from its border vertex; mode 1 measures
    // along the axis alone; modes 2 and 3 limit the moves to 0.8 of the largest.
    for (int mode = 0; mode < 4; mode++) {
        CObject3D* h = grid(6);
        // Tilted so that distance along y differs from full distance; on a flat grid the modes
        // that measure along the axis would find 0.
        for (int i = 0; i < h->nVertices; i++) h->Vertices[i].Stok.y = 0.1f * h->Vertices[i].Stok.x;
        SelectEdges(h);
        EXPECT_EQ(MoveLevel(h, 1, 2.0f, mode), 1);
        float most = 0;
        for (int i = 0; i < h->nVertices; i++) {
            const CVertex& v = h->Vertices[i];
            most = std::max(most, v.coef);
            if (v.tag) {
                EXPECT_EQ(v.coef, 0.0f);
            }
            if (mode & 1) {
                // Along y two vertices differ by at most the tilt times the width, 0.1 x 6 = 0.6;
                // modes 1 and 3 measure that way.
                EXPECT_LE(v.coef, 0.1f * 6 + 1e-5f);
            }
            // Only y has moved, so the old height can still be worked out from x.
            EXPECT_NEAR(v.Stok.y, 0.1f * v.Stok.x + 2.0f * v.coef, 1e-5f);
        }
        EXPECT_GT(most, 0.0f);
        if (mode >= 2) {
            int limited = 0;
            // Moves cut to the limit share exactly the same value, so the largest must occur more
            // than once.
            for (int i = 0; i < h->nVertices; i++) limited += h->Vertices[i].coef == most;
            EXPECT_GT(limited, 1);
        }
        release(h);
    }
}

TEST(Rings, HashedRingStepMatchesTheFaceScan)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 6; round++) {
        CObject3D* a = seamedField(rng, 5 + round);
        // The copy keeps the vertex numbering, which the comparison needs because the tags are
        // vertex indices plus one.
        CObject3D* b = a->Duplicate2();
        placed(b);
        SelectEdges(a);
        SelectEdges(b);
        for (int step = 0; step < 3; step++) {
            // SelectClose by the scan.
            for (int i = 0; i < b->nVertices; i++) b->Vertices[i].tag2 = b->Vertices[i].tag;
            // Reads the tags saved in tag2, so marks made during this step do not spread further
            // within it. Marked vertices are overwritten too, and the last writer wins, so the
            // hashed step must also keep the scan's order of vertices and faces.
            for (int j = 0; j < b->nVertices; j++) {
                const int value = b->Vertices[j].tag2;
                if (value) scanOthers(b, j, [&](int m1, int m2) { b->Vertices[m1].tag = b->Vertices[m2].tag = value; });
            }
            SelectClose(a);
            ASSERT_EQ(tags(a), tags(b)) << round << " " << step;
        }
        // MoveLevel by the scan.
        for (int i = 0; i < b->nVertices; i++) b->Vertices[i].coef = 0;
        for (int i = 0; i < b->nVertices; i++) {
            const int t = b->Vertices[i].tag;
            if (!t) continue;
            scanOthers(b, i, [&](int m1, int m2) {
                // Only unmarked vertices get a distance, measured to the border vertex named by
                // the tag. If several marked vertices reach one, the last sets it.
                for (int m : {m1, m2})
                    if (b->Vertices[m].tag == 0) b->Vertices[m].coef = std::sqrt(vdist2(b->Vertices[m].Stok, b->Vertices[t - 1].Stok));
            });
        }
        MoveLevel(a, 1, 1.0f, 0);
        for (int i = 0; i < a->nVertices; i++) ASSERT_EQ(a->Vertices[i].coef, b->Vertices[i].coef) << i;
        release(a);
        release(b);
    }
}

TEST(Rings, MergeCloseMarksRepeatsAndCollapses)
{
    // Two copies of one triangle: one of them is marked.
    CObject3D* o = new CObject3D;
    o->Init(6, 2);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 6);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2);
    const float P[3][3] = {{0.13f, 0.27f, 0.51f}, {1.37f, 0.41f, 0.29f}, {0.33f, 1.61f, 0.87f}};
    // The second triangle has the same positions but its own vertices, so the repeat can be found
    // by position only.
    for (int i = 0; i < 6; i++) o->Vertices[i].Stok = vmake(P[i % 3][0], P[i % 3][1], P[i % 3][2]);
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(3, 4, 5);
    o->SetFaces();
    o->CalculateNormals(-1);
    MergeClose(o);
    EXPECT_EQ(o->Faces[0].tag2 + o->Faces[1].tag2, 1);
    for (int i = 0; i < o->nVertices; i++) EXPECT_TRUE(std::isfinite(o->Vertices[i].Stok.x));
    release(o);

    // A triangle whose two vertices end at one place is marked.
    CObject3D* t = new CObject3D;
    t->Init(3, 1);
    std::memset(static_cast<void*>(t->Vertices), 0, sizeof(CVertex) * 3);
    std::memset(static_cast<void*>(t->Faces), 0, sizeof(CFace));
    t->Vertices[0].Stok = vmake(0.11f, 0.23f, 0.37f);
    // About 0.003 from vertex 0. By the rule in mergeCloseByWindows the step is about 0.106, and
    // both vertices fall to 1, 2 and 3 steps along x, y and z.
    t->Vertices[1].Stok = vmake(0.112f, 0.231f, 0.372f);
    t->Vertices[2].Stok = vmake(1.19f, 0.91f, 0.53f);
    t->Faces[0].Init(0, 1, 2);
    t->SetFaces();
    t->CalculateNormals(-1);
    MergeClose(t);
    EXPECT_EQ(t->Faces[0].tag2, 1);
    release(t);

    // A flat grid: every edge is flat along y, so the grid step is 0 and nothing is snapped;
    // no position becomes invalid.
    CObject3D* g = grid(4);
    MergeClose(g);
    for (int i = 0; i < g->nVertices; i++) {
        const CVector& p = g->Vertices[i].Stok;
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_EQ(p.y, 0.0f);
    }
    release(g);

    CObject3D* empty = new CObject3D;
    MergeClose(empty);
    EXPECT_EQ(empty->Modified, 1);
    release(empty);
}

TEST(Rings, MergeCloseMatchesTheWindowScan)
{
    std::mt19937 rng(23);
    for (int round = 0; round < 8; round++) {
        CObject3D* a = fieldWithRepeats(rng, 4 + 2 * round);
        if (round % 2) {
            // Heights on a coarse grid: many edges flat along y, corners snapped together.
            for (int i = 0; i < a->nVertices; i++) a->Vertices[i].Stok.y = 0.1f * std::round(10.0f * a->Vertices[i].Stok.y);
            // The heights have changed, and the test for turned faces compares against the stored
            // normals.
            a->CalculateNormals(-1);
        }
        // Copied before MergeClose moves vertices and reorders a, so both versions start from the
        // same mesh.
        CObject3D* b = a->Duplicate2();
        placed(b);
        MergeClose(a);
        mergeCloseByWindows(b);
        int marked = 0;
        ASSERT_EQ(a->nFaces, b->nFaces);
        for (int j = 0; j < a->nFaces; j++) {
            ASSERT_EQ(a->Faces[j].tag2, b->Faces[j].tag2) << round << " face " << j;
            // The flags are compared index by index, so the faces must also have been sorted into
            // the same order.
            ASSERT_EQ(a->Faces[j].v0, b->Faces[j].v0);
            marked += a->Faces[j].tag2;
        }
        for (int i = 0; i < a->nVertices; i++) ASSERT_EQ(vdist2(a->Vertices[i].Stok, b->Vertices[i].Stok), 0.0f) << i;
        // With none or all of the faces marked, the two versions could agree without the search
        // for repeats being tested.
        EXPECT_GT(marked, 0) << round;
        EXPECT_LT(marked, a->nFaces) << round;
        release(a);
        release(b);
    }
}
