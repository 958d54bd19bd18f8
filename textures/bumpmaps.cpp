/*
 * Turns texture pixels into height maps, rearranges the scene's texture slots into pairs and
 * displaces mesh vertices by those heights. The generators go from the marked slots to a temporary
 * height buffer, which Scene.InitBump and Scene.CreateBumpMap turn into the slot's bump data. The
 * displacement reads the same Scene.Bumps entries, so a slot needs a bump map before TextureBump
 * can move vertices that use it. The code works on the global Scene and reuses the tag fields of
 * faces and vertices as scratch space, so values kept there do not survive.
 */
#include "textures/bumpmaps.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// The caller frees the result with std::free. The three weights add up to 10, so a white pixel
// gives s = 2550 and the byte cannot overflow: 255 at normal strength, 63 + 64 = 127 at low, 25 +
// 64 = 89 at mini. Black gives 0, 64 and 64, so the weaker strengths also have a narrower range.
unsigned char* HeightMapFromTexture(const unsigned char* rgba, int w, int h, int strength) {
    if (!rgba || w < 1 || h < 1) return nullptr;
    const size_t n = (size_t)w * h;
    unsigned char* out = (unsigned char*)std::malloc(n);
    if (!out) return nullptr;
    for (size_t i = 0; i < n; i++) {
        const int s = 3 * rgba[4 * i] + 6 * rgba[4 * i + 1] + rgba[4 * i + 2];
        out[i] = (unsigned char)(strength == BUMP_LOW ? s / 40 + 64 : strength == BUMP_MINI ? s / 100 + 64 : s / 10);
    }
    return out;
}

namespace {

// Adds to the marks already in used, so several objects can be gathered by repeated calls. Faces
// with a texture number outside the table are passed over.
void MarkObject(const CObject3D* o, std::vector<char>& used) {
    if (!o) return;
    for (int f = 0; f < o->nFaces; f++) {
        const int t = o->Faces[f].nT;
        if (t >= 0 && t < SCENE_TEXTURES) used[t] = 1;
    }
}

// The slots of the current object or the selection; all of them when that marks none.
std::vector<char> UsedSlots() {
    std::vector<char> used(SCENE_TEXTURES, 0);
    CObject3D** table = TOGGLE_ADDED ? Scene.AddedObjects : Scene.WorldObjects;
    const int count = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (table) {
        if (TOGGLE_SELECTION) {
            for (int k = 0; k < count && k < 8192; k++)
                if (WorldObjectSelected[k]) MarkObject(table[k], used);
        } else if (Scene.CurrentWorldObject >= 0 && Scene.CurrentWorldObject < count) {
            MarkObject(table[Scene.CurrentWorldObject], used);
        }
    }
    bool any = false;
    for (char c : used) any |= c != 0;
    // An empty selection, no current object and an object without textured faces all end here, and
    // each widens the work to the whole table.
    if (!any) used.assign(SCENE_TEXTURES, 1);
    return used;
}

void GenerateBumpMaps(int strength) {
    const std::vector<char> used = UsedSlots();
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        const InfoTexture& t = Scene.Textures[s];
        // With every slot marked, this test is what drops the free slots and those without pixels
        // in memory.
        if (!used[s] || !t.used || !t.pixels) continue;
        unsigned char* heights = HeightMapFromTexture(t.pixels, t.width, t.height, strength);
        if (!heights) continue;
        Scene.InitBump(s, heights, t.width, t.height);
        std::free(heights);
        // The entry is read after InitBump, since CreateBumpMap takes its pixels and size from the
        // slot and not from the temporary buffer. The pointer is cleared after the free so that a
        // later free of the same field does no harm.
        InfoTexture& b = Scene.Bumps[s];
        std::free(b.pixels512);
        b.pixels512 = nullptr;
        Scene.CreateBumpMap(s, b.pixels, b.width, b.height);
    }
}

}  // namespace

void AutomaticGenerateBumpMaps() { GenerateBumpMaps(BUMP_NORMAL); }
void AutomaticGenerateBumpMapsLow() { GenerateBumpMaps(BUMP_LOW); }
void AutomaticGenerateBumpMapsVeryLow() { GenerateBumpMaps(BUMP_MINI); }

