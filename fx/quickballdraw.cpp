/*
 * Draws a set of balls as one smooth surface in two passes. The first splats each ball's density
 * into an off-screen surface, optionally masked by black silhouettes of scene objects. The second
 * sorts the balls by depth, nearest first, and draws a quad over each through a composite effect
 * that reads that density. INIT_QUICKBALLS must have run before DRAW_QUICKBALLS, which otherwise
 * returns at once. The quads collect in a shared vertex buffer that stays locked between QZ calls,
 * so a run of QZ calls must end with DRAWQZ.
 */
#include "fx/quickballdraw.h"

#include "fx/quickballs.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include <cstdlib>
#include <cmath>

// The target of the composite pass. For a target other than the window, scale_rendertarget chooses
// between a density image scaled from the render size and one of the current target's own size.
int secondary_rendertarget = SURFACE_WINDOW, scale_rendertarget = 0;

namespace {

constexpr int DENSITY_SURFACE = 50044;  // secondary surface 6; as a texture, -7
constexpr int DENSITY_TEXTURE = 50037 - DENSITY_SURFACE;
// Quads per draw call. The vertex buffer, its fixed indices and the colour refill in
// DRAW_QUICKBALLS are all sized from it: 64 quads take 256 vertices and 384 indices.
constexpr int QZ_BATCH = 64;

QuickBallFrame deviceFrame() {
    C3DAPI& R = Render;
    return {R.View, R.WindowWidth, R.WindowHeight, R.SecondaryWidth[DENSITY_SURFACE - SURFACE_SECONDARY]};
}

}  // namespace

// Replaceable source of the view and render size. DRAW_QUICKBALLS calls it once per draw without a
// null test, so it must always point to a function.
QuickBallFrame (*quickBallFrame)() = deviceFrame;

// Selects the composite effect: 0 is opaque, 1 blended, 2 blended and faded by density. A negative
// value names a user shader of the scene (see composite).
int shaderQZ_value = 0;
unsigned char init_quickballs = 1;
// The alpha now stored in the batch's vertex colours. The value -1 marks them as not yet written.
float save_alpha_qz = -1.0f;
// Three parallel arrays, one entry per ball in front of the near distance: index into QuickBalls,
// depth, and splat rectangle (left, top, side). The sort must swap all three together.
int qbtab[QUICKBALLS_MAX];
float qbtabz[QUICKBALLS_MAX];
CVector qbtabV[QUICKBALLS_MAX];
// Quads queued in vbQZ, and whether its vertices are locked. The lock is taken with the first quad
// of a batch and given back by DRAWQZ.
int shaderQZ_pos = 0, shaderQZ_locked = 0;
CVertexBuffer *vbQZ = nullptr, *shaderQZ = nullptr, *shaderQZ2 = nullptr, *shaderQZ3 = nullptr;
CVertexBuffer *basefxblack = nullptr, *basefxblackmorph = nullptr;
// The silhouette effects in use. Each is either an alias of its base effect above or a shader
// borrowed from the scene, so these two pointers are never released themselves.
CVertexBuffer *fxblack = nullptr, *fxblackmorph = nullptr;

