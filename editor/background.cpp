// The background image, the fog layers and the ground grid of the editor's 3D view.
#include "editor/background.h"

#include "core/files.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/renderscene.h"
#include "image/dispatch.h"
#include "image/image.h"
#include "mesh/object3d.h"
#include "platform/shell/userfolder.h"
#include "render/3d_api_base.h"
#include "render/builtin.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "scriptlib/fogvars.h"
#include "softrender/raytrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int BACKGROUND = 1;
char NameOfBackGroundImagePrev[1024] = "";
// Nothing in this code sets it back to 0, so InitBack's retry on a changed window size ends with
// the first image that loads.
unsigned char init_back = 0;
int BACKsx = 0, BACKsy = 0;

CVertexBuffer triflatvb;
bool inittriflat = false;

namespace {

constexpr float PI = 3.14159265358979f;

// Reads the background image named by NameOfBackGroundImage into texture 900; false (nothing
// changed) when the file does not exist or does not decode.
bool loadImage(bool replace) {
    if (!fexist(NameOfBackGroundImage)) return false;
    IMAGE_DATAS img{};
    // The report is cleared first so that the one read after READ_IMAGE belongs to this image and
    // not to an earlier one.
    IMAGE_ClearReport();
    // A reader that refuses a damaged file hands back a substitute picture: not a background.
    const bool read = READ_IMAGE(NameOfBackGroundImage, &img, 0);
    const int report = IMAGE_LastReport().kind;
    // Grey images are refused as well. The buffer is freed on this path even when it is null,
    // which free allows.
    if (!read || report == IMAGE_DAMAGED || report == IMAGE_UNSUPPORTED || !img.data || img.X <= 0 || img.Y <= 0 ||
        img.Grey) {
        std::free(img.data);
        return false;
    }
    init_back = 1;
    // A successful load also switches the background back on.
    BACKGROUND = 1;
    // The old texture is freed only now, after the new image has decoded, so a failed load leaves
    // the old picture in place.
    if (replace) Render.FreeTexture(BACKGROUND_TEXTURE);
    Render.CreateTexture(BACKGROUND_TEXTURE, img.X, img.Y, img.data, img.X, img.Y, 0);
    std::free(img.data);
    BACKsx = Render.WindowWidth;
    BACKsy = Render.WindowHeight;
    return true;
}

// The target must have room for 1024 bytes: at most 1023 characters and the terminator are
// written. The two buffers must not overlap.
void copyName(char* to, const char* from) {
    std::snprintf(to, 1024, "%.1023s", from);
}

}  // namespace

void InitBack() {
    // Parameter 7 is set to 16 for the load and to 15 at the end; an early return between the two
    // would leave it at 16.
    Render.SetParams(7, 16);
    // After either outcome the two names are equal again, so a file that fails is not read anew at
    // each draw through this branch.
    if (std::strcmp(NameOfBackGroundImage, NameOfBackGroundImagePrev) != 0) {
        // A name that does not load is refused: the previous one comes back, the texture stays.
        if (loadImage(true))
            copyName(NameOfBackGroundImagePrev, NameOfBackGroundImage);
        else
            copyName(NameOfBackGroundImage, NameOfBackGroundImagePrev);
    } else if (!init_back && (Render.WindowWidth != BACKsx || Render.WindowHeight != BACKsy)) {
        // Reached while no image has ever loaded. BACKsx and BACKsy change only on success, so the
        // attempt repeats at later calls until one succeeds or the window size equals them.
        if (loadImage(true)) copyName(NameOfBackGroundImagePrev, NameOfBackGroundImage);
    }
    Render.SetParams(7, 15);
}

void LoadBack() {
    Render.SetParams(7, 16);
    // The name is recorded before the load and whatever its result, so the next InitBack sees no
    // change of name.
    copyName(NameOfBackGroundImagePrev, NameOfBackGroundImage);
    loadImage(true);
    Render.SetParams(7, 15);
}

void DrawBack() {
    if (!BACKGROUND) return;
    // A texture number of 0 or more is drawn directly, and InitBack is not called for it.
    int texture = SETBACKGROUND;
    if (SETBACKGROUND < 0) {
        InitBack();
        texture = BACKGROUND_TEXTURE;
    }
    C3DAPIBASE& R = Render;
    R.SetParams(1, 0);
    R.SetParams(4, 5);
    R.SetParams(6, 0);
    R.SetParams(5, 0);
    R.SetTexture(texture);
    R.Quad(0, 0, (float)R.GetWidth(), (float)R.GetHeight(), 0, 0, 1, 1, 1, 1, 1);
    // Parameter 1 is set back on; 4, 5 and 6 keep the values given above, so later drawing that
    // needs others must set them.
    R.SetParams(1, 1);
}

