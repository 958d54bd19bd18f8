/*
 * Serves scene input from three sources behind one set of read calls. Each read tests the redirect
 * pointer first, and that pointer is both the switch and the cursor, so consecutive reads continue
 * where the last one stopped. Memory streams and the redirect share one bounded copy routine that
 * moves the caller's cursor through a reference.
 */
#include "scene/stream/myfile.h"

#include <cstdlib>
#include <cstring>

char* MyFILEBuffer = nullptr;
char* MyFILEBufferStart = nullptr;
int MyFILEBufferSize = 0;

thread_local char temp_trunc_str[1024];
thread_local char temp_trunc_str2[1024];

MyFILE* Myfopen(const char* path, const char* mode) {
    if (MyFILEBuffer) return nullptr;
    MyFILE* f = new MyFILE;
    f->file = fopen(path, mode);
    return f;
}

MyFILE* Myfopen(char* data, int size) {
    if (MyFILEBuffer) return nullptr;
    MyFILE* f = new MyFILE;
    f->position = data;
    f->start = data;
    f->size = size;
    return f;
}

// Copies from a memory block [start, start + size) at pos; -1 at or past its end.
static int readMemory(void* dst, int bytes, char*& pos, char* start, int size) {
    // With size 10 and the cursor at 8, a request for 4 bytes copies 2 and returns 2; the next
    // call finds offset 10 and returns -1.
    long offset = pos - start;
    if (offset >= size) return -1;
    long left = size - offset;
    int n = bytes <= left ? bytes : (int)left;
    memcpy(dst, pos, n);
    pos += n;
    return n;
}

int Myfread(void* dst, int size, int n, MyFILE* f) {
    if (size < 0 || n < 0) return 0;
    // Multiplied in 64 bits, so 65536 * 65536 is rejected by the limit below instead of wrapping
    // to 0.
    long long total = (long long)size * n;
    if (total > 0x7fffffff) return 0;
    int r;
    if (MyFILEBuffer) {
        r = readMemory(dst, (int)total, MyFILEBuffer, MyFILEBufferStart, MyFILEBufferSize);
        return r < 0 ? MYFILE_END : r;
    }
    if (!f) return 0;
    if (f->size != 0) {
        r = readMemory(dst, (int)total, f->position, f->start, f->size);
        return r < 0 ? MYFILE_END : r;
    }
    if (!f->file) return 0;
    // Counts items, not bytes: three 4-byte items give 3 here but 12 from memory.
    return (int)fread(dst, size, n, f->file);
}

int Myfwrite(void*, int, int, MyFILE*) { return 0; }

void Myfclose(MyFILE* f) {
    if (MyFILEBuffer) {
        MyFILEBuffer = nullptr;
        return;
    }
    if (!f) return;
    if (f->size == 0 && f->file) fclose(f->file);
    delete f;
}

void SetZORTemporaryFile(char* buffer, int size) {
    MyFILEBuffer = buffer;
    MyFILEBufferStart = buffer;
    MyFILEBufferSize = size;
}

void ClearZORTemporaryFile() {
    MyFILEBuffer = nullptr;
    MyFILEBufferStart = nullptr;
    MyFILEBufferSize = 0;
}

char* fgetstrz(MyFILE* f) {
    const int cap = 4095;
    char* s = (char*)malloc(cap + 1);
    if (!s) return nullptr;
    int len = 0;
    for (;;) {
        char c;
        if (Myfread(&c, 1, 1, f) != 1) break;  // end of data (1975) or a failed file read
        if (c == 0) break;
        if (len < cap) s[len++] = c;
    }
    s[len] = 0;
    return s;
}

static char* trunk(const char* path, char* out) {
    int n = (int)strlen(path);
    int from = 0;
    // Stops before index 0, so "/abc" stays whole, while "a/b" gives "b" and "dir/" gives an empty
    // string.
    for (int k = n - 1; k >= 1; k--) {
        if (path[k] == '/' || path[k] == '\\') {
            from = k + 1;
            break;
        }
    }
    int len = n - from;
    if (len > 1023) len = 1023;
    memcpy(out, path + from, len);
    out[len] = 0;
    return out;
}

// The next call on the same thread overwrites the result; the second buffer lets a caller hold two
// names at once.
char* TRUNK(const char* path) { return trunk(path, temp_trunc_str); }
char* TRUNK2(const char* path) { return trunk(path, temp_trunc_str2); }

int ReadRedirectOrFile(void* dst, int n, FILE* f) {
    if (n <= 0) return 0;
    if (MyFILEBuffer) {
        int r = readMemory(dst, n, MyFILEBuffer, MyFILEBufferStart, MyFILEBufferSize);
        // The end marker becomes 0, matching what fread gives at end of file.
        return r < 0 ? 0 : r;
    }
    if (!f) return 0;
    return (int)fread(dst, 1, n, f);
}
