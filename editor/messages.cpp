/*
 * Keeps the state behind the editor's notices, tooltips, scratch strings and fixed panel textures,
 * and finds which screen zone the mouse is in. The fixed messages all pass through attention,
 * which shows the text at once on the messages thread and elsewhere leaves it in str_Attention
 * with DEFER raised. Tooltips are posted into two buffers that UpdateTooltipOnTheFly later shows
 * and empties. InitRenderUserOptions rebuilds the panel textures and the texture strip's list, and
 * ReloadTextureColorRightMenus then follows the window frame's colour in dark mode.
 */
#include "editor/messages.h"

#include "animation/keyframes.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/commands.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/panels.h"
#include "editor/guitextures.h"
#include "editor/layout.h"
#include "image/png.h"
#include "editor/texturestrip.h"
#include "mesh/object3d.h"
#include "modelling/spray.h"
#include "platform/shell/events.h"
#include "platform/shell/mouse.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// Blocks fill the array from slot 0 and MemoryStrPos is the next slot to fill, so the slots from
// it onwards are null.
char* MemoryStr[MEMORY_STR_BLOCKS];
int MemoryStrPos = 0;

namespace {

// Starts as the thread that runs the static initialisers; SetMessagesThread replaces it when
// another thread is to show the messages.
std::thread::id messagesThread = std::this_thread::get_id();

// Copies the text bounded (the terminator always fits).
void copyBounded(char* to, size_t size, const char* text) {
    // The search stops at size - 1, so the terminator written at n stays inside the buffer: with a
    // size of 1024, a text of 2000 bytes keeps 1023 and ends at index 1023. A null text gives an
    // empty string. The copy is a memcpy, so text must not lie in the destination.
    const size_t n = text ? strnlen(text, size - 1) : 0;
    if (n) std::memcpy(to, text, n);
    to[n] = 0;
}

void attention(const char* text) {
    if (std::this_thread::get_id() != messagesThread) {
        // A worker posts; the frame shows it (the text first, then the flag).
        copyBounded(str_Attention, sizeof str_Attention, text);
        // The release order makes the finished text visible to a thread that reads the flag as set
        // with acquire order; raising the flag before the copy would lose that.
        DEFER.store(1, std::memory_order_release);
        return;
    }
    copyBounded(str_Attention, sizeof str_Attention, text);
    DialogInfos(str_Attention);
}

}  // namespace

void SetMessagesThread() { messagesThread = std::this_thread::get_id(); }

void POK_NOTADDED() { attention("You cannot apply this operation with added objects."); }
void POK_ANIM() { attention("You cannot compile script when running."); }
void POK_FACESOPS() { attention("You must select faces before applying such an operations."); }
void POK_CANNOTVERTICES() { attention("You can not apply such operation without select vertices."); }
void POK_CANNOT() { attention("You can not apply this without overpassing face and vertex limitation."); }
void POK_CANNOTPROCESS() { attention("Huge processing, please, convert big meshes into Added."); }
void POK_CANNOT_FORMAT() { attention("Binary format of .X files not supported."); }
void POK_UNBELIEVE() { attention("You can not apply such operation without selection of faces."); }
void POK_CANNOTRENDERING() { attention("You can not import meshes in this render mode."); }
void POK_CANNOT_HIERARCHICAL() { attention("You can not link/unlink those objects."); }
void POK_CANNOT_HIERARCHICAL2() { attention("You can not link/unlink those objects, you must select vertices."); }
void POK_HIERARCHICAL() { attention("Created Link between the objects."); }
void POK_HIERARCHICAL2() { attention("Delete Link between the objects."); }
void POK_SR() { attention("You can not render a raycast within this mode of rendering."); }
void POK_CUBIC() { attention("You cannot apply those parameters."); }
void POK_INVALID() { attention("You can not apply this operation."); }
void POK_CANNOTS() { attention("You can not access to this function when animation is playing."); }
void POK_CANNOTLINK() { attention("You can not link this bone twice."); }
void POK_SAVED() { attention("An picture file (.png) has been saved with your choice."); }
void POK_NOTHINGBANK() { attention("You must set up BANK objects first."); }
void POK_USAGE() { attention("The option choosen will be active at next run of the application."); }
void POK_SCRIPT() {
    attention(SCRIPT_PROG_USE_BYTECODE_FOR_DEBUG ? "Animation Script has been compiled in **Debug** mode."
                                                 : "Animation Script has been compiled.");
}
void POK_ERRORINSCRIPT() {
    // The message already sits in str_Attention, which is also where attention copies to. Going
    // through a local array keeps the source and destination of that memcpy apart.
    char text[sizeof str_Attention];
    copyBounded(text, sizeof text, str_Attention);
    attention(text);
}
// Posts on whichever thread calls it, whereas attention shows the window directly when it runs on
// the messages thread.
void DEFER_INFOS(const char* text) {
    copyBounded(str_Attention, sizeof str_Attention, text);
    DEFER.store(1, std::memory_order_release);
}
void POK_ERRORMESSAGE(const char* text) { attention(text); }
void POK_INFO_Editor(const char* text) { attention(text); }

