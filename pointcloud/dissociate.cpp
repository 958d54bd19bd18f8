/*
 * Gives an object a mapping without overlaps, plus a flat-coloured atlas, and holds two helpers
 * for grids and images. Faces are flooded into numbered islands, and the projection object is
 * placed anew for each one. Rays from the island's corners pick up mapping coordinates from it,
 * which are stretched to the unit square of the island's own tile. After the last island the tiles
 * are packed, pasted and loaded into a free slot, and the face mapping is moved into the atlas
 * before the vertices take it over. Until then a face's nT holds its tile index, not a texture
 * slot.
 */
#include "pointcloud/dissociate.h"

#include "image/image.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/normalgroups.h"
#include "pointcloud/faceproximity.h"
#include "pointcloud/patchatlas.h"
#include "scene/texturefill.h"
#include "scene/zor.h"
#include "textures/atlas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Returns nFaces when no untagged face is left, which ends the flood loops. They resume from the
// previous seed because the faces before it are already tagged.
int firstUntagged(const CObject3D* o, int from)
{
    while (from < o->nFaces && o->Faces[from].tag != 0) from++;
    return from;
}

// The islands' count, by the same floods on a scratch copy of the face tags.
int countIslands(CObject3D* o)
{
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    int n = 0;
    for (int f = firstUntagged(o, 0); f < o->nFaces; f = firstUntagged(o, f)) TagCloseToCloseFacesN(o, f, ++n, 0.92f);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    return n;
}

}  // namespace

// The search stops at the first face that qualifies, which need not be the nearest to A. Details
// of the hit stay in object->Rare, so a caller must read them before the next test on the same
// object.
bool IntersectObjet(CObject3D* object, CVector& A, CVector& B)
{
    for (int i = 0; i < object->nFaces; i++)
        if (object->IntersectFace(A, B, &object->Faces[i]) && object->Rare->HitFraction > 0) {
            object->Rare->HitFace = i;
            return true;
        }
    return false;
}

