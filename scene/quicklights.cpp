// The quick light passes of mirror views: the lights carried by the added objects near the eye,
// each drawn once additively through the mirror's reflection, with the effect parameters of the
// full passes but no shadows, hooks, zone marks or material passes.
#include "scene/lightsets.h"
#include "scene/stencilpass.h"
#include "scene/zor.h"

#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/effectparams.h"
#include "scene/secondary.h"
#include "scene/worldboxes.h"

#include <algorithm>
#include <cmath>

using namespace stencilframe;
using namespace lightsets;

namespace {

// "FALLOFF" on the members of one set (BUMP2, BUMPWO, BUMPWO_MORPH, BUMPWO_A, BUMPWO_A_MORPH,
// MORPH_EMPTY, MORPH_PLAIN) that exist, and "Radius" on the projecting sets' members.
void SetMembers(ZOR* z, Set set, const char* name, CVector v, bool withAdded) {
    for (int w : {W_BUMP2, W_BUMPWO, W_BUMPWO_MORPH, W_BUMPWO_A, W_BUMPWO_A_MORPH, W_MORPH_EMPTY, W_MORPH_PLAIN}) {
        // Without withAdded, the two BUMPWO_A members keep their values. DrawQuickDynamicLighting
        // asks for that when it writes "Radius".
        if (!withAdded && (w == W_BUMPWO_A || w == W_BUMPWO_A_MORPH)) continue;
        // A negative entry in SETS means the set has no such member, and an empty effect slot is
        // passed over in the same way.
        const int e = SETS[set][w];
        if (e >= 0 && z->EffectSlots[e]) z->EffectSlots[e]->setVector(name, v);
    }
}

}  // namespace

