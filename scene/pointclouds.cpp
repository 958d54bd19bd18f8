// World objects without faces drawn as point clouds: each vertex becomes a small square facing
// the viewer, drawn from the object's point buffer (PointCloudVB, made on first use) with the
// object's own point-cloud effect or the scene's built-in one.
#include "scene/zor.h"

#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"

namespace {

// Both passes take their buffer from PointBuffer and choose an effect, returning before they set
// any device parameter when either is null. The visible pass draws one object for one light per
// call: it derives a point size from the viewport, fills the effect's parameters in one of three
// ways, then draws and resets the state. The shadow pass loads the world matrix itself, while the
// visible pass uses the one the device holds.
constexpr int DAYLIGHT = -666;
constexpr int AMBIENT = -777;

CVertexBuffer* Chosen(CVertexBuffer* own, CVertexBuffer* scene) { return own ? own : scene; }

}  // namespace

// The point buffer of world object n when it is a point cloud the device can draw, else null.
static CVertexBuffer* PointBuffer(ZOR& z, int n) {
    if (n < 0 || n >= z.NbWorldObjects || !z.RenderDevice) return nullptr;
    CObject3D* o = z.WorldObjects[n];
    if (!o || o->nFaces > 0) return nullptr;
    // The buffer is made once and kept, so later changes to the object's vertices are not picked
    // up here; a creation that returned null is tried again on the next call.
    if (!z.PointCloudVB[n]) z.PointCloudVB[n] = z.RenderDevice->CreatePointCloudVertexBuffer(o, 0);
    return z.PointCloudVB[n];
}

