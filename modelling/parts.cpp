// Splitting objects into parts.
#include "modelling/parts.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/largearrays.h"
#include "mesh/mappingtransfer.h"
#include "mesh/object3d.h"
#include "modelling/welding.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

// Each group of faces (tags 1..k) of w as its own object, in one pass over the faces: the copy of
// the face extraction by tag (same fields, vertices in index order, morph keys carried), without
// rescanning the whole mesh once per group. With byMapping each object then has its vertices split
// where its faces' corner mappings differ and its normals redone (SetMappingVerticesFromFaces),
// the split made on the faces before the vertices are written, so that these are written once.
std::vector<CObject3D*> extractGroups(CObject3D* w, int k, bool byMapping)
{
    std::vector<CObject3D*> parts;
    parts.reserve((size_t)k);
    std::vector<int> start((size_t)k + 2, 0), faces((size_t)w->nFaces);
    for (int j = 0; j < w->nFaces; j++) {
        const int t = w->Faces[j].tag;
        if (t >= 1 && t <= k) start[(size_t)t + 1]++;
    }
    for (int t = 1; t <= k; t++) start[(size_t)t + 1] += start[(size_t)t];
    std::vector<int> fill(start.begin(), start.end());
    for (int j = 0; j < w->nFaces; j++) {
        const int t = w->Faces[j].tag;
        if (t >= 1 && t <= k) faces[(size_t)fill[(size_t)t]++] = j;
    }
    const int nk = std::min(w->nKeys, 1024);
    std::vector<int> index((size_t)w->nVertices, -1), used;
    std::vector<MappingSlot> slots;
    for (int t = 1; t <= k; t++) {
        const int f0 = start[(size_t)t], f1 = start[(size_t)t + 1];
        if (f1 <= f0) continue;
        used.clear();
        for (int q = f0; q < f1; q++) {
            const CFace& f = w->Faces[faces[(size_t)q]];
            for (int v : {f.v0, f.v1, f.v2})
                if (index[(size_t)v] < 0) {
                    index[(size_t)v] = 0;
                    used.push_back(v);
                }
        }
        std::sort(used.begin(), used.end());
        for (size_t n = 0; n < used.size(); n++) index[(size_t)used[n]] = (int)n;
        const int V = (int)used.size(), F = f1 - f0;
        CObject3D* d = new CObject3D;
        CopyObjectName(d, w);
        d->Init(V, F);
        for (int q = 0; q < F; q++) {
            const CFace& a = w->Faces[faces[(size_t)(f0 + q)]];
            CFace& b = d->Faces[q];
            std::memset(static_cast<void*>(&b), 0, sizeof b);
            b.v0 = index[(size_t)a.v0];
            b.v1 = index[(size_t)a.v1];
            b.v2 = index[(size_t)a.v2];
            b.f01 = b.f12 = b.f20 = -1;
            b.Norm = a.Norm;
            b.tag = a.tag;
            b.nT = a.nT;
            b.nT2 = a.nT2;
            b.ref = a.ref;
            b.nL = a.nL;
            b.nLV = a.nLV;
            b.mp0 = a.mp0;
            b.mp1 = a.mp1;
            b.mp2 = a.mp2;
            b.tag2 = a.tag2;
        }
        for (int v : used) index[(size_t)v] = -1;
        int count = V;
        if (byMapping) {
            SplitCornersByMapping(d->Faces, F, V, slots);
            count = (int)slots.size();
            if (count != V) {
                delete[] d->Vertices;
                d->Vertices = new CVertex[(size_t)count];
                AdviseLargeArray(d->Vertices, sizeof(CVertex) * (size_t)count);
                d->nVertices = count;
            }
        }
        // The object's vertex i comes from w's vertex source(i).
        auto source = [&](int i) { return used[(size_t)(byMapping ? slots[(size_t)i].origin : i)]; };
        for (int i = 0; i < count; i++) {
            const CVertex& a = w->Vertices[source(i)];
            CVertex& b = d->Vertices[i];
            if (byMapping) {
                SlotVertex(b, a, slots[(size_t)i]);
                continue;
            }
            std::memset(static_cast<void*>(&b), 0, sizeof b);
            b.Stok = a.Stok;
            b.Norm = a.Norm;
            b.Map = a.Map;
            b.Diffuse = a.Diffuse;
            std::memcpy(b.Index, a.Index, sizeof b.Index);
            b.tag2 = a.tag2;
        }
        d->nKeys = w->nKeys;
        for (int m = 0; m < nk; m++) {
            float* key = new float[(size_t)count * 6]();
            if (w->Keys[m])
                for (int i = 0; i < count; i++) std::memcpy(key + 6 * (size_t)i, w->Keys[m] + 6 * (size_t)source(i), 6 * sizeof(float));
            d->Keys[m] = key;
        }
        d->KeyNames = CopyKeyNames(w);
        d->SetFaces();
        CopyCarriedSettings(d, w);
        if (byMapping) d->CalculateNormals(-1);
        parts.push_back(d);
    }
    return parts;
}

