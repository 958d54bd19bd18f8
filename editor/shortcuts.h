// The keyboard shortcuts that act inside the window once per frame (InteractKeyboard): the bone
// keyframer, animation stepping, spray brush size and opacity, morph frames, the mapping editor's
// rectangle, face-selection modifiers, interactive edits of mapping coordinates, the Command-digit
// commands, the special undos and stepping through objects. Main thread, called by the frame
// programme right after the posted commands.
#pragma once

// The spray brush: width 1 to 64 pixels (16 at start), opacity 0 to 1 (1 at start); frames a
// spray undo has been held (0 when Command-Z is up).
extern int SPRAY_WIDTH;
extern float SPRAY_OPACITY;
extern int UNDO_SPRAY_MANIA;
// A key-slot change of the bone keyframer also moves the offset to the posed object's centre.
extern int TOGGLE_TRANSLATEBONES;
// The mapping editor's rectangle in mapping coordinates ((0, 0) to (1, 1) at start).
extern float MAPPEREDIT_XY1[2], MAPPEREDIT_XY2[2];
// The interactive mapping-coordinate edits of the selected faces (R, S, T in face mode), at most
// one on, and the mouse at their last step.
extern int MODE_EDIT_TRANSLATION, MODE_EDIT_ROTATION, MODE_EDIT_SCALING;
extern int MODE_EDIT_xMouse, MODE_EDIT_yMouse;

void InteractKeyboard();
