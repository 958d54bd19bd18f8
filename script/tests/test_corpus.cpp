// The shared corpus of scripts (tests/data/corpus/*.kss) with their recorded results (*.out): the
// printed output, run-time error lines and final globals of a bytecode run of three frames. Set
// KESTOMAR_RECORD_CORPUS=1 to write the results again after a deliberate change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "script/fonction.h"
#include "script/program.h"
#include "script/tests/scriptrun.h"
#include "script/tests/scripttest.h"
#include "script/tests/testfiles.h"

std::string CorpusResult(const std::string& source) {
    Program p;
    std::vector<std::string> m = CompileScript(p, source);
    if (!m.empty()) return "compile:\n" + Joined(m);
    return RunScript(p, 3);
}

GTEST_TEST(Corpus, RecordedResults) {
    std::vector<std::string> names = CorpusScripts();
    ASSERT_GE(names.size(), 9u);
    bool record = getenv("KESTOMAR_RECORD_CORPUS") != nullptr;
    for (const std::string& n : names) {
        std::string got = CorpusResult(ReadWholeFile(CorpusFolder() + "/" + n + ".kss"));
        std::string path = CorpusFolder() + "/" + n + ".out";
        if (record) std::ofstream(path, std::ios::binary) << got;
        EXPECT_EQ(got, ReadWholeFile(path)) << n;
    }
}

// The walk alone, each function's flow code released, gives the recorded results too: the flow
// code (its loops run by kernels among it) does what the walk does.
GTEST_TEST(Corpus, TheWalkGivesTheRecordedResults) {
    for (const std::string& n : CorpusScripts()) {
        Program p;
        std::vector<std::string> m = CompileScript(p, ReadWholeFile(CorpusFolder() + "/" + n + ".kss"));
        ASSERT_TRUE(m.empty()) << n << Joined(m);
        for (Fonction* f = p.functions; f; f = f->next) f->FlowRelease();
        for (Fonction* f : {p.openFunction, p.loopFunction, p.closeFunction}) f->FlowRelease();
        EXPECT_EQ(RunScript(p, 3), ReadWholeFile(CorpusFolder() + "/" + n + ".out")) << n;
    }
}
