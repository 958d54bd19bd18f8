/*
 * Draws the scene tabs along the top and the four layer tabs at the left edge, and turns clicks
 * and shortcut keys on them into switching, creating and closing scenes. The live scene sits in
 * globals such as Scene and ZOR_FILENAME, while SCN_ONGLETS holds one saved record per tab; a
 * change of tab saves the live state under the old index, moves NUM_SCN_ONGLETS and loads the new
 * record. FilesBar handles the input and FilesBarDraw paints, both measuring with the same height
 * and width functions so that hit areas match the picture. Each tab can have its own texture and
 * lightmap containers, so work on a tab's contexts is bracketed by setting them and returning to
 * the device's own.
 */
#include "editor/filesbar.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/messages.h"
#include "editor/objectlist.h"
#include "editor/onglet.h"
#include "editor/othertabs.h"
#include "editor/editmodes.h"
#include "editor/scriptrun.h"
#include "editor/sceneload.h"
#include "editor/toolbarstate.h"
#include "gui/edit.h"
#include "gui/fonte.h"
#include "gui/panel.h"
#include "gui/textpanel.h"
#include "mesh/object3d.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "render/textures.h"
#include "scene/attributetext.h"
#include "scene/secondary.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"
#include "script/program.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// FilesBarDraw sets these. With ANIM off the first two equal the bar height and the third is 0;
// with ANIM on they are the bar's top offset (0 or negative), its visible height and its full
// height.
int SIZE_FILEBAR_H_TMP = 0, SIZE_FILEBAR_H_TMP_ACTIVE = 0, SIZE_FILEBAR_H_BASE = 0;
// DrawAlpha is the shown fraction of the bar while ANIM is on, tfiles the clock of the blinking
// tab, and scrollonglet the left x of the layer tabs, negative while they are partly or wholly off
// screen.
float DrawAlpha = 1.0f, tfiles = 0.0f, scrollonglet = -30.0f;
char temp_str_filename[1024];
// Borrowed pointers to the current tab's containers, filled by BackupFilesBarContext; nothing here
// frees through them.
CTextureAPIContainer* RenderDefaultTextureContainer = nullptr;
CTextureAPIContainer* RenderDefaultLightmapContainer = nullptr;
CList<CLightmap>* RenderDefaultLightmaps = nullptr;

