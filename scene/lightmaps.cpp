// Static lighting into lightmaps: the step sequence, the lightmap cache with its fixed pages, the
// per-texel computation of world objects' charts (serially on the main thread, or on the worker
// pool after a serial reservation of the numbers) and the upload of the workers' pages.
#include "scene/lightmapworkers.h"
#include "scene/vertexbufferworkers.h"

#include "collision/bsplight.h"
#include "core/messages.h"
#include "mesh/lightmapcharts.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/vegetal.h"
#include "scene/worldboxes.h"
#include "scene/zor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

std::atomic<int> LM_NBTH{8};
std::atomic<int> LM_obj_num[LM_MAX_THREADS];
std::atomic<int> LM_TH_EXIT[LM_MAX_THREADS];
std::atomic<unsigned char> LM_THREADS{1};
std::thread LM_th[LM_MAX_THREADS];
int LM_indexth[LM_MAX_THREADS];
std::atomic<ZOR*> LM_SC{nullptr};
std::vector<LightmapJob> LM_JOBS;
std::mutex LM_MUTEX;
std::condition_variable LM_WAKE;

// The smooth charts of one world object: which charts are smooth, the surface normal at every
// face corner, and the faces of each chart (chart j: Faces[Start[j] .. Start[j + 1])).
struct LightmapSurface {
    std::vector<unsigned char> Curved;
    std::vector<CVector> Corner;
    std::vector<int> Start, Faces;
};

namespace {

// The charts of world object o with the surface of its smooth charts (null when it has none);
// the frames go to *frames.
std::shared_ptr<const LightmapSurface> ChartObject(CObject3D* o, CVector** frames) {
    LightmapChartSet set = WorldLightmapCharts(o);
    *frames = set.Frames;
    bool curved = false;
    for (unsigned char c : set.Curved) curved = curved || c;
    if (!curved) return nullptr;
    std::shared_ptr<LightmapSurface> s(new LightmapSurface);
    s->Curved = std::move(set.Curved);
    s->Corner = std::move(set.CornerNormals);
    s->Start.assign((size_t)set.Count + 2, 0);
    for (int f = 0; f < o->nFaces; f++) s->Start[(size_t)o->Faces[f].tag + 1]++;
    for (int j = 0; j <= set.Count; j++) s->Start[(size_t)j + 1] += s->Start[(size_t)j];
    s->Faces.resize((size_t)o->nFaces);
    std::vector<int> fill(s->Start.begin(), s->Start.end() - 1);
    for (int f = 0; f < o->nFaces; f++) s->Faces[(size_t)fill[(size_t)o->Faces[f].tag]++] = f;
    return s;
}

// Points and normals (object space) of smooth chart j's surface under the g x g samples whose
// lightmap coordinates are (origin + i step, origin + k step): at each sample, the point of the chart's faces
// nearest to it in the chart's raw coordinates, with the corner normals blended there. Samples
// off the faces (round the chart's border and in its gaps) take the nearest point of a face.
void SurfaceSamples(const CObject3D* o, const LightmapSurface& s, int j, int g, float origin, float step,
                    std::vector<CVector>& P, std::vector<CVector>& Nrm) {
    const size_t n = (size_t)g * g;
    P.assign(n, vmake(0, 0, 0));
    Nrm.assign(n, vmake(0, 0, 0));
    std::vector<float> best(n, 1e30f);
    std::vector<int> face(n, -1);  // the face whose point each sample took
    // Nearest point of triangle (a, b, c) to q in the plane, as weights of a, b, c.
    auto nearest = [](float qx, float qy, const CVector2& a, const CVector2& b, const CVector2& c, float w[3]) {
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::fabs(area) > 1e-12f) {
            const float wa = ((b.x - qx) * (c.y - qy) - (b.y - qy) * (c.x - qx)) / area;
            const float wb = ((c.x - qx) * (a.y - qy) - (c.y - qy) * (a.x - qx)) / area;
            const float wc = 1.0f - wa - wb;
            if (wa >= 0 && wb >= 0 && wc >= 0) {
                w[0] = wa;
                w[1] = wb;
                w[2] = wc;
                return 0.0f;
            }
        }
        const CVector2* v[3] = {&a, &b, &c};
        float d = 1e30f;
        for (int e = 0; e < 3; e++) {
            const CVector2 &p = *v[e], &r = *v[(e + 1) % 3];
            const float dx = r.x - p.x, dy = r.y - p.y, L = dx * dx + dy * dy;
            float t = L > 0 ? ((qx - p.x) * dx + (qy - p.y) * dy) / L : 0.0f;
            t = std::min(1.0f, std::max(0.0f, t));
            const float ex = p.x + t * dx - qx, ey = p.y + t * dy - qy, de = ex * ex + ey * ey;
            if (de < d) {
                d = de;
                w[e] = 1.0f - t;
                w[(e + 1) % 3] = t;
                w[(e + 2) % 3] = 0.0f;
            }
        }
        return d;
    };
    auto take = [&](int f, size_t at, float qx, float qy, bool all) {
        const CFace& F = o->Faces[f];
        float w[3] = {1.0f, 0.0f, 0.0f};  // a face whose distances are all NaN keeps its first corner
        const float d = nearest(qx, qy, F.p0->Map2, F.p1->Map2, F.p2->Map2, w);
        if (!(d < best[at]) && !(all && best[at] >= 1e30f)) return;
        best[at] = d;
        face[at] = f;
        P[at] = vadd(vadd(vscale(F.p0->Stok, w[0]), vscale(F.p1->Stok, w[1])), vscale(F.p2->Stok, w[2]));
        const CVector* c = &s.Corner[(size_t)3 * f];
        Nrm[at] = vadd(vadd(vscale(c[0], w[0]), vscale(c[1], w[1])), vscale(c[2], w[2]));
    };
    const int first = s.Start[(size_t)j], last = s.Start[(size_t)j + 1];
    for (int i = first; i < last; i++) {
        const int f = s.Faces[(size_t)i];
        const CFace& F = o->Faces[f];
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (const CVertex* v : F.vp) {
            lo[0] = std::min(lo[0], v->Map2.x);
            lo[1] = std::min(lo[1], v->Map2.y);
            hi[0] = std::max(hi[0], v->Map2.x);
            hi[1] = std::max(hi[1], v->Map2.y);
        }
        if (!(lo[0] <= hi[0]) || !(lo[1] <= hi[1])) continue;
        const int x0 = std::max(0, (int)std::floor((lo[0] - origin) / step) - 1);
        const int x1 = std::min(g - 1, (int)std::ceil((hi[0] - origin) / step) + 1);
        const int y0 = std::max(0, (int)std::floor((lo[1] - origin) / step) - 1);
        const int y1 = std::min(g - 1, (int)std::ceil((hi[1] - origin) / step) + 1);
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) take(f, (size_t)g * y + x, origin + x * step, origin + y * step, false);
    }
    // Samples far from every face take the nearest point of the face that their nearest reached
    // neighbour took, in rings outwards from the faces.
    std::vector<size_t> ring, next;
    for (size_t at = 0; at < n; at++)
        if (best[at] < 1e30f) ring.push_back(at);
    while (!ring.empty()) {
        next.clear();
        for (size_t at : ring) {
            const int x = (int)(at % (size_t)g), y = (int)(at / (size_t)g);
            const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& q : around) {
                if (q[0] < 0 || q[1] < 0 || q[0] >= g || q[1] >= g) continue;
                const size_t b = (size_t)g * q[1] + q[0];
                if (best[b] < 1e30f) continue;
                take(face[at], b, origin + q[0] * step, origin + q[1] * step, true);
                next.push_back(b);
            }
        }
        ring.swap(next);
    }
    for (size_t at = 0; at < n; at++) {
        if (best[at] < 1e30f) continue;
        const float qx = origin + (float)(at % (size_t)g) * step, qy = origin + (float)(at / (size_t)g) * step;
        for (int i = first; i < last; i++) take(s.Faces[(size_t)i], at, qx, qy, true);
    }
    for (CVector& v : Nrm) {
        if (vdot(v, v) > 0) v.Normalise();
    }
}

