// MyFILE: one input stream over an open FILE or over a memory block, so the scene loader reads a
// scene from disk or from memory unchanged. While the process-wide redirect buffer is set
// (SetZORTemporaryFile), every Myfread, and the frame reads of the serialisation reader, take
// their bytes from that buffer instead. Reads at or past the end of memory data return MYFILE_END.
#pragma once

#include <cstdio>

// Returned by Myfread at or past the end of a memory block or of the redirect buffer.
constexpr int MYFILE_END = 1975;

class MyFILE {
public:
    FILE* file = nullptr;      // null for a memory stream
    char* position = nullptr;  // next byte of a memory stream
    char* start = nullptr;     // first byte of a memory stream
    int size = 0;              // bytes of the memory block; 0 marks a file stream
    int reserved = -1;
};

// Redirect buffer: position of the next byte (null when no redirect is set), start and size.
// Process-wide and unlocked: one load that uses it at a time.
extern char* MyFILEBuffer;
extern char* MyFILEBufferStart;
extern int MyFILEBufferSize;

// Result buffers of TRUNK and TRUNK2, one per thread: inside-file lookups run on loader threads.
extern thread_local char temp_trunc_str[1024];
extern thread_local char temp_trunc_str2[1024];

// Null while the redirect is set; otherwise a new file stream, whose file is null when fopen
// failed (callers check existence first).
MyFILE* Myfopen(const char* path, const char* mode);
// Null while the redirect is set; otherwise a new stream over the caller's block.
MyFILE* Myfopen(char* data, int size);
// Redirect, then memory, then file: memory data returns size * n (bytes) or MYFILE_END at its end;
// a read that would pass the end copies what is left and returns those bytes. A file returns
// fread's count; a null stream or a stream without file returns 0.
int Myfread(void* dst, int size, int n, MyFILE* f);
// Scene files are written with plain FILE output: writes nothing.
int Myfwrite(void* src, int size, int n, MyFILE* f);
// During a redirect only ends it; otherwise closes the file of a file stream and frees the stream.
void Myfclose(MyFILE* f);
void SetZORTemporaryFile(char* buffer, int size);
void ClearZORTemporaryFile();
// Reads up to and including a zero byte; a new heap string (malloc) of at most 4095 characters
// (longer strings are consumed whole and cut).
char* fgetstrz(MyFILE* f);
// The part of the path after its last '/' or '\\' (a separator in first position does not count),
// in temp_trunc_str (TRUNK2: temp_trunc_str2), cut to 1023 characters.
char* TRUNK(const char* path);
char* TRUNK2(const char* path);

// Reads n bytes from the redirect buffer while it is set, else from the file: returns the bytes
// read (short at the end of the data). Used by the frame readers that take a FILE.
int ReadRedirectOrFile(void* dst, int n, FILE* f);