namespace {

// Indexes into TabKeys and MyUI.keys.
constexpr int KEY_F1 = 260, KEY_F2 = 261, KEY_SHIFT = 329;

struct Colour {
    float r, g, b;
};

// The interface accent: grey for an unknown family in the bar, orange in the layer tabs.
Colour accent(bool bar) {
    switch (params_icons_family) {
    case 0: return {1.0f, 0.4f, 0.0f};
    case 1: return {0.4f, 0.8f, 0.0f};
    case 2: return {0.8f, 0.4f, 0.8f};
    default: return bar ? Colour{0.5f, 0.5f, 0.5f} : Colour{1.0f, 0.4f, 0.0f};
    }
}

// Softens the font setting: only 35 percent of its excess over 1 counts, so a setting of 2 gives
// 1.35.
float textScaleFactor() { return 0.35f * (FONT_SCALING_TEMP - 1.0f) + 1.0f; }

int panelWidth() { return FORCE_DRAW_RIGHT_WINDOW ? (int)saveSIZE_RIGHT_WINDOW : 0; }

// Clamped to 1 to 4, so it can serve as a divisor for the tab width and as a loop limit over
// SCN_ONGLETS even when the raw counter is out of range.
int tabCount() { return NUMBER_OF_FILESBAR < 1 ? 1 : NUMBER_OF_FILESBAR > 4 ? 4 : NUMBER_OF_FILESBAR; }

void quad(float x, float y, float w, float h, float r, float g, float b, float a) {
    Render.SetTexture(1023);
    Render.Quad(x, y, w, h, 0, 0, 1, 1, r, g, b, a);
}

// Null when the index is out of range or the slot is empty; callers test for it.
SceneOnglet* current() {
    return NUM_SCN_ONGLETS >= 0 && NUM_SCN_ONGLETS < SCENE_TABS ? SCN_ONGLETS[NUM_SCN_ONGLETS] : nullptr;
}

int borrowedCount() {
    SceneOnglet* c = current();
    return c ? c->nBorrowed : 0;
}

// A panel without a row of that code is left alone.
void setRow(const char* panel, int code, int value) {
    if (WItem* row = PanelRow(panel, code)) row->value = value;
}

// The rows keep copies of the key numbers, so this has to run after a load has changed the
// globals.
void bonesPanel() {
    setRow("Bones Edit", 32, KEYFRAMER_KEYNUM);
    setRow("Bones Edit", 62, START_KEY_MINIPLAY);
    setRow("Bones Edit", 63, END_KEY_MINIPLAY);
}

void texturesAndToolbar() {
    if (TOGGLE_SHOWTEXTURES && InitTRenderTextures) NBRE_TEXTURES_TRENDER = InitTRenderTextures();
    command_act = -1975;
    UpdatingToolbar();
    SetEnablingStateToolBar();
}

// The device's pending primitives drawn first (there are none to draw without a device).
void flush() {
    if (Render.DeviceObjectsCreated) Render.Flush();
}

// A null container leaves the one already set in place. The flush comes first because primitives
// still pending were queued for the containers in use until now.
void useContexts(SceneOnglet* t) {
    flush();
    if (!t) return;
    if (t->Textures) Render.SetTextureContainer(t->Textures);
    if (t->Lightmaps) Render.SetLightmapContainer(t->Lightmaps);
    if (t->LightmapList) Render.LightmapList = t->LightmapList;
}

void useOwnContexts() {
    flush();
    Render.SetTextureContainer(Render.OwnTextures);
    Render.SetLightmapContainer(Render.OwnLightmaps);
    Render.LightmapList = &Render.OwnLightmapList;
}

// Every tab holds the live scene's built-in effects. The slots are copied as they stand: a tab
// record is a copy of a whole scene, lists of lenders and borrowers included, so a lending
// registered between the live scene and the records would be copied with every save and name
// records long freed. The current tab's record is a snapshot of the live scene: it takes part in
// nothing.
void shareEffects() {
    const int n = tabCount();
    for (int j = 0; j < n; j++)
        if (SceneOnglet* t = SCN_ONGLETS[j]; t && !t->noScene && j != NUM_SCN_ONGLETS)
            MOVZORSHADERSIFNOTNULL(&Scene, &t->scene);
    for (int j = 0; j < n; j++)
        if (SceneOnglet* t = SCN_ONGLETS[j]; t && !t->noScene && j != NUM_SCN_ONGLETS)
            MOVZORSHADERSIFNOTNULL(&t->scene, &Scene);
}

// The effects a closed tab's scene built and released leave every slot that held them: the live
// scene's, the other tabs' and their secondary scenes'.
void forgetEffects(const std::vector<CVertexBuffer*>& released) {
    if (released.empty()) return;
    auto drop = [&released](ZOR* z) {
        if (!z) return;
        // Only the pointer values are compared, so this works after the buffers themselves have
        // been freed.
        for (CVertexBuffer*& slot : z->EffectSlots)
            if (slot && std::find(released.begin(), released.end(), slot) != released.end()) slot = nullptr;
    };
    drop(&Scene);
    for (SecondaryScene* s : SCENES)
        if (s) drop(s->Scene);
    for (SceneOnglet* t : SCN_ONGLETS)
        if (t && !t->noScene) {
            drop(&t->scene);
            for (SecondaryScene* s : t->SCENES)
                if (s) drop(s->Scene);
        }
}

// The caller checks v. Threads are waited for before the scene they may be working on is saved and
// replaced, and the save must come before the index moves, or the live scene would land in the
// wrong record.
void switchTo(int v) {
    if (KeyDown) KeyDown = 0;
    Scene.WaitThreads();
    // The bone editor's key number is one of the tab's saved values.
    SaveSceneOnglet(NUM_SCN_ONGLETS);
    NUM_SCN_ONGLETS = v;
    LoadSceneOnglet(v, 1);
    bonesPanel();
    texturesAndToolbar();
}

// FilesBar calls this with at most three tabs, so the new index is at most 3. The old tab is saved
// while NUM_SCN_ONGLETS still names it.
void createTab() {
    if (KeyDown) KeyDown = 0;
    Scene.WaitThreads();
    SaveSceneOnglet(NUM_SCN_ONGLETS);
    const int n = NUMBER_OF_FILESBAR;
    NUMBER_OF_FILESBAR++;
    NUM_SCN_ONGLETS = n;
    InitSceneOnglet(n);
    LoadSceneOnglet(n, 0);
    SceneOnglet* t = SCN_ONGLETS[n];
    // The new tab's containers are set before NewScene, so what the new scene loads goes to them
    // and not to those of another tab.
    useContexts(t);
    NewScene();
    if (t) copyAnim(&Anim, &t->Anim);
    bonesPanel();
    useContexts(t);
    // The interface textures in the new contexts (none without a device).
    if (Render.DeviceObjectsCreated) {
        MAIN_INIT_SCENE_TEXTURES();
        InitTRenderTexturesStart();
    }
    // The record is saved once the scene and interface textures are in place, and only then are
    // the effects shared with the other tabs.
    SaveSceneOnglet(n);
    shareEffects();
    if (TOGGLE_SHOWTEXTURES && InitTRenderTextures) NBRE_TEXTURES_TRENDER = InitTRenderTextures();
    command_act = -1975;
    useOwnContexts();
    UpdatingToolbar();
    SetEnablingStateToolBar();
}

// Other tabs' borrowed-tab lists that name tab h: their secondary-scene records for it freed
// (from their saved tables), the entries dropped, and the entries naming later tabs renumbered.
void forgetClosedTab(int h) {
    for (int j = 0; j < tabCount(); j++) {
        SceneOnglet* t = SCN_ONGLETS[j];
        if (!t || j == h) continue;
        int kept = 0;
        for (int e = 0; e < t->nBorrowed && e < BORROWED_TABS; e++) {
            BorrowedTab b = t->Borrowed[e];
            if (b.tab == h) {
                // A table slot is freed only if its record is marked as served by a tab; other
                // secondary scenes in the table stay.
                if (b.slot >= 0 && b.slot < SECONDARY_SCENES && t->SCENES[b.slot] && t->SCENES[b.slot]->ServedByTab) {
                    delete t->SCENES[b.slot];
                    t->SCENES[b.slot] = nullptr;
                }
                continue;
            }
            if (b.tab > h) b.tab--;
            t->Borrowed[kept++] = b;
        }
        t->nBorrowed = kept;
    }
}

// Closes the current tab only, and never the last one left. FilesBar also makes sure beforehand
// that the tab has no borrowed tabs.
void closeTab(int h) {
    const int N = tabCount();
    if (h < 0 || h >= N || N < 2 || h != NUM_SCN_ONGLETS) return;
    SceneOnglet* closed = SCN_ONGLETS[h];
    if (!closed) return;
    forgetClosedTab(h);
    SaveSceneOnglet(h);
    ZOR* closedScene = &closed->scene;
    // The closed tab's virtual objects: owned by its scene, live now, or by its record, or shown
    // from it. A deleted row takes the last one: the row is tested again.
    if (!MANAGEVO)
        for (int row = 0; row < nbOnTheFlyObjects;) {
            const VirtualObject& v = OnTheFlyObjects[row];
            if (v.Owner == &Scene || v.Owner == closedScene || v.ReferentScene == closedScene) {
                DeleteVirtualObject(row);
                DirtVirtualObjects = 1;
            } else {
                row++;
            }
        }
    // Copied now because the load further down replaces Scene, and the list is needed after that
    // to clear the slots.
    const std::vector<CVertexBuffer*> released = Scene.OwnedEffects;
    FreeSO(closed, h > 0 ? 1 : 0);
    delete closed;
    // The tabs after it move down; the slots past the bar's tabs are left as they are.
    for (int k = h; k < N - 1; k++) SCN_ONGLETS[k] = SCN_ONGLETS[k + 1];
    SCN_ONGLETS[N - 1] = nullptr;
    NUMBER_OF_FILESBAR = N - 1;
    NUM_SCN_ONGLETS = h - 1 < 0 ? 0 : h - 1;
    if (h == 0) {
        // The new first tab draws with the device's own contexts: its own are freed, the device's
        // texture container becomes its, its lightmaps become the device's.
        SceneOnglet* t = SCN_ONGLETS[0];
        if (t && t->Textures && t->Textures != Render.OwnTextures) {
            t->Textures->clean();
            delete t->Textures;
            t->Textures = Render.OwnTextures;
        }
        if (t && t->Lightmaps && t->Lightmaps != Render.OwnLightmaps) {
            Render.OwnLightmaps->clean();
            delete Render.OwnLightmaps;
            Render.OwnLightmaps = t->Lightmaps;
        }
        // The nodes change owner without being copied: the device's list frees its own, takes over
        // both ends and the count, and drops its lookup cache, which could point at freed nodes.
        // The tab's list is emptied before it is deleted so that it no longer refers to the nodes
        // it gave away.
        if (t && t->LightmapList && t->LightmapList != &Render.OwnLightmapList) {
            Render.OwnLightmapList.Free();
            Render.OwnLightmapList.first = t->LightmapList->first;
            Render.OwnLightmapList.last = t->LightmapList->last;
            Render.OwnLightmapList.count = t->LightmapList->count;
            Render.OwnLightmapList.cached_index = -1;
            Render.OwnLightmapList.cached_node = nullptr;
            Render.OwnLightmapList.current = nullptr;
            t->LightmapList->first = t->LightmapList->last = nullptr;
            t->LightmapList->count = 0;
            delete t->LightmapList;
            t->LightmapList = &Render.OwnLightmapList;
        }
    }
    LoadSceneOnglet(NUM_SCN_ONGLETS, 1);
    // Runs after the load, so the slots just brought into the live scene are cleared along with
    // those in the remaining records.
    forgetEffects(released);
    if (h == 0) {
        useContexts(SCN_ONGLETS[0]);
        Scene.ReloadTextures();  // the scene's textures again, in the contexts it now has
    }
    useContexts(current());
    ZOR& z = Scene;
    // The links are reset in a pass of their own, so the first FSM_Execute already finds later
    // objects without a link.
    for (int k = 0; k < z.NbAddedObjects && k < SCENE_OBJECTS; k++) z.AddedLinkIndex[k] = -1;
    for (int k = 0; k < z.NbAddedObjects; k++) FSM_Execute(&z, k, 0);
    TextEditor.setText(Text_script_anim);
    if (TOGGLE_SHOWTEXTURES && InitTRenderTextures) NBRE_TEXTURES_TRENDER = InitTRenderTextures();
    command_act = -1975;
    useOwnContexts();
}

}  // namespace

