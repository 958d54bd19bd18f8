// The edit field of script dialogs (kind 1): a single- or multi-line text the user types into
// while it has the focus, drawn and edited by bwGraphicalInterface::EditCursor. Typing is bounded
// (4,096 characters, 512 lines); a text a script sets with more lines is drawn up to line 512.
#pragma once

#include "gui/dialog.h"

constexpr int TEXTCTRL_MAX = 4096;
constexpr int TEXTCTRL_MAX_LINES = 512;

struct bwTextCtrl : bwControl {
    char edited[TEXTCTRL_MAX + 1] = "";
    int32_t cursor = 0;
    int32_t firstLine = 0;
    int32_t multiLine = 0;
    float scrollX = 0;
    int32_t anchor = -1;  // the selection runs from here to the cursor (-1: none)

    bwTextCtrl(DialogItem* parentOf, int idOf, const char* caption, bwPoint at, bwSize size);
    bwTextCtrl(DialogItem* parentOf, int idOf, const char* caption, bwPoint at, bwSize size, int);
    // Replaces the text (carriage returns removed, cut to TEXTCTRL_MAX); cursor at the end.
    void SetValue(const char* value);
};

// The characters a field accepts from the keyboard, and those of file names.
bool iskeyallowed(char c);
bool KeyAllowed(int code);
bool isfilekeyallowed(char c);
