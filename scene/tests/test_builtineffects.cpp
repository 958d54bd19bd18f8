// A scene's built-in effects on Mesa: what each shadow method builds and in which order, the
// final steps of every call, numbers and registry, sampler stages, lending and its release, the
// registry swap and restore, and the lighting vectors of each method.
#include <gtest/gtest.h>

#include "cmake/test_checkers.h"
#include "effects/builtins.h"
#include "effects/texts.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "shader/vertexprogram.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Effects : GLTest {
    std::unique_ptr<ZOR> z;
    void SetUp() override {
        GLTest::SetUp();
        if (!Render.DeviceObjectsCreated) {
            ASSERT_EQ(Render.InitVideoWindowed(256, 256, 0), 1);
        }
        z.reset(new ZOR);
        SINGLE_THREADED_TEST();
    }
    void TearDown() override {
        z.reset();
        LOGING = 0;
        GLTest::TearDown();
    }
    static int Built(const ZOR& s) {
        return (int)s.OwnedEffects.size();
    }
    // The value last set on a parameter of the effect, or null.
    static const CProgramParameter* Param(CVertexBuffer* vb, const char* name) {
        if (vb) vb->Realize();  // the values set before its first draw
        if (!vb || !vb->Program) return nullptr;
        const CProgramParameter* f = vb->FirstLetter[(unsigned char)name[0]];
        if (f && !std::strcmp(f->Name, name)) return f;
        for (CElement<CProgramParameter>* e = vb->Program->parameters.first; e; e = e->next)
            if (!std::strcmp(e->data.Name, name)) return &e->data;
        return nullptr;
    }
};

std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::ifstream f(logfilelib3D);
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    return lines;
}

}  // namespace

TEST_F(Effects, EachMethodBuildsItsGroupsInCreationOrder) {
    LOGING = 1;
    std::remove(logfilelib3D);
    z->shaders_init();
    EXPECT_EQ(Built(*z), 44);
    EXPECT_EQ(z->EffectSlots[effect_SHADOWZBUFFER], nullptr);  // no caster without shadow maps
    z->shadowMethod = 1;
    z->shaders_init();
    EXPECT_EQ(Built(*z), 56);
    z->shadowMethod = 2;
    z->shaders_init();
    EXPECT_EQ(Built(*z), 94);
    EXPECT_FALSE(z->effectsComplete);
    z->shadowMethod = 3;
    z->shaders_init();
    EXPECT_EQ(Built(*z), 128);
    EXPECT_TRUE(z->effectsComplete);

    // One log line per effect built, in creation order, each naming its effect.
    std::vector<std::string> lines = LogLines(), expected;
    for (int method : {0, 1, 2, 3})
        for (const BuiltinEffect& e : BUILTIN_EFFECTS) {
            bool in = e.group == 'B' || e.group == 'D' ? method == 0 : e.group == 'C' ? method == 1
                      : e.group == 'E' || e.group == 'G' ? method == 2 : e.group == 'F' ? method == 3 : method == 0;
            if (!in) continue;
            char name[96];
            BuiltinEffectLogName(e, name, sizeof(name));
            expected.push_back(name);
        }
    std::vector<std::string> names;
    for (const std::string& l : lines)
        if (l.rfind("EFFECT_SCRIPT_", 0) == 0 || l.rfind("SHADOW", 0) == 0) names.push_back(l);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(names.size(), 128u);

    // Every text compiled; numbers and registry entries; 123 to 127 stay null.
    for (int row = 0; row < BUILTIN_EFFECT_COUNT; row++) {
        const BuiltinEffect& e = BUILTIN_EFFECTS[row];
        CVertexBuffer* vb = z->EffectSlots[e.slot];
        ASSERT_NE(vb, nullptr);
        EXPECT_TRUE(vb->Deferred()) << EFFECT_SLOT_NAMES[e.slot];  // compiled when first used
        vb->Realize();
        EXPECT_FALSE(vb->Deferred());
        EXPECT_TRUE(vb->Type & VB_EFFECT) << EFFECT_SLOT_NAMES[e.slot];
        EXPECT_EQ(vb->builtinEffectId, e.number >= 0 ? e.number : -666);
        if (e.number >= 0) {
            EXPECT_EQ(z->effectRegistry[e.number], &z->EffectSlots[e.slot]);
        }
    }
    for (int n = 123; n < 128; n++) EXPECT_EQ(z->effectRegistry[n], nullptr);
    EXPECT_EQ(z->EffectSlots[effect_MORPH_BASIC], nullptr);
    EXPECT_EQ(z->EffectSlots[effect_BUMPWO_A_SPOTM_SOFT], nullptr);
}

