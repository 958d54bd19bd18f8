#include "scriptlib/script_glow.h"

#include "fx/quickballdraw.h"
#include "scriptlib/fogvars.h"
#include "scriptlib/scriptargs.h"
#include "softrender/raytrace.h"

namespace {

// Steps 8 to 10 of a glow pass: the blur of the selected texture over surface 50040, then the
// drawing surface s and the view given back.
void blur(int glow, int focus, bool pow2, int s) {
    C3DAPIBASE& R = ScriptRenderDevice();
    const float k = (float)glow * GLOW_PARAM_VALUE_MISC_K;
    const float step = k != 0.0f ? 1.0f / k : 0.0f;
    const float aspect = RENDERY != 0 ? (float)RENDERX / (float)RENDERY : 1.0f;
    const float w = (float)R.GetWidth(), h = (float)R.GetHeight();
    if (pow2) R.GlowPow2(0, 0, w, h, step, focus, GLOW_PARAM_VALUE_MISC, aspect);
    else R.Glow(0, 0, w, h, step, focus, GLOW_PARAM_VALUE_MISC, aspect);
    R.SetParams(6, 0);
    R.SetParams(1, 0);
    scale_rendertarget = s != 13 ? 1 : 0;
    secondary_rendertarget = s;
    ScriptRunScene().BackToDrawingSurface(s);
    R.LoadViewMatrix(MVIEW);
}

int drawGlow(Variable* a, bool pow2) {
    Fonction* f = RunningScriptFunction(a[2].type == VAR_STRING ? a[2].text : nullptr);
    if (!f) return 0;
    C3DAPIBASE& R = ScriptRenderDevice();
    ZOR& z = ScriptRunScene();
    const int s = R.States.getState(74);
    z.TextureShift = TEXTURESHIFT;
    R.SetTextureTranslate(TEXTURESHIFT);
    R.SetParams(9, 50039);
    R.SetParams(8, 36);
    R.SetParams(1, 1);
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    R.ClearVideoAndZBuffer();
    R.SetProjection(RENDERX, RENDERY);
    R.LoadViewMatrix(MVIEW);
    scale_rendertarget = 1;
    secondary_rendertarget = 50039;
    const int shadows = STENCILSHADOW_MANIA;
    z.AggressiveOcclusion = 0;
    f->intExecute(nullptr, nullptr);
    z.AggressiveOcclusion = 1;
    R.Flush();
    R.SetParams(1, 1);
    R.SetParams(8, 37);
    R.SetParams(9, 50040);
    R.SetParams(6, 0);
    R.SetParams(21, 265);
    R.SetTexture(-2);
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    R.SetParams(1, 0);
    blur(ScriptWhole(a[0]), ScriptWhole(a[1]), pow2, s);
    STENCILSHADOW_MANIA = shadows;
    R.SetTextureTranslate(0);
    z.TextureShift = 0;
    return 50040;
}

int drawGlowSurface(Variable* a, bool pow2) {
    C3DAPIBASE& R = ScriptRenderDevice();
    const int s = R.States.getState(74);
    R.SetParams(1, 1);
    R.SetParams(8, 37);
    R.SetParams(9, 50040);
    R.SetParams(6, 0);
    R.SetParams(21, 265);
    const int surf = ScriptWhole(a[2]);
    if (surf >= 50038 && surf <= 50046) R.SetTexture(-(surf - 50038 + 1));
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    R.SetParams(1, 0);
    blur(ScriptWhole(a[0]), ScriptWhole(a[1]), pow2, s);
    return 50040;
}

}  // namespace

int script_draw_glow(Variable* a) { return drawGlow(a, false); }
int script_draw_glow_pow2(Variable* a) { return drawGlow(a, true); }
int script_draw_glow_surface(Variable* a) { return drawGlowSurface(a, false); }
int script_draw_glow_surface_pow2(Variable* a) { return drawGlowSurface(a, true); }
