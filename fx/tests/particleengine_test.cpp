// The script particle engine through its built-in entries: banks, slots, step requests on
// workers, resets and removals, record queries and their refusals.
#include "fx/particleengine.h"
#include "fx/script_fx.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "core/random.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The argument records of one call: ints and floats in the row's order.
struct Args {
    std::vector<Variable> v;
    // Stores each value twice, as an int cut toward zero and as a float, so an entry can read
    // whichever field it wants: 0.5 is kept as intValue 0 and floatValue 0.5. Brace calls such as
    // Args{3} pick this list constructor, giving one argument of value 3.
    Args(std::initializer_list<double> values) : v(values.size()) {
        size_t i = 0;
        for (double x : values) {
            v[i].intValue = (int)x;
            v[i].floatValue = (float)x;
            i++;
        }
    }
    // The pointer leads into v, so it is good only while the Args lives; for a temporary that is
    // until the end of the full expression, which covers the call it is passed to.
    Variable* operator()() { return v.data(); }
};

// Banks, the current bank index and the runtime error are global, so both ends of a test free the
// banks, go back to bank 0 and clear the error. Tests then may assume empty slots in bank 0.
class ParticleEngine : public ::testing::Test {
protected:
    void SetUp() override {
        freeAllParticleBanks();
        switchParticleBank(0);
        ClearScriptRuntimeError();
    }
    void TearDown() override {
        freeAllParticleBanks();
        switchParticleBank(0);
        ClearScriptRuntimeError();
    }
    // Joins the function name and the message as "name: message". With no error recorded it gives
    // ": " and not an empty string, so a caller expecting no error has to test
    // SCRIPT_RUNTIME_ERROR first.
    static std::string error() {
        const char* e = SCRIPT_RUNTIME_ERROR.load();
        const char* fn = SCRIPT_RUNTIME_ERROR_FN.load();
        return std::string(fn ? fn : "") + ": " + (e ? e : "");
    }
};

}  // namespace

TEST_F(ParticleEngine, BanksKeepTheirSystems) {
    EXPECT_EQ(script_petals_switch_base(Args{3}()), 0);
    EXPECT_EQ(script_petals_get_base(Args{}()), 3);
    EXPECT_EQ(script_petals_init(Args{7, 10}()), 7);
    particules* inBank3 = particleSystem(7);
    ASSERT_NE(inBank3, nullptr);
    EXPECT_EQ(script_petals_switch_base(Args{0}()), 0);
    // Slot lookups go through the current bank: the system made in bank 3 still exists, but slot 7
    // of bank 0 is empty.
    EXPECT_EQ(particleSystem(7), nullptr);
    EXPECT_EQ(script_petals_get_nb_particles(Args{7}()), -1);
    EXPECT_EQ(error(), "petalsGetNbParticles: Parameters not initialized.");
    // A refused bank number leaves the current bank as it was, which is 0 here.
    EXPECT_EQ(script_petals_switch_base(Args{16}()), -1);
    EXPECT_EQ(script_petals_switch_base(Args{-1}()), -1);
    EXPECT_EQ(script_petals_get_base(Args{}()), 0);
    // Called with bank 0 current, yet it must also empty bank 3.
    freeAllParticleBanks();  // the script stop
    EXPECT_EQ(ParticlesBanks[3].slots[7], nullptr);
}

TEST_F(ParticleEngine, InitTwiceLeavesOneSystem) {
    EXPECT_EQ(script_petals_init(Args{2, 5}()), 2);
    script_petals_add_fire(Args{2, 0, 0, 0, 1, 1, 1, 0}());
    // A second init on a used slot replaces the system: the capacity becomes 9 and the record
    // added above is gone.
    EXPECT_EQ(script_petals_init(Args{2, 9}()), 2);
    ASSERT_NE(particleSystem(2), nullptr);
    EXPECT_EQ(particleSystem(2)->capacity, 9);
    EXPECT_EQ(script_petals_get_nb_particles(Args{2}()), 0);
    // Slots run from 0 to 127, so 128 and -1 are the nearest values on either side.
    EXPECT_EQ(script_petals_init(Args{128, 5}()), -1);
    EXPECT_EQ(script_petals_init(Args{-1, 5}()), -1);
}

