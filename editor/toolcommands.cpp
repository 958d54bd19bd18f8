// The interactive tools' toggles of the executor (CommandRow family): the sculpt tool (15563), the
// mapping window (40232), the view's three filters (40094, 40095, 40233), light and plant editing,
// plant and added-object pasting, spray painting, the boolean tools' full and ghost modes, the
// rendered view, the bump maps and the bend and stretch deformers with their vertex weights.
#include "editor/commands.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/messages.h"
#include "editor/panels.h"
#include "editor/picking.h"
#include "editor/tool_mapper.h"
#include "editor/tool_sculpt.h"
#include "editor/vertexselection.h"
#include "modelling/current.h"
#include "platform/shell/mouse.h"
#include "editor/toolbarstate.h"
#include "modelling/genparams.h"
#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "editor/bendtaper.h"
#include "editor/dialogbridges.h"
#include "editor/editmodes.h"
#include "editor/layout.h"
#include "editor/meshediting.h"
#include "editor/objectkeywords.h"
#include "editor/quickedit.h"
#include "editor/tool_sillyreplicate.h"
#include "editor/tool_spray.h"
#include "editor/toolwindows.h"
#include "gui/panel.h"
#include "mesh/vecops.h"
#include "modelling/booleans.h"
#include "modelling/replicate.h"
#include "modelling/shaping.h"
#include "modelling/spray.h"
#include "render/3d_api_base.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>