// The current object of the given kind, null when the index is outside the array or the slot is empty.
CObject3D* currentObject(bool added)
{
    const int i = Scene.CurrentWorldObject;
    const int count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (i < 0 || i >= count || i >= SCENE_OBJECTS) return nullptr;
    return added ? Scene.AddedObjects[i] : Scene.WorldObjects[i];
}

// True when the array of the given kind can take `pieces` new objects once `removed` objects are
// deleted; otherwise says so (the caller then deletes and adds nothing).
bool roomFor(bool added, int removed, size_t pieces)
{
    const int count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if ((long long)count - removed + (long long)pieces <= SCENE_OBJECTS) return true;
    POK_INFO(added ? "The scene cannot hold more than 8192 added objects: the object was not split."
                   : "The scene cannot hold more than 8192 world objects: the object was not split.");
    return false;
}

// How many objects DeleteWorld / DeleteAdded remove: every selected one in selection mode,
// else the current one.
int removedByDelete(bool added)
{
    const int count = std::min(added ? Scene.NbAddedObjects : Scene.NbWorldObjects, SCENE_OBJECTS);
    if (!TOGGLE_SELECTION) return currentObject(added) ? 1 : 0;
    int n = 0;
    for (int i = 0; i < count; i++) n += WorldObjectSelected[i] != 0;
    return n;
}

// Appends o at the end of the array of the given kind with the scene's current group; returns its
// slot (room was checked before).
int append(CObject3D* o, bool added)
{
    o->SceneGroup = Scene.SceneId;
    if (added) {
        Scene.AddedObjects[Scene.NbAddedObjects] = o;
        return Scene.NbAddedObjects++;
    }
    Scene.WorldObjects[Scene.NbWorldObjects] = o;
    return Scene.NbWorldObjects++;
}

// Deleting the last added object leaves the added mode; the pieces that replace it are added
// objects and their selection flags are read as such, so the mode comes back with them.
void keepAddedMode(bool added, size_t pieces)
{
    if (added && pieces > 0) TOGGLE_ADDED = 1;
}

void releaseAll(std::vector<CObject3D*>& parts)
{
    for (CObject3D* p : parts) ReleaseObject(p);
    parts.clear();
}

}  // namespace

