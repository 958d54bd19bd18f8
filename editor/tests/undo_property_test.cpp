// The undo property: on fixture scenes, seeded random sequences of up to 63 undoable commands (the
// history's usable depth), then as many undos, give back the scene's saved bytes and the macro
// log's lines. Each command alone followed by one undo is checked too, so that a failure names
// its command.
//
// Every undoable command family adds its rows to UNDOABLE below: the command ID, the keys held
// (the variants), the modes it is run in and the precondition under which it changes the scene.
#include "cmake/test_paths.h"
#include "editor/undo.h"

#include "io/basic3d.h"
#include "io/import.h"
#include "mesh/tests/cgalmeshes.h"

#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/random.h"
#include "editor/commands.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/savedhooks.h"
#include "modelling/scenehooks.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/shaping.h"
#include "render/3d_api_base.h"
#include "scene/scenefile.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace undoproperty {

using namespace memoryscene;

// The modes a row is run in: set before the command, never stored in the scene file.
enum Mode : unsigned {
    WORLD = 0,
    ADDED = 1,          // the added list active
    SELECTION = 2,      // multi-selection of objects 0 and 1 of the active list
    VERTICES = 4,       // vertex-selection mode (the fixtures tag some vertices)
    PREVIOUS = 8,       // the previous world object is another one (alignment)
    FACES = 16,         // face-selection mode (the fixtures tag some faces)
    CREATING = 32,      // face-creation mode
    TEXTURES = 64,      // the texture strip's entry 0 chosen: slot 3 (texture and bump map)
    CLOUD = 128,        // the last world object current: the point cloud of the second fixture
    KEYED = 512,        // world object 3 current: the second fixture's sphere, with a morph key
    // Run alone only, never in the random sequences: their meshes take a new texture slot for
    // their vertex colours, which the object's undo record does not give back.
    ALONE = 256,
};

struct Undoable {
    const char* name;
    int id;
    std::vector<int> keys;
    unsigned mode;
};

