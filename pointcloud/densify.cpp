#include "pointcloud/densify.h"

#include "mesh/object3d.h"

#include <new>
#include <vector>

long long DensifyNewVertexCount(long long K, int step)
{
    if (step < 1) return 0;
    long long n = 0;
    for (long long i = 0; i + 1 < K; i += step) n += (K - 2 - i) / step + 1;
    return n;
}

bool PopulateAddVerticesPC(CObject3D* object, int step)
{
    std::vector<CVertex> S;
    for (int i = 0; i < object->nVertices; i++)
        if (object->Vertices[i].tag2) S.push_back(object->Vertices[i]);
    const long long K = (long long)S.size();
    const long long added = DensifyNewVertexCount(K, step);
    if (step < 1 || added > DENSIFY_MAX_NEW_VERTICES) return false;
    const long long total = (long long)object->nVertices + added;
    CVertex* v = new (std::nothrow) CVertex[(size_t)total];
    if (!v) return false;
    for (int i = 0; i < object->nVertices; i++) v[i] = object->Vertices[i];
    long long k = object->nVertices;
    for (long long i = 0; i + 1 < K; i += step)
        for (long long j = i + 1; j < K; j += step) {
            const CVertex &a = S[(size_t)i], &b = S[(size_t)j];
            CVertex& n = v[k++];
            n = a;
            n.Stok.Init(0.5f * (a.Stok.x + b.Stok.x), 0.5f * (a.Stok.y + b.Stok.y), 0.5f * (a.Stok.z + b.Stok.z));
            n.Diffuse.Init(0.5f * (a.Diffuse.r + b.Diffuse.r), 0.5f * (a.Diffuse.g + b.Diffuse.g),
                           0.5f * (a.Diffuse.b + b.Diffuse.b), 0.5f * (a.Diffuse.a + b.Diffuse.a));
            n.Norm.Init(a.Norm.x + b.Norm.x, a.Norm.y + b.Norm.y, a.Norm.z + b.Norm.z);
            n.Norm.Normalise();
        }
    delete[] object->Vertices;
    object->Vertices = v;
    object->nVertices = (int)total;
    object->Modified = 1;
    return true;
}
