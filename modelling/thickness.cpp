/*
 * Closes an open shell by appending a reversed copy of it, displaced along one axis. The ring
 * falloff and the level depths share the same frame: backOf builds the linked copy or refuses,
 * pushSign picks the direction, the copy's inner vertices are moved, and appendBack merges it into
 * the object and releases it. The front and the back then still have separate vertices along the
 * border. The complete command therefore welds before and after the level depths, optionally
 * smooths, and gives the object the final arrays by swapping. Vertex tags are shared working
 * state: each selection pass overwrites them, so they are rebuilt before they are read as border
 * marks.
 */
#include "modelling/thickness.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/rings.h"
#include "modelling/subdivision.h"
#include "modelling/welding.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

CVector axisVector(int axis, float s) { return vmake(axis == 0 ? s : 0, axis == 1 ? s : 0, axis == 2 ? s : 0); }

float axisOf(const CVector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// +1 when more than half of the vertex normals point toward -axis, else -1.
float pushSign(CObject3D* o, int axis)
{
    int negative = 0;
    for (int i = 0; i < o->nVertices; i++)
        if (axisOf(o->Vertices[i].Norm, axis) < 0) negative++;
    // A tie gives -1: with 4 vertices, 2 negative normals are not enough and 3 are. Components of
    // exactly 0 count as not negative.
    return negative > o->nVertices / 2 ? 1.0f : -1.0f;
}

bool hasOpenEdge(CObject3D* o)
{
    // A negative link means that no face lies across that edge.
    for (int j = 0; j < o->nFaces; j++)
        if (o->Faces[j].f01 < 0 || o->Faces[j].f12 < 0 || o->Faces[j].f20 < 0) return true;
    return false;
}

// The reversed copy with its links by position; null (nothing made) without an open edge.
CObject3D* backOf(CObject3D* obj)
{
    if (obj->nFaces == 0) return nullptr;
    CObject3D* back = obj->Inverse2();
    if (!back) return nullptr;
    // The links must be rebuilt before the test below, which reads nothing else. A copy that is
    // returned belongs to the caller, who hands it on to appendBack.
    back->SetF012Near();
    if (!hasOpenEdge(back)) {
        ReleaseObject(back);
        return nullptr;
    }
    return back;
}

void appendBack(CObject3D* obj, CObject3D* back)
{
    obj->Add(back);
    ReleaseObject(back);
    obj->Modified = 1;
}

int ringFalloff(CObject3D* obj, int axis, int mode, bool marks)
{
    if (axis < 0 || axis > 2) return 0;
    CObject3D* back = backOf(obj);
    if (!back) return 0;
    const float s = pushSign(obj, axis);
    SelectEdges(back);
    double sum = 0;
    int faces = 0;
    for (int j = 0; j < back->nFaces; j++) {
        const CFace& f = back->Faces[j];
        if (!back->Vertices[f.v0].tag && !back->Vertices[f.v1].tag && !back->Vertices[f.v2].tag) continue;
        const CVector &a = back->Vertices[f.v0].Stok, &b = back->Vertices[f.v1].Stok, &c = back->Vertices[f.v2].Stok;
        // Whole perimeters are summed, so an edge shared by two border faces counts twice.
        // Perimeters 3 and 6 give a mean edge of 9 / (3 x 2) = 1.5 and a depth of 0.45 in size.
        sum += std::sqrt(vdist2(a, b)) + std::sqrt(vdist2(b, c)) + std::sqrt(vdist2(c, a));
        faces++;
    }
    const float depth = 0.3f * s * (float)(sum / (3.0 * faces));
    const CVector push = axisVector(axis, depth);
    for (int i = 0; i < back->nVertices; i++)
        if (!back->Vertices[i].tag) vaccum(back->Vertices[i].Stok, push);
    float amount = 0.8f;
    // The move comes before the selection grows, so the first pass works from the border alone.
    // The amounts run 0.8, 0.72, 0.648 and so on, until MoveLevel reports nothing more to do.
    while (MoveLevel(back, axis, amount * s, mode)) {
        SelectClose(back);
        amount *= 0.9f;
    }
    if (marks) {
        for (int j = 0; j < obj->nFaces; j++) obj->Faces[j].tag2 = 0;
        for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].tag2 = 0;
        // The loop above has widened the selection, so the border is selected afresh; otherwise
        // inner vertices would be missed by the tag == 0 test.
        SelectEdges(back);
        for (int j = 0; j < back->nFaces; j++) back->Faces[j].tag2 = 1;
        for (int i = 0; i < back->nVertices; i++) back->Vertices[i].tag2 = back->Vertices[i].tag == 0 ? 1 : 0;
    }
    appendBack(obj, back);
    return 1;
}

}  // namespace

int MakeThicknessScan(CObject3D* obj, int axis, int mode) { return ringFalloff(obj, axis, mode, true); }
int MakeThicknessScanLessOld(CObject3D* obj, int axis) { return ringFalloff(obj, axis, 0, false); }

