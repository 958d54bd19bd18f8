// Positioned sounds of scripts and the editor's one-shot sound preview. Each frame of a script
// run, every playing bank sound with positions takes the gain and pan of its entry nearest the
// camera. Main thread only.
#pragma once

#include "core/maths.h"

#include <deque>
#include <functional>

struct dynamicSound3D {
    int num;       // bank entry
    float volume;  // the script's gain for it
    CVector pos;   // world position
};

constexpr int SOUNDS3D_MAX = 4096;  // entries kept; a new one past this drops the oldest
extern std::deque<dynamicSound3D> Sounds3D;

// With the script's sound on and bank entry num filled, appends (num, vol, pos); 0. Sound off: 0
// and nothing; an empty entry: "Parameters not initialized." and -1.
int set3DSound(int num, CVector pos, float vol);
// The same without messages.
void Add3DSound(int num, CVector pos, float vol);
// Drops the entries whose sound stopped; sets the gain (0.05 to 1) and pan of each sound from
// its nearest entry closer than 64 units to `Camera`, seen through `MVIEW`.
void Process3DSounds();
void Reset3DSounds();
// 1 below 16 x scale, 0 above 48 x scale, linear between.
float volumSound3D(float d, float scale);
// 0.25 x v.x^3 + 0.5, v the unit direction from the listener to pos in view axes (MVIEW's
// rotation); the third vector is not used.
float panSound3D(CVector pos, CVector listener, CVector third);
// Plays the sound file once to its end or until stop() answers true (polled between waits),
// opening sound for the call when it is off; a file found nowhere shows "Sound file does not
// exist.". The name is an inside file of the current scene or a file in its folder.
void PlaySoundOnTheFly(const char* name, const std::function<bool()>& stop);