// With both scales at 1 the bar is 24 pixels high; a display scale of 2 gives 36, and a font
// setting of 2 on top of that gives 48 (48.6 cut off).
int FilesBarHeight() {
    return (int)((12.0f * (Render.DisplayScale - 1.0f) + 24.0f) * textScaleFactor());
}

// The bar leaves room for the right panel, 3 pixels and a square cell for the plus. At 1920 pixels
// without a panel, with height 24 and two tabs, each is 1893 / 2 = 946 wide.
int FilesBarTabWidth() { return (RENDERX - panelWidth() - 3 - FilesBarHeight()) / tabCount(); }

int LayerTabWidth() { return (int)((16.0f * (Render.DisplayScale - 1.0f) + 32.0f) * textScaleFactor()); }

// Returns the text itself if it fits, otherwise a shortened copy in temp_str_filename, which the
// next shortening overwrites. Null text, a null font or a width too small for even the last
// character with dots gives an empty string.
char* tempStringFromChar(char* text, float width, Fonte* f, float scale) {
    static char empty[1] = "";
    if (!text || !f) return empty;
    if (f->LenStrings(text, scale) < width) return text;
    if (!text[0]) return empty;
    const size_t n = std::strlen(text);
    // Starting at 1 skips a leading slash, so the head of "/home/a/b" is "/home/" and not a lone
    // slash.
    size_t head = 1;
    while (head < n && text[head] != '/' && text[head] != '\\') head++;
    if (head < n) head++;  // the separator belongs to the head
    else head = n;
    char candidate[2100];
    if (head < n) {
        // Directories after the head are dropped from the left until the rest fits: "C:/a/b/c.x"
        // is tried as "C:/.../b/c.x", then as "C:/.../c.x".
        for (size_t at = head; at < n; at++) {
            if (text[at] != '/' && text[at] != '\\') continue;
            std::snprintf(candidate, sizeof candidate, "%.*s...%s", (int)std::min<size_t>(head, 1000), text, text + at);
            if (f->LenStrings(candidate, scale) < width) {
                std::snprintf(temp_str_filename, sizeof temp_str_filename, "%.1023s", candidate);
                return temp_str_filename;
            }
        }
    }
    // No form with the head fits, or there is no separator: characters are cut from the front one
    // by one and replaced by dots.
    for (size_t i = 0; i < n; i++) {
        std::snprintf(candidate, sizeof candidate, "...%.1000s", text + i);
        if (f->LenStrings(candidate, scale) < width) {
            std::snprintf(temp_str_filename, sizeof temp_str_filename, "%.1023s", candidate);
            return temp_str_filename;
        }
    }
    return empty;
}

