#include "pointcloud/opposednormals.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

int SVCCalcROW = 0;
unsigned char SVCCalcFull = 0;

namespace {

constexpr int SVC_WORKERS = 32;

// One worker's record: its slice [start, end) and the squared radius. The worker writes only the
// marks of its slice and sets done last (release); the caller reads done (acquire) before it
// reads the marks.
struct SVCRecord {
    CObject3D* object = nullptr;
    int start = 0, end = 0;
    float r2 = 0.0f;
    std::atomic<unsigned char> done{0};
};

SVCRecord SVCTH[SVC_WORKERS];
std::thread threadSVC[SVC_WORKERS];
int threadSVC_nb = 0;

void vertexStep(CObject3D* A, int i, float r2)
{
    const int n = A->nVertices, W = SVCCalcROW;
    CVertex* V = A->Vertices;
    CVertex& vi = V[i];
    vi.tag2 = 0;
    vi.group = 0;
    const int lo = std::max(0, i - W), hi = std::min(n, i + W);
    for (int j = lo; j < hi; j++) {
        if (j == i || V[j].tag != vi.tag || vdist2(vi.Stok, V[j].Stok) >= r2) continue;
        const float d = V[j].Norm.dot(vi.Norm);
        if (!SVCCalcFull) {
            if (d < -0.9f) {
                vi.tag2 = 1;
                return;
            }
            continue;
        }
        if (d < -0.9f) {
            vi.tag2 = 1;
            if (vi.group == 1) return;
        } else if (std::fabs(d) < 0.1f) {
            vi.group = 1;
            if (vi.tag2 == 1) return;
        }
    }
}

void SVC_Thread(SVCRecord* r)
{
    for (int i = r->start; i < r->end; i++) vertexStep(r->object, i, r->r2);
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
    if (n <= 8192) {
        for (int i = 0; i < n; i++) vertexStep(A, i, r2);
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
            r.done.store(0, std::memory_order_relaxed);
            threadSVC[w] = std::thread(SVC_Thread, &r);
        }
        for (int w = 0; w < N; w++) {
            while (!SVCTH[w].done.load(std::memory_order_acquire)) std::this_thread::yield();
            threadSVC[w].join();
        }
    }
    if (SVCCalcFull)
        for (int i = 0; i < n; i++)
            if (A->Vertices[i].group == 0) A->Vertices[i].tag2 = 0;
}
