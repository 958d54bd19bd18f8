/*
 * Default hooks that are callable before the editor sets its own: message text goes to standard
 * output, progress captions go to the service log and progress values are dropped.
 */
#include "core/messages.h"

#include "core/editorhooks.h"

#include <cstdio>
#include <string>

static void PrintInfo(const char* text) { printf("%s\n", text); }

void (*POK_INFO)(const char* text) = PrintInfo;

static void NoProgress(float) {}
void (*SetValueProgressBar)(float value) = NoProgress;

static void LogProgress(const char* caption) { EditorServiceLogLine(std::string("progress ") + (caption ? caption : "")); }
static void LogProgressEnd() { EditorServiceLogLine("progress end"); }
void (*InitProgressBar)(const char* caption) = LogProgress;
void (*EndProgressBar)() = LogProgressEnd;

std::atomic<bool> COMMAND_CANCEL{false};
