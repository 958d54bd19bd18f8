// Shadow-map depth casters and shadow markers, stencil shadow volumes and plant shadows, point
// clouds and the depth-of-field blur.
#include "effects/textparts.h"
#include "effects/texts.h"

#include <string>

// ------------------------------------------------------------------ depth casters

static std::string ZBufferText(const char* format, const char* palette, const char* position, const char* norm) {
    // Builds a caster text: the distance from LIGHTPOS times MULTI.x travels in texture z and is
    // written packed by ValueToRGB. Distance 10 with MULTI.x 0.01 gives 0.1. Blending is off
    // because it would spoil the packed value, and depth is written so that the nearest caster
    // stays. Texels with alpha below 0.1 (20 of 255 is 0.078) leave nothing.
    return std::string("[VERTEXFORMAT]\n\t") + format + "\n[DEFINES]\n\tTEXTURE Tex;\n" +
           "\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n" + palette + "\tVECTOR LIGHTPOS;\n\tVECTOR MULTI;\n\tVECTOR VSParams;\n" +
           "\tPSVECTOR PSParams;\n[TECHNIQUE]\n\tModel3\n[PASS0]\n\t[POSITION]\n" + position +
           "\t\tldir = pos - LIGHTPOS;\n\t\tdist.x = " + norm + "(ldir.xyz);\n\t\toPos = pos *4 VIEWPROJ;\n" +
           R"FX(	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
		oTexture0.z = dist.x*MULTI.x;
	[SHADER]
		var = coord(Tex0);
		col = sample(0,var.xy);
		if (col.a<0.1) discard;
		Out = ValueToRGB(var.z);
	[RENDER_STATE]
		Texture[0] Tex
		Blend False
		ShadeMode Smooth
		ZBuffer True
		ZBufferWrite True
		TextureCoordinate[0] TexCoo0
)FX" FX_LINEAR(0) "[END]\n";
}

// MorphForm looks for the spelling "iPos *4 WORLD", so the position line has to keep it for the
// morph caster below.
static const std::string shadowzbuffer = ZBufferText("XYZ NORMAL TEX0", "", "\t\tpos = iPos *4 WORLD;\n", "norm");

// Casts points drawn as squares. The centre is divided by w before the corner shift, so the square
// does not shrink with distance: texture x 0 and 1 move a corner by -0.5 and +0.5 of PSIZE.x. The
// light distance comes from iPos before the shift, so corners that share one iPos store one depth.
static const char shadowzbuffer_pc[] = R"FX([VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX WORLD;
	MATRIX MODEL;
	VECTOR LIGHTPOS;
	VECTOR MULTI;
	VECTOR PSIZE;
	VECTOR VSParams;
	PSVECTOR PSParams;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		pos = iPos *4 WORLD;
		ldir = pos - LIGHTPOS;
		dist.x = norm(ldir.xyz);
		p = iPos *4 MODEL;
		p.xyz = p.xyz / p.www;
		p.w = 1.0;
		p.x = p.x + PSIZE.x * (iTexture0.x - 0.5);
		p.y = p.y + PSIZE.y * (iTexture0.y - 0.5);
		oPos = p;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
		oTexture0.z = dist.x*MULTI.x;
	[SHADER]
		val = coord(Tex0);
		if (val.x<0.0) discard;
		if (val.y<0.0) discard;
		if (val.x>1.0) discard;
		if (val.y>1.0) discard;
		col = sample(0,val.xy);
		if (col.a<0.5) discard;
		Out = ValueToRGB(val.z);
	[RENDER_STATE]
		Texture[0] Tex
		Blend False
		ShadeMode Smooth
		ZBuffer True
		ZBufferWrite True
		TextureCoordinate[0] TexCoo0
)FX" FX_LINEAR(0) "[END]\n";

