/*
 * Builds extruded text meshes with the shared manager gen3d and hands out deep copies of them. A
 * font must be loaded first, as both text calls raise an error while gen3dloaded is 0. One call
 * turns the copy into the single drawn buffer and discards it, the other gives the copy to the
 * scene as a new added object.
 */
#include "scriptlib/script_text3d.h"

#include "core/framestate.h"
#include "gui/font3d.h"
#include "gui/fontfiles.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/scriptpaths.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_text.h"
#include "scriptlib/scriptargs.h"

#include <cstdio>
#include <cstring>
#include <string>

CFont3DManager gen3d;
uint8_t gen3dloaded = 0;
char namefontactual[1300] = "";
CVertexBuffer* VB_3DTEXT = nullptr;
CVertexBuffer* VB_3DTEXTEDGES = nullptr;

namespace {

// The shape parameters, the string built by the manager and its deep copy, centred, scaled by
// `scale` and given nt and env as its faces' textures; null when the manager made no mesh.
CObject3D* buildCopy(Variable* a, bool forScene) {
    const int nt = a[1].intValue, env = a[2].intValue;
    gen3d.setParams(0, 0, nt);
    gen3d.setParams(9, a[3].intValue == 1 ? 1 : 0);
    gen3d.setParams(7, a[4].intValue);
    gen3d.setParams(6, a[5].intValue);
    gen3d.setParams(10, a[6].intValue);
    gen3d.setParams(11, a[7].intValue);
    // A scene copy needs only the mesh, so the manager's buffers are turned off and its earlier
    // string cleaned before the new one is generated.
    if (forScene) {
        gen3d.buffers = 0;
        gen3d.clean();
    }
    gen3d.genString(scripttext::Text(a[0]));
    if (!gen3d.stringMesh) return nullptr;
    // The manager keeps its own mesh; the caller owns this copy and must free it or hand it on.
    CObject3D* copy = gen3d.stringMesh->Duplicate2();
    if (!copy) return nullptr;
    copy->SetRefTexture();
    copy->BoundingCentered();
    const float s = a[8].floatValue;
    for (int i = 0; i < copy->nVertices; i++) {
        CVector& p = copy->Vertices[i].Stok;
        p.x *= s, p.y *= s, p.z *= s;
    }
    for (int f = 0; f < copy->nFaces; f++) {
        copy->Faces[f].nT = (short)(nt & 0xffff);
        copy->Faces[f].nT2 = (short)(env & 0xffff);
    }
    return copy;
}

}  // namespace

int script_draw_3dtext_setfont(Variable* a) {
    char folder[FONT_PATH_SIZE];
    GetDirectoryFonts(folder);
    char path[sizeof namefontactual];
    // The precisions bound the path to 1029 + 1 + 200 = 1230 characters, which fits namefontactual
    // with its terminator.
    std::snprintf(path, sizeof path, "%.1029s/%.200s", folder, scripttext::Text(a[0]));
    if (std::strcmp(path, namefontactual) == 0 && gen3dloaded) return 0;
    // Recorded only once loaded: a missing font is reported at every call.
    if (!ScriptFileExists(path)) {
        char message[1400];
        std::snprintf(message, sizeof message, "Error file %s not found.", path);
        return ScriptRuntimeError("setFont3DText", message);
    }
    // The old font is forgotten before loading, so a failed load leaves no font marked as loaded
    // and the same name is tried again at the next call.
    gen3dloaded = 0;
    namefontactual[0] = 0;
    gen3d.clean();
    gen3d.init(0);
    gen3d.set(&Render);
    gen3d.buffers = 0;
    if (!gen3d.load(path)) return 0;
    std::snprintf(namefontactual, sizeof namefontactual, "%s", path);
    gen3dloaded = 1;
    return 1;
}

int script_draw_3dtext(Variable* a) {
    // The previous text goes before any check, so a call that fails leaves nothing to draw.
    if (VB_3DTEXT) {
        FreeVB(VB_3DTEXT);
        VB_3DTEXT = nullptr;
    }
    VB_3DTEXTEDGES = nullptr;
    if (!gen3dloaded) return ScriptRuntimeError("gen3DText", "Wrong value.");
    CObject3D* copy = buildCopy(a, false);
    if (!copy) return 0;
    VB_3DTEXT = Render.CreateMultiGroupFrom(copy, 0x81008D);
    // Borrowed from the manager, which is why the pointer is only cleared above and not freed.
    VB_3DTEXTEDGES = gen3d.stringBuffers[2];
    copy->Free();
    delete copy;
    return 0;
}

int script_draw_3dtext_added(Variable* a) {
    if (!gen3dloaded) return ScriptRuntimeError("gen3DTextToAdded", "Wrong value.");
    ZOR& z = ScriptRunScene();
    const int n = z.NbAddedObjects;
    // Checked before the mesh is built, so a full scene costs no work and leaves no copy to free.
    if (n < 0 || n >= SCENE_OBJECTS) return -1;
    CObject3D* copy = buildCopy(a, true);
    if (!copy) return -1;
    copy->Status = 10;
    copy->Modified = 1;
    z.AddedObjects[n] = copy;
    if (z.AddedVisible) z.AddedVisible[n] = 1;
    if (z.AddedShadowsToggle) z.AddedShadowsToggle[n] = 0;
    // The object and its flags are in place before the count makes the slot visible to the buffer
    // creation and the box update below.
    z.NbAddedObjects = n + 1;
    if (z.AddedVB && z.RenderDevice) z.CreateVertexBufferAdded(n);
    const bool secondary = &z != &Scene;
    // A scene other than the main one has its lights pushed around the box update; the push and
    // the pop must stay paired under the same test.
    if (secondary) PUSH_LIGHTS(&z);
    z.Boxes();
    if (secondary) POP_LIGHTS();
    return n;
}
