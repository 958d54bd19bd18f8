// Draws of one added object: the ambient and point-light draws of the frames, material group by
// material group with the effect of each group's material object (the pass's built-in effect or
// the object's or material's own context), one light alone, the ambient alone, and the unlit flat
// pass; splat clouds draw through the scene's splat effects.
#include "scene/zor.h"

#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/effectparams.h"

#include <cstdlib>
#include <vector>

namespace {

// Marker kept in the first light slot of a world object: the day light comes first and the point
// lights start at the next slot. Being negative, it also fails the tests that accept a light
// number only from 0 up.
constexpr int DAY = -666;
// Indexes into the Effects array of an object or material; CTX_AMBIENT also indexes EffectIds.
// DrawAddedEnvMapped and DrawAddedExt use further contexts 3, 4 and 5 as plain numbers, so
// renumbering here means checking those two as well.
constexpr int CTX_AMBIENT = 0, CTX_LIGHT = 1, CTX_SPOT_MAPPING = 2, CTX_FOURTY = 6, CTX_SPOTLIGHT = 7,
              CTX_SPOT = 8;
// Stored in EffectIds[CTX_AMBIENT] of a material to leave out its separate ambient draw. It is
// positive, unlike DAY, and the two are not interchangeable.
constexpr int NO_AMBIENT_PASS = 666;
constexpr int PLACED_BY_MATRIX = 512;  // the world matrix was set directly
// The two splat kinds are compared with the whole Status, the other two with its low three bits.
// The ranges do not collide: 99 & 7 is 3 and 88 & 7 is 0, so a splat cloud is never taken for
// glass (4) or for kind 7.
constexpr int KIND_SPLATS = 99, KIND_GAUSSIAN_SPLATS = 88, KIND_GLASS = 4, KIND_NO_TEXTURE_OFFSET = 7;

// Looks at the low two bits alone, so a Status2 of 2 or 6 is exterior while 3 is not.
bool Exterior(const CObject3D* o) { return (o->Status2 & 3) == 2; }

void AlphaTest(C3DAPIBASE* api, bool on) {
    if (!on) {
        api->SetParams(21, 265);
        return;
    }
    api->SetParams(21, 264);
    api->SetParams(21, 16);
}

// What a lit draw of an added object gives back at its end: the first material's flag, the
// buffer's per-draw state, no alpha test and the texture translation it found.
void EndAddedDraw(ZOR& z, CVertexBuffer* B, int savedTranslate) {
    // The caller must have read savedTranslate before its group loop, because a group of
    // KIND_NO_TEXTURE_OFFSET sets the translation to 0 on the way.
    C3DAPIBASE* api = z.RenderDevice;
    api->SetFlag(-1);
    z.Resetnfo(B);
    AlphaTest(api, false);
    api->SetTextureTranslate(savedTranslate);
}

// Plain splats: each vertex keeps its colour. Gaussian splats are tinted by "Color" over the
// scene's ambient colour.
const char SPLATS[] = R"FX([VERTEXFORMAT]
	XYZ DIFFUSE
[DEFINES]
	TEXTURE Tex;
	TEXTURE Noise;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tmp = iPos *4 WORLD;
		oPos = tmp *4 VIEWPROJ;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[SHADER]
		Out = Diffuse;
[END]
)FX";

// The result is Diffuse * Color + Ambient per channel: a diffuse of 0.5 with Color 1 and Ambient
// 0.2 gives 0.7. The parameter names must match the strings that DrawAddedSplats sets.
const char GAUSSIAN_SPLATS[] = R"FX([VERTEXFORMAT]
	XYZ DIFFUSE
[DEFINES]
	TEXTURE Tex;
	TEXTURE Noise;
	MATRIX WORLD;
	MATRIX VIEW;
	MATRIX VIEWPROJ;
	PSVECTOR Color;
	PSVECTOR Ambient;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tmp = iPos *4 WORLD;
		oPos = tmp *4 VIEWPROJ;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[SHADER]
		col = Diffuse * Color;
		Out = col + Ambient;
[END]
)FX";

// The level-of-detail switch of the device, restored when the draw returns.
struct LevelOfDetail {
    C3DAPIBASE* api;
    unsigned char saved;
    // Changes the device when its switch is off and an object is picked out (shown >= 0). With
    // shown 5, object 5 gets SetLOD(true) and object 7 gets SetLOD(false); with shown -1 nothing
    // is touched.
    LevelOfDetail(C3DAPIBASE* a, int shown, int n) : api(a), saved(a->LOD) {
        if (!saved && shown >= 0) api->SetLOD(shown == n);
    }
    // Runs on each return path of the draw that holds the guard, so early returns need no restore
    // of their own. It writes the field back directly instead of going through SetLOD.
    ~LevelOfDetail() { api->LOD = saved; }
};

// "VSParams" and "PSParams": the clone's while a clone is drawn, else the object's.
void ObjectParameters(const ZOR* z, CVertexBuffer* e, const CObject3D* o) {
    // The effects are shared between objects, so these two vectors have to be written again before
    // a draw or the effect would keep those of the object drawn earlier. The effect must not be
    // null.
    e->setVector4("VSParams", z->DrawnClone >= 0 ? z->DrawnCloneVSParams : o->Rare->ParamVS);
    e->setVector4("PSParams", z->DrawnClone >= 0 ? z->DrawnClonePSParams : o->Rare->ParamPS);
}

