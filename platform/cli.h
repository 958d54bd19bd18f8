// Commands of the `kestomar` program.
//
// Adding a command: write `int cli_<topic>(int argc, char** argv)` in platform/cli_<topic>.cpp
// and add a row to CLI_COMMANDS (platform/cli.cpp) with its usage text: one line per form, each
// "kestomar WORDS ARGS<tab>what it does, what it reads and what it writes" (the description on
// one line). The dispatcher then gives the command, for free:
// - its forms and descriptions in `kestomar help`;
// - `--help` or `-h` after any of its words (`kestomar topic --help`, `kestomar topic sub -h`):
//   the forms that begin with the words given, on stdout, exit status 0;
// - `--version` anywhere: the version, exit status 0;
// - a form given its words but too few arguments: the missing ones named, exit status 2 (as for
//   an unknown command: a wrong usage);
// - a command that runs out of memory (std::bad_alloc) or throws: reported, exit status 1.
// The run function therefore never sees these flags. It takes the arguments that follow the
// program name (argv[0] is the command's name), prints results on stdout and errors on stderr
// (saying what went wrong, naming a missing argument such as OUT by its name), and returns the
// exit status: 0 done, not 0 failed.
#pragma once

#include "core/messages.h"

#include <cstdio>

struct CliCommand {
    const char* name;
    const char* usage;  // "form\tdescription" lines, see above
    int (*run)(int argc, char** argv);
};

// The table of commands, ended by an entry whose name is null.
extern const CliCommand CLI_COMMANDS[];

int cli_dispatch(int argc, char** argv);

int cli_version(int argc, char** argv);
int cli_image(int argc, char** argv);
int cli_mesh(int argc, char** argv);
int cli_sound(int argc, char** argv);
int cli_movie(int argc, char** argv);
int cli_apk(int argc, char** argv);
int cli_physics(int argc, char** argv);
int cli_shader(int argc, char** argv);
int cli_script(int argc, char** argv);
int cli_render(int argc, char** argv);
int cli_cloud(int argc, char** argv);
int cli_skeleton(int argc, char** argv);
int cli_edit(int argc, char** argv);
int cli_macro(int argc, char** argv);
int cli_font(int argc, char** argv);
int cli_model(int argc, char** argv);
int cli_gen(int argc, char** argv);
int cli_scene(int argc, char** argv);
int cli_fx(int argc, char** argv);
int cli_texture(int argc, char** argv);
int cli_nav(int argc, char** argv);

// While one stands, the tools' messages (POK_INFO) go to stderr.
struct MessagesToStderr {
    void (*saved)(const char*) = POK_INFO;
    MessagesToStderr() { POK_INFO = [](const char* text) { std::fprintf(stderr, "%s\n", text); }; }
    ~MessagesToStderr() { POK_INFO = saved; }
};

// A finite number a float holds, the whole text; false otherwise.
bool cli_parse_float(const char* text, float* value);

// Progress of a long run on stderr: once it has lasted CLI_PROGRESS_AFTER seconds, a line
// "WHAT: step K of N" at most once a second (a run of an hour said nothing until it ended).
// Short runs print none.
constexpr double CLI_PROGRESS_AFTER = 3.0;
extern double (*CLI_PROGRESS_CLOCK)();  // seconds, the steady clock; tests set a clock of their own
class CliProgress {
public:
    CliProgress(const char* what, long total);
    // After step `done` (1 to total).
    void step(long done);

private:
    const char* what_;
    long total_;
    double start_, last_;
};

class CDataReader;
class CObject3D;
// Reads a file whole into the reader; false with "COMMAND: cannot ..." on stderr when it cannot.
bool cli_load_file(const char* path, CDataReader& r, const char* command);
// One complete object record (tag 1001) of a file in a new object; null with a message otherwise,
// also when a vertex position, mapping coordinate or placement value is not a finite number
// ("COMMAND: 'PATH': vertex N has a coordinate that is not a finite number"): no tool takes one in.
CObject3D* cli_read_record(const char* path, const char* command);
// The values of an object that are not a number (NaN): vertex positions and mapping coordinates,
// the object's position and rotation.
int cli_nan_values(const CObject3D* o);
// A mesh file: an OFF or COFF mesh (.off, polygons cut into fans, at the origin) or an object
// record as stored; null with "COMMAND: PATH: reason" on stderr.
CObject3D* cli_read_mesh(const char* path, const char* command);
// Writes the object as one object record through a temporary file beside out and a rename, so a
// failed write leaves any old file whole; false with "COMMAND: could not write 'OUT' ...: why"
// on stderr when it cannot (the commands name themselves; tests may leave the default), and,
// writing nothing, when it holds a value that is not a number.
bool cli_write_record(CObject3D* o, const char* out, const char* command = "kestomar");
// Bytes as the file out, the same way; `what` names the kind of file in the message.
bool cli_write_bytes(const char* out, const void* data, size_t length, const char* what, const char* command);
// Four-byte pixels as a PNG file, through a temporary file and a rename.
struct IMAGE_DATAS;
// Reads an image by its extension; false with the reason on stderr ("kestomar image: ...").
bool cli_read_image(const char* path, IMAGE_DATAS* image);
bool cli_write_png_atomically(const IMAGE_DATAS& image, const char* out, const char* command);
// A part as the splitting commands write it: o welded by position, whatever the mapping, within a
// millionth of its size (the cuts leave copies of a corner with their own mapping; a record of
// shared corners lets every tool count the same open edges). Null when no face is left.
CObject3D* cli_welded(CObject3D* o);
// Open edges by vertex index, as `kestomar mesh info` counts them.
int cli_open_edges(CObject3D* o);
// Makes o world object 0 of the cleaned edited scene, seen as `render shot` sees it for the
// triangle exports (o about the origin, 10 units across; the camera, near and far planes and a
// window of W x H on the device). The caller owns o: it takes it out of the scene before freeing.
void cli_place_for_triangles(CObject3D* o, int width, int height);
// The modelling subcommands of `kestomar mesh` (weld, clean): whether name is one, and its run.
bool cli_mesh_modelling_command(const char* name);
int cli_mesh_modelling(int argc, char** argv);
// The splitting and shell subcommands of `kestomar mesh` (parts, close, exterior).
bool cli_mesh_shaping_command(const char* name);
int cli_mesh_shaping(int argc, char** argv);
// The mesh operation subcommands of `kestomar mesh` (smooth, reduce, thicken).
bool cli_mesh_ops_command(const char* name);
int cli_mesh_ops(int argc, char** argv);
// The seams and trim subcommands of `kestomar mesh`: groups mapped into one new packed texture,
// faces cut where they pass through a second object.
bool cli_mesh_seams_command(const char* name);
int cli_mesh_seams(int argc, char** argv);
// `kestomar mesh junction A B [C] OUT`.
int cli_mesh_junction(int argc, char** argv);
// `kestomar mesh tile IN OUT [--fit]`.
int cli_mesh_tile(int argc, char** argv);
