/*
 * Paints mapping triangles into a byte mask, groups its covered parts into islands, and cuts or
 * pastes image blocks. A triangle goes through per-row spans: they are reset, widened by its three
 * edges, then filled into SepMask. Calc lays a grid over that mask, turns occupied cells into
 * triangle pairs, welds their corners, floods across shared edges and writes rectangles to Seps,
 * which the crops read by index. So the mask is painted first, then Calc runs, then crops are
 * taken. These stages pass their data through globals, so two jobs cannot overlap.
 */
#include "textures/islands.h"

#include "core/maths.h"
#include "image/image.h"
#include "mesh/object3d.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

unsigned char* SepMask = nullptr;
int SepMaskW = 0, SepMaskH = 0;
// Indexed by mask row; Rows() limits the reset and the fill to this size, and SepEdge drops
// samples at row 65536 or beyond.
int SepXinf[65536], SepXsup[65536];
CVector* separate_vertices = nullptr;
int (*separate_faces)[4] = nullptr;
int separate_vertices_nb = 0, separate_faces_nb = 0, separate_vertices_row = 0;
int Seps[SEPS_MAX][4];
int nSeps = 0;

namespace {

// Directed edge (p, q) to the first triangle having it.
std::unordered_map<uint64_t, int> edges;

// Puts p in the high and q in the low 32 bits, so Key(1, 2) and Key(2, 1) differ, as edge
// direction must. The cast to uint32_t keeps a negative q from spreading its sign bits over p.
uint64_t Key(int p, int q) { return (uint64_t)(uint32_t)p << 32 | (uint32_t)q; }

int Rows() { return SepMaskH < 65536 ? SepMaskH : 65536; }

}  // namespace

// An empty span is stored inverted, from SepMaskW down to 0. The first sample in a row then sets
// both ends through min and max, and a row no edge reached fills nothing.
void SepTriInit() {
    for (int y = 0; y < Rows(); y++) {
        SepXsup[y] = 0;
        SepXinf[y] = SepMaskW;
    }
}

// Samples the edge about once per row and widens the span of each row it meets. With a.y = 0.25,
// b.y = 0.75 and H = 8 the span is 4, so five samples fall at 2, 2.8, 3.6, 4.4 and 5.2 and reach
// rows 2 to 5.
void SepEdge(CVector2& a, CVector2& b) {
    const int W = SepMaskW, H = SepMaskH;
    const float span = (b.y - a.y) * (float)H;
    // Converting a non-finite float to int is undefined. A finite span already implies finite y
    // values, so only x needs its own test.
    if (!std::isfinite(span) || !std::isfinite(a.x) || !std::isfinite(b.x)) return;
    // The clamp keeps the conversion to int within range; abs makes edges running up and down
    // alike.
    const int n = std::abs((int)std::max(-1e8f, std::min(1e8f, span)));
    for (int i = 0; i <= n; i++) {
        // Dividing by n + 1 leaves t below 1, so b itself is not sampled here; it is the first
        // sample of the next edge in SepTriDo.
        const float t = (float)i / (float)(n + 1);
        const int y = (int)((a.y + t * (b.y - a.y)) * (float)H);
        const int x = (int)((a.x + t * (b.x - a.x)) * (float)W);
        // A coordinate of exactly 1.0 reaches row H, which the span tables hold but the fill skips.
        if (y < 0 || y > H || y >= 65536 || x < 0 || x > W) continue;
        SepXinf[y] = std::min(SepXinf[y], x);
        SepXsup[y] = std::max(SepXsup[y], x);
    }
}

// The edges must form a closed ring, because each one leaves out its end point and relies on the
// following one to start there.
void SepTriDo(CVector2& a, CVector2& b, CVector2& c) {
    SepEdge(a, b);
    SepEdge(b, c);
    SepEdge(c, a);
}

// Fills from the left end up to but not including the right end, clipped to the mask. Bytes are
// only ever set, so successive triangles add up to a union.
void SepTriEnd() {
    if (!SepMask) return;
    for (int y = 0; y < Rows(); y++)
        for (int x = std::max(0, SepXinf[y]); x < std::min(SepXsup[y], SepMaskW); x++)
            SepMask[(size_t)y * SepMaskW + x] = 0xFF;
}

// The reset has to come before the edges: spans left from the previous triangle would otherwise
// join the two shapes.
void SepTri(CVector2& a, CVector2& b, CVector2& c) {
    SepTriInit();
    SepTriDo(a, b, c);
    SepTriEnd();
}

