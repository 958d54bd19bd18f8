// The grid searches of the border walk and of the brush's sphere growth give exactly the answers
// of the plain scans they replace, on random inputs with ties, duplicates, gaps and faces of very
// different sizes.
#include "cmake/test_paths.h"
#include "modelfixtures.h"

#include "mesh/edges.h"
#include "mesh/figure.h"
#include "modelling/brushes.h"
#include "modelling/caps.h"

#include <numeric>
#include <random>

using namespace mfix;

namespace {

// The border walk scanning every unmarked edge at every step.
std::vector<int> plainWalk(CObject3D* o, _EdgeListD& e, bool& found)
{
    std::vector<int> out;
    // The walk starts at the lowest-numbered unmarked edge, so repeated calls on the same list
    // take the remaining figures in a fixed order. With no such edge, found is false and the
    // result is empty.
    int s = -1;
    for (int i = 0; i < e.nList && s < 0; i++)
        if (e.List[i].mark == 0) s = i;
    found = s >= 0;
    if (s < 0) return out;
    out.push_back(e.List[s].a);
    e.List[s].mark = 1;
    int cur = s;
    bool closed = false, first = true;
    for (;;) {
        const CVector& P = o->Vertices[e.List[cur].b].Stok;
        int best = -1;
        float bestD = 100000.0f;
        // The next edge is the unmarked one starting nearest to P, the end of the current edge.
        // The strict comparison gives ties to the lowest index, an order the grid search has to
        // reproduce where points coincide.
        for (int i = 0; i < e.nList; i++) {
            if (e.List[i].mark != 0) continue;
            CVector d = vsub(o->Vertices[e.List[i].a].Stok, P);
            const float dd = vdot(d, d);
            if (dd < bestD) {
                bestD = dd;
                best = i;
            }
        }
        // The start edge stays marked during the first search so that it can't follow itself, then
        // is unmarked so that a later step can come back to it and close the figure. For edges
        // 0-1, 1-2, 2-0 the third search, from vertex 0, finds the start again and the result is
        // 0, 1, 2.
        if (first) {
            e.List[s].mark = 0;
            first = false;
        }
        if (best == s) {
            closed = true;
            break;
        }
        if (best < 0) break;
        e.List[best].mark = 1;
        out.push_back(e.List[best].a);
        cur = best;
    }
    // The start edge was left open for closing, so it is marked again here; otherwise the next
    // call would begin at it once more. A walk that doesn't close returns nothing but keeps its
    // edges marked, while found stays true.
    e.List[s].mark = 1;
    if (!closed) out.clear();
    return out;
}

// The sphere growth scanning every face of each window (the tool's y buckets), face tags, third
// tags and vertex tags as the tool leaves them.
void plainGrowth(CObject3D* o, int seed)
{
    if (seed < 0 || seed >= o->nFaces) return;
    auto centre = [&](const CFace& f) { return vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 1.0f / 3.0f); };
    const CVector S = centre(o->Faces[seed]);
    std::vector<int> face;
    // Faces already tagged take no part in the growth. If the seed is one of them the frontier
    // starts empty and the seed alone gets tag3.
    for (int j = 0; j < o->nFaces; j++)
        if (o->Faces[j].tag == 0) face.push_back(j);
    const int n = (int)face.size();
    std::vector<CVector> C((size_t)n);
    std::vector<float> R((size_t)n), D((size_t)n);
    float ymin = 100000.0f, ymax = -100000.0f;
    for (int k = 0; k < n; k++) {
        const CFace& f = o->Faces[face[(size_t)k]];
        C[(size_t)k] = centre(f);
        // The radius is the distance from the centroid to the first corner, not to the farthest
        // one, so it depends on the corner order.
        R[(size_t)k] = std::sqrt(vdist2(f.p0->Stok, C[(size_t)k]));
        D[(size_t)k] = vdist2(C[(size_t)k], S);
        ymin = std::fmin(ymin, C[(size_t)k].y);
        ymax = std::fmax(ymax, C[(size_t)k].y);
    }
    std::vector<int> order((size_t)n);
    std::iota(order.begin(), order.end(), 0);
    // Sorting by height turns a range of y buckets into one contiguous range of positions. From
    // here on k, m and the frontier hold sorted positions, and Fs leads back to the face numbers.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return C[(size_t)a].y < C[(size_t)b].y; });
    std::vector<CVector> Cs((size_t)n);
    std::vector<float> Rs((size_t)n), Ds((size_t)n);
    std::vector<int> Fs((size_t)n);
    for (int k = 0; k < n; k++) {
        const int s = order[(size_t)k];
        Cs[(size_t)k] = C[(size_t)s];
        Rs[(size_t)k] = R[(size_t)s];
        Ds[(size_t)k] = D[(size_t)s];
        Fs[(size_t)k] = face[(size_t)s];
    }
    const float lo = ymin - SMALLF2, span = ymax - ymin + 2 * SMALLF2, bucket = span / 16;
    // Heights map to buckets 0 to 15, clamped at both ends: a centre halfway up the span falls in
    // bucket 8.
    auto bucketOf = [&](float y) { return std::min(15, std::max(0, (int)(16 * (y - lo) / span))); };
    int first[16], last[16];
    // An empty bucket keeps 100000 and -100000, which the window code below tests for.
    for (int b = 0; b < 16; b++) {
        first[b] = 100000;
        last[b] = -100000;
    }
    for (int p = 0; p < n; p++) {
        const int b = bucketOf(Cs[(size_t)p].y);
        first[b] = std::min(first[b], p);
        last[b] = std::max(last[b], p);
    }
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag3 = 0;
    o->Faces[seed].tag3 = 1;
    std::vector<int> frontier, next;
    for (int k = 0; k < n; k++)
        if (Fs[(size_t)k] == seed) frontier.push_back(k);
    while (!frontier.empty()) {
        next.clear();
        for (int k : frontier) {
            // The window's half-width in buckets grows with the squared distance from the seed: 0
            // at the seed itself gives 1, and a value of three buckets gives 7. It stays a double
            // until the range check, so a huge value is never cast to int; from 64 up every
            // position is scanned.
            const double wd = std::trunc(2.0 * Ds[(size_t)k] / bucket + 1.0);
            int from = 0, to = n;
            if (wd > 0 && wd < 64) {
                const int w = (int)wd, b = bucketOf(Cs[(size_t)k].y);
                int lo_b = b - w, hi_b = b + w;
                // Empty end buckets are skipped towards b, which is never empty because it holds
                // k. A window running past either end keeps the default 0 or n.
                if (lo_b >= 0) {
                    while (lo_b < b && first[lo_b] == 100000) lo_b++;
                    from = first[lo_b];
                }
                if (hi_b < 16) {
                    while (hi_b > b && last[hi_b] == -100000) hi_b--;
                    to = last[hi_b] + 1;
                }
                from = std::max(0, from);
                to = std::min(to, n);
            }
            for (int m = from; m < to; m++) {
                if (o->Faces[Fs[(size_t)m]].tag3 != 0) continue;
                // Growth only goes outward: m must lie strictly farther from the seed than k, and
                // the two spheres must strictly overlap.
                if (Ds[(size_t)k] < Ds[(size_t)m] &&
                    std::sqrt(vdist2(Cs[(size_t)k], Cs[(size_t)m])) < Rs[(size_t)k] + Rs[(size_t)m]) {
                    // Marking at once keeps a face that several frontier faces touch from entering
                    // next twice. The 2 becomes 1 when the round ends.
                    o->Faces[Fs[(size_t)m]].tag3 = 2;
                    next.push_back(m);
                }
            }
        }
        std::sort(next.begin(), next.end());
        for (int m : next) o->Faces[Fs[(size_t)m]].tag3 = 1;
        frontier.swap(next);
    }
    // Here group marks the corners of faces that were tagged before or reached. Unreached faces
    // get tag 1, and so do vertices that no marked face uses; a corner shared by a reached and an
    // unreached face stays untagged.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].group = 0;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.tag != 0 || o->Faces[j].tag3 != 0)
            o->Vertices[f.v0].group = o->Vertices[f.v1].group = o->Vertices[f.v2].group = 1;
        else
            f.tag = 1;
    }
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].group == 0) o->Vertices[i].tag = 1;
}

