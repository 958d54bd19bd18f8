// The clones' passes of a frame: each record of the clone table draws an object of its scene
// again (a boned world object posed from the clone's keys or given its pivots, a key-morph
// ghost, an added object with or without keys) with its own placement, visibility rule and
// hooks. The frame pass computes every clone's world matrix, visibility and container (Tag) for
// the rest of the frame; the single-light pass adds one device light to the visible clones
// within its reach; the shadowed light passes take their stencil volumes and their lit draw.
#include "scene/zor.h"

#include "animation/bones/tree.h"
#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/physicobject.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/effectparams.h"
#include "scene/worldboxes.h"
#include "script/fonction.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Draws the clones kept by one scene into another, the drawn scene, or into its own when none is
// passed. ClonesDrawing has to come first in a frame, because the light and stencil passes reuse
// the matrix, visibility and Tag it leaves in each record. Every pass puts a clone in hand through
// scene members (DrawnClone, ActualCloneWO, DrawActualClone), runs its PreShader hook, and then
// reads those members back to learn what to draw. Types other than the plain added object go
// through CloneTypedDraw; plain added objects have a separate path in each pass. EndClonePass
// clears the members again.
constexpr int DAY = -666;
constexpr int TYPE_WORLD = 0, TYPE_GHOST = 1, TYPE_ADDED = 2, TYPE_ADDED_MORPH = 3;
// These sit beside plain numbers: 2 to 10 multiply the far distance, and 0 keeps a clone only
// while it is nearer than the limit worked out in DrawFrameClone. Status 1 and 666 are tested
// without the far plane, and 888 is not tested at all.
constexpr int STATUS_NEAR_ONLY = 1, STATUS_NO_DEPTH = 666, STATUS_ALWAYS = 888, STATUS_HIDDEN = -1,
              STATUS_FAR_ONLY = -666;

// A clone without a hook has a null pointer here, so callers need no check of their own.
void RunHook(Fonction* f) {
    if (f) f->intExecute(nullptr, nullptr);
}

// Only the two low bits count, and they must be exactly 2: Status2 of 2 or 6 passes, 1 and 3 do
// not.
bool Exterior(const CObject3D* o) { return (o->Status2 & 3) == 2; }

// Indices into an object's Effects array, where a material can hold an effect that replaces the
// scene's.
constexpr int CTX_LIGHT = 1, CTX_DAYLIGHT = 3, CTX_FOURTY = 6;

// GetNbEntries reports through the pointer, so the count starts at 0 and stays 0 for a missing
// tree or root.
int TreeEntries(CTree* t) {
    int count = 0;
    if (t && t->Root) t->GetNbEntries(t->Root, &count);
    return count;
}

}  // namespace

// The passes loop on this rather than on NbClones, which keeps their index inside the table of
// SCENE_CLONES records.
int ZOR::CloneCount() const { return NbClones < 0 ? 0 : NbClones > SCENE_CLONES ? SCENE_CLONES : NbClones; }

// A negative WO marks a free record. Passes call this before they take a reference to Clones[i],
// so from there on c.WO is 0 or more.
const InfoClone* ZOR::CloneInUse(int i) const {
    // Records past those prepared hold zeroes, not a free record's -1.
    if (i < 0 || i >= ClonesPrepared || i >= SCENE_CLONES || Clones[i].WO < 0) return nullptr;
    return &Clones[i];
}

// The same for all clones of a pass, so ClonesDrawing builds it once and each clone multiplies its
// own matrix by it.
CMatrix ZOR::SceneBase() const {
    CMatrix base;
    base.Id();
    base.RotationDegre(SceneBaseRotation);
    base.Translation(SceneBaseTranslation);
    return base * SceneBaseMatrix;
}

// The clone test on a point: its own occlusion sphere when it has one and no physics body.
bool ZOR::CloneTest(const InfoClone& c, CVector p, float r, bool farPlane) {
    if (!c.OptimizedOcclusion || c.Physics) return farPlane ? Occlusion(p, r) : OcclusionNoZFAR(p, r);
    // The offset is added as it stands, neither turned nor scaled with the clone.
    CVector q = vadd(p, c.OcclusionOffset);
    return farPlane ? OcclusionSpe(q, c.OcclusionRadius, r) : OcclusionSpeNoZFAR(q, c.OcclusionRadius, r);
}

// The type chooses the table: ghosts share the world objects, and both added types use the added
// ones. The result is null for an index out of range and may be null for an empty entry too.
CObject3D* ZOR::CloneObject(const InfoClone& c, int wo) {
    const bool world = c.Type == TYPE_WORLD || c.Type == TYPE_GHOST;
    const int count = world ? NbWorldObjects : NbAddedObjects;
    if (wo < 0 || wo >= count || wo >= SCENE_OBJECTS) return nullptr;
    return world ? WorldObjects[wo] : AddedObjects[wo];
}

