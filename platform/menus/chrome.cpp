/*
 * Draws the editor's menu bar, toolbar and open menus, and turns clicks on them into actions.
 * ChromeOpen reserves the top rows through ViewTop and installs two hooks: ChromeInput stores the
 * pointer and the press edge and answers whether the event is taken, and ChromeDraw later reads
 * what was stored, so an action runs while drawing and not when the click arrives. During its pass
 * ChromeDraw borrows the renderer's window height and viewport and the global mouse, and gives
 * them back before it returns. ChromeClose takes off the hooks and the reserved rows.
 */
#include "platform/menus/chrome.h"

#include "core/framestate.h"
#include "platform/menus/mainmenu.h"
#include "platform/menus/toolbar.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"


bwGraphicalInterface ChromeGI;

namespace {

bool open = false;
// The snapshot's mouse in window coordinates and the left button, with its press edge.
int mouseX = -1, mouseY = -1;
int leftHeld = 0, leftPressed = 0;

void closeAll() {
    if (theMenu) ChromeGI.HideMenu(&theMenu->bar);
}

}  // namespace

bool ChromeToolkit() {
    if (!Render.DeviceObjectsCreated) return false;
    if (!ChromeGI.isUsed()) {
        ChromeGI.SetEnv(300);
        ChromeGI.opaquePopups = true;
        ChromeGI.Init("DejaVuSans.ttf", 1.0f, 96.0f, 1.0f);
        // The font is scaled so that a text line fills the bar's row: a font 36 pixels high gives
        // 18 / 36 = 0.5. A font without height leaves the scale as it was and avoids a division by
        // zero.
        if (ChromeGI.font1.height > 0) ChromeGI.menuTextScale = (float)MENU_BAR_HEIGHT / (float)ChromeGI.font1.height;
    }
    return ChromeGI.isUsed();
}

void ChromeOpen() {
    if (!theMenu) setScriptMainMenu(nullptr);
    ChromeGI.SetEnv(300);
    // A menu of the window's bar hides what it covers, as a desktop menu does.
    ChromeGI.opaquePopups = true;
    ViewTop = CHROME_HEIGHT;
    WindowChromeInput = ChromeInput;
    WindowChromeDraw = ChromeDraw;
    open = true;
}

void ChromeClose() {
    // A hook is cleared where it is still the chrome's own, so one that other code has set in the
    // meantime stays.
    if (WindowChromeInput == ChromeInput) WindowChromeInput = nullptr;
    if (WindowChromeDraw == ChromeDraw) WindowChromeDraw = nullptr;
    ViewTop = 0;
    if (ChromeGI.isUsed() && Render.DeviceObjectsCreated) ChromeGI.Free();
    ChromeGI.used = false;
    bar.uploaded = false;
    open = false;
}

bool ChromeIsOpen() { return open; }

bool MenuIsOpen() {
    if (!theMenu) return false;
    for (int i = 0; i < theMenu->bar.count; i++)
        if (theMenu->bar.items[i].submenu && theMenu->bar.items[i].submenu->open) return true;
    return false;
}

// Walks down from the bar and takes the first submenu with the exact title at each level; a
// command of that title is passed over. An empty path just closes the menus and answers true.
bool MenuOpenPath(const std::vector<std::string>& path) {
    if (!theMenu) return false;
    closeAll();
    bwMenu* menu = &theMenu->bar;
    for (const std::string& title : path) {
        bwMenu* next = nullptr;
        for (int i = 0; i < menu->count && !next; i++)
            if (menu->items[i].submenu && title == menu->items[i].text) next = menu->items[i].submenu;
        if (!next) {
            closeAll();
            return false;
        }
        menu->open = true;
        next->open = true;
        menu = next;
    }
    return true;
}

// A step of 26 pixels holds 25 live ones and a dead one: x = 24 gives button 0, x = 25 gives -1
// and x = 26 gives button 1. The test for x < 0 is needed because integer division would round -5
// / 26 to button 0.
int ToolbarButtonAt(int x, int y) {
    if (y < MENU_BAR_HEIGHT || y >= CHROME_HEIGHT || x < 0) return -1;
    const int i = x / TOOLBAR_STEP;
    if (i >= TOOLBAR_BUTTONS || x - i * TOOLBAR_STEP >= TOOLBAR_ICON + 1) return -1;
    return i;
}

