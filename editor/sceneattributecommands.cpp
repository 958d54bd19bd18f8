// The executor's cases that set attributes of added objects (environment mapping, glass,
// collision shape, shadow casting), start and stop the scene's animation, switch the details view,
// show a world object smoothed, ask the next frame for an object snapshot, build a reflection
// texture for the tagged faces and open the dimensions, daylight fall-off and highlight dialogs.
#include "editor/commands.h"

#include "animation/anim.h"
#include "animation/bones/animclass.h"
#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/bones.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/init.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/panels.h"
#include "editor/picking.h"
#include "editor/probes.h"
#include "editor/quickedit.h"
#include "editor/replay.h"
#include "editor/scriptrun.h"
#include "editor/tool_snapshot.h"
#include "editor/toolbarstate.h"
#include "editor/undo.h"
#include "editor/viewphases.h"
#include "gui/panel.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/genparams.h"
#include "modelling/highlight.h"
#include "scene/zor.h"

#include <chrono>
#include <cstring>
#include <thread>

int SCALINGSPOS = 0;

namespace sceneattributecmds {

using namespace meshedit;

const char* const SPLATS = "Splats, can not be modified.";

// The added-object attribute commands: refused outside added mode or without added objects; the
// targets' change, tag cubes and (for the first kind) splat clouds left alone and reported once.
template <class F>
void addedAttribute(const char* tip, bool testSplats, bool skipTags, F change)
{
    if (!TOGGLE_ADDED || Scene.NbAddedObjects <= 0) return nothing();
    tooltip(tip);
    bool splats = false;
    eachTarget([&](int i, CObject3D* o) {
        if (skipTags && isTag(o)) return;
        if (testSplats && o->Status > 87) {
            splats = true;
            return;
        }
        change(i, o);
    });
    if (splats) message(SPLATS);
}

void environment(int id, int)
{
    const bool on = id == 46004;
    addedAttribute(on ? "SET TO ENV MAPPING" : "SET TO NON ENV MAPPING", true, true, [on](int, CObject3D* o) {
        o->Env = on ? 1 : 0;
        o->Modified = 1;
    });
}

void glass(int id, int)
{
    if (id == 57019)
        return addedAttribute("SET GLASS", true, true, [](int, CObject3D* o) {
            o->Status = 4;
            o->Env = 0;
            o->Modified = 1;
        });
    addedAttribute("SET NON GLASS", true, true, [](int, CObject3D* o) {
        if (o->Status & 4) o->Status -= 4;
        o->Modified = 1;
    });
}

// 46006 to 46009: the collision shape; the objects' modified flags untouched.
void collisionShape(int id, int)
{
    const unsigned char shape = id == 46006 ? 5 : id == 46007 ? 0 : id == 46008 ? 6 : 4;
    const char* tip = id == 46006 ? "SET TO MESH" : id == 46007 ? "SET TO BOX" : id == 46008 ? "SET TO FULLMESH" : "SET TO SPHERE";
    addedAttribute(tip, false, true, [shape](int i, CObject3D*) { Scene.AddedCollisionShape[i] = shape; });
}

// 46020, 46021: the flag word's shadow bit, tag cubes included.
void shadows(int id, int)
{
    const bool cast = id == 46020;
    addedAttribute(cast ? "SET CAST SHADOWS" : "SET NO CAST SHADOWS", false, false, [cast](int, CObject3D* o) {
        o->Status2 = cast ? (o->Status2 & 3) : ((o->Status2 & 3) | 8);
        o->Modified = 1;
    });
}

// 57175: the animation started or stopped. Temporary bone nodes refuse it; the mapping edit, the
// face and vertex selections and the light editing leave it alone.
void animation(int, int)
{
    NORMALEXTRUDE = vmake(0, 0, 0);
    ZOR& z = Scene;
    auto end = [] {
        SetEnablingStateToolBar();
        if (SendMessage) SendMessage(1, 12, 57175, 1);
    };
    if (TemporaryNodesActive()) {
        message("You cannot run animation with Temporary Nodes active.");
        return end();
    }
    if (MAPPEREDIT_MANIA || z.FaceSelectionMode || z.VertexSelection || TOGGLE_AMPOULES) return end();
    WPanel* panel = GetPanelByName("Render Parameters / Animations");
    auto firstOfKind = [panel](int kind) -> WItem* {
        if (!panel) return nullptr;
        for (int k = 0; k < panel->item_count; k++)
            if (panel->items[k].kind == kind) return &panel->items[k];
        return nullptr;
    };
    if (ANIM) {
        for (int i = 0; i < SCENE_OBJECTS; i++) z.AddedVisible[i] = z.WorldVisible[i] = z.AddedAnimated[i] = 1;
        if (TAG_ANIM_EXECUTESCRIPT && StopScriptAnim) StopScriptAnim(0);
        ANIM_DT = 0;
        ANIM = 0;
        for (int kind : {15, 3, 4})
            if (WItem* item = firstOfKind(kind)) item->value = 0;
        Anim.key = Anim.prevKey = 0;
        ANIM_GetKey(-1);
        return end();
    }
    ANIM_Start();
    if (WItem* item = firstOfKind(15)) item->value = 1;
    // The tag cubes hidden, the rest shown and animated; the clock and the script started.
    StartAnimationPlay();
    end();
}

// 57017: the details view, outside the editing view only.
void details(int, int)
{
    if (Scene.RenderMode != 0) SHOW_DETAILS = SHOW_DETAILS ? 0 : 1;
}

void noImpostorDrawing(int, int) { TAG_DONTDRAWIMP = 1; }

// 57108, 57109: the current world object shown smoothed at one level (the frame's rebuild keeps
// the smoothed copy the view draws): on, or off when it shows that level already; nothing in added
// or multi-selection mode.
void nurbsDisplay(int id, int)
{
    ZOR& z = Scene;
    if (TOGGLE_ADDED || TOGGLE_SELECTION) return;
    const int i = z.CurrentWorldObject;
    if (i < 0 || i >= z.NbWorldObjects || !z.WorldObjects[i]) return;
    CObject3D* o = z.WorldObjects[i];
    const int level = id == 57108 ? 1 : 2;
    o->Modified = 1;
    o->Subdivision = o->Subdivision == level ? 0 : level;
}

// 16033, 16079: the snapshot the next frame takes, plain or bounded, into the command's record.
void snapshot(int id, int)
{
    TAG_SNAPSHOT_OBJECT = id == 16033 ? 1 : 11;
    SnapshotUndoRecord = UndoSerial();
}

// 15111: a reflection texture at the centre of the current object's tagged faces, along the last
// one's normal, made in the rendered view's mode; the editing view afterwards.
void reflection(int, int)
{
    ZOR& z = Scene;
    if (!z.FaceSelectionMode) return nothing();
    if (!SCENE_CALCULATED) return message("Scene must be processed before.");
    busy();
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return nothing();
    o->Calculate();
    CVector c = vmake(0, 0, 0), n = vmake(0, 1, 0);
    int corners = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& face = o->Faces[f];
        if (face.tag2 != 1) continue;
        for (int v : {face.v0, face.v1, face.v2}) c = vadd(c, o->Vertices[v].Calc);
        corners += 3;
        n = face.NormCalc;
    }
    if (corners == 0) return nothing();
    c = vscale(c, 1.0f / (float)corners);
    z.RenderMode = 1;
    CreateNewTextureReflection(-1, c, n, nullptr, 1);
    z.RenderMode = 0;
}

