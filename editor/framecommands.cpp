// The executor's cases of the frame's own tools: the lighting colour presets, the texture
// gallery, the thumbnail panels of the object banks and the replicates, and the script editor's
// pane.
#include "editor/commands.h"

#include "editor/globals.h"
#include "editor/presets.h"
#include "editor/scriptcompile.h"
#include "editor/texturestrip.h"

namespace {

// "Color Preset 1" to "4" of "Load Colors" (16100 to 16103) and of "Save Colors" (16104 to 16107).
void loadPreset(int id, int) { LoadPreset(id - 16100); }
void savePreset(int id, int) { SavePreset(id - 16104); }
void colourDefault(int, int) { LoadPreset(-1); }
void colourAtLoading(int, int) { LoadPreset(-666); }
void gallery(int, int) { ToggleTexturesGallery(); }
void viewReplicates(int, int) { VIEW_REPLICATE_ADDED = 1; }
void viewBankObjects(int, int) { VIEW_BANK_OBJECTS = 1; }
// "Edit" of the scene script: the pane opens on the script (fading in) or closes, the text going
// back to the script.
void scriptEditor(int, int) {
    TABCOMMAND = 0;
    const bool open = edscript != 0;
    ALPHA_COUNTER_TEXTEDITOR = open ? -NUM_ALPHA_COUNTER_TEXTEDITOR : NUM_ALPHA_COUNTER_TEXTEDITOR;
    edscript = !open;
    if (open)
        EditScriptAnimationClose();
    else
        EditScriptAnimation();
}

const CommandRow ROWS[] = {
    {16100, loadPreset, false}, {16101, loadPreset, false}, {16102, loadPreset, false},
    {16103, loadPreset, false}, {16104, savePreset, false}, {16105, savePreset, false},
    {16106, savePreset, false}, {16107, savePreset, false}, {16375, colourDefault, false},
    {16376, colourAtLoading, false}, {16567, gallery, false}, {15845, viewReplicates, false},
    {15846, viewBankObjects, false}, {453, scriptEditor, true},
};

}  // namespace

const CommandRow* FrameToolCommands(int& count) {
    count = (int)(sizeof ROWS / sizeof ROWS[0]);
    return ROWS;
}
