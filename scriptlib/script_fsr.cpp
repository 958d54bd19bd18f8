/*
 * Draws textured quads through four effects whose source texts are joined here from shared
 * fragments. Each effect is fetched through ScriptOwnEffect into a file-level pointer, gets its
 * parameters, and is then passed to fsrDraw, which puts it on the device for a single quad. The
 * quad built-ins read their arguments by position, set fixed device states around the draw and
 * return -1 when the effect is not to be had. The brightness measurement draws a grey copy of a
 * texture to a secondary surface, reads it back and keeps its result and call count in globals.
 */
#include "scriptlib/script_fsr.h"

#include "core/framestate.h"
#include "fx/ribbon.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "script/variable.h"
#include "scriptlib/script_effect.h"
#include "scriptlib/script_quads.h"
#include "scriptlib/scriptargs.h"
#include "softrender/raytrace.h"

#include <cstdlib>

// Used by DrawAutomaticQuadFSR; quadFSR and its other spellings take the sharpness from their own
// argument, so globalFSR does not alter them.
float FSR_VALUE = 666.0f;
// Returned as it stands until a first measurement succeeds, and kept when a read-back yields no
// pixels.
float exposition_state = 100.0f;
int exposition_counter = 0;

#define FSR_QUAD_HEAD                                                                                          \
    "[VERTEXFORMAT]\n\tXYZ DIFFUSE TEX0\n[DEFINES]\n\tTEXTURE Tex;\n\tMATRIX PROJ;\n"
#define FSR_QUAD_VERTEX                                                                                        \
    "[PASS0]\n\t[POSITION]\n\t\toPos = iPos *4 PROJ;\n\t[DIFFUSE]\n\t\toDiffuse = iDiffuse;\n\t[MAPPING0]\n"     \
    "\t\toTexture0.xy = iTexture0.xy;\n"
#define FSR_SAMPLER "[PSFUNCTIONS]\nvec4 FSRSample(vec2 m)\n{\n c = sample(0,m);\n c;\n};\n"
// c.rgb + t c.rgb with t = p1 + l^p2, l the luminance of c, each channel clamped to 0..1.
#define FSR_EXPOSURE                                                                                           \
    "\t\tl = 0.3*c.r + 0.6*c.g + 0.1*c.b;\n\t\tt = PARAM.x + pow(l,PARAM.y);\n"                               \
    "\t\tOut.rgb = clamp(c.rgb + t*c.rgb,0.0,1.0);\n\t\tOut.a = 1.0;\n"
#define FSR_STATES "\t[RENDER_STATE]\n\t\tTexture[0] Tex\n\t\tTextureCoordinate[0] TexCoo0\n"

// Adjacent literals are joined in order, and that order is the section order of the effect:
// FSR_QUAD_HEAD ends inside [DEFINES], so further PSVECTOR lines must follow it directly, before
// [TECHNIQUE].
const char* script_quads_rcas = FSR_QUAD_HEAD "\tPSVECTOR SIZETEX;\n\tPSVECTOR SIZEDEST;\n\tPSVECTOR RCAS;\n"
    "[TECHNIQUE]\n\tFSR\n" FSR_QUAD_VERTEX FSR_SAMPLER
    "\t[SHADER]\n\t\tm = coord(Tex0);\n\t\tOut = fsrRCAS(RCAS.x,m);\n\t\tOut.a = 1.0;\n" FSR_STATES "[END]\n";
// The sharpened colour goes to c rather than Out, because FSR_EXPOSURE reads c and writes Out
// itself.
const char* script_quads_rcas_expo = FSR_QUAD_HEAD
    "\tPSVECTOR SIZETEX;\n\tPSVECTOR SIZEDEST;\n\tPSVECTOR RCAS;\n\tPSVECTOR PARAM;\n"
    "[TECHNIQUE]\n\tFSR\n" FSR_QUAD_VERTEX FSR_SAMPLER
    "\t[SHADER]\n\t\tm = coord(Tex0);\n\t\tc = fsrRCAS(RCAS.x,m);\n" FSR_EXPOSURE FSR_STATES "[END]\n";
const char* script_exposure = FSR_QUAD_HEAD "\tPSVECTOR ALPHA;\n\tPSVECTOR PARAM;\n"
    "[TECHNIQUE]\n\tModel3\n" FSR_QUAD_VERTEX
    "\t[SHADER]\n\t\tc = sample(0,Tex0);\n" FSR_EXPOSURE FSR_STATES "\t\tZBuffer False\n\t\tMag[0] Point\n\t\tMin[0] Point\n[END]\n";
