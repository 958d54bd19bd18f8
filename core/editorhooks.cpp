/*
 * Gives the tools' calls to the editor a default target that needs no editor. Each hook is a
 * function pointer that starts at a logging function, and those all end in one line appended to a
 * shared log under a mutex. The macro overloads build their text first and then go through the
 * current ADDSCRIPT_LINE pointer, so replacing that one hook redirects every form.
 */
#include "core/editorhooks.h"

#include "core/messages.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex logMutex;
std::vector<std::string> logLines;

void logLine(const std::string& line) { EditorServiceLogLine(line); }

// A null text becomes an empty one, since a std::string cannot be built from null.
void logTooltip(const char* text) { logLine(std::string("tooltip ") + (text ? text : "")); }
void logWait() { logLine("wait"); }
void logUndo(int code, int param) { logLine("undo " + std::to_string(code) + " " + std::to_string(param)); }
void logReplaced(int object, int flag)
{
    logLine("undo replaced " + std::to_string(object) + " " + std::to_string(flag));
}
void logUpdateBuffers() { logLine("update vertex buffers"); }
void logMacro(const char* line) { logLine(std::string("macro ") + (line ? line : "")); }
void logSetPanelItem(const char* title, int item, int value, int max)
{
    logLine(std::string("panel item ") + (title ? title : "") + " " + std::to_string(item) + " " +
            std::to_string(value) + " " + std::to_string(max));
}
int logGetPanelItem(const char* title, int item)
{
    logLine(std::string("panel item ") + (title ? title : "") + " " + std::to_string(item));
    return 0;
}

}  // namespace

// The addresses are constants, so the hooks already point at the logging functions before any
// dynamic initialiser of the program runs. Replacing one takes no lock.
void (*TooltipMessage)(const char* text) = logTooltip;
void (*POK_WAIT)() = logWait;
void (*backup_undo)(int code, int param) = logUndo;
void (*ADDSCRIPT_LINE)(const char* line) = logMacro;
void (*UpdateVertexBuffers)() = logUpdateBuffers;
void (*backup_undo_replaced)(int object, int flag) = logReplaced;
void (*SetPanelItem)(const char* title, int item, int value, int max) = logSetPanelItem;
int (*GetPanelItem)(const char* title, int item) = logGetPanelItem;

namespace {

// The formatted line through ADDSCRIPT_LINE, refused with a message when it does not fit.
void formatted(int size, const char* format, ...) __attribute__((format(printf, 2, 3)));
void formatted(int size, const char* format, ...)
{
    std::vector<char> line((size_t)size);
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line.data(), line.size(), format, args);
    va_end(args);
    // vsnprintf returns the full length without the terminator, so with size 512 a line of 511
    // characters passes and one of 512 is refused whole rather than cut.
    if (n < 0 || n >= size) {
        char text[160];
        std::snprintf(text, sizeof text, "The macro line is longer than %d characters: it is not recorded.", size - 1);
        POK_INFO(text);
        return;
    }
    ADDSCRIPT_LINE(line.data());
}

}  // namespace

void ADDSCRIPT(const char* text) { ADDSCRIPT_LINE(text ? text : ""); }
void ADDSCRIPT(const char* keyword, int a) { formatted(ADDSCRIPT_LINE_SIZE, "%s %d", keyword, a); }
void ADDSCRIPT(const char* keyword, int a, int b) { formatted(ADDSCRIPT_LINE_SIZE, "%s %d %d", keyword, a, b); }
void ADDSCRIPT(const char* keyword, int a, int b, int c)
{
    formatted(ADDSCRIPT_LINE_SIZE, "%s %d %d %d", keyword, a, b, c);
}
void ADDSCRIPT(const char* keyword, CVector v) { ADDSCRIPT(keyword, v.x, v.y, v.z); }
void ADDSCRIPT(const char* keyword, float x, float y, float z)
{
    formatted(ADDSCRIPT_LINE_SIZE, "%s %.3f %.3f %.3f", keyword, (double)x, (double)y, (double)z);
}
void ADDSCRIPT(const char* keyword, const char* text)
{
    formatted(ADDSCRIPT_TEXT_LINE_SIZE, "%s %s", keyword, text ? text : "");
}
// Writes 2.5 as 2.500. A double argument matches the int and float forms equally well and does not
// compile, so literals need the f suffix.
void ADDSCRIPT(const char* keyword, float a) { formatted(ADDSCRIPT_LINE_SIZE, "%s %3.3f", keyword, (double)a); }

void POK_NOTHING() { POK_INFO("There is nothing to do with your selection."); }

void EditorServiceLogLine(const std::string& line)
{
    std::lock_guard<std::mutex> lock(logMutex);
    logLines.push_back(line);
}

std::vector<std::string> EditorServiceLog()
{
    std::lock_guard<std::mutex> lock(logMutex);
    // Copied while the lock is held, so the caller can walk the lines while other threads log.
    return logLines;
}

void ClearEditorServiceLog()
{
    std::lock_guard<std::mutex> lock(logMutex);
    logLines.clear();
}
