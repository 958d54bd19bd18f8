// Lightmap charts: connected groups of coplanar faces (or gently bending ones, the smooth form),
// each projected on its own bounding rectangle and mapped onto the unit square in Map2.
#include "mesh/lightmapcharts.h"

#include "mesh/chartframe.h"
#include "mesh/object3d.h"
#include "mesh/positionnumbers.h"
#include "mesh/refine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

using namespace refine;

namespace {

// The placement of one chart on its square: s = ((P - O) . U) / W, t = ((P - O) . V) / H.
struct ChartPlace {
    bool placed = false;
    CVector O, U, V;
    float W = 0, H = 0;
};

// The planar fill: from the seed, every untagged face reached across edges whose normal is within
// 1 - SMALLF2 of the seed's (or degenerate), following across each edge of a face the first face
// in index order that runs along it the other way. The directed edges are looked up in one table
// made per call (a fill that searched the face list for each neighbour cost the square of the
// faces on a curved mesh, where every face is a chart of its own).
class PlanarFill {
public:
    explicit PlanarFill(CObject3D* o) : o(o)
    {
        first.reserve((size_t)3 * o->nFaces);
        for (int f = 0; f < o->nFaces; f++)
            for (int k = 0; k < 3; k++) first.emplace(key(f, k, false), f);
    }

    void operator()(int seed, int g)
    {
        const CFace& S = o->Faces[seed];
        stack.assign(1, seed);
        o->Faces[seed].tag = g;
        while (!stack.empty()) {
            const int f = stack.back();
            stack.pop_back();
            for (int k = 0; k < 3; k++) {
                const int h = across(f, k);
                if (h < 0) continue;
                CFace& H = o->Faces[h];
                if (H.tag != 0) continue;
                if (!(vdot(H.Norm, S.Norm) > 1.0f - SMALLF2 || H.Norm.Norme2() < 0.01f)) continue;
                H.tag = g;
                stack.push_back(h);
            }
        }
    }

private:
    uint64_t key(int f, int k, bool reverse) const
    {
        const CFace& F = o->Faces[f];
        const int a = (&F.v0)[k], b = (&F.v0)[(k + 1) % 3];
        return reverse ? ((uint64_t)(uint32_t)b << 32) | (uint32_t)a : ((uint64_t)(uint32_t)a << 32) | (uint32_t)b;
    }
    int across(int f, int k)
    {
        auto it = first.find(key(f, k, true));
        if (it == first.end()) return -1;
        if (it->second != f) return it->second;
        // The face itself runs both ways along the edge (a folded face): the next one that does.
        const uint64_t want = key(f, k, true);
        for (int h = f + 1; h < o->nFaces; h++)
            for (int j = 0; j < 3; j++)
                if (key(h, j, false) == want) return h;
        return -1;
    }

