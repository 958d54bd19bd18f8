#include "editor/posing.h"

#include "animation/bones/tree.h"
#include "mesh/normals.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"
#include "scriptlib/deformables.h"

void AltDOFrame(int n) {
    ZOR& z = Scene;
    if (n < 0 || n >= z.NbWorldObjects) return;
    CObject3D* O = z.WorldObjects[n];
    CTree* T = z.WorldTrees[n];
    if (!O || !T || !T->Root || !T->Palette) return;
    int E = 0;
    T->GetNbEntries(T->Root, &E);
    CMatrix W;
    W.Id();
    W.RotationDegre(O->Rot.x, O->Rot.y, O->Rot.z);
    W.Translation(O->Coo.x, O->Coo.y, O->Coo.z);
    // The palette then takes local coordinates straight to the world; a deformable's palette,
    // mapped from its bodies this frame, does so already.
    if (!TreeFollowsBodies(n)) T->CalcMatrix(W, T->Root);
    for (int i = 0; i < O->nVertices; i++) {
        CVertex& v = O->Vertices[i];
        int a = v.Index[0], b = v.Index[1];
        if (a >= E) a = 0;
        if (b >= E) b = 0;
        const float w = v.Weights[0];
        const CMatrix& A = T->Palette[a];
        const CMatrix& B = T->Palette[b];
        const CVector pA = vmulPoint(v.Stok, A), pB = vmulPoint(v.Stok, B);
        v.Calc = vadd(pB, vscale(vsub(pA, pB), w));
        const CVector nA = vmulDir(v.Norm, A), nB = vmulDir(v.Norm, B);
        CVector normal = vadd(nB, vscale(vsub(nA, nB), w));
        // Two bones turning the normal to opposite sides blend to (next to) nothing, whose
        // direction is noise: bone A's stands in.
        if (normal.Norme2() < 1e-10f) normal = nA;
        if (normal.Norme2() > 0.0f) normal.Normalise();
        v.NormCalc = normal;
    }
    for (int f = 0; f < O->nFaces; f++) FaceNormalePrecalcBase2(&O->Faces[f], O);
}
