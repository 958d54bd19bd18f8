/*
 * Turns the outline of a one-byte character into an extruded, optionally bevelled mesh and draws
 * text from such meshes. init must create the FreeType library before load can open a face, and
 * genChar needs that face to flatten, nest, cap and extrude an outline. Meshes, advances and
 * vertex buffers are cached per character code, so setParams changes reach a cached glyph only
 * after init, load or clean has dropped it, or genChar has rebuilt its mesh. Text is then drawn
 * glyph by glyph with a moving pen, or merged by genString into one mesh with its own buffers.
 */
#include "gui/font3d.h"

#include "core/list.h"
#include "core/matrix.h"
#include "mesh/figure.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/triangularisation.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Factor applied to the outline points before the triangulation and divided out of points and caps
// afterwards, so it changes the working scale of that step and not the glyph's size. It must not
// be zero, because genChar divides by it.
float SCALE_FONT = 1.0f;

namespace {

// The texture stages both effects set: the texture times the diffuse colour, the diffuse alpha.
#define STAGES                            \
    "\t\tTexture[0]\ttex\n"                \
    "\t\tColorOp[0]\tModulate\n"           \
    "\t\tColorArg1[0]\tTexture\n"          \
    "\t\tColorArg2[0]\tDiffuse\n"          \
    "\t\tAlphaOp[0]\tSelectArg2\n"         \
    "\t\tAlphaArg2[0]\tDiffuse\n"          \
    "\t\tColorOp[1]\tDisable\n"            \
    "\t\tAlphaOp[1]\tDisable\n"

// The texture is looked up by the world-space normal instead of by stored coordinates: a normal x
// of -1 reads at 0, 0 at 0.5 and 1 at 1. The names in DEFINES are those drawBuffers sets by
// string, so a renamed variable must change in both places.
const char GLYPH_EFFECT[] =
    "[VERTEXFORMAT]\n"
    "\tXYZ NORMAL TEX0\n"
    "[DEFINES]\n"
    "\tMATRIX WORLD;\n"
    "\tMATRIX VIEWPROJ;\n"
    "\tCONST zero;\n"
    "\tCONST one=1.0,1.0,1.0,1.0;\n"
    "\tCONST med=0.5;\n"
    "\tVECTOR alpha;\n"
    "\tVECTOR color;\n"
    "\tTEXTURE tex;\n"
    "\t\n"
    "[TECHNIQUE]\tAll cards\n"
    "[PASS0]\n"
    "\t[POSITION]\n"
    "\t\ttPos=iPos*4WORLD;\n"
    "\t\ttNorm.xyz=iNorm.xyz;\n"
    "\t\ttNorm.w=zero.x;\n"
    "\t\ttNorm=tNorm*3WORLD;\n"
    "\t\toPos=tPos*4VIEWPROJ;\n"
    "\t[DIFFUSE]\n"
    "\t\tc=color;\n"
    "\t\toDiffuse=alpha*c;\n"
    "\t\toDiffuse.w=one.x;\n"
    "\t[MAPPING0]\n"
    "\t\toTexture0.x=med.x+med.x*tNorm.x;\n"
    "\t\toTexture0.y=med.x+med.x*tNorm.y;\n"
    "\t[RENDER_STATE]\n"
    "\t\tShadeMode\tSmooth\n"
    STAGES
    "\t\tCull\tCcw\n"
    "\t\tZBuffer\tTrue\n"
    "\t\tZBufferWrite\tTrue\n"
    "\t\tTextureCoordinate[0]\tTexCoo0\n"
    "[END]\n\n";

// A vertex whose normal passes the test s moves by longueur along the unit direction from light to
// it; the others stay in place, which stretches the edge quads between them. Blending adds to the
// picture, and depth is tested but not written, so overlapping quads do not hide each other.
const char EDGE_EFFECT[] =
    "[VERTEXFORMAT]\n"
    "\tXYZ NORMAL TEX0\n"
    "[DEFINES]\n"
    "\tMATRIX WORLD;\n"
    "\tMATRIX VIEWPROJ;\n"
    "\tVECTOR longueur;\n"
    "\tVECTOR light;\n"
    "\tVECTOR decal;\n"
    "\tCONST zero=;\n"
    "\tCONST one=1.0,1.0,1.0,1.0;\n"
    "\tCONST med=0.5,0.5,0.5,0.5;\n"
    "\tTEXTURE tex;\n"
    "\t\n"
    "[TECHNIQUE]\tAll cards\n"
    "[PASS0]\n"
    "\t[POSITION]\n"
    "\t\ttPos=iPos*4WORLD;\n"
    "\t\ttNorm=iNorm*3WORLD;\n"
    "\t\tu=tPos-light;\n"
    "\t\ts=sge((u|tNorm),zero);\n"
    "\t\tu1=tPos+longueur*s*u*rsq(u|u);\n"
    "\t\toPos=u1*4VIEWPROJ;\n"
    "\t[DIFFUSE]\n"
    "\t\toDiffuse=med-s;\n"
    "\t[MAPPING0]\n"
    "\t\toTexture0.x=iTexture0.x+decal.x;\n"
    "\t\toTexture0.y=iTexture0.y;\n"
    "\t[RENDER_STATE]\n"
    "\t\tShadeMode\tSmooth\n"
    "\t\tBlend\tTrue\n"
    "\t\tSrcBlend\tSrcAlpha\n"
    "\t\tDstBlend\tOne\n"
    STAGES
    "\t\tCull\tNone\n"
    "\t\tZBuffer\tTrue\n"
    "\t\tZBufferWrite\tFalse\n"
    "\t\tTextureCoordinate[0]\tTexCoo0\n"
    "[END]\n\n";

// Vertex format codes for CreateMultiGroupFrom. split uses the first for textured faces in every
// case, and lets vertexFormat choose between the two for the rest.
constexpr unsigned FORMAT_TEXTURED = 141;
constexpr unsigned FORMAT_COLOURED = 135;

// A buffer holding one of the two effects, or null (with the compiler's message) when it does not
// compile.
CVertexBuffer* effectBuffer(const char* source, const char* what) {
    // The caller owns the returned buffer and releases it with FreeVB.
    CVertexBuffer* vb = new CVertexBuffer();
    vb->BasicEffect();
    if (char* error = vb->SetVertexProgram(source)) {
        std::fprintf(stderr, "3D text: the %s effect does not compile: %s\n", what, error);
        std::free(error);
        FreeVB(vb);
        return nullptr;
    }
    return vb;
}

// Taking the pointer by reference lets it be nulled here, so freeing the same slot twice does
// nothing.
void freeMesh(CObject3D*& o) {
    if (!o) return;
    o->Free();
    delete o;
    o = nullptr;
}

// Matrices here keep their translation in row 3, so translation(x) * M moves along the text's own
// x axis first and applies M afterwards.
CMatrix translation(float x) {
    CMatrix T;
    T.Id();
    T.Translation(x, 0, 0);
    return T;
}

// FreeType gives 26.6 fixed point at 128 pixels per em, so both axes end up in ems: 8192 is 64 *
// 128. A point 4096 units right of minX gets x = 0.5. The sign of y is flipped, so higher points
// get smaller values.
CVector2 point2(const FT_Vector& p, float minX, float base) {
    CVector2 r;
    r.x = ((float)p.x - minX) / 8192.0f;
    r.y = -((float)p.y / 64.0f - base) / 128.0f;
    return r;
}

// Between two neighbouring off-curve points a TrueType outline implies an on-curve point halfway;
// genChar uses this to find it.
CVector2 mid(const CVector2& a, const CVector2& b) {
    CVector2 r;
    r.x = 0.5f * (a.x + b.x);
    r.y = 0.5f * (a.y + b.y);
    return r;
}

// The outline lies in the x-z plane, and y is left for the extrusion. *count is both the next free
// vertex and the index stored in the polygon; no bounds are checked here, so the caller must have
// reserved the room.
void appendPoint(const CVector2& p, CFigure* polygon, CVertex* V, int* count) {
    V[*count].Stok.Init(p.x, 0.0f, p.y);
    polygon->List.Add(*count);
    (*count)++;
}

// The unit vector from a to b in the x-z plane, or (0, 0) for coincident points.
CVector2 direction(const CVector& a, const CVector& b) {
    CVector2 d;
    d.x = b.x - a.x;
    d.y = b.z - a.z;
    const float l = std::sqrt(d.x * d.x + d.y * d.y);
    if (l > 0.0f) {
        d.x /= l;
        d.y /= l;
    } else {
        d.x = d.y = 0.0f;
    }
    return d;
}

// The bevelled ring point of Q between P and N: moved outward (to the right of the travel, which
// is outward for outer contours and into the hole for holes) by half the bevel size, lengthened at
// corners so that the offset edges stay parallel. The lengthening is 1 / cos of half the turn
// (measured whatever the edges' direction), limited to four at spikes.
CVector bevelPoint(const CVector& P, const CVector& Q, const CVector& N, float bevel) {
    CVector2 A = direction(P, Q), B = direction(Q, N);
    // A repeated point gives one edge no direction; it borrows the other's, and the corner counts
    // as straight.
    if (A.x == 0.0f && A.y == 0.0f) A = B;
    if (B.x == 0.0f && B.y == 0.0f) B = A;
    const float cross = A.x * B.y - A.y * B.x, dot = A.x * B.x + A.y * B.y;
    float miter = 4.0f;
    // cross and dot are the sine and cosine of the turn, so t is the tangent of half of it. A
    // right angle gives cross 1, dot 0, t 1 and a miter of about 1.41. A full reversal makes 1 +
    // dot zero, which the test keeps out of the division.
    if (1.0f + dot > 1e-6f) {
        const float t = cross / (1.0f + dot);
        miter = std::min(std::sqrt(t * t + 1.0f), 4.0f);
    }
    // (y, -x) is the right-hand normal of an edge; the sum of both edges' normals points along the
    // corner's bisector and is normalised below.
    float dx = 0.5f * (A.y + B.y), dz = -0.5f * (A.x + B.x);
    float l = std::sqrt(dx * dx + dz * dz);
    if (l < 1e-6f) {  // a spike: the edges run back along each other
        dx = A.y;
        dz = -A.x;
        l = std::sqrt(dx * dx + dz * dz);
    }
    // Still no direction: all three points coincide, so the point stays where it is.
    if (l < 1e-6f) return Q;
    const float distance = bevel * 0.5f * miter;
    CVector r = Q;
    r.x += dx / l * distance;
    r.z += dz / l * distance;
    return r;
}

// Even-odd test of the point (x, z) against polygon f.
bool insidePolygon(const CFigure& f, const CVertex* V, float x, float z) {
    bool in = false;
    // Starting with the last point as predecessor brings in the closing edge from last to first.
    const CElement<int>* last = f.List.last;
    for (const CElement<int>* e = f.List.first; e; last = e, e = e->next) {
        const CVector &a = V[last->data].Stok, &b = V[e->data].Stok;
        // Counts the edges crossed by a ray running towards larger x. The first condition accepts
        // only edges with ends on different sides of z, so b.z - a.z cannot be zero, and a corner
        // exactly at height z is not counted twice by a line passing through it.
        if ((a.z > z) != (b.z > z) && x < a.x + (z - a.z) * (b.x - a.x) / (b.z - a.z)) in = !in;
    }
    return in;
}

// Twice the signed area of f in the x-z plane: negative for the turning sense of holes.
double area(const CFigure& f, const CVertex* V) {
    // Sums the cross products of neighbouring points. The unit square (0,0), (1,0), (1,1), (0,1)
    // in x and z gives +2, and the same points in reverse give -2.
    double s = 0;
    const CElement<int>* last = f.List.last;
    for (const CElement<int>* e = f.List.first; e; last = e, e = e->next) {
        const CVector &a = V[last->data].Stok, &b = V[e->data].Stok;
        s += (double)a.x * b.z - (double)b.x * a.z;
    }
    return s;
}

// Polygon inner lies inside outer: its box within outer's box and most of its points inside.
bool contains(const CFigure& outer, const FONT3D_BOX& box, const CFigure& inner, const CVertex* V) {
    int in = 0, n = 0;
    for (const CElement<int>* e = inner.List.first; e; e = e->next, n++) {
        const CVector& p = V[e->data].Stok;
        if (p.x < box.x1 || p.x > box.x2 || p.z < box.y1 || p.z > box.y2) return false;
        if (insidePolygon(outer, V, p.x, p.z)) in++;
    }
    // A majority is asked for because points lying on the outer outline may test either way.
    // Exactly half is not enough, and an empty polygon is inside nothing.
    return 2 * in > n;
}

}  // namespace

