/*
 * Cuts the used regions out of textures and moves faces and mapping along with them. Faces are
 * drawn into the global SepMask, Calc turns that mask into rectangles in Seps, and AssignIslands
 * makes one crop per rectangle and records its number in each face's nL. PackIslands then lays the
 * crops out, fills texcoo with their places and remaps the faces to a new slot. The steps share
 * these globals and must run in that order, one texture at a time. SeparateTexturesObjectParts
 * skips the packing and gives each island a slot instead.
 */
#include "textures/separation.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "image/image.h"
#include "image/textureatlas.h"
#include "mesh/object3d.h"
#include "modelling/atlastiles.h"
#include "modelling/boxes.h"
#include "scene/textureslots.h"
#include "scene/texturefill.h"
#include "scene/zor.h"
#include "textures/atlas.h"
#include "textures/islands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using FaceFilter = std::function<bool(const CFace&)>;

// Each crop owns its pixels, and clearing the list alone would lose them.
void FreeCrops(std::vector<IMAGE_DATAS>& crops) {
    for (IMAGE_DATAS& c : crops) std::free(c.data);
    crops.clear();
}

// A new zeroed mask of the slot's size with the filtered faces drawn in; false without pixels.
bool DrawMask(CObject3D* obj, const InfoTexture& t, const FaceFilter& take, bool blocks) {
    if (!t.pixels || t.width < 1 || t.height < 1) return false;
    // The mask is a global, so an earlier one is released before its pointer is replaced.
    std::free(SepMask);
    SepMask = (unsigned char*)std::calloc((size_t)t.width * t.height, 1);
    if (!SepMask) return false;
    SepMaskW = t.width;
    SepMaskH = t.height;
    // The block form brackets the faces: SepTriDo is called between one SepTriInit and one
    // SepTriEnd, while SepTri needs neither.
    if (blocks) SepTriInit();
    for (int f = 0; f < obj->nFaces; f++) {
        CFace& F = obj->Faces[f];
        if (!take(F)) continue;
        if (blocks)
            SepTriDo(obj->Vertices[F.v0].Map, obj->Vertices[F.v1].Map, obj->Vertices[F.v2].Map);
        else
            SepTri(obj->Vertices[F.v0].Map, obj->Vertices[F.v1].Map, obj->Vertices[F.v2].Map);
    }
    if (blocks) SepTriEnd();
    return true;
}

// The pointer is nulled because DrawMask frees it again at its next call.
void ReleaseMask() {
    std::free(SepMask);
    SepMask = nullptr;
}

// The islands of the current mask: grid of min(W, H) / 8 cells (at most 256).
void FindIslands() {
    // A 1024 by 512 texture gets 64 cells and a 4096 by 4096 one is held to 256. A side below 8
    // texels gives 0 cells, so Calc is not run and nSeps stays 0.
    const int n = std::min(256, std::min(SepMaskW, SepMaskH) / 8);
    nSeps = 0;
    if (n >= 1) Calc(n);
    // From here on only the rectangles in Seps are needed, so the two lists are dropped at once.
    std::free(separate_vertices);
    std::free(separate_faces);
    separate_vertices = nullptr;
    separate_faces = nullptr;
}

// Step 4 for the islands of the current mask, numbered from `first`: each face still without an
// island and with a vertex strictly inside an island's rectangle joins it; its vertices move into
// the island. Crops (masked) appended to crops.
void AssignIslands(CObject3D* obj, const InfoTexture& t, int first, const FaceFilter& take,
                   std::vector<IMAGE_DATAS>& crops) {
    const float W = (float)t.width, H = (float)t.height;
    // The crop limit covers all textures of a run, because crops keeps growing from one call to
    // the next. Islands past it get no crop, and their faces keep nL at -1 for PackIslands to
    // settle.
    for (int k = 0; k < nSeps && (int)crops.size() < SEPS_MAX; k++) {
        IMAGE_DATAS crop;
        SepCalcTexturesOnlyMask((char*)t.pixels, t.width, t.height, k, &crop);
        // One crop is added per island, so that crop first + k belongs to island number first + k;
        // skipping one would shift the later numbers.
        crops.push_back(crop);
        for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].tag = 0;
        const float x0 = (float)Seps[k][0] / W, y0 = (float)Seps[k][1] / H;
        const float x1 = (float)Seps[k][2] / W, y1 = (float)Seps[k][3] / H;
        for (int f = 0; f < obj->nFaces; f++) {
            CFace& F = obj->Faces[f];
            // A face that could join two rectangles stays with the first one, and one vertex
            // inside is enough to join.
            if (F.nL >= 0 || !take(F)) continue;
            bool inside = false;
            for (int v : {F.v0, F.v1, F.v2}) {
                const CVector2& m = obj->Vertices[v].Map;
                inside |= x0 < m.x && m.x < x1 && y0 < m.y && m.y < y1;
            }
            if (!inside) continue;
            F.nL = first + k;
            obj->Vertices[F.v0].tag = obj->Vertices[F.v1].tag = obj->Vertices[F.v2].tag = 1;
        }
        // The rectangle becomes the whole 0 to 1 range of its crop. For columns 256 to 512 of a
        // texture 1024 wide, x0 is 0.25 and sx is 4, so u 0.375 becomes 0.5.
        const float sx = W / (float)(Seps[k][2] - Seps[k][0]), sy = H / (float)(Seps[k][3] - Seps[k][1]);
        for (int i = 0; i < obj->nVertices; i++) {
            CVertex& V = obj->Vertices[i];
            // Moving by vertex tag rather than by face makes a vertex shared by several faces of
            // this island move once.
            if (!V.tag) continue;
            V.Map.Init((V.Map.x - x0) * sx, (V.Map.y - y0) * sy);
        }
    }
    for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].tag = 0;
}

