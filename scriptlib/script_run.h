// A scene script compiled and run the way the editor does it, without a scene: the compile of a
// script text against the scene scripts' built-in table, and the run of its entry functions.
#pragma once

#include <string>
#include <vector>

class Program;

// Compiles `source` into the fresh program p: line ends normalised, the text wrapped in braces,
// read from memory with the diagnostics log in list mode, then linked to `Translate` and
// `ClassPlayRender` when reading left no message. Returns the log's entries (none: compiled).
std::vector<std::string> CompileSceneScript(Program* p, const std::string& source);

// Runs a compiled program: globals reset, the thread table set up, OPEN once, LOOP `frames`
// times while no run-time error is pending (each frame ending with the secondary scenes read on
// the fly made), CLOSE when none is, then stops and joins its script threads, waits for its
// parallel functions and frees the secondary scenes. The walkers print each run-time error. True
// when no run-time error is pending at the end.
bool RunSceneScript(Program* p, int frames);
