/*
 * Renders glow pictures and a height map for scripts. A glow pass selects surface 50040, picks a
 * source texture, and lets blur draw over it and return to the surface that was current at the
 * start; drawGlow first has a script function paint that source on surface 50039, while
 * drawGlowSurface takes a surface already painted. The height map draws the scene's added objects
 * from above with an effect that writes height instead of colour.
 */
#include "scriptlib/script_glow.h"

#include "fx/quickballdraw.h"
#include "mesh/vecops.h"
#include "scriptlib/fogvars.h"
#include "scriptlib/script_effect.h"
#include "scriptlib/scriptargs.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"


// The world height carried to the pixel in the third mapping component; the pixel packs its
// place between H.x and H.x + H.y.
const char* script_eff_relief =
    "[VERTEXFORMAT]\n"
    "\tXYZ NORMAL TEX0\n"
    "[DEFINES]\n"
    "\tMATRIX WORLD;\n"
    "\tMATRIX VIEWPROJ;\n"
    "\tPSVECTOR H;\n"
    "[TECHNIQUE]\n"
    "\tModel3\n"
    "[PASS0]\n"
    "\t[POSITION]\n"
    "\t\tp = iPos *4 WORLD;\n"
    "\t\toPos = p *4 VIEWPROJ;\n"
    "\t[MAPPING0]\n"
    "\t\toTexture0.z = p.y;\n"
    "\t[SHADER]\n"
    "\t\tc = coord(Tex0);\n"
    "\t\tt.x = (c.z - H.x) / H.y;\n"
    "\t\tOut = halfValue16ToRGB(-1.0,t.x);\n"
    "\t[RENDER_STATE]\n"
    "\t\tBlend False\n"
    "\t\tZBuffer True\n"
    "\t\tZBufferWrite True\n"
    "\t\tTextureCoordinate[0] TexCoo0\n"
    "\t\tMip[0] Linear\n"
    "\t\tMag[0] Linear\n"
    "\t\tMin[0] Linear\n"
    "[END]\n";

CVertexBuffer* effheight = nullptr;

namespace {

// Steps 8 to 10 of a glow pass: the blur of the selected texture over surface 50040, then the
// drawing surface s and the view given back.
void blur(int glow, int focus, bool pow2, int s) {
    C3DAPIBASE& R = ScriptRenderDevice();
    const float k = (float)glow * GLOW_PARAM_VALUE_MISC_K;
    // Reciprocal of the scaled strength: a glow of 4 with a factor of 0.5 gives k = 2 and a step
    // of 0.5. A strength of 0 gives a step of 0.
    const float step = k != 0.0f ? 1.0f / k : 0.0f;
    const float aspect = RENDERY != 0 ? (float)RENDERX / (float)RENDERY : 1.0f;
    const float w = (float)R.GetWidth(), h = (float)R.GetHeight();
    if (pow2) R.GlowPow2(0, 0, w, h, step, focus, GLOW_PARAM_VALUE_MISC, aspect);
    else R.Glow(0, 0, w, h, step, focus, GLOW_PARAM_VALUE_MISC, aspect);
    R.SetParams(6, 0);
    R.SetParams(1, 0);
    // Surface 13 is the one case that gets a scale of 0. These two globals must agree with the
    // surface selected on the next line.
    scale_rendertarget = s != 13 ? 1 : 0;
    secondary_rendertarget = s;
    ScriptRunScene().BackToDrawingSurface(s);
    R.LoadViewMatrix(MVIEW);
}

int drawGlow(Variable* a, bool pow2) {
    Fonction* f = RunningScriptFunction(a[2].type == VAR_STRING ? a[2].text : nullptr);
    // 0 instead of a surface number tells the script that nothing was drawn.
    if (!f) return 0;
    C3DAPIBASE& R = ScriptRenderDevice();
    ZOR& z = ScriptRunScene();
    // Read before surface 50039 is selected below; blur needs it to find the way back.
    const int s = R.States.getState(74);
    // The shift is held by both the scene and the device, and both are set back to 0 at the end.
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
    // Saved because the script function may change it while it draws.
    const int shadows = STENCILSHADOW_MANIA;
    // Off only while the script function runs, then set to 1 whatever it was.
    z.AggressiveOcclusion = 0;
    f->intExecute(nullptr, nullptr);
    z.AggressiveOcclusion = 1;
    // Whatever the function queued has to land on 50039 before 50040 is selected.
    R.Flush();
    R.SetParams(1, 1);
    R.SetParams(8, 37);
    R.SetParams(9, 50040);
    R.SetParams(6, 0);
    R.SetParams(21, 265);
    // -2 stands for surface 50039, by the rule drawGlowSurface uses: -(50039 - 50038 + 1).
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
    // Surfaces 50038 to 50046 become texture numbers -1 to -9. With a number outside that range
    // the texture selected earlier is the one blurred.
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

int script_render_scene_heightmap(Variable* a) {
    C3DAPIBASE& R = ScriptRenderDevice();
    ZOR& z = ScriptRunScene();
    // Comes before the view is changed, so a failure leaves the camera alone.
    if (!ScriptOwnEffect(effheight, script_eff_relief, "height map", "heightmapSceneDraw")) return -1;
    const CVector c = ScriptReadVector(a[2]);
    // Looking down the y axis from 1000 above the centre (the world's up is -y).
    CMatrix M;
    M.Id();
    M.View(vmake(c.x, c.y - 1000.0f, c.z), vmake(0, 1000.0f, 0), 0.0f);
    R.LoadViewMatrix(M);
    R.SetOrthoProjection(ScriptNumber(a[0]), ScriptNumber(a[1]));
    CVertexBuffer* fx = effheight;
    // H.x is the base height and H.y the span: with 0 and 200, a point at y = 50 is stored as
    // 0.25. The shader divides by H.y, so the script must pass a span other than 0.
    fx->setVector("H", vmake(ScriptNumber(a[3]), ScriptNumber(a[4]), 0));
    // Follows the view and projection calls, since it takes no matrix of its own.
    fx->setMatrixViewProj("VIEWPROJ");
    R.SetEffect(fx);
    R.SetParams(1, 1);
    auto draw = [&](int n, const CMatrix& world) {
        // A clone's WO is an index from scene data, so it is checked against the object count, and
        // objects without a vertex buffer are skipped.
        if (n < 0 || n >= z.NbAddedObjects || !z.AddedVB[n]) return;
        fx->setMatrix("WORLD", world);
        R.SetVertexBuffer(z.AddedVB[n]);
        R.DrawVertexBuffer();
    };
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (z.AddedVisible[i] && z.AddedObjects[i]) draw(i, z.AddedObjects[i]->MatrixObj);
    // A clone is drawn with its original's vertex buffer and its own matrix; only type 2
    // qualifies. The original's visibility is not looked at here, so clones of a hidden object
    // still appear.
    if (ScriptWhole(a[5]) != 0)
        for (int i = 0; i < z.CloneCount(); i++)
            if (z.Clones[i].Type == 2) draw(z.Clones[i].WO, z.Clones[i].WorldMatrix);
    R.SetEffect(nullptr);
    return 0;
}
