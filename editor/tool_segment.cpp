/*
 * A two-click placement runs across frames, with TAG_ADDSEGMENT and AddSegmentA carrying the first
 * click over to the later ones. Each frame looks up the object under the mouse, then either waits
 * for the first point or measures the source mesh and draws it between that point and the pointer.
 * The preview puts stretch and turn into one matrix, while the second click bakes the stretch into
 * a duplicate's vertices and stores the turn as angles. Both use the same maxY, sy, O and D, so a
 * change to one has to be made to the other.
 */
#include "editor/tool_segment.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/editmodes.h"
#include "editor/facepicking.h"
#include "editor/globals.h"
#include "editor/layout.h"
#include "editor/messages.h"
#include "editor/projection.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/autopatch.h"
#include "modelling/replicate.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include <algorithm>

int TAG_ADDSEGMENT = 0;
CVector AddSegmentA;

namespace {

constexpr int KEY_LSHIFT = 329;

// Any index outside the filled part of the array gives null, which lets callers pass an unlinked
// reference's index unchecked.
CObject3D* addedAt(int i)
{
    ZOR& z = Scene;
    if (i < 0 || i >= z.NbAddedObjects || i >= SCENE_OBJECTS || !z.AddedObjects) return nullptr;
    return z.AddedObjects[i];
}

CObject3D* hitObject(int n)
{
    ZOR& z = Scene;
    if (TOGGLE_ADDED) return addedAt(n);
    if (n < 0 || n >= z.NbWorldObjects || !z.WorldObjects) return nullptr;
    return z.WorldObjects[n];
}

// The stretch about the level maxY along the local y axis.
CMatrix stretch(float maxY, float sy)
{
    // The level maxY stays fixed while the rest moves: with maxY 2 and sy 3, y = -2 goes to -4,
    // -12, then -10, and y = 2 stays 2.
    CMatrix M;
    M.Id();
    M.Translation(0, -maxY, 0);
    M.Scaling(1, sy, 1);
    M.Translation(0, maxY, 0);
    return M;
}

}  // namespace

void AddSegment()
{
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    // 1, 2.
    if (!TOGGLE_POZADDED) {
        ADD_REP_SEGMENT = 0;
        return;
    }
    // A held button counts only while POS_XDEPYDEP is zero; releasing the button zeroes it again.
    const bool click = Bouton[0] != 0 && POS_XDEPYDEP == 0;
    if (!Bouton[0]) POS_XDEPYDEP = 0;
    // 3.
    const int hit = GetFaceObjectMouseAddedOrWorld();
    CObject3D* H = hitObject(hit);
    if (hit < 0 || !H) return;
    const CVector P = Pointer;
    const float sign = !TOGGLE_ADDED && H->Status != 0 ? -1.0f : 1.0f;
    // 4. The cursor spot.
    DrawCursorSpot(ProjectToWindow(R, P), 64);
    // 5. Point A.
    if (TAG_ADDSEGMENT != 1) {
        if (click && WhereIsItTheMouse() == 1) {
            TAG_ADDSEGMENT = 1;
            AddSegmentA = P;
            // The press is used up here, otherwise the next frame would take it for the second
            // click.
            Bouton[0] = 0;
        }
    } else if (ReplicateAdded) {
        // 6. The source, shaded and measured; its preview buffer.
        CObject3D* S = addedAt(ReplicateAdded->ImpostorIndex);
        if (!S) S = ReplicateAdded;
        float minY = 100000.0f, maxY = -100000.0f;
        for (int i = 0; i < S->nVertices; i++) {
            CVertex& v = S->Vertices[i];
            const float d = vdot(v.Norm, z.DaylightPosition);
            // Brightness runs from 0.3 to 1: d = -0.8 gives 0.8, and d = 0.5 gives 0.3.
            const float c = d > -0.3f ? 0.3f : std::min(-d, 1.0f);
            v.Diffuse.Init(0.5f * c, c, c, 0.5f);
            minY = std::min(minY, v.Stok.y);
            maxY = std::max(maxY, v.Stok.y);
        }
        if (vb_poseadded) {
            vb_poseadded->Release();
            delete vb_poseadded;
        }
        vb_poseadded = R.CreateMultiGroupFrom(S, 0xa00087);
        // The other previews' cache no longer describes the buffer.
        NFACESREP = NTREP = -1;
        // 7. The placement.
        const CVector A = AddSegmentA;
        CVector D = vsub(A, P);
        const float L = D.Norme();
        // The height test keeps a flat or empty source from dividing by zero. With L = 6 and a
        // height of 2, sy is 3.
        const float sy = TabKeys[KEY_LSHIFT] && maxY > minY ? L / (maxY - minY) : 1.0f;
        D.Normalise();
        const CVector O = vadd(A, vscale(D, sign * maxY));
        CMatrix M = stretch(maxY, sy);
        M.Orientation_y(O, D);
        // 8. The preview.
        R.SetParams(21, 264);
        R.SetParams(21, 32);
        R.SetParams(4, 5);
        R.SetParams(1, 1);
        R.SetParams(11, 8);
        R.LoadWorldMatrix(M);
        if (vb_poseadded) {
            R.SetVertexBuffer(vb_poseadded);
            R.DrawVertexBuffer();
        }
        R.SetParams(11, 0);
        R.SetParams(21, 265);
        R.SetParams(1, 0);
        R.SetParams(4, 5);
        R.LoadWorldMatrixId();
        // 9. The second click: the piece.
        if (click && WhereIsItTheMouse() == 1) {
            TAG_ADDSEGMENT = 0;
            Bouton[0] = 0;
            CObject3D* C = S->Duplicate2();
            const CMatrix T = stretch(maxY, sy);
            // Coo and Rot hold no scale, so the stretch must go into the vertices; the normals are
            // recomputed afterwards because it tilts them.
            for (int i = 0; i < C->nVertices; i++) C->Vertices[i].Stok = vmulPoint(C->Vertices[i].Stok, T);
            C->CalculateNormals(-1);
            // The angles come from a matrix without the stretch, since scaling would distort them.
            CMatrix turn;
            turn.Id();
            turn.Orientation_y(O, D);
            turn.EulersDegrees(&C->Rot.x, &C->Rot.y, &C->Rot.z);
            C->Coo = O;
            StoreSingleCopy(C, true);
            ReleaseObject(C);
            FLAG_NEWOBJECT = 999;
        }
    }
    // 10.
    if (Bouton[1]) TAG_ADDSEGMENT = 0;
}
