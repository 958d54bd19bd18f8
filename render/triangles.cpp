// Immediate triangles and quads of the render object: one face, or a triangle or quad given by
// points, drawn at once through the one-quad buffers C (positions, colours) and D (and texture
// set 0); depth-tested screen quads queued in the quad batch; quads with extra coordinates in the
// second quad batch; vertex colours shaded from an object's normals.
#include "render/3d_api_base.h"

#include "render/builtin.h"

#include <cmath>
#include <cstddef>
#include <cstring>

// Turns faces, points and screen rectangles into coloured, optionally textured vertices along two
// paths. On the immediate path a method builds an array of Corner, for faces through faceCorners,
// and immediateDraw copies it into a single-quad buffer, draws it and puts the current buffer and
// effect back. On the queued path a rectangle is written into QuadBatch or SecondQuadBatch and
// waits for Flush. A method that fills one batch first flushes the other, so earlier quads are
// drawn earlier. The quad counters and the DepthQuads mode are shared by the queueing methods.
static_assert(offsetof(CFace, Tag3) + sizeof(short) - offsetof(CFace, nL) == sizeof(CRGBA),
              "the face colour takes the lightmap numbers and the tags after them");

// Reads the 16 bytes that begin at nL as four floats. The copy through memcpy avoids reading the
// integer members through a float pointer, which the aliasing rules of C++ forbid.
CRGBA GetFaceColour(const CFace* f) {
    CRGBA c;
    std::memcpy(&c, &f->nL, sizeof(c));
    return c;
}

// Overwrites the lightmap numbers and tags that share these bytes: a face holds either a colour
// here or those numbers, not both at once.
void SetFaceColour(CFace* f, const CRGBA& c) { std::memcpy(&f->nL, &c, sizeof(c)); }

namespace {

// One vertex on its way to immediateDraw. The callers fill it with positional braces, so the order
// of the members matters: swapping two floats would still compile and would mix up colours and
// mappings.
struct Corner {
    CVector p;
    float r, g, b, a;
    float u, v;
};

}  // namespace

// Draws corners 0 to n - 1 (3: a triangle, 4: a quad) through single quad C (mapped false) or D.
void C3DAPI::immediateDraw(const void* cornersIn, int n, bool mapped, CVertexBuffer* effect, bool texture,
                           const CMatrix* model, bool alpha) {
    if (!DrawingEnabled) return;
    // Corner lives in the unnamed namespace above, so the parameter is an untyped pointer. The
    // caller must pass an array of at least n Corner objects; nothing here can check it.
    const Corner* c = static_cast<const Corner*>(cornersIn);
    CVertexBuffer& q = mapped ? SingleQuadD : SingleQuadC;
    q.LockVertices();
    for (int k = 0; k < n; k++) {
        q.SetColor(k, c[k].r, c[k].g, c[k].b, c[k].a);
        q.SetVertex(k, c[k].p);
        if (mapped) q.SetTexCoo(k, c[k].u, c[k].v);
    }
    // A quad is two triangles, hence 6 indices; a triangle uses the first 3. The indices
    // themselves are not written here, so the buffer must already hold them, the first three
    // naming corners 0 to 2: corner 3 still has the data of an earlier quad.
    q.nIndicesActif = n == 4 ? 6 : 3;
    q.UnlockVertices();
    BatchDrawing = 1;
    // SetEffect and SetVertexBuffer below replace the caller's selection, so both pointers are
    // kept and written back after the draw. They are restored by plain assignment, without going
    // through the two setters again.
    CVertexBuffer* savedVB = CurrentVB;
    CVertexBuffer* savedEffect = CurrentEffect;
    if (texture) effect->setTexture("Tex", StageTextures[0]);
    // The alpha case is tested before the model case and dereferences model without a null test,
    // so a caller that asks for alpha must pass a matrix, as TriMC does with Screen2D. Without
    // alpha a null model means the current world, view and projection product, handed over under
    // the same parameter name MODEL.
    if (alpha) {
        effect->setFloat("ALPHA", AlphaRef);
        effect->setMatrix("PROJ", *model);
    } else if (model) {
        effect->setMatrix("MODEL", *model);
    } else {
        effect->setMatrixWorldViewProj("MODEL");
    }
    SetEffect(effect);
    SetVertexBuffer(&q);
    DrawVertexBuffer();
    CurrentVB = savedVB;
    CurrentEffect = savedEffect;
    BatchDrawing = 0;
    // D gets its full index count back. C keeps the count of its last draw, which does not disturb
    // the next call, since the count is set anew before drawing.
    if (mapped) q.nIndicesActif = q.nIndices;
}

