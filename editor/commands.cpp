#include "editor/commands.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/messages.h"
#include "mesh/object3d.h"
#include "modelling/orientedboxes.h"
#include "scene/scaling.h"
#include "scene/zor.h"

#include <unordered_map>

namespace {

// The cases by ID, built once from the family tables.
const std::unordered_map<int, const CommandRow*>& cases()
{
    static const std::unordered_map<int, const CommandRow*> byId = [] {
        std::unordered_map<int, const CommandRow*> m;
        int n = 0;
        for (auto family : {PointCloudCommands, TextureToolCommands, ResolutionCommands, NavigationCommands,
                             RemodelCommands}) {
            const CommandRow* rows = family(n);
            for (int i = 0; i < n; i++) m.emplace(rows[i].id, &rows[i]);
        }
        return m;
    }();
    return byId;
}

// Invalid coordinates of the modified objects of one list replaced; the objects mended.
int mendModified(CObject3D** objects, int count)
{
    int mended = 0;
    for (int i = 0; i < count; i++)
        if (objects[i] && objects[i]->Modified && CleanNaNCoo(objects[i]) > 0) mended++;
    return mended;
}

// Whether the undo history records the scene before the case: every ID but the morph expansion
// (it records each of its steps itself), the toolbar toggles, and the deletion while lights or
// plants are edited.
bool takesUndoRecord(int id)
{
    if (id == 15331 || id == 40234 || id == 40236 || (id >= 40239 && id <= 40242)) return false;
    return id != 40110 || (!TOGGLE_GREEN && !TOGGLE_AMPOULES);
}

}  // namespace

void RunCommand(unsigned message, int id, int param) { ExecuteFunc(message, id, param); }

void ExecuteFunc(unsigned message, int id, int param)
{
    if (message != 666) return;
    const auto found = cases().find(id);
    const CommandRow* row = found == cases().end() ? nullptr : found->second;
    if (SCENEMODULE && row && row->refusedInModule) {
        POK_ERRORMESSAGE("You can not apply this operation while in -Module- mode.");
        return;
    }
    if (!row) {
        CommandNotBuilt(id);
        return;
    }
    ClearMappingPOB();
    if (takesUndoRecord(id)) backup_undo(id, param);
    row->run(id, param);
    // The common tail.
    TOGGLE_SHOWTEXTURES_DRAW = 1;
    if (Scene.RenderMode != 0) return;
    const int mended = mendModified(Scene.WorldObjects, Scene.NbWorldObjects) +
                       mendModified(Scene.AddedObjects, Scene.NbAddedObjects);
    if (mended > 0) {
        POK_ERRORMESSAGE("Selected Object has incorrect vertex data (NaN)...has been corrected.");
        return;
    }
    ANIM_Start();
}