void ZOR::CloneAnimWoInterpolateTree(int n, int wo) {
    if (n < 0 || n >= SCENE_CLONES || wo < 0 || wo >= NbWorldObjects || wo >= SCENE_OBJECTS || !WorldTrees[wo]) return;
    const InfoClone& c = Clones[n];
    CTree* T = WorldTrees[wo];
    // With two animations each key pair has its own factor, T1 and T2, and T is handed over as the
    // last one; with a single animation T belongs to the only pair.
    if (!c.TwoAnims) T->InterpolateKeys(c.Key1, c.Key2, c.T);
    else T->InterpolateKeysTwoAnim(c.Key1, c.Key2, c.T1, c.SndKey1, c.SndKey2, c.T2, c.T);
}

void ZOR::ClonePivots(const InfoClone& c, int w) {
    CTree* T = w >= 0 && w < NbWorldObjects && w < SCENE_OBJECTS ? WorldTrees[w] : nullptr;
    if (!T || !c.Pivots || !T->Palette) return;
    // The pivots were made for the clone's own object: a hook's stand-in copies no more of them.
    int count = TreeEntries(T);
    if (w != c.WO) count = std::min(count, c.WO >= 0 && c.WO < NbWorldObjects ? TreeEntries(WorldTrees[c.WO]) : 0);
    for (int k = 0; k < count; k++) T->Palette[k] = c.Pivots[k];
    // This replaces the clone matrix the caller loaded, so in mode 1 the pivots alone place the
    // object. Other modes keep the caller's matrix.
    if (c.PivotMode == 1) RenderDevice->LoadWorldMatrixId();
}

// The tree belongs to the world object and is shared by all its clones, so it has to be posed
// again right before each draw.
void ZOR::PoseCloneTree(int i, const InfoClone& c, int w) {
    if (c.PivotMode == 0) CloneAnimWoInterpolateTree(i, w);
    else ClonePivots(c, w);
}

// Mode is 0 for the frame and self-shadow passes, -1 for a single light, 1 and 2 for the two
// stencil passes, which add up the result to learn whether anything was drawn. A plain added clone
// gets 0 here because the callers draw it themselves.
int ZOR::CloneTypedDraw(int i, InfoClone& c, int w, CVector centre, int mode, int light, ZOR* drawn) {
    C3DAPIBASE* api = RenderDevice;
    if (c.Type == TYPE_WORLD) {
        if (w < 0 || w >= NbWorldObjects || w >= SCENE_OBJECTS) return 0;
        PoseCloneTree(i, c, w);
        return WorldObjectTreeDrawing(light, w, c.Tag, centre, mode, c.PivotMode, drawn);
    }
    if (c.Type == TYPE_GHOST) {
        if (w < 0 || w >= NbWorldObjects) return 0;
        return DrawKeyMorphObject(light, w, c.Tag, centre, c.Key1, c.Key2, c.T, mode, drawn);
    }
    if (c.Type != TYPE_ADDED_MORPH || w < 0 || w >= NbAddedObjects || w >= SCENE_OBJECTS || !AddedObjects[w]) return 0;
    // The light count is put back after the draw, so a light added during it does not stay in use
    // for the next clone.
    const int count = api->NumberOfLights;
    api->SetParams(4, TurnedCulling(drawn) ? 4 : 5);
    // The drawn scene's shadow method decides, but the effect comes from the slots of the scene
    // that owns the clone.
    KeyMorphEffect = drawn->shadowMethod == 0 ? EffectSlots[effect_MORPH_EMPTY_BASIC] : EffectSlots[effect_MORPH_EMPTY];
    int r = 0;
    // In the daylight pass a clone with no container is left out when its object has Status2 below
    // 2.
    if (!(light == DAY && c.Tag == -1 && AddedObjects[w]->Status2 < 2))
        r = DrawKeyMorph(light, w, c.Tag, centre, c.Key1, c.Key2, c.T, mode, AddedVB[w], AddedEdgesVB[w], AddedObjects[w], drawn);
    api->NumberOfLights = count;
    return r;
}

void ZOR::ClonesDrawing(ZOR* drawn) {
    if (!drawn) drawn = this;
    C3DAPIBASE* api = RenderDevice;
    if (!api || !DrawClones || !SceneReady) return;
    // DrawFrameClone changes ZFar for some clones while it tests them; this is the value it scales
    // and puts back.
    const float savedFar = ZFar;
    if (drawn != this) ActualScene = this;
    const unsigned char savedEnviro = drawn->DrawEachEnviro;
    ViewPyramidOf(drawn);
    api->SetParams(11, 0);
    const CMatrix base = SceneBase();
    for (int i = 0; i < CloneCount(); i++) {
        if (!CloneInUse(i)) continue;
        InfoClone& c = Clones[i];
        // The save and reload enclose the whole call, so DrawFrameClone can return at any step
        // without leaving its states to the next clone.
        api->SaveStates();
        DrawFrameClone(i, c, base, savedFar, drawn);
        api->ReloadStates();
    }
    drawn->DrawEachEnviro = savedEnviro;
    EndClonePass(drawn);
}

