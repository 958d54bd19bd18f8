// The plain, ambient, lightmap, per-light bump, environment-mapped, skinned, water and reflection
// texts. Morph counterparts are made from their static texts by MorphForm (morphform.cpp).
#include "effects/textparts.h"
#include "effects/texts.h"

#include <cstdlib>
#include <cstring>
#include <string>

// ------------------------------------------------------------------ unlit, ambient, lightmaps

static const char flat[] = R"FX([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	TEXTURE Tex;
	TEXTURE Bump;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	MATRIX REFLEC;
	VECTOR VSParams;
	PSVECTOR PSParams;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		tmp = iPos *4 WORLD;
		tmp = tmp *4 REFLEC;
		oPos = tmp *4 VIEWPROJ;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		coo = coord(Tex0);
		coo.xy = fractionnal( coo.xy );
		Out = sample(0,coo.xy);
	[RENDER_STATE]
		Texture[0] Tex
		Texture[1] Bump
)FX" FX_LINEAR01 "\t\tTextureCoordinate[0] TexCoo0\n" FX_ALPHATEST "[END]\n";

// Differs from flat by a single step: the sampled colour is multiplied by Ambient after the
// texture read. The multiply touches rgb and leaves Out.a as the texel's alpha, so the brightness
// of the ambient light does not change what the alpha test works on. Ambient is declared PSVECTOR
// because it is read in [SHADER]; the constants read in the vertex sections are VECTOR or MATRIX.
static const char ambient[] = R"FX([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	TEXTURE Tex;
	TEXTURE Bump;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	MATRIX REFLEC;
	PSVECTOR Ambient;
	VECTOR VSParams;
	PSVECTOR PSParams;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		tmp = iPos *4 WORLD;
		tmp = tmp *4 REFLEC;
		oPos = tmp *4 VIEWPROJ;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		coo = coord(Tex0);
		coo.xy = fractionnal( coo.xy );
		Out = sample(0,coo.xy);
		Out.rgb = Out.rgb * Ambient.rgb;
	[RENDER_STATE]
		Texture[0] Tex
		Texture[1] Bump
)FX" FX_LINEAR01 "\t\tTextureCoordinate[0] TexCoo0\n" FX_ALPHATEST "[END]\n";

// Repeats the steps of ambient and adds explicit ZBuffer and ZBufferWrite states. It is written in
// static form and reaches callers through MorphForm, so its vertex lines must stay in the form
// that MorphForm converts. A change to the shading in ambient has to be repeated here to keep the
// two alike.
static const char morph_ambient[] = R"FX([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	TEXTURE Tex;
	TEXTURE Bump;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	MATRIX REFLEC;
	PSVECTOR Ambient;
	VECTOR VSParams;
	PSVECTOR PSParams;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		tmp = iPos *4 WORLD;
		tmp = tmp *4 REFLEC;
		oPos = tmp *4 VIEWPROJ;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		coo = coord(Tex0);
		coo.xy = fractionnal( coo.xy );
		Out = sample(0,coo.xy);
		Out.rgb = Out.rgb * Ambient.rgb;
	[RENDER_STATE]
		Texture[0] Tex
		Texture[1] Bump
		ZBuffer True
		ZBufferWrite True
)FX" FX_LINEAR01 "\t\tTextureCoordinate[0] TexCoo0\n" FX_ALPHATEST "[END]\n";

// Skinned form of ambient. The position is the sum of four palette transforms, scaled by the
// vertex weights, and goes straight to REFLEC, so the palette matrices must already include the
// placement that WORLD gives in the other texts. Nothing rescales the weights: they must add up to
// 1, for example 0.5, 0.3, 0.2 and 0, or the vertex is pulled towards the origin. Indices must lie
// in 0 to 191 to stay inside PALETTE.
static const char bump2_ambient[] = R"FX([VERTEXFORMAT]
	XYZ NORMAL BLEND TEX0
[DEFINES]
	TEXTURE Tex;
	TEXTURE Bump;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	MATRIX PALETTE[192];
	MATRIX REFLEC;
	PSVECTOR Ambient;
	VECTOR VSParams;
	PSVECTOR PSParams;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		tmp = iWeights.xxxx*iPos*4PALETTE[iWIndices.x] + iWeights.yyyy*iPos*4PALETTE[iWIndices.y];
		tmp2 = iWeights.zzzz*iPos*4PALETTE[iWIndices.z] + iWeights.wwww*iPos*4PALETTE[iWIndices.w];
		tmp+=tmp2;
		tmp = tmp *4 REFLEC;
		oPos = tmp *4 VIEWPROJ;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		coo = coord(Tex0);
		coo.xy = fractionnal( coo.xy );
		Out = sample(0,coo.xy);
		Out.rgb = Out.rgb * Ambient.rgb;
	[RENDER_STATE]
		Texture[0] Tex
		Texture[1] Bump
)FX" FX_LINEAR01 "\t\tTextureCoordinate[0] TexCoo0\n" FX_ALPHATEST "\t\tZBuffer True\n\t\tZBufferWrite True\n[END]\n";