// Carried lights take the device slots from r0 upwards, above the lights the device already has.
// With r0 = 3 and two lights taken, slots 3 and 4 are filled and 5 is returned. NumberOfLights is
// back at 3 by then, so the result tells how far the slots were filled, not how many lights stay
// in use. Without a device the result is 0.
int ZOR::DrawQuickDynamicLighting(CMatrix M, int secondaries, int clones, float, float, bool anyZone) {
    C3DAPIBASE* api = RenderDevice;
    if (!api) return 0;
    Frames();
    // 1-2. Gathering, up to the device's capacity.
    const int r0 = DeviceLightCount();
    int k = r0;
    // Indexed by device slot, not by gathering order, so the entries below r0 stay at their
    // defaults. Refilling the whole array keeps a previous call's carriers out.
    QuickLights.assign(NUMBER_OF_LIGHTS, CarriedLight());
    const float nearEye = api->Focal * 0.0333333f, shadowNear = SC_VR_SCALINGFACTOR * ZFarShadows;
    // Objects are taken in index order until the slots run out. Lights of later objects are then
    // left out without a message, even if they are closer to the eye.
    for (int i = 0; i < NbAddedObjects && i < SCENE_OBJECTS && k < NUMBER_OF_LIGHTS; i++) {
        CObject3D* o = AddedObjects[i];
        if (!o) continue;
        const ObjectFrame& f = AddedFrame[(size_t)i];
        // Written as a negated "less than", so a distance that is not a number skips the object
        // too.
        if (!(Distance(o->MatrixObj.Translation(), SceneCamera) < nearEye)) continue;
        const int c = f.ContainerWO;
        // A container index outside the world objects does not count as in a zone, unless anyZone
        // lets every object through.
        const bool inZone = anyZone || (c >= 0 && c < NbWorldObjects && WorldFrame[(size_t)c].DrawMark);
        // An object can contribute two lights. The second also needs the object itself in view,
        // while the first can light the scene from a carrier that is out of view.
        for (int r = 0; r < 2 && k < NUMBER_OF_LIGHTS; r++) {
            const CObjectLight& l = o->ObjectLights[r];
            if (!(l.Attenuation > 0) || (r == 1 && !f.FrameInView)) continue;
            // The light's position is stored relative to its carrier, so the object's matrix takes
            // it to where the distance, occlusion and device calls need it.
            CVector p = vmulPoint(l.Position, o->MatrixObj);
            const bool near = Distance(p, SceneCamera) < shadowNear;
            // A first light with the ALWAYS_ON bit is taken without calling Occlusion. Any other
            // light must pass all three tests: occlusion, zone and distance.
            const bool taken = (r == 0 && (l.Quality & ALWAYS_ON)) || (Occlusion(p, l.Range) && inZone && near);
            if (!taken) continue;
            api->SetLightPoint(k, p, l.Color.r, l.Color.g, l.Color.b, l.Attenuation, l.Range);
            CarriedLight& e = QuickLights[(size_t)k];
            e.FallOff = l.Penumbra;
            // The code keeps the object's index plus one, with the sign of the light's kind:
            // object 4 gives 5 or -5. The added one keeps object 0 apart from the value 0, which
            // stands for a first light of kind 0.
            e.Carrier = l.Kind == 0 ? (r == 0 ? 0 : -1) : l.Kind > 0 ? i + 1 : -(i + 1);
            e.Map = l.Kind != 0 && (l.Kind == SPOT_MAP || l.Kind == -SPOT_MAP);
            e.MapRadius = l.Scale;
            e.MapTexture = l.Texture;
            e.Object = o;
            k++;
        }
    }
    // 3. One pass per light; they are in use meanwhile.
    if (k == r0) return r0;
    // The device must count the gathered lights while their passes run. The count goes back to r0
    // before the return.
    api->NumberOfLights = k;
    for (int j = r0; j < k; j++) {
        const CarriedLight& e = QuickLights[(size_t)j];
        const CVector f = vmake(e.FallOff, e.FallOff, e.FallOff);
        const bool spot = e.Carrier != 0, soft = DynamicShadowMode == 3;
        // The soft spot sets receive the falloff only in mode 3. In every other case, point lights
        // included, it goes to FOURTY_SOFT.
        SetMembers(this, spot && soft ? (e.Map ? SPOTM_SOFT : SPOT_SOFT) : FOURTY_SOFT, "FALLOFF", f, true);
        if (spot && e.Map) {
            // The shaders get the reciprocal with y negated: a MapRadius of 4 gives (0.25, -0.25,
            // 0). A radius of zero gives zeros instead of a division by zero.
            const float r = e.MapRadius != 0 ? 1.0f / e.MapRadius : 0.0f;
            const CVector radius = vmake(r, -r, 0);
            SetMembers(this, SPM, "Radius", radius, false);
            // The modes add up: below 2 only SPM gets the radius, mode 2 adds SPOTM, and mode 3
            // adds SPOTM_SOFT as well.
            if (DynamicShadowMode >= 2) SetMembers(this, SPOTM, "Radius", radius, false);
            if (DynamicShadowMode >= 3) SetMembers(this, SPOTM_SOFT, "Radius", radius, false);
            DrawQuickSpotLightMap(j, M, SpotAxis(e.Object, e.Carrier), e.MapTexture, secondaries, clones);
        } else {
            // A spot without a map also comes here and is drawn by the point light pass.
            DrawQuickDynamicLight(j, M, secondaries, clones);
        }
    }
    // 4.
    api->NumberOfLights = r0;
    return k;
}

// Takes a signed carrier code instead of a direction: AddedOfIndex finds the object and SpotAxis
// turns object and code into the axis for the overload that draws.
void ZOR::DrawQuickSpotLightMap(int n, CMatrix M, int code, int map, int secondaries, int clones) {
    DrawQuickSpotLightMap(n, M, SpotAxis(AddedOfIndex(this, code), code), map, secondaries, clones);
}