TEST_F(Effects, ACallWithNothingMissingRunsOnlyTheFinalSteps) {
    z->shaders_init();
    LOGING = 1;
    std::remove(logfilelib3D);
    // A script's effect stands in entry 14; a current slot was pointed elsewhere.
    CVertexBuffer* bump = z->EffectSlots[effect_BUMP];
    CVertexBuffer* stand = z->EffectSlots[effect_FLAT];
    z->EffectSlots[effect_BUMP] = stand;
    z->effectReplacement[14] = 3;
    z->EffectSlots[effect_BUMPWO] = nullptr;
    z->shaders_init();
    EXPECT_EQ(Built(*z), 44);
    EXPECT_TRUE(LogLines().empty());
    EXPECT_EQ(z->effectBackup[14], stand);
    for (int32_t r : z->effectReplacement) EXPECT_EQ(r, -1);
    EXPECT_EQ(z->EffectSlots[effect_BUMPWO], z->EffectSlots[effect_BUMPWO_BASIC]);
    EXPECT_EQ(z->EffectSlots[effect_BUMPWO_D_MIX], z->EffectSlots[effect_BUMPWO_D_BASIC]);
    // After the restore the backup stands again; with the right backup, the built effect.
    z->effectBackup[14] = bump;
    z->RestoreShaders();
    EXPECT_EQ(z->EffectSlots[effect_BUMP], bump);
    // Once complete, an emptied slot of groups B to G is not rebuilt; group A is.
    z->shadowMethod = 3;
    z->shaders_init();
    CVertexBuffer* kept = z->EffectSlots[effect_REF];
    z->EffectSlots[effect_REF] = nullptr;
    z->EffectSlots[effect_SHADER_DOF] = nullptr;
    int before = Built(*z);
    z->shaders_init();
    EXPECT_EQ(z->EffectSlots[effect_REF], nullptr);
    EXPECT_NE(z->EffectSlots[effect_SHADER_DOF], nullptr);
    EXPECT_EQ(Built(*z), before + 1);  // the old one stays owned, released with the rest
    z->EffectSlots[effect_REF] = kept;
}

TEST_F(Effects, BumpStageAndOneAssociationPerSampler) {
    z->shadowMethod = 3;
    z->shaders_init();
    auto count = [](const CVertexBuffer* vb, const char* name, int* stage) {
        int n = 0;
        for (int s = 0; s < 18; s++)
            if (vb->AssociationNames[s] && !std::strcmp(vb->AssociationNames[s], name)) {
                n++;
                *stage = s;
            }
        return n;
    };
    for (int bump : {0, 1, 7, 0}) {
        z->TextureNTplusONEorBump(bump);
        for (const BuiltinEffect& e : BUILTIN_EFFECTS) {
            CVertexBuffer* vb = z->EffectSlots[e.slot];
            vb->Realize();  // the first round: the stages given before the compile, played after it
            int total = 0;
            for (int s = 0; s < 18; s++) total += vb->AssociationNames[s] != nullptr;
            EXPECT_EQ(total, e.samplerCount) << EFFECT_SLOT_NAMES[e.slot];
            for (int k = 0; k < e.samplerCount; k++) {
                int stage = -1;
                EXPECT_EQ(count(vb, e.samplers[k].name, &stage), 1);
                bool isBump = !std::strcmp(e.samplers[k].name, "Bump");
                EXPECT_EQ(stage, isBump ? (bump ? 14 : 5) : e.samplers[k].stage) << EFFECT_SLOT_NAMES[e.slot];
            }
        }
    }
    // A null slot is skipped, the others still bound.
    CVertexBuffer* ref = z->EffectSlots[effect_LIGHTMAPS];
    z->EffectSlots[effect_LIGHTMAPS] = nullptr;
    z->TextureNTplusONEorBump(1);
    z->EffectSlots[effect_LIGHTMAPS] = ref;
    int stage = -1;
    EXPECT_EQ(count(z->EffectSlots[effect_BUMP], "Bump", &stage), 1);
    EXPECT_EQ(stage, 14);
}