// The undoable commands. The step transforms with their coarse (Space) and modifier variants, the
// fixed transforms, the centring, baking and alignment commands, the scene's centring, the
// deletion.
const std::vector<Undoable> UNDOABLE = {
    {"TPOSX", 40045, {}, WORLD},
    {"TNEGX SPACE", 40051, {32}, WORLD},
    {"TPOSY option", 40047, {335}, WORLD},
    {"TNEGY vertices", 40048, {}, VERTICES},
    {"TPOSZ added", 40049, {}, ADDED},
    {"TNEGZ selection", 40050, {}, SELECTION},
    {"RPOSX", 40062, {}, WORLD},
    {"RNEGX SPACE", 40063, {32}, WORLD},
    {"RPOSY vertices", 40064, {}, VERTICES},
    {"RNEGY vertices shift", 40065, {329}, VERTICES},
    {"RPOSZ selection", 40066, {}, SELECTION},
    {"RNEGZ selection option", 40067, {335}, SELECTION},
    {"SPOSX", 40075, {}, WORLD},
    {"SNEGX SPACE", 40076, {32}, WORLD},
    {"SPOSY vertices", 40077, {}, VERTICES},
    {"SNEGY selection", 40078, {}, SELECTION},
    {"SPOSZ shift", 40079, {329}, WORLD},
    {"SNEGZ added", 40080, {}, ADDED},
    {"ROT X 90", 40024, {}, WORLD},
    {"ROT Y 90 selection", 40020, {}, SELECTION},
    {"ROT Z 90 added", 40022, {}, ADDED},
    {"ROT X -90", 40195, {}, WORLD},
    {"ROT Y -90", 40196, {}, WORLD},
    {"ROT Z -90", 40197, {}, WORLD},
    {"ROT X 45", 40112, {}, WORLD},
    {"ROT Y 45", 40092, {}, WORLD},
    {"ROT Z 45", 40093, {}, WORLD},
    {"ROT X -45", 40198, {}, WORLD},
    {"ROT Y -45", 40199, {}, WORLD},
    {"ROT Z -45", 40200, {}, WORLD},
    {"Rotation 180 /y", 40026, {}, WORLD},
    {"SCALE MUL 2.0", 40038, {}, WORLD},
    {"SCALE MUL 0.5 selection", 661, {}, SELECTION},
    {"SCALE MUL 0.5 selection shift", 661, {329}, SELECTION},
    {"SCALE MUL 0.75", 40168, {}, WORLD},
    {"Scale /10", 40123, {}, WORLD},
    {"SCALE MUL 0.01", 40124, {}, WORLD},
    {"SCALE MUL 100.0 added", 40125, {}, ADDED},
    {"FLIP X", 246, {}, WORLD},
    {"FLIP Y shift", 247, {329}, WORLD},
    {"Radial Scale", 448, {}, WORLD},
    {"INVNORMALS", 40126, {}, WORLD},
    {"INVNORMALS selection", 40126, {}, SELECTION},
    {"BOUNDING CENTER", 486, {}, WORLD},
    {"BOUNDING CENTER vertices", 486, {}, VERTICES},
    {"CENTERED", 40089, {}, WORLD},
    {"CENTERED vertices", 40089, {}, VERTICES},
    {"CENTERED selection", 40089, {}, SELECTION},
    {"APPLY", 40150, {}, WORLD},
    {"APPLY selection", 40150, {}, SELECTION},
    {"ALIGNX", 40225, {}, PREVIOUS},
    {"ALIGNY", 40226, {}, PREVIOUS},
    {"ALIGNZ", 40227, {}, PREVIOUS},
    {"ALIGNMX", 347, {}, PREVIOUS},
    {"ALIGNMY", 348, {}, PREVIOUS},
    {"Bounding Scene", 667, {}, WORLD},
    {"Recenter Scene", 57140, {}, WORLD},
    {"Scale x10 selection", 15112, {}, SELECTION},
    {"Scale /3 selection shift", 16002, {329}, SELECTION},
    {"Scale Vertical x2", 16066, {}, WORLD},
    {"Set Interior Plain", 558, {}, WORLD},
    {"Set Interior Empty selection", 557, {}, SELECTION},
    {"SET EXTERIOR added", 46002, {}, ADDED},
    {"SET TO FULL NORMALS added selection", 57218, {}, ADDED | SELECTION},
    {"Deformable added", 281, {}, ADDED},
    {"SET BLOCKING added selection", 472, {}, ADDED | SELECTION},
    {"CONVERT TO METABALLS", 16331, {}, WORLD},
    {"Set to Smooth selection", 665, {}, SELECTION},
    {"Unset to smooth", 666, {}, WORLD},
    {"DELETE", 40110, {}, WORLD},
    {"DELETE added", 40110, {}, ADDED},
    {"DELETE selection", 40110, {}, SELECTION},
    // Copies, pieces and the conversions between the lists.
    {"DUPLICATE", 40165, {}, WORLD},
    {"DUPLICATE selection", 40165, {}, SELECTION},
    {"DUPLICATE added", 40165, {}, ADDED},
    {"DUPLICATE added selection", 40165, {}, ADDED | SELECTION},
    {"ADDTOSELECTED", 285, {}, PREVIOUS},
    {"ADDTOSELECTED added", 285, {}, ADDED | PREVIOUS},
    {"CLOSECLOSE", 325, {}, PREVIOUS},
    {"CONVERT TO ADDED FIRST", 378, {}, WORLD},
    {"CONVERT TO ADDED FIRST selection", 378, {}, SELECTION},
    {"CONVERT TO WORLD", 277, {}, ADDED},
    {"CONVERT TO WORLD selection", 277, {}, ADDED | SELECTION},
    {"LINK", 45100, {}, ADDED | PREVIOUS | VERTICES},
    {"UNLINK", 45101, {}, ADDED | PREVIOUS},
    // The light and physics lines of attribute texts.
    {"Light (top) added", 15201, {}, ADDED},
    {"SpotLight Texture added selection", 15218, {}, ADDED | SELECTION},
    {"Vertices Physic Link added", 244, {}, ADDED | PREVIOUS | VERTICES},
    {"Vertices Static Physic Pivot X added selection", 15574, {}, ADDED | SELECTION},
    // The merge of added objects and the attribute texts of added objects.
    {"merge added", 15669, {}, ADDED | PREVIOUS},
    {"merge added selection", 15669, {}, ADDED | SELECTION},
    {"Convert Metaballs to Objects selection", 16333, {}, SELECTION},
    {"Toggle Draw Flat added", 16299, {}, ADDED},
    {"Reset all Added scripts added selection", 513, {}, ADDED | SELECTION},
    {"Selection Context added", 354, {}, ADDED | SELECTION},
    {"DETACH", 264, {}, WORLD},
    {"EXTRACT", 687, {}, WORLD},
    // Face and vertex selections that record no line of their own.
    {"Set Tag 1/25", 16466, {}, WORLD},
    {"Reset Tags", 16228, {}, WORLD},
    {"Invert vertices", 16025, {}, VERTICES},
    {"COOXPOS", 15650, {}, WORLD},
    {"COOZNEG shift", 15655, {329}, FACES},
    {"NORMYPOS", 15678, {}, WORLD},
    {"NORM VERTICAL added", 16678, {}, ADDED},
    {"ON EDGES VERTICES", 16012, {}, WORLD},
    {"SELECT DEEPER", 16407, {}, WORLD},
    {"SELECT SAME ELEMENTS", 16769, {}, WORLD},
    {"SET TAG NY POSITIVE", 16690, {}, WORLD},
    // The mode toggles that turn one selection into the other, and the tag resets.
    {"FACES SELECT from vertices", 40096, {}, VERTICES},
    {"FACES SELECT", 40096, {}, WORLD},
    {"VERTICES SELECT from faces", 40202, {}, FACES},
    {"VERTICES SELECT from faces shift", 40202, {329}, FACES},
    {"CREATE FACES off", 40222, {}, CREATING},
    {"TAGS RESET", 40120, {}, WORLD},
    {"CLEAR TAGS", 359, {}, WORLD},
    // The mesh rebuilds: whole objects, selected faces, selections of objects.
    {"DEGEN", 302, {}, WORLD},
    {"DEGEN selection", 302, {}, SELECTION},
    {"RTPATCH", 704, {}, WORLD},
    {"RTPATCH faces", 704, {}, FACES},
    {"RTPATCH selection", 704, {}, SELECTION},
    {"REMESH", 305, {}, WORLD},
    {"TESSELATE", 40151, {}, FACES},
    {"TESSELATE selection added", 40151, {}, ADDED | SELECTION},
    {"TESSELATEROUND cancelled", 40210, {}, WORLD},
    {"EXTRUSION", 608, {}, FACES},
    {"EXTRUSION shift vertices", 608, {329}, VERTICES},
    {"REDUCE", 297, {}, WORLD},
    {"REDUCE shift faces", 297, {329}, FACES},
    {"REDUCE selection", 297, {}, SELECTION},
    {"REDUCE EDGES MORE added", 16045, {}, ADDED},
    {"COPLANARS", 16062, {}, WORLD},
    {"OPTIMIZE faces", 40085, {}, FACES},
    {"TRIANGLES selection", 16608, {}, SELECTION},
    {"LINEAR", 40153, {}, WORLD},
    {"LINEAR selection added", 40153, {}, ADDED | SELECTION},
    {"LINEARMESH faces shift", 265, {329}, FACES},
    {"LINEARAPPROX command shift", 263, {329, 338}, WORLD},
    {"LINEARIZE", 16297, {}, SELECTION},
    {"LINEARIZE more faces", 16298, {}, FACES},
    {"LINEARIZE ZEPHYR ERRORS", 16607, {}, WORLD},
    {"FACES DEL", 40152, {}, FACES},
    {"DELETE DOUBLE EDGES", 16041, {}, WORLD},
    {"DELETE DOUBLE EDGES FULL added", 16042, {}, ADDED},
    {"DELETE DEGEN NORMALS", 16043, {}, WORLD},
    {"ALPHATESSHIGH", 57001, {}, FACES},
    // Mesh editing, shapes, vertices, merges and faces.
    {"TESSELATELENGTH cancelled", 46010, {}, WORLD},
    {"SETTAGNORMALRADIUS", 57276, {}, WORLD},
    {"BUGGY FACES DEGEN", 57105, {}, WORLD},
    {"Extrude Edges", 15685, {}, VERTICES},
    {"MERGE GROUP", 16357, {}, FACES},
    {"RIBBON", 15866, {}, WORLD},
    {"RIBBON added", 15867, {}, ADDED},
    {"STRETCH UP", 16010, {}, VERTICES},
    {"APPLY FLATTEN", 15843, {}, WORLD},
    {"APPLY FLATTEN shift added", 15843, {329}, ADDED},
    {"APPLY FLATTEN ORIENTATION", 15844, {}, WORLD},
    {"APPLY FLATTEN average third", 16009, {329}, WORLD},
    {"APPLY FLATTEN HALF", 16485, {}, WORLD},
    {"APPLY FLATTEN QUART shift", 16486, {329}, WORLD},
    {"ON EDGES RACCORDABLE", 16016, {}, WORLD},
    {"BORDER FIT", 16328, {}, WORLD},
    {"BORDER FIT without replacing", 16329, {}, WORLD},
    {"RE-ORIENTATION", 15769, {}, WORLD},
    {"RE-ORIENTATION selection added", 15769, {}, SELECTION | ADDED},
    {"MAP COORD VERTICES", 16429, {}, WORLD},
    {"MAP COORD VERTICES shift", 16430, {329}, WORLD},
    {"SET TO UPPER", 15714, {}, VERTICES},
    {"DISSOCIATE COPLANARS", 15682, {}, SELECTION},
    {"Create Grid of Partials", 15658, {}, WORLD},
    {"TESSELATE 2X", 15861, {}, FACES},
    {"BEVEL", 519, {}, WORLD},
    {"BEVEL shift selection", 519, {329}, SELECTION},
    {"POINT ZERO", 16593, {}, WORLD},
    {"POINT ZERO target added", 16594, {}, ADDED},
    {"5-Quad", 16735, {}, WORLD},
    {"INTERPOLATE", 16018, {}, PREVIOUS},
    {"Double Vertices", 15773, {}, VERTICES},
    {"VERTICES DUPLICATE", 268, {}, VERTICES},
    {"VERTICES SPLIT", 266, {}, VERTICES},
    {"Close Vertices shift", 16366, {329}, VERTICES},
    {"CLOSE BASIC HOLE", 16039, {}, VERTICES},
    {"Suppress unused Vertices", 15775, {}, WORLD},
    {"MERGE", 40119, {}, PREVIOUS},
    {"MERGE selection", 40119, {}, SELECTION},
    {"DISSOCIATE ELEMENTS", 15717, {}, WORLD},
    {"VERTICES MERGE SINGLE", 40208, {}, VERTICES},
    {"VERTICES MERGE SINGLE band", 40208, {338}, VERTICES},
    {"JUNCTION EDGES CLOSE", 15767, {}, SELECTION},
    {"JUNCTION EDGES CLOSE vertices", 15767, {}, VERTICES | PREVIOUS},
    {"Re-organize to grid", 15641, {}, ADDED | SELECTION},
    {"DUPLICATE FACES", 15695, {}, WORLD},
    {"DOUBLE", 15000, {}, WORLD},
    {"Detach All Close", 15656, {}, WORLD},
    {"ADD TO SELECTED AS KEY", 16829, {}, PREVIOUS},
    {"MORPH AS DOOR", 16830, {}, VERTICES},
    {"RANDOMIZE selection", 15688, {}, SELECTION},
    {"RANDOMIZE4 added", 15690, {}, ADDED},
    // The mapping commands: scales, turns, bounds, projections, dispatch, clamp.
    {"MAPPER SCALE4", 15551, {}, WORLD},
    {"MAPPER SCALE4 selection", 15551, {}, SELECTION},
    {"MAPPER ROTATELOCALLEFT45 faces shift", 15567, {329}, FACES},
    {"MAPPER SCALEYDIV2ANDHALF added", 15684, {}, ADDED},
    {"MAPPER XY", 15502, {}, WORLD},
    {"MAPPER PLANAR faces shift", 40217, {329}, FACES},
    {"MAPPER SPHERICAL selection", 40216, {}, SELECTION},
    {"MAPPER BOUND selection", 40221, {}, SELECTION},
    {"MAPPING BOUND ORTHO", 57214, {}, WORLD},
    {"MAPPER CLOSE RADIAL", 15645, {}, WORLD},
    {"MAPPER PARADIZE", 15115, {}, WORLD},
    {"ORIENTED BOX", 15711, {}, WORLD},
    {"CYLINDRICAL 180 shift", 16382, {329}, WORLD},
    {"DISPATCH +1", 16467, {}, WORLD},
    {"DISPATCH faces", 16433, {}, FACES},
    {"CYLINDRICAL SAME ELEMENTS faces", 16770, {}, FACES},
    {"ADJUST SAME ELEMENTS faces", 16771, {}, FACES},
    {"CLAMP MAPPING COORD", 16044, {}, WORLD},
    {"ORGANIZE MAPPING", 15772, {}, WORLD},
    // The tagging rules, the thickness, subdivision, vertex layout and exchange.
    {"MAPXSUP05", 15647, {}, WORLD},
    {"COOYNEG shift faces", 15654, {329}, FACES},
    {"NORMZPOS", 15680, {}, WORLD},
    {"GET EXTERIOR", 15718, {}, WORLD},
    {"INVERT TAGS", 57212, {}, WORLD},
    {"SETTAG110", 57221, {}, WORLD},
    {"SET TAG ALPHA shift", 57211, {329}, WORLD},
    {"THICKNESS x2", 15887, {}, WORLD},
    {"THICKNESS /Y", 16256, {}, WORLD},
    {"SMOOTHING GROUP faces", 57204, {}, FACES},
    {"TESSELATE FACES faces", 57009, {}, FACES},
    {"NURBSLOW", 57013, {}, WORLD},
    {"NURBS selection", 57011, {}, SELECTION},
    {"DISPATCHVERTICES", 57287, {}, VERTICES},
    {"XCHG", 57278, {}, PREVIOUS},
    // The texture commands on the strip's chosen slot.
    {"COLORS", 25100, {}, TEXTURES},
    {"COLORS shift", 25113, {329}, TEXTURES},
    {"DESATURATE COLORS", 16766, {}, TEXTURES},
    {"CONTRAST", 16225, {}, TEXTURES},
    {"SMOOTH", 16565, {}, TEXTURES},
    {"CARTOONIZE shift", 16636, {329}, TEXTURES},
    {"OUTLINE", 16592, {}, TEXTURES},
    {"EXTEND ALPHA MORE", 16063, {}, TEXTURES},
    {"FLIP HORIZONTAL", 15757, {}, TEXTURES},
    {"FLIP VERTICAL", 15758, {}, TEXTURES},
    {"ROTATE", 15759, {}, TEXTURES},
    {"BUMP /4", 16426, {}, TEXTURES},
    {"DELETE BUMP", 15753, {}, TEXTURES},
    {"GENERATE BUMP GLOW", 16443, {}, TEXTURES},
    {"TEXTURE UNDO", 16087, {}, TEXTURES},
    {"CONVERT TO 3/4", 16499, {}, TEXTURES},
    {"UPSCALE TEXTURE 2X", 16053, {}, TEXTURES},
    {"REPEAT X2", 16473, {}, TEXTURES},
    {"BUMP NOISE shift", 16223, {329}, TEXTURES},
    {"BUMP INVERT", 16226, {}, TEXTURES},
    {"ALPHA BUMP X2", 16674, {}, TEXTURES},
    {"GENERATE BUMP", 15756, {}, TEXTURES},
    {"GENERATE BUMP detail", 16826, {}, TEXTURES},
    {"GENERATE BUMP FROM ALPHA", 16627, {}, TEXTURES},
    {"RACCORDABLE", 15788, {}, TEXTURES},
    // The commands over all textures.
    {"UPSCALE 2X all", 16061, {}, TEXTURES},
    {"LOW RELIEF all", 15321, {}, TEXTURES},
    {"UNUSED TEXTURES DELETED", 57285, {}, TEXTURES},
    // The point-cloud commands, on the second fixture's cloud (a box with faces on the first).
    {"pc delete selected", 16508, {}, CLOUD | VERTICES},
    {"pc reduce 3/4", 16511, {}, CLOUD},
    {"pc reduce 1/5", 16522, {}, CLOUD},
    {"pc replace interior", 16629, {}, CLOUD | PREVIOUS},
    {"pc average y", 16697, {}, CLOUD},
    {"pc density", 16538, {}, CLOUD},
    {"pc intensity", 16576, {}, CLOUD},
    {"pc normal density", 16704, {}, CLOUD},
    {"pc average figure", 16737, {}, CLOUD},
    {"pc to point cloud", 16534, {}, WORLD},
    {"pc ball pivoting low", 16524, {}, CLOUD | ALONE},
    {"pc projection ball pivoting", 16525, {}, CLOUD | ALONE},
    {"pc delaunay", 16509, {}, CLOUD | ALONE},
    {"pc remodelize surfaces", 16539, {}, WORLD | ALONE},
    {"pc remodelize delaunay", 16300, {}, WORLD},
    // Attributes, stored positions, daylight, offsets and the view.
    {"ALLEXTERIOR", 303, {}, WORLD},
    {"ALLEXTERIOR added", 303, {}, ADDED | SELECTION},
    {"Index names", 233, {}, ADDED},
    {"Store position 2 added", 40185, {}, ADDED},
    {"Store position 4 added selection", 40187, {}, ADDED | SELECTION},
    {"Store position 1 world", 40184, {}, WORLD},
    {"DAYLIGHTVECTOR from the view", 40228, {}, WORLD},
    {"Backup daylight vector", 319, {}, WORLD},
    {"Replace Camera Vector", 322, {}, WORLD},
    {"Fix Decalage", 16606, {}, WORLD},
    {"SET TO GROUND added", 15721, {}, ADDED},
    {"SET TO GROUND added selection", 15721, {}, ADDED | SELECTION},
    {"ALIGNGROUND keys", 46103, {}, KEYED},
    {"ALIGNGROUND keys added", 46103, {}, KEYED | ADDED},
    // The rebuilds, the alpha tessellation and the empty kind.
    {"OEF 7", 304, {}, WORLD},
    {"OEF 15 selection", 315, {}, SELECTION},
    {"ALPHATESS faces", 57000, {}, FACES},
    {"SET EMPTY added selection", 46000, {}, ADDED | SELECTION},
    // The attributes of added objects.
    {"SETGLASS added selection", 57019, {}, ADDED | SELECTION},
    {"SETNONGLASS added", 57216, {}, ADDED},
    {"SETNONENVMAPPING added", 46005, {}, ADDED},
    {"SETSPHERE added selection", 46009, {}, ADDED | SELECTION},
    {"SETDONOTCASTSHADOW added", 46021, {}, ADDED},
    // The smoothed display of the current world object.
    {"Nurbs", 57108, {}, WORLD},
    {"Nurbs low", 57109, {}, WORLD},
    // The list order, the marks, the normals, the grid layout and the daylight direction restored.
    {"To last world", 383, {}, WORLD},
    {"To last added", 386, {}, ADDED},
    {"FACES SETREF", 230, {}, FACES},
    {"Reset transparency and colours", 235, {}, WORLD},
    {"SMOOTHNORMALS selection", 250, {}, SELECTION},
    {"Grid layout", 15640, {}, SELECTION},
    {"Restore daylight vector", 320, {}, WORLD},
    // The built-in scene scripts replace the scene's script.
    {"FPS auto script", 15101, {}, WORLD},
    {"Additionnals class auto script", 16367, {}, WORLD},
    {"Network class auto script", 16423, {}, ADDED},
    // The spray tool's face marks (its dialog cancelled: the tool stays off).
    {"SPRAY FUNCTION", 40230, {}, WORLD},
    {"SPRAY FUNCTION faces", 40230, {}, FACES},
    // Commands on the selected vertices: the selections of vertices at the place of others and of
    // those on edges, the plane grown from them, the denser clouds, the planar figure and the
    // boxes that replace them.
    {"JUST CLOSE VERTICES vertices", 16013, {}, VERTICES},
    {"JUST ONLY CLOSE VERTICES vertices", 16248, {}, VERTICES},
    {"ONLY EDGES vertices", 16214, {}, VERTICES},
    {"PLANE FROM SELECTED cloud", 16706, {}, VERTICES | CLOUD},
    {"ADD VERTS X1 vertices", 16793, {}, VERTICES},
    {"ADD VERTS X2 cloud", 16794, {}, VERTICES | CLOUD},
    {"PASTE FIGURE vertices", 16736, {}, VERTICES},
    {"PASTE BOX cloud", 16685, {}, VERTICES | CLOUD},
    {"PASTE BOX ORIENTED vertices", 16686, {}, VERTICES},
    {"PASTE BOX ORIENTED HORIZONTAL cloud", 16687, {}, VERTICES | CLOUD},
};

