// Re-encoding of the compressed copies of texture and bump slots (the copy a scene file keeps):
// PNG, or JPEG 2000 at a rate (the target size in percent of the raw image), one slot at a time
// or every slot on a pool of workers. The pool's shared state is atomic; a poster hands one slot
// to one idle worker's job slot, the worker writes -1 back when done; workers are joined before a
// command returns. Each worker touches only the slot it was given. The job slots and the run flag
// change only through the pool's own functions (packing.cpp), which wake the sleeping waiters.
#pragma once

#include <atomic>
#include <thread>

constexpr int PACK_MAX_THREADS = 32;

extern std::thread PACK_th[PACK_MAX_THREADS];
extern int PACK_NBTH;                                 // workers of the running pool
extern int PACK_MAXTH;                                // worker cap chosen by the caller; 0: processors
extern std::atomic<int> PACK_FORMAT;                  // format code of the run (see below)
extern std::atomic<int> TEXorBUMP;                    // 1 colour slots, 0 bump slots
extern std::atomic<int> PACK_THREADS;                 // run flag
extern int PACK_id[PACK_MAX_THREADS];
extern std::atomic<int> PACK_num[PACK_MAX_THREADS];   // job slot: slot number, or -1 idle
extern std::atomic<int> PACK_TH_EXIT[PACK_MAX_THREADS];

// Format codes: 0 PNG; JPEG 2000 at rate 10 (1), 7 (2), 5 (3), 20 (4), 15 (5), 25 (6). The rate of
// a code, 0 for PNG.
int PackRate(int format);

// Colour slot n (and bump slot n) with a JPEG 2000 copy: that copy goes, a PNG copy comes.
void PackTexturePNG(int n);
// Colour slot n and bump slot n in use: the PNG copy goes, a JPEG 2000 copy at the rate comes (a
// failed encoding leaves its negative length).
void PackTextureJP2(int n, int rate);

// The pool: started for colour (1) or bump (0) slots with a format code; the highest idle job
// slot (waiting for one); waits for all job slots idle; waits for every worker's exit and joins.
void InitThreadsConvertTextures(int texOrBump, int format);
void PACK_Thread(void* arg);
int PACK_THBusy();
void PACK_THFinish();
void PACK_THWaitThreads();

// Every used colour slot, then every used bump slot, re-encoded on the pool with a progress bar.
// PNG: slots without a PNG copy (their JPEG 2000 copy dropped); the JPEG 2000 forms: every slot.
void PackTexturesToPNG();
void PackTexturesToMaxJPEG2000_20();
void PackTexturesToMaxJPEG2000_25();
void PackTexturesToMaxJPEG2000_15();
void PackTexturesToMaxJPEG2000_10();
void PackTexturesToMaxJPEG2000_7();
void PackTexturesToMaxJPEG2000_5();