TEST_F(Effects, LendingSharesTheObjectsAndAKilledLenderLeavesNoneBehind) {
    z->shaders_init();
    std::unique_ptr<ZOR> other(new ZOR), third(new ZOR);
    MOVZORSHADERS(other.get(), z.get());
    for (int s = 0; s < EFFECT_SLOTS; s++) {
        if (s != effect_SHADOWMAPPING && s != effect_BUMP_ENVMAP_SPM) {
            EXPECT_EQ(other->EffectSlots[s], z->EffectSlots[s]);
        }
    }
    z->UpdateShadersOf(third.get());
    EXPECT_EQ(third->EffectSlots[effect_FLAT], nullptr);
    EXPECT_EQ(third->EffectSlots[effect_BUMP], z->EffectSlots[effect_BUMP]);
    // The borrower builds only what it lacks, and owns only that.
    other->shaders_init();
    EXPECT_EQ(Built(*other), 0);
    third->shaders_init();
    EXPECT_EQ(Built(*third), 8);  // the flat pair, the two ambient environment and four point-cloud effects
    // The lender goes away: no borrower slot keeps one of its effects (ASan watches the rest).
    z->shaders_kill();
    for (int s = 0; s < EFFECT_SLOTS; s++) EXPECT_EQ(other->EffectSlots[s], nullptr) << s;
    EXPECT_EQ(third->EffectSlots[effect_BUMP], nullptr);
    EXPECT_NE(third->EffectSlots[effect_FLAT], nullptr);
    EXPECT_EQ(z->effectRegistry[14], nullptr);
    for (int32_t r : z->effectReplacement) EXPECT_EQ(r, -1);
    // A borrower destroyed first leaves the lender's list; the lender then frees normally.
    z->shaders_init();
    MOVZORSHADERS(other.get(), z.get());
    other.reset();
    third.reset();
    z.reset();
}

TEST_F(Effects, ScriptSwapOfARegisteredEffect) {
    z->shaders_init();
    z->RegisterShaders();
    CVertexBuffer* bump = z->EffectSlots[effect_BUMP];
    EXPECT_EQ(z->setShaderReference(14, 64), SHADER_REFERENCE_NOT_A_SHADER);
    EXPECT_EQ(z->setShaderReference(14, -1), SHADER_REFERENCE_NOT_A_SHADER);
    EXPECT_EQ(z->setShaderReference(14, 5), SHADER_REFERENCE_NOT_LOADED);
    CVertexBuffer* mine = new CVertexBuffer;
    z->UserShaders[5] = mine;
    EXPECT_EQ(z->setShaderReference(123, 5), SHADER_REFERENCE_BAD_ENTRY);
    EXPECT_EQ(z->setShaderReference(-1, 5), SHADER_REFERENCE_BAD_ENTRY);
    EXPECT_EQ(z->restoreShaderReference(200), SHADER_REFERENCE_BAD_ENTRY);
    EXPECT_EQ(z->setShaderReference(14, 5), 0);
    EXPECT_EQ(z->EffectSlots[effect_BUMP], mine);
    EXPECT_EQ(z->effectReplacement[14], 5);
    z->RestoreShaders();
    EXPECT_EQ(z->EffectSlots[effect_BUMP], bump);
    for (int32_t r : z->effectReplacement) EXPECT_EQ(r, -1);
    EXPECT_EQ(z->setShaderReference(14, 5), 0);
    EXPECT_EQ(z->restoreShaderReference(14), 0);
    EXPECT_EQ(z->EffectSlots[effect_BUMP], bump);
    // Freed while it stands in for a built-in effect: the built-in one comes back with it.
    EXPECT_EQ(z->setShaderReference(14, 5), 0);
    z->clean_shaders();
    EXPECT_EQ(z->UserShaders[5], nullptr);
    EXPECT_EQ(z->EffectSlots[effect_BUMP], bump);
    EXPECT_EQ(z->effectReplacement[14], -1);
}