// True when B lies strictly inside A grown by 1.1 on each side. The margin makes this a coarse
// first filter; contains repeats the box test without it and then checks the points.
bool FONT3D_BOX_Inclusion(const FONT3D_BOX& A, const FONT3D_BOX& B) {
    const float x1 = A.x1 - 1.1f, x2 = A.x2 + 1.1f, y1 = A.y1 - 1.1f, y2 = A.y2 + 1.1f;
    return B.x1 > x1 && B.x1 < x2 && B.x2 > x1 && B.x2 < x2 && B.y1 > y1 && B.y1 < y2 && B.y2 > y1 && B.y2 < y2;
}

// The same test with the roles exchanged: A must lie within the grown B.
bool FONT3D_BOX_Inclusion_basic(const FONT3D_BOX& A, const FONT3D_BOX& B) { return FONT3D_BOX_Inclusion(B, A); }

// Number of points Bezier3 appends for steps; genChar reserves room by it, so the two must agree.
// 4 gives 4 points, 2.5 gives 3 (k = 0, 1, 2). The negated comparison also sends NaN to 1, and a
// huge value is cut to one above the maximum before the conversion to int could overflow, which
// genChar then reports as too many points.
int Bezier3Points(float steps) {
    if (!(steps > 1.0f)) return 1;
    if (steps > (float)FONT3D_MAX_POINTS) return FONT3D_MAX_POINTS + 1;
    return (int)std::ceil(steps);  // P0 and every k with 1 <= k < steps
}