// The std::string above is destroyed at exit, so its c_str() would not last as long as the texts
// must; KeepText's copy does. Plain char arrays need no copy.
const char* script_shadowzbuffer = KeepText(shadowzbuffer);
const char* script_shadowzbuffer_morph = MorphForm(shadowzbuffer.c_str());
const char* script_shadowzbuffer_tree = KeepText(ZBufferText(
    "XYZ NORMAL BLEND TEX0", "\tMATRIX PALETTE[192];\n", "\t\tpos = iPos *4 PALETTE[iWIndices.x];\n", "norme"));
const char* script_shadowzbuffer_pc = shadowzbuffer_pc;

// ------------------------------------------------------------------ shadow markers

#define SKIN4_POS "\t\tpos = iWeights.xxxx*iPos*4PALETTE[iWIndices.x] + iWeights.yyyy*iPos*4PALETTE[iWIndices.y];\n" \
    "\t\ttmp2 = iWeights.zzzz*iPos*4PALETTE[iWIndices.z] + iWeights.wwww*iPos*4PALETTE[iWIndices.w];\n" \
    "\t\tpos+=tmp2;\n"

// One map: ONE declares "one" and writes [DIFFUSE]; BEHIND is the test of points behind the map;
// OUTSIDE what the marks make of points outside the map's view; BIAS the receiver bias; MIP0 the
// mip filter of the map's stage.
#define MARKER1_TEXT(FORMAT, PALETTE, ONE, POSITION, DIFFUSE, BIAS, BEHIND, OUTSIDE, MIP0) "[VERTEXFORMAT]\n\t" FORMAT \
    "\n[DEFINES]\n\tTEXTURE Tex;\n\tTEXTURE Shd;\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n\tMATRIX REF;\n" PALETTE \
    "\tVECTOR LIGHTPOS;\n\tVECTOR MULTI;\n\tVECTOR VSParams;\n\tPSVECTOR PSParams;\n" ONE \
    "\tPSCONST psone=1.0,1.0,1.0,1.0;\n[TECHNIQUE]\n\tModel3\n[PASS0]\n\t[POSITION]\n" POSITION \
    "\t\tldir = pos - LIGHTPOS;\n\t\tdist.x = norme(ldir.xyz);\n\t\toPos = pos *4 VIEWPROJ;\n" \
    "\t\tposi = pos *4 REF;\n" DIFFUSE "\t[MAPPING0]\n\t\toTexture0 = posi;\n\t[MAPPING1]\n" \
    "\t\toTexture1.xy = iTexture0.xy;\n\t\toTexture1.z = (MULTI.x * dist.x) - " BIAS ";\n" \
    "\t[SHADER]\n\t\tt = coord(Tex1);\n\t\tcol = sample(1,t.xy);\n\t\tif (col.a<0.1) discard;\n" \
    "\t\tposi = coord(Tex0);\n" BEHIND "\t\tposi = ProcessShadowCoord(posi);\n" \
    "\t\td = CalculateShadowMapping(posi,t.z,0);\n" OUTSIDE "\t\tif (d.x<0.5) discard;\n\t\tOut = psone;\n" \
    "\t[RENDER_STATE]\n\t\tShadeMode Smooth\n\t\tBlend True\n\t\tSrcBlend Zero\n\t\tDstBlend One\n" \
    "\t\tZBuffer True\n\t\tZBufferWrite False\n\t\tTexture[0] Shd\n\t\tTexture[1] Tex\n" \
    "\t\tTextureCoordinate[0] TexCoo0\n\t\tMip[0] " MIP0 "\n\t\tMag[0] Linear\n\t\tMin[0] Linear\n" FX_LINEAR(1) "[END]\n"

// ONE_DIFFUSE reads the constant declared here, so a text takes both or neither.
#define ONE_DECL "\tCONST one=1.0,1.0,1.0,1.0;\n"
#define ONE_DIFFUSE "\t[DIFFUSE]\n\t\toDiffuse = one;\n"
// Stands before ProcessShadowCoord, so it tests the z that the REF transform gave; a discarded
// point gets no mark.
#define BEHIND_TEST "\t\tif (posi.z<0.0) discard;\n"
// A spot lights its map's view alone: the points beside or behind it are marked as shadowed.
#define OUTSIDE_SPOT "\t\tb = d;\n\t\tb.x = 0.0;\n\t\tb.x = BoundsViewIntegrate(posi);\n\t\td.x = d.x + b.x;\n"