    CObject3D* o;
    std::unordered_map<uint64_t, int> first;
    std::vector<int> stack;
};

CVector* lightmapCharts(CObject3D* o, int mode, bool smooth, std::vector<ChartPlace>* places = nullptr)
{
    const int K = mode != 0 ? 6 : 4;
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    o->SetFaces();
    o->CalculateNormals(-1);
    if (smooth) o->SetF012();
    // Both passes of the rule (counting, then the charts in the same order and numbers) come to
    // one: the fills are the same.
    std::unique_ptr<PlanarFill> planar(smooth ? nullptr : new PlanarFill(o));
    int G = 0;
    for (int seed = 0;;) {
        while (seed < o->nFaces && o->Faces[seed].tag != 0) seed++;
        if (seed >= o->nFaces) break;
        ++G;
        if (smooth) o->TagCoplanarFacesCool2(seed, seed, G);
        else (*planar)(seed, G);
        o->Faces[seed].tag = G;
    }
    planar.reset();
    // The faces of each chart in index order.
    std::vector<int> start, faces;
    FacesByTag(o, G, start, faces);
    if (places) places->assign((size_t)G + 2, ChartPlace());
    CVector* frames = new CVector[(size_t)(G + 2) * K];
    std::memset(static_cast<void*>(frames), 0, sizeof(CVector) * (size_t)(G + 2) * K);

    int last = 0;  // the last chart that received a frame
    std::vector<int> mark((size_t)o->nVertices, 0);
    for (int g = 1; g <= G; g++) {
        const int* list = faces.data() + start[(size_t)g];
        const int m = start[(size_t)g + 1] - start[(size_t)g];
        CVector N = o->Faces[list[0]].Norm;  // the seed: the chart's lowest face
        CVector sum = vmake(0, 0, 0);
        for (int k = 0; k < m; k++) {
            const CFace& f = o->Faces[list[k]];
            if (f.Norm.Norme() > 0.5f) {
                N = f.Norm;
                sum = vadd(sum, f.Norm);
            }
        }
        if (smooth) {
            N = sum;
            N.Normalise();
        }
        EdgeListD el;
        ChartBoundary(o, list, m, el);
        ChartCorner k;
        if (el.nList < 3 || !ChartCornerSearch(o, el, N, true, k)) {
            el.Free();
            continue;
        }
        const CVertex* X = o->Vertices;
        CVector U, V;
        if (smooth) {
            U.Base(N, 0);
            U.Normalise();
        } else {
            U = vsub(X[k.a].Stok, X[k.b].Stok);
            U.Normalise();
        }
        V = vcross(N, U);
        V.Normalise();
        CVector O;
        float W, H;
        ChartRectangle(o, el, k.b, U, V, O, W, H);
        el.Free();
        last = g;
        CVector* F = frames + (size_t)K * g;
        F[0] = O;
        F[1] = vadd(O, vscale(U, W));
        F[2] = vadd(O, vscale(V, H));
        F[3] = N;
        if (K == 6) {
            F[4] = vmake(X[k.a].Map.x - X[k.b].Map.x, X[k.a].Map.y - X[k.b].Map.y, 0);
            F[5] = vmake(X[k.c].Map.x - X[k.b].Map.x, X[k.c].Map.y - X[k.b].Map.y, 0);
        }
        // A chart without width or height (all on one line) has no square to map onto.
        if (!(W > 0.0f) || !(H > 0.0f)) continue;
        if (places) (*places)[(size_t)g] = {true, O, U, V, W, H};
        const float S = (float)SIZE_LIGHTMAPS;
        // Each chart vertex once (the mark is the chart's number); a later chart's coordinates
        // replace an earlier one's on a vertex they share.
        for (int j = 0; j < m; j++)
            for (CVertex* v : o->Faces[list[j]].vp) {
                int& seen = mark[(size_t)(v - o->Vertices)];
                if (seen == g) continue;
                seen = g;
                CVector d = vsub(v->Stok, O);
                float s = vdot(d, U) / W, t = vdot(d, V) / H;
                if (mode != 0) v->Map2.Init(s, t);
                else v->Map2.Init((s * (S - 1.0f)) / S + 0.5f / S, (t * (S - 1.0f)) / S + 0.5f / S);
            }
    }
    // The vertex tags mark the last chart that received a frame.
    if (last > 0) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
        for (int j = start[(size_t)last]; j < start[(size_t)last + 1]; j++)
            for (CVertex* v : o->Faces[faces[(size_t)j]].vp) v->tag = 1;
    }
    return frames;
}

}  // namespace

CVector* CObject3D::CalculateLightmapCoordinates(int mode) { return lightmapCharts(this, mode, false); }
CVector* CObject3D::CalculateLightmapCoordinates() { return lightmapCharts(this, 0, false); }
CVector* CObject3D::CalculateLightmapCoordinatesAvg(int mode) { return lightmapCharts(this, mode, true); }

