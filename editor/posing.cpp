#include "editor/posing.h"

#include "animation/bones/skinnedpoint.h"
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
        const int a = v.Index[0] < E ? v.Index[0] : 0;
        v.Calc = SkinnedPoint(v, v.Stok, T->Palette, E, false);
        const CVector nA = vmulDir(v.Norm, T->Palette[a]);
        CVector normal = SkinnedPoint(v, v.Norm, T->Palette, E, true);
        // Two bones turning the normal to opposite sides blend to (next to) nothing, whose
        // direction is noise: bone A's stands in.
        if (normal.Norme2() < 1e-10f) normal = nA;
        if (normal.Norme2() > 0.0f) normal.Normalise();
        v.NormCalc = normal;
    }
    for (int f = 0; f < O->nFaces; f++) FaceNormalePrecalcBase2(&O->Faces[f], O);
}
