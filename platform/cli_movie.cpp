#include "platform/cli.h"

#include "media/movie.h"
#include "media/modsong.h"

#include "core/files.h"
#include "image/dispatch.h"
#include "image/image.h"
#include "image/jpeg2000.h"
#include "image/png.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static const char* const MOVIE_USAGE =
    "usage: kestomar movie make OUT IMAGE...\n       kestomar movie info FILE\n"
    "       kestomar movie frame FILE N OUT.png [W H]\n";

// The container's bytes, or a message on stderr and null.
static unsigned char* cli_movie_read(const char* path, int* size) {
    unsigned char* data = ReadWholeFile(path, size);
    if (!data) std::fprintf(stderr, "kestomar movie: cannot read '%s'\n", path);
    return data;
}

// The largest frame side written: the render layer's largest texture and surface side.
static const long MOVIE_FRAME_MAX_SIDE = 8192;

static int cli_movie_make(const char* out, int count, char** names) {
    // A reader counts at most MOVIE_MAX_FRAMES frames: more would be written but never reached.
    if (count > MOVIE_MAX_FRAMES) {
        std::fprintf(stderr, "kestomar movie: %d images given, a movie holds at most %d frames\n", count,
                     MOVIE_MAX_FRAMES);
        return 1;
    }
    std::vector<IMAGE_DATAS> images;
    int status = 0;
    for (int i = 0; i < count && status == 0; i++) {
        IMAGE_DATAS img = {nullptr, 0, 0, 0, 0};
        // The PNG and DDS readers hand back a substitute for a damaged file: cli_read_image tells
        // the two apart and says why a file is refused.
        if (!cli_read_image(names[i], &img)) {
            status = 1;
        } else if (!images.empty() && (img.X != images.back().X || img.Y != images.back().Y)) {
            std::fprintf(stderr, "Images must be the same size.\n");
            free(img.data);
            status = 1;
        } else {
            images.push_back(img);
        }
    }
    if (status == 0) {
        // Through a temporary file and a rename: OUT is replaced whole or not at all.
        const bool written = WriteMovie(out, count, 10, [&](int k) { return &images[(size_t)k]; });
        if (!written) {
            std::fprintf(stderr, "kestomar movie: cannot write '%s'\n", out);
            status = 1;
        } else {
            std::printf("frames %d\nsize %d %d\n", count, images[0].X, images[0].Y);
        }
    }
    for (IMAGE_DATAS& img : images) free(img.data);
    return status;
}

static int cli_movie_info(const char* path) {
    int size = 0;
    unsigned char* data = cli_movie_read(path, &size);
    if (!data) return 1;
    // The container opens with its mark ("MOVIE", or "PACK" and a zero byte for a video pack):
    // any other file would print its bytes 5 to 8 as a frame count.
    if (size < 9 || (std::memcmp(data, "MOVIE", 5) != 0 && std::memcmp(data, "PACK\0", 5) != 0)) {
        free(data);
        std::fprintf(stderr, "kestomar movie: '%s' is not a movie (it opens with neither MOVIE nor PACK)\n", path);
        return 1;
    }
    int32_t header = 0;
    std::memcpy(&header, data + 5, 4);
    int frames = MovieCountFrames(data, size);
    IMAGE_DATAS img;
    int w = 0, h = 0;
    if (DecodeMovieFrame(data, size, 0, &img)) {
        w = img.X;
        h = img.Y;
        free(img.data);
    }
    free(data);
    std::printf("header %d\nframes %d\nsize %d %d\n", header, frames, w, h);
    return 0;
}

static bool cli_movie_int(const char* text, long lo, long hi, long* value) {
    char* end = nullptr;
    *value = std::strtol(text, &end, 10);
    return *text && !*end && *value >= lo && *value <= hi;
}

static int cli_movie_frame(int argc, char** argv) {
    long n = 0, W = 0, H = 0;
    if (!cli_movie_int(argv[3], -1000000000L, 1000000000L, &n)) {
        std::fprintf(stderr, "kestomar movie: N must be a whole number, not '%s'\n", argv[3]);
        return 1;
    }
    if (argc == 7 && (!cli_movie_int(argv[5], 1, MOVIE_FRAME_MAX_SIDE, &W) ||
                      !cli_movie_int(argv[6], 1, MOVIE_FRAME_MAX_SIDE, &H))) {
        std::fprintf(stderr, "kestomar movie: W and H must be whole numbers from 1 to %ld\n", MOVIE_FRAME_MAX_SIDE);
        return 1;
    }
    int size = 0;
    unsigned char* data = cli_movie_read(argv[2], &size);
    if (!data) return 1;
    int count = MovieCountFrames(data, size);
    if (count == 0) {
        free(data);
        std::fprintf(stderr, "kestomar movie: '%s' holds no frame\n", argv[2]);
        return 1;
    }
    int k = MovieFrameNumber(n, count);
    IMAGE_DATAS img;
    bool ok = DecodeMovieFrame(data, size, k, &img);
    free(data);
    if (!ok) {
        std::fprintf(stderr, "kestomar movie: frame %d of '%s' does not decode\n", k, argv[2]);
        return 1;
    }
    if (argc == 7) {
        unsigned char* out = (unsigned char*)malloc((size_t)W * H * 4);
        if (!out) {
            free(img.data);
            std::fprintf(stderr, "kestomar movie: out of memory for a %ld x %ld frame\n", W, H);
            return 1;
        }
        ResampleBilinear(img.data, img.X, img.Y, out, (int)W, (int)H);
        free(img.data);
        img = IMAGE_DATAS{out, (int32_t)W, (int32_t)H, img.Alpha, 0};
    }
    // The writer replaces the file whole through a temporary one; its report tells a failure (a
    // folder of that name exists, and answered as the file).
    IMAGE_ClearReport();
    SAVE_PNG(argv[4], &img, 2);
    free(img.data);
    if (IMAGE_LastReport().kind == IMAGE_NOT_WRITTEN || !fexist(argv[4])) {
        std::fprintf(stderr, "kestomar movie: cannot write '%s'\n", argv[4]);
        return 1;
    }
    std::printf("frame %d\n", k);
    return 0;
}

int cli_movie(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "make") == 0) return cli_movie_make(argv[2], argc - 3, argv + 3);
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return cli_movie_info(argv[2]);
    if ((argc == 5 || argc == 7) && std::strcmp(argv[1], "frame") == 0) return cli_movie_frame(argc, argv);
    std::fprintf(stderr, "%s", MOVIE_USAGE);
    return 2;
}
