// "Animation Script Options": which of the scene's four script slots the script editor shows, its
// name and compile summary, and the declarations of its globals to the clipboard.
#include "editor/panels.h"

#include "animation/keyframes.h"
#include "core/log.h"
#include "editor/scriptcompile.h"
#include "editor/scripttexts.h"
#include "gui/edit.h"
#include "script/program.h"
#include "script/variable.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const SCRIPT_OPTIONS = "Animation Script Options";

// Part p (1 or 2) of item 1 or 2 holds slot (item - 1) x 2 + p - 1.
int32_t* slotPart(WPanel* panel, int slot) {
    if (!panel) return nullptr;
    const int code = 1 + slot / 2;
    for (int i = 0; i < panel->item_count; i++)
        if (panel->items[i].code == code) return slot % 2 == 0 ? &panel->items[i].aux1 : &panel->items[i].aux2;
    return nullptr;
}

void switchTo(int k) {
    if (k < 0 || k > 3 || k == SCRIPT_CHECK) return;
    PushTextEditor(SCRIPT_CHECK);
    PopTextEditor(k);
}

// The shown slot's part on, the other three off.
void showSlot(WPanel* panel) {
    for (int s = 0; s < 4; s++)
        if (int32_t* part = slotPart(panel, s)) *part = s == SCRIPT_CHECK ? -10 : 0;
}

}  // namespace

void ManagePanelScriptOptions() {
    WPanel* panel = GetPanelByName(SCRIPT_OPTIONS);
    if (ANIM) SCRIPT_CHECK = SCRIPT_CHECK_ACTUAL;
    for (int s = 0; s < 4; s++) {
        const int32_t* part = slotPart(panel, s);
        if (part && *part < 0 && s != SCRIPT_CHECK) {
            switchTo(s);
            break;
        }
    }
    if (ANIM) SCRIPT_CHECK_ACTUAL = SCRIPT_CHECK;
    showSlot(panel);
}

void ChangePanelScriptOptionsEditor(int k) {
    WPanel* panel = GetPanelByName(SCRIPT_OPTIONS);
    switchTo(k);
    if (ANIM == 1) SCRIPT_CHECK_ACTUAL = SCRIPT_CHECK;
    showSlot(panel);
}

void QuickChangePanelScriptOptionsEditor(int k) { switchTo(k); }

int GetNumPanelScriptOptions() { return SCRIPT_CHECK; }

bool GlobalDeclarations(char* out, int room) {
    if (room <= 0) return false;
    out[0] = 0;
    if (init_anim_prog != 1 || !AnimProg) return false;
    int used = 0;
    for (int i = 0; i < AnimProg->globalCount; i++) {
        const Variable& v = AnimProg->globals[i];
        const char* form = nullptr;
        switch (v.type) {
        case VAR_INT: form = "int %s;\n"; break;
        case VAR_FLOAT: form = "float %s;\n"; break;
        case VAR_INT_ARRAY: form = "int* %s;\n"; break;
        case VAR_FLOAT_ARRAY: form = "float* %s;\n"; break;
        case VAR_BLOCK: form = "struct %s;\n"; break;
        case VAR_STRING: form = "char* %s;\n"; break;
        default: continue;
        }
        char line[512];
        const int n = std::snprintf(line, sizeof line, form, v.name ? v.name : "");
        // A line cut to 511 characters or one past the buffer would be half a declaration: the
        // text keeps the whole lines that fit.
        if (n < 0 || n >= (int)sizeof line || used + n >= room) break;
        std::memcpy(out + used, line, (size_t)n + 1);
        used += n;
    }
    return true;
}

void command_animscript(unsigned code) {
    if (code != 1792) return;
    static char text[DECLARATIONS_TEXT];
    if (!GlobalDeclarations(text, sizeof text)) return;
    SetClip(text, (int)std::strlen(text) + 1);
}