// Multiplies the frame already drawn by the light map. With SrcBlend DstColor and DstBlend
// SrcColor the result is src*dst + dst*src, or 2*src*dst: a source of 0.5 leaves the frame as it
// is, 0.25 halves it and 1.0 doubles it. The source is LightTex times the vertex colour, worked
// out by the texture stage states as there is no [SHADER] section. The surface must therefore be
// drawn first, and depth writes stay off because this pass adds no new geometry.
static const char light_maps[] = R"FX([VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	TEXTURE LightTex;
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
		oTexture0.x=iTexture0.x;
		oTexture0.y=iTexture0.y;
	[RENDER_STATE]
		ShadeMode Smooth
		Blend True
		SrcBlend DstColor
		DstBlend SrcColor
		ColorOp[0] Modulate
		ColorArg1[0] Texture
		ColorArg2[0] Diffuse
		AlphaOp[0] Modulate
		AlphaArg1[0] Texture
		AlphaArg2[0] Diffuse
		ColorOp[1] Disable
		AlphaOp[1] Disable
		Texture[0] LightTex
		ZBuffer True
		ZBufferWrite False
		TextureCoordinate[0] TexCoo0
[END]
)FX";

// Pointers set straight to an array are ready before any code runs. Those set through MorphForm,
// KeepText or another call are filled during dynamic initialisation, so a static initialiser in
// another source file may still read null from them.
const char* script_flat = flat;
const char* script_flat_morph = MorphForm(flat);
const char* script_ambient = ambient;
const char* script_ambient_morph = MorphForm(ambient);
// Here just the morph form is published; the static text of morph_ambient has no pointer of its
// own. It differs from script_ambient_morph by the two explicit depth states.
const char* script_morph_ambient = MorphForm(morph_ambient);
const char* script_bump2_ambient = bump2_ambient;
const char* script_light_maps = light_maps;

// ------------------------------------------------------------------ per-light bump lighting

static const char bump_wo[] = R"FX([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	CONST med=0.5,0.5,0.5,0.0;
	TEXTURE Tex;
	TEXTURE Bump;
	MATRIX WORLD;
	MATRIX REFLEC;
	MATRIX VIEWPROJ;
	VECTOR Light;
	PSVECTOR Color;
	PSVECTOR Attenuation;
	PSVECTOR Range;
	VECTOR VSParams;
	PSVECTOR PSParams;
	PSCONST value_zero=0.0,0.0,0.0,0.0;
	PSCONST value_one=1.0,1.0,1.0,0.0;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		pos = iPos *4 WORLD;
		N = iNorm *3 WORLD;
		N = normalize(N);
		u = Light - pos;
		tmp = pos *4 REFLEC;
		oPos = tmp *4 VIEWPROJ;
		u = normalize(u);
		w = RelativeToNormal(u,N);
	[SPECULAR]
		oSpecular = med + med*w;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1 = pos - Light;
	[SHADER]
		u = coord(Tex1);
		u.w = norm( u.xyz );
		if (u.w>Range.x) discard;
		val = coord(Tex0);
		val.zw = value_zero.zw;
		val.xy = fractionnal( val.xy );
		col = sample(0,val.xy);
		bump = samplehalf(1,val.xy);
		col.rgb = col.rgb * Color.rgb;
		tmp = HalfScaleNorm(Specular);
		tmp.x = dot(bump,tmp);
		u.x = Attenuation.x / u.w;
		val = CompleteFallOffRangeValue(u.w,Range,u.x);
		u.w = 0.0;
		tmp.x = tmp.x * u.x;
		tmp.x = tmp.x + tmp.x;
		tmp = max(tmp.xxxx,value_zero);
		Out = col;
		Out.rgb = col.rgb * tmp.rgb;
		Out.rgb = min(Out.rgb,value_one.rgb);
	[RENDER_STATE]
)FX" FX_ADDITIVE "\t\tTexture[0] Tex\n\t\tTexture[1] Bump\n" FX_LINEAR01
    "\t\tTextureCoordinate[0] TexCoo0\n" FX_ALPHATEST "[END]\n";

// Same lighting as bump_wo without the doubling step: for a bump dot product of 0.4 and a falloff
// of 1, this text scales the colour by 0.4 where bump_wo scales it by 0.8. The light vector w is
// packed as 0.5 + 0.5*w because a colour output carries 0 to 1. pos - Light travels unnormalised
// in oTexture1 so that the pixel stage can measure the true distance, discard beyond Range.x and
// divide Attenuation.x by it. Negative light is raised to 0, so faces turned away receive nothing.
static const char bump_wo_added[] = R"FX([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	CONST med=0.5,0.5,0.5,0.0;
	TEXTURE Tex;
	TEXTURE Bump;
	MATRIX WORLD;
	MATRIX REFLEC;
	MATRIX VIEWPROJ;
	VECTOR Light;
	PSVECTOR Color;
	PSVECTOR Attenuation;
	PSVECTOR Range;
	VECTOR VSParams;
	PSVECTOR PSParams;
	PSCONST value_zero=0.0,0.0,0.0,0.0;
	PSCONST value_one=1.0,1.0,1.0,0.0;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		pos = iPos *4 WORLD;
		N = iNorm *3 WORLD;
		N = normalize(N);
		u = Light - pos;
		tmp = pos *4 REFLEC;
		oPos = tmp *4 VIEWPROJ;
		u = normalize(u);
		w = RelativeToNormal(u,N);
	[SPECULAR]
		oSpecular = med + med*w;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1 = pos - Light;
	[SHADER]
		u = coord(Tex1);
		u.w = norm( u.xyz );
		if (u.w>Range.x) discard;
		val = coord(Tex0);
		val.zw = value_zero.zw;
		val.xy = fractionnal( val.xy );
		col = sample(0,val.xy);
		bump = samplehalf(1,val.xy);
		col.rgb = col.rgb * Color.rgb;
		tmp = HalfScaleNorm(Specular);
		tmp = dot(bump,tmp);
		u.x = Attenuation.x / u.w;
		val = CompleteFallOffRangeValue(u.w,Range,u.x);
		tmp.x = tmp.x * u.x;
		tmp = max(tmp.xxxx,value_zero);
		Out = col;
		Out.rgb = col.rgb * tmp.rgb;
		Out.rgb = min(Out.rgb,value_one.rgb);
	[RENDER_STATE]
)FX" FX_ADDITIVE "\t\tTexture[0] Tex\n\t\tTexture[1] Bump\n" FX_LINEAR01
    "\t\tTextureCoordinate[0] TexCoo0\n" FX_ALPHATEST "[END]\n";