constexpr int DAY_LIGHT = -666;
constexpr int LARGEST_PAGE = 256;  // WorkBuffer holds one page of 256 x 256 texels
constexpr int SLOTS = 6;           // light slots that go into the lightmaps

// One worker run at a time: the pool's slots and flags are global.
std::atomic<bool> PoolInUse{false};

bool PageSizeAccepted(int n) { return n >= 2 && n <= LARGEST_PAGE; }

void RefuseSize(int n) {
    fprintf(stderr, "scene: lightmap size %d refused (2 to %d)\n", n, LARGEST_PAGE);
}

bool DeviceStarted(ZOR* z) { return z->RenderDevice && z->RenderDevice->DeviceObjectsCreated; }

// Pages can be made: a started device (none: nothing to do, silently) and a page size accepted.
bool PagesCanBeMade(ZOR* z) {
    if (!DeviceStarted(z)) return false;
    if (!PageSizeAccepted(z->LightmapSize)) {
        RefuseSize(z->LightmapSize);
        return false;
    }
    return true;
}

// A computation asked for: the page size accepted and a started device, either refusal said.
bool ComputationCanStart(ZOR* z) {
    if (!PageSizeAccepted(z->LightmapSize)) {
        RefuseSize(z->LightmapSize);
        return false;
    }
    if (!DeviceStarted(z)) {
        fprintf(stderr, "scene: lightmaps need a started render device\n");
        return false;
    }
    return true;
}

// Texel (k i, k j) of the n x n page into out[i + (n / k) j].
void Reduce(const unsigned char* page, int n, int k, unsigned char* out) {
    const int m = n / k;
    for (int j = 0; j < m; j++)
        for (int i = 0; i < m; i++) std::memcpy(out + 4 * ((size_t)i + (size_t)m * j), page + 4 * ((size_t)k * i + (size_t)n * k * j), 4);
}

unsigned char* ReducedCopy(const unsigned char* page, int n, int k) {
    const int m = n / k;
    unsigned char* out = (unsigned char*)std::malloc((size_t)std::max(m, 1) * std::max(m, 1) * 4);
    Reduce(page, n, k, out);
    return out;
}

// Density t (1 quarter, 2 half, 4 full size) raised until its pages hold at least one texel of
// the n x n page: below 4 texels a quarter page has none (and below 2 a half page), and the
// chart's pages and coordinates were lost.
int KeptDensity(int t, int n) {
    while (t < 4 && (t * n) / 4 < 1) t *= 2;
    return t;
}

unsigned char Byte(float v) { return (unsigned char)(int)(std::min(1.0f, std::max(0.0f, v)) * 255.0f); }

int LargestChart(const CObject3D* o) {
    int c = 0;
    for (int i = 0; i < o->nFaces; i++) c = std::max(c, o->Faces[i].tag);
    return c;
}

bool Underwater(const CObject3D* o) {
    char name[sizeof(o->Name) + 1];
    std::memcpy(name, o->Name, sizeof(o->Name));
    name[sizeof(o->Name)] = 0;
    return std::strstr(name, "UNDERWATER") != nullptr;
}

// Scratch of one computation: the pages of masks 0 to 7, the direction map and the shadow masks
// of the slots, allocated once per object (or per worker, for the size of n and slots it has).
struct Work {
    int n, slots;
    std::vector<unsigned char> pages[8];
    std::vector<unsigned char> direction;
    std::vector<int> masks[SLOTS];
    std::vector<CVector> maskAt, maskNormal, texelAt, texelNormal;  // a smooth chart's samples
    explicit Work(int n, int slots) : n(n), slots(slots) {
        for (auto& p : pages) p.assign((size_t)n * n * 4, 0);
        direction.assign((size_t)n * n * 4, 0);
        for (int k = 0; k < slots; k++) masks[k].assign((size_t)4 * n * n, 0);
    }
};

// What every chart of one world object reads alike: page size and slots, its kind, the day and
// base colours, its placement, the lights of its slots and the emitting objects.
struct ChartInputs {
    CObject3D* o = nullptr;
    int N = 0, S = 0, kind = 0;
    bool shadowed = false;
    float day[3] = {}, baseRGB[3] = {};
    CMatrix M, R;
    int slot[SLOTS] = {};
    const CLightAPI* light[SLOTS] = {};
    float reach = 0;
    std::vector<CObject3D*> emitters;
    std::vector<unsigned char> backed;  // by chart: a face of it has a twin wound the other way
};

