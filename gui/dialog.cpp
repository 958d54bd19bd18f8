/*
 * Works the script dialogs one frame at a time: DrawDialog takes the frame's pointer and key
 * state, drags or centres the dialog, lifts it above the on-screen keyboard, times double clicks,
 * then goes through the panel's children twice, first to gather presses and draw group boxes, then
 * to draw and operate the controls. Focus, drag, fade and double-click state live in
 * bwGraphicalInterface, so they last between frames and are not kept per dialog. SetVoidAction
 * marks a press as used once something has acted on it. The path helpers number components alike,
 * so an index from a path control leads back to its folder.
 */
#include "gui/dialog.h"

#include "core/framestate.h"
#include "gui/filectrl.h"
#include "gui/textctrl.h"
#include "gui/toolkit.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "render/textures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// The reference sizes are kept at 1 or more because DrawDialog divides by them to get texture
// coordinates.
bwDialog::bwDialog(const char* title, int px, int py, int pw, int ph)
    : DialogItem(-1, -1, title, px, py, pw, ph), savedX(px), savedY(py), referenceWidth(std::max(pw, 1)),
      referenceHeight(std::max(ph, 1)) {
    // The panel is a member of the dialog itself, so these pointers hold only while the dialog
    // stays at its address; this is why copying is deleted.
    ownPanel.dialog = this;
    ownPanel.parent = this;
    panel = &ownPanel;
}

// A null parent is accepted and leaves the control unattached, which attached() then reports.
bwControl::bwControl(int kindOf, DialogItem* parentOf, int idOf, const char* caption, bwPoint p, bwSize s)
    : DialogItem(kindOf, idOf, caption, p.x, p.y, s.w, s.h) {
    if (parentOf) parentOf->Add(this);
}

// Runs of slashes count as one separator and a trailing slash adds nothing: "/usr//lib/" gives
// "/", "usr", "lib". A null path gives an empty list.
std::vector<std::string> PathComponents(const char* path) {
    std::vector<std::string> parts;
    if (!path) return parts;
    if (path[0] == '/') parts.emplace_back("/");
    for (const char* p = path; *p;) {
        while (*p == '/') p++;
        const char* end = p;
        while (*end && *end != '/') end++;
        if (end > p) parts.emplace_back(p, (size_t)(end - p));
        p = end;
    }
    return parts;
}

// Walks the path exactly as PathComponents does, so that k means the same component in both. For
// "/usr/lib", k 1 gives "/usr"; for the relative "a/b", k 0 gives "a".
std::string PathComponentPath(const char* path, int k) {
    if (!path || k < 0) return "";
    const bool absolute = path[0] == '/';
    if (absolute && k == 0) return "/";
    // The root of an absolute path has already taken index 0, so its names are counted from 1.
    int seen = absolute ? 1 : 0;
    for (const char* p = path; *p;) {
        while (*p == '/') p++;
        const char* end = p;
        while (*end && *end != '/') end++;
        // The result is cut from the start of the original text, so doubled slashes before the
        // component stay in it.
        if (end > p && seen++ == k) return std::string(path, (size_t)(end - path));
        p = end;
    }
    return path;
}

// Only the pointer is stored, so the text must outlive the row. A null row becomes an empty
// string, which lets the drawing code use every stored row without a test.
bool bwListBox::AddRow(const char* row) {
    if (rowCount >= LISTBOX_MAX_ROWS) return false;
    rows[rowCount++] = row ? row : "";
    return true;
}

namespace {

// Press of the frame for controls: not idle and the left button down.
bool pressed(const bwGraphicalInterface& gi) { return !gi.idle && Bouton[0] == 1; }

// One axis of KeepDialogOnScreen: low to high, or high to low for a dialog larger than the
// screen (low with `nearEdge`).
int within(int v, int low, int high, bool nearEdge) {
    // A dialog 1,200 wide on a screen of 1,000 gets low 0 and high -201: it may then slide between
    // -201 and 0, which brings either end into view, while nearEdge pins it at 0.
    if (high >= low) return std::min(std::max(v, low), high);
    return nearEdge ? low : std::min(std::max(v, high), low);
}

}  // namespace

