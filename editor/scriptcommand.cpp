// The macro interpreter's frame (editor/scriptcommand.h).
#include "editor/scriptcommand.h"

#include "core/framestate.h"
#include "core/str.h"
#include "editor/attributekeywords.h"
#include "editor/bakekeywords.h"
#include "editor/bankkeywords.h"
#include "editor/macrolog.h"
#include "editor/mappingkeywords.h"
#include "editor/meshkeywords.h"
#include "editor/objectkeywords.h"
#include "editor/placementkeywords.h"
#include "editor/refinekeywords.h"
#include "editor/scalingkeywords.h"
#include "editor/scenekeywords.h"
#include "editor/selectionkeywords.h"
#include "editor/tagkeywords.h"
#include "editor/transformkeywords.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <cstring>
#include <memory>
#include <vector>

// Nesting below sets and restores it: after a nested line it names the outer line's scene again,
// and after the outermost one it has the value it had before the call.
ZOR* ScriptCommandScene = nullptr;
bool ScriptCommandFromScript = false;

// A line goes to the first row that accepts it, so where two families know the same first word,
// the earlier row wins and moving a row can change what a line does. The texts are not compared
// with anything by script_command: a keyword is really known by its family's function.
const KeywordFamilyRow KEYWORD_CHAIN[] = {
    {"object attributes and display: METABALLS, DRAWAFTER ... DRAWFLATAFTER, CAMERA, RENAME NODE, "
     "SET EMPTY|PLAIN|EXTERIOR, SETEMPTY, SETPLAIN, SETEXTERIOR, SETALLOVERGLOW, SMOOTHING, ENVMAPPING, SETMESH, "
     "SETBOX, SETFULLMESH, SETSPHERE, SETNAMES, SELECTLIGHT, ADDLIGHT, SET POS1..4, GET POS1..4",
     AttributeKeywords},
    {"mesh editing: BEVEL, REDONDANT, DELAUNAY, DEGEN, OEF, MERGEVERTICES, APPLY, REMESH, SORTING, COMPLETE, "
     "TOPOLOGIZE, SET TO CALC, SELECT CONTOURS, CLOSE MERGE, SMOOTHNORMALS, VERTICES CLOSE FACES, ORIENTATION PLANE, "
     "ALTER",
     MeshEditKeywords},
    {"mesh editing, second group: QUICK UNSEEN, CUT LOCAL, FIT AFFINE, PLANE APPROX, BORDER FIT, INSIDE REPLICATE, "
     "BORDER SMOOTH, REDUCE, LOD, LINEARMESH, LINEARAPPROX, LINEAR, EXTRUSION, WARP, FLATTEN",
     MeshEditKeywords2},
    {"selection and placement: FIT SELECTED, GROUND, TOP, REPLACE1..4, POS1..3, STYLE1, STYLE2, REPLACE LIGHTS, "
     "TOGGLE ADDED, TOGGLE SELECTION, SETSEL, CREATETAG",
     PlacementKeywords},
    {"primitives: ADD CUBE ... ADD DOME, ADD OBJ1 ... ADD OBJ4", PrimitiveKeywords},
    {"conversions: CONVERT TO WORLD, CONVERT TO ADDED [FIRST], BOUNDING CENTER, CENTER, CENTERSIMILI",
     ConversionKeywords},
    {"texture bakes: IMPOSTOR TEXTURE, ETOILE TEXTURE, COLORMAP, MAPPING APPROX, RETEXTURING", BakeKeywords},
    {"mapping repairs and tagging: BORDERING, MAPXINF05 ... MAPYSUP05, COOXPOS ... COOZNEG, NORMXPOS ... NORMZNEG, "
     "NORM VERTICAL, TRUNCATE, SET MAPPING, MAPPING UNWARP, MAPCOORD, DISPATCHMAP, RECURS MAPPING, CLEAR TAG",
     TagMappingKeywords},
    {"vertex operations: VERTICES MERGE, VERTICES SPLIT, VERTICES DUPLICATE", VertexKeywords},
    {"transforms: SPOSX ... SNEGZ, ROT, SCALE MUL, FLIP, MOVETO, EULERS, BOUNDCENTERSIMILI, ALIGNX ... ALIGNMZ, "
     "ALIGNGROUND, ORIENTATION VERTICAL",
     TransformKeywords},
    {"selection and tagging: SELECTED, VERTICES SELECT, FACES SELECT, TAG, TAGALL, UNTAG, TAGS RESET, TAGCLOSE, "
     "FULLTAGCLOSE, SELECTBYNAMES ... INVSELECTION",
     SelectionKeywords},
    {"refinement: FACES DEL, FACES TESSELATE, RTPATCH, TESSELATECOOMAP, TESSELATELENGTH, TESSELATEROUND, TESSELATE, "
     "TESSELATEBUMP, INVNORMALS, ALPHATESSHIGH, ALPHATESS, NURBS, NURBSLOW, NORMALIZE, DOUBLE, DISPATCHVERTICES, "
     "RECENTERVERTICES, RECENTERVERTICESCLOSE, EXTRACT",
     RefineKeywords},
    {"object management: BOOLEAN ADD, BOOLEAN SUB, WAZABOOL, BROKEN, BROKEPATCH, BROKE, BROKEDOWN, XCHG",
     ObjectKeywords},
    {"mapping and texture numbers: TEXTUREENV, TEXTURE [UNGROUP|GROUP], REFLECTALL, REFLECT, MAPPER ..., RANDOMIZE, "
     "RANDOMIZE2, RANDOMIZE4, RANDOMIZE05, MAPPING BOUND [ORTHO]",
     MappingNumberKeywords},
    {"face tagging, reflectors and added-object attributes: FACES SETTEXREF, SETTAG15, SETTAG110, SETTAGNORMALRADIUS, "
     "SETTAGALPHA, FACES SETTAGTEX, FACES SETWATERREFLECT, FACES SETREFLECT, FACES SETREF, FACES TEXTURE [GROUND], "
     "SETENVMAPPING ... SETNONGLASS",
     FaceTagKeywords},
    {"picking and face creation: WOS, CREATEFACE", PickKeywords},
    {"model import: IMPORT3D OPEN, SET, GET, CLOSE", ImportKeywords},
    {"object banks and bank placements: LOADBANK, GETBANK, GRID, POPULATED, IMPOSTORS ..., FRACTAL, BACKUPSHAPE, "
     "RESTORESHAPE, RESETSHAPE, SHAPE, SHAPED, PROCEDURALBANK1..4",
     BankKeywords},
    {"scene displacement, links and lighting: SCENEDISPLACE, LINK, UNLINK, DAYLIGHTVECTOR, DAYLIGHT, LIGHTCOLOR, "
     "AMBIENTINTERIOR, AMBIENT",
     SceneKeywords},
    {"cloud layer: CLOUDS", CloudsKeywords},
    {"whole-scene scaling: MAPPERFULLSCENESCALING, FULLSCENESCALING", ScalingKeywords},
    {nullptr, nullptr},
};

