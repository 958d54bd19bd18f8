#include "modelling/transforms.h"

#include "animation/skinning.h"
#include "core/framestate.h"
#include "mesh/object3d.h"

namespace {

void Mul(CVector& v, const CVector& s) {
    v.x *= s.x;
    v.y *= s.y;
    v.z *= s.z;
}

}  // namespace

void ApplyScalingTree(CObject3D* object, CTree* tree, CVector s) {
    if (!object) return;
    REC_NB_NODES = 0;
    if (!TabKeys[329] && tree && tree->Root && recursSkinNode(tree, tree->Root)) {
        for (int i = 0; i < REC_NB_NODES; i++) {
            CNode* n = REC_NODES[i];
            Mul(n->Pivot, s);
            Mul(n->Translation, s);
            for (CVector& t : n->KeyTranslation) Mul(t, s);
        }
    }
    for (int v = 0; v < object->nVertices; v++) Mul(object->Vertices[v].Stok, s);
    if (((s.x < 0) + (s.y < 0) + (s.z < 0)) % 2 == 1) object->InverseOrientation();
    object->CalculateNormals(-1);
    object->Modified = 1;
}