// On the command worker the cursor is the main thread's, which shows the busy one while it waits.
void EditorPOK_WAIT() {
    if (!OnCommandWorker()) ChangeCursor(1);
}
void POK_ENDWAIT() {
    if (!OnCommandWorker()) ChangeCursor(0);
}

void TooltipMessageEditor(const char* text) {
    copyBounded(tooltipmsgstr, sizeof tooltipmsgstr, text);
    WAIT_TOOLTIP = 50.0f;
}

void TooltipMessageWait(const char* text) {
    copyBounded(tooltipmsgstr, sizeof tooltipmsgstr, text);
    WAIT_TOOLTIP = 140.0f;
}

// Both channels share WAIT_TOOLTIP, so the last call sets the duration for both: a 140 from
// TooltipMessageWait followed by this call becomes 50.
void TooltipMessageAct(const char* text) {
    copyBounded(tooltipmsgstr2, sizeof tooltipmsgstr2, text);
    WAIT_TOOLTIP = 50.0f;
}

// Goes straight to ToolTipC without using the buffers, so a text already posted there still waits
// for UpdateTooltipOnTheFly.
void CreateToolTipDynamicInfo() {
    ToolTipC(str_context_help_warning);
    WAIT_TOOLTIP = 70.0f;
}

void CreateToolTipDynamicInfoProcess() {}

void UpdateTooltipOnTheFly() {
    if (tooltipmsgstr[0]) ToolTipC(tooltipmsgstr);
    if (tooltipmsgstr2[0]) ToolTipC2(tooltipmsgstr2);
    // Emptying both buffers makes each posted text show once; a second post to the same channel
    // before this point replaces the first.
    tooltipmsgstr[0] = tooltipmsgstr2[0] = 0;
}

int WhereIsItTheMouse() {
    const float W = (float)Render.WindowWidth, H = (float)Render.WindowHeight;
    const int x = xMouse, y = yMouse;
    // Left edge of the panel column: with a window 1920 wide and a column of 300 it is 1620, and
    // with the column hidden it is 1920.
    const int c = (int)(W - (float)TOGGLE_SHOWRIGHTWINDOW * SIZE_RIGHT_WINDOW);
    WINDOWS_LAYER = 0;
    // The strip and the column are tested first and return at once, so a tool window lying over
    // them neither changes the zone nor sets WINDOWS_LAYER, which has just been cleared.
    if (TOGGLE_SHOWTEXTURES && (float)y > H - (float)SIZE_TRENDER_Y && x > 0 && x < c) return 3;
    if (TOGGLE_SHOWRIGHTWINDOW && x > c && y > 0) return 2;
    int r = x > 0 && x < RENDERX && y > 0 ? 1 : 0;
    const float fx = (float)x, fy = (float)y;
    if (MAPPEREDIT_MANIA) {
        float ox = mappereditmania[0], oy = mappereditmania[1];
        // The stored origin lies below the title bar, hence the 1.3 bar heights added above it.
        // The width follows the window's height: with H at 1000 and ox at 100, the zone runs from
        // 98 to 934.
        if (fx > ox - 2 && fy > oy - 2 - 1.3f * HEIGHT_PANEL_TITLEBAR && fx < ox + 0.8f * H + 34 && fy < H) {
            WINDOWS_LAYER = 1;
            r = 1;
        }
    }
    if (SPRAY_MANIA) {
        float ox = sprayeditmania[0], oy = sprayeditmania[1];
        if (fx > ox && fx < ox + 0.29f * W && fy > oy && fy < oy + 2 + 0.3f * H) {
            WINDOWS_LAYER = 1;
            r = 1;
        }
    }
    if (UNDO_MANIA) {
        float ox = undoeditmania[0], oy = undoeditmania[1];
        if (fx > ox && fx < ox + 0.19f * W && fy > oy - 1.3f * HEIGHT_PANEL_TITLEBAR && fy < oy + 272) {
            WINDOWS_LAYER = 1;
            r = 1;
        }
    }
    return r;
}

