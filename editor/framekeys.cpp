/*
 * Polls the key states in TabKeys and carries out the editor's shortcuts, one group for each call
 * of FrameKeyBlock, and saves shader text to disk. A block tests the editor's modes and its keys,
 * then acts on Scene, the current object or the selection. Most blocks clear the keys they used,
 * so that a press acts once and blocks called later do not see it; the order of the calls
 * therefore matters. SaveShaderText serves the shader editor's block and touches the file only
 * after the scenes using the shader have passed the check.
 */
#include "editor/framekeys.h"
#include "editor/othertabs.h"
#include "editor/sceneload.h"

#include "editor/clipboard.h"
#include "editor/commandline.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/maths.h"
#include "editor/bendtaper.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/tool_duplicate.h"
#include "scriptlib/script_input.h"
#include "editor/tool_uvselect.h"
#include "editor/publicvariables.h"
#include "editor/replay.h"
#include "editor/shaderpane.h"
#include "editor/shadercheck.h"
#include "editor/init.h"
#include "editor/messages.h"
#include "editor/objectlist.h"
#include "editor/onglet.h"
#include "editor/quickedit.h"
#include "editor/toolbarstate.h"
#include "editor/vertexbuffers.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "modelling/degen.h"
#include "modelling/genparams.h"
#include "modelling/shaping.h"
#include "modelling/spray.h"
#include "platform/shell/clipboard.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/banks.h"
#include "scene/secondary.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// Drawing switches by kind of object. drawable() reads them, so selecting everything passes over
// the kinds that are switched off.
int DRAW_UPDATEFRAME_WORLDOBJECTS = 1, DRAW_UPDATEFRAME_POINTCLOUDS = 1, DRAW_UPDATEFRAME_ADDITIONNALS = 1,
    DRAW_UPDATEFRAME_SPLATS = 1;
// The command line's fade, from 0 (hidden) to 1 (shown), and its direction: 1 opening, -1 closing,
// 0 at rest.
float ALPHACOMMAND = 0, INCALPHACOMMAND = 0;
float fondu_commands[8] = {};
float sc_cligno = 0;
int EDIT_COPYPASTE = 0;
// The step and the calls left before the edited shader is compiled again; the step stays 0 until
// there is input.
int inc_shadereditor = 0, count_shadereditor = 200;
int SELECT_VERTICES_COUNT_UNLOAD = 0;
int MODE_EDIT_PUBLIC_SHADER_VARIABLES_AMBDAYLIGHT = 0;

namespace {

// Refusing is the default: until another checker is set, a shader that a loaded scene uses cannot
// be saved.
bool refuseUnchecked(ZOR*, int, const char*) {
    std::fprintf(stderr, "kestomar: shader checking is not built yet\n");
    return false;
}

}  // namespace

// Gets the scene, the slot in its UserShaders and the text with its final line ends. Returning
// false keeps the file from being written.
bool (*CheckErrorShader)(ZOR* scene, int slot, const char* text) = refuseUnchecked;

