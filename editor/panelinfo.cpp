// "Informations": live statistics of the scene, the selection, memory, the screen, frame rate and
// camera, written into the panel's line buffers; every 40th call also the contextual text.
#include "editor/panels.h"

#include "core/framestate.h"
#include "core/log.h"
#include "core/str.h"
#include "editor/editmodes.h"
#include "editor/picking.h"
#include "editor/scriptcompile.h"
#include "editor/scriptrun.h"
#include "editor/vertexbuffers.h"
#include "mesh/object3d.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "render/textures.h"
#include "scene/secondary.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

// Gathers figures from the scene, the render device and the editor's globals and formats them into
// fixed text lines. ManagePanel1 is the entry point: each call rewrites the view angles and the
// frame-rate line, and every fifth call first runs fullRefresh, which walks objects, textures and
// secondary scenes for the costlier lines. fullRefresh in turn starts BuildContextualText on every
// eighth run. It also sets FPS_ and nCPU, which ManagePanel1 prints on each call. Small formatters
// turn counts and byte sizes into short text with a unit.
char PANEL1_nodetree[512];
// Two nested dividers: the first counts calls of ManagePanel1 up to 5, the second counts full
// refreshes up to 8, and 5 times 8 gives the 40 calls between contextual texts.
int compteur_panel1 = 0, count_sbook = 0;
float FPS_ = 0.0f;
// -1 means not asked yet; fullRefresh replaces it once and then keeps the value.
int nCPU = -1;
float y_virtual_ground = 0.0f;
CVector node_virtual_ground = {0, 0, 0};
float MONITOR_REFESHRATE_HZ = 60.0f;
// One buffer per converter, so up to four counts can be held at once without overwriting each
// other.
char s1countstr[256], s2countstr[256], s3countstr[256], s4countstr[256];
// Shared by both strsize overloads, which return a pointer to it. The next call of either one
// overwrites the text, so a caller that needs two sizes has to copy the first.
char str_size_wh[128];