bool ChromeInput(int x, int y, int left, int) {
    mouseX = x;
    mouseY = y;
    // Escape closes the open menus, and the editor does not see it.
    if (MenuIsOpen() && MyUI.keys[27]) {
        MyUI.keys[27] = 0;
        closeAll();
    }
    leftPressed = left && !leftHeld;
    leftHeld = left;
    return y < ViewTop || MenuIsOpen();
}

void ChromeDraw() {
    if (!open || !Render.DeviceObjectsCreated || Render.SecondaryActive != -1) return;
    const int W = Render.WindowWidth, viewH = Render.WindowHeight, H = viewH + ViewTop;
    if (!ChromeToolkit()) return;
    if (!bar.uploaded) bar.start();
    ChromeGI.screenWidth = W;
    ChromeGI.screenHeight = H;

    // The height grows to the whole window for this pass, 720 + 48 = 768 for a view of 720 rows,
    // and is put back at the end; left in place it would count the chrome's rows as view.
    Render.WindowHeight = H;
    Render.SetViewport(0, 0, W, H);
    Render.SetProjection();
    Render.LoadWorldMatrixId();
    Render.SetParams(1, 0);
    Render.SetParams(6, 1);

    // The rows above the view hold nothing of the frame: an opaque band under the bar, whose skin
    // is translucent, and the toolbar row; then the hovered enabled button lit and each picture.
    const bool menusOpen = MenuIsOpen();
    Render.SetTexture(1023);
    Render.Quad(0, 0, (float)W, (float)MENU_BAR_HEIGHT, 0, 0, 1, 1, 0.1f, 0.1f, 0.1f, 1);
    Render.Quad(0, (float)MENU_BAR_HEIGHT, (float)W, (float)TOOLBAR_ROW_HEIGHT, 0, 0, 1, 1, 0.24f, 0.25f, 0.26f, 1);
    const int hovered = menusOpen ? -1 : ToolbarButtonAt(mouseX, mouseY);
    const int top = MENU_BAR_HEIGHT + (TOOLBAR_ROW_HEIGHT - TOOLBAR_ICON) / 2;
    for (int i = 0; i < TOOLBAR_BUTTONS; i++) {
        const float x = (float)(i * TOOLBAR_STEP + 1);
        if (i == hovered && (buttons[i].state & 1)) {
            Render.SetTexture(1023);
            Render.Quad(x - 1, (float)top - 1, TOOLBAR_ICON + 2, TOOLBAR_ICON + 2, 0, 0, 1, 1, 0.45f, 0.5f, 0.55f, 1);
        }
        if (!bar.hasImage[i]) continue;
        Render.SetTexture(TOOLBAR_TEXTURE + i);
        Render.Quad(x, (float)top, TOOLBAR_ICON, TOOLBAR_ICON, 0, 0, 1, 1, 1, 1, 1, 1);
    }
    Render.Flush();

    // The bar and its open menus, with the chrome's own mouse: a click counts once, as it is pressed.
    if (theMenu) {
        const int kx = xMouse, ky = yMouse, kb = Bouton[0];
        xMouse = mouseX;
        yMouse = mouseY;
        Bouton[0] = leftPressed;
        ChromeGI.menuChoice = -1;
        const int over = ChromeGI.DrawMenu(0, 0, &theMenu->bar);
        const int chosen = ChromeGI.menuChoice;
        // Bouton[0] is read again after DrawMenu, so a press that the toolkit has cleared does not
        // count as outside, and neither does one on the bar's rows.
        const bool pressedOutside = leftPressed && Bouton[0] && !over && mouseY >= MENU_BAR_HEIGHT;
        xMouse = kx, yMouse = ky, Bouton[0] = kb;
        Render.Flush();
        if (chosen >= 0) {
            closeAll();
            MenuRunAction(chosen);
        } else if (pressedOutside && menusOpen) {
            closeAll();
        } else if (leftPressed && !menusOpen) {
            const int i = ToolbarButtonAt(mouseX, mouseY);
            if (i >= 0) bar.action(i);
        }
    }
    leftPressed = 0;
    Render.SetParams(1, 1);
    Render.WindowHeight = viewH;
    Render.SetViewport(0, 0, W, viewH);
}
