// VirtualTextFile: the source every script reader reads, a whole text in memory (or an open stream)
// with a read cursor, a line counter and a mark to step back to.
//
// Lines of a memory text end with a carriage return; each carriage return that Mem makes is
// followed by a line feed. The end of the text: `position` not below `size` (mode 2), feof of the
// stream (mode 1). The owner zero-fills the record before Mem or Open and releases it by freeing
// `data` (mode 2) or closing `stream` (mode 1).
//
// Packed script files ("zzz", "zzw"), little-endian:
//   0  4 bytes  "zzz\0" (raw DEFLATE stream) or "zzw\0" (block of packing filter type 1)
//   4  u32      unpacked size
//   8  u32      packed size
//   12 packed size bytes
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class VirtualTextFile {
public:
    int32_t mode = 0;        // 1 stream, 2 memory
    FILE* stream = nullptr;
    char* data = nullptr;    // owned in mode 2
    int32_t position = 0;
    int32_t size = 0;
    int32_t markPosition = 0;
    int32_t sourceLength = 0;
    int32_t lineCount = 0;
    int32_t markLine = 0;
    // The line (counted from 0) of a block comment that Mem's text leaves open, else -1.
    int32_t openCommentLine = -1;

    // Memory text of s: comments cut, "$" outside literals read as a double quote.
    void Mem(const char* s);
    // Next line into dst (at most len - 1 characters); lineCount always grows.
    int GetS(char* dst, int len);
    // Whole file (plain, "zzz" or "zzw") as a memory text; a file that cannot be read, or a packed
    // file whose header does not match its contents, gives an empty text.
    void Open(const char* path, const char* second = nullptr);
    // Rewrites the text from the cursor: calls on a #class name, or a #define name. -1 when done
    // or when nothing could be done; else the position where the rewriting stopped (text unchanged).
    int Replace(const char* name, const char* text);

    // Cursor helpers of the readers.
    bool End() const;
    void SetMark() {
        markPosition = position;
        markLine = lineCount;
    }
    void ToMark() {
        position = markPosition;
        lineCount = markLine;
    }
    // Next character (0 at the end); a carriage return advances lineCount.
    char ReadChar();
    // Releases the text (mode 2) or closes the stream (mode 1).
    void Free();
};

// The text of a script file, plain or packed: 0, or 1 when the file cannot be read, 2 when a
// packed file's header does not match its contents (text empty).
int ReadScriptFile(const char* path, std::string& text);

// Largest unpacked size a packed script file may declare.
constexpr uint32_t SCRIPT_PACKED_MAX = 64u << 20;
