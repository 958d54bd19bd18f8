// The lightmap worker pool: up to 32 threads that compute world objects' lightmaps while the main
// thread posts objects into their job slots and waits. The workers never call the render device;
// the pages they leave are uploaded afterwards on the main thread (ZOR::UploadLightmapWorldObjects).
// Hand-over is by the atomic slots and flags below, no locks: the main thread writes a job slot
// only while it holds -1, a worker gives it back (-1) after its last write to the object.
#pragma once

#include <atomic>
#include <thread>

class ZOR;

constexpr int LM_MAX_THREADS = 32;

extern std::atomic<int> LM_NBTH;                      // workers in use, 1 to 32
extern std::atomic<int> LM_obj_num[LM_MAX_THREADS];   // world object to compute, -1 idle
extern std::atomic<int> LM_TH_EXIT[LM_MAX_THREADS];   // 1 once the worker has stopped
extern std::atomic<unsigned char> LM_THREADS;         // 1 while the workers must keep running
extern std::thread LM_th[LM_MAX_THREADS];
extern int LM_indexth[LM_MAX_THREADS];                // 0 to 31, each worker's start argument
extern std::atomic<ZOR*> LM_SC;                       // the scene the workers compute for

// Worker body: computes every object posted into its slot until LM_THREADS drops.
void LM_ThreadObj(int* argument);
// Waits for an idle worker and returns its index (the lowest idle one).
int LM_THBusy();
// Waits until every worker in use is idle (yields at least once).
void LM_THFinish();
// Waits until every worker in use has raised its exit flag.
void LM_THWaitThreads();
// Workers for a machine of `processors`: as many for a scene load, twice as many for the editor
// command, at most 32 and at least 1.
int LightmapWorkerCount(int processors, bool editorCommand);

class C3DAPIBASE;
// Lightmap n read back from its atlas texture on the current context: RGBA texels (the alpha the
// atlas holds) in a new malloc buffer the caller frees, *side its width and height; null for a
// number the cache does not hold.
unsigned char* ReadLightmapTexels(C3DAPIBASE* api, int n, int* side);
