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

// The import's own folder for the files a model carries inside (embedded and packed pictures,
// colours made into pictures, rewritten copies): made on first use, private (0700) in the
// temporary folder, removed with what it holds when the import ends. Readers write nothing
// beside the model (they overwrote the user's files of those names, and followed links). Empty
// when it cannot be made.
const std::string& ImportScratchFolder();

// Removes the folder and what it holds (links are removed, never followed).
void RemoveImportScratch();
