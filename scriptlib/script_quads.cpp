/*
 * Reads a script call's argument array and passes one rectangle to the render device. Many
 * built-ins only pick a recipe and hand their arguments to plainQuad, turnedQuad or depthQuad,
 * which set the states, select the texture, queue the quad and put the states back, in that order.
 * Colours come from the arguments or from the shared QUADS registers, so a script sets those
 * registers before the quad that uses them. A full-screen quad may be taken over by the sharpening
 * pass, and the depth forms go to Render instead of the current script device.
 */
#include "scriptlib/script_quads.h"

#include "core/framestate.h"
#include "fx/ribbon.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "script/variable.h"
#include "scriptlib/script_fsr.h"
#include "scriptlib/script_services.h"
#include "scriptlib/scriptargs.h"
#include "softrender/raytrace.h"

#include <cstdio>
#include <cstdlib>

float QUADS_R2 = 1.0f, QUADS_G2 = 1.0f, QUADS_B2 = 1.0f, QUADS_A2 = 1.0f;
unsigned char FSRActivated = 0;

namespace {

C3DAPIBASE& device() { return ScriptRenderDevice(); }
// The depth quads are the full device's.
C3DAPI& depthDevice() { return Render; }

// The render-state recipes of the quads: the states set before and after the quad while
// MACHINE_STATE is set (the after list ends with the batch drawn). Alpha-tested quads compare
// against 16/255.
struct Recipe {
    // Each row is a state number and its value. The loops trust the counts, so a count must match
    // the rows filled in: one too many would send SetParams(0, 0).
    int before[4][2];
    int nBefore;
    int after[3][2];
    int nAfter;
};
// The after lists write fixed values, not the ones found before the quad. A script that had set
// state 6 to 1 itself finds it 0 after a blended quad.
const Recipe ALPHA_TESTED = {{{21, 264}, {21, 16}, {1, 0}}, 3, {{1, 1}, {21, 265}}, 2};
const Recipe OPAQUE = {{{21, 265}, {1, 0}}, 2, {{1, 1}, {21, 265}}, 2};
const Recipe BLENDED = {{{21, 264}, {21, 16}, {1, 0}, {6, 1}}, 4, {{6, 0}, {1, 1}, {21, 265}}, 3};
// The depth recipes set state 1 to 1 where the flat ones set it to 0, so their after lists need
// not touch it.
const Recipe ALPHA_TESTED_DEPTH = {{{21, 264}, {21, 16}, {1, 1}}, 3, {{21, 265}}, 1};
const Recipe BLENDED_DEPTH = {{{1, 1}, {6, 1}, {21, 264}, {21, 16}}, 4, {{6, 0}, {21, 265}}, 2};

void before(const Recipe& r) {
    if (!MACHINE_STATE) return;
    for (int k = 0; k < r.nBefore; k++) device().SetParams(r.before[k][0], r.before[k][1]);
}

void after(const Recipe& r) {
    // With MACHINE_STATE clear the flush is skipped along with the states, so the quad stays in
    // the batch until something else draws it.
    if (!MACHINE_STATE) return;
    for (int k = 0; k < r.nAfter; k++) device().SetParams(r.after[k][0], r.after[k][1]);
    device().Flush();
}

float f(const Variable& v) { return ScriptNumber(v); }
int i(const Variable& v) { return ScriptWhole(v); }

void texture(int nt) { device().SetTexture(ScriptQuadTexture(nt)); }

// Arguments of a quad with texture coordinates: nt, x, y, w, h, ax, ay, bx, by from `at`.
void plainQuad(Variable* a, const Recipe& r, bool fsr) {
    before(r);
    const int nt = i(a[0]), x = i(a[1]), y = i(a[2]), w = i(a[3]), h = i(a[4]);
    // When the sharpening pass has drawn the quad, the texture and the queueing are skipped, but
    // the after list still runs so that the states do not stay changed.
    if (!fsr || !AutomaticQuadFSR(nt, x, y, w, h)) {
        texture(nt);
        device().Quad((float)x, (float)y, (float)w, (float)h, f(a[5]), f(a[6]), f(a[7]), f(a[8]), QUADS_R, QUADS_G, QUADS_B,
                      QUADS_A);
    }
    after(r);
}

// A quad turned by ang degrees about its centre: the device takes the centre and half sizes.
void turnedQuad(Variable* a, float z, bool depth, int at, bool coordinates) {
    // Argument `at` holds the width, followed by the height and the angle. With at = 3 the
    // coordinates start at 6 and the colour at 10, or at 6 without coordinates; with at = 5 these
    // become 8, 12 and 8. Without coordinates the whole texture is shown.
    const int nt = i(a[0]);
    const float x = (float)i(a[1]), y = (float)i(a[2]), w = (float)i(a[at]), h = (float)i(a[at + 1]);
    const float ang = f(a[at + 2]);
    const int c = at + 3;
    const float u1 = coordinates ? f(a[c]) : 0.0f, v1 = coordinates ? f(a[c + 1]) : 0.0f;
    const float u2 = coordinates ? f(a[c + 2]) : 1.0f, v2 = coordinates ? f(a[c + 3]) : 1.0f;
    const int k = coordinates ? c + 4 : c;
    const Recipe& r = depth ? BLENDED_DEPTH : BLENDED;
    before(r);
    texture(nt);
    // A quad at x = 100 with w = 50 is passed as centre 125 and half width 25.
    if (depth)
        depthDevice().QuadRotZ(z, 0.0f, x + 0.5f * w, y + 0.5f * h, 0.5f * w, 0.5f * h, ang, u1, v1, u2, v2, f(a[k]), f(a[k + 1]),
                          f(a[k + 2]), f(a[k + 3]));
    else
        device().QuadRot(x + 0.5f * w, y + 0.5f * h, 0.5f * w, 0.5f * h, ang, u1, v1, u2, v2, f(a[k]), f(a[k + 1]), f(a[k + 2]),
                         f(a[k + 3]));
    after(r);
}

// A depth quad: nt, x, y, z, rhw (no effect), w, h, then coordinates or a colour.
void depthQuad(Variable* a, const Recipe& r, bool colour) {
    before(r);
    texture(i(a[0]));
    const float x = (float)i(a[1]), y = (float)i(a[2]), z = f(a[3]), w = (float)i(a[5]), h = (float)i(a[6]);
    if (colour)
        depthDevice().QuadZ(z, 0.0f, x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, f(a[7]), f(a[8]), f(a[9]), f(a[10]));
    else
        depthDevice().QuadZ(z, 0.0f, x, y, w, h, f(a[7]), f(a[8]), f(a[9]), f(a[10]), QUADS_R, QUADS_G, QUADS_B, QUADS_A);
    after(r);
}

bool secondarySurface(int n) { return n >= SURFACE_SECONDARY && n < SURFACE_SECONDARY + SECONDARY_SURFACES; }

}  // namespace

