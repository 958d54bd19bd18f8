// The program's start-up, main loop and end on the shell: the user data folder, the options, the
// window, the editor's initialisation, one editor frame per turn of the loop, and the end of the
// run (the window closed, the system's quit or SIGTERM: the options saved, the editor's kill
// function run once). Main thread.
#pragma once

// The hooks through which the lower libraries reach the higher ones (the modelling tools, the
// navigation meshes, the point clouds, the procedural tools, the media writers, the scripts'
// secondary scenes and clones, the in-window dialogs and the menu bar), as the program's entry sets
// them for every command before anything runs.
void ProgramHooks();

// What a run of the editor is asked for.
struct EditRun {
    const char* scene = nullptr;  // posted as action 41 for the first frame; null: none
    const char* shot = nullptr;   // headless: one frame into this RGB PNG, then the end
    const char* module = nullptr; // the module of that name posted for the first frame; null: none
    const char* menu = nullptr;   // menus of the bar opened before the first frame ("Files>Export")
    int width = 1280, height = 800;  // the headless window's size
    bool headless = false;  // a headless window and the stepping clock without a shot (macro runs)
};

// Everything from the start-up to the end; returns the exit status (0 after a Quit or a shot, 1
// with a message on stderr when the user folder, the window or the editor cannot start).
int RunEditor(const EditRun& run);

// The pieces, in their order, for the harness of the tests.
// The start-up up to the window (user data folder, options, window); false with a message.
bool AppStart(const EditRun& run);
// Clears the input state, paints the window grey, runs the editor's initialisation; false (with
// the reason on stderr) when the editor could not start.
bool AppInit();
// One turn of the main loop; true when the loop is to end (the frame asked for it, or a Quit).
bool AppTurn();
// The end of the run: the options saved and the editor's kill function run once; the window
// closed. Safe to call more than once.
void AppKill();

// The grey clear of the start-up: a snapshot, the colour buffer cleared to 0.82 grey and
// presented, another snapshot.
void GLClean();

// The frame just drawn, read back from the window, written as an RGB PNG through a temporary
// file and a rename; false with "kestomar COMMAND: ..." on stderr.
bool AppWriteShot(const char* path, const char* command);
