// A model file's bytes as the readers parse them: a regular file mapped where it lies in the page
// cache (not copied into a buffer cleared first), its pages made at once, followed by a NUL even
// when it fills its last page; a pipe or device, or a file the system will not map, read whole.
#pragma once

#include <cstddef>
#include <string>

class MappedText {
public:
    // Files past 2 GiB are refused: they are not model files.
    static constexpr size_t MOST_BYTES = (size_t)1 << 31;

    explicit MappedText(const char* path);
    ~MappedText();
    MappedText(const MappedText&) = delete;
    MappedText& operator=(const MappedText&) = delete;

    // False when the file does not open, cannot be read or is too large.
    bool ok() const { return opened; }
    const char* data() const { return mapped ? mapped : copy.c_str(); }
    size_t size() const { return length; }

private:
    const char* mapped = nullptr;
    size_t span = 0, length = 0;
    std::string copy;
    bool opened = false;
};