static const char shadowmapping[] = MARKER1_TEXT("XYZ NORMAL TEX0", "", ONE_DECL, "\t\tpos = iPos *4 WORLD;\n",
                                                 ONE_DIFFUSE, "MULTI.z", BEHIND_TEST, "", "Linear");
static const char shadowmapping_tree[] = MARKER1_TEXT("XYZ NORMAL BLEND TEX0", "\tMATRIX PALETTE[192];\n", "",
                                                      SKIN4_POS, "", "MULTI.z", BEHIND_TEST, "", "Point");
// The bias of a perspective map's marks with the slope bias its lit receivers take: the depth a
// texel spans along a face the light meets at a grazing angle (sb.w the whole bias).
#define SLOPE_POSITION "\t\tN = iNorm *3 WORLD;\n\t\tN = normalize(N);\n\t\tlv = pos - LIGHTPOS;\n\t\tlv.w = 0.0;\n" \
    "\t\tsb.z = norm(lv.xyz);\n\t\tlv = normalize(lv);\n\t\tw = RelativeToNormal(lv,N);\n\t\tsb.x = abs(w.z);\n" \
    "\t\tsb.x = max(sb.x,0.1);\n\t\tsb.y = 1.0 - sb.x * sb.x;\n\t\tsb.y = sqrt(sb.y);\n\t\tsb.y = sb.y / sb.x;\n" \
    "\t\tsb.w = 0.015 * sb.y;\n\t\tsb.w = sb.w * MULTI.x;\n\t\tsb.w = sb.w * sb.z;\n\t\tsb.w = sb.w + MULTI.z;\n"
// Usable only with SLOPE_POSITION, which computes sb.w. If sb.x is 0.6, sb.y becomes 0.8 / 0.6 =
// 1.333 and the slope factor 0.02; at distance 10 with MULTI.x 0.01 that adds 0.002 to MULTI.z.
// The floor of 0.1 on sb.x prevents a division by zero and holds the factor under 0.15.
#define SLOPE_BIAS "sb.w"

// BEHIND is empty because its z test would discard points that OUTSIDE_SPOT has to mark.
static const char shadowmappingspot[] = MARKER1_TEXT("XYZ NORMAL TEX0", "", "", "\t\tpos = iPos *4 WORLD;\n" SLOPE_POSITION, "",
                                                     SLOPE_BIAS, "", OUTSIDE_SPOT, "Linear");
// This form computes no normal, so its bias is the constant cst.x, declared through the PALETTE
// argument.
static const char shadowmappingspot_tree[] =
    MARKER1_TEXT("XYZ NORMAL BLEND TEX0", "\tMATRIX PALETTE[192];\n\tCONST cst=0.00001;\n", "", SKIN4_POS, "",
                 "cst.x", "", OUTSIDE_SPOT, "Linear");

