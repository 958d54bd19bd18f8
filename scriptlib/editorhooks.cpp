#include "scriptlib/editorhooks.h"

#include "core/vector.h"

int (*SECONDARY_SCENE_LOAD_IN_EDITOR)(int slot, const char* file) = nullptr;
void (*UPDATE_SCRIPT_PTR_SECONDARY_SCENE_LOAD_IN_EDITOR)(Program* p) = nullptr;
void (*UPDATE_VERTEX_BUFFER_ADDED)(int n) = nullptr;
int (*TEXTURE_FROM_WINDOW_TEXTURE)() = nullptr;
void (*CREATE_NEW_TEXTURE_FROM_OBJECT_SINGLE)(CObject3D*, IMAGE_DATAS*, CVector, CVector, int, int) = nullptr;