// The material override list of a buffer, one entry per group plus entry 0.
std::vector<int> MaterialList(const CVertexBuffer* b) {
    // GetMaterialRelatives receives a bare pointer without a length, so the list is sized for the
    // larger of the full and the low-detail buffer. With 3 groups and 5 in the low-detail buffer
    // it has 6 entries, each starting at -1.
    int groups = b->Groups.count;
    if (b->LowDetail && b->LowDetail->Groups.count > groups) groups = b->LowDetail->Groups.count;
    return std::vector<int>((size_t)groups + 1, -1);
}

}  // namespace

// Follows AddedReference for one step and no further: if 4 refers to 2 and 2 refers to 1, the
// answer for 4 is 2. A reference that is out of range or points at an empty slot falls back to the
// object itself; null comes back just for an invalid n.
CObject3D* ZOR::AddedKeySource(int n) {
    if (n < 0 || n >= NbAddedObjects || n >= SCENE_OBJECTS || !AddedObjects[n]) return nullptr;
    const int s = AddedObjects[n]->AddedReference;
    if (s >= 0 && s < NbAddedObjects && s < SCENE_OBJECTS && AddedObjects[s]) return AddedObjects[s];
    return AddedObjects[n];
}

// Asks the key source and not the object, so an object that refers to an animated one counts as
// morphing too. The draws use the answer to pick the MORPH variant of an effect and to decide
// whether "Interpolant" is set.
bool ZOR::AddedIsMorph(int n) {
    const CObject3D* s = AddedKeySource(n);
    return s && s->nKeys > 0;
}

CVertexBuffer* ZOR::SplatEffect(bool gaussian) {
    // A reference to the array slot, so the assignment below also stores the new effect for later
    // calls. Without a device the slot stays null and the next call tries again.
    CVertexBuffer*& e = SplatEffects[gaussian ? 1 : 0];
    if (e || !RenderDevice) return e;
    e = new CVertexBuffer;
    e->SetAPI(RenderDevice);
    e->BasicEffect();
    // A text that does not compile is reported in the render log; the buffer still stands so the
    // compile is not retried every draw.
    free(e->SetVertexProgram(gaussian ? GAUSSIAN_SPLATS : SPLATS));
    e->resetAssignation();
    e->setTextureAssociation("Tex", 1);
    return e;
}

// Run this while the device still exists if it may have one of these effects bound. Slots are set
// back to null, so a later SplatEffect call builds the effect afresh.
void ZOR::FreeSplatEffects() {
    for (CVertexBuffer*& e : SplatEffects) {
        // The device keeps a pointer to the bound effect; deleting the effect first would leave
        // that pointer dangling.
        if (RenderDevice && RenderDevice->CurrentEffect == e) RenderDevice->SetEffect(nullptr);
        delete e;
        e = nullptr;
    }
}

// Fills out with the three light numbers for a draw of object n; a negative entry means no light.
// The caller must have checked that n is in range and its object exists. The frame data comes from
// this ZOR, the light slot and the world objects from scene, which may be another one.
void ZOR::AddedDrawLights(int n, CVector position, ZOR* scene, int out[3]) {
    CObject3D* o = AddedObjects[n];
    const ObjectFrame& f = AddedFrame[n];
    const int c = f.ContainerWO;
    // The container index is checked against the count, the array size and an empty slot before
    // use, since an object need not stand in a world object.
    const bool container = c >= 0 && c < scene->NbWorldObjects && c < SCENE_OBJECTS && scene->WorldObjects[c];
    if (scene->CurrentLightSlot < 0) {
        if (!Exterior(o)) {
            // Objects that are not exterior carry their own box lights in slots 16 to 18, whatever
            // container they are in.
            for (int k = 0; k < 3; k++) out[k] = o->LightSlots[16 + k];
            return;
        }
        if (!container) {
            for (int k = 0; k < 3; k++) out[k] = f.Lights[k];
            return;
        }
        const int* w = scene->WorldObjects[c]->LightSlots.data();
        // The marker is dropped and the rest moves up. Container slots {-666, 4, 7} give {4, 7,
        // -1}, and the loop below then fills the last entry from the frame's third light.
        if (w[0] == DAY) {
            out[0] = w[1];
            out[1] = w[2];
            out[2] = -1;
        } else {
            for (int k = 0; k < 3; k++) out[k] = w[k];
        }
        for (int k = 0; k < 3; k++)
            if (out[k] < 0) out[k] = f.Lights[k];
        return;
    }
    // Drawing slot by slot: without stored slots the three lights are worked out by LightSort from
    // the object's position and container.
    if (!scene->UseLightSlots) {
        LightSort(o, position, c, &out[0], &out[1], &out[2], scene);
        return;
    }
    // Stored slots are copied as they are, so a day marker can reach out[0] here; DrawAdded's test
    // for l >= 0 then treats it as no light.
    const int* l = container ? scene->WorldObjects[c]->LightSlots.data() : f.Lights;
    for (int k = 0; k < 3; k++) out[k] = l[k];
}

