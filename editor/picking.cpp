#include "editor/picking.h"

#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/posing.h"
#include "editor/viewframe.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/replicate.h"
#include "render/3d_api_base.h"
#include "scene/vegetal.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

int FACE = -1;
CVector PointerDecalage = {0, 0, 0}, PointerDecalageWorld = {0, 0, 0};
unsigned char PointerDecalageWorldActive = 0;
int TEXTURE_FACE_POINTER = -1, TEXTURE_FACE_POINTER2 = -1;
int FACE_NT = -1, FACE_NT2 = -1;
int FILTER_FULL = 1, FILTER_VOID = 1;
CVector Intersection = {0, 0, 0};
int TAG_DONTDRAWIMP = 0;

namespace {

float dot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

float lineDistance(const MouseRay& r, const CVector& q) {
    const CVector cq = vsub(q, r.C);
    const float dd = dot(r.D, r.D);
    const float u = dd > 0 ? dot(cq, r.D) / dd : 0.0f;
    return vsub(cq, vscale(r.D, u)).Norme();
}

namespace {

// Facing sign by kind: +1 for kind 0, -1 for the others.
float kindSign(const CObject3D* o) { return o->Status == 0 ? 1.0f : -1.0f; }

bool kindFilter(const CObject3D* o) { return o->Status == 2 ? FILTER_FULL != 0 : FILTER_VOID != 0; }

// The line through the ray meets the sphere (either side of the camera).
bool lineMeetsSphere(const MouseRay& r, const CVector& centre, float radius) {
    const CVector m = vsub(r.C, centre);
    const float A = dot(r.D, r.D), B = 2 * dot(m, r.D), C = dot(m, m) - radius * radius;
    return B * B - 4 * A * C >= 0;
}

// Added object i brought to its world shape: a clone shares the mesh of its source, placed by the
// clone's own position and rotation (the source's mesh is returned); another object by itself.
CObject3D* shapedAdded(ZOR& z, int i, CObject3D* o) {
    const int source = o->AddedReference;
    if (source < 0 || source >= z.NbAddedObjects || !z.AddedObjects[source] || source == i) {
        o->Calculate();
        return o;
    }
    CObject3D* faces = z.AddedObjects[source];
    CMatrix M, R;
    M.Id();
    M.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    R.Id();
    R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    faces->Calculate(&M, &R);
    return faces;
}

struct Pick {
    float best = 50000.0f;
    int result = -1;
};

// The face hit becomes the pick's result: FACE, the texture numbers and the pointers.
void takeFace(const CObject3D* placed, const CObject3D* faces, int f, const CVector& hit, bool slopeByKind) {
    const CFace& face = faces->Faces[f];
    FACE = f;
    TEXTURE_FACE_POINTER = FACE_NT = face.nT;
    FACE_NT2 = face.nT2;
    TEXTURE_FACE_POINTER2 = faces->Rare->SecondTexture ? face.nT2 : -1;
    // Steep faces only for objects of kind 0 (and added objects), flat ones for the others.
    const float ny = std::fabs(face.NormCalc.y);
    if (slopeByKind && faces->Status != 0 ? ny > 0.1f : ny < 0.1f) Pointer = hit;
    PointerDecalage = vsub(hit, placed->Coo);
    PointerDecalageWorld = hit;
    PointerDecalageWorldActive = 1;
}

void worldPass(ZOR& z, const MouseRay& ray, int flag, Pick& pick) {
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o || o->Status5 == 0) continue;
        const bool skinned = z.WorldTrees && z.WorldTrees[i];
        if (o->nFaces > 0) {
            if (!skinned && !ObjTest(ray.C, ray.E, o)) continue;
            if (!kindFilter(o) || !LayerShown(z, o, true)) continue;
            if (lineDistance(ray, o->Coo) >= (skinned ? 3 * o->Radius : o->Radius)) continue;
            if (skinned)
                AltDOFrame(i);
            else
                o->Calculate();
            float d;
            CVector hit;
            const int f = NearestFaceHit(ray, o, skinned ? -1.0f : kindSign(o), &d, &hit);
            if (f < 0 || d >= pick.best) continue;
            pick.best = d;
            pick.result = i;
            if (flag) TOGGLE_ADDED = 0;
            takeFace(o, o, f, hit, true);
        } else {
            // A point cloud: its sphere of half the bounding radius.
            if (!lineMeetsSphere(ray, o->Coo, 0.5f * o->BoundingRadius)) continue;
            if (!kindFilter(o) || !LayerShown(z, o, true)) continue;
            pick.result = i;
            pick.best = vsub(o->Coo, ray.C).Norme();
            if (flag) TOGGLE_ADDED = 0;
            FACE = TEXTURE_FACE_POINTER = TEXTURE_FACE_POINTER2 = FACE_NT = FACE_NT2 = -1;
            PointerDecalage = o->Coo;
            PointerDecalageWorld = o->Coo;
            PointerDecalageWorldActive = 1;
        }
    }
}

