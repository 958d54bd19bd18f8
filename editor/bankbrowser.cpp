/*
 * Runs the bank window as an immediate-mode interface: each call of drawBankAdded loads what is
 * missing, draws every widget and reacts to the mouse on the spot. A widget that takes a click
 * clears Bouton[0], so the order of drawing is also the order of priority. Selections, scroll
 * positions and speeds live in the BANK itself and so outlast the frame. The add button leads
 * through ImportBankObject, which duplicates the object, brings its textures into Scene through
 * importTexture and GetNT, and hands the copy to PushReplicate. The paths that leave the window
 * after drawing has begun call restoreView first, because the drawing changes the viewport and
 * projection.
 */
#include "editor/bankbrowser.h"

#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/hooks.h"
#include "editor/panels.h"
#include "editor/messages.h"
#include "gui/bankadded.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/replicate.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

// Entry 0 is set once the bank folder has been read, entry 1 once the checker exists;
// drawBankAdded does either job when it finds the flag at 0.
unsigned char BankFolderList[2] = {0, 0};
int TAG_SELECT_BANKNAME = 0;

namespace {

constexpr int CHECKER = 1089, WHITE = 1023, TITLE = 2040;
constexpr int PREVIEW_TEXTURE = -2;  // the colour picture of surface 1 (50039)

void checker() {
    std::vector<unsigned char> p(128 * 128 * 4);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            // Squares of 16 pixels, 8 to a side: at x = 20, y = 0 the sum is 1 + 0, odd, giving
            // 175, and at x = 20, y = 20 it is 2, giving 220.
            const unsigned char g = ((x / 16) + (y / 16)) % 2 ? 175 : 220;
            unsigned char* q = &p[4 * (size_t)(y * 128 + x)];
            q[0] = q[1] = q[2] = g;
            q[3] = 255;
        }
    Render.FreeTexture(CHECKER);
    Render.CreateTexture(CHECKER, 128, 128, p.data(), 128, 128, 0);
}

BANK* currentBank() {
    if (BankFolder.count <= 0 || BankFolderIndex < 0) return nullptr;
    int i = 0;
    CElement<BANK*>* e = BankFolder.first;
    // The walk stops at the last element, so an index beyond the end yields the last bank instead
    // of running off the list.
    while (e->next && i < BankFolderIndex) {
        e = e->next;
        i++;
    }
    return e->data;
}

bool inside(float x, float y, float w, float h) {
    return (float)xMouse > x && (float)xMouse < x + w && (float)yMouse > y && (float)yMouse < y + h;
}

// The full-window viewport, projection and the editor's view back.
void restoreView() {
    C3DAPIBASE& R = Render;
    R.Flush();
    R.SetViewport(0, 0, R.WindowWidth, R.WindowHeight);
    R.SetProjection();
    R.LoadViewMatrix(MVIEW);
}

void box(float x, float y, float w, float h, float r, float g, float b, float a) {
    Render.SetTexture(WHITE);
    Render.Quad(x, y, w, h, 0, 0, 1, 1, r, g, b, a);
}