// The rectangle is clipped to the mask first, so one lying wholly outside, or empty, gives false.
// The scan stops at the first set byte.
bool SepPlain(int x0, int y0, int x1, int y1) {
    if (!SepMask) return false;
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(SepMaskW, x1);
    y1 = std::min(SepMaskH, y1);
    for (int y = y0; y < y1; y++) {
        const unsigned char* row = SepMask + (size_t)y * SepMaskW;
        for (int x = x0; x < x1; x++)
            if (row[x]) return true;
    }
    return false;
}

// Welds corners so that neighbouring cells share vertex indices, then indexes the edges. For two
// cells side by side with corners 0 to 3 and 4 to 7, corner 4 becomes 1 and corner 7 becomes 2.
// Comparing floats exactly works because Calc makes the coordinates from whole texel numbers.
void SepOptimize() {
    // Corners at one position within the search window: the first of them stands for all.
    std::map<std::pair<float, float>, std::vector<int>> at;
    std::vector<int> canon(separate_vertices_nb);
    for (int i = 0; i < separate_vertices_nb; i++) {
        const int lo = std::max(0, i - separate_vertices_row - 4);
        std::vector<int>& same = at[{separate_vertices[i].x, separate_vertices[i].y}];
        canon[i] = i;
        for (int j : same)
            if (j >= lo) {
                canon[i] = j;
                break;
            }
        same.push_back(i);
    }
    for (int f = 0; f < separate_faces_nb; f++)
        for (int k = 0; k < 3; k++) separate_faces[f][k] = canon[separate_faces[f][k]];
    // Built only after the faces carry welded indices, since SepArr matches edges by index and not
    // by position. emplace leaves an existing key alone, which is what keeps the first triangle.
    edges.clear();
    for (int f = 0; f < separate_faces_nb; f++)
        for (int k = 0; k < 3; k++) edges.emplace(Key(separate_faces[f][k], separate_faces[f][(k + 1) % 3]), f);
}

// Finds the neighbour across a face's edge a to b by looking up the reverse direction: triangles
// wound the same way run along a shared edge in opposite directions. In the two-cell example, edge
// 1 to 2 of the left cell meets 2 to 1 of the right one. SepOptimize must have filled the edge
// table.
int SepArr(int a, int b) {
    auto it = edges.find(Key(b, a));
    return it == edges.end() ? -1 : it->second;
}

// Flood fill over shared edges. The label must not be 0, which marks a free triangle.
void SepRecurs(int face, int label) {
    // An explicit stack: an island of the whole grid is 131,072 triangles deep.
    std::vector<int> stack{face};
    separate_faces[face][3] = label;
    while (!stack.empty()) {
        const int f = stack.back();
        stack.pop_back();
        for (int k = 0; k < 3; k++) {
            const int g = SepArr(separate_faces[f][k], separate_faces[f][(k + 1) % 3]);
            if (g >= 0 && separate_faces[g][3] == 0) {
                // Labelled when pushed rather than when popped, so a triangle reachable through
                // several neighbours enters the stack once.
                separate_faces[g][3] = label;
                stack.push_back(g);
            }
        }
    }
}

namespace {

// Bounding box of a face in whole texels, clipped to the mask. It starts inverted so that the
// first corner sets both ends.
void FaceBox(int f, int box[4]) {
    box[0] = SepMaskW;
    box[1] = SepMaskH;
    box[2] = box[3] = 0;
    for (int k = 0; k < 3; k++) {
        const CVector& v = separate_vertices[separate_faces[f][k]];
        box[0] = std::min(box[0], (int)v.x);
        box[1] = std::min(box[1], (int)v.y);
        box[2] = std::max(box[2], (int)v.x);
        box[3] = std::max(box[3], (int)v.y);
    }
    box[0] = std::max(box[0], 0);
    box[1] = std::max(box[1], 0);
    box[2] = std::min(box[2], SepMaskW);
    box[3] = std::min(box[3], SepMaskH);
}

}  // namespace