namespace {

bool Usable(const CFace& f) { return vdot(f.Norm, f.Norm) > 0.25f; }

// The axes of a smooth chart's plane from its unit normal N alone.
void PlaneAxes(const CVector& N, CVector& U, CVector& V)
{
    U.Base(N, 0);
    U.Normalise();
    V = vcross(N, U);
    V.Normalise();
}

// Whether two of the faces cover one point when laid on the plane of their mean normal, tested at
// the centres of a grid over their rectangle (of about two cells a face a side).
bool Overlaps(const CObject3D* o, const std::vector<int>& faces)
{
    CVector N = vmake(0, 0, 0);
    for (int f : faces)
        if (Usable(o->Faces[f])) N = vadd(N, o->Faces[f].Norm);
    if (!(vdot(N, N) > 0)) return false;
    N.Normalise();
    CVector U, V;
    PlaneAxes(N, U, V);
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (int f : faces)
        for (const CVertex* v : o->Faces[f].vp) {
            const float p[2] = {vdot(v->Stok, U), vdot(v->Stok, V)};
            for (int a = 0; a < 2; a++) {
                lo[a] = std::min(lo[a], p[a]);
                hi[a] = std::max(hi[a], p[a]);
            }
        }
    const int G = std::max(64, std::min(1024, (int)(2 * std::sqrt((double)faces.size()))));
    const float sx = hi[0] > lo[0] ? G / (hi[0] - lo[0]) : 0, sy = hi[1] > lo[1] ? G / (hi[1] - lo[1]) : 0;
    std::vector<unsigned char> cover((size_t)G * G, 0);
    for (int f : faces) {
        if (!Usable(o->Faces[f])) continue;  // no area to cover
        float x[3], y[3];
        for (int k = 0; k < 3; k++) {
            x[k] = (vdot(o->Faces[f].vp[k]->Stok, U) - lo[0]) * sx;
            y[k] = (vdot(o->Faces[f].vp[k]->Stok, V) - lo[1]) * sy;
        }
        const float area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
        if (!(std::fabs(area) > 1e-9f)) continue;
        const int x0 = std::max(0, (int)std::floor(std::min({x[0], x[1], x[2]}))), x1 = std::min(G - 1, (int)std::max({x[0], x[1], x[2]}));
        const int y0 = std::max(0, (int)std::floor(std::min({y[0], y[1], y[2]}))), y1 = std::min(G - 1, (int)std::max({y[0], y[1], y[2]}));
        for (int j = y0; j <= y1; j++)
            for (int i = x0; i <= x1; i++) {
                const float px = i + 0.5f, py = j + 0.5f;
                const float wa = ((x[1] - px) * (y[2] - py) - (y[1] - py) * (x[2] - px)) / area;
                const float wb = ((x[2] - px) * (y[0] - py) - (y[2] - py) * (x[0] - px)) / area;
                if (!(wa > 1e-4f && wb > 1e-4f && 1 - wa - wb > 1e-4f)) continue;
                if (cover[(size_t)G * j + i]++) return true;
            }
    }
    return false;
}

}  // namespace