namespace {

// Indices into TabKeys: characters stand at their ASCII codes, the other keys above 255.
constexpr int TAB = 9, SPACE = 32, AT = 64, F4 = 263, F7 = 266, F8 = 267, F9 = 268;
constexpr int SHIFT = 329, RIGHT_SHIFT = 330, CONTROL = 332, RIGHT_OPTION = 336, COMMAND = 338;

bool down(int k) { return TabKeys[k] != 0; }
// Looks at both cases, 'D' at 68 and at 100 for example. The argument must be an upper-case
// letter, or the second index is wrong.
bool letter(char upper) { return TabKeys[(int)upper] || TabKeys[upper - 'A' + 'a']; }
void release(int k) { TabKeys[k] = 0; }
// Both entries must go, or letter() would still find the press under the other case.
void releaseLetter(char upper) {
    TabKeys[(int)upper] = 0;
    TabKeys[upper - 'A' + 'a'] = 0;
}

CObject3D** list(int& count) { return ModeObjects(count); }

void message(const char* text) { POK_ERRORMESSAGE(text); }

// ------------------------------------------------------------------ A: select all, deselect all
bool drawable(bool added, int i) {
    const ZOR& z = Scene;
    const CObject3D* o = added ? z.AddedObjects[i] : z.WorldObjects[i];
    if (!o) return false;
    // A world object without faces counts as a point cloud, so each world object obeys one of the
    // two switches.
    if (!added) return (DRAW_UPDATEFRAME_WORLDOBJECTS && o->nFaces > 0) || (DRAW_UPDATEFRAME_POINTCLOUDS && o->nFaces == 0);
    // Status 87 still belongs to the additional objects and 88 is the first of the splats.
    bool d = (DRAW_UPDATEFRAME_ADDITIONNALS && o->Status < 88) || (DRAW_UPDATEFRAME_SPLATS && o->Status > 87);
    // Linked copies are drawn through their parent unless the scene shows them.
    if (DRAW_UPDATEFRAME_ADDITIONNALS && !z.ShowAddedCopies && o->AddedReference >= 0) d = false;
    return d;
}

// Command+A selects everything, Command+Q deselects. Depending on the mode, A works on the
// vertices or faces of the current object or on whole objects.
void blockA() {
    ZOR& z = Scene;
    if (!down(COMMAND) || edscript || MAPPEREDIT_MANIA || TABCOMMAND || GEOMETRY_BLENDING || GEOMETRY_TAPING) return;
    int count = 0;
    CObject3D** objects = list(count);
    if (letter('Q')) {
        // Q empties the selection but leaves object selection switched on; outside that mode the
        // key is only used up.
        if (TOGGLE_SELECTION == 1)
            for (int i = 0; i < count; i++) {
                WorldObjectSelected[i] = 0;
                if (objects[i]) objects[i]->Modified = 1;
            }
        releaseLetter('Q');
    }
    if (!letter('A')) return;
    if (TOGGLE_SELECTION != 1 && (z.FaceSelectionMode || z.VertexSelection)) {
        // Tags every vertex or face of the current object; without one nothing changes.
        if (CObject3D* o = CurrentObject()) {
            if (z.VertexSelection)
                for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 1;
            // Only face mode 1 tags faces. Another non-zero value still takes this branch, so
            // whole objects are not selected by surprise.
            if (z.FaceSelectionMode == 1)
                for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 1;
            o->Modified = 1;
            UpdateVertexBuffers();
            if (ADDSCRIPT_LINE) ADDSCRIPT_LINE("TAGALL");
        }
    } else {
        TOGGLE_SELECTION = 1;
        // Refreshes the visibility of both lists, though only the one being edited is selected
        // from below. A list whose array is null is passed over.
        for (int added = 0; added < 2; added++) {
            unsigned char* visible = added ? z.AddedVisible : z.WorldVisible;
            const int n = added ? z.NbAddedObjects : z.NbWorldObjects;
            for (int i = 0; i < n && visible; i++) visible[i] = drawable(added, i);
        }
        const unsigned char* visible = TOGGLE_ADDED ? z.AddedVisible : z.WorldVisible;
        // The visibility array runs parallel to objects, index for index. Objects are only added
        // to the selection: a hidden one selected earlier stays selected.
        for (int i = 0; i < count; i++)
            if (objects[i] && visible && visible[i]) {
                WorldObjectSelected[i] = 1;
                objects[i]->Modified = 1;
            }
        if (ADDSCRIPT_LINE) ADDSCRIPT_LINE(TOGGLE_ADDED ? "ALLADDED" : "ALLWORLD");
        if (SendMessage) SendMessage(1, 12, 40179, 3);
    }
    releaseLetter('A');
}

// ------------------------------------------------------------------ B: replay
void blockB() {
    // Shift+Tab replays only while ANIM is 1; block P uses the same keys to step back through the
    // objects and runs only while ANIM is 0.
    if (!down(SHIFT) || !down(TAB) || ANIM != 1 || edscript) return;
    release(SHIFT);
    release(TAB);
    Replay();
}

// ------------------------------------------------------------------ C: bend and taper curve
void blockC() {
    if (!(GEOMETRY_BLENDING || GEOMETRY_TAPING) || WhereIsItTheMouse() != 1 || !CurrentObject() || !letter('X')) return;
    // Steps through 0, 1, 2 and back to 0. BlendingandTaping runs after the change so that it
    // works with the new value.
    BENDTAP = (BENDTAP + 1) % 3;
    BlendingandTaping(1);
    releaseLetter('X');
}

// ------------------------------------------------------------------ D: clone face count
void blockD() {
    // The keys are not cleared, so the total is worked out afresh at each call while A, W and P
    // are held.
    if (!letter('A') || !letter('W') || !letter('P')) return;
    const ZOR& z = Scene;
    // Clones multiply the count: 1000 clones of a mesh with 3 million faces make 3,000,000,000,
    // more than a 32-bit int holds.
    long long faces = 0;
    for (int c = 0; c < z.NbClones && c < SCENE_CLONES && z.Clones; c++) {
        // Only clones of type 2 are counted, with WO taken as an index into AddedObjects; an index
        // out of range or an empty slot adds nothing.
        const InfoClone& k = z.Clones[c];
        if (k.Type == 2 && k.WO >= 0 && k.WO < z.NbAddedObjects && z.AddedObjects[k.WO])
            faces += z.AddedObjects[k.WO]->nFaces;
    }
    std::snprintf(str_comment_kestomar, sizeof str_comment_kestomar, "Total clones faces: %lld", faces);
}

// ------------------------------------------------------------------ E: shader editor
void blockE() {
    if (!down(F4)) return;
    release(F4);
    // The shader editor keeps edscript set as well while it is open, so closing it must clear
    // both.
    if (edshaders) {
        ALPHA_COUNTER_SHDEDITOR = -NUM_ALPHA_COUNTER_TEXTEDITOR;
        edscript = edshaders = TOGGLE_EDIT_SHADERS = 0;
        return;
    }
    filename_shader_pos = (int)std::strlen(filename_shader);
    OpenShaderEditor();
    ALPHA_COUNTER_SHDEDITOR = NUM_ALPHA_COUNTER_TEXTEDITOR;
    // edscript still tells here whether the script's text was open; it must be tested before the
    // next line sets it. That pane then fades out while the shader editor fades in.
    if (edscript) ALPHA_COUNTER_TEXTEDITOR = -NUM_ALPHA_COUNTER_TEXTEDITOR;
    edscript = edshaders = 1;
    // Records that the editor was opened while ANIM was on; block N works during ANIM only with
    // this set.
    TOGGLE_EDIT_SHADERS = ANIM ? 1 : 0;
}

// ------------------------------------------------------------------ F: command line
void blockF() {
    // TABCOMMAND is 0 when closed, 1 when open and -1 during the fade. Other blocks test it for
    // non-zero, so their shortcuts are already off while the line fades.
    if (TABCOMMAND < 0) {
        // A whole fade takes NUM_ALPHA_COUNTER_TEXTEDITOR / 0.75 units of LEVELEDIT_TIME_DT, a
        // third more than the constant itself.
        ALPHACOMMAND += 0.75f * INCALPHACOMMAND * LEVELEDIT_TIME_DT / NUM_ALPHA_COUNTER_TEXTEDITOR;
        if (INCALPHACOMMAND <= 0 && ALPHACOMMAND < 0) {
            ALPHACOMMAND = 0;
            INCALPHACOMMAND = 0;
            TABCOMMAND = 0;
        } else if (INCALPHACOMMAND > 0 && ALPHACOMMAND > 1) {
            ALPHACOMMAND = 1;
            INCALPHACOMMAND = 0;
            TABCOMMAND = 1;
        }
        return;
    }
    if (edscript || TabKeys[F8] != 1) return;
    for (float& f : fondu_commands) f = 0;
    // The direction comes from the old state, so it must be set before TABCOMMAND becomes -1.
    INCALPHACOMMAND = TABCOMMAND == 1 ? -1.0f : 1.0f;
    TABCOMMAND = -1;
    release(F8);
    sc_cligno = 0;
    LASTISABUG = 0;
}

// ------------------------------------------------------------------ G: shadow method
void blockG() {
    // F7 goes one shadow method up, to 3 at most, and Shift+F7 one down, to 0 at least. At either
    // end the key is used up without a change.
    if (ANIM || edscript || TabKeys[F7] != 1) return;
    if (POK_WAIT) POK_WAIT();
    ZOR& z = Scene;
    const int m = z.shadowMethod;
    // Taken before the switch, because the switch may build a method and set its flag; the test at
    // the end needs the earlier state.
    const bool allBuilt = z.shadowMethodBuilt[0] + z.shadowMethodBuilt[1] + z.shadowMethodBuilt[2] + z.shadowMethodBuilt[3] == 4;
    if (!down(SHIFT)) {
        if (m < 3) {
            z.UpdateVertexBufferInChangeOfShadowsMethod(m + 1);
            UpdateSecondarySceneShaders();
        }
    } else if (m > 0) {
        z.UpdateVertexBufferInChangeOfShadowsMethod(m - 1);
    }
    // Building effects is not frame time.
    if (!allBuilt || z.shadowMethod == 0) TimeInit();
    release(F7);
}

// ------------------------------------------------------------------ H: copy and paste
void copy() {
    if (POK_WAIT) POK_WAIT();
    Copy();
    TooltipMessageAct("COPY");
}

void paste() {
    if (POK_WAIT) POK_WAIT();
    Render.Flush();
    // The text is this function's to free. Without any, an empty text is pasted, and free accepts
    // the null.
    char* text = GetClipBoard();
    PasteAction(text ? text : "");
    std::free(text);
    // When there is no current object after the paste, the one in selectedwo becomes current.
    if (Scene.CurrentWorldObject < 0) Scene.CurrentWorldObject = selectedwo;
    Render.Flush();
    TooltipMessageAct("PASTE");
}

void blockH() {
    // A request left by other code, 1 for copy and 2 for paste. It is cleared before the work so
    // that it runs once, and it is not subject to the mode tests that the keys go through below.
    if (EDIT_COPYPASTE == 1) {
        EDIT_COPYPASTE = 0;
        copy();
    } else if (EDIT_COPYPASTE == 2) {
        EDIT_COPYPASTE = 0;
        paste();
    }
    // Shift must be up: Shift+Command+V is block K's vertex selection, not a paste.
    if (TabKeys[COMMAND] != 1 || TABCOMMAND || down(SHIFT) || edscript || Scene.RenderMode != 0) return;
    if (TabKeys['C'] == 1 || TabKeys['c'] == 1) {
        releaseLetter('C');
        release(COMMAND);
        copy();
    } else if (TabKeys['V'] == 1 || TabKeys['v'] == 1) {
        releaseLetter('V');
        release(COMMAND);
        paste();
    }
}

// ------------------------------------------------------------------ I: alternate mesh
void blockI() {
    // Works for as long as the right Option key is held, so the key is not cleared; lodie names
    // the added object concerned, or -1.
    ZOR& z = Scene;
    const int n = z.CurrentWorldObject;
    if (TOGGLE_ADDED && down(RIGHT_OPTION) && !z.FaceCreationMode && !MAPPEREDIT_MANIA && !z.VertexSelection &&
        !z.FaceSelectionMode && !TOGGLE_SELECTION && !edscript && !TABCOMMAND && !BRUSH_MANIA && z.RenderMode == 0 &&
        n >= 0 && n < z.NbAddedObjects && z.AddedObjects[n]) {
        lodie = n;
        z.AddedObjects[n]->Modified = 1;
        return;
    }
    // Marks the object just left as modified once more before it is forgotten. The range is tested
    // again because the list may have become shorter since.
    if (lodie >= 0 && lodie < z.NbAddedObjects && z.AddedObjects[lodie]) z.AddedObjects[lodie]->Modified = 1;
    lodie = -1;
}

// ------------------------------------------------------------------ J: object banks
void freeObject(CObject3D* o) {
    // Null is accepted, so the result of a step that failed can be passed in without a test.
    if (!o) return;
    o->Free();
    delete o;
}

void createFromBank(int n) {
    ZOR& z = Scene;
    if (!Bank_Object[n]) {
        POK_NOTHING();
        return;
    }
    // The new object goes in at index NbWorldObjects, so a full list must be refused before
    // anything is built.
    if (z.NbWorldObjects >= SCENE_OBJECTS) {
        message("The scene holds no more objects.");
        return;
    }
    release(RIGHT_SHIFT);
    TOGGLE_TEMPNOADDED = 0;
    char text[32];
    std::snprintf(text, sizeof text, "CREATE FROM BANK %d", n + 1);
    TooltipMessage(text);
    const CVector p = ProcessGenerateParameters();
    // The bank keeps its own object; this result belongs to the function until it is put into
    // WorldObjects. A world object of non-zero status passes through Inverse2 both on its way into
    // the bank and on its way out.
    CObject3D* o = Bank_Object[n]->Inverse2();
    if (!o) return;
    o->Status = 2;
    o->Rot = vmake(0, 0, 0);
    o->Coo = p;
    if (PGEdit.style == 1) {
        // Each step may fail and hand null to the next. Then optimised is null and the plain
        // object is kept; the intermediate meshes are freed either way.
        CObject3D* bevelled = o->ApplyBevel2(0.4f);
        CObject3D* welded = bevelled ? bevelled->ConvertLinear(SMALLF) : nullptr;
        CObject3D* optimised = welded ? welded->OptimizeMeshBoolean() : nullptr;
        freeObject(bevelled);
        freeObject(welded);
        if (optimised) {
            // The optimised mesh is another object, so the status, rotation and position given to
            // o have to be set again.
            optimised->Status = 2;
            optimised->Rot = vmake(0, 0, 0);
            optimised->Coo = p;
            freeObject(o);
            o = optimised;
        }
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    }
    TOGGLE_ADDED = 0;
    z.PreviousWorldObject = z.CurrentWorldObject;
    const int i = z.NbWorldObjects;
    z.CurrentWorldObject = i;
    z.ViewDistance = 10.0f;
    // With 3 objects the new one takes slot 3 and the count then becomes 4. The count grows last,
    // so it does not cover a slot that is still empty.
    z.WorldObjects[i] = o;
    CleanObj(o);
    z.NbWorldObjects++;
}

void storeIntoBank(int n) {
    ZOR& z = Scene;
    release(SHIFT);
    char text[32];
    std::snprintf(text, sizeof text, "GET FOR BANK %d", n + 1);
    TooltipMessage(text);
    CObject3D* o = CurrentObject();
    if (!o) return;
    // The slot is set to null right after the free, so a copy that fails leaves an empty bank
    // instead of a pointer to freed memory.
    freeObject(Bank_Object[n]);
    Bank_Object[n] = nullptr;
    CObject3D* copy = !TOGGLE_ADDED && o->Status != 0 ? o->Inverse2() : o->Duplicate2();
    if (!copy) return;
    if (!TOGGLE_ADDED) copy->Status = 0;
    // The place in the scene is dropped, since createFromBank sets its own position and rotation.
    copy->Coo = copy->Rot = vmake(0, 0, 0);
    Bank_Object[n] = copy;
    (void)z;
}

void blockJ() {
    ZOR& z = Scene;
    if (ANIM || edscript || MAPPEREDIT_MANIA || z.FaceSelectionMode || z.FaceCreationMode || TOGGLE_SELECTSHAPE ||
        TOGGLE_SELECTPATHS || TABCOMMAND)
        return;
    int n = -1;
    // The highest digit held wins: with 1 and 3 down, n is 2. BANK_OBJ_NUMBER follows at each call
    // that gets this far and is -1 when no digit is down.
    for (int d = 1; d <= 4; d++)
        if (down('0' + d)) n = d - 1;
    BANK_OBJ_NUMBER = n;
    if (n < 0) return;
    // With both Shift keys down, creating comes before storing.
    if (down(RIGHT_SHIFT))
        createFromBank(n);
    else if (down(SHIFT))
        storeIntoBank(n);
}

// ------------------------------------------------------------------ K: selection modes
void blockK() {
    // Shift+Command with D duplicates, V and F switch vertex and face selection, and R clears the
    // tags.
    ZOR& z = Scene;
    if (!down(SHIFT) || !down(COMMAND) || MAPPEREDIT_MANIA || SPRAY_MANIA || z.FaceCreationMode || GEOMETRY_BLENDING ||
        GEOMETRY_TAPING || SCULPT_MANIA || BRUSH_MANIA || z.RenderMode || ANIM || edscript)
        return;
    CObject3D* o = CurrentObject();
    if (down(COMMAND) && letter('D')) {
        ActDuplcate();
        releaseLetter('D');
    }
    if (down(COMMAND) && letter('V')) {
        NORMALEXTRUDE = vmake(0, 0, 0);
        SELECTSHAPE = -1;
        // While whole objects are being selected the mode stays as it is, but the key is still
        // used up.
        if (!BIDULE_SELECTED && !TOGGLE_SELECTION) {
            TOGGLE_SELECTPATHS = 0;
            if (!z.FaceSelectionMode) {
                if (!z.FaceCreationMode) z.VertexSelection = !z.VertexSelection;
            } else {
                z.FaceSelectionMode = 0;
                TOGGLE_SELECTSHAPE = 0;
                if (o) {
                    // The face selection is carried over to the vertices. All vertex tags are
                    // cleared first, in a loop of their own, because a vertex shared with an
                    // untagged face must stay tagged.
                    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
                    for (int f = 0; f < o->nFaces; f++)
                        if (o->Faces[f].tag)
                            for (CVertex* v : o->Faces[f].vp) v->tag = 1;
                }
                z.VertexSelection = 1;
            }
            if (z.VertexSelection) TooltipMessage("SELECT VERTICES");
        }
        SELECT_VERTICES_COUNT_UNLOAD = 0;
        UpdatingToolbarCOmmandTab();
        SetEnablingStateToolBar();
        releaseLetter('V');
    }
    if (down(COMMAND) && letter('F')) {
        NORMALEXTRUDE = vmake(0, 0, 0);
        SELECTSHAPE = -1;
        if (!BIDULE_SELECTED && !TOGGLE_SELECTION) {
            if (!z.VertexSelection) {
                if (z.FaceSelectionMode == 1)
                    z.FaceSelectionMode = 0;
                else if (!z.FaceCreationMode)
                    z.FaceSelectionMode = 1;
            } else {
                z.VertexSelection = 0;
                z.FaceSelectionMode = 1;
                TOGGLE_SELECTSHAPE = TOGGLE_SELECTPATHS = 0;
                if (o)
                    for (int f = 0; f < o->nFaces; f++) {
                        CFace& face = o->Faces[f];
                        // One tagged corner is enough, so going from faces to vertices and back
                        // can enlarge the selection: one face tags its 3 vertices, and these then
                        // tag every face that touches one of them.
                        face.tag = face.vp[0]->tag || face.vp[1]->tag || face.vp[2]->tag;
                    }
            }
            if (z.FaceSelectionMode) TooltipMessage("SELECT FACES");
        }
        UpdatingToolbarCOmmandTab();
        SetEnablingStateToolBar();
        releaseLetter('F');
    }
    if (down(COMMAND) && letter('R')) {
        releaseLetter('R');
        PROCESS_QUICK_EDIT = 0;
        // Clears both object lists, not just the current object, so tags left on objects edited
        // earlier go too.
        if (z.VertexSelection || z.FaceSelectionMode)
            for (int added = 0; added < 2; added++) {
                const int n = added ? z.NbAddedObjects : z.NbWorldObjects;
                for (int i = 0; i < n; i++) {
                    CObject3D* x = added ? z.AddedObjects[i] : z.WorldObjects[i];
                    if (!x) continue;
                    for (int f = 0; f < x->nFaces; f++) x->Faces[f].tag = x->Faces[f].tag2 = 0;
                    for (int v = 0; v < x->nVertices; v++) x->Vertices[v].tag = x->Vertices[v].tag2 = 0;
                }
            }
    }
}

// ------------------------------------------------------------------ L: faces by mapping coordinates
void blockL() {
    ZOR& z = Scene;
    if (letter('M') && !TABCOMMAND && !MAPPEREDIT_MANIA && !SPRAY_MANIA && !z.VertexSelection && !TOGGLE_SELECTION &&
        !z.FaceCreationMode && !GEOMETRY_BLENDING && !GEOMETRY_TAPING && !SCULPT_MANIA && !BRUSH_MANIA &&
        !z.RenderMode && !ANIM && !edscript) {
        releaseLetter('M');
        CObject3D* o = CurrentObject();
        if (!o) {
            POK_NOTHING();
        } else {
            bool single = true;
            // Compares every face's nT with that of face 0 and stops at the first difference; an
            // object with no face or just one passes.
            for (int f = 1; f < o->nFaces && single; f++) single = o->Faces[f].nT == o->Faces[0].nT;
            if (!single) {
                message("Multi-textured object can not be edited like this.");
            } else {
                // The edge buffer is dropped at each switch, on or off, so none is carried over
                // from an earlier use of the mode.
                if (vertexbuffer_edges_mapping_select) {
                    vertexbuffer_edges_mapping_select->Release();
                    delete vertexbuffer_edges_mapping_select;
                    vertexbuffer_edges_mapping_select = nullptr;
                }
                SELECT_FACES_MAPPING_COO = !SELECT_FACES_MAPPING_COO;
                // Leaving the mode turns face selection on, so the editor goes on with faces.
                if (!SELECT_FACES_MAPPING_COO) {
                    z.FaceSelectionMode = 1;
                    if (SendMessage) SendMessage(1, 12, 40096, 3);
                }
            }
        }
    }
    // Outside the tests above: once the mode is on, this runs at every call, including the one
    // that switched it on.
    if (SELECT_FACES_MAPPING_COO) SelectFacesByMappingCoord();
}

// ------------------------------------------------------------------ M: public variables
void blockM() {
    if (!ANIM || !down(CONTROL) || !down(SPACE)) return;
    ZOR& z = Scene;
    const bool shift = down(SHIFT);
    // Without Shift there must be at least one shader variable to edit; with Shift the mode opens
    // even without any.
    if (!shift && ShaderVariableCount() <= 0) return;
    MODE_EDIT_PUBLIC_SHADER_VARIABLES = !MODE_EDIT_PUBLIC_SHADER_VARIABLES;
    MODE_EDIT_PUBLIC_SHADER_VARIABLES_AMBDAYLIGHT = shift ? 1 : 0;
    PublicColoursFromScene(&z);
    release(SPACE);
    release(CONTROL);
    if (shift) release(SHIFT);
    if (!MODE_EDIT_PUBLIC_SHADER_VARIABLES) MouseCenter();
}

// ------------------------------------------------------------------ N: shader editor upkeep and save
std::string shaderName(const char* path) {
    // Takes what follows the last separator of either kind: "a\b/c.shd" gives "c.shd".
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    const char* last = slash > back ? slash : back;
    return last ? last + 1 : path;
}

void blockN() {
    if (!ShaderEditorShown() || (ANIM && !TOGGLE_EDIT_SHADERS)) return;
    // The first key or mouse button starts the countdown. Further input does not restart it, so
    // the shader is compiled 200 calls later even while typing goes on; without new input it is
    // not compiled again.
    if (KeyDown || Bouton[0] || Bouton[1]) inc_shadereditor = 1;
    count_shadereditor -= inc_shadereditor;
    if (count_shadereditor <= 0) {
        PreCompileShader();
        count_shadereditor = 200;
        inc_shadereditor = 0;
    }
    if (!down(COMMAND) || !letter('S')) return;
    releaseLetter('S');
    release(COMMAND);
    char text[ATTENTION_SIZE];
    // text is filled on success and on failure alike, and the editor shows it in both cases below.
    if (SaveShaderText(ShaderEditorText(), filename_shader, CheckErrorShader, text, sizeof text)) {
        UpdateZORFiles();
        if (TOGGLE_EDIT_SHADERS) {
            const std::string name = shaderName(filename_shader);
            UpdateShader(&Scene, name.c_str());
            // The secondary scenes may hold a shader of the same name, so they are brought up to
            // date along with the main one.
            for (SecondaryScene* s : SCENES)
                if (s && s->Scene) UpdateShader(s->Scene, name.c_str());
        }
    }
    ShaderEditorMessage(text);
}

// ------------------------------------------------------------------ O: panels and options
void blockO() {
    if (ANIM) return;
    if (letter('I') && !SCULPT_MANIA && !edscript && !TABCOMMAND) {
        if (!toggle_list) {
            toggle_list = 1;
            scroll_toggle_list = 10;
        } else {
            // Closing only starts the movement; toggle_list stays set here while the list scrolls
            // away.
            scroll_toggle_list = -10;
        }
        releaseLetter('I');
    }
    if (down(F9) && !edscript) {
        toggle_bank_select = !toggle_bank_select;
        ToolbarBank();
        release(F9);
    }
    if (down(AT) && !edscript && Scene.RenderMode == 0 && !BRUSH_MANIA) {
        release(AT);
        Scene.SetParams(Scene.ShowAddedCopies ? 34 : 35);
    }
}

// ------------------------------------------------------------------ P: object cycling
void blockP() {
    ZOR& z = Scene;
    if (!down(TAB) || z.FaceCreationMode || MAPPEREDIT_MANIA || TOGGLE_SELECTION || edscript || TABCOMMAND ||
        BRUSH_MANIA || GEOMETRY_BLENDING || GEOMETRY_TAPING || ANIM)
        return;
    if (!down(CONTROL)) {
        int count = 0;
        list(count);
        z.PreviousWorldObject = z.CurrentWorldObject;
        // Steps through the current list and wraps round: with 3 objects, 2 goes to 0, and with
        // Shift 0 goes to -1 and so to 2.
        int n = z.CurrentWorldObject + (down(SHIFT) ? -1 : 1);
        if (n < 0) n = count - 1;
        if (n >= count) n = 0;
        z.CurrentWorldObject = n;
    } else {
        // Pressing Control+Tab twice leads back to the same object.
        std::swap(z.CurrentWorldObject, z.PreviousWorldObject);
    }
    release(TAB);
}

}  // namespace

