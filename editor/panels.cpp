/*
 * Lays out, draws and hit-tests the panel column at the right of the window, and passes a click on
 * to the clicked panel's handler. RenderRightMenus computes the panel mode, walks the list from
 * the top, and leaves a click in command_panel and res_command_panel, which ManageRightMenusAction
 * uses and clears after the walk. The wheel, a drag, the Tab key and the scroll keys all move the
 * same offset, pos_right_window; it is added to the first panel's top, so smaller values raise the
 * column. The texture strip has a similar offset of its own, TRENDER_POSX.
 */
#include "editor/panels.h"

#include "animation/keyframes.h"
#include "core/log.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/filesbar.h"
#include "editor/globals.h"
#include "editor/gizmos.h"
#include "editor/guitextures.h"
#include "editor/hooks.h"
#include "editor/interactions.h"
#include "editor/messages.h"
#include "editor/layout.h"
#include "editor/bones.h"
#include "editor/scripttexts.h"
#include "editor/texturestrip.h"
#include "gui/textpanel.h"
#include "modelling/spray.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CList<WPanel> Panels;
WPanel* command_panel = nullptr;
int res_command_panel = -1;
int MANAGE_PANELS = 1;
// The speed is added to the scroll offset once per managed frame with the pointer over the column;
// the second value gathers elapsed time until a damping step is due.
float vel_right_window = 0.0f, acc_right_window = 0.0f;
int SCROLL_RIGHT_WINDOW = 0, anc_ymouse = 0;
// Room for 1024 panel tops, the closing edge of the last panel and a final -1.
float yy_arrays[1026];
float TRENDER_VELX = 0.0f;
int UP_Y_LIMIT_VIEWPORT = 0;
int MODE1 = 0, MODE4 = 0;
uint32_t PANEL_MODE = PANEL_OBJNULL;

WPanel* newPanel() { return Panels.InsertLast(); }

WPanel* GetPanelByName(const char* title) {
    if (!title) return nullptr;
    WPanel* found = nullptr;
    for (CElement<WPanel>* e = Panels.first; e; e = e->next)
        if (!e->data.excluded && e->data.title && std::strcmp(e->data.title, title) == 0) found = &e->data;
    return found;
}

// A row by its id, as the editor's own row writes find it (PanelRow).
void SetPanelItemEditor(const char* title, int item, int value, int max) {
    if (WItem* r = PanelRow(title, item)) {
        r->value = value;
        // A negative max leaves the row's range alone; 0 is written like any other value.
        if (max >= 0) r->aux2 = max;
    }
}

int GetPanelItemEditor(const char* title, int item) {
    const WItem* r = PanelRow(title, item);
    // A missing row also reads as 0, so the caller can't tell it from a row whose value is 0.
    return r ? r->value : 0;
}

// ------------------------------------------------------------------ the panel mode
uint32_t ComputePanelMode() {
    ZOR& z = Scene;
    // Stays the only object bit when EditorState3 is non-zero or the current index names no
    // object.
    uint32_t mode = PANEL_OBJNULL;
    const int c = z.CurrentWorldObject;
    if (z.EditorState3 == 0) {
        if (TOGGLE_ADDED) {
            if (c >= 0 && c < z.NbAddedObjects && z.AddedObjects[c]) mode = PANEL_ADDED | PANEL_OBJ;
        } else if (c >= 0 && c < z.NbWorldObjects && z.WorldObjects[c]) {
            // Drops PANEL_OBJNULL before the object's bits are added. An object with nodes, no
            // bone tree and another valid object selected before it gives 512 + 1024 + 2 + 16 + 32
            // = 1586.
            mode = 0;
            if (z.NbNodes && z.NbNodes[c] > 0) mode += PANEL_NODING;
            mode += z.WorldTrees && z.WorldTrees[c] ? PANEL_BONES : PANEL_NOTBONES;
            const int p = z.PreviousWorldObject;
            mode += p >= 0 && p < z.NbWorldObjects && p != c ? PANEL_WORLD | PANEL_OBJ | PANEL_SELPREV
                                                             : PANEL_WORLD | PANEL_OBJ;
        }
    }
    // Adding works like a bitwise or from here on because no bit is added twice; a repeated one
    // would carry into the next bit.
    if (TOGGLE_POZADDED) mode += PANEL_POZADDED;
    if (Render.NumberOfLights > 0) mode += PANEL_LIGHTS;
    if (z.FaceSelectionMode) mode += PANEL_SELECTFACES;
    if (z.VertexSelection) mode += PANEL_SELECTVERTEX;
    if (ANIM == 0) mode += PANEL_NOANIM;
    if (MAPPEREDIT_MANIA) mode += PANEL_MAPPEREDIT;
    if (SPRAY_MANIA) mode += TAG_BUMP_TEXTURE ? PANEL_SPRAY + PANEL_SPRAYBUMP : PANEL_SPRAY;
    mode += PANEL_ALWAYS;
    // Replaces the whole mask, so the object, light and selection bits gathered above are lost in
    // these states.
    if (SCENEMODULE || (ANIM == 1 && !edscript)) mode = PANEL_ALWAYS;
    return mode;
}

