// Drawing of particle systems: every record a camera-facing quad in the render device's batch of
// depth-tested screen quads.
#include "fx/particles.h"
#include "script/fonction.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"

#include <algorithm>
#include <cmath>

float VALUE_PARTICULES_SCALE = 1.0f;
float SCALING_PARTICLES_OFFSCREEN = 1.0f;

namespace {

const int GRID = 160;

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
        if (staticVB) drawStatic(W * view);
        else drawRecords(width, height, camera, far);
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
    // A scene effect draws the quads; its script function may ask for 3D quads that carry the
    // record's position and size. The override is dropped (and the batch flushed) on the way out.
    bool xyz = false;
    if (shader) {
        R.SetOverClassQuadEffect(shader);
        if (shaderFunction) xyz = shaderFunction->intExecute(nullptr, nullptr) != 0;
    }
    struct Restore {
        C3DAPI& R;
        bool on;
        ~Restore() {
            if (on) R.SetOverClassQuadEffect(nullptr);
        }
    } restore{R, shader != nullptr};

    enum { TIMED, PLAIN, GROOVE } path = (first >= 6 && first <= 9) ? TIMED
                                         : (first == 0 || first == 4 || first == 12) ? PLAIN
                                                                                     : GROOVE;
    if (path == PLAIN) R.SetParams(6, 1);
    if (path == GROOVE) {
        R.SetParams(6, 18);
        R.SetTexture(items[0].texture);
    }
    int previousKind = -1;
    auto one = [&](int i) {
        const particule& p = items[i];
        CVector at = p.pos;
        if (path == GROOVE) at = {p.pos.x + p.extra.x, p.pos.y + p.extra.y, p.pos.z + p.extra.z};
        boundsMin = {std::fmin(boundsMin.x, at.x), std::fmin(boundsMin.y, at.y), std::fmin(boundsMin.z, at.z)};
        boundsMax = {std::fmax(boundsMax.x, at.x), std::fmax(boundsMax.y, at.y), std::fmax(boundsMax.z, at.z)};
        const float z = proj.depth(at);
        if (!(R.Near < z && z < far)) return;
        const CVector2 c = proj.pixel(at);
        const float h = p.size * K / z, w = h * A;
        // Drawn 0.25 nearer the camera, so a quad is not cut by the surface it sits on.
        const float depth = Projector::ndc(z - 0.25f);
        if (path == TIMED && p.kind != previousKind) R.SetParams(6, p.kind == 8 ? 1 : 18);
        previousKind = p.kind;
        if (path != GROOVE) R.SetTexture(p.texture);
        const float a = p.alpha * alphaScale;
        if (xyz && path == PLAIN && p.kind == 4)
            R.QuadXYZ(at, p.size, depth, 1.0f, c.x - w / 2.0f, c.y - 2.0f * h, w, 2.0f * h, 0, 0, 1, 1, p.color.x,
                      p.color.y, p.color.z, 1.0f);
        else if (xyz)
            R.QuadXYZ(at, p.size, depth, 1.0f, c.x - w, c.y - h, 2.0f * w, 2.0f * h, (float)(1 - p.mapU),
                      (float)(1 - p.mapV), (float)p.mapU, (float)p.mapV, p.color.x, p.color.y, p.color.z, a);
        else if (path == PLAIN && p.kind == 4)
            R.QuadZ(depth, 1.0f, c.x - w / 2.0f, c.y - 2.0f * h, w, 2.0f * h, 0, 0, 1, 1, p.color.x, p.color.y,
                    p.color.z);
        else
            R.QuadZ(depth, 1.0f, c.x - w, c.y - h, 2.0f * w, 2.0f * h, (float)(1 - p.mapU), (float)(1 - p.mapV),
                    (float)p.mapU, (float)p.mapV, p.color.x, p.color.y, p.color.z, a);
    };
    if (path == GROOVE && gridActive) {
        visitGrid(camera, far, one);
        return;
    }
    for (int i = 0; i < count; i++) {
        const particule& p = items[i];
        if (std::fabs(p.pos.x - camera.x) < far && std::fabs(p.pos.z - camera.z) < far) one(i);
    }
}

template <class Draw>
void particules::visitGrid(const CVector& camera, float far, Draw draw) {
    const float reach = far + cellDiagonal;
    for (int c = 0; c < GRID * GRID; c++) {
        const CVector& centre = cellCentres[c];
        if (!(std::fabs(centre.x - camera.x) < reach && std::fabs(centre.z - camera.z) < reach)) continue;
        for (int k : cells[c])
            if (k < count) draw(k);  // a record removed since the grid was built is not drawn
    }
}

void particules::activateOrtho() {
    claim();
    gridActive = true;
    gridMin = {1000000, 1000000, 1000000};
    gridMax = {-1000000, -1000000, -1000000};
    for (int i = 0; i < count; i++) {
        const CVector& p = items[i].pos;
        gridMin = {std::fmin(gridMin.x, p.x), std::fmin(gridMin.y, p.y), std::fmin(gridMin.z, p.z)};
        gridMax = {std::fmax(gridMax.x, p.x), std::fmax(gridMax.y, p.y), std::fmax(gridMax.z, p.z)};
    }
    const float cx = (gridMax.x - gridMin.x) * 0.00625f, cz = (gridMax.z - gridMin.z) * 0.00625f;
    cellDiagonal = std::sqrt(cx * cx + cz * cz);
    cells.assign(GRID * GRID, {});
    cellCentres.resize(GRID * GRID);
    for (int a = 0; a < GRID; a++)
        for (int b = 0; b < GRID; b++)
            cellCentres[a * GRID + b] = {gridMin.x + (a + 0.5f) * cx, 0, gridMin.z + (b + 0.5f) * cz};
    // A box of no width (or depth) files every record in cell 0 on that axis.
    auto cell = [](float v, float lo, float hi) {
        return hi > lo ? std::min(GRID - 1, std::max(0, (int)((v - lo) * (GRID - 1) / (hi - lo)))) : 0;
    };
    for (int k = 0; k < count; k++) {
        const CVector& p = items[k].pos;
        cells[cell(p.x, gridMin.x, gridMax.x) * GRID + cell(p.z, gridMin.z, gridMax.z)].push_back(k);
    }
    release();
}