// 15605: the dimensions dialog of one object.
void dimensions(int, int)
{
    if ((Scene.NbWorldObjects <= 0 && Scene.NbAddedObjects <= 0) || TOGGLE_SELECTION) return nothing();
    if (DimensionsC) DimensionsC();
    SCALINGSPOS = 1;
}

// 15587: the daylight fall-off's value dialog, waited for.
void daylightFallOff(int, int)
{
    ParamsValueDialog = 1;
    if (ParamsValueDLC) ParamsValueDLC();
    // Without a dialog, or once the program is asked to quit, nothing closes the wait: it ends.
    while (ParamsValueDialog && ParamsValueDLC && ReadEventsBridge && ReadEventsBridge())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ParamsValueDialog = 0;
}

// 15630, 15631, 15632: the highlight fins from the daylight, the closest light or the second
// closest one, for the current added object.
void highlight(int id, int)
{
    CHOOSE_LIGHT_FOR_HIGHLIGHT = id == 15630 ? 666 : id == 15631 ? 0 : 1;
    if (!TOGGLE_ADDED) return nothing();
    int i = -1;
    if (!current(i)) return;
    RETURNOFTHEREVENANT = 0;
    if (GenHighlightC) GenHighlightC();
    WaitDialogAnswer();
}

const CommandRow ROWS[] = {
    {46004, environment, true},   {46005, environment, true},  {57019, glass, true},
    {57216, glass, true},         {46006, collisionShape, true}, {46007, collisionShape, true},
    {46008, collisionShape, false}, {46009, collisionShape, true}, {46020, shadows, true},
    {46021, shadows, true},       {57175, animation, true},    {57017, details, true},
    {15002, noImpostorDrawing, false}, {57108, nurbsDisplay, true}, {57109, nurbsDisplay, true},
    {16033, snapshot, false},     {16079, snapshot, false},    {15111, reflection, false},
    {15605, dimensions, true},    {15587, daylightFallOff, false}, {15630, highlight, false},
    {15631, highlight, false},    {15632, highlight, false},
};

}  // namespace sceneattributecmds

const CommandRow* SceneAttributeCommands(int& count) { return meshedit::rows(sceneattributecmds::ROWS, count); }
