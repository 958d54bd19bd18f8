// The scene's baked illumination, as the calculate dialog's Proceed runs it on the main thread:
// the shadow trees of the day light and of every light, the lightmaps of the world objects on the
// scene's lightmap workers, the lit copies of the world objects on the vertex-buffer workers
// (scene/vertexbufferworkers.h), the buffers of the world and added objects, and the result text.
// The dialog's three bars pump the window's events as they change, which lets its Cancel raise
// EXITTH, read between lights, objects and phases.
#pragma once

#include <atomic>
#include <string>
#include <vector>

// 1: lightmaps and lit copies are made by workers; 0: on the main thread.
extern int THREADSCALC;
// Vertex-buffer workers of the next computation: 0 the processors (2 to 32), else 1 to 32.
extern int ILLUMINATION_WORKERS;
// The cancel request; 1 also marks a finished or aborted computation.
extern std::atomic<int> EXITTH;
// processing_world_illumination (softrender/raytrace.h): 0 idle, 1 computing, -1 result shown.
extern int calculated_now;
extern float SPENT_TIME;
// The world objects whose re-triangulation failed, "(n)" joined by commas (the count of
// re-triangulations, count_number_of_triangularisation, is mesh/triangularisation.h's).
extern std::string str_error_bspapply;
extern void (*fonction_progress_bspapply_init)();
extern void (*fonction_progress_bspapply_step)(float);
// The last result text shown in the dialog ("Correct processing !...", "Bugs in
// trangularisation...", "Aborted.").
extern std::string IlluminationResult;
// The world objects whose re-triangulation failed in the last computation, in increasing order.
extern std::vector<int> IlluminationFailed;
// What the dialog's bars pump each time they move visibly (the window's events; tests set it).
extern void (*IlluminationEvents)();

// Runs one computation: ThreadDialog, then the rendered view (render mode 1, button 40115
// pressed).
void InitThreadProcessing();
void ThreadDialog(void* ignored);
// The dialog's buttons: Proceed runs a computation when none runs and none ran since the dialog
// opened; Cancel raises EXITTH while computing, else closes the dialog (EXITTH 0).
void IlluminationProceed();
void IlluminationCancel();
// The dialog opened (CalculateC): ready for one Proceed.
void IlluminationOpen();
// The dialog's bar (1 to 3) to value, pumping the events when it rose by more than 0.05 or passed
// 0.97.
void IlluminationBar(int bar, float value);
