// Small helpers of the 3D view: the height cut of world objects, the start-up date stamp, a
// quaternion from three Euler angles and a NaN test.
#pragma once

#include <ctime>

#include "core/vector.h"

class CObject3D;

// The height cut: 0 off; positive cuts away objects wholly above TAG_DONTDRAW_Y, negative those
// wholly below it (the object's world box, BoxMinMax).
extern int TAG_DONTDRAW;
extern float TAG_DONTDRAW_Y;
// The list of the object the cut was taken from (TOGGLE_ADDED then), set by "Don't Draw above"
// and "Don't Draw behind" (editor/attributecommands.cpp).
extern int TAG_DONTDRAW_TYP;
bool DontDraw(CObject3D* object);
// The same cut for an added object, by its position's y.
bool DontDrawAdd(const CObject3D* object);

// The date stamp made once at start-up, "15_Dec_16_55_55" (day of the month, month, time), and
// the pieces of ctime's text it is read from.
extern time_t tp;
extern char day[16], month[16], heure[16], year[16];
extern int number;
extern char str_tmp[16], str_tmp2[16];
extern char stringDate[64];
void convertStringDate();
// Builds stringDate from ctime's text of `when`.
void convertStringDate(time_t when);

// value as text of at least two digits, in str_tmp (valid until the next call).
const char* zero(int value);
// "01" for "Jan" up to "12" for "Dec", "00" for any other text (case counts), in str_tmp2.
const char* month_number(const char* name);
// identity . qx . qy . qz, rotations by x, y and z radians about the axes (scalar first).
CQuaternion Euler(float x, float y, float z);
// True for every NaN, false for the infinities.
bool nanishouille(float value);
