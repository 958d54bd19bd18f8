// Seams, unwarping and packed group textures (see seams.h).
#include "modelling/seams.h"

#include "collision/bspvolumic.h"
#include "core/messages.h"
#include "image/image.h"
#include "image/textureatlas.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/atlastiles.h"
#include "modelling/groupframes.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int TILE_MAX = 16384;  // side of the largest tile or atlas taken

struct Tile {
    int w = 0, h = 0;
    std::vector<unsigned char> pixels;
};

void fillChecker(unsigned char* px, int w, int h, int r, int g, int b)
{
    const unsigned char light[3] = {(unsigned char)r, (unsigned char)g, (unsigned char)b};
    const unsigned char dark[3] = {(unsigned char)(int)(CHECKER_DARK * (float)r), (unsigned char)(int)(CHECKER_DARK * (float)g),
                                   (unsigned char)(int)(CHECKER_DARK * (float)b)};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char* c = ((x ^ y) & 8) ? light : dark;
            unsigned char* p = px + ((size_t)y * (size_t)w + (size_t)x) * 4;
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = 255;
        }
}

Tile checkerTile(int w, int h, bool paint)
{
    const int r = rand() % 155 + 100, g = rand() % 155 + 100, b = rand() % 155 + 100;
    Tile t;
    t.w = w;
    t.h = h;
    t.pixels.assign((size_t)w * (size_t)h * 4, 0);
    if (paint) fillChecker(t.pixels.data(), w, h, r, g, b);
    return t;
}

// Faces numbered into groups by normals; the group count.
int groupByNormals(CObject3D* o, float x, bool welded)
{
    o->Radius = o->CalculateRadius();
    if (welded)
        o->SetF012Near();
    else
        o->SetF012();
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    int g = 1;
    for (int f = 0; f < o->nFaces; f++) {
        if (o->Faces[f].tag != 0) continue;
        if (vdot(o->Faces[f].Norm, o->Faces[f].Norm) >= x) TagCloseToCloseFacesXX(o, f, f, g, x);
        o->Faces[f].tag = g;  // the seed belongs to its group even when its normal fails the test
        g++;
    }
    return g - 1;
}

// Refuses an object the packing cannot serve: no free texture slot, or more tiles than texcoo
// rows. The slot, or -1 with a message.
int freeSlotFor(const char* who)
{
    const int slot = Scene.GetIndexTextureNotUsed();
    if (slot < 0) {
        char text[256];
        std::snprintf(text, sizeof text, "%s: every texture slot is used; the object is left as it was.", who);
        POK_INFO(text);
    }
    return slot;
}

// The places of the tiles in one atlas of W x H pixels, found before the object is changed;
// false (with a message) when the packer could not place every tile or the atlas would be too
// large.
struct Place {
    int x, y, w, h;
    bool turned;
};
struct Atlas {
    int W = 0, H = 0;
    std::vector<Place> places;
};
bool placeTiles(const std::vector<Tile>& tiles, Atlas& atlas, const char* who)
{
    TexturePacker* packer = createTexturePacker();
    packer->setTextureCount((int)tiles.size());
    for (const Tile& t : tiles) packer->addTexture(t.w, t.h);
    int W = 0, H = 0;
    packer->packTextures(W, H, true, false, 0);
    const bool fits = packer->getUnplacedCount() == 0 && W >= 1 && H >= 1 && W <= TILE_MAX && H <= TILE_MAX;
    if (fits) {
        atlas.W = W;
        atlas.H = H;
        atlas.places.resize(tiles.size());
        for (size_t i = 0; i < tiles.size(); i++) {
            int x = 0, y = 0, w = 0, h = 0;
            const bool turned = packer->getTextureLocation((int)i, x, y, w, h);
            atlas.places[i] = {x, y, w, h, turned};
        }
    }
    releaseTexturePacker(packer);
    if (!fits) {
        char text[256];
        std::snprintf(text, sizeof text, "%s: the %d tiles do not fit one atlas; the mapping is left as it was.", who, (int)tiles.size());
        POK_INFO(text);
    }
    return fits;
}