// Random triangles: clusters of small ones, a few large ones, shared and repeated corners.
CObject3D* randomSoup(std::mt19937& rng, int nf)
{
    std::uniform_real_distribution<float> u(-1, 1);
    CObject3D* o = new CObject3D;
    o->Init(3 * nf, nf);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 3 * (size_t)nf);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)nf);
    for (int j = 0; j < nf; j++) {
        // About one triangle in twenty is large; the others have size 0.05, 0.15 or 0.25.
        const float size = rng() % 20 == 0 ? 3.0f : 0.05f + 0.1f * (float)(rng() % 3);
        const CVector c = vmake(4 * u(rng), (float)(rng() % 5) * 0.5f, 4 * u(rng));
        for (int k = 0; k < 3; k++) {
            CVector p = vadd(c, vmake(size * u(rng), size * u(rng), size * u(rng)));
            // Only corners of earlier triangles are drawn, so the position is already set, and j >
            // 0 avoids a modulo by zero. The position repeats but the vertex index does not.
            if (j > 0 && rng() % 4 == 0) p = o->Vertices[rng() % (3 * j)].Stok;  // a repeated corner
            o->Vertices[3 * j + k].Stok = p;
        }
        o->Faces[j].Init(3 * j, 3 * j + 1, 3 * j + 2);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

}  // namespace

