#include "platform/shell/events.h"

#include "core/framestate.h"
#include "core/log.h"
#include "platform/shell/gamepad.h"
#include "platform/shell/keyboard.h"
#include "platform/shell/mouse.h"
#include "platform/shell/window.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <csignal>
#include <cstring>

UIRecord MyUI;
int WHEEL = 0;
int mouseDown = 0, mouseUp = 0;
int TabKeys2[512];
int TabKeysScans[512];
int timelapse[512];
uint8_t KeyDown = 0, KeyDownPass = 0, KeyUp = 0, Capital = 0;
int LastKeyDown = -1;
int KeyCodeUp = -666;
int prevxMouse = -1, prevyMouse = -1;
int WarpMousing = 0;
int GAMEPAD = 0;
int VIRTUALXMOUSE = 0, VIRTUALYMOUSE = 0, oldVIRTUALXMOUSE = 0, oldVIRTUALYMOUSE = 0;
uint8_t MainFrame = 0;
int dialogframe = 0;
int contextmenuvalue = -1;
int ContextMenuRequests = 0;
void (*ContextMenuHook)() = nullptr;
std::atomic<int> ShellQuit{0};
bool (*WindowChromeInput)(int, int, int, int) = nullptr;
void (*WindowMessageKeys)() = nullptr;

namespace {

// Engine codes of the keys of the Command-click rule.
constexpr int KEY_LEFT_CONTROL = 332, KEY_LEFT_OPTION = 335, KEY_LEFT_COMMAND = 338, KEY_SPACE = 32;

extern "C" void onQuitSignal(int) { ShellQuit.store(QUIT_AT_ONCE); }

std::chrono::steady_clock::time_point lastEvent = std::chrono::steady_clock::now();

void handle(const SDL_Event& e) {
    lastEvent = std::chrono::steady_clock::now();
    switch (e.type) {
    case SDL_QUIT:
        ShellQuit.store(QUIT_ASKS);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) ShellQuit.store(QUIT_ASKS);
        break;
    default:
        if (!KeyboardEvent(e) && !MouseEvent(e)) GamepadEvent(e);
        break;
    }
}

bool stoppedEarly = false;

// Hands the pending events to the handlers without waiting, up to one typed key: the keys
// behind it, and the input behind them, wait for the next pumps in their order.
void pump() {
    // Video and the joysticks bring the event queue with them.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    KeyboardPumpStart();
    MousePumpStart();
    SDL_Event e;
    if (TakeHeldEvent(&e)) handle(e);
    // A pump that stopped early left the end of its poll cycle queued, where SDL_PollEvent
    // answers no event once: what was queued behind it comes in a second round.
    for (int round = stoppedEarly ? 2 : 1; round > 0 && !KeyboardHolding(); round--) {
        while (!KeyboardHolding() && SDL_PollEvent(&e)) {
            if (!KeyboardHoldsBack(e)) handle(e);
        }
    }
    stoppedEarly = KeyboardHolding();
    if (!stoppedEarly) return;
    // The quit and the window's close do not wait behind typed keys; the system's events (quit,
    // application, display and window events) have no order with the input.
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUIT, SDL_SYSWMEVENT) == 1) handle(e);
}

// The context menu of contextmenuvalue at the mouse (a negative kind opens nothing).
void setContextMenu() {
    if (contextmenuvalue < 0) return;
    ContextMenuRequests++;
    if (ContextMenuHook) ContextMenuHook();
}

bool inModalFrame = false;

void runModalFrame(bool snapshotTaken) {
    if (MainFrame != 0 || !ModalFrame || inModalFrame) return;
    inModalFrame = true;
    ModalFrame(snapshotTaken);
    inModalFrame = false;
    if (ModalFrameAfter) ModalFrameAfter();
}

}  // namespace

void (*ModalFrame)(bool) = nullptr;
void (*ModalFrameAfter)() = nullptr;

void InstallQuitSignals() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // The terminal closed: the run ends by the quit path too (banks and options written), not
    // killed by the signal's default.
    sigaction(SIGHUP, &sa, nullptr);
}

bool ShellStopAsked() {
    bool pressed = false;
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_PumpEvents();
        SDL_FilterEvents(
            [](void* pressedAt, SDL_Event* e) -> int {
                if (e->type == SDL_QUIT || (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE))
                    ShellQuit.store(1);
                if (e->type != SDL_KEYDOWN || (e->key.keysym.sym != SDLK_ESCAPE && e->key.keysym.sym != SDLK_F5)) return 1;
                *(bool*)pressedAt = true;
                return 0;  // taken: the frame after the stop must not read it (F5 would play again)
            },
            &pressed);
    }
    return pressed || ShellQuit.load() != 0;
}

void ResetInputRecord() {
    std::memset(&MyUI, 0, sizeof MyUI);
    MyUI.keyCodeUp = -666;
    MyUI.lastKeyDown = -1;
    ResetKeyboard();
    ResetMouse();
}

