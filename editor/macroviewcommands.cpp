// The executor's cases that show the macro log in the macro editor, rebuild objects with the
// welding's object rebuilding in three strengths (on the command worker), tessellate the selected
// faces of the current object by their alpha and make added objects empty.
#include "editor/commands.h"

#include "core/editorhooks.h"
#include "core/messages.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/init.h"
#include "editor/macrolog.h"
#include "editor/meshediting.h"
#include "mesh/object3d.h"
#include "modelling/alphatess.h"
#include "modelling/welding.h"
#include "scene/zor.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace macroviewcmds {

using namespace meshedit;

// The macro editor's text buffer (1 MiB, made on first use when the start-up has not made it).
constexpr size_t TEXT_SCRIPT_SIZE = 1 << 20;

// 40002: the log's lines, each followed by carriage return and line feed, in the macro editor. A
// text that would pass the buffer stops at the last line that fits.
void showLog(int, int)
{
    if (!Text_script) Text_script = (char*)std::calloc(TEXT_SCRIPT_SIZE, 1);
    if (!Text_script) return;
    std::memset(Text_script, 0, TEXT_SCRIPT_SIZE);
    size_t at = 0;
    for (ScriptEdit_Log.cursor = 0; ScriptEdit_Log.cursor < ScriptEdit_Log.count; ScriptEdit_Log.cursor++) {
        const char* line = ScriptEdit_Log.lines[ScriptEdit_Log.cursor];
        const size_t n = line ? std::strlen(line) : 0;
        if (at + n + 2 >= TEXT_SCRIPT_SIZE) break;
        if (n) std::memcpy(Text_script + at, line, n);
        Text_script[at + n] = '\r';
        Text_script[at + n + 1] = '\n';
        at += n + 2;
    }
    Text_script[at] = 0;
    if (ScriptEditC) ScriptEditC(Text_script);
}

// The worker's cancel as the rebuilding's stop (never raised off the worker).
bool cancelAsked() { return COMMAND_CANCEL.load(std::memory_order_acquire); }

// 304, 315, 316: the targets rebuilt at scale 7, 15 or 50, on the command worker. A cancel stops
// the object being rebuilt (it stays as it was) and the command: those already rebuilt stay
// rebuilt, and the line names them alone.
void rebuild(int id, int)
{
    const bool added = TOGGLE_ADDED != 0;
    if ((added ? Scene.NbAddedObjects : Scene.NbWorldObjects) <= 0) return nothing();
    busy();
    const int scale = id == 304 ? 7 : id == 315 ? 15 : 50;
    const char* line = scale == 7 ? "OEF 7" : scale == 15 ? "OEF 15" : "OEF 50";
    const int at = ScriptEdit_Log.count;
    ADDSCRIPT(line);
    if (TOGGLE_SELECTION) {
        const int n = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
        CObject3D** list = added ? Scene.AddedObjects : Scene.WorldObjects;
        InitProgressBar("Rebuilding objects...");
        std::vector<int> done;
        try {
            for (int i = 0; i < n && i < SCENE_OBJECTS; i++) {
                CommandCancelled();
                if (WorldObjectSelected[i] && list[i] &&
                    replace(i, OEF_Function(list[i], (float)scale, cancelAsked), KEEP_NOTHING))
                    done.push_back(i);
                SetValueProgressBar((float)(i + 1) / (float)n);
            }
            // A cancel that stopped the last object's rebuilding ends the command as cancelled.
            CommandCancelled();
        } catch (...) {
            ScriptEditNameObjectsDone(at, line, done);
            throw;
        }
        EndProgressBar();
        return;
    }
    int i = -1;
    if (CObject3D* o = current(i)) {
        tooltip("O.E.F.");
        replace(i, OEF_Function(o, (float)scale, cancelAsked), KEEP_NOTHING);
    }
}

// 57000: the current object's selected faces tessellated by their alpha; the new object keeps the
// old one's placement, kind and flag word, its faces unmarked. Without a result the old object
// stays, its face tags copied from the selection marks.
void alphaTessellation(int, int)
{
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return;
    tooltip("ALPHA TESS FACE(S)");
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = o->Faces[f].tag2;
    CObject3D* made = AlphaTess(o);
    if (!made) return;
    made->Status2 = o->Status2;
    for (int f = 0; f < made->nFaces; f++) made->Faces[f].tag = made->Faces[f].tag2 = 0;
    replace(i, made, KEEP_PLACEMENT);
}

// 46000: the added targets made empty (kind 0), tag cubes left alone.
void emptyAdded(int, int)
{
    if (Scene.NbAddedObjects <= 0 || !TOGGLE_ADDED) return nothing();
    tooltip("SET EMPTY");
    eachTarget([](int, CObject3D* o) {
        if (!isTag(o)) o->Status = 0;
    });
}

const CommandRow ROWS[] = {
    {40002, showLog, true}, {304, rebuild, true}, {315, rebuild, true}, {316, rebuild, true},
    {57000, alphaTessellation, true}, {46000, emptyAdded, true},
};

}  // namespace macroviewcmds

const CommandRow* MacroViewCommands(int& count) { return meshedit::rows(macroviewcmds::ROWS, count); }