// Steps 5 to 9: the crops packed (the smaller of the variants v and v + 1), texcoo filled, the
// atlas loaded into a free slot (or only the slot reserved and queued, fill = false, as the tag
// form did; it now gets its atlas too), the faces remapped. -2 when the atlas is too large.
int PackIslands(CObject3D* obj, std::vector<IMAGE_DATAS>& crops, int variant, bool sizeLimit, const FaceFilter& take,
                bool queue) {
    const int count = (int)crops.size();
    // Both variants are laid out in full before either is chosen, since the area is known only
    // after packing.
    TexturePacker* packers[2] = {createTexturePacker(), createTexturePacker()};
    int W[2] = {0, 0}, H[2] = {0, 0};
    for (int k = 0; k < 2; k++) {
        packers[k]->setTextureCount(count);
        for (const IMAGE_DATAS& c : crops) packers[k]->addTexture(c.X, c.Y);
        packers[k]->packTextures(W[k], H[k], true, false, variant + k);
    }
    // The products are taken in 64 bits, and a tie keeps the first variant.
    const int keep = (long long)W[1] * H[1] < (long long)W[0] * H[0] ? 1 : 0;
    releaseTexturePacker(packers[1 - keep]);
    TexturePacker* packer = packers[keep];
    const int aw = W[keep], ah = H[keep];
    const int slot = Scene.GetIndexTextureNotUsed();
    // The side limit applies only on request, while the cap of 2^30 texels holds for every caller.
    // The crops are freed on each way out of this function, so the caller's list is empty after
    // the call.
    if ((sizeLimit && (aw >= 16384 || ah >= 16384)) || aw < 1 || ah < 1 || slot < 0 ||
        (size_t)aw * ah > ((size_t)1 << 30)) {
        releaseTexturePacker(packer);
        FreeCrops(crops);
        POK_INFO(slot < 0 ? "Every texture slot is in use." : "Textures are too larges.");
        return -2;
    }
    // Zeroed memory leaves the gaps between crops at 0 in all four channels.
    unsigned char* atlas = (unsigned char*)std::calloc((size_t)aw * ah, 4);
    if (!atlas) {
        releaseTexturePacker(packer);
        FreeCrops(crops);
        POK_INFO("Textures are too larges.");
        return -2;
    }
    for (int k = 0; k < count; k++) {
        int x = 0, y = 0, w = 0, h = 0;
        const bool turned = packer->getTextureLocation(k, x, y, w, h);
        texcoo[k].turned = turned ? 1 : 0;
        // A place outside the atlas is not pasted, which keeps the writes within the buffer; its
        // texcoo entry is still filled.
        if (w > 0 && h > 0 && x >= 0 && y >= 0 && x + w <= aw && y + h <= ah)
            turned ? PTTS_PasteTexture90im(0, (char*)atlas, x, y, w, h, aw, &crops[k])
                   : PTTS_PasteTextureim(0, (char*)atlas, x, y, w, h, aw, &crops[k]);
        const float rw = 1.0f / (float)aw, rh = 1.0f / (float)ah;
        // Places are stored as fractions of the atlas: a crop at column 256, 512 wide, in an atlas
        // of 2048 gets u 0.125 and su 0.25.
        texcoo[k].u = (float)x * rw;
        texcoo[k].v = (float)y * rh;
        texcoo[k].su = (float)w * rw;
        texcoo[k].sv = (float)h * rh;
    }
    releaseTexturePacker(packer);
    FreeCrops(crops);
    IMAGE_DATAS im = {atlas, aw, ah, 1, 0};
    LoadTextureIM(slot, &im, 100, 0, 0, 0, 0);
    std::free(atlas);
    if (queue) {
        // -1 marks the first upload entry as empty. The exchange claims it only in that state;
        // otherwise the slot goes into the second entry, replacing what was there.
        int idle = -1;
        if (!UploadTextureDeferred.compare_exchange_strong(idle, slot)) UploadTextureDeferred2 = slot;
    }
    // Taken faces that joined no island fall back to island 0, so that nL is a valid texcoo index
    // for them when the remapping runs.
    for (int f = 0; f < obj->nFaces; f++)
        if (obj->Faces[f].nL < 0 && take(obj->Faces[f])) obj->Faces[f].nL = 0;
    PTTS_remapNL(obj, slot);
    obj->Modified = 1;
    return 0;
}

