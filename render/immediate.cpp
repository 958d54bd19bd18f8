// Immediate lines and quads: batched into the render object's line and quad buffers and drawn
// with one DrawVertexBuffer when a batch is full or before anything that would change how they
// look; and the one-quad passes of the screen effects (two-texture quad, blur, bump, specular).
//
// A queued quad point is X = x + quad offset x - cx and, on the window, Y = y + quad offset y -
// cy; on a secondary surface Y = 2 hh + quad offset y - cy - y (mirrored), with (cx, cy) the
// viewport centre and hh half its height. Quads lie at depth 0.5.
#include "render/3d_api_base.h"

#include "render/builtin.h"
#include "render/gl.h"

#include <cmath>

namespace {

// Texture coordinates of a quad's corners 0 to 3 from the window (u0, v0)-(u1, v1).
void corners(float u0, float v0, float u1, float v1, float* U, float* V) {
    // Corners run clockwise from the top left: top left, top right, bottom right, bottom left. The
    // callers that build a quad from x, y, w and h list their points in the same order, so
    // changing it here alone would twist the texture.
    U[0] = u0, V[0] = v0;
    U[1] = u1, V[1] = v0;
    U[2] = u1, V[2] = v1;
    U[3] = u0, V[3] = v1;
}

}  // namespace

// Converts one window point to the centred coordinates that Screen2D draws. With cy 300, hh 300
// and no offset, y = 100 gives -200 on the window and 600 - 300 - 100 = 200 on a secondary
// surface. The quad offset is added after the mirroring, so it moves the point by the same signed
// amount in both cases.
void C3DAPIBASE::screenPoint(float x, float y, bool offsets, bool flip, float* X, float* Y) {
    float cx = Viewport.m[3][0], cy = Viewport.m[3][1], hh = Viewport.m[1][1];
    float ox = offsets ? QuadOffset[0] : 0.0f, oy = offsets ? QuadOffset[1] : 0.0f;
    *X = x + ox - cx;
    *Y = flip && SecondaryActive != -1 ? 2.0f * hh + oy - cy - y : y + oy - cy;
}

// Writes four consecutive vertices starting at first, which callers pass as 4 times the quad's
// index. A colourStride of 0 reads the same four floats for each corner, giving a flat colour; a
// stride of 4 needs 16 floats, one RGBA group per corner.
void C3DAPIBASE::quadVertices(CVertexBuffer* batch, int first, const float* X, const float* Y, float depth,
                              const float* U, const float* V, const float* colours, int colourStride) {
    for (int k = 0; k < 4; k++) {
        const float* c = colours + k * colourStride;
        batch->SetColor(first + k, c[0], c[1], c[2], c[3]);
        batch->SetVertex(first + k, X[k], Y[k], depth);
        batch->SetTexCoo(first + k, U[k], V[k]);
    }
}

// ---------------------------------------------------------------------------------------------
// Lines.

void C3DAPIBASE::queueLine(CVertexBuffer* batch, int32_t* count, float x1, float y1, float z1, float x2, float y2,
                           float z2, const float* c1, const float* c2) {
    // While drawing is disabled the line is dropped, not kept for later.
    if (!DrawingEnabled) return;
    // The count is in vertices, two per line, so it is also the index of the next free vertex.
    int n = *count;
    batch->SetColor(n, c1[0], c1[1], c1[2], c1[3]);
    batch->SetVertex(n, x1, y1, z1);
    batch->SetColor(n + 1, c2[0], c2[1], c2[2], c2[3]);
    batch->SetVertex(n + 1, x2, y2, z2);
    *count = n + 2;
    // 512 vertices are 256 lines. The test follows the write, so a full batch is drawn at once and
    // the next line starts again at vertex 0.
    if (*count >= 512) UpdateLines();
}

void C3DAPIBASE::Line(float x1, float y1, float x2, float y2, float r, float g, float b) {
    Line(x1, y1, x2, y2, r, g, b, 1.0f);
}

// One colour for both ends, at depth 0.1 and moved by LineOffset; the two-colour overload below
// uses depth 0.5 and no offset. Screen lines do not go through screenPoint, so unlike queued quads
// they are not mirrored on a secondary surface.
void C3DAPIBASE::Line(float x1, float y1, float x2, float y2, float r, float g, float b, float a) {
    float cx = Viewport.m[3][0], cy = Viewport.m[3][1];
    const float c[4] = {r, g, b, a};
    queueLine(&ScreenLines, &ScreenLineCount, x1 - cx + LineOffset[0], y1 - cy + LineOffset[1], 0.1f,
              x2 - cx + LineOffset[0], y2 - cy + LineOffset[1], 0.1f, c, c);
}