// Samples the quadratic curve from P0 towards P2 but leaves P2 out, since the next arc or segment
// of the contour starts there. With steps 4 the parameter takes 0, 0.25, 0.5 and 0.75.
void Bezier3(CVector2 P0, CVector2 P1, CVector2 P2, float steps, CFigure* polygon, CVertex* vertices, int* count) {
    appendPoint(P0, polygon, vertices, count);
    const int n = Bezier3Points(steps);
    for (int k = 1; k < n; k++) {
        const float t = (float)k / steps, s = 1.0f - t;
        CVector2 p;
        p.x = s * s * P0.x + 2.0f * s * t * P1.x + t * t * P2.x;
        p.y = s * s * P0.y + 2.0f * s * t * P1.y + t * t * P2.y;
        appendPoint(p, polygon, vertices, count);
    }
}

CFont3DManager::CFont3DManager() {
    for (int i = 0; i < 256; i++) {
        glyphs[i] = nullptr;
        glyphBuffers[i][0] = glyphBuffers[i][1] = nullptr;
        advances[i] = 0.0f;
        verticalOffsets[i] = 0.0f;
    }
    resetSlots();
}

CFont3DManager::~CFont3DManager() {
    clean();
    FreeVB(stringEffect);
    FreeVB(edgeEffect);
    FreeVB(glyphEffect);
    // The face goes before its library: FT_Done_FreeType also destroys the faces still open in it,
    // and the pointer held here would then be dangling.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
}

// Slots 0 and 1 belong to the front and back caps, 2 to 4 to the rings and side faces. A texture
// of -1 means none, and genChar then stores the slot's value in the face instead.
void CFont3DManager::resetSlots() {
    for (int i = 0; i < 5; i++) {
        colours[i].Init(1, 1, 1, 1);
        values[i] = 0;
        textures[i] = -1;
    }
}

void CFont3DManager::init(int) {
    // A script chooses fonts any number of times: one library serves them all (a second one would
    // strand the first and the face made in it).
    if (!library) {
        // After a failure library stays null, so a later call tries again.
        failed = 0;
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            failed = 1;
        }
    }
    // The open face survives, because its library does; only what was built from it is dropped,
    // together with the slot settings.
    freeGlyphs();
    resetSlots();
}

// Needs a successful init first. The old face is closed before anything is checked, so a failed
// load leaves no face, and genChar then returns without making a mesh.
bool CFont3DManager::load(const char* path) {
    if (face) FT_Done_Face(face);
    face = nullptr;
    // Glyphs of the previous face would be drawn for this one.
    freeGlyphs();
    if (!library || !path) return false;
    if (FT_New_Face(library, path, 0, &face) != 0) {
        face = nullptr;
        return false;
    }
    // 8192 is 128 points in 26.6 units; the zero height follows the width and the zero resolutions
    // mean 72 dpi, which gives 128 pixels per em. The divisors in point2 and in the advances
    // depend on this size.
    if (FT_Set_Char_Size(face, 8192, 0, 0, 0) != 0) {
        FT_Done_Face(face);
        face = nullptr;
        return false;
    }
    yScale = face->size->metrics.y_scale;
    // FT_MulFix turns font units into 1/64 pixels; adding 63 before the shift rounds up to a whole
    // pixel, so 6401 gives 101. The same rounding takes a descent of -100 to -1.
    ascent = (int32_t)((FT_MulFix(face->bbox.yMax, (FT_Fixed)yScale) + 63) >> 6);
    descent = (int32_t)((FT_MulFix(face->bbox.yMin, (FT_Fixed)yScale) + 63) >> 6);
    return true;
}

