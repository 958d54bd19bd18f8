// The plant texts: bark (plain) and foliage (alpha-tested leaves), each static and swaying. The
// swaying forms mix two transforms of every vertex by its two blend weights: WORLD keeps the base
// in place, DISTORT moves the top.
#include "effects/texts.h"

// The position and lighting shared by the four: the Lambert term of Light times Color, floored at
// zero, plus Ambient, capped at one; the pixel is the texture times that colour.
#define PLANT_LIGHTING \
    "\t\tu=normalise(Light);\n" \
    "\t\tN=normalise(N);\n" \
    "\t\toPos=tPos*4VIEWPROJ;\n" \
    "\t[DIFFUSE]\n" \
    "\t\tu.x=(u|N);\n" \
    "\t\tu=u.xxxx*Color;\n" \
    "\t\tu=max(u,zero);\n" \
    "\t\tu=u+Ambient;\n" \
    "\t\tu=min(u,one);\n" \
    "\t\toDiffuse=u;\n" \
    "\t[MAPPING0]\n" \
    "\t\toTexture0.xy=iTexture0.xy;\n" \
    "\t[SHADER]\n" \
    "\t\tOut = sample(0,Tex0);\n" \
    "\t\tOut.rgb = Out.rgb * Diffuse.rgb;\n" \
    "\t[RENDER_STATE]\n"

#define PLANT_STATIC_POSITION \
    "[TECHNIQUE]\n\tModel3\n[PASS0]\n\t[POSITION]\n" \
    "\t\ttPos=iPos*4WORLD;\n" \
    "\t\tN=iNorm*3WORLD;\n" PLANT_LIGHTING

#define PLANT_BLEND_POSITION \
    "[TECHNIQUE]\n\tModel3\n[PASS0]\n\t[POSITION]\n" \
    "\t\ttPos=iWeights.xxxx*(iPos*4WORLD) + iWeights.yyyy*(iPos*4DISTORT);\n" \
    "\t\tN=iWeights.xxxx*(iNorm*3WORLD) + iWeights.yyyy*(iNorm*3DISTORT);\n" PLANT_LIGHTING

static const char tronc[] =
    "[VERTEXFORMAT]\n\tXYZ NORMAL TEX0\n"
    "[DEFINES]\n\tCONST zero;\n\tCONST one=1.0,1.0,1.0,1.0;\n\tTEXTURE Tex;\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n"
    "\tVECTOR Light;\n\tVECTOR Camera;\n\tVECTOR Ambient;\n\tVECTOR Color;\n" PLANT_STATIC_POSITION
    "\t\tBlend False\n\t\tTexture[0] Tex\n\t\tZBuffer True\n\t\tZBufferWrite True\n"
    "\t\tMip[0] Linear\n\t\tMag[0] Linear\n\t\tMin[0] Linear\n\t\tTextureCoordinate[0] TexCoo0\n"
    "[END]\n";

static const char feuilles[] =
    "[VERTEXFORMAT]\n\tXYZ NORMAL TEX0\n"
    "[DEFINES]\n\tCONST zero;\n\tCONST one=1.0,1.0,1.0,1.0;\n\tTEXTURE Tex;\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n"
    "\tVECTOR Light;\n\tVECTOR Camera;\n\tVECTOR Ambient;\n\tVECTOR Color;\n" PLANT_STATIC_POSITION
    "\t\tShadeMode Smooth\n\t\tBlend False\n\t\tTexture[0] Tex\n\t\tZBuffer True\n\t\tZBufferWrite True\n"
    "\t\tTextureCoordinate[0] TexCoo0\n\t\tMip[0] Linear\n\t\tMag[0] Linear\n\t\tMin[0] Linear\n"
    "\t\tAlphaTest True\n\t\tAlphaRef 0x80\n\t\tAlphaFunc Greater\n"
    "[END]\n";

static const char tronc_blend[] =
    "[VERTEXFORMAT]\n\tXYZ NORMAL BLEND TEX0\n"
    "[DEFINES]\n\tCONST zero;\n\tCONST one=1.0,1.0,1.0,1.0;\n\tCONST med=0.5,0.5,0.5,0.5;\n\tTEXTURE Tex;\n"
    "\tMATRIX WORLD;\n\tMATRIX DISTORT;\n\tMATRIX VIEWPROJ;\n"
    "\tVECTOR Light;\n\tVECTOR Ambient;\n\tVECTOR Color;\n\tVECTOR Camera;\n" PLANT_BLEND_POSITION
    "\t\tBlend False\n\t\tTexture[0] Tex\n\t\tZBuffer True\n\t\tZBufferWrite True\n"
    "\t\tMin[0] Linear\n\t\tMin[1] Linear\n\t\tMag[0] Linear\n\t\tMag[1] Linear\n\t\tMip[0] Linear\n"
    "\t\tMip[1] Linear\n\t\tTextureCoordinate[0] TexCoo0\n"
    "[END]\n";

static const char feuilles_blend[] =
    "[VERTEXFORMAT]\n\tXYZ NORMAL BLEND TEX0\n"
    "[DEFINES]\n\tCONST zero;\n\tCONST one=1.0,1.0,1.0,1.0;\n\tTEXTURE Tex;\n"
    "\tMATRIX WORLD;\n\tMATRIX DISTORT;\n\tMATRIX VIEWPROJ;\n"
    "\tVECTOR Light;\n\tVECTOR Camera;\n\tVECTOR Color;\n\tVECTOR Ambient;\n" PLANT_BLEND_POSITION
    "\t\tShadeMode Smooth\n\t\tBlend False\n\t\tAlphaArg2[0] Texture\n\t\tTexture[0] Tex\n\t\tZBuffer True\n"
    "\t\tZBufferWrite True\n\t\tTextureCoordinate[0] TexCoo0\n\t\tMip[0] Linear\n\t\tMag[0] Linear\n"
    "\t\tMin[0] Linear\n\t\tAlphaTest True\n\t\tAlphaRef 0x80\n\t\tAlphaFunc Greater\n"
    "[END]\n";

const char* script_tronc = tronc;
const char* script_feuilles = feuilles;
const char* script_tronc_blend = tronc_blend;
const char* script_feuilles_blend = feuilles_blend;
