// Stencil shadow volumes of objects: the edge buffers of the scene and its secondary scenes (who
// gets one, with which format and effect, who shares whose), one object's volume drawn for one
// light (the volume effect's parameters, the extrusion length and the plane that keeps a volume in
// front of the near clip plane), and the switch of shadow method that builds or drops them.
#include "animation/bones/tree.h"
#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"
#include "scene/vertexbuffers.h"
#include "scene/zor.h"

#include <cmath>

namespace {

// Keeps one edge buffer slot per world object and per added object, fills or empties those slots
// scene by scene, and draws from them with the matrices the device holds at that moment. Building
// reads the shadow switch and the effect slots from the scene passed as fx, so a main scene can
// supply its secondary scenes. Drawing works out the light and near plane parameters, gives them
// to an effect or to the buffer itself, and then submits the buffer. Shadow method 0 is the one
// that owns edge buffers: the switch frees them on leaving it and builds them on entering it,
// after the effects have been rebuilt.
constexpr int FLAG_NO_SHADOW_VOLUME = 8;

// True when the object's ImpostorIndex names another valid slot. With 5 added objects and n = 2,
// index 0 makes a copy, while -1, 2 and 7 do not. Slot n must hold an object, so callers test the
// pointer first.
bool IsCopy(ZOR* s, int n) {
    const int r = s->AddedObjects[n]->ImpostorIndex;
    return r >= 0 && r < s->NbAddedObjects && r != n;
}

// The extrusion grows with the object, so that a large one is still cleared: radius 10 with a
// ShadowVolumeLength of 100 gives 114.
float AddedLength(ZOR* z, CObject3D* o) { return o->Radius * 1.4f + z->ShadowVolumeLength; }

}  // namespace

// Tests point c against the cone that starts at a, runs along d and has radius r at the end of d.
// For an axis of length 10 and r = 2, a point on the axis at depth 9 gives (9 + 2) / 10 = 1.1 and
// true, and at depth 7 gives 0.9 and false. Outside the cone's width the depth alone must exceed
// the axis length.
bool Conic(CVector& a, CVector& d, CVector& c, float r) {
    const float length = std::sqrt(vdot(d, d));
    if (!(length > 0)) return false;  // no axis: no cone
    const CVector u = vscale(d, 1.0f / length);
    const float s = vdot(u, vsub(c, a));
    // d is an output too: it becomes the part of the axis up to the foot of c, even when the next
    // line returns false. Callers must pass a vector they can lose.
    d = vscale(u, s);
    if (s / length < 0) return false;
    const CVector foot = vadd(a, vscale(u, s));
    const CVector off = vsub(c, foot);
    const float e = std::sqrt(vdot(off, off));
    // The cone widens linearly, so its radius at depth s is r * s / length: 1.8 at depth 9 in the
    // example above.
    if (e < r * s / length) return (s + r) / length >= 1.0f;
    return s / length > 1.0f;
}

bool IsNan(float x) { return std::isnan(x); }

// Builds the buffers of this scene with the effects of fx, which may be another scene. World slots
// are filled only when empty, while added objects are built anew on each call that finds a stencil
// buffer.
void ZOR::InitEdgesVertexBuffers(ZOR* fx) {
    // The switch is read from fx and not from this scene, so a secondary scene follows the setting
    // of the scene that lends it the effects.
    if (!fx || fx->ShadowsOn != 1) return;
    for (int i = 0; i < NbWorldObjects; i++) {
        CObject3D* o = WorldObjects[i];
        if (!o) continue;
        if (o->nKeys > 0 && !WorldEdgesVB[i])
            WorldEdgesVB[i] = NewEdgeBuffer(o, VB_EDGES_MORPH, true, fx->EffectSlots[effect_SHADOW_MORPH]);
        // Runs after the morph case and needs a slot that is still empty, so an object with both
        // keys and a bone tree keeps its morph buffer.
        if (WorldTrees[i] && !WorldEdgesVB[i])
            WorldEdgesVB[i] = NewEdgeBuffer(o, VB_EDGES_BONES, false, fx->EffectSlots[effect_SHADOWOBJTREE]);
    }
    if (TAG_VERTEXBUFFER_SHADOWS_MERGED != 1) return;
    const bool stencil = RenderDevice && RenderDevice->StencilAvailable;
    for (int n = 0; n < NbAddedObjects; n++) {
        CObject3D* o = AddedObjects[n];
        // Copies wait for the second loop. Building one here would give it a buffer of its own,
        // which the shared pointer would then overwrite.
        if (!o || IsCopy(this, n)) continue;
        if (o->Status2 & FLAG_NO_SHADOW_VOLUME) {
            AddedEdgesOwner[n] = nullptr;
            AddedEdgesVB[n] = nullptr;
            continue;
        }
        if (!stencil) {
            AddedEdgesVB[n] = nullptr;
            continue;
        }
        // A slot that still holds a buffer: release it unless another object shares it, so no
        // buffer is left unreachable, then build anew.
        if (AddedEdgesVB[n]) {
            CleanAddedEdgesDG(n);
            ReleaseSceneBuffer(AddedEdgesVB[n]);
        }
        AddedEdgesOwner[n] = o;
        const bool morph = o->nKeys > 0;
        AddedEdgesVB[n] = NewEdgeBuffer(o, morph ? VB_EDGES_MORPH : VB_EDGES_SCENE, true,
                                        morph ? fx->EffectSlots[effect_SHADOW_MORPH] : nullptr);
    }
    // A separate pass, because a copy may come before its source: if slot 1 refers to slot 4, the
    // buffer of slot 4 exists only once the first loop has ended. The copy takes pointers and owns
    // nothing.
    for (int n = 0; n < NbAddedObjects; n++)
        if (AddedObjects[n] && IsCopy(this, n)) {
            const int r = AddedObjects[n]->ImpostorIndex;
            AddedVB[n] = AddedVB[r];
            AddedEdgesVB[n] = AddedEdgesVB[r];
        }
}

