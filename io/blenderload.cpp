// The Blender import: what the reader collected becomes textures, materials and welded meshes of
// the intermediate model, placed down the object hierarchy, the weighted mesh with its skeleton.
#include "animation/bones/tree.h"
#include "io/add2basic3d.h"
#include "io/basic3d.h"
#include "io/blender.h"
#include "io/readers.h"
#include "io/skeletonxml.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/welding.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// World placements of the records below `parent`, each local matrix applied before its parent's.
void recursBlend(int parent, const std::vector<CMatrix>& locals, int depth) {
    // Depth counts parent steps from a record without a parent. A chain of distinct records has
    // fewer steps than there are records, so this limit cannot cut a real hierarchy.
    if (depth > (int)blend.objects.size()) return;
    for (size_t i = 0; i < blend.objects.size(); i++) {
        if (blend.objects[i].parentIndex != parent || (int)i == parent) continue;
        // The parent's worldMatrix must be final here, which is why a record is placed before the
        // call descends to its children.
        blend.objects[i].worldMatrix = locals[i] * blend.objects[(size_t)parent].worldMatrix;
        recursBlend((int)i, locals, depth + 1);
    }
}

// Welds twice as the other importers do; the unwelded object is released.
CObject3D* Weld(CObject3D* o) {
    for (int pass = 0; pass < 2; pass++) {
        // A successful pass replaces the object and deletes the previous one, so callers must go
        // on with the returned pointer. When a pass gives null, the last good object is returned.
        CObject3D* w = ConvertLinear(o);
        if (!w) return o;
        DeleteSceneMesh(o);
        o = w;
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = o->Faces[f].tag2 = 0;
    }
    return o;
}

CTree* Skeleton(const BLENDArmature& a) {
    CTree* tree = new CTree;
    tree->MakeEmpty();
    tree->ResetFlags();
    const int n = a.boneCount();
    std::vector<CNode*> nodes;
    // nodes[k] stands for bones[k], so parentIndex and rootIndex can index either list.
    for (int k = 0; k < n; k++) nodes.push_back(new CNode(nullptr, k));
    for (int k = 0; k < n; k++) {
        const int p = a.bones[(size_t)k].parentIndex;
        if (p < 0 || p >= n || p == k) continue;
        bool loop = false;
        // Climbs from the intended parent to its top; meeting bone k on the way means the link
        // would close a ring. If bones 0 and 1 name each other as parent, 0 goes under 1 first,
        // then 1 finds itself above 0 and stays unlinked.
        for (CNode* up = nodes[(size_t)p]; up; up = up->Father) loop = loop || up == nodes[(size_t)k];
        if (!loop && nodes[(size_t)p]->Add(nodes[(size_t)k])) nodes[(size_t)k]->Father = nodes[(size_t)p];
    }
    tree->Root = a.rootIndex >= 0 && a.rootIndex < n ? nodes[(size_t)a.rootIndex] : nullptr;
    CMatrix P;
    P.Id();
    P.RotationDegre(-90, 0, 0);
    for (int k = 0; k < n; k++) {
        const CVector p = vmulPoint(a.bones[(size_t)k].pivotPosition, P);
        nodes[(size_t)k]->SetPivot(p.x, p.y, p.z);
    }
    // With no bones the arrays still get one element, set to identity below.
    tree->Palette = new CMatrix[(size_t)(n > 0 ? n : 1)];
    tree->Reference = new CMatrix[(size_t)(n > 0 ? n : 1)];
    for (int k = 0; k < (n > 0 ? n : 1); k++) tree->Palette[k].Id(), tree->Reference[k].Id();
    ReleaseUnreached(tree, nodes);  // bones outside the root's subtree
    if (!tree->Root) {
        delete[] tree->Palette;
        delete[] tree->Reference;
        delete tree;
        return nullptr;
    }
    return tree;
}

}  // namespace

