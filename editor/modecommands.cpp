// The edit-mode toggles (face, vertex, face-creation, shape and path selection, multi-selection,
// free rotation) and the history and scene commands: undo, delete, the recent files and the
// replay of the macro log (CommandRow families of the executor).
#include "editor/commands.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/str.h"
#include "editor/editmodes.h"
#include "editor/facecreation.h"
#include "editor/layout.h"
#include "editor/vertexbuffers.h"
#include "editor/framekeys.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/hoverpick.h"
#include "editor/init.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/options.h"
#include "editor/quickedit.h"
#include "editor/scriptcommand.h"
#include "editor/texturestrip.h"
#include "editor/toolbarstate.h"
#include "editor/undo.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "modelling/shaping.h"
#include "platform/shell/events.h"
#include "editor/objectcopies.h"
#include "scene/attributetext.h"
#include "scene/deletion.h"
#include "scene/texturefill.h"
#include "scene/textureslots.h"
#include "scene/zor.h"
#include "textures/enhancedrefresh.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void modeTooltip(const char* text)
{
    std::snprintf(tooltipmsgstr, sizeof tooltipmsgstr, "%s", text);
    WAIT_TOOLTIP = 50.0f;
}

// The mode handlers pass state 3 for a mode that is on and 1 for one that is off. SendMessage is a
// hook, and nothing is sent while it is unset.
void button(int id, int state)
{
    if (SendMessage) SendMessage(1, 12, id, state);
}

// The mode buttons pressed as the modes stand, then the enabled states.
void refreshModeButtons()
{
    button(40096, Scene.FaceSelectionMode ? 3 : 1);
    button(40222, Scene.FaceCreationMode ? 3 : 1);
    button(40202, Scene.VertexSelection ? 3 : 1);
    button(45000, TOGGLE_SELECTSHAPE ? 3 : 1);
    button(45001, TOGGLE_SELECTPATHS ? 3 : 1);
    SetEnablingStateToolBar();
}

// While this holds, the face, vertex and creation handlers leave their modes alone, but they still
// reset NORMALEXTRUDE and SELECTSHAPE and refresh the buttons.
bool toolOwnsSelection() { return BIDULE_SELECTED || TOGGLE_SELECTION; }

void faceSelection(int, int)
{
    NORMALEXTRUDE = vmake(0, 0, 0);
    SELECTSHAPE = -1;
    ZOR& z = Scene;
    if (!toolOwnsSelection()) {
        // Coming from vertex mode, the selection is carried over to the faces before the mode is
        // used; from face mode the command is a plain switch-off. Face creation blocks it, since
        // that mode has to be left through its own command.
        if (z.VertexSelection) {
            z.VertexSelection = 0;
            z.FaceSelectionMode = 1;
            TOGGLE_SELECTSHAPE = TOGGLE_SELECTPATHS = 0;
            CObject3D* o = CurrentObject();
            if (o && o->nFaces > 0)
                for (int f = 0; f < o->nFaces; f++) {
                    CFace& face = o->Faces[f];
                    // One selected corner is enough to take the face. Converting back and forth
                    // can therefore grow a selection: with faces (0,1,2) and (2,1,3), vertex 0
                    // alone selects the first face, that face selects vertices 0, 1 and 2, and
                    // these then select both faces.
                    face.tag2 = (o->Vertices[face.v0].tag2 || o->Vertices[face.v1].tag2 || o->Vertices[face.v2].tag2) ? 1 : 0;
                }
            modeTooltip("SELECT FACES");
        } else if (z.FaceSelectionMode) {
            z.FaceSelectionMode = 0;
        } else if (!z.FaceCreationMode) {
            z.FaceSelectionMode = 1;
            modeTooltip("SELECT FACES");
        }
    }
    refreshModeButtons();
}

