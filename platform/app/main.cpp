#include "platform/cli.h"

int main(int argc, char** argv) { return cli_dispatch(argc, argv); }
