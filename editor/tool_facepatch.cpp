#include "editor/tool_facepatch.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/editmodes.h"
#include "editor/facepicking.h"
#include "editor/globals.h"
#include "editor/layout.h"
#include "editor/messages.h"
#include "editor/picking.h"
#include "editor/projection.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "modelling/replicate.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// (a, b, c) with a w0 + b w1 + c w2 = p; zero when the three are dependent.
CVector solve3(const CVector& w0, const CVector& w1, const CVector& w2, const CVector& p)
{
    const float det = vdot(w0, vcross(w1, w2));
    if (!(std::fabs(det) > 0)) return vmake(0, 0, 0);
    return vmake(vdot(p, vcross(w1, w2)) / det, vdot(w0, vcross(p, w2)) / det, vdot(w0, vcross(w1, p)) / det);
}

}  // namespace

void AddPetOnFace()
{
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    CObject3D* o = CurrentObject();
    const bool click = Bouton[0] != 0 && POS_XDEPYDEP == 0;
    if (!Bouton[0]) POS_XDEPYDEP = 0;
    if (!o || GetFaceObjectMouse() != z.CurrentWorldObject || FACE < 0 || FACE >= o->nFaces) return;
    const CVector P = Pointer;
    const int F = FACE;
    // 3. The cursor spot.
    DrawCursorSpot(ProjectToWindow(R, P), 64);
    o->Calculate();
    if (!click || WhereIsItTheMouse() != 1) return;
    // 5.
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot);
    M.Translation(o->Coo);
    const CMatrix Minv = M.Inverse4x4();
    if (backup_undo) backup_undo(-666, 0);
    // 6, 7.
    const CFace face = o->Faces[F];
    const int idx[3] = {face.v0, face.v1, face.v2};
    CVector w[3];
    CVector2 uv[3];
    for (int k = 0; k < 3; k++) {
        w[k] = o->Vertices[idx[k]].Calc;
        uv[k] = o->Vertices[idx[k]].Map;
    }
    const short texture = face.nT;
    const CVector N = face.Norm;
    const float Rr = o->CalculateRadius();
    const float size = 0.125f * Rr;
    const float h = !TOGGLE_ADDED && o->Status != 0 ? -0.3f : 0.3f;
    const CVector abc = solve3(w[0], w[1], w[2], P);
    const float sum = abc.x + abc.y + abc.z;
    CVector2 uvP;
    uvP.x = sum != 0 ? (abc.x * uv[0].x + abc.y * uv[1].x + abc.z * uv[2].x) / sum : uv[0].x;
    uvP.y = sum != 0 ? (abc.x * uv[0].y + abc.y * uv[1].y + abc.z * uv[2].y) / sum : uv[0].y;
    // 8, 9.
    float d[3];
    for (float& x : d) x = (float)(100 + std::rand() % 17) * 0.00125f * Rr;
    CVector C[3];
    CVector2 uvC[3];
    bool atCorner[3];
    for (int k = 0; k < 3; k++) {
        const float L = vsub(w[k], P).Norme();
        const float t = L > 0 ? std::min(d[k], L) / L : 1.0f;
        atCorner[k] = t >= 1.0f;
        C[k] = vadd(P, vscale(vsub(w[k], P), t));
        uvC[k].x = uvP.x + (uv[k].x - uvP.x) * t;
        uvC[k].y = uvP.y + (uv[k].y - uvP.y) * t;
    }
    // 10.
    CVector Q = P;
    if (ADD_PET_ON_FACE == 1) Q = vsub(P, vscale(N, size * h));
    else if (ADD_PET_ON_FACE == 2) Q = vadd(P, vscale(N, size * h));
    // 11. The vertices: the old ones, marks cleared, then the apex and the corners. A corner that
    // reaches the face's own corner (on a real mesh, whose faces are smaller than the corner
    // distance of an eighth of its radius, all three do) is that corner: a vertex of its own
    // there made the strip faces beside it of no area (six on every click) and left the patch
    // joined to the mesh through them only.
    const int n = o->nVertices, m = o->nFaces;
    const int added = 1 + !atCorner[0] + !atCorner[1] + !atCorner[2];
    CVertex* V = new CVertex[(size_t)(n + added)];
    for (int i = 0; i < n; i++) {
        V[i] = o->Vertices[i];
        V[i].tag = V[i].tag2 = 0;
    }
    const CVector at[4] = {Q, C[0], C[1], C[2]};
    const CVector2 maps[4] = {uvP, uvC[0], uvC[1], uvC[2]};
    const int i0 = idx[0], i1 = idx[1], i2 = idx[2];
    int corner[4] = {n, -1, -1, -1};  // the apex, then each corner's vertex
    const int near[4] = {i0, i0, i1, i2};
    int from[4] = {i0, i0, i0, i0};   // per new vertex, the one whose skin weights it takes
    int next = n;
    for (int k = 0; k < 4; k++) {
        if (k > 0 && atCorner[k - 1]) {
            corner[k] = idx[k - 1];
            V[idx[k - 1]].tag2 = 1;
            continue;
        }
        corner[k] = next;
        from[next - n] = near[k];
        CVertex& v = V[next++];
        v = CVertex();
        v.Stok = vmulPoint(at[k], Minv);
        v.Map = maps[k];
        v.Diffuse.Init(1, 1, 1, 1);
        v.tag = 0;
        v.tag2 = 1;
        v.group = 0;
    }
    // 12. The faces: every old one but F, then the nine but those of no area (a corner repeated,
    // or three corners in a line: a click on an edge of the face).
    CFace* Fs = new CFace[(size_t)(m + 8)];
    int f = 0;
    for (int j = 0; j < m; j++)
        if (j != F) Fs[f++] = o->Faces[j];
    const int A = corner[0], B0 = corner[1], B1 = corner[2], B2 = corner[3];
    const int nine[9][3] = {{i0, i1, B0}, {B0, i1, B1}, {i1, i2, B1}, {B1, i2, B2}, {i2, i0, B2},
                            {B2, i0, B0}, {A, B0, B1},  {A, B1, B2}, {A, B2, B0}};
    for (const auto& t : nine) {
        if (t[0] == t[1] || t[1] == t[2] || t[2] == t[0]) continue;
        const CVector &a = V[t[0]].Stok, &b = V[t[1]].Stok, &c = V[t[2]].Stok;
        const CVector x = vsub(b, a), y = vsub(c, a), z = vsub(c, b);
        const CVector cr = vcross(x, y);
        const float e = vdot(x, x) + vdot(y, y) + vdot(z, z);
        if (!(vdot(cr, cr) > 1e-12f * e * e)) continue;
        CFace& g = Fs[f++];
        g = CFace();
        g.Init(t[0], t[1], t[2]);
        g.nT = texture;
        g.nT2 = 0;
        g.Flag = 0;
    }
    // 13.
    delete[] o->Vertices;
    delete[] o->Faces;
    o->Vertices = V;
    o->Faces = Fs;
    o->nVertices = n + added;
    o->nFaces = f;
    // The per-vertex tables follow: morph keys (the new vertices at their own place in every key)
    // and skin weights (taken from the face corners they stand by).
    std::vector<int> origin((size_t)(n + added));
    for (int i = 0; i < n + added; i++) origin[(size_t)i] = i < n ? i : -1;
    RemapKeys(o, origin.data());
    if (o->WeightRecords) {
        CVertexWeights* W = new CVertexWeights[(size_t)(n + added)];
        for (int i = 0; i < n; i++) W[i] = o->WeightRecords[i];
        for (int k = 0; k < added; k++) W[n + k] = o->WeightRecords[from[k]];
        delete[] o->WeightRecords;
        o->WeightRecords = W;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = o->Faces[j].tag2 = 0;
    o->Modified = 1;
    // 14. One patch; the panel's buttons follow the switch.
    ADD_PET_ON_FACE = 0;
    FLAG_NEWOBJECT = 999;
}