void addedPass(ZOR& z, const MouseRay& ray, int flag, Pick& pick) {
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o || o->Status5 == 0 || !ObjTest(ray.C, ray.E, o) || !LayerShown(z, o, false)) continue;
        const float dPerp = lineDistance(ray, o->Coo);
        float sign = 1.0f;
        bool fromAdded = false;
        float scale = 1.0f;
        if (CObject3D* source = VirtualSource(o, &fromAdded, &scale)) {
            // The source placed where the added object stands, scaled by the row's factor.
            if (!fromAdded) sign = kindSign(source);
            CMatrix M, R;
            R.Id();
            R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
            M = R;
            M.Scaling(scale, scale, scale);
            M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
            source->Calculate(&M, &R);
            float d;
            CVector hit;
            const int f = NearestFaceHit(ray, source, sign, &d, &hit);
            if (f >= 0 && d < pick.best) {
                pick.best = d;
                pick.result = i;
                if (flag) TOGGLE_ADDED = 1;
                TOGGLE_TEMPNOADDED = 0;
                takeFace(o, source, f, hit, false);
                // A source's texture numbers belong to the other scene's tables.
                TEXTURE_FACE_POINTER = TEXTURE_FACE_POINTER2 = FACE_NT = FACE_NT2 = -1;
            }
        }
        CObject3D* faces = shapedAdded(z, i, o);
        if (faces->nFaces <= 0 || !(faces->Radius > dPerp)) continue;
        float d;
        CVector hit;
        const int f = NearestFaceHit(ray, faces, sign, &d, &hit);
        if (f < 0 || d >= pick.best) continue;
        pick.best = d;
        pick.result = i;
        if (flag) TOGGLE_ADDED = 1;
        TOGGLE_TEMPNOADDED = 0;
        takeFace(o, faces, f, hit, false);
    }
}

}  // namespace

bool LayerShown(const ZOR& z, const CObject3D* o, bool exemptMetaballs) {
    if (exemptMetaballs && (o->Status == 666 || o->Status == 667)) return true;
    const int g = o->SceneGroup;
    if (g > 3 || g < 0) return true;
    const int tab = z.SceneId >= 0 && z.SceneId < 4 ? z.SceneId : 0;
    return (z.GroupMasks[tab] >> g) & 1;
}

MouseRay GetMouseRay() {
    MouseRay r;
    const CVector P = Render.PickVecteur((float)xMouse, (float)yMouse, RENDERX, RENDERY);
    r.C = Camera;
    r.D = vsub(P, r.C);
    r.E = vadd(r.C, vscale(r.D, 1000.0f));
    return r;
}