namespace {

// A negative texture number turns the picture upside down: v = 0.25 becomes 0.75. Numbers from 0
// up leave v alone, which is why callers that draw without a texture pass 0.
float flipV(float v, int stage0) { return stage0 < 0 ? 1.0f - v : v; }

// A face's corners: positions (world or local, y negated), colours (face colour, vertex diffuse,
// alpha forced to 1 when asked), mappings (face pairs or vertex pairs).
enum Pos { WORLD, LOCAL, WORLD_NEG_Y };
enum Col { FACE, FACE_OPAQUE, DIFFUSE, DIFFUSE_OPAQUE };

// Writes three corners, so out needs room for them. WORLD and WORLD_NEG_Y read Calc, which must
// have been computed for the vertices beforehand; LOCAL reads Stok and leaves the transform to the
// matrix used in the draw. Mappings are filled in for untextured draws too, where immediateDraw
// ignores them.
void faceCorners(const CFace* f, Pos pos, Col col, bool faceMapping, int stage0, Corner* out) {
    const CRGBA fc = GetFaceColour(f);
    const CVector2* mp[3] = {&f->mp0, &f->mp1, &f->mp2};
    for (int k = 0; k < 3; k++) {
        const CVertex* v = f->vp[k];
        Corner& c = out[k];
        c.p = pos == LOCAL ? v->Stok : v->Calc;
        // The sign changes in the corner's copy; the vertex shared with other faces keeps its
        // position.
        if (pos == WORLD_NEG_Y) c.p.y = -c.p.y;
        const CRGBA& src = (col == FACE || col == FACE_OPAQUE) ? fc : v->Diffuse;
        c.r = src.r;
        c.g = src.g;
        c.b = src.b;
        c.a = (col == FACE_OPAQUE || col == DIFFUSE_OPAQUE) ? 1.0f : src.a;
        const CVector2& m = faceMapping ? *mp[k] : v->Map;
        c.u = m.x;
        c.v = flipV(m.y, stage0);
    }
}

}  // namespace

void C3DAPI::Tri_Flat(CFace* f) {
    Corner c[3];
    faceCorners(f, WORLD, FACE, false, 0, c);
    immediateDraw(c, 3, false, &effect_hll_diffuse_nomap, false, nullptr, false);
}

// The corners get alpha 1; the overload below takes the alpha from its caller.
void C3DAPI::Tri_Flat(CVector p1, CVector p2, CVector p3, float r, float g, float b) {
    Corner c[3] = {{p1, r, g, b, 1, 0, 0}, {p2, r, g, b, 1, 0, 0}, {p3, r, g, b, 1, 0, 0}};
    immediateDraw(c, 3, false, &effect_hll_diffuse_nomap, true, nullptr, false);
}

void C3DAPI::Tri_Flat(CVector p1, CVector p2, CVector p3, float r, float g, float b, float alpha) {
    Corner c[3] = {{p1, r, g, b, alpha, 0, 0}, {p2, r, g, b, alpha, 0, 0}, {p3, r, g, b, alpha, 0, 0}};
    immediateDraw(c, 3, false, &effect_hll_diffuse_nomap, false, nullptr, false);
}

// The corners carry their own diffuse colours, which the rasterizer blends across the face, where
// Tri_Flat gives the three corners one colour.
void C3DAPI::Tri_Gouraud(CFace* f) {
    Corner c[3];
    faceCorners(f, WORLD, DIFFUSE, false, 0, c);
    immediateDraw(c, 3, false, &effect_hll_diffuse_nomap, false, nullptr, false);
}

void C3DAPI::Tri_GouraudStok(CFace* f) {
    Corner c[3];
    faceCorners(f, LOCAL, DIFFUSE, false, 0, c);
    immediateDraw(c, 3, false, &effect_hll_diffuse_nomap, false, nullptr, false);
}

void C3DAPI::Tri_Mapping(CFace* f) {
    Corner c[3];
    faceCorners(f, WORLD, FACE_OPAQUE, true, StageTextures[0], c);
    immediateDraw(c, 3, true, &effect_hll_diffuse_model, true, nullptr, false);
}

void C3DAPI::Tri_GouraudMapping(CFace* f) {
    Corner c[3];
    faceCorners(f, WORLD_NEG_Y, DIFFUSE_OPAQUE, true, StageTextures[0], c);
    immediateDraw(c, 3, true, &effect_hll_diffuse_model, true, nullptr, false);
}