bool CalculateDissociateMapping(CObject3D* object, CObject3D* projection, float sign, int mode)
{
    object->SetF012();
    // An object without faces skips both tests, as it needs neither slot nor tile. The slot test
    // comes first because counting means flooding the whole object.
    if (object->nFaces > 0 && (Scene.GetIndexTextureNotUsed() < 0 || countIslands(object) > DISSOCIATE_ISLANDS))
        return false;
    for (int f = 0; f < object->nFaces; f++) {
        object->Faces[f].tag = 0;
        object->Faces[f].NormCalc = object->Faces[f].Norm;
    }
    // The work is done in the object's own coordinates: Calc and NormCalc become plain copies of
    // the stored values, so any placement they held is overwritten.
    for (int v = 0; v < object->nVertices; v++) {
        object->Vertices[v].Calc = object->Vertices[v].Stok;
        object->Vertices[v].NormCalc = object->Vertices[v].Norm;
    }
    // Signed length of the rays along the vertex normals: radius 2 with sign 1 gives -8, against
    // the normal.
    const float d = object->CalculateRadius() * (-4.0f * sign);
    // The first step makes the seed 2,745,024, whose upper bits give 41, so the first tile's red
    // is 141. Changing the number or order of draws changes the colours of the tiles that follow.
    uint32_t seed = 1;  // the tiles' colours, the same on every call
    auto random = [&seed]() {
        seed = seed * 214013u + 2531011u;
        return (int)((seed >> 16) & 32767u);
    };
    std::vector<Texs> tiles;
    int tag = 1;
    for (int s = firstUntagged(object, 0); s < object->nFaces; s = firstUntagged(object, s), tag++) {
        TagCloseToCloseFacesN(object, s, tag, 0.92f);
        for (int v = 0; v < object->nVertices; v++) object->Vertices[v].tag = 0;
        std::vector<int> island;
        CVector C = vmake(0, 0, 0), N = vmake(0, 0, 0);
        // Starting at the seed is enough: it was the first untagged face, so no face before it can
        // belong to this island.
        for (int f = s; f < object->nFaces; f++) {
            CFace& F = object->Faces[f];
            if (F.tag != tag) continue;
            island.push_back(f);
            // A vertex shared by several faces is added once per face, which is why the centre is
            // divided by three times the face count.
            for (CVertex* v : F.vp) {
                vaccum(C, v->Stok);
                v->tag = 1;
            }
            vaccum(N, F.Norm);
        }
        C = vscale(C, 1.0f / (3.0f * (float)island.size()));
        N.Normalise();
        CMatrix M, Mn;
        M.Id();
        Mn.Id();
        if (mode == 1) {
            M.Orientation_y(vsub(C, vscale(N, 4.0f)), N);
            Mn.Orientation_y(vmake(0, 0, 0), N);
        } else {
            M.Orientation_x(vmake(0, 0, 0), N);
            Mn = M;
        }
        // Placed from the stored positions for each island, so the placements do not add up. Mn
        // turns the normals without the offset that M has in mode 1.
        for (int v = 0; v < projection->nVertices; v++) {
            CVertex& x = projection->Vertices[v];
            x.Calc = vmulPoint(x.Stok, M);
            x.NormCalc = vmulDir(x.Norm, Mn);
        }
        for (int f = 0; f < projection->nFaces; f++) projection->Faces[f].NormCalc = vmulDir(projection->Faces[f].Norm, Mn);
        for (int f : island) {
            CFace& F = object->Faces[f];
            CVector2* mp[3] = {&F.mp0, &F.mp1, &F.mp2};
            for (int k = 0; k < 3; k++) {
                CVector P = F.vp[k]->Stok;
                CVector Q = vadd(P, vscale(F.vp[k]->Norm, d));
                if (IntersectObjet(projection, P, Q)) *mp[k] = FaceMapCoord(projection, projection->Rare->HitFace, projection->Rare->HitPoint);
            }
        }
        // The limits start inverted, so the first usable coordinate replaces them on both sides.
        float lo[2] = {10000, 10000}, hi[2] = {-10000, -10000};
        for (int f : island) {
            const CFace& F = object->Faces[f];
            for (const CVector2* m : {&F.mp0, &F.mp1, &F.mp2}) {
                lo[0] = std::min(lo[0], m->x);
                lo[1] = std::min(lo[1], m->y);
                hi[0] = std::max(hi[0], m->x);
                hi[1] = std::max(hi[1], m->y);
            }
        }
        // 1.125 across or more, inverted (no corner moved) or not a number: the tile's centre.
        auto tooWide = [](float a, float b) {
            const double k = std::trunc(((double)b - (double)a) * 8.0);
            return !(k >= 0 && k <= 8);
        };
        // A width of 1.1 gives 8 and passes, 1.125 gives 9 and does not. The limits -1 and 1 set
        // here then bring the zeroed corners to (0 + 1) / 2 = 0.5 in the scaling below.
        if (tooWide(lo[0], hi[0]) || tooWide(lo[1], hi[1])) {
            for (int f : island) {
                CFace& F = object->Faces[f];
                F.mp0.Init(0, 0);
                F.mp1.Init(0, 0);
                F.mp2.Init(0, 0);
            }
            lo[0] = lo[1] = -1;
            hi[0] = hi[1] = 1;
        }
        Texs tile;
        tile.width = tile.height = 8;
        tile.pixels = static_cast<unsigned char*>(std::malloc(8 * 8 * 4));
        const int r = 100 + random() % 155, g = 100 + random() % 155, b = 100 + random() % 155;
        for (int t = 0; t < 64; t++) {
            tile.pixels[4 * t] = (unsigned char)r;
            tile.pixels[4 * t + 1] = (unsigned char)g;
            tile.pixels[4 * t + 2] = (unsigned char)b;
            tile.pixels[4 * t + 3] = 255;
        }
        tiles.push_back(tile);
        for (int f : island) {
            CFace& F = object->Faces[f];
            for (CVector2* m : {&F.mp0, &F.mp1, &F.mp2}) {
                // An axis of no extent has no scale: the island sits on the tile's middle there.
                const float u = hi[0] > lo[0] ? (m->x - lo[0]) / (hi[0] - lo[0]) : 0.5f;
                const float v = hi[1] > lo[1] ? (m->y - lo[1]) / (hi[1] - lo[1]) : 0.5f;
                m->Init(u, v);
            }
            // Tags start at 1 because 0 marks an untagged face, while tiles count from 0. The
            // largest index, 32767, still fits a short, which is what the island limit protects.
            F.nT = (short)(tag - 1);
        }
    }
    if (tiles.empty()) {
        object->SetMappingVerticesFromFaces();
        return true;
    }
    int W = 0, H = 0;
    std::vector<PatchPlace> places;
    if (!PackPatches(tiles, nullptr, true, false, W, H, places)) {
        FreePatches(tiles);
        return false;
    }
    // Zeroed memory leaves the texels no tile covers transparent black.
    unsigned char* atlas = static_cast<unsigned char*>(std::calloc((size_t)W * H, 4));
    for (size_t k = 0; k < tiles.size(); k++) PastePatch(atlas, W, tiles[k].pixels, 8, places[k], 4);
    // PTTS_remapMps is handed just the object and the slot, so the tiles' places are recorded
    // before it runs.
    RecordPatchPlaces(places, W, H);
    FreePatches(tiles);
    const int slot = Scene.GetIndexTextureNotUsed();
    IMAGE_DATAS image{atlas, W, H, 1, 0};
    LoadTextureIM(slot, &image, 100, 0, 0, 0, 0);
    std::free(atlas);
    // Corners first, then the vertices split where they differ: a vertex shared by two islands
    // (both tiles start at 0, 0) follows each of them.
    PTTS_remapMps(object, slot);
    object->SetMappingVerticesFromFaces();
    object->Modified = 1;
    return true;
}

