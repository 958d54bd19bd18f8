/*
 * Makes reduced copies of a mesh and converts float images. QuickDup packs the used vertices and
 * rewrites the face indices and pointers to match, QuickDup2 copies faces but borrows the vertex
 * array, and QuickDup3 gathers vertices alone through the source's grid. Which of them made an
 * object decides how it must be released, since a QuickDup2 copy does not own its vertices. The
 * longer overloads poll an optional stop callback inside their loops and give up the partial
 * object before returning null. The image functions work on malloc blocks: RescaleImageFloat
 * consumes its input on success, CalcBump leaves its input alone.
 */
#include "pointcloud/lightcopies.h"

#include "core/framestate.h"
#include "mesh/grid.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cmath>
#include <cstdlib>
#include <vector>

int CalculateBumpMapColorRef = 1;

void SetBumpOption(int on) { CalculateBumpMapColorRef = on && TabKeys[329] ? 1 : 0; }

CObject3D* QuickDup(CObject3D* source, CVector& boxMin, CVector& boxMax) { return QuickDup(source, boxMin, boxMax, nullptr); }

CObject3D* QuickDup(CObject3D* source, CVector&, CVector&, bool (*stop)())
{
    CObject3D* o = new CObject3D();
    // Polls on multiples of 65536, 0 included, so a stop that is already raised ends the copy at
    // the first record. When this returns true, o has been freed and nulled, and the caller may
    // only return.
    auto asked = [&](int i) {
        if (!stop || i % 65536 != 0 || !stop()) return false;
        o->Free();
        delete o;
        o = nullptr;
        return true;
    };
    const int nv = source->nVertices, nf = source->nFaces;
    // A negative count would become a huge size_t, so it is clamped to 0.
    std::vector<unsigned char> used((size_t)(nv > 0 ? nv : 0), 0);
    for (int f = 0; f < nf; f++) {
        if (asked(f)) return nullptr;
        const CFace& F = source->Faces[f];
        for (int v : {F.v0, F.v1, F.v2})
            if (v >= 0 && v < nv) used[(size_t)v] = 1;
    }
    // -1 marks a vertex that no face uses; the others are numbered in source order. With vertices
    // 0, 2 and 5 used out of six, the table reads 0, -1, 1, -1, -1, 2.
    std::vector<int> renumber((size_t)(nv > 0 ? nv : 0), -1);
    int n = 0;
    for (int v = 0; v < nv; v++)
        if (used[(size_t)v]) renumber[(size_t)v] = n++;
    if (n == 0) return o;
    // Room is taken for all nf faces because the number that survives is known only after the loop
    // below, which then lowers nFaces.
    o->Init(n, nf);
    o->nVertices = n;
    for (int v = 0; v < nv; v++) {
        if (asked(v)) return nullptr;
        if (renumber[(size_t)v] < 0) continue;
        const CVertex& s = source->Vertices[v];
        CVertex& d = o->Vertices[renumber[(size_t)v]];
        d.Stok = s.Stok;
        d.Calc = s.Calc;
        d.Map = s.Map;
    }
    int kept = 0;
    for (int f = 0; f < nf; f++) {
        if (asked(f)) return nullptr;
        const CFace& F = source->Faces[f];
        // An index outside the source becomes -1, and one such corner drops the whole face, so
        // kept can end below nf.
        const int a = F.v0 >= 0 && F.v0 < nv ? renumber[(size_t)F.v0] : -1;
        const int b = F.v1 >= 0 && F.v1 < nv ? renumber[(size_t)F.v1] : -1;
        const int c = F.v2 >= 0 && F.v2 < nv ? renumber[(size_t)F.v2] : -1;
        if (a < 0 || b < 0 || c < 0) continue;
        CFace& D = o->Faces[kept++];
        D.nT = F.nT;
        D.tag = F.tag;
        D.v0 = a;
        D.v1 = b;
        D.v2 = c;
        // Rebuilt from the new indices: the source's own pointers would tie the copy to memory it
        // does not own.
        D.p0 = &o->Vertices[a];
        D.p1 = &o->Vertices[b];
        D.p2 = &o->Vertices[c];
        D.Norm = F.Norm;
        D.NormCalc = F.NormCalc;
    }
    o->nFaces = kept;
    return o;
}

CObject3D* QuickDup2(CObject3D* source, const int* faces, int count) { return QuickDup2(source, faces, count, nullptr); }

CObject3D* QuickDup2(CObject3D* source, const int* faces, int count, bool (*stop)())
{
    CObject3D* o = new CObject3D();
    o->nVertices = source->nVertices;
    // Borrowed, so the source must outlive the copy, and a vertex changed through one is changed
    // in the other.
    o->Vertices = source->Vertices;
    int n = 0;
    if (count > 0) o->Faces = new CFace[count];
    for (int k = 0; k < count; k++) {
        if (stop && k % 65536 == 0 && stop()) {
            ReleaseQuickDup2(o);
            return nullptr;
        }
        const int f = faces ? faces[k] : k;
        // A number outside the source is skipped without leaving a gap. The list 4, -1, 7 on a
        // ten-face source gives copies 0 and 1, with nL 4 and 7 as the way back.
        if (f < 0 || f >= source->nFaces) continue;
        const CFace& F = source->Faces[f];
        CFace& D = o->Faces[n++];
        D.v0 = F.v0;
        D.v1 = F.v1;
        D.v2 = F.v2;
        D.p0 = F.p0;
        D.p1 = F.p1;
        D.p2 = F.p2;
        D.tag = F.tag;
        D.nT = F.nT;
        D.Norm = F.Norm;
        D.NormCalc = F.NormCalc;
        D.nL = f;
    }
    o->nFaces = n;
    return o;
}

