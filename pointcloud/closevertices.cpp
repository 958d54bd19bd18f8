/*
 * Selects the points near an existing selection by searching a window of the vertex array around
 * each selected vertex. ReorderY first puts the array in a rough order along the longest axis, and
 * the size of its largest bucket sets the width of the window in JustClosePCSelect. The array may
 * be replaced on the way, so pointers into it do not survive either call.
 */
#include "pointcloud/closevertices.h"

#include "core/vector.h"
#include "mesh/object3d.h"

#include <algorithm>
#include <vector>

int ReorderY(CObject3D* object)
{
    const int n = object->nVertices;
    if (n < 256) return n;
    CVector mn, mx;
    mn.Init(10000000.0f, 10000000.0f, 10000000.0f);
    mx.Init(-10000000.0f, -10000000.0f, -10000000.0f);
    for (int i = 0; i < n; i++) {
        const CVector& p = object->Vertices[i].Stok;
        mn.Init(std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z));
        mx.Init(std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z));
    }
    const float ex = mx.x - mn.x, ey = mx.y - mn.y, ez = mx.z - mn.z;
    const int axis = ex >= ey && ex >= ez ? 0 : (ey >= ez ? 1 : 2);
    auto coord = [&](int i) {
        const CVector& p = object->Vertices[i].Stok;
        return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
    };
    float lo = 10000000.0f, hi = -10000000.0f;
    for (int i = 0; i < n; i++) {
        lo = std::min(lo, coord(i));
        hi = std::max(hi, coord(i));
    }
    // The widening keeps the division defined when every vertex shares the coordinate.
    lo -= SMALLF2;
    hi += SMALLF2;
    std::vector<std::vector<int>> buckets(128);
    for (int j = 0; j < n; j++) {
        // Maps lo to 0 and hi to 127: for coordinates from 0 to 10, a vertex at 5 gives about 63.5
        // and goes to bucket 63.
        const float t = (coord(j) - lo) * 127.0f / (hi - lo);
        // Compared as a float first: a NaN or huge value must not reach the conversion.
        const int b = t >= 0.0f && t < 128.0f ? (int)t : 64;
        buckets[b].push_back(j);
    }
    // The buckets hold indices into the old array, so it can be deleted only once the copy is
    // complete.
    CVertex* moved = new CVertex[n];
    int k = 0;
    size_t largest = 0;
    for (const auto& bucket : buckets) {
        largest = std::max(largest, bucket.size());
        for (int j : bucket) moved[k++] = object->Vertices[j];
    }
    delete[] object->Vertices;
    object->Vertices = moved;
    return (int)largest;
}

void JustClosePCSelect(CObject3D* cloud, int replace)
{
    const float d = cloud->CalculateRadius() * 0.0078125f;
    const float d2 = d * d;
    const long long w = ReorderY(cloud);
    const long long n = cloud->nVertices;
    // Read after ReorderY, which may have deleted the earlier array.
    CVertex* v = cloud->Vertices;
    for (long long i = 0; i < n; i++) v[i].tag = 0;
    for (long long j = 0; j < n; j++) {
        if (!v[j].tag2) continue;
        // Vertices of the same or of adjacent buckets are at most 2w - 1 places apart, so the
        // window takes in both neighbouring buckets whole. Below 256 vertices w is n and the
        // window spans the array.
        const long long end = std::min(n, j + 2 * w);
        for (long long k = std::max(0LL, j - 2 * w); k < end; k++) {
            if (v[k].tag2) continue;
            const float dx = v[k].Stok.x - v[j].Stok.x, dy = v[k].Stok.y - v[j].Stok.y, dz = v[k].Stok.z - v[j].Stok.z;
            // The mark goes to tag and tag2 stays as it was, so a vertex found here does not
            // become a centre itself.
            if (dx * dx + dy * dy + dz * dz < d2) v[k].tag = 1;
        }
    }
    for (long long i = 0; i < n; i++) {
        // Vertices selected before have tag 0, so replacing deselects them.
        if (replace) v[i].tag2 = v[i].tag;
        else if (v[i].tag) v[i].tag2 = 1;
    }
}
