// Stroke and circle drawing.
#include "ai/strokes.h"

#include "ai/recognition.h"
#include "render/3d_api_base.h"
#include "render/builtin.h"
#include "render/vertexbuffer.h"

#include <algorithm>
#include <cmath>

// Draws strokes and circles as triangles or lines. Solid strokes, solid circles and the textured
// strokes that are not lengthened go through begin, TriMC and end: begin sets the render states
// and readies the shared buffer, TriMC appends triangles, and end has DoTriMC draw and empty it.
// Lengthened strokes, circle outlines and drawcarAN go straight to Render. The buffer stays locked
// for writing between draws, so triangles left in it come out at the next DoTriMC, with the states
// and texture in force then.
CVertexBuffer vbtemptrimc;

namespace {

// Stays true once set, so the buffer is built a single time.
bool created = false;

// Without a render device (a command-line run) nothing is drawn.
bool drawable() { return Render.DeviceObjectsCreated && Render.DrawingEnabled; }
constexpr int WHITE = 1023;  // the plain texture of untextured strokes
constexpr float STEP = 0.09817477f;  // pi / 32

struct Quad {
    float ux, uy;                  // unit direction
    float ax, ay, bx, by, cx, cy, dx, dy;
};

// A, B at P1 and C, D at P2, each a half-width either side of the stroke; a stroke of no
// length is taken along x.
Quad quadOf(float x1, float y1, float x2, float y2, float R1, float R2)
{
    // For a stroke from (0, 0) to (10, 0) with R1 = 1 and R2 = 2 the direction is (1, 0), and the
    // corners are A (0, 1), B (0, -1), C (10, 2) and D (10, -2).
    Quad q;
    const float lx = x2 - x1, ly = y2 - y1, l = std::sqrt(lx * lx + ly * ly);
    q.ux = l > 0.0f ? lx / l : 1.0f;
    q.uy = l > 0.0f ? ly / l : 0.0f;
    q.ax = x1 - q.uy * R1, q.ay = y1 + q.ux * R1;
    q.bx = x1 + q.uy * R1, q.by = y1 - q.ux * R1;
    q.cx = x2 - q.uy * R2, q.cy = y2 + q.ux * R2;
    q.dx = x2 + q.uy * R2, q.dy = y2 - q.ux * R2;
    return q;
}

// Must be paired with end. With white false the texture already bound stays in use, which is how
// the textured strokes get theirs.
void begin(bool white)
{
    Render.SetParams(1, 0);
    Render.SetParams(6, 1);
    if (white) Render.SetTexture(WHITE);
    InitTriMC();
}

void end()
{
    // Has to come before the states are put back, since the gathered triangles are drawn here and
    // not when they were added.
    DoTriMC();
    Render.SetParams(6, 0);
    Render.SetParams(1, 0);
}

// The two quad triangles (A, D, C), (A, B, D) with the corners' texture coordinates.
using Corner = float[2];
// With batched true the triangles wait in the shared buffer until DoTriMC; otherwise they go to
// Render.TriMC and need the render states set beforehand.
void quadTriangles(const Quad& q, const Corner& ta, const Corner& tb, const Corner& tc, const Corner& td, float r,
                   float g, float b, float a, bool batched)
{
    if (batched) {
        TriMC(q.ax, q.ay, q.dx, q.dy, q.cx, q.cy, ta[0], ta[1], td[0], td[1], tc[0], tc[1], r, g, b, a);
        TriMC(q.ax, q.ay, q.bx, q.by, q.dx, q.dy, ta[0], ta[1], tb[0], tb[1], td[0], td[1], r, g, b, a);
    } else {
        Render.TriMC(q.ax, q.ay, q.dx, q.dy, q.cx, q.cy, ta[0], ta[1], td[0], td[1], tc[0], tc[1], r, g, b, a);
        Render.TriMC(q.ax, q.ay, q.bx, q.by, q.dx, q.dy, ta[0], ta[1], tb[0], tb[1], td[0], td[1], r, g, b, a);
    }
}

// The digits are u, then v.
const Corner T00 = {0, 0}, T01 = {0, 1}, T10 = {1, 0}, T11 = {1, 1};

void textured(float x1, float y1, float x2, float y2, float R1, float R2, float r, float g, float b, float a,
              bool across, bool lengthened)
{
    if (!drawable()) return;
    Quad q = quadOf(x1, y1, x2, y2, R1, R2);
    if (lengthened) {
        // Both ends move out by R1 along the stroke: with R1 = 5, one from x = 0 to 20 covers -5
        // to 25.
        const float ex = R1 * q.ux, ey = R1 * q.uy;
        q.ax -= ex, q.ay -= ey, q.bx -= ex, q.by -= ey;
        q.cx += ex, q.cy += ey, q.dx += ex, q.dy += ey;
        Render.SetParams(6, 1);
        Render.SetParams(1, 0);
    } else {
        begin(false);
    }
    // With across set, u runs over the width and v along the stroke; without it u runs along the
    // stroke and v over the width.
    if (across) quadTriangles(q, T00, T10, T01, T11, r, g, b, a, !lengthened);
    else quadTriangles(q, T00, T01, T10, T11, r, g, b, a, !lengthened);
    if (lengthened) {
        Render.SetParams(6, 0);
        Render.SetParams(1, 0);
    } else {
        end();
    }
}

// A secondary surface's rows run the other way up: strokes given from the top are flipped.
int flippedStroke(float x1, float y1, float x2, float y2, float R1, float R2, float r, float g, float b, float a)
{
    if (!drawable()) return 0;
    if (Render.SecondaryActive >= 0) {
        // On a surface 600 high, y = 100 becomes 500. Mirroring y also reverses the triangles'
        // winding. The first SetParams(4, ...) holds until Drawlinestuff has drawn its batch, and
        // the second follows it.
        const float h = (float)Render.GetHeight();
        Render.SetParams(4, 4);
        Drawlinestuff(x1, h - y1, x2, h - y2, R1, R2, r, g, b, a);
        Render.SetParams(4, 5);
    } else {
        Drawlinestuff(x1, y1, x2, y2, R1, R2, r, g, b, a);
    }
    return 0;
}

}  // namespace

