/*
 * Defines the storage for the script library's hooks, global pointers through which its built-ins
 * reach an editor that may not be there. They are constant-initialised, so they hold these values
 * before any dynamic initialiser runs, and a hook set by one is not overwritten later. A null hook
 * has to be tested before the call; the clipboard hook alone starts with a working function.
 */
#include "scriptlib/editorhooks.h"

#include "core/vector.h"
#include <string>

#include "platform/shell/clipboard.h"

int (*SECONDARY_SCENE_LOAD_IN_EDITOR)(int slot, const char* file) = nullptr;
void (*UPDATE_SCRIPT_PTR_SECONDARY_SCENE_LOAD_IN_EDITOR)(Program* p) = nullptr;
void (*UPDATE_VERTEX_BUFFER_ADDED)(int n) = nullptr;
int (*AddShaderVariablePublic)(int, const char*, float, float, float, float) = nullptr;
void (*AddIntVariablePublic)(Variable*) = nullptr;
void (*AddFloatVariablePublic)(Variable*) = nullptr;
void (*AddVectorVariablePublic)(Variable*) = nullptr;
int (*TEXTURE_FROM_WINDOW_TEXTURE)() = nullptr;
void (*CREATE_NEW_TEXTURE_FROM_OBJECT_SINGLE)(CObject3D*, IMAGE_DATAS*, CVector, CVector, int, int) = nullptr;

namespace {

// The shell's clipboard, each line feed written as CR LF.
void shellClip(const char* text, int len)
{
    std::string s;
    // Stops at len characters or at the first zero, whichever comes first; a null text or a len of
    // 0 or less leaves s empty.
    for (int i = 0; text && i < len && text[i]; i++) {
        // "a\nb" with len 3 becomes the four characters a, CR, LF, b; len counts the input, not
        // the added CRs.
        if (text[i] == '\n') s += '\r';
        s += text[i];
    }
    // Reached for an empty s too; the pointer passed is valid only until s is destroyed on return.
    SetClipBoard(s.c_str());
}

}  // namespace

void (*SCRIPT_SETCLIP)(const char* text, int len) = shellClip;
void (*SCRIPT_REQUEST_STOP)() = nullptr;
int (*SCRIPT_WINDOW_WIDTH)() = nullptr;
void (*SCRIPT_SET_FOCUS)() = nullptr;
void (*SCRIPT_RENDER_SCENE)(bool) = nullptr;
void (*SCRIPT_UPDATE_FRAME)(bool) = nullptr;
bool (*SCRIPT_COMPUTE_LIGHTING)(ZOR*) = nullptr;
void (*SCRIPT_DAY_NIGHT)(float night, float red) = nullptr;
bool (*SCRIPT_ENV_LOAD)(const char* path, const char* name, const char* data, int size) = nullptr;
void (*SCRIPT_ENV_RESTORE)() = nullptr;
void (*SCRIPT_CREATE_DIALOG)(bwDialog*) = nullptr;
void (*SCRIPT_DIALOG_DELETED)(bwDialog*) = nullptr;
WPanel* (*SCRIPT_GET_PANEL_BY_NAME)(const char*) = nullptr;
// Unlike the hooks around them, these two point at objects, not functions; nothing here creates or
// frees the fonts.
Fonte* SCRIPT_FONT_NORMAL = nullptr;
Fonte* SCRIPT_FONT_HIGHLIGHT = nullptr;
bool (*SCRIPT_COMMAND)(char* line, ZOR* scene) = nullptr;
void (*SCRIPT_SCENE_CLEAN)() = nullptr;
int (*SCRIPT_CREATE_TEXTURE_PROBE)(int, CVector, Fonction*) = nullptr;
int (*SCRIPT_CREATE_TEXTURE_REFLECTION)(int, CVector, CVector, Fonction*, int) = nullptr;
int (*SCRIPT_DRAW_SECONDARY_PROBE)(int, int, CVector, Fonction*) = nullptr;
int (*SCRIPT_DRAW_SECONDARY_PROBE4)(int, int, CVector, Fonction*) = nullptr;
void (*SCRIPT_PROBE_PARAMS)(CVector, CMatrix*, int, int*, int*, int*, int*, CVector*, CVector*) = nullptr;
void (*SCRIPT_DRAW_BROUILLARD)(float, float, float, int, float, float, float, float) = nullptr;