namespace {

// The words of one call: MACRO_WORDS buffers, emptied where the previous line of the same block
// filled them. A keyword may run a line of its own (a fixed line of an executor command), so each
// nesting level has its own block.
struct WordBlock {
    // The trailing () zeroes the whole buffer, so in a new block every word is already an empty
    // text.
    std::unique_ptr<char[]> text{new char[(size_t)MACRO_WORDS * MACRO_WORD_SIZE]()};
    char* words[MACRO_WORDS];
    // Limits the clearing to what the previous line filled. After a line of 5 words, a line of 2
    // empties words 2 to 4 and sets this to 2.
    int used = 0;  // words that may hold text
    WordBlock()
    {
        for (int w = 0; w < MACRO_WORDS; w++) words[w] = text.get() + (size_t)w * MACRO_WORD_SIZE;
    }
};

// Held by pointer so that growing the vector for a deeper line moves the pointers and not the
// blocks: the words an outer line is still reading stay where they are. Blocks are kept for later
// lines at the same depth.
thread_local std::vector<std::unique_ptr<WordBlock>> blocks;
thread_local int depth = 0;

// One running line: it takes the block of its depth and puts its scene in ScriptCommandScene. The
// destructor undoes both on whichever path script_command returns, so a refused or unknown line
// leaves the depth balanced too.
struct Nesting {
    WordBlock* block;
    ZOR* savedScene;
    explicit Nesting(ZOR* scene) : savedScene(ScriptCommandScene)
    {
        // Depth rises by one at a time, so one new block is enough: the first line creates block
        // 0, a line run from inside it block 1.
        if ((int)blocks.size() <= depth) blocks.emplace_back(new WordBlock);
        block = blocks[(size_t)depth++].get();
        ScriptCommandScene = scene;
    }
    ~Nesting()
    {
        depth--;
        ScriptCommandScene = savedScene;
    }
};

// The changed mark of the targets: the selected objects in multi-selection, else the current one.
void markTargets(ZOR* z)
{
    // The selection flags and the current index are shared by both lists; TOGGLE_ADDED decides
    // which list they refer to.
    CObject3D** list = TOGGLE_ADDED ? z->AddedObjects : z->WorldObjects;
    const int n = TOGGLE_ADDED ? z->NbAddedObjects : z->NbWorldObjects;
    if (TOGGLE_SELECTION) {
        // Stops at the shorter of the list and SCENE_OBJECTS, and skips empty entries.
        for (int i = 0; i < n && i < SCENE_OBJECTS; i++)
            if (WorldObjectSelected[i] && list[i]) list[i]->Modified = 1;
        return;
    }
    // The current index may point at no object, such as a negative one or one past the end of the
    // list just chosen; then nothing is marked.
    const int c = z->CurrentWorldObject;
    if (c >= 0 && c < n && list[c]) list[c]->Modified = 1;
}

}  // namespace