// Takes the mappings from the face and the colours from the vertices with alpha forced to 1.
// Tri_MappingStok does the reverse: mappings from the vertices, and the face colour with its own
// alpha.
void C3DAPI::Tri_MappingStokF(CFace* f) {
    Corner c[3];
    faceCorners(f, LOCAL, DIFFUSE_OPAQUE, true, StageTextures[0], c);
    immediateDraw(c, 3, true, &effect_hll_diffuse_model, true, nullptr, false);
}

void C3DAPI::Tri_MappingStok(CFace* f) {
    Corner c[3];
    faceCorners(f, LOCAL, FACE, false, StageTextures[0], c);
    immediateDraw(c, 3, true, &effect_hll_diffuse_model, true, nullptr, false);
}

// Reads the mapping stored in the vertices, so faces that meet at a vertex share its pair there;
// Tri_Mapping reads the face's own three pairs and can have a seam at a shared vertex.
void C3DAPI::Triv_Mapping(CFace* f) {
    Corner c[3];
    faceCorners(f, WORLD, FACE, false, StageTextures[0], c);
    immediateDraw(c, 3, true, &effect_hll_diffuse_model, true, nullptr, false);
}

void C3DAPI::Triv_GouraudMapping(CFace* f) {
    Corner c[3];
    faceCorners(f, WORLD, DIFFUSE, false, StageTextures[0], c);
    immediateDraw(c, 3, true, &effect_hll_diffuse_model, true, nullptr, false);
}

void C3DAPI::Triv_GouraudMappingStok(CFace* f) {
    Corner c[3];
    faceCorners(f, LOCAL, DIFFUSE, false, StageTextures[0], c);
    immediateDraw(c, 3, true, &effect_hll_diffuse_model, true, nullptr, false);
}

void C3DAPI::Quad_MappingStok(CVertex* p1, CVertex* p2, CVertex* p3, CVertex* p4, float r, float g, float b,
                              float alpha) {
    const CVertex* v[4] = {p1, p2, p3, p4};
    Corner c[4];
    for (int k = 0; k < 4; k++) c[k] = {v[k]->Stok, r, g, b, alpha, v[k]->Map.x, flipV(v[k]->Map.y, StageTextures[0])};
    immediateDraw(c, 4, true, &effect_hll_diffuse_model, true, nullptr, false);
}

void C3DAPI::Tri_Gouraud2D(float x1, float y1, float x2, float y2, float x3, float y3, CRGBA c1, CRGBA c2,
                           CRGBA c3) {
    // The viewport matrix's translation is subtracted, so the corners are relative to that point
    // when Screen2D is applied. With a translation of 400, 300 the point 500, 200 becomes 100,
    // -100. The alpha of the three colours is not used: the corners get 1.
    float cx = Viewport.m[3][0], cy = Viewport.m[3][1];
    Corner c[3] = {{CVector{x1 - cx, y1 - cy, 0.5f}, c1.r, c1.g, c1.b, 1, 0, 0},
                   {CVector{x2 - cx, y2 - cy, 0.5f}, c2.r, c2.g, c2.b, 1, 0, 0},
                   {CVector{x3 - cx, y3 - cy, 0.5f}, c3.r, c3.g, c3.b, 1, 0, 0}};
    immediateDraw(c, 3, false, &effect_hll_diffuse_nomap, false, &Screen2D, false);
}

// Goes through the alpha branch of immediateDraw: the effect receives AlphaRef as its threshold
// and Screen2D under the name PROJ. The mapping is used as given, with no flip for negative
// texture numbers.
void C3DAPI::TriMC(float x1, float y1, float x2, float y2, float x3, float y3, float u1, float v1, float u2, float v2,
                   float u3, float v3, float r, float g, float b, float a) {
    float cx = Viewport.m[3][0], cy = Viewport.m[3][1];
    Corner c[3] = {{CVector{x1 - cx, y1 - cy, 0.5f}, r, g, b, a, u1, v1},
                   {CVector{x2 - cx, y2 - cy, 0.5f}, r, g, b, a, u2, v2},
                   {CVector{x3 - cx, y3 - cy, 0.5f}, r, g, b, a, u3, v3}};
    immediateDraw(c, 3, true, &effect_hll_quads_alphatest, true, &Screen2D, true);
}

// ---------------------------------------------------------------------------------------------
// Queued depth quads.