// Works in a fixed order: matrix and visibility by DrawStatus, the centre, the PreShader hook, the
// container, then the draw. Each early return leaves the record in a state the later passes can
// read.
void ZOR::DrawFrameClone(int i, InfoClone& c, const CMatrix& base, float savedFar, ZOR* drawn) {
    C3DAPIBASE* api = RenderDevice;
    api->SetParams(1, 1);
    api->SetParams(4, 5);
    CObject3D* obj = CloneObject(c, c.WO);
    const float R = obj ? obj->Radius : 0.0f;
    // R is the object's radius; r, used for the visibility tests, becomes the clone's own radius
    // only when AggressiveOcclusion is on and that radius is positive.
    const float r = AggressiveOcclusion && c.OcclusionRadius > 0 ? c.OcclusionRadius : R;
    const float far = SC_VR_SCALINGFACTOR * ZFar;
    // A physics body's matrix stands in for scale, rotation and position together, so the clone's
    // Scale has no effect while it has a body. The scene base is applied in both cases.
    auto build = [&]() {
        CMatrix m;
        m.Id();
        if (c.Physics) {
            m = c.Physics->World;
        } else {
            m.Scaling(c.Scale);
            m.RotationDegre(c.Rotation);
            m.Translation(c.Position);
        }
        c.WorldMatrix = m * base;
    };
    bool noDepth = false;
    // Cleared first, so a clone that returns early is skipped by the later passes instead of being
    // drawn with last frame's visibility.
    c.Visible = 0;
    switch (c.DrawStatus) {
    case STATUS_NEAR_ONLY:
    case STATUS_NO_DEPTH:
        build();
        c.Visible = CloneTest(c, c.WorldMatrix.Translation(), r, false);
        c.Tag = -1;
        noDepth = c.DrawStatus == STATUS_NO_DEPTH;
        break;
    case STATUS_ALWAYS:
        build();
        c.Visible = 1;
        c.Tag = -1;
        noDepth = true;
        break;
    case STATUS_HIDDEN:
        c.Tag = -1;
        c.NearVisible = 0;
        return;
    default:
        if (c.DrawStatus >= 2 && c.DrawStatus <= 10) {
            build();
            // Status 3 with a far distance of 1000 tests the clone against 3000. ZFar goes back
            // right after the test because the tests further down and the other clones need the
            // scene's own value.
            ZFar = (float)c.DrawStatus * savedFar;
            c.Visible = CloneTest(c, c.WorldMatrix.Translation(), r, true);
            ZFar = savedFar;
            break;
        }
        // 0 and the others: built only nearer than the limit, -666 only farther.
        c.Tag = -1;
        c.NearVisible = 0;
        // Only the base translation is added, not the base rotation or matrix, so this distance
        // can be taken before any matrix is built. A clone rejected here keeps its earlier
        // WorldMatrix.
        const CVector probe = vadd(SceneBaseTranslation, c.Physics ? c.Physics->World.Translation() : c.Position);
        // Squared on both sides to avoid a root. With far at 1000 and r at 10 the limit is 1015: a
        // clone at 1010 passes with status 0, while status -666 needs more than 1015. A clone
        // exactly on the limit fails both.
        const float d2 = vdist2(probe, SceneCamera), limit = (far + 1.5f * r) * (far + 1.5f * r);
        if (c.DrawStatus == STATUS_FAR_ONLY ? !(d2 > limit) : !(d2 < limit)) return;
        build();
    }
    if (c.DrawStatus == STATUS_NEAR_ONLY || c.DrawStatus == STATUS_NO_DEPTH || c.DrawStatus == STATUS_ALWAYS ||
        (c.DrawStatus >= 2 && c.DrawStatus <= 10))
        c.NearVisible = c.Visible;
    c.ExteriorPending = 0;
    // A posed world object stands where the key centre of its first key is.
    CVector centre = c.WorldMatrix.Translation();
    // The key index is checked against NODE_KEYS because Key1 comes straight from the record.
    // Without a usable tree or key the centre stays at the matrix translation.
    if (c.Type == TYPE_WORLD && c.WO < NbWorldObjects && WorldTrees[c.WO] && c.Key1 >= 0 && c.Key1 < NODE_KEYS)
        centre = vmulPoint(WorldTrees[c.WO]->KeyCentres[c.Key1], c.WorldMatrix);
    // A wider test, 2.5 radii around the centre, can set NearVisible for a clone that is itself
    // out of view.
    if (Occlusion(centre, 2.5f * R)) c.NearVisible = 1;
    // For status 0 and below, the switch ran only the distance test, so the view test follows
    // here, around the centre of the posed object. A positive status is not tested again.
    if (!c.Visible) {
        if (c.DrawStatus > 0) return;
        c.Visible = CloneTest(c, centre, r, true);
        if (!c.Visible) return;
    }
    DrawnClone = i;
    ActualClonePosition = c.Position;
    ActualCloneRotation = c.Rotation;
    DrawnCloneVSParams = c.VSParams;
    DrawnClonePSParams = c.PSParams;
    // The clone leaves with Visible set, so the stencil passes still take its shadow volumes while
    // the lit passes skip it by this same flag.
    if (c.OnlyShadow) return;
    if (noDepth) api->SetParams(1, 0);
    api->LoadWorldMatrix(c.WorldMatrix);
    // These are set before the hook and read after it: a hook that writes ActualCloneWO swaps the
    // object drawn, and one that clears DrawActualClone drops the draw. A negative index falls
    // back to the clone's own object.
    ActualCloneWO = c.WO;
    DrawActualClone = 1;
    ActualCloneCull = 0;
    RunHook(c.PreShader);
    c.Drawn = DrawActualClone;
    if (ActualCloneWO < 0) ActualCloneWO = c.WO;
    if (!c.Drawn) return;
    DrawEachEnviro = c.DrawEnviro;
    if (c.TagDirty) {
        c.Tag = (int16_t)drawn->WO_w_added(centre);
        c.TagPosition = centre;
        c.TagDirty = 0;
    } else if (vdist2(c.TagPosition, centre) > SMALLF2) {
        // The distance is taken from the place of the last search, so slow drift adds up until it
        // passes SMALLF2 and the container is looked up again.
        c.Tag = (int16_t)drawn->WO_w_added(centre);
        c.TagPosition = centre;
    }
    // With -666 the hook runs ahead of the normal draw and does not replace it. ActualCloneWO is
    // read only afterwards, so this hook can change the object as well.
    if (c.ShaderNumber == -666) RunHook(c.ShaderFunction);
    const int w = ActualCloneWO;
    if (c.Type == TYPE_ADDED) {
        DrawAddedClone(c, w, centre, drawn);
        return;
    }
    // A boned object is drawn even when it only casts shadows of its own.
    if (c.Type == TYPE_WORLD) OnlyShadowsActive = 0;
    CloneTypedDraw(i, c, w, centre, 0, -1, drawn);
    OnlyShadowsActive = 1;
}

