// The sun sprite: a glowing quad where the day light stands in the sky, brighter the more
// directly the camera looks at it, queued in the render device's depth quad batch.
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/viewpoints.h"
#include "scene/zor.h"

#include <algorithm>

namespace {

constexpr int SUN_TEXTURE = 1022;

// A sprite point on the screen: its centre (x, y), its view depth vz and the quad depth of the
// view point (vx, -vy, vz - offset) through the projection and viewport.
struct SpritePoint {
    float x, y, vz, depth;
};

SpritePoint Place(C3DAPIBASE* R, CVector S, float offset) {
    const CVector4 s{S.x, S.y, S.z, 1.0f};
    const CVector4 view = ThroughMatrix(ThroughMatrix(s, R->EffectiveWorld), R->View);
    const CVector4 screen = ThroughMatrix(ThroughMatrix(view, R->Projection), R->Viewport);
    const CVector4 d = ThroughMatrix(ThroughMatrix(CVector4{view.x, -view.y, view.z - offset, 1.0f}, R->Projection), R->Viewport);
    return {screen.x, screen.y, view.z, d.z};
}

// How straight the camera looks along direction L (unit): the view's third column against L.
float Facing(C3DAPIBASE* R, CVector L) {
    CVector A = vmake(R->View.m[0][2], R->View.m[1][2], R->View.m[2][2]);
    A.Normalise();
    return std::max(0.0f, vdot(A, L));
}

// The far sprite of half size h at p, with its two white quads of twice the size in a reflection.
void FarSprite(ZOR* z, const SpritePoint& p, float h, float alpha) {
    C3DAPIBASE* R = z->RenderDevice;
    C3DAPI* api = static_cast<C3DAPI*>(R);  // the render device class of the system
    R->SetTexture(SUN_TEXTURE);
    R->SetParams(27, 103);
    R->SetParams(4, 5);
    R->SetParams(6, 18);
    R->SetParams(1, 1);
    R->SetParams(1, 17);
    const float* c = z->DaylightColor;
    api->QuadZ(p.depth, 1.0f, p.x - h, p.y - h, 2 * h, 2 * h, 0, 0, 1, 1, c[0], c[1], c[2], alpha);
    if (z->InverseCulling)
        for (int k = 0; k < 2; k++)
            api->QuadZ(p.depth, 1.0f, p.x - 2 * h, p.y - 2 * h, 4 * h, 4 * h, 0, 0, 1, 1, 1, 1, 1, alpha);
    R->SetParams(27, 103);
    R->Flush();
}

}  // namespace

void ZOR::DrawDayLight() {
    C3DAPIBASE* R = RenderDevice;
    if (!R) return;
    C3DAPI* api = static_cast<C3DAPI*>(R);
    CVector L = vscale(DaylightPosition, -1.0f);
    L.Normalise();
    const float intensity = Facing(R, L);
    R->SetParams(9, 20);
    R->SetParams(21, 265);
    R->SetParams(5, 0);
    R->SetParams(14, 0);
    R->SetParams(5, 1);
    // Sizes follow the screen's width against a 1920-pixel screen.
    const float widthScale = (float)R->GetWidth() * 0.00052083336f;
    const SpritePoint far = Place(R, vsub(SceneCamera, vscale(DaylightPosition, 100.0f)), 0.4f);
    if (far.vz > 0.0f) FarSprite(this, far, DaylightScale * 64.0f * R->Focal / (far.vz * widthScale), intensity);
    if (!InverseCulling) {
        const SpritePoint near = Place(R, vsub(SceneCamera, vscale(DaylightPosition, 5.0f)), 0.0f);
        if (near.vz > 0.0f) {
            const float h = DaylightScale * 16.0f * R->Focal / (near.vz * widthScale);
            R->SetTexture(SUN_TEXTURE);
            R->SetParams(27, 103);
            R->SetParams(4, 5);
            R->SetParams(6, 18);
            R->SetParams(1, 0);
            api->QuadZ(near.depth, 1.0f, near.x - h, near.y - h, 2 * h, 2 * h, 0, 0, 1, 1, DaylightColor[0],
                       DaylightColor[1], DaylightColor[2], intensity);
            R->SetParams(27, 103);
            R->Flush();
        }
    }
    R->SetParams(1, 1);
}

void ZOR::DrawLightVector(CVector p) {
    C3DAPIBASE* R = RenderDevice;
    if (!R) return;
    CVector D = vsub(p, SceneCamera);
    D.Normalise();
    const float intensity = Facing(R, D);
    R->SetParams(9, 20);
    R->SetParams(5, 0);
    R->SetParams(14, 0);
    R->SetParams(5, 1);
    const SpritePoint far = Place(R, vadd(SceneCamera, vscale(D, 100.0f)), 0.4f);
    if (far.vz > 0.0f) FarSprite(this, far, DaylightScale * 64.0f * R->Focal / far.vz, intensity);
    R->SetParams(1, 1);
}
