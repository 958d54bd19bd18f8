// "Keyboard shortcuts" (25 lines of key help for the edit mode) and "Contextual Informations"
// (the selected object's name, position and textures, its selected faces or vertices, or the list
// of selected objects).
#include "editor/panels.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/layout.h"
#include "mesh/object3d.h"
#include "modelling/spray.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>

// Turns the editor's current mode into help text and the current object or selection into a
// readable report. ManagePanel3 asks ShortcutsRow which help row fits the mode flags and copies
// that row into PANEL3_infos. BuildContextualText restarts sbook and grows it through piece, which
// keeps the write position in bookLength, so pieces must be added in reading order. Both work from
// global editor state and leave their results in global buffers. The PANEL1 lines are defined here
// but written by ManagePanel1 in panelinfo.cpp and the refresh it calls, which also starts
// BuildContextualText.
char PANEL1_nbwo[512], PANEL1_nbtex[512], PANEL1_selected[512], PANEL1_posbound[512], PANEL1_nbfacesselected[512],
    PANEL1_obj[512], PANEL1_twice[512], PANEL1_wo[512], PANEL1_wof[512], PANEL1_woadd[512], PANEL1_woaddf[512],
    PANEL1_txt1[512], PANEL1_txt2[512], PANEL1_txt3[512], PANEL1_txt31[512], PANEL1_txtSC[512], PANEL1_txt55[512],
    PANEL1_macro[512], PANEL1_txt617[512], PANEL1_txt5[512], PANEL1_txt5b[512], PANEL1_txt4[512],
    PANEL1_txt5ss[512];
// One 512-byte line per column of the help table; the 25 here, in informations and in
// ManagePanel3's loop must change together.
char PANEL3_infos[25][512];
// Has 256 bytes more than the 4096-character text limit, so a piece that starts just below the
// limit can still run past it and the closing "\n..." has room.
char sbook[4352];