void vertexSelection(int, int)
{
    NORMALEXTRUDE = vmake(0, 0, 0);
    SELECTSHAPE = -1;
    ZOR& z = Scene;
    if (!toolOwnsSelection()) {
        TOGGLE_SELECTPATHS = 0;
        if (z.FaceSelectionMode) {
            z.FaceSelectionMode = 0;
            TOGGLE_SELECTSHAPE = 0;
            CObject3D* o = CurrentObject();
            // With this key held (the one remove() reads as shift), the vertices keep the tags
            // they already had instead of taking those of the selected faces.
            if (o && !TabKeys[329]) {
                // Old vertex tags go first, so that afterwards a vertex is tagged exactly when a
                // selected face uses it.
                for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 0;
                for (int f = 0; f < o->nFaces; f++)
                    if (o->Faces[f].tag2) {
                        o->Vertices[o->Faces[f].v0].tag2 = 1;
                        o->Vertices[o->Faces[f].v1].tag2 = 1;
                        o->Vertices[o->Faces[f].v2].tag2 = 1;
                    }
            }
            z.VertexSelection = 1;
            modeTooltip("SELECT VERTICES");
        } else if (!z.FaceCreationMode) {
            z.VertexSelection = z.VertexSelection ? 0 : 1;
            if (z.VertexSelection) modeTooltip("SELECT VERTICES");
        }
        SELECT_VERTICES_COUNT_UNLOAD = 0;
    }
    refreshModeButtons();
}

void faceCreation(int, int)
{
    NORMALEXTRUDE = vmake(0, 0, 0);
    SELECTSHAPE = -1;
    ZOR& z = Scene;
    if (!toolOwnsSelection()) {
        TOGGLE_SELECTPATHS = 0;
        // Leaving creation clears both face marks, so faces tagged during it do not turn up as a
        // selection in the next mode.
        if (z.FaceCreationMode == 1) {
            CObject3D* o = CurrentObject();
            if (o && o->nFaces > 0)
                for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0, o->Faces[f].tag = 0;
            // Creation is entered below only with face and vertex selection both off, and those
            // two refuse to start while it is on, which keeps the three modes from overlapping
            // through these handlers.
            z.FaceCreationMode = 0;
        } else if (!z.FaceSelectionMode && !z.VertexSelection) {
            z.FaceCreationMode = 1;
            modeTooltip("CREATE FACES");
        } else if (z.FaceCreationMode) {
            modeTooltip("CREATE FACES");
        }
        TMP_SELECTED_VERTICES_TO_CREATE_FACE = 0;
    }
    refreshModeButtons();
}

void selectionModesOff()
{
    Scene.VertexSelection = Scene.FaceSelectionMode = Scene.FaceCreationMode = 0;
}

void shapeSelection(int, int)
{
    NORMALEXTRUDE = vmake(0, 0, 0);
    modeTooltip("SELECT SHAPE");
    // Unlike the three handlers above, this one yields to TOGGLE_SELECTION alone and clears
    // BIDULE_SELECTED itself. The other modes are switched off whether the shape mode is being
    // turned on or off.
    if (!TOGGLE_SELECTION) {
        selectionModesOff();
        TOGGLE_SELECTPATHS = 0;
        BIDULE_SELECTED = 0;
        TOGGLE_SELECTSHAPE = TOGGLE_SELECTSHAPE ? 0 : 1;
        if (TOGGLE_SELECTSHAPE) SELECTSHAPE = 1;
    }
    refreshModeButtons();
}

void pathSelection(int, int)
{
    NORMALEXTRUDE = vmake(0, 0, 0);
    SELECTSHAPE = -1;
    TOGGLE_SELECTSHAPE = 0;
    // The other modes go off even during a multiple selection; just the path toggle below is held
    // back then.
    selectionModesOff();
    modeTooltip("SELECT PATHS");
    if (!TOGGLE_SELECTION) {
        // Remembers which object was current at the moment of the toggle, because
        // CurrentWorldObject can change afterwards.
        TOGGLE_SELECTPATHS_OBJECT = Scene.CurrentWorldObject;
        TOGGLE_SELECTPATHS = TOGGLE_SELECTPATHS ? 0 : 1;
    }
    refreshModeButtons();
}

