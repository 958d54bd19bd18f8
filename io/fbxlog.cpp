// Diagnostic lines of the FBX reader, appended to the render log when its switch (LOGING) is on.
// Each line is at most 255 characters.
#include "io/fbxbinary.h"

#include "render/3d_api_base.h"

#include <cstdio>
#include <cstring>

namespace {

template <class... A>
void Line(const char* format, A... values) {
    if (!LOGING) return;  // formatting costs nothing when the log is off
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    LIB3DLog(line);
}

}  // namespace

void LOG2(const char* label, const char* text) { Line("%s(%s)", label, text); }
void LOGINT(const char* label, int v) { Line("%s(%d)", label, v); }
void LOGFLOAT(const char* label, float v) { Line("%s(%3.3f)", label, (double)v); }
void LOGFLOAT2(const char* label, float a, float b) { Line("%s(%3.3f)(%3.3f)", label, (double)a, (double)b); }
void LOGN(const char* label, int a, int b, int c) { Line("%s: %d %d %d", label, a, b, c); }
void LOGI(const char* label, int a, int b) { Line("%s: %d %d", label, a, b); }
void LOGVECTOR(const char* label, const CVector& v) {
    Line("%s(%3.3f,%3.3f,%3.3f)", label, (double)v.x, (double)v.y, (double)v.z);
}
void LOGVECTOR4(const char* label, const CVector4& v) {
    Line("%s(%3.3f,%3.3f,%3.3f,%3.3f)", label, (double)v.x, (double)v.y, (double)v.z, (double)v.w);
}
void LOG2VECTOR(const char* label, const CVector& a, const char* label2, const CVector& b) {
    Line("%s(%3.3f,%3.3f,%3.3f) %s(%3.3f,%3.3f,%3.3f)", label, (double)a.x, (double)a.y, (double)a.z, label2,
         (double)b.x, (double)b.y, (double)b.z);
}
void LOGANM(const std::vector<ANM>& keys) {
    for (const ANM& k : keys) Line("%.0f %3.3f", (double)k.time, (double)k.value);
}

void LOGMATRIX(const char* label, const CMatrix& m) {
    // The first row after the label, the others after as many spaces.
    const int width = (int)std::strlen(label) < 200 ? (int)std::strlen(label) : 200;
    for (int i = 0; i < 4; i++)
        Line("%*s(%f,%f,%f,%f)", width, i ? "" : label, (double)m.m[i][0], (double)m.m[i][1], (double)m.m[i][2],
             (double)m.m[i][3]);
}

char* space(int n) {
    static char ss_space[128];
    if (n < 0) n = 0;
    if (n > 127) n = 127;
    std::memset(ss_space, '\t', (size_t)n);
    ss_space[n] = 0;
    return ss_space;
}

bool strchar(const char* text, char c) { return std::strchr(text, c) != nullptr && c != 0; }