// Fills the atlas with the tiles at their places, loads it into slot, records the places in
// texcoo and remaps the object's vertex mapping into them.
void packTiles(CObject3D* o, std::vector<Tile>& tiles, const Atlas& a, int slot)
{
    const int W = a.W, H = a.H;
    std::vector<unsigned char> atlas((size_t)W * (size_t)H * 4, 0);
    for (size_t i = 0; i < tiles.size(); i++) {
        const auto [x, y, w, h, turned] = a.places[i];
        texcoo[i] = {(float)x / (float)W, (float)y / (float)H, (float)w / (float)W, (float)h / (float)H, (unsigned char)(turned ? 1 : 0)};
        const Tile& t = tiles[i];
        for (int k = 0; k < h && y + k < H; k++)
            for (int j = 0; j < w && x + j < W; j++) {
                const int tx = turned ? k : j, ty = turned ? j : k;
                if (tx >= t.w || ty >= t.h) continue;
                std::memcpy(&atlas[((size_t)(y + k) * (size_t)W + (size_t)(x + j)) * 4], &t.pixels[((size_t)ty * (size_t)t.w + (size_t)tx) * 4], 4);
            }
    }
    tiles.clear();
    IMAGE_DATAS im = {atlas.data(), W, H, 0, 0};
    LoadTextureIM(slot, &im, 100, 0, 0, 0, 0);
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].nT < 0) o->Faces[f].nT = 0;
    PTTS_remapNoMod(o, slot);
}

// The vertices, faces, radius and neighbour flag of an object, which the grouping (neighbours,
// marks) and the group mappings overwrite, put back when the command then refuses it (the
// neighbour links put back are those the flag vouched for, or not).
struct SavedFaces {
    CObject3D* o;
    std::vector<CVertex> vertices;
    std::vector<CFace> faces;
    float radius;
    unsigned char neighboursValid;
    explicit SavedFaces(CObject3D* obj)
        : o(obj), vertices(obj->Vertices, obj->Vertices + obj->nVertices), faces(obj->Faces, obj->Faces + obj->nFaces),
          radius(obj->Radius), neighboursValid(obj->NeighboursValid)
    {
    }
    int restore()
    {
        std::copy(vertices.begin(), vertices.end(), o->Vertices);
        std::copy(faces.begin(), faces.end(), o->Faces);
        o->Radius = radius;
        o->NeighboursValid = neighboursValid;
        return 0;
    }
};

// Vertices used by faces of several groups get one copy per further group. The remap moves each
// vertex once, into the tile of the first face using it; two groups can give a shared corner the
// same mapping (a cube's corner at the low end of both sides' ranges), and the mapping transfer
// then keeps it one vertex, which would pull the other group's face into a foreign tile.
void separateGroups(CObject3D* o)
{
    const int nv = o->nVertices, nf = o->nFaces;
    std::vector<int> owner((size_t)nv, INT_MIN), origin((size_t)nv), corner((size_t)nf * 3);
    for (int v = 0; v < nv; v++) origin[(size_t)v] = v;
    std::unordered_map<uint64_t, int> copies;
    for (int f = 0; f < nf; f++) {
        const CFace& F = o->Faces[f];
        const int g = F.tag;
        const int vs[3] = {F.v0, F.v1, F.v2};
        for (int k = 0; k < 3; k++) {
            const int v = vs[k];
            if (owner[(size_t)v] == INT_MIN) owner[(size_t)v] = g;
            int& c = corner[(size_t)f * 3 + (size_t)k];
            if (owner[(size_t)v] == g) {
                c = v;
                continue;
            }
            const uint64_t key = (uint64_t)(uint32_t)v << 32 | (uint32_t)g;
            auto it = copies.find(key);
            if (it == copies.end()) {
                it = copies.emplace(key, (int)origin.size()).first;
                origin.push_back(v);
            }
            c = it->second;
        }
    }
    if ((int)origin.size() == nv) return;
    CVertex* oldV = o->Vertices;
    CFace* oldF = o->Faces;
    const int status = o->Status;
    o->Init((int)origin.size(), nf);
    o->Status = status;
    for (size_t v = 0; v < origin.size(); v++) o->Vertices[v] = oldV[origin[v]];
    for (int f = 0; f < nf; f++) {
        o->Faces[f] = oldF[f];
        o->Faces[f].Init(corner[(size_t)f * 3], corner[(size_t)f * 3 + 1], corner[(size_t)f * 3 + 2]);
    }
    delete[] oldV;
    delete[] oldF;
    RemapKeys(o, origin.data());
    o->SetFaces();
}

