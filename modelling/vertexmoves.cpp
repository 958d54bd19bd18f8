/*
 * Edits the bone node pivots of the current world object, or moves an object's selected vertices
 * together with their morph keys. The node edits walk the pivots through forNodes, which does
 * nothing without a current world object or nodes. A vertex move first marks the ring of
 * neighbours, then shifts positions and keys, taking any frame it needs from the normals as they
 * stood before, and recomputes the normals last. MoveVerticesN also saves the old positions in
 * Stok2, by which the 777 normal queries find vertices that lay together.
 */
#include "modelling/vertexmoves.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/pointhash.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "scene/zor.h"

#include <cmath>
#include <vector>

namespace {

template <class F>
void forNodes(F f)
{
    // CurrentWorld() is tested first because the current index is then used on both arrays; at
    // most 1024 slots are read and null ones are skipped.
    if (!CurrentWorld() || !Scene.Nodes || !Scene.NbNodes) return;
    const int n = Scene.CurrentWorldObject;
    for (int k = 0; k < Scene.NbNodes[n] && k < 1024; k++)
        if (CNode* node = Scene.Nodes[n][k]) f(node);
}

// The orthonormal frame (B0, B1, n) of a normal.
struct Frame {
    CVector b0, b1, n;
    explicit Frame(CVector normal)
    {
        n = normal;
        n.Normalise();
        b0.Base(n, 0);
        b1.Base(n, 1);
    }
};

// A key holds six floats a vertex: the position in r[0] to r[2], the normal in r[3] to r[5].
// Vertex 5 therefore starts at float 30.
CVector keyNormal(const float* r) { return vmake(r[3], r[4], r[5]); }
void addToKey(float* r, const CVector& d)
{
    r[0] += d.x;
    r[1] += d.y;
    r[2] += d.z;
}

// The unselected vertices sharing a face with a selected one.
std::vector<char> neighbourMarks(CObject3D* o)
{
    // Sharing goes by vertex index, so a copy at the same place under another index is not marked.
    // A face (4, 7, 9) with only 7 selected marks 4 and 9.
    std::vector<char> mark((size_t)o->nVertices, 0);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int c[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            if (!o->Vertices[c[k]].tag2) continue;
            for (int m = 0; m < 3; m++)
                if (m != k && !o->Vertices[c[m]].tag2) mark[(size_t)c[m]] = 1;
        }
    }
    return mark;
}

// The keys a vertex move goes into: the current one while Shift is held, else all.
template <class F>
void forKeys(CObject3D* o, F f)
{
    for (int k = 0; k < o->nKeys && k < 1024; k++) {
        if (!o->Keys[k]) continue;
        if (TabKeys[329] && k != o->Rare->KeySelected) continue;
        f(o->Keys[k]);
    }
}

// Normals recomputed with the selection kept (the normal routine may rewrite it).
void normalsKeepingSelection(CObject3D* o)
{
    std::vector<int> selection((size_t)o->nVertices);
    for (int i = 0; i < o->nVertices; i++) selection[(size_t)i] = o->Vertices[i].tag2;
    o->CalculateNormals(-1);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = selection[(size_t)i];
}

}  // namespace

int NodingSelected()
{
    if (TOGGLE_ADDED || !TabKeys[329] || !CurrentWorld() || !Scene.NbNodes) return 0;
    return Scene.NbNodes[Scene.CurrentWorldObject] >= 1 ? 1 : 0;
}

void MoveNoding(float dx, float dy, float dz)
{
    const CVector d = vmake(dx, dy, dz);
    forNodes([&](CNode* n) { vaccum(n->Pivot, d); });
}

void RotateNoding(float x, float y, float z)
{
    CVector axis = vmake(x, y, z);
    // A vector (0, 90, 0) gives the axis (0, 1, 0) and 90 degrees, passed on as -90.
    const float angle = std::sqrt(vdot(axis, axis));
    axis.Normalise();
    CMatrix R;
    R.Id();
    R.RotationAngleVecteurDegre(axis, -angle);
    forNodes([&](CNode* n) { n->Pivot = vmulPoint(n->Pivot, R); });
}

