/*
 * Builds new meshes from strips of faces, the shaping path or a surface, and ends in
 * RibbonCommand, which maps command IDs to these builders and stores or swaps in the results.
 * MakeRibbon and MakeRibbonShape share one centre line in globals and follow a fixed order:
 * allocateRibbon, ParseRecObj to fill it, a wrap entry behind the last one, smoothFourTimes,
 * reading every second entry, then freeRibbon. The buffer lives for one call only, so these two
 * must not nest. The path-based builders start from a copy of the SHAPING list instead, and added
 * objects pass through storeAdded, which relies on its callers having checked for room.
 */
#include "procedural/ribbon.h"

#include "animation/keyframes.h"
#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/random.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/shaping.h"
#include "modelling/welding.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

RibbonEntry* ribbon = nullptr;
int nribbon = 0;
int ribbonclosed = 1;

namespace {

// Room of the centre line: every walk appends at most one entry per face, plus the wrap copy.
int ribbonRoom = 0;

// Overwrites the pointer without freeing it, so each call needs a matching freeRibbon before the
// next one. The walk expects the count at 0 and the loop flag at 1, since ParseRecObj only ever
// clears that flag.
void allocateRibbon(int faces)
{
    ribbonRoom = 2 * faces + 1;
    ribbon = new RibbonEntry[(size_t)ribbonRoom];
    nribbon = 0;
    ribbonclosed = 1;
}

void freeRibbon()
{
    delete[] ribbon;
    ribbon = nullptr;
    ribbonRoom = 0;
}

void clearFaceTags(CObject3D* o)
{
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
}

// Blends entry m with its neighbours using weights 0.7, 0.15 and 0.15, which add up to 1, so a
// straight, evenly spaced line keeps its shape. An entry whose direction is at right angles to or
// against the neighbours' mean is left alone, because blending opposed normals could cancel them
// or flip the ribbon.
void smoothEntry(int m, int before, int after)
{
    RibbonEntry& e = ribbon[m];
    const CVector sumP = vadd(ribbon[before].point, ribbon[after].point);
    const CVector sumD = vadd(ribbon[before].direction, ribbon[after].direction);
    if (vdot(e.direction, vscale(sumD, 0.5f)) <= 0.0f) return;
    e.point = vadd(vscale(e.point, 0.7f), vscale(sumP, 0.15f));
    CVector d = vadd(vscale(e.direction, 0.7f), vscale(sumD, 0.15f));
    d.Normalise();
    e.direction = d;
}

// The odd pass runs first and works in place, so the even pass already sees the moved odd entries.
void smoothFourTimes()
{
    for (int i = 0; i < 4; i++) {
        SmoothRibbon(0);
        SmoothRibbon(1);
    }
}

// Stores o as the next added object with the settings of tool-made objects; returns its slot.
int storeAdded(CObject3D* o)
{
    o->SceneGroup = Scene.SceneId;
    resetobjecttags(o);
    o->Status = 2;
    const int slot = Scene.NbAddedObjects++;
    Scene.AddedObjects[slot] = o;
    return slot;
}

std::vector<CVector> shapingPoints()
{
    std::vector<CVector> p;
    for (const CElement<CVector>* e = SHAPING.first; e; e = e->next) p.push_back(e->data);
    return p;
}

}  // namespace

// Walks greedily and iteratively, taking the first unmarked neighbour in the order f01, f12, f20
// without ever backtracking, so at a fork only one branch is followed. Neighbour links must be set
// and face tags cleared beforehand.
void ParseRecObj(CObject3D* object, int a, int b)
{
    while (a >= 0 && a < object->nFaces && object->Faces[a].tag != 1) {
        CFace& face = object->Faces[a];
        // Marking before looking for a neighbour guarantees that the walk ends, as no face is
        // entered twice.
        face.tag = 1;
        const int next[3] = {face.f01, face.f12, face.f20};
        const int ends[3][2] = {{face.v0, face.v1}, {face.v1, face.v2}, {face.v2, face.v0}};
        int k = 0;
        while (k < 3 && !(next[k] >= 0 && next[k] < object->nFaces && object->Faces[next[k]].tag != 1)) k++;
        if (k == 3) {
            // The walk is stuck. If its only neighbour is the face it came from, this is a real
            // end and the chain is open. Any other neighbour, already marked, means the walk ran
            // into itself, as when a loop meets its start face, and the flag stays 1.
            bool end = true;
            for (int n : next)
                if (n >= 0 && n != b) end = false;
            if (end) ribbonclosed = 0;
            return;
        }
        // Keeps the last slot free for the wrap entry. Without a buffer the room is 0 and nothing
        // is written, so the walk then only marks faces. Stepping back onto the start face is not
        // recorded: a loop of 12 faces gives 11 entries.
        if (nribbon < ribbonRoom - 1) {
            const CVertex &p = object->Vertices[ends[k][0]], &q = object->Vertices[ends[k][1]];
            RibbonEntry& e = ribbon[nribbon++];
            e.point = vscale(vadd(p.Stok, q.Stok), 0.5f);
            CVector d = vscale(vadd(p.Norm, q.Norm), 0.5f);
            d.Normalise();
            e.direction = d;
        }
        b = a;
        a = next[k];
    }
}