TEST(NearSearch, BorderWalkMatchesThePlainScan)
{
    std::mt19937 rng(21);
    for (int r = 0; r < 40; r++) {
        // A few closed polygons (one of them with a gap), some sharing points, edges shuffled.
        CObject3D* o = new CObject3D;
        const int nv = 400;
        o->Init(nv, 1);
        std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * nv);
        std::vector<std::pair<int, int>> edges;
        int at = 0;
        while (at < nv - 3) {
            // At least four vertices remain whenever the loop runs, so len is never below 3.
            const int len = std::min(nv - at, 3 + (int)(rng() % 60));
            const CVector c = vmake((float)(rng() % 5), (float)(rng() % 3), (float)(rng() % 5));
            const float rad = 0.2f + 0.1f * (float)(rng() % 10);
            for (int k = 0; k < len; k++) {
                const float a = 6.2831853f * (float)k / (float)len;
                o->Vertices[at + k].Stok = vadd(c, vmake(rad * std::cos(a), 0, rad * std::sin(a)));
                // Copying points from earlier polygons creates zero distances and exact ties
                // between edges of different figures.
                if (rng() % 10 == 0 && at > 0) o->Vertices[at + k].Stok = o->Vertices[rng() % at].Stok;
            }
            const bool gap = rng() % 4 == 0;
            for (int k = 0; k < len; k++)
                if (!(gap && k == len / 2)) edges.push_back({at + k, at + (k + 1) % len});
            at += len;
        }
        std::shuffle(edges.begin(), edges.end(), rng);
        // Each walk marks the edges it uses, so each gets its own list, filled in the same order
        // to keep indices and tie-breaks comparable.
        _EdgeListD a, b;
        a.Init((int)edges.size());
        b.Init((int)edges.size());
        for (auto& e : edges) {
            a.AddEdge0(e.first, e.second, 0);
            b.AddEdge0(e.first, e.second, 0);
        }
        for (int figure = 0; figure < 100; figure++) {
            bool found = false;
            std::vector<int> want = plainWalk(o, b, found);
            CFigure* f = GetFigureFromSelected(o, a);
            std::vector<int> got;
            // A null figure counts as an empty result, which also matches a walk that failed to
            // close; found tells that case from the end of the edges.
            if (f) {
                for (CElement<int>* e = f->List.first; e; e = e->next) got.push_back(e->data);
                f->Free();
                delete f;
            }
            ASSERT_EQ(got, want) << "round " << r << " figure " << figure;
            // The marks must agree as well, since they decide where the next figure starts.
            for (int i = 0; i < a.nList; i++) ASSERT_EQ(a.List[i].mark, b.List[i].mark);
            if (!found) break;
        }
        a.Free();
        b.Free();
        release(o);
    }
}

TEST(NearSearch, SphereGrowthMatchesTheWindowScan)
{
    std::mt19937 rng(8);
    const int rounds = KESTOMAR_SANITIZED ? 8 : 30;
    for (int r = 0; r < rounds; r++) {
        // The shapes take turns: round 0 is a sphere, round 1 a torus, round 2 a soup of 380
        // triangles.
        CObject3D* o = r % 3 == 0 ? sphere(2, 12 + r) : r % 3 == 1 ? torus(2, 0.5f, 10 + r) : randomSoup(rng, 300 + 40 * r);
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = rng() % 9 == 0;
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
        const int seed = (int)(rng() % (unsigned)o->nFaces);
        CObject3D* c = o->Duplicate2();
        // Both objects need the same starting tags, because these decide which faces can be
        // reached; the tool then runs on o and the plain scan on c.
        for (int j = 0; j < o->nFaces; j++) c->Faces[j].tag = o->Faces[j].tag;
        for (int i = 0; i < o->nVertices; i++) c->Vertices[i].tag = 0;
        DissociateFacesSpheres(o, seed, 1);
        plainGrowth(c, seed);
        int reached = 0;
        for (int j = 0; j < o->nFaces; j++) {
            ASSERT_EQ(o->Faces[j].tag3, c->Faces[j].tag3) << "round " << r << " face " << j;
            ASSERT_EQ(o->Faces[j].tag, c->Faces[j].tag) << "round " << r << " face " << j;
            reached += o->Faces[j].tag3 != 0;
        }
        for (int i = 0; i < o->nVertices; i++) ASSERT_EQ(o->Vertices[i].tag, c->Vertices[i].tag) << i;
        EXPECT_GT(reached, 0);
        release(c);
        release(o);
    }
}
