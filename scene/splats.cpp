// Gaussian-splat ordering: the splats of an added object (one triangle, three vertices, each) are
// drawn with blending, so they must reach the device farthest first. A sort runs on a thread of
// the caller's per object, using only that object's merge buffers and its buffer's order; the
// index buffer is rewritten on the main thread once the order is ready (sort state 1). The sort
// state and the object's busy mark are atomics: release on write, acquire on read.
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include <cstdlib>
#include <cstring>

void ZOR::SortingGaussianSplats(CVertexBuffer* vb, int n, CVector camera, CVector, CMatrix placement) {
    if (n < 0 || n >= NbAddedObjects || !AddedObjects[n]) return;
    CObject3D* o = AddedObjects[n];
    AddedSortBusy[n].store(1, std::memory_order_release);
    const int s = o->nVertices / 3;
    // The buffer must hold one triangle per splat: its order has one entry per splat.
    if (vb && o->nVertices >= 3 && s == o->nFaces && vb->nIndices == 3 * s) {
        vb->SortState.store(-1, std::memory_order_release);
        sort_value* keys = static_cast<sort_value*>(malloc(sizeof(sort_value) * (size_t)s));
        SplatMergeLeft[n] = static_cast<sort_value*>(malloc(sizeof(sort_value) * (size_t)s));
        SplatMergeRight[n] = static_cast<sort_value*>(malloc(sizeof(sort_value) * (size_t)s));
        if (!vb->SplatOrder) {
            // new[]: the buffer's Release frees it with delete[].
            vb->SplatOrder = new int32_t[(size_t)s];
            for (int i = 0; i < s; i++) vb->SplatOrder[i] = i;
        }
        if (keys && SplatMergeLeft[n] && SplatMergeRight[n] && vb->SplatOrder) {
            for (int i = 0; i < s; i++) {
                int k = vb->SplatOrder[i];
                if (k < 0 || k >= s) k = i;
                const CVertex& v = o->Vertices[3 * k];
                const CVector a = vmulPoint(vsub(v.Stok, v.Norm), placement);
                const CVector b = vmulPoint(vadd(v.Stok, v.Norm), placement);
                const float da = vdist2(a, camera), db = vdist2(b, camera);
                keys[i].key = da > db ? da : db;
                keys[i].index = k;
            }
            MergeSort(n, keys, 0, s - 1);  // NaN keys (infinite coordinates) sort as 0
            for (int i = 0; i < s; i++) vb->SplatOrder[i] = keys[i].index;
        }
        free(SplatMergeLeft[n]);
        free(SplatMergeRight[n]);
        SplatMergeLeft[n] = SplatMergeRight[n] = nullptr;
        free(keys);
        vb->SortState.store(1, std::memory_order_release);
    } else if (vb) {
        // A refused sort leaves no -1 behind: the scene's clean-up waits while a state is -1.
        int running = -1;
        vb->SortState.compare_exchange_strong(running, 0, std::memory_order_acq_rel);
    }
    AddedSortBusy[n].store(0, std::memory_order_release);
}

void ZOR::UpdateGaussianIndicesAfterSort(CVertexBuffer* vb, CObject3D* object) {
    if (!vb || !object || !vb->SplatOrder || vb->SortState.load(std::memory_order_acquire) != 1) return;
    const int s = object->nVertices / 3;
    if (s == object->nFaces && vb->nIndices == 3 * s) {
        vb->LockIndices();
        for (int i = 0; i < s; i++) {
            const int k = vb->SplatOrder[i];
            vb->SetIndices(i, 3 * k, 3 * k + 1, 3 * k + 2);
        }
        vb->UnlockIndices();
    }
    vb->SortState.store(0, std::memory_order_release);
}

void ZOR::MergeSort(int n, sort_value* values, int first, int last) {
    for (int i = first; i <= last; i++)
        if (IsNan(values[i].key)) values[i].key = 0;
    MergeSortB(n, values, first, last);
}

namespace {

// Ranges this short are put in order by insertion (stable: an entry moves past greater keys only);
// the halving and merging costs more than it saves below it.
constexpr int INSERTION_RANGE = 16;

void InsertionSort(sort_value* values, int first, int last) {
    for (int i = first + 1; i <= last; i++) {
        const sort_value v = values[i];
        int j = i - 1;
        // Not (earlier >= v): a NaN on either side moves v, as the merge takes the right entry then.
        while (j >= first && !(values[j].key >= v.key)) {
            values[j + 1] = values[j];
            j--;
        }
        values[j + 1] = v;
    }
}

}  // namespace

// Halves at first + (last - first) / 2, sorts both halves, merges them: descending and stable.
void ZOR::MergeSortB(int n, sort_value* values, int first, int last) {
    if (first >= last) return;
    struct Range {
        int first, last, stage;
    };
    // The halving recursion on an explicit stack (depth at most 33 for int ranges), same merges.
    Range stack[64];
    int top = 0;
    stack[top++] = {first, last, 0};
    while (top > 0) {
        Range& r = stack[top - 1];
        if (r.last - r.first < INSERTION_RANGE) {
            InsertionSort(values, r.first, r.last);
            top--;
            continue;
        }
        const int middle = r.first + (r.last - r.first) / 2;
        if (r.stage == 0) {
            r.stage = 1;
            stack[top++] = {r.first, middle, 0};
        } else if (r.stage == 1) {
            r.stage = 2;
            stack[top++] = {middle + 1, r.last, 0};
        } else {
            mergesorting(n, values, r.first, middle, r.last);
            top--;
        }
    }
}

void ZOR::mergesorting(int n, sort_value* values, int first, int middle, int last) {
    // Runs already in order (the left's last key >= the right's first) stay as they are.
    if (values[middle].key >= values[middle + 1].key) return;
    sort_value* left = SplatMergeLeft[n];
    sort_value* right = SplatMergeRight[n];
    const int nl = middle - first + 1, nr = last - middle;
    memcpy(left, values + first, sizeof(sort_value) * (size_t)nl);
    memcpy(right, values + middle + 1, sizeof(sort_value) * (size_t)nr);
    int i = 0, j = 0, k = first;
    // Without branches on the keys (random keys would mispredict half the time); a NaN on either
    // side takes the right run's entry.
    while (i < nl && j < nr) {
        const bool l = left[i].key >= right[j].key;
        values[k++] = l ? left[i] : right[j];
        i += l;
        j += !l;
    }
    memcpy(values + k, left + i, sizeof(sort_value) * (size_t)(nl - i));
    memcpy(values + k, right + j, sizeof(sort_value) * (size_t)(nr - j));
}
