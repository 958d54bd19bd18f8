#include "scriptlib/include.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "core/framestate.h"
#include "scene/scriptpaths.h"
#include "scene/zor.h"
#include "script/program.h"

int formatdollar(char* text) {
    if (!text) return 0;
    bool dq = false, sq = false;
    int n = 0;
    for (char* c = text; *c; c++, n++) {
        const bool escaped = c > text && c[-1] == '\\';
        if (*c == '"' && !sq && !escaped) dq = !dq;
        else if (*c == '\'' && !dq && !escaped) sq = !sq;
        else if (*c == '$' && !dq && !sq) *c = '"';
    }
    return n;
}

bool methodGetDataInclude(const char* name, char* buffer) {
    if (!IncludeNameAllowed(name)) return false;  // the script's folder only
    std::string text;
    ZORFile* inside = ActualScene ? ActualScene->LoadingInsideFile(name) : nullptr;
    if (inside && inside->data) {
        text.assign(inside->data, (size_t)(inside->size > 0 ? inside->size : 0));
    } else {
        std::string path = current_path[0] ? std::string(current_path) + "/" + name : std::string(name);
        for (char& c : path)
            if (c == '\\') c = '/';
        // Through the file built-ins' guard: inside the folders a script may read, by its real
        // path (no link leads out of them), a regular file alone (a pipe or a device is refused
        // without waiting on it).
        const int fd = ScriptOpen(nullptr, path, O_RDONLY);
        if (fd < 0) return false;
        char chunk[4096];
        for (;;) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                close(fd);
                return false;
            }
            if (n == 0) break;
            text.append(chunk, (size_t)n);
            if (text.size() > (size_t)PROGRAM_INCLUDE_BUFFER) break;
        }
        close(fd);
    }
    // Line ends as the reader takes them (a line ends at a carriage return): a line feed alone
    // becomes CR LF, as the script's own text does.
    std::string lines;
    lines.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) lines += '\r';
        lines += text[i];
    }
    // CR LF, the text and a zero must fit: longer files are refused ("Error include file"), not cut
    if (lines.size() + 3 > (size_t)PROGRAM_INCLUDE_BUFFER) return false;
    buffer[0] = '\r';
    buffer[1] = '\n';
    memcpy(buffer + 2, lines.data(), lines.size());
    buffer[2 + lines.size()] = 0;
    formatdollar(buffer + 2);
    return true;
}