bool C3DAPI::depthQuadVisible(float x, float y, float w, float h, bool truncate) {
    // Edges that merely touch the viewport count as visible: with ViewportLeft 0, x = -10 and w =
    // 10 passes this test, while w = 9 fails it.
    if (x + w < (float)ViewportLeft || y + h < (float)ViewportTop || (float)ViewportRight < x) return false;
    // Truncated towards zero, a size has integer part 0 exactly when its magnitude is below 1
    // (compared in floats: a huge or non-finite size has no int value).
    if (truncate ? (std::fabs(h) < 1.0f || std::fabs(w) < 1.0f) : (h == 0.0f || w == 0.0f)) return false;
    // Comparisons with a NaN are false, so a quad with a NaN position or size is not rejected by
    // these tests.
    return !((float)ViewportBottom < y);
}

void C3DAPI::queueDepthQuad(const float* px, const float* py, bool offsets, bool mirror, float depth, const float* U,
                            const float* V, const float* colour) {
    // The two batches are drawn separately, so whatever waits in the second one goes out first to
    // keep the order of the calls. DepthQuads describes the whole batch: quads queued without it
    // must be flushed before a depth quad joins. The limit of 1024 makes quad 1023 the last one
    // written, at vertices 4092 to 4095.
    if (SecondQuadCount > 0) Flush();
    if (!DepthQuads) Flush();
    else if (QuadCount >= 1024) Flush();
    float X[4], Y[4];
    for (int k = 0; k < 4; k++) screenPoint(px[k], py[k], offsets, mirror, &X[k], &Y[k]);
    quadVertices(&QuadBatch, 4 * QuadCount, X, Y, depth, U, V, colour, 0);
    QuadCount++;
    DepthQuads = 1;
}

// The unnamed float is ignored. The depth 0.5 - z / 2 maps z = 1 to 0, z = 0 to 0.5 and z = -1 to
// 1. This overload drops a quad only for a size of exactly 0, whereas the one with alpha drops
// sizes below 1 in magnitude, such as w = 0.5.
void C3DAPI::QuadZ(float z, float, float x, float y, float w, float h, float u0, float v0, float u1, float v1, float r,
                   float g, float b) {
    if (!DrawingEnabled || !depthQuadVisible(x, y, w, h, false)) return;
    const float px[4] = {x, x + w, x + w, x}, py[4] = {y, y, y + h, y + h};
    float U[4] = {u0, u1, u1, u0}, V[4] = {v0, v0, v1, v1};
    for (float& v : V) v = flipV(v, StageTextures[0]);
    const float c[4] = {r, g, b, 1.0f};
    queueDepthQuad(px, py, true, true, 0.5f - z / 2.0f, U, V, c);
}

void C3DAPI::QuadZ(float z, float, float x, float y, float w, float h, float u0, float v0, float u1, float v1, float r,
                   float g, float b, float a) {
    if (!DrawingEnabled || !depthQuadVisible(x, y, w, h, true)) return;
    const float px[4] = {x, x + w, x + w, x}, py[4] = {y, y, y + h, y + h};
    float U[4] = {u0, u1, u1, u0}, V[4] = {v0, v0, v1, v1};
    for (float& v : V) v = flipV(v, StageTextures[0]);
    const float c[4] = {r, g, b, a};
    queueDepthQuad(px, py, true, true, 0.5f - z / 2.0f, U, V, c);
}

void C3DAPI::QuadRotZ(float z, float, float xc, float yc, float rx, float ry, float angle, float u0, float v0,
                      float u1, float v1, float r, float g, float b, float alpha) {
    // No visibility test is made here, so a quad wholly off the screen still takes a place in the
    // batch.
    if (!DrawingEnabled) return;
    float s = std::sin(angle * 0.0174532924f), c = std::cos(angle * 0.0174532924f);
    const float dx[4] = {-rx, rx, rx, -rx}, dy[4] = {-ry, -ry, ry, ry};
    float px[4], py[4];
    // rx and ry are half sizes and the angle is in degrees. With centre 10, 10, rx = 2, ry = 1 and
    // 90 degrees, s is 1 and c about 0, so the first corner, offset -2, -1, lands at 9, 12.
    for (int k = 0; k < 4; k++) {
        px[k] = xc + c * dx[k] + s * dy[k];
        py[k] = yc - s * dx[k] + c * dy[k];
    }
    const float U[4] = {u0, u1, u1, u0}, V[4] = {v0, v0, v1, v1};
    const float col[4] = {r, g, b, alpha};
    queueDepthQuad(px, py, true, true, 0.5f - z / 2.0f, U, V, col);
}

