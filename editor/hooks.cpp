// The stand-ins of editor/hooks.h.
#include "editor/hooks.h"

#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/files.h"
#include "core/messages.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/commands.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/scenefilecommands.h"
#include "editor/macroanswers.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/picking.h"
#include "editor/tool_sculpt.h"
#include "gui/panel.h"
#include "platform/shell/events.h"
#include "modelling/clouds.h"
#include "modelling/creation.h"
#include "modelling/genparams.h"
#include "modelling/replicate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "pointcloud/colorref.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace {

// Keeps a mutex-guarded record of calls to functions that are announced as not built yet. A call
// adds a line to a log that can be read back and emptied, and the first call under a name also
// prints a notice on stderr. The log and the set of announced names are separate, so emptying the
// log does not bring the notices back.
std::mutex standInMutex;
std::vector<std::string> standIns;
// Per-frame stand-ins would grow the log without end in a long run: it keeps the first lines.
constexpr size_t STAND_IN_LOG_LINES = 100000;
std::set<std::string> told;

}  // namespace

void StandIn(const char* name, const std::string& args) {
    std::lock_guard<std::mutex> lock(standInMutex);
    // A full log keeps its old lines and drops the new one; the notice below is still given.
    if (standIns.size() < STAND_IN_LOG_LINES)
        standIns.push_back(args.empty() ? std::string(name) : std::string(name) + " " + args);
    // insert reports true only for a name not yet in the set, and args play no part: "NAME A" then
    // "NAME B" gives two log lines but one notice.
    if (told.insert(name).second) std::fprintf(stderr, "kestomar: %s is not built yet\n", name);
}

std::vector<std::string> StandInLog() {
    std::lock_guard<std::mutex> lock(standInMutex);
    // The copy is made before the lock is released, so the caller can walk it while other threads
    // go on logging.
    return standIns;
}

void ClearStandInLog() {
    std::lock_guard<std::mutex> lock(standInMutex);
    standIns.clear();
}

// ---------------------------------------------------------------- messages and dialogs

// ---------------------------------------------------------------- panels

// ---------------------------------------------------------------- view drawing


// ---------------------------------------------------------------- input, keys, layout

// ---------------------------------------------------------------- tools

// ---------------------------------------------------------------- bone-tree edits
