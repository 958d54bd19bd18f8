#include "core/editorhooks.h"

#include "core/messages.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex logMutex;
std::vector<std::string> logLines;

void logLine(const std::string& line) { EditorServiceLogLine(line); }

void logTooltip(const char* text) { logLine(std::string("tooltip ") + (text ? text : "")); }
void logWait() { logLine("wait"); }
void logUndo(int code, int param) { logLine("undo " + std::to_string(code) + " " + std::to_string(param)); }
void logReplaced(int object, int flag)
{
    logLine("undo replaced " + std::to_string(object) + " " + std::to_string(flag));
}
void logUpdateBuffers() { logLine("update vertex buffers"); }
void logMacro(const char* line) { logLine(std::string("macro ") + (line ? line : "")); }

}  // namespace

void (*TooltipMessage)(const char* text) = logTooltip;
void (*POK_WAIT)() = logWait;
void (*backup_undo)(int code, int param) = logUndo;
void (*ADDSCRIPT_LINE)(const char* line) = logMacro;
void (*UpdateVertexBuffers)() = logUpdateBuffers;
void (*backup_undo_replaced)(int object, int flag) = logReplaced;

void ADDSCRIPT(const char* keyword, int a)
{
    char line[512];
    std::snprintf(line, sizeof line, "%s %d", keyword, a);
    ADDSCRIPT_LINE(line);
}

void ADDSCRIPT(const char* keyword, int a, int b)
{
    char line[512];
    std::snprintf(line, sizeof line, "%s %d %d", keyword, a, b);
    ADDSCRIPT_LINE(line);
}

void ADDSCRIPT(const char* keyword, int a, int b, int c)
{
    char line[512];
    std::snprintf(line, sizeof line, "%s %d %d %d", keyword, a, b, c);
    ADDSCRIPT_LINE(line);
}

void POK_NOTHING() { POK_INFO("There is nothing to do with your selection."); }

void EditorServiceLogLine(const std::string& line)
{
    std::lock_guard<std::mutex> lock(logMutex);
    logLines.push_back(line);
}

std::vector<std::string> EditorServiceLog()
{
    std::lock_guard<std::mutex> lock(logMutex);
    return logLines;
}

void ClearEditorServiceLog()
{
    std::lock_guard<std::mutex> lock(logMutex);
    logLines.clear();
}