// The composite: the density ("Snd", red) gives the surface where it reaches 0.1, its gradient
// (steps CST.x) the normal that lights the texture ("Tex") and pushes its lookup (CST.y).
#define QZ_EFFECT(OUT, STATES)                                                                   \
    "[VERTEXFORMAT]\n\tXYZ DIFFUSE TEX0\n"                                                        \
    "[DEFINES]\n\tTEXTURE Tex;\n\tTEXTURE Snd;\n\tMATRIX PROJ;\n\tPSVECTOR PARAM;\n\tPSVECTOR CST;\n" \
    "[TECHNIQUE]\n\tModel3\n[PASS0]\n"                                                            \
    "\t[POSITION]\n\t\toPos = iPos *4 PROJ;\n"                                                    \
    "\t[DIFFUSE]\n\t\toDiffuse = iDiffuse;\n"                                                     \
    "\t[MAPPING0]\n\t\toTexture0.xy = iTexture0.xy;\n"                                            \
    "\t[SHADER]\n\t\tuv = coord(Tex0);\n\t\tD = sample(1,uv.xy);\n\t\tif (D.r<0.1) discard;\n"    \
    "\t\tt = uv;\n\t\tt.x = uv.x + CST.x;\n\t\ti0 = sample(1,t.xy);\n"                            \
    "\t\tt.x = uv.x - CST.x;\n\t\ti1 = sample(1,t.xy);\n"                                         \
    "\t\tt.x = uv.x;\n\t\tt.y = uv.y + CST.x;\n\t\ti2 = sample(1,t.xy);\n"                        \
    "\t\tt.y = uv.y - CST.x;\n\t\ti3 = sample(1,t.xy);\n"                                         \
    "\t\tg = D;\n\t\tg.x = i0.r - i1.r;\n\t\tg.y = i2.r - i3.r;\n\t\tg.z = 0.5;\n\t\tg.w = 0.0;\n" \
    "\t\tm = uv;\n\t\tm.x = 0.5 + CST.y * g.x;\n\t\tm.y = 0.5 + CST.y * g.y;\n"                   \
    "\t\tm.xy = fractionnal( m.xy );\n\t\tC = sample(0,m.xy);\n"                                  \
    "\t\tn = normalize(g);\n\t\tk = D;\n\t\tk.x = dot(n.xyz,PARAM.xyz);\n"                        \
    "\t\tk.x = clamp(k.x,0.1,1.0);\n" OUT                                                         \
    "\t[RENDER_STATE]\n\t\tTexture[0] Tex\n\t\tTextureCoordinate[0] TexCoo0\n\t\tTexture[1] Snd\n" STATES \
    "[END]\n"

#define QZ_ALPHA_BLEND "\t\tBlend True\n\t\tSrcBlend SrcAlpha\n\t\tDstBlend InvSrcAlpha\n"

// Opaque variant, with no blend state. The light factor k is clamped to 0.1..1 and doubled, so the
// texture colour is scaled by 0.2 to 2 before the vertex colour applies.
const char shader_script_QZ[] =
    QZ_EFFECT("\t\tOut = C;\n\t\tOut.rgb = C.rgb * k.xxx * 2.0 * Diffuse.rgb;\n\t\tOut.a = Diffuse.a;\n", "");
// Blended variant: the texture's own alpha multiplies the vertex alpha, so transparent texels let
// the background through.
const char shader_script_QZ_2[] =
    QZ_EFFECT("\t\tOut = C;\n\t\tOut.rgb = C.rgb * k.xxx * 2.0 * Diffuse.rgb;\n\t\tOut.a = C.a * Diffuse.a;\n",
              QZ_ALPHA_BLEND);
// Here density scales both colour and alpha. At the 0.1 cut-off only a tenth of the alpha is left,
// which softens the rim.
const char shader_script_QZ_3[] = QZ_EFFECT(
    "\t\tOut = C;\n\t\tOut.rgb = C.rgb * D.rrr * k.xxx * 2.0 * Diffuse.rgb;\n\t\tOut.a = D.r * Diffuse.a;\n",
    QZ_ALPHA_BLEND);

// Silhouettes: opaque black where the object's texture is not transparent.
#define BLACK_EFFECT(FORMAT, MORPHDEF, POSITION)                                                  \
    "[VERTEXFORMAT]\n\t" FORMAT "\n"                                                              \
    "[DEFINES]\n\tTEXTURE Tex;\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n" MORPHDEF                    \
    "[TECHNIQUE]\n\tModel3\n[PASS0]\n"                                                            \
    "\t[POSITION]\n\t\tpos = " POSITION ";\n\t\toPos = pos *4 VIEWPROJ;\n"                        \
    "\t[DIFFUSE]\n\t\toDiffuse = 1.0;\n"                                                          \
    "\t[MAPPING0]\n\t\toTexture0.xy = iTexture0.xy;\n"                                            \
    "\t[SHADER]\n\t\tcol = sample(0,Tex0);\n\t\tif (col.a<0.1) discard;\n"                         \
    "\t\tOut = col;\n\t\tOut.rgb = 0.0;\n\t\tOut.a = 1.0;\n"                                       \
    "\t[RENDER_STATE]\n\t\tTexture[0] Tex\n\t\tTextureCoordinate[0] TexCoo0\n[END]\n"