// Draws the splat cloud n with one effect chosen by the scene's current light slot, and returns 0
// on each path. A negative slot uses the shared splat effect; slot 0 needs the object's own
// ambient effect; higher slots look for its own light effect. The caller has already checked the
// object and its buffer.
int ZOR::DrawAddedSplats(int n, CMatrix world, const int lights[3], ZOR* scene) {
    C3DAPIBASE* api = RenderDevice;
    CObject3D* o = AddedObjects[n];
    const bool gaussian = o->Status == KIND_GAUSSIAN_SPLATS;
    CVertexBuffer* global = SplatEffect(gaussian);
    if (gaussian && global) {
        global->setRGB("Color", 1, 1, 1);
        global->setRGB("Ambient", AmbientSecond);
    }
    CVertexBuffer* e = nullptr;
    const int s = scene->CurrentLightSlot;
    if (s < 0) {
        e = global;
    } else if (s == 0) {
        e = o->Effects[CTX_AMBIENT];
        if (e) e->setRGB("Ambient", scene->AmbientSecond);
    } else {
        // The context to use depends on which effect now sits in the slot: if it is the basic one
        // the object's CTX_LIGHT effect belongs to it, otherwise CTX_FOURTY.
        const bool basic = EffectSlots[effect_BUMPWO_A] == EffectSlots[effect_BUMPWO_A_BASIC];
        e = o->Effects[basic ? CTX_LIGHT : CTX_FOURTY];
        if (e) {
            // Slot 1 takes lights[0], slot 2 lights[1] and slot 3 lights[2]; a higher slot falls
            // back to lights[0].
            const CLightAPI* L = DeviceLight(lights[s == 2 ? 1 : s == 3 ? 2 : 0]);
            if (L) LightParameters(e, *L);
        } else if (s == 1) {
            // Without an effect of its own the cloud is drawn by the shared effect in slot 1
            // alone. In slots 0, 2 and 3 e stays null and nothing is drawn, so such a cloud
            // appears once over the slots, not once per light.
            e = global;
        }
    }
    if (!e) return 0;
    api->LoadViewMatrix(CameraViewMatrix);
    api->SetVertexBuffer(AddedVB[n]);
    api->SetParams(1, 1);
    e->setTexture("Noise", 999);
    e->setMatrixViewProj("VIEWPROJ");
    e->setMatrix("WORLD", world);
    if (gaussian) {
        e->setMatrix("VIEW", api->View);
        // Parameter 1 is changed for this draw and put back with 266 afterwards, so that later
        // objects are not drawn under the same setting.
        api->SetParams(1, 258);  // ALWAYS
        api->SetEffect(e);
        api->SetParams(4, 0);
        api->DrawVertexBuffer();
        api->SetParams(1, 266);
        api->SetParams(4, 1);
    } else {
        api->SetEffect(e);
        // Plain splats are drawn twice from the same buffer, once with parameter 4 at 5 and once
        // at 4. The shared ending sets it back to 5 for both kinds of splats.
        api->SetParams(4, 5);
        api->DrawVertexBuffer();
        api->SetParams(4, 4);
        api->DrawVertexBuffer();
    }
    api->SetParams(4, 5);
    api->SetEffect(nullptr);
    return 0;
}

// True when shadow-only handling is active and either the per-object toggle or the object's own
// OnlyShadow flag asks for it. The toggle is enough by itself, so an empty slot can also answer
// true.
bool ZOR::AddedShadowOnly(int n) const {
    if (!OnlyShadowsActive || n < 0 || n >= SCENE_OBJECTS) return false;
    const CObject3D* o = AddedObjects[n];  // read without making its record of seldom used values
    return AddedShadowsToggle[n] == 1 || (o && o->Rare->OnlyShadow == 1);
}

bool ZOR::WorldShadowOnly(int n) const {
    if (!OnlyShadowsActive || n < 0 || n >= SCENE_OBJECTS) return false;
    // Held through a const pointer for the same reason as in AddedShadowOnly: asking the question
    // must not create the record.
    const CObject3D* o = WorldObjects[n];
    return WorldShadowsToggle[n] == 1 || (o && o->Rare->OnlyShadow == 1);
}

