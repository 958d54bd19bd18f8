// Messages to the user. The editor shows them in its information dialog and sets these bridges
// when it starts; until then (tools, tests) the text goes to standard output.
#pragma once

#include <atomic>

// Shows the text in the information dialog.
extern void (*POK_INFO)(const char* text);
// The progress bar value (0 to 1); from a worker thread only posted for the main thread.
extern void (*SetValueProgressBar)(float value);
// Opens the progress bar with a caption (its value 0) and closes it; from a worker thread only
// posted for the main thread. Logged as "progress CAPTION" and "progress end" until the editor
// sets them.
extern void (*InitProgressBar)(const char* caption);
extern void (*EndProgressBar)();

// Raised by Escape while the editor's command worker runs (cleared when a command is posted to
// it): a long operation may poll it and leave by its failure path, changing nothing more.
extern std::atomic<bool> COMMAND_CANCEL;