void ZOR::FreeEdgesVertexBuffers(ZOR* s) {
    // Here ShadowsOn is that of the scene being freed, so the call must come while its switch is
    // still 1.
    if (!s || s->ShadowsOn != 1) return;
    for (int i = 0; i < s->NbWorldObjects; i++) {
        CObject3D* o = s->WorldObjects[i];
        if (!o) continue;
        if (o->nKeys > 0 && s->WorldEdgesVB[i]) ReleaseSceneBuffer(s->WorldEdgesVB[i]);
        if (s->WorldTrees[i] && s->WorldEdgesVB[i]) {
            // A boned object's main buffer never shares this slot's pointer, but be sure.
            if (s->WorldEdgesVB[i] == s->WorldBonesVB[i]) s->WorldEdgesVB[i] = nullptr;
            ReleaseSceneBuffer(s->WorldEdgesVB[i]);
        }
    }
    for (int n = 0; n < s->NbAddedObjects; n++) {
        CObject3D* o = s->AddedObjects[n];
        // The null test must stay first, since IsCopy reads the object. A copy holds its source's
        // pointer, so releasing it as well would free the same buffer twice; its slot is just
        // cleared below.
        if (o && !IsCopy(s, n) && s->AddedEdgesVB[n]) ReleaseSceneBuffer(s->AddedEdgesVB[n]);
        s->AddedEdgesVB[n] = nullptr;
    }
}

void ZOR::CreateFullEdgesBuffers() {
    if (ShadowsOn == 1) {
        InitEdgesVertexBuffers(this);
        if (!IsSecondaryScene)
            for (CElement<SecondaryScene*>* e = SecondaryScenes.first; e; e = e->next)
                if (e->data && e->data->Scene) e->data->Scene->InitEdgesVertexBuffers(this);
    }
    // Stands outside the ShadowsOn test, so the effects are lent even when no buffer has been
    // built. A secondary scene does not walk the list itself.
    if (!IsSecondaryScene)
        for (CElement<SecondaryScene*>* e = SecondaryScenes.first; e; e = e->next)
            if (e->data && e->data->Scene) LendEdgeEffects(e->data->Scene, this);
}

void ZOR::DeleteFullEdgesBuffers() {
    if (ShadowsOn != 1) return;
    FreeEdgesVertexBuffers(this);
    if (!IsSecondaryScene)
        for (CElement<SecondaryScene*>* e = SecondaryScenes.first; e; e = e->next)
            if (e->data && e->data->Scene) FreeEdgesVertexBuffers(e->data->Scene);
}

