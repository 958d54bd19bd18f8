// Reading the tests' data files: a whole file, and the shared corpus of scripts
// (tests/data/corpus/*.kss) with their recorded results (*.out).
#pragma once

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The bytes of the file at path (empty when it cannot be read).
inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::string CorpusFolder() { return std::string(KESTOMAR_TEST_DATA) + "/corpus"; }

// The corpus scripts' names (without ".kss"), sorted.
inline std::vector<std::string> CorpusScripts() {
    std::vector<std::string> r;
    if (DIR* d = opendir(CorpusFolder().c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".kss") == 0) r.push_back(n.substr(0, n.size() - 4));
        }
        closedir(d);
    }
    std::sort(r.begin(), r.end());
    return r;
}

// The result of one corpus script as recorded: its compile messages, or its printed output,
// run-time error lines and final globals after three frames (test_corpus.cpp).
std::string CorpusResult(const std::string& source);
