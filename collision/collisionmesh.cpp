/*
 * Ties a mesh object to the face tree built from it and refreshes the world data that collision
 * tests read. One of the three Init calls builds the tree and takes the matrix from the object's
 * position and rotation; OwnerMatrix may then put another matrix in its place. Actualise brings
 * the vertices into the world, blending two keys where the object has any, then derives the extent
 * and radius from the stored positions and a box per face from the world ones. Much of this is
 * written into the object itself, so two collision meshes on one object would overwrite each
 * other's world data.
 */
#include "collision/collisionmesh.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cmath>

CCollisionMesh::CCollisionMesh()
{
    Mat.Id();
    Extent.Init(0, 0, 0);
    BoxMin.Init(0, 0, 0);
    BoxMax.Init(0, 0, 0);
    PrevCoo.Init(0, 0, 0);
    PrevRot.Init(0, 0, 0);
    CurCoo.Init(0, 0, 0);
    CurRot.Init(0, 0, 0);
}

static CMatrix placement(const CObject3D* obj)
{
    CMatrix M;
    M.Id();
    M.RotationDegre(obj->Rot.x, obj->Rot.y, obj->Rot.z);
    M.Translation(obj->Coo.x, obj->Coo.y, obj->Coo.z);
    return M;
}

void CCollisionMesh::initCommon(CObject3D* obj, float response, float friction)
{
    Built = 1;
    Response = response;
    Friction = friction;
    Object = obj;
}

// Init, Init2 and Init3 differ in the tree builder they call. They overwrite Mat but leave
// OwnerSet as it was, so an owner's matrix has to be given after the Init call, not before it.
void CCollisionMesh::Init(CObject3D* obj, float response, float friction, int depth)
{
    initCommon(obj, response, friction);
    Bsp.Build(depth, obj);
    obj->Calculate();
    Mat = placement(obj);
}

void CCollisionMesh::Init2(CObject3D* obj, float response, float friction, int depth)
{
    initCommon(obj, response, friction);
    Bsp.BuildWithFigures(depth, obj);
    obj->Calculate();
    Mat = placement(obj);
}

void CCollisionMesh::Init3(CObject3D* obj, float response, float friction, int depth)
{
    initCommon(obj, response, friction);
    Bsp.BuildWithFigures2(depth, obj);
    obj->Calculate();
    Mat = placement(obj);
}

void CCollisionMesh::OwnerMatrix(CMatrix m)
{
    Mat = m;
    OwnerSet = 1;
}

// Row 3 holds the translation; with it cleared the matrix can turn normals without shifting them.
// The parameter is a copy, so Mat keeps its translation.
static CMatrix withoutTranslation(CMatrix m)
{
    m.m[3][0] = 0.0f;
    m.m[3][1] = 0.0f;
    m.m[3][2] = 0.0f;
    return m;
}