const char shader_script_black[] = BLACK_EFFECT("XYZ NORMAL TEX0", "", "iPos *4 WORLD");
// Same silhouette for morphing meshes, whose position is interpolated between two stored ones.
const char shader_script_black_morph[] =
    BLACK_EFFECT("MORPH", "\tVECTOR Interpolant;\n", "interpolate(iPos,iPos2,Interpolant,WORLD)");

namespace {

// The caller owns the returned effect and frees it with release.
CVertexBuffer* effect(const char* text) {
    CVertexBuffer* e = new CVertexBuffer;
    e->SetAPI(&Render);
    e->BasicEffect();
    // Compiled at its first draw: most plays draw no quick balls. A failed compile leaves the
    // effect drawing nothing; its message goes to the render log only.
    e->DeferVertexProgram(text);
    return e;
}

// Takes the pointer by reference and nulls it, so releasing the same variable twice does nothing
// the second time.
void release(CVertexBuffer*& vb) {
    if (!vb) return;
    vb->Release();
    delete vb;
    vb = nullptr;
}

// The composite effect shaderQZ_value names; null for an empty or unknown scene slot.
CVertexBuffer* composite() {
    if (shaderQZ_value >= 0) return shaderQZ_value == 1 ? shaderQZ2 : shaderQZ_value == 2 ? shaderQZ3 : shaderQZ;
    // Maps -1 to slot 0, -2 to slot 1 and so on.
    const int k = -1 - shaderQZ_value;
    return k < SCENE_USER_SHADERS && ActualScene ? ActualScene->UserShaders[k] : nullptr;
}

// Camera-space depth of centre c under view V (row vectors, translation in row 3), and whether
// the ball lies before the near distance.
float depthOf(const CMatrix& V, const float* c) {
    // The homogeneous w of the transformed centre; it is 1 for a plain rotation and translation.
    const float q = c[0] * V.m[0][3] + c[1] * V.m[1][3] + c[2] * V.m[2][3] + V.m[3][3];
    return (c[0] * V.m[0][2] + c[1] * V.m[1][2] + c[2] * V.m[2][2] + V.m[3][2]) / q;
}

}  // namespace

// The parameter update runs at every call; the buffers and effects are built only when
// init_quickballs is set, at the start or after FREE_QUICKBALLS.
void INIT_QUICKBALLS() {
    UPDATE_QUICKBALLS();
    if (!init_quickballs) return;
    vbQZ = new CVertexBuffer;
    vbQZ->SetAPI(&Render);
    vbQZ->Type = VB_POSITIONS | VB_COLORS | VB_TEXCOO0 | VB_MAPPING_PER_VERTEX;
    vbQZ->Init(4 * QZ_BATCH, 6 * QZ_BATCH);
    vbQZ->LockIndices();
    // Two triangles per quad sharing the diagonal from corner 0 to corner 2: quad 1 gets 4, 5, 6
    // and 4, 6, 7. QZ must therefore write its corners in order around the quad. These indices are
    // not written again.
    for (int k = 0; k < QZ_BATCH; k++) {
        vbQZ->SetIndices(2 * k, 4 * k, 4 * k + 1, 4 * k + 2);
        vbQZ->SetIndices(2 * k + 1, 4 * k, 4 * k + 2, 4 * k + 3);
    }
    vbQZ->UnlockIndices();
    shaderQZ = effect(shader_script_QZ);
    shaderQZ2 = effect(shader_script_QZ_2);
    shaderQZ3 = effect(shader_script_QZ_3);
    basefxblack = effect(shader_script_black);
    basefxblackmorph = effect(shader_script_black_morph);
    for (CVertexBuffer* e : {basefxblack, basefxblackmorph}) {
        e->resetAssignation();
        e->setTextureAssociation("Tex", 1);
    }
    // A silhouette effect chosen before the first draw is kept.
    if (!fxblack) fxblack = basefxblack;
    if (!fxblackmorph) fxblackmorph = basefxblackmorph;
    // The new buffer has no colours yet, so the next draw has to fill them even if its alpha
    // equals that of the last draw before a free.
    save_alpha_qz = -1.0f;
    init_quickballs = 0;
}