// Marks against four maps: REF1 to REF4 project the same position into coordinate sets 0 to 3, and
// the map for each set is on the stage of the same number. One biased distance, t.z, serves all
// four tests. Their results are added before the cut at 0.5, so 0.3 from two maps makes 0.6 and
// keeps the pixel.
static std::string Marker4Text(const char* format, const char* palette, const char* position, const char* bias) {
    return std::string("[VERTEXFORMAT]\n\t") + format + "\n[DEFINES]\n\tTEXTURE Tex;\n\tTEXTURE Shd1;\n\tTEXTURE Shd2;\n\tTEXTURE Shd3;\n\tTEXTURE Shd4;\n" \
    "\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n\tMATRIX REF1;\n\tMATRIX REF2;\n\tMATRIX REF3;\n\tMATRIX REF4;\n" + palette +
    "\tVECTOR VSParams;\n\tPSVECTOR PSParams;\n\tVECTOR LIGHTPOS;\n\tVECTOR MULTI;\n" +
    "\tPSCONST psone=1.0,1.0,1.0,1.0;\n[TECHNIQUE]\n\tModel3\n[PASS0]\n\t[POSITION]\n" + position +
    "\t\tldir = pos - LIGHTPOS;\n\t\tdist.x = norme(ldir.xyz);\n\t\toPos = pos *4 VIEWPROJ;\n" \
    "\t\tposi1 = pos *4 REF1;\n\t\tposi2 = pos *4 REF2;\n\t\tposi3 = pos *4 REF3;\n\t\tposi4 = pos *4 REF4;\n" \
    "\t[MAPPING0]\n\t\toTexture0 = posi1;\n\t[MAPPING1]\n\t\toTexture1 = posi2;\n\t[MAPPING2]\n" \
    "\t\toTexture2 = posi3;\n\t[MAPPING3]\n\t\toTexture3 = posi4;\n\t[MAPPING4]\n\t\toTexture4.xy = iTexture0.xy;\n" +
    "\t\toTexture4.z = (MULTI.x * dist.x) - " + bias + ";\n" +
    R"FX(	[SHADER]
		t = coord(Tex4);
		tmp = sample(4,t.xy);
		if (tmp.a<0.1) discard;
		m1 = coord(Tex0);
		m1 = ProcessShadowCoord(m1);
		m2 = coord(Tex1);
		m2 = ProcessShadowCoord(m2);
		m3 = coord(Tex2);
		m3 = ProcessShadowCoord(m3);
		m4 = coord(Tex3);
		m4 = ProcessShadowCoord(m4);
		d = CalculateShadowMapping(m1,t.z,0);
		s = CalculateShadowMapping(m2,t.z,1);
		d.x = d.x + s.x;
		s = CalculateShadowMapping(m3,t.z,2);
		d.x = d.x + s.x;
		s = CalculateShadowMapping(m4,t.z,3);
		d.x = d.x + s.x;
		if (d.x<0.5) discard;
		Out = psone;
	[RENDER_STATE]
		ShadeMode Smooth
		Blend True
		SrcBlend Zero
		DstBlend One
		ZBuffer True
		ZBufferWrite False
		Texture[0] Shd1
		Texture[1] Shd2
		Texture[2] Shd3
		Texture[3] Shd4
		Texture[4] Tex
		TextureCoordinate[0] TexCoo0
)FX" FX_LINEAR(0) FX_LINEAR(1) FX_LINEAR(2) FX_LINEAR(3) FX_LINEAR(4) "[END]\n";
}

static const std::string shadowmapping4 =
    Marker4Text("XYZ NORMAL TEX0", "", "\t\tpos = iPos *4 WORLD;\n" SLOPE_POSITION, SLOPE_BIAS);

const char* script_shadowmapping = shadowmapping;
const char* script_shadowmapping_morph = MorphForm(shadowmapping);
const char* script_shadowmapping_tree = shadowmapping_tree;
const char* script_shadowmappingspot = shadowmappingspot;
const char* script_shadowmappingspot_morph = MorphForm(shadowmappingspot);
const char* script_shadowmappingspot_tree = shadowmappingspot_tree;
const char* script_shadowmapping4 = KeepText(shadowmapping4);
const char* script_shadowmapping4_morph = MorphForm(shadowmapping4.c_str());
const char* script_shadowmapping4_tree = KeepText(
    Marker4Text("XYZ NORMAL BLEND TEX0", "\tMATRIX PALETTE[192];\n\tCONST cst=0.00001;\n", SKIN4_POS, "cst.x"));

// ------------------------------------------------------------------ stencil volumes, plant shadows

