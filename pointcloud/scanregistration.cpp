#include "pointcloud/scanregistration.h"

#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/placementmatrix.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/simplify.h"
#include "modelling/welding.h"
#include "pointcloud/borderedges.h"
#include "pointcloud/cancel.h"
#include "pointcloud/facetagging.h"
#include "pointcloud/jobslots.h"
#include "pointcloud/frustumfits.h"
#include "pointcloud/objectfits.h"


#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr int MAX_SCANS = 8192;
// The chained registration's passes end when no vertex moved farther than CHAIN_SETTLED times
// the largest scan's diagonal, or after CHAIN_PASSES.
constexpr int CHAIN_PASSES = 60;
constexpr float CHAIN_SETTLED = 0.0005f;

std::vector<int> selectedList(CObject3D** objects, int count, const int* selected)
{
    std::vector<int> list;
    if (!objects || !selected) return list;
    for (int i = 0; i < count && (int)list.size() < MAX_SCANS; i++)
        if (selected[i] && objects[i]) list.push_back(i);
    return list;
}

struct ScanBox {
    CVector min, max;
    float diagonal() const { return vsub(max, min).Norme(); }
};

ScanBox worldBox(CObject3D* o)
{
    o->Calculate();
    ScanBox b;
    BoxCalc(o, b.min, b.max);
    return b;
}

// The same asking the command worker's cancel as it goes (placing and bounding a scan of millions
// of points takes tens of milliseconds): false once it came, the scan's world positions then
// made as far as it came (every placing makes them all again).
bool worldBox(CObject3D* o, ScanBox& b)
{
    constexpr int PIECE = 65536;
    const CMatrix M = PlacementMatrix(o);
    for (int i = 0; i < o->nVertices; i += PIECE) {
        if (CloudCancelled()) return false;
        o->CalculateVertices(M, M, i, i + std::min(PIECE, o->nVertices - i));
    }
    o->CalculateFaces(M, 0, o->nFaces);
    return BoxCalc(o, b.min, b.max, CloudCancelled) >= 0;
}

// The overlap of candidate box c with placed box p enlarged by m: its length, 0 when they do
// not meet.
float overlap(const ScanBox& c, const ScanBox& p, float m)
{
    float len2 = 0.0f;
    for (int k = 0; k < 3; k++) {
        const float cmin = (&c.min.x)[k], cmax = (&c.max.x)[k];
        const float pmin = (&p.min.x)[k] - m, pmax = (&p.max.x)[k] + m;
        if (cmax < pmin || cmin > pmax) return 0.0f;
        const float d = std::fmin(cmax, pmax) - std::fmax(cmin, pmin);
        len2 += d * d;
    }
    return std::sqrt(len2);
}

// The common start of the greedy forms: with two scans or more, the placed flags with the first
// placed scan (largest diagonal, the first among equals; 0 never qualifies) and the margin, a
// quarter of its diagonal; false when nothing qualifies or the command was cancelled.
bool placeFirst(CObject3D** objects, const std::vector<int>& list, std::vector<char>& placed, float& margin)
{
    if (list.size() < 2) return false;
    float best = 0.0f;
    int first = -1;
    for (size_t k = 0; k < list.size(); k++) {
        ScanBox box;
        if (!worldBox(objects[list[k]], box)) return false;
        const float d = box.diagonal();
        if (d > best) {
            best = d;
            first = (int)k;
        }
    }
    margin = 0.25f * best;
    if (first < 0) return false;
    placed.assign(list.size(), 0);
    placed[(size_t)first] = 1;
    return true;
}

using Fit = std::function<void(CObject3D* moving, CObject3D* reference)>;

void greedy(CObject3D** objects, int count, const int* selected, const Fit& fit)
{
    const std::vector<int> list = selectedList(objects, count, selected);
    std::vector<char> placed;
    float m;
    if (!placeFirst(objects, list, placed, m)) return;
    int fits = 0;
    // A cancel of the command worker is taken between two fits: each scan is moved whole or not.
    while (!CloudCancelled()) {
        std::vector<ScanBox> boxes(list.size());
        for (size_t i = 0; i < list.size(); i++)
            if (!worldBox(objects[list[i]], boxes[i])) return;
        float best = 0.0f;
        int bj = -1, bi = -1;
        for (size_t i = 0; i < list.size(); i++) {
            if (!placed[i]) continue;
            for (size_t j = 0; j < list.size(); j++) {
                if (placed[j]) continue;
                const float o = overlap(boxes[j], boxes[i], m);
                if (o > best) {
                    best = o;
                    bj = (int)j;
                    bi = (int)i;
                }
            }
        }
        if (bj < 0) return;
        fit(objects[list[(size_t)bj]], objects[list[(size_t)bi]]);
        placed[(size_t)bj] = 1;
        fits++;
        if (SetValueProgressBar) SetValueProgressBar((float)fits / (float)list.size());
    }
}

}  // namespace