// Draws object n for the scene's current light slot: negative means ambient and the three lights
// together, 0 the ambient alone, 1 to 3 a single light. Returns 1 if at least one material group
// took the plain path without a palette, and 0 for splats, glass, purely environment-mapped
// objects and rejected calls.
int ZOR::DrawAdded(int n, CVector position, CMatrix world, CMatrix reflection, int excludedLight, int, int, int,
                   CMatrix* palette, ZOR* scene) {
    // Objects, buffers and effects come from this ZOR; the light slot and the ambient colour come
    // from scene, so an object can be drawn under another scene's lighting.
    if (!scene) scene = this;
    C3DAPIBASE* api = RenderDevice;
    if (!api || n < 0 || n >= NbAddedObjects || n >= SCENE_OBJECTS) return 0;
    CObject3D* O = AddedObjects[n];
    CVertexBuffer* B = AddedVB[n];
    if (!O || !B) return 0;
    if (AddedShadowOnly(n)) return 0;
    const int savedTranslate = api->TextureTranslate;
    LevelOfDetail lod(api, LodShownObject, n);
    AlphaTest(api, true);
    int lights[3];
    // Chosen once before the group loop, so the material groups of one object share the same three
    // lights.
    AddedDrawLights(n, position, scene, lights);
    if (O->Status == KIND_SPLATS || O->Status == KIND_GAUSSIAN_SPLATS) return DrawAddedSplats(n, world, lights, scene);
    // Glass objects draw with the environment effects, which come with the environment maps.
    if ((O->Status & 7) == KIND_GLASS) return 0;

    const bool morph = AddedIsMorph(n);
    const int s = scene->CurrentLightSlot;
    std::vector<int> list = MaterialList(B);
    // k is the number of groups to draw and list[i] the material of group i, which
    // GetMaterialObject turns into the object whose effects are used.
    const int k = GetMaterialRelatives(B, list.data());
    bool plain = false;
    for (int i = 0; i < k; i++) {
        CObject3D* M = GetMaterialObject(O, list[(size_t)i]);
        // The first group is announced as -1 and later ones by their index. EndAddedDraw goes back
        // to -1, so the next object starts from the first-group state.
        api->SetFlag(i == 0 ? -1 : i);
        if (s <= 3 && O->Env) {
            DrawAddedEnvMapped(n, M, world, reflection, lights, scene);
            continue;
        }
        if ((M->Status & 7) == KIND_NO_TEXTURE_OFFSET) api->SetTextureTranslate(0);
        // With a palette no plain group is drawn here and plain stays false, which makes the
        // function return 0.
        if (palette) continue;
        plain = true;
        CVertexBuffer* A = M->Effects[CTX_AMBIENT] ? M->Effects[CTX_AMBIENT]
                                                   : EffectSlots[morph ? effect_AMBIENT_MORPH : effect_AMBIENT];
        CVertexBuffer* slot = EffectSlots[morph ? effect_BUMPWO_A_MORPH : effect_BUMPWO_A];
        // Tells whether the built-in light effect in use is the basic one. The material's
        // replacement is then taken from CTX_LIGHT, otherwise from CTX_FOURTY, so that a
        // material's effect matches the kind of effect it replaces.
        const bool basic = slot == EffectSlots[morph ? effect_BUMPWO_A_MORPH_BASIC : effect_BUMPWO_A_BASIC];
        CVertexBuffer* E = M->Effects[basic ? CTX_LIGHT : CTX_FOURTY] ? M->Effects[basic ? CTX_LIGHT : CTX_FOURTY] : slot;
        if (morph) {
            // The blend position belongs to this buffer while the effect may serve many objects,
            // so it is written to both effects before either is used.
            if (E) E->setFloat("Interpolant", B->Interpolant);
            if (A) A->setFloat("Interpolant", B->Interpolant);
        }
        if (E) ObjectParameters(this, E, O);
        // Each group's colour and bump maps: the device itself binds only the colour map.
        api->SetEffectContext(&ContextTexBump);
        const bool ambient = M->EffectIds[CTX_AMBIENT] != NO_AMBIENT_PASS;
        auto drawAmbient = [&](bool withReflection) {
            if (!ambient || !A) return;
            A->setMatrix("WORLD", world);
            if (withReflection) A->setMatrix("REFLEC", reflection);
            ObjectParameters(this, A, O);
            A->setRGB("Ambient", scene->AmbientSecond);
            api->SetEffect(A);
            api->SetVertexBuffer(B);
            api->DrawVertexBuffer();
        };
        // Gives null for an empty slot, for the light the caller excludes and for a light without
        // device data. With lights {4, -1, 7} and 7 excluded, only light 4 is drawn.
        auto lightOn = [&](int l) -> const CLightAPI* {
            return l >= 0 && l != excludedLight ? DeviceLight(l) : nullptr;
        };
        if (s < 0) {
            drawAmbient(true);
            if (E) {
                E->setMatrix("WORLD", world);
                E->setMatrix("REFLEC", reflection);
                // One effect object serves up to three lights, so its light parameters are
                // rewritten before each draw.
                for (int l : lights)
                    if (const CLightAPI* L = lightOn(l)) {
                        LightParameters(E, *L);
                        api->SetEffect(E);
                        api->SetVertexBuffer(B);
                        api->DrawVertexBuffer();
                    }
            }
        } else if (s == 0) {
            drawAmbient(false);
        } else if (s <= 3 && E) {
            // Slots 1 to 3 correspond to lights[0] to lights[2]; in slot 2, for example, the light
            // is lights[1]. Parameter 1 is returned to 1 after the draw.
            E->setMatrix("WORLD", world);
            if (const CLightAPI* L = lightOn(lights[s - 1])) LightParameters(E, *L);
            if (morph) api->SetParams(11, 0);
            api->SetParams(1, 1);
            api->SetParams(1, 17);
            api->SetEffect(E);
            api->SetVertexBuffer(B);
            api->DrawVertexBuffer();
            if (morph) api->SetParams(11, 0);
            api->SetParams(1, 1);
        }
        api->SetEffect(nullptr);
        api->SetEffectContext(nullptr);
    }
    EndAddedDraw(*this, B, savedTranslate);
    return plain && !palette ? 1 : 0;
}

