#pragma once

// Subcommands of the `kestomar` program. Each takes the arguments that follow its name
// (argv[0] is the subcommand's name), prints results on stdout and errors on stderr, and
// returns the process exit status.
struct CliCommand {
    const char* name;
    const char* usage;  // one line per form, shown by `kestomar help`
    int (*run)(int argc, char** argv);
};

// The table of subcommands, ended by an entry whose name is null.
extern const CliCommand CLI_COMMANDS[];

int cli_dispatch(int argc, char** argv);

int cli_version(int argc, char** argv);
int cli_image(int argc, char** argv);
int cli_mesh(int argc, char** argv);
int cli_sound(int argc, char** argv);
int cli_movie(int argc, char** argv);
int cli_physics(int argc, char** argv);
int cli_shader(int argc, char** argv);