void SmoothRibbon(int pass)
{
    if (!ribbon) return;
    if (pass == 0) {
        // Odd entries between their neighbours; the last one's right neighbour is the wrap copy.
        for (int j = 0; j < nribbon / 2; j++) smoothEntry(2 * j + 1, 2 * j, 2 * j + 2);
    } else if (pass == 1) {
        // With 7 entries the odd pass moves 1, 3 and 5 and this one moves 0, 2 and 4; entry 6
        // stays as it is. The callers read just those even entries below 2 * (nribbon / 2).
        for (int j = 0; j < nribbon / 2; j++) {
            const int m = 2 * j;
            if (m > 0) smoothEntry(m, m - 1, m + 1);
            else if (ribbonclosed && nribbon > 1) smoothEntry(0, nribbon - 1, 1);
        }
    }
}

// The caller owns the result. The object itself gets fresh neighbour links and ends with its face
// tags at 0.
CObject3D* MakeRibbon(CObject3D* object, float width)
{
    if (!object || object->nFaces <= 0) return nullptr;
    object->SetF012Near();
    allocateRibbon(object->nFaces);
    const int start = staticrandom() % object->nFaces;  // the fixed table: a macro run repeats
    clearFaceTags(object);
    ParseRecObj(object, start, start);
    // A random start usually lies in the middle of an open strip, so the first walk covers one
    // side only. The second starts from a face with exactly two open edges, the last one found, to
    // run from end to end. Count, flag and tags must be reset first, or the marked faces would
    // stop it at once.
    if (!ribbonclosed) {
        int end = start;
        for (int f = 0; f < object->nFaces; f++) {
            const CFace& face = object->Faces[f];
            if ((face.f01 < 0) + (face.f12 < 0) + (face.f20 < 0) == 2) end = f;
        }
        nribbon = 0;
        ribbonclosed = 1;
        clearFaceTags(object);
        ParseRecObj(object, end, end);
    }
    ribbon[nribbon] = ribbon[0];
    // Mean edge length over all faces, where an edge shared by two faces counts twice. It makes
    // the width follow the scale of the mesh.
    float L = 0.0f;
    for (int f = 0; f < object->nFaces; f++) {
        CFace& face = object->Faces[f];
        L += std::sqrt(vdist2(face.p0->Stok, face.p1->Stok)) + std::sqrt(vdist2(face.p1->Stok, face.p2->Stok)) +
             std::sqrt(vdist2(face.p2->Stok, face.p0->Stok));
        face.tag = 0;
    }
    L /= 3.0f * (float)object->nFaces;
    smoothFourTimes();
    // Each second entry becomes one cross-section of two vertices. An open strip of 9 faces gives
    // 8 entries, so N is 4, with 8 vertices and 6 faces; a loop of 12 faces gives 11 entries, so N
    // is 5, with 10 vertices and 10 faces.
    const int N = nribbon / 2;
    const bool closed = ribbonclosed != 0;
    if (N < 2) {
        freeRibbon();
        return nullptr;
    }
    const float h = L * width;
    CObject3D* r = new CObject3D;
    r->Init(2 * N, closed ? 2 * N : 2 * N - 2);
    std::memset(static_cast<void*>(r->Vertices), 0, sizeof(CVertex) * (size_t)r->nVertices);
    for (int k = 0; k < N; k++) {
        const RibbonEntry& e = ribbon[2 * k];
        CVector side;
        side.Base(e.direction, 0);
        r->Vertices[2 * k].Stok = vadd(e.point, vscale(side, h));
        r->Vertices[2 * k].Map.Init(0.0f, (float)k / (float)N);
        r->Vertices[2 * k + 1].Stok = vsub(e.point, vscale(side, h));
        r->Vertices[2 * k + 1].Map.Init(1.0f, (float)k / (float)N);
    }
    const int quads = closed ? N : N - 1;
    for (int m = 0; m < quads; m++) {
        // The last quad of a loop reuses vertices 0 and 1, which closes the ribbon without an
        // extra cross-section.
        const bool last = closed && m == N - 1;
        const int e = last ? 1 : 2 * m + 3, g = last ? 0 : 2 * m + 2;
        r->Faces[2 * m].Init(2 * m, 2 * m + 1, e);
        r->Faces[2 * m + 1].Init(2 * m, e, g);
        for (int f = 2 * m; f <= 2 * m + 1; f++) {
            r->Faces[f].nT = 0;
            r->Faces[f].ref = 0;
            r->Faces[f].tag2 = 0;
        }
    }
    r->SetFaces();
    r->CalculateNormals(-1);
    // The points were computed in the object's local space, so the ribbon needs the same position
    // and rotation to lie on it.
    r->Coo = object->Coo;
    r->Rot = object->Rot;
    freeRibbon();
    CObject3D* welded = ConvertLinear(r, SMALLF, SMALLF2, 1);
    ReleaseObject(r);
    return welded;
}

