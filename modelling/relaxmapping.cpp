/*
 * Lays out and edits the texture coordinates of an object. The whole-object and per-part layouts
 * number the connected parts, choose a grid with a cell for each part and fill the cells, either
 * through an MP solver or by stretching the existing mapping. The part number travels in the face
 * and vertex tags, so earlier tags are lost. Other functions fit coordinates into a given
 * rectangle, measure a face in texture space, or split the vertices between selected and
 * unselected faces.
 */
#include "modelling/mapping.h"

#include "mesh/object3d.h"
#include "modelling/groups.h"
#include "modelling/mp.h"

#include <cmath>
#include <vector>

namespace {

// v mapped from [lo, hi] onto [a, a + w]; a zero range gives the low end a.
float rescale(float v, float lo, float hi, float a, float w)
{
    // For example 3 in [2, 4] mapped with a = 0.25 and w = 0.5 gives 0.5 * 0.5 + 0.25 = 0.5. The
    // last argument is a width, not an upper end.
    return hi > lo ? (v - lo) / (hi - lo) * w + a : a;
}

// Connected parts numbered in the face tags (selection cleared) and carried to the vertices;
// returns the labelling result k (parts 1..k-1).
int labelParts(CObject3D* o)
{
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = 0;
    int k = o->TagSelectingFacesClose();
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        o->Vertices[f.v0].tag = o->Vertices[f.v1].tag = o->Vertices[f.v2].tag = f.tag;
    }
    return k;
}

void boundsOfTag(CObject3D* o, int t, float start, float& u0, float& u1, float& v0, float& v1, bool all)
{
    // The bounds start inside out so that the first vertex sets both ends; when no vertex matches
    // they stay that way, with low above high.
    u0 = v0 = start;
    u1 = v1 = -start;
    for (int i = 0; i < o->nVertices; i++) {
        if (!all && o->Vertices[i].tag != t) continue;
        const CVector2& m = o->Vertices[i].Map;
        u0 = std::fmin(u0, m.x);
        u1 = std::fmax(u1, m.x);
        v0 = std::fmin(v0, m.y);
        v1 = std::fmax(v1, m.y);
    }
}

}  // namespace

void MappingGrid(int n, int& cols, int& rows)
{
    if (n <= 1) cols = rows = 1;
    else if (n == 2) cols = 2, rows = 1;
    else if (n <= 4) cols = rows = 2;
    else if (n <= 6) cols = 3, rows = 2;
    else if (n <= 9) cols = rows = 3;
    else if (n <= 12) cols = 4, rows = 3;
    else if (n <= 16) cols = rows = 4;
    else {
        // There is a cell for every part because n / cols + 1 is more than n / cols: 17 parts give
        // 4 columns and 5 rows, 20 cells. A square number leaves a whole row empty, as 25 does
        // with 5 by 6.
        cols = (int)std::floor(std::sqrt((double)n));
        rows = n / cols + 1;
    }
}

void MappingParadize(CObject3D* o)
{
    // With every tag at 0 the whole object counts as one part, number 0, and is laid out over the
    // full unit square.
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    MP mp;
    mp.init(o);
    mp.act(16, 4, 0, 0, 0, 1, 1);
    if (o->nVertices <= 0) return;
    mp.storeCentred(o, false);
    o->Modified = 1;
}

void MappingParadize2(CObject3D* o)
{
    int k = labelParts(o);
    int n = k - 1, cols, rows;
    MappingGrid(n, cols, rows);
    MP mp;
    mp.init(o);
    if (k >= 2)
        for (int g = 1; g <= n; g++) {
            // Cells fill row by row. Part 5 of 5 has a grid of 3 by 2, so col = 4 % 3 = 1 and row
            // = 4 / 3 = 1, which is u from 1/3 to 2/3 and v from 1/2 to 1.
            int col = (g - 1) % cols, row = (g - 1) / cols;
            mp.act(8, 4, g, (float)col / cols, (float)row / rows, (float)(col + 1) / cols, (float)(row + 1) / rows);
        }
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.Init(mp.u(i), mp.v(i));
    o->Modified = 1;
}

