// The executor's cases whose work a dialog does: the export browsers by format number, the movie
// rendering, the lighting colour dialogs, the generator and scaling dialogs, the about box, the
// undo history emptied before the metaball dialog, and the script editor's compile and debug
// commands. Each checks its condition, sets what the dialog reads and opens it through its bridge
// (editor/dialogbridges.h), which reports back through the command globals.
#include "editor/commands.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/options.h"
#include "editor/scriptcompile.h"
#include "editor/undo.h"
#include "io/exportfile.h"
#include "modelling/genparams.h"
#include "scene/zor.h"

namespace dialoglaunchers {

using namespace meshedit;

bool sceneHasObjects() { return Scene.NbWorldObjects > 0 || Scene.NbAddedObjects > 0; }

// The export commands: the format each writes and the browser (0, 1 or 2) that asks for the file.
struct ExportRow {
    int id, format, browser;
};
const ExportRow EXPORTS[] = {
    {40161, 0, 0}, {494, 3, 0},  {502, 4, 2},  {508, 5, 2},  {510, 6, 2},  {565, 10, 2}, {574, 11, 2},
    {575, 12, 2},  {578, 13, 2}, {579, 14, 2}, {588, 16, 2}, {633, 20, 2}, {634, 21, 2}, {649, 22, 1},
    {673, 23, 1},  {689, 24, 0}, {524, 27, 2},
};

// Refused on a scene without objects; else the format set and its browser opened.
void exportFormat(int id, int)
{
    for (const ExportRow& r : EXPORTS) {
        if (r.id != id) continue;
        if (!sceneHasObjects()) return nothing();
        export_file_format = r.format;
        void (*browser)() = r.browser == 0 ? Export0C : r.browser == 1 ? Export1C : Export2C;
        browser();
        return;
    }
}

// 581: only the format number, 15 (the movie).
void movieFormat(int, int) { export_file_format = 15; }

// 612: the movie rendering's file browser, with or without objects.
void movieRendering(int, int)
{
    export_file_format = 17;
    SaveVideoC();
}

// The lighting colour dialogs: 1 ambient, 2 interior ambient, 3 light, 4 day light.
void colour(int id, int)
{
    SetColorC(id == 40171 ? 1 : id == 647 ? 2 : id == 40178 ? 3 : 4);
}

void displace(int, int) { DisplaceC(); }
void equation(int, int) { EquationC(); }
void generation(int, int)
{
    if (GeneratedC) GeneratedC();
}
// 40206: the plant generator (the frame has recorded "ADD VEGETAL").
void vegetal(int, int) { GreenC(); }

// 346: the undo history emptied, then the metaball dialog.
void metaballs(int, int)
{
    FreeUndo();
    InitUndo();
    MetaC();
}

// 287, 289: the scaling of the whole scene and of its mapping, with objects only.
void scaling(int id, int)
{
    if (!sceneHasObjects()) return nothing();
    if (id == 287)
        ScalingXYZC();
    else
        ScalingMappingC();
}

void meshScripts(int, int) { ListMeshesC(); }
void about(int, int) { AboutC(); }

// 616: with the script editor open, its text applied (it closes as the editor's toggle closes
// it); else the scene's script compiled, in the debug bytecode when that is chosen.
void compile(int, int)
{
    if (edscript) {
        ALPHA_COUNTER_TEXTEDITOR = -NUM_ALPHA_COUNTER_TEXTEDITOR;
        edscript = 0;
        EditScriptAnimationClose();
        return;
    }
    if (AnimScript(1))
        POK_SCRIPT();
    else
        LogScriptErrors();
}

// 601: the script checked for errors, refused while the script plays.
void debugScript(int, int)
{
    if (ANIM) return message("You can not access to this function when animation is playing.");
    EditScriptAnimationDebug();
}

// 555: the extra advice messages off.
void advicesOff(int, int) { LEVELEDIT_MORE_ADVISES = 0; }

// 635, 340, 595: dialog action codes the frame has no action for (it clears them).
void postAction(int id, int) { command_act = id == 635 ? 35 : id == 340 ? 44 : 37; }

const CommandRow ROWS[] = {
    {40161, exportFormat, false}, {494, exportFormat, true},    {502, exportFormat, true},
    {508, exportFormat, true},    {510, exportFormat, true},    {565, exportFormat, true},
    {574, exportFormat, true},    {575, exportFormat, true},    {578, exportFormat, true},
    {579, exportFormat, true},    {588, exportFormat, true},    {633, exportFormat, true},
    {634, exportFormat, true},    {649, exportFormat, true},    {673, exportFormat, true},
    {689, exportFormat, true},    {524, exportFormat, false},   {581, movieFormat, true},
    {612, movieRendering, true},  {40171, colour, false},       {647, colour, true},
    {40178, colour, false},       {40207, colour, false},       {668, displace, true},
    {700, equation, true},        {40098, generation, false},   {40206, vegetal, false},
    {346, metaballs, true},       {287, scaling, true},         {289, scaling, true},
    {492, meshScripts, true},     {686, about, true},           {616, compile, true},
    {601, debugScript, true},     {555, advicesOff, true},      {635, postAction, true},
    {340, postAction, true},      {595, postAction, true},
};

}  // namespace dialoglaunchers

const CommandRow* DialogLauncherCommands(int& count) { return meshedit::rows(dialoglaunchers::ROWS, count); }