// Draws the track and a diamond knob, then turns a press into a value written straight into the
// slider. The press is handled after the drawing, so the knob shows a new value one frame later.
int bwGraphicalInterface::SliderDraw(float x, float y, bwSlider* s, int, float) {
    const int w = s->w, h = s->h;
    const float half = 0.7071f * (float)h;
    Render.SetTexture(dialogSkin);
    Quad(x + half, y + (float)(h / 3), (float)w - 2 * half, (float)(h / 3), 0, 0, 1, 1, 1, 0, 0, 0.5f);
    // Counts the values with both ends included, each owning an equal share of the width. With 0
    // to 9 on 200 pixels a share is 20: value 3 puts the knob at 3.5 * 20 = 70, and a press at 70
    // gives 70 * 10 / 200 = 3 again.
    const int span = s->maximum - s->minimum + 1;
    const float cx = x + ((float)(s->value - s->minimum) + 0.5f) * (float)w / (float)std::max(span, 1);
    Render.SetTexture(1023);
    Render.QuadRot(cx, y + (float)h / 2, (float)h / 2, (float)h / 2, 45.0f, 0, 0, 1, 1, 0, 1, 0, 0.5f);
    if (pressed(*this) && span > 0 && w > 0) {
        const bool inHeight = (float)yMouse > y && (float)yMouse < y + (float)h;
        const float mx = (float)xMouse;
        // Five pixels beyond either end still count and set the extreme value, so the limits are
        // easy to hit.
        if (inHeight && mx >= x - 5 && mx < x) {
            s->value = s->minimum;
            SetVoidAction();
        } else if (inHeight && mx > x + (float)w && mx <= x + (float)w + 5) {
            s->value = s->maximum;
            SetVoidAction();
        } else if (inHeight && mx >= x && mx <= x + (float)w) {
            // A press exactly on the right edge computes minimum + span, one more than the
            // maximum; the min brings it back.
            s->value = std::min(s->minimum + (int)((mx - x) * (float)span / (float)w), s->maximum);
            SetVoidAction();
        }
    }
    return s->value;
}

// Keeps 24 pixels free at the top for each menu or extra row, and 25 at the bottom. With nearEdge
// a dialog too large for the screen shows its top left corner.
void bwGraphicalInterface::KeepDialogOnScreen(bwDialog* d, bool nearEdge) const {
    d->x = within(d->x, 0, screenWidth - d->w - 1, nearEdge);
    d->y = within(d->y, (menuBarRows + extraTopRows) * 24, screenHeight - d->h - 25, nearEdge);
}

// Scrolls only a dialog that does not fit, vertically if it is too tall, otherwise sideways. A
// positive notch moves the dialog up or left. False means that it fits and the wheel was not used.
bool bwGraphicalInterface::ScrollLargeDialog(bwDialog* d, int notches) const {
    constexpr int NOTCH = 48;  // pixels
    if (screenHeight - d->h - 25 < (menuBarRows + extraTopRows) * 24)
        d->y -= notches * NOTCH;
    else if (screenWidth - d->w - 1 < 0)
        d->x -= notches * NOTCH;
    else
        return false;
    // nearEdge must be false here: with true, an oversized dialog would jump back to its near edge
    // after each notch.
    KeepDialogOnScreen(d, false);
    return true;
}

