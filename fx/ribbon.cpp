/*
 * Draws a textured strip along a polyline by refilling one shared vertex buffer at each call. The
 * buffers and the effect are made on the first accepted draw and kept. Their index list is fixed,
 * so a draw only writes two vertices per point and sets how many vertices and indices count. The
 * tint is read from the QUADS_ globals at the call.
 */
#include "fx/ribbon.h"

#include "core/matrix.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"

#include <cstdlib>

float QUADS_R = 1.0f, QUADS_G = 1.0f, QUADS_B = 1.0f, QUADS_A = 1.0f;

// Texture times vertex colour; texels of alpha 15/255 or less are dropped.
const char RIBBON_EFFECT[] =
    "[VERTEXFORMAT]\n\tXYZ DIFFUSE TEX0\n[DEFINES]\n\tTEXTURE Tex;\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n"
    "[TECHNIQUE]\n\tModel3\n[PASS0]\n\t[POSITION]\n\t\tpos = iPos *4 WORLD;\n\t\toPos = pos *4 VIEWPROJ;\n"
    "\t[DIFFUSE]\n\t\toDiffuse = iDiffuse;\n\t[MAPPING0]\n\t\toTexture0.xy = iTexture0.xy;\n"
    "\t[SHADER]\n\t\tOut = sample(0,Tex0);\n\t\tOut = Out * Diffuse;\n"
    "\t[RENDER_STATE]\n\t\tTexture[0] Tex\n\t\tTextureCoordinate[0] TexCoo0\n\t\tAlphaTest True\n"
    "\t\tAlphaRef 0x0F\n\t\tAlphaFunc Greater\n[END]\n";

namespace {

CVertexBuffer* vb_ribbon = nullptr;
CVertexBuffer* vb_eff_ribbon = nullptr;

// The strip's buffers, made once: each segment's faces both ways round, so it shows from both
// sides.
void makeRibbon() {
    if (vb_ribbon) return;
    vb_ribbon = new CVertexBuffer;
    vb_ribbon->SetAPI(&Render);
    vb_ribbon->Type = VB_POSITIONS | VB_COLORS | VB_TEXCOO0 | VB_MAPPING_PER_VERTEX;
    vb_ribbon->Init(2 * RIBBON_POINTS, 12 * RIBBON_POINTS);
    vb_ribbon->LockIndices();
    for (int k = 0; k < RIBBON_POINTS; k++) {
        const int a = 2 * k, b = 2 * k + 1, c = 2 * k + 2, d = 2 * k + 3;
        // The last segment's faces name rows past the strip; it is never drawn (nb <= 64).
        const int cc = c < 2 * RIBBON_POINTS ? c : a, dd = d < 2 * RIBBON_POINTS ? d : b;
        // The first two triangles cover the quad a, c, d, b; the next two name the same corners in
        // reverse order.
        vb_ribbon->SetIndices(4 * k, a, cc, dd);
        vb_ribbon->SetIndices(4 * k + 1, a, dd, b);
        vb_ribbon->SetIndices(4 * k + 2, a, dd, cc);
        vb_ribbon->SetIndices(4 * k + 3, a, b, dd);
    }
    vb_ribbon->UnlockIndices();
    vb_eff_ribbon = new CVertexBuffer;
    vb_eff_ribbon->SetAPI(&Render);
    vb_eff_ribbon->BasicEffect();
    // A failed compile leaves the effect drawing nothing; its message is not kept.
    std::free(vb_eff_ribbon->SetVertexProgram(RIBBON_EFFECT));
}

CVector at(const float* a, int m) { return {a[3 * m], a[3 * m + 1], a[3 * m + 2]}; }

}  // namespace

int ribbonDraw(const float* pos, const float* norms, const float* scales, int nb, CVector coo, CVector scl,
               CVector rot, float size, int nt) {
    // The upper bound protects the vertex buffer, which has room for 2 x 64 = 128 vertices.
    if (!pos || !norms || nb < 2 || nb > RIBBON_POINTS) return -1;
    makeRibbon();
    vb_ribbon->LockVertices();
    CVector side = {0, 0, 0};
    for (int m = 0; m < nb; m++) {
        const CVector P = at(pos, m);
        if (m < nb - 1) {
            // The last point keeps the side of the one before it.
            const CVector Q = at(pos, m + 1);
            CVector T = {Q.x - P.x, Q.y - P.y, Q.z - P.z};
            T.Normalise();
            // The side is the cross product of the normal and the direction to the next point. The
            // normal is not normalised here, so its length scales the strip's width too.
            side.cross(at(norms, m), T);
        }
        const float h = scales ? scales[m] * size : size;
        vb_ribbon->SetVertex(2 * m, P.x - h * side.x, P.y - h * side.y, P.z - h * side.z);
        vb_ribbon->SetVertex(2 * m + 1, P.x + h * side.x, P.y + h * side.y, P.z + h * side.z);
        // The second coordinate stops short of 1: with nb = 4 the points get 0, 0.25, 0.5 and
        // 0.75.
        vb_ribbon->SetTexCoo(2 * m, 0.0f, (float)m / (float)nb);
        vb_ribbon->SetTexCoo(2 * m + 1, 1.0f, (float)m / (float)nb);
        vb_ribbon->SetColor(2 * m, QUADS_R, QUADS_G, QUADS_B, QUADS_A);
        vb_ribbon->SetColor(2 * m + 1, QUADS_R, QUADS_G, QUADS_B, QUADS_A);
    }
    vb_ribbon->UnlockVertices();
    vb_ribbon->nVerticesActif = 2 * nb;
    // nb points make nb - 1 segments of 12 indices: 3 points give 24, which leaves out the rest of
    // the fixed index list.
    vb_ribbon->nIndicesActif = 12 * nb - 12;
    // Surface numbers map to negative texture numbers: 50038 becomes -1 and 50058 becomes -21.
    const int texture = nt >= 50038 && nt <= 50058 ? 50037 - nt : nt;
    CMatrix world;
    world.Id();
    world.RotationDegre(rot);
    world.Scaling(scl);
    world.Translation(coo);
    C3DAPI& R = Render;
    R.LoadWorldMatrix(world);
    vb_eff_ribbon->setTexture("Tex", texture);
    vb_eff_ribbon->setMatrix("WORLD", world);
    vb_eff_ribbon->setMatrixViewProj("VIEWPROJ");
    R.SetParams(4, 0);
    R.SetEffect(vb_eff_ribbon);
    R.SetVertexBuffer(vb_ribbon);
    R.DrawVertexBuffer();
    // Parameter 4 is left at 5 whatever it was before the draw, so later draws do not inherit the
    // 0.
    R.SetParams(4, 5);
    R.SetEffect(nullptr);
    return 0;
}
