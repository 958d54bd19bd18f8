// The editor's start-up, per-frame programme and shutdown. The shell calls GAMES_PROGRAMME_
// PRINCIPAL_INIT once after the window and its context exist, GAMES_PROGRAMME_PRINCIPAL_PLAY once
// per turn of the main loop, and GAMES_PROGRAMME_PRINCIPAL_KILL once after the loop. Main thread.
#pragma once

// The editor's initialisation; false when its editor initialisation (MAIN_INIT) failed, after
// which the later steps are skipped.
bool GAMES_PROGRAMME_PRINCIPAL_INIT();
// One frame; returns 0 (1 would end the main loop).
int GAMES_PROGRAMME_PRINCIPAL_PLAY();
// The shutdown; runs once (a second call does nothing).
void GAMES_PROGRAMME_PRINCIPAL_KILL();
// F5's action: the animation (with the scene script) starts, compiling the script first when
// its editor is open, or stops while it plays.
void AnimationPlayKey();
// Writes the default scene script (empty OPEN, LOOP and CLOSE) into Text_script_anim.
void ResetScriptAnimation();
// The GUI-to-command bridge (SendMessage of core/framestate.h points here once the editor
// starts): target 0 runs command value (message 666) under the re-entry guard; target 1 with
// message 12 sets the toolbar button of command value to param; the toolbar is refreshed.
void EditorSendMessage(int target, int message, int value, int param);
// Sets the lower layers' bridges to the editor's services (tooltips, messages, busy cursor,
// texture strip, scene tabs, the dialogs' event pump).
void EditorHooks();
// The part of EditorHooks that the script built-ins reach (scriptlib/editorhooks.h: the stop
// request, the window width, the day-night vector).
void ScriptServiceHooks();

// The movie start's step count from the animation speed: k pictures per animation frame (5 for
// speeds up to 100, 1 from 251 to 500; a speed above 500, which leaves none, takes 1).
int MovieStepsPerFrame(int speed);

// Runs command id with param through RunCommand(666, id, param) under the re-entry guard, as the
// frame runs a posted command; false (nothing run) while another command runs.
bool RunCommandGuarded(int id, int param);
// Waits for a file browser (finish_loadsave 0 while it is open, reading events): true when a file
// was chosen.
bool WaitFileBrowser();
// The frame's posted work without drawing: a deferred message, the menu command (do_ID), the
// commands posted by dialogs and panels (command_act from 1000000, COMMAND_CREATE_FUNCTION) and
// the dialogs' action codes, repeated until nothing is posted. Returns the rounds it took, or -1
// when work was still posted after POSTED_WORK_ROUNDS rounds (a command that posts itself).
constexpr int POSTED_WORK_ROUNDS = 1000;
int RunPostedWork();