bool script_command(char* line, ZOR* scene)
{
    // The terminator needs a place in cleaned as well, so the longest line accepted has
    // MACRO_LINE_SIZE - 1 characters. The test comes before Nesting, which keeps a refused line
    // from taking a block.
    if (!line || !scene || std::strlen(line) >= (size_t)MACRO_LINE_SIZE) return false;
    Nesting nesting(scene);
    WordBlock& b = *nesting.block;
    // The split goes over a cleaned copy, so a refused line is left as the caller gave it.
    char cleaned[MACRO_LINE_SIZE];
    std::memcpy(cleaned, line, std::strlen(line) + 1);
    str_clean2(cleaned);
    // A negative count means the split was refused, possibly after some words had been written.
    const int count = str_parse_space2(cleaned, b.words);
    // Families may read words past count, so leftovers of the previous line must go before the
    // chain runs; otherwise a short line would pick up old arguments.
    for (int w = count < 0 ? 0 : count; w < b.used; w++) b.words[w][0] = 0;
    // After a refused split it is unknown which words hold text, so all are declared used and the
    // next line at this depth clears everything past its own words.
    b.used = count < 0 ? MACRO_WORDS : count;
    if (count < 0) return false;
    // Cleaning removes characters and adds none, so the result fits in the caller's buffer.
    std::memcpy(line, cleaned, std::strlen(cleaned) + 1);
    // Done before the chain, so the marks go to the objects that were targets when the line began,
    // even if its keyword then changes the selection or the current object.
    markTargets(scene);
    const char* const* words = b.words;
    for (const KeywordFamilyRow* f = KEYWORD_CHAIN; f->run; f++)
        if (f->run(words, count)) return true;
    // Reached when no family took the line, so a keyword handled in the chain hides an entry of
    // the same name in script_strings.
    const int index = script_getIdstr(words[0]);
    if (index >= 24 && index <= 91) return ScriptStringCommands(index, words, count);
    return false;
}
