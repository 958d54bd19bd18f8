// The interactive tools' toggles of the executor (CommandRow family): the sculpt tool (15563) and
// the mapping window (40232).
#include "editor/commands.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/messages.h"
#include "editor/tool_mapper.h"
#include "editor/tool_sculpt.h"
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

const CommandRow TOOL_ROWS[] = {
    {15563, sculptToggle, false},
    {40232, mapperToggle, false},
};

}  // namespace

const CommandRow* ToolCommands(int& count)
{
    count = (int)(sizeof TOOL_ROWS / sizeof TOOL_ROWS[0]);
    return TOOL_ROWS;
}
