/*
 * Gives the 3D view its height tests, its date stamp and two maths helpers. Both height tests read
 * the same pair of globals, one against the object's world box and the other against its position.
 * The stamp is put together in shared global buffers, so a later call overwrites the text of an
 * earlier one.
 */
#include "editor/viewhelpers.h"

#include <cstdio>
#include <cstring>

#include "mesh/object3d.h"

int TAG_DONTDRAW = 0;
float TAG_DONTDRAW_Y = 0.0f;

bool DontDraw(CObject3D* o) {
    if (TAG_DONTDRAW == 0 || !o) return false;
    const float* box = o->Rare->BoxMinMax;
    // An object that straddles the height is kept: with the height at 5 and a box from 3 to 8 in
    // y, neither 3 > 5 nor 8 < 5 holds.
    if (TAG_DONTDRAW > 0) return box[2] > TAG_DONTDRAW_Y;
    return box[3] < TAG_DONTDRAW_Y;
}

bool DontDrawAdd(const CObject3D* o) {
    if (TAG_DONTDRAW == 0 || !o) return false;
    return TAG_DONTDRAW > 0 ? o->Coo.y > TAG_DONTDRAW_Y : o->Coo.y < TAG_DONTDRAW_Y;
}

time_t tp = 0;
char day[16], month[16], heure[16], year[16];
int number = 0;
char str_tmp[16], str_tmp2[16];
char stringDate[64];

const char* zero(int value) {
    std::snprintf(str_tmp, sizeof str_tmp, value < 10 ? "0%d" : "%d", value);
    return str_tmp;
}

const char* month_number(const char* name) {
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int n = 0;
    for (int k = 0; k < 12 && name; k++)
        if (std::strcmp(name, names[k]) == 0) {
            n = k + 1;
            break;
        }
    std::snprintf(str_tmp2, sizeof str_tmp2, "%02d", n);
    return str_tmp2;
}

void convertStringDate(time_t when) {
    tp = when;
    // The pieces are emptied first, so that when ctime gives no text the stamp still comes out as
    // "00__".
    day[0] = month[0] = heure[0] = year[0] = 0;
    number = 0;
    // ctime's text is fixed ("Tue Dec 15 16:55:55 2026\n"); the widths keep each piece in its buffer.
    const char* text = std::ctime(&tp);
    if (text) std::sscanf(text, "%15s %15s %d %15s %15s", day, month, &number, heure, year);
    for (char* c = heure; *c; c++)
        if (*c == ':') *c = '_';
    std::snprintf(stringDate, sizeof stringDate, "%s_%s_%s", zero(number), month, heure);
}

void convertStringDate() { convertStringDate(std::time(nullptr)); }

CQuaternion Euler(float x, float y, float z) {
    CQuaternion q, qx, qy, qz;
    CVector ax, ay, az;
    ax.Init(1, 0, 0);
    ay.Init(0, 1, 0);
    az.Init(0, 0, 1);
    q.Id();
    qx.AxisAngle(ax, x);
    qy.AxisAngle(ay, y);
    qz.AxisAngle(az, z);
    return QuaternionProduct(QuaternionProduct(QuaternionProduct(q, qx), qy), qz);
}

bool nanishouille(float value) { return floatnanish(value); }