TEST_F(Effects, LightingVectorsOfEachMethod) {
    VECTOR_MULTI = {1.0f, 10.0f, 0.001f};
    z->shadowMethod = 3;
    z->shaders_init();
    for (int method : {1, 2, 3}) {
        // Clear the records, then run the vectors of the method alone.
        for (CVertexBuffer* vb : z->OwnedEffects) {
            if (vb) vb->Realize();
            if (vb && vb->Program)
                for (CElement<CProgramParameter>* e = vb->Program->parameters.first; e; e = e->next)
                    e->data.Vector = CVector4{0, 0, 0, 0};
        }
        z->shadowMethod = method;
        z->MultiShaders();
        const CProgramParameter* r = Param(z->EffectSlots[effect_BUMPWO_SPM], "Radius");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Vector.y, -0.5f);
        const CProgramParameter* m = Param(z->EffectSlots[effect_BUMPWO_ONE], "MULTI");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Vector.y, method >= 2 ? 10.0f : 0.0f) << method;
        m = Param(z->EffectSlots[effect_BUMPWO_ONE_SOFT], "MULTI");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Vector.y, method >= 3 ? 10.0f : 0.0f) << method;
        const CProgramParameter* f = Param(z->EffectSlots[effect_MORPH_PLAIN_SPOTM_SOFT], "FALLOFF");
        ASSERT_NE(f, nullptr);
        EXPECT_FLOAT_EQ(f->Vector.x, method >= 3 ? 0.042f : 0.0f);
    }
    VECTOR_MULTI = {0, 0, 0};
}

// The spot-map range reaches the projecting effects of the scene's dynamic shadow mode alone: the
// plain ones always, the sampled ones from mode 2, the soft ones in mode 3.
TEST_F(Effects, SpotMapRangeReachesTheEffectsOfTheShadowMode) {
    z->shadowMethod = 3;
    z->shaders_init();
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        for (int slot : {effect_MORPH_PLAIN_SPM, effect_MORPH_PLAIN_SPOTM, effect_MORPH_PLAIN_SPOTM_SOFT})
            if (CVertexBuffer* e = z->EffectSlots[slot]) e->setVector("Radius", CVector{9, 9, 9});
        z->DynamicShadowMode = mode;
        UpdateShaderSpot(z.get(), 20.0f);
        const struct {
            int slot;
            bool reached;
        } cases[] = {{effect_MORPH_PLAIN_SPM, true}, {effect_MORPH_PLAIN_SPOTM, mode >= 2},
                     {effect_MORPH_PLAIN_SPOTM_SOFT, mode == 3}};
        for (const auto& c : cases) {
            const CProgramParameter* r = Param(z->EffectSlots[c.slot], "Radius");
            ASSERT_NE(r, nullptr) << c.slot;
            EXPECT_FLOAT_EQ(r->Vector.x, c.reached ? 0.05f : 9.0f) << c.slot;
            EXPECT_FLOAT_EQ(r->Vector.y, c.reached ? -0.05f : 9.0f) << c.slot;
        }
    }
    UpdateShaderSpot(z.get(), 0.0f);  // no reach: zeros, never a division by zero
    EXPECT_EQ(Param(z->EffectSlots[effect_MORPH_PLAIN_SPM], "Radius")->Vector.x, 0.0f);
    z->DynamicShadowMode = 0;
}

