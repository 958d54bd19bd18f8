// Files a model names beside itself (skeletons, packed images): the model's folder, and the
// names that may be opened or written there.
#pragma once

#include <string>

// The path up to and including its last '/' or '\', "" when it has none.
inline std::string ModelFolder(const char* path) {
    const std::string p = path ? path : "";
    const size_t cut = p.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
}

// A name a file may give for another file beside it: no folder part, not "." or "..", not empty.
inline bool PlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.size() < 512;
}