// A clone with a shader number of its own is drawn with that shader alone. Otherwise a light is
// chosen from its container or surroundings, and that choice decides between the plain draw and
// the exterior one.
void ZOR::DrawAddedClone(InfoClone& c, int w, CVector centre, ZOR* drawn) {
    C3DAPIBASE* api = RenderDevice;
    if (w < 0 || w >= NbAddedObjects || w >= SCENE_OBJECTS || !AddedObjects[w]) return;
    CObject3D* o = AddedObjects[w];
    api->SetParams(4, TurnedCulling(drawn) ? 4 : 5);
    if (c.ShaderNumber >= 0) {
        RunHook(c.ShaderFunction);
        CVertexBuffer* e = c.ShaderNumber < SCENE_USER_SHADERS ? UserShaders[c.ShaderNumber] : nullptr;
        if (e && AddedVB[w]) {
            api->SetEffect(e);
            api->SetVertexBuffer(AddedVB[w]);
            api->DrawVertexBuffer();
            api->SetEffect(nullptr);
        }
        // Leaves even when the shader is not loaded or there is no buffer; such a clone is not
        // drawn with a built-in effect instead.
        return;
    }
    // The clone's light: the day light for exterior clones, else the nearest device light.
    const CVector lp = vadd(centre, vmake(0, -0.5f, 0));
    int L = -1;
    bool exterior = false;
    // Without a container, an exterior object takes the day light and any other the nearest device
    // light. NoExteriorObjects then forces the plain draw.
    if (c.Tag < 0 || c.Tag >= drawn->NbWorldObjects || !drawn->WorldObjects[c.Tag]) {
        if (Exterior(o)) {
            CVector p = lp;
            exterior = drawn->ExteriorLighted(p);
            L = DAY;
        } else {
            L = GetCloserLight(api, lp);
        }
        if (drawn->NoExteriorObjects) exterior = false;
    } else {
        const CObject3D* W = drawn->WorldObjects[c.Tag];
        if (WorldKind(W) > 1) {
            exterior = true;
            L = DAY;
        } else {
            // The first slot that is not the day light wins: slots of DAY and 3 give light 3. Only
            // when both hold DAY is the day light kept.
            L = W->LightSlots[0] != DAY ? W->LightSlots[0] : W->LightSlots[1] != DAY ? W->LightSlots[1] : DAY;
        }
    }
    const int count = api->NumberOfLights;
    if (L == DAY && Exterior(o)) {
        // The day light lent to the first free device light, none with every light in use.
        if (count >= 0 && count < NUMBER_OF_LIGHTS) {
            // The light is placed relative to the clone: for a centre of (5, 0, 0) and a
            // DaylightPosition of (0, 1, 0) it stands at (5, -100, 0). Each clone therefore sets
            // it anew, and the count is restored at the end.
            api->SetLightPoint(count, vsub(centre, vscale(drawn->DaylightPosition, 100.0f)), drawn->DaylightColor[0],
                               drawn->DaylightColor[1], drawn->DaylightColor[2], 0.1f, 50.0f);
            L = count;
        } else {
            L = -1;
        }
    }
    CMatrix reflection = api->Reflection;
    OnlyShadowsActive = 0;
    auto plain = [&]() { DrawAdded(w, centre, c.WorldMatrix, reflection, -1, -1, 0, 0, nullptr, drawn); };
    auto ext = [&]() { DrawAddedExt(w, L, centre, c.WorldMatrix, reflection, -1, -1, 0, nullptr, drawn); };
    auto exteriorDraw = [&]() {
        AddedPassMode = 0;
        drawn->CurrentLightSlot = 0;
        if (!InverseCulling || WaterLevel <= 0) ext();
        else if (centre.y - c.Height < -WaterLevel - ScriptReflectionPlane.d && !o->Effects[3]) ext();
        AddedPassMode = 0;
    };
    // The exterior draw needs all three: an exterior place, daylight switched on and an exterior
    // object.
    if (!exterior || !DaylightOn || !Exterior(o)) {
        plain();
    } else if (shadowMethod < 2 || o->Env) {
        // Cleared for each clone that gets past the status switch, and set again only here, when
        // more than the ambient part is being drawn.
        if (!drawn->AmbientOnly) c.ExteriorPending = 1;
        AddedPassMode = 0;
        ext();
    } else if (!o->Effects[5] || !OptimizationsShadowsOne) {
        exteriorDraw();
    } else if (!drawn->AmbientOnly) {
        // An object with its own Effects[5] under OptimizationsShadowsOne is left out when only
        // ambient light is drawn.
        exteriorDraw();
    }
    OnlyShadowsActive = 1;
    api->NumberOfLights = count;
}

