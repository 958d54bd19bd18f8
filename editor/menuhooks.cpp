/*
 * Gives both refresh hooks a logging default, so neither is null before being set.
 */
#include "editor/menuhooks.h"

#include "core/editorhooks.h"

namespace {

void logMainMenu() { EditorServiceLogLine("UpdateMainMenuC"); }
void logToolbar() { EditorServiceLogLine("UpdateToolbarC"); }

}  // namespace

void (*UpdateMainMenuC)() = logMainMenu;
void (*UpdateToolbarC)() = logToolbar;