// A texture slot of the edited scene for the bank slot: an identical one, else the first free
// one given a copy of the bank slot's record; -1 when no slot is free.
int importTexture(BANK& bank, int s) {
    ZOR& src = *bank.scene;
    BankJob& j = bank.jobs[s];
    // Its job done first, so that the pixels are the decoded ones: a running job's worker is
    // joined (asleep until it ends; the job's last step is its state), and step() collects it.
    if (j.worker.joinable()) j.worker.join();
    // Decoding must come before the search below, which compares raw pixels.
    if (!src.Unpacked[s]) src.UnpackTexture(s);
    const InfoTexture& t = src.Textures[s];
    if (!t.used || !t.pixels || t.width <= 0 || t.height <= 0) return -1;
    // Searching for a twin before looking for a free slot lets a full scene still accept a texture
    // it already holds.
    const int same = GetTextureIfExist(t.pixels, t.width, t.height);
    if (same >= 0) return same;
    ZOR& z = Scene;
    int slot = -1;
    for (int k = 0; k < SCENE_TEXTURES && slot < 0; k++)
        if (!z.Textures[k].used) slot = k;
    if (slot < 0) return -1;
    InfoTexture& d = z.Textures[slot];
    const size_t bytes = (size_t)t.width * (size_t)t.height * 4;
    // The allocation comes before `used` is set, so a failure here leaves the slot free.
    d.pixels = (unsigned char*)std::malloc(bytes);
    if (!d.pixels) return -1;
    std::memcpy(d.pixels, t.pixels, bytes);
    d.used = 1;
    d.width = t.width;
    d.height = t.height;
    d.opacity = t.opacity;
    d.glowMode = t.glowMode;
    d.glowValue = t.glowValue;
    auto copy = [](const unsigned char* p, int n) -> unsigned char* {
        if (!p || n <= 0) return nullptr;
        unsigned char* c = (unsigned char*)std::malloc((size_t)n);
        if (c) std::memcpy(c, p, (size_t)n);
        return c;
    };
    // The compressed forms are optional: when there is none, or its copy fails, the size becomes 0
    // so that it never describes an absent buffer.
    d.png = copy(t.png, t.pngSize);
    d.pngSize = d.png ? t.pngSize : 0;
    d.jp2 = copy(t.jp2, t.jp2Size);
    d.jp2Size = d.jp2 ? t.jp2Size : 0;
    const InfoTexture& tb = src.Bumps[s];
    if (tb.used && tb.pixels && tb.width > 0 && tb.height > 0) {
        InfoTexture& db = z.Bumps[slot];
        db.used = 1;
        db.width = tb.width;
        db.height = tb.height;
        // Bump pixels take one byte each, against four for the colour pixels above.
        db.pixels = copy(tb.pixels, tb.width * tb.height);
        db.png = copy(tb.png, tb.pngSize);
        db.pngSize = db.png ? tb.pngSize : 0;
    }
    GetNT(slot);
    return slot;
}

}  // namespace

// The byte is scaled to 0..1, curved and scaled back with truncation. In mode 2, 128 becomes about
// 0.502, squared 0.252, and returns as 64. In mode 3 each channel reads its own four bits: factors
// 0x321 multiply red by 1, green by 2 and blue by 3.
unsigned char CurveByte(unsigned char v, int mode, int factors, int channel) {
    const float x = (float)v / 255.0f;
    float y = x;
    switch (mode) {
    case 0: y = x * x * x * x; break;
    case 1: y = x * x * x; break;
    case 2: y = x * x; break;
    case 3: y = x * (float)((factors >> (4 * channel)) & 15); break;
    default: break;
    }
    return (unsigned char)((int)(y * 255.0f) & 255);
}

bool GetTextureIdentical(const unsigned char* a, const unsigned char* b, int width, int height) {
    if (width <= 0) return true;
    if (height <= 0) return true;
    return std::memcmp(a, b, (size_t)width * (size_t)height * 4) == 0;
}

int GetTextureIfExist(const unsigned char* pixels, int width, int height) {
    ZOR& z = Scene;
    // Scanning downwards makes the first match the highest slot.
    for (int s = SCENE_TEXTURES - 1; s >= 0; s--) {
        const InfoTexture& t = z.Textures[s];
        if (!t.used || t.width != width || t.height != height) continue;
        if (width <= 0 || height <= 0) return s;
        if (t.pixels && GetTextureIdentical(t.pixels, pixels, width, height)) return s;
    }
    return -1;
}

void GetNT(int slot) {
    ZOR& z = Scene;
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    InfoTexture& t = z.Textures[slot];
    if (!t.pixels || t.width <= 0 || t.height <= 0) return;
    C3DAPIBASE& R = Render;
    R.FreeTexture(slot);
    R.CreateTexture(slot, t.width, t.height, t.pixels, t.width, t.height, 1);
    const size_t n = (size_t)t.width * (size_t)t.height;
    // The curve is applied to a separate buffer, so the slot's own pixels stay unadjusted and
    // calling this again does not compound the effect. Alpha is carried over as it is.
    std::vector<unsigned char> adjusted(n * 4);
    for (size_t i = 0; i < n; i++) {
        for (int c = 0; c < 3; c++) adjusted[4 * i + c] = CurveByte(t.pixels[4 * i + c], t.glowMode, t.glowValue, c);
        adjusted[4 * i + 3] = t.pixels[4 * i + 3];
    }
    R.FreeTexture(slot + 512);
    R.CreateTexture(slot + 512, t.width, t.height, adjusted.data(), t.width, t.height, 1);
    if (TOGGLE_SHOWTEXTURES && InitTRenderTextures) NBRE_TEXTURES_TRENDER = InitTRenderTextures();
    const InfoTexture& b = z.Bumps[slot];
    if (b.used && b.pixels) z.CreateBumpMap(slot, b.pixels, b.width, b.height);
}