namespace {

// Per vertex of a search, the sides of the ray's line its world position lies clearly on, in the
// plane across the ray: bits 1 and 2 beyond +m and -m along u, 4 and 8 along w (0 for a position
// that is not a finite number). A face whose three corners share a bit lies clearly off the line,
// and the exact test refuses it: it is passed over before it. The exact test measures the sides
// through the face's normal, so a point it takes lies off the face by at most the normal's tilt
// from the corners' plane times the face's size: the margin m (0.4 % of the scene's extent) stands
// far beyond that for any normal within a tenth of a degree of its corners' (a normal the mesh
// code made for them), and beyond the rounding of the crossing point and of these products. Empty
// when the ray is not a usable direction: every face is then tested.
struct LineSides {
    std::vector<unsigned char> code;
    std::uintptr_t first = 0;  // the vertex array's address
    int n = 0;
    explicit LineSides(const MouseRay& ray, const CObject3D* obj) {
        const float len = std::sqrt(dot(ray.D, ray.D));
        auto finite = [](const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
        if (!(len > 0) || !std::isfinite(len) || !finite(ray.C) || obj->nVertices <= 0) return;
        const CVector e = vscale(ray.D, 1 / len);
        // u across the ray from the axis it leans on least, w across both.
        const float ax = std::fabs(e.x), ay = std::fabs(e.y), az = std::fabs(e.z);
        const CVector axis = ax <= ay && ax <= az ? vmake(1, 0, 0) : ay <= az ? vmake(0, 1, 0) : vmake(0, 0, 1);
        CVector u = vmake(e.y * axis.z - e.z * axis.y, e.z * axis.x - e.x * axis.z, e.x * axis.y - e.y * axis.x);
        u = vscale(u, 1 / std::sqrt(dot(u, u)));
        const CVector w = vmake(e.y * u.z - e.z * u.y, e.z * u.x - e.x * u.z, e.x * u.y - e.y * u.x);
        auto largest = [](const CVector& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); };
        float extent = 0;
        for (int i = 0; i < obj->nVertices; i++) {
            const CVector& q = obj->Vertices[i].Calc;
            if (finite(q)) extent = std::max(extent, largest(q));
        }
        const float m = 4e-3f * (largest(ray.C) + extent) + 1e-30f;
        code.resize((size_t)obj->nVertices);
        for (int i = 0; i < obj->nVertices; i++) {
            const CVector d = vsub(obj->Vertices[i].Calc, ray.C);
            const float x = dot(d, u), y = dot(d, w);
            code[(size_t)i] = !std::isfinite(x) || !std::isfinite(y)
                                  ? 0
                                  : (unsigned char)(int(x > m) | int(x < -m) << 1 | int(y > m) << 2 | int(y < -m) << 3);
        }
        first = reinterpret_cast<std::uintptr_t>(obj->Vertices);
        n = obj->nVertices;
    }
    // The face's corners all clearly on one side of the line.
    bool off(const CFace& face) const {
        if (code.empty()) return false;
        unsigned c = 15;
        for (const CVertex* v : face.vp) {
            // By address: a corner outside the array (or none) is left to the exact test.
            const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(v) - first;
            const std::uintptr_t i = at / sizeof(CVertex);
            if (!v || i >= (std::uintptr_t)n || at % sizeof(CVertex) != 0) return false;
            c &= code[(size_t)i];
        }
        return c != 0;
    }
};

}  // namespace

int FaceSearch(const MouseRay& ray, CObject3D* obj, float sign, float* best, CVector* hit, bool squared, int skip,
               bool (*accept)(CObject3D*, int, CVector&), bool firstOnly) {
    int found = -1;
    const LineSides sides(ray, obj);
    for (int f = 0; f < obj->nFaces; f++) {
        CFace* face = &obj->Faces[f];
        if (skip != NO_SKIP && face->nT == skip) continue;
        if (dot(face->NormCalc, ray.D) * sign >= 0) continue;
        if (sides.off(*face) || !Scene.IntersectFace(ray.C, ray.E, face)) continue;
        CVector h = Scene.HitPoint;
        const CVector ch = vsub(h, ray.C);
        const float d = squared ? dot(ch, ch) : ch.Norme();
        if (d < *best && (!accept || accept(obj, f, h))) {
            *best = d;
            found = f;
            *hit = h;
        }
        if (firstOnly) break;
    }
    return found;
}

int NearestFaceHit(const MouseRay& ray, CObject3D* obj, float sign, float* distance, CVector* hit) {
    *distance = 100000.0f;
    return FaceSearch(ray, obj, sign, distance, hit);
}

namespace {

// One object of the placing picks: its first face hit, taken when nearer than the best.
void placingHit(const MouseRay& ray, const CObject3D* faces, float sign, Pick& pick, int index) {
    float best = pick.best;
    CVector hit;
    const int f = FaceSearch(ray, const_cast<CObject3D*>(faces), sign, &best, &hit, false, NO_SKIP, nullptr, true);
    if (f < 0) return;
    pick.best = best;
    pick.result = index;
    const CFace& face = faces->Faces[f];
    FACE = f;
    TEXTURE_FACE_POINTER = FACE_NT = face.nT;
    if (faces->Rare->SecondTexture) TEXTURE_FACE_POINTER2 = FACE_NT2 = face.nT2;
    Pointer = hit;
}

// Steps common to both placing picks; false when the world pass is not run.
int placingPick(bool withAdded) {
    ZOR& z = Scene;
    Precalcs();
    TEXTURE_FACE_POINTER = TEXTURE_FACE_POINTER2 = -1;
    Tag2SetDownDrawArtefact(&z);  // every object's draw flag, copies off under TAG_DONTDRAWIMP
    const MouseRay ray = GetMouseRay();
    const CVector pre = vadd(ray.C, vscale(ray.D, 500.0f));
    FACE = -1;
    Pick pick;
    if (TOGGLE_SELECTION == 0 || TOGGLE_ADDED == 0)
        for (int i = 0; i < z.NbWorldObjects; i++) {
            CObject3D* o = z.WorldObjects[i];
            if (!o || !ObjTest(ray.C, pre, o) || !kindFilter(o) || !LayerShown(z, o, true) || o->Status5 == 0) continue;
            if (!(lineDistance(ray, o->Coo) < o->Radius)) continue;
            const bool skinned = z.WorldTrees && z.WorldTrees[i];
            if (!skinned) o->Calculate();
            placingHit(ray, o, skinned ? -1.0f : kindSign(o), pick, i);
        }
    if (withAdded && z.NbAddedObjects > 0 && (TOGGLE_SELECTION == 0 || TOGGLE_ADDED))
        for (int i = 0; i < z.NbAddedObjects; i++) {
            CObject3D* o = z.AddedObjects[i];
            if (!o || !ObjTest(ray.C, pre, o) || !LayerShown(z, o, false) || o->Status5 == 0) continue;
            CObject3D* faces = shapedAdded(z, i, o);
            if (faces->nFaces <= 0 || !(faces->Radius > lineDistance(ray, o->Coo))) continue;
            placingHit(ray, faces, 1.0f, pick, i);
        }
    return pick.result;
}

}  // namespace