namespace {

void toolTooltip(const char* text)
{
    std::snprintf(tooltipmsgstr, sizeof tooltipmsgstr, "%s", text);
    WAIT_TOOLTIP = 50.0f;
}

void sculptToggle(int, int)
{
    ZOR& z = Scene;
    if (TOGGLE_ADDED) {
        POK_NOTHING();
    } else if (SCULPT_MANIA) {
        EndSculpt();
    } else {
        toolTooltip("SCULPT");
        SetEnablingStateToolBar();
        const int n = z.CurrentWorldObject;
        if (n < 0 || n >= z.NbWorldObjects || !z.WorldObjects[n]) {
            InitSculpt(-1);
        } else {
            // The dialog starts the tool from its answer: on the current object or empty.
            RETURNOFTHEREVENANT = 0;
            SculptValidateC();
            WaitDialogAnswer();
        }
    }
    if (SendMessage) SendMessage(1, 12, 15563, SCULPT_MANIA ? 3 : 1);
}

// The mapping window (40232): opened on the current object, closed; nothing but the refresh
// while another tool holds the selection.
void mapperToggle(int, int)
{
    if (!(BIDULE_SELECTED == 1 && !MAPPEREDIT_MANIA)) {
        if (MAPPEREDIT_MANIA) {
            BIDULE_SELECTED = 0;
            MAPPEREDIT_MANIA = 0;
        } else {
            toolTooltip("MAPPER EDIT");
            BIDULE_SELECTED = 1;
            MAPPEREDIT_MANIA = 1;
            if (CObject3D* o = CurrentObject()) MapperEditOpen(o);
            UpdateVertexBuffers();
        }
    }
    SetEnablingStateToolBar();
    if (SendMessage) SendMessage(1, 12, 40232, MAPPEREDIT_MANIA ? 3 : 1);
    if (MAPPEREDIT_MANIA) TOGGLE_SHOWTEXTURES = TOGGLE_SHOWTEXTURES_DRAW = 0;
    ChangeCursor(0);
}

// The view's filters: objects of kind 0 and 1 drawn and picked (40094), exterior objects of kind 2
// (40095), only the faces turned to the camera selected (40233). The "Modes" panel's row and the
// button show the flag.
void filterToggle(int id, int)
{
    int& flag = id == 40094 ? FILTER_VOID : id == 40095 ? FILTER_FULL : FILTER_CULLING;
    toolTooltip(id == 40094 ? "STATUS DRAWING EMPTY OBJECT"
                : id == 40095 ? "STATUS DRAWING PLAIN OBJECT"
                              : "STATUS DRAWING CULL FACES");
    flag = flag ? 0 : 1;
    ManagePanelModes();
    if (SendMessage) SendMessage(1, 12, id, flag ? 3 : 1);
}

void button(int id, bool pressed)
{
    if (SendMessage) SendMessage(1, 12, id, pressed ? 3 : 1);
}

// The panel so titled shown, the panel column scrolled to it.
void showPanel(const char* title)
{
    if (WPanel* p = GetPanelByName(title)) {
        p->expanded = true;
        pos_right_window = -p->y;
    }
}

// What every tool switch clears first: the extrusion's normal and the shape selected.
void clearShapeTools()
{
    NORMALEXTRUDE = vmake(0, 0, 0);
    SELECTSHAPE = -1;
}

// 40154: light editing, outside multi-selection.
void lightEditToggle(int, int)
{
    clearShapeTools();
    if (!TOGGLE_SELECTION) {
        TOGGLE_AMPOULES = TOGGLE_AMPOULES ? 0 : 1;
        BIDULE_SELECTED = TOGGLE_AMPOULES;
        Scene.LightBulbs = Scene.LightBulbs ? 0 : 1;
    }
    if (TOGGLE_AMPOULES) toolTooltip("MODIFY LIGHTS");
    SetEnablingStateToolBar();
    button(40154, TOGGLE_AMPOULES);
}

// 40204: plant editing; on, the plant nearest the camera's target becomes the current one. Nothing
// without plants, in multi-selection, or while another tool holds the selection.
void plantEditToggle(int, int)
{
    ZOR& z = Scene;
    clearShapeTools();
    if (z.NbVegetals > 0 && !TOGGLE_SELECTION && !(BIDULE_SELECTED == 1 && !TOGGLE_GREEN)) {
        if (TOGGLE_GREEN) {
            TOGGLE_GREEN = BIDULE_SELECTED = TOGGLE_ADDED = 0;
            z.CurrentWorldObject = 0;
        } else {
            int n = 0;
            CObject3D** l = meshedit::list(n);
            for (int i : {z.CurrentWorldObject, z.PreviousWorldObject})
                if (i >= 0 && i < n && l[i]) l[i]->Modified = 1;
            TOGGLE_GREEN = BIDULE_SELECTED = 1;
            z.CurrentWorldObject = VegetalCloser(Target);
            toolTooltip("GREEN SELECTION");
        }
    }
    SetEnablingStateToolBar();
    button(40204, TOGGLE_GREEN);
}

// 40304: the pasting of the picked plant; plant editing ends. Nothing while no plant is picked.
void plantPasteToggle(int, int)
{
    clearShapeTools();
    if (VEGETAL_SELECTED < 0) return;
    if (TOGGLE_GREEN) {
        TOGGLE_GREEN = BIDULE_SELECTED = 0;
        button(40204, false);
    }
    TOGGLE_POZGREEN = TOGGLE_POZGREEN ? 0 : 1;
    if (TOGGLE_POZGREEN) toolTooltip("PASTE GREEN");
    button(40304, TOGGLE_POZGREEN);
}

// 40305: the pasting of added objects and impostors. Switched off with Shift over a collecting
// added object, that object keeps its place in the world with its rotation baked in and takes the
// current object's pivot.
void pasteAddedToggle(int, int)
{
    ZOR& z = Scene;
    clearShapeTools();
    const int s = POZADDED_SINGLE_START;
    if (TOGGLE_POZADDED && s >= 0 && s < z.NbAddedObjects && z.AddedObjects[s] && TabKeys[meshedit::KEY_LEFT_SHIFT]) {
        CObject3D* a = z.AddedObjects[s];
        CMatrix m;
        m.Id();
        m.RotationDegre(a->Rot);
        a->Apply(m, m);
        a->Rot = vmake(0, 0, 0);
        const CVector c = a->BoundingCenter();
        a->BoundingCentered();
        a->Coo = vadd(a->Coo, c);
        if (CObject3D* o = meshedit::current(); o && o != a) {
            const CVector d = vsub(a->Coo, o->Coo);
            for (int v = 0; v < a->nVertices; v++) a->Vertices[v].Stok = vadd(a->Vertices[v].Stok, d);
            a->Coo = o->Coo;
        }
        a->Modified = 1;
    }
    TOGGLE_POZADDED = TOGGLE_POZADDED ? 0 : 1;
    if (TOGGLE_POZADDED) showPanel("Modes");
    ANGLE_IMPOSTORS_PATCH = ANGLE_IMPOSTORS_PATCH2 = 0;
    RADIUS_IMPOSTORS_PATCH = 1.0f;
    POZADDED_SINGLE_START = -666;
    if (SPOUZE_OBJECT_REWORKED) ReleaseObject(SPOUZE_OBJECT_REWORKED);
    SPOUZE_OBJECT_REWORKED = nullptr;
    if (TOGGLE_POZADDED) toolTooltip("PASTE IMPOSTOR/ADDED");
    button(40305, TOGGLE_POZADDED);
}

// 40230: spray painting. Off: the painted textures encoded again, the spray histories freed. On,
// over the current object's faces (the selected ones, or all): straight away when the object has
// its painting mapping, else through the spray dialog, which prepares the object.
void sprayToggle(int, int)
{
    if (!(BIDULE_SELECTED == 1 && !SPRAY_MANIA)) {
        NT_NUM_BUMPMAP = -1;
        if (SPRAY_MANIA) {
            EndSprayPainting();
        } else {
            BIDULE_SELECTED = SPRAY_MANIA = 1;
            showPanel("Mapper/Painting");
            toolTooltip("SPRAY FUNCTION");
            const float w = (float)Render.GetWidth(), h = (float)Render.GetHeight();
            SPRAY_POS = CVector2{w * 0.111f, h * 0.2f};
            SPRAY_POSGRADIANTX = w * 0.091f;
            if (CObject3D* o = CurrentObject()) {
                o->Calculate();
                bool any = false;
                for (int f = 0; f < o->nFaces; f++) {
                    o->Faces[f].tag = o->Faces[f].tag2;
                    any = any || o->Faces[f].tag2 != 0;
                }
                if (!any)
                    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = o->Faces[f].tag2 = 1;
                if (o->painting) {
                    o->Modified = 1;
                    UpdateVertexBuffers();
                } else {
                    SPRAY_MANIA = BIDULE_SELECTED = 0;
                    if (SprayC) SprayC();
                    if (SPRAY_MANIA) {
                        BIDULE_SELECTED = 1;
                        if (CObject3D* prepared = CurrentObject()) prepared->SetF012Near();
                    }
                    ListUpdateTextures.Free();
                }
            }
        }
    }
    SetEnablingStateToolBar();
    button(40230, SPRAY_MANIA);
    ChangeCursor(0);
}

// 40211, 40209: the boolean tools' full mode and their ghosts.
void fullBooleanToggle(int, int) { FULLBOOL_MANIA = FULLBOOL_MANIA ? 0 : 1; }

void ghostToggle(int, int)
{
    toolTooltip("GHOST TOGGLE");
    GHOST_MANIA = GHOST_MANIA ? 0 : 1;
}

// Whether a world object is too large for the illumination: more than 4096 faces, without morph
// keys or a bone tree (those stay whole).
bool hugeWorldObject(const ZOR& z)
{
    for (int i = 0; i < z.NbWorldObjects; i++) {
        const CObject3D* o = z.WorldObjects[i];
        if (o && o->nKeys == 0 && !(z.WorldTrees && z.WorldTrees[i]) && o->nFaces > 4096) return true;
    }
    return false;
}

// 40115: the rendered view off (every object's tags cleared), or on through the illumination's
// dialog unless a world object is too large for it.
void renderingToggle(int, int)
{
    ZOR& z = Scene;
    toolTooltip("RENDERING");
    if (z.RenderMode) {
        z.RenderMode = 0;
        for (bool added : {false, true}) {
            const int n = added ? z.NbAddedObjects : z.NbWorldObjects;
            for (int i = 0; i < n; i++)
                if (CObject3D* o = (added ? z.AddedObjects : z.WorldObjects)[i]) {
                    resetobjecttags(o);
                    o->Modified = 1;
                }
        }
    } else {
        if (hugeWorldObject(z))
            POK_CANNOTPROCESS();
        else if (CalculateDialogC)
            CalculateDialogC();
        if (WItem* row = PanelRow("Options Viewer", 100)) z.PointCloudSize = row->value;
    }
    BRUSH_MANIA = 0;
    button(57275, false);
    button(40115, z.RenderMode != 0);
}

// 40182: the bump maps on or off, made again.
void bumpMapsToggle(int, int)
{
    Scene.BumpMapping = Scene.BumpMapping ? 0 : 1;
    Scene.ReloadBumpMaps();
}

// The deformers' vertex weights along axis (1 x, 2 y, 3 z): 0 at the smallest coordinate, 32000 at
// the largest, over the selected vertices in vertex selection (the others 0), else over all. With
// every coordinate the same (one value, or no vertex) every weight is 0: nothing to deform.
void deformerWeights(CObject3D* o, int axis)
{
    const bool selectedOnly = Scene.VertexSelection != 0;
    auto coordinate = [axis](const CVertex& v) { return axis == 1 ? v.Stok.x : axis == 2 ? v.Stok.y : v.Stok.z; };
    float lo = 1000000.0f, hi = -1000000.0f;
    for (int v = 0; v < o->nVertices; v++) {
        if (selectedOnly && !o->Vertices[v].tag2) continue;
        const float a = coordinate(o->Vertices[v]);
        lo = std::min(lo, a);
        hi = std::max(hi, a);
    }
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        x.group = 0;
        if ((selectedOnly && !x.tag2) || !(hi > lo)) continue;
        x.group = (short)(int)((coordinate(x) - lo) * 32000.0f / (hi - lo));
    }
}