// Counts downwards from -1: 50041 gives 50038 - 1 - 50041 = -4.
int ScriptQuadTexture(int nt) { return nt >= SURFACE_SECONDARY && nt <= SURFACE_SECONDARY + 20 ? SURFACE_SECONDARY - 1 - nt : nt; }

bool AutomaticQuadFSR(int nt, int x, int y, int w, int h) {
    // The texture is tested after translation: -4 to -6 stand for 50041 to 50043. The size must
    // equal the render size exactly and the corner must be 0, 0, so a quad one pixel smaller takes
    // the normal path.
    const int t = ScriptQuadTexture(nt);
    if (x != 0 || y != 0 || !FSRActivated || w != RENDERX || h != RENDERY || t < -6 || t > -4 ||
        device().States.getState(74) != 13)
        return false;
    return DrawAutomaticQuadFSR(t, w, h);
}

int script_set_color_quad_rgba2(Variable* a) {
    QUADS_R2 = f(a[0]);
    QUADS_G2 = f(a[1]);
    QUADS_B2 = f(a[2]);
    QUADS_A2 = f(a[3]);
    return 0;
}

int script_set_color_quad_rgb2(Variable* a) {
    QUADS_R2 = f(a[0]);
    QUADS_G2 = f(a[1]);
    QUADS_B2 = f(a[2]);
    // Alpha goes back to 1, so a value left by an earlier rgba2 call does not linger.
    QUADS_A2 = 1.0f;
    return 0;
}

int script_render_quad(Variable* a) {
    // This form is never offered to the sharpening pass, even when it covers the screen.
    plainQuad(a, ALPHA_TESTED, false);
    return 0;
}

int script_render_quadnoalpha(Variable* a) {
    plainQuad(a, OPAQUE, true);
    return 0;
}

int script_render_quad_blend(Variable* a) {
    plainQuad(a, BLENDED, true);
    return 0;
}

int script_render_quad_color(Variable* a) {
    before(BLENDED);
    const int nt = i(a[0]), x = i(a[1]), y = i(a[2]), w = i(a[3]), h = i(a[4]);
    // Arguments 5 to 8 are the colour here, where plainQuad reads coordinates, so the quad is
    // queued directly with the whole texture.
    if (!AutomaticQuadFSR(nt, x, y, w, h)) {
        texture(nt);
        device().Quad((float)x, (float)y, (float)w, (float)h, 0.0f, 0.0f, 1.0f, 1.0f, f(a[5]), f(a[6]), f(a[7]), f(a[8]));
    }
    after(BLENDED);
    return 0;
}