// Extends an island to free triangles lying near it, even without a shared edge. Each round takes
// in the boxes of the label's faces, widens the result by one texel, and floods the first free
// triangle whose box touches it. The label must not be 0: a found triangle would stay free and be
// found again without end.
void SepCompletion(int label) {
    int box[4] = {SepMaskW, SepMaskH, 0, 0};
    for (;;) {
        for (int f = 0; f < separate_faces_nb; f++) {
            if (separate_faces[f][3] != label) continue;
            int b[4];
            FaceBox(f, b);
            box[0] = std::min(box[0], b[0]);
            box[1] = std::min(box[1], b[1]);
            box[2] = std::max(box[2], b[2]);
            box[3] = std::max(box[3], b[3]);
        }
        // The box carries over from round to round, so this margin adds up when the newly joined
        // faces lie inside it.
        box[0]--;
        box[1]--;
        box[2]++;
        box[3]++;
        int found = -1;
        for (int f = 0; f < separate_faces_nb && found < 0; f++) {
            if (separate_faces[f][3] != 0) continue;
            int b[4];
            FaceBox(f, b);
            if (b[0] <= box[2] && box[0] <= b[2] && b[1] <= box[3] && box[1] <= b[3]) found = f;
        }
        if (found < 0) return;
        SepRecurs(found, label);
    }
}

bool SepInter(SepQuads*, SepQuads*) { return false; }
bool SepValid() { return true; }

// Rebuilds the grid and the island table from SepMask. The old results are dropped before the
// arguments are checked, so after a failure no islands of an earlier mask remain. A cell counts as
// occupied as soon as one of its texels is covered.
int Calc(int n) {
    nSeps = 0;
    std::free(separate_vertices);
    std::free(separate_faces);
    separate_vertices = nullptr;
    separate_faces = nullptr;
    separate_vertices_nb = separate_faces_nb = separate_vertices_row = 0;
    // n may not exceed either mask side, or a cell would be less than one texel wide or high.
    if (!SepMask || n < 1 || SepMaskW < n || SepMaskH < n) return -1;
    // Integer division: a mask 100 wide with n = 8 gives cells of 12 texels, so the grid spans
    // columns 0 to 95.
    const int cw = SepMaskW / n, ch = SepMaskH / n;
    std::vector<char> occupied((size_t)n * n);
    int cells = 0;
    for (int j = 0; j < n; j++) {
        int inRow = 0;
        for (int i = 0; i < n; i++) {
            occupied[(size_t)j * n + i] = SepPlain(i * cw, j * ch, (i + 1) * cw, (j + 1) * ch);
            inRow += occupied[(size_t)j * n + i];
        }
        cells += inRow;
        separate_vertices_row = std::max(separate_vertices_row, 4 * inRow);
    }
    // At least one element is requested, because malloc of 0 bytes may return null and would look
    // like a lack of memory.
    separate_vertices = (CVector*)std::malloc(sizeof(CVector) * 4 * (size_t)std::max(cells, 1));
    separate_faces = (int(*)[4])std::malloc(sizeof(int[4]) * 2 * (size_t)std::max(cells, 1));
    // Both counts are still 0 here, and the next call frees whichever of the two blocks was
    // obtained.
    if (!separate_vertices || !separate_faces) return -1;
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            if (!occupied[(size_t)j * n + i]) continue;
            const int b = separate_vertices_nb;
            const float c[4][2] = {{(float)(i * cw), (float)(j * ch)},
                                   {(float)((i + 1) * cw), (float)(j * ch)},
                                   {(float)((i + 1) * cw), (float)((j + 1) * ch)},
                                   {(float)(i * cw), (float)((j + 1) * ch)}};
            for (int k = 0; k < 4; k++) separate_vertices[b + k].Init(c[k][0], c[k][1], 0.0f);
            separate_vertices_nb += 4;
            // Both triangles keep the corner order around the cell, so the diagonal runs b + 2 to
            // b in this one and b to b + 2 in the other. SepArr depends on that to join them.
            int* t0 = separate_faces[separate_faces_nb++];
            t0[0] = b;
            t0[1] = b + 1;
            t0[2] = b + 2;
            t0[3] = 0;
            int* t1 = separate_faces[separate_faces_nb++];
            t1[0] = b;
            t1[1] = b + 2;
            t1[2] = b + 3;
            t1[3] = 0;
        }
    SepOptimize();
    // Labels are handed out as 1, 2, 3 and so on without gaps, so label - 1 can index the boxes
    // below.
    int label = 0;
    for (int f = 0; f < separate_faces_nb; f++)
        if (separate_faces[f][3] == 0) SepRecurs(f, ++label);
    std::vector<int> box((size_t)label * 4);
    for (int l = 0; l < label; l++) {
        box[4 * l] = SepMaskW;
        box[4 * l + 1] = SepMaskH;
        box[4 * l + 2] = box[4 * l + 3] = 0;
    }
    for (int f = 0; f < separate_faces_nb; f++) {
        int* b = &box[4 * (separate_faces[f][3] - 1)];
        for (int k = 0; k < 3; k++) {
            const CVector& v = separate_vertices[separate_faces[f][k]];
            b[0] = std::min(b[0], (int)v.x);
            b[1] = std::min(b[1], (int)v.y);
            // Corners lie on cell borders, so the largest x and y are already one past the last
            // texel of the island.
            b[2] = std::max(b[2], (int)v.x);
            b[3] = std::max(b[3], (int)v.y);
        }
    }
    for (int l = 0; l < label; l++) {
        const int x0 = std::max(box[4 * l], 0), y0 = std::max(box[4 * l + 1], 0);
        const int x1 = std::min(box[4 * l + 2], SepMaskW), y1 = std::min(box[4 * l + 3], SepMaskH);
        // Past the table's capacity further islands are not kept.
        if (x0 < x1 && y0 < y1 && nSeps < SEPS_MAX) {
            Seps[nSeps][0] = x0;
            Seps[nSeps][1] = y0;
            Seps[nSeps][2] = x1;
            Seps[nSeps][3] = y1;
            nSeps++;
        }
    }
    // A single island also returns -1, although its rectangle is in Seps and nSeps is 1. The label
    // counts islands beyond the table's capacity too, so use nSeps, not this value, to bound
    // indices.
    return label >= 2 ? label + 1 : -1;
}

