// Walks of the link graph of world objects (what can matter from a world object) and the two
// tables precomputed from them: the potentially visible set and the shadowing grid.
//
// The walks are depth-first in the order of a plain recursion over the links, kept on explicit
// stacks: a chain of objects that cost no depth is as long as the data makes it.
#include "scene/zor.h"

#include "collision/bsplight.h"
#include "mesh/vecops.h"
#include "scene/worldboxes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// One level of a link walk: the object, where it was entered from, its depth and the links newly
// reached from it (an object has at most 64 links).
struct Level {
    int from, n, depth;
    int reached[64];
    int count, next;
};

// Objects that overlap an exterior object q join a walk without a link.
void ExteriorContainment(ZOR* z, int q) {
    CObject3D* Q = z->WorldObjects[q];
    if (!Q || WorldKind(Q) != 2) return;
    for (int j = 0; j < z->NbWorldObjects; j++) {
        CObject3D* J = z->WorldObjects[j];
        if (j == q || !J || J->VisitMark != 0 || WorldKind(J) != 2) continue;
        if (InsideBox(J->Coo, Q->Rare->BoxMinMax, 1.0f) || InsideBox(Q->Coo, J->Rare->BoxMinMax, 1.0f)) J->VisitMark = 1;
    }
}

bool ValidWorld(ZOR* z, int n) { return n >= 0 && n < z->NbWorldObjects && z->WorldObjects[n]; }

// The level of n entered from `from` at depth d: the links of n (other than from) not reached
// yet, marked and listed.
Level Enter(ZOR* z, int from, int n, int d) {
    Level l;
    l.from = from;
    l.n = n;
    l.depth = d;
    l.count = l.next = 0;
    const ZoneLinks& L = z->ZoneNeighbours[l.n];
    for (int k = 0; k < L.NbNeighbours; k++) {
        const int c = L.Neighbours[k];
        if (c == l.from || !ValidWorld(z, c) || z->WorldObjects[c]->VisitMark != 0) continue;
        z->WorldObjects[c]->VisitMark = 1;
        l.reached[l.count++] = c;
    }
    return l;
}

// Depth-first over the levels on the stack: each reached object of the top level is entered from
// it (enter pushes its level, or not) at the depth `step` gives; a level is left when done.
template <class EnterLevel, class Step>
void WalkLevels(std::vector<Level>& stack, EnterLevel enter, Step step) {
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next >= top.count) {
            stack.pop_back();
            continue;
        }
        const int c = top.reached[top.next++], o = top.n, d = step(top, c);
        enter(o, c, d);
    }
}

// The world box of an object's vertices, widened a little: a segment that crosses one of its
// faces (the face test accepts crossings a hair beyond the segment's ends) meets the box.
struct RayBox {
    float lo[3], hi[3];
};