void BLENDER_Load(const char* path, BASIC3D* model) {
    // A failed read leaves the model untouched.
    if (!blend.Read(path)) {
        blend.Free();
        return;
    }
    // Faces name image slots as material numbers: one texture and material per material slot,
    // and per image slot past them, so that every face's number has its pair.
    const size_t pairs = std::max(blend.materialAddresses.size(), blend.imageNames.size());
    for (size_t j = 0; j < pairs; j++) {
        // Numbers past the material slots map to the image slot of the same number. With two
        // materials using images 2 and 0, and three images, pairs is 3 and the numbers 0, 1, 2
        // show images 2, 0, 2.
        const int slot = j < blend.materialImages.size() ? blend.materialImages[j] : (int)j;
        BASIC3D_TEXTURE t;
        t.id = (int)j;
        // A slot outside the image list gets an empty name, but its pair is still added so that
        // later ids keep their positions.
        t.name = BASIC3D_CopyText(slot >= 0 && slot < (int)blend.imageNames.size() ? blend.imageNames[(size_t)slot].c_str() : "");
        if (t.name[0] == '/') t.used = 999;  // a packed image's copy, a whole path
        model->textures.Add(t);
        BASIC3D_MATERIAL m;
        m.id = (int)j;
        m.textureIndex = (int)j;
        model->materials.Add(m);
    }
    std::vector<CMatrix> locals(blend.objects.size());
    for (size_t i = 0; i < blend.objects.size(); i++) {
        BLENDOBJECT& o = blend.objects[i];
        CMatrix& l = locals[i];
        if (o.parentIndex >= 0) l = o.parentInverse;
        else l.Id();
        l.RotationDegre(-o.rotationDegrees.x, -o.rotationDegrees.y, -o.rotationDegrees.z);
        l.Scaling(o.sizes);
        l.Translation(o.location);
        // Records whose parent chain never reaches a parentless record are not visited below and
        // keep this identity placement.
        o.worldMatrix.Id();
    }
    for (size_t i = 0; i < blend.objects.size(); i++)
        if (blend.objects[i].parentIndex < 0) {
            blend.objects[i].worldMatrix = locals[i];
            recursBlend((int)i, locals, 0);
        }
    // k advances only for records that are added, while i follows the file's records. If record 0
    // is skipped, record 1 is added at 0, yet its name still carries 1 when it is unweighted.
    int k = 0;
    for (size_t i = 0; i < blend.objects.size(); i++) {
        const BLENDOBJECT& r = blend.objects[i];
        const bool skinned = r.armature && blend.armature;
        if (skinned && blend.armature->boneCount() > BLEND_TREE_BONES) continue;
        const int nv = (int)r.cornerPositions.size(), nf = (int)r.triangles.size();
        CObject3D* o = new CObject3D;
        o->Init(nv, nf);
        std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)nv);
        std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)nf);
        // M is a copy, so the quarter turn stays out of the record's own worldMatrix.
        CMatrix M = r.worldMatrix;
        M.RotationDegre(90, 0, 0);
        for (int c = 0; c < nv; c++) {
            CVertex& v = o->Vertices[c];
            v.Stok = vmulPoint(r.cornerPositions[(size_t)c], M);
            v.Map = r.cornerMapping[(size_t)c];
            const BLENDSKIN& s = r.cornerSkins[(size_t)c];
            // Only the two heaviest influences travel.
            v.Bones[0] = (unsigned short)s.bones[0];
            v.Bones[1] = (unsigned short)s.bones[1];
            v.Weights[0] = s.weights[0];
            v.Weights[1] = s.weights[1];
        }
        for (int t = 0; t < nf; t++) {
            const auto& tri = r.triangles[(size_t)t];
            // Weighted meshes keep the corner order; the others swap the last two corners, which
            // reverses the winding. This has to precede the normals, which depend on that order.
            if (r.armature) o->Faces[t].Init(tri[0], tri[1], tri[2]);
            else o->Faces[t].Init(tri[0], tri[2], tri[1]);
            o->Faces[t].nT = (short)tri[3];
        }
        o->SetFaces();
        o->CalculateNormals(-1);
        for (int t = 0; t < nf; t++) o->Faces[t].tag = o->Faces[t].tag2 = 0;
        // Large objects stay unwelded: every corner its own vertex.
        if (nf <= 16383) o = Weld(o);
        char name[96];
        // vertexCount and nf come from the record, so the name shows the counts before welding.
        if (r.armature) std::snprintf(name, sizeof name, "TREE (%d/%d)", r.vertexCount, nf);
        else std::snprintf(name, sizeof name, "OBJ%d (%d/%d)", (int)i, r.vertexCount, nf);
        CMatrix id;
        id.Id();
        // The corners already carry their world placement, so the mesh is added with an identity
        // matrix; passing worldMatrix would apply it twice.
        BASIC3D_Mesh* mesh = ADD2BASIC3D(model, k, name, o, id);
        if (skinned && mesh) mesh->tree = Skeleton(*blend.armature);
        DeleteSceneMesh(o);
        k++;
    }
    // Freed only after the loop, because r and the armature given to Skeleton belong to blend.
    blend.Free();
}
