/*
 * Splits an object's faces into connected patches that face one axis direction, flattens each
 * patch along that axis and fits it into a texture image painted with the face edges. ButcherAtlas
 * works in a fixed order: directions from the normals, a flood over neighbours into patches, one
 * vertex copy per patch, then the rescaled coordinates and the drawing. The grid layout gives each
 * patch its own cell; the six-cell layout gives each direction one cell, where its patches share
 * one scale. TagClosetoCloseTag and butcherpatch work from marks on the object instead of those
 * scratch tables.
 */
#include "modelling/mapping.h"
#include "modelling/mappingsteps.h"

#include "image/image.h"
#include "mesh/object3d.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int MAX_PATCHES = 32767;

// Writes four bytes without testing x and y: the callers clip first.
void putPixel(char* img, int w, int x, int y, int r, int g, int b)
{
    unsigned char* p = reinterpret_cast<unsigned char*>(img) + ((size_t)y * w + x) * 4;
    p[0] = (unsigned char)r;
    p[1] = (unsigned char)g;
    p[2] = (unsigned char)b;
    p[3] = 255;
}

void fillRect(char* img, int w, int h, int x0, int y0, int cw, int ch, const int rgb[3])
{
    for (int y = y0; y < y0 + ch; y++)
        for (int x = x0; x < x0 + cw; x++)
            if (x >= 0 && x < w && y >= 0 && y < h) putPixel(img, w, x, y, rgb[0], rgb[1], rgb[2]);
}

void cellColour(int code, int rgb[3])
{
    const int c[4][3] = {{180, 180, 180}, {180, 60, 60}, {60, 180, 60}, {60, 60, 180}};
    int a = std::abs(code) <= 3 ? std::abs(code) : 0;
    for (int k = 0; k < 3; k++) rgb[k] = c[a][k];
}

// Direction cell colour: full for positive codes, half for negative ones; false for code 0.
bool directionColour(int code, int rgb[3])
{
    int a = std::abs(code);
    if (a < 1 || a > 3) return false;
    int hi = code > 0 ? 255 : 127, lo = code > 0 ? 127 : 63;
    for (int k = 0; k < 3; k++) rgb[k] = k == a - 1 ? hi : lo;
    return true;
}

// code must lie in -3 to 3, as it indexes the table directly: 2 gives (1024, 1024) and -1 gives
// (2048, 0).
void cellOrigin(int code, int& x, int& y)
{
    const int ox[7] = {0, 1024, 2048, 0, 0, 1024, 2048};  // codes -3..3
    x = ox[code + 3];
    y = code > 0 ? 1024 : 0;
}

CVector2 project(const CVector& p, int code)
{
    CVector2 m;
    int a = std::abs(code);
    if (a == 1) m.Init(p.y, p.z);
    else if (a == 2) m.Init(p.z, p.x);
    else m.Init(p.x, p.y);
    return m;
}

// An axis qualifies when its component exceeds both others times its factor. With factors below 1
// two axes can qualify, and the later test wins: (0.70, 0.71, 0) at 0.9 passes for X, then for Y,
// and gives 2. A zero normal passes no test and gives 0, which keeps its face out of the patches.
int classify(const CVector& n, float kx, float ky, float kz)
{
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    int code = 0;
    if (ay * kx < ax && az * kx < ax) code = 1;
    if (ax * ky < ay && az * ky < ay) code = 2;
    if (ax * kz < az && ay * kz < az) code = 3;
    if ((code == 1 && n.x < 0) || (code == 2 && n.y < 0) || (code == 3 && n.z < 0)) code = -code;
    return code;
}

void drawFaceEdges(char* img, int w, int h, CObject3D* o, int f)
{
    const CFace& face = o->Faces[f];
    CVector2 m[3] = {o->Vertices[face.v0].Map, o->Vertices[face.v1].Map, o->Vertices[face.v2].Map};
    for (int e = 0; e < 3; e++) butcherline(img, w, h, m[e], m[(e + 1) % 3]);
}

bool allTagged(CObject3D* o, const CFace& f)
{
    return o->Vertices[f.v0].tag == 1 && o->Vertices[f.v1].tag == 1 && o->Vertices[f.v2].tag == 1;
}

}  // namespace

