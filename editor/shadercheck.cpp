// The check of a saved shader against the scenes' shader slots that use it, and three scene
// queries beside it.
#include "editor/shadercheck.h"

#include "editor/framekeys.h"
#include "editor/globals.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "scriptlib/script_shaders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int ShaderChecksCompiled = 0;

bool CheckErrorShaderEditor(ZOR* scene, int slot, const char* text) {
    if (!scene || !text || slot < 0 || slot >= SCENE_USER_SHADERS) return false;
    const int kind = scene->UserShaderKinds[slot];
    const std::string source = std::string(ShaderKindHeader(kind)) + text;
    CVertexBuffer* vb = new CVertexBuffer();
    vb->SetAPI(&Render);
    vb->BasicEffect();
    char* message = vb->SetVertexProgram(source.c_str(), kind);
    ShaderChecksCompiled++;
    const bool ok = message == nullptr;
    std::free(message);
    vb->Release();
    delete vb;
    return ok;
}

int WitchShaderName(ZOR* scene, const char* name) {
    if (!scene || !name) return -1;
    for (int i = 0; i < SCENE_USER_SHADERS; i++)
        if (scene->UserShaders[i] && std::strncmp(scene->UserShaderNames[i], name, 128) == 0) return i;
    return -1;
}

bool SceneTextureUsed(int n) {
    ZOR& z = Scene;
    for (int i = 0; i < z.NbWorldObjects; i++)
        if (const CObject3D* o = z.WorldObjects[i])
            for (int f = 0; f < o->nFaces; f++)
                if (o->Faces[f].nT == n) return true;
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (CObject3D* o = z.AddedObjects[i]) {
            const bool second = o->Rare.Made() && o->Rare->SecondTexture;
            for (int f = 0; f < o->nFaces; f++)
                if (o->Faces[f].nT == n || (second && o->Faces[f].nT2 == n)) return true;
        }
    return false;
}