LightmapChartSet WorldLightmapCharts(CObject3D* o)
{
    LightmapChartSet out;
    std::vector<ChartPlace> places;
    CVector* planar = lightmapCharts(o, 1, false, &places);
    const int nf = o->nFaces;
    int G = 0;
    for (int f = 0; f < nf; f++) G = std::max(G, o->Faces[f].tag);
    const float smooth = std::cos(LIGHTMAP_SMOOTH_DEGREES * (float)M_PI / 180.0f);
    const float cone = std::cos(LIGHTMAP_CONE_DEGREES * (float)M_PI / 180.0f);

    // Neighbours across each edge by position: the first face, in index order, holding the edge
    // the other way round.
    std::vector<int> pos;
    const int np = PositionNumbers(o->nVertices, [o](int i) -> const CVector& { return o->Vertices[i].Stok; }, pos);
    auto corner = [&](int f, int k) { return pos[(size_t)(o->Faces[f].vp[k] - o->Vertices)]; };
    std::unordered_map<uint64_t, int> edge;
    edge.reserve((size_t)3 * nf);
    auto key = [](int a, int b) { return ((uint64_t)(uint32_t)a << 32) | (uint32_t)b; };
    for (int f = 0; f < nf; f++)
        for (int k = 0; k < 3; k++) edge.emplace(key(corner(f, k), corner(f, (k + 1) % 3)), f);
    std::vector<int> across((size_t)3 * nf, -1);
    for (int f = 0; f < nf; f++)
        for (int k = 0; k < 3; k++) {
            auto it = edge.find(key(corner(f, (k + 1) % 3), corner(f, k)));
            if (it != edge.end() && it->second != f) across[(size_t)3 * f + k] = it->second;
        }
    auto soft = [&](int f, int g) {
        const CFace &F = o->Faces[f], &H = o->Faces[g];
        return !Usable(F) || !Usable(H) || vdot(F.Norm, H.Norm) > smooth;
    };

    // Planar charts that bend softly into a neighbouring chart go to the smooth charts.
    std::vector<unsigned char> pooled((size_t)G + 1, 0);
    for (int f = 0; f < nf; f++)
        for (int k = 0; k < 3; k++) {
            const int g = across[(size_t)3 * f + k];
            if (g >= 0 && o->Faces[g].tag != o->Faces[f].tag && Usable(o->Faces[f]) && Usable(o->Faces[g]) && soft(f, g))
                pooled[(size_t)o->Faces[f].tag] = 1;
        }

    // Smooth charts: from the lowest pooled face left, the connected pooled faces reached across
    // soft edges whose normals lie within the cone round the first face's.
    std::vector<int> chart((size_t)nf, 0);  // > 0: planar chart number; < 0: smooth chart -(k + 1)
    std::vector<int> seeds;
    for (int f = 0; f < nf; f++) chart[(size_t)f] = pooled[(size_t)o->Faces[f].tag] ? 0 : o->Faces[f].tag;
    std::vector<int> queue;
    // Smooth charts over the faces whose chart is 0, with the cone's cosine limit.
    auto grow = [&](float limit) {
        for (int s = 0; s < nf; s++) {
            if (chart[(size_t)s] != 0) continue;
            const int id = -(int)seeds.size() - 1;
            seeds.push_back(s);
            chart[(size_t)s] = id;
            // A degenerate first face: the first usable face reached sets the cone's axis.
            CVector first = o->Faces[s].Norm;
            bool haveAxis = Usable(o->Faces[s]);
            queue.assign(1, s);
            for (size_t q = 0; q < queue.size(); q++) {
                const int f = queue[q];
                for (int k = 0; k < 3; k++) {
                    const int g = across[(size_t)3 * f + k];
                    if (g < 0 || chart[(size_t)g] != 0 || !soft(f, g)) continue;
                    const CFace& G2 = o->Faces[g];
                    if (Usable(G2)) {
                        if (!haveAxis) {
                            first = G2.Norm;
                            haveAxis = true;
                        } else if (!(vdot(G2.Norm, first) > limit)) {
                            continue;
                        }
                    }
                    chart[(size_t)g] = id;
                    queue.push_back(g);
                }
            }
        }
    };
    grow(cone);

    // Small smooth charts (the slivers the cones leave between them, a noisy scan's faces that bend
    // sharply from all their neighbours) join the neighbouring smooth chart that their faces turn
    // towards most, when every face then stays within LIGHTMAP_ABSORB_DEGREES of its mean normal.
    {
        const float absorb = std::cos(LIGHTMAP_ABSORB_DEGREES * (float)M_PI / 180.0f);
        const size_t S = seeds.size();
        std::vector<std::vector<int>> member(S);
        std::vector<CVector> total(S, vmake(0, 0, 0));
        for (int f = 0; f < nf; f++)
            if (chart[(size_t)f] < 0) {
                const size_t k = (size_t)(-chart[(size_t)f] - 1);
                member[k].push_back(f);
                if (Usable(o->Faces[f])) total[k] = vadd(total[k], o->Faces[f].Norm);
            }
        std::vector<int> candidates;
        for (size_t k = 0; k < S; k++) {
            if (member[k].empty() || member[k].size() >= (size_t)LIGHTMAP_SMALL_CHART) continue;
            candidates.clear();
            for (int f : member[k])
                for (int e = 0; e < 3; e++) {
                    const int g = across[(size_t)3 * f + e];
                    if (g >= 0 && chart[(size_t)g] < 0 && chart[(size_t)g] != chart[(size_t)f]) candidates.push_back(-chart[(size_t)g] - 1);
                }
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
            int best = -1;
            float bestLeast = absorb;
            for (int c : candidates) {
                if (member[(size_t)c].size() < member[k].size()) continue;
                CVector N = vadd(total[(size_t)c], total[k]);
                if (!(vdot(N, N) > 0)) continue;
                N.Normalise();
                float least = 1.0f;
                auto within = [&](const std::vector<int>& faces) {
                    for (int f : faces)
                        if (Usable(o->Faces[f])) least = std::min(least, vdot(o->Faces[f].Norm, N));
                };
                within(member[k]);
                // A large chart's mean hardly moves: its faces stay within their cone of it.
                if (member[(size_t)c].size() < 8 * (size_t)LIGHTMAP_SMALL_CHART) within(member[(size_t)c]);
                if (least > bestLeast) {
                    bestLeast = least;
                    best = c;
                }
            }
            if (best < 0) continue;
            for (int f : member[k]) chart[(size_t)f] = -best - 1;
            member[(size_t)best].insert(member[(size_t)best].end(), member[k].begin(), member[k].end());
            total[(size_t)best] = vadd(total[(size_t)best], total[k]);
            member[k].clear();
            total[k] = vmake(0, 0, 0);
        }
        // A chart whose faces overlap on its plane (a tube that winds back under its own cone, a
        // knot, two arms of a scan) keeps the half of its faces nearest its first face across
        // its edges; the others grow charts of their own, until none overlaps.
        for (int round = 0; round < 8; round++) {
            std::vector<std::vector<int>> of(seeds.size());
            for (int f = 0; f < nf; f++)
                if (chart[(size_t)f] < 0) of[(size_t)(-chart[(size_t)f] - 1)].push_back(f);
            bool again = false;
            for (std::vector<int>& faces : of) {
                if (faces.size() < 2 || !Overlaps(o, faces)) continue;
                const int id = chart[(size_t)faces[0]];
                std::vector<int> order(1, faces[0]);
                std::vector<char> in((size_t)nf, 0);
                in[(size_t)faces[0]] = 1;
                for (size_t q = 0; q < order.size(); q++)
                    for (int k = 0; k < 3; k++) {
                        const int g = across[(size_t)3 * order[q] + k];
                        if (g >= 0 && chart[(size_t)g] == id && !in[(size_t)g]) {
                            in[(size_t)g] = 1;
                            order.push_back(g);
                        }
                    }
                for (int f : faces)
                    if (!in[(size_t)f]) order.push_back(f);
                for (size_t q = (order.size() + 1) / 2; q < order.size(); q++) chart[(size_t)order[q]] = 0;
                again = true;
            }
            if (!again) break;
            grow(cone);
        }
        // The charts left, in order of their lowest face.
        std::vector<int> renumber(seeds.size(), -1), kept;
        for (int f = 0; f < nf; f++) {
            int& c = chart[(size_t)f];
            if (c >= 0) continue;
            int& r = renumber[(size_t)(-c - 1)];
            if (r < 0) {
                r = (int)kept.size();
                kept.push_back(f);
            }
            c = -r - 1;
        }
        seeds.swap(kept);
    }

    // Final numbers in the order of each chart's lowest face (the planar numbers when nothing is
    // pooled).
    std::vector<int> planarNumber((size_t)G + 1, 0), smoothNumber(seeds.size(), 0);
    int count = 0;
    for (int f = 0; f < nf; f++) {
        const int c = chart[(size_t)f];
        int& n = c > 0 ? planarNumber[(size_t)c] : smoothNumber[(size_t)(-c - 1)];
        if (n == 0) n = ++count;
    }
    out.Count = count;
    out.Curved.assign((size_t)count + 1, 0);
    out.Frames = new CVector[(size_t)(count + 2) * 6];
    std::memset(static_cast<void*>(out.Frames), 0, sizeof(CVector) * (size_t)(count + 2) * 6);
    std::vector<ChartPlace> place((size_t)count + 1);
    for (int c = 1; c <= G; c++)
        if (planarNumber[(size_t)c] > 0) {
            const int n = planarNumber[(size_t)c];
            std::memcpy(static_cast<void*>(out.Frames + 6 * (size_t)n), planar + 6 * (size_t)c, 6 * sizeof(CVector));
            place[(size_t)n] = places[(size_t)c];
        }
    delete[] planar;
    for (int f = 0; f < nf; f++) {
        const int c = chart[(size_t)f];
        o->Faces[f].tag = c > 0 ? planarNumber[(size_t)c] : smoothNumber[(size_t)(-c - 1)];
    }

    // Corner normals by position, within the crease angle of the face's own.
    std::vector<int> start((size_t)np + 1, 0), around((size_t)3 * nf);
    for (int f = 0; f < nf; f++)
        for (int k = 0; k < 3; k++) start[(size_t)corner(f, k) + 1]++;
    for (int p = 0; p < np; p++) start[(size_t)p + 1] += start[(size_t)p];
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int f = 0; f < nf; f++)
            for (int k = 0; k < 3; k++) around[(size_t)fill[(size_t)corner(f, k)]++] = f;
    }
    out.CornerNormals.assign((size_t)3 * nf, vmake(0, 0, 0));
    for (int f = 0; f < nf; f++) {
        const CFace& F = o->Faces[f];
        for (int k = 0; k < 3; k++) {
            const int p = corner(f, k);
            // The normal of every face round the position, the same for each of them (so that the
            // light runs on across chart borders on a noisy scan); where it leans further than the
            // crease angle from the face's own (a sharp edge), the faces within that angle.
            CVector n = vmake(0, 0, 0);
            for (int i = start[(size_t)p]; i < start[(size_t)p + 1]; i++) {
                const CFace& H = o->Faces[around[(size_t)i]];
                if (Usable(H)) n = vadd(n, H.Norm);
            }
            if (vdot(n, n) > 0) n.Normalise();
            if (Usable(F) && !(vdot(n, F.Norm) >= smooth)) {
                n = vmake(0, 0, 0);
                for (int i = start[(size_t)p]; i < start[(size_t)p + 1]; i++) {
                    const CFace& H = o->Faces[around[(size_t)i]];
                    if (Usable(H) && vdot(F.Norm, H.Norm) >= smooth) n = vadd(n, H.Norm);
                }
            }
            if (vdot(n, n) > 0) n.Normalise();
            else n = F.Norm;
            out.CornerNormals[(size_t)3 * f + k] = n;
        }
    }

    // Vertices split by chart: the first chart to use a vertex keeps it, the others take copies.
    {
        std::vector<int> owner((size_t)o->nVertices, 0);
        std::unordered_map<uint64_t, int> copies;
        std::vector<int> source;  // copy k of vertex source[k]
        std::vector<int> index((size_t)3 * nf);
        for (int f = 0; f < nf; f++)
            for (int k = 0; k < 3; k++) {
                const int v = (int)(o->Faces[f].vp[k] - o->Vertices), c = o->Faces[f].tag;
                int& own = owner[(size_t)v];
                if (own == 0) own = c;
                if (own == c) {
                    index[(size_t)3 * f + k] = v;
                    continue;
                }
                auto it = copies.emplace(key(v, c), o->nVertices + (int)source.size());
                if (it.second) source.push_back(v);
                index[(size_t)3 * f + k] = it.first->second;
            }
        if (!source.empty()) {
            const int n = o->nVertices + (int)source.size();
            CVertex* vertices = new CVertex[(size_t)n];
            std::memcpy(static_cast<void*>(vertices), o->Vertices, sizeof(CVertex) * (size_t)o->nVertices);
            for (size_t k = 0; k < source.size(); k++)
                std::memcpy(static_cast<void*>(&vertices[(size_t)o->nVertices + k]), &o->Vertices[(size_t)source[k]], sizeof(CVertex));
            delete[] o->Vertices;
            o->Vertices = vertices;
            o->nVertices = n;
            for (int f = 0; f < nf; f++) {
                CFace& F = o->Faces[f];
                F.v0 = index[(size_t)3 * f];
                F.v1 = index[(size_t)3 * f + 1];
                F.v2 = index[(size_t)3 * f + 2];
            }
            o->SetFaces();
        }
    }

    // Smooth charts' frames: the mean normal N, axes from N alone, the rectangle over every vertex
    // of the chart from the first face's first corner.
    std::vector<CVector> sum((size_t)count + 1, vmake(0, 0, 0));
    for (int f = 0; f < nf; f++)
        if (Usable(o->Faces[f])) sum[(size_t)o->Faces[f].tag] = vadd(sum[(size_t)o->Faces[f].tag], o->Faces[f].Norm);
    std::vector<std::vector<int>> members(seeds.size());
    std::vector<int> mark((size_t)o->nVertices, 0);
    for (int f = 0; f < nf; f++) {
        const int c = chart[(size_t)f];
        if (c > 0) continue;
        for (CVertex* v : o->Faces[f].vp) {
            const int i = (int)(v - o->Vertices);
            if (mark[(size_t)i]) continue;
            mark[(size_t)i] = 1;
            members[(size_t)(-c - 1)].push_back(i);
        }
    }
    for (size_t k = 0; k < seeds.size(); k++) {
        const int n = smoothNumber[k];
        out.Curved[(size_t)n] = 1;
        const CFace& S = o->Faces[seeds[k]];
        CVector N = sum[(size_t)n];
        if (!(vdot(N, N) > 0)) N = vmake(0, -1, 0);
        N.Normalise();
        CVector U, V;
        PlaneAxes(N, U, V);
        const CVector B = S.p0->Stok;
        float minU = 0, minV = 0;
        for (int i : members[k]) {
            const CVector d = vsub(o->Vertices[i].Stok, B);
            minU = std::min(minU, vdot(d, U));
            minV = std::min(minV, vdot(d, V));
        }
        const CVector O = vadd(B, vadd(vscale(U, minU), vscale(V, minV)));
        float W = 0, H = 0;
        for (int i : members[k]) {
            const CVector d = vsub(o->Vertices[i].Stok, O);
            W = std::max(W, std::fabs(vdot(d, U)));
            H = std::max(H, std::fabs(vdot(d, V)));
        }
        CVector* F = out.Frames + 6 * (size_t)n;
        F[0] = O;
        F[1] = vadd(O, vscale(U, W));
        F[2] = vadd(O, vscale(V, H));
        F[3] = N;
        F[4] = vmake(S.p2->Map.x - S.p0->Map.x, S.p2->Map.y - S.p0->Map.y, 0);
        F[5] = vmake(S.p1->Map.x - S.p0->Map.x, S.p1->Map.y - S.p0->Map.y, 0);
        // A chart of no width or height (its faces on one line) keeps a point at its corner.
        place[(size_t)n] = {true, O, U, V, W, H};
    }

    // Every chart's coordinates on its own vertices (the planar ones as the planar rule wrote them
    // on the vertices it left to them).
    for (int f = 0; f < nf; f++) {
        const ChartPlace& c = place[(size_t)o->Faces[f].tag];
        if (!c.placed) continue;
        for (CVertex* v : o->Faces[f].vp) {
            const CVector d = vsub(v->Stok, c.O);
            const float s = c.W > 0 ? vdot(d, c.U) / c.W : 0.0f, t = c.H > 0 ? vdot(d, c.V) / c.H : 0.0f;
            v->Map2.Init(s, t);
        }
    }
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    return out;
}

void FacesByTag(const CObject3D* o, int G, std::vector<int>& start, std::vector<int>& faces)
{
    start.assign((size_t)G + 2, 0);
    faces.resize((size_t)o->nFaces);
    for (int i = 0; i < o->nFaces; i++) start[(size_t)o->Faces[i].tag + 1]++;
    for (int g = 0; g <= G; g++) start[(size_t)g + 1] += start[(size_t)g];
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int i = 0; i < o->nFaces; i++) faces[(size_t)fill[(size_t)o->Faces[i].tag]++] = i;
}