// Each group mapped in an object of its own faces and vertices (whole records, the same placement
// and radius): the per-group passes (box, ranges, angles) then cost the group's size instead of
// the whole object's, with the mapping the whole object gives. map(sub, g) maps group g of sub.
template <class Map>
void eachGroupAlone(CObject3D* o, int G, Map map)
{
    std::vector<int> start((size_t)G + 2, 0), faces((size_t)o->nFaces);
    for (int f = 0; f < o->nFaces; f++) start[(size_t)o->Faces[f].tag + 1]++;
    for (size_t g = 1; g < start.size(); g++) start[g] += start[g - 1];
    {
        std::vector<int> at(start.begin(), start.end() - 1);
        for (int f = 0; f < o->nFaces; f++) faces[(size_t)at[(size_t)o->Faces[f].tag]++] = f;
    }
    std::vector<int> local((size_t)o->nVertices, -1);
    std::vector<int> verts;
    for (int g = 1; g <= G; g++) {
        verts.clear();
        for (int k = start[(size_t)g]; k < start[(size_t)g + 1]; k++) {
            const CFace& F = o->Faces[faces[(size_t)k]];
            for (int v : {F.v0, F.v1, F.v2})
                if (local[(size_t)v] < 0) {
                    local[(size_t)v] = (int)verts.size();
                    verts.push_back(v);
                }
        }
        const int nf = start[(size_t)g + 1] - start[(size_t)g];
        CObject3D* sub = new CObject3D;
        sub->Init((int)verts.size(), nf);
        sub->Coo = o->Coo;
        sub->Rot = o->Rot;
        sub->Radius = o->Radius;
        for (size_t v = 0; v < verts.size(); v++) sub->Vertices[v] = o->Vertices[verts[v]];
        for (int k = 0; k < nf; k++) {
            const CFace& F = o->Faces[faces[(size_t)(start[(size_t)g] + k)]];
            sub->Faces[k] = F;
            sub->Faces[k].Init(local[(size_t)F.v0], local[(size_t)F.v1], local[(size_t)F.v2]);
        }
        sub->SetFaces();
        map(sub, g);
        for (int k = 0; k < nf; k++) {
            CFace& F = o->Faces[faces[(size_t)(start[(size_t)g] + k)]];
            F.mp0 = sub->Faces[k].mp0;
            F.mp1 = sub->Faces[k].mp1;
            F.mp2 = sub->Faces[k].mp2;
        }
        for (int v : verts) local[(size_t)v] = -1;
        ReleaseObject(sub);
    }
}

inline int roundTile(float s)
{
    const float t = 1024.0f / s;
    if (!(t >= 0)) return 0;
    return t >= (float)TILE_MAX ? TILE_MAX : ((int)t / 16) * 16;
}

}  // namespace

void TagCloseToCloseFacesXX(CObject3D* obj, int f, int p, int g, float x)
{
    if (g == 0) return;  // a group number that reads as free would never stop
    std::vector<std::pair<int, int>> stack;  // face, previous face
    stack.emplace_back(f, p);
    while (!stack.empty()) {
        auto [a, b] = stack.back();
        stack.pop_back();
        if (a < 0 || a >= obj->nFaces || b < 0 || b >= obj->nFaces) continue;
        CFace& F = obj->Faces[a];
        if (F.tag != 0 || !(vdot(F.Norm, obj->Faces[b].Norm) > x)) continue;
        F.tag = g;
        // Last pushed first taken: edge 0's flood, then edge 1's, then edge 2's.
        stack.emplace_back(F.f20, a);
        stack.emplace_back(F.f12, a);
        stack.emplace_back(F.f01, a);
    }
}

