/*
 * Keeps formatted lines as heap copies in one list, which a single mutex guards together with the
 * context prefix. The PH_Log overloads differ only in how they print a value: all end in one
 * formatter, which locks, prints and appends. Writing leaves the list as it is, while clearing
 * frees the strings and then empties it. The mutex is not recursive, so none of these functions
 * may be called while it is held.
 */
#include "physics/physiclog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

CList<char*> Log_Physic;
char __context[1024] = "";

namespace {

std::mutex logLock;

// Formats one line into a 1024-character buffer; a line that does not fit is not logged.
void logLine(const char* format, ...)
{
    char line[1024];
    // Taken before formatting, because the context comes in as a pointer and is read only inside
    // vsnprintf.
    std::lock_guard<std::mutex> hold(logLock);
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    // n leaves out the terminator: 1023 characters still fit, 1024 do not.
    if (n < 0 || n >= (int)sizeof line) return;
    char* copy = (char*)std::malloc((size_t)n + 1);
    if (!copy) return;
    std::memcpy(copy, line, (size_t)n + 1);
    Log_Physic.Add(copy);
}

}  // namespace

void PH_SetContext(const char* text)
{
    std::lock_guard<std::mutex> hold(logLock);
    std::snprintf(__context, sizeof __context, "%s", text ? text : "");
}

void PH_Log(const char* text) { logLine("[%s]: %s", __context, text); }
void PH_Log(const char* text, float v) { logLine("[%s]: %s (%3.3f)", __context, text, (double)v); }
void PH_Log(const char* text, int v) { logLine("[%s]: %s (%d)", __context, text, v); }
void PH_Log(const char* text, CVector v)
{
    logLine("[%s]: %s (%3.3f,%3.3f,%3.3f)", __context, text, (double)v.x, (double)v.y, (double)v.z);
}
void PH_Log(const char* text, CQuaternion q)
{
    logLine("[%s]: %s (%3.3f,%3.3f,%3.3f,%3.3f)", __context, text, (double)q.w, (double)q.x, (double)q.y, (double)q.z);
}

int PH_WriteLog(const char* path)
{
    std::lock_guard<std::mutex> hold(logLock);
    FILE* f = std::fopen(path, "w");
    if (!f) return EOF;
    bool ok = true;
    for (CElement<char*>* e = Log_Physic.first; e; e = e->next)
        if (std::fprintf(f, "%s\n", e->data) < 0) ok = false;
    // Buffered text may be written only here, so a failed close counts as a failed write.
    int r = std::fclose(f);
    return ok ? r : EOF;
}

void PH_ClearLog()
{
    std::lock_guard<std::mutex> hold(logLock);
    for (CElement<char*>* e = Log_Physic.first; e; e = e->next) std::free(e->data);
    Log_Physic.Free();
}

namespace {

// The lines are released at exit with the list (constructed after it, so destroyed first).
struct LogRelease {
    ~LogRelease() { PH_ClearLog(); }
} logRelease;

}  // namespace