void C3DAPI::Quad0(int x, int y, float w, float h, float u0, float v0, float u1, float v1, float r, float g,
                   float b) {
    if (!DrawingEnabled) return;
    if (SecondQuadCount > 0) Flush();
    // Draws when no secondary surface is active and stage 0 holds a texture number from 0 up, or
    // when RenderTextures is set. The second batch has been flushed by then even if the quad is
    // refused.
    if (!((SecondaryActive == -1 && StageTextures[0] >= 0) || RenderTextures)) return;
    if (!DepthQuads) Flush();
    else if (QuadCount >= 1024) Flush();
    const float px[4] = {(float)x, (float)x + w, (float)x + w, (float)x};
    const float py[4] = {(float)y, (float)y, (float)y + h, (float)y + h};
    float X[4], Y[4];
    for (int k = 0; k < 4; k++) screenPoint(px[k], py[k], true, false, &X[k], &Y[k]);
    float U[4] = {u0, u1, u1, u0}, V[4] = {v0, v0, v1, v1};
    for (float& v : V) v = flipV(v, StageTextures[0]);
    const float c[4] = {r, g, b, 1.0f};
    quadVertices(&QuadBatch, 4 * QuadCount, X, Y, 0.9f, U, V, c, 0);
    QuadCount++;
    DepthQuads = 1;
    // Unlike the other depth quads this one does not wait in the batch, so state changed after the
    // call cannot affect it.
    Flush();
}

void C3DAPI::QuadXYZ(CVector p, float s, float z, float, float x, float y, float w, float h, float u0, float v0,
                     float u1, float v1, float r, float g, float b, float a) {
    if (!DrawingEnabled || !depthQuadVisible(x, y, w, h, false)) return;
    // The mirror of the check in queueDepthQuad: ordinary and depth quads already waiting are sent
    // before this batch grows.
    if (QuadCount > 0) Flush();
    if (SecondQuadCount >= 1024) Flush();
    const float px[4] = {x, x + w, x + w, x}, py[4] = {y, y, y + h, y + h};
    const float U[4] = {u0, u1, u1, u0}, V[4] = {v0, v0, v1, v1};
    CVertexBuffer& q = SecondQuadBatch;
    const float depth = 0.5f - z / 2.0f;
    for (int k = 0; k < 4; k++) {
        float X, Y;
        screenPoint(px[k], py[k], true, true, &X, &Y);
        // Quad number 5 takes vertices 20 to 23. The point p and the value s are repeated on the
        // four corners, spread over two texture sets (p.x, p.y and p.z, s), so interpolation
        // leaves them constant over the quad. These setters fill CPU arrays; no upload is made
        // here.
        int i = 4 * SecondQuadCount + k;
        q.SetColor(i, r, g, b, a);
        q.SetVertex(i, X, Y, depth);
        q.SetTexCoo(i, U[k], V[k]);
        q.SetTexCoo2(i, p.x, p.y);
        q.SetTexCoo3(i, p.z, s);
    }
    SecondQuadCount++;
}

void C3DAPI::SetVertexBufferAlpha(float alpha, CObject3D* object, CMatrix m) {
    if (!DrawingEnabled || !CurrentVB || !object) return;
    CVertexBuffer* vb = CurrentVB;
    vb->LockVertices();
    // Buffer vertex i is matched with object vertex i, so both must use the same numbering; the
    // shorter of the two ends the loop.
    const int n = vb->nVertices < object->nVertices ? vb->nVertices : object->nVertices;
    for (int i = 0; i < n; i++) {
        CVertex& v = object->Vertices[i];
        const CVector& q = v.Norm;
        // A row vector times the matrix, with the translation row added, so a translation in m
        // shifts the result. It is stored in the object's NormCalc and is not brought back to unit
        // length.
        v.NormCalc.Init(q.x * m.m[0][0] + q.y * m.m[1][0] + q.z * m.m[2][0] + m.m[3][0],
                        q.x * m.m[0][1] + q.y * m.m[1][1] + q.z * m.m[2][1] + m.m[3][1],
                        q.x * m.m[0][2] + q.y * m.m[1][2] + q.z * m.m[2][2] + m.m[3][2]);
        // The z component serves as the grey level, held between 0.4 and 1: -0.2 gives 0.4, 0.7
        // stays, 1.3 gives 1. The former vertex colours are lost.
        float zz = v.NormCalc.z < 0.4f ? 0.4f : (v.NormCalc.z > 1.0f ? 1.0f : v.NormCalc.z);
        vb->SetColor(i, zz, zz, zz, alpha);
    }
    vb->UnlockVertices();
}