// Works on a duplicate throughout, leaving the bank's object as it was. The distinct texture slots
// of the faces decide the path: with exactly one, the texture picked in the browser may take its
// place; otherwise each slot is imported and the faces are renumbered one by one.
bool ImportBankObject(int object) {
    BANK* bank = currentBank();
    if (!bank || !bank->scene || object < 0 || object >= bank->scene->NbWorldObjects ||
        !bank->scene->WorldObjects[object])
        return false;
    CObject3D* o = bank->scene->WorldObjects[object];
    std::set<int> used;
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].nT >= 0 && o->Faces[f].nT < SCENE_TEXTURES) used.insert(o->Faces[f].nT);
    // With no texture picked, the entry matching the first face is taken, so an object with a
    // single texture keeps its own. The loop does not stop at a match: if the slot is listed
    // twice, the later entry wins.
    if (bank->selected_texture < 0 && o->nFaces > 0)
        for (int k = 0; k < bank->texture_count; k++)
            if (bank->texture_slots[k] == o->Faces[0].nT) bank->selected_texture = k;
    CObject3D* copy = o->Duplicate2();
    if (!copy) return false;
    int missing = 0;
    if (used.size() == 1) {
        const int k = bank->selected_texture;
        const int source = k >= 0 && k < bank->texture_count ? bank->texture_slots[k] : *used.begin();
        const int slot = importTexture(*bank, source);
        if (slot < 0) missing++;
        for (int f = 0; f < copy->nFaces && slot >= 0; f++) {
            copy->Faces[f].nT = (short)slot;
            copy->Faces[f].nT2 = (short)(slot + SCENE_TEXTURES);
        }
    } else {
        // Only the entries for slots in `used` are filled, which is why the face loop tests
        // used.count before it reads the map.
        int map[SCENE_TEXTURES];
        for (int s : used) {
            map[s] = importTexture(*bank, s);
            if (map[s] < 0) missing++;
        }
        for (int f = 0; f < copy->nFaces; f++) {
            const int s = copy->Faces[f].nT;
            if (s >= 0 && s < SCENE_TEXTURES && used.count(s) && map[s] >= 0) copy->Faces[f].nT = (short)map[s];
            copy->Faces[f].nT2 = 1023;
        }
    }
    for (int f = 0; f < copy->nFaces; f++) copy->Faces[f].tag = copy->Faces[f].tag2 = 0;
    // A single texture without a slot is enough to give up the whole copy, which is still owned
    // here and must be freed before returning.
    if (missing) {
        copy->Free();
        delete copy;
        POK_ERRORMESSAGE("No free texture slot in the scene: the bank object is not imported.");
        return false;
    }
    PushReplicate(copy);
    if (!TOGGLE_ADDED) ActivatePozAdded();
    return true;
}

// Frees the oldest first, then shifts from the old end towards the new, so no pointer is
// overwritten before it has moved on. With A, B, C, D held, pushing E frees D and leaves E, A, B,
// C.
void PushReplicate(CObject3D* copy) {
    if (ReplicateAdded4) {
        ReplicateAdded4->Free();
        delete ReplicateAdded4;
    }
    ReplicateAdded4 = ReplicateAdded3;
    ReplicateAdded3 = ReplicateAdded2;
    ReplicateAdded2 = ReplicateAdded;
    copy->Coo = vmake(0, 0, 0);
    copy->Rot = vmake(0, 0, 0);
    ReplicateAdded = copy;
    NTREP = -1;  // the previews' key: the next draw builds the new replicate's buffer
    NFACESREP = -1;
}