void multiSelection(int, int)
{
    // BIDULE_SELECTED without TOGGLE_SELECTION means something other than this command holds the
    // selection, so the button is put back to its released state and nothing is toggled or
    // recorded.
    if (BIDULE_SELECTED == 1 && !TOGGLE_SELECTION) {
        button(40179, 1);
        SetEnablingStateToolBar();
        return;
    }
    TOGGLE_SELECTION = TOGGLE_SELECTION ? 0 : 1;
    BIDULE_SELECTED = TOGGLE_SELECTION;
    if (TOGGLE_SELECTION) modeTooltip("MULTIPLE SELECTION");
    SELECTSHAPE = -1;
    ScriptEditAppend("TOGGLE SELECTION");
    if (TOGGLE_SELECTION) {
        for (int& s : WorldObjectSelected) s = 0;
        button(40179, 3);
    } else {
        int n = 0;
        CObject3D** list = ModeObjects(n);
        // Has to come before the flags are zeroed below, since they are what tells which objects
        // of the active list were selected and need Modified.
        for (int i = 0; i < n && i < SCENE_OBJECTS; i++)
            if (WorldObjectSelected[i] && list[i]) list[i]->Modified = 1;
        for (int& s : WorldObjectSelected) s = 0;
        SELECT_OBJECT = PREVIOUS_CLICK = SELECTION = ENTERMOVING = 0;
        button(40179, 1);
    }
    SetEnablingStateToolBar();
}

void freeRotation(int, int)
{
    EDITION_ROTATE_FREE = 1;
    // Old and current pointer positions start equal, so their difference is zero when the free
    // rotation begins.
    Oldx = xMouse;
    Oldy = yMouse;
}

// ------------------------------------------------------------------ history and scene
void undo(int, int)
{
    // Read before execute_undo, after which the newest entry may be a different one; the type
    // decides whether the added objects' render is brought up to date.
    const int k = NewestUndoType();
    execute_undo();
    if (k == 616616) UpdateAddedSuperRendu();
    marvelous_undo();
}

void remove(int, int)
{
    modeTooltip("DELETE");
    ZOR& z = Scene;
    // The active tool decides what is deleted: ampoules first, then greenery, and objects when
    // neither toggle is on. In the first two cases the undo copy is taken before the deletion,
    // while there is still something to copy.
    if (TOGGLE_AMPOULES) {
        backup_undo(-2345, 0);
        DeleteAmpoules();
        return;
    }
    if (TOGGLE_GREEN) {
        backup_undo(-1234, 1);
        DeleteVegetal();
        return;
    }
    const bool shift = TabKeys[329] != 0;
    // Runs while the selected objects still exist; once DeleteSelectedObjects has returned, they
    // can no longer be consulted.
    if (shift) ClearTextureSelection();
    DeleteSelectedObjects();
    if (!shift) return;
    if (TOGGLE_SHOWTEXTURES) {
        TOGGLE_SHOWTEXTURES_DRAW = 1;
        int n = 0;
        // Packs the used slots to the front, so a panel position maps to a slot number: with slots
        // 0, 3 and 7 in use the table starts 0, 3, 7 and n is 3. The list has to be rebuilt
        // because slots may just have been freed.
        for (int s = 0; s < SCENE_TEXTURES && s < 448; s++)
            if (z.Textures[s].used == 1) CORRESPONDACE_TEXTURE[n++] = s;
        MargeTexturePanel(n);
        NBRE_TEXTURES_TRENDER = n;
    }
    std::snprintf(str_Attention, sizeof str_Attention, "%s", "The selected object(s) and texture(s) have been deleted.");
    DialogInfos(str_Attention);
}

char* recentFile(int n)
{
    char* const files[10] = {recent_file_1, recent_file_2, recent_file_3, recent_file_4, recent_file_5,
                             recent_file_6, recent_file_7, recent_file_8, recent_file_9, recent_file_10};
    return n >= 0 && n < 10 ? files[n] : nullptr;
}

void openRecent(int id, int)
{
    // Ids 1464 to 1473 become indices 0 to 9, and recentFile answers null for anything else. A
    // path shorter than two characters counts as an empty entry.
    const char* path = recentFile(id - 1464);
    if (!path || std::strlen(path) < 2) return;
    // The scene is not opened here: the request is left in command_act and command_str.
    command_act = 41;
    std::snprintf(command_str, sizeof command_str, "%s", path);
}

