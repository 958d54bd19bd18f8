// The executor's cases of the texture assignment and reflection menu: the texture dialog opened
// with the scope of the assignment, the texture and bump map loaders, the automatic mappers, the
// projection of the previous object's texture, the reflection marks cleared and the reflection
// dialog. (The desaturation of one colour family, 16764 to 16768, is the pixel family's.)
#include "editor/commands.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "editor/dialogbridges.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/mirrorfaces.h"
#include "editor/texturecommon.h"
#include "editor/texturelist.h"
#include "editor/tool_projection.h"
#include "io/textureload.h"
#include "mesh/object3d.h"
#include "modelling/current.h"
#include "modelling/mapping.h"
#include "platform/shell/events.h"
#include "platform/shell/mouse.h"
#include "scene/zor.h"

#include <unistd.h>

#include <vector>

namespace textureassign {

using namespace texturecommon;

const char* NOTHING = "There is nothing to do with your selection.";

void nothing() { POK_INFO(NOTHING); }

CObject3D* currentWorldObject()
{
    const int i = Scene.CurrentWorldObject;
    return !TOGGLE_ADDED && i >= 0 && i < Scene.NbWorldObjects ? Scene.WorldObjects[i] : nullptr;
}

void dialog(int all, int ground, int whole)
{
    TAG_ALL = all;
    TAG_GROUND = ground;
    TAG_WHOLE_SCENE = whole;
    RENDER_SELECTED_TEXTURE = -1;
    TEXModifierC(1);
}

// The texture dialog with its scope: the selection or the current object (40116), the selected
// faces (40117), the whole current world object (441), the ground (40183). (The dialog alone,
// 40083, is the dialog commands' row.)
void textureDialog(int id, int)
{
    CObject3D* o = CurrentObject();
    switch (id) {
    case 40116:
        if (TOGGLE_SELECTION) return dialog(1, 0, 1);
        if (!o) return nothing();
        {
            bool tagged = false;
            for (int f = 0; f < o->nFaces && !tagged; f++) tagged = o->Faces[f].tag2 == 1;
            return dialog(tagged ? 0 : 1, 0, 0);
        }
    case 40117:
        if (!o) return nothing();
        return dialog(0, 0, 0);
    case 441:
        if (!currentWorldObject()) return nothing();
        return dialog(1, 0, 1);
    case 40183: return dialog(0, 1, 0);
    default: return;
    }
}

void loader(int id, int)
{
    bumpload = id == 40118;
    if (!bumpload) Scene.WaitThreads();
    LoadTEXC();
}

// Automatic mapping of every world object (40088), or of the selected or current object (40157).
void mapper(int id, int)
{
    if (id == 40088) {
        if (Scene.NbWorldObjects < 1) return nothing();
        WorldMapper(0.5f);
        Tooltip("WORLD MAPPER");
        return;
    }
    int count = 0;
    CObject3D** list = ModeObjects(count);
    auto one = [&](int i) {
        if (i < 0 || i >= count || !list[i]) return;
        if (TOGGLE_ADDED) WorldMapperSingleA(i, 0.5f);
        else WorldMapperSingle(i, 0.5f);
        list[i]->Modified = 1;
    };
    if (TOGGLE_SELECTION) {
        for (int i = 0; i < count && i < SCENE_OBJECTS; i++)
            if (WorldObjectSelected[i]) one(i);
    } else {
        if (!CurrentObject()) return nothing();
        one(Scene.CurrentWorldObject);
    }
    Tooltip("OBJECT MAPPER");
}

void projection(int, int)
{
    int count = 0;
    CObject3D** list = ModeObjects(count);
    const int c = Scene.CurrentWorldObject, p = Scene.PreviousWorldObject;
    if (c < 0 || p < 0 || c >= count || p >= count || !list[c] || !list[p]) return;
    ChangeCursor(1);
    if (PasteTexture3d(list[c], list[p])) Tooltip("TEXTURE PROJECTION");
}

void touchAll()
{
    for (int i = 0; i < Scene.NbWorldObjects; i++)
        if (Scene.WorldObjects[i]) Scene.WorldObjects[i]->Modified = 1;
    for (int i = 0; i < Scene.NbAddedObjects; i++)
        if (Scene.AddedObjects[i]) Scene.AddedObjects[i]->Modified = 1;
}

void clearMarks(CObject3D* o, bool planes)
{
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].ref = 0;
    if (planes) o->Rare->nPlanes = 0;
}

// The reflection marks and white vertex colours of the current object (234), the marks of the
// selected or current objects (40156), and the reflection planes of world objects (40166).
void resetReflection(int id, int)
{
    if (id == 234) {
        CObject3D* o = CurrentObject();
        if (!o) return nothing();
        clearMarks(o, false);
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Diffuse.Init(1, 1, 1, 1);
        return touchAll();
    }
    if (id == 40166 && TOGGLE_ADDED) return nothing();
    int count = 0;
    CObject3D** list = ModeObjects(count);
    if (TOGGLE_SELECTION) {
        for (int i = 0; i < count && i < SCENE_OBJECTS; i++)
            if (WorldObjectSelected[i] && list[i]) clearMarks(list[i], id == 40166);
    } else {
        CObject3D* o = CurrentObject();
        if (!o) return nothing();
        clearMarks(o, id == 40166);
    }
    touchAll();
}

// The reflection dialog on the current world object (40155), or setting plane objects to water
// (543); the command waits for the dialog to end.
void reflection(int id, int)
{
    if (id == 40155 && TOGGLE_ADDED) {
        POK_INFO("You cannot apply this operation with added objects.");
        return;
    }
    if (id == 543 && Scene.NbWorldObjects < 1) return nothing();
    if (!currentWorldObject()) return;
    WATER = id == 543 ? 1 : 0;
    endappreflect = 0;
    if (ReflectC) ReflectC();
    else endappreflect = 1;  // no dialog: a cancel
    while (!endappreflect) {
        usleep(1000);
        ReadEvents();
    }
    WATER = 0;
}

void add(std::vector<CommandRow>& out, std::initializer_list<int> ids, void (*run)(int, int))
{
    for (int id : ids) out.push_back({id, run, true});
}

std::vector<CommandRow> rows()
{
    std::vector<CommandRow> out;
    add(out, {40116, 40117, 441, 40183}, textureDialog);
    add(out, {40082, 40118}, loader);
    add(out, {40088, 40157}, mapper);
    add(out, {271}, projection);
    add(out, {234, 40156, 40166}, resetReflection);
    add(out, {40155, 543}, reflection);
    return out;
}

}  // namespace textureassign

const CommandRow* TextureAssignCommands(int& count)
{
    static const std::vector<CommandRow> table = textureassign::rows();
    count = (int)table.size();
    return table.data();
}