TEST_F(ParticleEngine, RefusedSlots) {
    struct Case {
        int (*entry)(Variable*);
        int slot;
        const char* name;
    } cases[] = {
        {script_petals_calculate, 4, "petalsCalculate"},
        {script_petals_kill, 4, "petalsKill"},
        {script_petals_reset, 200, "petalsReset"},
        {script_petals_add_fire, -3, "petalsAddFire"},
        {script_petals_add_groove, 4, "petalsAddGroovy"},
        {script_petals_del_alpha_zero, 4, "petalsDelAlphaZero"},
    };
    for (const Case& c : cases) {
        ClearScriptRuntimeError();
        // One argument list serves all the entries: the slot comes first, and the filler gives the
        // longer signatures enough records to read.
        Args a{(double)c.slot, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        EXPECT_EQ(c.entry(a()), -1) << c.name;
        // The error carries the script's name for the function, which can differ from the C++ one:
        // script_petals_add_groove reports petalsAddGroovy.
        EXPECT_EQ(error(), std::string(c.name) + ": Parameters not initialized.");
    }
    // Record queries: n within the capacity; past count reads the slot's last content.
    script_petals_init(Args{1, 3}());
    script_petals_add_fire(Args{1, 4, 5, 6, 1, 1, 1, 9}());
    EXPECT_EQ(script_petals_get_texture_particle(Args{1, 0}()), 9);
    // Record 2 is past the count of 1 but within the capacity of 3, so it is answered; index 3
    // equals the capacity and is refused.
    EXPECT_EQ(script_petals_get_texture_particle(Args{1, 2}()), 0);
    ClearScriptRuntimeError();
    EXPECT_EQ(script_petals_get_texture_particle(Args{1, 3}()), -1);
    EXPECT_EQ(script_petals_get_radius_particle(Args{1, -1}()), -1.0f);
    // The radius query was refused after the texture query, yet the error still names the texture
    // query.
    EXPECT_EQ(error(), "petalsGetTextureParticle: Parameters not initialized.");
    // The draw toggle needs no system and outlives a kill.
    EXPECT_EQ(script_petals_toggle_draw(Args{5, 0}()), 0);
    script_petals_init(Args{5, 1}());
    EXPECT_EQ(script_petals_kill(Args{5}()), 0);
    EXPECT_EQ(toggle_draw_particle[5], 0);
    EXPECT_EQ(script_petals_toggle_draw(Args{128, 0}()), -1);
}

TEST_F(ParticleEngine, RequestedStepsGiveTheDirectSteps) {
    // A slot's system seeded as the engine seeds it, stepped directly.
    particules direct(20);
    // Bank 0 and slot 6 go into the seed; without the same seed the random records of the two
    // systems would differ and the exact comparisons below would fail.
    direct.seed(particleSeed(ParticleSeed, 0, 6));
    script_petals_init(Args{6, 20}());
    for (int i = 0; i < 10; i++) {
        direct.addfiredt2((float)i, 0, 5, 1, 0.5f, 0.2f, 1, 0);
        script_petals_add_fire_chaos(Args{6, (double)i, 0, 5, 1, 0.5, 0.2, 1, 0}());
        direct.addpartrand(0, 0, (float)i, 1, 1, 1, 0, -1, 0, 2, 1, 0);
        // The script entry takes the triple 0, -1, 0 before 1, 1, 1, the reverse of addpartrand.
        // With the fire record of the same turn, ten turns add 20 records, exactly the capacity.
        script_petals_add_particule_random(Args{6, 0, 0, (double)i, 0, -1, 0, 1, 1, 1, 2, 1, 0}());
    }
    for (int t = 0; t < 30; t++) {
        direct.anim(0.5f, TMP_Camera, ZFARPARTICLECALC);
        EXPECT_EQ(script_petals_calculate(Args{6, 0.5}()), 0);
    }
    // The count is asked for right after the last request, so the query must already reflect all
    // 30 steps.
    ASSERT_EQ(script_petals_get_nb_particles(Args{6}()), direct.count);
    for (int i = 0; i < direct.count; i++) {
        float p[3] = {0, 0, 0};
        Args a{6, (double)i, 0};
        // The third argument is an output vector: the entry writes through floatData into p, and
        // ownsData 0 marks the array as not belonging to the Variable.
        a.v[2].floatData = p;
        a.v[2].ownsData = 0;
        EXPECT_EQ(script_petals_get_xyz_particle(a()), 0);
        EXPECT_EQ(p[0], direct.items[i].pos.x) << i;
        EXPECT_EQ(p[1], direct.items[i].pos.y) << i;
        EXPECT_EQ(p[2], direct.items[i].pos.z) << i;
        // Detaches the local array before the Variable is destroyed.
        a.v[2].floatData = nullptr;
        EXPECT_EQ(script_petals_get_time_lapse_particle(Args{6, (double)i}()), direct.items[i].phase);
    }
}

TEST_F(ParticleEngine, DeleteTransparentRecords) {
    script_petals_init(Args{0, 3}());
    // The default alpha applies to records added after it is set, giving alphas 0, 0 and 0.5. Two
    // transparent records in a row catch a removal that steps past the record moved into the freed
    // place.
    for (double alpha : {0.0, 0.0, 0.5}) {
        script_petals_set_alpha_particles(Args{0, alpha, 0}());
        script_petals_add_fixed(Args{0, alpha, 0, 0, 1, 1, 1, 2, 0}());
    }
    EXPECT_EQ(script_petals_del_alpha_zero(Args{0}()), 0);
    EXPECT_EQ(script_petals_get_nb_particles(Args{0}()), 1);
    EXPECT_FLOAT_EQ(particleSystem(0)->items[0].alpha, 0.5f);
}

TEST_F(ParticleEngine, ResetKeepsTheDrawSettings) {
    script_petals_init(Args{0, 4}());
    particules* s = particleSystem(0);
    script_petals_add_fire(Args{0, 0, 0, 0, 1, 1, 1, 0}());
    script_petals_down_limit(Args{0, 55}());
    script_petals_up_limit(Args{0, -55}());
    script_petals_set_alpha(Args{0, 0.25}());
    script_petals_set_alpha_particles(Args{0, 0.75, 0.01}());
    script_petals_set_translation(Args{0, 1, 2, 3}());
    script_petals_set_rotation(Args{0, 10, 20, 30}());
    script_petals_set_force(Args{0, 0, 1, 0}());
    script_petals_set_local(Args{0, 4, 4, 4}());
    script_petals_set_radius(Args{0, 9}());
    script_petals_set_active(Args{0, 0}());
    // Leaves a step requested, so the reset also has to cope with one that may still be pending.
    script_petals_calculate(Args{0, 1}());
    EXPECT_EQ(script_petals_reset(Args{0}()), 0);
    EXPECT_EQ(s->count, 0);
    EXPECT_EQ(s->maxY, 55.0f);
    // Unlike maxY, which keeps its 55, minY does not keep the value set before the reset.
    EXPECT_EQ(s->minY, -100.0f);
    EXPECT_EQ(s->alphaScale, 0.25f);
    EXPECT_EQ(s->defaultAlpha, 0.75f);
    EXPECT_EQ(s->translation.y, 2.0f);
    EXPECT_EQ(s->rotation.z, 30.0f);
    // From here on the values set above are dropped: force, start, radius and the inactive state
    // do not survive a reset.
    EXPECT_EQ(s->force.y, 0.0f);
    EXPECT_EQ(s->start.x, 0.0f);
    EXPECT_EQ(s->defaultRadius, 4.0f);
    EXPECT_TRUE(s->visible);
}

// Queues five steps on each of eight full systems and then kills them at once. A kill that freed
// the records while a worker was still stepping them would use freed memory.
TEST_F(ParticleEngine, KillWaitsForRequestedSteps) {
    for (int slot = 0; slot < 8; slot++) {
        script_petals_init(Args{(double)slot, 3000}());
        for (int i = 0; i < 3000; i++) script_petals_add_fire_chaos(Args{(double)slot, 0, 0, 5, 1, 1, 1, 2, 0}());
        for (int t = 0; t < 5; t++) script_petals_calculate(Args{(double)slot, 1}());
    }
    for (int slot = 0; slot < 8; slot++) EXPECT_EQ(script_petals_kill(Args{(double)slot}()), 0);
}

TEST_F(ParticleEngine, RecordsFromASceneTexture) {
    // A 2 x 1 slot of alpha 255: density 0.5 gives 127 then 128 records; an unused slot, one
    // outside the table or no system give nothing.
    InfoTexture& t = ActualTextureScene->Textures[5];
    unsigned char px[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    t.used = 1;
    t.pixels = px;
    t.width = 2;
    t.height = 1;
    script_petals_init(Args{0, 1000}());
    initrandom();
    // Each pixel is worth 0.5 x 255 = 127.5 records. The fraction carries over to the next pixel,
    // so the first gives 127 and the second 128, 255 in all.
    EXPECT_EQ(script_petals_add_particules_from_texture(Args{0, 5, 10, 2, 0.5, 1, 3}()), 0);
    EXPECT_EQ(particleSystem(0)->count, 255);
    EXPECT_EQ(particleSystem(0)->items[0].kind, 3);
    // Record 254 is the last one and comes from the second pixel, which is green.
    EXPECT_EQ(particleSystem(0)->items[254].color.y, 1.0f);
    EXPECT_EQ(script_petals_add_particules_groove_from_texture(Args{0, 5, 10, 2, 0.001, 1, 3}()), 0);
    EXPECT_EQ(particleSystem(0)->count, 255);  // 0.255 a pixel: nothing whole
    // A bad texture slot is not an error: the call returns 0 and adds nothing, while a missing
    // particle system below returns -1.
    for (int slot : {6, -1, 448}) {
        EXPECT_EQ(script_petals_add_particules_from_texture(Args{0, (double)slot, 10, 2, 1, 1, 3}()), 0);
        EXPECT_EQ(particleSystem(0)->count, 255);
    }
    ClearScriptRuntimeError();
    EXPECT_EQ(script_petals_add_particules_from_texture(Args{9, 5, 10, 2, 1, 1, 3}()), -1);
    EXPECT_EQ(error(), "petalsAddParticulesFromTexture: Parameters not initialized.");
    // The scene's table is global and its slot points at the local px, so it must be emptied
    // before the test returns.
    t.used = 0;
    t.pixels = nullptr;
    t.width = t.height = 0;
}

TEST_F(ParticleEngine, ShaderChoices) {
    // A scene effect stands in the slot only as an address here: the choice is not drawn.
    CVertexBuffer* loaded = reinterpret_cast<CVertexBuffer*>(&Scene);
    ActualScene->UserShaders[3] = loaded;
    ASSERT_EQ(script_petals_init(Args{1, 4}()), 1);
    particules* s = particleSystem(1);
    struct Case {
        int slot, ns, result;
        CVertexBuffer* shader;  // the system's shader afterwards
        const char* error;      // "" none
    } cases[] = {
        {1, 3, 0, loaded, ""},
        {1, 5, -1, loaded, "petalsShader: Error shader not loaded."},
        {1, 64, -1, loaded, "petalsShader: Error not a shader."},
        {1, -1, 0, nullptr, ""},
        {2, 3, -1, nullptr, "petalsShader: Parameters not initialized."},
    };
    // The cases share one system and their order matters: the first sets the shader, the two
    // refusals must leave it in place, and -1 then clears it.
    for (const Case& c : cases) {
        ClearScriptRuntimeError();
        EXPECT_EQ(script_petals_shader(Args{(double)c.slot, (double)c.ns}()), c.result) << c.ns;
        EXPECT_EQ(s->shader, c.shader) << c.ns;
        EXPECT_EQ(SCRIPT_RUNTIME_ERROR.load() ? error() : std::string(), c.error) << c.ns;
    }
    // Outside a running program no function is found: the hooks are cleared and the call succeeds.
    Variable name[2];
    name[0].intValue = 1;
    char text[] = "drift";
    // The Variable borrows the local text, so the pointer is taken back below before name is
    // destroyed.
    name[1].text = text;
    EXPECT_EQ(script_petals_set_anim_function(name), 0);
    EXPECT_EQ(script_petals_set_shader_function(name), 0);
    EXPECT_EQ(s->animFunction, nullptr);
    EXPECT_EQ(s->shaderFunction, nullptr);
    name[1].text = nullptr;
    // The address stored here is not a real vertex buffer, so it must not stay in the global scene
    // for later code to use.
    ActualScene->UserShaders[3] = nullptr;
}