CVector* MakeRibbonShape(CObject3D* object, int* count)
{
    *count = 0;
    if (!object || object->nFaces <= 0) return nullptr;
    object->SetF012Near();
    allocateRibbon(object->nFaces);
    clearFaceTags(object);
    const int start = staticrandom() % object->nFaces;  // the fixed table: a macro run repeats
    ParseRecObj(object, start, start);
    // The spare slot is the right neighbour of the last odd entry when the count is even. A loop
    // wraps to entry 0, while an open chain repeats its last entry so that its end is not pulled
    // towards the start.
    if (nribbon > 0) ribbon[nribbon] = ribbonclosed ? ribbon[0] : ribbon[nribbon - 1];
    clearFaceTags(object);
    smoothFourTimes();
    const int N = nribbon / 2;
    CVector* out = nullptr;
    if (ribbonclosed && N > 0) {
        // A loop repeats its first point at the end so that the path closes: 11 entries give N = 5
        // and 6 points. An open chain gets N points and no repeat.
        out = new CVector[(size_t)N + 1];
        for (int k = 0; k < N; k++) out[k] = ribbon[2 * k].point;
        out[N] = ribbon[0].point;
        *count = N + 1;
    } else if (!ribbonclosed && nribbon > 1) {
        out = new CVector[(size_t)N];
        for (int k = 0; k < N; k++) out[k] = ribbon[2 * k].point;
        *count = N;
    }
    freeRibbon();
    return out;
}

void CreateShapedObjectSampled(CObject3D* object)
{
    const std::vector<CVector> path = shapingPoints();
    const int copies = path.size() >= 2 ? (int)path.size() - 1 : 0;
    // The whole run is checked up front, so either all copies are added or none, and the selection
    // survives a refusal.
    if (object && copies > 0 && Scene.NbAddedObjects + copies > SCENE_OBJECTS) {
        POK_INFO("The scene cannot hold more than 8192 added objects: no copy was added.");
        return;
    }
    // From here on the old selection is lost, even when there is no object or the path is too
    // short to produce a copy.
    std::memset(WorldObjectSelected, 0, sizeof WorldObjectSelected);
    // Taken before the loop because storeAdded raises the count; all copies of one run therefore
    // share the same name.
    const int c0 = Scene.NbAddedObjects;
    for (int k = 0; object && k < copies; k++) {
        CObject3D* c = TOGGLE_ADDED == 0 && object->Status != 0 ? object->Inverse2() : object->Duplicate2();
        CVector D = vsub(path[k + 1], path[k]);
        D.Normalise();
        CVector side;
        side.Base(D, 0);
        CMatrix M;
        M.Id();
        M.Orientation_y(vmake(0, 0, 0), side);
        c->Coo = path[k];
        float ax, ay, az;
        M.Eulers(&ax, &ay, &az);
        // Converts radians to degrees, so an angle of 1.570796 becomes about 90.
        c->Rot.Init(ax * 57.295776f, ay * 57.295776f, az * 57.295776f);
        std::snprintf(c->Name, sizeof c->Name, "SMAPLE%d", c0);
        WorldObjectSelected[storeAdded(c)] = 1;
    }
    TOGGLE_SELECTION = 1;
}

