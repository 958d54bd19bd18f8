/*
 * Reports on, renders and cuts sound files held whole in memory, and hands `export` on to
 * cli_sound_export. For info the contents decide the format, not the file name: Ogg is tried
 * first, then WAV, and what remains goes to the module reader. Rendering produces 16-bit stereo at
 * 44100 Hz and prints its peak and rms. As elsewhere in the command line, 1 is a failure of the
 * work or of a value and 2 a wrong usage.
 */
#include "platform/cli.h"

#include "media/decompose.h"
#include "media/modplayer.h"
#include "media/modsong.h"
#include "media/ogg.h"
#include "image/image.h"
#include "media/wav.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static const char* const SOUND_USAGE =
    "usage: kestomar sound info FILE\n       kestomar sound render FILE OUT.wav SECONDS\n"
    "       kestomar sound split FILE [THRESHOLD LENGTH]\n"
    "       kestomar sound export tri|swf|pack MESH OUT [W H] [--spin N]\n";

// The whole file, or a message on stderr and null.
static unsigned char* cli_sound_read(const char* path, int* length) {
    // The buffer is allocated with malloc's family and belongs to the caller, who releases it with
    // free.
    unsigned char* data = ReadWholeFile(path, length);
    if (!data) std::fprintf(stderr, "kestomar sound: cannot read '%s'\n", path);
    return data;
}

static std::string cli_sound_title(const char* name) {
    std::string t = name;
    while (!t.empty() && (t.back() == ' ' || t.back() == 0)) t.pop_back();
    return t;
}

static int cli_sound_module(const unsigned char* data, int length, const char* path) {
    Mod* song = new Mod;
    // A failed read leaves only the Mod itself to delete; after a successful one the song is
    // released through FreeModSong.
    if (!ReadMusicMem(data, length, song)) {
        delete song;
        std::fprintf(stderr, "kestomar sound: '%s' is not a readable sound or module (MOD, S3M, XM, WAV, Ogg)\n", path);
        return 1;
    }
    const char* format = song->isXM ? "XM" : (song->isS3M ? "S3M" : "MOD");
    // XM and S3M carry their own instrument count. For a MOD the low byte of the file type
    // decides: non-zero means 31 samples, zero means the older layout of 15.
    int samples = song->isXM || song->isS3M ? song->numInstruments : (MODFileTypeMem(data, length) & 0xFF ? 31 : 15);
    // For a MOD the tempo and speed printed are the customary starting values, 125 and 6, not
    // something read from the song.
    int tempo = song->isXM || song->isS3M ? song->tempo : 125;
    int speed = song->isXM || song->isS3M ? song->speed : 6;
    std::printf("format %s\ntitle %s\nchannels %d\norders %d\npatterns %d\nsamples %d\ntempo %d\nspeed %d\n", format,
                cli_sound_title(song->name).c_str(), ModListedChannels(song), ModListedOrders(song), song->numPatterns, samples,
                tempo, speed);
    // Ten hours bound songs that never end nor repeat a row.
    long long frames = ModSongFrames(song, 44100LL * 36000);
    std::printf("seconds %.2f\n", frames / 44100.0);
    FreeModSong(song);
    return 0;
}

static int cli_sound_info(const char* path) {
    int length = 0;
    unsigned char* data = cli_sound_read(path, &length);
    if (!data) return 1;
    int status = 0;
    int channels = 0;
    long long frames = 0;
    int rate;
    // S3M and XM are ruled out before OGG_Info sees the data. The rate is assigned inside the
    // condition, and a value of 0 or less sends the file on to the WAV and module tests.
    if (!IsMusicFileAnS3MMem(data, length) && !IsMusicFileAnXmMem(data, length) &&
        (rate = OGG_Info(data, length, &channels, &frames)) > 0) {
        std::printf("format OGG\nchannels %d\nrate %d\nseconds %.2f\n", channels, rate, (double)frames / rate);
    } else if (length >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0) {
        int count = 0;
        const char* why = WavRefusal(data, length);
        // Decoding is tried only when WavRefusal has no objection, so a null result without a
        // reason is reported as lack of memory.
        int16_t* samples = why ? nullptr : DecodeWavMem(data, length, &count, &rate);
        if (!samples) {
            std::fprintf(stderr, "kestomar sound: '%s' is a WAV file this reader refuses: %s\n", path,
                         why ? why : "out of memory");
            status = 1;
        } else {
            WavLayout w;
            WavReadLayout(data, length, &w);
            std::printf("format WAV\nchannels %d\nrate %d\nseconds %.2f\n", w.channels, rate, (double)count / rate);
            free(samples);
        }
    } else {
        status = cli_sound_module(data, length, path);
    }
    free(data);
    return status;
}