// What the scene file leaves out of the objects' state: the vertices' selection and working tags,
// the faces' selection tags, the shown, shadow and animation switches, the impostor sources and
// the smoothed display.
std::string marks()
{
    std::string out;
    for (bool added : {false, true}) {
        const int n = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
        for (int i = 0; i < n; i++) {
            const CObject3D* o = (added ? Scene.AddedObjects : Scene.WorldObjects)[i];
            out += added ? " added " : " world ";
            out += std::to_string((added ? Scene.AddedVisible : Scene.WorldVisible)[i]) +
                   std::to_string((added ? Scene.AddedShadowsToggle : Scene.WorldShadowsToggle)[i]) +
                   std::to_string((added ? Scene.AddedAnimated : Scene.WorldAnimated)[i]) + " " +
                   std::to_string(o->ImpostorIndex) + " " + std::to_string(o->Subdivision) + ":";
            for (int v = 0; v < o->nVertices; v++)
                out += std::to_string(o->Vertices[v].tag) + "/" + std::to_string(o->Vertices[v].tag2) + " ";
            for (int f = 0; f < o->nFaces; f++) out += std::to_string(o->Faces[f].tag2);
        }
    }
    // The daylight's saved copy and the placement offset, which the scene file leaves out.
    for (const CVector& v : {DAYLIGHTVECTORBACKUP, Decalage})
        out += " " + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
    // The slots the texture commands change (the scene file is saved without textures).
    for (int s : {3, 4})
        for (const InfoTexture* t : {&Scene.Textures[s], &Scene.Bumps[s]}) {
            out += " slot " + std::to_string(t->used) + " " + std::to_string(t->width) + "x" + std::to_string(t->height);
            if (t->used == 1 && t->pixels)
                out.append((const char*)t->pixels, (size_t)t->width * t->height * (t == &Scene.Bumps[s] ? 1 : 4));
        }
    return out;
}

