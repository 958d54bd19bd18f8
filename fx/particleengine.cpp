/*
 * Keeps the banks of particle systems and routes script requests to them. The slot functions act
 * on the bank that pParticules points to, and switchParticleBank moves that pointer together with
 * particles_bank, which initParticleSystem mixes into the seed. makeParticleSystemStatic bakes a
 * system and hands it the two effects that SetEffectForParticules creates, so the effects must
 * exist before the bake. Drawing goes through drawParticleSystem, either for a whole bank in two
 * passes or for one slot.
 */
#include "fx/particleengine.h"

#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"

#include <cstdlib>

BaseParticles ParticlesBanks[PARTICLE_BANKS];
BaseParticles* pParticules = &ParticlesBanks[0];
int particles_bank = 0;
// Indexed by slot alone, so hiding slot 5 hides it in whichever bank is current.
int toggle_draw_particle[PARTICLE_SLOTS];

CVector TMP_Camera = {0, 0, 0};
float ZFARPARTICLECALC = -1.0f;

void BaseParticles::free() {
    for (particules*& s : slots) {
        delete s;  // waits for the system's steps
        s = nullptr;
    }
}

CVertexBuffer *vb_effect_particules = nullptr, *vb_effect_particules2 = nullptr;

// A record's quad: corner (texture set 0, +-1) times its size factors (texture set 1) along the
// camera's tangent and binormal, scaled; the texture's centre 0.5 and half extent 0.48. The
// sampler is "Tex1": the grouped draw binds each group's texture to it for a buffer of two
// texture sets.
#define PARTICLE_EFFECT(COLOUR)                                                                  \
    "[VERTEXFORMAT]\n\tXYZ DIFFUSE TEX0 TEX1\n"                                                   \
    "[DEFINES]\n\tTEXTURE Tex1;\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n\tVECTOR tangent;\n"        \
    "\tVECTOR binormal;\n\tVECTOR scale;\n"                                                       \
    "[TECHNIQUE]\n\tModel3\n[PASS0]\n"                                                            \
    "\t[POSITION]\n\t\tc.xy = iTexture0.xy * iTexture1.xy;\n\t\tpos = iPos *4 WORLD;\n"                     \
    "\t\tpos.xyz = pos.xyz + scale.xyz * (c.x * tangent.xyz + c.y * binormal.xyz);\n"             \
    "\t\toPos = pos *4 VIEWPROJ;\n"                                                               \
    "\t[DIFFUSE]\n\t\toDiffuse = " COLOUR ";\n"                                                   \
    "\t[MAPPING0]\n\t\toTexture0.x = 0.5 + 0.48 * iTexture0.x;\n\t\toTexture0.y = 0.5 + 0.48 * iTexture0.y;\n"                               \
    "\t[SHADER]\n\t\tcol = sample(0,Tex0);\n\t\tOut = col * Diffuse;\n"                           \
    "\t[RENDER_STATE]\n\t\tTexture[0] Tex1\n\t\tTextureCoordinate[0] TexCoo0\n"               \
    "\t\tTextureCoordinate[1] TexCoo1\n[END]\n"

const char PARTICLE_STATIC_EFFECT[] = PARTICLE_EFFECT("iDiffuse");
const char PARTICLE_STATIC_EFFECT_HALF[] = PARTICLE_EFFECT("iDiffuse * 0.5");

namespace {

void makeEffect(CVertexBuffer*& effect, const char* text) {
    if (effect) return;
    effect = new CVertexBuffer;
    effect->SetAPI(&Render);
    effect->BasicEffect();
    // Compiled at the first draw of a particle system (a start that draws none never compiles
    // them). A failed compile leaves the effect drawing nothing; its message is not kept.
    effect->DeferVertexProgram(text);
}

void freeEffect(CVertexBuffer*& effect) {
    if (!effect) return;
    effect->Release();
    delete effect;
    effect = nullptr;
}

}  // namespace

void SetEffectForParticules() {
    makeEffect(vb_effect_particules, PARTICLE_STATIC_EFFECT);
    makeEffect(vb_effect_particules2, PARTICLE_STATIC_EFFECT_HALF);
}

