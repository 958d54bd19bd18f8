/*
 * Builds the texts of the selection effects by joining string literal macros at compile time, and
 * turns them into effect objects. A table ties each text to its name and to the global pointer
 * that drawing code reads. InitShadersSelection walks that table once, creates an object per row,
 * stores it through the row's pointer and hands over the text for a deferred compile.
 * KillShadersSelection goes over the same pointers in an order of its own. A single flag links the
 * two: releasing does nothing before creation, and creation never runs a second time.
 */
#include "editor/selection.h"

#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"

// Null before InitShadersSelection and again after KillShadersSelection. The names ending in N
// take vertices with a normal where their counterparts take a diffuse colour, so the choice
// between the two must follow the format of the buffer being drawn.
CVertexBuffer *eff_dof = nullptr, *eff_dof2 = nullptr, *eff_edges = nullptr, *eff_sel_added = nullptr,
              *eff_sel_addedN = nullptr, *eff_sel = nullptr, *eff_sel2 = nullptr, *eff_sel_ts = nullptr,
              *eff_selN = nullptr, *eff_sel2N = nullptr, *eff_sel_tsN = nullptr;
// Set by the first initialisation and never cleared here, so it tells that creation has happened,
// not that the pointers are still valid.
unsigned char varInitShadersSelection = 0;