// Gives the clones' scene the eye and corners of the drawn scene before its visibility tests. They
// are not put back afterwards.
void ZOR::ViewPyramidOf(ZOR* drawn) {
    if (drawn == this) return;
    ViewEye = drawn->ViewEye;
    for (int k = 0; k < 4; k++) ViewCorners[k] = drawn->ViewCorners[k];
}

// Repeats for the later passes the set-up DrawFrameClone does, so a PreShader hook runs once per
// pass and not once per frame. False means the hook dropped the clone. The single-light pass
// passes false for loadMatrix and loads the matrix itself after the hook.
bool ZOR::CloneInHand(int i, InfoClone& c, bool loadMatrix) {
    DrawEachEnviro = c.DrawEnviro;
    DrawnClone = i;
    ActualClonePosition = c.Position;
    ActualCloneRotation = c.Rotation;
    DrawnCloneVSParams = c.VSParams;
    DrawnClonePSParams = c.PSParams;
    if (loadMatrix) RenderDevice->LoadWorldMatrix(c.WorldMatrix);
    ActualCloneWO = c.WO;
    DrawActualClone = 1;
    ActualCloneCull = 0;
    RunHook(c.PreShader);
    if (ActualCloneWO < 0) ActualCloneWO = c.WO;
    return DrawActualClone != 0;
}

void ZOR::EndClonePass(ZOR* drawn) {
    // Back to the drawn scene after a secondary scene's clones (its own leave the global alone).
    if (drawn != this) ActualScene = drawn;
    DrawActualClone = 0;
    // A value of 0 or more makes SelfShadowedAddedClone take the clone's shader parameters instead
    // of the material's, so it must not outlive the pass.
    DrawnClone = -1;
}

void ZOR::ClonesDrawingSingleLight(int light, float range, ZOR* drawn) {
    if (!drawn) drawn = this;
    C3DAPIBASE* api = RenderDevice;
    if (!api || !DrawClones || !SceneReady) return;
    const CLightAPI* L = drawn->DeviceLight(light);
    if (!L) return;
    const unsigned char savedEnviro = DrawEachEnviro;
    CurrentLightSlot = -1;
    ShadowProjectionsOf(drawn);
    if (drawn != this) ActualScene = this;
    // A light that fades is cut at the distance threshold / attenuation: a threshold of 10 and an
    // attenuation of 0.5 shorten a range of 50 to 20. With no attenuation the division is avoided
    // and the range stands.
    const float reach = L->Attenuation > 0 ? std::min(range, LightDrawThreshold / L->Attenuation) : range;
    for (int i = 0; i < CloneCount(); i++) {
        if (!CloneInUse(i)) continue;
        InfoClone& c = Clones[i];
        if (!c.Visible || c.OnlyShadow) continue;
        api->SetParams(1, 1);
        api->SetParams(4, 5);
        api->SaveStates();
        if (CloneInHand(i, c, false)) {
            api->LoadWorldMatrix(c.WorldMatrix);
            const CVector centre = c.WorldMatrix.Translation();
            const CObject3D* obj = CloneObject(c, c.WO);
            const float d = std::sqrt(vdist2(centre, L->Position));
            const int w = ActualCloneWO;
            // The radius is that of the clone's own object, even if the hook chose another to
            // draw. With radius 5 and reach 20 a clone at 24 is lit and one at 25 is not.
            if (obj && d < obj->Radius + reach) {
                if (c.Type == TYPE_ADDED) {
                    // A clone drawn with a shader of its own gets no added light. AddedPassMode is
                    // 1 only for the length of this draw.
                    if (c.ShaderNumber < 0 && w < NbAddedObjects && w < SCENE_OBJECTS) {
                        OnlyShadowsActive = 0;
                        api->SetParams(4, TurnedCulling(drawn) ? 4 : 5);
                        AddedPassMode = 1;
                        DrawAddedSingleLight(w, centre, c.WorldMatrix, light);
                        AddedPassMode = 0;
                        OnlyShadowsActive = 1;
                    }
                } else {
                    if (c.Type == TYPE_WORLD) OnlyShadowsActive = 0;
                    CloneTypedDraw(i, c, w, centre, -1, light, drawn);
                    OnlyShadowsActive = 1;
                }
            }
        }
        api->ReloadStates();
    }
    EndClonePass(drawn);
    DrawEachEnviro = savedEnviro;
}