void ApplyFitPointCloudTranslate(CObject3D** objects, int count, const int* selected, int type)
{
    greedy(objects, count, selected, [type](CObject3D* j, CObject3D* i) { ICP_FIT_FRUSTUM(j, i, type); });
}

void ApplyFitPointCloudFull(CObject3D** objects, int count, const int* selected)
{
    greedy(objects, count, selected, [](CObject3D* j, CObject3D* i) { ICP_FIT(j, i); });
}

void ApplyFitPointCloudTranslateColor(CObject3D** objects, int count, const int* selected, int type)
{
    greedy(objects, count, selected, [type](CObject3D* j, CObject3D* i) { ICP_FIT_COLOR(j, i, type); });
}

void ApplyFitPointCloudTranslateFull(CObject3D** objects, int count, const int* selected, int type, int immediate)
{
    const std::vector<int> list = selectedList(objects, count, selected);
    std::vector<char> placed;
    float m;
    if (!placeFirst(objects, list, placed, m)) return;
    // Every fit places a scan, so at most list.size() - 1 fits happen in all.
    for (bool fitted = true; fitted;) {
        fitted = false;
        for (size_t i = 0; i < list.size(); i++) {
            if (!placed[i]) continue;
            const ScanBox bi = worldBox(objects[list[i]]);
            float best = 0.0f;
            int bj = -1;
            for (size_t j = 0; j < list.size(); j++) {
                if (placed[j]) continue;
                const float o = overlap(worldBox(objects[list[j]]), bi, m);
                if (o > best) {
                    best = o;
                    bj = (int)j;
                    if (immediate) break;
                }
            }
            if (bj < 0) continue;
            ICP_FIT_FRUSTUM(objects[list[(size_t)bj]], objects[list[i]], type);
            placed[(size_t)bj] = 1;
            fitted = true;
        }
    }
}

void ApplyFitPointCloudTranslateSelected(CObject3D** objects, int count, const int* selected, int type, int colour)
{
    const std::vector<int> list = selectedList(objects, count, selected);
    if (list.empty()) return;
    float largest = 0.0f;
    for (int s : list) largest = std::fmax(largest, worldBox(objects[s]).diagonal());
    const float m = 0.25f * largest;
    for (int u = 0; u < count; u++) {
        if (selected[u] || !objects[u]) continue;
        const ScanBox bu = worldBox(objects[u]);
        for (int s : list) {
            if (overlap(worldBox(objects[s]), bu, m) <= 0.0f) continue;
            if (colour) ICP_FIT_COLOR(objects[s], objects[u], type);
            else ICP_FIT_FRUSTUM(objects[s], objects[u], type);
        }
        if (SetValueProgressBar) SetValueProgressBar((float)u / (float)count);
    }
}

namespace {

// The selected scans with faces: a scan without faces has no face centre and takes no part.
std::vector<CObject3D*> scansWithFaces(CObject3D** objects, int count, const int* selected)
{
    std::vector<CObject3D*> list;
    for (int i : selectedList(objects, count, selected))
        if (objects[i]->nFaces > 0) list.push_back(objects[i]);
    return list;
}

CVector faceCentre(CObject3D* o)
{
    CVector c = vmake(0, 0, 0);
    for (int f = 0; f < o->nFaces; f++)
        for (CVertex* v : o->Faces[f].vp) c = vadd(c, v->Calc);
    return o->nFaces ? vscale(c, 1.0f / (3.0f * (float)o->nFaces)) : c;
}

}  // namespace

void OverlapGridSize(float dx, float dy, float dz, int& nx, int& ny, int& nz)
{
    // 128 cells along the longest extent. Giving them to y whenever no axis is strictly longest
    // would, for x and z tied above y, put more than 128 on x and z (a sheet 4 x 1 x 4: 512 x
    // 128 x 512 cells, 400 MB).
    const float along = std::fmax(dx, std::fmax(dy, dz));
    if (!(along > 0.0f)) {
        nx = ny = nz = 8;
        return;
    }
    auto cells = [along](float e) { return std::max(8, (int)(128.0f * e / along)); };
    nx = cells(dx);
    ny = cells(dy);
    nz = cells(dz);
}