void setTemp(CObject3D* obj, int face, float& size)
{
    const CFace& f = obj->Faces[face];
    // Center and coef must already be filled in for the faces. The limit is a squared length, so
    // it compares directly with vdist2.
    const float limit = f.coef;
    for (int g : {f.f01, f.f12, f.f20}) {
        if (g < 0 || g >= obj->nFaces) continue;
        const CFace& n = obj->Faces[g];
        // A running average in link order, in which later neighbours weigh more: size 4 with
        // neighbours 2, 8 and 6 becomes 3, then 5.5, then 5.75. A missing neighbour leaves size as
        // it is.
        size = (size + n.coef) / 2;
        for (int v : {n.v0, n.v1, n.v2})
            if (vdist2(obj->Vertices[v].Stok, f.Center) < limit) obj->Vertices[v].group = 1;
    }
}

int MakeThicknessScanLess(CObject3D* obj, int axis)
{
    if (axis < 0 || axis > 2) return 0;
    CObject3D* back = backOf(obj);
    if (!back) return 0;
    const float s = pushSign(obj, axis);
    SelectEdgesOne(back);
    // Tags become levels counted from the border, which is level 1, and each round extends level L
    // to its neighbours. The later pass up to L + 1 may meet an empty level, which does no harm.
    int L = 1;
    while (SelectCloseTag(back, L)) L++;
    const int nv = back->nVertices;
    for (int i = 0; i < nv; i++) {
        // Border vertices keep this 0 and are the base from which the depths grow.
        back->Vertices[i].coef = 0;
        back->Vertices[i].group = 0;
    }
    for (int j = 0; j < back->nFaces; j++) {
        CFace& f = back->Faces[j];
        const CVector &a = back->Vertices[f.v0].Stok, &b = back->Vertices[f.v1].Stok, &c = back->Vertices[f.v2].Stok;
        f.Center = vscale(vadd(vadd(a, b), c), 1.0f / 3.0f);
        // Half the largest squared edge: sides 3, 4 and 5 give 12.5.
        f.coef = 0.5f * std::max(vdist2(a, b), std::max(vdist2(b, c), vdist2(c, a)));
    }
    // The faces at each vertex, in face order, and the vertices of each level in index order.
    std::vector<int> start((size_t)nv + 1, 0), faces((size_t)back->nFaces * 3);
    // Counts are stored one slot late so that the running sum turns them into start offsets. Faces
    // (0,1,2) and (0,2,3) give 0, 2, 3, 5, 6, so vertex 2 owns slots 3 and 4.
    for (int j = 0; j < back->nFaces; j++) {
        const CFace& f = back->Faces[j];
        start[(size_t)f.v0 + 1]++;
        start[(size_t)f.v1 + 1]++;
        start[(size_t)f.v2 + 1]++;
    }
    for (int i = 0; i < nv; i++) start[(size_t)i + 1] += start[(size_t)i];
    {
        // Filling advances a copy of the offsets, because start is still needed to delimit each
        // vertex's faces.
        std::vector<int> at(start.begin(), start.end() - 1);
        for (int j = 0; j < back->nFaces; j++) {
            const CFace& f = back->Faces[j];
            faces[(size_t)at[(size_t)f.v0]++] = j;
            faces[(size_t)at[(size_t)f.v1]++] = j;
            faces[(size_t)at[(size_t)f.v2]++] = j;
        }
    }
    const CVector dir = axisVector(axis, s);
    std::vector<int> grouped;  // the vertices whose group is 1 (cleared per vertex e)
    for (int d = 2; d <= L + 1; d++) {
        // Depths are read only from level d - 1, which is already finished, so the order of
        // vertices within a level does not affect the result.
        for (int e = 0; e < nv; e++) {
            if (back->Vertices[e].tag != d) continue;
            for (int v : grouped) back->Vertices[v].group = 0;
            grouped.clear();
            float size = 0;
            for (int k = start[(size_t)e]; k < start[(size_t)e + 1]; k++) {
                const int fi = faces[(size_t)k];
                const CFace& f = back->Faces[fi];
                for (int v : {f.v0, f.v1, f.v2}) back->Vertices[v].group = 1;
                // Size starts over at each face while the group marks accumulate. After the loop
                // it therefore comes from the last face at e, which makes the face order part of
                // the result.
                size = f.coef;
                setTemp(back, fi, size);
                for (int g : {f.f01, f.f12, f.f20})
                    if (g >= 0) setTemp(back, g, size);
                // Collect what this face's walk marked (a vertex listed twice is harmless).
                for (int g : {fi, f.f01, f.f12, f.f20}) {
                    if (g < 0) continue;
                    const CFace& h = back->Faces[g];
                    for (int v : {h.v0, h.v1, h.v2})
                        if (back->Vertices[v].group == 1) grouped.push_back(v);
                    for (int n : {h.f01, h.f12, h.f20}) {
                        if (n < 0) continue;
                        const CFace& m = back->Faces[n];
                        for (int v : {m.v0, m.v1, m.v2})
                            if (back->Vertices[v].group == 1) grouped.push_back(v);
                    }
                }
            }
            std::sort(grouped.begin(), grouped.end());
            grouped.erase(std::unique(grouped.begin(), grouped.end()), grouped.end());
            CVertex& ve = back->Vertices[e];
            for (int m : grouped) {
                const CVertex& vm = back->Vertices[m];
                if (vm.tag != d - 1) continue;
                const CVector delta = vsub(vm.Stok, ve.Stok);
                CVector u = delta;
                u.Normalise();
                // Positive when the neighbour one level nearer the border lies further along the
                // push direction than e.
                float a = axisOf(delta, axis) * s;
                if (a > 0 && vdot(dir, u) > 0.8f) a = size * s / 3.0f;
                // The cap is applied before the minimum below, so the minimum wins where the two
                // conflict.
                a = std::min(a, 16.0f * size);
                // Each level a tenth of its step deeper at least: where the surface is flat (a sheet
                // square to the axis) the differences along the axis are 0, and the back would lie
                // on the front (no volume, every inner edge shared by four faces once welded).
                a = std::max(a, 0.1f * std::sqrt(vdot(delta, delta)));
                // The largest candidate wins: neighbours at depth 1 with step 0.5 and at 0.8 with
                // step 0.9 give 1.7. Steps are not negative, so depth never shrinks inward.
                if (vm.coef + a > ve.coef) ve.coef = vm.coef + a;
            }
        }
    }
    // The tags still hold levels, nonzero on inner vertices too; reselecting the border lets the
    // test below pick out the inner ones.
    SelectEdgesOne(back);
    const float k = 1.75f * s;
    for (int i = 0; i < nv; i++) {
        CVertex& v = back->Vertices[i];
        if (!v.tag) vaccum(v.Stok, axisVector(axis, v.coef * k));
    }
    appendBack(obj, back);
    return 1;
}

