// Clones and skinned (bone-tree) world objects in shadow maps: drawn as casters into the current
// map and as receivers into the stencil buffer.
#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/deformabletrees.h"
#include "scene/zor.h"
#include "scene/worldboxes.h"
#include "script/fonction.h"

namespace {

// One receiver flag switches both TreeShadowDraw and CloneShadowPass between casting and
// receiving, and thin wrappers fix its value. CloneShadowPass walks the clones, publishes each
// one's state in scene fields for its script hook, poses the shared tree or morph buffer and
// draws; bone trees go on to TreeShadowDraw. The world matrix travels through the device, so it
// must be loaded before TreeShadowDraw is called. The clone fields are reset once the walk is
// over.
constexpr int DAY = -666;
constexpr int TYPE_WORLD = 0, TYPE_GHOST = 1, TYPE_ADDED = 2, TYPE_ADDED_MORPH = 3;
constexpr int OWN_DEPTH = 0, OWN_RECEIVER = 1;  // CObject3D::ShadowBuffers
constexpr int PALETTE = 192;                     // matrices of the tree effects' "PALETTE"

void RunHook(Fonction* f) {
    if (f) f->intExecute(nullptr, nullptr);
}

int TreeNodes(CTree* t) {
    int count = 0;
    if (t && t->Root) t->GetNbEntries(t->Root, &count);
    return count;
}

// The key-morph buffer vb drawn between keys a and b at t, its own keys restored after.
template <class F>
void WithKeys(CVertexBuffer* vb, int a, int b, float t, F&& draw) {
    // The buffer belongs to the object and is shared by its clones, so keys left behind by one
    // clone would show in the object's next draw.
    const int m1 = vb->Morph1, m2 = vb->Morph2;
    const float i = vb->Interpolant;
    vb->Morph1 = a;
    vb->Morph2 = b;
    vb->Interpolant = t;
    draw();
    vb->Morph1 = m1;
    vb->Morph2 = m2;
    vb->Interpolant = i;
}

}  // namespace

// Returns 1 on each path, even for an index out of range or a missing buffer, so the value does
// not tell whether anything was drawn.
int ZOR::TreeShadowDraw(int n, int mode, bool receiver) {
    C3DAPIBASE* api = RenderDevice;
    if (!api || n < 0 || n >= NbWorldObjects || n >= SCENE_OBJECTS) return 1;
    CObject3D* o = WorldObjects[n];
    CTree* T = WorldTrees[n];
    CVertexBuffer* vb = WorldBonesVB[n];
    if (!o || !T || !vb) return 1;
    const int nodes = TreeNodes(T);
    CMatrix M;
    M.Id();
    // Mode 2 keeps the palette it finds and multiplies the world matrix in per node. Mode 0
    // rebuilds the palette unless it is locked or follows bodies: the receiver form leaves the
    // world matrix to M, while the caster form hands it to CalcMatrix and so must not multiply
    // again. In any other case the palette is used as it stands, with M as identity.
    if (mode == 2) M = api->World;
    else if (mode == 0 && T->PaletteLock < 0 && !TreeFollowsBodies(*this, n)) {
        if (receiver) {
            T->MatrixPalette();
            M = api->World;
        } else if (T->Root) {
            CMatrix world = api->World;
            T->CalcMatrix(world, T->Root);
        }
    }
    // The caster form multiplies the palette only in mode 2; the receiver form always.
    const bool times = receiver || mode == 2;
    api->SetParams(4, WorldKind(o) > 0 ? 4 : 5);
    CVertexBuffer* e = o->ShadowBuffers[receiver ? OWN_RECEIVER : OWN_DEPTH];
    if (e && receiver) {
        e->setMatrixViewProj("VIEWPROJ");
        BindMaps(e);
    }
    if (!e) e = receiver ? ShadowMapEffectTree : EffectSlots[effect_SHADOWZBUFFER_TREE];
    if (e) {
        const bool clone = CloneInDrawing >= 0;
        if (!receiver) e->setMatrix("WORLD", api->World);
        e->setVector4("VSParams", clone ? CloneVSParams : o->Rare->ParamVS);
        e->setVector4("PSParams", clone ? ClonePSParams : o->Rare->ParamPS);
        if (receiver) e->setMatrix("WORLD", api->World);
        // A tree larger than the palette would be skinned on the processor, which this scene does
        // not do: its buffer is drawn with the palette at M.
        if (nodes <= PALETTE && T->Palette)
            for (int k = 0; k < nodes; k++) e->setMatrixArrayElement("PALETTE", k, times ? T->Palette[k] * M : T->Palette[k]);
        else
            for (int k = 0; k < 52; k++) e->setMatrixArrayElement("PALETTE", k, M);
        api->SetEffect(e);
        api->SetVertexBuffer(vb);
        api->DrawVertexBuffer();
        api->SetEffect(nullptr);
    }
    api->SetParams(4, InverseCulling ? 4 : 5);
    if (!receiver) ShadowMapDirty = 1;
    return 1;
}

