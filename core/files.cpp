/*
 * Answers small questions about paths: extension, existence, file or folder, and separators. The
 * two string results live in static buffers, so a caller copies one before the next call
 * overwrites it.
 */
#include "core/files.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "core/str.h"

// Per thread, as texture loading asks for extensions from worker threads.
static thread_local char ext_buffer[1024];

// The last dot decides, even one in a folder name; without a dot the whole path comes back in
// capitals.
char* getExt(const char* path) {
    const char* dot = strrchr(path, '.');
    const char* src = dot ? dot + 1 : path;
    size_t n = strlen(src);
    if (n >= sizeof(ext_buffer)) n = sizeof(ext_buffer) - 1;
    memcpy(ext_buffer, src, n);
    ext_buffer[n] = 0;
    str_upcase(ext_buffer);
    return ext_buffer;
}

int fexist(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return 0;
    fclose(f);
    return 1;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// d_name has no folder part, so stat looks in the current directory, which must be the one being
// listed.
int isDir(const dirent* entry) {
    struct stat st;
    if (!entry || stat(entry->d_name, &st) != 0) return -1;
    return S_ISDIR(st.st_mode) ? 1 : 0;
}

char* clean_directory_string(const char* path) {
    static char str_clean_directory_string[4096];
    const size_t n = path ? std::strlen(path) : 0;
    if (!path || n >= sizeof str_clean_directory_string) return nullptr;
    // Runs up to and including n, to copy the terminator.
    for (size_t i = 0; i <= n; i++) str_clean_directory_string[i] = path[i] == '\\' ? '/' : path[i];
    return str_clean_directory_string;
}
