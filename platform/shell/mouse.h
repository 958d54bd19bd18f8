// The mouse handlers of the event pump and the cursor. Motion, the three buttons and the vertical
// wheel go into the event record MyUI (platform/shell/events.h); the snapshot publishes them as
// xMouse, yMouse, Bouton and WHEEL. Positions are window pixels from the top left. Main thread.
#pragma once

union SDL_Event;

// Hands one SDL mouse event (motion, button, wheel) to the handlers; false for another kind.
bool MouseEvent(const SDL_Event& e);
// At the start of each pump: a button pressed and released within one pump is released now, so
// that one snapshot saw it pressed.
void MousePumpStart();
// Forgets a pending warp and release.
void ResetMouse();

// Moves the cursor to engine pixel (x, y) of the view and publishes the position at once
// (WarpMousing 1); while the mouse is frozen (WarpMousing -1) nothing moves. Either way the
// gamepad's virtual mouse is zeroed. The warp's own motion event is dropped.
void WarpMouse(int x, int y);
// Moves the cursor to view point (x, y) and stores it as the record's position.
void SetMousePositionC(int x, int y);
// Non-zero shows the cursor, zero hides it.
void SetMouseCursor(int show);
// The cursor's shape: 0 the arrow, 1 the hand (the busy indicator); any other number changes
// nothing. CursorShape is the shape last set (0 at start).
void ChangeCursor(int kind);
void ChangeCursorC(int kind);
extern int CursorShape;
// Frees the cursors made (the window's close calls it before SDL's video ends).
void FreeCursors();