namespace {

// The quick pass of light n through reflection M: a point light, or a spot projecting texture
// `map` along `direction`.
class QuickPass {
public:
    // The secondaries flag is dropped when the scene is itself a secondary one, so the pass does
    // not descend again. It governs SecondaryAdded only: ClonesAndBoned visits the secondary
    // scenes whenever clones is set.
    QuickPass(ZOR* z, int n, const CMatrix& M, bool projecting, CVector direction, int map, int secondaries, int clones)
        : z(z), api(z->RenderDevice), n(n), M(M), projecting(projecting), direction(direction), map(map),
          secondaries(secondaries != 0 && !z->IsSecondaryScene), clones(clones != 0) {}

    // The steps depend on their order. L is copied first because Entry, Marks and Parameters read
    // it; the working set is chosen before Parameters writes to it; and the marks must exist
    // before the added objects are drawn. A missing light n ends the pass before any state has
    // changed.
    void Draw() {
        const CLightAPI* light = z->DeviceLight(n);
        if (!light) return;
        L = *light;
        Entry();
        Marks();
        CopySet(z, projecting ? SPM : BASIC);
        Parameters();
        // Only the opaque groups of world objects for a point light, all of them for a spot.
        if (projecting) AllGroups(api);
        else OpaqueGroups(api);
        // With shadowMethod 0 this state holds for the world objects only; AddedObjects sets it
        // back to 0 before its sweeps.
        if (z->shadowMethod == 0) api->SetParams(11, 4);
        WorldObjects();
        AddedObjects();
        if (secondaries) SecondaryAdded();
        api->SetParams(21, 265);
        api->SetParams(1, 1);
        AllGroups(api);
        api->SetEffect(nullptr);
        api->SetEffectContext(nullptr);
        if (clones) ClonesAndBoned();
        if (projecting) {
            // Only the projecting pass put SPM in the working slots, so only it has to bring BASIC
            // back for whatever draws next.
            CopySet(z, BASIC);
            api->SetParams(11, 0);
            api->SetParams(9, 20);
            FrontClockwise(api, false);
            api->SetParams(14, 0);
            api->SetParams(1, 1);
            api->SetParams(1, 266);
        }
        // This runs even when no mode was forced, and it gives the secondary scenes the main
        // scene's entry mode, not one of their own.
        SetMode(entryMode);
    }

private:
    ZOR* z;
    C3DAPIBASE* api;
    int n;
    CMatrix M;
    bool projecting;
    CVector direction;
    int map;
    bool secondaries, clones;
    // A copy taken at the start of Draw, which every later step reads for position and range.
    CLightAPI L;
    int entryMode = 0;

    // Each scene holds its own DynamicShadowMode, so a change must reach the secondary scenes too,
    // or their objects would be drawn under another mode.
    void SetMode(int mode) {
        z->DynamicShadowMode = mode;
        EachSecondary(z, [mode](SecondaryScene*, ZOR* S) { S->DynamicShadowMode = mode; });
    }

    // 1. The containers kept, the forced mode, the states; the projector's view-projection to the
    // projecting effects.
    void Entry() {
        z->SavedTextureContainer = api->Textures;
        z->SavedLightmapContainer = api->Lightmaps;
        z->SavedLightmaps = api->LightmapList;
        entryMode = z->DynamicShadowMode;
        // A negative forced mode means that nothing is forced.
        if (z->ForcedDynamicShadowMode >= 0) SetMode(z->ForcedDynamicShadowMode);
        if (projecting) DRAWDYNAMICLIGHTS_NB++;
        FrontClockwise(api, false);
        api->SetParams(1, 1);
        api->SetParams(1, 17);
        api->LoadViewMatrix(z->CameraViewMatrix);
        api->SetParams(14, 0);
        // A point light has no projector, so its setup ends here with the camera view still
        // loaded.
        if (!projecting) {
            api->SetParams(1, 1);
            api->SetParams(1, 266);
            FrontClockwise(api, false);
            return;
        }
        // The camera view is built afresh from the eye and target, with EyeMatrix applied after
        // it, to be loaded once the projector's view is no longer needed.
        CMatrix V;
        V.Id();
        V.View(z->SceneCamera, vsub(z->SceneTarget, z->SceneCamera), 0.0f);
        V = V * z->EyeMatrix;
        // The current surface is noted before the projection is changed to 135 degrees, so that
        // BackToDrawingSurface can return to it afterwards.
        const int surface = api->States.getState(74);
        api->SetProjectionFov(135.0f);
        CMatrix P;
        P.Id();
        // The projector looks from the light's position along the spot's direction. This view has
        // to be the loaded one while AffectRefsEffectsSpotMap runs.
        P.View(L.Position, direction, 0.0f);
        api->LoadViewMatrix(P);
        CVector eye = L.Position;
        z->AffectRefsEffectsSpotMap(eye);
        z->BackToDrawingSurface(surface);
        api->LoadViewMatrix(V);
        api->SetEffectContext(nullptr);
        AllGroups(api);
        api->SetParams(21, 265);
        api->SetParams(1, 1);
        FrontClockwise(api, false);
    }

