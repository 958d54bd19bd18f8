#include "pointcloud/opposednormals.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <unordered_map>
#include <vector>

int SVCCalcROW = 0;
unsigned char SVCCalcFull = 0;

namespace {

constexpr int SVC_WORKERS = 32;

struct RadiusCells;

// One worker's record: its slice [start, end), the squared radius and the shared read-only
// cells. The worker writes only the marks of its slice and sets done last (release); the caller
// reads done (acquire) before it reads the marks.

struct SVCRecord {
    CObject3D* object = nullptr;
    const RadiusCells* grid = nullptr;
    int start = 0, end = 0;
    float r2 = 0.0f;
    std::atomic<unsigned char> done{0};
};

SVCRecord SVCTH[SVC_WORKERS];
std::thread threadSVC[SVC_WORKERS];
int threadSVC_nb = 0;

// The vertices by cells of the search radius, so that a vertex meets only those within reach
// instead of its whole index window (which holds thousands of vertices in a large scan). The
// candidates are the same ones the window scan would accept: inside the window, of the same
// coarse cell and within the radius; the marks only say whether an opposed and a perpendicular
// one exist, so the order of the candidates does not change them.
struct RadiusCells {
    float size = 0.0f;
    std::unordered_map<long long, std::vector<int>> cells;

    static bool key(const CVector& p, float size, long long c[3])
    {
        const float v[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; a++) {
            const double q = std::floor((double)v[a] / size);
            // Beyond 2^20 cells on an axis the key would wrap: such a scan uses the window.
            if (!(std::fabs(q) < 1048576.0)) return false;
            c[a] = (long long)q;
        }
        return true;
    }
    static long long pack(const long long c[3]) { return ((c[0] + 1048576) << 42) | ((c[1] + 1048576) << 21) | (c[2] + 1048576); }

    // False when some vertex lies too far out for the keys (the window scan serves then).
    bool build(CObject3D* A, float radius)
    {
        size = radius;
        for (int i = 0; i < A->nVertices; i++) {
            long long c[3];
            if (!key(A->Vertices[i].Stok, size, c)) return false;
            cells[pack(c)].push_back(i);
        }
        return true;
    }
};

// The marks of vertex vi from a candidate; true once nothing further can change them.
bool consider(CVertex& vi, const CVertex& vj)
{
    const float d = vj.Norm.dot(vi.Norm);
    if (!SVCCalcFull) {
        if (d < -0.9f) vi.tag2 = 1;
        return vi.tag2 == 1;
    }
    if (d < -0.9f) vi.tag2 = 1;
    else if (std::fabs(d) < 0.1f) vi.group = 1;
    return vi.tag2 == 1 && vi.group == 1;
}

void vertexStep(CObject3D* A, int i, float r2, const RadiusCells* grid)
{
    const int n = A->nVertices, W = SVCCalcROW;
    CVertex* V = A->Vertices;
    CVertex& vi = V[i];
    vi.tag2 = 0;
    vi.group = 0;
    const int lo = std::max(0, i - W), hi = std::min(n, i + W);
    auto accept = [&](int j) { return j != i && j >= lo && j < hi && V[j].tag == vi.tag && vdist2(vi.Stok, V[j].Stok) < r2; };
    if (!grid) {
        for (int j = lo; j < hi; j++)
            if (accept(j) && consider(vi, V[j])) return;
        return;
    }
    long long c[3];
    RadiusCells::key(vi.Stok, grid->size, c);
    for (int dx = -1; dx <= 1; dx++)
        for (int dy = -1; dy <= 1; dy++)
            for (int dz = -1; dz <= 1; dz++) {
                const long long k[3] = {c[0] + dx, c[1] + dy, c[2] + dz};
                auto it = grid->cells.find(RadiusCells::pack(k));
                if (it == grid->cells.end()) continue;
                for (int j : it->second)
                    if (accept(j) && consider(vi, V[j])) return;
            }
}

void SVC_Thread(SVCRecord* r)
{
    for (int i = r->start; i < r->end; i++) vertexStep(r->object, i, r->r2, r->grid);
    r->done.store(1, std::memory_order_release);
}

}  // namespace

void SelectVerticesFromRadiusCLoseAndCompletion(CObject3D* A, float radius, int workers)
{
    const int n = A->nVertices;
    SVCCalcROW = 2 * A->ReorderY();
    A->Modified = 1;
    float rmax = 0.0f;
    for (int i = 0; i < n; i++) rmax = std::fmax(rmax, A->Vertices[i].Stok.Norme());
    const float k = rmax > 0.0f ? 4.0f / rmax : 0.0f;
    for (int i = 0; i < n; i++) {
        const CVector& p = A->Vertices[i].Stok;
        A->Vertices[i].tag = (int)(4 + k * p.x) + 8 * (int)(4 + k * p.y) + 64 * (int)(4 + k * p.z);
    }
    const float r2 = radius * radius;
    RadiusCells cells;
    const RadiusCells* grid = radius > 0.0f && std::isfinite(radius) && cells.build(A, radius) ? &cells : nullptr;
    if (!(radius > 0.0f)) {
        // No distance is below a radius of 0: nothing is selected.
        for (int i = 0; i < n; i++) {
            A->Vertices[i].tag2 = 0;
            A->Vertices[i].group = 0;
        }
    } else if (n <= 8192) {
        for (int i = 0; i < n; i++) vertexStep(A, i, r2, grid);
    } else {
        int N = workers > 0 ? workers : getNumCores();
        N = std::max(1, std::min(N, SVC_WORKERS));
        threadSVC_nb = N;
        const int slice = n / N;
        for (int w = 0; w < N; w++) {
            SVCRecord& r = SVCTH[w];
            r.object = A;
            r.start = w * slice;
            r.end = w == N - 1 ? n : (w + 1) * slice;
            r.r2 = r2;
            r.grid = grid;
            r.done.store(0, std::memory_order_relaxed);
            threadSVC[w] = std::thread(SVC_Thread, &r);
        }
        for (int w = 0; w < N; w++) threadSVC[w].join();
    }
    if (SVCCalcFull)
        for (int i = 0; i < n; i++)
            if (A->Vertices[i].group == 0) A->Vertices[i].tag2 = 0;
}