namespace {

int complete(CObject3D* obj, int axis, bool progress, bool smooth)
{
    if (axis < 0 || axis > 2) return 0;
    if (progress) InitProgressBar("Thickness...");
    auto step = [&](float v) {
        if (progress) SetValueProgressBar(v);
    };
    // Every exit after the bar is opened goes through here so that it is closed again. The axis
    // check returns earlier, before there is a bar.
    auto done = [&](int r) {
        if (progress) EndProgressBar();
        return r;
    };
    step(0);
    // The faces take the mapping first, because the weld's wide mapping tolerance of 100 can merge
    // vertices whose mappings differ.
    obj->SetMappingFacesFromVertices();
    CObject3D* A = ConvertLinear(obj, SMALLF, 100.0f, 1);
    if (!A) return done(0);
    step(0.25f);
    if (!MakeThicknessScanLess(A, axis)) {
        ReleaseObject(A);
        return done(0);
    }
    step(0.6f);
    // Border vertices were not pushed, so front and back coincide there and this weld joins the
    // two sheets.
    CObject3D* B = ConvertLinear(A, SMALLF, 100.0f, 1);
    ReleaseObject(A);
    if (!B) return done(0);
    // The last weld compares vertex mappings with a tight tolerance, so they must be restored from
    // the faces before it.
    B->SetMappingVerticesFromFaces();
    step(0.7f);
    CObject3D* C = smooth ? nurbslow(B) : B->Duplicate2();
    ReleaseObject(B);
    if (!C) return done(0);  // the smoothing cancelled
    step(0.9f);
    CObject3D* D = ConvertLinear(C, SMALLF, SMALLF2, 1);
    ReleaseObject(C);
    if (!D) return done(0);
    // The object's arrays are replaced only here, after the last step that can fail. D receives
    // the old ones and is released with them.
    std::swap(obj->Vertices, D->Vertices);
    std::swap(obj->nVertices, D->nVertices);
    std::swap(obj->Faces, D->Faces);
    std::swap(obj->nFaces, D->nFaces);
    std::swap(obj->nKeys, D->nKeys);
    obj->Keys.Swap(D->Keys);
    ReleaseObject(D);
    obj->FreeMCV();
    // Neighbour links known for the old faces do not apply to the new arrays.
    obj->NeighboursValid = 0;
    obj->SetFaces();
    obj->Modified = 1;
    step(1.0f);
    return done(1);
}

}  // namespace

int CompleteThickness(CObject3D* obj, int axis) { return complete(obj, axis, false, true); }
// The key is read once, as the command starts; pressing or releasing it later changes nothing.
int CompleteThicknessDlg(CObject3D* obj, int axis) { return complete(obj, axis, true, TabKeys[329] != 0); }