int GenerateShapedObjectFromFig(CVector* outline, int n)
{
    const std::vector<CVector> P = shapingPoints();
    const int c = (int)P.size();
    if (!outline || n < 2 || c < 2) return Scene.NbAddedObjects;
    if (Scene.NbAddedObjects >= SCENE_OBJECTS) {
        POK_INFO("The scene cannot hold more than 8192 added objects: the figure was not added.");
        return Scene.NbAddedObjects;
    }
    outline[n] = outline[0];
    const bool closed = std::sqrt(vdist2(P[c - 1], P[0])) < SMALLF2;
    // One ring stands at the start of each segment, and the last path point only gives the last
    // ring its direction. On a closed path that point coincides with the first, so the last ring
    // joins ring 0 instead.
    const int rings = c - 1, pairs = closed ? c - 1 : c - 2;
    CObject3D* o = new CObject3D;
    // Side faces number 2 * n * pairs, and an open sweep adds 2 * (n - 2) cap faces. With n = 4
    // and 5 open path points there are 16 vertices and 24 + 4 = 28 faces, which equals 2 * 4 * 4 -
    // 4. The fill loops below must match this count exactly.
    o->Init(n * rings, closed ? 2 * n * rings : 2 * n * rings - 4);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)o->nVertices);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)o->nFaces);
    for (int k = 0; k < rings; k++) {
        CVector d = vsub(P[k + 1], P[k]);
        d.Normalise();
        CMatrix M;
        M.Id();
        M.Orientation_z(P[k], d);
        for (int j = 0; j < n; j++) o->Vertices[k * n + j].Stok = vmulPoint(outline[j], M);
    }
    int f = 0;
    const float cr = (float)(c - 1);
    for (int k = 0; k < pairs; k++) {
        const int k2 = closed ? (k + 1) % (c - 1) : k + 1;
        const float u0 = (float)k / cr, u1 = (float)(k + 1) / cr;
        for (int j = 0; j < n; j++) {
            const int j2 = j + 1 < n ? j + 1 : 0;
            // Mapping is set per face corner, so the quad that returns to point 0 can end at v = 1
            // although that vertex also starts at v = 0. For n = 4 the last quad runs from 0.75 to
            // 1.
            const float v0 = (float)j / (float)n, v1 = (float)(j + 1) / (float)n;
            CFace& A = o->Faces[f++];
            A.Init(k * n + j, k2 * n + j, k2 * n + j2);
            A.mp0.Init(u0, v0);
            A.mp1.Init(u1, v0);
            A.mp2.Init(u1, v1);
            CFace& B = o->Faces[f++];
            B.Init(k * n + j, k2 * n + j2, k * n + j2);
            B.mp0.Init(u0, v0);
            B.mp1.Init(u1, v1);
            B.mp2.Init(u0, v1);
        }
    }
    // Each cap is a fan from the ring's first point, which suits convex outlines. The end cap has
    // its last two corners swapped so that the two caps face opposite ways. A two-point outline
    // encloses no area and gets none.
    if (!closed && n > 2) {
        float xmin = 1e30f, xmax = -1e30f, ymin = 1e30f, ymax = -1e30f;
        for (int j = 0; j < n; j++) {
            xmin = std::fmin(xmin, outline[j].x);
            xmax = std::fmax(xmax, outline[j].x);
            ymin = std::fmin(ymin, outline[j].y);
            ymax = std::fmax(ymax, outline[j].y);
        }
        // An outline with no extent along an axis divides by 1 instead of 0.
        const float sx = xmax > xmin ? xmax - xmin : 1.0f, sy = ymax > ymin ? ymax - ymin : 1.0f;
        auto capMap = [&](int j) {
            CVector2 m;
            m.Init((outline[j].x - xmin) / sx, (outline[j].y - ymin) / sy);
            return m;
        };
        const int b = n * (c - 2);
        for (int u = 2; u < n; u++) {
            CFace& F0 = o->Faces[f++];
            F0.Init(0, u - 1, u);
            F0.mp0 = capMap(0);
            F0.mp1 = capMap(u - 1);
            F0.mp2 = capMap(u);
            CFace& F1 = o->Faces[f++];
            F1.Init(b, b + u, b + u - 1);
            F1.mp0 = capMap(0);
            F1.mp1 = capMap(u);
            F1.mp2 = capMap(u - 1);
        }
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->SetMappingVerticesFromFaces();
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = o->Faces[i].tag2 = 0;
    std::strcpy(o->Name, "SHAPEDFIG");
    WorldObjectSelected[storeAdded(o)] = 1;
    return Scene.NbAddedObjects;
}