// The aliases are compared first, because release nulls the base pointers and an alias left behind
// would point to a deleted effect. A scene shader in fxblack or fxblackmorph survives the call.
void FREE_QUICKBALLS() {
    if (fxblack == basefxblack) fxblack = nullptr;
    if (fxblackmorph == basefxblackmorph) fxblackmorph = nullptr;
    for (CVertexBuffer** vb : {&vbQZ, &shaderQZ, &shaderQZ2, &shaderQZ3, &basefxblack, &basefxblackmorph}) release(*vb);
    shaderQZ_pos = shaderQZ_locked = 0;
    init_quickballs = 1;
}

// A negative or empty slot falls back to the base effect and still returns true; only an index
// past the last slot fails. Before the first initialisation the base is null, and INIT_QUICKBALLS
// fills it in later.
bool setQuickBallShaderBlack(int shd, bool morph) {
    if (shd >= SCENE_USER_SHADERS) return false;
    CVertexBuffer* scene = shd >= 0 && ActualScene ? ActualScene->UserShaders[shd] : nullptr;
    (morph ? fxblackmorph : fxblack) = scene ? scene : (morph ? basefxblackmorph : basefxblack);
    return true;
}

// Tests the cube around the object's bounding sphere against the balls' volume. Touching counts as
// inside: centre 10 and radius 2 span 8 to 12 on an axis, which passes for a maximum of 8 and
// fails for 7. An index out of range or an empty slot gives false.
bool QBInclusionAdded(int n) {
    ZOR* z = ActualScene;
    if (!z || n < 0 || n >= z->NbAddedObjects || !z->AddedObjects[n]) return false;
    const CObject3D* o = z->AddedObjects[n];
    const float r = o->BoundingRadius;
    const float lo[3] = {o->Coo.x - r, o->Coo.y - r, o->Coo.z - r}, hi[3] = {o->Coo.x + r, o->Coo.y + r, o->Coo.z + r};
    const float vmin[3] = {QB_VolumMin.x, QB_VolumMin.y, QB_VolumMin.z};
    const float vmax[3] = {QB_VolumMax.x, QB_VolumMax.y, QB_VolumMax.z};
    for (int k = 0; k < 3; k++)
        if (hi[k] < vmin[k] || lo[k] > vmax[k]) return false;
    return true;
}

// Sorts entries lo to hi, both included, by ascending depth, so the nearest ball comes first. An
// empty or single-entry range returns at once.
void QZ_QuickSort(int lo, int hi) {
    while (lo < hi) {
        // The pivot must be the first entry: j then ends below hi, both parts are non-empty and
        // the loop terminates. Depths 5, 3, 8 become 3, 5, 8 after one swap and split with j = 0
        // into the first entry and the other two.
        const float pivot = qbtabz[lo];
        int i = lo - 1, j = hi + 1;
        for (;;) {
            do j--; while (pivot < qbtabz[j]);
            do i++; while (qbtabz[i] < pivot);
            if (i >= j) break;
            std::swap(qbtab[i], qbtab[j]);
            std::swap(qbtabz[i], qbtabz[j]);
            std::swap(qbtabV[i], qbtabV[j]);
        }
        // The smaller side by recursion, the larger by the loop: the depth stays logarithmic
        // whatever the order of the depths.
        if (j - lo < hi - j) {
            QZ_QuickSort(lo, j);
            lo = j + 1;
        } else {
            QZ_QuickSort(j + 1, hi);
            hi = j;
        }
    }
}