int GetObjectMouseCloserPOZ() { return placingPick(true); }

int GetObjectMouseCloserPOZNOADD() {
    if ((TOGGLE_SELECTION && TOGGLE_ADDED) || Scene.NbWorldObjects == 0) return -1;
    return placingPick(false);
}

CObject3D* CubeVegetal(CVegetal* plant) {
    const CVector at = plant->position;
    CVector lo = at, hi = at;
    for (int k = 0; k <= plant->lastLevel(); k++) {
        const CObject3D* m = plant->Levels[k];
        if (!m) continue;
        for (int i = 0; i < m->nVertices; i++) {
            // The world position (the plant's placement is a translation) pushed out by 1.05.
            const CVector q = vadd(at, vscale(m->Vertices[i].Stok, 1.05f));
            lo = vmake(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
            hi = vmake(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
        }
    }
    CObject3D* box = new CObject3D;
    box->Coo = vscale(vadd(lo, hi), 0.5f);
    box->Cube(hi.x - box->Coo.x, hi.y - box->Coo.y, hi.z - box->Coo.z);
    box->Rot = vmake(0, 0, 0);
    return box;
}

int GetVegetalMouseCloser() {
    ZOR& z = Scene;
    const MouseRay ray = GetMouseRay();
    FACE = -1;
    float best = 50000.0f;
    int result = -1;
    const int n = std::min(z.NbVegetals, 8192);
    for (int i = 0; i < n && z.Vegetals; i++) {
        CVegetal* plant = z.Vegetals[i][0];
        if (!plant) continue;
        CObject3D* box = CubeVegetal(plant);
        const float distance = lineDistance(ray, box->Coo);
        const float radius = box->CalculateRadius();
        box->Calculate();
        if (distance < radius) {
            CVector hit;
            const int f = FaceSearch(ray, box, 1.0f, &best, &hit, false, NO_SKIP, nullptr, true);
            if (f >= 0) {
                FACE = f;
                result = i;
                if (std::fabs(box->Faces[f].NormCalc.y) < 0.1f) Pointer = hit;
            }
        }
        box->Free();
        delete box;
    }
    return result;
}

void Precalcs() {
    ZOR& z = Scene;
    if (!z.WorldTrees) return;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CTree* t = z.WorldTrees[i];
        CObject3D* o = z.WorldObjects[i];
        if (!t || !o || !t->Root) continue;
        CMatrix M;
        M.Id();
        M.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
        M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
        t->CalcMatrix(M, t->Root);
    }
}

int GetObjectMouseCloser(int flag) {
    ZOR& z = Scene;
    PointerDecalage = PointerDecalageWorld = vmake(0, 0, 0);
    PointerDecalageWorldActive = 0;
    Precalcs();
    TEXTURE_FACE_POINTER = TEXTURE_FACE_POINTER2 = -1;
    const int addedAtEntry = TOGGLE_ADDED;
    Tag2SetDownDrawArtefact(&z);  // every object's draw flag, copies off under TAG_DONTDRAWIMP
    const MouseRay ray = GetMouseRay();
    FACE = -1;
    Pick pick;
    if (TOGGLE_SELECTION == 0 || TOGGLE_ADDED == 0) worldPass(z, ray, flag, pick);
    if (!TOGGLE_POZGREEN && !TOGGLE_POZADDED && !ADD_PET_ON_FACE && !ADD_REP_SEGMENT && z.NbAddedObjects > 0) {
        if (!(TOGGLE_SELECTION && TOGGLE_ADDED == 0)) addedPass(z, ray, flag, pick);
        if (SendMessage) SendMessage(1, 12, 40164, TOGGLE_ADDED ? 3 : 1);
    }
    if (TOGGLE_ADDED != addedAtEntry) ADDSCRIPT_LINE("TOGGLE ADDED");
    return pick.result;
}

int GetObjectMouseCloser() { return GetObjectMouseCloser(1); }

int QuickGetObjectMouseCloser() {
    ZOR& z = Scene;
    Precalcs();
    const MouseRay ray = GetMouseRay();
    FACE = -1;
    float best = 50000.0f;
    int result = -1;
    // One object's first face hit, taken when nearer than the best.
    auto take = [&](CObject3D* faces, float sign, int index) {
        CVector hit;
        const int f = FaceSearch(ray, faces, sign, &best, &hit, false, NO_SKIP, nullptr, true);
        if (f < 0) return;
        FACE = f;
        result = index;
        if (std::fabs(faces->Faces[f].NormCalc.y) < 0.1f) Pointer = hit;
    };
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o || !kindFilter(o)) continue;
        const bool skinned = z.WorldTrees && z.WorldTrees[i];
        if (!(lineDistance(ray, o->Coo) < (skinned ? 3 * o->Radius : o->Radius))) continue;
        if (!skinned) o->Calculate();
        take(o, skinned ? -1.0f : kindSign(o), i);
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        CObject3D* faces = shapedAdded(z, i, o);
        if (!(lineDistance(ray, o->Coo) < faces->Radius)) continue;
        take(faces, kindSign(o), i);
    }
    return result;
}