// Triangle t always uses vertices 3t to 3t + 2, so the indices are written once here and later
// only vertices change.
void InitTriMC()
{
    if (created) return;
    vbtemptrimc.SetAPI(&Render);
    vbtemptrimc.Grouped = 0;
    vbtemptrimc.Type = 0x4000087;
    vbtemptrimc.Init(3 * nbtrimcmax, 3 * nbtrimcmax);
    vbtemptrimc.LockIndices();
    for (int t = 0; t < nbtrimcmax; t++) vbtemptrimc.SetIndices(t, 3 * t, 3 * t + 1, 3 * t + 2);
    vbtemptrimc.UnlockIndices();
    // Left locked on purpose of the calling order: TriMC writes vertices directly, and DoTriMC
    // begins by unlocking them.
    vbtemptrimc.LockVertices();
    vbtemptrimc.nVerticesActif = 0;
    vbtemptrimc.nIndicesActif = 0;
    created = true;
}

void TriMC(float x1, float y1, float x2, float y2, float x3, float y3, float u1, float v1, float u2, float v2,
           float u3, float v3, float r, float g, float b, float a)
{
    InitTriMC();
    // A full buffer is drawn at once, with the states of that moment, to make room for three more
    // vertices.
    if (vbtemptrimc.nIndicesActif >= 3 * nbtrimcmax) DoTriMC();
    // Positions are stored relative to the viewport's translation at the time of the call, not at
    // the time of drawing.
    const float cx = Render.Viewport.m[3][0], cy = Render.Viewport.m[3][1];
    // The index count doubles as the next free vertex, because both counts grow by 3 together and
    // are reset together.
    const int v = vbtemptrimc.nIndicesActif;
    const float x[3] = {x1, x2, x3}, y[3] = {y1, y2, y3}, u[3] = {u1, u2, u3}, w[3] = {v1, v2, v3};
    for (int k = 0; k < 3; k++) {
        vbtemptrimc.SetVertex(v + k, x[k] - cx, y[k] - cy, 0.5f);
        vbtemptrimc.SetColor(v + k, r, g, b, a);
        vbtemptrimc.SetTexCoo(v + k, u[k], w[k]);
    }
    vbtemptrimc.nIndicesActif += 3;
    vbtemptrimc.nVerticesActif += 3;
}