// Directional variant of bump_wo: with no light position there is no distance, falloff or discard.
// LightDir takes the place of Light - pos, so it must point from the surface towards the light,
// and it must not be zero because it is normalised. The tangent-space vector goes through a
// texture coordinate, which can hold negative values, so the 0.5 packing is not needed. The dot
// product is doubled and then limited to 0 to 1; 0.3 gives 0.6 and 0.7 gives 1.
static const char bump_wo_d[] = R"FX([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	TEXTURE Tex;
	TEXTURE Bump;
	MATRIX WORLD;
	MATRIX REFLEC;
	MATRIX VIEWPROJ;
	VECTOR LightDir;
	PSVECTOR Color;
	VECTOR VSParams;
	PSVECTOR PSParams;
	PSCONST value_zero=0.0,0.0,0.0,0.0;
	PSCONST value_one=1.0,1.0,1.0,0.0;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		pos = iPos *4 WORLD;
		N = iNorm *3 WORLD;
		N = normalize(N);
		u = normalize(LightDir);
		w = RelativeToNormal(u,N);
		tmp = pos *4 REFLEC;
		oPos = tmp *4 VIEWPROJ;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1 = w;
	[SHADER]
		val = coord(Tex0);
		val.zw = value_zero.zw;
		val.xy = fractionnal( val.xy );
		col = sample(0,val.xy);
		bump = samplehalf(1,val.xy);
		col.rgb = col.rgb * Color.rgb;
		l = coord(Tex1);
		tmp.x = dot(bump,l);
		tmp.x = tmp.x + tmp.x;
		tmp = max(tmp.xxxx,value_zero);
		tmp = min(tmp,value_one);
		Out = col;
		Out.rgb = col.rgb * tmp.rgb;
	[RENDER_STATE]
)FX" FX_ADDITIVE "\t\tTexture[0] Tex\n\t\tTexture[1] Bump\n" FX_LINEAR01
    "\t\tTextureCoordinate[0] TexCoo0\n" FX_ALPHATEST "[END]\n";

static const char bump_wo_d_amb[] = R"FX([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	CONST zero;
	CONST up=0.0,-1.0,0.0;
	TEXTURE Tex;
	TEXTURE Bump;
	MATRIX WORLD;
	MATRIX REFLEC;
	MATRIX VIEWPROJ;
	VECTOR LightDir;
	PSVECTOR Color;
	PSVECTOR Ambient;
	VECTOR VSParams;
	PSVECTOR PSParams;
	PSCONST value_zero=0.0,0.0,0.0,0.0;
	PSCONST value_one=1.0,1.0,1.0,0.0;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		pos = iPos *4 WORLD;
		N = iNorm *3 WORLD;
		N = normalize(N);
		u = normalize(LightDir);
		T = tgt(up,N);
		T = normalize(T);
		w = zero;
		w.x = u | T;
		T = N ^ T;
		w.y = u | T;
		w.z = u | N;
		tmp = pos *4 REFLEC;
		oPos = tmp *4 VIEWPROJ;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1 = w;
	[SHADER]
		val = coord(Tex0);
		val.zw = value_zero.zw;
		val.xy = fractionnal( val.xy );
		col = sample(0,val.xy);
		bump = samplehalf(1,val.xy);
		amb = col;
		amb.rgb = col.rgb * Ambient.rgb;
		col.rgb = col.rgb * Color.rgb;
		l = coord(Tex1);
		tmp.x = dot(bump,l);
		tmp.x = tmp.x + tmp.x;
		tmp = max(tmp.xxxx,value_zero);
		tmp = min(tmp,value_one);
		Out = col;
		Out.rgb = col.rgb * tmp.rgb + amb.rgb;
		Out.rgb = min(Out.rgb,value_one.rgb);
	[RENDER_STATE]
		Texture[0] Tex
		Texture[1] Bump
		ZBuffer True
		ZBufferWrite True
)FX" FX_LINEAR01 "\t\tTextureCoordinate[0] TexCoo0\n\t\tAlphaTest True\n\t\tAlphaRef VAR\n\t\tAlphaFunc Greater\n[END]\n";