// If several controls act in one frame, the last one in panel order that sets the result is the
// one reported. A result of -1 means that none did.
int bwGraphicalInterface::DrawDialog(bwDialog* d) {
    // Counts down the frames during which the space key is ignored after the interface was not
    // interactive.
    if (holdOff > 0) holdOff--;
    focusTaken = false;
    if (interactive && !idle) {
        // A drag under way is tested before the title bar, so a pointer that moves faster than the
        // dialog and leaves the bar keeps hold of it. The frame that starts the drag only notes
        // the pointer position; movement begins with the next one.
        if (Bouton[0] == 1 && dragging) {
            d->x += xMouse - dragLastX;
            d->y += yMouse - dragLastY;
            KeepDialogOnScreen(d, false);
            dragLastX = xMouse, dragLastY = yMouse;
        } else if (Bouton[0] == 1 && zone(d->x, d->y, d->x + d->w, d->y + 24)) {
            dragging = 1;
            dragLastX = xMouse, dragLastY = yMouse;
        } else if (Bouton[0] != 1) {
            dragging = 0;
        }
    } else if (!interactive && !idle) {
        // While the interface is not interactive, the button is cleared before any control looks
        // at it, and the space key stays blocked for the following frames.
        holdOff = 25;
        Bouton[0] = 0;
        dragging = 0;
    }
    Render.SetParams(6, 1);
    focusFade = std::min(focusFade + 0.05f, 1.0f);

    // Lifted above the on-screen keyboard while one of its fields has the focus.
    int dy = d->y;
    // keyboardScroll is the bottom of the focused field, written further down when that field is
    // drawn, so the lift works with the previous frame's value.
    if (!focus) keyboardScroll = 0;
    const float half = (float)keyboardHeight / 2;
    if (focus && keyboardEnabled &&
        keyboardScroll + (float)(menuBarRows * 24) + half + (float)(extraTopRows * 24) >
            (float)(screenHeight - keyboardHeight)) {
        // On a 1,000 pixel screen without top rows, a field bottom of 600 and a keyboard of 300
        // give 600 + 150 > 700, so the dialog must rise. With it at y 200 and keyboardSlide 1, the
        // target is 1000 - 150 - 600 - 300 + 200 = 150.
        const float target = (float)screenHeight - (float)(extraTopRows * 24) - (float)(menuBarRows * 24) - half -
                             keyboardScroll - (float)keyboardHeight * keyboardSlide + (float)d->y;
        // The min allows movement upwards only, and focusFade eases it in: from 200 to 150, a fade
        // of 0.5 gives 175. Only dy changes, so d->y keeps the place the dialog returns to when
        // the focus ends.
        dy = (int)((std::min((float)d->y, target) - (float)d->y) * focusFade + (float)d->y);
    }

    // Double click: a second press within the window after the first one's release.
    if (!idle) {
        // doubleClick is true for a single frame. The countdown is positive while the first press
        // is held, negative after its release and 0 at rest. With a window of 20, a press sets 20,
        // the release sets -21, and a new press before the count climbs back to 0 completes the
        // pair.
        doubleClick = false;
        if (Bouton[0] == 1 && afterDouble) {
            // The button still held from a double click starts nothing.
        } else if (Bouton[0] == 1) {
            if (doubleClickCountdown == 0) {
                doubleClickCountdown = doubleClickWindow;
            } else if (doubleClickCountdown > 0) {
                doubleClickCountdown--;
            } else {
                doubleClick = true;
                doubleClickCountdown = 1;
                // Blocks further steps until the release, so holding the second press does not
                // fire again.
                afterDouble = true;
            }
        } else if (afterDouble) {
            // A click after a double click starts a new pair instead of completing a third.
            afterDouble = false;
            doubleClickCountdown = 0;
        } else if (doubleClickCountdown > 0) {
            // The negative sign records that the button came up; without it a long first press
            // would look like a second one.
            doubleClickCountdown = -(doubleClickWindow + 1);
        } else if (doubleClickCountdown < 0) {
            doubleClickCountdown++;
        }
        // A double click on the title bar centres the dialog. dy is set as well, so that this
        // frame already draws it at the new place.
        if (doubleClick && zone(d->x, d->y, d->x + d->w, d->y + 24)) {
            d->x = d->savedX = (screenWidth - d->w) / 2;
            d->y = d->savedY = (screenHeight - d->h) / 2;
            dy = d->y;
        }
    }

    int result = -1;
    // Without a panel, dragging and centring above still work, but nothing is drawn.
    if (!d->panel) return result;
    const float lh = lineHeight(dialogTextScale);
    const float th = lh * d->titleScale;
    const float s = d->textScale * dialogTextScale;
    const float x0 = (float)d->x, y0 = (float)dy;
    Render.SetTexture(dialogSkin);
    Quad(x0, y0, (float)d->w, th, 0, 0, 1, 0.2f, titleColour.r, titleColour.g, titleColour.b, 0.65f);
    Quad(x0, y0 + th, (float)d->w, (float)d->h, 0, 0, 1, 1, dialogColour.r, dialogColour.g, dialogColour.b, 0.9f);
    if (frameLines) {
        const float g = blackLines ? 0.0f : 0.75f;
        QuadLine(d->x, dy, d->w, (int)th, g, g, g);
        QuadLine(d->x, dy + (int)th, d->w, d->h, g, g, g);
        // Parameter 6 is set to 1 again after the frame lines, before more quads and text; the
        // same pairing follows the QuadLine calls below.
        Render.SetParams(6, 1);
    }
    font1.AffString_c2((float)(d->x + (d->w - 16) / 2 + 8), y0 + (d->titleScale - d->textScale) * lh * 0.5f, d->text,
                       s, 1, 1, 1);

    DialogItem* panel = d->panel;
    // Control positions are relative to the body, below the title bar. They start from dy, not
    // d->y, so hit tests follow the dialog while it is lifted.
    const float bodyY = y0 + th;
    auto sx = [&](const DialogItem* c) { return x0 + (float)c->x; };
    auto sy = [&](const DialogItem* c) { return bodyY + (float)c->y; };
    auto inside = [&](const DialogItem* c) {
        return zone((int)sx(c), (int)sy(c), (int)sx(c) + c->w, (int)sy(c) + c->h);
    };
    bool otherPressed = false;  // a check box, button or slider pressed while a field has the focus
    bool controlPressed = false;  // any control that takes a press (the focused field's end passes it on)
    // This pass must finish before any control acts: a field that loses the focus, or a file list,
    // has to know whether the press belongs to a control that comes later in the panel. Boxes are
    // drawn here too, so that they lie beneath the other controls whatever their order.
    for (int i = 0; i < panel->count; i++) {
        DialogItem* c = panel->children[i];
        c->seen = false;
        if (focus && pressed(*this) && inside(c) &&
            (c->kind == DIALOG_CHECK || c->kind == DIALOG_BUTTON || c->kind == DIALOG_SLIDER))
            otherPressed = true;
        if (pressed(*this) && inside(c) && c != focus &&
            (c->kind == DIALOG_CHECK || c->kind == DIALOG_BUTTON || c->kind == DIALOG_SLIDER ||
             c->kind == DIALOG_EDIT || c->kind == DIALOG_LIST || c->kind == DIALOG_FILES))
            controlPressed = true;
        if (c->kind != DIALOG_BOX) continue;
        const float bx = sx(c), by = sy(c);
        Render.SetTexture(dialogSkin);
        Quad(bx, by, (float)c->w, (float)c->h, 0, 0, (float)c->cw / (float)d->referenceWidth,
             (float)c->ch / (float)d->referenceHeight, 0.3f, 0.3f, 0.3f, 0.5f);
        Render.Flush();
        Render.SetTexture(1023);
        Render.SetParams(6, 0);
        const float r = bx + (float)c->w, b = by + (float)c->h;
        Render.Line(bx, b, r, b, 0.75f, 0.75f, 0.75f);
        Render.Line(bx, by, bx, b, 0.75f, 0.75f, 0.75f);
        Render.Line(r, by, r, b, 0.75f, 0.75f, 0.75f);
        // The top line is broken for the caption. At scale 1 it runs to 24, the caption starts at
        // 30, and the line resumes 10 pixels after the text, or not at all when the caption
        // reaches the right edge.
        const float gapEnd = bx + 40 * d->textScale + font1.LenStrings(c->text, 0.8f * s);
        Render.Line(bx, by, bx + 24 * d->textScale, by, 0.75f, 0.75f, 0.75f);
        if (gapEnd < r) Render.Line(gapEnd, by, r, by, 0.75f, 0.75f, 0.75f);
        Render.SetParams(6, 1);
        font1.AffString2(bx + 30 * d->textScale, by - lineHeight(0.8f * s) / 2, c->text, 0.8f * s, 1, 1, 1);
    }

    // Swings between 0.3 and 0.5. It lights the focused field, and its upper half (above 0.4) also
    // switches the cursor on, so both blink together.
    const float pulse = 0.4f + 0.1f * std::sin(blink * 0.942477f);
    // Each child gets its background first, then the keyboard highlight, then its content, which
    // is why the kind is switched on twice.
    for (int i = 0; i < panel->count; i++) {
        DialogItem* c = panel->children[i];
        const float cx = sx(c), cy = sy(c);
        const float u1 = (float)c->w / (float)d->referenceWidth, v1 = (float)c->h / (float)d->referenceHeight;
        const bool keyItem = i == d->keyboardItem;
        // Space stands for a press on the keyboard item, but not until holdOff has run out.
        const bool space = keyItem && TabKeys[32] && holdOff == 0 && !idle;
        switch (c->kind) {
        case DIALOG_EDIT: {
            const bwTextCtrl* t = static_cast<const bwTextCtrl*>(c);
            const float level = focus == c ? pulse : 0.3f;
            Render.SetParams(6, 104);
            Render.SetTexture(dialogSkin);
            // A multi-line field leaves 16 pixels at its right edge without background.
            Quad(cx, cy, (float)(t->multiLine ? c->w - 16 : c->w), (float)c->h, 0, 0, u1, v1, level, level, level, 1);
            Render.Flush();
            Render.SetParams(6, 1);
            break;
        }
        case DIALOG_BUTTON:
            Render.SetTexture(buttonSkin);
            Quad(cx, cy, (float)c->w, (float)c->h, 0, 0, u1, v1, buttonColour.r, buttonColour.g, buttonColour.b, 0.5f);
            break;
        case DIALOG_BITMAP:
        case DIALOG_LIST:
            Render.SetTexture(dialogSkin);
            Quad(cx, cy, (float)c->w, (float)c->h, 0, 0, u1, v1, 0, 0, 0, 0.4f);
            break;
        default:
            break;
        }
        if (keyItem) {
            Render.SetTexture(1023);
            Quad(cx - 2, cy - 2, (float)c->w + 4, (float)c->h + 4, 0, 0, 1, 1, 1, 0, 0, 0.25f);
            Render.Flush();
        }
        switch (c->kind) {
        case DIALOG_TEXT_KIND:
            if (static_cast<bwStaticText*>(c)->centred)
                font1.AffString_c2(cx + (float)c->w / 2, cy, c->text, 0.9f * s, 1, 1, 1);
            else
                AffStringFormat(cx, cy, c->text, (float)c->w, (float)c->h, s);
            break;
        case DIALOG_EDIT: {
            bwTextCtrl* t = static_cast<bwTextCtrl*>(c);
            const bool clickIn = pressed(*this) && inside(c);
            const bool take = clickIn || space;
            // focusTaken lets a single field win the focus in a frame. Resetting the fade and the
            // slide starts the lift from the dialog's resting position.
            if (take && focus != c && !focusTaken) {
                focusTaken = true;
                SetVoidAction();
                focus = c;
                focusFade = 0;
                keyboardSlide = 0;
                if (keyboardEnabled) keyboardSlideSpeed = 0.05f;
                keyboardVisible = true;
            } else if (focus == c && pressed(*this) && !clickIn) {
                // The press that ends the typing also does what it was aimed at (a button, a
                // box, another field); only a press on no control is used up by the end.
                focus = nullptr;
                result = c->id;
                t->anchor = -1;
                if (!focusTaken) {
                    if (!controlPressed) SetVoidAction();
                    if (keyboardEnabled) keyboardSlideSpeed = -0.05f;
                }
            } else if (focus == c && TabKeys[13] && !t->multiLine) {
                TabKeys[13] = 0;
                Bouton[0] = 0;
                result = c->id;
                focus = nullptr;
                if (!keyboardRequested && keyboardEnabled) keyboardSlideSpeed = -0.05f;
            } else if (focus == c) {
                // A field reports its id in every frame it keeps the focus, not just when its text
                // changes.
                result = c->id;
            }
            // The keyboard item takes the focus without a press. With the on-screen keyboard on,
            // it does so only when nothing has the focus; otherwise it takes it from any other
            // control. This runs after the endings above, so a field that has just ended gets the
            // focus back while keyboardItem still points to it.
            if (keyItem && !idle && (keyboardEnabled ? focus == nullptr : focus != c)) focus = c;
            if (focus == c) keyboardScroll = (float)(c->y + c->h);
            const float r = (float)relief;
            EditCursor(cx + 4 + r, cy + 2 + r, t, pulse > 0.4f, s, focus == c);
            QuadLine((int)cx, (int)cy, c->w, c->h, 0.8f, 0.8f, 0.8f);
            Render.SetParams(6, 1);
            break;
        }
        case DIALOG_CHECK: {
            const float box = 18 * d->titleScale, in = 14 * d->titleScale;
            // Centres the 18-unit box in the control's height; the 14-unit mark inside leaves a
            // margin of 2 on each side.
            const float by = cy + ((float)c->h - box) * 0.5f;
            Render.SetTexture(dialogSkin);
            Quad(cx, by, box, box, 0, 0, 1, 1, 0, 0.5f, 0, 0.5f);
            Render.SetTexture(1023);
            Quad(cx + (box - in) / 2, by + (box - in) / 2, in, in, 0, 0, 1, 1, c->value ? 1.0f : 0.0f, 0, 0, 0.5f);
            font1.AffString2(cx + 24 * d->titleScale, cy + ((float)c->h - lineHeight(0.9f * s)) / 2, c->text,
                             0.9f * s, 1, 1, 1);
            if ((pressed(*this) && inside(c)) || space) {
                c->value = !c->value;
                result = c->id;
                SetVoidAction();
            }
            break;
        }
        case DIALOG_BITMAP: {
            bwBitmapButton* b = static_cast<bwBitmapButton*>(c);
            // The pixels are uploaded only when the control is new or marked dirty, or after a
            // reload. An image without pixels or with an empty size leaves dirty set, so the
            // upload is tried again in later frames.
            if (b->texture >= 0 && (b->dirty || reloaded) && b->image && b->image->pixels && b->image->w > 0 &&
                b->image->h > 0) {
                b->dirty = false;
                // The number may still hold an earlier texture, which is freed before the same
                // number is created again.
                if (Render.Textures->is(b->texture)) Render.FreeTexture(b->texture);
                Render.CreateTexture(b->texture, b->image->w, b->image->h, b->image->pixels, b->image->w, b->image->h,
                                     1);
            }
            if (b->texture >= 0) {
                Render.SetTexture(b->texture);
                Render.Quad(cx, cy, (float)c->w, (float)c->h, 0, 0, 1, 1, 1, 1, 1, 1);
            }
            QuadLine((int)cx, (int)cy, c->w, c->h, 1, 1, 1);
            Render.SetParams(6, 1);
            break;
        }
        case DIALOG_BUTTON: {
            const bool over = inside(c);
            const float ly = cy + ((float)c->h - lineHeight(s)) * 0.5f;
            font1.AffString_c2(cx + (float)c->w / 2, ly, c->text, s, 1, 1, over ? 0.5f : 1.0f);
            QuadLine((int)cx, (int)cy, c->w, c->h, buttonColour.r * 0.3f + 0.5f, buttonColour.g * 0.3f + 0.5f,
                     buttonColour.b * 0.3f + 0.5f);
            Render.SetParams(6, 1);
            if ((pressed(*this) && over) || space) {
                result = c->id;
                SetVoidAction();
            }
            break;
        }
        case DIALOG_SLIDER:
            SliderDraw(cx, cy, static_cast<bwSlider*>(c));
            // Reports the id whenever the pointer is over the slider, pressed or not, so an answer
            // does not mean that the value changed.
            if (inside(c) && !idle) result = c->id;
            break;
        case DIALOG_LIST: {
            bwListBox* l = static_cast<bwListBox*>(c);
            const float r = lineHeight(dialogTextScale) * d->titleScale;
            // Counts whole rows only: a list 200 high with rows of 24 shows 8. A row height of 0
            // shows none instead of dividing by it.
            const int shown = r > 0 ? (int)((float)c->h / r) : 0;
            const float strip = 16 * d->titleScale;
            Render.SetTexture(dialogSkin);
            Quad(cx, cy, (float)c->w, (float)c->h, 0, 0, u1, v1, 0, 1, 1, 0.25f);
            Quad(cx + (float)c->w - strip, cy, strip, (float)c->h, 0, 0, 1, 1, 0, 1, 1, 0.4f);
            QuadLine((int)cx, (int)cy, c->w, c->h, 1, 1, 1);
            Render.SetParams(6, 1);
            // firstShown is a public field, and a negative one would index before the first row.
            l->firstShown = std::max(l->firstShown, 0);
            for (int k = 0; k < shown && l->firstShown + k < l->rowCount; k++) {
                const int row = l->firstShown + k;
                const float ry = cy + (float)k * r;
                const bool over = zone((int)cx + 1, (int)ry, (int)cx + c->w - 16, (int)(ry + r));
                // A multiple list marks rows through selection[], a single one through selected.
                if (l->multiple ? l->selection[row] != 0 : l->selected == row) {
                    Render.SetTexture(1023);
                    Quad(cx + 1, ry, (float)c->w - 17, r, 0, 0, 1, 1, 1, 0.1f, 0, 0.35f);
                }
                font1.AffString2(cx + 1, ry, getStringCompletion(l->rows[row], dialogTextScale, c->w - 16),
                                 dialogTextScale, 1, over ? 0.0f : 1.0f, over ? 0.0f : 1.0f);
                if (!over || !pressed(*this)) continue;
                // A double click picks the row and reports the list, in both modes. A single press
                // toggles the row in a multiple list without reporting it, and does nothing to a
                // row of a single list.
                if (doubleClick) {
                    l->selected = row;
                    result = c->id;
                    SetVoidAction();
                } else if (l->multiple) {
                    l->selection[row] = !l->selection[row];
                    SetVoidAction();
                }
            }
            if (pressed(*this) && zone((int)(cx + (float)c->w - strip), (int)cy, (int)cx + c->w, (int)cy + c->h)) {
                const float part = (float)c->h / (float)(shown + 1);
                l->firstShown = std::max(std::min((int)(((float)yMouse - cy) / part), l->rowCount - shown), 0);
                SetVoidAction();
            }
            // An empty list has no thumb, which also avoids dividing by 0. The thumb's top follows
            // the share of rows scrolled past: 50 of 200 rows in a height of 100 puts it at 25.
            if (l->rowCount > 0) {
                const float ty = cy + (float)c->h * (float)l->firstShown / (float)l->rowCount;
                Render.SetTexture(1023);
                Quad(cx + (float)c->w - strip, ty, 15 * d->titleScale, std::max(r, 4.0f), 0, 0, 1, 1, 0, 0, 0, 0.6f);
            }
            break;
        }
        case DIALOG_FILES: {
            const int id = drawFileList(static_cast<bwFileCtrl*>(c), cx, cy, d->textScale, otherPressed);
            // Copied only when it is a real id, so that -1 does not erase the answer of an earlier
            // control.
            if (id >= 0) result = id;
            break;
        }
        case DIALOG_PATH: {
            bwPathControl* pc = static_cast<bwPathControl*>(c);
            const std::vector<std::string> parts = PathComponents(c->text);
            const float ts = 0.9f * s, gap = 8 * d->textScale;
            // The gap is split in two halves, one on each side of a name, and belongs to the
            // name's clickable width.
            const float sep = font1.LenStrings("/", ts) + gap;
            std::vector<float> widths;
            float total = 0;
            for (const std::string& part : parts) {
                widths.push_back(font1.LenStrings(part.c_str(), ts) + gap);
                // Adds a separator for each component, although none is drawn after the root or
                // the last name, so the total errs on the long side.
                total += widths.back() + sep;
            }
            // Leading names (after the root) left out while the line is too long.
            size_t first = parts.size() > 1 ? 1 : parts.size();
            const float dots = font1.LenStrings("..", ts) + gap + sep;
            // The first and last components always stay. For "/home/user/docs/work", dropping
            // "home" and then "user" leaves first at 3, and the line shows the root, "..", "docs"
            // and "work".
            while (total > (float)c->w && first + 1 < parts.size()) {
                total -= widths[first] + sep;
                // The dots are drawn once however many names are left out, so their width is added
                // with the first one only.
                if (first == 1) total += dots;
                first++;
            }
            float px = cx;
            const float ty = cy + ((float)c->h - lineHeight(ts)) * 0.5f;
            for (size_t k = 0; k < parts.size(); k++) {
                // The first name left out draws the dots for the whole group; the others draw
                // nothing and do not advance px.
                if (k > 0 && k < first) {
                    if (k == 1) {
                        font1.AffString2(px + gap / 2, ty, "..", ts, 0.7f, 0.7f, 0.7f);
                        font1.AffString2(px + dots - sep, ty, "/", ts, 0.6f, 0.6f, 0.6f);
                        px += dots;
                    }
                    continue;
                }
                const bool over = zone((int)px, (int)cy, (int)(px + widths[k]), (int)cy + c->h) && !idle;
                if (over) {
                    Render.SetTexture(1023);
                    Quad(px, cy, widths[k], (float)c->h, 0, 0, 1, 1, 1, 1, 1, 0.2f);
                }
                font1.AffString2(px + gap / 2, ty, parts[k].c_str(), ts, 1, 1, over ? 0.5f : 1.0f);
                px += widths[k];
                if (k + 1 < parts.size() && k > 0) {
                    font1.AffString2(px, ty, "/", ts, 0.6f, 0.6f, 0.6f);
                    px += sep;
                }
                if (over && pressed(*this)) {
                    if (doubleClick) {
                        // k counts the hidden components too, so PathComponentPath gives the right
                        // folder for it even when the line is shortened. A single press is used up
                        // without a result.
                        pc->clicked = (int)k;
                        result = c->id;
                    }
                    SetVoidAction();
                }
            }
            Render.SetParams(6, 1);
            break;
        }
        case DIALOG_GAUGE: {
            const bwGauge* g = static_cast<const bwGauge*>(c);
            Render.SetTexture(dialogSkin);
            Quad(cx, cy, (float)c->w, (float)c->h, 0, 0, u1, v1, 0, 0, 0, 0.3f);
            // The 6 leaves a border of 3 on both sides: position 50 of 200 in a width of 106 fills
            // 20.5. A range of 0 counts as complete, and near position 0 the negative width is cut
            // to 0 below.
            const float fill = g->range != 0 ? (float)c->w * (float)g->position / (float)g->range - 6 : (float)c->w - 6;
            Render.SetTexture(1023);
            Quad(cx + 3, cy + 3, std::max(fill, 0.0f), (float)c->h - 6, 0, 0, 1, 1, 0, 1, 0, 0.5f);
            char percent[32];
            // The product is taken in 64 bits, since a position of 30,000,000 times 100 no longer
            // fits in 32.
            std::snprintf(percent, sizeof percent, "%d%%",
                          g->range != 0 ? (int)((int64_t)g->position * 100 / g->range) : 100);
            font1.AffString_c2(cx + (float)c->w / 2, cy + ((float)c->h - lineHeight(s)) / 2, percent, s, 1, 1, 1);
            break;
        }
        default:
            break;
        }
    }
    Render.Flush();
    // Cleared only after the loop, so that each bitmap of this dialog has seen the reload.
    reloaded = false;
    return result;
}