    // 2. The light marks of the added objects.
    void Marks() {
        for (int i = 0; i < z->NbAddedObjects && i < SCENE_OBJECTS; i++) {
            CObject3D* o = z->AddedObjects[i];
            ObjectFrame& f = z->AddedFrame[(size_t)i];
            // Cleared before the null test, so an empty entry cannot keep a mark from an earlier
            // light.
            f.DrawMark = 0;
            if (!o) continue;
            const CVector p = o->MatrixObj.Translation();
            // A spot reaches 0.8 of its range plus the object's radius: with range 10 and radius
            // 2, an object closer than 10 is marked. A point light also asks Caster and leaves the
            // distance to WithinReach. Secondary scenes are not marked here.
            if (projecting)
                f.DrawMark = f.FrameVisible && Distance(p, L.Position) < 0.8f * L.Range + o->Radius;
            else
                f.DrawMark = Caster(z, i) && WithinReach(o, p, L.Position, L.Range);
        }
    }

    // 4. The view, reflection and light on the working effects (and, for a projecting light, on
    // the script effects the objects use as its contexts).
    void Parameters() {
        if (projecting) {
            // Entry left its rebuilt view loaded. The camera's own matrix must replace it before
            // setMatrixViewProj is called below.
            api->LoadViewMatrix(z->CameraViewMatrix);
            FrontCounterClockwise(api, false);
        } else {
            FrontClockwise(api, false);
        }
        api->SetParams(1, 1);
        for (int e : {effect_BUMPWO, effect_BUMPWO_A, effect_BUMPWO_D, effect_BUMPWO_MORPH, effect_BUMPWO_A_MORPH,
                      effect_BUMPWO_D_MORPH}) {
            // The projecting pass leaves the two BUMPWO_A effects alone.
            if (projecting && (e == effect_BUMPWO_A || e == effect_BUMPWO_A_MORPH)) continue;
            if (CVertexBuffer* x = z->EffectSlots[e]) {
                x->setMatrixViewProj("VIEWPROJ");
                // This is the device's current reflection. For the objects drawn by WorldObjects
                // and DrawAdded, ObjectParameters later puts M in its place.
                x->setMatrix("REFLEC", api->Reflection);
            }
        }
        for (int e : {effect_BUMPWO, effect_BUMPWO_MORPH})
            if (CVertexBuffer* x = z->EffectSlots[e]) LightParameters(x, L);
        z->SetupDynamicLightEffects(n);
        if (!projecting) return;
        // The flags are rebuilt for each light: all cleared, then set for the script effects that
        // some object uses as a spot context. An effect shared by many objects thus gets its view
        // and light parameters once, in the last loop.
        for (int k = 0; k < SCENE_USER_SHADERS; k++) z->UserShaderSpotMap[k] = 0;
        // Accepts null, since an object need not have either context.
        auto mark = [&](CVertexBuffer* e) {
            if (!e) return;
            for (int k = 0; k < SCENE_USER_SHADERS; k++)
                if (z->UserShaders[k] == e) z->UserShaderSpotMap[k] = 1;
            e->setMatrix("REFLEC", M);
        };
        for (int i = 0; i < z->NbWorldObjects && i < SCENE_OBJECTS; i++)
            if (CObject3D* o = z->WorldObjects[i]) mark(o->Effects[CTX_SPOT_MAPPING]), mark(o->Effects[CTX_SPOT]);
        for (int i = 0; i < z->NbAddedObjects && i < SCENE_OBJECTS; i++)
            if (CObject3D* o = z->AddedObjects[i]) mark(o->Effects[CTX_SPOT_MAPPING]), mark(o->Effects[CTX_SPOT]);
        for (int k = 0; k < SCENE_USER_SHADERS; k++)
            if (CVertexBuffer* e = z->UserShaders[k]; e && z->UserShaderSpotMap[k]) {
                e->setMatrixViewProj("VIEWPROJ");
                e->setMatrix("REFLEC", api->Reflection);
                e->setVector("MULTI", VECTOR_MULTI);
                LightParameters(e, L);
            }
    }