// The unnamed arguments are ignored; placement comes from the device's world matrix.
int ZOR::WorldObjectTreeDrawingShadowMapping(int, int n, int, CVector, int mode, ZOR*) { return TreeShadowDraw(n, mode, false); }
int ZOR::WorldObjectTreeDrawingShadowMappingStencil(int, int n, int, CVector, int mode, ZOR*) {
    return TreeShadowDraw(n, mode, true);
}

// A null caller means this scene. The result is true only when the caster form drew something; the
// receiver form returns false even after drawing.
bool ZOR::CloneShadowPass(int light, ZOR* caller, bool receiver) {
    C3DAPIBASE* api = RenderDevice;
    if (!caller) caller = this;
    if (!api || !ScenePlaying || !api->StencilAvailable) return false;
    if (this != caller) {
        // Casters have to be drawn from the light the caller set up, so a secondary scene borrows
        // its light view before the walk.
        if (!receiver) {
            ShadowLightEye = caller->ShadowLightEye;
            ShadowLightDir = caller->ShadowLightDir;
            ShadowDepthRange = caller->ShadowDepthRange;
            ShadowOrthoSize = caller->ShadowOrthoSize;
        }
        ActualScene = this;
    }
    if (!receiver) {
        CloneShadowObject = -1;
        ViewEye = caller->ViewEye;
        for (int k = 0; k < 4; k++) ViewCorners[k] = caller->ViewCorners[k];
    }
    int count = 0;
    for (int i = 0; i < CloneCount(); i++) {
        if (!CloneInUse(i)) continue;
        InfoClone& c = Clones[i];
        const CVector P = c.WorldMatrix.Translation();
        if (receiver) {
            if (!c.Visible) continue;
        } else {
            if (light < 0) {
                // WO indexes the added objects for the two added types and the world objects
                // otherwise. When no object is found the radius is 0 and the clone is tested as a
                // point.
                const bool added = c.Type == TYPE_ADDED || c.Type == TYPE_ADDED_MORPH;
                CObject3D* o = added ? (c.WO < NbAddedObjects ? AddedObjects[c.WO] : nullptr)
                                     : (c.WO < NbWorldObjects ? WorldObjects[c.WO] : nullptr);
                const float r = o ? o->Radius : 0.0f;
                CVector p = P, day = caller->DaylightPosition;
                if (!OcclusionShadowMap(p, r) || !BallShadowVisible(day, p, r)) continue;
            }
            if (!c.NearVisible) continue;
        }
        api->SaveStates();
        CloneInDrawing = DrawnClone = i;
        ActualClonePosition = c.Position;
        ActualCloneRotation = c.Rotation;
        CloneVSParams = DrawnCloneVSParams = c.VSParams;
        ClonePSParams = DrawnClonePSParams = c.PSParams;
        api->LoadWorldMatrix(c.WorldMatrix);
        // Tag is an index into the caller's world objects, not this scene's. The last test covers
        // a frame list shorter than the object count.
        if (!receiver && c.Tag >= 0 && c.Tag < caller->NbWorldObjects && (size_t)c.Tag < caller->WorldFrame.size())
            caller->WorldFrame[(size_t)c.Tag].ShadowReceiver = 1;
        // Set before the hook runs, so that the hook can clear it to leave the clone undrawn. It
        // can also change ActualCloneWO to swap the object; a negative choice falls back to c.WO.
        DrawActualClone = 1;
        DrawingCloneShadows = receiver ? 0 : 1;
        ActualCloneCull = 0;
        ActualCloneWO = c.WO;
        RunHook(!receiver && c.PreShaderShadows ? c.PreShaderShadows : c.PreShader);
        DrawingCloneShadows = 0;
        if (ActualCloneWO < 0) ActualCloneWO = c.WO;
        const int o = ActualCloneWO;
        if (DrawActualClone) {
            if (c.Type == TYPE_WORLD && o < NbWorldObjects && WorldTrees[o]) {
                CTree* T = WorldTrees[o];
                // The palette is shared by everything that uses this tree, so each clone writes
                // its pose just before its own draw. For mode 1 the device matrix becomes identity
                // and the pivots alone place the nodes; in mode 2 it stays and TreeShadowDraw
                // multiplies it in.
                if (c.PivotMode && c.Pivots && T->Palette) {
                    const int nodes = TreeNodes(T);
                    for (int k = 0; k < nodes; k++) T->Palette[k] = c.Pivots[k];
                    if (c.PivotMode == 1) api->LoadWorldMatrixId();
                } else if (!c.PivotMode) {
                    if (c.TwoAnims) T->InterpolateKeysTwoAnim(c.Key1, c.Key2, c.T1, c.SndKey1, c.SndKey2, c.T2, c.T);
                    else T->InterpolateKeys(c.Key1, c.Key2, c.T);
                }
                TreeShadowDraw(o, c.PivotMode, receiver);
                count++;
            } else if ((c.Type == TYPE_GHOST && o < NbWorldObjects) || (c.Type == TYPE_ADDED_MORPH && o < NbAddedObjects)) {
                const bool added = c.Type == TYPE_ADDED_MORPH;
                CVertexBuffer* vb = added ? AddedVB[o] : WorldMorphVB[o];
                CObject3D* obj = added ? AddedObjects[o] : WorldObjects[o];
                if (vb && obj) {
                    WithKeys(vb, c.Key1, c.Key2, c.T, [&] {
                        if (receiver) DrawMorphShadowMappingStencil(vb, obj, light);
                        else DrawMorphShadowMapping(vb, obj, light);
                    });
                    count++;
                }
            } else if (c.Type == TYPE_ADDED) {
                const int a = !receiver && CloneShadowObject >= 0 ? CloneShadowObject : o;
                bool lit = true;
                if (receiver) {
                    int l[3];
                    // With UseLightSlots on, the lights come from the caller's world object at
                    // Tag, or else from the added object's own slots from 16 on; failing both,
                    // they are sorted by position. The second light counts only in this mode: a
                    // clone with {7, 2, -1} receives light 2 with it on, and only light 7 with it
                    // off.
                    const bool second = caller->UseLightSlots > 0;
                    const int* s = nullptr;
                    if (second) s = c.Tag >= 0 && c.Tag < caller->NbWorldObjects && caller->WorldObjects[c.Tag]
                                        ? caller->WorldObjects[c.Tag]->LightSlots.data()
                                        : (a < NbAddedObjects && AddedObjects[a] ? AddedObjects[a]->LightSlots.data() + 16 : nullptr);
                    if (s) for (int k = 0; k < 3; k++) l[k] = s[k];
                    else LightSort(nullptr, P, c.Tag, &l[0], &l[1], &l[2], caller);
                    lit = l[0] == light || (second && l[1] == light);
                    api->LoadWorldMatrix(c.WorldMatrix);
                }
                if (a < NbAddedObjects && AddedObjects[a] && AddedVB[a] && c.Shadow == 1 && lit) {
                    if (receiver) DrawShadowMappingStencil(AddedVB[a], AddedObjects[a], light);
                    else DrawShadowMapping(AddedVB[a], AddedObjects[a], light);
                    count++;
                }
            }
        }
        // Each clone that reaches SaveStates also gets here; an early continue added between the
        // two would leave saved states unmatched.
        api->ReloadStates();
    }
    ActualScene = caller;
    DrawActualClone = 0;
    // -1 tells TreeShadowDraw that no clone is being drawn, so later objects use their own
    // VSParams and PSParams again.
    CloneInDrawing = DrawnClone = -1;
    if (!receiver) api->SetParams(11, 0);
    return !receiver && count > 0;
}

bool ZOR::ClonesStencilBufferShadowMapping(int light, ZOR* caller) { return CloneShadowPass(light, caller, false); }
bool ZOR::ClonesStencilBufferShadowMappingStencil(int light, ZOR* caller) { return CloneShadowPass(light, caller, true); }