namespace {

// Rule A: "%d" below 1000, "%3.1f K" up to 999,999, "%3.2f M" above.
void ruleA(char* out, size_t room, long long n) {
    // Negative values also take this branch and print as plain digits. Further up, 1500 gives "1.5
    // K" and 2500000 gives "2.50 M".
    if (n < 1000)
        std::snprintf(out, room, "%lld", n);
    else if (n <= 999999)
        std::snprintf(out, room, "%3.1f K", (double)n * 0.001);
    else
        std::snprintf(out, room, "%3.2f M", (double)n * 0.000001);
}

// Rule B: "%d" up to 9999, "%3.3f K" above.
void ruleB(char* out, size_t room, long long n) {
    // Exact digits last longer here than under rule A: 9999 stays "9999", and 12345 becomes
    // "12.345 K".
    if (n <= 9999)
        std::snprintf(out, room, "%lld", n);
    else
        std::snprintf(out, room, "%3.3f K", (double)n * 0.001);
}

// Megabytes with "Mo", or gigabytes with "Go" beyond 1,024 of them.
void megaText(char* out, size_t room, double bytes) {
    // The limit itself stays in the smaller unit: 1024 megabytes print as "1024.00Mo", while 1536
    // print as "1.50Go".
    const double m = bytes / 1048576.0;
    if (m > 1024.0)
        std::snprintf(out, room, "%.2fGo", m / 1024.0);
    else
        std::snprintf(out, room, "%.2fMo", m);
}

// The copy of a text into a 512-byte line, cut at the buffer's end.
void line(char* out, const char* text) { std::snprintf(out, 512, "%.511s", text); }

// Gives null when the index lies outside the active table, and also when the slot itself is empty,
// so callers have one test to make.
CObject3D* currentObject() {
    ZOR& z = Scene;
    const int c = z.CurrentWorldObject;
    if (TOGGLE_ADDED) return c >= 0 && c < z.NbAddedObjects ? z.AddedObjects[c] : nullptr;
    return c >= 0 && c < z.NbWorldObjects ? z.WorldObjects[c] : nullptr;
}

// The video memory of the device's own textures at 896 to 1119, 1568 to 2047 and 3392 to 4095.
double deviceTextureBytes() {
    CTextureAPIContainer* t = Render.Textures;
    if (!t) return 0.0;
    double bytes = 0.0;
    for (const auto& range : {std::pair<int, int>{896, 1119}, {1568, 2047}, {3392, 4095}})
        for (int n = range.first; n <= range.second; n++) {
            if (!t->is(n)) continue;
            const CTextureAPI* x = t->get(n);
            // A clone adds nothing to the sum.
            if (!x || x->Clone) continue;
            // Counts 4 bytes per pixel plus five halved levels when there are mipmaps: 256 by 256
            // gives 262144, and the levels from 128 down to 8 add 87296, in total 349440. A side
            // that shifts down to 0 makes its level count as nothing. Starting the product with
            // 4.0 keeps it in double, clear of integer overflow.
            bytes += 4.0 * x->Width * x->Height;
            if (x->Mipmap)
                for (int k = 1; k <= 5; k++) bytes += 4.0 * (double)(x->Width >> k) * (double)(x->Height >> k);
        }
    return bytes;
}

// Works through the panel lines in order, reusing its small local buffers, so each line must be
// formatted before its pieces are filled again. The current object may be null throughout, and
// each part that reads it tests for that.
void fullRefresh() {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    char t[512];
    CObject3D* current = currentObject();
    if (++count_sbook >= 8) {
        count_sbook = 0;
        BuildContextualText();
    }
    // 1-3.
    char lights[128];
    if (DRAWDYNAMICLIGHTS_NB >= 1)
        std::snprintf(lights, sizeof lights, "Lights:%d+%d/%d", R.NumberOfLights, DRAWDYNAMICLIGHTSSHADOWS_NB,
                      DRAWDYNAMICLIGHTS_NB);
    else
        std::snprintf(lights, sizeof lights, "Lights:%d", R.NumberOfLights);
    std::snprintf(PANEL1_nbwo, 512, "Objects:%d  Added:%d  %s Clones:%d", z.NbWorldObjects, z.NbAddedObjects, lights,
                  z.NbClones);
    int textures = 0, bumps = 0, bigBumps = 0;
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        if (z.Textures[s].used) textures++;
        if (z.Bumps[s].used) {
            bumps++;
            // A bump counts as big only when both sides exceed 32; the line shows big ones over
            // all used ones.
            if (z.Bumps[s].width > 32 && z.Bumps[s].height > 32) bigBumps++;
        }
    }
    std::snprintf(PANEL1_nbtex, 512, "Vegetals:%d  Textures:%d  Bumps:%d/%d", z.NbVegetals, textures, bigBumps, bumps);
    // 4.
    char state[512];
    if (!current) {
        std::snprintf(state, sizeof state, "None");
    } else if (PANEL1_nodetree[0]) {
        // A text in PANEL1_nodetree is shown by one refresh and then cleared, so whoever writes it
        // must write it again to keep it up. It takes the place of the key state and waits while
        // there is no current object.
        std::snprintf(state, sizeof state, "%s", PANEL1_nodetree);
        PANEL1_nodetree[0] = 0;
    } else if (current->nKeys == 0) {
        std::snprintf(state, sizeof state, "No Morph/Tree Object");
    } else {
        // Rare is read only when nKeys is not 0, so an object with keys must also have its Rare
        // data.
        std::snprintf(state, sizeof state, "Morph Key selected: %d of %d", current->Rare->KeySelected, current->nKeys);
    }
    // 5-8.
    // Three floats of at most 44 characters each: both texts fit the line together, whole.
    char position[160] = "Coo: ...", bounds[160] = "Dim: ...";
    int taggedFaces = 0, taggedVertices = 0;
    if (current) {
        std::snprintf(position, sizeof position, "Coo: %3.3f %3.3f %3.3f", current->Coo.x, current->Coo.y, current->Coo.z);
        // The box starts inside out so that the first vertex replaces both ends. Without vertices
        // it would stay that way and give huge negative sizes, hence the reset to zero after the
        // loop.
        CVector lo = {1e30f, 1e30f, 1e30f}, hi = {-1e30f, -1e30f, -1e30f};
        for (int i = 0; i < current->nVertices; i++) {
            const CVector& p = current->Vertices[i].Stok;
            lo.x = std::min(lo.x, p.x), lo.y = std::min(lo.y, p.y), lo.z = std::min(lo.z, p.z);
            hi.x = std::max(hi.x, p.x), hi.y = std::max(hi.y, p.y), hi.z = std::max(hi.z, p.z);
            if (current->Vertices[i].tag) taggedVertices++;
        }
        if (current->nVertices == 0) lo = hi = CVector{0, 0, 0};
        std::snprintf(bounds, sizeof bounds, "Dim: %3.2f %3.2f %3.2f", hi.x - lo.x, hi.y - lo.y, hi.z - lo.z);
        for (int f = 0; f < current->nFaces; f++)
            if (current->Faces[f].tag) taggedFaces++;
    }
    if (!TOGGLE_ADDED)
        std::snprintf(PANEL1_obj, 512, "Selected object: (nv=%d,nf=%d)", current ? current->nVertices : 0,
                      current ? current->nFaces : 0);
    else if (current && current->Lod)
        std::snprintf(PANEL1_obj, 512, "Selected object added: (%d,%d/%d)", current->nVertices, current->nFaces,
                      current->Lod->nFaces);
    else if (current)
        std::snprintf(PANEL1_obj, 512, "Selected object added: (%d,%d)", current->nVertices, current->nFaces);
    std::snprintf(PANEL1_posbound, 512, "%s   %s", position, bounds);
    std::snprintf(PANEL1_nbfacesselected, 512, "Selected Faces:%d  Vertices:%d", taggedFaces, taggedVertices);
    // 9-11.
    std::snprintf(PANEL1_selected, 512, "Selected:(%d) Old:(%d) Scene:%d %d %d %d", z.CurrentWorldObject,
                  z.PreviousWorldObject, z.RememberedSelections[0], z.RememberedSelections[1],
                  z.RememberedSelections[2], z.RememberedSelections[3]);
    char sels[128];
    if (!TOGGLE_SELECTION) {
        std::snprintf(sels, sizeof sels, "No Multiple Selection");
    } else {
        const int n = TOGGLE_ADDED ? z.NbAddedObjects : z.NbWorldObjects;
        int k = 0;
        for (int i = 0; i < n && i < SCENE_OBJECTS; i++)
            if (WorldObjectSelected[i]) k++;
        std::snprintf(sels, sizeof sels, TOGGLE_ADDED ? "%d Added Selected" : "%d World Selected", k);
    }
    // Cutting the state at 300 characters leaves room for the selection text: 300, 3 for the dash
    // and at most 127 make 430, below the 512 of t.
    std::snprintf(t, sizeof t, "%.300s - %s", state, sels);
    line(PANEL1_twice, t);
    // 12.
    long long sv = 0, sf = 0, rv = 0, rf = 0, mv = 0, mf = 0, rmv = 0, rmf = 0;
    // WorldObjects and WorldParts are walked with the same index and summed apart; the part table
    // or a single slot may be null. In the lines below, the figure before each slash is for
    // objects and the one after it for parts.
    for (int i = 0; i < z.NbWorldObjects; i++) {
        if (const CObject3D* o = z.WorldObjects[i]) {
            sv += o->nVertices, sf += o->nFaces;
            mv = std::max<long long>(mv, o->nVertices), mf = std::max<long long>(mf, o->nFaces);
        }
        if (const CObject3D* o = z.WorldParts ? z.WorldParts[i] : nullptr) {
            rv += o->nVertices, rf += o->nFaces;
            rmv = std::max<long long>(rmv, o->nVertices), rmf = std::max<long long>(rmf, o->nFaces);
        }
    }
    // The vertex sum alone picks the layout of both lines, so they keep the same form; a world
    // without vertices gets the short one.
    if (sv >= 1) {
        std::snprintf(PANEL1_wo, 512, "Vertices: (%lld/%lld) (max:%lld/%lld)", sv, rv, mv, rmv);
        std::snprintf(PANEL1_wof, 512, "Faces: (%lld/%lld) (max:%lld/%lld)", sf, rf, mf, rmf);
    } else {
        std::snprintf(PANEL1_wo, 512, "Vertices: %lld (max:%lld)", sv, mv);
        std::snprintf(PANEL1_wof, 512, "Faces: %lld (max:%lld)", sf, mf);
    }
    // 13.
    long long av = 0, af = 0, fv = 0, ff = 0, amv = 0, amf = 0;
    for (int i = 0; i < z.NbAddedObjects; i++) {
        const CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        av += o->nVertices, af += o->nFaces;
        amv = std::max<long long>(amv, o->nVertices), amf = std::max<long long>(amf, o->nFaces);
        const int r = o->AddedReference;
        // The full totals count the object that AddedReference points to, or the object itself
        // when the reference is out of range or its slot is empty. An object of 100 vertices
        // without a reference and one of 40 that refers to it give 140 as the plain sum and 200 as
        // the full one.
        const CObject3D* counted = r >= 0 && r < z.NbAddedObjects && z.AddedObjects[r] ? z.AddedObjects[r] : o;
        fv += counted->nVertices, ff += counted->nFaces;
    }
    std::snprintf(PANEL1_woadd, 512, "Vertices: %lld (full): %lld (max:%lld)", av, fv, amv);
    std::snprintf(PANEL1_woaddf, 512, "Faces: %lld (full): %lld (max:%lld)", af, ff, amf);
    // 14: a comment longer than the line is cut.
    line(PANEL1_macro, str_comment_kestomar);
    // 15.
    CVector d = {Target.x - Camera.x, Target.y - Camera.y, Target.z - Camera.z};
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // When target and camera coincide the length is 0; skipping the division then prints zeros.
    if (l > 0) d = {d.x / l, d.y / l, d.z / l};
    std::snprintf(PANEL1_txt617, 512, "Target View: %3.3f %3.3f %3.3f", d.x, d.y, d.z);
    // 16.
    char a[64], b[64], c[64], e[64];
    ruleA(a, sizeof a, R.Counters[0]);
    ruleA(b, sizeof b, R.Counters[1]);
    // The figure after the slash is a difference of two counters, widened to long long before the
    // subtraction.
    ruleA(c, sizeof c, (long long)R.Counters[2] - R.Counters[1]);
    ruleB(e, sizeof e, R.Counters[3]);
    std::snprintf(PANEL1_txt1, 512, "V:%s F:%s/%s VBs:%s", a, b, c, e);
    // 17.
    static const char* const levels[3] = {"No Shadows", "Simple Shadows", "Multiple Shadows"};
    static const char* const techniques[4] = {"%s / Edges Stencil", "%s / Shadow Mapping", "%s / Full Shadow Maps",
                                              "%s / Soft Shadows"};
    static const char* const noImps[4] = {"%s / Edges Stencil / No Imps", "%s / Shadow Mapping / No Imps",
                                          "%s / Full Shadow Maps / No Imps", "%s / Soft Shadows / No Imps"};
    const int m = z.shadowMethod;
    // The method picks the format and the clamped shadow level fills its "%s". Method 1 with level
    // 2 and impostors off gives "Multiple Shadows / Shadow Mapping / No Imps". A method outside 0
    // to 3 would index past the tables, so the line is then left as it was.
    if (m >= 0 && m <= 3)
        std::snprintf(PANEL1_txt2, 512, z.ImpostorsOn ? techniques[m] : noImps[m],
                      levels[std::clamp(STENCILSHADOW_MANIA, 0, 2)]);
    // 18-20.
    double ram = z.GetTexturesUsage(1), vram = z.GetTexturesUsage(0);
    double wo = 0, ad = 0, wb = 0, ab = 0, lods = 0, owners = 0;
    z.GetObjectsUsage(wo, ad, wb, ab, lods, owners);
    // Secondary scenes add to the same totals as the main one; empty entries are skipped. The
    // device's own textures are added after the loop, once, because they belong to Render and not
    // to a scene.
    for (SecondaryScene* s : SCENES) {
        if (!s || !s->Scene) continue;
        ram += s->Scene->GetTexturesUsage(1);
        vram += s->Scene->GetTexturesUsage(0);
        double x1 = 0, x2 = 0, x3 = 0, x4 = 0, x5 = 0, x6 = 0;
        s->Scene->GetObjectsUsage(x1, x2, x3, x4, x5, x6);
        wo += x1, ad += x2, wb += x3, ab += x4, lods += x5, owners += x6;
    }
    vram += deviceTextureBytes();
    char m1[64], m2[64], m3[64];
    MemoryText(m1, sizeof m1, "RAM", ram);
    MemoryText(m2, sizeof m2, "VRAM", vram);
    MemoryText(m3, sizeof m3, "VBs", wb + ab);
    std::snprintf(PANEL1_txt3, 512, "%s %s %s", m1, m2, m3);
    megaText(m1, sizeof m1, wo);
    megaText(m2, sizeof m2, ad);
    megaText(m3, sizeof m3, lods);
    std::snprintf(PANEL1_txt31, 512, "World: %s Added: %s LODs: %s", m1, m2, m3);
    // 21.
    std::snprintf(PANEL1_txtSC, 512, "Screen %d by %d pixels,%3.0f inches, %dhz", R.GetWidth(), R.GetHeight(),
                  Inches + 0.5f, (int)MONITOR_REFESHRATE_HZ);
    // 22, 23.
    const CVector& k = z.Cursor3D;
    char cursor[256];
    std::snprintf(cursor, sizeof cursor, "%3.2f,%3.2f,%3.2f", k.x, k.y, k.z);
    if (z.VertexSelection && current) {
        // Measures the tagged vertices by their Calc positions, whereas the dimensions above use
        // Stok. The number after the slash is the diagonal of their box: extents of 3, 4 and 0
        // give 5.000000. With nothing tagged the plain cursor text stays.
        CVector lo = {10000, 10000, 10000}, hi = {-10000, -10000, -10000};
        int n = 0;
        for (int i = 0; i < current->nVertices; i++) {
            if (!current->Vertices[i].tag) continue;
            const CVector& p = current->Vertices[i].Calc;
            lo.x = std::min(lo.x, p.x), lo.y = std::min(lo.y, p.y), lo.z = std::min(lo.z, p.z);
            hi.x = std::max(hi.x, p.x), hi.y = std::max(hi.y, p.y), hi.z = std::max(hi.z, p.z);
            n++;
        }
        if (n > 0) {
            const float sx = hi.x - lo.x, sy = hi.y - lo.y, sz = hi.z - lo.z;
            std::snprintf(cursor, sizeof cursor, "%3.2f,%3.2f,%3.2f/%3.6f", k.x, k.y, k.z,
                          std::sqrt(sx * sx + sy * sy + sz * sz));
        }
    }
    // The first triple is relative to the object's Coo, the second absolute: with Coo.x at 10 and
    // the cursor at 12, the line shows 2.00 and then 12.00.
    if (current)
        std::snprintf(PANEL1_txt5, 512, "Curs: %3.2f,%3.2f,%3.2f at %s", k.x - current->Coo.x, k.y - current->Coo.y,
                      k.z - current->Coo.z, cursor);
    else
        std::snprintf(PANEL1_txt5, 512, "Curs: %s", cursor);
    // 24, 25.
    std::snprintf(PANEL1_txt5b, 512, "Virtual: Y=%3.1f/%3.1f,%3.1f,%3.1f Textures: %d/%d", y_virtual_ground,
                  node_virtual_ground.x, node_virtual_ground.y, node_virtual_ground.z, FACE_NT, FACE_NT2);
    std::snprintf(PANEL1_txt5ss, 512, "%s", SCENE_MODIFIED ? "Scene Modified." : "Scene Saved.");
    // 26.
    FPS_ = 0.7f * R.FPS + 0.3f * FPS_;
    // hardware_concurrency may return 0 when the count is unknown, so at least 1 is stored.
    if (nCPU < 0) nCPU = (int)std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

// The first three follow rule A and the fourth rule B, so 5000 reads "5.0 K" from s1convert and
// "5000" from s4convert.
void s1convert(int n) { ruleA(s1countstr, sizeof s1countstr, n); }
void s2convert(int n) { ruleA(s2countstr, sizeof s2countstr, n); }
void s3convert(int n) { ruleA(s3countstr, sizeof s3countstr, n); }
void s4convert(int n) { ruleB(s4countstr, sizeof s4countstr, n); }

// Size of an a by b image at 4 bytes per pixel, multiplied in double so that large sides cannot
// overflow an int. 16 by 16 is 1024 bytes and gives "1.0 Ko"; 512 by 512 gives "1.0 Mo".
const char* strsize(int a, int b) {
    const double bytes = (double)a * (double)b * 4.0;
    if (bytes <= 1023.0)
        std::snprintf(str_size_wh, sizeof str_size_wh, "%3.1f o", bytes);
    else if (bytes <= 1048575.0)
        std::snprintf(str_size_wh, sizeof str_size_wh, "%3.1f Ko", bytes / 1024.0);
    else if (bytes < 1073741824.0)
        std::snprintf(str_size_wh, sizeof str_size_wh, "%3.1f Mo", bytes / 1048576.0);
    else
        std::snprintf(str_size_wh, sizeof str_size_wh, "%3.1f Go", bytes / 1073741824.0);
    return str_size_wh;
}

// Takes a ready amount instead of two sides and drops the decimals from K upward: 5242880 becomes
// 5M. The text passes through str_clean before it is returned.
const char* strsize(double x) {
    if (x < 1024.0)
        std::snprintf(str_size_wh, sizeof str_size_wh, "%3.1f", x);
    else if (x < 1048576.0)
        std::snprintf(str_size_wh, sizeof str_size_wh, "%3.0fK", x / 1024.0);
    else if (x < 1073741824.0)
        std::snprintf(str_size_wh, sizeof str_size_wh, "%3.0fM", x / 1048576.0);
    else
        std::snprintf(str_size_wh, sizeof str_size_wh, "%3.0fG", x / 1073741824.0);
    str_clean(str_size_wh);
    return str_size_wh;
}

// Moves to the next unit at about a tenth of it, not at a whole one: 50 megabytes print as
// "50.00Mo", but 200 already print as "0.20Go". room is the size of out, and longer text is cut to
// fit.
void MemoryText(char* out, int room, const char* label, double bytes) {
    if (bytes > 107374182.0)
        std::snprintf(out, (size_t)room, "%s: %3.2fGo", label, bytes / 1073741824.0);
    else if (bytes > 104857.0)
        std::snprintf(out, (size_t)room, "%s: %3.2fMo", label, bytes / 1048576.0);
    else
        std::snprintf(out, (size_t)room, "%s: %3.2fKo", label, bytes / 1024.0);
}

namespace {
// The play clock as this line last read it. The play's own measure (TimeGetPLAY) gives the
// script its frame time: restarting it here would shorten the frame the script sees.
double panelPlayClock = 0.0;
}  // namespace

void ManagePanel1() {
    // The refresh runs before the lines below so that they print the FPS_ and nCPU it has just
    // set.
    if (++compteur_panel1 >= 5) {
        compteur_panel1 = 0;
        fullRefresh();
    }
    ZOR& z = Scene;
    // 4096 steps make a full turn, and 360 / 4096 is 0.087890625 degrees per step, so 1024 shows
    // as 90.0. The remainder drops whole turns first.
    std::snprintf(PANEL1_txt4, 512, "Theta=%3.1f Phi=%3.1f Z=%3.1f", (float)(z.ViewAngleA % 4096) * 0.087890625f,
                  (float)(z.ViewAngleB % 4096) * 0.087890625f, z.ViewDistance);
    // The clock is read and stored on each call, even when the time is not printed. Otherwise the
    // first line after ANIM becomes 1 would show all the time since the last animated call.
    const double now = getPLAYTime();
    const double spent = now - panelPlayClock;
    panelPlayClock = now;
    if (ANIM == 1)
        std::snprintf(PANEL1_txt55, 512, "FPS:%.0f Threads:%d Spent:%5.1fs Distance:%3.1f", FPS_, nCPU, (float)spent,
                      Render.Far);
    else
        std::snprintf(PANEL1_txt55, 512, "FPS:%.0f Threads:%d Distance:%3.1f", FPS_, nCPU, Render.Far);
}