// By chart number (the faces' tags), whether the object has a face on the chart's plane that faces
// the other way over the chart: the back of a two-sided surface, which must not shadow its front.
// Faces are filed by their planes (normals to 0.01, offsets to a thousandth of the object's size)
// and each chart looks in the cells round the reverse of its own.
std::vector<unsigned char> BackedCharts(const CObject3D* o) {
    struct Plane {
        CVector n;
        float d;
        float lo[3], hi[3];
        bool ok;
    };
    float size = 0;
    for (int i = 0; i < o->nVertices; i++)
        size = std::max(size, std::max(std::fabs(o->Vertices[i].Stok.x), std::max(std::fabs(o->Vertices[i].Stok.y), std::fabs(o->Vertices[i].Stok.z))));
    const float tol = std::max(1e-5f, 1e-3f * size);
    auto planeOf = [](const CVector& a, const CVector& b, const CVector& c) {
        Plane p;
        p.n = vcross(vsub(c, a), vsub(b, a));
        const float l = std::sqrt(vdot(p.n, p.n));
        p.ok = l > 0 && std::isfinite(l);
        p.n = p.ok ? vscale(p.n, 1.0f / l) : vmake(0, 0, 0);
        p.d = vdot(p.n, a);
        const float* q[3] = {&a.x, &b.x, &c.x};
        for (int k = 0; k < 3; k++) {
            p.lo[k] = std::min(q[0][k], std::min(q[1][k], q[2][k]));
            p.hi[k] = std::max(q[0][k], std::max(q[1][k], q[2][k]));
        }
        return p;
    };
    using Cell = std::array<int64_t, 4>;
    auto cellOf = [tol](const CVector& n, float d) {
        return Cell{(int64_t)std::floor(n.x / 0.01f), (int64_t)std::floor(n.y / 0.01f), (int64_t)std::floor(n.z / 0.01f),
                    (int64_t)std::floor(d / tol)};
    };
    std::vector<Plane> faces((size_t)(o->nFaces > 0 ? o->nFaces : 0));
    std::vector<std::pair<Cell, int>> filed;
    int charts = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        faces[(size_t)f] = planeOf(F.p0->Stok, F.p1->Stok, F.p2->Stok);
        charts = std::max(charts, (int)F.tag);
        if (faces[(size_t)f].ok) filed.push_back({cellOf(faces[(size_t)f].n, faces[(size_t)f].d), f});
    }
    std::sort(filed.begin(), filed.end());
    // Each chart's plane (its first face's) and the box of its faces.
    std::vector<int> reference((size_t)charts + 1, -1);
    std::vector<std::array<float, 6>> box((size_t)charts + 1, {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f});
    for (int f = 0; f < o->nFaces; f++) {
        const int t = o->Faces[f].tag;
        if (t < 1 || !faces[(size_t)f].ok) continue;
        if (reference[(size_t)t] < 0) reference[(size_t)t] = f;
        for (int k = 0; k < 3; k++) {
            box[(size_t)t][(size_t)(2 * k)] = std::min(box[(size_t)t][(size_t)(2 * k)], faces[(size_t)f].lo[k]);
            box[(size_t)t][(size_t)(2 * k + 1)] = std::max(box[(size_t)t][(size_t)(2 * k + 1)], faces[(size_t)f].hi[k]);
        }
    }
    std::vector<unsigned char> backed((size_t)charts + 1, 0);
    for (int t = 1; t <= charts; t++) {
        const int r = reference[(size_t)t];
        if (r < 0) continue;
        const Plane& P = faces[(size_t)r];
        const Cell c = cellOf(vscale(P.n, -1.0f), -P.d);
        for (int k = 0; k < 81 && !backed[(size_t)t]; k++) {
            const Cell q{c[0] + k % 3 - 1, c[1] + k / 3 % 3 - 1, c[2] + k / 9 % 3 - 1, c[3] + k / 27 - 1};
            for (auto it = std::lower_bound(filed.begin(), filed.end(), std::make_pair(q, -1)); it != filed.end() && it->first == q; ++it) {
                const Plane& G = faces[(size_t)it->second];
                if (vdot(G.n, P.n) > -0.9999f || std::fabs(G.d + P.d) > tol) continue;
                bool overlaps = true;
                for (int a = 0; a < 3 && overlaps; a++)
                    overlaps = G.lo[a] <= box[(size_t)t][(size_t)(2 * a + 1)] + tol && G.hi[a] >= box[(size_t)t][(size_t)(2 * a)] - tol;
                if (overlaps) {
                    backed[(size_t)t] = 1;
                    break;
                }
            }
        }
    }
    return backed;
}

ChartInputs PrepareCharts(ZOR* z, int n) {
    ChartInputs in;
    CObject3D* o = in.o = z->WorldObjects[n];
    in.N = z->LightmapSize;
    in.S = z->LightmapSingleSlot ? 1 : SLOTS;
    const bool shadowed = in.shadowed = z->ShadowsInLightmap != 0;
    const bool underwater = Underwater(o);
    const int kind = in.kind = WorldKind(o);
    in.day[0] = underwater ? z->UnderwaterColor.r : z->DaylightColor[0];
    in.day[1] = underwater ? z->UnderwaterColor.g : z->DaylightColor[1];
    in.day[2] = underwater ? z->UnderwaterColor.b : z->DaylightColor[2];
    in.M.Id();
    in.M.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    in.M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    in.R.Id();
    in.R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);

    // Base colour of every page.
    CRGBA none{0, 0, 0, 0};
    const CRGBA* base;
    if (shadowed) base = underwater ? &none : (kind == 0 ? &z->AmbientSecond : &z->Ambient);
    else if (kind == 2) base = underwater ? &none : &z->Ambient;
    else base = &z->AmbientSecond;
    in.baseRGB[0] = base->r;
    in.baseRGB[1] = base->g;
    in.baseRGB[2] = base->b;

    for (int k = 0; k < SLOTS; k++) {
        in.slot[k] = o->LightSlots[k];
        in.light[k] = in.slot[k] >= 0 ? z->DeviceLight(in.slot[k]) : nullptr;
        if (in.slot[k] >= 0 && !in.light[k]) in.slot[k] = -1;  // a number outside the device's table: empty
    }
    in.reach = z->BoxParameter;
    for (int i = 0; i < z->NbWorldObjects; i++)
        if (z->WorldObjects[i] && z->WorldObjects[i]->Rare->Emitting) in.emitters.push_back(z->WorldObjects[i]);
    if (shadowed) in.backed = BackedCharts(o);
    return in;
}