void C3DAPIBASE::Line(float x1, float y1, float x2, float y2, float r1, float g1, float b1, float r2, float g2,
                      float b2) {
    float cx = Viewport.m[3][0], cy = Viewport.m[3][1];
    const float c1[4] = {r1, g1, b1, 1.0f}, c2[4] = {r2, g2, b2, 1.0f};
    queueLine(&ScreenLines, &ScreenLineCount, x1 - cx, y1 - cy, 0.5f, x2 - cx, y2 - cy, 0.5f, c1, c2);
}

// The caller's z values are stored as the vertex depths. The fourth value of each point is
// accepted but ignored, so the points must already be divided by w.
void C3DAPIBASE::Line(float x1, float y1, float z1, float, float x2, float y2, float z2, float, float r, float g,
                      float b) {
    float cx = Viewport.m[3][0], cy = Viewport.m[3][1];
    const float c[4] = {r, g, b, 1.0f};
    queueLine(&ScreenLines, &ScreenLineCount, x1 - cx, y1 - cy, z1, x2 - cx, y2 - cy, z2, c, c);
}

// Projects two world-space points on the CPU and queues them as a screen line. Both ends get depth
// 0.5, not their projected depth, so the line lies flat with the other 2D drawing instead of in
// the scene.
void C3DAPIBASE::Line2(CVector p1, CVector p2, float r, float g, float b) {
    auto screen = [this](CVector p, float* x, float* y) {
        const CMatrix* M[4] = {&World, &View, &Projection, &Viewport};
        float v[4] = {p.x, p.y, p.z, 1.0f};
        for (const CMatrix* m : M) {
            float o[4];
            // The point is a row vector multiplied from the left, so translations sit in row 3 of
            // each matrix. Dividing by w after every step gives the same point as one division at
            // the end, because a common scale passes unchanged through the later products.
            for (int c = 0; c < 4; c++) o[c] = v[0] * m->m[0][c] + v[1] * m->m[1][c] + v[2] * m->m[2][c] + v[3] * m->m[3][c];
            for (int c = 0; c < 3; c++) v[c] = o[c] / o[3];
            v[3] = 1.0f;
        }
        *x = v[0];
        *y = v[1];
    };
    float x1, y1, x2, y2;
    screen(p1, &x1, &y1);
    screen(p2, &x2, &y2);
    // The viewport matrix gave window coordinates; the centre is taken off again because the
    // screen batch is drawn through Screen2D, which expects centred points.
    float cx = Viewport.m[3][0], cy = Viewport.m[3][1];
    const float c[4] = {r, g, b, 1.0f};
    queueLine(&ScreenLines, &ScreenLineCount, x1 - cx, y1 - cy, 0.5f, x2 - cx, y2 - cy, 0.5f, c, c);
}

void C3DAPIBASE::Line(CVector p1, CVector p2, float r, float g, float b) { Line(p1, p2, r, g, b, r, g, b); }

// World lines are stored untransformed. Their matrix is set when UpdateLines draws the batch, so
// lines waiting here must be drawn before the world, view or projection matrix changes.
void C3DAPIBASE::Line(CVector p1, CVector p2, float r1, float g1, float b1, float r2, float g2, float b2) {
    const float c1[4] = {r1, g1, b1, 1.0f}, c2[4] = {r2, g2, b2, 1.0f};
    queueLine(&WorldLines, &WorldLineCount, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, c1, c2);
}