static std::string VolumeText(const char* format, const char* decls, const char* position) {
    // The position lines have to set pos and N. A vertex moves along the light ray u by VAR.x
    // times its texture x when u . N is below VAR.y: with VAR.x 0.5, VAR.y 0 and texture x 1, a
    // dot product of -0.99 moves it 0.5. Clearing u.w keeps pos.w unchanged. View depth is taken
    // after the move, since the moved vertex decides whether PROJNEARPLANE applies.
    return std::string("[VERTEXFORMAT]\n\t") + format + "\n[DEFINES]\n" + decls +
           "[TECHNIQUE]\n\tModel3\n[PASS0]\n\t[POSITION]\n" + position + R"FX(		u = pos - Light;
		u = normalize(u);
		u.w = 0.0;
		s = zero;
		s.x = u | N;
		f = zero;
		f.x = slt( s.x , VAR.y );
		f = f.xxxx * iTexture0.xxxx;
		f = f * VAR.xxxx;
		pos = pos + f * u;
		v = pos *4 VIEW;
		if (v.z>VAR.z) { p = pos; } else { p = pos *4 PROJNEARPLANE; }
		oPos = p *4 VIEWPROJ;
	[RENDER_STATE]
		ShadeMode Flat
		ZBuffer True
		ZBufferWrite False
		RenderTarget TwoSided
		TextureCoordinate[0] TexCoo0
[END]
)FX";
}

// Declares the names VolumeText's shared code reads; the argument adds the matrix for the position
// lines.
#define VOLUME_DECLS(WORLD) "\tVECTOR Light;\n\tVECTOR VAR;\n" WORLD "\tMATRIX VIEWPROJ;\n\tMATRIX VIEW;\n" \
    "\tMATRIX PROJNEARPLANE;\n\tVECTOR VSParams;\n\tPSVECTOR PSParams;\n\tCONST zero;\n"

static const std::string shadow_volum = VolumeText("XYZ NORMAL TEX0", VOLUME_DECLS("\tMATRIX WORLD;\n"),
                                                "\t\tpos = iPos *4 WORLD;\n\t\tN = iNorm *3 WORLD;\n");
// Position and normal use the same palette matrix, so the facing test fits the vertex as placed.
static const std::string shadow_treeobj =
    VolumeText("XYZ NORMAL BLEND TEX0", VOLUME_DECLS("\tMATRIX PALETTE[192];\n"),
                "\t\tpos = iPos *4 PALETTE[iWIndices.x];\n\t\tN = iNorm *3 PALETTE[iWIndices.x];\n");

// Here the facing threshold is zero and Len scales the push per axis: with Len.z 5, texture x 1
// and u along +z, a normal facing the light moves z by 5. u.w is not cleared, so pos.w is kept
// only if Light.w equals it or Len.w is 0.
static const char shadows_inside[] = R"FX([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	CONST zero;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	MATRIX VIEW;
	MATRIX PROJNEARPLANE;
	VECTOR Light;
	VECTOR Len;
	VECTOR ZNear;
	VECTOR VSParams;
	PSVECTOR PSParams;
[TECHNIQUE]
	All cards
[PASS0]
	[POSITION]
		pos = iPos *4 WORLD;
		N = iNorm *3 WORLD;
		u = pos - Light;
		u = normalize(u);
		s = zero;
		s.x = u | N;
		s.x = slt( s.x , zero.x );
		s = s.xxxx * Len;
		s = s * iTexture0.xxxx;
		pos = pos + s * u;
		v = pos *4 VIEW;
		if (v.z>ZNear.z) { p = pos; } else { p = pos *4 PROJNEARPLANE; }
		oPos = p *4 VIEWPROJ;
	[RENDER_STATE]
		ShadeMode Flat
		ZBuffer True
		ZBufferWrite False
		RenderTarget TwoSided
		TextureCoordinate[0] TexCoo0
[END]
)FX";

// With no [SHADER] block, the two stages do the mixing. Colour is Tex times diffuse times Shadow,
// but stage 1 selects its own texture's alpha, so the alpha test sees Shadow alone and passes
// values above 0x96, or 150 of 255. Decal slides only the Shadow coordinates.
static const char shadowvegetals[] = R"FX([VERTEXFORMAT]
	XYZ DIFFUSE TEX0 TEX1