void FreeBack() {
    // The recorded name and init_back stay as they are, so InitBack does not reload an unchanged
    // name after this; LoadBack does.
    if (BACKGROUND) Render.FreeTexture(BACKGROUND_TEXTURE);
}

float angle_rotation(CVector from, CVector to) {
    CVector d = {to.x - from.x, to.y - from.y, to.z - from.z};
    d.Normalise();
    // Two equal points have no direction, and a division by their zero length gives NaN. The
    // replacements make the direction z, hence pi / 2.
    if (std::isnan(d.z)) d.z = 1.0f;
    if (std::isnan(d.x)) d.x = 0.0f;
    // atan covers only half a turn, so a negative x adds pi: direction (-1, 1) in x and z gives
    // -pi/4 + pi = 3pi/4. For (-1, -1) the sum is 5pi/4, which the loops bring back to -3pi/4.
    float a;
    if (d.x > 0)
        a = std::atan(d.z / d.x);
    else if (d.x < 0)
        a = std::atan(d.z / d.x) + PI;
    else
        a = d.z >= 0 ? PI / 2 : -PI / 2;
    while (a > PI) a -= 2 * PI;
    while (a < -PI) a += 2 * PI;
    return a;
}

namespace {

// (x, y, z, 1) times m, divided by the resulting w.
CVector4 project(const CMatrix& m, float x, float y, float z) {
    const float v[4] = {x, y, z, 1.0f};
    float o[4];
    // The vector is a row on the left of the matrix: each result sums down one column.
    for (int c = 0; c < 4; c++) o[c] = v[0] * m.m[0][c] + v[1] * m.m[1][c] + v[2] * m.m[2][c] + v[3] * m.m[3][c];
    CVector4 r;
    // A w of 0 is replaced by 1 to avoid the division by zero.
    const float w = o[3] != 0 ? o[3] : 1.0f;
    r.Init(o[0] / w, o[1] / w, o[2] / w, 1.0f);
    return r;
}

}  // namespace

void DrawBrouillard(float width, float height, float distance, float) {
    DrawBrouillard(width, height, distance, FOG_nt, R_FOG / 100.0f, G_FOG / 100.0f, B_FOG / 100.0f, FOG_alpha * 0.15f);
}

void DrawBrouillard(float width, float height, float distance, int texture, float r, float g, float b, float alpha) {
    C3DAPI& R = Render;
    const float a = angle_rotation(Camera, Target);
    // Heading 0 gives u = 0.5, so the quad spans -0.5 to 1.5. Headings pi and -pi give 0 and 1,
    // one whole texture apart, so the picture meets itself where the angle jumps.
    const float u = (PI - a) / (2 * PI);
    // A point on the view axis at the asked distance goes through projection and viewport; its z
    // becomes the depth of the flat quad.
    const CVector4 p = project(R.Projection, 0, 0, distance);
    const float depth = project(R.Viewport, p.x, p.y, p.z).z;
    // The vertical repeat grows with distance: distance 20, height 600 and focal 600 give k = 2,
    // so v runs from -2 to 2.
    const float k = distance * height / (R.Focal * 10.0f);
    const int offset = R.TextureTranslate;
    R.TextureTranslate = 0;
    R.SetTexture(texture);
    R.QuadZ(depth, 1, 0, 0, width, height, u - 1, -k, u + 1, k, r, g, b, alpha);
    R.TextureTranslate = offset;
}

void InitTriFlat() {
    if (inittriflat) return;
    inittriflat = true;
    CVertexBuffer& vb = triflatvb;
    vb.Type = 0x4000003;
    vb.Init(3 * TRIFLAT_TRIANGLES, 3 * TRIFLAT_TRIANGLES);
    vb.LockIndices();
    // Triangles share no vertices, so vertex and index counts are equal and a user of the buffer
    // only has to fill vertices in order.
    for (int k = 0; k < TRIFLAT_TRIANGLES; k++) vb.SetIndices(k, 3 * k, 3 * k + 1, 3 * k + 2);
    vb.UnlockIndices();
    // Nothing is drawable until a user sets the active counts.
    vb.nVerticesActif = vb.nIndicesActif = 0;
}

namespace {

// One arrowhead of four triangles over the tip t, its base 0.14 behind it along the axis (x when
// alongX, else z): an equilateral triangle of circumradius 0.07 / sqrt(3) around the axis.
void tick(CVertexBuffer& vb, int* n, CVector t, bool alongX, float r, float g, float b) {
    // `across` runs along the horizontal axis at right angles to the arrow, so one set of offsets
    // serves both directions.
    auto base = [&](float across, float dy) {
        CVector p = t;
        p.y += dy;
        if (alongX) {
            p.x -= 0.14f;
            p.z += across;
        } else {
            p.z -= 0.14f;
            p.x += across;
        }
        return p;
    };
    const CVector A = base(-0.0202073f, 0.035f), C = base(0.0202073f, 0.035f), D = base(0, -0.0404145f);
    // One triangle closes the base and three join it to the tip, 12 vertices in all.
    const CVector tris[4][3] = {{A, D, C}, {D, t, C}, {D, A, t}, {C, t, A}};
    for (const auto& tri : tris)
        for (const CVector& v : tri) {
            // The caller must hold the vertices locked. The counter is the caller's, so successive
            // arrowheads follow one another in the buffer.
            vb.SetVertex(*n, v);
            vb.SetColor(*n, r, g, b, 1.0f);
            ++*n;
        }
}

}  // namespace

