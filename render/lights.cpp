// Lights of the render object (a table of 1024 slots, a count in use and an ambient colour) and
// the materials that hang on textures.
#include "render/3d_api_base.h"

namespace {

// Length through the fast reciprocal square root refined by one Newton step; 0 for 0.
float length(const CVector& v) {
    float q = v.Norme2();
    if (q <= 0.0f) return 0.0f;
    float r = _M_invsqrtf(q);
    return 0.5f * q * r * (3.0f - q * r * r);
}

// Light n's colour at a point with a normal: cosine over distance times attenuation, within the
// range and in front of the surface. An attenuation of 0 (every directional light) leaves the
// light unattenuated instead of dividing by zero; a point on the light gets nothing.
void contribution(const CLightAPI& l, CVector P, CVector N, float* r, float* g, float* b) {
    CVector v;
    v.Init(l.Position.x - P.x, l.Position.y - P.y, l.Position.z - P.z);
    float d = length(v), n = length(N);
    float f = 0.0f;
    if (d > 0.0f && n > 0.0f) {
        float c = v.dot(N) / (d * n);
        if (d <= l.Range && c >= 0.0f) f = l.Attenuation > 0.0f ? c / (d * l.Attenuation) : c;
    }
    *r = l.Color[0] * f;
    *g = l.Color[1] * f;
    *b = l.Color[2] * f;
}

}  // namespace

void C3DAPIBASE::SetAmbient(float r, float g, float b) {
    Ambient[0] = r;
    Ambient[1] = g;
    Ambient[2] = b;
}

void C3DAPIBASE::SetLightPoint(int n, CVector pos, float r, float g, float b, float attenuation, float range) {
    SetLightPoint(n, pos, r, g, b, 1.0f, 1.0f, 1.0f, attenuation, range);
}

void C3DAPIBASE::SetLightPoint(int n, CVector pos, float r, float g, float b, float sr, float sg, float sb,
                               float attenuation, float range) {
    if (n < 0 || n >= NUMBER_OF_LIGHTS) return;
    CLightAPI& l = Lights[n];
    LightSet[n] = 1;
    l.Position = pos;
    l.Color[0] = r;
    l.Color[1] = g;
    l.Color[2] = b;
    l.Diffuse.Init(r, g, b, 1.0f);
    l.BaseDiffuse.Init(r, g, b, 1.0f);
    l.Specular.Init(sr, sg, sb, 1.0f);
    l.Directional = 0;
    l.Attenuation = attenuation;
    l.Range = range;
}

void C3DAPIBASE::SetLightDirectionnal(int n, CVector dir, float r, float g, float b) {
    if (n < 0 || n >= NUMBER_OF_LIGHTS) return;
    CLightAPI& l = Lights[n];
    LightSet[n] = 1;
    l.Position = dir;
    l.Position.Normalise();
    l.Color[0] = r;
    l.Color[1] = g;
    l.Color[2] = b;
    l.Diffuse.Init(r, g, b, 1.0f);
    l.BaseDiffuse.Init(r, g, b, 1.0f);
    l.Specular.Init(1.0f, 1.0f, 1.0f, 1.0f);
    l.Directional = 1;
    l.Attenuation = 0.0f;
}

void C3DAPIBASE::EnableLight(int n) {
    if (n >= 0 && n < NUMBER_OF_LIGHTS) Lights[n].Enabled = 1;
}

void C3DAPIBASE::DisableLight(int n) {
    if (n < 0 || n >= NUMBER_OF_LIGHTS) return;
    Lights[n].Diffuse = Lights[n].BaseDiffuse;
    Lights[n].Enabled = 0;
}

void C3DAPIBASE::EnableLightSpecular(int n) {
    if (n < 0 || n >= NUMBER_OF_LIGHTS) return;
    Lights[n].Diffuse.Init(0.0f, 0.0f, 0.0f, 0.0f);
    Lights[n].Enabled = 1;
}

void C3DAPIBASE::EnableShadowLight(int n) {
    if (n >= 0 && n < NUMBER_OF_LIGHTS) Lights[n].Shadow = 1;
}

void C3DAPIBASE::DisableShadowLight(int n) {
    if (n >= 0 && n < NUMBER_OF_LIGHTS) Lights[n].Shadow = 0;
}

void C3DAPIBASE::Light(CVector point, CVector normal, float* r, float* g, float* b) {
    *r = Ambient[0];
    *g = Ambient[1];
    *b = Ambient[2];
    for (int i = 0; i < NumberOfLights && i < NUMBER_OF_LIGHTS; i++) {
        if (!Lights[i].Enabled) continue;
        float cr, cg, cb;
        contribution(Lights[i], point, normal, &cr, &cg, &cb);
        *r += cr;
        *g += cg;
        *b += cb;
    }
}

void C3DAPIBASE::Light(int n, CVector point, CVector normal, float* r, float* g, float* b) {
    *r = *g = *b = 0.0f;
    if (n >= 0 && n < NUMBER_OF_LIGHTS) contribution(Lights[n], point, normal, r, g, b);
}

CMaterial* C3DAPIBASE::Material(int n) {
    CTextureAPI* t = MaterialTextures->get(n);
    if (!t) return nullptr;
    if (!t->Material) {
        t->Material = new CMaterial;
        t->Material->Ambient.Init(1, 1, 1, 1);
        t->Material->Diffuse.Init(1, 1, 1, 1);
        t->Material->Specular.Init(1, 1, 1, 1);
        t->Material->Power = 20;
    }
    return t->Material;
}