[DEFINES]
	TEXTURE Tex;
	TEXTURE Shadow;
	VECTOR Decal;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR VSParams;
	PSVECTOR PSParams;
[TECHNIQUE]
	All Cards
[PASS0]
	[POSITION]
		tmp=iPos*4WORLD;
		oPos=tmp*4VIEWPROJ;
	[DIFFUSE]
		oDiffuse=iDiffuse;
	[MAPPING0]
		oTexture0.xy=iTexture0.xy;
	[MAPPING1]
		oTexture1.x=iTexture1.x + Decal.x;
		oTexture1.y=iTexture1.y + Decal.y;
	[RENDER_STATE]
		ShadeMode Smooth
		Texture[0] Tex
		Texture[1] Shadow
		ColorOp[0] Modulate
		ColorArg1[0] Texture
		ColorArg2[0] Diffuse
		AlphaOp[0] Modulate
		AlphaArg1[0] Texture
		AlphaArg2[0] Diffuse
		ColorOp[1] Modulate
		ColorArg1[1] Texture
		ColorArg2[1] Current
		AlphaOp[1] SelectArg1
		AlphaArg1[1] Texture
		AlphaArg2[1] Current
		ZBuffer True
		ZBufferWrite False
		TextureCoordinate[0] TexCoo0
		TextureCoordinate[1] TexCoo1
		AlphaTest True
		AlphaRef 0x96
		AlphaFunc Greater
[END]
)FX";

const char* script_shadow_volum = KeepText(shadow_volum);
const char* script_morph_shadow = MorphForm(shadow_volum.c_str());
const char* script_shadow_treeobj = KeepText(shadow_treeobj);
const char* script_shadows_inside = shadows_inside;
const char* script_shadowvegetals = shadowvegetals;

// ------------------------------------------------------------------ point clouds, depth of field

static const std::string PC_SQUARE = R"FX(		p = tmp *4 REFLEC;
		p = p *4 VIEWPROJ;
		p.xyz = p.xyz / p.www;
		p.w = 1.0;
		p.x = p.x + PSIZE.x * (iTexture0.x - 0.5) / v.z;
		p.y = p.y + PSIZE.y * (iTexture0.y - 0.5) / v.z;
		oPos = p;
)FX";

// A triangle with coordinates up to 2 can cover the whole square; the part beyond 1 is cut here.
static const std::string PC_CORNERS = R"FX(		m = coord(Tex0);
		if (m.x<0.0) discard;
		if (m.y<0.0) discard;
		if (m.x>1.0) discard;
		if (m.y>1.0) discard;
		col = sample(0,m.xy);
		if (col.a<0.5) discard;
)FX";

// PC_SQUARE reads tmp and v, so both are set before it. Its corner shift is divided by view depth:
// PSIZE.x 0.1 at texture x 1 shifts 0.01 at v.z 5 and 0.005 at v.z 10. The pieces stand above this
// string because a source file's objects are initialised from top to bottom.
static const std::string pointcloud = R"FX([VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	MATRIX WORLDVIEW;
	MATRIX REFLEC;
	VECTOR PSIZE;
	VECTOR Color;
	TEXTURE Tex;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		tmp = iPos *4 WORLD;
		v = iPos *4 WORLDVIEW;
)FX" + PC_SQUARE + R"FX(	[DIFFUSE]
		oDiffuse.rgb = iDiffuse.rgb * Color.rgb;
		oDiffuse.a = 1.0;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
)FX" + PC_CORNERS + R"FX(		Out = Diffuse;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
		ZBuffer True
		ZBufferWrite True
		Blend False
[END]
)FX";