// Draws the queued quads and empties the batch. The two unnamed sizes are not used.
void DRAWQZ(CVector light, float, float) {
    if (shaderQZ_pos == 0 && !shaderQZ_locked) return;
    // Limits the draw to the filled slots: 3 queued quads give 12 vertices and 18 indices.
    vbQZ->nVerticesActif = 4 * shaderQZ_pos;
    vbQZ->nIndicesActif = 6 * shaderQZ_pos;
    if (shaderQZ_locked) vbQZ->UnlockVertices();
    shaderQZ_locked = 0;
    // With no composite effect, for instance an empty scene slot, the queued quads are dropped,
    // but the buffer is already unlocked and the count still goes back to 0.
    CVertexBuffer* E = composite();
    if (E && shaderQZ_pos > 0) {
        CVector L = light;
        // The built-in effects light a normal taken from the screen-space gradient, so they need
        // the direction in camera space. A scene shader receives the light as passed in, apart
        // from the sign of y.
        if (shaderQZ_value >= 0) {
            // Into camera space by the view's rotation (row vectors).
            const CMatrix& V = Render.View;
            L = {light.x * V.m[0][0] + light.y * V.m[1][0] + light.z * V.m[2][0],
                 light.x * V.m[0][1] + light.y * V.m[1][1] + light.z * V.m[2][1],
                 light.x * V.m[0][2] + light.y * V.m[1][2] + light.z * V.m[2][2]};
        }
        L.y = -L.y;
        E->setVector("PARAM", L);
        Render.SetEffect(E);
        Render.SetVertexBuffer(vbQZ);
        Render.DrawVertexBuffer();
        Render.SetEffect(nullptr);
    }
    shaderQZ_pos = 0;
}

// Queues one quad with its top left at pixel (x, y) and size qw x qh. Here w x h is the density
// image inside a surface of Ws x Hs. The light is used only if a full batch has to be drawn first.
void QZ(CVector light, float w, float h, float, float, float Ws, float Hs, float z, float, float x, float y, float qw,
       float qh) {
    C3DAPI& R = Render;
    const float vx0 = (float)R.ViewportLeft, vy0 = (float)R.ViewportTop, vx1 = (float)R.ViewportRight,
                vy1 = (float)R.ViewportBottom;
    const float cx = R.Viewport.m[3][0], cy = R.Viewport.m[3][1], hh = R.Viewport.m[1][1];
    // Turns depth -1 into 1, 0 into 0.5 and 1 into 0. A z above 1 becomes negative, and the test
    // below drops that quad, as it does quads wholly outside the viewport, before they take a
    // slot.
    const float zz = 0.5f - 0.5f * z;
    if (x + qw < vx0 || y + qh < vy0 || x > vx1 || y > vy1 || zz < 0.0f) return;
    // The 65th quad draws the first 64. This must come before the lock test, since DRAWQZ unlocks
    // the buffer and resets the count to 0, which makes the next lines lock it again.
    if (shaderQZ_pos == QZ_BATCH) DRAWQZ(light, 0, 0);
    if (shaderQZ_pos == 0) {
        vbQZ->LockVertices();
        shaderQZ_locked = 1;
    }
    const int p = 4 * shaderQZ_pos;
    // Moves the pixel origin to the viewport's centre: with cx = 960 and no offset, x = 100
    // becomes -860.
    const float X0 = R.QuadOffset[0] - cx + x, X1 = X0 + qw;
    float Y0, Y1;
    // Off-screen targets have their rows mirrored, so y and the height are subtracted there
    // instead of added.
    if (R.IsPrimarySurface()) {
        Y0 = R.QuadOffset[1] - cy + y;
        Y1 = Y0 + qh;
    } else {
        Y0 = R.QuadOffset[1] - cy + 2.0f * hh - y;
        Y1 = Y0 - qh;
    }
    vbQZ->SetVertex(p, X0, Y0, zz);
    vbQZ->SetVertex(p + 1, X1, Y0, zz);
    vbQZ->SetVertex(p + 2, X1, Y1, zz);
    vbQZ->SetVertex(p + 3, X0, Y1, zz);
    const float s = CST_QUICKBALLS.x;
    // Maps the screen position to the part of the density surface inside its margin s. With 2 * cx
    // = 1600, w = 400, Ws = 500 and s = 0.1, x = 800 gives 0.5 * 0.8 + 0.1 = 0.5, the middle. The
    // v coordinate runs the other way, from 1 - s downwards.
    const float uL = x / (2 * cx) * w / Ws + s, uR = (x + qw) / (2 * cx) * w / Ws + s;
    const float vT = (1 - s) - y / (2 * cy) * h / Hs, vB = (1 - s) - (y + qh) / (2 * cy) * h / Hs;
    vbQZ->SetTexCoo(p, uL, vT);
    vbQZ->SetTexCoo(p + 1, uR, vT);
    vbQZ->SetTexCoo(p + 2, uR, vB);
    vbQZ->SetTexCoo(p + 3, uL, vB);
    // Red and green then hold the position within the quad, 0 to 1 across and down, in place of
    // the uniform white. The built-in effects show this as a tint.
    if (DiffuseQuickBalls) {
        vbQZ->SetColor(p, 0, 0, 1, save_alpha_qz);
        vbQZ->SetColor(p + 1, 1, 0, 1, save_alpha_qz);
        vbQZ->SetColor(p + 2, 1, 1, 1, save_alpha_qz);
        vbQZ->SetColor(p + 3, 0, 1, 1, save_alpha_qz);
    }
    shaderQZ_pos++;
}