// The grey is written to r, g and b alike, which lets the measurement below read a single byte of
// each pixel.
const char* script_grayscale = FSR_QUAD_HEAD "\tPSVECTOR ALPHA;\n"
    "[TECHNIQUE]\n\tModel3\n" FSR_QUAD_VERTEX
    "\t[SHADER]\n\t\tc = sample(0,Tex0);\n\t\tl = 0.3*c.r + 0.6*c.g + 0.1*c.b;\n\t\tOut.rgb = l;\n\t\tOut.a = 1.0;\n"
    FSR_STATES "\t\tZBuffer False\n[END]\n";

namespace {

// Null until an effect is first asked for. The automatic pass and quadFSR share vb_rcas, hence one
// sharpening effect serves both.
CVertexBuffer *vb_rcas = nullptr, *vb_rcas_expo = nullptr, *vb_expo = nullptr, *vb_gray = nullptr;

C3DAPIBASE& fsrDevice() { return ScriptRenderDevice(); }
int fsrInt(const Variable& v) { return ScriptWhole(v); }
float fsrFloat(const Variable& v) { return ScriptNumber(v); }

void fsrSizes(CVertexBuffer* e, int w, int h) {
    const float fw = (float)w, fh = (float)h;
    // Size and reciprocal size: 1920 x 1080 gives (1920, 1080, 0.00052, 0.00093). A size of 0 or
    // less gives a reciprocal of 0 instead of a division by zero.
    const CVector4 s = {fw, fh, fw > 0 ? 1.0f / fw : 0.0f, fh > 0 ? 1.0f / fh : 0.0f};
    e->setVector4("SIZETEX", s);
    e->setVector4("SIZEDEST", s);
}

// The quad of texture nt drawn with e at (x, y, w, h), then the batch drawn and the effect put back.
void fsrDraw(CVertexBuffer* e, int t, float x, float y, float w, float h, float r, float g, float b, float a) {
    C3DAPIBASE& R = fsrDevice();
    R.SetOverClassQuadEffect(e);
    R.SetTexture(t);
    R.Quad(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, r, g, b, a);
    // Quads are queued, so this one must be drawn while its effect is still set; otherwise it
    // would come out later with whatever effect is current then.
    R.Flush();
    R.SetOverClassQuadEffect(nullptr);
}

void fsrStatesBefore() {
    C3DAPIBASE& R = fsrDevice();
    R.SetParams(21, 265);
    R.SetParams(1, 0);
    R.SetParams(4, 1);
    R.SetParams(4, 5);
}

// Sets fixed values, not ones saved beforehand: parameter 1 is 1 after a quad built-in, whatever
// it was before.
void fsrStatesAfter() {
    C3DAPIBASE& R = fsrDevice();
    R.SetParams(1, 1);
    R.SetParams(21, 265);
}

// quadFSR and quadFSRExposure: nt, w, h, srcw, srch (the source size is not used), rcas, then the
// exposure's two parameters.
int fsrQuad(Variable* a, bool exposure, const char* fn) {
    CVertexBuffer* e = exposure ? ScriptOwnEffect(vb_rcas_expo, script_quads_rcas_expo, "sharpening with exposure", fn)
                                : ScriptOwnEffect(vb_rcas, script_quads_rcas, "sharpening", fn);
    // Tested before any state is touched, so a failed call leaves the device as it was.
    if (!e) return -1;
    fsrStatesBefore();
    const int w = fsrInt(a[1]), h = fsrInt(a[2]);
    fsrSizes(e, w, h);
    e->setFloat("RCAS", fsrFloat(a[5]));
    // With parameters 0 and 1, a pixel of luminance 0.5 gets t = 0 + 0.5 and its channels are
    // multiplied by 1.5, up to the limit of 1.
    if (exposure) e->setVector4("PARAM", CVector4{fsrFloat(a[6]), fsrFloat(a[7]), 0.0f, 0.0f});
    fsrDraw(e, ScriptQuadTexture(fsrInt(a[0])), 0.0f, 0.0f, (float)w, (float)h, QUADS_R, QUADS_G, QUADS_B, QUADS_A);
    fsrStatesAfter();
    return 0;
}

}  // namespace