void replay(int, int)
{
    ZOR& z = Scene;
    if (ScriptEdit_Log.count <= 0) {
        std::snprintf(str_Attention, sizeof str_Attention, "%s", "There is nothing to do with your selection.");
        DialogInfos(str_Attention);
        return;
    }
    // The replay rebuilds the scene from nothing, so the empty-log check above must come first;
    // otherwise the user's scene would be lost for no result.
    SCENE_CALCULATED = 0;
    z.ResetWorldObjectsAndTextures();
    // The white slot 0 every new scene has, which the lines of objects made in it name.
    InitTextureZero(0, 128);
    if (InitTRenderTextures) NBRE_TEXTURES_TRENDER = InitTRenderTextures();
    z.CurrentWorldObject = z.PreviousWorldObject = -1;
    lastWO = lastsWO = -1;
    // The log was recorded from a scene in world mode without a selection: the lines replay from
    // there, not from the modes the user is in now (a selection line followed by a toggle would
    // otherwise act on other objects).
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    std::fill(WorldObjectSelected, WorldObjectSelected + SCENE_OBJECTS, 0);
    script_clean();
    // Used on both sides of the loop: before it so the first line meets no active mode, and after
    // it because replayed lines may have left one on.
    auto modesOff = [&z] {
        z.FaceCreationMode = z.FaceSelectionMode = z.VertexSelection = 0;
        z.RenderMode = 0;
    };
    modesOff();
    // The log's count is read again after every line: a line may record more. The lines the
    // interpreter cannot run (the records of commands it has no keyword for: IMPORT, CENTERED,
    // LIGHT EDIT...) are passed over, and the replay names them.
    std::string passed;
    int skipped = 0;
    for (ScriptEdit_Log.cursor = 0; ScriptEdit_Log.cursor < ScriptEdit_Log.count; ScriptEdit_Log.cursor++) {
        char line[MACRO_LINE_SIZE];
        const char* text = ScriptEdit_Log.lines[ScriptEdit_Log.cursor];
        // The interpreter gets a copy, so nothing it writes into its line can alter the log. A
        // null entry becomes an empty line, and a longer one is cut to MACRO_LINE_SIZE.
        std::snprintf(line, sizeof line, "%s", text ? text : "");
        if (script_command(line, &z)) continue;
        // The first four skipped lines are quoted and the rest just counted: with six skipped, the
        // message says 6, names four and ends in "...".
        if (++skipped <= 4) {
            char one[160];
            // The cursor counts from 0 and the message from 1. The text is cut at 120 characters
            // so that separator, number and quotes still fit in the 160 bytes.
            std::snprintf(one, sizeof one, "%s%d \"%.120s\"", passed.empty() ? "" : ", ", ScriptEdit_Log.cursor + 1,
                          text ? text : "");
            passed += one;
        }
    }
    modesOff();
    if (skipped > 0) {
        std::snprintf(str_Attention, sizeof str_Attention, "The replay passed over %d line%s of the log it cannot run: %s%s.",
                      skipped, skipped > 1 ? "s" : "", passed.c_str(), skipped > 4 ? "..." : "");
        DialogInfos(str_Attention);
    }
}

void load(int, int) { LoadC(); }
void save(int, int) { SaveC(); }
void newScene(int, int)
{
    // Taken before NewC runs, so the backup holds the folder of the scene being left.
    std::snprintf(backup_current_path, sizeof backup_current_path, "%s", current_path);
    warning_secondary_scene[0] = 0;
    NewC();
}

// ------------------------------------------------------------------ object selection
void nothingToDo()
{
    std::snprintf(str_Attention, sizeof str_Attention, "%s", "There is nothing to do with your selection.");
    DialogInfos(str_Attention);
}