void FilesBarDraw(int buttonDown) {
    C3DAPIBASE& R = Render;
    const int H = FilesBarHeight(), N = tabCount(), W = FilesBarTabWidth(), P = panelWidth();
    const float s = R.DisplayScale;
    tfiles += 0.1f * LEVELEDIT_TIME_DT;
    if (ANIM) {
        // The band that calls the bar out is as high as the part shown, but at least 4 pixels, so
        // a fully hidden bar can still be reached. It opens in about 10 calls and hides in about
        // 20.
        const bool near = (float)yMouse < std::max(4.0f, std::trunc(DrawAlpha * (float)H));
        DrawAlpha += near ? 0.1f : -0.05f;
        DrawAlpha = DrawAlpha < 0 ? 0 : DrawAlpha > 1 ? 1 : DrawAlpha;
        // With a quarter shown and height 24 the offset is -18, which leaves 6 pixels visible.
        const float offset = (DrawAlpha - 1.0f) * (float)H;
        R.QuadOffset[1] = R.LineOffset[1] = offset;
        SIZE_FILEBAR_H_TMP = (int)offset;
        SIZE_FILEBAR_H_TMP_ACTIVE = SIZE_FILEBAR_H_TMP + H;
        SIZE_FILEBAR_H_BASE = H;
    } else {
        R.QuadOffset[1] = R.LineOffset[1] = 0;
        SIZE_FILEBAR_H_TMP = SIZE_FILEBAR_H_TMP_ACTIVE = H;
        SIZE_FILEBAR_H_BASE = 0;
    }
    SIZE_FILEBAR_H = H;
    R.SetParams(5, 0);
    R.SetParams(14, 0);
    R.SetParams(4, 5);
    R.SetParams(1, 0);
    R.SetParams(6, 1);
    const Colour A = accent(true);
    const int c = NUM_SCN_ONGLETS;
    for (int i = 0; i < N; i++) {
        // Both comparisons are strict, so the pixel on a border between two tabs belongs to
        // neither.
        const bool hovered = yMouse < H && i * W < xMouse && xMouse < (i + 1) * W;
        float r, g, b, a;
        if (i == c && DEFERRED_PROCESSING) {
            // k swings between 0 and 1, taking the current tab from the accent colour to pure red
            // and back while DEFERRED_PROCESSING is set.
            const float k = 0.5f * std::sin(3.0f * tfiles) + 0.5f;
            r = A.r + k * (1 - A.r), g = A.g * (1 - k), b = A.b * (1 - k), a = 0.64f;
        } else if (i == c) {
            r = A.r, g = A.g, b = A.b, a = hovered ? 0.95f : 0.64f;
        } else if (isUsedAsSecondaryForAnim(i)) {
            r = hovered ? 1.0f : 0.9f, g = b = hovered ? 0.8f : 0.7f, a = hovered ? 0.7f : 0.6f;
        } else {
            r = g = b = hovered ? 1.0f : 0.4f, a = hovered ? 0.7f : 0.8f;
        }
        quad((float)(i * W), 0, (float)W, (float)H, r, g, b, a);
        // The current tab shows the live name, since its record is only a snapshot. The slashes
        // are then changed in the stored name itself, not in a copy.
        char* path = i == c ? ZOR_FILENAME : SCN_ONGLETS[i] ? SCN_ONGLETS[i]->ZOR_FILENAME : nullptr;
        if (path) {
            for (char* p = path; *p; p++)
                if (*p == '\\') *p = '/';
            // One bar height is kept back from the width for the closing cross at the tab's left.
            const char* label = tempStringFromChar(path, (float)(W - H), &font, 0.5f);
            font.AffString_c2(((float)i + 0.5f) * (float)W, 2.5f, label, 0.63f * s, 0.75f, 0.75f, 0.75f);
        }
        R.Flush();
        if (N >= 2) {
            // Only the current tab's cross reacts, as only that tab can be closed.
            const bool pressed = i == c && buttonDown && yMouse < H && c * W < xMouse && xMouse < c * W + H;
            const float cr = pressed ? 0 : A.r / 2, cg = pressed ? 0 : A.g / 2, cb = pressed ? 0 : A.b / 2;
            const float x = (float)(i * W);
            R.Line(x + 8, 8, x + H - 8, (float)H - 8, cr, cg, cb);
            R.Line(x + 8, (float)H - 8, x + H - 8, 8, cr, cg, cb);
        }
    }
    const bool plusHovered = yMouse < H && N * W < xMouse && xMouse < N * W + H;
    quad((float)(N * W), 0, (float)H, (float)H, plusHovered ? 1.0f : 0.9f, plusHovered ? 1.0f : 0.9f,
         plusHovered ? 1.0f : 0.9f, plusHovered ? 0.9f : 0.7f);
    R.Flush();
    const float right = (float)(RENDERX - P);
    R.Line(0, 1, right - 1, 1, 0, 0, 0);
    R.Line(0, 2, right - 1, 2, 0, 0, 0);
    R.Line(0, (float)H, right - 3, (float)H, 0, 0, 0);
    for (int i = 0; i <= N; i++) R.Line((float)(i * W), 0, (float)(i * W), (float)H, 0, 0, 0);
    R.Line(right - 1, 0, right - 1, (float)H, 0, 0, 0);
    // The cell is painted even with four tabs, but the plus sign appears only while another tab
    // can be added.
    if (N <= 3) {
        const float pr = plusHovered ? 0.7f : 0.0f;
        const float x = (float)(N * W + H / 2 + 1);
        R.Line(x, 5, x, (float)H - 5, pr, 0, 0);
        R.Line((float)(N * W + 5), (float)(H / 2), (float)(N * W + H - 4), (float)(H / 2), pr, 0, 0);
    }
    R.Flush();
    R.SetParams(6, 0);
    // The offsets are shared drawing state; left set, they would shift whatever is drawn next.
    R.QuadOffset[1] = R.LineOffset[1] = 0;
}