void SetFaceCloseNeighbours(CObject3D* o)
{
    const int nf = o->nFaces;
    if (nf <= 0) return;
    CVertex* V = o->Vertices;
    auto corner = [&](const CFace& f, int k) { return k == 0 ? f.v0 : k == 1 ? f.v1 : f.v2; };
    // Cells a little wider than SMALLF2: two positions closer than SMALLF2 lie in neighbouring
    // cells. Cells that share a key are only scanned together, which costs time, never a match.
    const double cell = (double)SMALLF2 * 1.001;
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    bool usable = cell > 0 && std::isfinite(cell);
    for (int j = 0; j < nf && usable; j++)
        for (int k = 0; k < 3; k++) {
            const CVector& p = V[corner(o->Faces[j], k)].Stok;
            const double c[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; a++) {
                if (!std::isfinite(c[a])) usable = false;
                lo[a] = std::min(lo[a], c[a]);
                hi[a] = std::max(hi[a], c[a]);
            }
        }
    for (int a = 0; a < 3 && usable; a++) usable = (hi[a] - lo[a]) / cell < 1e15;
    if (!usable) {
        for (int j = 0; j < nf; j++) {
            const int a = o->FaceClose_01(j), b = o->FaceClose_12(j), c = o->FaceClose_20(j);
            o->Faces[j].f01 = a;
            o->Faces[j].f12 = b;
            o->Faces[j].f20 = c;
        }
        return;
    }
    auto coords = [&](const CVector& p, int64_t c[3]) {
        const double x[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; a++) c[a] = (int64_t)std::floor((x[a] - lo[a]) / cell);
    };
    auto key = [](int64_t x, int64_t y, int64_t z) {
        return (uint64_t)x * 0x9E3779B97F4A7C15ull ^ (uint64_t)y * 0xC2B2AE3D27D4EB4Full ^ (uint64_t)z * 0x165667B19E3779F9ull;
    };
    std::unordered_map<uint64_t, std::vector<int>> cells;
    cells.reserve((size_t)nf * 2);
    for (int j = 0; j < nf; j++)
        for (int k = 0; k < 3; k++) {
            int64_t c[3];
            coords(V[corner(o->Faces[j], k)].Stok, c);
            std::vector<int>& list = cells[key(c[0], c[1], c[2])];
            if (list.empty() || list.back() != j) list.push_back(j);
        }
    std::vector<int> found((size_t)nf * 3);
    for (int i = 0; i < nf; i++)
        for (int k = 0; k < 3; k++) {
            const CFace& f = o->Faces[i];
            CVector P = V[corner(f, k)].Stok, Q = V[corner(f, (k + 1) % 3)].Stok;
            int64_t c[3];
            coords(Q, c);
            int best = -1;
            for (int dz = -1; dz <= 1; dz++)
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) {
                        auto it = cells.find(key(c[0] + dx, c[1] + dy, c[2] + dz));
                        if (it == cells.end()) continue;
                        for (int j : it->second) {
                            if (best >= 0 && j >= best) break;  // lists hold increasing faces
                            if (j == i) continue;
                            const CFace& g = o->Faces[j];
                            for (int m = 0; m < 3; m++)
                                if (ABClose(V[corner(g, m)].Stok, Q) && ABClose(V[corner(g, (m + 1) % 3)].Stok, P)) {
                                    best = j;
                                    break;
                                }
                        }
                    }
            found[(size_t)i * 3 + k] = best;
        }
    for (int i = 0; i < nf; i++) {
        o->Faces[i].f01 = found[(size_t)i * 3];
        o->Faces[i].f12 = found[(size_t)i * 3 + 1];
        o->Faces[i].f20 = found[(size_t)i * 3 + 2];
    }
}

void DissociateElements()
{
    const bool added = TOGGLE_ADDED != 0;
    CObject3D* o = currentObject(added);
    if (!o) return;
    const int status2 = o->Status2;
    // The pieces are made before the delete so that a full array refuses with nothing lost.
    std::vector<CObject3D*> parts = SplitIntoElements(o);
    if (!roomFor(added, removedByDelete(added), parts.size())) {
        releaseAll(parts);
        return;
    }
    if (added) DeleteAdded();
    else DeleteWorld();
    std::memset(WorldObjectSelected, 0, sizeof WorldObjectSelected);
    TOGGLE_SELECTION = 1;
    for (CObject3D* e : parts) {
        resetobjecttags(e);
        e->Status2 = status2;
        if (added) e->Status = 2;
        WorldObjectSelected[append(e, added)] = 1;
    }
    keepAddedMode(added, parts.size());
}

void DetachQuads(int i, int added)
{
    Scene.CurrentWorldObject = i;
    const bool kind = added != 0;
    CObject3D* o = currentObject(kind);
    if (!o) return;
    std::vector<CObject3D*> parts = QuadrantsOf(o);
    if (!roomFor(kind, 1, parts.size())) {
        releaseAll(parts);
        return;
    }
    if (kind) DeleteAddedSelected();
    else DeleteWorldSelected();
    for (CObject3D* e : parts) append(e, kind);
}