// For types 0 to 4, kind selects what value sets: number, colour or texture. A colour is packed
// with its first component in the lowest byte, so 0x0080FF gives about (1, 0.5, 0).
void CFont3DManager::setParams(int type, int kind, int value) {
    if (type >= 0 && type <= 4) {
        if (kind == 0) values[type] = value;
        if (kind == 1)
            colours[type].Init((float)(value & 255) / 255.0f, (float)((value >> 8) & 255) / 255.0f,
                               (float)((value >> 16) & 255) / 255.0f, 1.0f);
        if (kind == 2) textures[type] = value;
        return;
    }
    // From type 5 on, kind itself carries the setting and value is ignored. Sizes and ratios come
    // in thousandths: 250 becomes 0.25.
    switch (type) {
    case 5: vertexFormat = kind == 1 ? 1 : 0; break;
    case 6: halfDepth = (float)kind / 1000.0f; break;
    case 7: bevelSize = (float)kind / 1000.0f; break;
    case 8: sideRepeat = (float)kind / 1000.0f; break;
    case 9: bevelMode = kind == 1 ? 1 : 0; break;
    case 10: bevelRatio = (float)kind / 1000.0f; break;
    case 11: curveSteps = (float)kind; break;
    default: std::fprintf(stderr, "3D text: no parameter %d\n", type); break;
    }
}

