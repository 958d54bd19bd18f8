// The commands that package the scene's work for others: the movie made of image files, the
// Android player package of the game.
#include "editor/commands.h"
#include "editor/dialogbridges.h"

namespace {

// "Generate .MOVIE": the movie dialog.
void generateMovieCommand(int, int) { GenerateMovieC(); }
// The Android export: its dialog (which says when the kit is disabled or missing).
void androidPackageCommand(int, int) { GenerateAPKC(); }

const CommandRow packageRows[] = {
    {57208, generateMovieCommand, true},
    {57110, androidPackageCommand, true},
};

}  // namespace

const CommandRow* PackageCommands(int& count)
{
    count = (int)(sizeof packageRows / sizeof packageRows[0]);
    return packageRows;
}
