#include "script/debuglog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script/reader_script.h"

std::atomic<int> active_mode_debug{0};
std::atomic<int> position_in_script_debug{0};
std::atomic<int> position_in_script_debug_prog{0};
std::atomic<const char*> function_in_script_debug{nullptr};
char filename_debug[1024];
CList<char*> list_debug_strings;

namespace {

// Lines of the compilation's text that hold included files (first, last, the file's name). Only
// the compilation that has the log on writes or reads them.
struct IncludedLines {
    int first, last;
    std::string name;
};
std::vector<IncludedLines> included;

// The messages of the compilation past what it keeps, the texts said once already, and the list's
// closing entry that counts them (owned by the list; null until a message is past).
int past = 0;
int fileMessages = 0;
std::vector<std::string> saidOnce;
char* pastEntry = nullptr;

void resetCounts() {
    past = 0;
    fileMessages = 0;
    saidOnce.clear();
    pastEntry = nullptr;
}

int keptEntries() { return list_debug_strings.count - (pastEntry ? 1 : 0); }

// One message more than the compilation keeps: counted, the closing entry or line said.
void countPast(int mode) {
    past++;
    if (mode == 2) {
        if (!pastEntry) {
            pastEntry = (char*)calloc(DEBUG_ENTRY_SIZE, 1);
            list_debug_strings.Add(pastEntry);
        }
        snprintf(pastEntry, DEBUG_ENTRY_SIZE, "%d more message%s not shown", past, past == 1 ? "" : "s");
    } else if (mode == 1 && past == 1) {
        if (FILE* f = fopen(filename_debug, "a")) {
            fprintf(f, "Further messages are not written (%d kept).\n", DEBUG_MAX_ENTRIES);
            fclose(f);
        }
    }
}

// Whether a message of this mode is kept (false: counted past the bound).
bool keeps(int mode) {
    if (mode == 2 && keptEntries() < DEBUG_MAX_ENTRIES) return true;
    if (mode == 1 && fileMessages < DEBUG_MAX_ENTRIES) {
        fileMessages++;
        return true;
    }
    countPast(mode);
    return false;
}

}  // namespace

void ActiveDebug(int mode) {
    active_mode_debug = mode;
    position_in_script_debug = 0;
    included.clear();
    if (!list_debug_strings.first) resetCounts();
}

void DebugIncludedLines(int first, int count, const char* name) {
    if (active_mode_debug == 0 || count <= 0) return;
    // The directive's line first - 1 now ends after the new text.
    for (IncludedLines& r : included)
        if (r.first <= first - 1 && first - 1 <= r.last) r.last += count;
    included.push_back({first, first + count - 1, name ? name : ""});
}

void CleanDebug() {
    for (CElement<char*>* e = list_debug_strings.first; e; e = e->next) free(e->data);
    list_debug_strings.Free();
    resetCounts();
}

void SetDebugFileName(const char* name) {
    int mode = active_mode_debug;
    if (mode == 2) {
        CleanDebug();
    } else if (mode == 1) {
        snprintf(filename_debug, sizeof(filename_debug), "%s", name);
        past = fileMessages = 0;
        saidOnce.clear();
        FILE* f = fopen(filename_debug, "w");
        if (f) {
            fputs("Starting debug result....\n", f);
            fclose(f);
        }
    }
}

namespace {

// Appends an entry of mode 2; texts longer than an entry are cut.
void addEntry(const char* format, ...) __attribute__((format(printf, 1, 2)));
void addEntry(const char* format, ...) {
    char* e = (char*)calloc(DEBUG_ENTRY_SIZE, 1);
    va_list args;
    va_start(args, format);
    vsnprintf(e, DEBUG_ENTRY_SIZE, format, args);
    va_end(args);
    RSS.rs_str_clean2(e);
    // The closing count stays last: the new message takes its entry, the count a new one after it.
    if (pastEntry) {
        char count[DEBUG_ENTRY_SIZE];
        memcpy(count, pastEntry, DEBUG_ENTRY_SIZE);
        memcpy(pastEntry, e, DEBUG_ENTRY_SIZE);
        memcpy(e, count, DEBUG_ENTRY_SIZE);
        pastEntry = e;
    }
    list_debug_strings.Add(e);
}

void appendFile(int line, const char* detail, const char* message) {
    FILE* f = fopen(filename_debug, "a");
    if (!f) return;
    fprintf(f, "In line %d, %c%s%c\n", line, '"', detail, '"');
    fprintf(f, "%s\n", message);
    fclose(f);
}

void add(const char* message, const char* detail, bool withFunction) {
    int mode = active_mode_debug;
    int line = position_in_script_debug - 1;
    if (!message) message = "";
    if (!detail) detail = "";
    if (mode != 1 && mode != 2) return;
    if (!keeps(mode)) return;
    // Inside an included file: its name and line (the innermost file holding the line).
    std::string where;
    for (const IncludedLines& r : included)
        if (r.first <= line + 1 && line + 1 <= r.last)
            where = "included file " + r.name + ", its line " + std::to_string(line + 1 - r.first + 1);
    if (!where.empty()) {
        detail = where.c_str();
        withFunction = false;
    }
    if (mode == 2) {
        const char* fn = function_in_script_debug;
        if (withFunction && fn)
            addEntry("In line %d, In function %s, \"%s\" -> [%s]", line, fn, detail, message);
        else
            addEntry("In line %d, \"%s\" -> [%s]", line, detail, message);
    } else if (mode == 1) {
        appendFile(line, detail, message);
    }
}

}  // namespace

void AddDebug(const char* message, const char* detail) { add(message, detail, true); }

void AddDebug2(const char* message, const char* detail) { add(message, detail, false); }

void AddDebug00(const char* message, const char* detail) {
    int mode = active_mode_debug;
    if (!message) message = "";
    if (!detail) detail = "";
    if ((mode == 1 || mode == 2) && !keeps(mode)) return;
    if (mode == 2) addEntry("In line 0, %s -> [%s]", detail, message);
    else if (mode == 1) appendFile(0, detail, message);
}

void AddDebugOnce(const char* message, const char* detail) {
    const int mode = active_mode_debug;
    if (mode != 1 && mode != 2) return;
    const std::string text = message ? message : "";
    for (const std::string& t : saidOnce)
        if (t == text) {
            countPast(mode);
            return;
        }
    saidOnce.push_back(text);
    AddDebug(message, detail);
}

int DebugMessageCount() {
    const int mode = active_mode_debug;
    return (mode == 1 ? fileMessages : keptEntries()) + past;
}

void SetLineDebug(int line) { position_in_script_debug = line; }

void SetLineDebugProg(int line) { position_in_script_debug_prog = line; }

void SetFnDebug(const char* name) { function_in_script_debug = name; }

int printfX(const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    fputs(buf, stdout);
    return n;
}