// Slots 3 and 4 emptied.
void emptyTextures()
{
    for (int s : {3, 4}) {
        Scene.WaitThreads();
        Scene.FreeBackupTexture(s);
        Scene.EraseTexture(s);
        std::free(Scene.Textures[s].pixels);
        Scene.Textures[s].pixels = nullptr;
        Scene.EmptyBumpSlot(s);
        std::free(Scene.Bumps[s].pixels);
        Scene.Bumps[s].pixels = nullptr;
        Scene.Bumps[s].used = 0;
    }
}

// Slot 3: an 8 x 8 picture and its bump map; slot 4 free.
void textureFixture()
{
    emptyTextures();
    unsigned char px[8 * 8 * 4], heights[8 * 8];
    for (int p = 0; p < 64; p++) {
        px[4 * p] = (unsigned char)(p * 4);
        px[4 * p + 1] = (unsigned char)(255 - p * 3);
        px[4 * p + 2] = (unsigned char)(p * 37 % 256);
        px[4 * p + 3] = (unsigned char)(p % 3 == 0 ? 0 : 255);
        heights[p] = (unsigned char)(p * 5);
    }
    Scene.InitTexture(3, px, 8, 8);
    Scene.InitBump(3, heights, 8, 8);
    Scene.WaitThreads();
}