void DrawGrid() {
    if (ANIM && !TAG_ANIM_SHOWGRID) return;
    C3DAPI& R = Render;
    CMatrix id;
    id.Id();
    R.LoadViewMatrix(MVIEW);
    R.LoadWorldMatrix(id);
    R.SetTexture(1023);
    R.SetParams(6, 0);
    R.SetParams(4, 0);
    R.SetParams(1, 1);
    InitTriFlat();
    if (TOGGLE_GRID) {
        // Starting from 0 means that boxes whose values are all negative leave the plane at 0: -2
        // and 3 give 3, -2 alone gives 0.
        float h = 0;
        if (!processing_world_illumination)
            for (int i = 0; i < Scene.NbWorldObjects; i++) {
                // The box the editor's parameter generation fills from the world positions.
                const CObject3D* o = Scene.WorldObjects[i];
                // Made() is asked before Rare is read, so objects without that part do not take
                // part in the maximum.
                if (o && o->Rare.Made()) h = std::max(h, o->Rare->BoxMinMax[3]);
            }
        R.SetParams(6, 18);
        R.SetTexture(1023);
        R.SetParams(1, 0);
        const CVector c0 = {-128, h, -128}, c1 = {128, h, -128}, c2 = {128, h, 128}, c3 = {-128, h, 128};
        R.SetParams(1, 1);
        R.SetParams(1, 17);
        R.Quad_Flat(c0, c1, c2, c3, 0.2f, 0.2f, 0.2f);
        R.SetParams(6, 0);
        // Lines fall at 4, 8 and 12 past each multiple of 16: k = -8 gives -124, -120 and -116.
        // The multiples themselves are left to the next loop.
        for (int k = -8; k < 8; k++)
            for (int off = 4; off <= 12; off += 4) {
                const float s = 16.0f * k + off;
                R.Line(CVector{s, h, -128}, CVector{s, h, 128}, 0.8f, 0.8f, 0.8f);
                R.Line(CVector{-128, h, s}, CVector{128, h, s}, 0.8f, 0.8f, 0.8f);
            }
        // Both ends are included, so the borders at -128 and 128 are drawn; k = 0 gives the two
        // coloured axes.
        for (int k = -8; k <= 8; k++) {
            const float s = 16.0f * k;
            if (k == 0) {
                R.Line(CVector{0, h, -128}, CVector{0, h, 128}, 0, 0, 1);
                R.Line(CVector{-128, h, 0}, CVector{128, h, 0}, 1, 0, 0);
            } else {
                R.Line(CVector{s, h, -128}, CVector{s, h, 128}, 0, 0, 0);
                R.Line(CVector{-128, h, s}, CVector{128, h, s}, 0, 0, 0);
            }
        }
        CVertexBuffer& vb = triflatvb;
        vb.nVerticesActif = vb.nIndicesActif = 0;
        vb.LockVertices();
        int n = 0;
        // Ticks stand at 4 to 60 on the positive halves only. Thirty arrowheads of 12 vertices
        // make 360, well within the 3072 the buffer holds.
        for (int i = 1; i <= 15; i++) {
            tick(vb, &n, CVector{0, h, 4.0f * i}, false, 0, 0, 1);
            tick(vb, &n, CVector{4.0f * i, h, 0}, true, 1, 0, 0);
        }
        // One number serves both counts because index i names vertex i in this buffer.
        vb.nVerticesActif = vb.nIndicesActif = n;
        vb.UnlockVertices();
        CVertexBuffer& effect = effect_hll_diffuse_nomap;
        effect.setTexture("Tex", R.StageTextures[0]);
        effect.setMatrixWorldViewProj("MODEL");
        // The current buffer and effect are kept and put back after the draw, so that code relying
        // on them is not left with the grid's.
        CVertexBuffer* savedVB = R.CurrentVB;
        CVertexBuffer* savedEffect = R.CurrentEffect;
        R.BatchDrawing = 1;
        R.SetEffect(&effect);
        R.SetVertexBuffer(&vb);
        R.DrawVertexBuffer();
        R.BatchDrawing = 0;
        R.CurrentVB = savedVB;
        R.CurrentEffect = savedEffect;
    }
    // Reached with the grid switched off too, since parameter 4 was changed before that test.
    R.SetParams(4, 1);
    R.SetParams(4, 5);
}