// Works in three passes: mark the slots that faces use, lift those textures out and place them
// again, then renumber the faces through one table. As a side effect it clears the tag of every
// face in both object tables and flags every object as modified.
bool convertTextureHeightMaps2NormalMaps() {
    std::vector<char> usedByFaces(SCENE_TEXTURES, 0);
    auto each = [](auto fn) {
        for (int k = 0; k < Scene.NbWorldObjects; k++)
            if (Scene.WorldObjects[k]) fn(Scene.WorldObjects[k]);
        for (int k = 0; k < Scene.NbAddedObjects; k++)
            if (Scene.AddedObjects[k]) fn(Scene.AddedObjects[k]);
    };
    each([&](CObject3D* o) {
        for (int f = 0; f < o->nFaces; f++) {
            const int t = o->Faces[f].nT;
            if (t >= 0 && t < SCENE_TEXTURES) usedByFaces[t] = 1;
            o->Faces[f].tag = 0;
        }
    });
    // Set the used textures aside; the others keep their slots.
    std::vector<int> aside;
    std::vector<InfoTexture> keptT, keptB;
    std::vector<char> occupied(SCENE_TEXTURES, 0);
    // All used textures are lifted before any is placed, so a pair may cover slots that other
    // moved textures held. With 0, 1 and 2 used and the rest free, they go to 0, 2 and 4. Textures
    // no face uses stay as fixed obstacles.
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        if (!Scene.Textures[s].used) continue;
        if (!usedByFaces[s]) {
            occupied[s] = 1;
            continue;
        }
        aside.push_back(s);
        keptT.push_back(Scene.Textures[s]);
        keptB.push_back(Scene.Bumps[s]);
        // The copies in keptT and keptB now carry the pixel pointers; resetting the slot keeps two
        // entries from referring to the same buffers.
        Scene.Textures[s] = InfoTexture();
        Scene.Bumps[s] = InfoTexture();
        Scene.FreeRenderSideTexture(s);
    }
    std::vector<int> renumber(SCENE_TEXTURES);
    for (int s = 0; s < SCENE_TEXTURES; s++) renumber[s] = s;
    bool allPlaced = true;
    for (size_t i = 0; i < aside.size(); i++) {
        const int d = aside[i];
        int b = -1;
        for (int k = 0; k + 1 < SCENE_TEXTURES && b < 0; k++)
            if (!occupied[k] && !occupied[k + 1]) b = k;
        if (b < 0) {
            // No pair left: back into its own slot (free again, as every set-aside slot is
            // until a pair takes it), its faces unchanged.
            b = d;
            if (occupied[d]) {
                for (int k = 0; k < SCENE_TEXTURES; k++)
                    if (!occupied[k]) {
                        b = k;
                        break;
                    }
            }
            allPlaced = false;
            occupied[b] = 1;
            Scene.Textures[b] = keptT[i];
            Scene.Bumps[b] = keptB[i];
            renumber[d] = b;
            Scene.ReloadTextureAndBumpMap(b);
            continue;
        }
        // The second slot is reserved even when the texture has no bump map, so it then stays
        // empty.
        occupied[b] = occupied[b + 1] = 1;
        renumber[d] = b;
        Scene.Textures[b] = keptT[i];
        Scene.Bumps[b] = keptB[i];
        InfoTexture& bump = Scene.Bumps[b];
        if (bump.used && bump.pixels && bump.width > 0 && bump.height > 0) {
            std::free(bump.normalMap);
            // The normal map is only needed for the load into b + 1, and is freed and cleared
            // right after it.
            bump.normalMap = Scene.CreateRawNormalMap(bump.pixels, bump.width, bump.height);
            if (bump.normalMap) LoadTexturePTR(b + 1, bump.normalMap, bump.width, bump.height, 100, 0, 0, 0, 0);
            std::free(bump.pixels512);
            bump.pixels512 = nullptr;
            std::free(bump.normalMap);
            bump.normalMap = nullptr;
        }
        Scene.ReloadTextureAndBumpMap(b);
    }
    each([&](CObject3D* o) {
        for (int f = 0; f < o->nFaces; f++) {
            short& t = o->Faces[f].nT;
            // Each face looks up its old number exactly once. Renumbering during the placement
            // would go wrong: with 1 moved to 2 and 2 moved to 4, a face on 1 could be carried on
            // to 4.
            if (t >= 0 && t < SCENE_TEXTURES) t = (short)renumber[t];
        }
        o->Modified = 1;
    });
    if (!allPlaced) POK_INFO("Not enough free texture slots: some textures keep their place.");
    return allPlaced;
}

// For negative a, the shift by one before and after the remainder makes exact multiples give 0:
// with b = 4, a = -1 gives 4 + 0 - 1 = 3 and a = -4 gives 4 - 3 - 1 = 0. A zero b gives 0 instead
// of a division by zero.
int modulosign(int a, int b) {
    if (b == 0) return 0;
    if (a >= 0) return a % b;
    return std::abs(b) + (a + 1) % b - 1;
}

