// The executor's case of the texture-painting tools' mapping projection (276). (The texture
// projection, 271, and the texture cache clearing, 16777, are the texture commands' rows:
// editor/textureassigncommands.cpp, editor/textureslotcommands.cpp.)
#include "editor/commands.h"

#include "editor/messages.h"
#include "editor/tool_projection.h"
#include "mesh/object3d.h"
#include "modelling/current.h"
#include "scene/zor.h"

namespace paintcommands {

// The current object (target) and the second operand (the previous current object, source) of
// the mode's list; false when either index is outside it or either slot is empty.
bool operands(CObject3D** target, CObject3D** source) {
    int count = 0;
    CObject3D** objects = ModeObjects(count);
    const int t = Scene.CurrentWorldObject, s = Scene.PreviousWorldObject;
    if (!objects || t < 0 || t >= count || s < 0 || s >= count || !objects[t] || !objects[s]) return false;
    *target = objects[t];
    *source = objects[s];
    return true;
}

void mappingProjection(int, int) {
    CObject3D *target = nullptr, *source = nullptr;
    if (!operands(&target, &source) || target == source) {
        POK_ERRORMESSAGE("There is nothing to do with your selection.");
        return;
    }
    TooltipMessageEditor("MAPPING PROJECTION");
    ProjectMapping(target, source);
}

const CommandRow rows[] = {
    {276, mappingProjection, false},
};

}  // namespace paintcommands

const CommandRow* PaintingCommands(int& count) {
    count = (int)(sizeof paintcommands::rows / sizeof paintcommands::rows[0]);
    return paintcommands::rows;
}
