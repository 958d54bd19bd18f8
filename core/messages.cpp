#include "core/messages.h"

#include <cstdio>

static void PrintInfo(const char* text) { printf("%s\n", text); }

void (*POK_INFO)(const char* text) = PrintInfo;

static void NoProgress(float) {}
void (*SetValueProgressBar)(float value) = NoProgress;