// Returns the matrix that projects from the light onto a plane just beyond the near clip plane,
// and writes that plane's view distance to z. With Near = 1 the distance is 1.1.
CMatrix ZOR::NearPlaneProjection(CVector light, float* z) {
    C3DAPIBASE* api = RenderDevice;
    *z = api->Near + 0.1f;
    CMatrix camera;
    camera.Inverse4x4(api->View);
    // Inverting the view matrix gives the camera's placement: row 3 is its position and row 2 its
    // viewing direction, as vectors are rows here.
    const CVector c = vmake(camera.m[3][0], camera.m[3][1], camera.m[3][2]);
    CVector d = vmake(camera.m[2][0], camera.m[2][1], camera.m[2][2]);
    d.Normalise();
    const CVector p = vadd(c, vscale(d, *z));
    CPlane plane;
    plane.Init(d.x, d.y, d.z, -vdot(p, d));
    // The plane is turned so that the light lies on its positive side. For a camera at the origin
    // looking along +z with the plane at 1.1, a light at z = -5 has distance -6.1, and after the
    // flip 6.1.
    if (!(plane.Distance(light) >= 0)) plane.Init(-d.x, -d.y, -d.z, vdot(p, d));
    CMatrix m;
    m.Id();
    CVector4 l;
    l.Init(light);
    m.ShadowProjection(l, plane);
    return m;
}

// Linear search by pointer. The result is null both for an object outside the added list and for
// an added one without an effect, and callers then fall back on the buffer.
CVertexBuffer* ZOR::EdgeEffectOf(CObject3D* o) {
    for (int n = 0; n < NbAddedObjects; n++)
        if (AddedObjects[n] == o) return AddedEdgeEffect[n];
    return nullptr;
}

// What every volume effect reads: "VAR" (length, 0, near distance), "Light", "VIEWPROJ",
// "PROJNEARPLANE" and "VIEW".
static void VolumeParameters(ZOR* z, CVertexBuffer* e, CVector light, float length) {
    float near;
    const CMatrix projection = z->NearPlaneProjection(light, &near);
    e->setVector("VAR", vmake(length, 0, near));
    e->setPoint("Light", light);
    e->setMatrixViewProj("VIEWPROJ");
    e->setMatrix("PROJNEARPLANE", projection);
    e->setMatrix("VIEW", z->RenderDevice->View);
}

// VSParams and PSParams of the clone being drawn, else of the object.
static void CloneParams(ZOR* z, CVertexBuffer* e, CObject3D* o) {
    // Clone 0 is a valid clone, so only a negative number means that none is being drawn. In that
    // case o->Rare is read and must exist.
    const bool clone = z->DrawnClone >= 0;
    e->setVector4("VSParams", clone ? z->DrawnCloneVSParams : o->Rare->ParamVS);
    e->setVector4("PSParams", clone ? z->DrawnClonePSParams : o->Rare->ParamPS);
}

// Expects the caller to have loaded the world matrix and set the buffer's StencilLight, as neither
// is done here.
void ZOR::DrawObjShadowVolume(CVertexBuffer* vb, CObject3D* o, CVector, CVector light, float length) {
    if (!vb || !o || !RenderDevice) return;
    C3DAPIBASE* api = RenderDevice;
    CVertexBuffer* e = EdgeEffectOf(o);
    if (!e) {
        // The device's own volume effect reads the buffer's light and the length given (the
        // added objects' length here left a day-light volume of its own length short).
        vb->LightParameter = length;
        api->SetVertexBuffer(vb);
        api->DrawVertexBuffer();
        return;
    }
    VolumeParameters(this, e, light, length);
    e->setMatrix("WORLD", api->World);
    CloneParams(this, e, o);
    api->SetEffect(e);
    api->SetVertexBuffer(vb);
    api->DrawVertexBuffer();
    // Takes the effect off the device again, so that later draws do not run with it.
    api->SetEffect(nullptr);
}

void ZOR::DrawAddedShadowVolume(int n, int light, CMatrix world) {
    if (n < 0 || n >= NbAddedObjects || !AddedEdgesVB[n] || !AddedObjects[n] || !RenderDevice) return;
    if (light < 0 || light >= NUMBER_OF_LIGHTS) return;
    // Must precede the draw, which reads the world matrix back from the device for the "WORLD"
    // parameter.
    RenderDevice->LoadWorldMatrix(world);
    AddedEdgesVB[n]->StencilLight = light;
    DrawObjShadowVolume(AddedEdgesVB[n], AddedObjects[n], world.Translation(), RenderDevice->Lights[light].Position,
                        AddedLength(this, AddedObjects[n]));
}