namespace {

// Black silhouettes of the displayed added objects that may hide balls, static ones with fxblack,
// morphing ones with fxblackmorph.
void drawSilhouettes() {
    C3DAPI& R = Render;
    ZOR* z = ActualScene;
    if (!z || !z->AddedVB || !z->AddedVisible) return;
    // Static objects first, then morphing ones, so that each effect's view and projection are set
    // once. The caller must have loaded those matrices already.
    for (int morph = 0; morph < 2; morph++) {
        CVertexBuffer* E = morph ? fxblackmorph : fxblack;
        if (!E) continue;
        E->setMatrixViewProj("VIEWPROJ");
        for (int i = 0; i < z->NbAddedObjects && i < SCENE_OBJECTS; i++) {
            CObject3D* o = z->AddedObjects[i];
            CVertexBuffer* vb = z->AddedVB[i];
            // Only the visibility value 1 counts as displayed, and nKeys puts each object in
            // exactly one of the two passes.
            if (!o || !vb || z->AddedVisible[i] != 1 || (o->nKeys > 0) != (morph == 1)) continue;
            if (!z->OcclusionADDED(i, 1) || !QBInclusionAdded(i)) continue;
            CMatrix m;
            m.Id();
            m.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
            m.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
            E->setMatrix("WORLD", m);
            if (morph) E->setVector4("Interpolant", CVector4{vb->Interpolant, vb->Interpolant, vb->Interpolant, vb->Interpolant});
            R.SetEffect(E);
            R.SetVertexBuffer(vb);
            R.DrawVertexBuffer();
            R.SetEffect(nullptr);
        }
    }
}

}  // namespace