CObject3D* QuickDup2(CObject3D* source) { return QuickDup2(source, nullptr, source->nFaces); }

void ReleaseQuickDup2(CObject3D* copy)
{
    if (!copy) return;
    // The faces are the only array allocated for the copy. Both pointers are cleared before the
    // delete, so the destructor cannot reach the source's vertices through them.
    delete[] copy->Faces;
    copy->Faces = nullptr;
    copy->Vertices = nullptr;  // the source's
    copy->nFaces = copy->nVertices = 0;
    delete copy;
}

CObject3D* QuickDup3(CObject3D* source, CMatrix& m, CVector& boxMin, CVector& boxMax, CVector& queryMin,
                     CVector& queryMax, int& kept)
{
    return QuickDup3(source, m, boxMin, boxMax, queryMin, queryMax, kept, nullptr);
}

CObject3D* QuickDup3(CObject3D* source, CMatrix& m, CVector& boxMin, CVector& boxMax, CVector& queryMin,
                     CVector& queryMax, int& kept, bool (*stop)())
{
    kept = 0;
    if (!source->Grid || source->nVertices < 1) return new CObject3D();
    // Room for as many indices as the source has vertices: the grid writes no more (a vertex near
    // a cell boundary is listed in several cells, so a large box could list more).
    std::vector<int> list((size_t)source->nVertices);
    const int b = source->Grid->GetList(list.data(), queryMin, queryMax, source->nVertices, stop);
    // Asks once more after the grid query, so that a stop raised meanwhile costs no allocation.
    if (b < 0 || (stop && stop())) return nullptr;
    CObject3D* o = new CObject3D();
    // Only the kept records are written, each in the loop that asks the stop: an allocation that
    // cleared every record made all its pages at once (hundreds of megabytes for a large patch,
    // on every worker) with no chance to ask. The loop's first touches of fresh pages are slow
    // when many workers share few processors: it asks every 8,192 records, and once stopped its
    // records are freed behind the return.
    if (b < 1 || !o->InitUncleared(b, 0)) return o;
    for (int k = 0; k < b; k++) {
        if (stop && k % 8192 == 0 && stop()) {
            FreeObjectLater(o);
            delete o;
            kept = 0;
            return nullptr;
        }
        const int c = list[(size_t)k];
        if (c < 0 || c >= source->nVertices) continue;
        const CVertex& s = source->Vertices[c];
        // The slot advances only when the point passes the box test, so a rejected point is
        // overwritten by the next candidate. For points in, out, in, records 0 and 1 end up
        // holding the first and third. kept never passes k, which keeps the slot within the b
        // records.
        CVertex& d = o->Vertices[kept];
        const CVector p = vmulPoint(s.Stok, m);
        d.Calc = p;
        // The comparisons are strict: a point lying exactly on a side of the box is left out, as
        // is one with a NaN coordinate.
        if (boxMin.z < p.z && p.z < boxMax.z && boxMin.x < p.x && p.x < boxMax.x && boxMin.y < p.y && p.y < boxMax.y) {
            d.Index[0] = s.Index[0];
            d.Index[1] = s.Index[1];
            kept++;
        }
    }
    return o;
}

unsigned char* CalcBump(float* values, int width, int height, float lo, float hi)
{
    if (width < 1 || height < 1) return nullptr;
    const size_t n = (size_t)width * (size_t)height;
    unsigned char* out = static_cast<unsigned char*>(std::malloc(n));
    if (!out) return nullptr;
    for (size_t i = 0; i < n; i++) {
        const float v = values[i];
        // Testing hi > lo avoids dividing by an empty range, which gives 0 everywhere. With lo 10
        // and hi 20, the value 15 gives 127.5 and is stored as 127, and 20 gives 255.
        out[i] = (v < lo || v > hi || !(hi > lo)) ? 0 : (unsigned char)(int)((v - lo) / (hi - lo) * 255.0f);
    }
    return out;
}

float* RescaleImageFloat(int width, int height, float* source, int newWidth, int newHeight)
{
    // New sizes start at 2 because the sampling divides by newHeight - 1 and newWidth - 1.
    if (newWidth < 2 || newHeight < 2 || width < 1 || height < 1 || !source) return nullptr;
    float* out = static_cast<float*>(std::malloc((size_t)newWidth * (size_t)newHeight * sizeof(float)));
    if (!out) return nullptr;
    for (int i = 0; i < newHeight; i++) {
        // Pins the first and last output rows to the first and last source rows and rounds down
        // between them: 4 rows reduced to 3 sample rows 0, 1 and 3. The 64-bit product keeps large
        // sizes from overflowing.
        const int y = (int)((long long)(height - 1) * i / (newHeight - 1));
        const float* row = source + (size_t)y * width;
        for (int j = 0; j < newWidth; j++) {
            const int x = (int)((long long)(width - 1) * j / (newWidth - 1));
            // In the last column the right neighbour is the column itself, so the read stays
            // inside the row.
            const int x2 = x < width - 1 ? x + 1 : x;
            float v;
            // The last row has nothing below it; its two samples count twice instead, which keeps
            // the total weight at 1.
            if (y < height - 1) {
                const float* next = row + width;
                v = 0.25f * (row[x] + next[x] + row[x2] + next[x2]);
            } else {
                v = 0.25f * (2 * row[x] + 2 * row[x2]);
            }
            out[(size_t)i * newWidth + j] = std::trunc(v);
        }
    }
    std::free(source);
    return out;
}