// Empties the buffer even when nothing can be drawn, so triangles gathered without a device are
// dropped and not kept for later. It ends with the vertices locked again, as TriMC expects.
void DoTriMC()
{
    InitTriMC();
    vbtemptrimc.UnlockVertices();
    if (vbtemptrimc.nIndicesActif > 0 && drawable()) {
        Render.BatchDrawing = 1;
        // Put back after the draw, because a full buffer can bring a flush in the middle of a
        // caller's run of TriMC calls.
        CVertexBuffer* savedVB = Render.CurrentVB;
        CVertexBuffer* savedEffect = Render.CurrentEffect;
        CVertexBuffer* effect = &effect_hll_quads_alphatest;
        // The texture is read here and not in TriMC, so a whole batch shares the one bound now.
        // Flush before binding another.
        effect->setTexture("Tex", Render.StageTextures[0]);
        effect->setFloat("ALPHA", Render.AlphaRef);
        effect->setMatrix("PROJ", Render.Screen2D);
        Render.SetEffect(effect);
        Render.SetVertexBuffer(&vbtemptrimc);
        Render.DrawVertexBuffer();
        Render.CurrentVB = savedVB;
        Render.CurrentEffect = savedEffect;
        Render.BatchDrawing = 0;
    }
    vbtemptrimc.LockVertices();
    vbtemptrimc.nVerticesActif = 0;
    vbtemptrimc.nIndicesActif = 0;
}

void Drawlinestuff(float x1, float y1, float x2, float y2, float R1, float R2, float r, float g, float b, float a)
{
    if (!drawable()) return;
    begin(true);
    const Quad q = quadOf(x1, y1, x2, y2, R1, R2);
    quadTriangles(q, T00, T00, T00, T00, r, g, b, a, true);
    // Number of slices in each round end, growing with the larger half-width: below 8 it is 4, at
    // 16 it is 6, at 40 it is 9. The whole stroke is then 2 + 2n triangles, 14 for n = 6.
    const int n = (int)(std::max(R1, R2) * 0.125f + 4.0f);
    const float pi = 3.14159265f;
    auto rot = [&](float t, float* rx, float* ry) {
        *rx = q.ux * std::cos(t) - q.uy * std::sin(t);
        *ry = q.uy * std::cos(t) + q.ux * std::sin(t);
    };
    // Each slice covers 180 / n degrees, going from -90 to 90 degrees about the stroke's
    // direction, so the fan starts and stops at the quad's corners.
    for (int i = 0; i < n; i++) {
        float r0x, r0y, r1x, r1y;
        rot(pi * (float)i / (float)n - pi / 2, &r0x, &r0y);
        rot(pi * (float)(i + 1) / (float)n - pi / 2, &r1x, &r1y);
        TriMC(x2, y2, x2 + R2 * r0x, y2 + R2 * r0y, x2 + R2 * r1x, y2 + R2 * r1y, 0, 0, 0, 0, 0, 0, r, g, b, a);
        // The minus signs turn the same half circle round to face away from the other end.
        TriMC(x1, y1, x1 - R1 * r0x, y1 - R1 * r0y, x1 - R1 * r1x, y1 - R1 * r1y, 0, 0, 0, 0, 0, 0, r, g, b, a);
    }
    end();
}

void Drawlinestufftex(float x1, float y1, float x2, float y2, float R1, float R2, float r, float g, float b, float a)
{
    textured(x1, y1, x2, y2, R1, R2, r, g, b, a, false, false);
}

void Drawlinestufftex2(float x1, float y1, float x2, float y2, float R1, float R2, float r, float g, float b, float a)
{
    textured(x1, y1, x2, y2, R1, R2, r, g, b, a, true, false);
}

// Lengthened strokes bypass the shared buffer and are drawn at once, ahead of anything still
// waiting in it.
void DrawlinestufftexR(float x1, float y1, float x2, float y2, float R1, float R2, float r, float g, float b, float a)
{
    textured(x1, y1, x2, y2, R1, R2, r, g, b, a, false, true);
}

void Drawlinestufftex2R(float x1, float y1, float x2, float y2, float R1, float R2, float r, float g, float b, float a)
{
    textured(x1, y1, x2, y2, R1, R2, r, g, b, a, true, true);
}

// Goes through flippedStroke, so y is mirrored while a secondary surface is active.
int drawLineStrength(float x1, float y1, float x2, float y2, float R, float r, float g, float b, float a)
{
    return flippedStroke(x1, y1, x2, y2, R, R, r, g, b, a);
}

