// Boned world objects in the frames' passes: a world object with a bone tree is drawn from its
// skinned buffer with the tree's node matrices as the effect's "PALETTE" (the ambient draw, the
// draws of its lights, or its stencil volume for one light). A tree larger than the palette is
// skinned here on the processor instead and the effect gets copies of the root matrix.
#include "scene/deformabletrees.h"
#include "scene/zor.h"

#include "animation/bones/skinnedpoint.h"
#include "animation/bones/tree.h"
#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/vertexbuffers.h"
#include "scene/worldboxes.h"

#include <cmath>

bool Conic(CVector& a, CVector& d, CVector& c, float r);

namespace {

constexpr int DAY = -666;
constexpr int CTX_AMBIENT = 0, CTX_LIGHT = 1, CTX_DAYLIGHT = 3, CTX_SHADOW_ONE = 5, CTX_FOURTY = 6, CTX_SPOTLIGHT = 7,
              CTX_SPOT = 8;
constexpr int NO_AMBIENT_PASS = 666;
constexpr int ROOT_TIMES_WORLD = 2;   // the palette entries are multiplied by the device's world matrix
constexpr int CPU_PALETTE = 52;       // palette entries given after processor skinning

int TreeEntries(CTree* t) {
    int count = 0;
    if (t && t->Root) t->GetNbEntries(t->Root, &count);
    return count;
}

bool Is(const ZOR* z, const CVertexBuffer* e, int slot) { return e == z->EffectSlots[slot]; }

}  // namespace

void ZOR::PrecalcBonesTrees(int n) {
    if (n < 0 || n >= NbWorldObjects || n >= SCENE_OBJECTS) return;
    CObject3D* o = WorldObjects[n];
    CTree* T = WorldTrees[n];
    CVertexBuffer* vb = WorldBonesVB[n];
    if (!o || !T || !T->Palette || !vb || !o->Vertices) return;
    const int entries = TreeEntries(T);
    vb->LockVertices();
    for (int i = 0; i < vb->nVertices; i++) {
        const int v = vb->EdgeVertexMap ? vb->EdgeVertexMap[i] : i;
        if (v < 0 || v >= o->nVertices) continue;
        const CVertex& s = o->Vertices[v];
        const int a = s.Index[0] < entries ? s.Index[0] : 0, b = s.Index[1] < entries ? s.Index[1] : 0;
        const float w = s.Weights[0];
        const CMatrix &A = T->Palette[a], &B = T->Palette[b];
        CVector p, nrm;
        if (SkinnedFourWays(s)) {
            p = SkinnedPoint(s, s.Stok, T->Palette, entries, false);
            nrm = SkinnedPoint(s, s.Norm, T->Palette, entries, true);
        } else {
            p = vadd(vscale(vmulPoint(s.Stok, A), w), vscale(vmulPoint(s.Stok, B), 1.0f - w));
            nrm = vadd(vscale(vmulDir(s.Norm, A), w), vscale(vmulDir(s.Norm, B), 1.0f - w));
        }
        nrm.Normalise();
        vb->SetVertex(i, p);
        vb->SetNormal(i, nrm);
    }
    vb->PositionsNormalsOnly = 1;
    vb->UnlockVertices();
}

void ZOR::ResetTreesVertexBuffer() {
    for (int n = 0; n < NbWorldObjects && n < SCENE_OBJECTS; n++) {
        CObject3D* o = WorldObjects[n];
        CVertexBuffer* vb = WorldBonesVB[n];
        if (!o || !WorldTrees[n] || !vb || !o->Vertices) continue;
        vb->LockVertices();
        for (int i = 0; i < vb->nVertices; i++) {
            const int v = vb->EdgeVertexMap ? vb->EdgeVertexMap[i] : i;
            if (v < 0 || v >= o->nVertices) continue;
            const CVertex& s = o->Vertices[v];
            vb->SetVertex(i, s.Stok);
            vb->SetNormal(i, s.Norm);
            for (int k = 0; k < 4; k++) {
                vb->SetWeights(i, k, s.Weights[k]);
                vb->SetMatrixIndex(i, k, s.Index[k]);
            }
        }
        vb->UnlockVertices();
    }
}