void Onglets() {
    if (ANIM) return;
    C3DAPIBASE& R = Render;
    ZOR& z = Scene;
    const float s = R.DisplayScale, f = FONT_SCALING_TEMP;
    const int H = FilesBarHeight(), w = LayerTabWidth();
    const float E = (float)(TOGGLE_SHOWTEXTURES ? RENDERY - SIZE_TRENDER_Y : RENDERY);
    const float F = E - (float)SIZE_FILEBAR_H_TMP;
    if (z.SceneId < 0 || z.SceneId > 3) z.SceneId = 0;
    float scale = f * s * (float)RENDERY / 2160.0f;
    scale = scale > 1.5f ? 1.5f : scale < 0.5f ? 0.5f : scale;
    static const char* const LONG[4] = {"First Group", "Second Group", "Third Group", "Fourth Group"};
    static const char* const SHORT[4] = {"First", "Second", "Third", "Fourth"};
    // The short names are used when the texture strip leaves little height: with F = 460 and w =
    // 32 a quarter is 107, under 110.
    const char* const* labels = TOGGLE_SHOWTEXTURES && (int)((F - (float)w) / 4) < 110 ? SHORT : LONG;
    R.SetParams(5, 0);
    R.SetParams(14, 0);
    R.SetTexture(1023);
    R.SetParams(4, 5);
    R.SetParams(1, 0);
    if (WhereIsItTheMouse() == 1 && yMouse > SIZE_FILEBAR_H_TMP) {
        // The tabs slide in by 1.5 a call until x reaches 0 while the mouse is over their column,
        // and slide out to -w when it is elsewhere in the view.
        if (xMouse < w) {
            if (scrollonglet < 0) scrollonglet += 1.5f;
            if (scrollonglet > (float)w) scrollonglet = (float)w;
        } else if (scrollonglet > (float)-w) {
            scrollonglet -= 1.5f;
        }
    }
    const Colour A = accent(false);
    const float x0 = scrollonglet;
    float y0 = (float)H;
    int hoveredLayer = -1;
    for (int k = 0; k < 4; k++) {
        const bool cur = k == z.SceneId;
        // The current layer gets about 31.4 percent of the height and the other three 22.9 each,
        // together the whole. Truncation loses a few pixels: for F = 1000 the sum is 313 + 3 * 228
        // = 997.
        const float h = std::trunc(F * (cur ? 0.31350114f : 0.22883296f));
        const bool hovered = xMouse < w && y0 < (float)yMouse && (float)yMouse < y0 + h;
        if (hovered) hoveredLayer = k;
        if (cur) {
            R.SetParams(6, 1);
            quad(x0 - 2, y0 - 2, (float)w, h, 0, 0, 0, 0.1f);
            quad(x0 - 2, y0 - 2, (float)w - 1, h - 1, 0, 0, 0, 0.15f);
            R.SetParams(6, 0);
            quad(x0, y0, (float)w, h, 0.7f, 0.7f, 0.7f, 1);
            if (hovered)
                quad(x0 + 1, y0 + 1, (float)w - 2, h - 2, A.r, A.g, A.b, 1);
            else
                quad(x0 + 1, y0 + 1, (float)w - 2, h - 2, 0.15f, 0.15f, 0.15f, 1);
            // The check boxes of the layer's mask.
            const float t = s - 1, g = f - 1;
            const float X = x0 + 5 * g, Y = std::trunc(y0 + 1.5f + 2 * g), d = 7 * t + 14;
            // Box j stands in column j % 2 and row j / 2 and shows bit j of the mask, so the lower
            // right box is j = 3, value 8. At scales of 1 the boxes are 14 pixels apart and 12
            // wide.
            for (int j = 0; j < 4; j++) {
                const float bx = X + (float)(j % 2) * d, by = Y + (float)(j / 2) * d;
                const float wo = 1.5f * t + 3, ws = 6 * t + 12;
                quad(bx + wo, by + wo, ws, ws, 1, 1, 1, 1);
                quad(bx + 2 * t + 4, by + 2 * t + 4, 5 * t + 10, 5 * t + 10, 0, 0, 0, 1);
                if (z.GroupMasks[z.SceneId] & (1 << j)) quad(bx + 3 * t + 6, by + 3 * t + 6, 3 * t + 6, 3 * t + 6, 1, 0, 0, 1);
                const float mx = (float)xMouse, my = (float)yMouse;
                if (Bouton[0] == 1 && mx > bx + wo && mx < bx + wo + ws && my > by + wo && my < by + wo + ws)
                    z.GroupMasks[z.SceneId] ^= 1 << j;
            }
            scrollonglet = std::trunc(scrollonglet);
        } else {
            const float v = 0.7f * (float)w;
            R.SetParams(6, 1);
            quad(x0 - 2, y0 - 3, v, h + 1, 0, 0, 0, 0.1f);
            quad(x0 - 2, y0 - 2, v - 1, h - 1, 0, 0, 0, 0.15f);
            R.SetParams(6, 0);
            // The last tab is stretched to the bottom edge to cover the pixels lost by truncation.
            const float b = k == 3 ? std::trunc(E - y0) : h;
            quad(x0, y0, v, b + 1, 0, 0, 0, 1);
            float inner = b;
            if (k + 1 == z.SceneId) inner -= 1;
            if (hovered) inner -= 1;
            if (hovered)
                quad(x0 + 1, y0 + 1, v - 2, inner, A.r, A.g, A.b, 1);
            else
                quad(x0 + 1, y0 + 1, v - 2, inner, 0.15f, 0.15f, 0.15f, 1);
        }
        R.SetParams(6, 1);
        Fonte& face = hovered ? font : fontz;
        face.AffStringYY2(cur ? x0 + 2 : x0 - 3, y0 + 0.95f * h, labels[k], scale, 0.75f, 0.75f, 0.75f);
        R.SetParams(6, 0);
        R.SetTexture(1023);
        y0 += h;
    }
    // The press is consumed even on the current layer, after its check boxes have read it in the
    // loop above.
    if (hoveredLayer >= 0 && Bouton[0] == 1) {
        Bouton[0] = 0;
        MyUI.buttonLeft = 0;
        if (hoveredLayer != z.SceneId) {
            // Each layer remembers its selected object and whether that is an added or a world
            // object; the pair is stored for the old layer before the new layer's is read.
            z.GroupSelected[z.SceneId] = z.CurrentWorldObject;
            z.GroupAdded[z.SceneId] = (unsigned char)(TOGGLE_ADDED ? 1 : 0);
            z.SceneId = hoveredLayer;
            z.CurrentWorldObject = z.SecondSelectedObject = z.GroupSelected[hoveredLayer];
            TOGGLE_ADDED = z.GroupAdded[hoveredLayer];
            const int i = z.CurrentWorldObject;
            CObject3D* o = nullptr;
            if (i >= 0 && TOGGLE_ADDED && i < z.NbAddedObjects) o = z.AddedObjects[i];
            if (i >= 0 && !TOGGLE_ADDED && i < z.NbWorldObjects) o = z.WorldObjects[i];
            // The view distance becomes twice the object's radius; without a valid object, or with
            // a radius of 0.1 or less, it stays as it was.
            if (o) {
                const float radius = o->CalculateRadius();
                if (radius > 0.1f) z.ViewDistance = 2 * radius;
            }
        }
    }
    R.SetParams(6, 0);
}

