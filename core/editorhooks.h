// Editor services that the tools call: the tooltip line, the busy cursor, the undo history and
// the macro recorder. The editor sets the hooks when it starts. Until then every call is written
// as one line into the service log below (tools run from the command line, tests read it) and
// nothing else happens.
#pragma once

#include "core/vector.h"

#include <string>
#include <vector>

// Shows the text over the view for 50 frames. Logged as "tooltip TEXT".
extern void (*TooltipMessage)(const char* text);
// Busy cursor. Logged as "wait".
extern void (*POK_WAIT)();
// Opens an undo record (code, parameter) before an operation changes the scene and appends the
// command's macro line. Logged as "undo CODE PARAM".
extern void (*backup_undo)(int code, int param);
// Sets the replaced flag of object 1 or 2 in the undo record just opened (1: the record's copy
// replaces the object on undo; 0: the operation removed the object). Logged as
// "undo replaced OBJECT FLAG".
extern void (*backup_undo_replaced)(int object, int flag);
// The frame's rebuild of the vertex buffers of every object whose changed flag (Modified) is set.
// Logged as "update vertex buffers".
extern void (*UpdateVertexBuffers)();
// Appends one line to the recorded macro log. Logged as "macro LINE".
extern void (*ADDSCRIPT_LINE)(const char* line);
// The value of item `item` (its id) of the editor's panel titled `title` set, and its maximum
// too when max >= 0; the value read back. An unknown title or item: nothing, 0. Logged as
// "panel item TITLE ITEM VALUE MAX" and "panel item TITLE ITEM" (answering 0).
extern void (*SetPanelItem)(const char* title, int item, int value, int max);
extern int (*GetPanelItem)(const char* title, int item);

// The macro line forms, each through ADDSCRIPT_LINE: the text unchanged; "%s %d", "%s %d %d" and
// "%s %d %d %d"; "%s %.3f %.3f %.3f" (a vector or three floats); "%s %s" (keyword and text);
// "%s %3.3f" (one float). A formatted line longer than its buffer (ADDSCRIPT_LINE_SIZE; the
// keyword-and-text form ADDSCRIPT_TEXT_LINE_SIZE) is not recorded: POK_INFO says so.
constexpr int ADDSCRIPT_LINE_SIZE = 512, ADDSCRIPT_TEXT_LINE_SIZE = 8192;
void ADDSCRIPT(const char* text);
void ADDSCRIPT(const char* keyword, int a);
void ADDSCRIPT(const char* keyword, int a, int b);
void ADDSCRIPT(const char* keyword, int a, int b, int c);
void ADDSCRIPT(const char* keyword, CVector v);
void ADDSCRIPT(const char* keyword, float x, float y, float z);
void ADDSCRIPT(const char* keyword, const char* text);
void ADDSCRIPT(const char* keyword, float a);
// POK_INFO("There is nothing to do with your selection.").
void POK_NOTHING();

// Appends one line to the service log (the logging defaults of the hooks here and in
// core/messages.h).
void EditorServiceLogLine(const std::string& line);
// The lines the hooks logged since the last clear, in call order (any thread).
std::vector<std::string> EditorServiceLog();
void ClearEditorServiceLog();