// The owner of the clones draws with its own members, so the light matrices of the drawn scene are
// copied in first.
void ZOR::ShadowProjectionsOf(ZOR* drawn) {
    if (drawn == this) return;
    ShadowLightViewProj = drawn->ShadowLightViewProj;
    for (int k = 0; k < 4; k++) ShadowRefMatrices[k] = drawn->ShadowRefMatrices[k];
}

// The three lights of an added object's clone for the volume passes: sorted on the spot, or the
// lights kept with the world object holding it (the object's own box lights when none).
void ZOR::CloneLights(const InfoClone& c, CObject3D* o, CVector centre, ZOR* drawn, int l[3]) {
    if (!drawn->UseLightSlots) {
        LightSort(nullptr, centre, c.Tag, &l[0], &l[1], &l[2], drawn);
        return;
    }
    // The object's own three lights start at entry 16 of its LightSlots, while a world object's
    // start at entry 0.
    const int* s = c.Tag >= 0 && c.Tag < drawn->NbWorldObjects && drawn->WorldObjects[c.Tag] ? drawn->WorldObjects[c.Tag]->LightSlots.data()
                                                                                           : o->LightSlots.data() + 16;
    for (int k = 0; k < 3; k++) l[k] = s[k];
}

// Hands f each visible clone with the index chosen by the hook and the position from its matrix.
// OnlyShadow clones are included, unlike in the lit passes. That index is never negative, so
// callbacks check only its upper bound.
template <class F>
void ZOR::EachCloneInHand(F f) {
    C3DAPIBASE* api = RenderDevice;
    for (int i = 0; i < CloneCount(); i++) {
        if (!CloneInUse(i)) continue;
        InfoClone& c = Clones[i];
        if (!c.Visible) continue;
        api->SaveStates();
        if (CloneInHand(i, c, true)) f(i, c, ActualCloneWO, c.WorldMatrix.Translation());
        api->ReloadStates();
    }
}

// Returns true when at least one volume was drawn, counting both the typed draws and the added
// objects.
bool ZOR::ClonesStencilBufferShadowing(int light, ZOR* drawn) {
    if (!drawn) drawn = this;
    C3DAPIBASE* api = RenderDevice;
    if (!api || !SceneReady || !api->StencilAvailable) return false;
    if (drawn != this) ActualScene = this;
    api->SetParams(1, 1);
    api->SetParams(1, 17);
    api->SetParams(11, 0);
    int count = 0;
    EachCloneInHand([&](int i, InfoClone& c, int w, CVector centre) {
        if (c.Type != TYPE_ADDED) {
            count += CloneTypedDraw(i, c, w, centre, 1, light, drawn);
            return;
        }
        if (w >= NbAddedObjects || w >= SCENE_OBJECTS || !AddedObjects[w]) return;
        CObject3D* o = AddedObjects[w];
        int l[3];
        CloneLights(c, o, centre, drawn, l);
        const int n = api->NumberOfLights;
        // The day light has no device index, so when it is the light asked for, the volume is
        // drawn with the lent one: with two lights in use that is index 2.
        int use = light;
        bool lent = true;
        if (l[0] == DAY && Exterior(o)) {
            // The day light lent to the first free device light; none with every light in use.
            lent = n >= 0 && n < NUMBER_OF_LIGHTS;
            if (lent)
                api->SetLightPoint(n, vsub(centre, vscale(drawn->DaylightPosition, 100.0f)), drawn->DaylightColor[0],
                                   drawn->DaylightColor[1], drawn->DaylightColor[2], 0.1f, 50.0f);
            if (light == DAY) use = n;
        }
        if (lent && c.Shadow == 1) {
            if (l[0] == light) {
                DrawAddedShadowVolumeConic(w, use, o, c.WorldMatrix, drawn);
                count++;
            } else if (l[1] == light && drawn->UseLightSlots > 0) {
                DrawAddedShadowVolumeConic(w, light, o, c.WorldMatrix, drawn);
                count++;
            }
        }
        api->NumberOfLights = n;
    });
    EndClonePass(drawn);
    api->SetParams(11, 0);
    return count > 0;
}