// The scene file of the edited scene (objects, trees, lights; no textures; records unpacked, so
// that a difference's offset points into the record) as bytes, then its marks. The
// keyframe block is left out: every command's tail restarts the animation record from the scene
// as the command left it, which no undo takes back; and the view (the moves refocus the camera),
// and the current and previous indices, which each step of a sequence sets before its command:
// neither is the scene's content.
std::string sceneBytes()
{
    static int serial = 0;
    char path[256];
    std::snprintf(path, sizeof path, "/tmp/kestomar-undoproperty-%d-%d.zor", (int)getpid(), serial++);
    const CVector camera = Camera, target = Target;
    const int current = Scene.CurrentWorldObject, previous = Scene.PreviousWorldObject;
    Camera = vmake(0, 5, 10);
    Target = vmake(0, 0, 0);
    Scene.CurrentWorldObject = Scene.PreviousWorldObject = 0;
    const int flags = SCENE_SAVE_NO_TEXTURES | SCENE_SAVE_NO_LIGHTMAPS | SCENE_SAVE_NO_KEYFRAMES | SCENE_SAVE_RAW_RECORDS;
    const bool saved = Scene.Save(path, false, 0, false, flags);
    Camera = camera;
    Target = target;
    Scene.CurrentWorldObject = current;
    Scene.PreviousWorldObject = previous;
    if (!saved) return "not saved";
    std::string bytes;
    if (FILE* f = std::fopen(path, "rb")) {
        char b[65536];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0) bytes.append(b, n);
        std::fclose(f);
    }
    std::remove(path);
    return bytes + marks();
}

std::vector<std::string> logLines()
{
    std::vector<std::string> out;
    for (int i = 0; i < ScriptEdit_Log.count; i++) out.push_back(ScriptEdit_Log.lines[i] ? ScriptEdit_Log.lines[i] : "");
    return out;
}

void offAllModes()
{
    TOGGLE_ADDED = TOGGLE_SELECTION = TOGGLE_GREEN = TOGGLE_AMPOULES = TOGGLE_TREEEDIT = 0;
    TOGGLE_SELECTSHAPE = TOGGLE_SELECTPATHS = 0;
    SELECTSHAPE = -1;
    SelectedLight = -1;
    Scene.VertexSelection = Scene.FaceSelectionMode = Scene.FaceCreationMode = 0;
    Scene.RenderMode = 0;
    std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
    for (int k : {13, 32, 86, 118, 329, 332, 335}) TabKeys[k] = 0;
    SELECTED_TEXTURE = -1;
}