// The pages of chart j (frames as CalculateLightmapCoordinates(1) returns them, record j for
// chart j) into work, shadows from lightTrees (per light) and dayTree; returns the chart's density
// t (1 quarter, 2 half, 4 full size). Reads the object and the scene only, so that the charts of
// one object can be computed on several workers at once.
int ComputeChart(ZOR* z, const ChartInputs& in, const CVector* charts, const LightmapSurface* surface, int j,
                 CBSPLight* const* lightTrees, CBSPLight* dayTree, Work& work) {
    CObject3D* o = in.o;
    const int N = in.N, S = in.S, kind = in.kind;
    const bool shadowed = in.shadowed;
    const float* day = in.day;
    const float* baseRGB = in.baseRGB;
    const CMatrix M = in.M, R = in.R;
    const int* slot = in.slot;
    const CLightAPI* const* light = in.light;
    const float reach = in.reach;
    const std::vector<CObject3D*>& emitters = in.emitters;
    const CVector* F = charts + 6 * (size_t)j;
    const CVector P0 = F[0], e1 = vsub(F[1], P0), e2 = vsub(F[2], P0);
    CVector Nw = vmulDir(F[3], R);
    if (kind != 0) Nw = vscale(Nw, -1.0f);
    // A smooth chart's samples lie on its faces, each with the surface's normal there, so that
    // the light runs on across its borders; a planar chart's lie on its rectangle.
    const bool curved = surface && j < (int)surface->Curved.size() && surface->Curved[(size_t)j];
    // A texel's four shadow samples lie a quarter of a texel round its own point (m = 2x + b at
    // (x + b / 2 - 1 / 4) / (N - 1) along e1), kept on the chart.
    const float sampleOrigin = -0.25f / (N - 1), sampleStep = 0.5f / (N - 1);
    if (curved) {
        if (shadowed) SurfaceSamples(o, *surface, j, 2 * N, sampleOrigin, sampleStep, work.maskAt, work.maskNormal);
        SurfaceSamples(o, *surface, j, N, 0.0f, 1.0f / (N - 1), work.texelAt, work.texelNormal);
    }
    for (auto& p : work.pages) std::fill(p.begin(), p.end(), 0);
    std::fill(work.direction.begin(), work.direction.end(), 0);

    // Unshadowed mode: the day light is shaded by the plants alone, through the random grid.
    bool traced[SLOTS] = {};
    if (!shadowed && z->RandomShadowGrid && z->RandomShadowTable)
        for (int k = 0; k < S; k++)
            if (slot[k] == DAY_LIGHT) {
                z->TraceVegetalShadows(o, P0, e1, e2, M, N, work.masks[k].data());
                traced[k] = true;
            }
    // How far behind the surface the shadow rays leave (none on a two-sided chart): well past the
    // trees' tolerance, a small part of the chart.
    const float inset = j < (int)in.backed.size() && in.backed[(size_t)j]
                            ? 0.0f
                            : std::max(100.0f * SMALLF, 1e-4f * std::sqrt(vdot(e1, e1) + vdot(e2, e2)));
    if (shadowed)
        for (int k = 0; k < S; k++) {
            std::vector<int>& mask = work.masks[k];
            std::fill(mask.begin(), mask.end(), 0);
            if (slot[k] < 0 && slot[k] != DAY_LIGHT) continue;
            CBSPLight* T = slot[k] == DAY_LIGHT ? dayTree : (slot[k] < SCENE_LIGHT_BSPS ? lightTrees[slot[k]] : nullptr);
            auto along = [&](int i) { return std::min(1.0f, std::max(0.0f, sampleOrigin + i * sampleStep)); };
            for (int q = 0; q < 2 * N; q++)
                for (int m = 0; m < 2 * N; m++) {
                    const size_t at = (size_t)2 * N * q + m;
                    const CVector Q = curved ? work.maskAt[at] : vadd(P0, vadd(vscale(e1, along(m)), vscale(e2, along(q))));
                    CVector W = vmulPoint(Q, M);
                    // The ray leaves from just behind the surface: a face of another object lying
                    // on it (the bottom of a box standing there) then closes it, as the box does.
                    if (inset > 0) {
                        CVector n = Nw;
                        if (curved) {
                            n = vmulDir(work.maskNormal[at], R);
                            if (kind != 0) n = vscale(n, -1.0f);
                        }
                        W = vsub(W, vscale(n, inset));
                    }
                    mask[at] = !T || T->Lighted(W) ? 255 : 0;
                }
        }

    // Chart frame; an axis of no length gives no direction along it.
    const CVector A = F[4], B = F[5];
    const float s = A.x * B.y - A.y * B.x > 0 ? 1.0f : -1.0f;
    const float l1 = std::sqrt(vdot(e1, e1)), l2 = std::sqrt(vdot(e2, e2));
    const float inv1 = l1 > 0 ? 1.0f / l1 : 0.0f, inv2 = l2 > 0 ? 1.0f / l2 : 0.0f;
    const CVector d = z->DaylightPosition;
    const float dl = std::sqrt(vdot(d, d));
    const CVector D = dl > 0 ? vscale(d, 1.0f / dl) : vmake(0, 0, 0);
    float f = 0;
    CVector dayDir = vmake(0, 0, 0);
    auto dayFor = [&](const CVector& n) {
        const float dot = vdot(d, n);
        f = 0;
        dayDir = vmake(0, 0, 0);
        if (dot <= 0) {
            f = -dot;
            dayDir = vmake(-s * vdot(D, e1) * inv1, -vdot(D, e2) * inv2, f);
        }
    };
    dayFor(Nw);

    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++) {
            const CVector P = curved ? work.texelAt[(size_t)N * y + x]
                                     : vadd(P0, vadd(vscale(e2, (float)y / (N - 1)), vscale(e1, (float)x / (N - 1))));
            const CVector W = vmulPoint(P, M);
            if (curved) {
                Nw = vmulDir(work.texelNormal[(size_t)N * y + x], R);
                if (kind != 0) Nw = vscale(Nw, -1.0f);
                dayFor(Nw);
            }
            CVector dir = vmake(0, 0, 1);
            float C[SLOTS][3] = {};
            for (int k = 0; k < S; k++) {
                float sigma = 1.0f;
                if (shadowed || traced[k]) {
                    const std::vector<int>& mask = work.masks[k];
                    const size_t row0 = (size_t)2 * N * (2 * y), row1 = (size_t)2 * N * (2 * y + 1);
                    sigma = (mask[row0 + 2 * x] + mask[row0 + 2 * x + 1] + mask[row1 + 2 * x] + mask[row1 + 2 * x + 1]) / 1020.0f;
                }
                if (light[k]) {
                    const CLightAPI* Lt = light[k];
                    const CVector V = vsub(Lt->Position, W);
                    const float delta = std::sqrt(vdot(V, V));
                    if (!(delta > 0)) continue;  // a light on the texel lights no direction
                    const CVector Vh = vscale(V, 1.0f / delta);
                    const float lambda = vdot(Vh, Nw);
                    const float denominator = Lt->Attenuation * delta * z->AttenuationScale;
                    float g = delta > Lt->Range || lambda <= 0 || !(denominator > 0) ? 0.0f : 1.0f / denominator;
                    if (delta >= reach) g = 0;
                    else if (delta > 0.7f * reach) g *= 1.0f - std::sqrt((delta - 0.7f * reach) / (0.3f * reach));
                    const float k2 = std::max(0.0f, lambda) * sigma * g;
                    for (int ch = 0; ch < 3; ch++) C[k][ch] = Lt->Color[ch] * k2;
                    CVector T = vmake(s * vdot(Vh, e1) * inv1, vdot(Vh, e2) * inv2, lambda);
                    const float tl = std::sqrt(vdot(T, T));
                    T = tl > 0 ? vscale(T, 1.0f / tl) : vmake(0, 0, 0);
                    if (T.z < 0) T = vmake(0, 0, 0);
                    const float w = shadowed ? 5.0f * sigma / std::sqrt(delta) : 1.0f;
                    dir = vadd(dir, vscale(T, w));
                } else if (slot[k] == DAY_LIGHT) {
                    for (int ch = 0; ch < 3; ch++) C[k][ch] = day[ch] * f * sigma;
                    dir = vadd(dir, vscale(dayDir, sigma));
                    // Each emitting object's colour replaces the slot's, the last one staying.
                    if (shadowed)
                        for (CObject3D* e : emitters) z->CalcLightingEmitance(e, W, &C[k][0], &C[k][1], &C[k][2]);
                }
            }
            const size_t at = 4 * ((size_t)N * y + x);
            for (int m = 1; m < 8; m++) {
                unsigned char* texel = work.pages[m].data() + at;
                for (int ch = 0; ch < 3; ch++) {
                    float v = baseRGB[ch];
                    if (S == 1) {
                        if (m & 1) v += C[0][ch];
                    } else {
                        for (int i = 0; i < 3; i++)
                            if (m & (1 << i)) v += C[i][ch];
                        v += C[3][ch] + C[4][ch] + C[5][ch];
                    }
                    texel[ch] = Byte(v);
                }
                texel[3] = 255;
            }
            const float len = std::sqrt(vdot(dir, dir));
            if (len > 0) dir = vscale(dir, 1.0f / len);
            unsigned char* texel = work.direction.data() + at;
            texel[0] = (unsigned char)(int)(128.0f - 127.0f * dir.x);
            texel[1] = (unsigned char)(int)(128.0f - 127.0f * dir.y);
            texel[2] = (unsigned char)(int)(128.0f + 127.0f * dir.z);
            texel[3] = 128;
        }

    const float area = l1 * l2;
    const bool reducible = z->LightmapResolutionMode == 0 || (z->LightmapResolutionMode == 1 && kind != 2);
    return KeptDensity(!reducible ? 4 : area < 6.25f ? 1 : area < 36.0f ? 2 : 4, N);
}