void particules::deactivateOrtho() {
    claim();
    gridActive = false;
    cells.clear();
    cellCentres.clear();
    release();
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

namespace {

// The class of a record in the static buffer: 0 grass, 1 clouds, 2 any other kind.
int staticClass(const particule& p) { return p.kind == 4 ? 0 : p.kind == 5 ? 1 : 2; }

}  // namespace

void particules::setVBoptim() {
    claim();
    if (count >= 1) {
        if (staticVB) {
            staticVB->Release();
            delete staticVB;
        }
        // Non-grass records first, each class in descending texture number (a stable sort: the
        // records of one key keep their order).
        auto key = [](const particule& p) { return p.texture + (p.kind == 4 ? 0 : 65536); };
        std::stable_sort(items, items + count,
                         [&key](const particule& a, const particule& b) { return key(a) > key(b); });
        CVertexBuffer* vb = new CVertexBuffer;
        vb->SetAPI(&Render);
        vb->Type = VB_POSITIONS | VB_COLORS | VB_TEXCOO0 | VB_TEXCOO1;
        vb->Init(4 * count, 6 * count);
        vb->LockIndices();
        vb->LockVertices();
        hasGrass = 0;
        int groupStart = 0;
        auto closeGroup = [&](int end) {
            CIndicesSE* g = vb->Groups.InsertLast();
            g->First = 6 * groupStart;
            g->End = 6 * end;
            g->LowVertex = 4 * groupStart;
            g->HighVertex = 4 * end;
            g->Texture = (int16_t)items[groupStart].texture;
        };
        static const float CORNERS[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < count; i++) {
            const particule& p = items[i];
            const int cls = staticClass(p);
            if (i > 0 && (p.texture != items[groupStart].texture || cls != staticClass(items[groupStart]))) {
                closeGroup(i);
                groupStart = i;
            }
            if (cls == 0) hasGrass = 1;
            const float sz = p.size, a = cls == 2 ? 0.3f : 1.0f;
            for (int k = 0; k < 4; k++) {
                const int v = 4 * i + k;
                vb->SetVertex(v, p.pos);
                vb->SetTexCoo(v, CORNERS[k][0], CORNERS[k][1]);
                const float low = k < 2 ? -2.0f * sz : 0.0f;  // grass and clouds stand on their point
                if (cls == 0) vb->SetTexCoo2(v, 0.5f * sz, low);
                else if (cls == 1) vb->SetTexCoo2(v, 0.6666667f * sz, low);
                else vb->SetTexCoo2(v, sz, sz);
                vb->SetColor(v, p.color.x, p.color.y, p.color.z, a);
            }
            if (cls == 2) {
                vb->SetIndices(2 * i, 4 * i, 4 * i + 1, 4 * i + 2);
                vb->SetIndices(2 * i + 1, 4 * i, 4 * i + 2, 4 * i + 3);
            } else {
                vb->SetIndices(2 * i, 4 * i, 4 * i + 2, 4 * i + 1);
                vb->SetIndices(2 * i + 1, 4 * i, 4 * i + 3, 4 * i + 2);
            }
        }
        closeGroup(count);
        vb->Grouped = 1;
        vb->UnlockIndices();
        vb->UnlockVertices();
        staticVB = vb;
    }
    release();
}

void particules::unsetStatic() {
    claim();
    if (staticVB) {
        staticVB->Release();
        delete staticVB;
        staticVB = nullptr;
    }
    release();
}

void particules::drawStatic(const CMatrix& world) {
    C3DAPI& R = Render;
    if (!effect) return;
    R.SetParams(18, 65);
    const int savedOffset = R.TextureTranslate;
    R.TextureTranslate = 0;
    R.SetParams(1, 1);
    if (hasGrass) {
        R.SetParams(21, 264);
        R.SetParams(21, 128);
        R.SetParams(21, 257);
    } else {
        R.SetParams(1, 17);
    }
    // The camera's axes: the quads are expanded across the view direction on the GPU.
    CMatrix inverse;
    inverse.Inverse4x4(R.View);
    CVector direction = {-inverse.m[2][0], -inverse.m[2][1], -inverse.m[2][2]};
    direction.Normalise();
    CVector tangent, binormal;
    tangent.Base(direction, 1);
    binormal.Base(direction, 0);
    // Turned half a turn: the quad's first corner (texture u, v near 0) then lies at the top left
    // on screen, as the dynamic quads map the texture.
    tangent.neg();
    binormal.neg();
    R.SetEffect(effect);
    effect->setVector("tangent", tangent);
    effect->setVector("binormal", binormal);
    effect->setMatrix("WORLD", world);
    effect->setMatrixViewProj("VIEWPROJ");
    effect->setVector("scale", CVector{0.625f, 0.625f, 0.625f});
    // The buffer's groups keep the blending the caller set (the grouped draw would otherwise
    // draw layer 0 opaque): the recorded blending mode is marked as not one it manages.
    const int savedBlending = R.States.getState(78);
    R.States.set(78, 100);
    R.SetVertexBuffer(staticVB);
    R.DrawVertexBuffer();
    R.States.set(78, savedBlending);
    R.SetEffect(nullptr);
    R.SetParams(21, 265);
    R.SetParams(1, 17);
    R.TextureTranslate = savedOffset;
}