// Draws the current group of an environment-mapped object, with AddedPassMode choosing the part: 0
// the ambient, 2 one light with black ambient, 1 a light draw whose effect depends on
// shadowMethod. Any other mode draws nothing. DrawAdded calls it after SetFlag has selected the
// group and does the final clean-up itself.
void ZOR::DrawAddedEnvMapped(int n, CObject3D* M, CMatrix world, CMatrix reflection, const int lights[3], ZOR* scene) {
    C3DAPIBASE* api = RenderDevice;
    CObject3D* O = AddedObjects[n];
    CVertexBuffer* B = AddedVB[n];
    const bool morph = AddedIsMorph(n);
    const int s = scene->CurrentLightSlot;
    const CVector P = world.Translation();
    // The unit vector towards light l; a light that is none gives the zero vector.
    auto towards = [&](int l) {
        const CLightAPI* L = DeviceLight(l);
        if (!L) return vmake(0, 0, 0);
        CVector v = vsub(L->Position, P);
        v.Normalise();
        return v;
    };
    const int slotLight = lights[s == 2 ? 1 : s == 3 ? 2 : 0];
    auto colour = [&](CVertexBuffer* e, int l) {
        if (const CLightAPI* L = DeviceLight(l)) e->setRGB("Color", L->Color[0], L->Color[1], L->Color[2]);
    };
    CVertexBuffer* e = nullptr;
    if (AddedPassMode == 0 || AddedPassMode == 2) {
        if (AddedPassMode == 0)
            e = M->Effects[CTX_AMBIENT] ? M->Effects[CTX_AMBIENT]
                                        : EffectSlots[morph ? effect_BUMP_ENVMAP_MORPH_AMB : effect_BUMP_ENVMAP_AMB];
        else
            e = M->Effects[CTX_LIGHT] ? M->Effects[CTX_LIGHT]
                                      : EffectSlots[morph ? effect_BUMP_ENVMAP_MORPH_BASIC : effect_BUMP_ENVMAP_BASIC];
        if (!e) return;
        e->setMatrix("REFLEC", reflection);
        e->setMatrix("WORLD", world);
        ObjectParameters(this, e, O);
        if (morph) e->setFloat("Interpolant", B->Interpolant);
        e->setVector("CAMERA", SceneCamera);
        if (AddedPassMode == 0) {
            e->setVector("VECLIGHT", towards(lights[0]));
            // The choice of ambient colour follows the group's material object M and not the drawn
            // object O, so groups of one object can differ.
            e->setRGB("Ambient", Exterior(M) ? Ambient : AmbientSecond);
            api->SetParams(6, 1);
        } else {
            e->setVector("VECLIGHT", towards(s <= 1 ? lights[0] : slotLight));
            colour(e, s <= 1 ? lights[0] : slotLight);
            // Black ambient keeps this draw to the light's share; the ambient share belongs to
            // mode 0, and adding it here as well would count it twice.
            e->setRGB("Ambient", 0, 0, 0);
            api->SetParams(6, 104);
        }
    } else if (AddedPassMode == 1) {
        CVertexBuffer* w = EffectSlots[morph ? effect_BUMP_ENVMAP_MORPH : effect_BUMP_ENVMAP];
        if (shadowMethod < 2) {
            e = M->Effects[CTX_LIGHT] ? M->Effects[CTX_LIGHT] : w;
        } else {
            CVertexBuffer* ctx;
            // The material context has to match the built-in effect it stands in for: 5 for the
            // ONE effect, CTX_LIGHT for the basic one, CTX_FOURTY for the rest. A material without
            // that context is drawn with the built-in effect.
            if (w == EffectSlots[morph ? effect_BUMP_ENVMAP_MORPH_ONE : effect_BUMP_ENVMAP_ONE]) ctx = M->Effects[5];
            else if (w == EffectSlots[morph ? effect_BUMP_ENVMAP_MORPH_BASIC : effect_BUMP_ENVMAP_BASIC]) ctx = M->Effects[CTX_LIGHT];
            else ctx = M->Effects[CTX_FOURTY];
            e = ctx ? ctx : w;
        }
        if (!e) return;
        e->setVector("CAMERA", SceneCamera);
        e->setMatrix("WORLD", world);
        ObjectParameters(this, e, O);
        if (morph) e->setFloat("Interpolant", B->Interpolant);
        e->setVector("VECLIGHT", towards(slotLight));
        colour(e, slotLight);
        if (s > 0) api->SetParams(6, 104);
    } else {
        return;
    }
    api->SetEffect(e);
    api->SetVertexBuffer(B);
    api->DrawVertexBuffer();
    api->SetEffect(nullptr);
}

// Draws object n lit by one given light, group by group, without ambient. The position argument is
// not used; the world matrix places the object.
void ZOR::DrawAddedSingleLight(int n, CVector, CMatrix world, int lightNumber) {
    C3DAPIBASE* api = RenderDevice;
    if (!api || n < 0 || n >= NbAddedObjects || n >= SCENE_OBJECTS) return;
    CObject3D* O = AddedObjects[n];
    CVertexBuffer* B = AddedVB[n];
    if (!O || !B || AddedShadowOnly(n)) return;
    LevelOfDetail lod(api, LodShownObject, n);
    api->SetParams(1, 1);
    api->SetParams(1, 17);
    AlphaTest(api, true);
    const CLightAPI* L = DeviceLight(lightNumber);
    // Glass, a missing light and, unless EnvMappingInLight is set, environment-mapped objects are
    // not drawn here. The alpha test was switched on just above, so this exit has to switch it
    // off.
    if ((O->Status & 7) == KIND_GLASS || lightNumber < 0 || !L || (O->Env && !EnvMappingInLight)) {
        AlphaTest(api, false);
        return;
    }
    const bool morph = AddedIsMorph(n);
    std::vector<int> list = MaterialList(B);
    const int k = GetMaterialRelatives(B, list.data());
    // This pass has no reflection matrix among its arguments, so the effects get the identity for
    // "REFLEC".
    CMatrix id;
    id.Id();
    for (int i = 0; i < k; i++) {
        CObject3D* M = GetMaterialObject(O, list[(size_t)i]);
        api->SetFlag(i == 0 ? -1 : i);
        api->SetParams(11, 0);
        CVertexBuffer* W = EffectSlots[morph ? effect_BUMPWO_MORPH : effect_BUMPWO];
        const bool basic = W == EffectSlots[morph ? effect_BUMPWO_MORPH_BASIC : effect_BUMPWO_BASIC];
        if (morph && W) W->setFloat("Interpolant", B->Interpolant);
        CVertexBuffer* ctx = nullptr;
        // SpotPassKind selects the material context for the kind of light. With a basic effect,
        // kinds 0 and 1 share CTX_LIGHT and kind 2 uses CTX_SPOT_MAPPING; otherwise the three use
        // CTX_FOURTY, CTX_SPOTLIGHT and CTX_SPOT. For any other kind ctx stays null and the
        // built-in effect draws.
        if (SpotPassKind == 0) ctx = M->Effects[basic ? CTX_LIGHT : CTX_FOURTY];
        else if (SpotPassKind == 1) ctx = M->Effects[basic ? CTX_LIGHT : CTX_SPOTLIGHT];
        else if (SpotPassKind == 2) ctx = M->Effects[basic ? CTX_SPOT_MAPPING : CTX_SPOT];
        CVertexBuffer* e = ctx ? ctx : W;
        if (!e) continue;
        api->SetEffect(e);
        api->SetEffectContext(&ContextTexBump);
        e->setMatrix("WORLD", world);
        ObjectParameters(this, e, O);
        e->setMatrix("REFLEC", id);
        LightParameters(e, *L);
        api->SetVertexBuffer(B);
        api->DrawVertexBuffer();
        api->SetParams(11, 0);
    }
    // The same clean-up as EndAddedDraw minus the texture translation, which this function does
    // not change. It also runs when groups were skipped for want of an effect.
    api->SetFlag(-1);
    Resetnfo(B);
    api->SetEffect(nullptr);
    api->SetEffectContext(nullptr);
    AlphaTest(api, false);
}