void WeldBorderOnto(CObject3D* S, CObject3D* C)
{
    C->Calculate();
    S->Calculate();
    FlattenEdgesSelect(S, 1, 0);
    const CMatrix Minv = ObjectPlacement(S).Inverse4x4();
    CVector mn, mx;
    BoxCalcFace(S, mn, mx);
    const float d = vsub(mx, mn).Norme();
    const float limit = (0.015f * d) * (0.015f * d);
    for (int i = 0; i < C->nVertices; i++) C->Vertices[i].tag = 0;
    for (int f = 0; f < C->nFaces; f++)
        for (CVertex* v : C->Faces[f].vp) v->tag = 1;
    for (int i = 0; i < S->nVertices; i++) {
        CVertex& v = S->Vertices[i];
        if (!v.tag2) continue;
        float best = 10000.0f;
        int bu = -1;
        for (int u = 0; u < C->nVertices; u++) {
            if (!C->Vertices[u].tag) continue;
            const float d2 = vdist2(v.Calc, C->Vertices[u].Calc);
            if (d2 < best) {
                best = d2;
                bu = u;
            }
        }
        if (bu >= 0 && best < limit) {
            v.Calc = C->Vertices[bu].Calc;
            v.Stok = vmulPoint(v.Calc, Minv);
        }
    }
}

void ApplyFitPointCloud(CObject3D** objects, int count, const int* selected)
{
    const std::vector<CObject3D*> L = scansWithFaces(objects, count, selected);
    const size_t n = L.size();
    if (n < 2) return;
    CVector G = vmake(0, 0, 0);
    for (CObject3D* o : L) {
        o->Calculate();
        G = vadd(G, faceCentre(o));
    }
    G = vscale(G, 1.0f / (float)n);
    for (CObject3D* o : L) {
        o->Calculate();
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vsub(o->Vertices[i].Calc, G);
        o->Coo = G;
        o->Rot.Init(0, 0, 0);
    }
    // The chain: each successor 13 % of the way to its fit onto the moved predecessor, pass after
    // pass until the scans settle. One pass left seven eighths of every misplacement; a ring whose
    // ends do not meet (pieces along a line) pulled its first scan onto the last, which shares
    // no surface with it: neighbours whose boxes do not meet are not fitted.
    float span = 0;
    for (CObject3D* o : L) span = std::fmax(span, worldBox(o).diagonal());
    // A cancel of the command worker is taken between two scans' fits: each scan is moved whole or
    // not at all, its normals made again, and the trimming is left out (undo gives the scans back).
    CloudProgress chain(0.0f, 0.7f);
    bool cancelled = false;
    for (int pass = 0; pass < CHAIN_PASSES && !cancelled; pass++) {
        chain((double)pass / CHAIN_PASSES);
        float moved = 0;
        for (size_t w = 0; w < n; w++) {
            if ((cancelled = CloudCancelled())) break;
            CObject3D *C = L[w], *S = L[(w + 1) % n];
            if (overlap(worldBox(S), worldBox(C), 0.01f * span) <= 0) continue;
            // The fit's whole motion D of the scan (world positions, row vectors), taken 13 % of the
            // way: the rotation by 13 % of its angle about the scan's centre, the centre 13 % of its
            // way. The position and rotation put back, the motion baked into the vertices.
            const CVector P0 = S->Coo;
            S->Rot.Init(0, 0, 0);
            const CMatrix before = ObjectPlacement(S);
            CVector c = vmake(0, 0, 0);
            S->Calculate();
            for (int i = 0; i < S->nVertices; i++) c = vadd(c, S->Vertices[i].Calc);
            c = vscale(c, 1.0f / (float)std::max(1, S->nVertices));
            ICP_FIT(S, C);
            const CMatrix D = before.Inverse4x4() * ObjectPlacement(S);
            CQuaternion id, q, part;
            id.Id();
            q.From(D);
            part.Slerp(&id, &q, 0.13f);
            const CMatrix R = part.Transform();
            const CVector shift = vscale(vsub(vmulPoint(c, D), c), 0.13f);
            S->Coo = P0;
            S->Rot.Init(0, 0, 0);
            for (int i = 0; i < S->nVertices; i++) {
                CVertex& v = S->Vertices[i];
                const CVector world = vadd(v.Stok, P0);
                const CVector placed = vadd(vadd(c, vmulPoint(vsub(world, c), R)), shift);
                moved = std::fmax(moved, vdist2(world, placed));
                v.Stok = vsub(placed, P0);
            }
        }
        if (std::sqrt(moved) <= CHAIN_SETTLED * span) break;
    }
    for (CObject3D* o : L) {
        o->CalculateNormals(-1);
        o->Calculate();
    }
    CloudProgress(0.0f, 1.0f)(0.7);
    if (cancelled || CloudCancelled()) return;
    // Face tags 1 on the faces of each scan its predecessor does not already cover.
    for (size_t pos = 0; pos < n; pos++) {
        CObject3D *C = L[pos], *S = L[(pos + 1) % n];
        CVector mn, mx, cmn, cmx;
        BoxCalcFace(S, mn, mx);
        BoxCalcFace(C, cmn, cmx);
        const float wide = SMALLF3;
        mn.Init(std::fmin(mn.x, cmn.x) - wide, std::fmin(mn.y, cmn.y) - wide, std::fmin(mn.z, cmn.z) - wide);
        mx.Init(std::fmax(mx.x, cmx.x) + wide, std::fmax(mx.y, cmx.y) + wide, std::fmax(mx.z, cmx.z) + wide);
        int nx, ny, nz;
        OverlapGridSize(mx.x - mn.x, mx.y - mn.y, mx.z - mn.z, nx, ny, nz);
        std::vector<CVector> grid((size_t)nx * ny * nz, vmake(0, 0, 0));
        patchvoxel2(C, nullptr, grid.data(), nx, ny, nz, 0, mn, mx);
        for (CVector& c : grid)
            if (c.Norme() > 0.1f) c.Normalise();
        patchvoxel2(S, nullptr, grid.data(), nx, ny, nz, 1, mn, mx);
        if (CloudCancelled()) return;
    }
    CloudProgress(0.0f, 1.0f)(0.9);
    // Trimming, then the new border welded onto the predecessor.
    for (size_t off = 0; off < n; off++) {
        CObject3D *C = L[off], *S = L[(off + 1) % n];
        KeepFacesTagged(S, 1);
        WeldBorderOnto(S, C);
    }
    for (CObject3D* o : L) o->CalculateNormals(-1);
}

