// The built-in base effects of the render layer, in the effect language: each effect is
// single-technique and single-pass.
#include "shader/builtin_sources.h"

// Transforms in two steps, WORLD and then VIEWPROJ, and multiplies the texel by the vertex colour,
// alpha included. The 0 in sample(0,...) is tied to Tex by the Texture[0] line, so the two numbers
// must change together; the same holds for every sampler in the effects below.
const char shader_hll_diffuse[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
[TECHNIQUE]
[PASS0]
	[POSITION]
		pos = iPos *4 WORLD;
		oPos = pos *4 VIEWPROJ;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		Out = sample(0,Tex0);
		Out = Out * Diffuse;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// The alpha test reads the texel before the vertex colour is applied, so fading through Diffuse
// does not make pixels drop out. With 8-bit alpha, 15 (0.0588) is discarded and 16 (0.0627) is
// kept.
const char shader_hll_diffuse_alphatest[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
[TECHNIQUE]
[PASS0]
	[POSITION]
		pos = iPos *4 WORLD;
		oPos = pos *4 VIEWPROJ;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		Out = sample(0,Tex0);
		if (Out.a<0.0625) discard;
		Out = Out * Diffuse;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// Takes the position to clip space with the single matrix MODEL, which therefore has to hold the
// whole transform; the shading is that of shader_hll_diffuse.
const char shader_hll_diffuse_model[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX MODEL;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 MODEL;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		Out = sample(0,Tex0);
		Out = Out * Diffuse;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// Joins the single-matrix transform with the fixed alpha test. The test again comes before the
// multiplication: a texel alpha of 0.5 under a vertex alpha of 0.05 is kept, although the pixel
// goes out with alpha 0.025.
const char shader_hll_diffuse_alphatest_model[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX MODEL;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 MODEL;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		Out = sample(0,Tex0);
		if (Out.a<0.0625) discard;
		Out = Out * Diffuse;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// Writes the vertex colour alone. The vertex format has no texture coordinate, so vertices laid
// out for the textured effects do not fit it.
const char shader_hll_diffuse_nomap[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE
[DEFINES]
	MATRIX MODEL;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 MODEL;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[SHADER]
		Out = Diffuse;
[END]
)EFFECT";

// Multiplies the texel by the vertex colour, and the position needs only PROJ. Vertices must
// therefore already be in the space that PROJ starts from, with no world or view step applied
// here.
const char shader_hll_quad[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX PROJ;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 PROJ;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		Out = sample(0,Tex0);
		Out = Out * Diffuse;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// The plain quads' effect of the render layer (not a row of its table): shader_hll_quad over a
// plain white texture, whose every sample is exactly 1, without the texture read.
const char shader_hll_quad_plain[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	MATRIX PROJ;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 PROJ;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		Out = Diffuse;
[END]
)EFFECT";

// Colour is texel times Diffuse, but alpha is set to 1.0, so neither the texture's alpha nor the
// vertex alpha reaches the output. A texel alpha of 0.2 still goes out as 1.0.
const char shader_hll_quad_blend[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX PROJ;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 PROJ;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		Out = sample(0,Tex0);
		Out.rgb = Out.rgb * Diffuse.rgb;
		Out.a = 1.0;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// The threshold is a vertex constant, carried to the pixel stage in the spare z of the texture
// coordinate; that is why the shader fetches the whole coordinate first and samples with tmp.xy.
// The test follows the multiplication, so the vertex alpha counts: texel 0.8 times vertex 0.5 is
// 0.4 and is discarded at a threshold of 0.5.
const char shader_hll_quad_alphatest[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX PROJ;
	VECTOR ALPHA;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 PROJ;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
		oTexture0.z = ALPHA.x;
	[SHADER]
		tmp = coord(Tex0);
		Out = sample(0,tmp.xy);
		Out = Out * Diffuse;
		if (Out.a<tmp.z) discard;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// Multiplies two textures and the vertex colour in all four components. Each texture has its own
// coordinate set, so the vertices must supply both, and a zero alpha in any of the three factors
// makes the result's alpha zero.
const char shader_hll_quad2[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0 TEX1
[DEFINES]
	TEXTURE Tex;
	MATRIX PROJ;
	TEXTURE Tex2;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 PROJ;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1.xy = iTexture1.xy;
	[SHADER]
		t1 = sample(0,Tex0);
		t2 = sample(1,Tex1);
		Out = t1 * t2;
		Out = Out * Diffuse;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
		Texture[1] Tex2
		TextureCoordinate[1] TexCoo1
[END]
)EFFECT";

const char shader_hll_quadblur[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0 TEX1 TEX2 TEX3
[DEFINES]
	TEXTURE Tex;
	MATRIX PROJ;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 PROJ;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1.xy = iTexture1.xy;
	[MAPPING2]
		oTexture2.xy = iTexture2.xy;
	[MAPPING3]
		oTexture3.xy = iTexture3.xy;
	[SHADER]
		t0 = sample(0,Tex0);
		t1 = sample(0,Tex1);
		t2 = sample(0,Tex2);
		t3 = sample(0,Tex3);
		Out = t0 + t1 + t2 + t3;
		Out = Out * Diffuse;
		Out.a = 1.0;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
		TextureCoordinate[1] TexCoo1
		TextureCoordinate[2] TexCoo2
		TextureCoordinate[3] TexCoo3
[END]
)EFFECT";

const char shader_hll_quadbump[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0 TEX1 TEX2 TEX3
[DEFINES]
	TEXTURE Tex;
	MATRIX PROJ;
	TEXTURE Bump;
	TEXTURE Colors;
	TEXTURE Vectors;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 PROJ;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1.xy = iTexture1.xy;
	[MAPPING2]
		oTexture2.xy = iTexture2.xy;
	[MAPPING3]
		oTexture3.xy = iTexture3.xy;
	[SHADER]
		colors = sample(0,Tex0);
		bump = sample(1,Tex1);
		vectors = sample(2,Tex2);
		tex = sample(3,Tex3);
		d = dotbx2(bump,vectors);
		Out.rgb = tex.rgb * d.xxx;
		Out.rgb = Out.rgb * colors.rgb;
		Out.rgb = Out.rgb * Diffuse.rgb;
		Out.rgb = Out.rgb * 2.0;
		Out.a = Diffuse.a;
	[RENDER_STATE]
		Texture[0] Colors
		TextureCoordinate[0] TexCoo0
		Texture[1] Bump
		TextureCoordinate[1] TexCoo1
		Texture[2] Vectors
		TextureCoordinate[2] TexCoo2
		Texture[3] Tex
		TextureCoordinate[3] TexCoo3
[END]
)EFFECT";

// Shifts the second read by the first: the bump texel is expanded to -1..1 and scaled by psm, so
// the coordinate moves by at most 0.15. A bump value of 0.5 gives no shift, and 0.75 gives 0.5 *
// 0.15 = 0.075. The bump read has to come first because the second coordinate depends on it. Only
// the alpha of the vertex colour is used.
const char shader_hll_quadspec[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0 TEX1
[DEFINES]
	MATRIX PROJ;
	TEXTURE Bump;
	TEXTURE Vectors;
	PSCONST psm=0.15,0.15;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 PROJ;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1.xy = iTexture1.xy;
	[SHADER]
		bump = sample(0,Tex0);
		b = bx2(bump);
		m = coord(Tex1);
		m.xy = m.xy + b.xy * psm.xy;
		Out = sample(1,m.xy);
		Out.a = Diffuse.a;
	[RENDER_STATE]
		Texture[0] Bump
		TextureCoordinate[0] TexCoo0
		Texture[1] Vectors
		TextureCoordinate[1] TexCoo1
[END]
)EFFECT";

const char shader_hll_quadglow[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX PROJ;
	VECTOR ALPHA;
	PSVECTOR PARAM;
	PSCONST pszero=0.0,0.0,0.0,0.0;
	PSCONST psone=1.0,1.0,1.0,1.0;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 PROJ;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
		oTexture0.z = ALPHA.x;
	[SHADER]
		map = coord(Tex0);
		coef = PARAM;
		col = pszero;
		val = pszero;
		while (val.x<1.0);
		val.w = val.z * coef.w;
		decal.xy = map.xy * (psone.xy - val.zw);
		weight = coef.z * (1.0 - val.x);
		c0 = sample(0,decal.xy + val.zw);
		c = c0;
		tap.x = decal.x;
		tap.y = decal.y + val.w;
		c0 = sample(0,tap.xy);
		c = c + c0;
		tap.x = decal.x + val.z;
		tap.y = decal.y;
		c0 = sample(0,tap.xy);
		c = c + c0;
		c0 = sample(0,decal.xy);
		c = c + c0;
		col.rgb = col.rgb + c.rgb * weight;
		val.x = val.x + coef.y;
		val.z = val.z + coef.x;
		endwhile;
		Out.rgb = col.rgb;
		Out.a = 1.0;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// Runs the loop of shader_hll_quadglow but squares each tap before it is added. Dark texels fade
// and bright ones remain: 0.25 counts as 0.0625, while 1.0 stays 1.0. Squaring has to happen on
// the single taps, since squaring their sum would let four dim texels count as a bright one.
const char shader_hll_quadglow2[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX PROJ;
	VECTOR ALPHA;
	PSVECTOR PARAM;
	PSCONST pszero=0.0,0.0,0.0,0.0;
	PSCONST psone=1.0,1.0,1.0,1.0;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 PROJ;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
		oTexture0.z = ALPHA.x;
	[SHADER]
		map = coord(Tex0);
		coef = PARAM;
		col = pszero;
		val = pszero;
		while (val.x<1.0);
		val.w = val.z * coef.w;
		decal.xy = map.xy * (psone.xy - val.zw);
		weight = coef.z * (1.0 - val.x);
		c0 = sample(0,decal.xy + val.zw);
		c0 = c0 * c0;
		c = c0;
		tap.x = decal.x;
		tap.y = decal.y + val.w;
		c0 = sample(0,tap.xy);
		c0 = c0 * c0;
		c = c + c0;
		tap.x = decal.x + val.z;
		tap.y = decal.y;
		c0 = sample(0,tap.xy);
		c0 = c0 * c0;
		c = c + c0;
		c0 = sample(0,decal.xy);
		c0 = c0 * c0;
		c = c + c0;
		col.rgb = col.rgb + c.rgb * weight;
		val.x = val.x + coef.y;
		val.z = val.z + coef.x;
		endwhile;
		Out.rgb = col.rgb;
		Out.a = 1.0;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// Multiplies both textures, then applies the vertex colour to rgb only. Alpha is the product of
// the two texture alphas, so fading through the vertex alpha has no effect here.
const char shader_hll_multitexture_mod_mod[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0 TEX1
[DEFINES]
	TEXTURE Tex1;
	TEXTURE Tex2;
	MATRIX MODEL;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 MODEL;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1.xy = iTexture1.xy;
	[SHADER]
		c1 = sample(0,Tex0);
		c2 = sample(1,Tex1);
		Out = c1 * c2;
		Out.rgb = Out.rgb * Diffuse.rgb;
	[RENDER_STATE]
		Texture[0] Tex1
		TextureCoordinate[0] TexCoo0
		Texture[1] Tex2
		TextureCoordinate[1] TexCoo1
[END]
)EFFECT";

// Unlike shader_hll_multitexture_mod_mod, the vertex colour is applied to all four components, so
// the tested alpha is the product of all three: 0.8 * 0.5 * 1.0 = 0.4 falls below a threshold of
// 0.5 and is discarded. The threshold travels in z of the first coordinate, hence the fetch into
// tmp before sampling.
const char shader_hll_multitexture_mod_mod_at[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0 TEX1
[DEFINES]
	TEXTURE Tex1;
	TEXTURE Tex2;
	MATRIX MODEL;
	VECTOR ALPHA;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 MODEL;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
		oTexture0.z = ALPHA.x;
	[MAPPING1]
		oTexture1.xy = iTexture1.xy;
	[SHADER]
		tmp = coord(Tex0);
		c1 = sample(0,tmp.xy);
		c2 = sample(1,Tex1);
		Out = c1 * Diffuse;
		Out = Out * c2;
		if (Out.a<tmp.z) discard;
	[RENDER_STATE]
		Texture[0] Tex1
		TextureCoordinate[0] TexCoo0
		Texture[1] Tex2
		TextureCoordinate[1] TexCoo1
[END]
)EFFECT";

// Multiplies the first texture by the vertex colour and then adds the second, so Diffuse does not
// dim the second texture. The sum covers alpha too: 0.5 * 0.5 + 0.25 = 0.5.
const char shader_hll_multitexture_mod_add[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0 TEX1
[DEFINES]
	TEXTURE Tex1;
	TEXTURE Tex2;
	MATRIX MODEL;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 MODEL;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1.xy = iTexture1.xy;
	[SHADER]
		c1 = sample(0,Tex0);
		c2 = sample(1,Tex1);
		Out = c1 * Diffuse;
		Out = Out + c2;
	[RENDER_STATE]
		Texture[0] Tex1
		TextureCoordinate[0] TexCoo0
		Texture[1] Tex2
		TextureCoordinate[1] TexCoo1
[END]
)EFFECT";

// The modulate-then-add blend with an alpha test on the finished sum. The second texture's alpha
// can keep a pixel alive: 0.4 * 0.5 is 0.2 and would fail a threshold of 0.3, but adding 0.2 gives
// 0.4 and passes. ALPHA.x reaches the test through z of the first coordinate.
const char shader_hll_multitexture_mod_add_at[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0 TEX1
[DEFINES]
	TEXTURE Tex1;
	TEXTURE Tex2;
	MATRIX MODEL;
	VECTOR ALPHA;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 MODEL;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
		oTexture0.z = ALPHA.x;
	[MAPPING1]
		oTexture1.xy = iTexture1.xy;
	[SHADER]
		tmp = coord(Tex0);
		c1 = sample(0,tmp.xy);
		c2 = sample(1,Tex1);
		Out = c1 * Diffuse;
		Out = Out + c2;
		if (Out.a<tmp.z) discard;
	[RENDER_STATE]
		Texture[0] Tex1
		TextureCoordinate[0] TexCoo0
		Texture[1] Tex2
		TextureCoordinate[1] TexCoo1
[END]
)EFFECT";

// Adds the vertex colour to the first texture and multiplies the sum by the second. The order of
// the two statements matters: (0.2 + 0.3) * 0.5 is 0.25, while multiplying first would give 0.4.
// Where the second texture is black, the result is black whatever the other two hold.
const char shader_hll_multitexture_add_mod[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0 TEX1
[DEFINES]
	TEXTURE Tex1;
	TEXTURE Tex2;
	MATRIX MODEL;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 MODEL;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1.xy = iTexture1.xy;
	[SHADER]
		c1 = sample(0,Tex0);
		c2 = sample(1,Tex1);
		Out = c1 + Diffuse;
		Out = Out * c2;
	[RENDER_STATE]
		Texture[0] Tex1
		TextureCoordinate[0] TexCoo0
		Texture[1] Tex2
		TextureCoordinate[1] TexCoo1
[END]
)EFFECT";

// The add-then-modulate blend with a test on its final alpha. Because the second texture
// multiplies last, a zero in its alpha gives 0, which fails any positive threshold, so that
// texture can cut holes. The threshold is read from tmp.z, set per vertex from ALPHA.x.
const char shader_hll_multitexture_add_mod_at[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0 TEX1
[DEFINES]
	TEXTURE Tex1;
	TEXTURE Tex2;
	MATRIX MODEL;
	VECTOR ALPHA;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 MODEL;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
		oTexture0.z = ALPHA.x;
	[MAPPING1]
		oTexture1.xy = iTexture1.xy;
	[SHADER]
		tmp = coord(Tex0);
		c1 = sample(0,tmp.xy);
		c2 = sample(1,Tex1);
		Out = c1 + Diffuse;
		Out = Out * c2;
		if (Out.a<tmp.z) discard;
	[RENDER_STATE]
		Texture[0] Tex1
		TextureCoordinate[0] TexCoo0
		Texture[1] Tex2
		TextureCoordinate[1] TexCoo1
[END]
)EFFECT";

// Sums both textures and the vertex colour in all four components. Nothing in the text limits the
// sum: 0.5 + 0.4 + 0.3 gives 1.2. A black vertex colour with zero alpha leaves the plain sum of
// the textures.
const char shader_hll_multitexture_add_add[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0 TEX1
[DEFINES]
	TEXTURE Tex1;
	TEXTURE Tex2;
	MATRIX MODEL;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 MODEL;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1.xy = iTexture1.xy;
	[SHADER]
		c1 = sample(0,Tex0);
		c2 = sample(1,Tex1);
		Out = c1 + Diffuse;
		Out = Out + c2;
	[RENDER_STATE]
		Texture[0] Tex1
		TextureCoordinate[0] TexCoo0
		Texture[1] Tex2
		TextureCoordinate[1] TexCoo1
[END]
)EFFECT";

// The three-way sum with an alpha test at the end. Every term can only raise the alpha when the
// inputs are not negative, so a vertex alpha at or above ALPHA.x keeps all pixels; the test bites
// only when all three alphas are small, such as 0.1 + 0.1 + 0.1 against 0.5.
const char shader_hll_multitexture_add_add_at[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0 TEX1
[DEFINES]
	TEXTURE Tex1;
	TEXTURE Tex2;
	MATRIX MODEL;
	VECTOR ALPHA;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 MODEL;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
		oTexture0.z = ALPHA.x;
	[MAPPING1]
		oTexture1.xy = iTexture1.xy;
	[SHADER]
		tmp = coord(Tex0);
		c1 = sample(0,tmp.xy);
		c2 = sample(1,Tex1);
		Out = c1 + Diffuse;
		Out = Out + c2;
		if (Out.a<tmp.z) discard;
	[RENDER_STATE]
		Texture[0] Tex1
		TextureCoordinate[0] TexCoo0
		Texture[1] Tex2
		TextureCoordinate[1] TexCoo1
[END]
)EFFECT";

const char shader_hll_lighting_8_morph[] = R"EFFECT([VERTEXFORMAT]
	MORPH
[DEFINES]
	TEXTURE Tex;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR LIGHT1;
	VECTOR LIGHT2;
	VECTOR LIGHT3;
	VECTOR LIGHT4;
	VECTOR LIGHT5;
	VECTOR LIGHT6;
	VECTOR LIGHT7;
	VECTOR LIGHT8;
	VECTOR COUL1;
	VECTOR COUL2;
	VECTOR COUL3;
	VECTOR COUL4;
	VECTOR COUL5;
	VECTOR COUL6;
	VECTOR COUL7;
	VECTOR COUL8;
	VECTOR AMBIENT;
	CONST zero=0.0,0.0,0.0,0.0;
	VECTOR Interpolant;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tPos = interpolate(iPos,iPos2,Interpolant,WORLD);
		tN = normal_interpolate(iNorm,iNorm2,Interpolant,WORLD);
		v = LIGHT1 - tPos;
		v = normalize(v);
		d = v | tN;
		lit = COUL1 * d;
		lit = max(lit,zero);
		v = LIGHT2 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL2 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT3 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL3 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT4 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL4 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT5 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL5 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT6 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL6 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT7 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL7 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT8 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL8 * d;
		l = max(l,zero);
		lit = lit + l;
		lit = max(lit,AMBIENT);
		oPos = tPos *4 VIEWPROJ;
	[DIFFUSE]
		oDiffuse = lit;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		Out = sample(0,Tex0);
		Out.rgb = Out.rgb * Diffuse.rgb;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// Adds a highlight to the morphed lighting. e is the direction to the camera plus twice the
// normal, normalized, and is compared with the direction to each light. The strength of a light's
// highlight sits in the alpha of its colour. The power is applied once, to the sum of all eight:
// two terms of 0.5 make 1.0, which any power leaves at 1.0. [SPECULAR] reuses tPos and tN from
// [POSITION], so these must be set first. Specular is added after the texture and is not tinted by
// it.
const char shader_hll_lighting_8_specular_morph[] = R"EFFECT([VERTEXFORMAT]
	MORPH
[DEFINES]
	TEXTURE Tex;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR LIGHT1;
	VECTOR LIGHT2;
	VECTOR LIGHT3;
	VECTOR LIGHT4;
	VECTOR LIGHT5;
	VECTOR LIGHT6;
	VECTOR LIGHT7;
	VECTOR LIGHT8;
	VECTOR COUL1;
	VECTOR COUL2;
	VECTOR COUL3;
	VECTOR COUL4;
	VECTOR COUL5;
	VECTOR COUL6;
	VECTOR COUL7;
	VECTOR COUL8;
	VECTOR AMBIENT;
	CONST zero=0.0,0.0,0.0,0.0;
	VECTOR CAMERA;
	VECTOR POWER;
	VECTOR Interpolant;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tPos = interpolate(iPos,iPos2,Interpolant,WORLD);
		tN = normal_interpolate(iNorm,iNorm2,Interpolant,WORLD);
		v = LIGHT1 - tPos;
		v = normalize(v);
		d = v | tN;
		lit = COUL1 * d;
		lit = max(lit,zero);
		v = LIGHT2 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL2 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT3 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL3 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT4 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL4 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT5 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL5 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT6 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL6 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT7 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL7 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT8 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL8 * d;
		l = max(l,zero);
		lit = lit + l;
		lit = max(lit,AMBIENT);
		oPos = tPos *4 VIEWPROJ;
	[DIFFUSE]
		oDiffuse = lit;
	[SPECULAR]
		e = CAMERA - tPos;
		e = normalize(e);
		e = e + tN;
		e = e + tN;
		e = normalize(e);
		shine = zero;
		v = LIGHT1 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL1.a;
		s = max(s,zero);
		shine = shine + s;
		v = LIGHT2 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL2.a;
		s = max(s,zero);
		shine = shine + s;
		v = LIGHT3 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL3.a;
		s = max(s,zero);
		shine = shine + s;
		v = LIGHT4 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL4.a;
		s = max(s,zero);
		shine = shine + s;
		v = LIGHT5 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL5.a;
		s = max(s,zero);
		shine = shine + s;
		v = LIGHT6 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL6.a;
		s = max(s,zero);
		shine = shine + s;
		v = LIGHT7 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL7.a;
		s = max(s,zero);
		shine = shine + s;
		v = LIGHT8 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL8.a;
		s = max(s,zero);
		shine = shine + s;
		shine = pow(shine,POWER.x);
		oSpecular = saturate(shine);
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		Out = sample(0,Tex0);
		Out.rgb = Out.rgb * Diffuse.rgb;
		Out.rgb = Out.rgb + Specular.rgb;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// The morphed eight-light effect with an alpha test against ALPHA.x, passed in z of the
// coordinate. Lighting multiplies rgb only, so the test sees the texture's own alpha and a dark
// vertex does not make pixels disappear. The diffuse block is repeated in each of the
// shader_hll_lighting_8 strings, so a change to the light model has to be made in all of them.
const char shader_hll_lighting_8_morph_at[] = R"EFFECT([VERTEXFORMAT]
	MORPH
[DEFINES]
	TEXTURE Tex;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR LIGHT1;
	VECTOR LIGHT2;
	VECTOR LIGHT3;
	VECTOR LIGHT4;
	VECTOR LIGHT5;
	VECTOR LIGHT6;
	VECTOR LIGHT7;
	VECTOR LIGHT8;
	VECTOR COUL1;
	VECTOR COUL2;
	VECTOR COUL3;
	VECTOR COUL4;
	VECTOR COUL5;
	VECTOR COUL6;
	VECTOR COUL7;
	VECTOR COUL8;
	VECTOR AMBIENT;
	CONST zero=0.0,0.0,0.0,0.0;
	VECTOR Interpolant;
	VECTOR ALPHA;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tPos = interpolate(iPos,iPos2,Interpolant,WORLD);
		tN = normal_interpolate(iNorm,iNorm2,Interpolant,WORLD);
		v = LIGHT1 - tPos;
		v = normalize(v);
		d = v | tN;
		lit = COUL1 * d;
		lit = max(lit,zero);
		v = LIGHT2 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL2 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT3 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL3 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT4 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL4 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT5 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL5 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT6 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL6 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT7 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL7 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT8 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL8 * d;
		l = max(l,zero);
		lit = lit + l;
		lit = max(lit,AMBIENT);
		oPos = tPos *4 VIEWPROJ;
	[DIFFUSE]
		oDiffuse = lit;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
		oTexture0.z = ALPHA.x;
	[SHADER]
		tmp = coord(Tex0);
		Out = sample(0,tmp.xy);
		Out.rgb = Out.rgb * Diffuse.rgb;
		if (Out.a<tmp.z) discard;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// Morphing, diffuse light, highlight and alpha test together. As in
// shader_hll_lighting_8_specular_morph, the eight highlight terms are summed before the one pow.
// Neither light term touches alpha, so the cut-out shape depends on the texture and ALPHA.x alone;
// a highlight on a discarded pixel is lost with it.
const char shader_hll_lighting_8_specular_morph_at[] = R"EFFECT([VERTEXFORMAT]
	MORPH
[DEFINES]
	TEXTURE Tex;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR LIGHT1;
	VECTOR LIGHT2;
	VECTOR LIGHT3;
	VECTOR LIGHT4;
	VECTOR LIGHT5;
	VECTOR LIGHT6;
	VECTOR LIGHT7;
	VECTOR LIGHT8;
	VECTOR COUL1;
	VECTOR COUL2;
	VECTOR COUL3;
	VECTOR COUL4;
	VECTOR COUL5;
	VECTOR COUL6;
	VECTOR COUL7;
	VECTOR COUL8;
	VECTOR AMBIENT;
	CONST zero=0.0,0.0,0.0,0.0;
	VECTOR CAMERA;
	VECTOR POWER;
	VECTOR Interpolant;
	VECTOR ALPHA;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tPos = interpolate(iPos,iPos2,Interpolant,WORLD);
		tN = normal_interpolate(iNorm,iNorm2,Interpolant,WORLD);
		v = LIGHT1 - tPos;
		v = normalize(v);
		d = v | tN;
		lit = COUL1 * d;
		lit = max(lit,zero);
		v = LIGHT2 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL2 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT3 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL3 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT4 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL4 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT5 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL5 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT6 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL6 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT7 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL7 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT8 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL8 * d;
		l = max(l,zero);
		lit = lit + l;
		lit = max(lit,AMBIENT);
		oPos = tPos *4 VIEWPROJ;
	[DIFFUSE]
		oDiffuse = lit;
	[SPECULAR]
		e = CAMERA - tPos;
		e = normalize(e);
		e = e + tN;
		e = e + tN;
		e = normalize(e);
		shine = zero;
		v = LIGHT1 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL1.a;
		s = max(s,zero);
		shine = shine + s;
		v = LIGHT2 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL2.a;
		s = max(s,zero);
		shine = shine + s;
		v = LIGHT3 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL3.a;
		s = max(s,zero);
		shine = shine + s;
		v = LIGHT4 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL4.a;
		s = max(s,zero);
		shine = shine + s;
		v = LIGHT5 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL5.a;
		s = max(s,zero);
		shine = shine + s;
		v = LIGHT6 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL6.a;
		s = max(s,zero);
		shine = shine + s;
		v = LIGHT7 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL7.a;
		s = max(s,zero);
		shine = shine + s;
		v = LIGHT8 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL8.a;
		s = max(s,zero);
		shine = shine + s;
		shine = pow(shine,POWER.x);
		oSpecular = saturate(shine);
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
		oTexture0.z = ALPHA.x;
	[SHADER]
		tmp = coord(Tex0);
		Out = sample(0,tmp.xy);
		Out.rgb = Out.rgb * Diffuse.rgb;
		Out.rgb = Out.rgb + Specular.rgb;
		if (Out.a<tmp.z) discard;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// The eight-light effect for a single pose. The normal goes through the 3x3 part of WORLD and is
// used as it comes out, so a scale in WORLD also scales the light: a factor of 2 doubles every d.
// The directions to the lights are normalized, so only their angle to the normal counts. As in the
// morphed version, negative terms are cut one by one and AMBIENT is the lower limit.
const char shader_hll_lighting_8[] = R"EFFECT([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR LIGHT1;
	VECTOR LIGHT2;
	VECTOR LIGHT3;
	VECTOR LIGHT4;
	VECTOR LIGHT5;
	VECTOR LIGHT6;
	VECTOR LIGHT7;
	VECTOR LIGHT8;
	VECTOR COUL1;
	VECTOR COUL2;
	VECTOR COUL3;
	VECTOR COUL4;
	VECTOR COUL5;
	VECTOR COUL6;
	VECTOR COUL7;
	VECTOR COUL8;
	VECTOR AMBIENT;
	CONST zero=0.0,0.0,0.0,0.0;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tPos = iPos *4 WORLD;
		tN = iNorm *3 WORLD;
		v = LIGHT1 - tPos;
		v = normalize(v);
		d = v | tN;
		lit = COUL1 * d;
		lit = max(lit,zero);
		v = LIGHT2 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL2 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT3 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL3 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT4 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL4 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT5 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL5 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT6 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL6 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT7 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL7 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT8 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL8 * d;
		l = max(l,zero);
		lit = lit + l;
		lit = max(lit,AMBIENT);
		oPos = tPos *4 VIEWPROJ;
	[DIFFUSE]
		oDiffuse = lit;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		Out = sample(0,Tex0);
		Out.rgb = Out.rgb * Diffuse.rgb;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// The single-pose lighting with a variable cut-out. The coordinate is fetched whole, because its
// xy addresses the texture and its z holds the threshold. Alpha leaves the shader as read from the
// texture: with ALPHA.x at 0.5, a texel alpha of 0.4 is discarded however brightly the vertex is
// lit.
const char shader_hll_lighting_8_at[] = R"EFFECT([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR LIGHT1;
	VECTOR LIGHT2;
	VECTOR LIGHT3;
	VECTOR LIGHT4;
	VECTOR LIGHT5;
	VECTOR LIGHT6;
	VECTOR LIGHT7;
	VECTOR LIGHT8;
	VECTOR COUL1;
	VECTOR COUL2;
	VECTOR COUL3;
	VECTOR COUL4;
	VECTOR COUL5;
	VECTOR COUL6;
	VECTOR COUL7;
	VECTOR COUL8;
	VECTOR AMBIENT;
	CONST zero=0.0,0.0,0.0,0.0;
	VECTOR ALPHA;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tPos = iPos *4 WORLD;
		tN = iNorm *3 WORLD;
		v = LIGHT1 - tPos;
		v = normalize(v);
		d = v | tN;
		lit = COUL1 * d;
		lit = max(lit,zero);
		v = LIGHT2 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL2 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT3 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL3 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT4 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL4 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT5 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL5 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT6 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL6 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT7 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL7 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT8 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL8 * d;
		l = max(l,zero);
		lit = lit + l;
		lit = max(lit,AMBIENT);
		oPos = tPos *4 VIEWPROJ;
	[DIFFUSE]
		oDiffuse = lit;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
		oTexture0.z = ALPHA.x;
	[SHADER]
		tmp = coord(Tex0);
		Out = sample(0,tmp.xy);
		Out.rgb = Out.rgb * Diffuse.rgb;
		if (Out.a<tmp.z) discard;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// Raises each light's highlight to POWER.x before adding it, unlike the morphed version, which
// raises the sum. The results differ clearly: two terms of 0.5 with a power of 8 give 2 * 0.0039,
// about 0.008, here, but 1.0 there. The cut at zero must stay before pow, whose result for a
// negative base is undefined in shader languages. The strength from the colour's alpha is
// multiplied in before the power, so it is raised as well: a strength of 0.5 counts as 0.25 when
// the power is 2.
const char shader_hll_lighting_8_specular[] = R"EFFECT([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR LIGHT1;
	VECTOR LIGHT2;
	VECTOR LIGHT3;
	VECTOR LIGHT4;
	VECTOR LIGHT5;
	VECTOR LIGHT6;
	VECTOR LIGHT7;
	VECTOR LIGHT8;
	VECTOR COUL1;
	VECTOR COUL2;
	VECTOR COUL3;
	VECTOR COUL4;
	VECTOR COUL5;
	VECTOR COUL6;
	VECTOR COUL7;
	VECTOR COUL8;
	VECTOR AMBIENT;
	CONST zero=0.0,0.0,0.0,0.0;
	VECTOR CAMERA;
	VECTOR POWER;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tPos = iPos *4 WORLD;
		tN = iNorm *3 WORLD;
		v = LIGHT1 - tPos;
		v = normalize(v);
		d = v | tN;
		lit = COUL1 * d;
		lit = max(lit,zero);
		v = LIGHT2 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL2 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT3 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL3 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT4 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL4 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT5 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL5 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT6 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL6 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT7 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL7 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT8 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL8 * d;
		l = max(l,zero);
		lit = lit + l;
		lit = max(lit,AMBIENT);
		oPos = tPos *4 VIEWPROJ;
	[DIFFUSE]
		oDiffuse = lit;
	[SPECULAR]
		e = CAMERA - tPos;
		e = normalize(e);
		e = e + tN;
		e = e + tN;
		e = normalize(e);
		shine = zero;
		v = LIGHT1 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL1.a;
		s = max(s,zero);
		s = pow(s,POWER.x);
		shine = shine + s;
		v = LIGHT2 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL2.a;
		s = max(s,zero);
		s = pow(s,POWER.x);
		shine = shine + s;
		v = LIGHT3 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL3.a;
		s = max(s,zero);
		s = pow(s,POWER.x);
		shine = shine + s;
		v = LIGHT4 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL4.a;
		s = max(s,zero);
		s = pow(s,POWER.x);
		shine = shine + s;
		v = LIGHT5 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL5.a;
		s = max(s,zero);
		s = pow(s,POWER.x);
		shine = shine + s;
		v = LIGHT6 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL6.a;
		s = max(s,zero);
		s = pow(s,POWER.x);
		shine = shine + s;
		v = LIGHT7 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL7.a;
		s = max(s,zero);
		s = pow(s,POWER.x);
		shine = shine + s;
		v = LIGHT8 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL8.a;
		s = max(s,zero);
		s = pow(s,POWER.x);
		shine = shine + s;
		oSpecular = saturate(shine);
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		Out = sample(0,Tex0);
		Out.rgb = Out.rgb * Diffuse.rgb;
		Out.rgb = Out.rgb + Specular.rgb;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// The single-pose highlight effect with the alpha test. Each light gets its own pow, as in
// shader_hll_lighting_8_specular. The threshold takes the unused z of coordinate 0, so no further
// interpolator is needed, and the test reads the texture's alpha, which neither Diffuse nor
// Specular changes.
const char shader_hll_lighting_8_specular_at[] = R"EFFECT([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR LIGHT1;
	VECTOR LIGHT2;
	VECTOR LIGHT3;
	VECTOR LIGHT4;
	VECTOR LIGHT5;
	VECTOR LIGHT6;
	VECTOR LIGHT7;
	VECTOR LIGHT8;
	VECTOR COUL1;
	VECTOR COUL2;
	VECTOR COUL3;
	VECTOR COUL4;
	VECTOR COUL5;
	VECTOR COUL6;
	VECTOR COUL7;
	VECTOR COUL8;
	VECTOR AMBIENT;
	CONST zero=0.0,0.0,0.0,0.0;
	VECTOR CAMERA;
	VECTOR POWER;
	VECTOR ALPHA;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tPos = iPos *4 WORLD;
		tN = iNorm *3 WORLD;
		v = LIGHT1 - tPos;
		v = normalize(v);
		d = v | tN;
		lit = COUL1 * d;
		lit = max(lit,zero);
		v = LIGHT2 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL2 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT3 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL3 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT4 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL4 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT5 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL5 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT6 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL6 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT7 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL7 * d;
		l = max(l,zero);
		lit = lit + l;
		v = LIGHT8 - tPos;
		v = normalize(v);
		d = v | tN;
		l = COUL8 * d;
		l = max(l,zero);
		lit = lit + l;
		lit = max(lit,AMBIENT);
		oPos = tPos *4 VIEWPROJ;
	[DIFFUSE]
		oDiffuse = lit;
	[SPECULAR]
		e = CAMERA - tPos;
		e = normalize(e);
		e = e + tN;
		e = e + tN;
		e = normalize(e);
		shine = zero;
		v = LIGHT1 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL1.a;
		s = max(s,zero);
		s = pow(s,POWER.x);
		shine = shine + s;
		v = LIGHT2 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL2.a;
		s = max(s,zero);
		s = pow(s,POWER.x);
		shine = shine + s;
		v = LIGHT3 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL3.a;
		s = max(s,zero);
		s = pow(s,POWER.x);
		shine = shine + s;
		v = LIGHT4 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL4.a;
		s = max(s,zero);
		s = pow(s,POWER.x);
		shine = shine + s;
		v = LIGHT5 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL5.a;
		s = max(s,zero);
		s = pow(s,POWER.x);
		shine = shine + s;
		v = LIGHT6 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL6.a;
		s = max(s,zero);
		s = pow(s,POWER.x);
		shine = shine + s;
		v = LIGHT7 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL7.a;
		s = max(s,zero);
		s = pow(s,POWER.x);
		shine = shine + s;
		v = LIGHT8 - tPos;
		v = normalize(v);
		s = e | v;
		s = s * COUL8.a;
		s = max(s,zero);
		s = pow(s,POWER.x);
		shine = shine + s;
		oSpecular = saturate(shine);
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
		oTexture0.z = ALPHA.x;
	[SHADER]
		tmp = coord(Tex0);
		Out = sample(0,tmp.xy);
		Out.rgb = Out.rgb * Diffuse.rgb;
		Out.rgb = Out.rgb + Specular.rgb;
		if (Out.a<tmp.z) discard;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

const char script_hll_stencil_simple[] = R"EFFECT([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	VECTOR Light;
	VECTOR VAR;
	MATRIX VIEWPROJ;
	MATRIX WORLD;
	CONST zero=0.0,0.0,0.0,0.0;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tmp = iPos *4 WORLD;
		tN = iNorm *3 WORLD;
		u = tmp - Light;
		u = normalize(u);
		u.w = 0.0;
		d = u | tN;
		s = slt(d,VAR.y);
		s = s * iTexture0.x;
		s = s * VAR.x;
		p = tmp + s.xxxx * u;
		oPos = p *4 VIEWPROJ;
	[RENDER_STATE]
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

const char script_hll_stencil_alternative[] = R"EFFECT([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	VECTOR Light;
	VECTOR VAR;
	MATRIX VIEWPROJ;
	MATRIX WORLD;
	CONST zero=0.0,0.0,0.0,0.0;
	MATRIX VIEW;
	MATRIX PROJNEARPLANE;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tmp = iPos *4 WORLD;
		tN = iNorm *3 WORLD;
		u = tmp - Light;
		u = normalize(u);
		u.w = 0.0;
		d = u | tN;
		s = slt(d,VAR.y);
		s = s * iTexture0.x;
		s = s * VAR.x;
		q = tmp + s.xxxx * u;
		z = q *4 VIEW;
		p = q *4 PROJNEARPLANE;
		if (z.z>VAR.z) {
		p = q;
		}
		oPos = p *4 VIEWPROJ;
	[RENDER_STATE]
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// The push of script_hll_stencil_simple for vertices with two poses. Position and normal must be
// blended with the same Interpolant as the visible model, or the pushed volume would not follow
// its outline. The facing test uses the blended normal, so a vertex can start or stop moving while
// the pose changes.
const char script_hll_stencil_simple_morph[] = R"EFFECT([VERTEXFORMAT]
	MORPH
[DEFINES]
	VECTOR Light;
	VECTOR VAR;
	MATRIX VIEWPROJ;
	MATRIX WORLD;
	CONST zero=0.0,0.0,0.0,0.0;
	VECTOR Interpolant;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tmp = interpolate(iPos,iPos2,Interpolant,WORLD);
		tN = normal_interpolate(iNorm,iNorm2,Interpolant,WORLD);
		u = tmp - Light;
		u = normalize(u);
		u.w = 0.0;
		d = u | tN;
		s = slt(d,VAR.y);
		s = s * iTexture0.x;
		s = s * VAR.x;
		p = tmp + s.xxxx * u;
		oPos = p *4 VIEWPROJ;
	[RENDER_STATE]
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// Combines the blend of two poses with the depth test of script_hll_stencil_alternative. The order
// is fixed: blend, push, then test the pushed point in view space, since the choice between q and
// its PROJNEARPLANE image depends on the final place. The assignment to p before the condition is
// the default, and the branch only undoes it for points deeper than VAR.z.
const char script_hll_stencil_alternative_morph[] = R"EFFECT([VERTEXFORMAT]
	MORPH
[DEFINES]
	VECTOR Light;
	VECTOR VAR;
	MATRIX VIEWPROJ;
	MATRIX WORLD;
	CONST zero=0.0,0.0,0.0,0.0;
	MATRIX VIEW;
	MATRIX PROJNEARPLANE;
	VECTOR Interpolant;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tmp = interpolate(iPos,iPos2,Interpolant,WORLD);
		tN = normal_interpolate(iNorm,iNorm2,Interpolant,WORLD);
		u = tmp - Light;
		u = normalize(u);
		u.w = 0.0;
		d = u | tN;
		s = slt(d,VAR.y);
		s = s * iTexture0.x;
		s = s * VAR.x;
		q = tmp + s.xxxx * u;
		z = q *4 VIEW;
		p = q *4 PROJNEARPLANE;
		if (z.z>VAR.z) {
		p = q;
		}
		oPos = p *4 VIEWPROJ;
	[RENDER_STATE]
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// Looks up an environment texture by the normal alone. The normal is negated, turned by MATLIGHT
// and mapped from -1..1 to 0..1: -1 gives 0.0, 0 gives 0.5 and 1 gives 1.0; FactorMap.y scales the
// vertical spread round the middle. Env is sampler 0 with the computed coordinate, and Tex is
// sampler 1 with the coordinate of the vertex. The test drops 8-bit alphas up to 7 (0.0275) and
// keeps 8 (0.0314). VECLIGHT dims the environment but not the base texture, which is added after
// it.
const char shader_hll_envmap1[] = R"EFFECT([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	TEXTURE Tex;
	TEXTURE Env;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	MATRIX MATLIGHT;
	VECTOR CAMERA;
	VECTOR VECLIGHT;
	VECTOR FactorMap;
	CONST zero=0.0,0.0,0.0,0.0;
[TECHNIQUE]
[PASS0]
	[POSITION]
		P = iPos *4 WORLD;
		tN = iNorm *3 WORLD;
		N = -tN;
		oPos = P *4 VIEWPROJ;
	[DIFFUSE]
		d = N | VECLIGHT;
		oDiffuse.rgb = d.xxx;
		oDiffuse.a = 1.0;
	[MAPPING0]
		t = N *3 MATLIGHT;
		oTexture0.x = 0.5 + 0.5 * t.x;
		oTexture0.y = 0.5 + 0.5 * FactorMap.y * t.y;
		oTexture0.zw = zero.zw;
	[MAPPING1]
		oTexture1.xy = iTexture0.xy;
	[SHADER]
		t2 = sample(1,Tex1);
		if (t2.a<0.0313) discard;
		c = sample(0,Tex0);
		c = c * Diffuse;
		Out.rgb = c.rgb + t2.rgb;
		Out.a = t2.a;
	[RENDER_STATE]
		Texture[0] Env
		Texture[1] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// The normal-based environment lookup for two poses. P and tN come from the blend, and everything
// after them matches shader_hll_envmap1, so the reflection slides over the surface as the blended
// normal turns. The camera position does not enter the lookup.
const char shader_hll_envmap1_morph[] = R"EFFECT([VERTEXFORMAT]
	MORPH
[DEFINES]
	TEXTURE Tex;
	TEXTURE Env;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	MATRIX MATLIGHT;
	VECTOR CAMERA;
	VECTOR VECLIGHT;
	VECTOR FactorMap;
	CONST zero=0.0,0.0,0.0,0.0;
	VECTOR Interpolant;
[TECHNIQUE]
[PASS0]
	[POSITION]
		P = interpolate(iPos,iPos2,Interpolant,WORLD);
		tN = normal_interpolate(iNorm,iNorm2,Interpolant,WORLD);
		N = -tN;
		oPos = P *4 VIEWPROJ;
	[DIFFUSE]
		d = N | VECLIGHT;
		oDiffuse.rgb = d.xxx;
		oDiffuse.a = 1.0;
	[MAPPING0]
		t = N *3 MATLIGHT;
		oTexture0.x = 0.5 + 0.5 * t.x;
		oTexture0.y = 0.5 + 0.5 * FactorMap.y * t.y;
		oTexture0.zw = zero.zw;
	[MAPPING1]
		oTexture1.xy = iTexture0.xy;
	[SHADER]
		t2 = sample(1,Tex1);
		if (t2.a<0.0313) discard;
		c = sample(0,Tex0);
		c = c * Diffuse;
		Out.rgb = c.rgb + t2.rgb;
		Out.a = t2.a;
	[RENDER_STATE]
		Texture[0] Env
		Texture[1] Tex
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// Looks up the environment by reflection, so it depends on the camera. e runs from the camera to
// the point; adding the negated normal twice, normalizing and negating gives the lookup direction,
// which MATLIGHT turns before it is mapped to 0..1. The two lights are summed, capped at 1 and
// then raised to at least AMBIENT: 0.7 + 0.6 gives 1.0, while a sum of -0.2 gives the ambient
// colour. The samplers are the reverse of shader_hll_envmap1: Tex is 0 and Env is 1.
const char shader_hll_envmap2[] = R"EFFECT([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	TEXTURE Tex;
	TEXTURE Env;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	MATRIX MATLIGHT;
	VECTOR CAMERA;
	VECTOR VECLIGHT;
	VECTOR FactorMap;
	CONST zero=0.0,0.0,0.0,0.0;
	VECTOR VECLIGHT2;
	VECTOR AMBIENT;
	CONST one=1.0,1.0,1.0,1.0;
[TECHNIQUE]
[PASS0]
	[POSITION]
		P = iPos *4 WORLD;
		tN = iNorm *3 WORLD;
		N = -tN;
		oPos = P *4 VIEWPROJ;
	[DIFFUSE]
		d = N | VECLIGHT;
		d2 = N | VECLIGHT2;
		d = d + d2;
		d = min(d,one);
		c = max(d.xxxx,AMBIENT);
		oDiffuse.rgb = c.rgb;
		oDiffuse.a = 1.0;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		e = P - CAMERA;
		e = normalize(e);
		r = e + N;
		r = r + N;
		r = normalize(r);
		r = -r;
		r = r *3 MATLIGHT;
		oTexture1.x = 0.5 + 0.5 * r.x;
		oTexture1.y = 0.5 + 0.5 * FactorMap.y * r.y;
		oTexture1.zw = zero.zw;
	[SHADER]
		t1 = sample(0,Tex0);
		if (t1.a<0.0313) discard;
		c = sample(1,Tex1);
		c = c * Diffuse;
		Out.rgb = t1.rgb + c.rgb;
		Out.a = t1.a;
	[RENDER_STATE]
		Texture[0] Tex
		Texture[1] Env
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// The reflection effect for two poses. Both the blended position and the blended normal matter
// here, because e is measured from the camera to P; with the position of one pose alone the
// reflection would drift from the surface. Light, lookup and alpha test are those of
// shader_hll_envmap2, so a change there belongs here as well.
const char shader_hll_envmap2_morph[] = R"EFFECT([VERTEXFORMAT]
	MORPH
[DEFINES]
	TEXTURE Tex;
	TEXTURE Env;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	MATRIX MATLIGHT;
	VECTOR CAMERA;
	VECTOR VECLIGHT;
	VECTOR FactorMap;
	CONST zero=0.0,0.0,0.0,0.0;
	VECTOR VECLIGHT2;
	VECTOR AMBIENT;
	CONST one=1.0,1.0,1.0,1.0;
	VECTOR Interpolant;
[TECHNIQUE]
[PASS0]
	[POSITION]
		P = interpolate(iPos,iPos2,Interpolant,WORLD);
		tN = normal_interpolate(iNorm,iNorm2,Interpolant,WORLD);
		N = -tN;
		oPos = P *4 VIEWPROJ;
	[DIFFUSE]
		d = N | VECLIGHT;
		d2 = N | VECLIGHT2;
		d = d + d2;
		d = min(d,one);
		c = max(d.xxxx,AMBIENT);
		oDiffuse.rgb = c.rgb;
		oDiffuse.a = 1.0;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		e = P - CAMERA;
		e = normalize(e);
		r = e + N;
		r = r + N;
		r = normalize(r);
		r = -r;
		r = r *3 MATLIGHT;
		oTexture1.x = 0.5 + 0.5 * r.x;
		oTexture1.y = 0.5 + 0.5 * FactorMap.y * r.y;
		oTexture1.zw = zero.zw;
	[SHADER]
		t1 = sample(0,Tex0);
		if (t1.a<0.0313) discard;
		c = sample(1,Tex1);
		c = c * Diffuse;
		Out.rgb = t1.rgb + c.rgb;
		Out.a = t1.a;
	[RENDER_STATE]
		Texture[0] Tex
		Texture[1] Env
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

const char shader_hll_bump_mapping[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0 TEX1 TEX2
[DEFINES]
	TEXTURE tex;
	TEXTURE lightmap;
	TEXTURE vectors;
	TEXTURE bump;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tPos = iPos *4 WORLD;
		oPos = tPos *4 VIEWPROJ;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1.xy = iTexture1.xy;
	[MAPPING2]
		oTexture2.xy = iTexture2.xy;
	[SHADER]
		m = coord(Tex0);
		m = fractionnal(m);
		colour = sample(0,m.xy);
		bump = sample(3,m.xy);
		light = sample(1,Tex1);
		vectors = sample(2,Tex2);
		d = dotbx2(bump,vectors);
		Out.rgb = colour.rgb * light.rgb;
		Out.rgb = Out.rgb * d.xxx;
		Out.rgb = Out.rgb * 2.0;
		Out.a = colour.a;
	[RENDER_STATE]
		Texture[0] tex
		Texture[1] lightmap
		Texture[2] vectors
		Texture[3] bump
		TextureCoordinate[0] TexCoo0
		TextureCoordinate[1] TexCoo1
		TextureCoordinate[2] TexCoo2
		Mip[0] Linear
		Mip[1] Point
		Mip[2] Point
		Mip[3] Linear
[END]
)EFFECT";

// Fills the surfaces of shader_hll_bump_mapping with opaque black. The vertex format is the same
// although only the position is used, so the same vertices can be drawn with either effect. The
// position goes through the same two products in the same order, which keeps both drawings on the
// same place and depth.
const char shader_hll_bump_mapping_s[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0 TEX1 TEX2
[DEFINES]
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	PSCONST pscolor=0.0,0.0,0.0,1.0;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tPos = iPos *4 WORLD;
		oPos = tPos *4 VIEWPROJ;
	[SHADER]
		Out = pscolor;
[END]
)EFFECT";

// Extends shader_hll_bump_mapping with three moving influences worked out per vertex. Each one
// adds its vecVar times inv of the offset to its vecLight, and the sum is subtracted from one, so
// positive amounts darken: 0.2 + 0.1 + 0.0 leaves a factor of 0.7. Only the x of the result is
// used, spread over rgb. The influence multiplies the lightmap's light and does not touch alpha,
// which stays the texture's.
const char shader_hll_bump_mapping_anim[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0 TEX1 TEX2
[DEFINES]
	TEXTURE tex;
	TEXTURE lightmap;
	TEXTURE vectors;
	TEXTURE bump;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR vecLight1;
	VECTOR vecLight2;
	VECTOR vecLight3;
	VECTOR vecVar1;
	VECTOR vecVar2;
	VECTOR vecVar3;
	CONST one=1.0,1.0,1.0,1.0;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tPos = iPos *4 WORLD;
		oPos = tPos *4 VIEWPROJ;
	[DIFFUSE]
		a = vecLight1 - tPos;
		s = vecVar1 * inv(a);
		a = vecLight2 - tPos;
		b = vecVar2 * inv(a);
		s = s + b;
		a = vecLight3 - tPos;
		b = vecVar3 * inv(a);
		s = s + b;
		s = one - s;
		oDiffuse.rgb = s.xxx;
		oDiffuse.a = 1.0;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1.xy = iTexture1.xy;
	[MAPPING2]
		oTexture2.xy = iTexture2.xy;
	[SHADER]
		m = coord(Tex0);
		m = fractionnal(m);
		colour = sample(0,m.xy);
		bump = sample(3,m.xy);
		light = sample(1,Tex1);
		vectors = sample(2,Tex2);
		d = dotbx2(bump,vectors);
		Out.rgb = colour.rgb * light.rgb;
		Out.rgb = Out.rgb * Diffuse.rgb;
		Out.rgb = Out.rgb * d.xxx;
		Out.rgb = Out.rgb * 2.0;
		Out.a = colour.a;
	[RENDER_STATE]
		Texture[0] tex
		Texture[1] lightmap
		Texture[2] vectors
		Texture[3] bump
		TextureCoordinate[0] TexCoo0
		TextureCoordinate[1] TexCoo1
		TextureCoordinate[2] TexCoo2
		Mip[0] Linear
		Mip[1] Point
		Mip[2] Point
		Mip[3] Linear
[END]
)EFFECT";

// Shifts the texture coordinate by a height before shading. The tangent (-N.z, 0, N.x) vanishes
// when N is vertical, so above |N.y| = 0.975 it becomes (N.y, -N.x, 0); N = (0,1,0) gives (1,0,0).
// A height of 0.75 expands to 0.5 and shifts by 0.02 times the eye direction. Colour, bump and
// horizon use the shifted coordinate, the lightmap and vectors do not. In the horizon step every
// component that compare sets to 1 takes half the light, so two leave black.
const char shader_hll_bump_mapping_displacement[] = R"EFFECT([VERTEXFORMAT]
	XYZ NORMAL DIFFUSE TEX0 TEX1 TEX2 TEX3
[DEFINES]
	TEXTURE tex;
	TEXTURE lightmap;
	TEXTURE vectors;
	TEXTURE displace;
	TEXTURE bump;
	TEXTURE horizon;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR Eye;
	VECTOR vecLight1;
	VECTOR vecLight2;
	VECTOR vecLight3;
	VECTOR vecVar1;
	VECTOR vecVar2;
	VECTOR vecVar3;
	CONST one=1.0,1.0,1.0,1.0;
	PSCONST c0=0.04,0.04,0.04,0.04;
	PSCONST c1=0.5,0.5,0.5,0.5;
	PSCONST cc1=0.5,0.5,0.5,0.5;
	PSCONST cc2=0.0,0.0,0.0,0.0;
	PSCONST cc3=1.0,1.0,1.0,1.0;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tPos = iPos *4 WORLD;
		oPos = tPos *4 VIEWPROJ;
		N = iNorm *3 WORLD;
		e = Eye - tPos;
		e = normalize(e);
		t.x = -N.z;
		t.y = 0.0;
		t.z = N.x;
		t.w = 0.0;
		ay = abs(N.y);
		ay.x = 1.0 - ay.x;
		if (ay.x<0.025) {
		t.x = N.y;
		t.y = -N.x;
		t.z = 0.0;
		}
		b = N ^ t;
		et.x = e | t;
		et.y = e | b;
	[DIFFUSE]
		a = vecLight1 - tPos;
		s = vecVar1 * inv(a);
		a = vecLight2 - tPos;
		b = vecVar2 * inv(a);
		s = s + b;
		a = vecLight3 - tPos;
		b = vecVar3 * inv(a);
		s = s + b;
		s = one - s;
		oDiffuse.rgb = s.xxx;
		oDiffuse.a = 1.0;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1.xy = iTexture1.xy;
	[MAPPING2]
		oTexture2.xy = iTexture2.xy;
	[MAPPING3]
		oTexture3.xy = et.xy * iTexture3.xy;
	[MAPPING4]
		oTexture4.xy = iTexture3.xy;
	[SHADER]
		m = coord(Tex0);
		h = sample(3,m.xy);
		hb = bx2(h.a);
		ev = coord(Tex3);
		m.x = m.x + c0.x * hb.x * ev.x;
		m.y = m.y - c0.x * hb.x * ev.y;
		m = fractionnal(m);
		colour = sample(0,m.xy);
		light = sample(1,Tex1);
		colour = colour * light;
		colour = colour * Diffuse;
		n = sample(4,m.xy);
		vectors = sample(2,Tex2);
		nb = bx2(n);
		vb = bx2(vectors);
		k = nb - c1.x * vb;
		e4 = coord(Tex4);
		s = e4 | k;
		s = saturate(s);
		s = s * s;
		d = dotbx2(n,vectors);
		Out.rgb = colour.rgb * d.xxx;
		Out.rgb = Out.rgb * 2.0;
		ca = cc3.x - colour.a;
		Out.a = ca * d.x;
		Out.rgb = Out.rgb + Out.rgb * s.xxx;
		v = sample(2,Tex1);
		v = bx2(v);
		v.b = -v.r;
		v.a = -v.g;
		w = sample(5,m.xy);
		k = v - w;
		c = compare(k,cc3,cc2);
		amount = dot4(cc1,c);
		Out.rgb = Out.rgb - Out.rgb * amount.xxx;
	[RENDER_STATE]
		Texture[0] tex
		Texture[1] lightmap
		Texture[2] vectors
		Texture[3] displace
		Texture[4] bump
		Texture[5] horizon
		TextureCoordinate[0] TexCoo0
		TextureCoordinate[1] TexCoo1
		TextureCoordinate[2] TexCoo2
		TextureCoordinate[3] TexCoo3
		Blend False
[END]
)EFFECT";

// The opaque black companion of shader_hll_bump_mapping_displacement, with the same vertex format
// and the same position products, so it covers the same pixels. The displacement only moves
// texture coordinates and never the vertices, so it can be left out here without changing the
// outline. Blending is off, so the black replaces what was there.
const char shader_hll_bump_mapping_displacement_s[] = R"EFFECT([VERTEXFORMAT]
	XYZ NORMAL DIFFUSE TEX0 TEX1 TEX2 TEX3
[DEFINES]
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR Eye;
	PSCONST pscolor=0.0,0.0,0.0,1.0;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tPos = iPos *4 WORLD;
		oPos = tPos *4 VIEWPROJ;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[MAPPING1]
		oTexture1.xy = iTexture1.xy;
	[MAPPING2]
		oTexture2.xy = iTexture2.xy;
	[MAPPING3]
		oTexture3.xy = iTexture3.xy;
	[SHADER]
		Out = pscolor;
	[RENDER_STATE]
		Blend False
[END]
)EFFECT";

// Spreads the vertices of a point round its centre on the screen. The position is divided by w
// first and w set to 1, so the hardware no longer shrinks the offset with distance; the division
// by v.z does that instead. With PSIZE.x = 2, a coordinate of 1.0 and a depth of 10, the offset is
// 2 * 0.5 / 10 = 0.1. Pixels with coordinates outside 0..1 are dropped, so a shape larger than the
// point still shows only its square. The texture is a mask at alpha 0.5, and the colour is the
// vertex's.
const char shader_hll_point_cloud[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	MATRIX MODEL;
	MATRIX WORLDVIEW;
	VECTOR PSIZE;
	TEXTURE Tex;
	CONST centre=0.5,0.5,0.5,0.5;
[TECHNIQUE]
[PASS0]
	[POSITION]
		p = iPos *4 MODEL;
		p.xyz = p.xyz / p.w;
		p.w = 1.0;
		v = iPos *4 WORLDVIEW;
		c.xy = iTexture0.xy - centre.xy;
		c = c / v.z;
		p.x = p.x + PSIZE.x * c.x;
		p.y = p.y + PSIZE.y * c.y;
		oPos = p;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		m = coord(Tex0);
		if (m.x<0.0) discard;
		if (m.x>1.0) discard;
		if (m.y<0.0) discard;
		if (m.y>1.0) discard;
		t = sample(0,m.xy);
		if (t.a<0.5) discard;
		Out = Diffuse;
	[RENDER_STATE]
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
		Blend False
[END]
)EFFECT";