// The first index is the number ShortcutsRow returns, so inserting or moving a row means changing
// the return values there. Short rows are padded with "" because an entry left out would be a null
// pointer, which must not be given to "%s".
const char* const informations[14][25] = {
    {"F1: Toggle Texture Window", "F2: Toggle Panels", "F3: Toggle Shadows", "F4: Toggle Shader Edit",
     "F5: Run Animation", "F6: Edit Script", "F7: Shadow Maps / Stencil Shadows", "F8: Geek commands",
     "F9: Access .ZOR Banks", "SHIFT F1/F2: Slide Tabs", "", "CMD-Z: Undo", "CMD-UP/DOWN: Prev/Next Object",
     "'i': Object List Panel", "SPACE/ALT/'V': Position modifier", "L-ALT+L-SHIFT : scale keeping inside form",
     "ARROWS, PAGE, R-SHIFT: decals, rotations", "LEFT-SHIFT: Decal to pointer", "H+(LEFT/RIGHT): Bones key +/-",
     "Q+(LEFT/RIGHT): Morph key +/-", "'T','R','S': Translation,Rotation,Scale",
     "(SHIFT: magnetize, SPACE: duplicate)", "L-CTRL: Select Pointed Texture",
     "L-SHIFT + L-CTRL + clic: Move object to select", "L-SHIFT + L-COMMAND with 'F' 'V' 'R' 'D'"},
    {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
    {"Vertices selected are drawn in blue.", "SPACE + MOUSE: select by quads", "LCTRL-SPACE: select by circles",
     "LSHIFT-SPACE: select by form", "+'F' for merging, +'D' for addition", "+'S' dual selection", "+'C' unselected",
     "Context menu gives some functions", "in order to modify geometry of", "vertices.", "", "After Extrude:",
     "   (SPACE): Translation XYZ", "   LALT-(SPACE) Normal Translation", "", "L-ALT : Select Close Cursor (+/-)",
     "'x' or/and 'w' or 'q' : concav and culling", "", "LSHIFT + select: single",
     "LSHIFT+LCTRL+select: select a ring", "E: duplicate selected", "", "", "", ""},
    {"Select vertices to make a", "triangle, in clockwise order.", "", "CTRL-Z: undo", "", "", "", "", "", "", "", "",
     "", "", "", "", "", "", "", "", "", "", "", "", ""},
    {"'Z'+PAGEDOWN/PAGEUP: zoom", "'Z'+ARROWS : move", "", "SPACE: zoom on selected", "RETURN: unzoom", "",
     "MOUSE LEFT BUTTON: select", "MOUSE RIGHT BUTTON: move coo.", "", "'D': detach vertices",
     "'P' (LSHIFT): apply planar mapping", "'O': apply planar mapping", "'M' : backup position",
     "'A' : restore position", "'S' : save", "'R' : read", "", "Arrows : boundaries", "'W': x or y fixed", "",
     "'f' (LSHIFT) : toggle subface", "", "", "", ""},
    {"Spray applies color, alpha to selected faces", "", " *Quick commands: Key 'B' + ...", "",
     "UP: spray width--", "DOWN: spray width++", "", "LEFT: opacity--", "RIGHT: opacity++", "", "* Options:", "",
     "Clic+LEFT-SHIFT: Paint only coplanars", "Clic+SPACE: Flood coplanars", "Clic+LEFT-CONTROL: Alpha",
     "Clic+'X': darken/lighten 0..1", "Clic+'W': colouring", "Clic+'C': Pick Color", "Clic+'W': Lines", "", "", "",
     "", "", ""},
    {"Selected faces are drawn in yellow.", "", "With MOUSE action:", "SHIFT: single select",
     "LEFT-CTRL(+'X' and LSHIFT): select/add an element", "LEFT-ALT-CTRL: add element", "", "SPACE: quad selection",
     "SPACE-CTRL: circle selection", "SPACE-LSHIFT: form selection", "'D': Add Selected 'C': Delete",
     "ALT : select affected", "SHIFT/CRTL/ALT + SPACE: unselect", "R-ALT: select pivot faces",
     "Face selection brings functions", "to develop meshes like:", "'E'(+shift): Extrude",
     "or Context menu / Face Ops", "", "Context menu gives some functions", "in order to modify the mesh.", "", "",
     "", ""},
    {"Script editor must contain the", "functions \"void OPEN()\", \"void LOOP()\"",
     "and \"void CLOSE()\" to be runnable.", "", "Script Editor:", "F5 : Run Animation", "F6 : Toggle Editor",
     "F7 : Compile", "F8 : Compile Full DEBUG", "F9 : Contextual Help", "", "Shader Editor:", "F3 : Global View",
     "F4 : Toggle Shader Editor", "F7 : Compile", "F8 : Next Shader from Script", "", "CMD-Z: undo",
     "CMD-C Copy Text", "CMD-V Paste Text", "CMD-X Copy and remove text", "CMD-A Select All", "", "", ""},
    {"Clicking on an object inverts", "selection with it.", "", "CTRL-A: Select All", "",
     "SPACE : multiply increment in", "moving.", "", "SPACE-RETURN : Do not scale objects", "only positions.", "",
     "Generally, all functions working on a", "single object, runs with multiple", "selection aswell.", "", "", "",
     "", "", "", "", "", "", "", ""},
    {"", "'+' and '-' : Size of brush", "'*' and '/' : Force of brush", "", "TAB : brush cycle", "",
     "L-CTRL : Slide Values", "'+' and '-' : Angle of brush slide", "'*' and '/' : force of the slide", "",
     "LR-SHIFT + SPACE : max", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
    {"", "SPACE : invert face orientation", "BACK : reset count", "DELETE : del last face",
     "RETURN : cut by plane", "'X' 'Y' 'Z' : base orientation", "'U' 'I' translation /X", "'O' 'P' translation /Y",
     "'L' 'M' translation /Z", "", "LSHIFT : local translation", "", "ARROWS / PAGE : plane rotation", "", "", "",
     "", "", "", "", "", "", "", "", ""},
    {"LSHIFT-(TRANS/ROT/SCALE): Affect noding", "", "Select FACES/VERTICES: Indexation and weights",
     "Single FACE+CONTROL: Look at num pivot", "", "LEFT-CONTROL + Translate for Tree", "RETURN: Edit Pivot Name",
     "", "'H' + LEFT/RIGHT : Key +/-", "'H' + BACK : Reset to zero", "", "Translations :", "SPACE: Increase",
     "LCTRL: Inverse Cinematic Option", "RALT: Bone relative", "", "Edit KeyFrame:",
     "'XYZ'+UP/DOWN: Rotation Node", "'S'+'XYZ'+UP/DOWN: Scaling Node", "'W'+'XYZ'+UP/DOWN: Translation Root",
     "'N'+(LSHIFT): Next frame with Root", "'Q'(+SHIFT): Quick Save KeyFrame", "", "", ""},
    {"Silly: 2,3,4 exchange replicates", "", "LEFT/RIGHT: Rotate", "Y: Rotate 90 degrees", "UP/DOWN: Inclinaison",
     "PAGEUP/DOWN: Scale", "", "LCONTROL(+D): Silly Form Pose", "", "'L': Lock (+Arrows decal)", "",
     "Impostor Quads:", "L-SHIFT: cut impostor", "L-CONTROL: Spouse", "", "With spouze:", "L-SHIFT: Flatten",
     "L-CONTROL: Short Flatten", "'W': bias", "'X': concave", "", "", "", "", ""},
    {"F1: Toggle Texture Window", "F2: Toggle Panels", "F3: Toggle Shadows", "F4: Toggle Shader Edit",
     "F5: Run Animation", "F6: Edit Script", "F7: Shadow Maps / Stencil Shadows", "SHIFT F1/F2: Slide Tabs", "",
     "LCTRL-SPACE: Toggle Parameters", "SHIFT-LCTRL-SPACE: General Parameters", "", "", "", "", "", "", "", "", "",
     "", "", "", "", ""},
};

// Returns at the first mode that is on, so the order of the tests settles which help wins when
// several flags are set. With ANIM and edscript both on, for example, the result is 13 and not 7.
// If no test matches, row 0 gives the general keys.
int ShortcutsRow() {
    ZOR& z = Scene;
    if (ANIM) return 13;
    if (TOGGLE_POZADDED) return 12;
    if (BRUSH_MANIA) return 9;
    if (SCULPT_MANIA) return 10;
    if (TOGGLE_SELECTION) return 8;
    if (edscript) return 7;
    if (SPRAY_MANIA) return 5;
    if (MAPPEREDIT_MANIA) return 4;
    if (z.FaceSelectionMode) return 6;
    if (z.FaceCreationMode) return 3;
    if (z.VertexSelection) return 2;
    // Row 11 needs a world object that has a tree or at least one node. The index is checked
    // against the count before it is used, and each table is tested for null before it is read.
    // TOGGLE_ADDED rules the row out because the index then refers to AddedObjects.
    const int c = z.CurrentWorldObject;
    if (!TOGGLE_ADDED && c >= 0 && c < z.NbWorldObjects &&
        ((z.WorldTrees && z.WorldTrees[c]) || (z.NbNodes && z.NbNodes[c] > 0)))
        return 11;
    return 0;
}

// Rewrites all the lines on each call, so the empty strings of a short row wipe what a longer row
// left behind. Passing the text through "%s" keeps a percent sign in a help line from being read
// as a format.
void ManagePanel3() {
    const int row = ShortcutsRow();
    for (int i = 0; i < 25; i++) std::snprintf(PANEL3_infos[i], sizeof PANEL3_infos[i], "%s", informations[row][i]);
}

// ------------------------------------------------------------------ the contextual text
namespace {

// Offset in sbook where the next piece goes. It outlives a call, so it has to return to 0 together
// with the first byte of sbook before a new text begins.
int bookLength = 0;

// Appends a piece while the text is shorter than 4096 characters; a piece that would start at
// 4096 or later is dropped.
void piece(const char* format, ...) {
    // Once the limit is reached, further calls cost only this test, so the loops in
    // BuildContextualText can run over thousands of faces without checking the room themselves.
    if (bookLength >= SBOOK_TEXT) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(sbook + bookLength, sizeof sbook - (size_t)bookLength, format, args);
    va_end(args);
    // vsnprintf returns the length the piece would have had even when it was cut, and a negative
    // value on error, which leaves the length alone. The cap of 4344 keeps 8 bytes at the end: a
    // piece of 400 characters starting at 4000 is cut after 351 of them, and the length is stored
    // as 4344 instead of 4400.
    if (n > 0) bookLength = std::min(bookLength + n, (int)sizeof sbook - 8);
}

// Stops at the first face whose nT is not an active texture. nT2 is not looked at, and an object
// without faces gives false.
bool faceTextureInvalid(const CObject3D* o) {
    for (int f = 0; f < o->nFaces; f++)
        if (!Render.IsActiveTexture(o->Faces[f].nT)) return true;
    return false;
}

}  // namespace

void BuildContextualText() {
    ZOR& z = Scene;
    // Text and length are reset before the early return below, so a missing object leaves an empty
    // text and not the previous one.
    sbook[0] = 0;
    bookLength = 0;
    const int c = z.CurrentWorldObject;
    // CurrentWorldObject and the WorldObjectSelected flags index whichever table is chosen here,
    // so table and count have to be switched together.
    CObject3D** table = TOGGLE_ADDED ? z.AddedObjects : z.WorldObjects;
    const int count = TOGGLE_ADDED ? z.NbAddedObjects : z.NbWorldObjects;
    if (!TOGGLE_SELECTION) {
        CObject3D* o = c >= 0 && c < count ? table[c] : nullptr;
        if (!o) return;
        piece(TOGGLE_ADDED ? "Selected Added : %d\n" : "Selected World : %d\n", c);
        piece("Name: %s\n", o->Name);
        // Face selection is tested before vertex selection, so the face list is shown if both
        // modes are on. The total comes first, then the numbers of the tagged faces alone.
        if (z.FaceSelectionMode) {
            piece("Faces Selection\n");
            piece("Faces list of %d\n", o->nFaces);
            for (int f = 0; f < o->nFaces; f++)
                if (o->Faces[f].tag) piece("%d ", f);
            piece("\n");
        } else if (z.VertexSelection) {
            piece("Vertices Selection\n");
            piece("Vertices list of %d\n", o->nVertices);
            if (TabKeys[329]) piece("On the fly: %s\n", str_flyvertices);
            piece("Already selected :\n");
            for (int v = 0; v < o->nVertices; v++)
                if (o->Vertices[v].tag) piece("%d ", v);
            piece("\n");
        } else {
            // Lod may be null; when it is set, the counts shown are those of the Lod mesh and not
            // of the object itself.
            if (o->Lod) {
                piece("Object with L.O.D.\n");
                piece("Vertices: %d\n", o->Lod->nVertices);
                piece("Faces: %d\n", o->Lod->nFaces);
            }
            piece("Coo: %3.3f %3.3f %3.3f\n", o->Coo.x, o->Coo.y, o->Coo.z);
            piece("Rot: %3.3f %3.3f %3.3f\n", o->Rot.x, o->Rot.y, o->Rot.z);
            // One flag per texture index turns the faces into a sorted list without repeats: faces
            // with nT 5, 2 and 5 print 2 and 5 once each. Indexes outside 0 to 447, such as -1,
            // are skipped because they would fall outside the arrays.
            bool used[448] = {}, env[448] = {};
            for (int f = 0; f < o->nFaces; f++) {
                const int t = o->Faces[f].nT, t2 = o->Faces[f].nT2;
                if (t >= 0 && t < 448) used[t] = true;
                if (t2 >= 0 && t2 < 448) env[t2] = true;
            }
            piece("Textures: ");
            for (int t = 0; t < 448; t++)
                if (used[t]) piece("%d  ", t);
            piece("\n");
            // The env flags are collected from nT2 whatever the object, but they are listed only
            // when its Env is set.
            if (o->Env) {
                piece("Envmaps: ");
                for (int t = 0; t < 448; t++)
                    if (env[t]) piece("%d  ", t);
                piece("\n");
            }
        }
    } else {
        // The selection is counted in a pass of its own because the total is printed ahead of the
        // names.
        int n = 0;
        for (int i = 0; i < count && i < 8192; i++)
            if (WorldObjectSelected[i]) n++;
        piece(TOGGLE_ADDED ? "Selection Additionnals: %d\n" : "Selection World: %d\n", n);
        for (int i = 0; i < count && i < 8192; i++) {
            CObject3D* o = table[i];
            if (!WorldObjectSelected[i] || !o) continue;
            // Both marked formats take the name and then the index, so either can be chosen with
            // the same arguments.
            if (o->nFaces > 0 && faceTextureInvalid(o))
                piece(TOGGLE_ADDED ? "Name: %s <- %d : TEXTURE INVALID\n" : "Name: %s <- %d TEXTURE INVALID\n",
                      o->Name, i);
            else
                piece("Name: %s <- %d\n", o->Name, i);
        }
    }
    // A length above the limit means the text ran over and gets a closing mark. A piece of 5
    // characters starting at 4094 ends at 4099, and the mark follows it there. After a cut piece
    // the length is 4344, so the mark's 4 characters and terminator overwrite the tail and still
    // fit.
    if (bookLength > SBOOK_TEXT) {
        bookLength = std::min(bookLength, (int)sizeof sbook - 8);
        std::snprintf(sbook + bookLength, sizeof sbook - (size_t)bookLength, "\n...");
    }
}
