/*
 * Fills menu and toolbar records, then draws them and reads the mouse in the same pass, so a click
 * is judged against the rows just placed. DrawMenu hands over to drawBar or drawPopup, which call
 * it again for open submenus; the open flags in the records decide what appears. A chosen item is
 * left in menuChoice, while DrawToolbar returns the clicked tool's id. Nested calls share idle,
 * menuOpen and the area bounds, so the order of reading and recursion matters.
 */
#include "gui/menu.h"

#include "core/framestate.h"
#include "gui/toolkit.h"
#include "render/3d_api_base.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

Item::~Item() { Clear(); }

void Item::Clear() {
    // Only an owned entry frees anything; for the others text is a caller's pointer or a literal,
    // which free must not see. The fields are reset afterwards, so a second Clear, such as the
    // destructor's, finds owned false and frees nothing twice.
    if (owned) {
        std::free(const_cast<char*>(text));
        // Its submenu's entries go from the last to the first (the array's own order of
        // destruction), each with its own submenu.
        delete submenu;
    }
    text = "";
    id = -1;
    submenu = nullptr;
    enabled = true;
    owned = false;
    x = y = width = bottom = 0;
}

bool bwMenu::Add(const char* text, int id, bwMenu* submenu) {
    if (count >= MENU_MAX_ITEMS) return false;
    Item& it = items[count++];
    it.Clear();
    it.text = text ? text : "";
    it.id = id;
    it.submenu = submenu;
    return true;
}

// Takes charge of submenu whatever the answer, so the caller must not free it afterwards. The copy
// is made before count moves: a failed strdup leaves the menu unchanged.
bool bwMenu::AddOwned(const char* text, int id, bwMenu* submenu) {
    char* copy = count < MENU_MAX_ITEMS ? strdup(text ? text : "") : nullptr;
    if (!copy) {
        delete submenu;
        return false;
    }
    Item& it = items[count++];
    it.Clear();
    it.text = copy;
    it.id = id;
    it.submenu = submenu;
    it.owned = true;
    return true;
}

void bwMenu::Enable(int id, bool on) {
    for (int i = 0; i < count; i++) {
        if (items[i].id == id)
            items[i].enabled = on;
        else if (items[i].submenu)
            items[i].submenu->Enable(id, on);
    }
}

bool bwToolbar::Add(int id, bool toggle, float u0, float v0, float u1, float v1) {
    if (count >= TOOLBAR_MAX_TOOLS) return false;
    bwTool& t = tools[count++];
    t.id = id;
    t.toggle = toggle ? 1 : 0;
    t.enabled = 1;
    t.checked = 0;
    t.u0 = u0, t.v0 = v0, t.u1 = u1, t.v1 = v1;
    t.press = 0;
    return true;
}

// Closes a menu and its whole tree of submenus but leaves their scroll positions, which hide()
// resets as well. A null menu ends the recursion, so callers pass an item's submenu without
// testing it.
void bwGraphicalInterface::InitMenu(bwMenu* menu) {
    if (!menu) return;
    menu->open = false;
    for (int i = 0; i < menu->count; i++) InitMenu(menu->items[i].submenu);
}

namespace {
void hide(bwMenu* menu) {
    if (!menu) return;
    menu->scroll = 0;
    menu->open = false;
    for (int i = 0; i < menu->count; i++) hide(menu->items[i].submenu);
}

// The last first row of a scrolled popup: once scrolled, "<<<" takes a place, so the last item
// shows when count - (visible - 1) rows lie above it.
int maxScroll(int count, int visible) { return std::max(count - visible + 1, 0); }
}  // namespace

void bwGraphicalInterface::HideMenu(bwMenu* menu) {
    popupOpen = false;
    hide(menu);
}

// Measures in two passes because ssGray takes the width that the enabled items need: the first
// must be finished before a disabled item can be measured. The result is at least an eighth of the
// screen, 240 pixels on 1,920.
int bwGraphicalInterface::WidthMenu(bwMenu* menu) {
    int w = 0;
    // A submenu's row also holds its ">" at the right end: the row is that much wider, so the arrow
    // never overlaps the end of its title.
    const float arrow = menuTextScale * font1.LenString(" >");
    for (int i = 0; i < menu->count; i++)
        if (menu->items[i].enabled)
            w = std::max(w, (int)(menuTextScale * font1.LenString(menu->items[i].text) + 20 +
                                  (menu->items[i].submenu ? arrow : 0)));
    const int enabledWidth = w;
    for (int i = 0; i < menu->count; i++)
        if (!menu->items[i].enabled)
            w = std::max(w, (int)(menuTextScale * font1.LenString(ssGray(menu->items[i].text, enabledWidth)) + 20));
    return std::max(w, screenWidth / 8);
}