// Builds the mesh of one character and stores it in glyphs, bevelled when mode is 2. An early
// return leaves any earlier mesh in place.
void CFont3DManager::genChar(int character, float steps, int mode) {
    const int c = character & 255;
    if (!face) return;
    // A code the font does not have gives index 0, the font's missing-glyph shape, so it still
    // gets an advance and usually a mesh.
    const FT_UInt index = FT_Get_Char_Index(face, (FT_ULong)c);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    // A blank has a width but no outline, so only its metrics are recorded; an advance of 2048
    // units becomes 0.25.
    if (c == 32) {
        advances[c] = (float)slot->metrics.horiAdvance / 8192.0f;
        verticalOffsets[c] = (float)(slot->metrics.horiBearingY >> 6);
        return;
    }
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
    // The font's own advance is provisional: it stands if no mesh can be made and is replaced at
    // the end by one measured on the mesh.
    advances[c] = (float)slot->metrics.horiAdvance / 8192.0f;
    verticalOffsets[c] = (float)(slot->metrics.horiBearingY >> 6);

    const FT_Outline& outline = slot->outline;
    if (outline.n_contours > FONT3D_MAX_CONTOURS) {
        std::fprintf(stderr, "3D text: glyph %d has %d contours (at most %d): no mesh\n", c, outline.n_contours,
                     FONT3D_MAX_CONTOURS);
        return;
    }
    // The extremes are taken over all outline points, off-curve ones included, so minX may lie
    // left of the visible shape.
    float minX = 100000.0f, maxY = -100000.0f;
    for (int i = 0; i < outline.n_points; i++) {
        minX = std::min(minX, (float)outline.points[i].x);
        maxY = std::max(maxY, (float)outline.points[i].y);
    }
    // Subtracting base puts the highest outline point exactly at the whole-pixel bearing kept in
    // verticalOffsets.
    const float base = maxY / 64.0f - verticalOffsets[c];

    // Flattening: one polygon per contour, each point's vertex after the previous ones.
    // Room: an arc per off-curve point, two points per on-curve one, one more per contour.
    const int arc = Bezier3Points(steps);
    // Computed in 64 bits because arc can be as large as the point limit plus one. Ten points in
    // one contour at 4 steps give 10 * 6 + 2 + 2 = 64 vertices.
    const int64_t bound = (int64_t)outline.n_points * (arc + 2) + 2 * (int64_t)outline.n_contours + 2;
    const int capacity = (int)std::min<int64_t>(bound, FONT3D_MAX_POINTS);
    std::vector<CVertex> V((size_t)capacity);
    std::memset(static_cast<void*>(V.data()), 0, V.size() * sizeof(CVertex));
    int count = 0;
    CList<CFigure> polygons;
    int start = 0;
    bool overflow = false;
    for (int k = 0; k < outline.n_contours && !overflow; k++) {
        const int end = outline.contours[k];
        // A contour that ends before it starts, or past the last point, stops the walk; the
        // polygons already made are kept.
        if (end < start || end >= outline.n_points) break;
        const int n = end - start + 1;
        CFigure* polygon = polygons.InsertLast();
        for (int i = 0; i < n; i++) {
            // One pass adds at most an arc and a closing point, so this test keeps every append
            // below within V.
            if (count + arc + 2 > capacity) {
                overflow = true;
                break;
            }
            // Neighbours wrap round the contour: the first point's predecessor is the last one.
            const int ip = start + (i + n - 1) % n, ic = start + i, in = start + (i + 1) % n;
            // Bit 0 of a tag marks a point on the curve.
            const bool pOn = outline.tags[ip] & 1, cOn = outline.tags[ic] & 1, nOn = outline.tags[in] & 1;
            const CVector2 p = point2(outline.points[ip], minX, base), q = point2(outline.points[ic], minX, base),
                           nx = point2(outline.points[in], minX, base);
            if (pOn && cOn) {
                // An on-curve point is added as the predecessor of the one after it, or as the
                // start of the arc that follows. A point reached from a curve therefore adds
                // nothing itself. For straight points 0, 1, 2 the polygon receives 2, 0, 1 and
                // then 2 again as its closing point.
                appendPoint(p, polygon, V.data(), &count);
                if (i == n - 1) appendPoint(q, polygon, V.data(), &count);
            } else if (!cOn) {
                // Where a neighbour is off the curve too, the arc starts or ends at the implied
                // midpoint, so consecutive arcs join without a gap.
                const CVector2 S = pOn ? p : mid(p, q), E = nOn ? nx : mid(q, nx);
                Bezier3(S, q, E, steps, polygon, V.data(), &count);
                if (nOn && i == n - 1) appendPoint(nx, polygon, V.data(), &count);
            }
        }
        start = end + 1;
    }
    if (overflow) {
        std::fprintf(stderr, "3D text: glyph %d flattens to more than %d points: no mesh\n", c, FONT3D_MAX_POINTS);
        polygons.Free();
        return;
    }

    // These tolerances are globals, replaced for the simplification and triangulation and put back
    // after the last group. A return added in between would leave them changed for the rest of the
    // program.
    const float small2 = SMALLF2, small3 = SMALLF3;
    SMALLF2 = SMALLF;
    SMALLF3 = SMALLF;

    // Simplified polygons with their boxes; those left with fewer than three points enclose nothing.
    std::vector<CFigure> figures;
    std::vector<FONT3D_BOX> boxes;
    for (CElement<CFigure>* e = polygons.first; e; e = e->next) {
        CFigure* f = &e->data;
        f->OptimizeFrom(V.data());
        if (f->List.count < 3) continue;
        // The y fields of the box hold z, the outline's second axis.
        FONT3D_BOX b{1e30f, 1e30f, -1e30f, -1e30f};
        for (CElement<int>* p = f->List.first; p; p = p->next) {
            const CVector& s = V[(size_t)p->data].Stok;
            b.x1 = std::min(b.x1, s.x);
            b.y1 = std::min(b.y1, s.z);
            b.x2 = std::max(b.x2, s.x);
            b.y2 = std::max(b.y2, s.z);
        }
        figures.emplace_back();
        figures.back().Copy(f);
        // boxes, sens, containers, group and hole are all indexed like figures, so nothing may be
        // removed or reordered from here on; the nesting order is kept separately in order.
        boxes.push_back(b);
    }
    polygons.Free();
    const int np = (int)figures.size();

    // Outer contours with their holes. Fonts list holes before or after their outline, so a
    // polygon's place comes from nesting: a polygon whose innermost container is an outer contour
    // and turns the other way (by its signed area) is a hole of it; any other polygon is an outer contour (an island in
    // a hole, or a filled piece overlapping another). Outer contours are turned clockwise seen from
    // the extrusion axis and holes the other way, as the triangulation takes them, whichever way
    // the font winds its outlines.
    const CVector up = vmake(0, 1, 0);
    std::vector<char> sens((size_t)np);
    std::vector<std::vector<int>> containers((size_t)np);
    for (int i = 0; i < np; i++) sens[(size_t)i] = area(figures[(size_t)i], V.data()) < 0.0;
    for (int j = 0; j < np; j++)
        for (int i = 0; i < np; i++)
            if (i != j && FONT3D_BOX_Inclusion(boxes[(size_t)i], boxes[(size_t)j]) &&
                contains(figures[(size_t)i], boxes[(size_t)i], figures[(size_t)j], V.data()))
                containers[(size_t)j].push_back(i);
    std::vector<int> order((size_t)np);
    for (int i = 0; i < np; i++) order[(size_t)i] = i;
    // With proper nesting a container has fewer containers than what it holds, so sorting by that
    // number settles a parent's hole flag and group before its children read them.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return containers[(size_t)a].size() < containers[(size_t)b].size(); });
    std::vector<int> group((size_t)np, 0);
    std::vector<char> hole((size_t)np, 0);
    int groups = 0;
    for (int j : order) {
        // The innermost container is the one that itself has the most containers.
        int parent = -1;
        for (int i : containers[(size_t)j])
            if (parent < 0 || containers[(size_t)i].size() > containers[(size_t)parent].size()) parent = i;
        // For a ring with a dot in its hole: the outer contour opens group 1, the inner one turns
        // the other way and becomes its hole, and the dot, whose parent is a hole, opens group 2.
        if (parent >= 0 && !hole[(size_t)parent] && sens[(size_t)j] != sens[(size_t)parent]) {
            hole[(size_t)j] = 1;
            group[(size_t)j] = group[(size_t)parent];
        } else {
            group[(size_t)j] = ++groups;
        }
        // An outer contour needs a positive area and a hole a negative one; a polygon with the
        // wrong sign has its point order reversed. sens is deliberately left alone, since children
        // are compared with the winding the font gave their parent.
        if ((bool)sens[(size_t)j] != (bool)hole[(size_t)j]) {
            CFigure turned;
            turned.InvCopy(&figures[(size_t)j]);
            figures[(size_t)j] = std::move(turned);
        }
    }
    for (int i = 0; i < count; i++) V[(size_t)i].Stok = vscale(V[(size_t)i].Stok, SCALE_FONT);
    // The triangulation writes one vertex per outline point and a face per point and bridge end.
    const size_t room = (size_t)count + 2 * FONT3D_MAX_CONTOURS + 3;
    std::vector<CVertex> capV(room);
    std::vector<CShortFace> capF(room);
    std::memset(static_cast<void*>(capV.data()), 0, capV.size() * sizeof(CVertex));
    std::memset(static_cast<void*>(capF.data()), 0, capF.size() * sizeof(CShortFace));
    // Vertex and face totals run on across the groups, so all caps share capV and capF.
    int C = 0, T = 0;
    for (int g = 1; g <= groups; g++) {
        CList<CFigure> list;
        for (int pass = 0; pass < 2; pass++)  // the outer contour first, then its holes
            for (int i = 0; i < np; i++)
                if (group[(size_t)i] == g && hole[(size_t)i] == pass) list.InsertLast()->Copy(&figures[(size_t)i]);
        // If the triangulation fails, going back to these totals discards what the group had
        // written, while the other groups keep their caps and this one still gets its sides.
        const int C0 = C, T0 = T;
        // Every outline honoured: a cap that dropped a hole would leave the glyph open.
        if (!TriangularisationChecked(V.data(), &list, up, capV.data(), capF.data(), &C, &T, 0, 0, 0, 0, 0)) {
            std::fprintf(stderr, "3D text: glyph %d: an outline of group %d cannot be triangulated; it has no cap\n", c, g);
            C = C0;
            T = T0;
        }
        list.Free();
    }
    SMALLF2 = small2;
    SMALLF3 = small3;
    for (int i = 0; i < C; i++) capV[(size_t)i].Stok = vscale(capV[(size_t)i].Stok, 1.0f / SCALE_FONT);
    for (int i = 0; i < count; i++) V[(size_t)i].Stok = vscale(V[(size_t)i].Stok, 1.0f / SCALE_FONT);

    // Mesh layout: front and back caps, then the rings (m + 1 points per polygon of m, the first
    // repeated for the mapping seam), then cap faces and side faces.
    const bool bevel = mode == 2;
    const int rings = bevel ? 4 : 2;
    int R = 0, sides = 0;
    for (const CFigure& f : figures) {
        R += f.List.count + 1;
        sides += f.List.count;
    }
    // The counts must match exactly what is written below. A plain square with C = 4 and T = 2 has
    // R = 5 and 4 sides: 8 + 10 = 18 vertices and 4 + 8 = 12 faces. Bevelled, it has 28 of each.
    CObject3D* o = new CObject3D;
    o->Init(2 * C + rings * R, 2 * T + 2 * (rings - 1) * sides);
    CVector mn = vmake(1e30f, 0, 1e30f), mx = vmake(-1e30f, 0, -1e30f);
    for (int i = 0; i < C; i++) {
        const CVector& s = capV[(size_t)i].Stok;
        mn.x = std::min(mn.x, s.x);
        mn.z = std::min(mn.z, s.z);
        mx.x = std::max(mx.x, s.x);
        mx.z = std::max(mx.z, s.z);
    }
    // An extent of zero, or no cap vertices at all, would break the mapping's division, so it
    // becomes 1.
    const float du = mx.x > mn.x ? mx.x - mn.x : 1.0f, dv = mx.z > mn.z ? mx.z - mn.z : 1.0f;
    const float d = halfDepth;
    auto vertex = [&](int i, const CVector& p, float y, int colour, float u, float v) {
        CVertex& w = o->Vertices[i];
        w.Stok.Init(p.x, y, p.z);
        w.Norm.Init(0, 0, 0);
        w.Map.Init(u, v);
        w.Diffuse = colours[colour];
        w.tag = w.tag2 = 0;
        w.coef = 0;
    };
    for (int i = 0; i < C; i++) {
        const CVector& s = capV[(size_t)i].Stok;
        const float u = (s.x - mn.x) / du, v = (s.z - mn.z) / dv;
        // Front and back vertices share their order, C apart, which lets the back cap reuse the
        // front's triangles by adding C.
        vertex(i, s, d, 0, u, v);
        vertex(C + i, s, -d, 1, u, v);
    }
    // Ring r of polygon points: y, colour slot, v, moved by the bevel.
    struct Ring {
        float y;
        int colour;
        float v;
        bool moved;
    };
    const Ring plain[2] = {{-d, 2, 0.0f, false}, {d, 4, 1.0f, false}};
    // Only the two middle rings are moved outward; the first and last keep the cap outlines at -d
    // and d, so the shell closes against both caps.
    const Ring bevelled[4] = {{-d, 2, 0.0f, false},
                              {bevelRatio * d, 3, 1.0f, true},
                              {(2.0f - bevelRatio) * d, 3, 1.0f, true},
                              {d, 4, 0.0f, false}};
    const Ring* ring = bevel ? bevelled : plain;
    // Offset of the current polygon within a ring; it is the same in all rings, which is why
    // points above each other are R vertices apart.
    int at = 0;
    for (const CFigure& f : figures) {
        const int m = f.List.count;
        std::vector<int> pts;
        for (CElement<int>* p = f.List.first; p; p = p->next) pts.push_back(p->data);
        // i runs to m inclusive so that the first point is written a second time with the final u.
        // With m = 4 and sideRepeat 2, u goes 0, 0.5, 1, 1.5, 2 instead of falling back to 0 on
        // the last side.
        for (int i = 0; i <= m; i++) {
            const CVector& Q = V[(size_t)pts[(size_t)(i % m)]].Stok;
            const CVector moved = bevelPoint(V[(size_t)pts[(size_t)((i + m - 1) % m)]].Stok, Q,
                                             V[(size_t)pts[(size_t)((i + 1) % m)]].Stok, bevelSize);
            for (int r = 0; r < rings; r++)
                vertex(2 * C + r * R + at + i, ring[r].moved ? moved : Q, ring[r].y, ring[r].colour,
                       (float)i * sideRepeat / (float)m, ring[r].v);
        }
        at += m + 1;
    }
    int nf = 0;
    // From here to the end of the function this name hides the FreeType face member. The mapping
    // is copied from the vertices, which must therefore be complete, and tag records whether the
    // slot has a texture, which is what split sorts by.
    auto face = [&](int a, int b, int e, int s) {
        CFace& f = o->Faces[nf++];
        f.Init(a, b, e);
        if (textures[s] >= 0) {
            f.nT = (short)textures[s];
            f.tag = 1;
        } else {
            f.nT = (short)values[s];
            f.tag = 0;
        }
        f.nT2 = 0;
        f.ref = 0;
        f.nL = f.nLV = 0;
        f.tag2 = 0;
        f.Flag = f.Flag2 = 0;
        f.mp0 = o->Vertices[a].Map;
        f.mp1 = o->Vertices[b].Map;
        f.mp2 = o->Vertices[e].Map;
    };
    for (int t = 0; t < T; t++) face(capF[(size_t)t].v0, capF[(size_t)t].v1, capF[(size_t)t].v2, 0);
    // Swapping the last two corners makes the back cap face away from the front one.
    for (int t = 0; t < T; t++) face(capF[(size_t)t].v0 + C, capF[(size_t)t].v2 + C, capF[(size_t)t].v1 + C, 1);
    // Side faces take slot 3 for the band from the back and slot 4 for the bevel bands; slot 2
    // serves only as the vertex colour of the first ring.
    static const int plainSlots[1] = {3}, bevelSlots[3] = {3, 4, 4};
    const int* sideSlots = bevel ? bevelSlots : plainSlots;
    for (int r = 0; r + 1 < rings; r++) {
        at = 0;
        for (const CFigure& f : figures) {
            const int m = f.List.count;
            for (int i = 0; i < m; i++) {
                // A and A + 1 are neighbours on ring r, B and B + 1 the same points on the next
                // ring. The repeated end point makes A + 1 valid for the last side as well.
                const int A = 2 * C + r * R + at + i, B = A + R;
                face(A, A + 1, B + 1, sideSlots[r]);
                face(A, B + 1, B, sideSlots[r]);
            }
            at += m + 1;
        }
    }
    for (CFigure& f : figures) f.Free();
    o->SetFaces();
    o->CalculateNormals2(-1);
    float low = 1e30f;
    // The bevel can push points left of the outline, so the mesh is moved to start at x = 0, where
    // the pen positions expect it.
    for (int i = 0; i < o->nVertices; i++) low = std::min(low, o->Vertices[i].Stok.x);
    if (o->nVertices > 0)
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.x -= low;
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].ref = 0;
    // Spacing follows the finished mesh and not the font's advance: a bevelSize of 0.04 adds a gap
    // of 0.01 after the glyph.
    advances[c] = (o->nVertices > 0 ? o->Bounding(0) : 0.0f) + 0.25f * bevelSize;
    freeMesh(glyphs[c]);
    glyphs[c] = o;
}