// Lights the surface with Ambient and two point lights in one pass. u and u2 run from the light to
// the surface, so N is negated before the diffuse dot products, and that must come after w.z and
// w2.z have used the original N. The attenuations a1 and a2 are taken from the raw vectors, before
// normalize removes their length. Both diffuse factors are limited to 0 to 1, so a light adds at
// most its own colour. The bump terms then brighten or darken: a sum of 0.5 gives 1.5 times the
// lit texel.
static const char bump[] = R"FX([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	CONST zero;
	CONST one=1.0,1.0,1.0,1.0;
	CONST med=0.5,0.5,0.5,0.0;
	CONST up=0.0,-1.0,0.0;
	TEXTURE Tex;
	TEXTURE Bump;
	MATRIX WORLD;
	MATRIX REFLEC;
	MATRIX VIEWPROJ;
	VECTOR Ambient;
	VECTOR Camera;
	VECTOR Specular;
	VECTOR Light;
	VECTOR Color;
	VECTOR Attenuation;
	VECTOR Light2;
	VECTOR Color2;
	VECTOR Attenuation2;
	PSCONST value_zero=0.0,0.0,0.0,0.0;
	VECTOR VSParams;
	PSVECTOR PSParams;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		pos = iPos *4 WORLD;
		N = iNorm *3 WORLD;
		u = pos - Light;
		u2 = pos - Light2;
		tmp = pos *4 REFLEC;
		oPos = tmp *4 VIEWPROJ;
		a1 = inv(u);
		a1.x = a1.x * Attenuation.x;
		a2 = inv(u2);
		a2.x = a2.x * Attenuation2.x;
		u = normalize(u);
		u2 = normalize(u2);
		T = tgt(up,N);
		T = normalize(T);
		B = N ^ T;
		w = zero;
		w.x = u | T;
		w.y = u | B;
		w.z = u | N;
		w2 = zero;
		w2.x = u2 | T;
		w2.y = u2 | B;
		w2.z = u2 | N;
	[DIFFUSE]
		N = -N;
		d1 = zero;
		d1.x = u | N;
		d1.x = d1.x * a1.x;
		d1 = max(d1.xxxx,zero);
		d1 = min(d1,one);
		d2 = zero;
		d2.x = u2 | N;
		d2.x = d2.x * a2.x;
		d2 = max(d2.xxxx,zero);
		d2 = min(d2,one);
		oDiffuse = Ambient + Color * d1 + Color2 * d2;
		oDiffuse.w = 1.0;
	[SPECULAR]
		oSpecular = med + med * w;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1 = med + med * w2;
	[SHADER]
		val = coord(Tex0);
		val.zw = value_zero.zw;
		val.xy = fractionnal( val.xy );
		col = sample(0,val.xy);
		bump = sample(1,val.xy);
		col.rgb = col.rgb * Diffuse.rgb;
		tmp = coord(Tex1);
		t1 = dotbx2(bump,tmp);
		t2 = dotbx2(bump,Specular);
		t1 = t1 + t2;
		Out = col;
		Out.rgb = col.rgb + t1.rgb * col.rgb;
	[RENDER_STATE]
		Texture[0] Tex
		Texture[1] Bump
		ZBuffer True
)FX" FX_LINEAR01 "\t\tTextureCoordinate[0] TexCoo0\n" FX_ALPHATEST "[END]\n";

// Written directly in morph form: position and normal are blended from two vertex sets by
// Interpolant. The light strength is computed per vertex as w.z times Attenuation.x over distance,
// limited to 0 to 1. Before the range function is applied, Attenuation.x of 50 at distance 100
// gives 0.5, and with w.z at 0.8 the factor k is 0.4. The pixel stage adds the bump term on top of
// that colour. Depth is tested but not written.
static const char morph[] = R"FX([VERTEXFORMAT]
	MORPH
[DEFINES]
	CONST zero;
	CONST one=1.0,1.0,1.0,1.0;
	CONST med=0.5,0.5,0.5,0.0;
	TEXTURE Tex;
	TEXTURE Bump;
	MATRIX WORLD;
	MATRIX REFLEC;
	MATRIX VIEWPROJ;
	VECTOR Light;
	VECTOR Color;
	VECTOR Attenuation;
	VECTOR Range;
	VECTOR Interpolant;
	VECTOR VSParams;
	PSVECTOR PSParams;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		pos = interpolate(iPos,iPos2,Interpolant,WORLD);
		N = normal_interpolate(iNorm,iNorm2,Interpolant,WORLD);
		N = normalize(N);
		u = Light - pos;
		u.w = 0.0;
		tmp = pos *4 REFLEC;
		oPos = tmp *4 VIEWPROJ;
		d = zero;
		d.x = norm( u.xyz );
		tmp = zero;
		tmp.x = Attenuation.x / d.x;
		val = d.xxxx;
		val = CompleteFallOffRange(Range,tmp.x);
		u.xyz = u.xyz / d.xxx;
		w = RelativeToNormal(u,N);
	[DIFFUSE]
		k = w.zzzz * tmp.xxxx;
		k = max(k,zero);
		k = min(k,one);
		oDiffuse = Color * k;
		oDiffuse.w = 1.0;
	[SPECULAR]
		oSpecular = med + med * w;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		val = coord(Tex0);
		val.xy = fractionnal( val.xy );
		col = sample(0,val.xy);
		bump = samplehalf(1,val.xy);
		col.rgb = col.rgb * Diffuse.rgb;
		tmp = HalfScaleNorm(Specular);
		t.x = dot(bump,tmp);
		Out = col;
		Out.rgb = col.rgb + t.xxx * col.rgb;
	[RENDER_STATE]
)FX" FX_ADDITIVE "\t\tTexture[0] Tex\n\t\tTexture[1] Bump\n\t\tZBuffer True\n\t\tZBufferWrite False\n" FX_LINEAR01
    "\t\tTextureCoordinate[0] TexCoo0\n" FX_ALPHATEST "[END]\n";