// The fixtures: boxes placed and turned, a stretched one, added objects, tagged vertices.
void fixture(int kind)
{
    Clear();
    // Every world slot's smooth byte as a new scene has it (an earlier test may leave others).
    std::fill(Scene.WorldSmoothing, Scene.WorldSmoothing + SCENE_OBJECTS, (unsigned char)1);
    Scene.ViewDistance = 12;
    CObject3D* a = Box(vmake(1, 2, 3), 1, "a");
    a->Rot = vmake(10, 20, 30);
    // Shown smoothed on the second fixture, which the smoothed display commands change.
    if (kind == 1) a->Subdivision = 1;
    World(a);
    CObject3D* b = Box(vmake(-4, 0.5f, 2), 0, "b");
    for (int v = 0; v < b->nVertices; v++) b->Vertices[v].Stok.x *= 3;
    World(b);
    World(Box(vmake(0, -3, -6), 2, "c"));
    Added(Box(vmake(5, 0, 0), 0, "d"));
    Added(Box(vmake(7, 1, 0), 0, "e"));
    if (kind == 1) {
        CObject3D* s = new CObject3D;
        s->Sphere(1.5f, 8);
        s->Coo = vmake(2, 4, -1);
        std::snprintf(s->Name, sizeof s->Name, "sphere");
        // One morph key: the sphere raised by a half (positions, then normals).
        s->Keys[0] = new float[6 * (size_t)s->nVertices];
        s->nKeys = 1;
        s->Rare->KeySelected = 0;
        for (int v = 0; v < s->nVertices; v++) {
            const CVertex& x = s->Vertices[v];
            const float key[6] = {x.Stok.x, x.Stok.y - 0.5f, x.Stok.z, x.Norm.x, x.Norm.y, x.Norm.z};
            std::copy(key, key + 6, s->Keys[0] + 6 * v);
        }
        World(s);
    }
    for (int i = 0; i < Scene.NbWorldObjects; i++) {
        CObject3D* o = Scene.WorldObjects[i];
        for (int v = 0; v < o->nVertices; v += 3) o->Vertices[v].tag2 = 1;
        for (int f = 1; f < o->nFaces; f += 4) o->Faces[f].tag2 = 1;
        o->CalculateNormals(-1);
    }
    // The second fixture's point cloud: 6 x 7 x 7 points on a box, normals outwards, every third
    // point selected.
    if (kind == 1) {
        CObject3D* c = new CObject3D;
        c->Init(294, 0);
        int k = 0;
        for (int axis = 0; axis < 3; axis++)
            for (int side = -1; side <= 1; side += 2)
                for (int i = 0; i < 7; i++)
                    for (int j = 0; j < 7; j++, k++) {
                        CVertex& v = c->Vertices[k];
                        v = CVertex{};
                        float p[3], q[3] = {0, 0, 0};
                        p[axis] = (float)side;
                        p[(axis + 1) % 3] = -1 + (2 * i + 1) / 7.0f;
                        p[(axis + 2) % 3] = -1 + (2 * j + 1) / 7.0f;
                        q[axis] = (float)side;
                        v.Stok.Init(p[0], p[1], p[2]);
                        v.Norm.Init(q[0], q[1], q[2]);
                        v.Diffuse.Init(0.1f * i, 0.1f * j, 0.5f, 1);
                        v.tag2 = k % 3 == 0;
                    }
        c->Coo = vmake(-2, 1, 4);
        c->Rot = vmake(0, 0, 0);
        std::snprintf(c->Name, sizeof c->Name, "cloud");
        World(c);
    }
    // A view off the axes, a daylight direction, its saved copy and a placement offset, which
    // the view, daylight and offset commands change.
    Camera = vmake(4, 6, 9);
    Target = vmake(0, 1, 0);
    Scene.DaylightPosition = vmake(0.267261f, -0.534522f, 0.801784f);
    DAYLIGHTVECTORBACKUP = vmake(0, -1, 0);
    Decalage = vmake(0.5f, 0, -1);
    // A link between the added objects on the second fixture, which the link commands change.
    Scene.NbLinks = 0;
    if (kind == 1) Scene.setlink(0, 1, vmake(0.5f, 1, 0));
    // Two lights, which the scene's centring moves and re-sets.
    Scene.NbLights = Render.NumberOfLights = 2;
    Render.SetLightPoint(0, vmake(3, 6, -2), 1, 0.5f, 0.25f, 2.5f, 40);
    Render.SetLightPoint(1, vmake(-8, 2, 5), 0.2f, 0.9f, 1, 1.5f, 60);
    // The objects' own switches, which a deletion's undo gives back with them.
    for (int i = 0; i < Scene.NbWorldObjects; i++) {
        Scene.WorldVisible[i] = (unsigned char)(i != 1);
        Scene.WorldShadowsToggle[i] = (unsigned char)(i % 2);
        Scene.WorldAnimated[i] = (unsigned char)(i == 2);
    }
    for (int i = 0; i < Scene.NbAddedObjects; i++) {
        Scene.AddedObjects[i]->CalculateNormals(-1);
        for (int v = 1; v < Scene.AddedObjects[i]->nVertices; v += 3) Scene.AddedObjects[i]->Vertices[v].tag2 = 1;
        Scene.AddedCollisionShape[i] = (unsigned char)(4 + 2 * i);
        Scene.AddedVisible[i] = (unsigned char)(1 - i);
        Scene.AddedShadowsToggle[i] = (unsigned char)i;
        Scene.AddedAnimated[i] = 0;
    }
    textureFixture();
}

void enter(const Undoable& u, int current)
{
    offAllModes();
    TOGGLE_ADDED = (u.mode & ADDED) ? 1 : 0;
    const int n = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    Scene.CurrentWorldObject = n > 0 ? current % n : -1;
    Scene.PreviousWorldObject = (u.mode & PREVIOUS) && n > 1 ? (current + 1) % n : -1;
    if ((u.mode & CLOUD) && n > 0) Scene.CurrentWorldObject = n - 1;
    if (u.mode & KEYED) Scene.CurrentWorldObject = 3;
    if (u.mode & SELECTION) {
        TOGGLE_SELECTION = 1;
        WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
    }
    Scene.VertexSelection = (u.mode & VERTICES) ? 1 : 0;
    Scene.FaceSelectionMode = (u.mode & FACES) ? 1 : 0;
    Scene.FaceCreationMode = (u.mode & CREATING) ? 1 : 0;
    if (u.mode & TEXTURES) {
        CORRESPONDACE_TEXTURE[0] = 3;
        SELECTED_TEXTURE = 0;
    }
}

void run(const Undoable& u, int current)
{
    enter(u, current);
    for (int k : u.keys) TabKeys[k] = 1;
    RunCommand(666, u.id, 0);
    for (int k : u.keys) TabKeys[k] = 0;
    offAllModes();
}