// The pool keeps ownership: callers must not free the block, and it is valid only until the next
// reset. Its contents start uninitialised, and a size of zero or less still gives one byte. A
// failed allocation uses up no slot, but callers must handle null.
char* GetMemoryStr(int size) {
    if (MemoryStrPos >= MEMORY_STR_BLOCKS) {
        std::fprintf(stderr, "kestomar: the scratch-string pool is full (%d blocks since the last reset)\n",
                     MEMORY_STR_BLOCKS);
        return nullptr;
    }
    char* block = (char*)std::malloc(size > 0 ? (size_t)size : 1);
    if (!block) return nullptr;
    MemoryStr[MemoryStrPos++] = block;
    return block;
}

void MemoryStrReset() {
    for (char*& block : MemoryStr) {
        std::free(block);
        block = nullptr;
    }
    MemoryStrPos = 0;
}

// Forgets the pointers without freeing them, so it belongs before the first GetMemoryStr;
// MemoryStrReset is the one that releases blocks.
void MemoryStrInit(int) {
    for (char*& block : MemoryStr) block = nullptr;
    MemoryStrPos = 0;
}

void MemoryStrFree() { MemoryStrReset(); }
void SetMemoryOptim(int) {}

// Works in place and moves no terminator, so the path must already have three characters at that
// spot: "scene.zor" with "png" becomes "scene.png", while "abcdef", having no dot, becomes
// "pngdef".
void setExt(char* path, const char* ext) {
    char* dot = std::strrchr(path, '.');
    char* at = dot ? dot + 1 : path;
    for (int i = 0; i < 3 && ext[i]; i++) at[i] = ext[i];
}

int str_parse_slash(char* text) {
    int n = 0;
    for (; text[n]; n++)
        if (text[n] == '\\') text[n] = '/';
    return n;
}

// Without a CR or LF, strcspn returns the full length and the write merely replaces the terminator
// with itself.
void str_cleanstuff(char* text) { text[std::strcspn(text, "\r\n")] = 0; }

void SetNameFile(const char* path) {
    WindowNameC("");
    copyBounded(ZOR_FILENAME, sizeof ZOR_FILENAME, path);
}

void Touch() {
    for (int i = 0; i < Scene.NbWorldObjects; i++)
        if (Scene.WorldObjects[i]) Scene.WorldObjects[i]->Modified = 1;
    for (int i = 0; i < Scene.NbAddedObjects; i++)
        if (Scene.AddedObjects[i]) Scene.AddedObjects[i]->Modified = 1;
}

void GAMES_ACTIVATE_PROC(bool, bool) {}

void RESETANIM() {
    // The panel "Render Parameters / Animations" does not exist yet: only the record is reset.
    ANIM_SetNbFrames(0);
    Anim.key = 0;
    Anim.prevKey = 0;
    Anim.speed = 0;
    ANIM_Reset();
}