// Draws both line batches, screen lines first, and empties them. An empty batch is skipped without
// touching any state. LinesDrawing stops the draw from re-entering this method while a count is
// still non-zero, which would submit the same lines again.
void C3DAPIBASE::UpdateLines() {
    if (LinesDrawing) return;
    CVertexBuffer* batches[2] = {&ScreenLines, &WorldLines};
    int32_t* counts[2] = {&ScreenLineCount, &WorldLineCount};
    for (int k = 0; k < 2; k++) {
        if (*counts[k] <= 0) continue;
        CVertexBuffer* batch = batches[k];
        batch->nVerticesActif = *counts[k];
        batch->UnlockVertices();
        // With BatchDrawing set, a Flush reached from inside the draw returns at once, so queued
        // quads cannot be drawn in the middle of the line batch.
        BatchDrawing = 1;
        CVertexBuffer* savedVB = CurrentVB;
        CVertexBuffer* savedEffect = CurrentEffect;
        CVertexBuffer* effect = &effect_hll_diffuse_nomap;
        // Both batches share one effect, so its matrix has to be set anew for each: the 2D matrix
        // for centred screen points, the full world-view-projection product for world points.
        if (k == 0) effect->setMatrix("MODEL", Screen2D);
        else effect->setMatrixWorldViewProj("MODEL");
        CurrentEffect = effect;
        LinesDrawing = 1;
        CurrentVB = batch;
        DrawVertexBuffer();
        LinesDrawing = 0;
        CurrentVB = savedVB;
        CurrentEffect = savedEffect;
        BatchDrawing = 0;
        // Locked again so that queueLine can keep writing vertices; the batch stays locked between
        // draws.
        batch->LockVertices();
        *counts[k] = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Queued quads.

void C3DAPIBASE::Quad(float x, float y, float w, float h, float u0, float v0, float u1, float v1, float r, float g,
                      float b, float a) {
    if (!DrawingEnabled) return;
    // Skips a quad that lies wholly outside the viewport; one that just touches an edge is kept.
    // With ViewportLeft 0, x = -50 and w = 40 end at -10 and are skipped, while w = 50 ends at 0
    // and is queued. The test uses the position before QuadOffset is added.
    if (x + w < (float)ViewportLeft || y + h < (float)ViewportTop || (float)ViewportRight < x ||
        (float)ViewportBottom < y)
        return;
    float U[4], V[4];
    corners(u0, v0, u1, v1, U, V);
    // A negative stage-0 index stands for a surface, not a texture, and its image is read upside
    // down unless FlipSuppression is set. A window from v = 0 to 0.25 becomes 1 to 0.75.
    if (StageTextures[0] < 0 && FlipSuppression == 0)
        for (float& v : V) v = 1.0f - v;
    float X[4], Y[4];
    const float px[4] = {x, x + w, x + w, x}, py[4] = {y, y, y + h, y + h};
    for (int k = 0; k < 4; k++) screenPoint(px[k], py[k], true, true, &X[k], &Y[k]);
    // Flush draws the second batch only while QuadBatch is empty, so this has to happen before a
    // quad is added here; afterwards the second batch would have to wait for a later Flush.
    if (SecondQuadCount > 0) Flush();
    UpdateLines();
    // Flush chooses the depth setting once for the whole batch, so quads queued with DepthQuads
    // set cannot share it with this one. The batch holds 1,024 quads, and the test comes before
    // the write, so the highest quad index used is 1,023.
    if (DepthQuads || QuadCount >= 1024) Flush();
    const float c[4] = {r, g, b, a};
    quadVertices(&QuadBatch, 4 * QuadCount, X, Y, 0.5f, U, V, c, 0);
    QuadCount++;
    // Cleared here as well as in Flush, because Flush returns before its own reset when no quad is
    // queued.
    DepthQuads = 0;
}

// Takes four free corners, which must follow the order of the texture corners: (u0, v0), (u1, v0),
// (u1, v1), (u0, v1). There is no viewport test, so a quad outside the view still takes a place in
// the batch.
void C3DAPIBASE::QuadDef(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, float u0,
                         float v0, float u1, float v1, float r, float g, float b, float a) {
    if (!DrawingEnabled) return;
    float U[4], V[4];
    corners(u0, v0, u1, v1, U, V);
    if (StageTextures[0] < 0 && FlipSuppression == 0)
        for (float& v : V) v = 1.0f - v;
    float X[4], Y[4];
    const float px[4] = {x0, x1, x2, x3}, py[4] = {y0, y1, y2, y3};
    for (int k = 0; k < 4; k++) screenPoint(px[k], py[k], true, true, &X[k], &Y[k]);
    if (SecondQuadCount > 0) Flush();
    UpdateLines();
    if (DepthQuads || QuadCount >= 1024) Flush();
    const float c[4] = {r, g, b, a};
    quadVertices(&QuadBatch, 4 * QuadCount, X, Y, 0.5f, U, V, c, 0);
    QuadCount++;
    DepthQuads = 0;
}

// Like Quad, but each corner has its own texture coordinate, so the image can be turned or skewed
// inside an upright rectangle. Coordinate 0 belongs to the top left corner and the rest follow
// clockwise.
void C3DAPIBASE::QuadFour(float x, float y, float w, float h, float u0, float v0, float u1, float v1, float u2,
                          float v2, float u3, float v3, float r, float g, float b, float a) {
    if (!DrawingEnabled) return;
    if (x + w < (float)ViewportLeft || y + h < (float)ViewportTop || (float)ViewportRight < x ||
        (float)ViewportBottom < y)
        return;
    float U[4] = {u0, u1, u2, u3}, V[4] = {v0, v1, v2, v3};
    if (StageTextures[0] < 0 && FlipSuppression == 0)
        for (float& v : V) v = 1.0f - v;
    float X[4], Y[4];
    const float px[4] = {x, x + w, x + w, x}, py[4] = {y, y, y + h, y + h};
    for (int k = 0; k < 4; k++) screenPoint(px[k], py[k], true, true, &X[k], &Y[k]);
    if (SecondQuadCount > 0) Flush();
    UpdateLines();
    if (DepthQuads || QuadCount >= 1024) Flush();
    const float c[4] = {r, g, b, a};
    quadVertices(&QuadBatch, 4 * QuadCount, X, Y, 0.5f, U, V, c, 0);
    QuadCount++;
    DepthQuads = 0;
}

void C3DAPIBASE::QuadGradient(float x, float y, float w, float h, float u0, float v0, float u1, float v1, float r1,
                              float g1, float b1, float a1, float r2, float g2, float b2, float a2, int direction) {
    if (!DrawingEnabled) return;
    if (x + w < (float)ViewportLeft || y + h < (float)ViewportTop || (float)ViewportRight < x ||
        (float)ViewportBottom < y)
        return;
    float U[4], V[4];
    corners(u0, v0, u1, v1, U, V);
    // FlipSuppression is not consulted here, nor in QuadTaper and QuadRot: a surface is flipped
    // whatever its value.
    if (StageTextures[0] < 0)
        for (float& v : V) v = 1.0f - v;
    float X[4], Y[4];
    const float px[4] = {x, x + w, x + w, x}, py[4] = {y, y, y + h, y + h};
    for (int k = 0; k < 4; k++) screenPoint(px[k], py[k], true, true, &X[k], &Y[k]);
    if (SecondQuadCount > 0) Flush();
    UpdateLines();
    if (DepthQuads || QuadCount >= 1024) Flush();
    const float c1[4] = {r1, g1, b1, a1}, c2[4] = {r2, g2, b2, a2};
    // Direction 0 runs from top to bottom: corners 0 and 1 get the first colour, 2 and 3 the
    // second. Any other value runs from left to right: corners 0 and 3 get the first colour, 1 and
    // 2 the second.
    const float* cs[4] = {c1, direction == 0 ? c1 : c2, c2, direction == 0 ? c2 : c1};
    float colours[16];
    for (int k = 0; k < 4; k++)
        for (int i = 0; i < 4; i++) colours[4 * k + i] = cs[k][i];
    quadVertices(&QuadBatch, 4 * QuadCount, X, Y, 0.5f, U, V, colours, 4);
    QuadCount++;
    DepthQuads = 0;
}

// Reads three x, three y and twelve colour floats, RGBA per corner. Flush still binds the stage-0
// texture for the batch, so all corners use texture coordinate (0, 0) and the colours alone vary
// across the triangle.
void C3DAPIBASE::Tri_Gouraud2D(const float* x, const float* y, const float* rgba) {
    if (!DrawingEnabled) return;
    // A quad whose last corner repeats the third: the batch holds quads only.
    float X[4], Y[4], colours[16];
    for (int k = 0; k < 4; k++) {
        const int c = k < 3 ? k : 2;
        screenPoint(x[c], y[c], true, true, &X[k], &Y[k]);
        for (int i = 0; i < 4; i++) colours[4 * k + i] = rgba[4 * c + i];
    }
    const float U[4] = {0, 0, 0, 0}, V[4] = {0, 0, 0, 0};
    if (SecondQuadCount > 0) Flush();
    UpdateLines();
    if (DepthQuads || QuadCount >= 1024) Flush();
    quadVertices(&QuadBatch, 4 * QuadCount, X, Y, 0.5f, U, V, colours, 4);
    QuadCount++;
    DepthQuads = 0;
}

void C3DAPIBASE::QuadTaper(float x, float y, float t, float w, float h, float u0, float v0, float u1, float v1,
                           float r, float g, float b, float a) {
    if (!DrawingEnabled) return;
    // Skipped only when wholly outside: the shifted top edge may still reach into the viewport.
    float left = x < x + t ? x : x + t;
    if (left + w < (float)ViewportLeft || y + h < (float)ViewportTop || (float)ViewportRight < left ||
        (float)ViewportBottom < y)
        return;
    float U[4], V[4];
    corners(u0, v0, u1, v1, U, V);
    if (StageTextures[0] < 0)
        for (float& v : V) v = 1.0f - v;
    float X[4], Y[4];
    // Only the top edge is shifted by t, which gives a parallelogram. With x = 100, t = 20 and w =
    // 50 the top runs from 120 to 170 and the bottom from 100 to 150.
    const float px[4] = {x + t, x + t + w, x + w, x}, py[4] = {y, y, y + h, y + h};
    for (int k = 0; k < 4; k++) screenPoint(px[k], py[k], true, true, &X[k], &Y[k]);
    if (SecondQuadCount > 0) Flush();
    if (DepthQuads || QuadCount >= 1024) Flush();
    const float c[4] = {r, g, b, a};
    quadVertices(&QuadBatch, 4 * QuadCount, X, Y, 0.5f, U, V, c, 0);
    QuadCount++;
    DepthQuads = 0;
}

// Turns a quad about its centre (xc, yc); rx and ry are half its width and height, and the angle
// is in degrees. There is no viewport test.
void C3DAPIBASE::QuadRot(float xc, float yc, float rx, float ry, float angle, float u0, float v0, float u1, float v1,
                         float r, float g, float b, float a) {
    if (!DrawingEnabled) return;
    float s = std::sin(angle * 0.0174532924f), c = std::cos(angle * 0.0174532924f);
    const float dx[4] = {-rx, rx, rx, -rx}, dy[4] = {-ry, -ry, ry, ry};
    float U[4], V[4];
    corners(u0, v0, u1, v1, U, V);
    if (StageTextures[0] < 0)
        for (float& v : V) v = 1.0f - v;
    float X[4], Y[4];
    // As y grows downwards, a positive angle turns the quad counter-clockwise on screen. At 90
    // degrees corner 0, at (-rx, -ry) from the centre, moves to (-ry, +rx): from the top left to
    // the bottom left.
    for (int k = 0; k < 4; k++)
        screenPoint(xc + c * dx[k] + s * dy[k], yc - s * dx[k] + c * dy[k], true, true, &X[k], &Y[k]);
    if (SecondQuadCount > 0) Flush();
    if (DepthQuads || QuadCount >= 1024) Flush();
    const float col[4] = {r, g, b, a};
    quadVertices(&QuadBatch, 4 * QuadCount, X, Y, 0.5f, U, V, col, 0);
    QuadCount++;
    DepthQuads = 0;
}

// Queues the same rectangle four times, each with a texture window cut short by du and dv at a
// different pair of sides. With du = 0.01 the windows span 0.01 to 1 or 0 to 0.99. The copies are
// separate quads, so how they combine depends on the blending in force when the batch is drawn;
// Blur sends the same four windows in one pass.
void C3DAPIBASE::BlurTmp(float x, float y, float w, float h, float du, float dv, float r, float g, float b, float a) {
    Quad(x, y, w, h, du, dv, 1.0f, 1.0f, r, g, b, a);
    Quad(x, y, w, h, 0.0f, dv, 1.0f - du, 1.0f, r, g, b, a);
    Quad(x, y, w, h, du, 0.0f, 1.0f, 1.0f - dv, r, g, b, a);
    Quad(x, y, w, h, 0.0f, 0.0f, 1.0f - du, 1.0f - dv, r, g, b, a);
}

// ---------------------------------------------------------------------------------------------
// Drawing the batches.

// Draws a batch (or its low-detail buffer) with the effect, keeping the caller's buffer and effect.
void C3DAPIBASE::drawBatch(CVertexBuffer* batch, CVertexBuffer* effect) {
    // CurrentEffect and CurrentVB are left changed on return; Flush and onePass save them before
    // the call and put them back after it.
    CurrentEffect = effect;
    pushLines();
    CurrentVB = LOD && batch->LowDetail ? batch->LowDetail : batch;
    DrawVertexBuffer();
}

void C3DAPIBASE::SetOverClassQuadEffect(CVertexBuffer* effect) {
    // Quads already queued must be drawn with the effect that was in force when they were queued,
    // since Flush reads OverrideQuadEffect only at draw time. A null effect returns to the
    // built-in choice.
    Flush();
    OverrideQuadEffect = effect;
}

// The stage-0 texture as the quad effects would bind it (no lightmap) is plain white.
bool C3DAPIBASE::plainStageTexture() {
    const int n = StageTextures[0];
    // Negative indices are surfaces and are ruled out before the texture list is asked.
    if (Stage0Lightmap >= 0 || n < 0 || !IsActiveTexture(n)) return false;
    CTextureAPI* t = Textures->get(n);
    return t && t->plainWhite();
}

void C3DAPIBASE::Flush() {
    // A draw already in progress has not reset its count yet, so a nested Flush would send the
    // same quads twice.
    if (BatchDrawing) return;
    auto stageTexture = [this](CVertexBuffer* e) {
        if (Stage0Lightmap >= 0) e->setLightmap("Tex", Stage0Lightmap);
        else e->setTexture("Tex", StageTextures[0]);
    };
    if (SecondQuadCount > 0 && QuadCount <= 0) {
        int n = SecondQuadCount;
        // Each quad uses four vertices and six indices, two triangles: three queued quads activate
        // 12 vertices and 18 indices.
        SecondQuadBatch.nVerticesActif = 4 * n;
        SecondQuadBatch.nIndicesActif = 6 * n;
        SecondQuadBatch.UnlockVertices();
        BatchDrawing = 1;
        CVertexBuffer* savedVB = CurrentVB;
        CVertexBuffer* savedEffect = CurrentEffect;
        if (OverrideQuadEffect) {  // without one the queued quads are dropped
            stageTexture(OverrideQuadEffect);
            OverrideQuadEffect->setFloat("ALPHA", AlphaRef);
            OverrideQuadEffect->setMatrix("PROJ", Screen2D);
            drawBatch(&SecondQuadBatch, OverrideQuadEffect);
        }
        CurrentVB = savedVB;
        CurrentEffect = savedEffect;
        SecondQuadBatch.LockVertices();
        SecondQuadCount = 0;
        BatchDrawing = 0;
    }
    // Waiting lines are drawn before the waiting quads, even lines that were queued after some of
    // those quads.
    if (!LinesDrawing) UpdateLines();
    if (QuadCount <= 0) return;
    int n = QuadCount;
    QuadBatch.nVerticesActif = 4 * n;
    QuadBatch.nIndicesActif = 6 * n;
    QuadBatch.UnlockVertices();
    BatchDrawing = 1;
    CVertexBuffer* savedVB = CurrentVB;
    CVertexBuffer* savedEffect = CurrentEffect;
    CVertexBuffer* effect;
    // The order of the tests is the priority: an override wins over the alpha test, which wins
    // over the surface case, and the plain-white shortcut is reached only when none of them
    // applies. The uniforms are set on the chosen effect for each flush, because these effects are
    // shared between batches and passes.
    if (OverrideQuadEffect) {
        effect = OverrideQuadEffect;
        stageTexture(effect);
        effect->setFloat("ALPHA", AlphaRef);
        effect->setMatrix("PROJ", Screen2D);
    } else if (AlphaTest) {
        effect = &effect_hll_quads_alphatest;
        stageTexture(effect);
        effect->setFloat("ALPHA", AlphaRef);
        effect->setMatrix("PROJ", Screen2D);
    } else if (StageTextures[0] < 0) {
        effect = &effect_hll_quads_snd;
        effect->setTexture("Tex", StageTextures[0]);
        effect->setMatrix("PROJ", Screen2D);
    } else if (States.getState(105) == 0 && plainStageTexture()) {
        // Its samples are exactly 1: the same pixels without the texture read, which is most of
        // a screen quad's cost under a software renderer.
        effect = &PlainQuadEffect;
        effect->setMatrix("PROJ", Screen2D);
    } else {
        effect = States.getState(105) == 0 ? &effect_hll_quads : &effect_hll_quads_blend;
        stageTexture(effect);
        effect->setMatrix("PROJ", Screen2D);
    }
    // One decision for the whole batch, which is why the queuing methods flush before mixing the
    // two kinds. An override effect draws with the parameters as they stand. Otherwise parameter 1
    // is 0 during the draw and is then set to 1, not to a remembered value.
    bool depthOff = !OverrideQuadEffect && !DepthQuads;
    CurrentEffect = effect;
    if (depthOff) SetParams(1, 0);
    drawBatch(&QuadBatch, effect);
    if (depthOff) SetParams(1, 1);
    CurrentVB = savedVB;
    CurrentEffect = savedEffect;
    QuadBatch.LockVertices();
    // The count is cleared after the draw and before BatchDrawing is released, so the next Flush
    // cannot find these quads again.
    QuadCount = 0;
    DepthQuads = 0;
    BatchDrawing = 0;
}

// ---------------------------------------------------------------------------------------------
// One-quad passes.

void C3DAPIBASE::onePass(CVertexBuffer* buffer, CVertexBuffer* effect) {
    // Draws a prepared buffer immediately instead of queuing it. Flush does nothing while
    // BatchDrawing is 1, so quads still queued are not flushed by this draw; a caller that needs
    // them underneath has to flush first.
    BatchDrawing = 1;
    CVertexBuffer* savedVB = CurrentVB;
    CVertexBuffer* savedEffect = CurrentEffect;
    effect->setMatrix("PROJ", Screen2D);
    drawBatch(buffer, effect);
    CurrentVB = savedVB;
    CurrentEffect = savedEffect;
    BatchDrawing = 0;
}

void C3DAPIBASE::Glow(float x, float y, float w, float h, float p0, int n, float p2, float p3) {
    CVertexBuffer* savedOverride = OverrideQuadEffect;
    int savedFlip = FlipSuppression;
    // Surface textures are flipped during this pass whatever the caller had set; the caller's
    // value returns at the end.
    FlipSuppression = 0;
    // Empties the queue under the old effect before the override changes. The second Flush then
    // draws just the glow quad, and it must run before the override is restored, or the quad would
    // be drawn with the wrong effect.
    Flush();
    // The second component is the reciprocal of n: 4 gives 0.25, and 0 gives 0 instead of a
    // division by zero.
    effect_hll_quadglow.setVector4("PARAM", CVector4{p0, n != 0 ? 1.0f / (float)n : 0.0f, p2, p3});
    OverrideQuadEffect = &effect_hll_quadglow;
    Quad(x, y, w, h, 0, 0, 1, 1, 1, 1, 1, 1);
    Flush();
    OverrideQuadEffect = savedOverride;
    FlipSuppression = savedFlip;
}

// Same sequence as Glow with another effect, but FlipSuppression keeps the caller's value, so a
// surface is flipped only when that is 0.
void C3DAPIBASE::GlowPow2(float x, float y, float w, float h, float p0, int n, float p2, float p3) {
    CVertexBuffer* savedOverride = OverrideQuadEffect;
    Flush();
    effect_hll_quadglow2.setVector4("PARAM", CVector4{p0, n != 0 ? 1.0f / (float)n : 0.0f, p2, p3});
    OverrideQuadEffect = &effect_hll_quadglow2;
    Quad(x, y, w, h, 0, 0, 1, 1, 1, 1, 1, 1);
    Flush();
    OverrideQuadEffect = savedOverride;
}

void C3DAPIBASE::Quad2(float x, float y, float w, float h, float u0, float v0, float u1, float v1, float s0,
                       float t0, float s1, float t1, float r, float g, float b, float a) {
    if (!DrawingEnabled) return;
    // The single-quad buffers are rewritten on each call and locked just for that time, unlike the
    // batches, which stay locked between draws.
    CVertexBuffer* q = &SingleQuadB;
    const float px[4] = {x, x + w, x + w, x}, py[4] = {y, y, y + h, y + h};
    float U[4], V[4], S[4], T[4];
    corners(u0, v0, u1, v1, U, V);
    corners(s0, t0, s1, t1, S, T);
    q->LockVertices();
    for (int k = 0; k < 4; k++) {
        float X, Y;
        // The quad offset applies but the mirroring for a secondary surface does not, and neither
        // texture window is flipped for a surface.
        screenPoint(px[k], py[k], true, false, &X, &Y);
        q->SetColor(k, r, g, b, a);
        q->SetVertex(k, X, Y, 0.5f);
        q->SetTexCoo(k, U[k], V[k]);
        q->SetTexCoo2(k, S[k], T[k]);
    }
    q->UnlockVertices();
    effect_hll_quad2.setTexture("Tex", StageTextures[0]);
    effect_hll_quad2.setTexture("Tex2", StageTextures[1]);
    onePass(q, &effect_hll_quad2);
}

void C3DAPIBASE::Blur(float x, float y, float w, float h, float du, float dv, float r, float g, float b, float a) {
    if (!DrawingEnabled) return;
    CVertexBuffer* q = &SingleQuadA;
    const float E = 1.0f - du, F = 1.0f - dv;
    // Indexed by window, then corner, then u or v. Each window leaves out a strip of du and dv on
    // two sides, E and F being the far ends; du = 0.25 gives 0.25 to 1 or 0 to 0.75.
    const float sets[4][4][2] = {{{du, dv}, {1, dv}, {1, 1}, {du, 1}},
                                 {{0, dv}, {E, dv}, {E, 1}, {0, 1}},
                                 {{du, 0}, {1, 0}, {1, F}, {du, F}},
                                 {{0, 0}, {E, 0}, {E, F}, {0, F}}};
    bool flip = StageTextures[0] < 0;
    const float px[4] = {x, x + w, x + w, x}, py[4] = {y, y, y + h, y + h};
    q->LockVertices();
    for (int k = 0; k < 4; k++) {
        float X, Y;
        // Mirrored on a secondary surface like a queued quad, but without the quad offset.
        screenPoint(px[k], py[k], false, true, &X, &Y);
        q->SetColor(k, r, g, b, a);
        q->SetVertex(k, X, Y, 0.5f);
        for (int s = 0; s < 4; s++) {
            // The four windows go into the four texture coordinate sets of one vertex, so the
            // effect can take all its samples from the single texture bound below.
            float u = sets[s][k][0], v = flip ? 1.0f - sets[s][k][1] : sets[s][k][1];
            if (s == 0) q->SetTexCoo(k, u, v);
            else if (s == 1) q->SetTexCoo2(k, u, v);
            else if (s == 2) q->SetTexCoo3(k, u, v);
            else q->SetTexCoo4(k, u, v);
        }
    }
    q->UnlockVertices();
    effect_hll_quadblur.setTexture("Tex", StageTextures[0]);
    onePass(q, &effect_hll_quadblur);
}

namespace {

// Texture window of a bump or specular pass's texture: whole for a texture; for a surface, the
// part the window covers (or all of it, flipped, while render state 73 is 0).
void window(C3DAPIBASE* api, int t, float* U, float* V) {
    if (t >= 0) {
        corners(0, 0, 1, 1, U, V);
        return;
    }
    if (api->States.getState(73) == 0) {
        corners(0, 1, 1, 0, U, V);
        return;
    }
    // Surfaces are numbered downwards from -1: t = -1 is surface 0 and t = -2 is surface 1.
    int k = -1 - t;
    float u = 1.0f, v = 1.0f;
    // A window of 800 by 600 on a surface of 1024 by 1024 gives u = 0.78 and v = 0.59, so corner 0
    // reads (0, 0.59) and corner 2 reads (0.78, 0). With an index past the table or a size of
    // zero, u and v stay 1 and the whole surface is used.
    if (k < SECONDARY_SURFACES && api->SecondaryWidth[k] > 0 && api->SecondaryHeight[k] > 0) {
        u = (float)api->WindowWidth / (float)api->SecondaryWidth[k];
        v = (float)api->WindowHeight / (float)api->SecondaryHeight[k];
    }
    corners(0, v, u, 0, U, V);
}

}  // namespace

void C3DAPIBASE::DoBump(float x, float y, float w, float h, int tex, int colors, int bump, int vectors, float r,
                        float g, float b, float a) {
    if (!DrawingEnabled) return;
    CVertexBuffer* q = &SingleQuadA;
    // This order fixes which coordinate set belongs to which texture: colors first, then bump,
    // vectors and tex. It differs from the parameter order. Each texture needs its own window
    // because textures and surfaces of different sizes can be mixed in one call.
    const int textures[4] = {colors, bump, vectors, tex};
    float U[4][4], V[4][4];
    for (int s = 0; s < 4; s++) window(this, textures[s], U[s], V[s]);
    const float px[4] = {x, x + w, x + w, x}, py[4] = {y, y, y + h, y + h};
    q->LockVertices();
    for (int k = 0; k < 4; k++) {
        float X, Y;
        // Neither offset nor mirrored: the rectangle is taken as plain window coordinates, here
        // and in DoSpecular.
        screenPoint(px[k], py[k], false, false, &X, &Y);
        q->SetColor(k, r, g, b, a);
        q->SetVertex(k, X, Y, 0.5f);
        q->SetTexCoo(k, U[0][k], V[0][k]);
        q->SetTexCoo2(k, U[1][k], V[1][k]);
        q->SetTexCoo3(k, U[2][k], V[2][k]);
        q->SetTexCoo4(k, U[3][k], V[3][k]);
    }
    q->UnlockVertices();
    CVertexBuffer* e = &effect_hll_quadbump;
    e->setTexture("Colors", colors);
    e->setTexture("Bump", bump);
    e->setTexture("Vectors", vectors);
    e->setTexture("Tex", tex);
    onePass(q, e);
}

void C3DAPIBASE::DoSpecular(float x, float y, float w, float h, int bump, int vectors, float r, float g, float b,
                            float a) {
    if (!DrawingEnabled) return;
    CVertexBuffer* q = &SingleQuadB;
    float U[2][4], V[2][4];
    // Set 0 belongs to the bump texture and set 1 to the vectors, matching the SetTexCoo and
    // SetTexCoo2 calls below; the two must be changed together.
    window(this, bump, U[0], V[0]);
    window(this, vectors, U[1], V[1]);
    const float px[4] = {x, x + w, x + w, x}, py[4] = {y, y, y + h, y + h};
    q->LockVertices();
    for (int k = 0; k < 4; k++) {
        float X, Y;
        screenPoint(px[k], py[k], false, false, &X, &Y);
        q->SetColor(k, r, g, b, a);
        q->SetVertex(k, X, Y, 0.5f);
        q->SetTexCoo(k, U[0][k], V[0][k]);
        q->SetTexCoo2(k, U[1][k], V[1][k]);
    }
    q->UnlockVertices();
    CVertexBuffer* e = &effect_hll_quadspec;
    e->setTexture("Bump", bump);
    e->setTexture("Vectors", vectors);
    onePass(q, e);
}