// Floods from f through neighbours whose tag equals code. A face may be pushed several times; tag3
// is tested when it is popped, so it is handled once and the loop ends even when code is 0. An
// explicit stack keeps large patches from deep recursion.
void TagClosetoCloseTag(CObject3D* o, int f, int code)
{
    std::vector<int> stack;
    if (f >= 0 && f < o->nFaces) stack.push_back(f);
    while (!stack.empty()) {
        int g = stack.back();
        stack.pop_back();
        CFace& face = o->Faces[g];
        if (face.tag3 != 0 || face.tag != code) continue;
        face.tag = 0;
        face.tag3 = 1;
        const int nb[3] = {face.f20, face.f12, face.f01};  // popped in the order 0-1, 1-2, 2-0
        for (int h : nb)
            if (h >= 0 && h < o->nFaces) stack.push_back(h);
    }
}

// Takes the ends as fractions of the image and steps once per pixel of the longer side. The end
// with the larger y is left out, or b on a horizontal line: (0, 0) to (4, 2) in pixels draws (0,
// 0), (1, 0), (2, 1), (3, 1). Ends in the same pixel give n = 0, so nothing is drawn or divided.
void butcherline(char* img, int w, int h, CVector2& a, CVector2& b)
{
    int xa = (int)(a.x * w), ya = (int)(a.y * h), xb = (int)(b.x * w), yb = (int)(b.y * h);
    if (yb < ya) {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    int dx = xb - xa, dy = yb - ya;
    int n = std::abs(dx) > dy ? std::abs(dx) : dy;
    for (int i = 0; i < n; i++) {
        int x = xa + (int)((long long)i * dx / n), y = ya + (int)((long long)i * dy / n);
        if (x >= 0 && x < w && y >= 0 && y < h) putPixel(img, w, x, y, 255, 255, 255);
    }
}

// The colour comes from the last face with all three vertices tagged, grey if there is none. The
// fill precedes the edges, which it would otherwise cover.
void butcherpatch(char* img, int x0, int y0, int x1, int, CObject3D* o, int w, int h, int)
{
    int code = 0;
    for (int j = 0; j < o->nFaces; j++)
        if (allTagged(o, o->Faces[j])) code = o->Faces[j].visited;
    int rgb[3];
    cellColour(code, rgb);
    fillRect(img, w, h, x0, y0, x1 - x0, x1 - x0, rgb);
    butcherpatch6(img, 0, 0, 0, 0, o, w, h, 0);
}

void butcherpatch6(char* img, int, int, int, int, CObject3D* o, int w, int h, int)
{
    for (int j = 0; j < o->nFaces; j++)
        if (allTagged(o, o->Faces[j])) drawFaceEdges(img, w, h, o, j);
}

void butcherreset(char* img, int x0, int y0, int cw, int ch, int code, int width, int)
{
    int rgb[3];
    if (!directionColour(code, rgb)) return;
    // No image height is passed in, so only the width clips here: the caller must keep y0 + ch
    // inside the image.
    fillRect(img, width, 1 << 30, x0, y0, cw, ch, rgb);
}

// Returns the number of patches, or -1 with image->data null when there are too many. Otherwise
// the caller owns the pixel buffer.
int ButcherAtlas(CObject3D* o, bool six, IMAGE_DATAS* image)
{
    image->data = nullptr;
    image->X = image->Y = image->Alpha = image->Grey = 0;
    o->SetF012Near();
    float k[3] = {0.9f, 0.9f, 0.9f};
    if (six) {
        CVector mn, mx;
        StokBox(o, mn, mx);
        float e[3] = {mx.x - mn.x, mx.y - mn.y, mx.z - mn.z};
        // Only a strictly smallest extent lowers its factor. For a 10 x 2 x 6 box the Y factor
        // becomes 0.6, so normal (0.85, 0.53, 0) goes to Y (0.85 x 0.6 = 0.51); at 0.9 it would
        // stay with X.
        for (int a = 0; a < 3; a++)
            if (e[a] < e[(a + 1) % 3] && e[a] < e[(a + 2) % 3]) k[a] = 0.6f;
    }
    // Patches are found on scratch tables first: the object is not touched when they overflow.
    int F = o->nFaces;
    std::vector<int> code(F), patch(F, 0), patchCode(1, 0);
    for (int j = 0; j < F; j++) code[j] = classify(o->Faces[j].Norm, k[0], k[1], k[2]);
    std::vector<int> stack;
    int P = 0;
    for (int s = 0; s < F; s++) {
        if (code[s] == 0 || patch[s] != 0) continue;
        if (P == MAX_PATCHES) return -1;
        P++;
        patchCode.push_back(code[s]);
        stack.assign(1, s);
        patch[s] = P;
        while (!stack.empty()) {
            const CFace& f = o->Faces[stack.back()];
            stack.pop_back();
            for (int h : {f.f01, f.f12, f.f20})
                if (h >= 0 && h < F && patch[h] == 0 && code[h] == code[s]) {
                    // Marked when pushed, so a face enters the stack only once.
                    patch[h] = P;
                    stack.push_back(h);
                }
        }
    }
    // Faces of each patch in index order.
    std::vector<int> start(P + 2, 0), faces;
    // Counting sort: after the running sums, patch p owns faces[start[p]] up to start[p + 1].
    // Patches 0, 1, 1, 2 give start = 0, 1, 3, 4.
    for (int j = 0; j < F; j++) start[patch[j] + 1]++;
    for (int p = 1; p <= P + 1; p++) start[p] += start[p - 1];
    faces.resize(F);
    {
        std::vector<int> at(start.begin(), start.end() - 1);
        for (int j = 0; j < F; j++) faces[at[patch[j]]++] = j;
    }
    // Vertices split per patch: a vertex shared by two patches gets one copy in each, so that each
    // patch's rescale moves only its own copies. Faces in no patch keep their vertices.
    std::vector<int> origin;
    std::vector<CVertex> verts;
    // stamp names the last patch that copied a vertex, so copyOf needs no clearing between
    // patches. Vertices used by no face are never copied and drop out.
    std::vector<int> stamp(o->nVertices, -1), copyOf(o->nVertices, -1);
    std::vector<float> bounds((size_t)(P + 1) * 4);
    std::vector<int> firstVertex(P + 2, 0);
    for (int p = 0; p <= P; p++) {
        firstVertex[p] = (int)verts.size();
        float* b = &bounds[(size_t)p * 4];
        b[0] = b[1] = 10000000.0f;
        b[2] = b[3] = -10000000.0f;
        for (int q = start[p]; q < start[p + 1]; q++) {
            CFace& f = o->Faces[faces[q]];
            int* idx[3] = {&f.v0, &f.v1, &f.v2};
            CVector2* mp[3] = {&f.mp0, &f.mp1, &f.mp2};
            for (int c = 0; c < 3; c++) {
                int v = *idx[c];
                if (stamp[v] != p) {
                    stamp[v] = p;
                    copyOf[v] = (int)verts.size();
                    verts.push_back(o->Vertices[v]);
                    origin.push_back(v);
                    if (p > 0) verts.back().Map = project(o->Vertices[v].Stok, patchCode[p]);
                }
                *idx[c] = copyOf[v];
                *mp[c] = verts[copyOf[v]].Map;
                if (p > 0) {
                    const CVector2& m = *mp[c];
                    b[0] = std::fmin(b[0], m.x);
                    b[1] = std::fmin(b[1], m.y);
                    b[2] = std::fmax(b[2], m.x);
                    b[3] = std::fmax(b[3], m.y);
                }
            }
            f.tag = 0;
            f.tag3 = p > 0 ? 1 : 0;
            f.tag2 = 0;
            // butcherpatch reads this direction code to choose its colour.
            f.visited = (short)code[faces[q]];
        }
    }
    firstVertex[P + 1] = (int)verts.size();
    CVertex* nv = new CVertex[verts.size() > 0 ? verts.size() : 1];
    std::copy(verts.begin(), verts.end(), nv);
    int nOld = o->nVertices;
    if (o->Vertices && nOld > 0) delete[] o->Vertices;
    o->Vertices = nv;
    o->nVertices = (int)verts.size();
    // origin holds the old index of each new vertex.
    if (o->nKeys > 0) RemapKeys(o, origin.data());
    o->SetFaces();
    o->CalculateNormals(-1);

    int W = six ? 3072 : 4096, H = six ? 2048 : 4096;
    char* img = new char[(size_t)W * H * 4]();
    if (six) {
        // The union of the bounds of each direction's patches, and the six cells painted.
        float ub[7][4];
        // Patches of one direction share these bounds, so they keep their relative places in the
        // cell and may overlap there.
        for (auto& u : ub) u[0] = u[1] = 10000000.0f, u[2] = u[3] = -10000000.0f;
        for (int p = 1; p <= P; p++) {
            float* u = ub[patchCode[p] + 3];
            const float* b = &bounds[(size_t)p * 4];
            u[0] = std::fmin(u[0], b[0]);
            u[1] = std::fmin(u[1], b[1]);
            u[2] = std::fmax(u[2], b[2]);
            u[3] = std::fmax(u[3], b[3]);
        }
        for (int c = -3; c <= 3; c++) {
            int x0, y0;
            if (c == 0) continue;
            cellOrigin(c, x0, y0);
            butcherreset(img, x0, y0, 1024, 1024, c, W, 0);
        }
        for (int p = 1; p <= P; p++) {
            int x0, y0, c = patchCode[p];
            cellOrigin(c, x0, y0);
            const float* u = ub[c + 3];
            for (int i = firstVertex[p]; i < firstVertex[p + 1]; i++) {
                CVector2& m = o->Vertices[i].Map;
                // The factors are 1/3072 and 1/2048, the image size. Scaling by 1023 keeps a
                // fraction of 1 inside its cell: pixel 2047 for code 2, with the next cell
                // starting at 2048.
                m.Init((RangeFraction(m.x, u[0], u[2]) * 1023 + x0) * 0.00032552084f,
                       (RangeFraction(m.y, u[1], u[3]) * 1023 + y0) * 0.00048828125f);
            }
            for (int q = start[p]; q < start[p + 1]; q++) drawFaceEdges(img, W, H, o, faces[q]);
        }
    } else {
        // side x side always exceeds P + 1, so each patch finds a cell: 7 patches give 3 x 3, 8
        // give 4 x 4.
        int side = (int)std::floor(std::sqrt((double)(P + 1)) + 1);
        for (int p = 1; p <= P; p++) {
            int col = (p - 1) % side, row = (p - 1) / side;
            int x0 = col * 4096 / side, x1 = (col + 1) * 4096 / side;
            int y0 = row * 4096 / side, y1 = (row + 1) * 4096 / side;
            const float* b = &bounds[(size_t)p * 4];
            for (int i = firstVertex[p]; i < firstVertex[p + 1]; i++) {
                CVector2& m = o->Vertices[i].Map;
                // Each axis is stretched separately to fill the cell, so a patch's proportions are
                // not kept.
                m.Init((x0 + (x1 - x0 - 1) * RangeFraction(m.x, b[0], b[2])) * 0.000244140625f,
                       (y0 + (y1 - y0 - 1) * RangeFraction(m.y, b[1], b[3])) * 0.000244140625f);
            }
            int rgb[3];
            cellColour(patchCode[p], rgb);
            fillRect(img, W, H, x0, y0, x1 - x0, x1 - x0, rgb);
            for (int q = start[p]; q < start[p + 1]; q++) drawFaceEdges(img, W, H, o, faces[q]);
        }
    }
    // The corner coordinates were copied before the rescale, so they are taken again from the
    // vertices; faces in no patch keep theirs.
    for (int j = 0; j < F; j++) {
        CFace& f = o->Faces[j];
        if (patch[j] == 0) continue;
        f.mp0 = f.p0->Map;
        f.mp1 = f.p1->Map;
        f.mp2 = f.p2->Map;
    }
    o->Modified = 1;
    image->data = reinterpret_cast<unsigned char*>(img);
    image->X = W;
    image->Y = H;
    return P;
}

namespace {

void butcherIntoSlot(CObject3D* o, bool six)
{
    // The slot is found before the atlas is built, so an object is not split when its image has
    // nowhere to go. Every face then takes the slot's texture, even those in no patch.
    int slot = Scene.GetIndexTextureNotUsed();
    if (slot < 0) return;  // every slot in use: nothing is written
    IMAGE_DATAS image;
    if (ButcherAtlas(o, six, &image) < 0) return;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].nT = (short)slot;
    LoadTextureIM(slot, &image, 100, 0, 0, 0, 0);
    delete[] image.data;
}

}  // namespace

void MappingButcher(CObject3D* o) { butcherIntoSlot(o, false); }

void MappingButcher6F(CObject3D* o) { butcherIntoSlot(o, true); }