void MappingParts(CObject3D* o)
{
    int k = labelParts(o);
    int n = k - 1, cols, rows;
    MappingGrid(n, cols, rows);
    if (k >= 2) {
        // One pass for the bounds of every part, one for the moves.
        std::vector<float> b((size_t)k * 4);
        for (int g = 1; g < k; g++) {
            b[g * 4 + 0] = b[g * 4 + 2] = 10000000.0f;
            b[g * 4 + 1] = b[g * 4 + 3] = -10000000.0f;
        }
        for (int i = 0; i < o->nVertices; i++) {
            int g = o->Vertices[i].tag;
            // A vertex on no face may hold a tag that is not a part number; it is skipped here and
            // below, as it would index outside b.
            if (g < 1 || g >= k) continue;
            const CVector2& m = o->Vertices[i].Map;
            b[g * 4 + 0] = std::fmin(b[g * 4 + 0], m.x);
            b[g * 4 + 1] = std::fmax(b[g * 4 + 1], m.x);
            b[g * 4 + 2] = std::fmin(b[g * 4 + 2], m.y);
            b[g * 4 + 3] = std::fmax(b[g * 4 + 3], m.y);
        }
        for (int i = 0; i < o->nVertices; i++) {
            int g = o->Vertices[i].tag;
            if (g < 1 || g >= k) continue;
            int col = (g - 1) % cols, row = (g - 1) / cols;
            CVector2& m = o->Vertices[i].Map;
            // u and v are stretched separately to fill the cell, so proportions are not kept and
            // neighbouring parts can touch at the cell border.
            m.x = rescale(m.x, b[g * 4 + 0], b[g * 4 + 1], (float)col / cols, 1.0f / cols);
            m.y = rescale(m.y, b[g * 4 + 2], b[g * 4 + 3], (float)row / rows, 1.0f / rows);
        }
    }
    o->Modified = 1;
}

void DissociateVerticesMappingSelected(CObject3D* o)
{
    if (o->nFaces <= 0) return;
    int s = 0;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        f.tag = f.tag2 != 0 ? 1 : 0;  // any mark selects: both copies hold every face
        s += f.tag;
    }
    // With no face or every face selected there is no border to split along, so the geometry
    // stays; the face tags have been overwritten by then.
    if (s <= 0 || s >= o->nFaces) return;
    CObject3D* U = o->DuplicateSelected2(0);
    CObject3D* S = o->DuplicateSelected2(1);
    if (!U || !S) {
        for (CObject3D* p : {U, S})
            if (p) {
                p->Free();
                delete p;
            }
        return;
    }
    // Each copy brings its own vertices, so a vertex used on both sides of the selection border
    // now exists twice and the two can be mapped apart.
    U->Add(S);
    S->Free();
    delete S;
    for (int i = 0; i < U->nVertices; i++) U->Vertices[i].tag = U->Vertices[i].tag2 = 0;
    for (int j = 0; j < U->nFaces; j++) {
        CFace& f = U->Faces[j];
        // The vertex selection is rebuilt from the faces, so the doubles on the unselected side
        // are left unselected.
        if (f.tag2 != 0) U->Vertices[f.v0].tag2 = U->Vertices[f.v1].tag2 = U->Vertices[f.v2].tag2 = 1;
        f.tag = 0;
        f.visited = 0;
        f.tag3 = 0;
    }
    TakeOverGeometry(o, U);
    o->Modified = 1;
}

void DecalMapping(CObject3D* o, int t, float a, float b, float c, float d)
{
    float u0, u1, v0, v1;
    boundsOfTag(o, t, 10000000.0f, u0, u1, v0, v1, false);
    for (int i = 0; i < o->nVertices; i++) {
        if (o->Vertices[i].tag != t) continue;
        CVector2& m = o->Vertices[i].Map;
        // Here c and d are the far corner of the rectangle, while MappingCooOfs takes them as
        // width and height: a = 0.5, c = 1 ends at 1 here and at 1.5 there.
        m.x = rescale(m.x, u0, u1, a, c - a);
        m.y = rescale(m.y, v0, v1, b, d - b);
    }
}

CObject3D* MappingCooOfs(CObject3D* o, float a, float b, float c, float d)
{
    float u0, u1, v0, v1;
    boundsOfTag(o, 0, 10000.0f, u0, u1, v0, v1, true);
    for (int i = 0; i < o->nVertices; i++) {
        CVector2& m = o->Vertices[i].Map;
        m.x = rescale(m.x, u0, u1, a, c);
        m.y = rescale(m.y, v0, v1, b, d);
    }
    // The same object is returned, changed in place, not a copy.
    return o;
}

// The longest edge of the face measured in texture space.
float lenFace(CObject3D* o, int f)
{
    const CFace& face = o->Faces[f];
    const CVector2* m[3] = {&o->Vertices[face.v0].Map, &o->Vertices[face.v1].Map, &o->Vertices[face.v2].Map};
    float best = 0.0f;
    for (int e = 0; e < 3; e++) {
        float du = m[e]->x - m[(e + 1) % 3]->x, dv = m[e]->y - m[(e + 1) % 3]->y;
        best = std::fmax(best, std::sqrt(du * du + dv * dv));
    }
    return best;
}
