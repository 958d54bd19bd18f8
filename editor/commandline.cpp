#include "editor/commandline.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/hooks.h"
#include "editor/undo.h"
#include "editor/macrolog.h"
#include "editor/scriptcommand.h"
#include "modelling/genparams.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstring>
#include <vector>

int LASTISABUG = 0;
CList<CommandLineEntry> prevcommandlines;
int prevcommandlines_pos = 0;

namespace {

// Whether the current kind holds a target: a valid current object, or in multi-selection one
// selected object.
bool hasTarget()
{
    const ZOR& z = Scene;
    const int n = TOGGLE_ADDED ? z.NbAddedObjects : z.NbWorldObjects;
    const int c = z.CurrentWorldObject;
    if (c >= 0 && c < n) return true;
    if (!TOGGLE_SELECTION) return false;
    for (int i = 0; i < n && i < SCENE_OBJECTS; i++)
        if (WorldObjectSelected[i]) return true;
    return false;
}

bool runsWithoutTarget(const char* line)
{
    for (const char* word : {"ADD", "IMPORT", "LOAD", "CLOUDS", "SHAPE", "STYLE"})
        if (std::strstr(line, word)) return true;
    return false;
}

}  // namespace

CommandLineResult CommandLineReturn(const char* line)
{
    if (!line) line = "";
    // The undo record of the line keeps the log as it was before the line.
    const int before = ScriptEdit_Log.count;
    ScriptEditAppend(line);
    if (!hasTarget() && !runsWithoutTarget(line)) {
        LASTISABUG = 1;
        return CommandLineResult::Refused;
    }
    UndoLogLinesBefore = before;
    CommandExec(line);
    UndoLogLinesBefore = -1;
    return LASTISABUG ? CommandLineResult::Failed : CommandLineResult::Ran;
}

void CommandExec(const char* line)
{
    ZOR& z = Scene;
    const int added = z.NbAddedObjects;
    if (std::strcmp(line, "UNDO") == 0) {
        execute_undo();
        marvelous_undo();
        LASTISABUG = 0;
        return;
    }
    backup_undo(std::strstr(line, "IMPOSTORS") ? 57150 : std::strstr(line, "PLUME") ? 57133 : 99999, 0);
    // The interpreter cleans the line in place: it works on a copy of its own.
    std::vector<char> text(line, line + std::strlen(line) + 1);
    if (!script_command(text.data(), &z)) {
        LASTISABUG = 1;
        return;
    }
    CommandLineEntry entry;
    std::snprintf(entry.text, sizeof entry.text, "%.127s", text.data());
    prevcommandlines.Add(entry);
    prevcommandlines_pos = prevcommandlines.count - 1;
    PGActif.style = 0;
    PGActif.application = 0;
    if (z.NbAddedObjects != added) z.BoxesAdded(added);
    LASTISABUG = 0;
}
