#include "scene/zor.h"

#include "scene/stream/myfile.h"
#include "render/3d_api_base.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

ZOR* ActualScene = nullptr;
ZOR* ActualTextureScene = nullptr;

ZOR::~ZOR() {
    DeleteAllInsideFiles();
    for (int i = 0; i < SCENE_TEXTURES; i++) {
        free(Textures[i].pixels);
        free(Bumps[i].pixels);
    }
}

ZORFile* ZOR::LoadingInsideFile(const char* name) {
    for (CElement<ZORFile>* e = InsideFiles.first; e; e = e->next) {
        InsideFiles.current = e;
        if (strcmp(TRUNK(e->data.name), name) == 0) return &e->data;
    }
    return nullptr;
}

bool ZOR::IsInsideFile(const char* name) { return LoadingInsideFile(name) != nullptr; }

bool ZOR::DeleteInsideFile(const char* name) {
    if (!LoadingInsideFile(name)) return false;
    free(InsideFiles.current->data.data);
    InsideFiles.DeleteAndGetNext();
    return true;
}

void ZOR::SavingInsideFile(const char* name, const char* data, int size) {
    DeleteInsideFile(name);
    ZORFile f;
    snprintf(f.name, sizeof(f.name), "%s", name);
    f.size = size > 0 ? size : 0;
    f.data = (char*)malloc(f.size ? (size_t)f.size : 1);
    if (f.size) memcpy(f.data, data, (size_t)f.size);
    InsideFiles.Add(f);
}

void ZOR::DeleteAllInsideFiles() {
    for (CElement<ZORFile>* e = InsideFiles.first; e; e = e->next) free(e->data.data);
    InsideFiles.Free();
}

void ZOR::UpdateTextureFromRaw(int i) {
    if (i < 0 || i >= SCENE_TEXTURES) return;
    InfoTexture& t = Textures[i];
    if (!t.pixels || t.width <= 0 || t.height <= 0) return;
    Render.CreateTexture(i, t.width, t.height, t.pixels, t.width, t.height, 1);
    Render.DuplicateTexture(i + 2048, i);
}