int AverageReduction(int faces) { return faces < 30001 ? 0 : std::max(10, 2000000 / faces); }

CVector SetToCalc(CObject3D* A)
{
    A->Calculate();
    for (int i = 0; i < A->nVertices; i++) {
        A->Vertices[i].Stok = A->Vertices[i].Calc;
        A->Vertices[i].Norm = A->Vertices[i].NormCalc;
    }
    for (int f = 0; f < A->nFaces; f++) A->Faces[f].Norm = A->Faces[f].NormCalc;
    const CVector centre = faceCentre(A);
    A->Coo.Init(0, 0, 0);
    A->Rot.Init(0, 0, 0);
    A->Modified = 1;
    return centre;
}

namespace {

// One job slot of the averaged registration. The caller fills a slot only while its done flag
// is set, then clears it and starts the worker; the worker writes its two shift-table entries
// and frees its copies before setting done (release), which the caller reads (acquire) before
// reading the table or reusing the slot.
struct FitSlot {
    CObject3D* first = nullptr;
    CObject3D* second = nullptr;
    CVector* pairShifts = nullptr;
    int row = 0, column = 0, count = 0;
    std::atomic<unsigned char> done{1};
    std::thread worker;
};

constexpr int FIT_SLOTS = 8;
FitSlot datafitting[FIT_SLOTS];

void FIT_thread(FitSlot* slot)
{
    const CVector v = ICP_FIT_TRANSLATE(slot->first, slot->second);
    slot->pairShifts[(size_t)slot->column * slot->count + slot->row] = vscale(v, 0.5f);
    slot->pairShifts[(size_t)slot->row * slot->count + slot->column] = vscale(v, -0.5f);
    for (CObject3D* o : {slot->first, slot->second}) {
        o->Free();
        delete o;
    }
    slot->first = slot->second = nullptr;
    slot->done.store(1, std::memory_order_release);
}

// Claims the first idle slot for a fit of copies of A onto B; with every slot busy, joins the
// worker started first (asleep, not polling) and takes its slot. The slot does not change the
// result: each fit writes its own two table entries.
void UploadThreadFit(CObject3D* A, CObject3D* B, int row, int column, int slots)
{
    static uint64_t started[FIT_SLOTS], starts = 0;
    const int k = IdleOrOldestSlot(slots, started, [](int i) { return datafitting[i].done.load(std::memory_order_acquire) != 0; });
    FitSlot& s = datafitting[k];
    if (s.worker.joinable()) s.worker.join();
    s.first = A->Duplicate2();
    s.second = B->Duplicate2();
    s.row = row;
    s.column = column;
    s.done.store(0, std::memory_order_relaxed);
    started[k] = ++starts;
    s.worker = std::thread(FIT_thread, &s);
}

// Joins every slot's worker.
void WaitThreadFit()
{
    for (FitSlot& s : datafitting)
        if (s.worker.joinable()) s.worker.join();
}

void release(CObject3D*& o)
{
    if (!o) return;
    o->Free();
    delete o;
    o = nullptr;
}

}  // namespace

