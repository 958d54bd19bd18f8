// The common parameters handed to script effects: which slot effects are active, what the base,
// light, fall-off and shadow-map-size set-ups give them, the point-cloud flag of a scene and its
// secondary scenes, and the check of upper-case colour names at script start.
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/secondary.h"
#include "scene/tests/scenedevice.h"
#include "scene/zor.h"
#include "shader/vertexprogram.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// An effect declaring every common parameter (the mixed-case colour names unless told not to),
// plus the extra lines given.
std::string Source(const char* extra, bool colours) {
    return std::string("[VERTEXFORMAT]\n\tXYZ DIFFUSE\n[DEFINES]\n"
                       "\tMATRIX VIEWPROJ;\n\tMATRIX REFLEC;\n\tVECTOR MULTI;\n"
                       "\tVECTOR FALLOFF;\n\tVECTOR Light;\n\tVECTOR LIGHTPOS;\n"
                       "\tVECTOR Attenuation;\n\tVECTOR Range;\n\tVECTOR SIZEMAP;\n") +
           (colours ? "\tVECTOR Ambient;\n\tVECTOR Color;\n" : "") + extra +
           "[TECHNIQUE]\n[PASS0]\n\t[POSITION]\n\t\toPos = iPos *4 VIEWPROJ;\n\t[DIFFUSE]\n"
           "\t\toDiffuse = iDiffuse;\n\t[SHADER]\n\t\tOut = Diffuse;\n[END]\n";
}

CVertexBuffer* Compiled(const char* extra = "", bool colours = true) {
    CVertexBuffer* vb = new CVertexBuffer;
    vb->BasicEffect();
    char* m = vb->SetVertexProgram(Source(extra, colours).c_str());
    EXPECT_EQ(m, nullptr) << m;
    std::free(m);
    return vb;
}

// The value last given under name, or NaNs when the effect never received it.
CVector4 Value(CVertexBuffer* vb, const char* name) {
    vb->Realize();
    for (CElement<CProgramParameter>* e = vb->Program->parameters.first; e; e = e->next)
        if (std::strcmp(e->data.Name, name) == 0) return e->data.Vector;
    ADD_FAILURE() << name << " not declared";
    return CVector4{NAN, NAN, NAN, NAN};
}

struct EffectSetup : SceneOnDevice {
    CVertexBuffer* slot[5] = {};
    CObject3D* added = nullptr;
    CVector savedMulti = VECTOR_MULTI;
    void SetUp() override {
        SceneOnDevice::SetUp();
        if (HasFatalFailure()) return;
        for (int i = 0; i < 5; i++) {
            slot[i] = Compiled();
            z->UserShaders[i] = slot[i];
            std::snprintf(z->UserShaderNames[i], 128, "slot%d.fx", i);
        }
        added = new CObject3D;
        z->AddedObjects[0] = added;
        z->NbAddedObjects = 1;
    }
    void TearDown() override {
        for (int i = 0; i < 5; i++) {
            z->UserShaders[i] = nullptr;
            delete slot[i];
        }
        for (int m = 0; m < SCENE_MATERIALS; m++) {
            delete z->MaterialContexts[m];
            z->MaterialContexts[m] = nullptr;
        }
        VECTOR_MULTI = savedMulti;
        SceneOnDevice::TearDown();
    }
    void Reset(int i) { z->UserShaders[i]->ResetVariablesVertexProgram(); }
};

}  // namespace

// A slot takes the common parameters when a script made it or a lighting context took it, not
// when it only writes a material's depth or edges, unless an added object or a material lights
// with it; "MULTI" only with the shadow-map techniques.
TEST_F(EffectSetup, ActiveSlotsGetTheFramesParameters) {
    z->UserShaderMarks[0] = 1;     // a lighting context took it
    z->UserShaderMarks[1] = 77;    // a material's depth effect only
    z->UserShaderMarks[2] = -666;  // made by a script, never put anywhere
    z->UserShaderMarks[3] = 77;    // ... but also an added object's light context
    z->UserShaderMarks[4] = 77;    // ... but also a material's day-light context
    added->Effects[1] = slot[3];
    z->MaterialContexts[12] = new CObject3D;
    z->MaterialContexts[12]->Effects[3] = slot[4];
    VECTOR_MULTI = vmake(0.5f, 10, 0.25f);
    const struct {
        int method;
        bool active[5];
        float multi;  // x of "MULTI" on an active slot
    } cases[] = {{0, {true, false, false, true, true}, 0.0f}, {2, {true, false, false, true, true}, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        z->shadowMethod = c.method;
        for (int i = 0; i < 5; i++) Reset(i);
        z->SetupBaseEffects();
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(z->UserShaderActive[i] != 0, c.active[i]) << i;
            EXPECT_EQ(Value(slot[i], "MULTI").x, c.active[i] ? c.multi : 0.0f) << i;
        }
        // A light pass gives "MULTI" whatever the technique, and only to active slots.
        z->SetupDynamicLightEffects(0);
        for (int i = 0; i < 5; i++) EXPECT_EQ(Value(slot[i], "MULTI").x, c.active[i] ? 0.5f : 0.0f) << i;
    }
    z->shadowMethod = 0;
}