static int cli_sound_render(const char* path, const char* out, const char* seconds_text) {
    char* end = nullptr;
    long seconds = std::strtol(seconds_text, &end, 10);
    if (!*seconds_text || *end || seconds < 1 || seconds > 600) {
        std::fprintf(stderr, "kestomar sound: SECONDS must be a whole number from 1 to 600, not '%s'\n", seconds_text);
        return 1;
    }
    int length = 0;
    unsigned char* data = cli_sound_read(path, &length);
    if (!data) return 1;
    // Two channels at 44100 Hz: one second takes 88200 values, and the longest request, 600
    // seconds, takes 52920000.
    size_t samples = (size_t)seconds * 44100 * 2;
    int16_t* buffer = (int16_t*)calloc(samples, sizeof(int16_t));
    int frames = GenerateSoundFromBuffer(data, length, 0, buffer, (int)seconds, 1);
    free(data);
    if (frames <= 0) {
        free(buffer);
        std::fprintf(stderr, "kestomar sound: '%s' is not a readable module (MOD, S3M, XM)\n", path);
        return 1;
    }
    int saved;
    {
        IMAGE_LogName as("kestomar sound render");
        // A frame is two 16-bit values, so the size in bytes is frames * 4. The block around the
        // call limits the log name to this save.
        saved = SaveSnd(out, buffer, frames * 4);
    }
    if (!saved) {
        free(buffer);
        return 1;
    }
    int peak = 0;
    double sum = 0;
    for (size_t i = 0; i < (size_t)frames * 2; i++) {
        int s = buffer[i];
        // Samples are widened to int first, so the lowest value, -32768, gives a peak of 32768 and
        // does not overflow.
        peak = std::max(peak, std::abs(s));
        sum += (double)s * s;
    }
    free(buffer);
    std::printf("frames %d\npeak %d\nrms %.2f\n", frames, peak, std::sqrt(sum / ((double)frames * 2)));
    return 0;
}

int cli_sound_export(int argc, char** argv);

// Record 0 loaded from FILE and cut at its silences, as a script's loadWavMemory(0, FILE, 1).
static int cli_sound_split(int argc, char** argv) {
    float threshold = 16.0f, length = 1024.0f;
    if (argc == 5 && (!cli_parse_float(argv[3], &threshold) || !cli_parse_float(argv[4], &length))) {
        std::fprintf(stderr, "kestomar sound split: THRESHOLD and LENGTH must be numbers, not '%s' '%s'\n", argv[3], argv[4]);
        return 1;
    }
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: kestomar sound split FILE [THRESHOLD LENGTH]\n");
        return 2;
    }
    int size = 0;
    unsigned char* data = cli_sound_read(argv[2], &size);
    if (!data) return 1;
    // Set before the load, because the load does the cutting with these two values.
    setSilencePlages(threshold, length);
    const char* why = WavRefusal(data, size);
    // A refused file gets -1, so one negative test covers both a refusal and a failed load.
    const int samples = why ? -1 : LoadWavMemoryImage(0, data, size, 1);
    free(data);
    if (samples < 0) {
        std::fprintf(stderr, "kestomar sound: '%s' is a WAV file this reader refuses: %s\n", argv[2],
                     why ? why : "out of memory");
        return 1;
    }
    const Decomposition& d = Compos[0];
    std::printf("samples %d\nrate %d\npieces %d\n", samples, d.rate, d.pieces);
    // Piece k is stored in pair k + 1, so pair 0 is skipped. The stored end is exclusive and is
    // printed as the last sample: a pair of 100 and 200 prints as 100 199.
    for (int k = 0; k < d.pieces; k++) std::printf("piece %d %d %d\n", k, d.pairs[2 * (k + 1)], d.pairs[2 * (k + 1) + 1] - 1);
    freeWavMemory(0);
    return 0;
}

int cli_sound(int argc, char** argv) {
    // The arguments are shifted by one, so the callee sees "export" as argv[0] and the kind as
    // argv[1].
    if (argc >= 2 && std::strcmp(argv[1], "export") == 0) return cli_sound_export(argc - 1, argv + 1);
    // Any argument count is passed on, since split checks the count itself and prints its own
    // usage line.
    if (argc >= 2 && std::strcmp(argv[1], "split") == 0) return cli_sound_split(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return cli_sound_info(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "render") == 0) return cli_sound_render(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "%s", SOUND_USAGE);
    return 2;
}