const char* script_bump_wo = bump_wo;
const char* script_bump_wo_morph = MorphForm(bump_wo);
const char* script_bump_wo_added = bump_wo_added;
const char* script_bump_wo_added_morph = MorphForm(bump_wo_added);
const char* script_bump_wo_d = bump_wo_d;
const char* script_bump_wo_d_morph = MorphForm(bump_wo_d);
const char* script_bump_wo_d_amb = bump_wo_d_amb;
const char* script_bump_wo_d_amb_morph = MorphForm(bump_wo_d_amb);
const char* script_bump = bump;
const char* script_morph = morph;
// Conversion runs the other way here: the morph text is the source and PlainForm derives the
// static one. Edits to this effect belong in morph and reach both pointers.
const char* script_morph_plain = PlainForm(morph);

// ------------------------------------------------------------------ skinned and environment-mapped

static const char bump2[] = R"FX([VERTEXFORMAT]
	XYZ NORMAL BLEND TEX0
[DEFINES]
	CONST zero;
	CONST one=1.0,1.0,1.0,1.0;
	CONST med=0.5,0.5,0.5,0.0;
	TEXTURE Tex;
	TEXTURE Bump;
	TEXTURE Env;
	MATRIX WORLD;
	MATRIX REFLEC;
	MATRIX VIEWPROJ;
	MATRIX PALETTE[192];
	VECTOR Light;
	PSVECTOR Color;
	VECTOR Attenuation;
	VECTOR Range;
	VECTOR Factor;
	VECTOR Camera;
	VECTOR Borne;
	PSVECTOR Limit;
	VECTOR VSParams;
	PSVECTOR PSParams;
	PSCONST psenv=0.2,0.2,0.8,1.0;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		pos = iWeights.xxxx*iPos*4PALETTE[iWIndices.x] + iWeights.yyyy*iPos*4PALETTE[iWIndices.y];
		tmp2 = iWeights.zzzz*iPos*4PALETTE[iWIndices.z] + iWeights.wwww*iPos*4PALETTE[iWIndices.w];
		pos+=tmp2;
		N = iWeights.xxxx*iNorm*3PALETTE[iWIndices.x] + iWeights.yyyy*iNorm*3PALETTE[iWIndices.y];
		tmp3 = iWeights.zzzz*iNorm*3PALETTE[iWIndices.z] + iWeights.wwww*iNorm*3PALETTE[iWIndices.w];
		N+=tmp3;
		N = -N;
		N = normalize(N);
		v = pos - Camera;
		v = normalize(v);
		r = N + N + v;
		r = normalize(r);
		u = Light - pos;
		tmp = pos *4 REFLEC;
		oPos = tmp *4 VIEWPROJ;
		d = zero;
		d.x = norm( u.xyz );
		tmp = zero;
		tmp.x = Attenuation.x / d.x;
		val = d.xxxx;
		val = CompleteFallOffRange(Range,tmp.x);
		u.xyz = u.xyz / d.xxx;
		w = RelativeToNormal(u,N);
	[DIFFUSE]
		oDiffuse = med + med * w;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1.x = med.x - med.x * r.x;
		oTexture1.y = med.x + med.x * r.y;
		oTexture1.z = Factor.x;
		oTexture1.w = min(tmp.x,Borne.x);
	[SHADER]
		val = coord(Tex0);
		val.xy = fractionnal( val.xy );
		col = sample(0,val.xy);
		bump = samplehalf(1,val.xy);
		e = coord(Tex1);
		e.xy = e.xy + psenv.xy * bump.xy;
		s = sample(2,e.xy);
		s.rgb = s.rgb * Color.rgb;
		s.rgb = s.rgb * e.www;
		col.rgb = col.rgb * Color.rgb;
		col.rgb = col.rgb * e.www;
		tmp = HalfScaleNorm(Diffuse);
		l.x = dot(bump,tmp);
		l.x = l.x + l.x;
		l.x = max(l.x,0.0);
		l.x = min(l.x,Limit.x);
		Out = col;
		Out.rgb = col.rgb * l.xxx + e.zzz * s.rgb;
	[RENDER_STATE]
)FX" FX_ADDITIVE "\t\tTexture[0] Tex\n\t\tTexture[1] Bump\n\t\tTexture[2] Env\n\t\tZBuffer True\n\t\tZBufferWrite False\n" FX_LINEAR012
    "\t\tTextureCoordinate[0] TexCoo0\n" FX_ALPHATEST "[END]\n";