// 40234, 40236, 40239 (bend /X, /Y, /Z) and 40240 to 40242 (stretch): the tool on along that
// axis, off when it is on along it already, moved when on along another; the current object's
// rest positions and weights set. Nothing while another tool holds the selection. The undo record
// of the object as the drag will start from it.
void deformerToggle(int id, int param)
{
    static const int BEND[3] = {40234, 40236, 40239}, STRETCH[3] = {40240, 40241, 40242};
    static const char* const BEND_TIPS[3] = {"BEND /X", "BEND /Y", "BEND /Z"};
    static const char* const STRETCH_TIPS[3] = {"STRETCH /X", "STRETCH /Y", "STRETCH /Z"};
    const bool bend = id == 40234 || id == 40236 || id == 40239;
    const int* ids = bend ? BEND : STRETCH;
    const int n = id == ids[0] ? 1 : id == ids[1] ? 2 : 3;
    int& flag = bend ? GEOMETRY_BLENDING : GEOMETRY_TAPING;
    BENDTAP = 0;
    if (BIDULE_SELECTED == 1 && flag == 0) {
        for (int k = 0; k < 3; k++) button(ids[k], false);
        SetEnablingStateToolBar();
    } else {
        const bool off = std::abs(flag) == n;
        for (int k = 0; k < 3; k++) button(ids[k], !off && k == n - 1);
        flag = off ? 0 : n;
        BIDULE_SELECTED = off ? 0 : 1;
        SetEnablingStateToolBar();
        if (CObject3D* o = CurrentObject()) {
            o->Modified = 1;
            if (flag) toolTooltip((bend ? BEND_TIPS : STRETCH_TIPS)[n - 1]);
            for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok2 = o->Vertices[v].Stok;
            deformerWeights(o, n);
        }
    }
    if (backup_undo) backup_undo(id, param);
}

const CommandRow TOOL_ROWS[] = {
    {15563, sculptToggle, false},
    {40232, mapperToggle, false},
    {40094, filterToggle, false},
    {40095, filterToggle, false},
    {40233, filterToggle, false},
    {40154, lightEditToggle, true},
    {40204, plantEditToggle, true},
    {40304, plantPasteToggle, true},
    {40305, pasteAddedToggle, true},
    {40230, sprayToggle, true},
    {40211, fullBooleanToggle, true},
    {40209, ghostToggle, true},
    {40115, renderingToggle, true},
    {40182, bumpMapsToggle, true},
    {40234, deformerToggle, true},
    {40236, deformerToggle, true},
    {40239, deformerToggle, true},
    {40240, deformerToggle, true},
    {40241, deformerToggle, true},
    {40242, deformerToggle, true},
};

}  // namespace

const CommandRow* ToolCommands(int& count)
{
    count = (int)(sizeof TOOL_ROWS / sizeof TOOL_ROWS[0]);
    return TOOL_ROWS;
}
