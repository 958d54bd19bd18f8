// The macro language's stepped and direct transform keywords:
//   SPOSX ... SNEGZ [SPACE|++] [RETURN]: one scale step along an axis (SPOSNEGXYZ);
//   ROT X|Y|Z n (integer degrees, 0 without a number), SCALE MUL f, FLIP X|Y|Z (the first letter
//     of the second word counts; none: nothing), MOVETO x y z, EULERS x y z (outside
//     multi-selection, the current object's position or rotation), BOUNDCENTERSIMILI (the
//     selected objects re-centred on their common box's centre, their look kept), ALIGNX ...
//     ALIGNMZ (the previous world object's minimum or maximum on one axis laid on the current
//     one's), ALIGNGROUND (the morph keys of the current world object laid on key 0's highest
//     vertex), ORIENTATION VERTICAL (in face-selection mode only).
// The translate and rotate steps TPOSX ... RNEGZ [SPACE|++] [CTRL] are reached through the
// single-word commands (editor/objectkeywords.h), which call TranslateStep and RotateStep.
// Axis keys: 5 POSX, 4 NEGX, 3 POSY, 2 NEGY, 1 POSZ, 0 NEGZ; the POS keys step towards the
// negative axis, as the step commands do. Every keyword answers true. Main thread.
#pragma once

struct KeywordLine;
class ZOR;

bool TransformKeywords(const char* const* words, int count);

// The step of key 0 to 5 on what the edit mode targets: path keys, the shaping outline, the
// selected vertices, the selected objects or the current object.
void TranslateStep(int key, const KeywordLine& line);
void RotateStep(int key, const KeywordLine& line);
void SPOSNEGXYZ(ZOR* scene, int key, bool big, bool positionsOnly);

// The key of a step keyword's last four letters ("POSX" 5 ... "NEGZ" 0), or -1.
int StepKey(const char* keyword);