// Ends inside [POSITION], so the caller continues with position lines. shadowDecls must also
// declare WORLD, WORLDVIEW, REFLEC, VIEWPROJ and PSIZE, which the shared pieces read.
static std::string PcLitHead(const char* shadowDecls) {
    return std::string(R"FX([VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	TEXTURE Tex;
)FX") + shadowDecls + R"FX(	VECTOR LIGHTPOS;
	VECTOR MULTI;
	VECTOR Light;
	VECTOR Color;
	VECTOR Attenuation;
	VECTOR Range;
	VECTOR VSParams;
	PSVECTOR PSParams;
	CONST zero;
	CONST one=1.0,1.0,1.0,1.0;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		tmp = iPos *4 WORLD;
		v = iPos *4 WORLDVIEW;
)FX";
}

// Brightness is Attenuation.x over the distance to Light, times the range factor: 50 at distance
// 100 gives 0.5 before that factor. The clamp to 0 to 1 stops a point near the light from
// exceeding its own colour times Color. The shadow depth is measured from LIGHTPOS, a separate
// parameter.
static const std::string PC_LIT_LIGHT = R"FX(		ldir = tmp - LIGHTPOS;
		dist.x = norm(ldir.xyz);
		u = Light - tmp;
		u.w = 0.0;
)FX" + PC_SQUARE + R"FX(		a = zero;
		a.x = norm(u.xyz);
		a.x = Attenuation.x / a.x;
		val = FallOffRange(Range);
		a.x = a.x * val.z;
	[DIFFUSE]
		a = max(a.xxxx,zero);
		a = min(a,one);
		oDiffuse.rgb = iDiffuse.rgb * Color.rgb * a.rgb;
		oDiffuse.w = 1.0;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
		oTexture0.z = (MULTI.x * dist.x) - MULTI.z;
)FX";

// Adds the light to the frame, 60 over 100 giving 160, and leaves [RENDER_STATE] open for the
// caller's textures and [END].
#define PC_LIT_END "\t\tOut.rgb = Diffuse.rgb;\n\t\tOut.a = 1.0;\n\t[RENDER_STATE]\n" FX_ADDITIVE

// posi is computed before PC_LIT_LIGHT, which ends [POSITION]. A point is kept when the Integrate
// result is at least 0.5, the reverse of the four-map test, so function and comparison have to
// change together. The last argument, 1, is the stage holding Shd.
const char* script_pointcloud_sm1 = KeepText(
    PcLitHead("\tTEXTURE Shd;\n\tMATRIX WORLD;\n\tMATRIX REFLEC;\n\tMATRIX VIEWPROJ;\n\tMATRIX WORLDVIEW;\n"
                "\tVECTOR PSIZE;\n\tMATRIX REF;\n") + "\t\tposi = tmp *4 REF;\n" + PC_LIT_LIGHT +
    "\t[MAPPING1]\n\t\toTexture1 = posi;\n\t[SHADER]\n" + PC_CORNERS + R"FX(		val = coord(Tex0);
		posi = coord(Tex1);
		posi = ProcessShadowCoord(posi);
		d = CalculateShadowMappingIntegrate(posi,val.z,1);
		if (d.x<0.5) discard;
)FX" PC_LIT_END "\t\tTexture[0] Tex\n\t\tTexture[1] Shd\n\t\tZBuffer True\n\t\tZBufferWrite False\n" FX_LINEAR01
    "\t\tTextureCoordinate[0] TexCoo0\n[END]\n");