void DetachAllFacesGroupingSelected()
{
    const bool added = TOGGLE_ADDED != 0;
    CObject3D* o = currentObject(added);
    if (!o) return;
    CObject3D* d = o->Duplicate2();
    SetFaceCloseNeighbours(d);
    for (int j = 0; j < d->nFaces; j++) d->Faces[j].tag = 0;
    // Every group is numbered first and then extracted in one pass: the same pieces as one
    // extraction per group, since a tag never changes once set.
    int t = 0;
    for (int seed = 0;; seed++) {
        while (seed < d->nFaces && d->Faces[seed].tag != 0) seed++;
        if (seed >= d->nFaces) break;
        d->TagCloseToCloseFaces2(seed, seed, ++t);
    }
    std::vector<CObject3D*> parts = extractGroups(d, t, false);
    ReleaseObject(d);
    if (!roomFor(added, 1, parts.size())) {
        releaseAll(parts);
        return;
    }
    if (added) DeleteAddedSelected();
    else DeleteWorldSelected();
    std::memset(WorldObjectSelected, 0, sizeof WorldObjectSelected);
    for (CObject3D* e : parts) {
        std::snprintf(e->Name, sizeof e->Name, "DETACH");
        WorldObjectSelected[append(e, added)] = 1;
    }
    keepAddedMode(added, parts.size());
}

CObject3D* NumberedElements(CObject3D* o, int* elements)
{
    *elements = 0;
    // The weld merges only the vertices of the selected faces when some faces are selected and
    // others not; otherwise it leaves no two vertices within its reach, so the faces that touch
    // share vertex indices and the elements are numbered over the shared edges alone. With such
    // a selection the unwelded faces are joined by a second weld (SetF012Near).
    bool selected = false, unselected = false;
    for (int j = 0; j < o->nFaces; j++) (o->Faces[j].tag2 != 0 ? selected : unselected) = true;
    CObject3D* w = ConvertLinearVertexMapping(o, SMALLF, 100);
    if (!w) return nullptr;
    for (int j = 0; j < w->nFaces; j++) {
        w->Faces[j].tag = 0;
        w->Faces[j].tag2 = 0;
        w->Faces[j].nL = j;
    }
    int k = 0;
    if (selected && unselected) {
        k = w->TagSelectingFacesCloseNear() - 1;
    } else {
        // The numbering of TagSelectingFacesClose without its normals pass: the pieces make
        // their own normals from their positions.
        w->SetF012();
        for (int seed = 0; seed < w->nFaces; seed++)
            if (w->Faces[seed].tag == 0) w->TagCloseToCloseFaces2(seed, seed, ++k);
    }
    *elements = k;
    return w;
}

std::vector<CObject3D*> SplitIntoElements(CObject3D* o)
{
    int k = 0;
    CObject3D* w = NumberedElements(o, &k);
    if (!w) return {};
    std::vector<CObject3D*> parts = extractGroups(w, k, true);
    for (CObject3D* e : parts) {
        std::snprintf(e->Name, sizeof e->Name, "ELEMENTS");
        e->CalculateNormals(-1);
        e->Full = 1;
    }
    ReleaseObject(w);
    return parts;
}

