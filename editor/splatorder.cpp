/*
 * Depth sorting of splat clouds runs on worker threads and comes back in two passes of one
 * function: the first starts a worker for each idle cloud once the camera has moved far enough,
 * the second installs the orders found ready. A start and its install may fall in different calls,
 * linked by the buffer's SortState. The thread table has one entry per object slot, joined before
 * it is used again.
 */
#include "editor/splatorder.h"

#include "core/framestate.h"
#include "core/log.h"
#include "mesh/object3d.h"
#include "mesh/placementmatrix.h"
#include "mesh/vecops.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

CVector GaussianCamera = {0, 0, 0};

namespace {

constexpr int SPLAT_KIND = 88;

// One worker per added object slot at most (a cloud sorts once at a time).
std::thread workers[SCENE_OBJECTS];

// An entry that never ran or was joined already is skipped. Assigning over or destroying a
// joinable std::thread would end the program.
void join(int n) {
    if (workers[n].joinable()) workers[n].join();
}

CMatrix placementOf(const CObject3D* o) {
    if (ANIM && o->Placed == 512) return o->MatrixObj;
    return PlacementMatrix(o);
}

}  // namespace

CVertexBuffer* GaussianBuffer(int n) {
    ZOR& z = Scene;
    if (n < 0 || n >= SCENE_OBJECTS) return nullptr;
    CVertexBuffer** table = z.RenderMode != 0 ? z.AddedVB : z.AddedEditVB;
    return table ? table[n] : nullptr;
}

void GaussiansThread(GaussianJob* job) {
    Scene.SortingGaussianSplats(job->vb, job->index, job->camera, vsub(job->target, job->camera), job->placement);
    delete job;
}

int UpdateGaussianSplats() {
    ZOR& z = Scene;
    const int count = std::min(z.NbAddedObjects, SCENE_OBJECTS);
    const float d = std::sqrt(vdist2(Camera, GaussianCamera));
    if (d > 0.25f && count > 0) {
        for (int i = 0; i < count; i++) {
            CObject3D* o = z.AddedObjects[i];
            if (!o || o->Status != SPLAT_KIND) continue;
            if (o->Modified && z.RenderMode == 0) continue;
            CVertexBuffer* vb = GaussianBuffer(i);
            if (!vb) continue;
            const CMatrix placement = placementOf(o);
            // 1 is skipped as well as -1: that order still has to be installed by the second loop.
            if (vb->SortState.load(std::memory_order_acquire) != 0) continue;
            // The worker of the last sort has published its state; it may still be returning.
            join(i);
            vb->SortState.store(-1, std::memory_order_release);
            workers[i] = std::thread(GaussiansThread, new GaussianJob{vb, o, i, Camera, Target, placement});
            // Moved only when a sort starts, so with every cloud busy the next call tries again. d
            // was taken before the loop, so later clouds still start.
            GaussianCamera = Camera;
        }
    }
    for (int i = 0; i < count; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o || o->Status != SPLAT_KIND) continue;
        CVertexBuffer* vb = GaussianBuffer(i);
        if (!vb || vb->SortState.load(std::memory_order_acquire) <= 0) continue;
        join(i);
        z.UpdateGaussianIndicesAfterSort(vb, o);
    }
    return z.NbAddedObjects;
}

void JoinGaussianWorkers() {
    for (int i = 0; i < SCENE_OBJECTS; i++) join(i);
}