int script_render_quadrot_color(Variable* a) {
    turnedQuad(a, 0.0f, false, 3, false);
    return 0;
}

int script_render_quadrot_color_full(Variable* a) {
    turnedQuad(a, 0.0f, false, 3, true);
    return 0;
}

int script_render_quadgradient(Variable* a) {
    before(OPAQUE);
    texture(i(a[0]));
    // Both colour registers are used, QUADS first and QUADS2 second; argument 9 goes to the device
    // as a whole number.
    device().QuadGradient((float)i(a[1]), (float)i(a[2]), (float)i(a[3]), (float)i(a[4]), f(a[5]), f(a[6]), f(a[7]), f(a[8]),
                          QUADS_R, QUADS_G, QUADS_B, QUADS_A, QUADS_R2, QUADS_G2, QUADS_B2, QUADS_A2, i(a[9]));
    after(OPAQUE);
    return 0;
}

int script_render_quadfour(Variable* a) {
    before(OPAQUE);
    texture(i(a[0]));
    device().QuadFour((float)i(a[1]), (float)i(a[2]), (float)i(a[3]), (float)i(a[4]), f(a[5]), f(a[6]), f(a[7]), f(a[8]),
                      f(a[9]), f(a[10]), f(a[11]), f(a[12]), QUADS_R, QUADS_G, QUADS_B, QUADS_A);
    after(OPAQUE);
    return 0;
}

int script_render_quadzob(Variable* a) {
    C3DAPIBASE& R = device();
    // The same states as OPAQUE, but set whatever MACHINE_STATE says. No texture is selected, so
    // the one set last stays in use.
    R.SetParams(21, 265);
    R.SetParams(1, 0);
    R.Quad((float)i(a[0]), (float)i(a[1]), (float)i(a[2]), (float)i(a[3]), f(a[4]), f(a[5]), f(a[6]), f(a[7]), QUADS_R, QUADS_G,
           QUADS_B, QUADS_A);
    // Draws the batch while state 1 is still 0.
    R.Flush();
    R.SetParams(1, 1);
    R.SetParams(21, 265);
    return 0;
}

int script_render_quadz(Variable* a) {
    depthQuad(a, ALPHA_TESTED_DEPTH, false);
    return 0;
}

int script_render_quad_blendz(Variable* a) {
    depthQuad(a, BLENDED_DEPTH, false);
    return 0;
}

int script_render_quad_colorz(Variable* a) {
    depthQuad(a, BLENDED_DEPTH, true);
    return 0;
}

// nt, x, y, z, rhw, w, h, ang, then coordinates or not, then the colour.
int script_render_quadrot_colorz(Variable* a) {
    turnedQuad(a, f(a[3]), true, 5, false);
    return 0;
}

int script_render_quadrot_colorz_full(Variable* a) {
    turnedQuad(a, f(a[3]), true, 5, true);
    return 0;
}

int script_render_quad_blendz2(Variable* a) {
    // Neither a recipe nor a texture is applied here: the quad takes the states and texture the
    // script left, and z is argument 2.
    depthDevice().QuadZ(f(a[2]), 0.0f, (float)i(a[0]), (float)i(a[1]), (float)i(a[3]), (float)i(a[4]), 0.0f, 0.0f, 1.0f, 1.0f, QUADS_R,
                   QUADS_G, QUADS_B, QUADS_A);
    return 0;
}

int script_render_quadzbuffer(Variable* a) {
    const int dest = i(a[0]), src = i(a[5]);
    C3DAPIBASE& R = device();
    if (!secondarySurface(src) || (dest != 13 && !secondarySurface(dest))) return 0;
    // Storage is requested before the framebuffer names are read below, so that a surface can have
    // its framebuffer by then.
    R.SecondaryStorage(src - SURFACE_SECONDARY);
    if (dest != 13) R.SecondaryStorage(dest - SURFACE_SECONDARY);
    const GLuint read = R.SecondaryFBO[src - SURFACE_SECONDARY];
    const GLuint draw = dest == 13 ? 0 : R.SecondaryFBO[dest - SURFACE_SECONDARY];
    if (!read || (dest != 13 && !draw)) return 0;  // a surface never made has no depth to give or take
    // The batched quads go to the surface they were queued for before the framebuffers change.
    R.Flush();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    // GL accepts depth and stencil blits only with GL_NEAREST, even when the two rectangles differ
    // in size.
    glBlitFramebuffer(i(a[1]), i(a[2]), i(a[3]), i(a[4]), i(a[6]), i(a[7]), i(a[8]), i(a[9]),
                      GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    // GL_FRAMEBUFFER resets the read and the draw binding together.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return 0;
}
