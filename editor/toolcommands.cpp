// The interactive tools' toggles of the executor (CommandRow family): the sculpt tool (15563), the
// mapping window (40232) and the view's three filters (40094, 40095, 40233).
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
#include "scene/zor.h"

#include <cstdio>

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

const CommandRow TOOL_ROWS[] = {
    {15563, sculptToggle, false},
    {40232, mapperToggle, false},
    {40094, filterToggle, false},
    {40095, filterToggle, false},
    {40233, filterToggle, false},
};

}  // namespace

const CommandRow* ToolCommands(int& count)
{
    count = (int)(sizeof TOOL_ROWS / sizeof TOOL_ROWS[0]);
    return TOOL_ROWS;
}