void ZOR::DrawAddedShadowVolumeConic(int n, int light, CObject3D* o, CMatrix world, ZOR* options) {
    if (n < 0 || n >= NbAddedObjects || !AddedObjects[n] || !RenderDevice || !options) return;
    if (light < 0 || light >= NUMBER_OF_LIGHTS) return;
    CVertexBuffer* vb = AddedEdgesVB[n];
    if (!vb) return;
    const CVector L = RenderDevice->Lights[light].Position;
    // With the test off, the whole volume of o is drawn. This is the branch that uses o; the other
    // one takes the object from slot n, so o may be null there.
    if (options->ConeCapTest == 0) {
        if (!o) return;
        RenderDevice->LoadWorldMatrix(world);
        vb->StencilLight = light;
        DrawObjShadowVolume(vb, o, world.Translation(), L, AddedLength(this, o));
        return;
    }
    CObject3D* a = AddedObjects[n];
    // Conic takes its vectors by non-const reference and shortens D. The apex is therefore a copy,
    // and L stays intact for the draw below.
    CVector apex = L;
    CVector C = vadd(world.Translation(), a->BoxCenter);
    CVector D = vsub(C, L);
    CVector eye = SceneCamera;
    // The camera outside the shadow cone beyond the object: the side quads alone close the volume.
    if (!Conic(apex, D, eye, a->BoundingRadius)) vb->nIndicesActif = 3 * vb->SideTriangles;
    RenderDevice->LoadWorldMatrix(world);
    vb->StencilLight = light;
    DrawObjShadowVolume(vb, a, C, L, AddedLength(this, a));
    // The buffer may be shared with copies, so the full index count is put back at once. With 200
    // side triangles, the reduced draw had only 600 indices active.
    vb->nIndicesActif = vb->nIndices;
}

void ZOR::DrawObjMorphShadowVolume(CVertexBuffer* vb, CObject3D* o, CVector, CVector light, float length) {
    if (!vb || !o || !RenderDevice) return;
    C3DAPIBASE* api = RenderDevice;
    CVertexBuffer* own = EdgeEffectOf(o);
    // Without an effect of its own, the buffer doubles as the effect and receives the parameters
    // itself; SetEffect is then skipped before the draw.
    CVertexBuffer* e = own ? own : vb;
    VolumeParameters(this, e, light, length);
    e->setMatrix("WORLD", api->World);
    // Read from vb even when a separate effect is used, because the morph position belongs to the
    // buffer.
    e->setFloat("Interpolant", vb->Interpolant);
    CloneParams(this, e, o);
    if (e != vb) api->SetEffect(e);
    api->SetVertexBuffer(vb);
    api->DrawVertexBuffer();
    api->SetEffect(nullptr);
}

void ZOR::DrawObjTreeShadowVolume(int n, CVector, CVector light, float length) {
    if (n < 0 || n >= NbWorldObjects || !WorldEdgesVB[n] || !WorldTrees[n] || !RenderDevice) return;
    C3DAPIBASE* api = RenderDevice;
    CVertexBuffer* vb = WorldEdgesVB[n];
    CTree* tree = WorldTrees[n];
    VolumeParameters(this, vb, light, length);
    int k = 0;
    if (tree->Root) tree->GetNbEntries(tree->Root, &k);
    if (k > BONE_PALETTE_LIMIT) k = BONE_PALETTE_LIMIT;  // the effect's palette holds no more
    CMatrix base;
    // With a negative PaletteLock each bone matrix is followed by the world matrix. Otherwise the
    // entries go out as they are, so the world matrix must not be applied again.
    if (tree->PaletteLock < 0) base = api->World;
    else base.Id();
    for (int e = 0; e < k && tree->Palette; e++) vb->setMatrixArrayElement("PALETTE", e, tree->Palette[e] * base);
    api->SetParams(9, 20);
    api->SetVertexBuffer(vb);
    api->DrawVertexBuffer();
}