void PollDeviceC(int mode) {
    if (ANIM == 0 && (dialogframe || MainFrame == 0)) IdleSleep(5000);
    MyUI.wheel = 0;
    pump();
    // Left Command with a left click is a right click, unless Option, Control or Space is held.
    if (MyUI.buttonLeft && MyUI.keys[KEY_LEFT_COMMAND] && !MyUI.keys[KEY_LEFT_OPTION] &&
        !MyUI.keys[KEY_LEFT_CONTROL] && !MyUI.keys[KEY_SPACE]) {
        MyUI.buttonLeft = 0;
        MyUI.buttonRight = 1;
        MyUI.keys[KEY_LEFT_COMMAND] = 0;
    }
    if (mode == 1 && MyUI.buttonRight == 1) {
        MyUI.buttonRight = 0;
        setContextMenu();
    }
    if (MyUI.buttonRight == 1 && contextmenuvalue == 666666) {
        MyUI.buttonRight = 0;
        setContextMenu();
    }
}

bool ReadEvents(int mode) {
    std::memcpy(MyUI.keys, TabKeys, sizeof MyUI.keys);
    std::memcpy(MyUI.keys2, TabKeys2, sizeof MyUI.keys2);
    std::memcpy(MyUI.keysScans, TabKeysScans, sizeof MyUI.keysScans);
    std::memcpy(MyUI.keyTimers, timelapse, sizeof MyUI.keyTimers);
    MyUI.buttonLeft = Bouton[0];
    MyUI.buttonRight = Bouton[1];
    MyUI.keyDown = KeyDown;
    MyUI.keyDownPass = KeyDownPass;
    MyUI.keyUp = KeyUp;
    MyUI.lastKeyDown = LastKeyDown;
    MyUI.mouseDownLatch = mouseDown;
    MyUI.mouseUpLatch = mouseUp;
    MyUI.wheel = 0;
    MyUI.keyCodeUp = -666;

    VIRTUALXMOUSE = oldVIRTUALXMOUSE;
    VIRTUALYMOUSE = oldVIRTUALYMOUSE;

    PollDeviceC(mode);

    if (WarpMousing < 0) {
        // Frozen: a typed character or a press unfreezes from the next snapshot on.
        if (MyUI.keyDown || MyUI.mouseDownLatch) WarpMousing = 0;
    } else {
        if (WarpMousing > 0 && MyUI.keys[KEY_LEFT_COMMAND]) WarpMousing = -1;
        xMouse = (int)((float)MyUI.mouseX * retina);
        yMouse = (int)((float)MyUI.mouseY * retina);
        Bouton[0] = MyUI.buttonLeft;
        Bouton[1] = MyUI.buttonRight;
        WHEEL = MyUI.wheel;
        mouseDown = MyUI.mouseDownLatch;
        mouseUp = MyUI.mouseUpLatch;
        if (WindowChromeInput && WindowChromeInput(xMouse, yMouse, Bouton[0], Bouton[1])) {
            Bouton[0] = Bouton[1] = 0;
            WHEEL = 0;
            mouseDown = mouseUp = 0;
        }
        yMouse -= ViewTop;
    }

    GetWindowSizeC(&WX, &WY);

    if (WindowMessageKeys) WindowMessageKeys();
    std::memcpy(TabKeys, MyUI.keys, sizeof MyUI.keys);
    std::memcpy(TabKeys2, MyUI.keys2, sizeof MyUI.keys2);
    std::memcpy(TabKeysScans, MyUI.keysScans, sizeof MyUI.keysScans);
    std::memcpy(timelapse, MyUI.keyTimers, sizeof MyUI.keyTimers);
    Capital = MyUI.capsLock;
    LastKeyDown = MyUI.lastKeyDown;
    KeyDown = MyUI.keyDown;
    KeyDownPass = MyUI.keyDownPass;
    KeyUp = MyUI.keyUp;
    KeyCodeUp = MyUI.keyCodeUp;

    if (xMouse != prevxMouse || yMouse != prevyMouse) GAMEPAD = 0;
    prevxMouse = xMouse;
    prevyMouse = yMouse;
    runModalFrame(true);
    return true;
}

bool ReadEvents() { return ReadEvents(1); }

void PumpEvents() { pump(); }

void Poll() {
    // The modal frame's snapshot pumps the events itself: a pump here first would leave them in
    // the record, which the snapshot then overwrites with the engine's consumed input.
    if (MainFrame == 0 && ModalFrame && !inModalFrame) {
        runModalFrame(false);
        return;
    }
    if (MainFrame == 0 && ANIM == 0) IdleSleep(5000);
    pump();
}

double SecondsSinceInput() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - lastEvent).count();
}

void ViewFocusC() {
    RaiseWindowC();
    MainFrame = 1;
}

void UnSplash() {
    RaiseWindowC();
    Poll();
    RaiseWindowC();
    MainFrame = 1;
    pump();
    // The window a moment to come up before the first frame; a headless one has none to show.
    IdleSleep(100000);
}
