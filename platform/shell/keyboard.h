// The keyboard handlers of the event pump: SDL's key and text events become the engine's key
// codes in the event record MyUI (platform/shell/events.h), which the snapshot publishes as
// TabKeys, TabKeysScans, KeyDown, LastKeyDown and the rest. Main thread, inside the pump.
//
// Engine key codes: 1-255 the character typed (Latin-1; Control-A is 1); 9 Tab, 13 Return,
// 27 Escape, 127 Backspace; 256-259 Up, Down, Left, Right; 260-283 F1-F24; 295 Insert, 296
// Delete, 297 Home, 299 End, 300 Page Up, 301 Page Down; 328-340 the modifiers (328 either Shift,
// 329/330 left/right Shift, 331-333 Control, 334-336 Alt, 337-339 GUI, 340 Caps Lock toggled).
// Typed characters come from SDL_TEXTINPUT (code points above 255 are skipped); the unmodified
// key (SDL_Keycode) gives the entries of TabKeysScans, letters at their lower-case index.
#pragma once

union SDL_Event;

// Hands one SDL key event (SDL_KEYDOWN, SDL_KEYUP, SDL_TEXTINPUT) to the handlers; false for an
// event of another kind.
bool KeyboardEvent(const SDL_Event& e);
// At the start of each pump: a key pressed and released within one pump keeps its release for
// the next one, so that one snapshot sees it held.
void KeyboardPumpStart();
// Forgets the per-key records (the dead key, the codes each key set, the deferred releases, the
// held event).
void ResetKeyboard();

// One typed key a pump: the snapshot carries a single LastKeyDown, so a second character within
// one frame would replace the first. After a press that set a code, the next key press (a held
// key's repeat after its first excepted: repeats faster than the frames replace each other), a
// modifier's press or release and a mouse button's press wait: KeyboardHoldsBack keeps the event
// and answers true, and the pump stops, leaving what follows queued in order; the next pump takes
// the kept event first (TakeHeldEvent). A text of several characters types its first character
// and keeps the rest so.
bool KeyboardHoldsBack(const SDL_Event& e);
// True while the keyboard keeps an event for the next pump.
bool KeyboardHolding();
// Hands out the kept event (false: none), which is then no longer kept.
bool TakeHeldEvent(SDL_Event* e);

// Clears the entries (and key timers) of Tab, Return, Backspace, Delete, Page Up, Page Down and
// the arrows: run when Alt or GUI goes down or up, whose shortcuts may swallow those releases.
void clearkeys();

// GUI (Command) with X, C, V or A alone routes as cut, copy, paste, select all: the responder
// (the text editors set it; null: none) answers non-zero when it handled the action, and the key
// is then consumed. Otherwise the key goes through as any other.
enum { EDIT_CUT = 0, EDIT_COPY = 1, EDIT_PASTE = 2, EDIT_SELECT_ALL = 3 };
extern int (*ShellEditAction)(int action);

// The keyboard's layout by the keys of the Q and Y positions: 2 (AZERTY) when the Q position
// gives 'a', else 1 (QWERTZ) when the Y position gives 'z', else 0. Needs SDL's video subsystem
// (0 without it).
int DetectKeyboardLayout();
// The French layout's character of the key of character c with Shift and Option (Alt); any
// character outside its table comes back unchanged.
int convertkeymap(int c, bool shift, bool option);