// Draws the balls with texture nt, opacity a and light direction light, leaving the result in
// secondary_rendertarget.
void DRAW_QUICKBALLS(int nt, float a, CVector light) {
    C3DAPI& R = Render;
    if (!vbQZ) return;
    const QuickBallFrame F = quickBallFrame();
    const float s = CST_QUICKBALLS.x, S = SCALE_QUICKBALLS;
    // Rewrites all 256 vertex colours only when the opacity changes, since QZ normally leaves
    // colours alone. The buffer is free to lock here because each draw ends with DRAWQZ.
    if (a != save_alpha_qz) {
        vbQZ->nVerticesActif = 4 * QZ_BATCH;
        vbQZ->LockVertices();
        for (int k = 0; k < 4 * QZ_BATCH; k++) vbQZ->SetColor(k, 1, 1, 1, a);
        vbQZ->UnlockVertices();
        save_alpha_qz = a;
    }
    // Density image (w, h), projection (PW, PH) and radius factor g.
    float w, h, PW, PH, g;
    if (secondary_rendertarget == SURFACE_WINDOW) {
        // With a render width of 1920 and a scale of 4, the image is 480 wide, the projection
        // stays at 1920 and the radius factor is 1.75.
        w = std::trunc(F.renderX / S);
        h = std::trunc(F.renderY / S);
        PW = (float)F.renderX;
        PH = (float)F.renderY;
        g = 7.0f / S;
    } else if (scale_rendertarget) {
        // Ratio of the density surface to the frame's reference width, divided by the scale. When
        // both widths are equal and the scale is 2, t is 0.5 and g is 3.5.
        const float t = (float)R.SecondaryWidth[DENSITY_SURFACE - SURFACE_SECONDARY] / ((float)F.secondary7W * S);
        w = std::trunc(F.renderX * t);
        h = std::trunc(F.renderY * t);
        PW = (float)F.renderX;
        PH = (float)F.renderY;
        g = 7.0f * t;
    } else {
        // Read before the density pass selects its own surface, so this is the size of the target
        // current on entry.
        w = PW = (float)R.GetWidth();
        h = PH = (float)R.GetHeight();
        g = 7.0f;
    }
    // Without the density pass the composite reads the surface as it was left: its own size.
    float Ws = (float)R.SecondaryWidth[DENSITY_SURFACE - SURFACE_SECONDARY];
    float Hs = (float)R.SecondaryHeight[DENSITY_SURFACE - SURFACE_SECONDARY];
    int n = 0;
    if (QUICKBALLS_DrawSilhouette == 1) {
        R.SetParams(9, DENSITY_SURFACE);
        R.SetParams(8, 36);
        // Measured after the density surface has been selected; before that, the size would be
        // that of the previous target.
        Ws = (float)R.GetWidth();
        Hs = (float)R.GetHeight();
        // A border of s of the surface on each side. The composite samples s away from each point
        // for its gradient, so lookups at the image's edge still land on splatted density. A 500
        // pixel surface with s = 0.1 keeps 50 pixels per side.
        const float mx = s * Ws, my = s * Hs;
        auto wholeSurface = [&]() {
            R.SetViewport(0, 0, (int)(w + 2 * mx), (int)(h + 2 * my));
            R.SetProjection((int)(PW + 2 * mx), (int)(PH + 2 * my));
            R.LoadViewMatrix(F.view);
        };
        wholeSurface();
        R.SetParams(1, 1);
        R.ClearVideoAndZBuffer(0, 0, 0, 1);
        R.LoadWorldMatrixId();
        if (ENVIRONMENT_QUICKBALLS == 1) {
            // Silhouettes are drawn in the inner rectangle with the unwidened projection, which
            // keeps them aligned with the splats; wholeSurface afterwards brings the border back.
            R.SetViewport((int)mx, (int)my, (int)(mx + w), (int)(my + h));
            R.SetProjection((int)PW, (int)PH);
            R.LoadViewMatrix(F.view);
            R.SetParams(1, 1);
            R.SetParams(4, 5);
            R.SetParams(6, 0);
            drawSilhouettes();
            R.LoadWorldMatrixId();
        }
        wholeSurface();
        R.SetParams(1, 1);
        R.SetParams(1, 17);
        R.SetParams(4, 5);
        R.SetParams(6, 18);
        R.SetTexture(texture_sprite_quickballs >= 0 ? texture_sprite_quickballs : QUICKBALLS_SPLAT);
        R.SetParams(21, 264);
        R.SetParams(21, 16);
        for (int i = 0; i < nQuickBalls; i++) {
            const float* b = QuickBalls[i];
            const float Z = depthOf(F.view, b);
            // Written as a negation so that a NaN depth is rejected too; it would otherwise reach
            // the radius and the sort.
            if (!(Z > R.Near)) continue;
            // Projected radius in pixels: a ball radius of 0.5, g = 7, a focal of 800 and depth 20
            // give 140.
            const float r = b[3] * g * R.Focal / Z;
            const CVector4 q = R.Project(CVector{b[0], b[1], b[2]});
            qbtab[n] = i;
            qbtabz[n] = Z;
            qbtabV[n] = {q.x - r, q.y - r, 2 * r};
            n++;
            if (ENVIRONMENT_QUICKBALLS == 1)
                R.QuadZ(q.z, 1.0f, q.x - r, q.y - r, 2 * r, 2 * r, 0, 0, 1, 1, QUICKBALLS_f, 0, 0, QUICKBALLS_a);
            else
                R.Quad(q.x - r, q.y - r, 2 * r, 2 * r, 0, 0, 1, 1, QUICKBALLS_f, QUICKBALLS_f, QUICKBALLS_f,
                       QUICKBALLS_a);
        }
        if (ENVIRONMENT_QUICKBALLS == 1) {
            // Red: the density the silhouettes leave visible; blue: the whole density.
            R.Flush();
            R.SetParams(1, 0);
            for (int k = 0; k < n; k++)
                R.Quad(qbtabV[k].x, qbtabV[k].y, qbtabV[k].z, qbtabV[k].z, 0, 0, 1, 1, 0, 0, QUICKBALLS_f,
                       QUICKBALLS_a);
        }
        // Empties the batch while the density surface is still the target.
        R.Flush();
        R.SetParams(21, 265);
    } else {
        // Without a density pass the balls are still filtered and sorted for the composite. The
        // rectangles in qbtabV are not filled, and nothing reads them on this path.
        for (int i = 0; i < nQuickBalls; i++) {
            const float Z = depthOf(F.view, QuickBalls[i]);
            if (!(Z > R.Near)) continue;
            qbtab[n] = i;
            qbtabz[n] = Z;
            n++;
        }
    }

    R.SetParams(4, 5);
    R.SetParams(9, secondary_rendertarget);
    R.SetParams(8, scale_rendertarget ? 36 : 37);
    R.SetParams(1, 1);
    if (secondary_rendertarget == SURFACE_WINDOW) R.SetViewport(0, 0, F.renderX, F.renderY);
    else R.SetViewport(0, 0, R.GetWidth(), R.GetHeight());
    R.SetProjection(F.renderX, F.renderY);
    R.LoadViewMatrix(F.view);
    R.LoadWorldMatrixId();
    R.SetParams(6, 1);
    if (n > 0) QZ_QuickSort(0, n - 1);
    // Only ordinary texture numbers are shifted: with a shift of 100, texture 3 becomes 103, while
    // a negative number such as -7 passes unchanged.
    const int tex = nt >= 0 ? nt + R.TextureTranslate : nt;
    if (CVertexBuffer* E = composite()) {
        // The first component is the same s that sets the margin, so gradient step and border
        // agree. The second is negated, which pushes the texture lookup against the density
        // gradient. The built-in effects do not read the third.
        E->setVector("CST", CVector{s, -CST_QUICKBALLS.y, CST_QUICKBALLS.z});
        E->setTexture("Tex", tex);
        E->setTexture("Snd", DENSITY_TEXTURE);
        E->setMatrix("PROJ", R.Screen2D);
    }
    for (int k = 0; k < n; k++) {
        const float* b = QuickBalls[qbtab[k]];
        const float Z = depthOf(F.view, b);
        if (!(Z > R.Near)) continue;
        // The quad spans the ball's splat radius, whatever the screen's size and shape (sized against a
        // 1920 x 1080 screen, smaller screens cut the surface off at the outer balls).
        const float r = R.Focal * b[3] * g / Z;
        // Projected afresh because the projection has changed since the density pass, so the
        // stored rectangles do not fit this target.
        const CVector4 q = R.Project(CVector{b[0], b[1], b[2]});
        QZ(light, w, h, 0, 0, Ws, Hs, q.z, 0, q.x - r, q.y - r, 2 * r, 2 * r);
    }
    // Draws the last, partly filled batch and unlocks the buffer; without it those quads would be
    // missing and the lock would carry over into the next draw.
    DRAWQZ(light, 0, 0);
    R.QuadOffset[0] = 0;
    R.SetParams(6, 0);
    R.SetParams(1, 1);
}