// Typed clones are drawn in mode 2 without a look at c.Shadow, which is checked only for added
// objects.
bool ZOR::ClonesStencilBufferShadowingSingleLight(int light, float range, ZOR* drawn) {
    if (!drawn) drawn = this;
    C3DAPIBASE* api = RenderDevice;
    if (!api || !SceneReady || !api->StencilAvailable) return false;
    const CLightAPI* L = drawn->DeviceLight(light);
    if (!L) return false;
    const unsigned char savedEnviro = DrawEachEnviro;
    if (drawn != this) ActualScene = this;
    CurrentLightSlot = -1;
    api->SetParams(1, 1);
    api->SetParams(11, 0);
    int count = 0;
    EachCloneInHand([&](int i, InfoClone& c, int w, CVector centre) {
        // The clone's position point alone decides; the object's size does not enter.
        if (!(std::sqrt(vdist2(centre, L->Position)) < range)) return;
        if (c.Type != TYPE_ADDED) {
            count += CloneTypedDraw(i, c, w, centre, 2, light, drawn);
        } else if (w < NbAddedObjects && w < SCENE_OBJECTS && AddedObjects[w] && c.Shadow == 1) {
            DrawAddedShadowVolumeConic(w, light, AddedObjects[w], c.WorldMatrix, drawn);
            count++;
        }
    });
    EndClonePass(drawn);
    DrawEachEnviro = savedEnviro;
    api->SetParams(11, 0);
    return count > 0;
}

// Draws a clone again for one light, but only if that light is among the three sorted for it. A
// negative light, which includes the day light, uses the exterior sort.
void ZOR::ClonesDrawingSelfShadows(int light, bool stencil, ZOR* drawn) {
    if (!drawn) drawn = this;
    C3DAPIBASE* api = RenderDevice;
    if (!api || !DrawClones || !SceneReady) return;
    ShadowProjectionsOf(drawn);
    if (drawn != this) {
        ShadowLightVector = drawn->ShadowLightVector;
        ActualScene = this;
    }
    const unsigned char savedEnviro = drawn->DrawEachEnviro;
    ViewPyramidOf(drawn);
    CMatrix reflection = api->Reflection;
    for (int i = 0; i < CloneCount(); i++) {
        if (!CloneInUse(i)) continue;
        InfoClone& c = Clones[i];
        if (!c.Visible || c.OnlyShadow) continue;
        api->SaveStates();
        api->SetParams(1, 1);
        api->SetParams(4, 5);
        api->SetParams(11, 0);
        if (CloneInHand(i, c, true)) {
            if (stencil) api->SetParams(12, 25);
            const CVector centre = c.WorldMatrix.Translation();
            int o[3];
            if (light < 0) LightSortExt(nullptr, centre, c.Tag, &o[0], &o[1], &o[2], drawn);
            else LightSort(nullptr, centre, c.Tag, &o[0], &o[1], &o[2], drawn, light);
            // Slots count from 1: with lights 4, 7 and 2, light 2 gives slot 3. If none matches,
            // the slot stays -1 and the clone is not drawn.
            int slot = -1;
            for (int k = 0; k < 3; k++)
                if (o[k] == light) slot = k + 1;
            drawn->CurrentLightSlot = slot;
            const int w = ActualCloneWO;
            if (slot > 0) {
                if (c.Type != TYPE_ADDED) {
                    if (c.Type == TYPE_WORLD) OnlyShadowsActive = 0;
                    CloneTypedDraw(i, c, w, centre, 0, light, drawn);
                    OnlyShadowsActive = 1;
                } else if (w < NbAddedObjects && w < SCENE_OBJECTS && AddedObjects[w]) {
                    SelfShadowedAddedClone(c, w, centre, light, o, stencil, reflection, drawn);
                }
            }
        }
        api->ReloadStates();
    }
    EndClonePass(drawn);
    drawn->DrawEachEnviro = savedEnviro;
}