void ZOR::DrawPointClouds(int n, int light, int lit) {
    CVertexBuffer* vb = PointBuffer(*this, n);
    if (!vb) return;
    C3DAPIBASE* api = RenderDevice;
    CObject3D* o = WorldObjects[n];
    bool deviceLight = C3DAPI::validLight(light);
    CVertexBuffer* effect;
    // An unlit draw uses the same effect for every kind of light; a lit one with neither daylight
    // nor a device light gets null and draws nothing.
    if (!lit) effect = Chosen(o->Rare->PointCloudShader, EffectSlots[effect_SHADER_POINTCLOUD]);
    else if (light == DAYLIGHT) effect = Chosen(o->Rare->PointCloudShaderDaylight, EffectSlots[effect_SHADER_POINTCLOUD_SM1]);
    else if (deviceLight) effect = Chosen(o->Rare->PointCloudShaderLight, EffectSlots[effect_SHADER_POINTCLOUD_SM4]);
    else effect = nullptr;
    // Nothing to draw with: an effect that was never built, or a light the device does not have.
    if (!effect || (!lit && light != DAYLIGHT && light != AMBIENT && !deviceLight)) return;

    api->SetParams(1, 1);
    api->SetParams(4, 0);
    // The point size, widened by the viewport's aspect so that the squares stay square.
    float s = (float)PointCloudSize * 0.00082944f;
    int w = api->ViewportRight - api->ViewportLeft, h = api->ViewportBottom - api->ViewportTop;
    // An empty viewport falls back to the whole device size; if the width is still zero, the
    // division below is skipped.
    if (w <= 0 || h <= 0) {
        w = api->GetWidth();
        h = api->GetHeight();
    }
    // With PointCloudSize 10 and a 1920 by 1080 viewport, s is 0.0082944 and x is 0.0046656:
    // multiplied by width and height, both give about 8.96.
    CVector psize = {w > 0 ? s * (float)h / (float)w : s, s, 0.0f};
    // World is read as it stands, so the caller must have loaded this object's matrix first.
    CMatrix worldView = api->World * api->View;

    if (!lit) {
        effect->setMatrixViewProj("VIEWPROJ");
        effect->setMatrix("REFLEC", api->Reflection);
        if (light == DAYLIGHT) {
            effect->setRGB("Color", DaylightColor[0], DaylightColor[1], DaylightColor[2]);
        } else if (light == AMBIENT) {
            if (o->Attribut[0] < 0 && DaylightOn)
                effect->setRGB("Color", Ambient.r * 2.6f, Ambient.g * 2.6f, Ambient.b * 2.6f);
            else
                effect->setRGB("Color", AmbientSecond);
        } else {
            const float* c = api->Lights[light].Color;
            effect->setRGB("Color", c[0], c[1], c[2]);
        }
        effect->setVector("PSIZE", psize);
        effect->setMatrix("WORLDVIEW", worldView);
        effect->setMatrix("WORLD", o->MatrixObj);
        effect->setMatrixViewProj("VIEWPROJ");
        effect->setTexture("Tex", PointCloudTexture);
    } else if (light == DAYLIGHT) {
        effect->setMatrixViewProj("VIEWPROJ");
        effect->setMatrix("REFLEC", api->Reflection);
        effect->setRGB("Color", DaylightColor[0] * 0.7f, DaylightColor[1] * 0.7f, DaylightColor[2] * 0.7f);
        api->SetEffect(effect);
        effect->setVector("PSIZE", psize);
        effect->setMatrix("WORLD", o->MatrixObj);
        effect->setTexture("Tex", PointCloudTexture);
        // Daylight is placed as a point relative to the object: Coo (10, 0, 0) with
        // DaylightPosition (0, -1, 0) gives (10, LIGHTDIST, 0), so the direction is the same for
        // every object.
        effect->setVector("Light", CVector{o->Coo.x - DaylightPosition.x * LIGHTDIST, o->Coo.y - DaylightPosition.y * LIGHTDIST,
                                            o->Coo.z - DaylightPosition.z * LIGHTDIST});
        effect->setFloat("Attenuation", LIGHTDIST * 100.0f);
        effect->setVector("Range", CVector{2.0f * LIGHTDIST, 1.4f * LIGHTDIST, 1.6666666f / LIGHTDIST});
        effect->setMatrix("WORLDVIEW", worldView);
        effect->setMatrixViewProj("VIEWPROJ");
        effect->setMatrix("WORLD", o->MatrixObj);
    } else {
        const CLightAPI& l = api->Lights[light];
        float r = l.Range;
        effect->setMatrixViewProj("VIEWPROJ");
        effect->setMatrix("REFLEC", api->Reflection);
        effect->setVector("Light", l.Position);
        effect->setFloat("Attenuation", 1.0f / l.Attenuation);
        // The third value is the inverse width of the band between the other two, 1 / (r - 0.7r):
        // r = 50 gives 50, 35 and 0.0667.
        effect->setVector("Range", CVector{r, 0.7f * r, 3.3333333f / r});
        effect->setRGB("Color", l.Color[0] * 0.7f, l.Color[1] * 0.7f, l.Color[2] * 0.7f);
        effect->setVector("PSIZE", psize);
        effect->setMatrix("WORLD", o->MatrixObj);
        effect->setTexture("Tex", PointCloudTexture);
        effect->setMatrix("WORLDVIEW", worldView);
        effect->setMatrixViewProj("VIEWPROJ");
        effect->setMatrix("WORLD", o->MatrixObj);
    }

    api->SetEffect(effect);
    api->SetVertexBuffer(vb);
    api->DrawVertexBuffer();
    // Unbound so that later draws do not inherit this effect; parameter 4, set to 0 for the draw,
    // then ends at the value InverseCulling selects.
    api->SetEffect(nullptr);
    api->SetParams(4, 1);
    api->SetParams(4, InverseCulling ? 4 : 5);
}

void ZOR::DrawPointCloudShadowMaps(int n) {
    CVertexBuffer* vb = PointBuffer(*this, n);
    if (!vb) return;
    C3DAPIBASE* api = RenderDevice;
    CObject3D* o = WorldObjects[n];
    CVertexBuffer* effect = Chosen(o->Rare->PointCloudShaderShadows, EffectSlots[effect_SHADER_POINTCLOUD_SHADOWS]);
    if (!effect) return;
    // Loaded before MODEL is set below, since that call is handed no matrix.
    api->LoadWorldMatrix(o->MatrixObj);
    api->SetParams(1, 1);
    api->SetParams(4, 1);
    api->SetParams(4, 5);
    float s = (float)PointCloudSize * 0.00011f;
    api->SetEffect(effect);
    effect->setMatrixViewProj("VIEWPROJ");
    effect->setVector("PSIZE", CVector{s, s, 0.0f});
    effect->setMatrix("WORLD", o->MatrixObj);
    effect->setMatrixWorldViewProj("MODEL");
    effect->setTexture("Tex", PointCloudTexture);
    api->SetVertexBuffer(vb);
    api->DrawVertexBuffer();
    api->SetEffect(nullptr);
}
