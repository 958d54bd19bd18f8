/*
 * Adds midpoint vertices between pairs of selected points. The number of pairs is worked out
 * first, so an oversized selection is refused before the larger array is requested. The grown
 * vertex array and morph keys are then built beside the old ones, and the object's own arrays are
 * replaced once those allocations have succeeded. The double loop over pairs is the same for the
 * count, the vertices and the keys, and the three must stay in step.
 */
#include "pointcloud/densify.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>

#include <new>
#include <vector>

long long DensifyNewVertexCount(long long K, int step)
{
    if (step < 1) return 0;
    long long n = 0;
    // For a given i, j runs from i + 1 up to K - 1, which makes (K - 2 - i) / step + 1 values.
    // With K = 5 and step 2, i = 0 gives 2 (j = 1, 3) and i = 2 gives 1 (j = 3), 3 in all.
    for (long long i = 0; i + 1 < K; i += step) n += (K - 2 - i) / step + 1;
    return n;
}

bool PopulateAddVerticesPC(CObject3D* object, int step)
{
    std::vector<CVertex> S;
    std::vector<int> at;  // the selected vertices' indices (their morph keys)
    for (int i = 0; i < object->nVertices; i++)
        if (object->Vertices[i].tag2) {
            S.push_back(object->Vertices[i]);
            at.push_back(i);
        }
    const long long Kn = (long long)S.size();
    const long long added = DensifyNewVertexCount(Kn, step);
    // Step 1 pairs every two selected vertices, K (K - 1) / 2 of them, so 5793 selected vertices
    // (16,776,528 new ones) still pass and 5794 do not.
    if (step < 1 || added > DENSIFY_MAX_NEW_VERTICES) return false;
    const long long total = (long long)object->nVertices + added;
    CVertex* v = new (std::nothrow) CVertex[(size_t)total];
    if (!v) return false;
    for (int i = 0; i < object->nVertices; i++) v[i] = object->Vertices[i];
    long long k = object->nVertices;
    for (long long i = 0; i + 1 < Kn; i += step)
        for (long long j = i + 1; j < Kn; j += step) {
            const CVertex &a = S[(size_t)i], &b = S[(size_t)j];
            CVertex& n = v[k++];
            n = a;
            n.Stok.Init(0.5f * (a.Stok.x + b.Stok.x), 0.5f * (a.Stok.y + b.Stok.y), 0.5f * (a.Stok.z + b.Stok.z));
            n.Diffuse.Init(0.5f * (a.Diffuse.r + b.Diffuse.r), 0.5f * (a.Diffuse.g + b.Diffuse.g),
                           0.5f * (a.Diffuse.b + b.Diffuse.b), 0.5f * (a.Diffuse.a + b.Diffuse.a));
            n.Norm.Init(a.Norm.x + b.Norm.x, a.Norm.y + b.Norm.y, a.Norm.z + b.Norm.z);
            n.Norm.Normalise();
        }
    // Each morph key grows with the vertices, the same midpoints taken between the keyed ones.
    std::vector<float*> keys((size_t)object->nKeys, nullptr);
    // A key holds six floats per vertex, position then normal. The new keys wait in a side list,
    // so that a failed allocation can free them and leave the object's arrays untouched; a null
    // key stays null.
    for (int q = 0; q < object->nKeys && q < 1024; q++) {
        if (!object->Keys[q]) continue;
        float* K = new (std::nothrow) float[(size_t)total * 6];
        if (!K) {
            for (float* k : keys) delete[] k;
            delete[] v;
            return false;
        }
        std::copy(object->Keys[q], object->Keys[q] + (size_t)object->nVertices * 6, K);
        // m counts the pairs in the order k did above, so row m of the key belongs to vertex m.
        long long m = object->nVertices;
        for (long long i = 0; i + 1 < Kn; i += step)
            for (long long j = i + 1; j < Kn; j += step, m++) {
                const float* a = object->Keys[q] + (size_t)at[(size_t)i] * 6;
                const float* b = object->Keys[q] + (size_t)at[(size_t)j] * 6;
                float* n = K + (size_t)m * 6;
                for (int c = 0; c < 3; c++) n[c] = 0.5f * (a[c] + b[c]);
                CVector N = vmake(a[3] + b[3], a[4] + b[4], a[5] + b[5]);
                N.Normalise();
                n[3] = N.x;
                n[4] = N.y;
                n[5] = N.z;
            }
        keys[(size_t)q] = K;
    }
    for (int q = 0; q < object->nKeys && q < 1024; q++)
        if (keys[(size_t)q]) {
            delete[] object->Keys[q];
            object->Keys[q] = keys[(size_t)q];
        }
    delete[] object->Vertices;
    object->Vertices = v;
    object->nVertices = (int)total;
    // The faces' corner pointers follow the vertices into their new array.
    if (object->nFaces > 0) object->SetFaces();
    object->Modified = 1;
    return true;
}
