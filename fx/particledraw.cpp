// Drawing of particle systems: every record a camera-facing quad in the render device's batch of
// depth-tested screen quads.
#include "fx/particles.h"
#include "render/3d_api_base.h"

#include <cmath>

float VALUE_PARTICULES_SCALE = 1.0f;
float SCALING_PARTICLES_OFFSCREEN = 1.0f;

namespace {

// The transforms from the system's space to view depth, depth-buffer value and pixels, taken
// from the render device once per draw.
struct Projector {
    CMatrix worldView;
    float width, height;

    Projector(float width, float height) : width(width), height(height) {
        worldView = Render.EffectiveWorld * Render.View;
    }
    float depth(const CVector& p) const {
        const CMatrix& M = worldView;
        return p.x * M.m[0][2] + p.y * M.m[1][2] + p.z * M.m[2][2] + M.m[3][2];
    }
    // The projection's depth for a point at view depth d, as the quad batch takes it.
    static float ndc(float d) {
        const CMatrix& P = Render.Projection;
        return (d * P.m[2][2] + P.m[3][2]) / (d * P.m[2][3] + P.m[3][3]);
    }
    CVector2 pixel(const CVector& p) const {
        const CVector4 v = Render.Project(p);
        CVector2 s;
        s.Init(width / 2.0f + (v.x - width / 2.0f) * SCALING_PARTICLES_OFFSCREEN,
               height / 2.0f + (v.y - height / 2.0f) * SCALING_PARTICLES_OFFSCREEN);
        return s;
    }
};

}  // namespace

void particules::draw(float width, float height, const CVector& camera, float far, const CMatrix& view) {
    claim();
    if (count > 0) {
        CMatrix W;
        W.Id();
        W.RotationDegre(rotation);
        W.Translation(translation);
        Render.LoadWorldMatrix(W * view);
        drawRecords(width, height, camera, far);
    }
    release();
}

void particules::drawRecords(float width, float height, const CVector& camera, float far) {
    C3DAPI& R = Render;
    R.SetParams(6, 0);
    const bool primary = R.IsPrimarySurface();
    const float H = primary ? 1080.0f : (float)R.WindowHeight;
    float E = 1.5f * height * R.Focal * SCALING_PARTICLES_OFFSCREEN / H;
    if (primary) E /= (float)R.WindowWidth / 1920.0f;
    const float K = VALUE_PARTICULES_SCALE * E;
    const float A = primary ? 1.0f : (float)R.GetWidth() / (float)R.GetHeight();
    boundsMin = {10000, 10000, 10000};
    boundsMax = {-10000, -10000, -10000};
    const Projector proj(width, height);
    const int first = items[0].kind;
    if (first != 4 && alphaScale < SMALLF) return;

    enum { TIMED, PLAIN, GROOVE } path = (first >= 6 && first <= 9) ? TIMED
                                         : (first == 0 || first == 4 || first == 12) ? PLAIN
                                                                                     : GROOVE;
    if (path == PLAIN) R.SetParams(6, 1);
    if (path == GROOVE) {
        R.SetParams(6, 18);
        R.SetTexture(items[0].texture);
    }
    int previousKind = -1;
    for (int i = 0; i < count; i++) {
        const particule& p = items[i];
        if (!(std::fabs(p.pos.x - camera.x) < far && std::fabs(p.pos.z - camera.z) < far)) continue;
        CVector at = p.pos;
        if (path == GROOVE) at = {p.pos.x + p.extra.x, p.pos.y + p.extra.y, p.pos.z + p.extra.z};
        boundsMin = {std::fmin(boundsMin.x, at.x), std::fmin(boundsMin.y, at.y), std::fmin(boundsMin.z, at.z)};
        boundsMax = {std::fmax(boundsMax.x, at.x), std::fmax(boundsMax.y, at.y), std::fmax(boundsMax.z, at.z)};
        const float z = proj.depth(at);
        if (!(R.Near < z && z < far)) continue;
        const CVector2 c = proj.pixel(at);
        const float h = p.size * K / z, w = h * A;
        // Drawn 0.25 nearer the camera, so a quad is not cut by the surface it sits on.
        const float depth = Projector::ndc(z - 0.25f);
        if (path == TIMED && p.kind != previousKind) R.SetParams(6, p.kind == 8 ? 1 : 18);
        previousKind = p.kind;
        if (path != GROOVE) R.SetTexture(p.texture);
        const float a = p.alpha * alphaScale;
        if (path == PLAIN && p.kind == 4)
            R.QuadZ(depth, 1.0f, c.x - w / 2.0f, c.y - 2.0f * h, w, 2.0f * h, 0, 0, 1, 1, p.color.x, p.color.y,
                    p.color.z);
        else
            R.QuadZ(depth, 1.0f, c.x - w, c.y - h, 2.0f * w, 2.0f * h, (float)(1 - p.mapU), (float)(1 - p.mapV),
                    (float)p.mapU, (float)p.mapV, p.color.x, p.color.y, p.color.z, a);
    }
}

void drawParticleSystem(particules* s, const CVector& camera, float far, const CMatrix& view) {
    C3DAPI& R = Render;
    R.LoadWorldMatrixId();
    R.SetParams(6, 1);
    R.SetParams(1, 1);
    R.SetParams(1, 17);
    R.SetParams(4, 5);
    if (!s || !s->visible) return;
    if (s->secondPass) {
        R.SetParams(1, 1);
        R.SetParams(6, 18);
    }
    s->draw((float)R.GetWidth(), (float)R.GetHeight(), camera, far, view);
    R.Flush();
}