RayBox WidenedBox(const CObject3D* o) {
    RayBox b = {{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    for (int i = 0; i < o->nVertices; i++) {
        const float p[3] = {o->Vertices[i].Calc.x, o->Vertices[i].Calc.y, o->Vertices[i].Calc.z};
        for (int k = 0; k < 3; k++) {
            b.lo[k] = std::fmin(b.lo[k], p[k]);
            b.hi[k] = std::fmax(b.hi[k], p[k]);
        }
    }
    for (int k = 0; k < 3; k++) {
        const float m = 1e-3f + 1e-5f * std::fmax(std::fabs(b.lo[k]), std::fabs(b.hi[k]));
        b.lo[k] -= m;
        b.hi[k] += m;
    }
    return b;
}

// The segment from a to a + d meets the box.
bool SegmentMeetsBox(const CVector& a, const CVector& d, const RayBox& b) {
    const float o[3] = {a.x, a.y, a.z}, v[3] = {d.x, d.y, d.z};
    float t0 = 0.0f, t1 = 1.0f;
    for (int k = 0; k < 3; k++) {
        if (v[k] == 0.0f) {
            if (o[k] < b.lo[k] || o[k] > b.hi[k]) return false;
            continue;
        }
        float ta = (b.lo[k] - o[k]) / v[k], tb = (b.hi[k] - o[k]) / v[k];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::fmax(t0, ta);
        t1 = std::fmin(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

float FloorArea(const CObject3D* o) {
    const float* b = o->Rare->BoxMinMax;
    return (b[1] - b[0]) * (b[5] - b[4]);
}

}  // namespace

void ZOR::Recurs_CheckVisibility(int from, int n, int depth, int maxdepth) {
    if (NbWorldObjects <= 0 || !ValidWorld(this, n)) return;
    SceneWalk walk(this, "the visibility walk");
    if (!walk.Held()) return;
    if (depth == 0) {
        for (int i = 0; i < NbWorldObjects; i++)
            if (WorldObjects[i]) WorldObjects[i]->VisitMark = 0;
        WorldObjects[n]->VisitMark = 1;
        ExteriorContainment(this, n);
    }
    std::vector<Level> stack;
    auto enter = [&](int f, int o, int d) {
        if (d >= maxdepth) return;
        const Level l = Enter(this, f, o, d);
        for (int k = 0; k < l.count; k++) ExteriorContainment(this, l.reached[k]);
        if (l.count > 0) stack.push_back(l);
    };
    enter(from, n, depth);
    WalkLevels(stack, enter, [](const Level& l, int) { return l.depth + 1; });
}

void ZOR::Recurs_CheckVisibilityPVS(int from, int n, int depth, int maxdepth) {
    if (NbWorldObjects <= 0 || !ValidWorld(this, n)) return;
    SceneWalk walk(this, "the visibility walk");
    if (!walk.Held()) return;
    std::vector<Level> stack;
    auto enter = [&](int f, int o, int d) {
        if (d >= maxdepth || ZoneNeighbours[o].NbNeighbours == 0) return;
        const Level l = Enter(this, f, o, d);
        if (l.count > 0) stack.push_back(l);
    };
    enter(from, n, depth);
    // A step into an object that lies in the current box is free.
    WalkLevels(stack, enter, [this](const Level& l, int c) {
        return InsideBox(WorldObjects[c]->Coo, WorldObjects[l.n]->Rare->BoxMinMax, 0.1f) ? l.depth : l.depth + 1;
    });
}

void ZOR::Recurs_pPVS(int from, int n, int depth, int maxdepth) {
    if (NbWorldObjects <= 0 || !ValidWorld(this, n)) return;
    SceneWalk walk(this, "the region walk");
    if (!walk.Held()) return;
    struct Step {
        int from, n, depth, link, object;
    };
    std::vector<Step> stack;
    auto enter = [&](int f, int o, int d) {
        if (d > maxdepth || WorldObjects[o]->SeenMark != 0) return;
        WorldObjects[o]->SeenMark = d + 1;
        stack.push_back({f, o, d, 0, 0});
    };
    enter(from, n, depth);
    while (!stack.empty()) {
        Step& s = stack.back();
        CObject3D* O = WorldObjects[s.n];
        const ZoneLinks& L = ZoneNeighbours[s.n];
        if (s.link < L.NbNeighbours) {
            const int c = L.Neighbours[s.link++];
            if (c == s.from || !ValidWorld(this, c)) continue;
            // Moving from one small object to another costs no depth.
            const bool big = FloorArea(O) >= 18.0f || FloorArea(WorldObjects[c]) >= 18.0f;
            const int o = s.n, d = big ? s.depth + 1 : s.depth;
            enter(o, c, d);
        } else if (s.object < NbWorldObjects) {
            const int i = s.object++;
            if (i == s.n || !WorldObjects[i]) continue;
            if (InsideBoxFloor(WorldObjects[i]->Coo, O->Rare->BoxMinMax, 0.3f)) {
                const int o = s.n, d = s.depth;
                enter(o, i, d);
            }
        } else {
            stack.pop_back();
        }
    }
}

// At most this many samples along one direction of a source (a box 16,384 units long).
static const int PVS_MAX_SAMPLES = 4096;

void PVSSamples(const float* b, int direction, std::vector<CVector>& out) {
    static const float directions[7][3] = {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, 0, 0}};
    out.clear();
    if (direction < 0 || direction > 6) return;
    const float* s = directions[direction];
    const CVector C = BoxCentre(b);
    const CVector e = vmake(b[1] - b[0], b[3] - b[2], b[5] - b[4]);
    const float extent = std::sqrt(e.x * s[0] * e.x * s[0] + e.y * s[1] * e.y * s[1] + e.z * s[2] * e.z * s[2]);
    // A quarter of the extent, at least 1; bounded, so that a box of non-finite or huge extent
    // (a damaged record) cannot make the build run for ever.
    const float quarter = 0.25f * extent;
    int m = direction == 6 || !(quarter >= 1.0f) ? 1 : quarter < (float)PVS_MAX_SAMPLES ? (int)quarter : PVS_MAX_SAMPLES;
    for (int l = 1; l <= m; l++) {
        const float t = (float)l / (float)m - 0.5f;
        out.push_back(vadd(C, vscale(vmake(s[0] * (e.x - 1.0f), s[1] * (e.y - 1.0f), s[2] * (e.z - 1.0f)), t)));
    }
}

int ZOR::WOBetween(int a, int b) {
    if (!ValidWorld(this, a) || !ValidWorld(this, b)) return -1;
    const ZoneLinks& A = ZoneNeighbours[a];
    const ZoneLinks& B = ZoneNeighbours[b];
    if (A.NbNeighbours == 0 || B.NbNeighbours == 0) return -1;
    int found = -1;
    for (int k = 0; k < A.NbNeighbours; k++)
        for (int m = 0; m < B.NbNeighbours; m++)
            if (A.Neighbours[k] == B.Neighbours[m]) {
                found = A.Neighbours[k];
                break;
            }
    return found;
}

void ZOR::CreatePVS() { CreatePVS(3, 100.0f); }

void ZOR::CreatePVS(int depth, float length) {
    SceneWalk walk(this, "the PVS build");
    if (!walk.Held()) return;
    const int N = NbWorldObjects < 0 ? 0 : NbWorldObjects;
    free(PVS);
    PVS = static_cast<unsigned char*>(calloc((size_t)N * N + 1, 1));
    PVSSize = N;
    if (!PVS) {
        fprintf(stderr, "scene: no memory for the PVS of %d world objects\n", N);
        PVSSize = 0;
        return;
    }
    for (int i = 0; i < N; i++)
        if (WorldObjects[i]) WorldObjects[i]->Calculate();
    const int linkDepth = depth < 25 ? depth : 25;
    std::vector<CVector> samples;
    // The 156 ray directions: azimuth every 30 degrees, elevation every 15 from -90 to 90.
    CVector rays[156];
    for (int o = 0; o < 12; o++)
        for (int j = 0; j < 13; j++) {
            const double a = o * 30.0 * M_PI / 180.0, e = (j * 15.0 - 90.0) * M_PI / 180.0;
            CVector d = vmake((float)(std::cos(e) * std::cos(a)), (float)std::sin(e), (float)(std::cos(e) * std::sin(a)));
            d.Normalise();
            rays[o * 13 + j] = d;
        }
    std::vector<int> candidates;
    for (int d = 0; d < N; d++) {
        CObject3D* D = WorldObjects[d];
        if (!D || WorldKind(D) == 2) continue;
        const float* b = D->Rare->BoxMinMax;
        const CVector P = D->Coo;

        // Candidates: the objects the link walk reaches, then the links of those near the source.
        for (int i = 0; i < N; i++)
            if (WorldObjects[i]) WorldObjects[i]->VisitMark = 0;
        D->VisitMark = 1;
        Recurs_CheckVisibilityPVS(-1, d, 0, linkDepth);
        for (int i = 0; i < N; i++) {
            if (!WorldObjects[i] || WorldObjects[i]->VisitMark != 1) continue;
            const ZoneLinks& L = ZoneNeighbours[i];
            for (int k = 0; k < L.NbNeighbours; k++) {
                const int c = L.Neighbours[k];
                if (!ValidWorld(this, c)) continue;
                const CVector v = vsub(WorldObjects[c]->Coo, P);
                if (std::sqrt(v.x * v.x + 9.0f * v.y * v.y + v.z * v.z) < length) WorldObjects[c]->VisitMark = 1;
            }
        }
        candidates.clear();
        for (int i = 0; i < N; i++) {
            if (!WorldObjects[i]) continue;
            WorldObjects[i]->SeenMark = 0;
            if (WorldObjects[i]->VisitMark == 1) candidates.push_back(i);
        }
        // Every candidate whose box a ray passes through is seen, not only the one whose face
        // the ray meets first: a ray through doorways crosses the rooms between without meeting
        // their faces, and marking only the object hit first left rooms that see each other out
        // of the set. The set is so conservative for every ray of the build's length.
        std::vector<RayBox> boxes;
        for (int k : candidates) boxes.push_back(WidenedBox(WorldObjects[k]));
        for (int direction = 0; direction < 7; direction++) {
            PVSSamples(b, direction, samples);
            for (CVector S : samples)
                for (const CVector& dir : rays) {
                    const CVector reach = vscale(dir, length);
                    for (size_t c = 0; c < candidates.size(); c++)
                        if (WorldObjects[candidates[c]]->SeenMark != 1 && SegmentMeetsBox(S, reach, boxes[c]))
                            WorldObjects[candidates[c]]->SeenMark = 1;
                }
        }

        // An object linked to two seen objects, and the objects inside a seen one, are seen too.
        for (int h = 0; h < N; h++) {
            if (!WorldObjects[h] || WorldObjects[h]->SeenMark != 1 || ZoneNeighbours[h].NbNeighbours == 0) continue;
            for (int t = 0; t < N; t++) {
                if (!WorldObjects[t] || WorldObjects[t]->SeenMark != 1 || ZoneNeighbours[t].NbNeighbours == 0) continue;
                const int w = WOBetween(h, t);
                if (w >= 0 && WorldObjects[w]->VisitMark == 1) WorldObjects[w]->SeenMark = 1;
            }
        }
        for (int o = 0; o < N; o++) {
            if (!WorldObjects[o] || WorldObjects[o]->SeenMark != 1) continue;
            for (int v = 0; v < N; v++)
                if (v != o && WorldObjects[v] && InsideBox(WorldObjects[v]->Coo, WorldObjects[o]->Rare->BoxMinMax, 0.7f))
                    WorldObjects[v]->SeenMark = 1;
        }
        for (int j = 0; j < N; j++)
            if (WorldObjects[j] && WorldObjects[j]->SeenMark == 1) {
                PVS[(size_t)j * N + d] = 1;
                PVS[(size_t)d * N + j] = 1;
            }
    }
    CreateArrayForShadowing();
}

// Grids above this many cells are refused (64 MiB, the size of the largest PVS).
static const long long MAX_GRID_CELLS = 64LL * 1024 * 1024;

void ZOR::CreateArrayForShadowing() {
    SceneWalk walk(this, "the shadowing grid build");
    if (!walk.Held()) return;
    FreeArrayForShadowing();
    CVector mn = vmake(10000000.0f, 10000000.0f, 10000000.0f), mx = vmake(-10000000.0f, -10000000.0f, -10000000.0f);
    for (int i = 0; i < NbWorldObjects; i++) {
        CObject3D* o = WorldObjects[i];
        if (!o) continue;
        o->Calculate();
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& p = o->Vertices[v].Calc;
            mn = vmake(std::fmin(mn.x, p.x), std::fmin(mn.y, p.y), std::fmin(mn.z, p.z));
            mx = vmake(std::fmax(mx.x, p.x), std::fmax(mx.y, p.y), std::fmax(mx.z, p.z));
        }
    }
    if (!(std::isfinite(mn.x) && std::isfinite(mn.y) && std::isfinite(mn.z) && std::isfinite(mx.x) && std::isfinite(mx.y) &&
          std::isfinite(mx.z))) {
        fprintf(stderr, "scene: no shadowing grid over world objects with coordinates that are not finite numbers\n");
        return;
    }
    mn = vmake(std::trunc(mn.x), std::trunc(mn.y), std::trunc(mn.z));
    mx = vmake(std::trunc(mx.x), std::trunc(mx.y), std::trunc(mx.z));
    // Cell counts in doubles first: a world of huge extent must not overflow them.
    const double cx = std::trunc(((double)mx.x - mn.x) / 3), cy = std::trunc(((double)mx.y - mn.y) / 4),
                 cz = std::trunc(((double)mx.z - mn.z) / 3);
    // Readers clamp indices to the grid, so an empty axis must leave no grid at all.
    if (cx <= 0 || cy <= 0 || cz <= 0) return;
    if (cx * cy * cz > (double)MAX_GRID_CELLS) {
        fprintf(stderr, "scene: a shadowing grid of %.0f x %.0f x %.0f cells is too large\n", cx, cy, cz);
        return;
    }
    const long long nx = (long long)cx, ny = (long long)cy, nz = (long long)cz;
    if (nx * ny * nz > MAX_GRID_CELLS) {
        fprintf(stderr, "scene: a shadowing grid of %lld x %lld x %lld cells is too large\n", nx, ny, nz);
        return;
    }
    unsigned char* grid = static_cast<unsigned char*>(calloc((size_t)(nx * ny * nz), 1));
    if (!grid) {
        fprintf(stderr, "scene: no memory for the shadowing grid\n");
        return;
    }
    for (long long i = 0; i < nx; i++)
        for (long long j = 0; j < ny; j++)
            for (long long k = 0; k < nz; k++) {
                CVector Q = vmake(mn.x + (mx.x - mn.x) * (float)i / (float)nx, mn.y + (mx.y - mn.y) * ((float)j + 0.5f) / (float)ny,
                                  mn.z + (mx.z - mn.z) * (float)k / (float)nz);
                unsigned char cell = ExteriorLighted(Q) ? 1 : 0;
                const int w = WO_w(Q);
                if (w >= 0)
                    for (int s = 0; s < 3; s++) {
                        const int l = WorldObjects[w]->LightSlots[s];
                        if (l >= 0 && l < SCENE_LIGHT_BSPS && LightBSPs[l] && LightBSPs[l]->Lighted(Q)) cell |= (unsigned char)(2 << s);
                    }
                grid[(k * ny + j) * nx + i] = cell;
            }
    ShadowGridSize[0] = (int)nx;
    ShadowGridSize[1] = (int)ny;
    ShadowGridSize[2] = (int)nz;
    ShadowGridMin = mn;
    ShadowGridMax = mx;
    ShadowGridScale[0] = (float)nx / (mx.x - mn.x);
    ShadowGridScale[1] = (float)ny / (mx.y - mn.y);
    ShadowGridScale[2] = (float)nz / (mx.z - mn.z);
    ShadowGrid = grid;
}

PortionEdge* ZOR::Suivante(int a) {
    for (PortionEdge* e = PortionEdges.GetFirst(); e; e = PortionEdges.GetNext())
        if (e->Used == 0 && e->IndexA == a) return e;
    return nullptr;
}