// Converts the line ends, checks the text in each loaded scene that uses the shader, then replaces
// the file. On failure the file at path stays as it was, and out, when given, holds the reason.
bool SaveShaderText(const char* text, const char* path, bool (*check)(ZOR*, int, const char*), char* out, int outSize) {
    // Returns false so that a failing step can report and leave in one statement.
    auto say = [&](const std::string& s) {
        if (out && outSize > 0) std::snprintf(out, (size_t)outSize, "%s", s.c_str());
        return false;
    };
    if (!text || !path || !path[0]) return say("No shader file to save.");
    // Every line feed becomes carriage return plus line feed, within the buffer's bytes.
    std::string crlf;
    crlf.reserve(std::strlen(text) + 64);
    for (const char* c = text; *c; c++) {
        // "a\nb" grows from 3 bytes to 4. The limit below therefore applies to the converted text,
        // and a size equal to SHADER_SAVE_BUFFER is already refused.
        if (*c == '\n') crlf += '\r';
        crlf += *c;
        if ((int)crlf.size() >= SHADER_SAVE_BUFFER)
            return say("The shader is too long to save: " + std::to_string(SHADER_SAVE_BUFFER - 1) +
                       " bytes at most with its line ends. Nothing was written.");
    }
    const std::string name = shaderName(path);
    auto checkScene = [&](ZOR* s) {
        // The first slot with the file's name decides; names are compared without their folder and
        // up to 128 characters.
        for (int i = 0; i < SCENE_USER_SHADERS; i++)
            if (s->UserShaders[i] && std::strncmp(s->UserShaderNames[i], name.c_str(), 128) == 0)
                return check(s, i, crlf.c_str());
        return true;  // the scene has no shader of that name
    };
    // After the first scene that refuses the shader, the others are not asked.
    bool ok = checkScene(&Scene);
    for (SecondaryScene* s : SCENES)
        if (ok && s && s->Scene) ok = checkScene(s->Scene);
    if (!ok) return say("The shader does not compile: nothing was written.");
    // The temporary file lies in the same folder, so the rename stays on one file system and
    // replaces the old shader in one step. A full disk spoils only the temporary file.
    const std::string temp = std::string(path) + ".saving";
    FILE* f = std::fopen(temp.c_str(), "wb");
    bool written = f && std::fwrite(crlf.data(), 1, crlf.size(), f) == crlf.size();
    // The file is closed even after a short write, and the result of closing counts too, because
    // buffered bytes may reach the disk, or fail to, only then.
    if (f) written = std::fclose(f) == 0 && written;
    if (!written || std::rename(temp.c_str(), path) != 0) {
        std::remove(temp.c_str());
        return say(std::string("The shader could not be written to ") + path + ".");
    }
    if (out && outSize > 0) std::snprintf(out, (size_t)outSize, "FILE: \"%s\"%c%cSaved...", path, 13, 10);
    return true;
}

// A letter without a block does nothing.
void FrameKeyBlock(char block) {
    switch (block) {
    case 'A': blockA(); break;
    case 'B': blockB(); break;
    case 'C': blockC(); break;
    case 'D': blockD(); break;
    case 'E': blockE(); break;
    case 'F': blockF(); break;
    case 'G': blockG(); break;
    case 'H': blockH(); break;
    case 'I': blockI(); break;
    case 'J': blockJ(); break;
    case 'K': blockK(); break;
    case 'L': blockL(); break;
    case 'M': blockM(); break;
    case 'N': blockN(); break;
    case 'O': blockO(); break;
    case 'P': blockP(); break;
    default: break;
    }
}
