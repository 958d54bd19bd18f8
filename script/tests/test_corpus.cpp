// The shared corpus of scripts (tests/data/corpus/*.kss) with their recorded results (*.out): the
// printed output, run-time error lines and final globals of a bytecode run of three frames. Set
// KESTOMAR_RECORD_CORPUS=1 to write the results again after a deliberate change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "script/program.h"
#include "script/tests/scriptrun.h"
#include "script/tests/scripttest.h"

namespace {

std::string folder() { return std::string(KESTOMAR_TEST_DATA) + "/corpus"; }

std::vector<std::string> scripts() {
    std::vector<std::string> r;
    if (DIR* d = opendir(folder().c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".kss") == 0) r.push_back(n.substr(0, n.size() - 4));
        }
        closedir(d);
    }
    std::sort(r.begin(), r.end());
    return r;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// The result of one corpus script: its compile messages, or its run.
std::string CorpusResult(const std::string& source) {
    Program p;
    std::vector<std::string> m = CompileScript(p, source);
    if (!m.empty()) return "compile:\n" + Joined(m);
    return RunScript(p, 3);
}

GTEST_TEST(Corpus, RecordedResults) {
    std::vector<std::string> names = scripts();
    ASSERT_GE(names.size(), 9u);
    bool record = getenv("KESTOMAR_RECORD_CORPUS") != nullptr;
    for (const std::string& n : names) {
        std::string got = CorpusResult(slurp(folder() + "/" + n + ".kss"));
        std::string path = folder() + "/" + n + ".out";
        if (record) std::ofstream(path, std::ios::binary) << got;
        EXPECT_EQ(got, slurp(path)) << n;
    }
}