namespace {

// Copies the rectangle of island k into a new buffer, which the caller frees. out is set to an
// empty image before the first check, so a null data reports failure. A masked crop needs SepMask
// to have exactly the image's size, since both are addressed with the same coordinates.
bool Crop(const char* pixels, int width, int height, int k, bool masked, IMAGE_DATAS* out) {
    out->data = nullptr;
    out->X = out->Y = 0;
    out->Alpha = 1;
    out->Grey = 0;
    if (!pixels || k < 0 || k >= nSeps || width < 1 || height < 1) return false;
    if (masked && (!SepMask || SepMaskW != width || SepMaskH != height)) return false;
    const int x0 = Seps[k][0], y0 = Seps[k][1], x1 = std::min(Seps[k][2], width), y1 = std::min(Seps[k][3], height);
    if (x0 >= x1 || y0 >= y1) return false;
    const int w = x1 - x0, h = y1 - y0;
    // Zeroed memory supplies the transparent black of texels the mask leaves out.
    unsigned char* d = (unsigned char*)std::calloc((size_t)w * h, 4);
    if (!d) return false;
    auto set = [&](int x, int y) {
        // Coordinates wrap because the texture tiles: the left neighbour of column 0 is column
        // width - 1.
        return SepMask[(size_t)((y + height) % height) * width + (size_t)((x + width) % width)] != 0;
    };
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            // Testing masked first also keeps set from reading SepMask in a plain crop, where it
            // may be null.
            if (masked && !(set(x, y) || set(x - 1, y) || set(x + 1, y) || set(x, y - 1) || set(x, y + 1))) continue;
            std::memcpy(d + 4 * ((size_t)(y - y0) * w + (x - x0)), pixels + 4 * ((size_t)y * width + x), 4);
        }
    out->data = d;
    out->X = w;
    out->Y = h;
    return true;
}

unsigned char* MaskFaces(int tex, CObject3D* obj, const InfoTexture& t) {
    if (!obj || !t.pixels || t.width < 1 || t.height < 1) return nullptr;
    unsigned char* mask = (unsigned char*)std::calloc((size_t)t.width * t.height, 1);
    if (!mask) return nullptr;
    // Drawn through the working mask, which is put back after: the caller owns and frees this one.
    unsigned char* const kept = SepMask;
    const int keptW = SepMaskW, keptH = SepMaskH;
    // SepTri draws into whatever these globals describe, so they point at the new mask during the
    // loop and must be restored before returning.
    SepMask = mask;
    SepMaskW = t.width;
    SepMaskH = t.height;
    auto finite = [](const CVector2& m) { return std::isfinite(m.x) && std::isfinite(m.y); };
    for (int f = 0; f < obj->nFaces; f++) {
        CFace& F = obj->Faces[f];
        if (F.nT != tex || F.tag2 != 1) continue;
        if (F.v0 < 0 || F.v1 < 0 || F.v2 < 0 || F.v0 >= obj->nVertices || F.v1 >= obj->nVertices ||
            F.v2 >= obj->nVertices)
            continue;
        CVector2 &a = obj->Vertices[F.v0].Map, &b = obj->Vertices[F.v1].Map, &c = obj->Vertices[F.v2].Map;
        // A face whose mapping is not numbers covers nothing.
        if (!finite(a) || !finite(b) || !finite(c)) continue;
        SepTri(a, b, c);
    }
    SepMask = kept;
    SepMaskW = keptW;
    SepMaskH = keptH;
    return mask;
}