struct UndoProperty : ::testing::Test {
    SavedEditorHooks saved;
    void (*savedInfo)(const char*) = POK_INFO;
    C3DAPIBASE* device = nullptr;
    // The view distance and the objects' switches the fixtures set, put back for the later tests
    // of the process (world object 1, which the fixtures hide, stayed hidden: a later GL test's
    // wall in that slot was not drawn).
    float viewDistance = Scene.ViewDistance;
    std::vector<std::vector<unsigned char>> switches;
    static std::vector<unsigned char*> switchTables()
    {
        ZOR& z = Scene;
        return {z.WorldVisible,  z.WorldShadowsToggle, z.WorldAnimated,      z.AddedVisible,
                z.AddedShadowsToggle, z.AddedAnimated,  z.AddedCollisionShape, z.WorldSmoothing};
    }
    void SetUp() override
    {
        for (unsigned char* t : switchTables()) switches.emplace_back(t, t + SCENE_OBJECTS);
        // The texture commands fill the slots without uploading them (no GL context here).
        device = Scene.RenderDevice;
        Scene.RenderDevice = nullptr;
        Clear();
        offAllModes();
        FreeUndo();
        InitUndo();
        MemoryStrReset();
        ScriptEditClear();
        ADDSCRIPT_LINE = [](const char* line) { ScriptEditAppend(line); };
        backup_undo = backup_undo_editor;
        backup_undo_replaced = backup_undo_replaced_editor;
        // The common tail mends invalid placements (a centring of the faceless cloud makes one).
        ModellingSceneHooks();
        POK_INFO = [](const char*) {};
        // The threaded commands' wait: no window events to pump.
        CommandWaitEvents = [] { return false; };
    }
    void TearDown() override
    {
        CommandWaitEvents = nullptr;
        Decalage = DAYLIGHTVECTORBACKUP = Camera = Target = vmake(0, 0, 0);
        Clear();
        Scene.NbLights = Render.NumberOfLights = 0;
        Scene.NbLinks = 0;
        offAllModes();
        FreeUndo();
        InitUndo();
        ScriptEditClear();
        POK_INFO = savedInfo;
        emptyTextures();
        Scene.ViewDistance = viewDistance;
        const std::vector<unsigned char*> tables = switchTables();
        for (size_t k = 0; k < tables.size() && k < switches.size(); k++)
            std::copy(switches[k].begin(), switches[k].end(), tables[k]);
        Scene.RenderDevice = device;
    }
    // The log holds lines of its own before the commands, which the undos must leave.
    void startLog()
    {
        ScriptEditClear();
        ScriptEditAppend("ADD CUBE 4.000 4.000 4.000");
        ScriptEditAppend("SELECTED 0");
    }
};

// Where two scene files part (for the failure messages).
std::string firstDifference(const std::string& a, const std::string& b)
{
    if (a == b) return "same";
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
    return "sizes " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ", first difference at byte " +
           std::to_string(i);
}

TEST_F(UndoProperty, SavingTwiceGivesTheSameBytes)
{
    fixture(0);
    const std::string a = sceneBytes();
    EXPECT_EQ(firstDifference(a, sceneBytes()), "same");
    run(UNDOABLE[0], 0);
    execute_undo();
    EXPECT_EQ(firstDifference(a, sceneBytes()), "same");
}

// Every record the commands left undone, newest first: a command that takes a snapshot of its
// own beside the frame's ("Merge Vertices to Single"'s band, a new object) leaves two.
void undoAll()
{
    while (UndoRecordCount() > 0) execute_undo();
}

// Smooth bytes other than the default 1, in the list (a "SMOOTHING 3" line's, a cleared one)
// and past its end (a scene file keeps all 8192): the commands that add, remove or rebuild world
// objects give them back as they were.
TEST_F(UndoProperty, SmoothBytesOtherThanTheDefaultAreGivenBack)
{
    const std::vector<std::string> rows = {"DUPLICATE",
                                           "DUPLICATE selection",
                                           "EXTRACT",
                                           "DEGEN",
                                           "DEGEN selection",
                                           "Set to Smooth selection",
                                           "Unset to smooth",
                                           "DETACH",
                                           "INTERPOLATE",
                                           "CONVERT TO WORLD",
                                           "CONVERT TO WORLD selection"};
    for (int kind : {0, 1})
        for (const std::string& name : rows) {
            const auto u = std::find_if(UNDOABLE.begin(), UNDOABLE.end(), [&](const Undoable& r) { return name == r.name; });
            ASSERT_NE(u, UNDOABLE.end()) << name;
            fixture(kind);
            Scene.WorldSmoothing[0] = 3;
            Scene.WorldSmoothing[2] = 0;
            for (int i = Scene.NbWorldObjects; i < Scene.NbWorldObjects + 4; i++) Scene.WorldSmoothing[i] = 0;
            FreeUndo();
            InitUndo();
            startLog();
            const std::string before = sceneBytes();
            run(*u, 0);
            undoAll();
            EXPECT_EQ(firstDifference(sceneBytes(), before), "same") << name << " on fixture " << kind;
        }
    std::fill(Scene.WorldSmoothing, Scene.WorldSmoothing + SCENE_OBJECTS, (unsigned char)1);
}