int ZOR::WorldObjectTreeDrawing(int light, int n, int zone, CVector position, int mode, int root, ZOR* ref) {
    C3DAPIBASE* api = RenderDevice;
    if (!ref) ref = this;
    if (!api || n < 0 || n >= NbWorldObjects || n >= SCENE_OBJECTS) return 0;
    CObject3D* o = WorldObjects[n];
    CTree* T = WorldTrees[n];
    // 1. No tree, a day-light draw where nothing takes the day light, or beyond the far distance.
    if (!o || !T) return 0;
    if (light == DAY && !o->Effects[CTX_SHADOW_ONE] && ref->NoExteriorObjects) return 0;
    if (std::sqrt(vdist2(position, SceneCamera)) > SC_VR_SCALINGFACTOR * ref->ZFar) return 0;
    // 2. Culling: the clone's wish, else the object's turned-over faces (mirrored in a reflection).
    // A mirror view's reflection turns the winding of both over.
    const bool mirror = ref->MirrorViewDrawing != 0;
    switch (ActualCloneCull) {
    case 1: api->SetParams(4, 1), api->SetParams(4, mirror ? 5 : 4); break;
    case 2: api->SetParams(4, 1), api->SetParams(4, mirror ? 4 : 5); break;
    case 3: api->SetParams(4, 0); break;
    default: api->SetParams(4, 1), api->SetParams(4, TurnedCulling(ref) ? 5 : 4); break;
    }
    api->SetParams(1, 1);
    // 3. Only a skinned tree is drawn.
    if (T->Skinned != 1) return 0;
    const int entries = TreeEntries(T);
    const bool volume = mode == 1 || mode == 2;
    // 4. The root matrix; a tree that follows no driver is posed under the current world matrix.
    // The volume effect multiplies the palette by the world matrix itself, so for a volume the
    // pose is taken in the object's own space.
    CMatrix M;
    M.Id();
    if (root == ROOT_TIMES_WORLD) {
        M = api->World;
    } else if (root == 0 && T->PaletteLock < 0 && T->Root && T->Palette && !TreeFollowsBodies(*this, n)) {
        CMatrix base;
        if (volume) base.Id();
        else base = api->World;
        T->CalcMatrix(base, T->Root);
    }
    // 5. Past the palette the object is skinned on the processor.
    const bool processor = entries > BONE_PALETTE_LIMIT;
    if (processor && !volume) PrecalcBonesTrees(n);
    auto palette = [&](CVertexBuffer* e) {
        if (processor) {
            for (int k = 0; k < CPU_PALETTE; k++) e->setMatrixArrayElement("PALETTE", k, M);
            return;
        }
        for (int k = 0; k < entries && T->Palette; k++)
            e->setMatrixArrayElement("PALETTE", k, root == ROOT_TIMES_WORLD ? T->Palette[k] * M : T->Palette[k]);
    };
    // 7. The exterior test and the object's three lights.
    const bool exterior = zone >= 0 ? zone < ref->NbWorldObjects && zone < SCENE_OBJECTS && ref->WorldObjects[zone] &&
                                          WorldKind(ref->WorldObjects[zone]) == 2
                                    : ref->DayLightFlag != 0;
    int sorted[3] = {-1, -1, -1};
    ref->LightSort(nullptr, position, zone, &sorted[0], &sorted[1], &sorted[2], ref);
    // 8.
    const CRGBA ambient = light >= 0 || ref->NoExteriorObjects ? ref->AmbientSecond : ref->Ambient;
    // 9. The effect: the working slot's variant chooses which of the object's contexts replaces it.
    CVertexBuffer* slot = EffectSlots[effect_BUMP2];
    CVertexBuffer* e = slot;
    bool dayCase = false;
    if (Is(this, slot, effect_BUMP2_BASIC)) {
        if (e) {
            const float borne = light == DAY ? 1.0f : 88.0f;
            e->setVector("Borne", vmake(borne, borne, borne));
            e->setVector("Limit", vmake(borne, borne, borne));
        }
        if (o->Effects[CTX_LIGHT]) e = o->Effects[CTX_LIGHT];
        dayCase = mode == 0 && sorted[0] == DAY && ref->CurrentLightSlot != 0;
        if (dayCase && o->Effects[CTX_DAYLIGHT]) e = o->Effects[CTX_DAYLIGHT];
    } else if (Is(this, slot, effect_BUMP2_SPOTM) || Is(this, slot, effect_BUMP2_SPOTM_SOFT)) {
        if (o->Effects[CTX_SPOT]) e = o->Effects[CTX_SPOT];
    } else if (o->Effects[CTX_SPOTLIGHT]) {
        e = o->Effects[CTX_SPOTLIGHT];
    }
    if ((Is(this, slot, effect_BUMP2_ONE_SOFT) || Is(this, slot, effect_BUMP2_ONE)) && o->Effects[CTX_SHADOW_ONE])
        e = o->Effects[CTX_SHADOW_ONE];
    else if ((Is(this, slot, effect_BUMP2_FOURTY_SOFT) || Is(this, slot, effect_BUMP2_FOURTY)) && o->Effects[CTX_FOURTY])
        e = o->Effects[CTX_FOURTY];
    // 10.
    if (e) {
        e->setVector("Camera", SceneCamera);
        e->setVector("Factor", vmake(o->Rare->EnvFactor / 255.0f, 0, 0));
        if (dayCase) {
            e->setVector("LightDir", ref->DaylightPosition);
            e->setRGB("Ambient", ref->Ambient);
        }
    }
    // 11.
    CVertexBuffer* vb = WorldBonesVB[n];
    if (!vb) return 0;
    // 14. The day light lent to the device light just past those in use (none with all in use),
    // 100 units from the object against its direction; the count of lights is not raised.
    const int count = api->NumberOfLights;
    const bool sunWanted = exterior && (light == DAY || (mode == 0 && ref->CurrentLightSlot < 0 && sorted[0] == DAY));
    int sun = -1;
    if (sunWanted && count >= 0 && count < NUMBER_OF_LIGHTS) {
        CVector d = ref->DaylightPosition;
        d.Normalise();
        api->SetLightPoint(count, vsub(position, vscale(d, 100.0f)), ref->DaylightColor[0], ref->DaylightColor[1],
                           ref->DaylightColor[2], volume ? 0.0f : 0.01f, 5000.0f);
        api->NumberOfLights = count;
        sun = count;
    }
    auto deviceLight = [&](int l) -> const CLightAPI* { return l == DAY ? (sun >= 0 ? &api->Lights[sun] : nullptr) : DeviceLight(l); };
    // 12. One draw of the object through effect fx with the pass's parameters.
    auto draw = [&](CVertexBuffer* fx, const CLightAPI* L, bool withAmbient) {
        if (!fx) return;
        api->SetParams(11, 0);
        palette(fx);
        fx->setMatrixViewProj("VIEWPROJ");
        fx->setMatrix("WORLD", api->World);
        fx->setVector4("VSParams", DrawnClone >= 0 ? DrawnCloneVSParams : o->Rare->ParamVS);
        fx->setVector4("PSParams", DrawnClone >= 0 ? DrawnClonePSParams : o->Rare->ParamPS);
        fx->setMatrix("REFLEC", api->Reflection);
        if (withAmbient) fx->setRGB("Ambient", ambient);
        if (L) {
            fx->setPoint("Light", L->Position);
            fx->setRGB("Color", L->Color[0], L->Color[1], L->Color[2]);
            fx->setFloat("Attenuation", L->Attenuation != 0 ? 1.0f / L->Attenuation : 0.0f);
            const float r = L->Range;
            // The lent sun is far and unattenuated: a fixed range instead of the point lights' one.
            const CVector range = dayCase ? vmake(1000.0f, 992.4f, 0.277777f) : vmake(r, 0.7f * r, r != 0 ? 3.333333f / r : 0.0f);
            fx->setVector(fx->ValueCoef ? "value_coef" : "Range", range);
        }
        api->SetEffectContext(&ContextTexBump);
        api->SetEffect(fx);
        api->SetVertexBuffer(vb);
        api->DrawVertexBuffer();
        api->SetEffect(nullptr);
        api->SetEffectContext(nullptr);
        api->SetParams(11, 0);
    };
    CVertexBuffer* amb = o->Effects[CTX_AMBIENT] ? o->Effects[CTX_AMBIENT] : EffectSlots[effect_BUMP2_AMB];
    auto drawAmbient = [&]() {
        if (o->EffectIds[CTX_AMBIENT] != NO_AMBIENT_PASS) draw(amb, nullptr, true);
    };
    auto drawLight = [&](int l) {
        if (const CLightAPI* L = deviceLight(l)) draw(e, L, false);
    };
    int result = 0;
    // 13. The passes by mode; an object that only casts shadows is left out of the lit ones.
    const bool onlyShadow = WorldShadowOnly(n);
    if (mode == -1) {
        if (!onlyShadow) drawLight(light);
    } else if (mode == 0) {
        if (!onlyShadow) {
            const int s = ref->CurrentLightSlot;
            if (s < 0) {
                drawAmbient();
                for (int l : sorted) drawLight(l);
            } else if (s == 0) {
                drawAmbient();
            } else if (s <= 3 && sorted[s - 1] == light) {
                drawLight(light);
            }
        }
    } else if (volume && ref->shadowMethod == 0) {
        const bool match = mode == 2 || light == sorted[0] ||
                           (ref->MultiLightObjects && (light == sorted[1] || light == sorted[2]));
        const CLightAPI* L = match ? deviceLight(light) : nullptr;
        CVertexBuffer* edges = WorldEdgesVB[n];
        if (L && edges) {
            api->SetParams(1, 17);
            if (ref->ConeCapTest) {
                CVector apex = L->Position, eye = SceneCamera;
                CVector axis = vsub(vadd(position, o->BoxCenter), apex);
                if (!Conic(apex, axis, eye, o->BoundingRadius)) edges->nIndicesActif = 3 * edges->SideTriangles;
            }
            DrawObjTreeShadowVolume(n, position, L->Position, o->Radius + ref->ShadowVolumeLength);
            edges->nIndicesActif = edges->nIndices;
            result = 1;
        }
    }
    api->SetParams(1, 1);
    api->NumberOfLights = count;
    return result;
}