// The mesh still belongs to the manager and goes away when the glyphs are freed. The result is
// null for a blank or a glyph that cannot be built, and such a character is tried again on the
// next call. Doubling bevelMode gives genChar its mode, 0 or 2.
CObject3D* CFont3DManager::getChar(int character) {
    const int c = character & 255;
    if (!glyphs[c]) genChar(c, curveSteps, 2 * bevelMode);
    return glyphs[c];
}

void CFont3DManager::split(CObject3D* mesh, CVertexBuffer* effect, CVertexBuffer** untextured, CVertexBuffer** textured) {
    *untextured = *textured = nullptr;
    if (!render) {
        std::fprintf(stderr, "3D text: no render device set: no vertex buffers\n");
        return;
    }
    const unsigned plain = vertexFormat ? FORMAT_TEXTURED : FORMAT_COLOURED;
    bool anyTextured = false;
    // One textured face is enough to need the split; without any, the whole mesh goes into a
    // single buffer and no copies are made.
    for (int i = 0; i < mesh->nFaces && !anyTextured; i++) anyTextured = mesh->Faces[i].tag != 0;
    if (!anyTextured) {
        *untextured = render->CreateMultiGroupFrom(mesh, plain);
        return;
    }
    // The selected copies are temporary and are freed once their buffer has been created.
    CObject3D* part = mesh->DuplicateSelected2(0);
    if (part) {
        *untextured = render->CreateMultiGroupFrom(part, plain);
        freeMesh(part);
    }
    part = mesh->DuplicateSelected2(1);
    if (part) {
        *textured = render->CreateMultiGroupFrom(part, FORMAT_TEXTURED);
        // Cloning lets many buffers use one compiled effect; when it failed to compile, the buffer
        // is kept without it.
        if (*textured && effect) (*textured)->CloneVertexProgram(effect);
        freeMesh(part);
    }
}