int bwGraphicalInterface::HeightMenu(bwMenu* menu) const {
    int h = 0;
    for (int i = 0; i < menu->count; i++) h = (int)((float)h + (float)font1.height * dialogTextScale + 4);
    return h;
}

// Places a context menu at the pointer and opens it with its submenus closed; menu must not be
// null. One that would pass the right edge is moved left to end on it, and flipLeft makes its
// submenus open leftwards too.
void bwGraphicalInterface::InitMenuContextual(bwMenu* menu) {
    menu->flipLeft = false;
    const int w = WidthMenu(menu);
    int x = xMouse;
    if (x + w > screenWidth) {
        x = screenWidth - w;
        menu->flipLeft = true;
    }
    contextX = x;
    const int h = HeightMenu(menu);
    int y = yMouse;
    if (yMouse + h > screenHeight) {
        // An overshoot of up to a quarter of the screen sets the menu to end at the bottom; a
        // bigger one only lifts it by that quarter. On a screen 800 high with a menu of 300, the
        // pointer at 600 overshoots by 100 and gives y = 500, while 750 overshoots by 250 and
        // gives y = 550.
        y = yMouse + h - screenHeight > screenHeight / 4 ? yMouse - screenHeight / 4 : screenHeight - h;
        y = std::max(y, (int)((float)extraTopRows * 24 +
                              ((float)font1.height * menuTextScale + 16) * (float)menuBarRows));
    }
    contextY = y;
    menu->scroll = 0;
    menu->open = true;
    for (int i = 0; i < menu->count; i++) InitMenu(menu->items[i].submenu);
}

int bwGraphicalInterface::DrawMenu(int x, int y, bwMenu* menu) {
    if (!menu) return 0;
    if (!interactive && !idle) {
        holdOff = 25;
        Bouton[0] = 0;
    }
    Render.SetParams(9, 20);
    Render.SetViewport(0, 0, screenWidth, screenHeight);
    Render.SetParams(6, 1);
    // While a second-level submenu is open the outer levels ignore clicks.
    idle = false;
    for (int i = 0; i < menu->count; i++) {
        const bwMenu* sub = menu->items[i].submenu;
        if (!sub || !sub->open) continue;
        for (int k = 0; k < sub->count; k++)
            if (sub->items[k].submenu && sub->items[k].submenu->open) idle = true;
    }
    menuOpen = false;
    return menu->bar ? drawBar(x, y, menu) : drawPopup(x, y, menu);
}

int bwGraphicalInterface::drawBar(int x, int y, bwMenu* menu) {
    resetArea();
    const float lh = lineHeight(menuTextScale);
    menuBarHeight = (int)lh;
    barSubmenuOpen = false;
    int cx = x;
    for (int i = 0; i < menu->count; i++) {
        Item& it = menu->items[i];
        const int w = (int)(menuTextScale * font1.LenString(it.text) + 8);
        const bool over = xMouse >= cx && xMouse < cx + w && (float)yMouse > (float)y && (float)yMouse < y + lh + 2;
        const float alpha = over || (it.submenu && it.submenu->open) ? 0.9f : 0.75f;
        Render.SetTexture(dialogSkin);
        Render.SetParams(4, 5);
        Quad((float)cx, (float)y, (float)w, lh, 0, 0, 1, 1, menuColour.r, menuColour.g, menuColour.b, alpha);
        if (alpha >= 0.8f)
            AffString((float)cx + 4, (float)y, it.text, 1, 1, 0.5f);
        else
            AffString((float)cx + 4, (float)y, it.text, 1, 1, 1);
        it.x = cx, it.y = y, it.width = w, it.bottom = (int)((float)y + lh);
        cx += w;
    }
    PollArrayStr();
    // The rest of the bar in the skin too (the texts just drawn left the font's page bound).
    Render.SetTexture(dialogSkin);
    Quad((float)cx, (float)y, (float)(screenWidth - cx), lh, 0, 0, 1, 1, menuColour.r, menuColour.g, menuColour.b,
         0.75f);
    // Taken before any submenu is drawn, since the nested drawing calls resetArea and replaces
    // these bounds.
    int result = zone(areaLeft, areaTop, areaRight, areaBottom) ? 1 : 0;
    for (int i = 0; i < menu->count; i++) {
        Item& it = menu->items[i];
        const bool clicked = xMouse >= it.x && xMouse < it.x + it.width && (float)yMouse > (float)y &&
                             (float)yMouse < y + lh && !idle && Bouton[0] == 1 && interactive;
        if (it.submenu) {
            if (clicked) {
                // A click on an open submenu's title closes it; on a closed one opens it alone.
                const bool wasOpen = it.submenu->open;
                ResetMenu(menu);
                menu->open = true;
                if (!wasOpen) it.submenu->open = true;
                SetVoidAction();
            }
            if (it.submenu->open) {
                result += DrawMenu(it.x, (int)((float)y + lh), it.submenu);
                // Set after the nested DrawMenu, which clears menuOpen on entry; DrawToolbar reads
                // it to leave clicks to the open menu.
                menuOpen = true;
                barSubmenuOpen = true;
            }
        } else if (clicked) {
            menuChoice = it.id;
        }
    }
    return result >= 1 ? 1 : 0;
}

