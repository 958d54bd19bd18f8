#include "scriptlib/include.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "script/program.h"

bool methodGetDataInclude(const char* name, char* buffer) {
    if (!IncludeNameAllowed(name)) return false;  // the script's folder only
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) {
        text.append(chunk, n);
        if (text.size() > (size_t)PROGRAM_INCLUDE_BUFFER) break;
    }
    fclose(f);
    // Line ends as the reader takes them (a line ends at a carriage return): a line feed alone
    // becomes CR LF, as the script's own text does.
    std::string lines;
    lines.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) lines += '\r';
        lines += text[i];
    }
    // CR LF, the text and a zero must fit: longer files are refused, not cut
    if (lines.size() + 3 > (size_t)PROGRAM_INCLUDE_BUFFER) return false;
    buffer[0] = '\r';
    buffer[1] = '\n';
    bool dq = false, sq = false;
    size_t k = 2;
    for (char c : lines) {
        if (c == '"' && !sq) dq = !dq;
        else if (c == '\'' && !dq) sq = !sq;
        buffer[k++] = (c == '$' && !dq && !sq) ? '"' : c;
    }
    buffer[k] = 0;
    return true;
}
