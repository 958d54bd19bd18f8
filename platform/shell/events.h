// The event pump and the per-frame input snapshot. The engine never sees an SDL event: once per
// frame ReadEvents hands the engine's input globals to the event-side record MyUI, pumps the
// pending events (the handlers write only MyUI), turns a pressed right button into a context-menu
// request, and hands the record back with the window size. An input that the engine consumed
// (KeyDown, a latch or a key entry reset) therefore stays consumed across the pump. A pump takes
// one typed key at most: the keys behind it and the input behind them wait for the next frames in
// their order (KeyboardHoldsBack, platform/shell/keyboard.h), all but the quit and the window's
// events. Everything here runs on the main thread, except ShellQuit, which a signal handler may
// raise.
//
// The handlers are those of platform/shell/keyboard.h, mouse.h and gamepad.h; the window's close
// button and SIGTERM raise ShellQuit.
#pragma once

#include <atomic>
#include <cstdint>

// The event-side record, written by the handlers inside the pump.
struct UIRecord {
    int buttonLeft, buttonRight, buttonOther;  // buttons held (the middle one is not passed on)
    int mouseX, mouseY;                        // pointer in window points from the top left
    int wheel;                                 // vertical wheel direction of this pump: -1, 0, +1
    uint8_t keyDown, keyDownPass, keyUp;       // typed and released flags, not yet consumed
    int keyCodeUp;                             // code released during the frame, -666 none
    int lastKeyDown;                           // code of the last typed key
    uint8_t capsLock;
    int keys[512], keys2[512], keyTimers[512], keysScans[512];
    int mouseUpLatch, mouseDownLatch;          // left button went up / down, not yet consumed
    int deadKey;                               // pending dead key: 0 none, 1 circumflex, 2 diaeresis
};
extern UIRecord MyUI;

// Engine input globals beside core/framestate.h's TabKeys, Bouton, xMouse and yMouse.
extern int WHEEL;                        // wheel direction of the frame
extern int mouseDown, mouseUp;           // latches; the consumer resets them
extern int TabKeys2[512];                // the second player's keys
extern int TabKeysScans[512];            // keys held, by character without modifiers
extern int timelapse[512];               // the text editors' key repetition counters
extern uint8_t KeyDown, KeyDownPass, KeyUp, Capital;
extern int LastKeyDown;                  // -1 at start
extern int KeyCodeUp;                    // -666 when no key was released this frame
extern int prevxMouse, prevyMouse;       // pointer of the previous snapshot, -1 at start
extern int WarpMousing;                  // 0 normal, 1 the cursor was warped, -1 mouse frozen
extern int GAMEPAD;                      // 1 while the first gamepad drives the pointer
extern int VIRTUALXMOUSE, VIRTUALYMOUSE, oldVIRTUALXMOUSE, oldVIRTUALYMOUSE;

// 1 while the main window owns the frames, 0 while a dialog has the focus (0 at launch).
extern uint8_t MainFrame;
// Non-zero while an in-window dialog is being opened.
extern int dialogframe;
// The kind of context menu a right click opens now (-1 none); the editor writes it each frame.
extern int contextmenuvalue;
// Right clicks handed to the context menu while a kind of 0 or more was set.
extern int ContextMenuRequests;
// The context menu of contextmenuvalue, popped up at the mouse and tracked until it closes (the
// menus library's setContextMenu, platform/menus/contextmenu.h); null: a request is only counted.
extern void (*ContextMenuHook)();

// A quit request: 1 from the window's close button, the system's quit event and the menu's Quit
// (the editor asks first about changes not saved, editor/unsaved.h), 2 from SIGTERM, SIGINT and
// SIGHUP, which nobody may be there to answer; the run ends as a Quit at the end of the loop's
// turn.
constexpr int QUIT_ASKS = 1, QUIT_AT_ONCE = 2;
extern std::atomic<int> ShellQuit;
// The window's own controls above and over the view (platform/menus): given the snapshot's mouse
// in window coordinates and its buttons, answers true when it takes them, and the engine then sees
// no buttons, latches or wheel this frame. The engine's mouse is the window's less ViewTop rows.
extern bool (*WindowChromeInput)(int x, int y, int left, int right);
// The message window over the engine and its dialogs (platform/dialogs): it takes the snapshot's
// keys it answers (Escape and Return close it) before the engine and the dialogs see them.
extern void (*WindowMessageKeys)();
// Routes SIGTERM, SIGINT and SIGHUP to ShellQuit (an async-signal-safe store of QUIT_AT_ONCE).
void InstallQuitSignals();
// The look of a main loop that stands still (a script that runs on): the system's events pumped
// and looked at in the queue, where they stay but for a press of Escape or F5, which is taken.
// True for such a press, a quit or the window's close (ShellQuit raised then), or when ShellQuit
// was raised.
bool ShellStopAsked();

// Clears the record: buttons, position, wheel and key states zero, keyCodeUp -666.
void ResetInputRecord();

// The snapshot (mode 1: a right click opens the context menu; 0: it reaches the engine as
// Bouton[1]). Returns true. ReadEvents() is ReadEvents(1).
bool ReadEvents(int mode);
bool ReadEvents();
// The pump with the right-click handling; idle sleep of 5 ms while no animation plays and a dialog
// is up or being opened.
void PollDeviceC(int mode);
// The plain pump: sleeps 5 ms while MainFrame is 0 and no animation plays, then hands the
// pending events to the handlers (one typed key at most, as every pump).
void Poll();
// The pending events to the handlers, without waiting and without the modal frame (the context
// menu's tracking loop).
void PumpEvents();
// While MainFrame is 0, every ReadEvents ends with this frame of the open dialogs (set by the
// dialog layer; null: none), and a Poll is this frame, which then takes its own input snapshot
// (snapshotTaken false). It is not entered again from inside itself.
extern void (*ModalFrame)(bool snapshotTaken);
// Run after each modal frame, outside it (null: none): what a dialog's control started, which may
// wait on another dialog whose frames then run.
extern void (*ModalFrameAfter)();
// Gives the main window the focus and the frames back (MainFrame 1).
void ViewFocusC();
// Seconds since the pump last handed on an event of the window, input or other.
double SecondsSinceInput();
// The end of the start-up: the main window to the front, a pump, MainFrame 1, a pump without
// the idle sleep, then 100 ms for the window to settle (no splash exists to close; IdleSleep:
// none headless).
void UnSplash();
