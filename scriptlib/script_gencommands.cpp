/*
 * Keeps a fixed table of command lines that scripts fill, run and empty, and clears a scene by
 * category. Adding splits a text at its line feeds with sc_str_parse and copies each piece into
 * the table; running passes a copy of each line to the SCRIPT_COMMAND hook, or logs it when there
 * is no hook. The count alone says which table rows are valid, and it returns to 0 only through
 * the clean command.
 */
#include "scriptlib/script_gencommands.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "platform/shell/clock.h"
#include "mesh/object3d.h"
#include "modelling/genparams.h"
#include "modelling/replicate.h"
#include "render/3d_api_base.h"
#include "scene/texturefill.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/runservices.h"
#include "scriptlib/scriptargs.h"

#include <cstring>
#include <string>

// Rows from nscript_panel_commands on may hold old text; cleaning resets the count and leaves the
// bytes.
char script_panel_command[SCRIPT_PANEL_COMMANDS][SCRIPT_PANEL_COMMAND_SIZE];
int nscript_panel_commands = 0;
// The pointer sc_str_parse returns is this buffer, so each call overwrites the line before.
char str_TemporaryStringbc[SCRIPT_SPLIT_LINE_SIZE];

char* sc_str_parse(const char* text, int* position, bool* overlong) {
    *overlong = false;
    int p = *position;
    // The end is tested before blanks are skipped, so a text ending in blanks yields one last
    // empty line, which genscriptaddop drops.
    if (!text || text[p] == 0) return nullptr;
    while (text[p] == 9 || text[p] == 10 || text[p] == 32) p++;
    int n = 0;
    while (text[p + n] != 0 && text[p + n] != 10) n++;
    // Equality is refused too, as the terminating zero needs the last byte.
    if (n >= SCRIPT_SPLIT_LINE_SIZE) {
        *overlong = true;
        str_TemporaryStringbc[0] = 0;
    } else {
        std::memcpy(str_TemporaryStringbc, text + p, (size_t)n);
        str_TemporaryStringbc[n] = 0;
    }
    // An overlong line is passed over as well, so the position never stalls.
    p += n;
    if (text[p] == 10) p++;
    *position = p;
    return str_TemporaryStringbc;
}

namespace {

int genStore(const char* line, size_t length) {
    const char* fn = "GenScriptAdd";
    if (nscript_panel_commands >= SCRIPT_PANEL_COMMANDS) return ScriptRuntimeError(fn, "Too many generator lines.");
    if (length >= (size_t)SCRIPT_PANEL_COMMAND_SIZE) return ScriptRuntimeError(fn, "Generator line too long.");
    std::memcpy(script_panel_command[nscript_panel_commands], line, length);
    script_panel_command[nscript_panel_commands][length] = 0;
    nscript_panel_commands++;
    return 0;
}

}  // namespace

int script_panel_genscriptclean(Variable*) {
    nscript_panel_commands = 0;
    PGActif.style = 0;
    PGActif.application = 0;
    return 0;
}

int script_panel_genscriptaddop(Variable* a) {
    const char* op = a[0].text ? a[0].text : "";
    // 10 is the line feed.
    if (!std::strchr(op, 10)) return genStore(op, std::strlen(op));
    int at = 0;
    bool overlong = false;
    // "A", two line feeds and "  B" give two lines, "A" and "B": the second line feed and the
    // blanks are skipped as leading characters.
    while (const char* line = sc_str_parse(op, &at, &overlong)) {
        if (overlong) return ScriptRuntimeError("GenScriptAdd", "Generator line too long.");
        const size_t n = std::strlen(line);
        if (n > 0 && genStore(line, n) < 0) return -1;
    }
    return 0;
}

int script_panel_genscriptdo2(Variable*) {
    ZOR* z = &ScriptRunScene();
    const int count0 = z->NbAddedObjects;
    // A refused line (a file outside the folders a script may use) ends the run of the lines.
    for (int i = 0; i < nscript_panel_commands && !SCRIPT_RUNTIME_ERROR.load(); i++) {
        // The interpreter cleans its line in place: it runs a copy, so the stored lines stay.
        char line[SCRIPT_PANEL_COMMAND_SIZE];
        std::memcpy(line, script_panel_command[i], sizeof line);
        line[SCRIPT_PANEL_COMMAND_SIZE - 1] = 0;
        if (SCRIPT_COMMAND) SCRIPT_COMMAND(line, &ScriptRunScene());
        else EditorServiceLogLine(std::string("GenScriptDo ") + line);
    }
    PGActif.style = 0;
    PGActif.application = 0;
    // Fetched again instead of reusing the pointer from before the run, as each line was also
    // given the scene current at its turn.
    z = &ScriptRunScene();
    const bool secondary = z != &Scene;
    if (secondary) PUSH_LIGHTS(z);
    // With 10 objects before and 13 after, the boxes start from index 10. Nothing is done when the
    // lines removed objects or added none.
    if (z->NbAddedObjects != count0 && z->NbAddedObjects > count0) z->BoxesAdded(count0);
    if (secondary) POP_LIGHTS();
    TimeGet();
    // Set after TimeGet, so the 1 stands whatever that call leaves.
    LEVELEDIT_TIME_DT = 1.0f;
    return 0;
}

int script_sceneclean(Variable* a) {
    ZOR& z = ScriptRunScene();
    // Arguments other than 0 keep their category, as 1 does.
    const int keep[5] = {a[0].intValue != 0, a[1].intValue != 0, a[2].intValue != 0, a[3].intValue != 0, a[4].intValue != 0};
    tag_preserve1 = keep[0];
    tag_preserve2 = keep[1];
    tag_preserve3 = keep[2];
    tag_preserve4 = keep[3];
    tag_preserve5 = keep[4];
    z.ShadowsInLightmap = 0;  // BSP shadows, as a new scene has them
    z.SetParams(18);
    if (SCRIPT_SCENE_CLEAN) SCRIPT_SCENE_CLEAN();
    else EditorServiceLogLine("SceneClean: no editor history, macro log or file name to reset");
    // The flags mean the reverse of the arguments, hence 1 - keep. Lights come from keep[4], the
    // last argument, though they are set third.
    z.CleanWorldObjects = 1 - keep[0];
    z.CleanAddedObjects = 1 - keep[1];
    z.CleanLights = 1 - keep[4];
    z.CleanVegetals = 1 - keep[2];
    z.CleanTextures = 1 - keep[3];
    z.Clean();
    // Freed whatever categories are kept.
    if (ReplicateAdded) {
        ReplicateAdded->Free();
        delete ReplicateAdded;  // its physics body's trees with it
        ReplicateAdded = nullptr;
    }
    // Back to 1, so a later Clean that sets no flags empties everything.
    z.CleanWorldObjects = z.CleanAddedObjects = z.CleanLights = z.CleanVegetals = z.CleanTextures = 1;
    ScriptRenderDevice().ReleaseLightmaps();
    InitTextureZero(0, 128);
    // Index -1 is no object, so neither index points at one that is gone.
    z.CurrentWorldObject = -1;
    z.PreviousWorldObject = -1;
    return 0;
}
