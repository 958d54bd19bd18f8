// What the mesh editing command families share: the scope of a command (the current object of the
// active list, or its selected objects), the replacement of an object by a rebuilt one with the
// fields it keeps, appends that test the room first, the shared refusals, tooltips and held keys,
// and the value dialogs these commands wait for.
#pragma once

#include "core/framestate.h"
#include "editor/commands.h"
#include "modelling/current.h"

#include <cstddef>

class CObject3D;

namespace meshedit {

constexpr int KEY_SPACE = 32, KEY_LEFT_SHIFT = 329, KEY_LEFT_CONTROL = 332, KEY_LEFT_COMMAND = 338;

extern const char* const NOTHING;   // "There is nothing to do with your selection."
extern const char* const NO_FACES;  // "You must select faces before applying such an operations."
extern const char* const NO_BANK;   // "You must set up BANK objects first."

bool held(int key);
// The refusal message (str_Attention, DialogInfos).
void nothing();
void message(const char* text);
void tooltip(const char* text);
void busy();
void idle();

// The active list and its count.
CObject3D** list(int& count);
// The current object of the active list and its index; null when the index is not valid or the
// slot is empty.
CObject3D* current(int& index);
CObject3D* current();
// Whether object i of the active list is a selected, non-null object.
bool selected(int i);
// Every selected object of the active list, in index order: f(index, object).
template <class F>
void eachSelected(F f)
{
    int n = 0;
    CObject3D** l = list(n);
    EachSelected(l, n, f);
}
// The command's targets: the selected objects of the active list in multi-selection, else the
// current object: f(index, object).
template <class F>
void eachTarget(F f)
{
    if (TOGGLE_SELECTION) return eachSelected(f);
    int i = -1;
    if (CObject3D* o = current(i)) f(i, o);
}
// Whether o is a tag cube (an added marker named "TAG"), which attribute commands leave alone.
bool isTag(const CObject3D* o);
// A family's table and its row count.
template <size_t N>
const CommandRow* rows(const CommandRow (&table)[N], int& count)
{
    count = (int)N;
    return table;
}
// The side of an object: 1 for an added object or a world object of kind 0, else -1.
int side(const CObject3D* o);
// A value dialog (ScaleC, LenghtC) opened under its title (null: the title it has) and waited for;
// its number, 0 when cancelled or without a dialog.
float askValue(const char* title, void (*dialog)());

// What a replacement carries over from the old object besides its slot (the values of
// keywords::Keep, editor/keywordline.h).
enum Keep : unsigned {
    KEEP_NOTHING = 0,
    KEEP_PLACEMENT = 1,  // position, rotation and kind
    KEEP_NAME = 2,       // the 128 name bytes
};
// Puts `made` in slot i of the active list: the kept fields, the scene value, for an added object
// its attribute text moved over; the old object released whole; the new one marked modified. Null
// `made` leaves the slot as it was (false).
bool replace(int i, CObject3D* made, unsigned keep);
// Whether the list can take one more object; false with the refusal message when it is full.
bool room(bool added);
// Appends o to a list (room tested by the caller) with the scene's value; its index.
int append(bool added, CObject3D* o);

// Clears every face's mark and selection tag.
void clearFaceMarks(CObject3D* o);
// Copies every face's selection tag into its mark; the number of selected faces.
int marksFromSelection(CObject3D* o);
// The face-selection switch: face selection on, vertex and face-creation selection off, the
// shape and path selections off, the toolbar buttons set.
void faceSelectionSwitch();
// Its mirror: the vertex selection on, its button 40202 pressed.
void vertexSelectionSwitch();

}  // namespace meshedit

// An added object's level of detail released and cleared; one that another object of the scene
// still names (a copy's) is only let go.
void ReleaseLod(CObject3D* o);

// The operations of the commands that their recorded lines replay through the macro keywords
// (editor/meshkeywords.h), so that a line brings back the command's scene:
// "Bevel"'s bevelled copy of t (0.4, or with Shift a fifth of its smallest extent), its name and
// tags left to the caller; null when the bevel fails.
CObject3D* BevelledCopy(CObject3D* t);
// "(DEF) Degenerated Face Elimination"'s copy of o: welded, without degenerate faces, o's name;
// an object that is nothing but degenerate faces gives an object without faces.
CObject3D* WithoutDegenerateFaces(CObject3D* o);
// "Duplicate Vertices": a copy of each selected vertex appended, the copies the selection.
void DuplicateSelectedVertices(CObject3D* o);
// "Merge Vertices to Single": a welded copy of o whose selected vertices met at their mean (with
// mapping, their mapping pairs too), tags reset; null (o unchanged) with none or every vertex
// selected.
CObject3D* MergedSelectedVertices(CObject3D* o, bool mapping);

// The value dialog of the length commands (a number; `choicevalue_str` its prompt): it sets
// RETURNOFTHEREVENANT non-zero when closed, the number in choice_value (0 on Cancel). Null: the
// command ends as a cancel.
extern char choicevalue_str[256];
extern float choice_value;
extern void (*LenghtC)();
// The rounded tessellation's dialog: pv_var non-zero when confirmed, pv_var_scale its strength
// (1000 neutral); an 8-bit height image it loaded in InfosRaw_raw (io/textureload.h, with rawload). It clears
// TessRoundDialog when closed. Null: the command ends as a cancel.
extern unsigned char TessRoundDialog;
extern int pv_var, pv_var_scale;
extern void (*TessRoundC)();
// The grid and shape dialogs (16343, 16344). Null: nothing opens.
extern void (*GridC)();
extern void (*ShapedC)();