// Every chart's lightmap coordinates, densities and numbers (first[j] for chart j), as chart by
// chart in chart order gave them: a vertex of several charts is rescaled by each in that order and
// keeps the last one's density, and the vertex tags end marking the last chart. One pass over the
// faces: chart by chart went over the whole mesh for every chart, which grew with the square of
// the faces on a curved mesh, where every face is a chart.
void PlaceCharts(CObject3D* o, int c, const std::vector<int>& density, const std::vector<int>& first) {
    std::vector<std::pair<int, int>> member;  // (vertex, chart)
    member.reserve((size_t)3 * o->nFaces);
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        if (f.tag < 1 || f.tag > c) continue;
        for (CVertex* v : f.vp) member.push_back({(int)(v - o->Vertices), f.tag});
        f.nL = first[(size_t)f.tag];
        f.nLV = first[(size_t)f.tag] + 1;
    }
    std::sort(member.begin(), member.end());
    member.erase(std::unique(member.begin(), member.end()), member.end());
    for (const auto& m : member) {
        CVertex& vx = o->Vertices[m.first];
        const int t = density[(size_t)m.second];
        const float v = (float)((t * SIZE_LIGHTMAPS) / 4);
        if (v > 0) vx.Map2.Init(vx.Map2.x * (v - 1) / v + 0.5f / v, vx.Map2.y * (v - 1) / v + 0.5f / v);
        vx.coef = (float)t;
    }
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    for (int i = 0; i < o->nFaces; i++)
        if (o->Faces[i].tag == c)
            for (CVertex* v : o->Faces[i].vp) v->tag = 1;
}

// The lightmaps of world object n's charts in chart order. store(t, work) keeps the chart's block
// at density t and returns its first lightmap number.
template <class Store>
void ComputeCharts(ZOR* z, int n, const CVector* charts, const LightmapSurface* surface, CBSPLight* const* lightTrees,
                   CBSPLight* dayTree, Store&& store) {
    CObject3D* o = z->WorldObjects[n];
    const int c = LargestChart(o);
    if (c <= 0 || !charts) return;
    const ChartInputs in = PrepareCharts(z, n);
    Work work(in.N, in.S);
    std::vector<int> density((size_t)c + 1, 0), first((size_t)c + 1, 0);
    for (int j = 1; j <= c; j++) {
        density[(size_t)j] = ComputeChart(z, in, charts, surface, j, lightTrees, dayTree, work);
        first[(size_t)j] = store(density[(size_t)j], work);
    }
    PlaceCharts(o, c, density, first);
}

unsigned char* PendingCopy(ZOR* z, const unsigned char* page, int t);

// The pages of charts first to last of reserved world object n, with worker w's tree copies, into
// the object's pending pages (8 a chart, at the chart's place) and densities: the workers that
// share one object's charts write apart.
void ComputeChartRange(ZOR* z, int worker, int n, int firstChart, int lastChart, std::unique_ptr<Work>& work) {
    ObjectLightmaps& w = z->WorldLightmaps[(size_t)n];
    CObject3D* o = z->WorldObjects[n];
    if (!o || o->nFaces <= 0 || !w.Charts) return;
    const ChartInputs in = PrepareCharts(z, n);
    if (!work || work->n != in.N || work->slots != in.S) work.reset(new Work(in.N, in.S));
    for (int j = firstChart; j <= lastChart; j++) {
        const int t = ComputeChart(z, in, w.Charts, w.Surface.get(), j, z->WorkerLightBSPs[worker], z->WorkerBaseBSPs[worker], *work);
        w.Density[(size_t)j] = t;
        PendingLightmap* out = &w.Pending[(size_t)8 * (j - 1)];
        for (int m = 1; m < 8; m++) out[m - 1] = {t, PendingCopy(z, work->pages[m].data(), t)};
        out[7] = {t, PendingCopy(z, work->direction.data(), t)};
    }
}

// Once its charts are computed: world object n's coordinates and numbers, its reservation moved
// past its charts, its chart frames freed.
void FinishLightmapWorldObject(ZOR* z, int n) {
    ObjectLightmaps& w = z->WorldLightmaps[(size_t)n];
    CObject3D* o = z->WorldObjects[n];
    if (o && o->nFaces > 0 && w.Charts && w.ChartCount > 0) {
        std::vector<int> first((size_t)w.ChartCount + 1, 0);
        for (int j = 1; j <= w.ChartCount; j++) first[(size_t)j] = w.FirstLightmap + 8 * (j - 1);
        PlaceCharts(o, w.ChartCount, w.Density, first);
        w.FirstLightmap += 8 * w.ChartCount;
    }
    delete[] w.Charts;
    w.Charts = nullptr;
}

// With the random grid on: the grid and the plants' boxes, which the plant trace reads, made
// before any worker starts.
void PrepareRandomShadows(ZOR* z, int workers = 0) {
    if (!z->RandomShadowGrid) return;
    z->RandomShadows(workers);
    for (int k = 0; z->Vegetals && k < std::min(z->NbVegetals, SCENE_OBJECTS); k++)
        if (z->Vegetals[k][0] && !z->Vegetals[k][0]->box_done) z->BoxVegetal(z->Vegetals[k][0]);
}

// The copy of a page at density t (1, 2 or 4) into a new buffer.
unsigned char* PendingCopy(ZOR* z, const unsigned char* page, int t) {
    return t == 1 ? z->scale4mt(page) : t == 2 ? z->scale2mt(page) : z->scale1mt(page);
}

}  // namespace

void ObjectLightmaps::Release() {
    delete[] Charts;
    Charts = nullptr;
    Surface.reset();
    for (PendingLightmap& p : Pending) std::free(p.Pixels);
    Pending.clear();
    Density.clear();
}

// ---------------------------------------------------------------------------------- page copies

unsigned char* ZOR::scale1(const unsigned char* page) {
    Reduce(page, LightmapSize, 1, WorkBuffer);
    return WorkBuffer;
}
unsigned char* ZOR::scale2(const unsigned char* page) {
    Reduce(page, LightmapSize, 2, WorkBuffer);
    return WorkBuffer;
}
unsigned char* ZOR::scale4(const unsigned char* page) {
    Reduce(page, LightmapSize, 4, WorkBuffer);
    return WorkBuffer;
}
unsigned char* ZOR::scale1mt(const unsigned char* page) { return ReducedCopy(page, LightmapSize, 1); }
unsigned char* ZOR::scale2mt(const unsigned char* page) { return ReducedCopy(page, LightmapSize, 2); }
unsigned char* ZOR::scale4mt(const unsigned char* page) { return ReducedCopy(page, LightmapSize, 4); }

// ---------------------------------------------------------------------------------- the cache

