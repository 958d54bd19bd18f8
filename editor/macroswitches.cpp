#include "editor/macroswitches.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/bones.h"
#include "editor/closefaces.h"
#include "editor/editmodes.h"
#include "editor/gizmos.h"
#include "editor/globals.h"
#include "editor/panels.h"
#include "editor/selectionoverlays.h"
#include "editor/shortcuts.h"
#include "editor/tool_uvselect.h"
#include "editor/viewframe.h"
#include "modelling/brushing.h"
#include "modelling/replicate.h"
#include "modelling/spray.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

const std::vector<MacroSwitch>& MacroSwitches()
{
    static const std::vector<MacroSwitch> table = {
        // The view: the selection glow, the grid with the current object's axes.
        {"CARTOONTAG", MacroSwitch::Byte, &CARTOONTAG, 0, 1},
        {"TOGGLE_GRID", MacroSwitch::Int, &TOGGLE_GRID, 0, 1},
        // The bone panel: its weight painting and the selected temporary node (-1 none).
        {"TOGGLE_PAINTWEIGHTS", MacroSwitch::Int, &TOGGLE_PAINTWEIGHTS, 0, 1},
        {"SELECTED_TEMP_NODE", MacroSwitch::Int, &SELECTED_TEMP_NODE, -1, TEMP_NODES_MAX - 1},
        // The keyframing of "Bones Edit": the selected tree node (-1 none), the current key and the
        // miniplay range ("Key", "Start" and "End").
        {"SELECTED_PIVOT", MacroSwitch::Int, &SELECTED_PIVOT, -1, TREE_VISITED - 1},
        {"KEYFRAMER_KEYNUM", MacroSwitch::Int, &KEYFRAMER_KEYNUM, 0, NODE_KEYS - 1},
        {"START_KEY_MINIPLAY", MacroSwitch::Int, &START_KEY_MINIPLAY, 0, NODE_KEYS - 1},
        {"END_KEY_MINIPLAY", MacroSwitch::Int, &END_KEY_MINIPLAY, 0, NODE_KEYS - 1},
        // The placing tool, whose toolbar command is not built.
        {"TOGGLE_POZADDED", MacroSwitch::Int, &TOGGLE_POZADDED, 0, 1},
        // Its Modes-panel options: the placing mode (non-zero: on world objects only, no
        // stacking; 5 the inflate brush) and "Group Single" (the copies joined into one added
        // object).
        {"POZADDED_SELECTMODE", MacroSwitch::Int, &POZADDED_SELECTMODE, -1, 5},
        {"POZADDED_SINGLE", MacroSwitch::Int, &POZADDED_SINGLE, 0, 1},
        // The face patch tool ("Pigne;Bosse": 1 the apex out of the surface, 2 into it) and the
        // segment pose tool ("Segment Pose").
        {"ADD_PET_ON_FACE", MacroSwitch::Int, &ADD_PET_ON_FACE, 0, 2},
        {"ADD_REP_SEGMENT", MacroSwitch::Int, &ADD_REP_SEGMENT, 0, 1},
        // The rest of its Modes-panel rows: the cut of a posed copy (1 cut, 2 and 3 the border
        // flattened, long and short), the patch of texture and height (1 to 3), the projection
        // of forms, the XZ warp, and the free-border filter of the flattenings.
        {"MODECUT", MacroSwitch::Int, &MODECUT, 0, 3},
        {"PATCH_TEXTURE_AND_HEIGHT", MacroSwitch::Int, &PATCH_TEXTURE_AND_HEIGHT, 0, 3},
        {"SPOUZE_FORMS", MacroSwitch::Int, &SPOUZE_FORMS, 0, 1},
        {"POZADDED_XZWARP", MacroSwitch::Int, &POZADDED_XZWARP, 0, 1},
        {"CHECK_FLATTEN", MacroSwitch::Int, &CHECK_FLATTEN, 0, 1},
        // The painting tools and the patch projection write the bump maps (1).
        {"TAG_BUMP_TEXTURE", MacroSwitch::Int, &TAG_BUMP_TEXTURE, 0, 1},
        // The texture-space face selection: the view shown, a selection drag in progress.
        {"SELECT_FACES_MAPPING_COO", MacroSwitch::Int, &SELECT_FACES_MAPPING_COO, 0, 1},
        {"TOGGLE_SELCOOMAP", MacroSwitch::Int, &TOGGLE_SELCOOMAP, 0, 1},
        // Spray painting: the mode, the bump maps as its target, the brush's radius and opacity
        // (the panel's ranges).
        {"SPRAY_MANIA", MacroSwitch::Int, &SPRAY_MANIA, 0, 1},
        {"TAG_BUMP_TEXTURE", MacroSwitch::Int, &TAG_BUMP_TEXTURE, 0, 1},
        {"SPRAY_WIDTH", MacroSwitch::Int, &SPRAY_WIDTH, 1, 64},
        {"SPRAY_OPACITY", MacroSwitch::Float, &SPRAY_OPACITY, 0, 1},
        // The mesh brushing settings of the "Mapper/Painting" panel, with its ranges.
        {"FORCE_BRUSH", MacroSwitch::Float, &FORCE_BRUSH, -0.2, 0.2},
        {"SCALE_BRUSH", MacroSwitch::Float, &SCALE_BRUSH, 0.05, 1},
        {"FORCE_SLIDE_BRUSH", MacroSwitch::Float, &FORCE_SLIDE_BRUSH, 0, 0.2},
        {"BRUSH_SYMETRY", MacroSwitch::Int, &BRUSH_SYMETRY, 0, 3},
        {"BRUSH_WITH_SLIDE", MacroSwitch::Int, &BRUSH_WITH_SLIDE, 0, 1},
        {"BRUSH_WITH_TWIST", MacroSwitch::Int, &BRUSH_WITH_TWIST, 0, 1},
        {"BRUSH_WITH_THICK", MacroSwitch::Int, &BRUSH_WITH_THICK, 0, 1},
        {"BRUSH_WITH_COLLAPSE", MacroSwitch::Int, &BRUSH_WITH_COLLAPSE, 0, 1},
        {"BRUSH_WITH_AVGNORMALS", MacroSwitch::Int, &BRUSH_WITH_AVGNORMALS, 0, 1},
        {"BRUSH_WITH_BOUNDS", MacroSwitch::Int, &BRUSH_WITH_BOUNDS, 0, 1},
        {"BRUSH_WITH_FORMS", MacroSwitch::Int, &BRUSH_WITH_FORMS, 0, 1},
        {"BRUSH_WITH_JOINED", MacroSwitch::Int, &BRUSH_WITH_JOINED, 0, 1},
        {"BRUSH_WITHOUT_EDGES", MacroSwitch::Int, &BRUSH_WITHOUT_EDGES, 0, 1},
        {"BRUSH_WITH_REPLICATE", MacroSwitch::Int, &BRUSH_WITH_REPLICATE, 0, 1},
        {"BRUSH_DONT_CREATE_MORE_FACES", MacroSwitch::Int, &BRUSH_DONT_CREATE_MORE_FACES, 0, 1},
        {"BRUSH_DEGRADE", MacroSwitch::Int, &BRUSH_DEGRADE, 0, 3},
        {"DEGRADE_BRUSH_COUNT", MacroSwitch::Int, &DEGRADE_BRUSH_COUNT, 0, 1000},
        {"SLIDE_BRUSH_DEGRADE", MacroSwitch::Int, &SLIDE_BRUSH_DEGRADE, 0, 3},
        {"SLIDE_DEGRADE_BRUSH_COUNT", MacroSwitch::Int, &SLIDE_DEGRADE_BRUSH_COUNT, 0, 1000},
        {"TWIST_DEGRADE_BRUSH_COUNT", MacroSwitch::Int, &TWIST_DEGRADE_BRUSH_COUNT, 0, 1000},
        // The inflate and impostor brushes' shared radius.
        {"RADIUS_IMPOSTORS_PATCH", MacroSwitch::Float, &RADIUS_IMPOSTORS_PATCH, 0.2, 32},
        // The turn of the impostor brushes' and the Silly Replicate tool's copies, degrees.
        {"ANGLE_IMPOSTORS_PATCH", MacroSwitch::Float, &ANGLE_IMPOSTORS_PATCH, -360, 360},
        // The alpha paint selection: -1 off, 0 on (1 to 9 count a lasso's frames down).
        {"SELECTION_ALPHA_QUADSELECT", MacroSwitch::Int, &SELECTION_ALPHA_QUADSELECT, -1, 9},
        // The snapshot and pose requests of the menu's commands, whose rows are not built (1, 3, 11,
        // 33: one view, the axis views, both fitted; 1: the pose render).
        {"TAG_SNAPSHOT_OBJECT", MacroSwitch::Int, &TAG_SNAPSHOT_OBJECT, 0, 33},
        {"TAG_PROBE_POSE", MacroSwitch::Int, &TAG_PROBE_POSE, 0, 1},
    };
    return table;
}

bool SetMacroSwitch(const std::string& name, const std::string& value)
{
    if (value.empty()) return false;
    for (const MacroSwitch& s : MacroSwitches()) {
        if (name != s.name) continue;
        char* end = nullptr;
        errno = 0;
        double v;
        if (s.kind == MacroSwitch::Float) {
            v = std::strtod(value.c_str(), &end);
            if (!std::isfinite(v)) return false;
        } else {
            v = (double)std::strtol(value.c_str(), &end, 10);
        }
        if (errno || *end || v < s.lo || v > s.hi) return false;
        switch (s.kind) {
        case MacroSwitch::Int: *(int*)s.value = (int)v; break;
        case MacroSwitch::Byte: *(unsigned char*)s.value = (unsigned char)v; break;
        case MacroSwitch::Float: *(float*)s.value = (float)v; break;
        }
        return true;
    }
    return false;
}