// Draws the ambient of the whole buffer in a single call, without a loop over material groups; the
// effect therefore comes from the object itself and not from its materials.
void ZOR::DrawAddedAmbient(int n, CVector, CMatrix world, int lightNumber) {
    C3DAPIBASE* api = RenderDevice;
    if (!api || n < 0 || n >= NbAddedObjects || n >= SCENE_OBJECTS) return;
    CObject3D* O = AddedObjects[n];
    CVertexBuffer* B = AddedVB[n];
    if (!O || !B) return;
    LevelOfDetail lod(api, LodShownObject, n);
    api->SetParams(1, 1);
    AlphaTest(api, true);
    if ((O->Status & 7) != KIND_GLASS) {
        const bool morph = AddedIsMorph(n);
        CVertexBuffer* e = EffectSlots[morph ? effect_AMBIENT_MORPH : effect_AMBIENT];
        if (e) {
            if (morph) e->setFloat("Interpolant", B->Interpolant);
            // A light number from 0 up selects the second ambient colour and the day marker the
            // first. Another negative number, such as -1, leaves the effect's colour as it was.
            if (lightNumber >= 0) e->setRGB("Ambient", AmbientSecond);
            else if (lightNumber == DAY) e->setRGB("Ambient", Ambient);
        }
        if (O->Effects[CTX_AMBIENT]) e = O->Effects[CTX_AMBIENT];
        if (e) {
            api->SetEffect(e);
            api->SetEffectContext(&ContextAmbient);
            e->setMatrix("WORLD", world);
            ObjectParameters(this, e, O);
            api->SetVertexBuffer(B);
            api->DrawVertexBuffer();
            api->SetEffect(nullptr);
            api->SetEffectContext(nullptr);
        }
    }
    AlphaTest(api, false);
}

// Unlit draw of object n for one of two layers, returning 0 in each case. It draws objects marked
// as shown that also pass the occlusion test.
int ZOR::DrawAddedFlat(int n, bool lastLayer, ZOR*) {
    C3DAPIBASE* api = RenderDevice;
    if (!api || n < 0 || n >= NbAddedObjects || n >= SCENE_OBJECTS) return 0;
    CObject3D* O = AddedObjects[n];
    CVertexBuffer* B = AddedVB[n];
    // AddedShown may be shorter than the object array, so its size is checked before it is
    // indexed.
    if (!O || !B || (size_t)n >= AddedShown.size() || !AddedShown[(size_t)n]) return 0;
    LevelOfDetail lod(api, LodShownObject, n);
    CVector position = O->Placed == PLACED_BY_MATRIX ? O->MatrixObj.Translation() : O->Coo;
    if (!OcclusionSimple(position, O->Radius)) return 0;
    // Objects with DrawOrder 1 are drawn when lastLayer is true, and those with 0 or -1 when it is
    // false. Calling once with each value therefore draws an object exactly once.
    if ((O->Rare->DrawOrder == 1) != lastLayer) return 0;
    if (O->Status == KIND_SPLATS) {
        const int none[3] = {-1, -1, -1};
        const int slot = CurrentLightSlot;
        // DrawAddedSplats reads the slot from the scene; a negative one makes it take the shared
        // effect and leave the three light numbers unread. The old slot has to come back
        // afterwards, or the rest of the frame would go on in the wrong slot.
        CurrentLightSlot = -1;
        DrawAddedSplats(n, O->MatrixObj, none, this);
        CurrentLightSlot = slot;
        return 0;
    }
    const bool morph = AddedIsMorph(n);
    CVertexBuffer* F = EffectSlots[morph ? effect_FLAT_MORPH : effect_FLAT];
    if (!F) return 0;
    api->SetParams(1, 1);
    if (O->Rare->NoWriteZ == 1) api->SetParams(1, 17);
    F->setMatrix("WORLD", O->MatrixObj);
    F->setMatrix("REFLEC", api->Reflection);
    ObjectParameters(this, F, O);
    if (morph) F->setFloat("Interpolant", B->Interpolant);
    api->SetParams(6, 1);
    api->SetParams(11, 0);
    api->SetEffect(F);
    api->SetVertexBuffer(B);
    api->DrawVertexBuffer();
    api->SetFixedContextParameters(0, nullptr);
    api->SetEffect(nullptr);
    api->SetParams(11, 0);
    return 0;
}