// C is the number of bytes per pixel, for both source and destination. Only the source is clipped,
// leaving destination pixels beyond img untouched; the caller must make sure the whole w x h block
// fits in data.
template <int C>
void PasteIm(char* data, int x, int y, int w, int h, int stride, IMAGE_DATAS* img, bool turned) {
    if (!data || !img || !img->data || w < 1 || h < 1) return;
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            // Turned swaps the axes: destination column 2, row 0 reads source column 0, row 2.
            const int sx = turned ? j : i, sy = turned ? i : j;
            if (sx >= img->X || sy >= img->Y) continue;
            std::memcpy(data + C * ((size_t)(y + j) * stride + (x + i)), img->data + C * ((size_t)sy * img->X + sx), C);
        }
}

}  // namespace

// The slot is looked up before anything is allocated, and a failed crop returns before the slot is
// loaded.
int SepCalcTextures(char* pixels, int width, int height, int k) {
    const int slot = Scene.GetIndexTextureNotUsed();
    if (slot < 0) return -1;
    IMAGE_DATAS crop;
    if (!Crop(pixels, width, height, k, true, &crop)) return -1;
    LoadTextureIM(slot, &crop, 100, 0, 0, 0, 0);
    std::free(crop.data);
    return slot;
}

void SepCalcTexturesOnly(char* pixels, int width, int height, int k, IMAGE_DATAS* out) {
    Crop(pixels, width, height, k, false, out);
}

void SepCalcTexturesOnlyMask(char* pixels, int width, int height, int k, IMAGE_DATAS* out) {
    Crop(pixels, width, height, k, true, out);
}

unsigned char* MaskSelectedFacesTexture(int tex, CObject3D* obj) {
    if (tex < 0 || tex >= SCENE_TEXTURES) return nullptr;
    return MaskFaces(tex, obj, Scene.Textures[tex]);
}

// Faces are still chosen by their texture number nT; only the mask's size comes from the bump map.
unsigned char* MaskSelectedFacesBump(int tex, CObject3D* obj) {
    if (tex < 0 || tex >= SCENE_TEXTURES) return nullptr;
    return MaskFaces(tex, obj, Scene.Bumps[tex]);
}

void PTTS_PasteTextureim(int, char* data, int x, int y, int w, int h, int stride, IMAGE_DATAS* img) {
    PasteIm<4>(data, x, y, w, h, stride, img, false);
}
void PTTS_PasteTexture90im(int, char* data, int x, int y, int w, int h, int stride, IMAGE_DATAS* img) {
    PasteIm<4>(data, x, y, w, h, stride, img, true);
}
void PTTS_PasteBumpim(int, char* data, int x, int y, int w, int h, int stride, IMAGE_DATAS* img) {
    PasteIm<1>(data, x, y, w, h, stride, img, false);
}
void PTTS_PasteBump90im(int, char* data, int x, int y, int w, int h, int stride, IMAGE_DATAS* img) {
    PasteIm<1>(data, x, y, w, h, stride, img, true);
}

// A lower score means more alike, and it can fall below 0: four equal non-black pixels in a row
// give 4 - 1 - 2 - 3 - 3 = -5. A skipped black pair neither extends nor ends a run; a pair
// differing by more than 3 ends it.
int ComparePTex(unsigned char* a, unsigned char* b, int w, int h) {
    int score = w * h, run = 0;
    for (size_t i = 0; i < (size_t)w * h; i++) {
        const unsigned char* p = a + 4 * i;
        const unsigned char* q = b + 4 * i;
        if (p[0] + p[1] + p[2] == 0 || q[0] + q[1] + q[2] == 0) continue;
        const int d = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
        if (d <= 3) {
            run++;
            score -= run < 3 ? run : 3;
        } else {
            run = 0;
        }
    }
    return score;
}
