// The lightmap worker pool: up to 32 threads that compute the charts of world objects' lightmaps
// while the main thread posts jobs (runs of one object's charts, so that the charts of one large
// object are shared out) into their job slots and waits. The workers never call the render
// device; the pages they leave are uploaded afterwards on the main thread
// (ZOR::UploadLightmapWorldObjects). The main thread writes a job slot only while it holds -1, a
// worker gives it back (-1) after its last write to the object's pages; slots and flags change
// under LM_MUTEX with LM_WAKE notified, so that idle workers and the waiting main thread sleep.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class ZOR;

constexpr int LM_MAX_THREADS = 32;

extern std::atomic<int> LM_NBTH;                      // workers in use, 1 to 32
extern std::atomic<int> LM_obj_num[LM_MAX_THREADS];   // job (entry of LM_JOBS) to compute, -1 idle
extern std::atomic<int> LM_TH_EXIT[LM_MAX_THREADS];   // 1 once the worker has stopped
extern std::atomic<unsigned char> LM_THREADS;         // 1 while the workers must keep running
extern std::thread LM_th[LM_MAX_THREADS];
extern int LM_indexth[LM_MAX_THREADS];                // 0 to 31, each worker's start argument
extern std::atomic<ZOR*> LM_SC;                       // the scene the workers compute for

// Charts FirstChart to LastChart of world object Object, reserved (CreateLightmapWorldObject1).
struct LightmapJob {
    int Object, FirstChart, LastChart;
};
extern std::vector<LightmapJob> LM_JOBS;  // written before the workers start, then only read
extern std::mutex LM_MUTEX;               // held while a slot or flag changes
extern std::condition_variable LM_WAKE;   // notified after each change

// Worker body: computes every job posted into its slot until LM_THREADS drops (LM_Stop).
void LM_ThreadObj(int* argument);
// Hands job to idle worker and wakes it.
void LM_Post(int worker, int job);
// Lowers LM_THREADS and wakes the workers, which then end.
void LM_Stop();
// Waits for an idle worker and returns its index (the lowest idle one).
int LM_THBusy();
// Waits until every worker in use is idle.
void LM_THFinish();
// Waits until every worker in use has raised its exit flag.
void LM_THWaitThreads();
// Workers for a machine of `processors`: as many for a scene load, twice as many for the editor
// command, at most 32 and at least 1.
int LightmapWorkerCount(int processors, bool editorCommand);

class C3DAPIBASE;
// The texels of the atlas last read back, kept between calls of a reader of many lightmaps (each
// atlas holds many: reading the whole atlas again for each one grew with their count).
struct LightmapAtlasReadback {
    int Atlas = -1, Width = 0, Height = 0;
    std::vector<unsigned char> Texels;
};
// Lightmap n read back from its atlas texture on the current context: RGBA texels (the alpha the
// atlas holds) in a new malloc buffer the caller frees, *side its width and height; null for a
// number the cache does not hold. With `kept`, an atlas already read there is not read again (the
// caller keeps it only while the atlases do not change).
unsigned char* ReadLightmapTexels(C3DAPIBASE* api, int n, int* side, LightmapAtlasReadback* kept = nullptr);