// Draws object n under the day light plus at most one point light. A negative slot draws
// everything at once, slot 0 the ambient part, slot 1 the day light alone and slot 2 the point
// light. As in DrawAdded, a null scene means this one and a palette suppresses the plain groups.
int ZOR::DrawAddedExt(int n, int dayLight, CVector, CMatrix world, CMatrix, int excludedLight,
                      int glassEnviro, int, CMatrix* palette, ZOR* scene) {
    if (!scene) scene = this;
    C3DAPIBASE* api = RenderDevice;
    if (!api || n < 0 || n >= NbAddedObjects || n >= SCENE_OBJECTS) return 0;
    CObject3D* O = AddedObjects[n];
    CVertexBuffer* B = AddedVB[n];
    if (!O || !B || AddedShadowOnly(n)) return 0;
    (void)glassEnviro;
    const int savedTranslate = api->TextureTranslate;
    LevelOfDetail lod(api, LodShownObject, n);
    AlphaTest(api, !O->Rare->BumpInAlpha);
    // The pass's point light: the container's first light (its second behind the day-light
    // marker), else the object's second box light.
    int extLight = -1;
    const int c = AddedFrame[n].ContainerWO;
    if (c >= 0 && c < scene->NbWorldObjects && c < SCENE_OBJECTS && scene->WorldObjects[c]) {
        const int* w = scene->WorldObjects[c]->LightSlots.data();
        // Container slots {-666, 5, ...} give light 5 and {3, ...} give light 3. If the chosen
        // entry is negative, the object's box light in slot 17 is tried next.
        extLight = w[0] == DAY ? w[1] : w[0];
    }
    if (extLight < 0) extLight = O->LightSlots[17];
    // Folds other negative values, such as the day marker, into -1.
    if (extLight < -1) extLight = -1;
    const CLightAPI* ext = extLight >= 0 && extLight != excludedLight ? DeviceLight(extLight) : nullptr;
    const bool day = dayLight >= 0 && dayLight != excludedLight;
    const int s = scene->CurrentLightSlot;
    // The scene's DaylightPosition is used as a direction: (0, -1, 0) becomes (0, 1, 0). It is
    // negated but not normalised, so its length carries over to the effects.
    const CVector toSun = vscale(scene->DaylightPosition, -1.0f);
    const CRGBA dayColour{scene->DaylightColor[0], scene->DaylightColor[1], scene->DaylightColor[2], 1.0f};
    auto dayParameters = [&](CVertexBuffer* e, bool ambient) {
        e->setVector("LightDir", toSun);
        e->setRGB("Color", dayColour);
        if (ambient) e->setRGB("Ambient", scene->Ambient);
    };
    if (O->Status == KIND_SPLATS || O->Status == KIND_GAUSSIAN_SPLATS) {
        // The frame's splat draw, lit by the day light and the ambient colour.
        const int none[3] = {extLight, -1, -1};
        if (O->Status == KIND_GAUSSIAN_SPLATS)
            if (CVertexBuffer* g = SplatEffect(true)) dayParameters(g, true);
        return DrawAddedSplats(n, world, none, scene), 0;
    }
    if ((O->Status & 7) == KIND_GLASS) return 0;

    const bool morph = AddedIsMorph(n);
    const CObject3D* keys = AddedKeySource(n);
    std::vector<int> list = MaterialList(B);
    const int k = GetMaterialRelatives(B, list.data());
    for (int i = 0; i < k; i++) {
        CObject3D* M = GetMaterialObject(O, list[(size_t)i]);
        api->SetFlag(i == 0 ? -1 : i);
        // Shared by the branches below; they must set the light and ambient parameters before
        // calling it. The effect must not be null. params decides whose vectors are used when no
        // clone is being drawn.
        auto draw = [&](CVertexBuffer* e, const CObject3D* params) {
            e->setMatrix("WORLD", world);
            if (params == O) ObjectParameters(this, e, O);
            else {
                e->setVector4("VSParams", DrawnClone >= 0 ? DrawnCloneVSParams : params->Rare->ParamVS);
                e->setVector4("PSParams", DrawnClone >= 0 ? DrawnClonePSParams : params->Rare->ParamPS);
            }
            api->SetEffect(e);
            api->SetVertexBuffer(B);
            api->DrawVertexBuffer();
        };
        // Env is read from the key source, so a referring object follows the one it refers to. In
        // slot 2 such an object goes on to the plain path, where its point light is drawn with the
        // ordinary light effect.
        if (keys && keys->Env && s <= 1) {
            // Environment-mapped: the day light and ambient in one draw, or by the pass mode.
            api->SetEffectContext(&ContextTexBump);
            CVertexBuffer* w = EffectSlots[morph ? effect_BUMP_ENVMAP_MORPH : effect_BUMP_ENVMAP];
            CVertexBuffer* e = nullptr;
            bool ambientColour = false;
            // Without AmbientOnly one draw carries both the day colour and the ambient. With it
            // the two are split by AddedPassMode: 0 draws the ambient, 1 and 2 the day light over
            // black ambient.
            if (!scene->AmbientOnly) {
                const bool basic = w == EffectSlots[morph ? effect_BUMP_ENVMAP_MORPH_BASIC : effect_BUMP_ENVMAP_BASIC];
                e = M->Effects[basic ? CTX_LIGHT : 4] ? M->Effects[basic ? CTX_LIGHT : 4] : w;
                ambientColour = true;
                api->SetParams(6, 1);
            } else if (AddedPassMode == 0) {
                e = M->Effects[CTX_AMBIENT] ? M->Effects[CTX_AMBIENT]
                                            : EffectSlots[morph ? effect_BUMP_ENVMAP_MORPH_AMB : effect_BUMP_ENVMAP_AMB];
                if (e) e->setRGB("Ambient", scene->Ambient);
                api->SetParams(6, 1);
            } else if (AddedPassMode == 1 || AddedPassMode == 2) {
                e = M->Effects[CTX_LIGHT] ? M->Effects[CTX_LIGHT]
                                          : EffectSlots[morph ? effect_BUMP_ENVMAP_MORPH_BASIC : effect_BUMP_ENVMAP_BASIC];
                if (e) {
                    e->setRGB("Color", dayColour);
                    e->setRGB("Ambient", 0, 0, 0);
                }
                api->SetParams(6, 104);
            }
            if (e) {
                e->setVector("CAMERA", SceneCamera);
                e->setVector("VECLIGHT", toSun);
                if (morph) e->setFloat("Interpolant", B->Interpolant);
                if (ambientColour) {
                    e->setRGB("Color", dayColour);
                    e->setRGB("Ambient", scene->Ambient);
                }
                draw(e, O);
                api->SetEffect(nullptr);
                // Gives back the fixed context parameters after the draw; the plain path below
                // unbinds its effect context instead.
                api->SetFixedContextParameters(0, nullptr);
            }
            continue;
        }
        api->SetParams(6, 1);
        if ((M->Status & 7) == KIND_NO_TEXTURE_OFFSET) api->SetTextureTranslate(0);
        if (palette) continue;
        // Four effects are prepared for the slots below: A draws the ambient alone, Bc the day
        // light and ambient together, D the day light without ambient, and L the point light. A
        // material's own context goes before the built-in effect in each case.
        CVertexBuffer* A = M->Effects[CTX_AMBIENT] ? M->Effects[CTX_AMBIENT]
                                                   : EffectSlots[morph ? effect_AMBIENT_MORPH : effect_AMBIENT];
        CVertexBuffer* Bc = M->Effects[4] ? M->Effects[4] : EffectSlots[morph ? effect_BUMPWO_D_AMB_MORPH : effect_BUMPWO_D_AMB];
        CVertexBuffer* lslot = EffectSlots[morph ? effect_BUMPWO_A_MORPH : effect_BUMPWO_A];
        const bool lbasic = lslot == EffectSlots[morph ? effect_BUMPWO_A_MORPH_BASIC : effect_BUMPWO_A_BASIC];
        CVertexBuffer* L = M->Effects[lbasic ? CTX_LIGHT : CTX_FOURTY] ? M->Effects[lbasic ? CTX_LIGHT : CTX_FOURTY] : lslot;
        CVertexBuffer* dslot = EffectSlots[morph ? effect_BUMPWO_D_MORPH : effect_BUMPWO_D];
        const bool dbasic = dslot == EffectSlots[morph ? effect_BUMPWO_D_MORPH_BASIC : effect_BUMPWO_D_BASIC];
        // From shadowMethod 2 on the built-in day effect is the MIX one, but a material's own
        // context, 3 for basic and 5 otherwise, still replaces it.
        CVertexBuffer* D = shadowMethod >= 2 ? EffectSlots[morph ? effect_BUMPWO_D_MIX_MORPH : effect_BUMPWO_D_MIX] : dslot;
        if (M->Effects[dbasic ? 3 : 5]) D = M->Effects[dbasic ? 3 : 5];
        // True when drawing for another scene and the material has no usable context 5. Slot 0
        // then draws the ambient alone instead of day light and ambient in one, unless
        // InverseCulling is set.
        const bool noOne = scene != this && (dbasic || !M->Effects[5]);
        for (CVertexBuffer* e : {D, Bc, L, A})
            if (morph && e) e->setFloat("Interpolant", B->Interpolant);
        api->SetEffectContext(&ContextTexBump);
        api->SetParams(1, 1);
        const bool ambient = M->EffectIds[CTX_AMBIENT] != NO_AMBIENT_PASS;
        auto drawA = [&]() {
            if (!ambient || !A) return;
            A->setRGB("Ambient", scene->Ambient);
            draw(A, O);
        };
        if (s < 0) {
            // Without AmbientOnly the ambient is drawn once: inside Bc when there is a day light,
            // by itself when there is none. With AmbientOnly set, just the day light without
            // ambient is drawn.
            if (!scene->AmbientOnly) {
                if (day && Bc) {
                    dayParameters(Bc, true);
                    draw(Bc, O);
                } else if (!day) {
                    drawA();
                }
            } else if (day && D) {
                dayParameters(D, false);
                draw(D, O);
            }
            if (ext && L) {
                LightParameters(L, *ext);
                draw(L, O);
            }
        } else if (s == 0) {
            if ((!noOne && !scene->AmbientOnly) || InverseCulling) {
                if (Bc) {
                    dayParameters(Bc, true);
                    // The first group takes its shader vectors from the object, later groups from
                    // their own material object.
                    draw(Bc, i == 0 ? O : M);
                }
            } else {
                drawA();
            }
        } else if (s == 1 && day && D) {
            // Slot 1 is the day light without ambient, because slot 0 has already dealt with the
            // ambient. Without a day light nothing is drawn.
            if (morph) api->SetParams(11, 0);
            api->SetParams(1, 1);
            api->SetParams(6, 0);
            dayParameters(D, false);
            draw(D, O);
            api->SetParams(1, 1);
            if (morph) api->SetParams(11, 0);
        } else if (s == 2 && ext && L) {
            // Slot 2 is the point light picked at the top. The changed device parameter is set
            // back to 1 afterwards, so the next group starts from the usual state.
            api->SetParams(1, 1);
            api->SetParams(1, 17);
            if (morph) api->SetParams(11, 0);
            LightParameters(L, *ext);
            draw(L, O);
            if (morph) api->SetParams(11, 0);
            api->SetParams(1, 1);
        }
        api->SetEffect(nullptr);
        api->SetEffectContext(nullptr);
    }
    EndAddedDraw(*this, B, savedTranslate);
    return 0;
}
