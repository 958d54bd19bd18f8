// The left button's gestures in the 3D view by edit mode, run by the input dispatcher every frame
// (editor/interactions.h): a press then motion orbits the view, a press and release without motion
// leaves a click for the dispatcher's click actions, and some modes drag a selection region
// instead. They read and write the gesture state of editor/editmodes.h. Main thread.
#pragma once

// The view's orbit by the mouse's motion since (axMouse, ayMouse): 4 angle units a pixel; a motion
// refuses object picks for a while (MegaBoutonGaucheReleased -20). code names the handler in
// POS_XDEPYDEP, set even when the mouse did not move.
void OrbitView(int code);
// One of the scene's tag modes (faces, vertices, face creation) is on: clicks tag, not pick.
bool SceneTagModes();

// The rectangle rule of the shaping points (SelectShape, while TOGGLE_SELECTSHAPE) and of the path
// keys (SelectPaths, while TOGGLE_SELECTPATHS): with Space a press starts the rectangle at the
// mouse (SELECTION_QUADSELECT 1, corner SelX, SelY) and the release ends it; without Space the
// held button orbits (codes 5 and 1).
void SelectShape();
void SelectPaths();
// Free rotation of the current object while EDITION_ROTATE_FREE is 1: the mouse's motion since
// (Oldx, Oldy) turns it by a quarter degree a pixel about x and y; a button press ends it after
// that frame's turn (FLAG_NEWOBJECT 888), a missing current object at once.
void RotateFree();
// The multi-selection mode's gestures (TOGGLE_SELECTION): a press arms a click and a drag orbits;
// a new press while a click is pending toggles the mark of the object under the mouse; a Space
// press starts a region from empty space whose release selects the objects in the rectangle (the
// lasso with left Shift). A change of the current object is recorded as "SELECTED i".
void ToggleSelection();
// The ordinary mode's gestures: a press arms a click (PREVIOUS_CLICK 10, ENTERMOVING 1), motion
// with it held orbits (code 14) and lowers the credit, the release leaves a pending click
// (SELECTION 1); with Space nothing of that. With the button up a texture carried from the strip
// (DROP_TEXTURE) is dropped: on a world object's face it covers the nearly coplanar faces joined
// to it; elsewhere it is consumed and changes nothing.
void Edition();