    void ObjectParameters(ZOR* S, CVertexBuffer* e, const CObject3D* o, const CMatrix& world) {
        // While a clone is being drawn, its own shader parameters replace those of the object.
        e->setMatrix("WORLD", world);
        e->setMatrix("REFLEC", M);
        e->setVector4("VSParams", z->DrawnClone >= 0 ? z->DrawnCloneVSParams : o->Rare->ParamVS);
        e->setVector4("PSParams", z->DrawnClone >= 0 ? z->DrawnClonePSParams : o->Rare->ParamPS);
        (void)S;
    }

    // 6. The static world objects the mirror view marked.
    void WorldObjects() {
        for (int i = 0; i < z->NbWorldObjects && i < SCENE_OBJECTS; i++) {
            CObject3D* o = z->WorldObjects[i];
            CVertexBuffer* vb = z->WorldBonesVB[i];
            // Objects with a WorldTrees entry are left to ClonesAndBoned, which draws them only
            // when clones are asked for.
            if (!o || z->WorldTrees[i] || !z->WorldFrame[(size_t)i].DrawMark || !vb) continue;
            CVertexBuffer* e = o->Effects[CTX_LIGHT] ? o->Effects[CTX_LIGHT] : z->EffectSlots[effect_BUMPWO];
            if (!e) continue;
            api->SetEffect(e);
            // Mirroring reverses the winding of the triangles. Parameters already chose
            // counter-clockwise fronts for a spot but clockwise ones for a point light, so the
            // point pass switches here.
            if (!projecting) FrontCounterClockwise(api, false);
            api->LoadWorldMatrix(o->MatrixObj);
            ObjectParameters(z, e, o, o->MatrixObj);
            if (projecting) api->SetTexture(1, map);
            api->SetEffectContext(&z->ContextTexBump);
            api->SetVertexBuffer(vb);
            api->DrawVertexBuffer();
            api->SetEffectContext(nullptr);
        }
    }

    // The effect of added object o of S: its own context for the pass, else the working slot.
    CVertexBuffer* AddedEffect(ZOR* S, const CObject3D* o, bool keyed) {
        CVertexBuffer* own = o->Effects[CTX_LIGHT];
        // When the working BUMPWO slot holds the SPM effect, the object's spot mapping context
        // applies, otherwise its plain spot context.
        if (projecting)
            own = o->Effects[S->EffectSlots[effect_BUMPWO] == S->EffectSlots[effect_BUMPWO_SPM] ? CTX_SPOT_MAPPING : CTX_SPOT];
        return own ? own : S->EffectSlots[keyed ? effect_BUMPWO_MORPH : effect_BUMPWO];
    }