void CFont3DManager::genVBChar(int character) {
    const int c = character & 255;
    if (!glyphEffect) glyphEffect = effectBuffer(GLYPH_EFFECT, "glyph");
    // Either buffer counts as done, since a glyph may have faces of just one kind.
    if (glyphBuffers[c][0] || glyphBuffers[c][1]) return;
    CObject3D* o = getChar(c);
    if (!o) return;
    split(o, glyphEffect, &glyphBuffers[c][0], &glyphBuffers[c][1]);
}

void CFont3DManager::drawBuffers(CVertexBuffer* untextured, CVertexBuffer* textured) {
    if (!render) return;
    if (untextured) {
        render->SetVertexBuffer(untextured);
        render->DrawVertexBuffer();
    }
    if (textured) {
        // These names must match the DEFINES of GLYPH_EFFECT. The caller loads the world matrix
        // before coming here.
        textured->setFloat("alpha", 1.0f);
        textured->setFloat("color", 1.0f);
        textured->resetAssignation();
        textured->setTextureAssociation("tex", 1);
        textured->setMatrixWorld("WORLD");
        textured->setMatrixViewProj("VIEWPROJ");
        render->SetVertexBuffer(textured);
        render->DrawVertexBuffer();
    }
}

// c indexes the tables unmasked, so callers pass 0 to 255.
void CFont3DManager::drawGlyph(int c) {
    if (c == 32) {
        genChar(c, curveSteps, 2 * bevelMode);  // refreshes the blank's advance
        return;
    }
    genVBChar(c);
    drawBuffers(glyphBuffers[c][0], glyphBuffers[c][1]);
}