// "Ambient" goes to ambient contexts, and to the day-lit ambient ones of exterior objects only.
TEST_F(EffectSetup, TheAmbientColourGoesToAmbientContexts) {
    z->Ambient = CRGBA{0.25f, 0.5f, 0.75f, 1};
    CObject3D* world = new CObject3D;
    z->WorldObjects[0] = world;
    z->NbWorldObjects = 1;
    const struct {
        const char* what;
        CObject3D* o;
        int context;
        int kind;  // the world object's kind, the added object's flags
        bool gets;
    } cases[] = {
        {"world ambient", world, 0, 0, true},
        {"interior world light-and-ambient", world, 4, 1, false},
        {"exterior world light-and-ambient", world, 4, 2, true},
        {"exterior world shadow-one", world, 5, 2, false},
        {"added ambient", added, 0, 0, true},
        {"interior added light-and-ambient", added, 4, 1, false},
        {"exterior added light-and-ambient", added, 4, 2, true},
        {"exterior added shadow-one", added, 5, 6, true},  // low two bits decide
        {"added flags 3 are not exterior", added, 4, 3, false},
        {"added light", added, 1, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(0);
        c.o->Effects[c.context] = slot[0];
        if (c.o == world) c.o->Status = c.kind;
        else c.o->Status2 = c.kind;
        z->SetupBaseEffects();
        const CVector4 a = Value(slot[0], "Ambient");
        EXPECT_EQ(a.x, c.gets ? 0.25f : 0.0f);
        EXPECT_EQ(a.z, c.gets ? 0.75f : 0.0f);
        c.o->Effects[c.context] = nullptr;
    }
}

// Light n's set: position, colour, inverse attenuation, range (R, 0.7 R, 3.333333 / R).
TEST_F(EffectSetup, ALightsParameters) {
    z->UserShaderMarks[0] = 1;
    z->SetupBaseEffects();
    Render.SetLightPoint(3, vmake(1, 2, 3), 0.5f, 0.25f, 1.0f, 4.0f, 10.0f);
    z->SetupDynamicLightEffects(3);
    const CVector4 range = Value(slot[0], "Range"), light = Value(slot[0], "Light");
    EXPECT_FLOAT_EQ(range.x, 10.0f);
    EXPECT_FLOAT_EQ(range.y, 7.0f);
    EXPECT_FLOAT_EQ(range.z, 0.3333333f);
    EXPECT_EQ(light.y, 2.0f);
    EXPECT_FLOAT_EQ(Value(slot[0], "Attenuation").x, 0.25f);
    EXPECT_EQ(Value(slot[0], "Color").y, 0.25f);
    z->SetupDynamicLightEffects(-1);  // no such light: nothing changes
    z->SetupDynamicLightEffects(NUMBER_OF_LIGHTS);
    EXPECT_FLOAT_EQ(Value(slot[0], "Range").x, 10.0f);
}

// The shadow-map size vector: the four-map size for n >= 0, the single-map size for n < 0,
// nothing without a name or a size; the plain form hands name and sizes to secondary scenes.
TEST_F(EffectSetup, ShadowMapSizeGoesToTheSceneAndItsSecondaryScenes) {
    std::unique_ptr<ZOR> other(new ZOR);
    CVertexBuffer* theirs = Compiled();
    other->UserShaders[0] = theirs;
    other->UserShaderActive[0] = 1;
    SecondaryScene s;
    s.Scene = other.get();
    z->registerSecondaryScene(&s);
    z->UserShaderActive[0] = 1;
    const struct {
        const char* name;
        int one, fourty, n;
        float expected;  // x of the size vector, 0 = not set
    } cases[] = {
        {"", 256, 512, 0, 0.0f},      {"SIZEMAP", 256, 512, 0, 512.0f}, {"SIZEMAP", 256, 512, -666, 256.0f},
        {"SIZEMAP", -1, 512, -1, 0.0f}, {"SIZEMAP", 256, 0, 3, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.n));
        Reset(0);
        theirs->ResetVariablesVertexProgram();
        other->ShadowMapSizeVarName.clear();
        z->ShadowMapSizeVarName = c.name;
        z->ShadowMapSizeOne = c.one;
        z->ShadowMapSizeFourty = c.fourty;
        z->SetupSecondarySceneSizeValue(c.n);
        for (CVertexBuffer* e : {slot[0], theirs}) {
            const CVector4 v = Value(e, "SIZEMAP");
            EXPECT_EQ(v.x, c.expected);
            EXPECT_FLOAT_EQ(v.y, c.expected > 0 ? 1.0f / c.expected : 0.0f);
        }
        EXPECT_EQ(other->ShadowMapSizeVarName, c.name[0] ? c.name : "");
    }
    // Fall-off reaches both scenes' active slots.
    z->SetupShadersFalloff(vmake(0.1f, 0.2f, 0.3f));
    EXPECT_FLOAT_EQ(Value(theirs, "FALLOFF").z, 0.3f);
    EXPECT_FLOAT_EQ(Value(slot[0], "FALLOFF").y, 0.2f);
    z->deleteSecondaryScene(&s);
    other->UserShaders[0] = nullptr;
    delete theirs;
}