// The reflection vector is twice the unit normal plus the unit eye-to-surface vector, normalised
// again. It becomes an environment coordinate as 0.5 - 0.5*N.x and 0.5 + 0.5*N.y, so N.x = N.y =
// 0.6 looks up (0.2, 0.8), which the bump sample then shifts by 0.2 times its xy. The vertex light
// multiplies base and environment together, so reflections darken in shade. Env is on unit 1 and
// Bump on unit 2, the reverse of bump2, and the sample calls depend on that.
static const char envmap_bump[] = R"FX([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	MATRIX WORLD;
	MATRIX REFLEC;
	MATRIX VIEWPROJ;
	VECTOR VECLIGHT;
	VECTOR CAMERA;
	VECTOR Ambient;
	VECTOR Color;
	VECTOR VSParams;
	PSVECTOR PSParams;
	CONST one=1.0,1.0,1.0,1.0;
	CONST med=0.5,0.3;
	TEXTURE Tex;
	TEXTURE Env;
	TEXTURE Bump;
	PSCONST psone=0.2,0.2,0.8,1.0;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		pos = iPos *4 WORLD;
		tNorm = iNorm *3 WORLD;
		tNorm = normalize(tNorm);
		e = pos - CAMERA;
		e = normalize(e);
		N = tNorm + tNorm + e;
		N = normalize(N);
		ripoux.x = ( tNorm | VECLIGHT );
		tmp = pos *4 REFLEC;
		oPos = tmp *4 VIEWPROJ;
	[DIFFUSE]
		ripoux.x = max(ripoux.x,0.0);
		oDiffuse.xyz = Ambient.xyz + Color.xyz * ripoux.xxx;
		oDiffuse.w = 1.0;
	[MAPPING0]
		oTexture0.x = iTexture0.x;
		oTexture0.y = iTexture0.y;
	[MAPPING1]
		oTexture1.x = med.x - med.x * N.x;
		oTexture1.y = med.x + med.x * N.y;
	[SHADER]
		v = coord(Tex1);
		v.zw = psone.aa;
		b = samplehalf(2,Tex0);
		b.xy = psone.xy * b.xy;
		m.xy = v.xy + b.xy;
		Out = sample(0,Tex0);
		col = sample(1,m.xy);
		Out.rgb = Out.rgb + col.rgb;
		Out.rgb = Out.rgb * Diffuse.rgb;
	[RENDER_STATE]
		ShadeMode Smooth
		Texture[0] Tex
		Texture[1] Env
		Texture[2] Bump
		ZBuffer True
		TextureCoordinate[0] TexCoo0
)FX" FX_LINEAR012 FX_ALPHATEST "[END]\n";

// envmap_bump without the directional term: the vertex colour is Ambient alone, so VECLIGHT plays
// no part in the result. The line that computes tNorm matters beyond this text, because
// MorphAmbNormalised searches for what it turns into.
static const char envmap_bump_amb[] = R"FX([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	MATRIX WORLD;
	MATRIX REFLEC;
	MATRIX VIEWPROJ;
	VECTOR VECLIGHT;
	VECTOR CAMERA;
	VECTOR Ambient;
	VECTOR VSParams;
	PSVECTOR PSParams;
	CONST one=1.0,1.0,1.0,1.0;
	CONST med=0.5,0.3;
	TEXTURE Tex;
	TEXTURE Env;
	TEXTURE Bump;
	PSCONST psone=0.2,0.2,0.8,1.0;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		pos = iPos *4 WORLD;
		tNorm = iNorm *3 WORLD;
		e = pos - CAMERA;
		e = normalize(e);
		N = tNorm + tNorm + e;
		N = normalize(N);
		tmp = pos *4 REFLEC;
		oPos = tmp *4 VIEWPROJ;
	[DIFFUSE]
		oDiffuse.xyz = Ambient.xyz;
		oDiffuse.w = 1.0;
	[MAPPING0]
		oTexture0.x = iTexture0.x;
		oTexture0.y = iTexture0.y;
	[MAPPING1]
		oTexture1.x = med.x - med.x * N.x;
		oTexture1.y = med.x + med.x * N.y;
	[SHADER]
		v = coord(Tex1);
		v.zw = psone.aa;
		b = samplehalf(2,Tex0);
		b.xy = psone.xy * b.xy;
		m.xy = v.xy + b.xy;
		Out = sample(0,Tex0);
		col = sample(1,m.xy);
		Out.rgb = Out.rgb + col.rgb;
		Out.rgb = Out.rgb * Diffuse.rgb;
	[RENDER_STATE]
		ShadeMode Smooth
		Texture[0] Tex
		Texture[1] Env
		Texture[2] Bump
		ZBuffer True
		TextureCoordinate[0] TexCoo0
)FX" FX_LINEAR012 FX_ALPHATEST "[END]\n";