void FreeEffectForParticules() {
    freeEffect(vb_effect_particules);
    freeEffect(vb_effect_particules2);
}

void killParticulesEngine() { FreeEffectForParticules(); }

CVertexBuffer* getNPEffect(int k) { return k == 1 ? vb_effect_particules2 : vb_effect_particules; }

// Goes over the slots twice so that the systems with secondPass come after the others, whatever
// their slots. It does not wait for requested steps: draw claims the system, so a frame shows the
// state between two steps.
void drawParticleBank(const CVector& camera, float far) {
    CMatrix id;
    id.Id();
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < PARTICLE_SLOTS; i++) {
            particules* s = pParticules->slots[i];
            if (s && toggle_draw_particle[i] && (s->secondPass != 0) == (pass == 1))
                drawParticleSystem(s, camera, far, id);
        }
}

// The buffer holds copies of the records, so a later change to them shows only after another bake.
// The bake also sorts the records, so indices taken before it no longer hold.
void makeParticleSystemStatic(particules* s) {
    s->setVBoptim();
    s->effect = vb_effect_particules;
    s->effectHalf = vb_effect_particules2;
    for (CVertexBuffer* e : {s->effect, s->effectHalf}) {
        // An effect not made yet is null here, and a system whose effect is null draws nothing in
        // drawStatic.
        if (!e) continue;
        e->resetAssignation();
        e->setTextureAssociation("Tex1", 1);
    }
}

void setParticulesEngine() {
    for (particules*& s : pParticules->slots) s = nullptr;
    for (int& t : toggle_draw_particle) t = 1;
    SetEffectForParticules();
}

void freeParticlesBank(int k) {
    if (k >= 0 && k < PARTICLE_BANKS) ParticlesBanks[k].free();
}

void freeAllParticleBanks() {
    for (BaseParticles& b : ParticlesBanks) b.free();
}

particules* particleSystem(int cnt) {
    if (cnt < 0 || cnt >= PARTICLE_SLOTS) return nullptr;
    return pParticules->slots[cnt];
}

bool switchParticleBank(int bank) {
    if (bank < 0 || bank >= PARTICLE_BANKS) return false;
    particles_bank = bank;
    pParticules = &ParticlesBanks[bank];
    return true;
}

bool initParticleSystem(int cnt, int nb) {
    if (cnt < 0 || cnt >= PARTICLE_SLOTS || nb < 0) return false;
    particules*& slot = pParticules->slots[cnt];
    delete slot;
    // Cleared before the allocation, so that a throwing new leaves an empty slot and not a pointer
    // to the destroyed system.
    slot = nullptr;
    slot = new particules(nb);
    slot->seed(particleSeed(ParticleSeed, particles_bank, cnt));
    return true;
}

bool killParticleSystem(int cnt) {
    particules* s = particleSystem(cnt);
    if (!s) return false;
    delete s;
    pParticules->slots[cnt] = nullptr;
    return true;
}

void resetParticleSystem(particules* s) {
    // The wait comes before the claim: a step still to run needs the claim itself, so joining it
    // while holding the claim would never end.
    s->waitSteps();
    s->claim();
    s->visible = true;
    s->defaultRadius = 4.0f;
    s->animFunction = nullptr;
    s->start = s->force = {0, 0, 0};
    s->secondPass = 0;
    s->count = 0;
    s->minY = -100.0f;
    s->release();
}

void deleteTransparentParticles(particules* s) {
    s->claim();
    int i = 0;
    while (i < s->count) {
        if (s->items[i].alpha < 0.00001f) {
            s->count--;
            // The last record fills the gap and i stays, so the moved record is tested too; the
            // order of the records is not kept. With alphas 0, 0.5, 0 the first is replaced by the
            // third, that one by the second, and one record of 0.5 remains.
            s->items[i] = s->items[s->count];
        } else {
            i++;
        }
    }
    s->release();
}

// An empty slot still reaches drawParticleSystem, which sets the draw states before it returns.
// toggle_draw_particle has no say here.
void drawParticles(int n, const CMatrix& view) {
    particules* s = particleSystem(n);
    if (s) s->waitSteps();  // a frame shows every step requested before it
    drawParticleSystem(s, TMP_Camera, Render.Far, view);
}