static void plainTexture(int n, unsigned char r, unsigned char g, unsigned char b) {
    unsigned char pixels[16 * 16 * 4];
    for (int i = 0; i < 16 * 16; i++) {
        pixels[4 * i] = r;
        pixels[4 * i + 1] = g;
        pixels[4 * i + 2] = b;
        pixels[4 * i + 3] = 255;
    }
    Render.FreeTexture(n);
    Render.CreateTexture(n, 16, 16, pixels, 16, 16, 0);
}

void AddTexturePanels() { plainTexture(2040, 245, 246, 247); }

namespace {
// Below any colour component, so the first dark mode call of ReloadTextureColorRightMenus finds a
// change and paints the texture.
float prev_windowframe_r = -1.0f, prev_windowframe_g = -1.0f, prev_windowframe_b = -1.0f;
}

void InitRenderUserOptions(int resetIcons) {
    C3DAPIBASE& R = Render;
    AddTexturePanels();
    InitTRenderTexturesStart();
    // Parameter 7 is 80 for the textures that follow, 16 for InitFonts and 15 on leaving, so a
    // call moved across one of these lines would run under a different setting.
    R.SetParams(7, 80);
    static unsigned char white[32 * 32 * 4];
    std::memset(white, 255, sizeof white);
    R.FreeTexture(2010);
    R.CreateTexture(2010, 32, 32, white, 32, 32, 0);
    IMAGE_DATAS image = {};
    R.FreeTexture(2012);
    if (READ_PNG("panels.png", &image, 0) && image.data) {
        R.CreateTexture(2012, 512, 512, image.data, image.X, image.Y, 0);
        // The decoded pixels belong to this function and are released once the texture has been
        // created from them.
        std::free(image.data);
    } else if (DARK_MODE) {
        plainTexture(2012, 61, 64, 65);
    } else {
        plainTexture(2012, 37, 37, 38);
    }
    unsigned char light[32 * 32 * 4];
    for (int i = 0; i < 32 * 32; i++) {
        light[4 * i] = 245;
        light[4 * i + 1] = 246;
        light[4 * i + 2] = 247;
        light[4 * i + 3] = 255;
    }
    R.FreeTexture(2011);
    R.CreateTexture(2011, 32, 32, light, 32, 32, 0);
    R.SetParams(7, 16);
    InitFonts();
    R.SetParams(7, 15);
    if (resetIcons)
        for (CElement<WPanel>* e = Panels.first; e; e = e->next) e->data.resetIcons();
}

void ReloadTextureColorRightMenus() {
    // Leaves before the colour is recorded, so a change made outside dark mode is still noticed by
    // the first call in dark mode. Comparing with the last colour avoids recreating the texture on
    // each call; a component of 0.24 gives 61.
    if (!DARK_MODE) return;
    const bool changed = windowframe_r != prev_windowframe_r || windowframe_g != prev_windowframe_g ||
                         windowframe_b != prev_windowframe_b;
    prev_windowframe_r = windowframe_r;
    prev_windowframe_g = windowframe_g;
    prev_windowframe_b = windowframe_b;
    if (changed)
        plainTexture(2012, (unsigned char)(int)(windowframe_r * 255.0f), (unsigned char)(int)(windowframe_g * 255.0f),
                     (unsigned char)(int)(windowframe_b * 255.0f));
}

int InitTRenderTexturesEditor() {
    TOGGLE_SHOWTEXTURES_DRAW = 1;
    int n = 0;
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (Scene.Textures[s].used) CORRESPONDACE_TEXTURE[n++] = s;
    MargeTexturePanel(n);
    return n;
}

int InitTRenderTexturesStart() {
    int n = InitTRenderTexturesEditor();
    if (DARK_MODE)
        plainTexture(2031, 41, 44, 45);
    else
        plainTexture(2031, 37, 37, 38);
    plainTexture(2032, 255, 0, 0);
    plainTexture(2033, 255, 255, 255);
    return n;
}

WItem* PanelRow(const char* title, int code) {
    WPanel* panel = GetPanelByName(title);
    if (!panel) return nullptr;
    for (int i = 0; i < panel->item_count; i++)
        if (panel->items[i].code == code) return &panel->items[i];
    return nullptr;
}
