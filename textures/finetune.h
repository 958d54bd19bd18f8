// Lighting baked into the textures of exterior objects: pixels scaled by the daylight colour with
// the ambient colour as a floor, after which the scene gets fixed ambient and daylight colours.
// A saved copy of the three lighting colours lets a later bake use earlier lighting. Main thread.
#pragma once

#include "core/vector.h"

// The colours saved by BackupColors (ambient, secondary ambient, daylight).
extern CRGBA AMBIENT_save, AMBIENT_SND_save, DAYLIGHT_save;

void BackupColors();
void RestoreColors();
// Bakes the scene's current ambient (floor) and daylight (gain) colours into every in-use slot
// used by a face of an exterior object (world status word 2, added property flags 2), each slot
// once, then sets the ambient colour to (0.1, 0.1, 0.1) and the daylight to (1, 1, 0.9). False,
// with nothing changed, when there is no exterior object.
bool FineTuneTexturesLight();
// The same with the saved ambient and daylight colours.
bool FineTuneTexturesBackup();
// Per pixel and channel (alpha kept): v' = trunc(v gain), raised to trunc(floor) when below the
// floor. Slot n alone, then re-uploaded; nothing for a free slot.
void FinetuneTex(int n, CRGBA floor, CRGBA gain);