void ZOR::InitLightmapsLoad() {
    if (!PagesCanBeMade(this)) return;
    C3DAPIBASE* api = RenderDevice;
    const char* group = api->GetTextureGroup();
    api->SetTextureGroup(nullptr);
    api->ReleaseLightmaps();
    api->SetParams(35, 8);
    SetLightMapSize(LightmapSize);
    const CRGBA a = Ambient, u = UnderwaterColor, i = AmbientSecond;
    api->BeginLightmapsCache3(a.r, a.g, a.b, u.r * a.r, u.g * a.g, u.b * a.b, i.r, i.g, i.b);
    api->SetTextureGroup(group);
}

void ZOR::InitLightmaps() {
    NextLightmap = 8;
    if (!PagesCanBeMade(this)) return;
    InitLightmapsLoad();
    C3DAPIBASE* api = RenderDevice;
    const char* group = api->GetTextureGroup();
    api->SetTextureGroup(nullptr);
    for (int k = 1; k < 8; k++) api->CreateNewLightmap();
    const int n = LightmapSize;
    std::vector<unsigned char> page((size_t)n * n * 4);
    const CRGBA a = Ambient, u = UnderwaterColor, i = AmbientSecond;
    const unsigned char fixed[8][4] = {
        {Byte(a.r), Byte(a.g), Byte(a.b), 255},
        {Byte(u.r * a.r), Byte(u.g * a.g), Byte(u.b * a.b), 255},
        {127, 127, 0, 255},
        {Byte(i.r), Byte(i.g), Byte(i.b), 255},
        {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
    };
    for (int k = 0; k < 8; k++) {
        for (size_t t = 0; t < (size_t)n * n; t++) std::memcpy(&page[4 * t], fixed[k], 4);
        api->PatchLightmap(k, page.data());
    }
    api->SetTextureGroup(group);
}

void ZOR::UploadLightmapWorldObjects() {
    if (DeviceStarted(this)) {
        C3DAPIBASE* api = RenderDevice;
        const char* group = api->GetTextureGroup();
        api->SetTextureGroup(nullptr);
        const int W = std::min(NbWorldObjects, (int)WorldLightmaps.size());
        for (int n = 0; n < W; n++) {
            CObject3D* o = WorldObjects[n];
            if (!o || o->nFaces <= 0 || WorldSmoothing[n] == 1 || !LightmapEligible(n)) continue;
            std::vector<PendingLightmap>& pages = WorldLightmaps[n].Pending;
            for (size_t g = 0; g + 8 <= pages.size(); g += 8) {
                const int size = pages[g].Size;
                int b = -1;
                for (int k = 0; k < 8; k++) {
                    const int made = size == 1 || size == 2 ? api->CreateNewLightmap(size) : api->CreateNewLightmap();
                    if (k == 0) b = made;
                }
                if (b < 0) break;  // the cache is full
                api->PatchLightmap(b, pages[g].Pixels);
                for (int k = 1; k < 7; k++) api->PatchLightmap(b + 1 + k, pages[g + k].Pixels);
                api->PatchLightmap(b + 1, pages[g + 7].Pixels);
            }
        }
        api->SetTextureGroup(group);
    }
    for (ObjectLightmaps& w : WorldLightmaps) w.Release();
}

// ---------------------------------------------------------------------------------- the steps

bool ZOR::Step(int index) {
    if (index < 0) return true;
    if (index == 0) CalculeBSPDayLight(VideoMode);
    if (ShadowsOn != 1) return true;
    const int L = DeviceLightCount(), W = NbWorldObjects;
    if (index < L) {
        CalculeBSPLight(index, 1.0f, 1.0f);
        return false;
    }
    if (index < L + W) {
        CreateLightmapWorldObject(index - L);
        return false;
    }
    if (index >= L + 2 * W) return true;
    CreateWorldObjectBuffers(index - L - W);
    return false;
}

void ZOR::CreateWorldObjectBuffers(int n) {
    if (n < 0 || n >= NbWorldObjects || !WorldObjects[n]) return;
    CObject3D* o = WorldObjects[n];
    if (WorldTrees[n]) CalculateBonesDrawingVertexBuffer(n);
    else if (o->nKeys > 0) CalculateVertexBufferWorldClones(n);
    else if (o->nFaces > 0) CreateVertexBuffer(n, ShadowsInLightmap ? 0 : 1, LightBSPs, BaseBSP, &LightGenerator);
}

void ZOR::Init_CalculateLighting() {
    LightingStep = 0;
    if (DeviceStarted(this)) RenderDevice->ReleaseLightmaps();
    InitLightmaps();
    for (int n = 0; n < NbWorldObjects; n++)
        if (WorldObjects[n]) WorldObjects[n]->Calculate();
    CalcLinks();
    Boxes(-1);
}

bool ZOR::Do_CalculateLighting() { return Step(LightingStep++); }

// ---------------------------------------------------------------------------------- one object

bool ZOR::LightmapEligible(int n) {
    if (n < 0 || n >= NbWorldObjects || !WorldObjects[n]) return false;
    return !WorldTrees[n] && WorldObjects[n]->nKeys == 0;
}

void ZOR::CreateLightmapWorldObject(int n) {
    if (n < 0 || n >= NbWorldObjects || !WorldObjects[n] || WorldObjects[n]->nFaces <= 0) return;
    if (!PagesCanBeMade(this)) return;
    CObject3D* o = WorldObjects[n];
    o->LightSlots[10] = o->LightSlots[11] = o->LightSlots[12] = 0;
    if (WorldSmoothing[n] == 1) return;
    PrepareRandomShadows(this);
    CVector* charts = nullptr;
    const std::shared_ptr<const LightmapSurface> surface = ChartObject(o, &charts);
    C3DAPIBASE* api = RenderDevice;
    ComputeCharts(this, n, charts, surface.get(), LightBSPs, BaseBSP, [&](int t, Work& work) {
        const char* group = api->GetTextureGroup();
        api->SetTextureGroup(nullptr);
        int b = -1;
        for (int k = 0; k < 8; k++) {
            const int made = t == 4 ? api->CreateNewLightmap() : api->CreateNewLightmap(t);
            if (k == 0) b = made;
        }
        auto patch = [&](int number, const std::vector<unsigned char>& page) {
            const unsigned char* p = t == 1 ? scale4(page.data()) : t == 2 ? scale2(page.data()) : page.data();
            api->PatchLightmap(number, p);
        };
        if (b >= 0) {
            patch(b, work.pages[1]);
            patch(b + 1, work.direction);
            for (int m = 2; m < 8; m++) patch(b + m, work.pages[m]);
            NextLightmap = b + 8;
        }
        api->SetTextureGroup(group);
        return b;
    });
    delete[] charts;
}

void ZOR::CreateLightmapWorldObject1(int n) {
    if (n < 0 || n >= NbWorldObjects || !WorldObjects[n] || WorldObjects[n]->nFaces <= 0) return;
    CObject3D* o = WorldObjects[n];
    o->LightSlots[10] = o->LightSlots[11] = o->LightSlots[12] = 0;
    if (WorldSmoothing[n] == 1) return;
    if ((int)WorldLightmaps.size() < NbWorldObjects) WorldLightmaps.resize(NbWorldObjects);
    ObjectLightmaps& w = WorldLightmaps[n];
    w.Release();
    w.Surface = ChartObject(o, &w.Charts);
    w.FirstLightmap = NextLightmap;
    w.ChartCount = LargestChart(o);
    w.Pending.assign((size_t)8 * w.ChartCount, PendingLightmap{0, nullptr});
    w.Density.assign((size_t)w.ChartCount + 1, 0);
    NextLightmap += 8 * w.ChartCount;
}

void ZOR::CreateLightmapWorldObject2(int worker, int n) {
    if (n < 0 || n >= (int)WorldLightmaps.size() || worker < 0 || worker >= SCENE_WORKERS) return;
    std::unique_ptr<Work> work;
    ComputeChartRange(this, worker, n, 1, WorldLightmaps[(size_t)n].ChartCount, work);
    FinishLightmapWorldObject(this, n);
}

int ZOR::CreateLightmapWorldObject_precalc(int first, int n) {
    if (n < 0 || n >= NbWorldObjects || !WorldObjects[n] || WorldObjects[n]->nFaces <= 0) return first;
    CObject3D* o = WorldObjects[n];
    CVector* charts = o->CalculateLightmapCoordinates(1);
    const int c = LargestChart(o);
    for (int j = 1; j <= c; j++) {
        const int b = first + 8 * (j - 1);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
        for (int i = 0; i < o->nFaces; i++) {
            CFace& f = o->Faces[i];
            if (f.tag != j) continue;
            for (CVertex* v : f.vp) v->tag = 1;
            f.nL = b;
            f.nLV = b + 1;
        }
        const CVector* F = charts + 6 * (size_t)j;
        const CVector e1 = vsub(F[1], F[0]), e2 = vsub(F[2], F[0]);
        const float area = std::sqrt(vdot(e1, e1)) * std::sqrt(vdot(e2, e2));
        const int t = KeptDensity(area < 3.0625f ? 1 : area >= 25.0f ? 4 : 2, SIZE_LIGHTMAPS);
        const float v = (float)((t * SIZE_LIGHTMAPS) / 4);
        if (v > 0)
            for (int i = 0; i < o->nVertices; i++) {
                CVertex& vx = o->Vertices[i];
                if (vx.tag == 1) vx.Map2.Init(vx.Map2.x * (v - 1) / v + 0.5f / v, vx.Map2.y * (v - 1) / v + 0.5f / v);
            }
    }
    delete[] charts;
    return first + 8 * c;
}

// ---------------------------------------------------------------------------------- the pool

void LM_ThreadObj(int* argument) {
    const int w = *argument;
    std::unique_ptr<Work> work;  // kept from job to job
    std::unique_lock<std::mutex> lock(LM_MUTEX);
    for (;;) {
        LM_WAKE.wait(lock, [w] { return !LM_THREADS.load() || LM_obj_num[w].load() >= 0; });
        const int job = LM_obj_num[w].load();
        if (job < 0) break;
        lock.unlock();
        const LightmapJob& j = LM_JOBS[(size_t)job];
        ComputeChartRange(LM_SC.load(), w, j.Object, j.FirstChart, j.LastChart, work);
        lock.lock();
        LM_obj_num[w].store(-1);
        LM_WAKE.notify_all();
    }
    LM_TH_EXIT[w].store(1);
    LM_WAKE.notify_all();
}

void LM_Post(int worker, int job) {
    std::lock_guard<std::mutex> hold(LM_MUTEX);
    LM_obj_num[worker].store(job);
    LM_WAKE.notify_all();
}

void LM_Stop() {
    std::lock_guard<std::mutex> hold(LM_MUTEX);
    LM_THREADS.store(0);
    LM_WAKE.notify_all();
}

int LM_THBusy() {
    std::unique_lock<std::mutex> lock(LM_MUTEX);
    int idle = -1;
    LM_WAKE.wait(lock, [&idle] {
        const int count = LM_NBTH.load();
        for (int w = 0; w < count; w++)
            if (LM_obj_num[w].load() < 0) {
                idle = w;
                return true;
            }
        return false;
    });
    return idle;
}

namespace {

// Sleeps until every worker in use satisfies done(w) (at once when none is in use).
template <class Done>
void WaitForEveryWorker(Done&& done) {
    std::unique_lock<std::mutex> lock(LM_MUTEX);
    LM_WAKE.wait(lock, [&done] {
        const int count = LM_NBTH.load();
        for (int w = 0; w < count; w++)
            if (!done(w)) return false;
        return true;
    });
}

}  // namespace

void LM_THFinish() {
    WaitForEveryWorker([](int w) { return LM_obj_num[w].load() < 0; });
}

void LM_THWaitThreads() {
    WaitForEveryWorker([](int w) { return LM_TH_EXIT[w].load() != 0; });
}

int LightmapWorkerCount(int processors, bool editorCommand) {
    const int n = editorCommand ? 2 * processors : processors;
    return std::min(LM_MAX_THREADS, std::max(1, n));
}

void ZOR::DuplicateBaseBSP() {
    for (int w = 0; w < SCENE_WORKERS; w++) {
        auto copy = [](CBSPLight*& mine, CBSPLight* source) {
            delete mine;
            mine = nullptr;
            if (!source) return;
            mine = new CBSPLight;
            mine->Duplicate(source);
        };
        copy(WorkerBaseBSPs[w], BaseBSP);
        for (int l = 0; l < SCENE_LIGHT_BSPS; l++) copy(WorkerLightBSPs[w][l], LightBSPs[l]);
    }
}

bool ZOR::CalculateLightmaps(int workers) {
    if (!ComputationCanStart(this)) return false;
    if (workers > 0 && PoolInUse.load()) {
        fprintf(stderr, "scene: another lightmap computation is using the workers\n");
        return false;
    }
    InitLightmaps();
    bool exterior = false;
    for (int n = 0; n < NbWorldObjects; n++) exterior = exterior || (LightmapEligible(n) && WorldKind(WorldObjects[n]) == 2);
    if (exterior) CalculeBSPDayLight(VideoMode);
    for (int l = 0; l < DeviceLightCount() && l < SCENE_LIGHT_BSPS; l++) CalculeBSPLight(l, 1.0f, 1.0f);
    return BakeLightmaps(workers, nullptr);
}

bool ZOR::BakeLightmaps(int workers, const std::atomic<int>* cancel) {
    if (!ComputationCanStart(this)) return false;
    if (workers > 0 && PoolInUse.exchange(true)) {
        fprintf(stderr, "scene: another lightmap computation is using the workers\n");
        return false;
    }
    auto cancelled = [cancel] { return cancel && cancel->load() != 0; };
    for (ObjectLightmaps& w : WorldLightmaps) w.Release();
    WorldLightmaps.resize(NbWorldObjects);
    const int W = NbWorldObjects;
    // What the workers share is made before they start: the occlusion grid, the plant boxes and
    // the emitting objects' world vertices, which they only read.
    PrepareRandomShadows(this, workers);
    for (int n = 0; n < W; n++)
        if (WorldObjects[n] && WorldObjects[n]->Rare->Emitting) WorldObjects[n]->Calculate();
    if (workers <= 0) {
        for (int n = 0; n < W && !cancelled(); n++) {
            if (LightmapEligible(n)) CreateLightmapWorldObject(n);
            if (W > 0 && n % 4 == 0) SetValueProgressBar((float)n / W);
        }
        return true;
    }
    DuplicateBaseBSP();
    LM_SC.store(this);
    LM_NBTH.store(std::min(workers, LM_MAX_THREADS));
    for (int w = 0; w < LM_MAX_THREADS; w++) {
        LM_obj_num[w].store(-1);
        LM_TH_EXIT[w].store(0);
        LM_indexth[w] = w;
    }
    LM_THREADS.store(1);
    for (int n = 0; n < W; n++)
        if (LightmapEligible(n)) CreateLightmapWorldObject1(n);
    const int count = LM_NBTH.load();
    // Each object's charts in runs of about a quarter of its share per worker, so that one large
    // object keeps every worker busy (a whole object a job left one worker with all of it); the
    // pages of a chart are the same whichever worker computes it.
    LM_JOBS.clear();
    for (int n = 0; n < W; n++) {
        if (!LightmapEligible(n) || !WorldLightmaps[(size_t)n].Charts) continue;
        const int c = WorldLightmaps[(size_t)n].ChartCount, run = std::max(1, (c + 4 * count - 1) / (4 * count));
        for (int j = 1; j <= c; j += run) LM_JOBS.push_back({n, j, std::min(c, j + run - 1)});
    }
    for (int w = 0; w < count; w++) LM_th[w] = std::thread(LM_ThreadObj, &LM_indexth[w]);
    // A cancel posts nothing more; the jobs already handed over are finished first.
    for (size_t k = 0; k < LM_JOBS.size() && !cancelled(); k++) {
        const LightmapJob& job = LM_JOBS[k];
        LM_Post(LM_THBusy(), (int)k);
        if (job.FirstChart == 1 && job.Object % 4 == 0) SetValueProgressBar((float)job.Object / W);
    }
    LM_THFinish();
    LM_Stop();
    LM_THWaitThreads();
    for (int w = 0; w < count; w++) LM_th[w].join();
    PoolInUse.store(false);
    if (cancelled()) {
        CleanGenerators();
        return true;
    }
    for (int n = 0; n < W; n++)
        if (LightmapEligible(n) && n < (int)WorldLightmaps.size()) FinishLightmapWorldObject(this, n);
    UploadLightmapWorldObjects();
    CleanGenerators();
    return true;
}

bool ZOR::CalculateWorldBuffers(int workers, const std::atomic<int>* cancel, std::vector<int>* failed) {
    if (!DeviceStarted(this)) {
        fprintf(stderr, "scene: world-object buffers need a started render device\n");
        return false;
    }
    auto cancelled = [cancel] { return cancel && cancel->load() != 0; };
    const int W = NbWorldObjects;
    // With the shadows in the lightmaps the copies are plain and the buffers are made at once,
    // which only this thread may do on the device: no worker then.
    if (workers <= 0 || ShadowsInLightmap) {
        for (int n = 0; n < W && !cancelled(); n++) {
            TRIANGULARISATION_ERROR_HERE = false;
            CreateWorldObjectBuffers(n);
            if (TRIANGULARISATION_ERROR_HERE && failed) failed->push_back(n);
            if (W > 0 && n % 4 == 0) SetValueProgressBar((float)n / (W + 2));
        }
        return true;
    }
    if (PoolInUse.exchange(true)) {
        fprintf(stderr, "scene: another lightmap computation is using the workers\n");
        return false;
    }
    DuplicateBaseBSP();
    BuildBuffersNow = 0;
    // Every copy started (and a large one cut into parts) here, then each part a job.
    TH_COPIES.clear();
    TH_COPIES.resize((size_t)W);
    TH_JOBS.clear();
    for (int n = 0; n < W; n++) {
        CObject3D* o = WorldObjects[n];
        if (!o || WorldTrees[n] || o->nFaces <= 0) continue;
        std::unique_ptr<LitCopy> c(new LitCopy);
        if (!BeginLitCopy(n, *c)) continue;
        for (int p = 0; p < (int)c->Parts.size(); p++) TH_JOBS.push_back({n, p});
        TH_COPIES[(size_t)n] = std::move(c);
    }
    TH_Start(this, std::min(workers, TH_MAX_THREADS));
    // A cancel posts no further object; the parts of the one begun are all posted.
    for (size_t k = 0; k < TH_JOBS.size(); k++) {
        const LitJob& job = TH_JOBS[k];
        if (job.Part == 0 && cancelled()) break;
        TH_Post(THBusy(), (int)k);
        if (job.Part == 0 && job.Object % 4 == 0) SetValueProgressBar((float)job.Object / (W + 2));
    }
    // The jobs already handed over are finished, cancelled or not.
    THFinish();
    TH_Stop();
    THWaitThreads();
    BuildBuffersNow = 1;
    PoolInUse.store(false);
    CleanGenerators();
    for (int n = 0; n < W; n++) {
        const LitCopy* c = TH_COPIES[(size_t)n].get();
        if (failed && c && std::find(c->Failed.begin(), c->Failed.end(), 1) != c->Failed.end()) failed->push_back(n);
    }
    TH_COPIES.clear();
    TH_JOBS.clear();
    if (cancelled()) return true;
    SetValueProgressBar((float)(W + 1) / (W + 2));
    for (int n = 0; n < W; n++) {
        if (!WorldObjects[n]) continue;
        if (WorldTrees[n]) CalculateBonesDrawingVertexBuffer(n);
        else FinalizeVertexBuffer(n);
    }
    SetValueProgressBar(1.0f);
    return true;
}

unsigned char* ReadLightmapTexels(C3DAPIBASE* api, int n, int* side, LightmapAtlasReadback* kept) {
    *side = 0;
    if (!api || !api->LightmapList || n < 0 || n >= api->LightmapList->count) return nullptr;
    CLightmap* l = api->LightmapList->Get(n);
    CTextureAPI* t = api->Lightmaps->get(l->Atlas);
    const int S = SIZE_LIGHTMAPS, w = l->Width * S / 4;
    const int x0 = l->TileX * S + l->OffsetX * S / 4, y0 = l->TileY * S + l->OffsetY * S / 4;
    if (!t || w < 1 || x0 + w > t->Width || y0 + w > t->Height) return nullptr;
    LightmapAtlasReadback own;
    LightmapAtlasReadback& atlas = kept ? *kept : own;
    if (atlas.Atlas != l->Atlas || atlas.Width != t->Width || atlas.Height != t->Height) {
        atlas.Texels.resize((size_t)t->Width * t->Height * 4);
        glBindTexture(GL_TEXTURE_2D, t->name());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas.Texels.data());
        atlas.Atlas = l->Atlas;
        atlas.Width = t->Width;
        atlas.Height = t->Height;
    }
    unsigned char* out = (unsigned char*)std::malloc((size_t)w * w * 4);
    for (int y = 0; y < w; y++)
        std::memcpy(out + (size_t)4 * w * y, &atlas.Texels[4 * ((size_t)(y0 + y) * t->Width + x0)], (size_t)4 * w);
    *side = w;
    return out;
}