int MappingCoordsSeams(CObject3D* obj, float x, bool welded)
{
    const int slot = freeSlotFor("Seams");
    if (slot < 0 || obj->nFaces == 0) return 0;
    SavedFaces saved(obj);
    const int G = groupByNormals(obj, x, welded);
    if (G > TEXCOO_ROWS || !(obj->Radius > 0)) {
        POK_INFO("Seams: the object has too many groups or no size; its mapping is left as it was.");
        return saved.restore();
    }
    std::vector<Tile> tiles;
    tiles.reserve((size_t)G);
    eachGroupAlone(obj, G, [&](CObject3D* sub, int e) {
        float s1 = 0, s2 = 0;
        OrientedMappingTag(sub, e, IsPlanarTag(sub, e), &s1, &s2);
        const float w = 1024.0f / s1, h = 1024.0f / s2;
        tiles.push_back(checkerTile(roundTile(s1), roundTile(s2), w >= 16 && h >= 16));
    });
    Atlas atlas;
    if (!placeTiles(tiles, atlas, "Seams")) return saved.restore();
    for (int f = 0; f < obj->nFaces; f++) obj->Faces[f].nT = (short)(obj->Faces[f].tag - 1);
    obj->SetMappingVerticesFromFaces();
    separateGroups(obj);
    packTiles(obj, tiles, atlas, slot);
    return G;
}

int MappingCoordsSeamsBase(CObject3D* obj, float x, bool welded)
{
    if (obj->nFaces == 0) return 0;
    const int G = groupByNormals(obj, x, welded);
    eachGroupAlone(obj, G, [](CObject3D* sub, int j) { OrientedMappingTagUp(sub, j, 1); });
    obj->SetMappingVerticesFromFaces();
    obj->Modified = 1;
    return G;
}

int UnwarpGroupTexture(CObject3D* obj)
{
    const int slot = freeSlotFor("Unwarp");
    if (slot < 0) return 0;
    SavedFaces saved(obj);
    obj->SetF012Near();
    const int G = obj->TagGroupCloseToClose() - 1;
    if (G < 1) return saved.restore();
    if (G > TEXCOO_ROWS) {
        POK_INFO("Unwarp: the object has too many groups; its mapping is left as it was.");
        return saved.restore();
    }
    std::vector<Tile> tiles;
    tiles.reserve((size_t)G);
    for (int e = 1; e <= G; e++) tiles.push_back(checkerTile(32, 32, true));
    Atlas atlas;
    if (!placeTiles(tiles, atlas, "Unwarp")) return saved.restore();
    for (int f = 0; f < obj->nFaces; f++) obj->Faces[f].nT = (short)(obj->Faces[f].tag - 1);
    separateGroups(obj);
    packTiles(obj, tiles, atlas, slot);
    return G;
}

CObject3D* RewarpGroupTexture(CObject3D* obj, float a)
{
    if (obj->nFaces == 0 || !(a > 0)) return obj;
    const int slot = obj->Faces[0].nT;
    if (slot < 0 || slot >= SCENE_TEXTURES) return obj;
    const float W = (float)Scene.Textures[slot].width, H = (float)Scene.Textures[slot].height;
    auto wrap = [](float t) {
        if (!std::isfinite(t)) return 0.0f;
        return t > 0 ? t - std::trunc(t) : (t + 1) - std::trunc(t);
    };
    for (int v = 0; v < obj->nVertices; v++) {
        CVector2& m = obj->Vertices[v].Map;
        m.Init(wrap(m.x * W / a), wrap(m.y * H / a));
    }
    obj->Modified = 1;
    return obj;
}

unsigned char* checkboard(int width, int height, int r, int g, int b)
{
    if (width < 0 || width > TILE_MAX || height > TILE_MAX) return nullptr;
    const int h = height > 0 ? height : 0;
    unsigned char* px = static_cast<unsigned char*>(std::malloc((size_t)width * (size_t)h * 4 + 1));
    if (px && h > 0) fillChecker(px, width, h, r, g, b);
    return px;
}