int drawLineStrengthTwo(float x1, float y1, float x2, float y2, float R, float R2, float r, float g, float b, float a)
{
    return flippedStroke(x1, y1, x2, y2, R, R2, r, g, b, a);
}

// Passes the coordinates on as they are, without the mirroring of flippedStroke.
int drawLineStrengthTexture(float x1, float y1, float x2, float y2, float R, float r, float g, float b, float a)
{
    Drawlinestufftex(x1, y1, x2, y2, R, R, r, g, b, a);
    return 0;
}

int drawLineStrengthTextureCW(float x1, float y1, float x2, float y2, float R, float r, float g, float b, float a)
{
    Drawlinestufftex2(x1, y1, x2, y2, R, R, r, g, b, a);
    return 0;
}

int drawLineStrengthTextureR(float x1, float y1, float x2, float y2, float R, float r, float g, float b, float a)
{
    DrawlinestufftexR(x1, y1, x2, y2, R, R, r, g, b, a);
    return 0;
}

int drawLineStrengthTextureRCW(float x1, float y1, float x2, float y2, float R, float r, float g, float b, float a)
{
    Drawlinestufftex2R(x1, y1, x2, y2, R, R, r, g, b, a);
    return 0;
}

int drawCircle(float x, float y, float R, float r, float g, float b)
{
    if (!drawable()) return 0;
    Render.SetParams(1, 0);
    Render.SetParams(6, 1);
    Render.SetTexture(WHITE);
    // 64 chords of STEP radians make the full turn, and the last one ends at angle 2 pi, where the
    // first began. With R = 100 a chord is about 9.8 long.
    for (int i = 0; i < 64; i++)
        Render.Line(x + R * std::cos((float)i * STEP), y + R * std::sin((float)i * STEP),
                    x + R * std::cos((float)(i + 1) * STEP), y + R * std::sin((float)(i + 1) * STEP), r, g, b, 1.0f);
    Render.SetParams(6, 0);
    Render.SetParams(1, 0);
    return 0;
}

int drawCircleSolid(float x, float y, float R, float r, float g, float b, float a)
{
    if (!drawable()) return 0;
    begin(true);
    // A fan of 64 triangles with the centre as their shared third corner; the texture coordinates
    // are all 0, as the plain texture is bound.
    for (int i = 0; i < 64; i++)
        TriMC(x + R * std::cos((float)i * STEP), y + R * std::sin((float)i * STEP),
              x + R * std::cos((float)(i + 1) * STEP), y + R * std::sin((float)(i + 1) * STEP), x, y, 0, 0, 0, 0, 0, 0,
              r, g, b, a);
    end();
    return 0;
}

// Shows whatever lines holds now, with NB as the count. RecgCopy changes lines but not NB, so call
// this right after processrecg, before drawcarAN or the shape descriptors reuse the copy.
// Coordinates of 0 to 1 spread over half the window's width and height.
int patternDrawlines()
{
    const float W2 = (float)(Render.WindowWidth / 2), H2 = (float)(Render.WindowHeight / 2);
    for (int i = 0; i < NB && i < RECG_SEGMENTS; i++)
        Drawlinestuff(lines[i].start.x * W2, lines[i].start.y * H2, lines[i].end.x * W2, lines[i].end.y * H2, 5, 5, 0,
                      0, 0, 1);
    return 0;
}

void drawcarAN(const CVector* starts, const CVector* ends, int n, float x, float y, float w, float h)
{
    // The count is checked here because RecgCopy writes n entries into lines without a check of
    // its own.
    if (!drawable() || n < 0 || n > RECG_SEGMENTS || (n > 0 && (!starts || !ends))) return;
    float minx, miny, maxx, maxy;
    RecgCopy(starts, ends, n, &minx, &miny, &maxx, &maxy);
    const float dw = maxx - minx, dh = maxy - miny;
    // Stretches each axis by itself to fill the rectangle: with x = 100 and w = 50, a point
    // halfway across the drawing lands at 125. A drawing with no width is put at that same middle.
    auto X = [&](float v) { return x + (dw > 0.0f ? (v - minx) / dw : 0.5f) * w; };
    auto Y = [&](float v) { return y + (dh > 0.0f ? (v - miny) / dh : 0.5f) * h; };
    for (int i = 0; i < n; i++)
        Render.Line(X(lines[i].start.x), Y(lines[i].start.y), X(lines[i].end.x), Y(lines[i].end.y), 1, 0, 0);
}