// The input keeps its shape, but its normals are recalculated. The caller owns the returned
// object; null comes back for a null input or when a split yields nothing.
CObject3D* TextureBump(int levels, float depth, CObject3D* object, int keepBorders) {
    if (!object) return nullptr;
    const float R = object->CalculateRadius();
    object->CalculateNormals2(-1);
    CObject3D* copy = object->Duplicate2();
    // Each pass replaces the previous mesh and frees it, so levels = 3 splits twice and levels = 1
    // or less not at all.
    for (int l = 1; l < levels && copy; l++) {
        CObject3D* next = copy->TesselateSelected2(1);
        copy->Free();
        delete copy;
        copy = next;
    }
    if (!copy) return nullptr;
    CObject3D* res = copy->Duplicate2();
    copy->Free();
    delete copy;
    // The factor is negative, so positive depth moves vertices against their normals: R = 10 and
    // depth = 1 give k = -2, and a height byte of 255 moves a vertex by 2.
    const float k = R * -0.2f * depth;
    for (int i = 0; i < res->nVertices; i++) {
        res->Vertices[i].tag = -1;
        res->Vertices[i].tag2 = 0;  // the fixed-border flag
    }
    if (keepBorders) {
        res->SetF012();
        for (int f = 0; f < res->nFaces; f++) {
            const CFace& F = res->Faces[f];
            const int e[3][3] = {{F.f01, F.v0, F.v1}, {F.f12, F.v1, F.v2}, {F.f20, F.v2, F.v0}};
            // A negative neighbour index means that no face shares the edge, so both of its ends
            // are held.
            for (const auto& x : e)
                if (x[0] < 0) res->Vertices[x[1]].tag2 = res->Vertices[x[2]].tag2 = 1;
        }
    }
    for (int f = 0; f < res->nFaces; f++) {
        const CFace& F = res->Faces[f];
        if (!F.tag) continue;
        // From here a vertex tag holds a texture number, with -1 for vertices that no tagged face
        // touches. Where faces with different textures meet, the last one in face order decides.
        res->Vertices[F.v0].tag = res->Vertices[F.v1].tag = res->Vertices[F.v2].tag = F.nT;
    }
    for (int i = 0; i < res->nVertices; i++) {
        CVertex& V = res->Vertices[i];
        const int t = V.tag;
        if (t < 0 || t >= SCENE_TEXTURES || (keepBorders && V.tag2)) continue;
        const InfoTexture& b = Scene.Bumps[t];
        if (!b.used || !b.pixels || b.width <= 0 || b.height <= 0) continue;
        // Converting an infinite or NaN coordinate to int is undefined, so such vertices stay in
        // place.
        if (!std::isfinite(V.Map.x) || !std::isfinite(V.Map.y)) continue;
        // Mapping coordinates outside 0 to 1 repeat the texture: at width 256, 1.25 gives 320 and
        // then 64, and -0.25 gives -64 and then 192.
        const int x = modulosign((int)((float)b.width * V.Map.x), b.width);
        const int y = modulosign((int)((float)b.height * V.Map.y), b.height);
        const float height = (float)b.pixels[x + (size_t)b.width * y] * 0.00392156862745098f;
        V.Stok = vadd(V.Stok, vscale(V.Norm, k * height));
    }
    for (int i = 0; i < res->nVertices; i++) res->Vertices[i].tag = res->Vertices[i].tag2 = 0;
    res->CalculateNormals(-1);
    return res;
}

// Half the length of the cross product of two edges, so collinear points give 0 and the winding
// does not matter. Legs of 3 and 4 at a right angle give 6.
float Area(CVector a, CVector b, CVector c) {
    const CVector n = vcross(vsub(b, a), vsub(c, a));
    return 0.5f * std::sqrt(vdot(n, n));
}

// The test is a footprint seen from above: p.y plays no part, and a point exactly on the border is
// outside.
bool Starring(int, CVector p) {
    for (int k = 0; k < Scene.NbAddedObjects; k++) {
        CObject3D* o = Scene.AddedObjects[k];
        if (!o || o->nVertices < 1) continue;
        if (std::strncmp(o->Name, "NAV", 3) == 0 || std::strncmp(o->Name, "TAG", 3) == 0) continue;
        CVector mn, mx;
        Box(o, mn, mx);
        mn = vadd(mn, o->Coo);
        mx = vadd(mx, o->Coo);
        if (mn.x < p.x && p.x < mx.x && mn.z < p.z && p.z < mx.z) return true;
    }
    return false;
}

void TAG_FacesObject(CObject3D* object) {
    if (object) object->SetF012();
}

// The row comes before the column in the argument list. Nothing is clipped, so x and y must lie
// inside the buffer, which holds 4 bytes a pixel.
void pset(unsigned char* buffer, int y, int, int x, int width, int r, int g, int b, int a) {
    unsigned char* p = buffer + ((size_t)x + (size_t)y * width) * 4;
    p[0] = (unsigned char)r;
    p[1] = (unsigned char)g;
    p[2] = (unsigned char)b;
    p[3] = (unsigned char)a;
}

float fnc(float x) { return 0.3f * x; }