// The morph form of the ambient-only text normalises its interpolated normal.
static const char* MorphAmbNormalised() {
    // MorphFormText is used instead of MorphForm because the converted text still has to be edited
    // as a string. Blending two unit normals shortens them: halfway between (1,0,0) and (0,1,0)
    // the length is about 0.71, which would give the eye vector too much weight in N = tNorm +
    // tNorm + e.
    std::string s = MorphFormText(envmap_bump_amb);
    // Must match the converted text exactly, down to spacing and the newline. The newline is part
    // of the match so that the insertion starts on a line of its own.
    const char* at = "normal_interpolate(iNorm,iNorm2,Interpolant,WORLD);\n";
    size_t p = s.find(at);
    // Inserted directly after the interpolation, ahead of the lines that read tNorm. If the search
    // text is not found, the script is published without this line and no error is raised.
    if (p != std::string::npos) s.insert(p + strlen(at), "\t\ttNorm = normalise(tNorm);\n");
    // s dies when the function returns, so its c_str() could not be handed out; KeepText supplies
    // the pointer that outlives it.
    return KeepText(s);
}

// bump2 is published in its skinned form alone. Its lighting packs extra values into the second
// coordinate set: xy is the environment lookup, z the reflection strength from Factor.x, and w the
// falloff capped at Borne.x. The pixel stage scales both the texel and the reflection by w, and
// caps the bump light at Limit.x.
const char* script_bump2 = bump2;
const char* script_envmap_bump = envmap_bump;
const char* script_envmap_bump_morph = MorphForm(envmap_bump);
const char* script_envmap_bump_amb = envmap_bump_amb;
const char* script_envmap_bump_morph_amb = MorphAmbNormalised();

// ------------------------------------------------------------------ water and reflection overlay

// The water surface; WATER_DECLS lets the ambient forms declare "Bump" before "Env".
#define WATER_HEAD(TEXTURES) std::string("[VERTEXFORMAT]\n\tXYZ NORMAL TEX0\n[DEFINES]\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n" \
    "\tPSVECTOR SCALE;\n\tPSVECTOR PARAMS;\n\tPSVECTOR PARAMS2;\n\tPSVECTOR PARAMS3;\n\tPSVECTOR Color;\n\tTEXTURE Tex;\n" \
    TEXTURES "\tVECTOR VSParams;\n\tPSVECTOR PSParams;\n")

// Covers everything from the technique to the wave offset and stops inside [SHADER], so a ripple
// fragment and WATER_END must follow. The clip position is copied into oTexture1 for the pixel
// stage to use as q. SCALE.z drives the motion: multiplied by PARAMS2 and PARAMS3 it moves the
// phases of six sines, whose sums, scaled by PARAMS.z and PARAMS.w, form o. The later fragments
// rely on q, o, the shifted base coordinate t, and r, which starts as q and keeps its w for the
// divide.
static const std::string WATER_VERTEX = R"FX([TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		pos = iPos *4 WORLD;
		vPos = pos *4 VIEWPROJ;
		oPos = vPos;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1.xyzw = vPos.xyzw;
	[SHADER]
		q = coord(Tex1);
		s = SCALE.zzzz;
		wx.x = sin(q.x + PARAMS2.x * s.x);
		wx.y = sin(PARAMS2.w * q.y + PARAMS2.y * s.x);
		wx.z = sin(q.z + PARAMS2.z * s.x);
		wy.x = sin(q.x + PARAMS3.x * s.x);
		wy.y = sin(0.1 + PARAMS3.w * q.y + PARAMS3.y * s.x);
		wy.z = sin(q.z + PARAMS3.z * s.x);
		wy.z = q.z * wy.z;
		o.x = wx.x + wx.y + wx.z;
		o.y = wy.x + wy.y + wy.z;
		o.x = PARAMS.z * o.x;
		o.y = PARAMS.w * o.y;
		t = coord(Tex0);
		t.xy = t.xy + PARAMS.xx * o.xy;
		t.y = t.y + PARAMS.y * s.x;
		t.xy = fractionnal( t.xy );
		r = q;
)FX";

// The offset is added before WATER_END divides by w, so the ripple shrinks with distance: an
// offset of 1 moves the lookup by 0.5 at w = 2 but by 0.1 at w = 10, before SCALE is applied.
static const std::string WATER_RIPPLE = "\t\tr.xy = r.xy + o.xy;\n";

// Replaces the sine ripple with two bump reads, one at swapped coordinates moved by the waves and
// one at t. Subtracting 0.5 centres each read, so a stored 0.5 causes no shift. r.xy first serves
// as a lookup coordinate and is then rebuilt from q.xy, while r.w stays intact for the divide.
// UNIT is turned into text by the preprocessor, so pass a literal digit, not a variable.
#define WATER_RIPPLE_BUMP(UNIT) "\t\tr.xy = o.xy + t.yx;\n\t\tm = sample(" #UNIT ",r.xy);\n" \
    "\t\tm.x = m.x - 0.5;\n\t\tm.y = m.y - 0.5;\n\t\tr.xy = q.xy + m.xy;\n\t\tm = sample(" #UNIT ",t.xy);\n" \
    "\t\tm.x = m.x - 0.5;\n\t\tm.y = m.y - 0.5;\n\t\tr.xy = r.xy + m.xy;\n"

