// The work queue of secondary scenes and scripts: objects put to sleep, packed into a memory
// block or a temporary file, and awoken on worker threads while the script goes on
// (AddToProcess and WaitWorkTerminated, scriptlib/runservices.h). The jobs of one object run one
// at a time, in the order they were queued, so an object slept then awoken ends awake whichever
// thread starts first. Each object's jobs go to one worker's queue; a worker whose queue has no
// job ready, and a thread waiting for the work, take a ready job of another queue (one whose
// object has no earlier job queued or running) instead of idling, and the waiter sleeps when
// none is ready. With the temporary-file protocol on, a job runs at once on the caller's thread
// (the protocol's file numbers are handed out in call order).
#pragma once

#include <cstdint>

class ZOR;

// Workers of the queue (1 to 64), read when the first job after a stop starts them; 2 at start.
extern int JOB_WORKERS;
// Jobs queued and not finished yet (any thread).
int64_t JobsPending();
// Waits for every job, then stops and joins the workers (they start again with the next job).
void StopJobWorkers();
// The job itself: operation 1 awakes, 2 sleeps, 3 packs added object `object` of `scene`; 4, 5
// and 6 the same for a world object. False for an operation, object or scene outside those.
bool RunObjectJob(ZOR* scene, int object, int operation);

class Variable;
// The built-ins that queue a job: secondarySceneAddedSleep(int scn,int n) and its Pack and
// Awake forms, the secondarySceneWorld ones, and AddedSleep(int n) ... WorldAwake(int n) on the
// running scene; 0, or the slot's error, or "Number of -Additionnals- is overpassed." / "Number
// of -World Objects- is overpassed." and -1. waitWorks(): waits for every queued job; 0.
int script_snd_scene_added_sleep(Variable* a);
int script_snd_scene_added_pack(Variable* a);
int script_snd_scene_added_awake(Variable* a);
int script_snd_scene_world_sleep(Variable* a);
int script_snd_scene_world_pack(Variable* a);
int script_snd_scene_world_awake(Variable* a);
int script_world_sleep(Variable* a);
int script_world_pack(Variable* a);
int script_world_awake(Variable* a);
int script_added_sleep(Variable* a);
int script_added_pack(Variable* a);
int script_added_awake(Variable* a);
int script_wait_works(Variable* a);
