#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/virtualtextfile.h"
#include "scriptlib/include.h"

namespace {

void writeFile(const char* path, const std::string& text) {
    FILE* f = fopen(path, "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

bool readProgram(Program& p, const std::string& source, std::vector<std::string>& messages) {
    ScriptIncludeReader = methodGetDataInclude;
    ActiveDebug(2);
    SetDebugFileName("");
    std::string text = "{\n" + source + "\n}\n";
    VirtualTextFile f;
    f.Mem(text.c_str());
    bool ok = p.ReadProgramFromFile(&f);
    f.Free();
    messages.clear();
    for (CElement<char*>* e = list_debug_strings.first; e; e = e->next) messages.push_back(e->data);
    CleanDebug();
    ActiveDebug(0);
    return ok;
}

}  // namespace

GTEST_TEST(Include, FetchesTheFileWithDollarsAsQuotes) {
    writeFile("lib.txt", "s = $a$; t = \"$\"; c = '$';");
    char buffer[PROGRAM_INCLUDE_BUFFER];
    ASSERT_TRUE(methodGetDataInclude("lib.txt", buffer));
    EXPECT_STREQ(buffer, "\r\ns = \"a\"; t = \"$\"; c = '$';");
    EXPECT_FALSE(methodGetDataInclude("missing.txt", buffer));
    // a text that does not fit the buffer is refused, not cut
    writeFile("big.txt", std::string(PROGRAM_INCLUDE_BUFFER - 2, 'x'));
    EXPECT_FALSE(methodGetDataInclude("big.txt", buffer));
    writeFile("fits.txt", std::string(PROGRAM_INCLUDE_BUFFER - 3, 'x'));
    EXPECT_TRUE(methodGetDataInclude("fits.txt", buffer));
}

GTEST_TEST(Include, ProgramsReadIncludedText) {
    writeFile("defs.txt", "int fromfile = 7;\r\nvoid helper()\r\n{\r\n}\r\n");
    Program p;
    std::vector<std::string> m;
    ASSERT_TRUE(readProgram(p, "#include \"defs.txt\"\nvoid LOOP()\n{\n}", m)) << (m.empty() ? "" : m[0]);
    int g = p.FindGlobal("fromfile");
    ASSERT_GE(g, 0);
    EXPECT_EQ(p.globals[g].initialInt, 7);
    EXPECT_STREQ(p.functions->name, "helper");
    p.Release();
    // a file that includes itself stops at the bound with a message
    writeFile("self.txt", "#include \"self.txt\"\r\nint x;\r\n");
    EXPECT_FALSE(readProgram(p, "#include \"self.txt\"\nvoid LOOP()\n{\n}", m));
    bool found = false;
    for (auto& s : m) found |= s.find("\"self.txt\" -> [Error include file]") != std::string::npos;
    EXPECT_TRUE(found);
    ScriptIncludeReader = nullptr;
}
