#include "editor/gizmos.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/hooks.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include <cmath>

CVertexBuffer* Cercle2 = nullptr;
int TAG_BUMP_TEXTURE = 0;

void PatchVB_cercle2(float r1, float r2, float red1, float green1, float blue1, float alpha1, float red2,
                     float green2, float blue2, float alpha2) {
    if (!Cercle2) return;  // GenereCercles (editor/hoveroutline.h) builds it
    CVertexBuffer* vb = Cercle2;
    vb->LockVertices();
    for (int i = 0; i < 32; i++) {
        const float a = (float)(2 * i) * 0.09817477f;
        const double c = std::cos((double)a), s = std::sin((double)a);
        vb->SetVertex(i, (float)(c * r1), (float)(s * r1), 0);
        vb->SetColor(i, red1, green1, blue1, alpha1);
        vb->SetVertex(i + 32, (float)(c * r2), (float)(s * r2), 0);
        vb->SetColor(i + 32, red2, green2, blue2, alpha2);
    }
    vb->UnlockVertices();
}

int AddNT(int n) {
    if (n < 0 || n >= SCENE_TEXTURES) return n;
    if (TAG_BUMP_TEXTURE == 1) Scene.BumpUpdate[n] = 1;
    else Scene.TextureUpdate[n] = 1;
    return n;
}

void DrawDecalage() {
    if (Decalage.Norme() <= 1.0f) return;
    CObject3D* o = CurrentObject();
    if (!o) return;
    const CVector B = vadd(o->Coo, Decalage);
    const int textures[3] = {1090, 1091, 1092};
    const CVector axes[3] = {vmake(0.2f, 0, 0), vmake(0, 0.2f, 0), vmake(0, 0, 0.2f)};
    for (int k = 0; k < 3; k++) DrawArrow2aa(B, vadd(B, axes[k]), 1.0f, textures[k]);
    for (int k = 0; k < 3; k++) DrawArrow2(B, vsub(B, axes[k]), 0.5f, textures[k]);
}

void DrawRotation() {
    CObject3D* o = CurrentObject();
    if (!o) return;
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot);
    const CVector AX = vmulDir(vmake(-1, 0, 0), M), AY = vmulDir(vmake(0, -1, 0), M),
                  AZ = vmulDir(vmake(0, 0, -1), M);
    CVector C = o->Coo;
    ZOR& z = Scene;
    const int n = z.CurrentWorldObject;
    CTree* tree = !TOGGLE_ADDED && n >= 0 && n < z.NbWorldObjects ? z.WorldTrees[n] : nullptr;
    if (tree && tree->Root && SELECTED_PIVOT >= 0) {
        CNode* node = nullptr;
        tree->GetNodeById(tree->Root, &node, SELECTED_PIVOT);
        if (node) {
            // The palette as it stands (relative to the object: the view drawing leaves it so).
            const CVector p = tree->Palette && node->Id < tree->NbNodes() ? vmulPoint(node->Pivot, tree->Palette[node->Id])
                                                                           : node->Pivot;
            C = vadd(vmulDir(p, M), o->Coo);
        }
    }
    DrawCircle3D(C, AX, 1, 0, 0, 1, 1);
    DrawCircle3D(C, AY, 0, 1, 0, 1, 1);
    DrawCircle3D(C, AZ, 0, 0, 1, 1, 1);
}
