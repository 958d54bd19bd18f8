// The check of a saved shader against the scenes' shader slots that use it, and three scene
// queries beside it.
#include "editor/shadercheck.h"

#include "core/log.h"
#include "editor/framekeys.h"
#include "editor/globals.h"
#include "editor/init.h"
#include "editor/messages.h"
#include "editor/scriptrun.h"
#include "gui/panel.h"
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

namespace {

// Slot n of the scene compiled again from filename_shader: the new effect takes the old one's
// texture associations and parameters and everything that used the old one; when it does not
// compile the slot is left empty with nothing referring to the old effect, and ANIM is 0. The old
// effect is released only once nothing refers to it.
void recompileSlot(ZOR& z, int n) {
    CVertexBuffer* old = z.UserShaders[n];
    FSRSampleLevel0 = old->SampleLevel[0];
    FSRSampleLevel1 = old->SampleLevel[1];
    // Taken from the old effect, so that its release frees neither.
    char* associations[18];
    for (int k = 0; k < 18; k++) {
        associations[k] = old->AssociationNames[k];
        old->AssociationNames[k] = nullptr;
    }
    CList<ShaderElement> parameters = std::move(old->Elements);
    z.UserShaders[n] = nullptr;
    if (ShaderQuickCompile(&z, n, filename_shader) == 1) {
        CVertexBuffer* fresh = z.UserShaders[n];
        fresh->resetAssignation();
        for (int k = 1; k < 18; k++)
            if (associations[k]) fresh->setTextureAssociation(associations[k], k);
        z.RepointUserShader(old, fresh);
        old->Elements = std::move(parameters);
        ReapplyShaderElements(fresh, old);
        // The kept list itself, whatever its records' kinds (an array of no element stays).
        fresh->Elements = std::move(old->Elements);
        ReleaseSceneBuffer(old);
    } else {
        // Freed as a script's freeShader frees it: every reference cleared, the built-in effects
        // and the quad effect back. The slot keeps its name and kind.
        z.UserShaders[n] = old;
        z.FreeUserShader(n);
        ANIM = 0;
    }
    for (char* name : associations) std::free(name);
}

// The playback of the edited scene reset, as a stop leaves it: the display and animation flags a
// run-time error's stop sets, the playback's stop, the animation panel's play switch and key
// sliders (once that panel has its rows).
void resetPlayback() {
    ZOR& z = Scene;
    for (int i = 0; i < SCENE_OBJECTS; i++) z.AddedVisible[i] = z.WorldVisible[i] = z.AddedAnimated[i] = 1;
    StopPlayback();
    for (int code : {15, 3, 4})
        if (WItem* row = PanelRow("Render Parameters / Animations", code)) row->value = 0;
}

}  // namespace

void UpdateShader(ZOR* scene, const char* name) {
    if (!scene || !name) return;
    const int kept0 = FSRSampleLevel0, kept1 = FSRSampleLevel1;
    for (int n = 0; n < SCENE_USER_SHADERS; n++)
        if (scene->UserShaders[n] && std::strncmp(scene->UserShaderNames[n], name, 128) == 0) recompileSlot(*scene, n);
    FSRSampleLevel0 = kept0;
    FSRSampleLevel1 = kept1;
    if (!ANIM) resetPlayback();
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