// Returns true when a click or shortcut was taken here. Nothing is handled while
// DEFERRED_PROCESSING is set.
bool FilesBar() {
    const int H = FilesBarHeight();
    if (DEFERRED_PROCESSING) return false;
    SIZE_FILEBAR_H = H;
    const int W = FilesBarTabWidth();
    SceneOnglet* here = current();
    if (here) std::snprintf(here->ZOR_FILENAME, sizeof here->ZOR_FILENAME, "%s", ZOR_FILENAME);
    bool used = false;
    if (!ANIM && here && here->nBorrowed > 0) GiveBackBorrowedTabs();
    shareEffects();
    const int N = tabCount();
    int closing = -1;
    const int c = NUM_SCN_ONGLETS;
    // Tested before the tab selection because the cross lies inside the current tab's own
    // rectangle; clearing the button keeps the same click from being used again below.
    if (yMouse < H && c * W < xMouse && xMouse < c * W + H && Bouton[0] && N >= 2 && !ANIM) {
        Bouton[0] = 0;
        MyUI.buttonLeft = 0;
        used = true;
        closing = c;
    }
    if (ZOR_LOADED_ACT) {
        ZOR_LOADED_ACT = 0;
        SaveSceneOnglet(NUM_SCN_ONGLETS);
    }
    // A close this frame runs first; a tab switch asked with it waits for the next frame.
    if (!ANIM && closing < 0) {
        if (TabKeys[KEY_SHIFT]) {
            int asked = -1;
            if (TabKeys[KEY_F1]) {
                // The indexes wrap around: with three tabs, next from 2 gives 0 and previous from
                // 0 gives 2. If both keys are down, the second test wins.
                asked = (NUM_SCN_ONGLETS + 1) % N;
                TabKeys[KEY_F1] = MyUI.keys[KEY_F1] = 0;
            }
            if (TabKeys[KEY_F2]) {
                asked = (NUM_SCN_ONGLETS + N - 1) % N;
                TabKeys[KEY_F2] = MyUI.keys[KEY_F2] = 0;
            }
            if (asked >= 0) {
                used = true;
                if (asked != NUM_SCN_ONGLETS) switchTo(asked);
            }
        }
        for (int v = 0; v < N; v++) {
            SceneOnglet* t = SCN_ONGLETS[v];
            char* path = v == NUM_SCN_ONGLETS ? ZOR_FILENAME : t ? t->ZOR_FILENAME : nullptr;
            if (path)
                for (char* p = path; *p; p++)
                    if (*p == '\\') *p = '/';
            if (!(yMouse < H && v * W < xMouse && xMouse < (v + 1) * W && Bouton[0])) continue;
            // A click on a borrowed tab is passed over before the button is cleared, so it is not
            // reported as used.
            if (isUsedAsSecondaryForAnim(v)) continue;
            Bouton[0] = 0;
            MyUI.buttonLeft = 0;
            used = true;
            if (v != NUM_SCN_ONGLETS) switchTo(v);
        }
    }
    if (N <= 3 && yMouse < H && N * W < xMouse && xMouse < N * W + H && !ANIM && Bouton[0] && borrowedCount() == 0 &&
        !MAINSEL) {
        Bouton[0] = 0;
        MyUI.buttonLeft = 0;
        used = true;
        createTab();
    }
    // Left to the end, when nothing in this call needs the old tab count any more. If tabs are
    // still borrowed the click is spent without closing.
    if (closing >= 0 && borrowedCount() == 0) closeTab(closing);
    NUM_SCN_ONGLETS_ACTIVE = NUM_SCN_ONGLETS;
    return used;
}