    void DrawAdded(ZOR* S, int j) {
        CObject3D* o = S->AddedObjects[j];
        CVertexBuffer* B = S->AddedVB[j];
        if (!B) return;
        S->SetMorph(j);
        const bool keyed = S->HasKeys(j) > 0;
        CVertexBuffer* e = AddedEffect(S, o, keyed);
        if (!e) return;
        api->SetEffect(e);
        api->LoadWorldMatrix(o->MatrixObj);
        ObjectParameters(S, e, o, o->MatrixObj);
        // Only the keyed effect blends between keys, so only it is given the interpolant.
        if (keyed) e->setFloat("Interpolant", B->Interpolant);
        if (projecting) api->SetTexture(1, map);
        api->SetEffectContext(&S->ContextTexBump);
        api->SetVertexBuffer(B);
        api->DrawVertexBuffer();
        api->SetEffectContext(nullptr);
        // The plain effect is put back, so the next object in the sweep starts from the state
        // AddedStates set.
        if (keyed) api->SetEffect(S->EffectSlots[effect_BUMPWO]);
    }

    // Bit 0 stands for keyed and bit 1 for environment-mapped, giving the sweep numbers 0 to 3; an
    // object with both is drawn in sweep 3.
    static int SweepClass(ZOR* S, int j) { return (S->HasKeys(j) > 0 ? 1 : 0) + 2 * (S->AddedObjects[j]->Env ? 1 : 0); }

    // AddedObjects calls this before its sweeps and again after them. SecondaryAdded sets only the
    // effect and relies on the states left by that second call.
    void AddedStates(ZOR* S) {
        api->SetEffect(S->EffectSlots[effect_BUMPWO]);
        api->SetParams(21, 264);
        api->SetParams(21, 16);
        FrontCounterClockwise(api, false);
        api->SetParams(1, 1);
        api->SetParams(1, 17);
    }

    // 7-10. The scene's added objects in their layer order, in four sweeps (plain, keyed,
    // environment-mapped, both).
    void AddedObjects() {
        AddedStates(z);
        z->AddedSortList.clear();
        // An object whose DrawOrder is not -1, 0 or 1 enters no layer and is not drawn. Only layer
        // 0 gets a distance as its sort key; the others stay in index order.
        for (int layer : {-1, 0, 1}) {
            const size_t first = z->AddedSortList.size();
            for (int j = 0; j < z->NbAddedObjects && j < SCENE_OBJECTS; j++) {
                const CObject3D* o = z->AddedObjects[j];
                if (o && o->Rare->DrawOrder == layer)
                    z->AddedSortList.push_back({layer == 0 ? Distance(z->SceneCamera, o->MatrixObj.Translation()) : 0.0f, j});
            }
            // Only the part added for this layer is sorted, with both bounds inclusive: if it
            // starts at 3 and the list holds 7 entries, the range is 0 to 3. Fewer than two
            // entries need no sort.
            if (layer == 0 && z->AddedSortList.size() > first + 1)
                z->QuickSort(z->AddedSortList.data() + first, 0, (int)(z->AddedSortList.size() - first) - 1);
        }
        if (z->shadowMethod == 0) api->SetParams(11, 0);
        // The class is the outer loop, so it outranks the layer: every plain object of all three
        // layers is drawn before the first keyed one.
        for (int c = 0; c < 4; c++)
            for (const sort_value& v : z->AddedSortList) {
                const int j = v.index;
                CObject3D* o = z->AddedObjects[j];
                const ObjectFrame& f = z->AddedFrame[(size_t)j];
                if (z->AddedShadowOnly(j)) continue;
                if (!f.FrameInView || !f.DrawMark || SweepClass(z, j) != c || (o->Status & ADDED_AFTER_LIGHTS)) continue;
                if (projecting && o->Rare->DrawFlat == 1) continue;
                DrawAdded(z, j);
            }
        api->SetParams(1, 1);
        api->SetParams(21, 265);
        AddedStates(z);
    }