int Single(CObject3D* obj, int tex, const FaceFilter& take, bool sizeLimit, bool queue) {
    const InfoTexture& t = Scene.Textures[tex];
    if (!DrawMask(obj, t, take, false)) return 1;
    FindIslands();
    if (nSeps == 0) {
        ReleaseMask();
        return 1;
    }
    // All faces are reset, not just the taken ones: those outside the filter then keep -1 through
    // PackIslands, which marks them as not part of this atlas.
    for (int f = 0; f < obj->nFaces; f++) obj->Faces[f].nL = -1;
    std::vector<IMAGE_DATAS> crops;
    AssignIslands(obj, t, 0, take, crops);
    ReleaseMask();
    // With TabKeys[329] set, variants 2 and 3 are compared in place of 0 and 1.
    const int c = TabKeys[329] ? 1 : 0;
    PackIslands(obj, crops, 2 * c, sizeLimit, take, queue);
    return 0;
}

int Multi(CObject3D* obj, bool blocks) {
    if (!obj || obj->nFaces < 1) return 1;
    std::vector<int> used;
    for (int t = 0; t < SCENE_TEXTURES; t++)
        for (int f = 0; f < obj->nFaces; f++)
            if (obj->Faces[f].nT == t) {
                // Each slot is listed once, in rising order; faces whose nT lies outside the slots
                // add nothing.
                used.push_back(t);
                break;
            }
    if (used.size() > 64) return -1;
    if (used.empty()) return 1;
    // Tag3 keeps the texture each face started with, and the filters below select by it.
    for (int f = 0; f < obj->nFaces; f++) obj->Faces[f].Tag3 = obj->Faces[f].nT;
    std::vector<IMAGE_DATAS> crops;
    for (int t : used) {
        const FaceFilter take = [t](const CFace& F) { return F.Tag3 == t; };
        if (!DrawMask(obj, Scene.Textures[t], take, blocks)) continue;
        FindIslands();
        for (int f = 0; f < obj->nFaces; f++)
            if (obj->Faces[f].Tag3 == t) obj->Faces[f].nL = -1;
        // The current crop count is the first number, so islands are numbered across textures:
        // after 3 islands from one texture, the next begins at 3.
        AssignIslands(obj, Scene.Textures[t], (int)crops.size(), take, crops);
        ReleaseMask();
    }
    if (crops.empty()) return 1;
    PackIslands(obj, crops, 0, true, [](const CFace&) { return true; }, false);
    return 0;
}

// Also false for a null or empty object, so after a true result Faces[0] exists and its nT is a
// valid slot number.
bool OneTexture(CObject3D* obj) {
    if (!obj || obj->nFaces < 1) return false;
    for (int f = 1; f < obj->nFaces; f++)
        if (obj->Faces[f].nT != obj->Faces[0].nT) return false;
    return obj->Faces[0].nT >= 0 && obj->Faces[0].nT < SCENE_TEXTURES;
}

}  // namespace

int SeparateTexturesObject(CObject3D* obj, int reorder) {
    if (!obj || obj->nFaces < 1) return 1;
    if (!OneTexture(obj)) return -1;
    // Reordering comes first, before any island number is stored on the faces.
    if (reorder) obj->ReorderYFaces();
    return Single(obj, obj->Faces[0].nT, [](const CFace&) { return true; }, true, false);
}