// Calls f with index and object for the filled places of one list. The list and its length are
// chosen before the loop, so f may change TOGGLE_ADDED without moving the walk to the other list,
// but it must not add or remove objects. The cap at SCENE_OBJECTS keeps the index usable for
// WorldObjectSelected.
template <class F>
void forList(bool added, F f)
{
    CObject3D** list = added ? Scene.AddedObjects : Scene.WorldObjects;
    const int n = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    for (int i = 0; i < n && i < SCENE_OBJECTS; i++)
        if (list[i]) f(i, list[i]);
}

// The search dialogs: 470 by name, 602 added by name, 509 and 641 added by script.
void search(int id, int)
{
    const bool added = TOGGLE_ADDED != 0;
    // 470 is refused when the world list is active and empty, 602 when the added list is active
    // and empty, and the two script searches whenever there are no added objects, whichever list
    // is active.
    const bool refused = id == 470 ? (!added && Scene.NbWorldObjects == 0)
                       : id == 602 ? (added && Scene.NbAddedObjects == 0)
                                   : Scene.NbAddedObjects == 0;
    if (refused) {
        nothingToDo();
        SET_TOGGLE_SELECTION();
        return;
    }
    std::snprintf(SELECTBYNAME_search_name, sizeof SELECTBYNAME_search_name, "%s", "SEARCH");
    // The dialog's OK selects and records the line with the text typed: a line recorded here,
    // before the answer, would replay a search for "SEARCH".
    switch (id) {
    case 470: SelectNamesC(); break;
    case 602: addSelectNamesC(); break;
    case 509: addSelectByScriptC(); break;
    default: addSelectByScriptLessC(); break;
    }
    button(40096, 3);
    SET_TOGGLE_SELECTION();
}

void addedWithoutScript(int, int)
{
    if (Scene.NbAddedObjects == 0) return nothingToDo();
    button(40179, 3);
    button(40164, 3);
    // The world objects are marked as well, because the active list may change from world to added
    // and both then look different.
    forList(false, [](int, CObject3D* o) { o->Modified = 1; });
    forList(true, [](int i, CObject3D* o) {
        o->Modified = 1;
        WorldObjectSelected[i] = 0;
        // An object with KeyNames has a script and stays unselected. If added objects 1 and 3 of
        // 0..3 have none, the flags become 0, 1, 0, 1 and the current object is 3, the last one
        // taken. The toggles are set here, in the loop, so they change only when an object
        // qualifies.
        if (o->KeyNames) return;
        WorldObjectSelected[i] = 1;
        Scene.CurrentWorldObject = i;
        TOGGLE_ADDED = TOGGLE_SELECTION = BIDULE_SELECTED = 1;
    });
    ADDSCRIPT("SELECTADDEDWITHOUTSCRIPT");
    SET_TOGGLE_SELECTION();
}

void allOfAList(int id, int)
{
    const bool added = id == 515;
    if ((added ? Scene.NbAddedObjects : Scene.NbWorldObjects) == 0) return nothingToDo();
    forList(!added, [](int, CObject3D* o) { o->Modified = 1; });
    // WorldObjectSelected serves both lists, and TOGGLE_ADDED says which one its indices refer to;
    // that is why the flags and the toggle are set together here.
    forList(added, [](int i, CObject3D* o) {
        o->Modified = 1;
        WorldObjectSelected[i] = 1;
    });
    ADDSCRIPT(added ? "ALLADDED" : "ALLWORLD");
    TOGGLE_ADDED = added ? 1 : 0;
    TOGGLE_SELECTION = BIDULE_SELECTED = 1;
    button(40179, 3);
}

void exteriorOrInterior(int id, int)
{
    if (!TOGGLE_ADDED && Scene.NbWorldObjects == 0) return nothingToDo();
    const bool exterior = id == 639;
    button(40179, 3);
    forList(false, [exterior](int i, CObject3D* o) {
        // Status 2 counts as exterior and any other value as interior, so the two commands split
        // the world list with no object in both.
        const bool take = exterior ? o->Status == 2 : o->Status != 2;
        WorldObjectSelected[i] = take ? 1 : 0;
        o->Modified = take ? 1 : 0;
        ForgetPickTree(o);
    });
    TOGGLE_SELECTION = BIDULE_SELECTED = 1;
    // Lines that replay the selection: the keyword ALLEXTERIOR makes every world object exterior,
    // so the exterior objects are recorded as the interior ones inverted; the keywords leave the
    // world list active, so a selection made in added mode switches back to it.
    ADDSCRIPT("ALLINTERIOR");
    // Must follow ALLINTERIOR, which it inverts. For statuses 2, 0, 2 the first line selects 0, 1,
    // 0 and the inversion gives 1, 0, 1, the exterior objects.
    if (exterior) ADDSCRIPT("INVSELECTION");
    if (TOGGLE_ADDED) ADDSCRIPT("TOGGLE ADDED");
    SET_TOGGLE_SELECTION();
}