// Each map is tested alone and one result above 0.5 drops the point. Nothing is summed as in the
// four-map marker, so 0.3 in two maps leaves it lit.
const char* script_pointcloud_sm4 = KeepText(
    PcLitHead("\tTEXTURE Shd1;\n\tTEXTURE Shd2;\n\tTEXTURE Shd3;\n\tTEXTURE Shd4;\n\tMATRIX WORLD;\n\tMATRIX REFLEC;\n"
                "\tMATRIX VIEWPROJ;\n\tMATRIX WORLDVIEW;\n\tVECTOR PSIZE;\n\tMATRIX REF1;\n\tMATRIX REF2;\n"
                "\tMATRIX REF3;\n\tMATRIX REF4;\n") +
    "\t\tposi1 = tmp *4 REF1;\n\t\tposi2 = tmp *4 REF2;\n\t\tposi3 = tmp *4 REF3;\n\t\tposi4 = tmp *4 REF4;\n" +
    PC_LIT_LIGHT + "\t[MAPPING1]\n\t\toTexture1 = posi1;\n\t[MAPPING2]\n\t\toTexture2 = posi2;\n\t[MAPPING3]\n"
    "\t\toTexture3 = posi3;\n\t[MAPPING4]\n\t\toTexture4 = posi4;\n\t[SHADER]\n" + PC_CORNERS + R"FX(		val = coord(Tex0);
		m1 = coord(Tex1);
		m1 = ProcessShadowCoord(m1);
		d = CalculateShadowMapping(m1,val.z,1);
		if (d.x>0.5) discard;
		m2 = coord(Tex2);
		m2 = ProcessShadowCoord(m2);
		d = CalculateShadowMapping(m2,val.z,2);
		if (d.x>0.5) discard;
		m3 = coord(Tex3);
		m3 = ProcessShadowCoord(m3);
		d = CalculateShadowMapping(m3,val.z,3);
		if (d.x>0.5) discard;
		m4 = coord(Tex4);
		m4 = ProcessShadowCoord(m4);
		d = CalculateShadowMapping(m4,val.z,4);
		if (d.x>0.5) discard;
)FX" PC_LIT_END "\t\tTexture[0] Tex\n\t\tTexture[1] Shd1\n\t\tTexture[2] Shd2\n\t\tTexture[3] Shd3\n\t\tTexture[4] Shd4\n"
    "\t\tZBuffer True\n\t\tZBufferWrite False\n" FX_LINEAR(0) FX_LINEAR(1) FX_LINEAR(2) FX_LINEAR(3) FX_LINEAR(4)
    "\t\tTextureCoordinate[0] TexCoo0\n[END]\n");

// The blur loop runs while the budget PARAMS.z lasts; a count of its own (512 rounds, far above
// any budget the draw passes give) ends it when PARAMS.w is not positive.
static const char dof[] = R"FX([VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX PROJ;
	PSVECTOR PARAMS;
	VECTOR ALPHA;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		oPos = iPos *4 PROJ;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		t = coord(Tex0);
		col = sample(0,t.xy);
		Out = col;
		val = PARAMS;
		n.x = 0.0;
		while (val.z>0.0);
		val.x = val.x + val.y;
		val.z = val.z - val.w;
		q = quad(t.xy,val.x);
		col = col + q;
		n.x = n.x + 1.0;
		if (n.x>511.5) val.z = 0.0;
		endwhile;
		val.w = val.w * 0.125;
		Out.rgb = col.rgb * val.www;
	[PSFUNCTIONS]
		quad(vec2 pos,float s)
		{
			t.xy = pos.xy;
			t.x = pos.x - s;
			c = sample(0,t.xy);
			t.x = pos.x + s;
			d = sample(0,t.xy);
			c = c + d;
			t.x = pos.x;
			t.y = pos.y + s;
			d = sample(0,t.xy);
			c = c + d;
			t.y = pos.y - s;
			d = sample(0,t.xy);
			c = c + d;
			t.x = pos.x + 0.7 * s;
			t.y = pos.y + 0.7 * s;
			d = sample(0,t.xy);
			c = c + d;
			t.y = pos.y - 0.7 * s;
			d = sample(0,t.xy);
			c = c + d;
			t.x = pos.x - 0.7 * s;
			t.y = pos.y + 0.7 * s;
			d = sample(0,t.xy);
			c = c + d;
			t.y = pos.y - 0.7 * s;
			d = sample(0,t.xy);
			c = c + d;
			c;
		};
	[RENDER_STATE]
		ShadeMode Smooth
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)FX";

const char* script_pointcloud = KeepText(pointcloud);
const char* script_dof = dof;
