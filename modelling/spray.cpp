// Spray preparation and the procedural mesh action.
#include "modelling/spray.h"

#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "modelling/welding.h"
#include "scene/banks.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <cstdio>

int SPRAY_MANIA = 0;
int SPRAY_VALUE_calc = 0, SPRAY_VALUE_create = 0, SPRAY_VALUE_adding = 0;
int pmesh_var_scale = 2000;
int pmesh_var_grid = 150;
int pmesh_var_decal = 2000;
int pmesh_var_keepmapping = 0;
CObject3D* (*ProceduralMeshHook)(CObject3D* o, CObject3D* part) = nullptr;

namespace {

// The slot of the current object of the active kind, or null when there is none.
CObject3D** currentSlot()
{
    // The index must pass both the count of the active kind and the array size SCENE_OBJECTS,
    // since it is used directly as a subscript below.
    const int i = Scene.CurrentWorldObject;
    const int count = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (i < 0 || i >= count || i >= SCENE_OBJECTS) return nullptr;
    CObject3D** slot = TOGGLE_ADDED ? &Scene.AddedObjects[i] : &Scene.WorldObjects[i];
    return *slot ? slot : nullptr;
}

// Puts r in the slot in place of its object, which is released; r takes its name and scene id.
void replaceIn(CObject3D** slot, CObject3D* r)
{
    // Name and group are read from the old object, so the copy has to come before its release; the
    // slot then holds r, which the caller must not release.
    CObject3D* old = *slot;
    std::snprintf(r->Name, sizeof r->Name, "%s", old->Name);
    r->Group = old->Group;
    ReleaseObject(old);
    *slot = r;
}

}  // namespace

void SPRAY_INIT(int calc, int create, int adding)
{
    CObject3D** slot = currentSlot();
    if (!slot) return;
    const int c = create ? Scene.GetIndexTextureNotUsed() : -1;
    if (create && c < 0) {
        POK_INFO("Every texture slot is in use: no texture can be made for spray painting.");
        return;
    }
    if (calc) {
        // The welded mesh is only a step towards r and is released here. If either stage gives
        // null, the slot keeps its object and the marking below runs on that one.
        CObject3D* w = ConvertLinear(*slot);
        CObject3D* r = w ? w->OptimizeMeshBoolean() : nullptr;
        if (w) ReleaseObject(w);
        if (r) replaceIn(slot, r);
        CObject3D* o = *slot;
        for (int j = 0; j < o->nFaces; j++) {
            o->Faces[j].tag2 = 0;
            o->Faces[j].tag = 0;
            o->Faces[j].visited = 1;
        }
        o->PlanarMappingBoundPainting(-1, -1);
        o->painting = 1;
    }
    // Read again from the slot, because replaceIn may have released the object that was there on
    // entry.
    CObject3D* o = *slot;
    if (create) {
        InitTextureZero(c, 1024);
        InfoTexture& t = Scene.Textures[c];
        // Four bytes per texel with alpha last: at 1024 x 1024 the final write is at 4 * 1,048,575
        // + 3 = 4,194,303.
        if (t.pixels)
            for (size_t k = 0; k < (size_t)t.width * (size_t)t.height; k++) t.pixels[4 * k + 3] = 255;
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].nT = (short)c;
        if (adding) Scene.BlankBumpMap(c, 1024, 1024);
        else Scene.BumpMapVoid(c);
    }
    // Reached even when calc and create are both 0, so such a call still marks the object and
    // turns the mode on.
    o->Modified = 1;
    UpdateVertexBuffers();
    SPRAY_MANIA = 1;
}

CObject3D* ProceduralMesh(CObject3D* o, CObject3D* part)
{
    if (ProceduralMeshHook) return ProceduralMeshHook(o, part);
    std::fprintf(stderr, "ProceduralMesh: the procedural mesh generator is not available; nothing changed\n");
    return nullptr;
}

void ApplyProceduralMesh(int bank)
{
    CObject3D** slot = currentSlot();
    if (!slot || bank < 0 || bank > 3 || !Bank_Object[bank]) return;
    char text[64];
    // Banks count from 0 in code and from 1 in the message: bank 0 shows as 1.
    std::snprintf(text, sizeof text, "PROCEDURAL MESH WITH BANK %d", bank + 1);
    TooltipMessage(text);
    // The hook must leave the current object alive, as replaceIn still reads and releases it.
    CObject3D* r = ProceduralMesh(*slot, Bank_Object[bank]);
    if (r) replaceIn(slot, r);
}
