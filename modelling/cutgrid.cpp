/*
 * Clips a mesh against a plane and builds the 3 x 3 grid from that one operation. CutPlane goes
 * over the faces twice: the first pass classifies them and sizes the result, the second writes it.
 * The other two functions call it with a plane and its negation to get both sides. Each piece is a
 * new object, so the grid function releases its intermediate pieces and hands the finished cells
 * to the scene.
 */
#include "modelling/cutgrid.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>
#include <vector>

CObject3D* CutPlane(CObject3D* o, float a, float b, float c, float d)
{
    const int nv = o->nVertices > 0 ? o->nVertices : 0, nfIn = o->nFaces > 0 ? o->nFaces : 0;
    // Plane value of each vertex, positive on the side cut away. Exactly 0 counts as kept, so a
    // face lying in the plane appears on both sides of a split.
    std::vector<float> val((size_t)nv);
    for (int i = 0; i < nv; i++) {
        const CVector& p = o->Vertices[i].Stok;
        val[(size_t)i] = a * p.x + b * p.y + c * p.z + d;
    }
    std::vector<char> keep((size_t)nv, 0);
    std::vector<int> cls((size_t)nfIn, 3);
    int faces = 0, extra = 0;
    for (int j = 0; j < nfIn; j++) {
        const CFace& f = o->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        int k = 0;
        // k is the number of corners above the plane: 3 drops the face, 0 keeps it whole, 2 leaves
        // a triangle, 1 leaves a quad written as two faces.
        for (int q : v) k += val[(size_t)q] > 0;
        cls[(size_t)j] = k;
        if (k == 3) continue;
        if (k == 0) {
            for (int q : v) keep[(size_t)q] = 1;
            faces++;
        } else if (k == 2) {
            for (int q : v)
                if (val[(size_t)q] < 0) keep[(size_t)q] = 1;
            faces++;
            // Counted even when the third corner lies exactly on the plane and the face is skipped
            // later, so the totals are upper bounds.
            extra += 2;
        } else {
            for (int q : v)
                if (!(val[(size_t)q] > 0)) keep[(size_t)q] = 1;
            faces += 2;
            extra += 2;
        }
    }
    if (faces == 0) return nullptr;
    std::vector<int> num((size_t)nv, -1);
    int kept = 0;
    for (int i = 0; i < nv; i++)
        if (keep[(size_t)i]) num[(size_t)i] = kept++;
    CObject3D* r = new CObject3D;
    r->Init(kept + extra, 2 * faces);
    std::memset(static_cast<void*>(r->Vertices), 0, sizeof(CVertex) * (size_t)(kept + extra));
    std::memset(static_cast<void*>(r->Faces), 0, sizeof(CFace) * (size_t)(2 * faces));
    for (int i = 0; i < nv; i++)
        if (num[(size_t)i] >= 0) {
            r->Vertices[num[(size_t)i]].Stok = o->Vertices[i].Stok;
            r->Vertices[num[(size_t)i]].Map = o->Vertices[i].Map;
        }
    const CVector n = vmake(a, b, c);
    int l = kept, nf = 0;
    // Appends the point where edge L-X meets the plane, with the mapping interpolated by the same
    // t. Values of -1 at L and 3 at X give t = 1/4. Each face appends its own copies, so
    // neighbours do not share cut points.
    auto point = [&](int L, int X) {
        const CVertex &vl = o->Vertices[L], &vx = o->Vertices[X];
        const float t = -val[(size_t)L] / vdot(n, vsub(vx.Stok, vl.Stok));
        CVertex& p = r->Vertices[l++];
        p.Stok = vadd(vl.Stok, vscale(vsub(vx.Stok, vl.Stok), t));
        p.Map.Init(vl.Map.x + t * (vx.Map.x - vl.Map.x), vl.Map.y + t * (vx.Map.y - vl.Map.y));
    };
    auto face = [&](const CFace& src, int p, int q, int s) {
        CFace& f = r->Faces[nf++];
        f.Init(p, q, s);
        f.nT = src.nT;
    };
    for (int j = 0; j < nfIn; j++) {
        const CFace& f = o->Faces[j];
        const int k = cls[(size_t)j];
        const int v[3] = {f.v0, f.v1, f.v2};
        if (k == 3) continue;
        if (k == 0) {
            face(f, num[(size_t)v[0]], num[(size_t)v[1]], num[(size_t)v[2]]);
            continue;
        }
        // L is the corner alone on its side: the one above when k is 1, the one below when k is 2.
        // Taking A and B in cyclic order after it keeps the source face's winding.
        int li = -1;
        for (int q = 0; q < 3 && li < 0; q++)
            if (k == 1 ? val[(size_t)v[q]] > 0 : val[(size_t)v[q]] < 0) li = q;
        if (li < 0) continue;  // two corners above, the third exactly on the plane
        const int L = v[li], A = v[(li + 1) % 3], B = v[(li + 2) % 3];
        const int p1 = l, p2 = l + 1;
        point(L, A);
        point(L, B);
        if (k == 2) {
            face(f, num[(size_t)L], p1, p2);
        } else {
            // The quad A, B, p2, p1, split along A-p2.
            face(f, num[(size_t)B], p2, num[(size_t)A]);
            face(f, num[(size_t)A], p2, p1);
        }
    }
    if (nf == 0) {
        ReleaseObject(r);  // with the counts it was made with, so that all of it is freed
        return nullptr;
    }
    // The arrays were sized for the worst case; from here the counts cover just what was written.
    r->nVertices = l;
    r->nFaces = nf;
    r->SetFaces();
    r->Env = o->Env;
    r->Coo = o->Coo;
    r->Rot = o->Rot;
    std::memcpy(r->Name, o->Name, sizeof r->Name);
    return r;
}