namespace {

// The selection family: the effect's vertex format, definitions, diffuse statements, the two
// output statements and its blending states; texels under alpha 0.0313 are discarded.
#define SEL_HEAD(FORMAT, DEFS) "[VERTEXFORMAT]\n\t" FORMAT "\n[DEFINES]\n" DEFS "[TECHNIQUE]\n\tModel3\n[PASS0]\n"
// Two matrices are applied in turn, so whoever draws with these effects has to supply both WORLD
// and VIEWPROJ.
#define SEL_POSITION "\t[POSITION]\n\t\tpos = iPos *4 WORLD;\n\t\toPos = pos *4 VIEWPROJ;\n"
#define SEL_MAPPING "\t[MAPPING0]\n\t\toTexture0.xy = iTexture0.xy;\n"
// OUT is pasted after the sample and the discard, so it can read the texel in col as well as
// Diffuse. Even the flat colour effects sample the texture, because the discard keeps cut-out
// texels out of the highlight.
#define SEL_PIXEL(OUT) \
    "\t[SHADER]\n\t\ttmp = coord(Tex0);\n\t\tcol = sample(0,tmp.xy);\n\t\tif (col.a<0.0313) discard;\n" OUT
#define SEL_STATES(BLEND) "\t[RENDER_STATE]\n" BLEND "\t\tTexture[0] Tex\n\t\tTextureCoordinate[0] TexCoo0\n[END]\n"
// The colour is scaled by Out.a and added to what is already there, so Out.a is the strength of
// the highlight: yellow (1,1,0) at 0.3 adds 0.3 to red and green. Overlapping faces add up.
#define SEL_ADDITIVE "\t\tBlend True\n\t\tSrcBlend SrcAlpha\n\t\tDstBlend One\n"
// Without blending the colour replaces the pixel, and Out.a no longer weights it.
#define SEL_OPAQUE "\t\tBlend False\n"

// The one additive effect here that keeps the texture visible, by multiplying it with the vertex
// colour.
const char sel[] = SEL_HEAD("XYZ DIFFUSE TEX0", "\tTEXTURE Tex;\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n")
    SEL_POSITION "\t[DIFFUSE]\n\t\toDiffuse = iDiffuse;\n" SEL_MAPPING
    SEL_PIXEL("\t\tOut.rgb = col.rgb * Diffuse.rgb;\n\t\tOut.a = 0.65;\n") SEL_STATES(SEL_ADDITIVE);

// The texel serves only the discard; the colour is the vertex colour alone.
const char sel2[] = SEL_HEAD("XYZ DIFFUSE TEX0", "\tTEXTURE Tex;\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n")
    SEL_POSITION "\t[DIFFUSE]\n\t\toDiffuse = iDiffuse;\n" SEL_MAPPING
    SEL_PIXEL("\t\tOut.rgb = Diffuse.rgb;\n\t\tOut.a = 0.3;\n") SEL_STATES(SEL_ADDITIVE);

// The vertex colour is in the format but not read; the flat colour comes from the Color constant,
// which must be set before drawing.
const char sel_ts[] =
    SEL_HEAD("XYZ DIFFUSE TEX0", "\tTEXTURE Tex;\n\tVECTOR Color;\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n")
    SEL_POSITION "\t[DIFFUSE]\n\t\toDiffuse = Color;\n" SEL_MAPPING
    SEL_PIXEL("\t\tOut.rgb = Diffuse.rgb;\n\t\tOut.a = 1.0;\n") SEL_STATES(SEL_OPAQUE);

// These vertices carry no colour, so Color supplies it. Only its rgb is used; the strength is
// fixed at 0.3.
const char selN[] =
    SEL_HEAD("XYZ NORMAL TEX0", "\tTEXTURE Tex;\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n\tVECTOR Color;\n")
    SEL_POSITION "\t[DIFFUSE]\n\t\toDiffuse.rgb = Color.rgb;\n\t\toDiffuse.a = 1.0;\n" SEL_MAPPING
    SEL_PIXEL("\t\tOut.rgb = Diffuse.rgb;\n\t\tOut.a = 0.3;\n") SEL_STATES(SEL_ADDITIVE);

const char sel2N[] = SEL_HEAD("XYZ NORMAL TEX0", "\tTEXTURE Tex;\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n")
    SEL_POSITION "\t[DIFFUSE]\n\t\toDiffuse = vec4(0.25,1.0,1.0,1.0);\n" SEL_MAPPING
    SEL_PIXEL("\t\tOut.rgb = Diffuse.rgb;\n\t\tOut.a = 0.2;\n") SEL_STATES(SEL_ADDITIVE);

const char sel_tsN[] =
    SEL_HEAD("XYZ NORMAL TEX0", "\tTEXTURE Tex;\n\tVECTOR Color;\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n")
    SEL_POSITION "\t[DIFFUSE]\n\t\toDiffuse = Color;\n" SEL_MAPPING
    SEL_PIXEL("\t\tOut.rgb = Diffuse.rgb;\n\t\tOut.a = 0.65;\n") SEL_STATES(SEL_OPAQUE);

// The doubling makes a diffuse of 0.5 the neutral value, which leaves the texel as it is; brighter
// values are clamped at 1.
#define SEL_ADDED_OUT "\t\tOut.rgb = 2.0 * Diffuse.rgb * col.rgb;\n\t\tOut.rgb = clamp(Out.rgb,0.0,1.0);\n\t\tOut.a = 1.0;\n"

// Only the blue channel of the vertex colour is read, as a grey brightness that COLOR tints. Blue
// 0.5 with COLOR (1,0.5,0,1) gives (0.5,0.25,0), which the output doubles to (1,0.5,0) on a white
// texel.
const char sel_added[] =
    SEL_HEAD("XYZ DIFFUSE TEX0", "\tTEXTURE Tex;\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n\tVECTOR COLOR;\n")
    SEL_POSITION "\t[DIFFUSE]\n\t\toDiffuse = iDiffuse.bbbb*COLOR;\n" SEL_MAPPING
    SEL_PIXEL(SEL_ADDED_OUT) SEL_STATES(SEL_OPAQUE);

// With no vertex colour to read, the brightness comes from the transformed normal: (0,-1,0) gives
// 1, while (0,1,0) gives -1 and is raised to 0.3, so no side turns black.
const char sel_addedN[] =
    SEL_HEAD("XYZ NORMAL TEX0", "\tTEXTURE Tex;\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n\tVECTOR COLOR;\n")
    "\t[POSITION]\n\t\tpos = iPos *4 WORLD;\n\t\toPos = pos *4 VIEWPROJ;\n\t\tN = iNorm *3 WORLD;\n"
    "\t[DIFFUSE]\n\t\ts.x = N.x+N.z-N.y;\n\t\ts.x = clamp(s.x,0.3,1.0);\n\t\toDiffuse = s.xxxx * COLOR.rgba;\n"
    SEL_MAPPING SEL_PIXEL(SEL_ADDED_OUT) SEL_STATES(SEL_OPAQUE);

// A single matrix takes the position straight to the output, so MODEL must already hold the whole
// transform.
const char edges[] = "[VERTEXFORMAT]\n\tXYZ DIFFUSE\n[DEFINES]\n\tMATRIX MODEL;\n[TECHNIQUE]\n[PASS0]\n"
                     "\t[POSITION]\n\t\toPos = iPos *4 MODEL;\n\t[SHADER]\n\t\tOut = vec4(0,0,0,1);\n[END]\n";

// The halo: the silhouette texture summed at the pixel (weight 4) and at rings of eight taps.
#define DOF_HEAD                                                                                         \
    "[VERTEXFORMAT]\n\tXYZ DIFFUSE TEX0\n[DEFINES]\n\tTEXTURE Tex;\n\tMATRIX PROJ;\n\tVECTOR ALPHA;\n" \
    "\tPSVECTOR BLEND;\n\tPSVECTOR TEINTE;\n[TECHNIQUE]\n\tModel3\n[PASS0]\n"                            \
    "\t[POSITION]\n\t\toPos = iPos *4 PROJ;\n\t[MAPPING0]\n\t\toTexture0.xy = iTexture0.xy;\n"           \
    "\t[SHADER]\n\t\ttmp = coord(Tex0);\n\t\tcol = sample(0,tmp.xy);\n\t\tcol += 3.0 * col;\n"
// The radius grows by val.y before the ring is sampled, so each use of the macro is one step wider
// than the last.
#define DOF_RING "\t\tval.x += val.y;\n\t\tq = quad(tmp,val.x);\n\t\tcol += q;\n"
// FACTOR scales the sum of taps. In dof one opaque tap out of twenty weights gives 0.08, which
// passes 0.025, takes the TEINTE colour and is lifted by the power to about 0.15. BLEND.x then
// fades the whole halo. The diagonal taps use 0.7 of the radius to stay close to a circle.
#define DOF_TAIL(FACTOR)                                                                                    \
    "\t\tcol = col * " FACTOR ";\n\t\tif (col.a>0.025)\n\t\t{\n\t\t\tcol.rgb = TEINTE.rgb;\n"                \
    "\t\t\tcol.a = pow(col.a,0.75);\n\t\t}\n\t\tOut = col * BLEND.xxxx;\n\t\tif (Out.a<0.05) discard;\n"      \
    "\t[PSFUNCTIONS]\n\t\tvec4 quad(vec4 pos,float s)\n\t\t{\n"                                              \
    "\t\t\tt.xy = pos.xy;\n\t\t\tt.x = pos.x - s;\n\t\t\tc = sample(0,t.xy);\n"                            \
    "\t\t\tt.x = pos.x + s;\n\t\t\tc += sample(0,t.xy);\n"                                                 \
    "\t\t\tt.x = pos.x;\n\t\t\tt.y = pos.y + s;\n\t\t\tc += sample(0,t.xy);\n"                             \
    "\t\t\tt.y = pos.y - s;\n\t\t\tc += sample(0,t.xy);\n"                                                 \
    "\t\t\td.x = 0.7 * s;\n"                                                                               \
    "\t\t\tt.x = pos.x + d.x;\n\t\t\tt.y = pos.y + d.x;\n\t\t\tc += sample(0,t.xy);\n"                     \
    "\t\t\tt.y = pos.y - d.x;\n\t\t\tc += sample(0,t.xy);\n"                                               \
    "\t\t\tt.x = pos.x - d.x;\n\t\t\tt.y = pos.y + d.x;\n\t\t\tc += sample(0,t.xy);\n"                     \
    "\t\t\tt.y = pos.y - d.x;\n\t\t\tc += sample(0,t.xy);\n"                                               \
    "\t\t\tc;\n\t\t};\n"                                                                                   \
    "\t[RENDER_STATE]\n\t\tShadeMode Smooth\n\t\tBlend True\n\t\tSrcBlend SrcAlpha\n\t\tDstBlend InvSrcAlpha\n" \
    "\t\tTexture[0] Tex\n\t\tTextureCoordinate[0] TexCoo0\n\t\tMip[0] Point\n[END]\n"

// Two rings, at 0.004 and 0.008 in texture coordinates. Full coverage sums to 4 + 16 = 20, times
// 0.08 = 1.6.
const char dof[] = DOF_HEAD "\t\tval = vec4(0.0,0.004,0.0,0.0);\n" DOF_RING DOF_RING DOF_TAIL("0.08");
// One ring at 0.003 gives a thinner halo. Full coverage sums to 4 + 8 = 12, times 0.088 = about
// 1.06.
const char dof2[] = DOF_HEAD "\t\tval = vec4(0.0,0.003,0.0,0.0);\n" DOF_RING DOF_TAIL("0.088");

}  // namespace

