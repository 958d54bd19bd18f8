// A long scene script of the shapes a C programmer writes (globals, functions with their brace on
// the header line or the next, nested loops, a switch, comments, strings holding braces,
// sections, calls between functions): the fixture of the whole-text analysis at scale, of
// `script outline` against ctags and of the script editor's benchmark.
#pragma once

#include <cstdio>
#include <string>

inline std::string BigScript(int lines) {
    std::string t = "#name Big\n#define STEPS 4\nint counter;\nfloat level[64];\n\n";
    int n = 5, k = 0;
    char b[1024];
    while (n < lines - 20) {
        std::snprintf(b, sizeof b,
                      "#section Part%d\n"
                      "/* Part %d: a helper and a worker.\n   { braces in a comment } */\n"
                      "float helper%d(float x, int y) {\n"
                      "    float r;\n"
                      "    r = x * y + %d.5;\n"
                      "    if (r > 100.0) {\n"
                      "        r = r - 100.0;\n"
                      "    }\n"
                      "    return r;\n"
                      "}\n"
                      "\n"
                      "void worker%d(int count)\n"
                      "{\n"
                      "    int i;\n"
                      "    for (i = 0; i < count; i++)\n"
                      "    {\n"
                      "        level[i - (i / 64) * 64] = helper%d(i, STEPS);\n"
                      "        switch (i) {\n"
                      "        case 0:\n"
                      "            print(\"start { (%d) }\");\n"
                      "            break;\n"
                      "        }\n"
                      "    }\n"
                      "    counter = counter + 1;\n"
                      "}\n"
                      "#end\n\n",
                      k, k, k, k, k, k, k);
        t += b;
        for (const char* c = b; *c; c++) n += *c == '\n';
        k++;
    }
    t += "void OPEN()\n{\n    counter = 0;\n    worker0(4);\n}\n\nvoid LOOP()\n{\n";
    t += "    worker" + std::to_string(k - 1) + "(2);\n}\n\nvoid CLOSE()\n{\n}\n";
    return t;
}