// Here t goes to the device as it is, without ScriptQuadTexture, and no built-in name is given
// since no script call is behind the draw. The caller keeps charge of the device states.
bool DrawAutomaticQuadFSR(int t, int w, int h) {
    CVertexBuffer* e = ScriptOwnEffect(vb_rcas, script_quads_rcas, "sharpening", nullptr);
    if (!e) return false;
    fsrSizes(e, w, h);
    e->setFloat("RCAS", FSR_VALUE);
    fsrDraw(e, t, 0.0f, 0.0f, (float)w, (float)h, QUADS_R, QUADS_G, QUADS_B, QUADS_A);
    return true;
}

int script_render_global_fsr(Variable* a) {
    // Exactly 1 turns the automatic pass on; another number, 2 for instance, turns it off. The
    // sharpness is stored in both cases.
    FSRActivated = fsrInt(a[0]) == 1;
    FSR_VALUE = fsrFloat(a[1]);
    return 0;
}

// One entry a spelling, so that a message names the built-in the script called.
int script_render_quad_fsr(Variable* a) { return fsrQuad(a, false, "quadFSR"); }
int script_render_quad_fsr_upper(Variable* a) { return fsrQuad(a, false, "QuadFSR"); }
int script_render_quad_fsr_dim(Variable* a) { return fsrQuad(a, false, "quadFSRDim"); }
int script_render_quad_fsr_dim_upper(Variable* a) { return fsrQuad(a, false, "QuadFSRDim"); }
int script_render_quad_fsr_expo(Variable* a) { return fsrQuad(a, true, "quadFSRExposure"); }
int script_render_quad_fsr_expo_upper(Variable* a) { return fsrQuad(a, true, "QuadFSRExposure"); }

namespace {

// Arguments: texture, x, y, w, h, then the two exposure parameters; unlike fsrQuad, the quad can
// lie anywhere.
int quadExposure(Variable* a, const char* fn) {
    CVertexBuffer* e = ScriptOwnEffect(vb_expo, script_exposure, "exposure", fn);
    if (!e) return -1;
    fsrStatesBefore();
    e->setVector4("PARAM", CVector4{fsrFloat(a[5]), fsrFloat(a[6]), 0.0f, 0.0f});
    fsrDraw(e, ScriptQuadTexture(fsrInt(a[0])), (float)fsrInt(a[1]), (float)fsrInt(a[2]), (float)fsrInt(a[3]), (float)fsrInt(a[4]),
             1.0f, 1.0f, 1.0f, 1.0f);
    fsrStatesAfter();
    return 0;
}

}  // namespace

int script_render_quad_expo(Variable* a) { return quadExposure(a, "quadExposure"); }
int script_render_quad_expo_upper(Variable* a) { return quadExposure(a, "QuadExposure"); }

float script_render_calculate_exposition(Variable* a) {
    CVertexBuffer* e = ScriptOwnEffect(vb_gray, script_grayscale, "grey", "calculateExposition");
    // The effect is fetched on each call, so -1 can also come back on a call that would only have
    // repeated the last value.
    if (!e) return -1.0f;
    if (exposition_counter == 0) {
        C3DAPIBASE& R = fsrDevice();
        // The current drawing surface, remembered because the next line selects 50038; it is given
        // back before the pixels are read.
        const int surface = R.States.getState(74);
        R.SetParams(9, 50038);
        const int W = R.GetWidth(), H = R.GetHeight();
        fsrDraw(e, ScriptQuadTexture(fsrInt(a[0])), 0.0f, 0.0f, (float)W, (float)H, 1.0f, 1.0f, 1.0f, 1.0f);
        Scene.BackToDrawingSurface(surface);
        unsigned char* pixels = nullptr;
        int pw = 0, ph = 0;
        R.GetDataSecondaryFast(50038, &pixels, &pw, &ph);
        const long n = (long)pw * ph;
        if (pixels && n >= 1) {
            double sum = 0.0;
            // Four bytes a pixel, the first one summed: two pixels of 50 and 150 give 100. A white
            // 1920 x 1080 picture sums to 528,768,000, more than a float can count in steps of
            // one, hence the double.
            for (long k = 0; k < n; k++) sum += pixels[4 * k];
            exposition_state = (float)(sum / (double)n);
        }
        // The pixel buffer belongs to this function once it is filled; freeing null does nothing.
        std::free(pixels);
    }
    // 11 becomes 12 and 12 becomes 0. The count also advances after a failed read-back, so the
    // next try comes thirteen calls later.
    exposition_counter = exposition_counter > 11 ? 0 : exposition_counter + 1;
    return exposition_state;
}
