// Extruded 3D text. CFont3DManager opens one TrueType or OpenType font with FreeType, meshes
// glyphs on demand (genChar) and keeps, per byte code, the glyph mesh, its vertex buffers, its
// advance and its vertical offset. It draws strings glyph by glyph, or builds a whole string into
// one centred mesh (genString) with vertex buffers and an edge buffer for a light-extrusion effect.
//
// Glyph space: x to the right, the glyph's upward direction is -z, the extrusion runs along y;
// one unit is one em (the face is loaded with a 128-pixel em, 8192 outline units). A glyph mesh
// lies between y = -halfDepth and y = +halfDepth and starts at x = 0. Its caps and side walls keep
// vertices of their own (mapping and colour differ), so the mesh is closed once welded by position.
//
// Font files are user input: a glyph of more than FONT3D_MAX_CONTOURS contours or whose flattened
// outline passes FONT3D_MAX_POINTS points gets no mesh (said once per glyph); a string mesh stops
// at the last glyph that fits its builder (FONT3D_STRING_VERTICES, FONT3D_STRING_FACES).
#pragma once

#include "core/vector.h"

#include <cstdint>

struct FT_LibraryRec_;
struct FT_FaceRec_;
class C3DAPIBASE;
class CFigure;
class CMatrix;
class CObject3D;
class CVertex;
class CVertexBuffer;

constexpr int FONT3D_MAX_CONTOURS = 32;
constexpr int FONT3D_MAX_POINTS = 20000;  // outline points; also bounds the cap vertices and triangles
constexpr int FONT3D_STRING_VERTICES = 150000;
constexpr int FONT3D_STRING_FACES = 50000;

// The scale applied to outlines around their triangulation; 1.0, changed by no operation.
extern float SCALE_FONT;

// Min x, min y, max x, max y (in glyph space the second coordinate is z).
class FONT3D_BOX {
public:
    float x1, y1, x2, y2;
};

// True when B lies strictly inside A widened by 1.1 on every side.
bool FONT3D_BOX_Inclusion(const FONT3D_BOX& A, const FONT3D_BOX& B);
// True when A lies strictly inside B widened by 1.1 on every side.
bool FONT3D_BOX_Inclusion_basic(const FONT3D_BOX& A, const FONT3D_BOX& B);

// Appends the quadratic arc P0, P1, P2 flattened in `steps` segments to the vertex array (as
// (x, 0, y)) and to the polygon: P0, then the points at t = k / steps for 1 <= k < steps. The end
// point is not appended (the next segment starts there). The caller leaves room for
// Bezier3Points(steps) vertices.
void Bezier3(CVector2 P0, CVector2 P1, CVector2 P2, float steps, CFigure* polygon, CVertex* vertices, int* count);
// Vertices Bezier3 appends for a step count (1 for steps of 1 or less, and for a non-number).
int Bezier3Points(float steps);

class CFont3DManager {
public:
    C3DAPIBASE* render = nullptr;
    CObject3D* glyphs[256];
    CVertexBuffer* glyphBuffers[256][2];  // untextured part, textured part
    float advances[256];                  // em units
    float verticalOffsets[256];           // bearing y, pixels of the 128-pixel em
    FT_FaceRec_* face = nullptr;
    FT_LibraryRec_* library = nullptr;
    unsigned char failed = 0;             // initialising FreeType failed
    int32_t ascent = 0;                   // pixels of the 128-pixel em
    int32_t descent = 0;
    int64_t yScale = 0;                   // the size's 16.16 vertical scale
    float halfDepth = 0.1f;
    float sideRepeat = 4.0f;              // repeats of the side mapping around one contour
    float bevelSize = 0.015f;
    CRGBA colours[5];                     // slot colours
    int32_t values[5];                    // texture number of a slot's faces without a texture
    int32_t textures[5];                  // texture number of a slot's faces (tag 1); -1 none
    int32_t vertexFormat = 0;             // 1: untextured buffers with format flags 141, 0: 135
    int32_t bevelMode = 0;                // 1: bevelled glyph meshes
    float bevelRatio = 0.8f;
    float curveSteps = 2.0f;              // segments per quadratic arc
    unsigned char buffers = 1;            // clear: genString builds no vertex buffers
    CVertexBuffer* stringEffect = nullptr;
    CVertexBuffer* edgeEffect = nullptr;
    CVertexBuffer* glyphEffect = nullptr;
    CObject3D* stringMesh = nullptr;
    CVertexBuffer* stringBuffers[3] = {nullptr, nullptr, nullptr};  // untextured, textured, edges

    CFont3DManager();
    ~CFont3DManager();  // frees meshes, buffers, the face and the library
    CFont3DManager(const CFont3DManager&) = delete;
    CFont3DManager& operator=(const CFont3DManager&) = delete;

    void set(C3DAPIBASE* device) { render = device; }
    void init(int unused);
    bool load(const char* path);
    void setParams(int type, int kind, int value);
    void setParams(int type, int kind) { setParams(type, kind, 0); }

    // Meshes the glyph of `character` with `steps` segments per arc, bevelled when mode is 2, and
    // stores its mesh, advance and vertical offset.
    void genChar(int character, float steps, int mode);
    CObject3D* getChar(int character);
    void genVBChar(int character);
    float getHorizontalAdvanceChar(int character) const { return advances[character & 255]; }
    float getVerticalOffsetChar(int character) const { return (float)ascent / 128.0f - verticalOffsets[character & 255]; }

    void drawChar(int character, const CMatrix& M);
    int drawString(const char* text, const CMatrix& M);
    int drawString_c(const char* text, const CMatrix& M);
    void genString(const char* text);
    void drawPrecalc();
    CVertexBuffer* getEdgesPrecalc();
    void clean();

private:
    void freeGlyphs();
    void freeString();
    void resetSlots();
    float textWidth(const char* text);
    void split(CObject3D* mesh, CVertexBuffer* effect, CVertexBuffer** untextured, CVertexBuffer** textured);
    void drawBuffers(CVertexBuffer* untextured, CVertexBuffer* textured);
    void drawGlyph(int character);
};