CObject3D* MakeThickNessRaw(CObject3D* object, float factor)
{
    if (!object || object->nFaces <= 0) return nullptr;
    object->SetMappingFacesFromVertices();
    // Welding first lets SetF012 find neighbours across coincident vertices; otherwise seams would
    // count as open edges and grow walls. All further work uses this copy, which is released at
    // the end.
    CObject3D* W = ConvertLinear(object, SMALLF, 100, 1);
    if (!W) return nullptr;
    W->SetF012();
    float shortest = 10000000.0f;
    int B = 0;
    for (int f = 0; f < W->nFaces; f++) {
        const CFace& face = W->Faces[f];
        const float e[3] = {std::sqrt(vdist2(face.p0->Stok, face.p1->Stok)), std::sqrt(vdist2(face.p1->Stok, face.p2->Stok)),
                            std::sqrt(vdist2(face.p2->Stok, face.p0->Stok))};
        for (float l : e)
            if (l > SMALLF3 && l < shortest) shortest = l;
        B += (face.f01 < 0) + (face.f12 < 0) + (face.f20 < 0);
    }
    // Without an edge longer than SMALLF3 there is no offset to take from the mesh.
    if (shortest >= 10000000.0f) {
        ReleaseObject(W);
        return nullptr;
    }
    const int V = W->nVertices, F = W->nFaces;
    CObject3D* r = new CObject3D;
    // Layers 0 and 1 carry the surface and its offset copy, layers 2 and 3 repeat them for the
    // rim, so averaged normals do not blend across the sharp border. A square of two triangles has
    // V = 4, F = 2 and B = 4, giving 16 vertices and 12 faces, the count of a closed box.
    r->Init(4 * V, 2 * F + 2 * B);
    // Scaling by the shortest usable edge keeps the thickness in proportion to the finest detail
    // of the mesh.
    const float offset = factor * shortest;
    for (int layer = 0; layer < 4; layer++)
        for (int i = 0; i < V; i++) {
            CVertex& v = r->Vertices[layer * V + i];
            v = W->Vertices[i];
            if (layer == 1 || layer == 3) v.Stok = vadd(v.Stok, vscale(v.Norm, offset));
        }
    int s = 2 * F;
    for (int j = 0; j < F; j++) {
        const CFace& w = W->Faces[j];
        r->Faces[j] = w;
        CFace& back = r->Faces[F + j];
        back = w;
        // Corners 1 and 2 trade places to reverse the winding, and their mapping must be swapped
        // with them to stay on the same vertices.
        back.Init(V + w.v0, V + w.v2, V + w.v1);
        back.mp1 = w.mp2;
        back.mp2 = w.mp1;
        const int open[3] = {w.f01, w.f12, w.f20};
        const int edge[3][2] = {{w.v0, w.v1}, {w.v1, w.v2}, {w.v2, w.v0}};
        for (int k = 0; k < 3; k++) {
            if (open[k] >= 0) continue;
            const int a = edge[k][0], b = edge[k][1];
            r->Faces[s] = w;
            // The wall runs from b to a where the front face runs from a to b, so neighbouring
            // faces keep a consistent winding. Copying w first gives the wall the other settings
            // of the face it grows from.
            r->Faces[s++].Init(2 * V + b, 2 * V + a, 3 * V + a);
            r->Faces[s] = w;
            r->Faces[s++].Init(2 * V + b, 3 * V + a, 3 * V + b);
        }
    }
    r->SetFaces();
    r->CalculateNormals(-1);
    for (int i = 0; i < r->nVertices; i++) r->Vertices[i].tag = r->Vertices[i].tag2 = 0;
    for (int j = 0; j < r->nFaces; j++) {
        r->Faces[j].tag = 0;
        // Marks the offset copy, faces F to 2F - 1, with tag2 = 1; the original surface and the
        // rim get 0.
        r->Faces[j].tag2 = j >= F && j < 2 * F ? 1 : 0;
    }
    r->SetMappingVerticesFromFaces();
    r->Coo = W->Coo;
    r->Rot = W->Rot;
    std::copy(W->Attribut.data(), W->Attribut.data() + 16, r->Attribut.data());
    r->Status = W->Status;
    r->Status2 = W->Status2;
    r->Status3 = W->Status3;
    r->Status4 = W->Status4;
    std::memcpy(r->Rare->Params, W->Rare->Params, sizeof r->Rare->Params);
    r->Mode = W->Mode;
    r->Full = W->Full;
    r->SceneGroup = W->SceneGroup;
    std::memcpy(r->Name, W->Name, sizeof r->Name);
    ReleaseObject(W);
    return r;
}