int SeparateTexturesObjectMulti(CObject3D* obj) { return Multi(obj, false); }
int SeparateTexturesObjectMultiBlocs(CObject3D* obj) { return Multi(obj, true); }

int SeparateTexturesObjectTag(CObject3D* obj, int tex, int tag) {
    if (!obj || tex < 0 || tex >= SCENE_TEXTURES) return 1;
    // Here the side limit is off and the new slot is queued for upload, the reverse of the
    // untagged form.
    return Single(obj, tex, [tex, tag](const CFace& F) { return F.nT == tex && F.tag == tag; }, false, true);
}

int SeparateTexturesObjectParts(CObject3D* obj) {
    if (!OneTexture(obj)) return -1;
    const int tex = obj->Faces[0].nT;
    const InfoTexture& t = Scene.Textures[tex];
    if (!DrawMask(obj, t, [](const CFace&) { return true; }, false)) return -1;
    FindIslands();
    if (nSeps < 2) {
        ReleaseMask();
        return -1;
    }
    const float W = (float)t.width, H = (float)t.height;
    for (int k = 0; k < nSeps; k++) {
        const int s = SepCalcTextures((char*)Scene.Textures[tex].pixels, Scene.Textures[tex].width,
                                      Scene.Textures[tex].height, k);
        // A negative slot ends the loop early; faces not yet moved keep their old texture number.
        if (s < 0) break;
        for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].tag = 0;
        const float x0 = (float)Seps[k][0] / W, y0 = (float)Seps[k][1] / H;
        const float x1 = (float)Seps[k][2] / W, y1 = (float)Seps[k][3] / H;
        for (int f = 0; f < obj->nFaces; f++) {
            CFace& F = obj->Faces[f];
            // nT does here what nL does in AssignIslands: a face already given its own slot no
            // longer matches tex and cannot join a second island.
            if (F.nT != tex) continue;
            bool inside = false;
            for (int v : {F.v0, F.v1, F.v2}) {
                const CVector2& m = obj->Vertices[v].Map;
                inside |= x0 < m.x && m.x < x1 && y0 < m.y && m.y < y1;
            }
            if (!inside) continue;
            F.nT = (short)s;
            obj->Vertices[F.v0].tag = obj->Vertices[F.v1].tag = obj->Vertices[F.v2].tag = 1;
        }
        const float sx = W / (float)(Seps[k][2] - Seps[k][0]), sy = H / (float)(Seps[k][3] - Seps[k][1]);
        for (int i = 0; i < obj->nVertices; i++) {
            CVertex& V = obj->Vertices[i];
            if (V.tag) V.Map.Init((V.Map.x - x0) * sx, (V.Map.y - y0) * sy);
        }
    }
    for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].tag = 0;
    ReleaseMask();
    obj->Modified = 1;
    return 0;
}

void SubdiviseHalfWithObject(CObject3D* obj, int tex) {
    if (!obj) return;
    for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].tag = 0;
    for (int f = 0; f < obj->nFaces; f++) {
        const CFace& F = obj->Faces[f];
        if (F.nT == tex) obj->Vertices[F.v0].tag = obj->Vertices[F.v1].tag = obj->Vertices[F.v2].tag = 1;
    }
    CVector mn, mx;
    BoxTag(obj, mn, mx);
    const float dx = mx.x - mn.x, dy = mx.y - mn.y, dz = mx.z - mn.z;
    // An axis must be strictly longer than both others, so ties fall back to x: sizes 2, 5, 5
    // choose x.
    const int axis = (dz > dx && dz > dy) ? 2 : (dy > dx && dy > dz) ? 1 : 0;
    for (int f = 0; f < obj->nFaces; f++) {
        CFace& F = obj->Faces[f];
        // Faces of other textures get 0, so they belong to neither half.
        F.tag = 0;
        if (F.nT != tex) continue;
        float m = 0.0f;
        for (int v : {F.v0, F.v1, F.v2}) {
            const CVector& p = obj->Vertices[v].Stok;
            m += axis == 2 ? p.z : axis == 1 ? p.y : p.x;
        }
        // The split is at coordinate 0, not at the middle of the box. Corners at -1, -1 and 5 have
        // mean 1 and go to tag 2; a mean of exactly 0 does too.
        F.tag = m / 3.0f >= 0.0f ? 2 : 1;
    }
    // The results are ignored, so the second half is tried even when the first has no island.
    SeparateTexturesObjectTag(obj, tex, 1);
    SeparateTexturesObjectTag(obj, tex, 2);
}
