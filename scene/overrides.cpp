// Material overrides, calculation radii, tree centres and the memory estimates of the objects.
//
// Material groups are the index groups of a grouped vertex buffer: the group's texture number is
// its material and its selector the cached override index, which the device compares with its
// group selector (C3DAPIBASE::SetFlag) to draw only the groups of one override at a time.
#include "scene/zor.h"

#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"

namespace {

// The buffer whose groups a material walk tags: the one the device will draw. While the device
// draws twins (its LOD switch, which the shadow-map passes turn on) and the scene's same-shader
// byte is set, that is the buffer's twin when it has one.
CVertexBuffer* MaterialBuffer(const ZOR& z, CVertexBuffer* vb) {
    if (vb && z.SameShaderForLOD && z.RenderDevice && z.RenderDevice->LOD && vb->LowDetail)
        return vb->LowDetail;
    return vb;
}

// Bytes of a mesh: V x 108 + F x 128 + K x V x 24, in doubles (the products pass 2^31 for large
// meshes with many keys).
double MeshBytes(const CObject3D* o) {
    double v = o->nVertices, f = o->nFaces, k = o->nKeys;
    return v * 108.0 + f * 128.0 + k * v * 24.0;
}

}  // namespace

CObject3D* ZOR::GetMaterialObject(CObject3D* obj, int material) {
    if (material >= 0 && material < SCENE_MATERIALS && MaterialContexts[material])
        return MaterialContexts[material];
    return obj;
}

int ZOR::GetMaterialRelatives(CVertexBuffer* vb, int* out) {
    out[0] = -1;
    int k = 1;
    CVertexBuffer* b = MaterialBuffer(*this, vb);
    if (!b || !b->Grouped) return 1;
    for (CElement<CIndicesSE>* g = b->Groups.first; g; g = g->next) {
        int material = g->data.Texture;
        if (material >= 0 && material < SCENE_MATERIALS && MaterialContexts[material]) {
            out[k] = material;
            g->data.Selector = k;
            k++;
        } else {
            g->data.Selector = -1;
        }
    }
    return k;
}

void ZOR::Resetnfo(CVertexBuffer* vb) {
    CVertexBuffer* b = MaterialBuffer(*this, vb);
    if (!b || !b->Grouped) return;
    for (CElement<CIndicesSE>* g = b->Groups.first; g; g = g->next) g->data.Selector = -1;
}

// A radius not computed yet (negative) is computed and kept, so no -1 reaches the calculations.
static float KnownRadius(CObject3D* o) {
    if (o->Radius < 0.0f) o->Radius = o->CalculateRadius();
    return o->Radius;
}

void ZOR::SetRadiusCalc() {
    for (int i = 0; i < NbWorldObjects; i++)
        if (CObject3D* o = WorldObjects[i]) o->Rare->RadiusCalc = KnownRadius(o);
    for (int i = 0; i < NbAddedObjects; i++) {
        CObject3D* o = AddedObjects[i];
        if (!o) continue;
        int g = o->Rare->ImpostorGroup;
        // A group number naming no added object of the scene leaves the object its own radius.
        CObject3D* base = g >= 0 && g < NbAddedObjects && AddedObjects[g] ? AddedObjects[g] : o;
        o->Rare->RadiusCalc = KnownRadius(base);
    }
}

void ZOR::TreesCenters() {
    for (int i = 0; i < NbWorldObjects; i++)
        if (WorldTrees[i]) WorldTrees[i]->Centers();
}

void ZOR::GetObjectsUsage(double& a, double& b, double& c, double& d, double& e, double& f) {
    for (int i = 0; i < NbWorldObjects; i++) {
        const CObject3D* o = WorldObjects[i];
        if (!o) continue;
        double v = o->nVertices, fc = o->nFaces, k = o->nKeys;
        a += MeshBytes(o);
        if (WorldSmoothing[i]) c += v * 32.0 + fc * 12.0 + k * v * 24.0;
        else c += v * 44.0 + fc * 12.0;
    }
    for (int i = 0; i < NbAddedObjects; i++) {
        const CObject3D* o = AddedObjects[i];
        if (!o) continue;
        double v = o->nVertices, fc = o->nFaces, k = o->nKeys;
        b += MeshBytes(o);
        d += v * 32.0 + fc * 12.0 + k * v * 24.0;
        if (o->Child2) {
            f += MeshBytes(o);
            e += MeshBytes(o->Child2);
        }
    }
}