// Commands on meshes imported as the editor imports them (libcgal-demo's, their vertices in the
// file's order and their normals the import's). On nefertiti with ten faces selected: the
// selection of double faces sorts the vertices by height and recomputes the normals first, and
// its undo, which kept the marks alone, left them so; the texture separation sorts them too, then
// finds no island of texture: it said "An error has occured." and left them sorted, with a
// record. In vertex mode: the plane grown from every tenth vertex of quads_to_stitch changed the
// marks with no record; the hole closing over the corners of corner_with_hole's first ten faces
// (with its last seven faces marked) failed, yet left 5 vertex and 2 face marks changed, the
// face mode on and a record. The refined ball pivoting of elephant-with-holes' vertices at the
// eighth radius makes no face: it said so, yet put a copy of the object with other marks in its
// slot, with a record.
TEST_F(UndoProperty, CommandsOnAnImportedMeshAreUndoneOrChangeNothing)
{
    enum Marks { TEN_FACES, TENTH_VERTICES, CORNERS_OF_TEN_FACES };
    const struct {
        const char* mesh;
        Marks marks;
        Undoable command;
        const char* refusal;  // null: the command is done
    } cases[] = {
        {"nefertiti", TEN_FACES, {"SELECT DOUBLES faces", 16007, {}, FACES}, nullptr},
        {"nefertiti", TEN_FACES, {"SEPARATE TEXTURES", 15839, {}, WORLD}, "An error has occured."},
        {"quads_to_stitch", TENTH_VERTICES, {"PLANE FROM SELECTED vertices", 16706, {}, VERTICES}, nullptr},
        {"corner_with_hole", CORNERS_OF_TEN_FACES, {"CLOSE HOLE vertices", 16039, {}, VERTICES},
         "Triangulation failed, try to 'flatten', or 'remove artefacts'."},
        {"elephant-with-holes", TEN_FACES, {"REFINED BALL PIVOTING 8", 16556, {}, WORLD},
         "The Point Cloud is not enough defined."},
    };
    for (const auto& c : cases) {
        const std::string path = cgalmesh::Folder() + c.mesh + ".off";
        Clear();
        Import.Free();
        Loaded = false;
        initLisBox();
        IMPORT_TO_ADDED = IMPORT_MERGEALL = 0;
        Scene.CurrentWorldObject = -1;
        ASSERT_TRUE(PreLoadImport(path.c_str()));
        for (int i = 0; i < getNumberSub(); i++) selectSub(i, 1);
        ImportSubClassFile(path.c_str());
        Import.Free();
        ASSERT_EQ(Scene.NbWorldObjects, 1);
        CObject3D* o = Scene.WorldObjects[0];
        switch (c.marks) {
        case TEN_FACES:
            for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = f < 10;
            break;
        case TENTH_VERTICES:
            for (int k = 0; k < 10; k++) o->Vertices[(size_t)k * o->nVertices / 10].tag2 = 1;
            break;
        case CORNERS_OF_TEN_FACES:
            for (int f = 0; f < std::min(10, o->nFaces); f++)
                for (int v : {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2}) o->Vertices[v].tag2 = 1;
            for (int f = o->nFaces / 2; f < o->nFaces; f++) o->Faces[f].tag2 = 1;
            break;
        }
        FreeUndo();
        InitUndo();
        startLog();
        const std::string before = sceneBytes();
        str_Attention[0] = 0;
        // The meshing says its refusal as information, the others as an error.
        static std::string said;
        said.clear();
        POK_INFO = [](const char* text) { said = text; };
        run(c.command, 0);
        POK_INFO = [](const char*) {};
        if (c.refusal) {
            EXPECT_EQ(str_Attention[0] ? std::string(str_Attention) : said, c.refusal) << c.command.name;
            EXPECT_EQ(UndoRecordCount(), 0) << c.command.name;
            EXPECT_EQ(firstDifference(sceneBytes(), before), "same") << c.command.name;
        } else {
            EXPECT_GT(UndoRecordCount(), 0) << c.command.name;
        }
        undoAll();
        EXPECT_EQ(firstDifference(sceneBytes(), before), "same") << c.command.name;
    }
}

// Every command run alone on fixture `kind`, then undone: the commands of [first, first + count)
// of the table (count -1: to its end). Each fixture's commands in two tests, so that the four
// quarters run side by side (a fixture's whole list passed 20 s under the thread sanitizer).
void EachCommandAloneIsUndoneOn(UndoProperty& t, int kind, size_t first, long count)
{
    const size_t end = count < 0 ? UNDOABLE.size() : std::min(UNDOABLE.size(), first + (size_t)count);
    for (size_t i = first; i < end; i++) {
        const Undoable& u = UNDOABLE[i];
        fixture(kind);
        FreeUndo();
        InitUndo();
        t.startLog();
        const std::string before = sceneBytes();
        std::vector<std::string> lines = logLines();
        run(u, 0);
        // A command that changed nothing leaves no record (the scene is compared below) and keeps
        // its line, which no undo takes back.
        if (UndoRecordCount() == 0) lines = logLines();
        undoAll();
        EXPECT_EQ(firstDifference(sceneBytes(), before), "same") << u.name << " on fixture " << kind;
        EXPECT_EQ(logLines(), lines) << u.name << " on fixture " << kind;
    }
}

const size_t HALF = UNDOABLE.size() / 2;

TEST_F(UndoProperty, EachCommandAloneIsUndoneOnTheFirstFixture) { EachCommandAloneIsUndoneOn(*this, 0, 0, (long)HALF); }

TEST_F(UndoProperty, EachLaterCommandAloneIsUndoneOnTheFirstFixture) { EachCommandAloneIsUndoneOn(*this, 0, HALF, -1); }

TEST_F(UndoProperty, EachCommandAloneIsUndoneOnTheSecondFixture) { EachCommandAloneIsUndoneOn(*this, 1, 0, (long)HALF); }

TEST_F(UndoProperty, EachLaterCommandAloneIsUndoneOnTheSecondFixture) { EachCommandAloneIsUndoneOn(*this, 1, HALF, -1); }

// The thread sanitizer looks for races between the command worker and the frame, which a few
// sequences show as well as two hundred (those took it over three minutes).
#if defined(__SANITIZE_THREAD__)
constexpr int RANDOM_SEQUENCES = 12;
#else
// The release build runs the two hundred; the address sanitizer, several times slower on the
// mesh rebuilds, takes the first eighty (its own checks look at every one of them).
const int RANDOM_SEQUENCES = KESTOMAR_ADDRESS_CHECKED ? 80 : 200;
#endif

// The sequences of seeds [from, to): each starts from its fixture, so the seeds split into two
// tests (the twelve of the thread sanitizer took 25 s together).
void RandomSequencesAreUndoneWhole(UndoProperty& t, int from, int to)
{
    for (int seed = from; seed < to; seed++) {
        std::mt19937 random((unsigned)seed);
        fixture(seed % 2);
        FreeUndo();
        InitUndo();
        t.startLog();
        const std::string before = sceneBytes();
        std::vector<std::string> lines = logLines();
        const int count = 1 + (int)(random() % UNDO_USABLE);
        std::string sequence;
        for (int k = 0; k < count; k++) {
            const Undoable* pick = &UNDOABLE[random() % UNDOABLE.size()];
            while (pick->mode & ALONE) pick = &UNDOABLE[random() % UNDOABLE.size()];
            const Undoable& u = *pick;
            const int current = (int)(random() % 4);
            run(u, current);
            // The commands before the first record changed nothing: their lines stay.
            if (UndoRecordCount() == 0) lines = logLines();
            sequence += std::string(sequence.empty() ? "" : ", ") + u.name + "@" + std::to_string(current);
        }
        undoAll();
        ASSERT_EQ(firstDifference(sceneBytes(), before), "same") << "seed " << seed << ": " << sequence;
        ASSERT_EQ(logLines(), lines) << "seed " << seed << ": " << sequence;
    }
}

TEST_F(UndoProperty, RandomSequencesAreUndoneWhole) { RandomSequencesAreUndoneWhole(*this, 0, RANDOM_SEQUENCES / 2); }

TEST_F(UndoProperty, LaterRandomSequencesAreUndoneWhole)
{
    RandomSequencesAreUndoneWhole(*this, RANDOM_SEQUENCES / 2, RANDOM_SEQUENCES);
}

}  // namespace undoproperty
