/*
 * Writes developer log lines to text files and splits formatted text into tagged lines held in
 * memory. The file writers go through write_line, which opens, writes and closes the file under
 * log_mutex; aaa holds the same mutex while it fills and releases the line table. A group of entry
 * points has empty bodies, so calls to them leave no trace.
 */
#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>


// Shared by Logg and LL: whichever writes first empties the file, and later calls of both append.
unsigned char firstg = 1;
unsigned char firsty = 1;
int tag_value_aaa = -1;
char* array_str[8192];
unsigned char value_array_str[8192];
int n_array_str = 0;
int ANIM = 0;
char ExecutablePath[1024] = "";

// The writers may be called from any thread; the first-call flags and the files are shared.
static std::mutex log_mutex;

// All developer logs live in the current folder.
static const char* LOG_FILE = "log.txt";
static const char* FCC_LOG_FILE = "fcclog.txt";

void NewLog() {}
void AddLog(const char*) {}
void Log(const char*) {}
void aaLog(const char*) {}
void ccLog(const char*) {}
void LoG(const char*) {}
void LOGGING(const char*) {}
void LOGTRI(const char*) {}
void fAddLog(const char*) {}

// Opens with "w" while *first is set (clearing it), else "a"; nothing is written when the file
// cannot be opened, and the flag then stays set.
static void write_line(const char* path, unsigned char* first, const char* format, const char* a,
                       const char* b) {
    // Held from the flag test to the close, so two threads cannot both see a first write and
    // truncate the file twice.
    std::lock_guard<std::mutex> lock(log_mutex);
    FILE* f = fopen(path, first && *first ? "w" : "a");
    if (!f) return;
    if (first) *first = 0;
    // A null b selects the one-argument call, so the format must then hold a single %s.
    if (b) fprintf(f, format, a, b);
    else fprintf(f, format, a);
    fclose(f);
}

void Logg(const char* tag, const char* text) { write_line(LOG_FILE, &firstg, "[%s] %s\n", tag, text); }

void LL(const char* text) {
    if (ANIM) write_line(LOG_FILE, &firstg, "...%s\n", text, nullptr);
}

void aaLogging(const char* text) { write_line(LOG_FILE, &firsty, "%s\n", text, nullptr); }

// The null flag means this writer never truncates, even on its first call.
void ZOB(const char* text) { write_line(LOG_FILE, nullptr, "%s\n", text, nullptr); }

void FCCLog(const char* text) {
    char path[1200];
    size_t n = strlen(ExecutablePath);
    // An empty folder gets no slash, since a leading one would name the root; "/a" gives
    // "/a/fcclog.txt", as does "/a/".
    const char* sep = (n == 0 || ExecutablePath[n - 1] == '/') ? "" : "/";
    snprintf(path, sizeof(path), "%s%s%s", ExecutablePath, sep, FCC_LOG_FILE);
    write_line(path, &firsty, "%s\n", text, nullptr);
}

// Stores the finished line (the list holds at most 8,192 lines).
static void aaa_store(const char* line, int len) {
    if (n_array_str >= 8192) return;
    char* copy = new char[len + 1];
    memcpy(copy, line, len);
    copy[len] = 0;
    array_str[n_array_str] = copy;
    // Keeps the low byte of the tag, so -1 is stored as 255.
    value_array_str[n_array_str] = (unsigned char)(tag_value_aaa & 0xff);
    n_array_str++;
}

void aaa(const char* format, ...) {
    std::lock_guard<std::mutex> lock(log_mutex);
    n_array_str = 0;
    char line[1024];
    int len = 0;
    va_list args;
    va_start(args, format);
    // Appends text to the line, keeping at most 1,023 characters.
    auto put = [&](const char* t) {
        for (; *t && len < 1023; t++) line[len++] = *t;
    };
    for (const char* p = format; *p; p++) {
        // Accepts a real newline or the two characters backslash and n. Empty lines count:
        // "a\n\nb" stores "a", "" and "b".
        if (*p == '\n' || (p[0] == '\\' && p[1] == 'n')) {
            aaa_store(line, len);
            len = 0;
            if (*p == '\\') p++;
            continue;
        }
        if (*p != '%') {
            char c[2] = {*p, 0};
            put(c);
            continue;
        }
        char num[64];
        switch (p[1]) {
        case 'c': {
            char c[2] = {(char)va_arg(args, int), 0};
            put(c);
            p++;
            break;
        }
        case 'd':
            snprintf(num, sizeof(num), "%d", va_arg(args, int));
            put(num);
            p++;
            break;
        case 'f':
            // A float argument arrives promoted to double; snprintf cuts very long values to fit
            // num.
            snprintf(num, sizeof(num), "%3.3f", va_arg(args, double));
            put(num);
            p++;
            break;
        case 's': {
            const char* t = va_arg(args, const char*);
            put(t ? t : "(null)");
            p++;
            break;
        }
        default:
            // Only the percent sign is output and no argument is consumed, so "%u" appears as
            // written.
            put("%");
            break;
        }
    }
    va_end(args);
    if (len > 0) aaa_store(line, len);
    for (int i = 0; i < n_array_str; i++) {
        delete[] array_str[i];
        array_str[i] = nullptr;
    }
}