// Takes one of three routes: the clone's own shader, a draw made here when Status is 0 or more, or
// the ordinary added-object draws for a negative Status.
void ZOR::SelfShadowedAddedClone(InfoClone& c, int w, CVector centre, int light, const int o[3], bool stencil,
                                 const CMatrix& reflection, ZOR* drawn) {
    C3DAPIBASE* api = RenderDevice;
    CObject3D* A = AddedObjects[w];
    CVertexBuffer* B = AddedVB[w];
    api->SetParams(4, TurnedCulling(drawn) ? 4 : 5);
    // Only the first two lights are looked at, so a light in the third place leaves -1.
    int sel = o[0] == light ? o[0] : -1;
    if (o[1] == light) sel = o[1];
    if (sel == o[1] && A->Env && !EnvMappingInLight) return;
    const int count = api->NumberOfLights;
    if (o[0] == light && light == DAY && Exterior(A)) {
        // The day light lent to the first free device light, unattenuated; none with all in use.
        if (count < 0 || count >= NUMBER_OF_LIGHTS) return;
        api->SetLightPoint(count, vsub(centre, vscale(drawn->DaylightPosition, 100.0f)), drawn->DaylightColor[0],
                           drawn->DaylightColor[1], drawn->DaylightColor[2], 0.0f, 50.0f);
        // The count is put back at once, while sel keeps the index of the lent light, so the
        // returns below have nothing to restore.
        api->NumberOfLights = count;
        sel = count;
    }
    if (c.ShaderNumber >= 0) {
        RunHook(c.ShaderFunction);
        CVertexBuffer* e = c.ShaderNumber < SCENE_USER_SHADERS ? UserShaders[c.ShaderNumber] : nullptr;
        if (e && B) {
            api->SetEffect(e);
            api->SetVertexBuffer(B);
            api->DrawVertexBuffer();
            api->SetEffect(nullptr);
        }
        return;
    }
    const bool stencilled = shadowMethod == 0 && stencil;
    if (A->Status >= 0) {
        if (stencilled) api->SetParams(12, 25);
        if (light == DAY) {
            if (drawn->NoExteriorObjects) return;
            AddedPassMode = 1;
            drawn->CurrentLightSlot = 1;
            // Same bound as in DrawAddedClone, but under water culling this draw wants an object
            // that has its own Effects[3], where exteriorDraw wants one without.
            if (!InverseCulling || WaterLevel <= 0 ||
                (centre.y - c.Height < -WaterLevel - ScriptReflectionPlane.d && A->Effects[CTX_DAYLIGHT]))
                DrawAddedExt(w, sel, centre, c.WorldMatrix, reflection, -1, -1, 0, nullptr, drawn);
            AddedPassMode = 0;
            return;
        }
        if (!B) return;
        // Sized for the larger of the two detail levels plus one: 4 and 6 groups give 7 entries.
        std::vector<int> list((size_t)std::max(B->Groups.count, B->LowDetail ? B->LowDetail->Groups.count : 0) + 1, -1);
        const int groups = GetMaterialRelatives(B, list.data());
        const CObject3D* owner = AddedKeySource(w);
        const bool morph = owner && owner->nKeys > 0;
        for (int k = 0; k < groups; k++) {
            CObject3D* mo = GetMaterialObject(A, list[(size_t)k]);
            api->SetFlag(k == 0 ? -1 : k);
            const int slotEffect = morph ? effect_BUMPWO_A_MORPH : effect_BUMPWO_A;
            const int basicEffect = morph ? effect_BUMPWO_A_MORPH_BASIC : effect_BUMPWO_A_BASIC;
            CVertexBuffer* E = EffectSlots[slotEffect];
            // The material's own effect replaces the scene's. It is read from the light context
            // while the slot still holds the basic effect, and from the other context once the
            // slot has been changed.
            CVertexBuffer* own = mo->Effects[E == EffectSlots[basicEffect] ? CTX_LIGHT : CTX_FOURTY];
            if (own) E = own;
            if (!E) continue;
            if (morph) E->setFloat("Interpolant", B->Interpolant);
            const int s = drawn->CurrentLightSlot;
            // A light in the third slot gives -1, so no group is drawn for it.
            const int l = s == 1 ? o[0] : s == 2 ? o[1] : -1;
            const CLightAPI* L = l >= 0 ? DeviceLight(l) : nullptr;
            if (!L) continue;
            E->setMatrixViewProj("VIEWPROJ");
            E->setMatrix("WORLD", c.WorldMatrix);
            E->setVector4("VSParams", DrawnClone >= 0 ? DrawnCloneVSParams : mo->Rare->ParamVS);
            E->setVector4("PSParams", DrawnClone >= 0 ? DrawnClonePSParams : mo->Rare->ParamPS);
            E->setMatrix("REFLEC", api->Reflection);
            LightParameters(E, *L);
            api->SetEffect(E);
            api->SetVertexBuffer(B);
            api->DrawVertexBuffer();
        }
        // Undoes what the loop set, or the next draw would start with the last group's flag and
        // effect.
        api->SetFlag(-1);
        Resetnfo(B);
        api->SetEffect(nullptr);
        api->SetEffectContext(nullptr);
        return;
    }
    // Drawn through the added-object draws.
    const int saved = drawn->CurrentLightSlot;
    // Status is negative here, so its bits are read in two's complement: -1 has this bit set and
    // draws with slot -1, while -8 does not and keeps the slot. The saved slot is restored at the
    // end.
    if (A->Status & 4) drawn->CurrentLightSlot = -1;
    if (stencilled) api->SetParams(12, 25);
    AddedPassMode = 1;
    // A day light that was not lent is still -666 and fails this test, so an object that is not
    // exterior gets no daylight draw.
    if (sel >= 0) {
        OnlyShadowsActive = 0;
        if (Exterior(A) && !drawn->NoExteriorObjects)
            DrawAddedExt(w, sel, centre, c.WorldMatrix, reflection, -1, -1, 0, nullptr, drawn);
        else
            DrawAdded(w, centre, c.WorldMatrix, reflection, -1, -1, 0, 0, nullptr, drawn);
        OnlyShadowsActive = 1;
    }
    AddedPassMode = 0;
    drawn->CurrentLightSlot = saved;
}