void ScaleNoding(float dx, float dy, float dz)
{
    // The box must be complete before any pivot changes, hence two passes.
    CVector lo = vmake(1e7f, 1e7f, 1e7f), hi = vmake(-1e7f, -1e7f, -1e7f);
    forNodes([&](CNode* n) {
        const CVector& p = n->Pivot;
        lo.Init(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi.Init(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    });
    // An extent of 4 grown by 1 gives the factor 1.25; pivots from 2 to 6 then run from 2.5 to
    // 7.5, since the scaling is about the origin and not the box's centre.
    auto factor = [](float d, float e) { return e > SMALLF2 ? (d + e) / e : 1.0f; };
    const float sx = factor(dx, hi.x - lo.x), sy = factor(dy, hi.y - lo.y), sz = factor(dz, hi.z - lo.z);
    forNodes([&](CNode* n) {
        n->Pivot.Init(n->Pivot.x * sx, n->Pivot.y * sy, n->Pivot.z * sz);
        for (CVector& t : n->KeyTranslation) t.Init(t.x * sx, t.y * sy, t.z * sz);
    });
}

void MoveVertices(CObject3D* object, CVector d)
{
    object->Modified = 1;
    const std::vector<char> ring = neighbourMarks(object);
    const CVector q = vscale(d, 0.25f);
    for (int i = 0; i < object->nVertices; i++) {
        CVertex& v = object->Vertices[i];
        if (!v.tag2) continue;
        vaccum(v.Stok, q);
        if (!object->nKeys) continue;
        // The step is split into its parts along the rest frame and put together again in the
        // key's frame: a step of 1 along the rest normal becomes 1 along the key's own normal,
        // however the key has turned that surface.
        const Frame f(v.Norm);
        const float c0 = vdot(f.b0, q), c1 = vdot(f.b1, q), c2 = vdot(f.n, q);
        forKeys(object, [&](float* key) {
            float* r = key + 6 * (size_t)i;
            const Frame k(keyNormal(r));
            addToKey(r, vadd(vadd(vscale(k.b0, c0), vscale(k.b1, c1)), vscale(k.n, c2)));
        });
    }
    if (TabKeys[329] && !object->nKeys) {
        const CVector h = vscale(d, 0.125f);
        for (int i = 0; i < object->nVertices; i++)
            if (ring[(size_t)i]) vaccum(object->Vertices[i].Stok, h);
    }
    normalsKeepingSelection(object);
}

void MoveVerticesN(CObject3D* object, CVector d)
{
    object->Modified = 1;
    const int nv = object->nVertices;
    const std::vector<char> ring = neighbourMarks(object);
    // The work normal of each vertex: the normal of the last selected face using it.
    std::vector<CVector> slot((size_t)nv, vmake(0, 0, 0));
    std::vector<char> tagged((size_t)nv, 0);
    // Every vertex's position is saved, selected or not, before anything moves.
    for (int i = 0; i < nv; i++) object->Vertices[i].Stok2 = object->Vertices[i].Stok;
    bool faces = false;
    for (int j = 0; j < object->nFaces; j++) {
        const CFace& f = object->Faces[j];
        if (!f.tag2) continue;
        faces = true;
        for (int v : {f.v0, f.v1, f.v2}) {
            slot[(size_t)v] = f.Norm;
            tagged[(size_t)v] = 1;
        }
    }
    if (faces) {
        // Selected vertices split along a seam take the normal of a tagged vertex at their place.
        std::vector<int> pool;
        // pool keeps only vertices that a selected face uses, so a seam vertex filled in below
        // never passes its normal on to another. Entry k of points belongs to vertex pool[k].
        for (int i = 0; i < nv; i++)
            if (tagged[(size_t)i]) pool.push_back(i);
        std::vector<CVector> points;
        for (int i : pool) points.push_back(object->Vertices[i].Stok);
        PointHash hash;
        // The radius is a little wider than the exact test below, so that rounding in the hash
        // loses no candidate.
        if (!points.empty()) hash.Build(points.data(), sizeof(CVector), (int)points.size(), std::sqrt(SMALLF) * 1.001f);
        std::vector<int> near;
        for (int i = 0; i < nv; i++) {
            if (!object->Vertices[i].tag2 || tagged[(size_t)i] || points.empty()) continue;
            near.clear();
            hash.Query(object->Vertices[i].Stok, 0, (int)points.size(), near);
            for (int k : near)
                if (vdist2(points[(size_t)k], object->Vertices[i].Stok) < SMALLF) {
                    slot[(size_t)i] = slot[(size_t)pool[(size_t)k]];
                    break;
                }
        }
    }
    auto normalOf = [&](int i) {
        // A vertex that no selected face reaches moves in the frame of its own normal.
        const CVector& s = slot[(size_t)i];
        return faces && vdot(s, s) > 0 ? s : object->Vertices[i].Norm;
    };
    auto displacement = [&](const Frame& f, float k) {
        // Here d is read in the vertex's frame, y being along the normal: d = (0, 4, 0) moves a
        // selected vertex 1 along it and a ring vertex 0.5.
        return vscale(vadd(vadd(vscale(f.b0, d.x), vscale(f.n, d.y)), vscale(f.b1, d.z)), k);
    };
    for (int i = 0; i < nv; i++) {
        CVertex& v = object->Vertices[i];
        if (!v.tag2) continue;
        vaccum(v.Stok, displacement(Frame(normalOf(i)), 0.25f));
        forKeys(object, [&](float* key) {
            float* r = key + 6 * (size_t)i;
            // With faces selected, every key moves along the same rest direction as the vertex;
            // without, each key uses its own normal.
            const CVector n = faces ? normalOf(i) : keyNormal(r);
            addToKey(r, displacement(Frame(n), 0.25f));
        });
    }
    if (TabKeys[329] && !object->nKeys)
        for (int i = 0; i < nv; i++)
            if (ring[(size_t)i]) vaccum(object->Vertices[i].Stok, displacement(Frame(normalOf(i)), 0.125f));
    normalsKeepingSelection(object);
}

CVector NormalTemp777(CObject3D* object, int vertex)
{
    const CVector p = object->Vertices[vertex].Stok2;
    // vdist2 gives a squared distance, so the limit is squared too. The vertex itself lies at
    // distance 0 and counts.
    const float limit = SMALLF2 * SMALLF2;
    CVector marked = vmake(0, 0, 0), all = vmake(0, 0, 0);
    int nm = 0, na = 0;
    for (int i = 0; i < object->nVertices; i++) {
        const CVertex& v = object->Vertices[i];
        if (!(vdist2(v.Stok2, p) < limit)) continue;
        vaccum(all, v.Norm);
        na++;
        if (v.group == 777) {
            vaccum(marked, v.Norm);
            nm++;
        }
    }
    // A plain mean, not normalised: two unit normals at a right angle give a length of about 0.71.
    if (nm) return vscale(marked, 1.0f / (float)nm);
    if (na) return vscale(all, 1.0f / (float)na);
    return vmake(0, 0, 0);
}

CVector NormalTemp777K(CObject3D* object, int key, int vertex)
{
    if (key < 0 || key >= object->nKeys || key >= 1024 || !object->Keys[key]) return vmake(0, 0, 0);
    const CVector p = object->Vertices[vertex].Stok2;
    const float limit = SMALLF2 * SMALLF2;
    CVector s = vmake(0, 0, 0);
    int n = 0;
    for (int i = 0; i < object->nVertices; i++) {
        const CVertex& v = object->Vertices[i];
        if (v.group != 777 || !(vdist2(v.Stok2, p) < limit)) continue;
        vaccum(s, keyNormal(object->Keys[key] + 6 * (size_t)i));
        n++;
    }
    return n ? vscale(s, 1.0f / (float)n) : vmake(0, 0, 0);
}