    // 11. The added objects of every secondary scene that its light passes lit, in index order.
    void SecondaryAdded() {
        EachSecondary(z, [&](SecondaryScene* s, ZOR* S) {
            // The placement object lives until the end of the lambda, so it covers every draw of
            // this secondary scene.
            InSecondary placed(z, s);
            api->SetEffect(S->EffectSlots[effect_BUMPWO]);
            for (int c = 0; c < 4; c++)
                for (int j = 0; j < S->NbAddedObjects && j < SCENE_OBJECTS; j++) {
                    CObject3D* o = S->AddedObjects[j];
                    if (!o) continue;
                    ObjectFrame& f = S->AddedFrame[(size_t)j];
                    // The marks tested here come from earlier passes, as Marks writes only to the
                    // main scene.
                    if (!f.FrameInView || !f.DrawMark || SweepClass(S, j) != c || (o->Status & ADDED_AFTER_LIGHTS) ||
                        S->AddedShown[(size_t)j] != 1)
                        continue;
                    if ((size_t)j < s->AddedContainer.size()) f.ContainerWO = s->AddedContainer[(size_t)j];
                    DrawAdded(S, j);
                }
            api->SetEffect(z->EffectSlots[effect_BUMPWO]);
        });
    }

    // 13. Clones and boned world objects, of the scene and of its secondary scenes.
    void ClonesAndBoned() {
        auto boned = [&](ZOR* S, bool ownScene) {
            for (int i = 0; i < S->NbWorldObjects && i < SCENE_OBJECTS; i++) {
                CObject3D* o = S->WorldObjects[i];
                if (!o || !S->WorldTrees[i] || !S->WorldShown[(size_t)i]) continue;
                // The containers, a secondary scene's too, are this scene's world objects.
                const int c = S->WorldFrame[(size_t)i].ContainerWO;
                // An object in a container that is not visible is skipped, while one with no valid
                // container goes on to the distance test.
                if (c >= 0 && c < z->NbWorldObjects && !z->WorldFrame[(size_t)c].FrameVisible) continue;
                if (ownScene && z->WorldShadowOnly(i)) continue;
                const CVector p = o->MatrixObj.Translation();
                const float d = Distance(p, L.Position);
                // Either test is enough. With radius 1 and range 3, an object at distance 4.5 is
                // still drawn, because 4.5 is below 1 + 4.
                if (!(d < o->Radius + 4.0f || d < L.Range)) continue;
                api->LoadWorldMatrix(o->MatrixObj);
                if (projecting) api->SetTexture(1, map);
                S->WorldObjectTreeDrawing(n, i, c, p, -1, 0, z);
            }
        };
        const int kind = projecting ? 2 : 0;
        // The kind is set only around the clone drawing and is 0 again before the boned objects
        // follow.
        z->SpotPassKind = kind;
        z->ClonesDrawingSingleLight(n, L.Range, z);
        z->SpotPassKind = 0;
        boned(z, true);
        EachSecondary(z, [&](SecondaryScene* s, ZOR* S) {
            InSecondary placed(z, s);
            popDataClones(s);
            S->SpotPassKind = kind;
            S->ClonesDrawingSingleLight(n, L.Range, z);
            S->SpotPassKind = 0;
            // The containers must be in place before boned reads them. The loop also stops at the
            // end of WorldContainer, which may be shorter than the object list.
            for (int i = 0; i < S->NbWorldObjects && i < SCENE_OBJECTS && (size_t)i < s->WorldContainer.size(); i++)
                S->WorldFrame[(size_t)i].ContainerWO = s->WorldContainer[(size_t)i];
            boned(S, false);
        });
    }
};

}  // namespace

// The zero direction and map 0 are placeholders that a non-projecting pass does not read.
void ZOR::DrawQuickDynamicLight(int n, CMatrix M, int secondaries, int clones) {
    QuickPass(this, n, M, false, vmake(0, 0, 0), 0, secondaries, clones).Draw();
}

void ZOR::DrawQuickSpotLightMap(int n, CMatrix M, CVector direction, int map, int secondaries, int clones) {
    QuickPass(this, n, M, true, direction, map, secondaries, clones).Draw();
}