int bwGraphicalInterface::drawPopup(int x, int y, bwMenu* menu) {
    if (!menu->open) return 0;
    const bool press = Bouton[0] == 1;
    popupOpen = true;
    const int w = WidthMenu(menu);
    if (x + w > screenWidth) x = screenWidth - w;
    const int rh = (int)(lineHeight(menuTextScale) + 4);
    const int h = rh * menu->count;
    if (y + h > screenHeight) {
        y = screenHeight - h;
        y = std::max(y, popupTop + 8);
    }
    resetArea();

    // Rows shown: all, or when the popup still passes the screen a window of them from the scroll,
    // with "<<<" above once scrolled and ">>>" below while items remain.
    int places = menu->count;
    bool up = false, down = false;
    int visible = menu->count;
    if (y + h > screenHeight) {
        // With rows 24 high, y at 56, a screen of 600 and 30 items, 544 / 24 leaves 22 places and
        // a last scroll of 9. At scroll 0 the items 0 to 20 and ">>>" fill them; at 9, "<<<" and
        // the items 9 to 29 do. The floor of 1 keeps the division valid for any row height.
        visible = std::max((screenHeight - y) / std::max(rh, 1), 2);
        menu->scroll = std::clamp(menu->scroll, 0, maxScroll(menu->count, visible));
        places = visible;
        up = menu->scroll > 0;
        if (up) places--;
        if (menu->scroll + places < menu->count) {
            down = true;
            places--;
        }
        places = std::max(places, 0);
    } else {
        menu->scroll = 0;
    }
    const bool subOpen = [&] {
        for (int i = 0; i < menu->count; i++)
            if (menu->items[i].submenu && menu->items[i].submenu->open) return true;
        return false;
    }();
    auto inside = [&](int ry) { return xMouse > x && xMouse < x + w && yMouse > ry && yMouse < ry + rh; };
    auto centred = [&](int ry, const char* text, float r, float g, float b) {
        AffString((float)x + ((float)w - font1.LenString(text) * menuTextScale) / 2, (float)ry + 2, text, r, g, b);
    };
    const CRGBA& mc = menuColour;
    if (opaquePopups) {
        // An opaque ground under the rows: nothing below (the view, a parent popup) shows through.
        Render.SetTexture(1023);
        Quad((float)x, (float)y, (float)w, (float)(rh * (places + (up ? 1 : 0) + (down ? 1 : 0))), 0, 0, 1, 1, mc.r,
             mc.g, mc.b, 1);
    }
    int ry = y;
    if (up) {
        const bool over = inside(ry);
        Render.SetTexture(dialogSkin);
        Quad((float)x, (float)ry, (float)w, (float)rh, 0, 0, 1, 1, mc.r, mc.g, mc.b, over ? 0.9f : 0.75f);
        centred(ry, "<<<", over ? 0.8f : 0.5f, 0.5f, 0.2f);
        if (over && press && !idle) {
            // The step shows at once in the rows, whose first index is read from scroll after
            // this; places and down keep the values of the old scroll until the next drawing.
            menu->scroll = std::max(menu->scroll - 1, 0);
            SetVoidAction();
        }
        ry += rh;
    }
    const int first = menu->scroll, last = std::min(menu->scroll + places, menu->count);
    for (int i = first; i < last; i++, ry += rh) {
        Item& it = menu->items[i];
        const bool over = inside(ry);
        float alpha = over && it.enabled ? 0.9f : 0.75f;
        if (it.submenu && it.submenu->open) alpha = 0.9f;
        float tr = 1, tg = 1, tb = 1;
        if (it.submenu) {
            Render.SetTexture(1023);
            Quad((float)x, (float)ry, (float)w, (float)rh, 0, 0, 1, 1, col_popup.r, col_popup.g, col_popup.b, alpha);
            tr = submenuText.r, tg = submenuText.g, tb = submenuText.b;
        } else {
            Render.SetTexture(dialogSkin);
            Quad((float)x, (float)ry, (float)w, (float)rh, 0, 0, 1, 1, mc.r, mc.g, mc.b, alpha);
        }
        if (over) tr = 1, tg = 1, tb = 0.5f;
        if (it.enabled)
            AffString((float)x + 8, (float)ry + 2, it.text, tr, tg, tb);
        else
            AffString((float)x + 8, (float)ry + 2, ssGray(it.text, w), 0.4f * tr, 0.4f * tg, 0.4f * tb);
        if (it.submenu)
            AffString((float)(x + w - 8) - font1.LenString(">") * menuTextScale, (float)ry + 2, ">", tr, tg, tb);
        it.x = x, it.y = ry, it.width = w, it.bottom = ry + rh;
        if (over && press && it.enabled && !idle) {
            // Submenus of the other rows close first, so that only the clicked row's can stay
            // open; its own is left out of the loop so that the flag can be toggled. An item
            // without a submenu records its id in menuChoice.
            for (int k = 0; k < menu->count; k++)
                if (k != i) InitMenu(menu->items[k].submenu);
            menu->open = true;
            if (it.submenu)
                it.submenu->open = !it.submenu->open;
            else
                menuChoice = it.id;
            SetVoidAction();
        }
    }
    if (down) {
        const bool over = inside(ry) && !subOpen;
        Render.SetTexture(dialogSkin);
        Quad((float)x, (float)ry, (float)w, (float)rh, 0, 0, 1, 1, mc.r, mc.g, mc.b, over ? 0.7f : 0.5f);
        centred(ry, ">>>", over ? 0.8f : 0.5f, 0.5f, 0.2f);
        if (over && press && !idle) {
            menu->scroll = std::min(menu->scroll + 1, maxScroll(menu->count, visible));
            SetVoidAction();
        }
        ry += rh;
    }
    // The wheel is taken only by a popup that scrolls, with the pointer over its rows, and is set
    // to zero so that the same turn does not move another list.
    if ((up || down) && WHEEL_VALUE != 0 && zone(x, y, x + w, ry)) {
        menu->scroll = std::clamp(menu->scroll - (WHEEL_VALUE > 0 ? 1 : -1), 0, maxScroll(menu->count, visible));
        WHEEL_VALUE = 0;
    }
    PollArrayStr();
    Render.Flush();
    Render.SetTexture(1023);
    const float l = (float)areaLeft, t = (float)areaTop, r = (float)areaRight, b = (float)areaBottom;
    Render.Line(l, t, r, t, 0.65f, 0.65f, 0.65f);
    Render.Line(r, t, r, b, 0.65f, 0.65f, 0.65f);
    Render.Line(r, b, l, b, 0.65f, 0.65f, 0.65f);
    Render.Line(l, b, l, t, 0.65f, 0.65f, 0.65f);
    int result = zone(areaLeft, areaTop, areaRight, areaBottom) ? 1 : 0;

    // Open submenus beside their rows: right of the popup, or left when they would pass the
    // screen's edge or this popup opens to the left.
    for (int i = first; i < last; i++) {
        Item& it = menu->items[i];
        if (!it.submenu || !it.submenu->open) continue;
        const int sw = WidthMenu(it.submenu);
        // The side is inherited: once a popup opens to the left, its submenus do too. On a screen
        // of 1,280, x = 900, w = 200 and sw = 240 would reach 1,340, so the submenu goes to 900 -
        // 240 = 660. Submenus come after all the rows because the nested call rewrites idle and
        // the area.
        it.submenu->flipLeft = menu->flipLeft || x + w + sw > screenWidth;
        result += DrawMenu(it.submenu->flipLeft ? x - sw : x + w, it.y, it.submenu);
        popupOpen = true;
    }
    return result >= 1 ? 1 : 0;
}