// Pairs with ContextFilesbarOFF, which puts the device's own containers back.
void ContextFilesbarON() {
    flush();
    if (SceneOnglet* t = current()) useContexts(t);
}

void ContextFilesbarOFF() { useOwnContexts(); }

void BackupFilesBarContext() {
    SceneOnglet* t = current();
    if (!t) return;
    // The program pointers themselves are compared, not what they point to, so a program edited in
    // place doesn't count as a change.
    bool changed = t->AnimProg != AnimProg || t->init_anim_prog != init_anim_prog;
    for (int s = 0; s < 4; s++)
        changed = changed || t->AnimProgCheck[s] != AnimProgCheck[s] || t->init_anim_prog_check[s] != init_anim_prog_check[s];
    const bool saved = changed && !ANIM;
    if (saved) SaveSceneOnglet(NUM_SCN_ONGLETS);
    RenderDefaultTextureContainer = t->Textures;
    RenderDefaultLightmapContainer = t->Lightmaps;
    RenderDefaultLightmaps = t->LightmapList;
    // Each tab's program is stamped with the slot its record stands in.
    if (saved)
        for (int k = 0; k < 4; k++)
            if (SceneOnglet* o = SCN_ONGLETS[k]; o && o->AnimProg) o->AnimProg->tab = k;
}

// An index out of range, an empty slot or the current tab is ignored.
void SwitchSceneTab(int n) {
    if (n >= 0 && n < tabCount() && SCN_ONGLETS[n] && n != NUM_SCN_ONGLETS) switchTo(n);
}

// Unlike SwitchSceneTab this accepts the current tab too, which is then saved and loaded again.
void ChangeOngletSceneEditor(int n) {
    if (n < 0 || n >= tabCount() || !SCN_ONGLETS[n]) return;
    SaveSceneOnglet(NUM_SCN_ONGLETS);
    NUM_SCN_ONGLETS = n;
    LoadSceneOnglet(n, 1);
    edscript = 1;
}

// Looks only at the current tab's list; what other tabs have borrowed doesn't count.
bool isUsedAsSecondaryForAnim(int n) {
    SceneOnglet* t = current();
    if (!t) return false;
    for (int e = 0; e < t->nBorrowed && e < BORROWED_TABS; e++)
        if (t->Borrowed[e].tab == n) return true;
    return false;
}