void ZOR::DrawAddedWeightedShadowVolume(int n, CVector position, CMatrix* palette, int light, float length) {
    if (n < 0 || n >= NbAddedObjects || !AddedEdgesVB[n] || !AddedObjects[n] || !palette || !RenderDevice) return;
    if (light < 0 || light >= NUMBER_OF_LIGHTS) return;
    CVertexBuffer* vb = AddedEdgesVB[n];
    // The edge buffers are built without a skinning effect: without one taking "Len" and
    // "PALETTE" the device would draw the unskinned volume, so nothing is drawn.
    if (!VertexProgramDefinedVar(vb, "Len") || !VertexProgramDefinedVar(vb, "PALETTE")) return;
    C3DAPIBASE* api = RenderDevice;
    const CVector L = api->Lights[light].Position;
    float z;
    const CMatrix near = NearPlaneProjection(L, &z);
    CMatrix camera;
    camera.Inverse4x4(api->View);
    CVector d = vmake(camera.m[2][0], camera.m[2][1], camera.m[2][2]);
    d.Normalise();
    const CVector c = vmake(camera.m[3][0], camera.m[3][1], camera.m[3][2]);
    const CVector p = vadd(c, vscale(d, z));
    // Rebuilds the plane that NearPlaneProjection used, since that returns only the matrix and the
    // distance. A change to either construction must be made in both.
    CPlane plane;
    plane.Init(d.x, d.y, d.z, -vdot(p, d));
    if (!(plane.Distance(L) >= 0)) plane.Init(-d.x, -d.y, -d.z, vdot(p, d));
    const float dl = plane.Distance(L), dp = plane.Distance(position);
    if (std::fabs(dl) < std::fabs(dp) && !(dp >= 0)) return;
    CMatrix id;
    id.Id();
    vb->setFloat("Len", length);
    vb->setFloat("ZNear", z);
    vb->setPoint("Light", L);
    // The world matrix is the identity, so the palette entries alone must carry the vertices into
    // world space.
    vb->setMatrix("WORLD", id);
    CloneParams(this, vb, AddedObjects[n]);
    vb->setMatrix("VIEW", api->View);
    vb->setMatrixViewProj("VIEWPROJ");
    // Six entries are read whatever the object, so the caller's palette must hold at least six
    // matrices.
    for (int e = 0; e < 6; e++) vb->setMatrixArrayElement("PALETTE", e, palette[e]);
    vb->setMatrix("PROJNEARPLANE", near);
    api->SetVertexBuffer(vb);
    api->DrawVertexBuffer();
}

// ---------------------------------------------------------------------------- method switch

void ZOR::UpdateVertexBufferInChangeOfShadowsMethod(int m) {
    if (m < 0 || m > 3) return;
    const int old = shadowMethod;
    if (m != old) {
        // All three methods follow the main one, and they are set before shaders_init so that the
        // effects are rebuilt for the new values.
        shadowMethod = shadowMethodInterior = shadowMethodDynamic = m;
        shaders_init();
        shadowMethodBuilt[m] = 1;
        if (ShadowsOn == 1) {
            // Going from 0 to 2 frees the buffers, from 2 to 0 builds them, and from 1 to 3 does
            // neither.
            if (old == 0) FreeEdgesVertexBuffers(this);
            if (m == 0) InitEdgesVertexBuffers(this);
            if (!IsSecondaryScene)
                for (CElement<SecondaryScene*>* e = SecondaryScenes.first; e; e = e->next) {
                    ZOR* s = e->data ? e->data->Scene : nullptr;
                    if (!s) continue;
                    s->shadowMethod = shadowMethod;
                    s->shadowMethodInterior = shadowMethodInterior;
                    s->shadowMethodDynamic = shadowMethodDynamic;
                    if (old != 0 && m == 0) s->InitEdgesVertexBuffers(this);
                    if (old == 0) {
                        FreeEdgesVertexBuffers(s);
                        if (m == 0) s->InitEdgesVertexBuffers(this);
                    }
                }
        }
    }
    // Runs even when the method did not change, so asking for the current method still updates the
    // shaders of the secondary scenes.
    if (!IsSecondaryScene)
        for (CElement<SecondaryScene*>* e = SecondaryScenes.first; e; e = e->next)
            if (e->data && e->data->Scene) UpdateShadersOf(e->data->Scene);
}

// The interior and dynamic switches rebuild the effects for m without changing the main method.
static void SwitchSideMethod(ZOR* z, int m, int32_t& field) {
    if (m < 0 || m > 3) return;
    if (m != z->shadowMethod) {
        const int old = z->shadowMethod;
        // The main method is replaced only while shaders_init runs. It has to be restored before
        // the loop below, which copies shadowMethod into the secondary scenes.
        z->shadowMethod = m;
        field = m;
        z->shaders_init();
        z->shadowMethodBuilt[m] = 1;
        z->shadowMethod = old;
    }
    if (z->IsSecondaryScene) return;
    for (CElement<SecondaryScene*>* e = z->SecondaryScenes.first; e; e = e->next) {
        ZOR* s = e->data ? e->data->Scene : nullptr;
        if (!s) continue;
        if (z->ShadowsOn == 1) {
            s->shadowMethod = z->shadowMethod;
            s->shadowMethodInterior = z->shadowMethodInterior;
            s->shadowMethodDynamic = z->shadowMethodDynamic;
        }
        z->UpdateShadersOf(s);
    }
}

void ZOR::UpdateVertexBufferInChangeOfShadowsMethodInterior(int m) { SwitchSideMethod(this, m, shadowMethodInterior); }
void ZOR::UpdateVertexBufferInChangeOfShadowsMethodDynamic(int m) { SwitchSideMethod(this, m, shadowMethodDynamic); }