// Since the scan moves right and down, a copied value travels any distance that way in one call
// but a single cell left or up. In a 5 x 5 grid with only (1, 1) set, everything but the four
// corners is filled; with only (3, 3) set, just its four neighbours are. Border cells are filled
// but never copied from, so corners stay as they were.
void Propagation(CVector2* cells, int width, int height)
{
    if (width < 3 || height < 3) return;
    for (int x = 1; x <= width - 2; x++)
        for (int y = 1; y <= height - 2; y++) {
            const CVector2 c = cells[(size_t)y * width + x];
            if (!(c.x > -555)) continue;
            const size_t around[4] = {(size_t)y * width + x - 1, (size_t)y * width + x + 1, (size_t)(y - 1) * width + x,
                                      (size_t)(y + 1) * width + x};
            for (size_t k : around)
                if (cells[k].x < -555) cells[k] = c;
        }
}

void drawlinesurf(int x0, int y0, int x1, int y1, char* pixels, int width, int height)
{
    auto put = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        unsigned char* t = reinterpret_cast<unsigned char*>(pixels) + ((size_t)y * width + x) * 4;
        t[0] = t[1] = t[2] = 0;
        t[3] = 255;
    };
    const long long dx = std::llabs((long long)x0 - x1), dy = std::llabs((long long)y0 - y1);
    // The line is walked along its longer axis from the smaller coordinate, so the end left out is
    // the one with the larger coordinate there, whichever was passed first. (0, 0) to (4, 2) sets
    // (0, 0), (1, 0), (2, 1), (3, 1). Equal extents take the row branch, and a line of no length
    // draws nothing.
    if (dx > dy) {
        const int sx = x0 < x1 ? x0 : x1, sy = x0 < x1 ? y0 : y1, oy = x0 < x1 ? y1 : y0;
        // Only the columns inside the image are walked, however long the line.
        for (long long k = std::max(0LL, -(long long)sx); k < std::min(dx, (long long)width - sx); k++)
            put((int)(sx + k), (int)(sy + (k * ((long long)oy - sy)) / dx));
    } else if (dy > 0) {
        const int sy = y0 < y1 ? y0 : y1, sx = y0 < y1 ? x0 : x1, ox = y0 < y1 ? x1 : x0;
        for (long long k = std::max(0LL, -(long long)sy); k < std::min(dy, (long long)height - sy); k++)
            put((int)(sx + (k * ((long long)ox - sx)) / dy), (int)(sy + k));
    }
}
