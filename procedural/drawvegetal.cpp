// Plant drawing: the four shared plant effects and CVegetal::draw. Main thread, inside the render
// device's frame; the caller has loaded the world matrix (a translation to the plant's position).
#include "effects/texts.h"
#include "procedural/genvegetal.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"

#include <cstdio>
#include <cstdlib>

CVertexBuffer* _gen_vegetal_effect_tronc = nullptr;
CVertexBuffer* _gen_vegetal_effect_feuilles = nullptr;
CVertexBuffer* _gen_vegetal_effect_tronc_blend = nullptr;
CVertexBuffer* _gen_vegetal_effect_feuilles_blend = nullptr;

void CreateVegetalEffects(C3DAPIBASE* device) {
    // Without a started device there is nothing to compile them with (a scene read without one,
    // as the command line reads it, generates its plants all the same): the first draw makes them.
    if (!device || !TheClass3DAPI) return;
    struct {
        CVertexBuffer** effect;
        const char* name;
        const char* text;
    } const all[4] = {
        {&_gen_vegetal_effect_tronc, "_gen_vegetal_effect_tronc", script_tronc},
        {&_gen_vegetal_effect_feuilles, "_gen_vegetal_effect_feuilles", script_feuilles},
        {&_gen_vegetal_effect_tronc_blend, "_gen_vegetal_effect_tronc_blend", script_tronc_blend},
        {&_gen_vegetal_effect_feuilles_blend, "_gen_vegetal_effect_feuilles_blend", script_feuilles_blend},
    };
    for (const auto& e : all) {
        if (*e.effect) continue;
        if (LOGING) LIB3DLog(e.name);
        CVertexBuffer* vb = new CVertexBuffer;
        vb->SetAPI(device);
        vb->BasicEffect();
        if (char* error = vb->SetVertexProgram(e.text)) {
            // Left null: the levels that need it are not drawn, and the next draw tries again.
            std::fprintf(stderr, "plants: the effect %s does not compile: %s\n", e.name, error);
            std::free(error);
            FreeVB(vb);
            continue;
        }
        *e.effect = vb;
    }
}

void CVegetal::draw(CVector camera, CVector light) {
    CVector ambient, colour;
    ambient.Init(0.2f, 0.2f, 0.2f);
    colour.Init(1, 1, 1);
    draw(camera, light, ambient, colour);
}

void CVegetal::draw(CVector camera, CVector light, CVector ambient, CVector colour) {
    C3DAPIBASE* r = Device;
    const int last = lastLevel();
    if (!r || last < 0) return;
    const int first = LastLevelOnly ? last : 0;
    CreateVegetalEffects(r);
    const bool sway = Mode == 1;
    CVertexBuffer* foliage = sway ? _gen_vegetal_effect_feuilles_blend : _gen_vegetal_effect_feuilles;
    CVertexBuffer* bark = sway ? _gen_vegetal_effect_tronc_blend : _gen_vegetal_effect_tronc;
    r->SetParams(4, 5);  // clockwise culling
    CMatrix distortion;
    if (sway) {
        distortion.Id();
        distortion.RotationDegre(distort.x, distort.y, distort.z);
        distortion = distortion * r->World * r->Reflection;
    }
    r->SetParams(6, 0);
    CVector toLight;
    toLight.Init(-light.x, -light.y, -light.z);
    for (int l = first; l <= last; l++) {
        if (!Buffers[l]) continue;
        // Any level textured like the leaves is alpha-tested.
        CVertexBuffer* effect = Textures[l] == Textures[last] ? foliage : bark;
        if (!effect) continue;
        effect->setTexture("Tex", Textures[l]);
        effect->setVector("Camera", camera);
        effect->setVector("Light", toLight);
        effect->setVector("Color", colour);
        effect->setVector("Ambient", ambient);
        effect->setMatrixViewProj("VIEWPROJ");
        effect->setMatrixWorld("WORLD");
        if (sway) effect->setMatrix("DISTORT", distortion);
        r->SetEffect(effect);
        r->SetVertexBuffer(Buffers[l]);
        r->DrawVertexBuffer();
        r->SetEffect(nullptr);
    }
    r->SetParams(21, 265);
}
