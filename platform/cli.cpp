#include "platform/cli.h"

#include "core/version.h"

#include <cstdio>
#include <cstring>

static int cli_help(int, char**);

const CliCommand CLI_COMMANDS[] = {
    {"help", "kestomar help", cli_help},
    {"version", "kestomar version", cli_version},
    {"image", "kestomar image convert IN OUT\nkestomar image info FILE", cli_image},
    {"mesh", "kestomar mesh info FILE\nkestomar mesh boolean union|subtract|intersect A B OUT\nkestomar mesh primitive NAME ARGS... OUT", cli_mesh},
    {"sound", "kestomar sound info FILE\nkestomar sound render FILE OUT.wav SECONDS", cli_sound},
    {"movie", "kestomar movie make OUT IMAGE...\nkestomar movie info FILE\nkestomar movie frame FILE N OUT.png [W H]", cli_movie},
    {"physics", "kestomar physics drop SHAPE STEPS", cli_physics},
    {"shader", "kestomar shader read FILE", cli_shader},
    {nullptr, nullptr, nullptr},
};

int cli_version(int, char**) {
    std::printf("kestomar %s\n", kestomar_version());
    return 0;
}

static int cli_help(int, char**) {
    std::printf("Kestomar %s: 3D scene editor and game engine.\nCommands:\n", kestomar_version());
    for (const CliCommand* c = CLI_COMMANDS; c->name; ++c) std::printf("%s\n", c->usage);
    return 0;
}

int cli_dispatch(int argc, char** argv) {
    // No editor window yet: with no argument the program lists its commands.
    if (argc < 2) return cli_help(0, nullptr);
    for (const CliCommand* c = CLI_COMMANDS; c->name; ++c)
        if (std::strcmp(c->name, argv[1]) == 0) return c->run(argc - 1, argv + 1);
    std::fprintf(stderr, "kestomar: unknown command '%s' (see 'kestomar help')\n", argv[1]);
    return 2;
}
