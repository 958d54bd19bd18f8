// Pictures kept in the user's cache folder, $XDG_CACHE_HOME/kestomar (else ~/.cache/kestomar), so
// that a start reads back what an earlier start made from the same input instead of making it
// again (the decoded built-in environment, the generated font rows).
//
// A record: the caller's key bytes, the width and height (little-endian 32-bit words), the 64-bit
// hash of the pixels (CacheHash), then the RGBA pixels. A record is only a copy: one that is
// missing, of another key, of another length or whose pixels do not match their hash reads as
// none and the caller makes the picture again. A record is written through a temporary file and a
// rename, so a start reading it meanwhile sees the old record or the new one whole; a folder that
// cannot be made or a full disk leave no record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The cache folder; empty when neither variable names an absolute path, or the path is long.
std::string UserCacheFolder();

// FNV-1a over 64-bit words, then the tail bytes, from `seed`.
constexpr uint64_t CACHE_HASH_START = 1469598103934665603ull;
uint64_t CacheHash(const unsigned char* bytes, size_t n, uint64_t seed = CACHE_HASH_START);

// Little-endian words of a record's key.
void CachePut32(unsigned char* p, uint32_t v);
void CachePut64(unsigned char* p, uint64_t v);

// The pixels of the record `name` (a file name in the cache folder) of that key, malloc'd (the
// caller frees them), with width and height of at most maxWidth and maxHeight; null when there
// is no such record.
unsigned char* ReadCachedPicture(const std::string& name, const unsigned char* key, size_t keySize, int32_t maxWidth,
                                 int32_t maxHeight, int32_t* width, int32_t* height);
// The same record's pixels read in place: the record's file mapped privately (a write stays the
// process's own), so that a start neither allocates nor copies them (the decoded environment is
// 16 MB: its read into a block cost a play a tenth of its page faults). A record is only ever
// replaced by a rename, so the mapped file stays whole while it is mapped. FreeCachedPicture,
// never free, releases them.
unsigned char* MapCachedPicture(const std::string& name, const unsigned char* key, size_t keySize, int32_t maxWidth,
                                int32_t maxHeight, int32_t* width, int32_t* height);
// Unmaps pixels of MapCachedPicture; frees any other block (malloc'd) as free does.
void FreeCachedPicture(void* pixels);
// Best effort: writes the record, replacing one of the same name.
void WriteCachedPicture(const std::string& name, const unsigned char* key, size_t keySize, const unsigned char* rgba,
                        int32_t width, int32_t height);
