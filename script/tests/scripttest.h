// Helpers of the script tests: reading a script text into a program with the diagnostics log in
// list mode, and the list's entries as strings.
#pragma once

#include <string>
#include <vector>

#include "script/debuglog.h"
#include "script/program.h"
#include "script/virtualtextfile.h"

// The log's entries, in order.
inline std::vector<std::string> DebugEntries() {
    std::vector<std::string> r;
    for (CElement<char*>* e = list_debug_strings.first; e; e = e->next) r.push_back(e->data);
    return r;
}

// Reads `source` wrapped in braces as the editor does; returns the reader's result and leaves
// the log's entries in `messages`.
inline bool ReadProgramText(Program& p, const std::string& source, std::vector<std::string>* messages = nullptr) {
    ActiveDebug(2);
    SetDebugFileName("");
    std::string text = "{\n" + source + "\n}\n";
    VirtualTextFile f;
    f.Mem(text.c_str());
    bool ok = p.ReadProgramFromFile(&f);
    f.Free();
    if (messages) *messages = DebugEntries();
    CleanDebug();
    ActiveDebug(0);
    return ok;
}

// True when one entry contains `part`.
inline bool HasMessage(const std::vector<std::string>& m, const std::string& part) {
    for (auto& s : m)
        if (s.find(part) != std::string::npos) return true;
    return false;
}

inline std::string Joined(const std::vector<std::string>& m) {
    std::string r;
    for (auto& s : m) r += s + "\n";
    return r;
}
