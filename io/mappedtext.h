// A model file's bytes as the readers parse them, followed by a NUL: a regular file of more than
// SMALL_BYTES mapped where it lies in the page cache (not copied into a buffer cleared first), its
// pages made at once, the NUL there even when it fills its last page; a smaller one read into a
// buffer that is not cleared first (making and removing the mapping of its pages cost more than
// copying them: about 140 against 80 microseconds for half a megabyte); a pipe or device, or a
// file the system will not map, read whole.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class MappedText {
public:
    // Files past 2 GiB are refused: they are not model files.
    static constexpr size_t MOST_BYTES = (size_t)1 << 31;
    static constexpr size_t SMALL_BYTES = (size_t)1 << 20;

    explicit MappedText(const char* path);
    ~MappedText();
    MappedText(const MappedText&) = delete;
    MappedText& operator=(const MappedText&) = delete;

    // False when the file does not open, cannot be read or is too large.
    bool ok() const { return opened; }
    const char* data() const { return mapped ? mapped : held ? held.get() : copy.c_str(); }
    size_t size() const { return length; }

private:
    const char* mapped = nullptr;
    size_t span = 0, length = 0;
    std::unique_ptr<char[]> held;
    std::string copy;
    bool opened = false;
};
