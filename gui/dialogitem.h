// The common record of every dialog control, of a dialog's panel and of toolbar tools: a rectangle
// relative to the dialog, a caption, a value, the command id reported for it, its kind and up to
// 128 children. Scripts fill these records, so the add operation refuses a 129th child.
#pragma once

#include <cstdint>

constexpr int DIALOG_MAX_CHILDREN = 128;
constexpr int DIALOG_TEXT = 4096;

// Kinds of control (4 is not used).
enum DialogKind : int32_t {
    DIALOG_TEXT_KIND = 0,  // static text
    DIALOG_EDIT = 1,
    DIALOG_CHECK = 2,
    DIALOG_BOX = 3,        // titled frame
    DIALOG_BITMAP = 5,
    DIALOG_BUTTON = 6,
    DIALOG_SLIDER = 7,
    DIALOG_FILES = 8,
    DIALOG_LIST = 9,
    DIALOG_GAUGE = 10,
    DIALOG_PATH = 11,      // a path line (the editor's browsers; scripts make none)
};

struct DialogItem {
    DialogItem* parent = nullptr;
    int32_t x = 0, y = 0, w = 0, h = 0;      // relative to the dialog (a dialog: on screen)
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;  // as created
    char text[DIALOG_TEXT] = "";
    int32_t value = 0;
    int32_t id = -1;
    int32_t kind = DIALOG_TEXT_KIND;
    int32_t minimum = 0, maximum = 0;
    DialogItem* children[DIALOG_MAX_CHILDREN] = {};
    int32_t count = 0;
    bool seen = false;                       // cleared for every control each dialog drawing
    bool scriptFlag = false;
    bool dirty = false;                      // content changed (a bitmap uploads again)

    DialogItem() = default;
    DialogItem(int kindOf, int idOf, const char* caption, int px, int py, int pw, int ph);
    // Sets the caption, cut to the record's size.
    void SetText(const char* caption);
    // Adds a child (its parent becomes this record, its creation rectangle its rectangle); false
    // when the record already holds DIALOG_MAX_CHILDREN.
    bool Add(DialogItem* child);
};