// Dividing by w turns the clip position into screen position, and SCALE.xy maps it to the
// reflection texture: with SCALE.x at 0.5, a value of 0.4 reads at 0.7. The clamp keeps rippled
// lookups from leaving the texture at its edges. Color multiplies base and reflection alike, while
// alpha comes from the base texture. The unit numbers here must agree with the sample calls,
// including the 2 given to WATER_RIPPLE_BUMP.
static const std::string WATER_END = R"FX(		r.xy = r.xy / r.ww;
		r.x = 0.5 + SCALE.x * r.x;
		r.y = 0.5 + SCALE.y * r.y;
		r.xy = clamp(r.xy,0.0,1.0);
		col = sample(0,t.xy);
		ref = sample(1,r.xy);
		Out.rgb = ref.rgb + col.rgb;
		Out.rgb = Out.rgb * Color.rgb;
		Out.a = col.a;
	[RENDER_STATE]
		ShadeMode Smooth
		Texture[0] Tex
		Texture[1] Env
		Texture[2] Bump
		ZBuffer True
		ZBufferWrite True
		TextureCoordinate[0] TexCoo0
)FX" FX_LINEAR012 "[END]\n";

// These have to remain string literals, because WATER_HEAD joins them to its neighbours by literal
// concatenation. They change declaration order alone; the units are fixed by the Texture lines in
// WATER_END.
#define WATER_ENV_BUMP "\tTEXTURE Env;\n\tTEXTURE Bump;\n"
#define WATER_BUMP_ENV "\tTEXTURE Bump;\n\tTEXTURE Env;\n"

// The pieces must be joined in this order, as each continues the section the previous one left
// open. WATER_VERTEX, WATER_RIPPLE and WATER_END are strings built at start-up in order of
// definition, so they must stay above these lines. The joined string is a temporary, hence
// KeepText.
const char* script_water = KeepText(WATER_HEAD(WATER_ENV_BUMP) + WATER_VERTEX + WATER_RIPPLE + WATER_END);
const char* script_water_bump = KeepText(WATER_HEAD(WATER_ENV_BUMP) + WATER_VERTEX + WATER_RIPPLE_BUMP(2) + WATER_END);
const char* script_water_amb = KeepText(WATER_HEAD(WATER_BUMP_ENV) + WATER_VERTEX + WATER_RIPPLE + WATER_END);
const char* script_water_amb_bump = KeepText(WATER_HEAD(WATER_BUMP_ENV) + WATER_VERTEX + WATER_RIPPLE_BUMP(2) + WATER_END);

// The reflection overlay; REF_NORMAL and REF_SCALE are the two lines the morph form changes.
static std::string RefText(const char* normalise, const char* scaleLines) {
    // The normalise text lands before tN is first used, and scaleLines between the turn into LIGHT
    // space and the texture coordinate; both must bring their own tabs and newlines. The diffuse
    // factor is 1 - 0.5*N.z - 0.075 with negative N.z counted as 0, so N.z = 1 gives 0.425 and N.z
    // = 0 gives 0.925, strongest at grazing angles. The texture scales the highlight as r1*(1 +
    // r0). Alpha is fixed at 0.63, so the overlay covers 63% and the frame keeps 37%.
    return std::string(R"FX([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	CONST zero;
	CONST one=1.0,1.0,1.0,1.0;
	CONST med=0.5,0.5,0.5,0.0;
	CONST cst=0.075,0.075,0.075,0.0;
	PSCONST psone=1.0,1.0,1.0,0.63;
	TEXTURE Tex;
	TEXTURE Phong;
	MATRIX LIGHT;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR Camera;
	VECTOR VSParams;
	PSVECTOR PSParams;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		pos = iPos *4 WORLD;
		tN = iNorm *3 WORLD;
)FX") + normalise + R"FX(		N = tN *3 VIEWPROJ;
		oPos = pos *4 VIEWPROJ;
	[DIFFUSE]
		f = zero;
		f.x = 0.5 * N.z;
		f = max(f.xxxx,zero);
		f = one - f - cst;
		f = max(f,zero);
		oDiffuse.xyz = f.xyz;
		oDiffuse.w = 1.0;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		v = pos - Camera;
		v = normalize(v);
		s = zero;
		s.x = tN | v;
		u = 2.0 * s.xxxx * tN - v;
		u = normalize(u);
		u = u *3 LIGHT;
)FX" + scaleLines + R"FX(		oTexture1.xy = med.xy - u.xy;
	[SHADER]
		r0 = sample(0,Tex0);
		r1 = sample(1,Tex1);
		r1 = r0 * r1 + r1;
		r1 = r1 * Diffuse;
		r1.a = psone.a;
		Out = r1;
	[RENDER_STATE]
		ShadeMode Smooth
		Texture[0] Tex
		Texture[1] Phong
		Blend True
		SrcBlend SrcAlpha
		DstBlend InvSrcAlpha
		TextureCoordinate[0] TexCoo0
[END]
)FX";
}

// Together with med.xy - u.xy these lines give 0.5 - 0.5*u.x and 0.5 + 0.5*u.y, so a reflection of
// (0.6, 0.6) reads the texture at (0.2, 0.8).
const char* script_ref = KeepText(RefText("", "\t\tu.x = 0.5 * u.x;\n\t\tu.y = -0.5 * u.y;\n"));
// The morph form normalises the blended normal and halves both components with the same sign, so
// (0.6, 0.6) reads at (0.2, 0.2). The string behind c_str() lives until the end of this statement,
// long enough for the MorphForm call.
const char* script_ref_morph =
    MorphForm(RefText("\t\ttN = normalise(tN);\n", "\t\tu.xy = med.xy * u.xy;\n").c_str());