// ------------------------------------------------------------------ drawing and managing
namespace {

float columnWidth() { return 0.994f * SIZE_RIGHT_WINDOW; }
bool overColumn() { return WhereIsItTheMouse() == 2; }

// Bounds one direction only: at most 20 pixels of extra space above the first panel. Negative
// offsets pass unchanged.
void clampScroll() { pos_right_window = std::min(pos_right_window, 20.0f); }

// Tab brings the next section head to the top edge; Shift-Tab the panel under the pointer.
void tabKey() {
    if (!TabKeys[9]) return;
    TabKeys[9] = 0;
    const bool shift = TabKeys[329] != 0;
    for (CElement<WPanel>* e = Panels.first; e; e = e->next) {
        WPanel& p = e->data;
        // RenderRightMenus stored the top less 30, so this restores the top of the last drawing.
        // The test below moves y, and the difference becomes the scroll.
        const float old = p.y + 30.0f;
        float y = old;
        const bool hit = shift ? p.inside(y, columnWidth(), (float)yMouse) : p.next_row(y, PANEL_SECTION);
        if (hit) {
            pos_right_window += y - old;
            return;
        }
    }
}

}  // namespace

void RenderRightMenus() {
    C3DAPIBASE& R = Render;
    if (TOGGLE_SHOWRIGHTWINDOW && !(processing_world_illumination && MANAGE_PANELS)) {
        if (!ANIM || FORCE_DRAW_RIGHT_WINDOW) RESIZERMENU();
        const float W = (float)R.GetWidth(), H = (float)R.GetHeight();
        R.SetParams(1, 0);
        R.SetParams(6, 1);
        R.SetParams(4, 5);
        R.SetTexture(2012);
        R.Quad(W - SIZE_RIGHT_WINDOW + 2.0f, 0.0f, SIZE_RIGHT_WINDOW, H, 0.0f, 0.0f, 1.0f, 1.0f, 0.7f, 0.7f, 0.7f,
               0.8f);
        R.SetTexture(2033);
        R.SetParams(6, 0);
        R.Quad(W - SIZE_RIGHT_WINDOW - 1.0f, 0.0f, 3.0f, H, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        DECAL_PANEL_X = (float)(int)(W - SIZE_RIGHT_WINDOW + 7.0f);
        DECAL_PANEL_Y = 0.0f;
        PANEL_MODE = ComputePanelMode();
        // Cleared before the walk, so a handler runs only for a click found in this frame.
        command_panel = nullptr;
        // Below the files bar, which draws later in the frame: its steady height outside
        // playback (the first frame has none drawn yet), the last frame's slide while playing.
        // The panels are laid out from there in window rows, so the pointer is taken as it is:
        // lowered by the same height it would land that far below the row it is over.
        UP_Y_LIMIT_VIEWPORT = ANIM ? SIZE_FILEBAR_H_TMP + SIZE_FILEBAR_H_BASE : FilesBarHeight();
        const bool over = overColumn();
        // Runs before y is computed, so the new offset already counts in this frame's layout.
        if (over) tabKey();
        float y = (float)UP_Y_LIMIT_VIEWPORT + pos_right_window;
        int drawn = 0;
        for (CElement<WPanel>* e = Panels.first; e; e = e->next) {
            WPanel& p = e->data;
            if (FORCE_DRAW_RIGHT_WINDOW) p.expanded = true;
            // The click is only recorded here; its handler runs once the walk over the list has
            // ended. If two panels answered, the later one would win.
            if (MANAGE_PANELS == 1 && WINDOWS_LAYER == 0 && over) {
                const int r = p.manage(columnWidth(), y, PANEL_MODE);
                if (p.expanded && r != -1) {
                    command_panel = &p;
                    res_command_panel = r;
                }
            }
            R.SetParams(1, 0);
            p.y = y - 30.0f;
            y = p.draw(0.994f * saveSIZE_RIGHT_WINDOW, y, PANEL_MODE, 25.0f * LEVELEDIT_TIME_DT);
            R.Flush();
            R.SetQuadDecals(0.0f, 0.0f);
            drawn++;
            // Panels starting below the view are neither drawn nor hit-tested.
            if (y > (float)RENDERY) break;
            if (FORCE_DRAW_RIGHT_WINDOW && drawn >= (edscript ? 2 : 1)) break;
        }
        // ManagePanelScriptOptions reads this copy back during playback, which keeps the shown
        // script slot.
        if (ANIM) SCRIPT_CHECK_ACTUAL = SCRIPT_CHECK;
        if (MANAGE_PANELS == 1) {
            if (command_panel) ManageRightMenusAction();
            R.SetParams(1, 1);
            if (over) {
                // The first frame of a press only raises the flag; movement counts from the next
                // one. A pointer going from row 300 to 312 then lowers the column by 12.
                if (Bouton[1]) {
                    if (SCROLL_RIGHT_WINDOW) pos_right_window += (float)(yMouse - anc_ymouse);
                    SCROLL_RIGHT_WINDOW = 1;
                } else {
                    SCROLL_RIGHT_WINDOW = 0;
                }
                clampScroll();
                if (WHEEL_VALUE != 0 && TabKeys[332]) {
                    FONT_SCALING *= WHEEL_VALUE > 0 ? 1.05f : 0.95f;
                    FONT_SCALING = std::clamp(FONT_SCALING, 1.0f, 2.0f);
                    // The zoom uses up the wheel, so the speed update below adds nothing for the
                    // same turn.
                    WHEEL_VALUE = 0;
                    WHEEL = 0;
                    if (!ANIM) RESIZERMENU();
                    HEIGHT_PANEL_TITLEBAR = 19.0f * FONT_SCALING_TEMP;
                    H_SIZE_RRENDER_X = (int)(W - (float)TOGGLE_SHOWRIGHTWINDOW * SIZE_RIGHT_WINDOW);
                    // A column zoomed wider than the window leaves the view one pixel, never a
                    // negative viewport.
                    RENDERX = std::max(H_SIZE_RRENDER_X - 12 + 12 * TOGGLE_SHOWRIGHTWINDOW, 1);
                }
                vel_right_window += (float)WHEEL_VALUE * -3.5f * LEVELEDIT_TIME_DT;
                pos_right_window += vel_right_window;
                acc_right_window += LEVELEDIT_TIME_DT;
                // Damping follows elapsed time, not the frame count: with 2.4 gathered, two steps
                // leave 0.81 of the speed and carry 0.4 over.
                while (acc_right_window > 1.0f) {
                    vel_right_window *= 0.9f;
                    acc_right_window -= 1.0f;
                }
                if (std::fabs(vel_right_window) < 0.1f) vel_right_window = 0.0f;
                WHEEL = 0;
                clampScroll();
            }
            // Updated even with the pointer off the column, so a drag measures from the previous
            // frame's row, not from an old one.
            anc_ymouse = yMouse;
        }
    }
    // Runs with the column hidden too, so what draws next gets the 3D view's viewport.
    R.SetViewport(0, 0, RENDERX, RENDERY);
}

void ManageRightMenusAction() {
    WPanel* p = command_panel;
    const unsigned code = (unsigned)res_command_panel;
    // Tested before the titles, so a script panel that shares a built-in title still reaches its
    // own script.
    if (p && p->excluded == 1) {
        command_generic_panel(p, code);
    } else if (p && p->title) {
        struct Route {
            const char* title;
            void (*handler)(unsigned);
        };
        // The match is on the exact title: a panel renamed where it is built must be renamed here
        // too, or its clicks are dropped silently.
        static const Route routes[] = {
            {"Render Parameters / Animations", command_render_params},
            {"Metaballs Generation", command_metaballs},
            {"Events/Animations/Attribs", command_ev_att_etc},
            {"Options Viewer", command_panel2},
            {"Object Functions", command_objectfunctions},
            {"Modes", command_modes},
            {"Mapper/Painting", command_mapper_painting},
            {"Animation Script Options", command_animscript},
            {"Create Objects", command_create},
            {"Bones Edit", command_wotree},
            {"Bones and Props", command_wotree_misc},
        };
        for (const Route& r : routes)
            if (std::strcmp(p->title, r.title) == 0) {
                r.handler(code);
                break;
            }
    }
    SetCamera();
    SetFocus();
    res_command_panel = -1;
    command_panel = nullptr;
}

void ShortCutRightMenus() {
    if (!TabKeys[338] || !overColumn()) return;
    int n = 0;
    float s = -20.0f;
    // Stopping at 1024 keeps the two entries written after the loop inside the array. Heights of
    // 100 and 50 give -20, 80, 130 and then -1.
    for (CElement<WPanel>* e = Panels.first; e && n < 1024; e = e->next, n++) {
        yy_arrays[n] = s;
        s += (float)(int)e->data.height(columnWidth());
    }
    yy_arrays[n] = s;
    yy_arrays[n + 1] = -1.0f;
    int under = -1, top = -1;
    // Takes the pointer's row and the window's top row into the unscrolled coordinates of
    // yy_arrays. The 2-pixel margins overlap, and at a shared edge the later panel is taken.
    const float my = (float)yMouse - pos_right_window, ty = -pos_right_window;
    for (int i = 0; i < n; i++) {
        if (yy_arrays[i] - 2.0f < my && my < yy_arrays[i + 1] + 2.0f) under = i;
        if (yy_arrays[i] - 2.0f < ty && ty < yy_arrays[i + 1] + 2.0f) top = i;
    }
    // Puts the next panel's entry 10 rows above the pointer: with the entries above, no scroll and
    // the pointer at row 50, the offset becomes 50 - 10 - 80 = -40.
    if (TabKeys[257] && under >= 0) pos_right_window = (float)yMouse - 10.0f - yy_arrays[under + 1];
    // Aligns the panel at the top edge first, and steps to the one before when it is already
    // within 5 pixels. For an entry of 80, an offset of -120 becomes -90, and the next press gives
    // 10. The first panel is left out because it has none before it.
    if (TabKeys[256] && top > 0) {
        if (std::fabs(pos_right_window + 10.0f + yy_arrays[top]) >= 5.0f)
            pos_right_window = -10.0f - yy_arrays[top];
        else
            pos_right_window = -10.0f - yy_arrays[top - 1];
    }
    if (TabKeys[300]) pos_right_window = -20.0f;
    if (TabKeys[301] && n > 0) pos_right_window = -yy_arrays[n];
}

void ActForTexturesWindow() {
    if (!TOGGLE_SHOWTEXTURES || processing_world_illumination) return;
    if (WhereIsItTheMouse() != 3 || xMouse >= RENDERX) return;
    if (WHEEL_VALUE != 0) {
        // The kept speed acts only when the wheel turns again: from rest, a value of 1 moves the
        // strip by -10 and keeps -8, so the next one moves it by -18.
        const float v = (float)WHEEL_VALUE * -10.0f + TRENDER_VELX;
        TRENDER_POSX += v;
        TRENDER_VELX = 0.8f * v;
        WHEEL = 0;
        TRENDER_POSX = std::min(TRENDER_POSX, 0.0f);
    }
    const int step = RENDERX / 3;
    if (TabKeys[258]) {
        TabKeys[258] = 0;
        TRENDER_POSX += (float)step;
    }
    if (TabKeys[259]) {
        TabKeys[259] = 0;
        TRENDER_POSX -= (float)step;
    }
    // The arrow keys need the limit as well: the offset never stays above 0, where the strip
    // starts.
    TRENDER_POSX = std::min(TRENDER_POSX, 0.0f);
}

int getTex(int value) {
    // The scan ends at 448 entries even when the count is larger.
    for (int i = 0; i < NBRE_TEXTURES_TRENDER && i < 448; i++)
        if (CORRESPONDACE_TEXTURE[i] == value) return i;
    return -1;
}

void ActivatePozAdded() {
    if (TOGGLE_ADDED || Scene.CurrentWorldObject < 0) {
        POK_INFO("You must select a World Objects in order to *Pose* replicates.");
        return;
    }
    // Both refusals return before the switch is flipped, so posing stays as it was.
    if (MODE1 || MODE4) {
        POK_INFO("Actual settings *Pose* Texture Patches.");
        return;
    }
    TOGGLE_POZADDED = TOGGLE_POZADDED ? 0 : 1;
    // Sent after the flip, so 3 reports posing now on and 1 now off. The hook may be null.
    if (SendMessage) SendMessage(1, 12, 40305, TOGGLE_POZADDED ? 3 : 1);
}

void ManagePanels() {
    ManagePanelAnim();
    ManagePanelPatch();
    // A slot part found negative, other than the shown slot's, is taken as the request to switch
    // scripts; afterwards only the shown slot's part is left at -10.
    ManagePanelScriptOptions();
    ManagePanel1();
    ManagePanel2();
    ManagePanel3();
    ManagePanel4();
    ManagePanelAttribs();
}
