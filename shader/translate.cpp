// Statement translation: one right-hand side of the effect language into lines of the target.
#include <cstdio>
#include <cstring>

#include "core/str.h"
#include "shader/vertexprogram.h"

char* CVertexProgram::compile(const char* statement, const char* destination, CList<Code>* lines) {
    (void)destination;
    (void)lines;
    for (int i = 0; i < 6; i++) vp_string();
    if (!statement[0]) return vp_string("null");
    // Operators and calls come with the statement compiler; until then only plain operands
    // translate, and anything else fails the effect with a message saying so.
    if (strpbrk(statement, "+^-*/|(=") && !(statement[0] == '-' && str_simple(statement))) {
        char text[256];
        snprintf(text, sizeof(text), "statement translation is not built yet: %s", statement);
        fail_syntax(text);
        return vp_string("");
    }
    return var(statement, 0);
}