void SplitObjectCUT(CObject3D* o, CVector p, CVector n, float s, CObject3D** out1, CObject3D** out2)
{
    const CVector m = vscale(n, s);
    const float pm = vdot(p, m);
    *out1 = CutPlane(o, m.x, m.y, m.z, -pm);
    *out2 = CutPlane(o, -m.x, -m.y, -m.z, pm);
}

void Cutting3x3VerticalPlanes(CObject3D* o, float bordx, float bordz, float dimx, float dimz, float dy)
{
    CVector mn, mx;
    StokBox(o, mn, mx);
    const float sx = mx.x - mn.x, sz = mx.z - mn.z, cx = (mn.x + mx.x) * 0.5f, cz = (mn.z + mx.z) * 0.5f;
    const float X = sx + bordx, Z = sz + bordz;
    // The cuts sit at thirds of the widened box: for x from 0 to 10 and bordx 2, X is 12, x0 is -1
    // and the planes fall at 3 and 7.
    const float x0 = cx - X * 0.5f, x1 = x0 + X * 0.33333334f, x2 = x0 + X * 0.6666667f;
    const float z0 = cz - Z * 0.5f, z1 = z0 + Z * 0.33333334f, z2 = z0 + Z * 0.6666667f;
    CObject3D* col[3] = {CutPlane(o, 1, 0, 0, -x1), nullptr, nullptr};
    if (CObject3D* R = CutPlane(o, -1, 0, 0, x1)) {
        col[1] = CutPlane(R, 1, 0, 0, -x2);
        col[2] = CutPlane(R, -1, 0, 0, x2);
        ReleaseObject(R);
    }
    CObject3D* cell[3][3] = {{nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}};
    for (int i = 0; i < 3; i++) {
        if (!col[i]) continue;
        cell[0][i] = CutPlane(col[i], 0, 0, 1, -z1);
        CObject3D* U = CutPlane(col[i], 0, 0, -1, z1);
        ReleaseObject(col[i]);
        if (U) {
            cell[1][i] = CutPlane(U, 0, 0, 1, -z2);
            cell[2][i] = CutPlane(U, 0, 0, -1, z2);
            ReleaseObject(U);
        }
    }
    // A flat footprint axis has no size to scale from: it keeps scale 1.
    CMatrix S, I;
    S.Id();
    S.Scaling(sx > 0 ? dimx / sx : 1.0f, 1.0f, sz > 0 ? dimz / sz : 1.0f);
    I.Id();
    bool full = false;
    for (int row = 0; row < 3; row++)
        for (int c = 0; c < 3; c++) {
            CObject3D* Q = cell[row][c];
            if (!Q) continue;
            // The loops go on once the array is full, so that the remaining cells are still
            // released.
            if (Scene.NbAddedObjects >= 8192) {
                full = true;
                ReleaseObject(Q);
                continue;
            }
            if (o->Status > 0) Q->InverseOrientation();
            Q->Apply(S, I);
            Q->CalculateNormals(-1);
            Scene.AddedObjects[Scene.NbAddedObjects] = Q;
            resetobjecttags(Q);
            Q->Status2 = 2;
            Q->Status = 2;
            Q->Coo.y -= dy;
            // Drops the rotation that CutPlane copied from the source object.
            Q->Rot.Init(0, 0, 0);
            Q->CalculateNormals(-1);
            Q->Group = Scene.SceneId;
            Q->Modified = 1;
            Scene.NbAddedObjects++;
        }
    if (full) POK_INFO("The scene holds 8192 added objects: the remaining cells were not added.");
}