void invertSelection(int, int)
{
    forList(TOGGLE_ADDED != 0, [](int i, CObject3D* o) {
        // Flips the flags of the active list alone. Empty places are skipped by forList, so they
        // never become selected.
        WorldObjectSelected[i] = !WorldObjectSelected[i];
        o->Modified = 1;
    });
    ADDSCRIPT("INVSELECTION");
}

void clearMarks(CObject3D* o)
{
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0, o->Faces[f].tag2 = 0;
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0, o->Vertices[v].tag2 = 0;
}

void resetTags(int, int)
{
    // Does nothing during a multiple selection and does not set Modified; clearAllTags is the
    // variant that runs in any state and marks the objects.
    if (TOGGLE_SELECTION) return;
    forList(false, [](int, CObject3D* o) { clearMarks(o); });
    forList(true, [](int, CObject3D* o) { clearMarks(o); });
}

void clearAllTags(int, int)
{
    modeTooltip("CLEAR TAGS");
    auto clear = [](int, CObject3D* o) {
        o->Modified = 1;
        clearMarks(o);
    };
    forList(false, clear);
    forList(true, clear);
}

// Several ids share a handler, which receives the id and tells them apart itself. A new row for
// such a handler needs the handler checked too: search treats an id it does not know as the last
// script search, and openRecent ignores one outside its ten.
const CommandRow MODE_ROWS[] = {
    {40003, load, false},          {40004, save, false},          {40084, newScene, false},
    {470, search, false},          {602, search, false},          {509, search, false},
    {641, search, false},          {646, addedWithoutScript, false}, {515, allOfAList, false},
    {516, allOfAList, false},      {639, exteriorOrInterior, false}, {640, exteriorOrInterior, false},
    {628, invertSelection, false}, {40120, resetTags, false},     {359, clearAllTags, false},
    {40096, faceSelection, false}, {40202, vertexSelection, false}, {40222, faceCreation, false},
    {45000, shapeSelection, false}, {45001, pathSelection, false},  {40179, multiSelection, false},
    {292, freeRotation, false},     {40086, undo, false},           {40110, remove, false},
    {40213, replay, false},         {1464, openRecent, false},      {1465, openRecent, false},
    {1466, openRecent, false},      {1467, openRecent, false},      {1468, openRecent, false},
    {1469, openRecent, false},      {1470, openRecent, false},      {1471, openRecent, false},
    {1472, openRecent, false},      {1473, openRecent, false},
};

}  // namespace

void DeleteSelectedObjects()
{
    ZOR& z = Scene;
    if (TOGGLE_ADDED) {
        DeleteAdded();
        // When the active list has just been emptied and the other has objects, the editor
        // switches to the other. With both empty the toggle stays, and the loop below has nothing
        // to run on.
        if (TOGGLE_ADDED == 1 && z.NbAddedObjects == 0 && z.NbWorldObjects > 0)
            TOGGLE_ADDED = 0;
        else
            for (int i = 0; i < z.NbAddedObjects; i++) FSM_Execute(&z, i, 0);
    } else {
        DeleteWorld();
        if (z.NbWorldObjects == 0 && TOGGLE_ADDED == 0 && z.NbAddedObjects > 0) TOGGLE_ADDED = 1;
    }
}

const CommandRow* ModeCommands(int& count)
{
    // Derived from the table, so adding a row needs no second change.
    count = (int)(sizeof MODE_ROWS / sizeof MODE_ROWS[0]);
    return MODE_ROWS;
}
