/*
 * Fills control records and links them into a tree by plain pointers, so a child must outlive its
 * parent's use of it.
 */
#include "gui/dialogitem.h"

#include <cstdio>

DialogItem::DialogItem(int kindOf, int idOf, const char* caption, int px, int py, int pw, int ph)
    : x(px), y(py), w(pw), h(ph), cx(px), cy(py), cw(pw), ch(ph), id(idOf), kind(kindOf) {
    SetText(caption);
}

// Passing the caption through "%s" keeps its percent signs literal.
void DialogItem::SetText(const char* caption) { std::snprintf(text, sizeof text, "%s", caption ? caption : ""); }

bool DialogItem::Add(DialogItem* child) {
    // Refusal precedes every write, so a rejected child keeps its parent and creation rectangle.
    if (!child || count >= DIALOG_MAX_CHILDREN) return false;
    child->parent = this;
    child->cx = child->x, child->cy = child->y, child->cw = child->w, child->ch = child->h;
    children[count++] = child;
    return true;
}
