// The physics log: text lines with a context prefix, kept in memory and written on request.
// Workers may log too, so the list and the context are guarded by one lock.
#pragma once

#include "core/list.h"
#include "core/maths.h"

extern CList<char*> Log_Physic;  // each line a separately allocated copy (malloc)
extern char __context[1024];

void PH_SetContext(const char* text);
void PH_Log(const char* text);
void PH_Log(const char* text, float v);
void PH_Log(const char* text, int v);
void PH_Log(const char* text, CVector v);
void PH_Log(const char* text, CQuaternion q);
// Writes every line followed by a newline, replacing the file; the result of closing the file
// (0 on success), EOF when it cannot be opened or written. The list is kept.
int PH_WriteLog(const char* path);
// Empties the log.
void PH_ClearLog();
