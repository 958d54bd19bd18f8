// The commands that package the scene's work for others: the movie made of image files.
#include "editor/commands.h"
#include "editor/dialogbridges.h"

namespace {

// "Generate .MOVIE": the movie dialog.
void generateMovieCommand(int, int) { GenerateMovieC(); }

const CommandRow packageRows[] = {
    {57208, generateMovieCommand, true},
};

}  // namespace

const CommandRow* PackageCommands(int& count)
{
    count = (int)(sizeof packageRows / sizeof packageRows[0]);
    return packageRows;
}