void ApplyFitPointCloudTranslateAverage(CObject3D** objects, int count, const int* selected, int slots)
{
    slots = std::max(1, std::min(slots, FIT_SLOTS));
    const std::vector<CObject3D*> L = scansWithFaces(objects, count, selected);
    const int n = (int)L.size();
    if (n < 2) return;
    std::vector<CVector> table((size_t)n * n);
    for (FitSlot& s : datafitting) {
        s.pairShifts = table.data();
        s.count = n;
    }
    std::vector<CVector> centre((size_t)n);
    // The working copies use the child slots; what the scans held there is put back at the end.
    std::vector<std::pair<CObject3D*, CObject3D*>> held;
    for (CObject3D* scan : L) {
        held.push_back({scan->Child, scan->Child2});
        scan->Child = scan->Child2 = nullptr;
    }
    for (int k = 0; k < n; k++) {
        CObject3D* scan = L[(size_t)k];
        centre[(size_t)k] = SetToCalc(scan);
        const int reduce = AverageReduction(scan->nFaces);
        CObject3D* Wc = reduce ? ReduceSimplyfierEdges(scan, reduce) : scan->Duplicate2();
        CObject3D* Ww = Wc ? ConvertLinear(Wc, SMALLF, 100.0f, 1) : nullptr;
        release(Wc);
        scan->Child2 = Ww;
        if (!Ww) continue;
        SelectVerticesOnContours(Ww);
        for (int f = 0; f < Ww->nFaces; f++) {
            const CFace& F = Ww->Faces[f];
            Ww->Faces[f].tag = (F.p0->tag2 || F.p1->tag2 || F.p2->tag2) ? 1 : 0;
        }
        scan->Child = Ww->DuplicateSelected2(1);
    }
    float span = 0;
    for (CObject3D* o : L) span = std::fmax(span, worldBox(o).diagonal());
    for (int pass = 0; pass < 5; pass++) {
        std::fill(table.begin(), table.end(), vmake(0, 0, 0));
        for (int w = 0; w + 1 < n; w++) {
            float best = 10000.0f;
            int v = -1;
            for (int j = w + 1; j < n; j++) {
                const float d = vsub(centre[(size_t)j], centre[(size_t)w]).Norme();
                if (d < best) {
                    best = d;
                    v = j;
                }
            }
            // The whole (reduced) scans, their overlap found by the fit's trimming: between scans
            // that overlap in part, each one's cut border lies inside the other's surface, where
            // the other has no contour to pair it with, and a border alone leaves the slide along
            // the surface across it free.
            if (v >= 0 && L[(size_t)w]->Child2 && L[(size_t)v]->Child2)
                UploadThreadFit(L[(size_t)w]->Child2, L[(size_t)v]->Child2, w, v, slots);
        }
        WaitThreadFit();
        for (int c = 1; c < n; c++) {
            CVector sum = vmake(0, 0, 0);
            int m = 0;
            for (int r = 0; r < n; r++) {
                const CVector& e = table[(size_t)r * n + c];
                if (e.Norme() > 0.001f * span) {
                    sum = vadd(sum, e);
                    m++;
                }
            }
            if (m < 1) continue;
            CObject3D* scan = L[(size_t)c];
            // The whole mean half-shift: a tenth of it, five times, left four fifths of every
            // misplacement.
            scan->Coo = vadd(scan->Coo, vscale(sum, 1.0f / (float)m));
            for (CObject3D* child : {scan->Child, scan->Child2})
                if (child) {
                    child->Coo = scan->Coo;
                    SetToCalc(child);
                }
            centre[(size_t)c] = SetToCalc(scan);
        }
    }
    for (int k = 0; k < n; k++) {
        CObject3D* scan = L[(size_t)k];
        release(scan->Child);
        release(scan->Child2);
        scan->Child = held[(size_t)k].first;
        scan->Child2 = held[(size_t)k].second;
    }
}