void CFont3DManager::drawChar(int character, const CMatrix& M) {
    if (!render) return;
    render->LoadWorldMatrix(M);
    drawGlyph(character & 255);
}

// Returns the number of bytes in text, whether or not each one had a glyph to draw.
int CFont3DManager::drawString(const char* text, const CMatrix& M) {
    if (!text) return 0;
    float pen = 0.0f;
    const int n = (int)std::strlen(text);
    for (int i = 0; i < n; i++) {
        // Without the cast, codes from 128 up could become negative indices.
        const int c = (unsigned char)text[i];
        if (render) render->LoadWorldMatrix(translation(pen) * M);
        drawGlyph(c);
        // The advance is read after drawGlyph because generating the glyph is what sets it.
        // Advances of 0.6 and 0.5 put the third character at 1.1.
        pen += advances[c];
    }
    return n;
}

// text must not be null; both callers check it first. Glyphs not yet built are generated here so
// that the sum uses their final advances, and blanks, which never have a mesh, are measured
// afresh.
float CFont3DManager::textWidth(const char* text) {
    float total = 0.0f;
    for (const char* p = text; *p; p++) {
        const int c = (unsigned char)*p;
        if (c == 32 || !glyphs[c]) genChar(c, curveSteps, 2 * bevelMode);
        total += advances[c];
    }
    return total;
}

int CFont3DManager::drawString_c(const char* text, const CMatrix& M) {
    if (!text) return 0;
    // The shift is applied before M, in the text's own space: a width of 3 starts the text at
    // -1.5.
    const CMatrix centred = translation(-0.5f * textWidth(text)) * M;
    return drawString(text, centred);
}

// The two string effects are kept, so the next genString need not compile them again.
void CFont3DManager::freeString() {
    freeMesh(stringMesh);
    for (CVertexBuffer*& vb : stringBuffers) {
        FreeVB(vb);
        vb = nullptr;
    }
}

void CFont3DManager::genString(const char* text) {
    CGenerator gen(FONT3D_STRING_VERTICES, FONT3D_STRING_FACES);
    // The old string goes first, so a null text leaves none at all.
    freeString();
    if (!text) return;
    const CMatrix centre = translation(-0.5f * textWidth(text));
    float pen = 0.0f;
    for (const char* p = text; *p; p++) {
        const int c = (unsigned char)*p;
        if (c == 32) {
            genChar(c, curveSteps, 2 * bevelMode);
        } else if (CObject3D* o = getChar(c)) {
            // Checked before the glyph is added, so the generator's limits are never passed and
            // the characters already merged remain usable.
            if (gen.nVertices + o->nVertices > gen.nVerticesMax || gen.nFaces + o->nFaces > gen.nFacesMax) {
                std::fprintf(stderr, "3D text: the string mesh is full; it stops before character %d\n",
                             (int)(p - text));
                break;
            }
            // P places the glyph; R is the same matrix without its translation row, so that
            // normals are turned but not shifted.
            CMatrix P = translation(pen) * centre, R = P;
            R.m[3][0] = R.m[3][1] = R.m[3][2] = 0.0f;
            o->Calculate(&P, &R);
            gen.AddCalc(o);
        }
        // Characters without a mesh advance the pen too, which keeps the spacing in line with
        // textWidth.
        pen += advances[c];
    }
    stringMesh = gen.pResObjet();
    if (stringMesh) stringMesh->BoundingCentered();
    if (!render) return;  // a mesh for the scene only: no device, no effects or buffers
    if (!stringEffect) stringEffect = effectBuffer(GLYPH_EFFECT, "glyph");
    if (!edgeEffect) edgeEffect = effectBuffer(EDGE_EFFECT, "edge");
    if (!buffers || !stringMesh) return;
    split(stringMesh, stringEffect, &stringBuffers[0], &stringBuffers[1]);
    CVertexBuffer* edges = new CVertexBuffer();
    // The edge buffer is stored only when it could be filled; otherwise its slot stays null and
    // getEdgesPrecalc returns null.
    if (edges->CreateDegeneratedEdgesDynamic(stringMesh)) {
        if (edgeEffect) edges->CloneVertexProgram(edgeEffect);
        stringBuffers[2] = edges;
    } else {
        FreeVB(edges);
    }
}

// Loads no world matrix of its own, so the caller must have set one. Without string buffers it
// draws nothing.
void CFont3DManager::drawPrecalc() { drawBuffers(stringBuffers[0], stringBuffers[1]); }

// The manager keeps ownership of the buffer. The effect's longueur, light and tex are not set
// here.
CVertexBuffer* CFont3DManager::getEdgesPrecalc() {
    CVertexBuffer* edges = stringBuffers[2];
    if (!edges) return nullptr;
    edges->setMatrixWorld("WORLD");
    edges->setMatrixViewProj("VIEWPROJ");
    edges->setFloat("decal", 0.0f);
    return edges;
}

// The advances stay behind, which does no harm to the layout: both textWidth and drawString
// rebuild a missing glyph before reading its advance.
void CFont3DManager::freeGlyphs() {
    for (int i = 0; i < 256; i++) {
        freeMesh(glyphs[i]);
        FreeVB(glyphBuffers[i][0]);
        FreeVB(glyphBuffers[i][1]);
        glyphBuffers[i][0] = glyphBuffers[i][1] = nullptr;
    }
}

// The library, the face, the compiled effects and the settings of types 5 to 11 survive, so glyphs
// can be generated again straight away.
void CFont3DManager::clean() {
    freeGlyphs();
    resetSlots();
    freeString();
}
