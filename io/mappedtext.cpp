#include "io/mappedtext.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedText::MappedText(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular && (size_t)st.st_size > MOST_BYTES) {
        ::close(fd);
        return;
    }
    if (regular && st.st_size > 0 && (size_t)st.st_size <= SMALL_BYTES) {
        // Read straight into its room; a file that changed size meanwhile is read the plain way.
        const size_t bytes = (size_t)st.st_size;
        held.reset(new char[bytes + 1]);
        size_t got = 0;
        ssize_t n = 0;
        while (got < bytes && (n = ::read(fd, held.get() + got, bytes - got)) > 0) got += (size_t)n;
        char extra;
        if (got == bytes && n >= 0 && ::read(fd, &extra, 1) == 0) {
            held[bytes] = 0;
            length = bytes;
            ::close(fd);
            opened = true;
            return;
        }
        held.reset();
        if (::lseek(fd, 0, SEEK_SET) != 0) {
            ::close(fd);
            return;
        }
    } else if (regular && st.st_size > 0) {
        // The file over a zeroed anonymous range one byte longer: the byte past its end reads as
        // NUL even when the file fills its last page.
        const size_t bytes = (size_t)st.st_size;
        const size_t page = (size_t)::sysconf(_SC_PAGESIZE);
        span = (bytes + 1 + page - 1) / page * page;
        void* room = ::mmap(nullptr, span, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (room != MAP_FAILED) {
            if (::mmap(room, bytes, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0) != MAP_FAILED) {
                mapped = static_cast<const char*>(room);
                length = bytes;
            } else {
                ::munmap(room, span);
            }
        }
    }
    bool failed = false;
    if (!mapped) {
        char buffer[65536];
        ssize_t n = 0;
        while (copy.size() <= MOST_BYTES && (n = ::read(fd, buffer, sizeof buffer)) > 0) copy.append(buffer, (size_t)n);
        failed = n < 0 || copy.size() > MOST_BYTES;
        length = copy.size();
    }
    ::close(fd);
    opened = !failed;
}

MappedText::~MappedText() {
    if (mapped) ::munmap(const_cast<char*>(mapped), span);
}