// Draws the toolbar and returns the id of the tool clicked in this pass, or -1 for none and for a
// toolbar with no tools or no icons.
int bwGraphicalInterface::DrawToolbar(bwToolbar* toolbar, float size) {
    if (!toolbar || toolbar->count <= 0 || toolbar->iconTexture < 0) return -1;
    if (!interactive && !idle) {
        holdOff = 25;
        Bouton[0] = 0;
    }
    Render.SetParams(9, 20);
    Render.SetViewport(0, 0, screenWidth, screenHeight);
    Render.SetParams(6, 1);
    const int s = (int)(20 * size);
    const int n = toolbar->count;
    // k stretches the cells so that the tools span the screen whatever size is, which only shifts
    // the share between icon and gap. For a width of 1,280, size 1 and 16 tools: s = 20, k = 1280
    // / 480 = 2.67, icon = 53 and the step is 79.7, about 1,275 in all.
    const float k = (float)screenWidth / (float)((s + 10) * n);
    const int icon = (int)((float)s * k);
    const int barHeight = icon + 8;
    const float top = (float)font1.height * (float)menuBarRows * menuTextScale;
    toolbarLineHeight = (int)((float)font1.height * menuTextScale);

    Render.SetTexture(GI_TEX_SELECT);
    const float W = (float)screenWidth;
    // Three pieces keep the end caps 8 pixels wide at any screen width; only the middle three
    // fifths of the picture stretch.
    Render.Quad(0, top, 8, (float)barHeight, 0, 0, 0.2f, 1, 1, 1, 1, 1);
    Render.Quad(8, top, W - 16, (float)barHeight, 0.2f, 0, 0.8f, 1, 1, 1, 1, 1);
    Render.Quad(W - 8, top, 8, (float)barHeight, 0.8f, 0, 1, 1, 1, 1, 1, 1);

    int result = -1;
    float x = 0;
    const int cell = (int)(8 * k + (float)icon);
    const int itop = (int)top;
    for (int i = 0; i < n; i++, x += k * 10 + (float)icon) {
        bwTool& t = toolbar->tools[i];
        const int ix = (int)x;
        const bool hover = xMouse > ix && xMouse < ix + cell && yMouse > itop && yMouse < itop + cell;
        if (t.press > 0) t.press = std::max(t.press - 0.1f, 0.0f);
        if (t.enabled && t.press <= SMALLF2) {
            const float hl = hover ? 1.0f : 0.0f;
            if (t.checked) {
                Render.SetTexture(GI_TEX_SELECT);
                Render.Quad(x, top, (float)cell, (float)cell, 0, 0, 1, 1, 0.8f, 0.9f - 0.15f * hl, 1 - 0.15f * hl, 1);
            } else if (hover) {
                Render.SetTexture(GI_TEX_SELECT);
                Render.Quad(x, top, (float)cell, (float)cell, 0, 1, 1, 0, 1, 0.85f, 0.85f, 1);
            }
        }
        Render.SetTexture(t.enabled ? toolbar->iconTexture : toolbar->iconTexture + 1);
        if (t.press > 0) {
            // Half a sine turn: the icon has its own size when press is near 1 or 0 and is 10
            // pixels larger at 0.5. Moving the corner by 5 * a keeps its centre still.
            const float a = std::sin(t.press * 3.14159265f);
            Render.Quad(x + 3 - 5 * a, top - 5 * a, (float)icon + 10 * a, (float)icon + 10 * a, t.u0, t.v0, t.u1, t.v1,
                        1, 1, 1, 1);
        } else if (t.checked) {
            Render.Quad(x + 5, top + 3, (float)icon, (float)icon, t.u0, t.v0, t.u1, t.v1, 1, 1, 1, 1);
        } else {
            Render.Quad(x + 3, top + 3, (float)icon, (float)icon, t.u0, t.v0, t.u1, t.v1, 0.9f, 0.9f, 0.9f, 1);
        }
        if (t.enabled && hover && !idle && Bouton[0] == 1 && !menuOpen) {
            // The button is cleared here, so the same press cannot be read again by code that
            // tests Bouton[0] after this tool.
            holdOff = 25;
            Bouton[0] = 0;
            result = t.id;
            if (t.toggle)
                t.checked = !t.checked;
            else
                t.press = 1;
        }
    }
    Render.SetParams(6, 0);
    return result;
}