// A world object without faces is a point cloud; a secondary scene's sets the main scene's flag.
TEST_F(EffectSetup, PointCloudsOfTheSceneAndItsSecondaryScenes) {
    std::unique_ptr<ZOR> other(new ZOR);
    SecondaryScene s;
    s.Scene = other.get();
    z->registerSecondaryScene(&s);
    CObject3D mesh, cloud;  // the cloud: no faces
    mesh.Cube(1, 1, 1);
    const struct {
        CObject3D* mine;
        CObject3D* theirs;
        int main, secondary;
    } cases[] = {{&mesh, nullptr, 0, 0}, {&cloud, nullptr, 1, 0}, {&mesh, &cloud, 1, 1}, {&mesh, &mesh, 0, 0}};
    for (const auto& c : cases) {
        z->WorldObjects[0] = c.mine;
        z->NbWorldObjects = 1;
        other->WorldObjects[0] = c.theirs;
        other->NbWorldObjects = c.theirs ? 1 : 0;
        z->HasPointClouds = 1;  // recomputed, not kept
        z->SetupPointClouds();
        EXPECT_EQ(z->HasPointClouds, c.main);
        EXPECT_EQ(other->HasPointClouds, c.secondary);
    }
    z->WorldObjects[0] = other->WorldObjects[0] = nullptr;
    z->NbWorldObjects = other->NbWorldObjects = 0;
    z->deleteSecondaryScene(&s);
    mesh.Free();
}

// Colour names are now mixed case: an effect an added object or a material uses that declares
// "AMBIENT" or "COLOR" without the mixed-case name is reported by its slot's name; other slot
// effects are not checked.
TEST_F(EffectSetup, UpperCaseColourNamesAreReported) {
    const struct {
        const char* declares;
        bool colours;  // declares "Ambient" and "Color" too
        int use;       // 0 none, 1 an added object's context, 2 a material's, 3 a lighting mark only
        bool offends;
    } cases[] = {
        {"\tVECTOR AMBIENT;\n", false, 1, true},  {"\tVECTOR AMBIENT;\n", true, 1, false},
        {"\tVECTOR COLOR;\n", false, 2, true},    {"", true, 1, false},
        {"\tVECTOR COLOR;\n", false, 0, false},   {"\tVECTOR AMBIENT;\n", false, 3, false},
    };
    z->MaterialContexts[5] = new CObject3D;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.declares) + (c.colours ? " mixed" : "") + " use " + std::to_string(c.use));
        delete slot[2];
        slot[2] = z->UserShaders[2] = Compiled(c.declares, c.colours);
        added->Effects[0] = c.use == 1 ? slot[2] : nullptr;
        z->MaterialContexts[5]->Effects[7] = c.use == 2 ? slot[2] : nullptr;
        z->UserShaderMarks[2] = c.use == 3 ? 1 : 0;
        const char* name = z->CheckIfVariableNameShadersAreOk();
        if (c.offends) EXPECT_STREQ(name, "slot2.fx");
        else EXPECT_EQ(name, nullptr);
    }
    added->Effects[0] = nullptr;
}

// The shadow-mapping vector: the defaults or the script's x and z, y kept; a shadow map's
// references hand it on with the light's position.
TEST_F(EffectSetup, TheShadowMappingVectorAndTheMapReferences) {
    z->UserShaderMarks[0] = 1;
    z->UserShaderMarks[1] = 77;  // a material's depth effect only
    z->SetupBaseEffects();
    const struct {
        unsigned char on;
        float x, z;
    } cases[] = {{0, 0.00125f, 0.00025f}, {1, 0.5f, 0.75f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.on));
        VECTOR_MULTI = vmake(9, 3, 9);
        z->LightVarsOn = c.on;
        z->LightVars = vmake(0.5f, 7, 0.75f);
        z->SetupVarsShadowMapping(0);
        EXPECT_FLOAT_EQ(VECTOR_MULTI.x, c.x);
        EXPECT_FLOAT_EQ(VECTOR_MULTI.y, 3.0f);
        EXPECT_FLOAT_EQ(VECTOR_MULTI.z, c.z);
        Reset(0);
        Reset(1);
        z->SetupShadersRefsSingle("VIEWPROJ", vmake(4, 5, 6));
        EXPECT_FLOAT_EQ(Value(slot[0], "MULTI").z, c.z);
        EXPECT_EQ(Value(slot[0], "LIGHTPOS").y, 5.0f);
        EXPECT_EQ(Value(slot[1], "LIGHTPOS").y, 0.0f);  // not active
    }
    z->LightVarsOn = 0;
}