// A text that fails to compile still counts as present: kept in its slot, reported in the log when
// it is first used (the text of the start, not the one that stands there by then).
TEST_F(Effects, AFailedTextCountsAsPresent) {
    LOGING = 1;
    std::remove(logfilelib3D);
    const char* kept = script_flat;
    script_flat = "[VERTEXFORMAT]\n\tXYZ\n[DEFINES]\n[TECHNIQUE]\n[PASS0]\n\t[POSITION]\n\t\toPos = nothere;\n[END]\n";
    z->shaders_init();
    script_flat = kept;
    CVertexBuffer* vb = z->EffectSlots[effect_FLAT];
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(Built(*z), 44);
    EXPECT_EQ(LogLines().size(), 44u);  // the names alone
    vb->Realize();
    EXPECT_FALSE(vb->Type & VB_EFFECT);
    z->shaders_init();
    EXPECT_EQ(z->EffectSlots[effect_FLAT], vb);
    // The 44 names, the failed one's sixth, then the compiler's message.
    std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 45u);
    EXPECT_EQ(lines[5], "EFFECT_SCRIPT_FLAT");
    EXPECT_NE(lines[44].rfind("EFFECT_SCRIPT_", 0), 0u) << lines[44];
}

// The full set for method 3, lent to the registered secondary scenes, which keep five effects of
// their own; a secondary scene passes nothing on. A lender killed first leaves them none.
TEST_F(Effects, FullSetIsLentToTheSecondaryScenes) {
    std::unique_ptr<ZOR> second(new ZOR);
    second->shaders_init();
    CVertexBuffer* ownFlat = second->EffectSlots[effect_FLAT];
    CVertexBuffer* ownAmb = second->EffectSlots[effect_BUMP_ENVMAP_AMB];
    SecondaryScene record;
    record.Scene = second.get();
    z->SecondaryScenes.Add(&record);
    z->shadowMethod = 1;
    z->full_shaders_init();
    EXPECT_EQ(z->shadowMethod, 1);
    EXPECT_EQ(Built(*z), 128);
    EXPECT_EQ(z->SecondaryScenes.current, nullptr);
    for (int s = 0; s < EFFECT_SLOTS; s++) {
        if (s == effect_FLAT || s == effect_FLAT_MORPH || s == effect_BUMP_ENVMAP_AMB ||
            s == effect_BUMP_ENVMAP_MORPH_AMB || s == effect_WATER_ALT)
            continue;
        EXPECT_EQ(second->EffectSlots[s], z->EffectSlots[s]) << EFFECT_SLOT_NAMES[s];
    }
    EXPECT_EQ(second->EffectSlots[effect_FLAT], ownFlat);
    EXPECT_EQ(second->EffectSlots[effect_BUMP_ENVMAP_AMB], ownAmb);
    EXPECT_EQ(second->effectRegistry[14], &second->EffectSlots[effect_BUMP]);  // its own registry

    // A secondary scene builds the full set and lends nothing.
    std::unique_ptr<ZOR> third(new ZOR);
    SecondaryScene record3;
    record3.Scene = third.get();
    second->IsSecondaryScene = 1;
    second->SecondaryScenes.Add(&record3);
    second->full_shaders_init();
    EXPECT_EQ(third->EffectSlots[effect_BUMP], nullptr);

    z->shaders_kill();
    EXPECT_EQ(second->EffectSlots[effect_BUMP], nullptr);
    EXPECT_EQ(second->EffectSlots[effect_FLAT], ownFlat);
    z->SecondaryScenes.Free();
    second->SecondaryScenes.Free();
}