bool IntersectObjet(CVector a, CVector b, CObject3D* object, int tag) {
    if (!object) return false;
    CMatrix M;
    M.Id();
    M.RotationDegre(object->Rot.x, object->Rot.y, object->Rot.z);
    M.Translation(object->Coo.x, object->Coo.y, object->Coo.z);
    for (int i = 0; i < object->nVertices; i++) object->Vertices[i].Calc = vmulPoint(object->Vertices[i].Stok, M);
    for (int f = 0; f < object->nFaces; f++) {
        CFace* face = &object->Faces[f];
        if (face->tag != tag && Scene.IntersectFace(a, b, face)) return true;
    }
    return false;
}

int IntersectFaceSigned(CObject3D* o, float side, CVector& a, CVector& b, CFace* f) {
    if (!o || !f || !f->vp[0] || !f->vp[1] || !f->vp[2]) return 0;
    const CVector& n = f->NormCalc;
    const CVector q[3] = {f->vp[0]->Calc, f->vp[1]->Calc, f->vp[2]->Calc};
    const float d = dot(n, q[0]);
    const float sa = dot(n, a) - d, sb = dot(n, b) - d;
    // Strictly opposite sides: a segment touching the plane or lying in it does not cross it.
    if (!((sa > 0 && sb < 0) || (sa < 0 && sb > 0))) return 0;
    const float t = sa / (dot(n, a) - dot(n, b));
    const CVector p = vadd(a, vscale(vsub(b, a), t));
    for (int k = 0; k < 3; k++) {
        // Seen from the back (side <= 0) each edge runs the other way.
        const CVector& from = side > 0 ? q[k] : q[(k + 1) % 3];
        const CVector& to = side > 0 ? q[(k + 1) % 3] : q[k];
        if (!(dot(n, vcross(vsub(p, from), vsub(to, from))) >= 0)) return 0;
    }
    o->Rare->HitPoint = p;
    o->Rare->HitFraction = t;
    o->Rare->HitNorm = n;
    return 1;
}

bool IntersectFace2(CVector a, CVector b, CFace* face) {
    if (!face || !face->vp[0] || !face->vp[1] || !face->vp[2]) return false;
    const CVector& n = face->Norm;
    const CVector& p0 = face->vp[0]->Stok;
    const CVector& p1 = face->vp[1]->Stok;
    const CVector& p2 = face->vp[2]->Stok;
    const float sA = dot(n, a) - dot(n, p0), sB = dot(n, b) - dot(n, p0);
    if (sA * sB >= 0) return false;
    const float t = sA / (sA - sB);
    if (!(t > 0)) return false;
    const CVector h = vadd(a, vscale(vsub(b, a), t));
    if (dot(vcross(vsub(h, p2), vsub(p0, p2)), n) < 0) return false;
    if (dot(vcross(vsub(h, p0), vsub(p1, p0)), n) < 0) return false;
    if (dot(vcross(vsub(h, p1), vsub(p2, p1)), n) < 0) return false;
    Intersection = h;
    return true;
}