CObject3D* MakeThickNess(CObject3D* object, float factor)
{
    if (object && object->Status == 0) object->InverseOrientation();
    return MakeThickNessRaw(object, factor);
}

// True means the ID belongs here, even if a guard stopped the command and nothing changed.
bool RibbonCommand(int id)
{
    const bool added = TOGGLE_ADDED != 0;
    const int index = Scene.CurrentWorldObject;
    const int count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    CObject3D* object = index >= 0 && index < count && index < SCENE_OBJECTS
                            ? (added ? Scene.AddedObjects[index] : Scene.WorldObjects[index])
                            : nullptr;
    if (id >= 15865 && id <= 15867) {
        const float widths[3] = {0.25f, 0.5f, 1.0f};
        if (!object) return true;
        // Checked before the ribbon is built, as storeAdded writes without a bounds test.
        if (Scene.NbAddedObjects >= SCENE_OBJECTS) {
            POK_INFO("The scene cannot hold more than 8192 added objects: the ribbon was not added.");
            return true;
        }
        CObject3D* r = MakeRibbon(object, widths[id - 15865]);
        if (r) storeAdded(r);
        return true;
    }
    if (id == 15868) {
        int n = 0;
        CVector* p = object ? MakeRibbonShape(object, &n) : nullptr;
        // The old path is dropped only once there are new points to replace it.
        if (n > 0) {
            SHAPING.Free();
            for (int i = 0; i < n; i++) SHAPING.Add(p[i]);
            ResetShapping();
        }
        delete[] p;
        return true;
    }
    if ((id >= 15869 && id <= 15872) || id == 16345) {
        // IDs 15869 to 15872 select bank slots 0 to 3, so 15871 takes slot 2.
        CObject3D* source = id == 16345 ? object : Bank_Object[id - 15869];
        if (!source) {
            if (id != 16345) POK_INFO("You must set up BANK objects first.");
            return true;
        }
        CreateShapedObjectSampled(source);
        TOGGLE_SELECTION = 1;
        return true;
    }
    if (id >= 15873 && id <= 15877) {
        if (SHAPING.count < 2) return true;
        float s = SizeShaping() * (TabKeys[329] ? 0.25f : 0.5f);
        if (TabKeys[332]) s *= 2.0f;
        // Sixteen points for the largest figure plus the one GenerateShapedObjectFromFig writes at
        // index n.
        CVector outline[17];
        const int n = id == 15873 ? 2 : id == 15874 ? 3 : id == 15875 ? 4 : id == 15876 ? 8 : 16;
        // Two points give a flat strip with faces on both sides, since the sweep goes from point 0
        // to 1 and back again.
        if (id == 15873) {
            outline[0] = vmake(0, -s, 0);
            outline[1] = vmake(0, s, 0);
        } else if (id == 15874) {
            // The three y values add up to 0, so the path runs through the triangle's centroid.
            outline[0] = vmake(0, -2 * s, 0);
            outline[1] = vmake(2 * s, s, 0);
            outline[2] = vmake(-2 * s, s, 0);
        } else if (id == 15875) {
            outline[0] = vmake(-s, -s, 0);
            outline[1] = vmake(s, -s, 0);
            outline[2] = vmake(s, s, 0);
            outline[3] = vmake(-s, s, 0);
        } else {
            // One full turn divided by n, in radians: 45 degrees for 8 points and 22.5 degrees for
            // 16.
            const float step = n == 8 ? 45.0f * 3.14159265f / 180.0f : 0.392699f;
            for (int k = 0; k < n; k++) outline[k] = vmake(s * std::cos((float)k * step), s * std::sin((float)k * step), 0);
        }
        GenerateShapedObjectFromFig(outline, n);
        return true;
    }
    if (id >= 15884 && id <= 15887) {
        const float factors[4] = {0.5f, 0.25f, 1.0f, 2.0f};
        if (!object) return true;
        CObject3D* r = added ? MakeThickNessRaw(object, factors[id - 15884]) : MakeThickNess(object, factors[id - 15884]);
        if (!r) return true;
        r->SceneGroup = Scene.SceneId;
        // The result replaces the source in the same slot, so index stays valid. The source is
        // released only after the result exists and the slot no longer points to it.
        r->Status = 2;
        (added ? Scene.AddedObjects : Scene.WorldObjects)[index] = r;
        ReleaseObject(object);
        return true;
    }
    return false;
}