const SelectionEffectText SELECTION_EFFECTS[11] = {
    {"eff_dof", dof, &eff_dof},
    {"eff_dof2", dof2, &eff_dof2},
    {"eff_edges", edges, &eff_edges},
    {"eff_sel_added", sel_added, &eff_sel_added},
    {"eff_sel_addedN", sel_addedN, &eff_sel_addedN},
    {"eff_sel", sel, &eff_sel},
    {"eff_sel2", sel2, &eff_sel2},
    {"eff_sel_ts", sel_ts, &eff_sel_ts},
    {"eff_selN", selN, &eff_selN},
    {"eff_sel2N", sel2N, &eff_sel2N},
    {"eff_sel_tsN", sel_tsN, &eff_sel_tsN},
};

void InitShadersSelection() {
    if (varInitShadersSelection) return;
    varInitShadersSelection = 1;
    for (const SelectionEffectText& e : SELECTION_EFFECTS) {
        if (LOGING) LIB3DLog(e.name);
        CVertexBuffer* vb = new CVertexBuffer;
        *e.effect = vb;
        vb->SetAPI(&Render);
        vb->BasicEffect();
        // Compiled at its first use (a run that selects nothing never draws them); a failed
        // compile leaves the effect drawing nothing; its message is not kept.
        vb->DeferVertexProgram(e.text);
        vb->resetAssignation();
        // Every effect but the halo and the edges samples the object's texture on stage 1.
        if (e.effect != &eff_dof && e.effect != &eff_dof2 && e.effect != &eff_edges)
            vb->setTextureAssociation("Tex", 1);
    }
}

void KillShadersSelection() {
    if (!varInitShadersSelection) return;
    // A hand-written list apart from SELECTION_EFFECTS: an effect added to the table must be added
    // here too, or it is never released.
    CVertexBuffer** order[11] = {&eff_dof,  &eff_dof2,  &eff_sel,     &eff_sel2,      &eff_sel_ts,    &eff_selN,
                                 &eff_sel2N, &eff_sel_tsN, &eff_sel_added, &eff_sel_addedN, &eff_edges};
    // The flag stays set (nothing makes them again); the pointers are cleared, so a second call
    // cannot release them twice.
    for (CVertexBuffer** vb : order) {
        if (!*vb) continue;
        (*vb)->Release();
        // The object came from new in InitShadersSelection, so it is deleted here after Release.
        delete *vb;
        *vb = nullptr;
    }
}