void CCollisionMesh::Actualise(int)
{
    CObject3D* o = Object;
    if (!o) return;
    if (o->nKeys < 1) {
        if (OwnerSet == 0) {
            o->Calculate();
            Mat = placement(o);
        } else {
            CMatrix R = withoutTranslation(Mat);
            o->Calculate(&Mat, &R);
        }
    } else {
        CMatrix R;
        if (OwnerSet == 0) {
            R.Id();
            R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
            // R is copied before the position goes in, so points get rotation and position while
            // normals get the rotation alone.
            Mat = R;
            Mat.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
        } else {
            R = withoutTranslation(Mat);
        }
        // Keys outside the object's key table blend nothing: the positions stay as stored.
        bool keysOk = o->Rare->KeyA >= 0 && o->Rare->KeyA < o->nKeys && o->Rare->KeyB >= 0 && o->Rare->KeyB < o->nKeys &&
                      o->Keys[o->Rare->KeyA] && o->Keys[o->Rare->KeyB];
        const float t = o->Rare->KeyT;
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = o->Vertices[i];
            CVector p = v.Stok, n = v.Norm;
            if (keysOk) {
                // A key stores six floats per vertex, position then normal. With 2 in A, 6 in B
                // and t = 0.25 the blend is 2 + 4 * 0.25 = 3; t is not clamped here, so a value
                // outside 0 to 1 extrapolates.
                const float* A = o->Keys[o->Rare->KeyA] + 6 * i;
                const float* B = o->Keys[o->Rare->KeyB] + 6 * i;
                p = vmake(A[0] + (B[0] - A[0]) * t, A[1] + (B[1] - A[1]) * t, A[2] + (B[2] - A[2]) * t);
                n = vmake(A[3] + (B[3] - A[3]) * t, A[4] + (B[4] - A[4]) * t, A[5] + (B[5] - A[5]) * t);
            }
            v.Calc = vmulPoint(p, Mat);
            v.NormCalc = vmulDir(n, R);
        }
        for (int j = 0; j < o->nFaces; j++) {
            CFace& f = o->Faces[j];
            CVector s = vadd(vadd(o->Vertices[f.v0].NormCalc, o->Vertices[f.v1].NormCalc), o->Vertices[f.v2].NormCalc);
            f.NormCalc = s.Normalise();
        }
    }

    Extent.Init(-1e7f, -1e7f, -1e7f);
    for (int i = 0; i < o->nVertices; i++) {
        // The extent comes from the stored positions, so neither keys nor placement change it.
        const CVector& p = o->Vertices[i].Stok;
        if (std::fabs(p.x) > Extent.x) Extent.x = std::fabs(p.x);
        if (std::fabs(p.y) > Extent.y) Extent.y = std::fabs(p.y);
        if (std::fabs(p.z) > Extent.z) Extent.z = std::fabs(p.z);
    }
    // Taken before the floor below: largest coordinates of 3, 4 and 0 give a radius of 5, and
    // Extent.z is raised to SMALLF2 afterwards.
    float s = Extent.x * Extent.x + Extent.y * Extent.y + Extent.z * Extent.z;
    Radius = s == 0.0f ? 0.0f : std::sqrt(s);
    if (Extent.x < SMALLF2) Extent.x = SMALLF2;
    if (Extent.y < SMALLF2) Extent.y = SMALLF2;
    if (Extent.z < SMALLF2) Extent.z = SMALLF2;
    Actual = 1;

    // The corner vectors hold the box of every face's world box (as built they kept only the
    // last face's, which nothing reads).
    BoxMin.Init(1e7f, 1e7f, 1e7f);
    BoxMax.Init(-1e7f, -1e7f, -1e7f);
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        const CVector& a = o->Vertices[f.v0].Calc;
        const CVector& b = o->Vertices[f.v1].Calc;
        const CVector& c = o->Vertices[f.v2].Calc;
        CVector C = vscale(vadd(vadd(a, b), c), 0.33333334f);
        CVector mn = vmake(std::fmin(a.x, std::fmin(b.x, c.x)), std::fmin(a.y, std::fmin(b.y, c.y)), std::fmin(a.z, std::fmin(b.z, c.z)));
        CVector mx = vmake(std::fmax(a.x, std::fmax(b.x, c.x)), std::fmax(a.y, std::fmax(b.y, c.y)), std::fmax(a.z, std::fmax(b.z, c.z)));
        // The half size is the longer way from the centroid to either side, so the box is centred
        // there and may exceed the face. Corners at x = 0, 0 and 3 give C.x = 1, h.x = 2 and a box
        // from -1 to 3.
        CVector h = vmake(std::fmax(C.x - mn.x, mx.x - C.x), std::fmax(C.y - mn.y, mx.y - C.y), std::fmax(C.z - mn.z, mx.z - C.z));
        // Six floats fill the three corner mappings, so whatever mapping the faces held there is
        // lost.
        f.mp0.x = C.x;
        f.mp0.y = C.y;
        f.mp1.x = C.z;
        f.mp1.y = h.x;
        f.mp2.x = h.y;
        f.mp2.y = h.z;
        BoxMin.Init(std::fmin(BoxMin.x, C.x - h.x), std::fmin(BoxMin.y, C.y - h.y), std::fmin(BoxMin.z, C.z - h.z));
        BoxMax.Init(std::fmax(BoxMax.x, C.x + h.x), std::fmax(BoxMax.y, C.y + h.y), std::fmax(BoxMax.z, C.z + h.z));
    }
}