bool drawBankAdded() {
    C3DAPI& R = Render;
    if (!BankFolderList[1]) {
        checker();
        BankFolderList[1] = 1;
    }
    if (!BankFolderList[0]) {
        BankFolderList[0] = 1;
        loadBankFolder();
    }
    if (BankFolderIndex < 0) return true;
    BANK* bank = currentBank();
    if (!bank) return true;
    if (!bank->loaded) {
        // A bank that has been loaded before is freed before it is loaded again; `fresh` marks one
        // with nothing to free yet.
        if (!bank->fresh) bank->free();
        bank->load();
        bank->fresh = 0;
    }
    bank->step();
    const float Hs = (float)R.WindowHeight, W = (float)RENDERX, Hw = (float)RENDERY;
    // The cell size c is two sevenths of the window height and the other measures follow from it:
    // a height of 1050 gives c = 300, w = 1350 and h = 750.
    float c = (float)(int)(2.0f / 7.0f * Hs), w = (float)(int)(9.0f / 7.0f * Hs), h = (float)(int)(5.0f / 7.0f * Hs);
    // Too wide for the view, the window shrinks to leave 20 pixels: with W = 1000, c becomes 300 *
    // 980 / 1350, about 217.8, and w = 4.5 * c is 980 again.
    if (w > W) {
        c *= (W - 20) / w;
        w = 4.5f * c;
        h = 2.75f * c;
    }
    const float x0 = (float)(int)((W - w) / 2), y0 = (float)(int)((Hw - h) / 2);
    const float tc = 0.65f * c, bar = 8 + Hs / 36, text = Hs * 0.0006365741f;
    // The drop-down list takes the frame's click for itself.
    int click = 0;
    // The list is drawn last but lies over other widgets, so its click is set aside here;
    // otherwise the widgets beneath would react first.
    if (TAG_SELECT_BANKNAME) {
        click = Bouton[0];
        Bouton[0] = 0;
    }
    R.SetViewport(0, 0, RENDERX, RENDERY);
    R.SetProjection();
    R.SetParams(1, 0);
    R.SetParams(6, 1);
    R.SetParams(4, 5);
    for (int k = 0; k < 5; k++) box(x0 + 2 * k, y0 - bar + 2 * k, w, h + bar, 0, 0, 0, 0.025f);
    box(x0, y0, w, h, 0, 0, 0, 0.8f);
    R.SetTexture(TITLE);
    R.Quad(x0, y0 - bar, w, bar, 0, 0, 1, 1, 1, 1, 1, 1);
    char title[2200];
    std::snprintf(title, sizeof title, "Bank Access Additionnals: \"%s\"", bank->name);
    const float titleW = font.LenString(title) * text;
    const bool overTitle = inside(x0 + 8, y0 - bar, titleW, bar);
    if (overTitle) box(x0 + 8, y0 - bar, titleW, bar, 1, 0, 0, 0.5f);
    font.AffString2(x0 + 8, y0 - bar + 2, title, text, 1, 1, 1);
    const float tri = overTitle ? bar * 0.5f : bar * 0.35f, tx = x0 + 16 + titleW;
    const CRGBA triColour = overTitle ? CRGBA{1, 0, 0, 1} : CRGBA{0.5f, 0.5f, 0.5f, 1};
    R.SetTexture(WHITE);
    R.Tri_Gouraud2D(tx + tri, y0 - bar / 2 - tri / 2, tx, y0 - bar / 2 - tri / 2, tx + tri / 2, y0 - bar / 2 + tri / 2,
                    triColour, triColour, triColour);
    // The click that opens the list was not copied into `click` above, so the list appears in this
    // same frame without being closed by it.
    if (overTitle && Bouton[0]) {
        Bouton[0] = 0;
        TAG_SELECT_BANKNAME = 1;
    }
    const float closeX = x0 + w - bar;
    const bool overClose = inside(closeX, y0 - bar, bar, bar);
    font.AffString2(closeX + 2, y0 - bar + 2, "<", text, overClose ? 0.0f : 1.0f, overClose ? 0.0f : 1.0f,
                    overClose ? 0.0f : 1.0f);
    if (overClose && Bouton[0]) {
        Bouton[0] = 0;
        bank->selected_texture = -1;
        restoreView();
        return false;
    }
    // Objects.
    font.AffString2(x0 + 8, y0 + 8, "Objects:", text, 1, 1, 1);
    ZOR& bz = *bank->scene;
    const float oy = y0 + 8 + Hs / 36;
    const int objects = bank->scene ? bz.NbWorldObjects : 0;
    for (int i = 0; i < objects; i++) {
        const float x = x0 + 8 + (float)i * (c + 8) - bank->object_scroll;
        // Cells wholly outside the window are skipped before bank->draw, which spares rendering
        // their previews.
        if (x + c < x0 || x > x0 + w) continue;
        // All previews pass through the same texture. What is queued is flushed before the next
        // object is drawn, and again at the end of the cell, so that each quad shows its own
        // picture.
        R.Flush();
        bank->draw(i);
        // The preview needs its own view, so the window's viewport, projection and parameters are
        // set again before the cell is drawn.
        R.SetViewport(0, 0, RENDERX, RENDERY);
        R.SetProjection();
        R.SetParams(1, 0);
        R.SetParams(6, 1);
        box(x - 2, oy - 2, c + 4, c + 4, 0.65f, 0.65f, 0.65f, 1);
        R.SetTexture(PREVIEW_TEXTURE);
        R.Quad(x, oy, c, c, 0, 0, 1, 1, 1, 1, 1, 1);
        if (i == bank->selected_object) box(x, oy, c, c, 0, 0, 1, 0.3f);
        if (inside(x, oy, c, c)) {
            box(x, oy, c, c, 1, 0, 0, 0.3f);
            if (Bouton[0]) {
                Bouton[0] = 0;
                bank->selected_object = i;
                // A texture picked for the former object must not carry over to the new one; at -1
                // the import falls back to the object's own texture.
                bank->selected_texture = -1;
            }
        }
        R.Flush();
    }
    // Textures.
    font.AffString2(x0 + 8, y0 + 8 + c + Hs / 18, "Textures:", text, 1, 1, 1);
    const float ty = y0 + 8 + c + Hs / 12;
    for (int k = 0; k < bank->texture_count; k++) {
        const float x = x0 + 8 + (float)k * (tc + 8) - bank->texture_scroll;
        if (x + tc < x0 || x > x0 + w) continue;
        R.SetTexture(CHECKER);
        R.Quad(x, ty, tc, tc, 0, 0, 1, 1, 1, 1, 1, 1);
        // The slot number belongs to the bank's scene, not the edited one, so the bank's textures
        // are put in place just for this quad.
        bank->install();
        R.SetTexture(bank->texture_slots[k]);
        R.Quad(x, ty, tc, tc, 0, 0, 1, 1, 1, 1, 1, 1);
        BANK::uninstall();
        if (k == bank->selected_texture) box(x, ty, tc, tc, 0, 0, 1, 0.3f);
        if (inside(x, ty, tc, tc)) {
            box(x, ty, tc, tc, 1, 0, 0, 0.3f);
            if (Bouton[0]) {
                Bouton[0] = 0;
                // A second click on the selected texture deselects it.
                bank->selected_texture = bank->selected_texture == k ? -1 : k;
            }
        }
    }
    // Scrolling: the arrows at the strips' ends, the wheel over them.
    auto scroll = [&](float& pos, float& speed, float y, float cell, int n, int wheelFactor, bool limited) {
        for (int side = 0; side < 2; side++) {
            const float ax = side ? x0 + w - 24 : x0;
            if (!inside(ax, y, 24, cell)) continue;
            const float mid = y + cell / 2;
            const CRGBA white = {1, 1, 1, 0.8f};
            R.SetTexture(WHITE);
            if (side)
                R.Tri_Gouraud2D(ax + 4, mid - 10, ax + 20, mid, ax + 4, mid + 10, white, white, white);
            else
                R.Tri_Gouraud2D(ax + 20, mid + 10, ax + 4, mid, ax + 20, mid - 10, white, white, white);
            if (Bouton[0]) {
                Bouton[0] = 0;
                // Clicks and the wheel change the speed, not the position, so the strip glides on
                // and slows by a tenth each frame.
                speed += side ? 5.0f : -5.0f;
            }
        }
        if (inside(x0, y, w, cell) && WHEEL_VALUE) {
            speed += (float)(wheelFactor * WHEEL_VALUE);
            WHEEL_VALUE = 0;
            WHEEL = 0;
        }
        pos += LEVELEDIT_TIME_DT * speed;
        speed *= 0.9f;
        if (pos < 0) {
            pos = 0;
            speed = 0;
        }
        // The furthest scroll for n cells: with cell = 300, w = 1350 and n = 10 it is 308 * 11 -
        // 1350 - 300 = 1738. Few cells make it negative (n = 3 gives -418), hence the max with 0
        // below.
        const float most = (8 + cell) * (float)(n + 1) - w - cell;
        if (limited && pos > most) {
            pos = std::max(0.0f, most);
            speed = 0;
        }
    };
    scroll(bank->object_scroll, bank->object_speed, oy, c, objects, 4, true);
    scroll(bank->texture_scroll, bank->texture_speed, ty, tc, bank->texture_count, 2, bank->texture_count > 3);
    bank->angle += 0.2f * LEVELEDIT_TIME_DT;
    // The add button, then the previous and next banks.
    const float addY = y0 + 4 + 1.65f * c + Hs / 9;
    const bool overAdd = inside(x0 + 24, addY, w - 48, bar);
    box(x0 + 24, addY, w - 48, bar, 1, overAdd ? 0.8f : 1.0f, overAdd ? 0.8f : 1.0f, 1);
    font.AffString_c2(x0 + w / 2, addY + 4, "Add Bank Object to Replicate", Hs / 1440.0f, 0, 0, 0);
    if (overAdd && Bouton[0]) {
        Bouton[0] = 0;
        // The window closes whether or not the import succeeds; with no object selected, the
        // button simply closes it.
        if (bank->selected_object >= 0) ImportBankObject(bank->selected_object);
        bank->selected_texture = -1;
        restoreView();
        return false;
    }
    const float navY = y0 + 4 + 1.65f * c + 0.1527778f * Hs;
    for (int side = 0; side < 2; side++) {
        const float bx = x0 + 24 + (float)side * (w - 48) / 2, bw = (w - 48) / 2 - 4;
        const bool over = inside(bx, navY, bw, bar);
        box(bx, navY, bw, bar, 1, over ? 0.8f : 1.0f, over ? 0.8f : 1.0f, 1);
        font.AffString_c2(bx + bw / 2, navY + 4, side ? "Next Bank" : "Previous Bank", text, 0, 0, 0);
        if (over && Bouton[0]) {
            Bouton[0] = 0;
            // The flag goes on the bank being left, before the index moves; `bank` still points to
            // it for the rest of this frame, and the new one is fetched on the next call.
            bank->leaving = 1;
            const int n = BankFolder.count;
            // Adding n before the second remainder keeps the result from being negative: from
            // index 0 of 5, Previous gives -1 % 5 = -1, then 4. n is above 0 here, since
            // currentBank returned a bank.
            BankFolderIndex = ((BankFolderIndex + (side ? 1 : -1)) % n + n) % n;
        }
    }
    // The drop-down list of the other banks.
    if (TAG_SELECT_BANKNAME) {
        float y = y0;
        int index = 0;
        int chosen = -1;
        // The index advances even when the current bank is skipped, so `chosen` stays a position
        // in the full list, as BankFolderIndex requires.
        for (CElement<BANK*>* e = BankFolder.first; e; e = e->next, index++) {
            if (e->data == bank) continue;
            const bool over = inside(x0 + 8, y, titleW, bar);
            box(x0 + 8, y, titleW, bar, over ? 1.0f : 0.0f, 0, 0, over ? 0.5f : 0.8f);
            R.Line(x0 + 8, y + bar, x0 + 8 + titleW, y + bar, 0, 0, 0);
            font.AffString2(x0 + 12, y + 2, e->data->name, text, 1, 1, 1);
            if (over && click) chosen = index;
            y += bar;
        }
        // Any click closes the list, and one that misses every row leaves the bank unchanged.
        if (click) {
            if (chosen >= 0) {
                bank->leaving = 1;
                BankFolderIndex = chosen;
            }
            TAG_SELECT_BANKNAME = 0;
        }
    }
    restoreView();
    return true;
}
