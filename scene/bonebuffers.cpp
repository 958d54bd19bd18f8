// Skinned buffers of world objects that have a bone tree: per-vertex weights and bone indices,
// the palette applied by the effect, and the shadow-volume edge buffer with skinning data.
#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/vertexbuffers.h"
#include "scene/zor.h"

#include <cstdio>

namespace {

// The flag bit of an object whose normals follow its smoothing groups.
constexpr int SMOOTHING_GROUPS_FLAG = 16;

void BonesBuffers(ZOR* z, int n, CObject3D* src) {
    CObject3D* o = z->WorldObjects[n];
    CTree* tree = z->WorldTrees[n];
    int entries = 0;
    if (tree && tree->Root) tree->GetNbEntries(tree->Root, &entries);
    if (o->Status2 & SMOOTHING_GROUPS_FLAG) {
        for (int i = 0; i < src->nFaces; i++) src->Faces[i].tag = src->Faces[i].nT;
        src->CalculateNormalsSmoothingGroups2();
        for (int i = 0; i < src->nFaces; i++) src->Faces[i].tag = 0;
    }
    // The faces keep their own second texture numbers (the mesh carries no object-wide one).
    for (int i = 0; i < src->nFaces; i++) src->Faces[i].tag = 0;
    if (!z->RenderDevice) {
        fprintf(stderr, "scene: world object %d: no render device for its skinned buffer\n", n);
        return;
    }
    if (z->WorldEdgesVB[n] == z->WorldBonesVB[n]) z->WorldEdgesVB[n] = nullptr;
    ReleaseSceneBuffer(z->WorldBonesVB[n]);
    CVertexBuffer* vb = z->RenderDevice->CreateMultiGroupFrom(src, VB_BONES);
    z->WorldBonesVB[n] = vb;
    if (vb) {
        if (CVertexBuffer* bones = z->EffectSlots[effect_BUMP2_BASIC]) vb->CloneVertexProgram(bones);
        vb->resetAssignation();
        vb->setTextureAssociation("Tex", 1);
        vb->setTextureAssociation("Bump", 5);
        vb->setTextureAssociation("Env", 2);
        if (entries > BONE_PALETTE_LIMIT) {
            // The effects hold 192 palette entries: past them the whole mesh follows matrix 0.
            // Every vertex of the buffer, which may hold more than the mesh (split corners).
            vb->LockVertices();
            for (int v = 0; v < vb->nVertices; v++)
                for (int k = 0; k < 4; k++) {
                    vb->SetWeights(v, k, k == 0 ? 1.0f : 0.0f);
                    vb->SetMatrixIndex(v, k, 0);
                }
            vb->UnlockVertices();
        }
    }
    if (z->shadowMethod != 0) return;
    ReleaseSceneBuffer(z->WorldEdgesVB[n]);
    z->WorldEdgesVB[n] = z->NewEdgeBuffer(src, VB_EDGES_BONES, false, z->EffectSlots[effect_SHADOWOBJTREE]);
}

}  // namespace

void ZOR::CalculateBonesDrawingVertexBuffer(int n) {
    if (n < 0 || n >= NbWorldObjects || !WorldObjects[n] || WorldObjects[n]->nFaces <= 0) return;
    BonesBuffers(this, n, WorldObjects[n]);
}

void ZOR::CalculateBonesDrawingVertexBuffer(int n, CObject3D* copy) {
    if (n < 0 || n >= NbWorldObjects || !WorldObjects[n] || !copy) return;
    if (copy->nVertices != WorldObjects[n]->nVertices) {
        fprintf(stderr, "scene: world object %d: a skinned copy of %d vertices for an object of %d\n", n,
                copy->nVertices, WorldObjects[n]->nVertices);
        return;
    }
    BonesBuffers(this, n, copy);
}