std::vector<CObject3D*> QuadrantsOf(CObject3D* o)
{
    std::vector<CObject3D*> parts;
    CObject3D* d = o->Duplicate2();
    const CVector offset = d->BoundingCentered();
    d->Coo.Init(d->Coo.x + offset.x, d->Coo.y + offset.y, d->Coo.z + offset.z);
    d->Rot.Init(0, 0, 0);
    d->SetF012();
    for (int j = 0; j < d->nFaces; j++) {
        CFace& f = d->Faces[j];
        f.tag = 0;
        const float x = (f.p0->Stok.x + f.p1->Stok.x + f.p2->Stok.x) / 3.0f;
        const float z = (f.p0->Stok.z + f.p1->Stok.z + f.p2->Stok.z) / 3.0f;
        f.tag3 = (short)(x <= 0 ? (z <= 0 ? 1 : 3) : (z <= 0 ? 2 : 4));
    }
    for (int q = 1; q <= 4; q++)
        for (int j = 0; j < d->nFaces; j++)
            if (d->Faces[j].tag3 == q) TagyCoplanarFaces(d, j, j, q);
    for (int t = 1; t <= 4; t++) {
        CObject3D* e = d->DuplicateSelected2(t);
        if (!e) continue;
        if (e->nFaces == 0) {
            ReleaseObject(e);
            continue;
        }
        resetobjecttags(e);
        e->Status = d->Status;
        e->Status2 = d->Status2;
        e->CalculateNormals(-1);
        e->Full = 1;
        parts.push_back(e);
    }
    ReleaseObject(d);
    return parts;
}

void TagyCoplanarFaces(CObject3D* o, int f, int ref, int t)
{
    if (ref < 0 || ref >= o->nFaces) return;
    const CVector n = o->Faces[ref].Norm;
    // An explicit stack in place of the recursion: large coplanar regions would exhaust the call
    // stack. Neighbours are pushed in reverse so that the 0-1 branch is walked first.
    std::vector<int> stack{f};
    while (!stack.empty()) {
        const int g = stack.back();
        stack.pop_back();
        if (g < 0 || g >= o->nFaces) continue;
        CFace& face = o->Faces[g];
        if (face.tag != 0) continue;
        if (!(face.Norm.dot(n) > 1 - SMALLF2 || face.Norm.Norme2() < 0.01f)) continue;
        face.tag = t;
        stack.push_back(face.f20);
        stack.push_back(face.f12);
        stack.push_back(face.f01);
    }
}

int getnRT(int value, int* pairs, int count)
{
    for (int i = 0; i < count; i++)
        if (pairs[2 * i] == value) return i;
    return -1;
}

void RemodelizeTex(CObject3D* o)
{
    if (!o || o->nFaces <= 0) return;
    // Every texture number a face carries, in increasing order: numbers outside the usual
    // 0..4095 range get their block too instead of being looked up past a table.
    std::vector<int> numbers;
    for (int j = 0; j < o->nFaces; j++) numbers.push_back(o->Faces[j].nT);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    std::vector<CVertex> V;
    std::vector<CFace> F;
    std::vector<int> origin, index((size_t)o->nVertices);
    for (int k : numbers) {
        std::fill(index.begin(), index.end(), -1);
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            if (f.nT != k) continue;
            index[(size_t)f.v0] = index[(size_t)f.v1] = index[(size_t)f.v2] = 0;
        }
        for (int i = 0; i < o->nVertices; i++)
            if (index[(size_t)i] == 0) {
                index[(size_t)i] = (int)V.size();
                V.push_back(o->Vertices[i]);
                origin.push_back(i);
            }
        for (int j = 0; j < o->nFaces; j++) {
            CFace f = o->Faces[j];
            if (f.nT != k) continue;
            f.Init(index[(size_t)f.v0], index[(size_t)f.v1], index[(size_t)f.v2]);
            F.push_back(f);
        }
    }
    CVertex* nv = new CVertex[V.size()];
    CFace* nf = new CFace[F.size()];
    std::memcpy(static_cast<void*>(nv), V.data(), sizeof(CVertex) * V.size());
    std::memcpy(static_cast<void*>(nf), F.data(), sizeof(CFace) * F.size());
    delete[] o->Vertices;
    delete[] o->Faces;
    o->Vertices = nv;
    o->Faces = nf;
    o->nVertices = (int)V.size();
    o->nFaces = (int)F.size();
    RemapKeys(o, origin.data());
    o->SetFaces();
    o->Full = 1;
    o->Modified = 1;
}

void RemodelizeTex(int i, int added)
{
    CObject3D** array = added ? Scene.AddedObjects : Scene.WorldObjects;
    const int count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (i < 0 || i >= count || i >= SCENE_OBJECTS) return;
    RemodelizeTex(array[i]);
}
