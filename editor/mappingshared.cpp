/*
 * Edits mapping pairs and face tags in place, swaps an added object for a rebuilt one, and closes
 * a tagging rule. Vertices carry two tags: tag is the mapping's working tag, tag2 the selection,
 * which faces also use. Random tagging takes its order from the shared position in the fixed
 * table, so each call moves that position on and the next call continues from there.
 */
#include "editor/mappingshared.h"

#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/random.h"
#include "editor/vertexbuffers.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "scene/zor.h"
#include "textures/alphatests.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

void MappingScaleHalfUp(CObject3D* o)
{
    o->MappingScale(1, 0.5f);
    // Must follow MappingScale, whose tags choose the vertices to move. A v of 0.5 becomes 0.25,
    // then 0.75.
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].tag) o->Vertices[v].Map.y += 0.5f;
}

void MappingBoundCommonBox(CObject3D* const* list, int count)
{
    // The box starts inside out so that the first position replaces both corners, which holds for
    // coordinates within 100000 of the origin.
    CVector lo = vmake(100000, 100000, 100000), hi = vmake(-100000, -100000, -100000);
    EachSelected(list, count, [&](int, CObject3D* o) {
        o->Calculate();
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& p = o->Vertices[v].Calc;
            lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
    });
    // A second pass, because the box must be complete before the first object is projected into
    // it.
    EachSelected(list, count, [&](int, CObject3D* o) {
        o->PlanarMappingBoundXYZ(lo, hi);
        o->Modified = 1;
    });
}

void MappingBoundCommonBox()
{
    int n = 0;
    CObject3D** l = ModeObjects(n);
    MappingBoundCommonBox(l, n);
}

void TagMappingHalf(CObject3D* o, bool v, bool above, bool vertices)
{
    // The margin keeps a coordinate lying on 0.5 itself from counting on either side.
    const float low = 0.5f - SMALLF, high = 0.5f + SMALLF;
    auto past = [v, above, low, high](const CVertex* x) {
        const float c = v ? x->Map.y : x->Map.x;
        return above ? c > high : c < low;
    };
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        if (vertices) {
            // This mode reads face tags and writes vertex tags, the other writes face tags. Both
            // only add to what is tagged, so the caller clears first if it wants a fresh
            // selection.
            if (!face.tag2) continue;
            for (CVertex* x : {face.p0, face.p1, face.p2})
                if (past(x)) x->tag2 = 1;
        } else if (past(face.p0) || past(face.p1) || past(face.p2)) {
            face.tag2 = 1;
        }
    }
}

std::vector<int> RandomFaceOrder(int n)
{
    if (n <= 0) return {};  // no draw: the position as it was
    // The n + n * n draws (a hundred million for the 10,000-face order) are consecutive entries of
    // the fixed table: they are claimed in one step of its position rather than one a draw (each
    // draw still its own entry), and the rows of swaps read them as bits: the same swaps in the
    // same order.
    const uint64_t draws = (uint64_t)n + (uint64_t)n * (uint64_t)n;
    int first = pos_RAND.load(std::memory_order_relaxed);
    // A failed exchange reloads first, so the new position is worked out again from the value
    // another caller left. For n = 3 the claim is 3 + 9 = 12 entries.
    while (!pos_RAND.compare_exchange_weak(first, (int)(((uint64_t)first + draws) & 0xFFFF), std::memory_order_relaxed)) {
    }
    unsigned next = (unsigned)first & 0xFFFF;
    std::vector<int> rest((size_t)n), order((size_t)n);
    for (int i = 0; i < n; i++) rest[(size_t)i] = i;
    // Draws without repeats: the last remaining number fills the place of the one taken. With 0,
    // 1, 2 left and r = 0, 0 is taken and 2, 1 remain.
    for (int c = 0; c < n; c++) {
        const int m = n - c;
        const int r = FILE_RAND[next] % m;
        next = (next + 1) & 0xFFFF;
        order[(size_t)c] = rest[(size_t)r];
        rest[(size_t)r] = rest[(size_t)m - 1];
    }
    // Place b is held through its rows of swaps; its swap with itself changes nothing but takes
    // its draw.
    const std::vector<uint64_t> bits = RandomTableBits([](int e) { return (e & 0xFF) >= 129; });
    int* o = order.data();
    for (int b = 0; b < n; b++) {
        int held = o[b];
        SwapRandomRow(bits, held, o, 0, b, next);
        next = (next + 1) & 0xFFFF;
        SwapRandomRow(bits, held, o, b + 1, n, next);
        o[b] = held;
    }
    return order;
}

bool FaceAlphaTest(const CFace& face, float ratio)
{
    // Corner pointers can be unset; such a face fails before its mapping is read.
    if (!face.p0 || !face.p1 || !face.p2) return false;
    CVector2 a = face.p0->Map, b = face.p1->Map, c = face.p2->Map;
    return ratio < 0 ? AlphaTest(face.nT, a, b, c) : AlphaTest(face.nT, a, b, c, ratio);
}

void TagFacesByAlpha(CObject3D* o, float ratio)
{
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = FaceAlphaTest(o->Faces[f], ratio) ? 1 : 0;
}

void RandomTagging(CObject3D* o, int divisor, bool repeat)
{
    const int n = o->nFaces;
    if (repeat && n >= 10001) {
        const std::vector<int> order = RandomFaceOrder(10000);
        const int threshold = 10000 / divisor;
        // Here the number stored at the face's place decides, not the place itself. With divisor
        // 10, values 0 to 999 tag, and face 10000 gets the same answer as face 0.
        for (int f = 0; f < n; f++) o->Faces[f].tag2 = order[(size_t)(f % 10000)] < threshold ? 1 : 0;
        return;
    }
    const std::vector<int> order = RandomFaceOrder(n);
    for (int f = 0; f < n; f++) o->Faces[f].tag2 = 0;
    // 25 faces with divisor 10 give 2 tagged faces, 7 give none, though the order has been drawn
    // and the table position moved in both cases.
    if (n >= divisor)
        for (int k = 0; k < n / divisor; k++) o->Faces[order[(size_t)k]].tag2 = 1;
}

void ReplaceAddedObject(int i, CObject3D* r)
{
    ZOR& z = Scene;
    if (!r || i < 0 || i >= z.NbAddedObjects) return;
    CObject3D* old = z.AddedObjects[i];
    // The group and attribute text are taken before the old object is released. If r already sits
    // in the slot, it must not be released and is only marked changed.
    if (old && old != r) {
        r->SceneGroup = old->SceneGroup;
        moveanimstring(r, old);
        ReleaseObject(old);
    }
    z.AddedObjects[i] = r;
    r->Modified = 1;
}

void TagLineFaceMode(const char* line)
{
    ADDSCRIPT(line);
    Scene.FaceSelectionMode = 1;
    if (SendMessage) SendMessage(1, 12, 40096, 3);
}