// Only draws: it reads no button or key and reports nothing, so the caller advances position and
// calls it again.
void bwGraphicalInterface::DrawDialog(bwGenericProgressDialog* p) {
    const int top = (int)((float)menuBarRows * lineHeight(dialogTextScale));
    // Keeps the drawing below the menu bar; the full viewport is put back at the end, after the
    // flush.
    Render.SetViewport(0, top, screenWidth, screenHeight);
    const float th = (float)font1.height * p->textScale * dialogTextScale;
    const float s = p->textScale * dialogTextScale;
    const float x = (float)p->x, y = (float)p->y, w = (float)p->w, h = (float)p->h;
    Render.SetParams(6, 1);
    Render.SetTexture(dialogSkin);
    Quad(x, y, w, th, 0, 0, 1, 0.2f, titleColour.r, titleColour.g, titleColour.b, 0.65f);
    Quad(x, y + th, w, h, 0, 0, 1, 1, dialogColour.r, dialogColour.g, dialogColour.b, 0.9f);
    if (frameLines) {
        QuadLine(p->x, p->y, p->w, (int)th, 0.75f, 0.75f, 0.75f);
        QuadLine(p->x, p->y + (int)th, p->w, p->h, 0.75f, 0.75f, 0.75f);
        Render.SetParams(6, 1);
    }
    font1.AffString_c2((float)(p->x + (p->w - 16) / 2 + 8), y, p->text, s, 1, 1, 1);
    font1.AffString_c2(x + 0.4f * w + 8, y, p->caption, s, 1, 1, 1);
    // The bar takes 80% of the width and 40% of the height: a dialog 400 wide gets a bar of 320
    // with 40 free on either side.
    const int b = (int)(0.8f * w), bh = (int)(0.4f * h);
    const float bx = x + (w - (float)b) / 2, by = y + 24 * p->textScale + (h - (float)bh) / 2;
    Render.SetTexture(1023);
    Quad(bx, by, (float)b, (float)bh, 0, 0, 1, 1, 0, 0, 0, 0.3f);
    // A maximum of 0 or less shows a full bar and 100%, and avoids the division.
    const float fill = p->maximum > 0 ? (float)b * (float)p->position / (float)p->maximum - 6 : (float)b - 6;
    Quad(bx + 3, by + 3, std::max(fill, 0.0f), (float)bh - 6, 0, 0, 1, 1, 0, 1, 0, 0.5f);
    char percent[32];
    std::snprintf(percent, sizeof percent, "%d%%",
                  p->maximum > 0 ? (int)((int64_t)p->position * 100 / p->maximum) : 100);
    font1.AffString_c2(x + 0.4f * w + 8, by + 3, percent, s, 1, 1, 1);
    font1.AffString_c2(bx + (float)b / 2, by + ((float)bh - th) / 2, p->message, s, 1, 1, 1);
    Render.Flush();
    Render.SetViewport(0, 0, screenWidth, screenHeight);
}
