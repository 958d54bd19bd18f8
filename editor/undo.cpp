// The undo history: records, snapshots by command kind, their undoing, the conversion moves and
// the command names.
#include "editor/undo.h"

#include "animation/bones/animclass.h"
#include "animation/keyframes.h"
#include "animation/bones/tree.h"
#include "animation/bones/treefile.h"
#include "animation/objectlinks.h"
#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "gui/edit.h"
#include "editor/lightsplants.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/onglet.h"
#include "editor/presets.h"
#include "editor/scriptcompile.h"
#include "editor/texturestrip.h"
#include "editor/toolbarstate.h"
#include "mesh/arrayprint.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/deletion.h"
#include "scene/scaling.h"
#include "scene/texturefill.h"
#include "scene/vegetal.h"
#include "scene/zor.h"
#include "textures/slotreload.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

Modification Undo[UNDO_RECORDS];
int nb_Undo = 0;
undo_spray_mgr undo_manager[448][2];
int UndoLogLinesBefore = -1;
int OldwmId = -666;

void undo_spray_mgr::Free()
{
    std::free(snapshot);
    snapshot = nullptr;
    for (UndoSprayRecord* r = records.GetFirst(); r; r = records.GetNext()) std::free(r->pixels);
    records.Free();
    width = height = 0;
    bpp = -1;
    for (int& d : dirty) d = 0;
    reference = -1.0f;
    slot = -1;
}

namespace {

enum Kind {
    NONE,
    OBJECT,
    SCALE,
    TRANSLATION,
    ROTATION,
    WORLD_CREATION,
    ADDED_CREATION,
    CREATED_ADDED,
    COUNT,
    REPLICATE,
    CONVERSION,
    INTERIOR,
    TWO_OBJECT,
    DETACH,
    DELETION,
    DUPLICATE,
    WHOLE_ARRAY,
    FUR,
    TEXTURE,
    LIGHT_DELETED,
    LIGHT_ADDED,
    PLANT_ADDED,
    PLANT_DELETED,
    ALIGNMENT,
    SCENE_PLACEMENT,
    MARKS,      // the marks of the current object, or of the selected ones
    MARKS_ALL,  // the marks of every world and added object
    CURRENT,    // a copy of the current object of the active list, also in multi-selection
    LINKS,      // the scene's links between added objects
    SLOTS,      // the texture strip's chosen slot and the first free one, pixels and bump maps
    ALL_SLOTS,  // every texture slot and bump map as the scene file stores them
    WORLD_OBJECTS,  // a copy of every world object, whatever the active list
    EVERY_OBJECT,   // a copy of every object of both lists, and the placement offset
    CURRENT_WORLD,  // a copy of the current world object, whatever the active list
    OBJECT_NAMES,   // the names of every object of both lists
    STORED,         // the stored placements of the added targets
    DAYLIGHT,       // the daylight direction and its saved copy
    VIEW,           // the view's angles
    SHAPES,         // the collision shapes of the added objects
    ORDER,          // the current object moved to the head or the end of its list: moved back
    SCRIPT_TEXT,    // the scene's script text
    VOLUME,         // the marks and world positions of the current and previous objects
    TEXTURING,      // the current object, the first free slot and the previous object it reads
    GROWTH,         // the current (or selected) objects and the counts of both lists: the objects
                    // a command appends to either list go again
    LIGHTING,       // the scene's ambient, second ambient and daylight colours and direction
    ALL_SLOTS_OBJECTS,  // every slot whole and a copy of every object of both lists (a command
                        // that moves textures between slots and renumbers the faces)
    SELECTED_FLAGS,     // the selection flags of the objects and the selection mode
    SHOT,               // nothing but the texture slots the next frame's snapshot fills
};

struct KindRange {
    int first, last;
    Kind kind;
};

// Every snapshot kind's IDs; an ID stands in one row at most.
const KindRange KINDS[] = {
    // Object snapshots.
    {249, 250, OBJECT}, {263, 263, OBJECT}, {265, 266, OBJECT}, {268, 268, OBJECT}, {270, 270, OBJECT},
    {297, 297, OBJECT}, {304, 305, OBJECT}, {307, 310, OBJECT}, {315, 316, OBJECT}, {347, 349, ALIGNMENT},
    {351, 351, OBJECT}, {448, 448, OBJECT}, {486, 486, OBJECT}, {504, 507, OBJECT}, {519, 519, OBJECT},
    {629, 629, OBJECT}, {661, 661, OBJECT}, {704, 704, OBJECT}, {15000, 15000, OBJECT}, {15112, 15116, OBJECT}, {15317, 15319, OBJECT},
    {15500, 15502, OBJECT}, {15510, 15511, OBJECT}, {15520, 15521, OBJECT}, {15550, 15557, OBJECT},
    {15560, 15562, OBJECT}, {15567, 15568, OBJECT}, {15644, 15645, OBJECT}, {15683, 15683, OBJECT},
    {15688, 15691, OBJECT}, {15693, 15693, OBJECT}, {15696, 15699, OBJECT}, {16200, 16200, OBJECT},
    {15710, 15713, OBJECT},
    {15720, 15720, OBJECT}, {15729, 15729, OBJECT}, {15769, 15769, OBJECT}, {15771, 15771, OBJECT},
    {15773, 15773, OBJECT}, {15797, 15805, OBJECT}, {15836, 15836, OBJECT}, {15842, 15844, OBJECT},
    {15861, 15861, OBJECT}, {16000, 16006, OBJECT}, {16009, 16011, OBJECT}, {16485, 16486, OBJECT},
    {16016, 16016, OBJECT}, {16024, 16024, OBJECT}, {16032, 16032, OBJECT}, {16035, 16035, OBJECT},
    {16039, 16039, OBJECT}, {16041, 16043, OBJECT}, {16045, 16045, OBJECT}, {16062, 16062, OBJECT},
    {16064, 16066, OBJECT}, {16069, 16075, OBJECT}, {16077, 16078, OBJECT}, {16081, 16082, OBJECT},
    {16084, 16086, OBJECT}, {16093, 16093, OBJECT}, {16201, 16210, OBJECT}, {16215, 16216, OBJECT},
    {16235, 16238, OBJECT}, {16241, 16241, OBJECT}, {16244, 16244, OBJECT}, {16250, 16263, OBJECT},
    {16270, 16281, OBJECT}, {16287, 16290, OBJECT}, {16297, 16298, OBJECT}, {16300, 16319, OBJECT},
    {16324, 16324, OBJECT}, {16327, 16329, OBJECT}, {16348, 16356, OBJECT}, {16363, 16363, OBJECT},
    {16377, 16391, OBJECT}, {16399, 16404, OBJECT}, {16424, 16424, OBJECT}, {16431, 16432, OBJECT},
    {16444, 16445, OBJECT}, {16447, 16449, OBJECT}, {16452, 16463, OBJECT}, {16480, 16480, OBJECT},
    {16505, 16506, OBJECT}, {16508, 16522, OBJECT}, {16524, 16534, OBJECT}, {16539, 16542, OBJECT},
    {16549, 16564, OBJECT}, {16568, 16572, OBJECT}, {16586, 16591, OBJECT}, {16598, 16600, OBJECT},
    {16602, 16605, OBJECT}, {16607, 16608, OBJECT}, {16613, 16613, OBJECT}, {16629, 16632, OBJECT},
    {16635, 16635, OBJECT}, {16688, 16688, OBJECT}, {16696, 16701, OBJECT}, {16707, 16707, OBJECT},
    {16724, 16724, OBJECT}, {16737, 16737, OBJECT}, {16815, 16816, OBJECT}, {16821, 16822, OBJECT},
    {40038, 40038, OBJECT}, {40085, 40085, OBJECT}, {40089, 40089, OBJECT}, {40123, 40126, OBJECT},
    {40150, 40153, OBJECT}, {40168, 40168, OBJECT}, {40208, 40208, OBJECT}, {40210, 40210, OBJECT},
    {40216, 40217, OBJECT}, {40220, 40222, OBJECT}, {40225, 40227, ALIGNMENT}, {40234, 40234, OBJECT},
    {40236, 40236, OBJECT}, {40239, 40242, OBJECT}, {46010, 46011, OBJECT}, {57011, 57013, OBJECT},
    {57001, 57001, OBJECT}, {57105, 57105, OBJECT}, {57130, 57130, OBJECT}, {57132, 57132, OBJECT}, {57214, 57214, OBJECT},
    {57286, 57287, OBJECT}, {616616, 616616, OBJECT}, {888111, 888111, OBJECT},
    {15851, 15851, SCALE}, {40075, 40080, SCALE},
    {15682, 15682, TRANSLATION}, {40045, 40045, TRANSLATION}, {40047, 40051, TRANSLATION},
    {293, 293, ROTATION}, {16067, 16068, ROTATION}, {40020, 40020, ROTATION}, {40022, 40022, ROTATION},
    {40024, 40024, ROTATION}, {40026, 40026, ROTATION}, {40062, 40067, ROTATION}, {40092, 40093, ROTATION},
    {40112, 40112, ROTATION}, {40195, 40200, ROTATION}, {15838, 15838, ROTATION}, {246, 248, OBJECT}, {667, 667, SCENE_PLACEMENT},
    {342, 342, WORLD_CREATION}, {345, 345, WORLD_CREATION}, {459, 459, WORLD_CREATION}, {592, 593, WORLD_CREATION},
    {626, 626, WORLD_CREATION}, {700, 700, WORLD_CREATION}, {1500, 1531, WORLD_CREATION},
    {15110, 15110, WORLD_CREATION}, {15723, 15726, REPLICATE}, {16018, 16018, WORLD_CREATION},
    {16616, 16616, WORLD_CREATION}, {16708, 16708, WORLD_CREATION}, {40069, 40074, WORLD_CREATION},
    {40100, 40103, WORLD_CREATION}, {40170, 40170, WORLD_CREATION}, {40203, 40203, WORLD_CREATION},
    {40212, 40212, WORLD_CREATION}, {3666777, 3666777, WORLD_CREATION}, {6666666, 6666667, WORLD_CREATION},
    {-555, -555, ADDED_CREATION}, {5555, 5555, ADDED_CREATION},
    {-777, -777, CREATED_ADDED}, {40215, 40215, CREATED_ADDED},
    // The ribbons and shapes go to the added list whatever the active list.
    {15865, 15867, CREATED_ADDED}, {15870, 15871, CREATED_ADDED}, {15874, 15874, CREATED_ADDED},
    {15876, 15876, CREATED_ADDED},
    // The bank and replicate replacements rebuild the targets; the junction onto faces and the
    // level-of-detail sweep change a whole list; the impostor box and the shaped copies are added.
    {15580, 15580, OBJECT}, {15715, 15716, OBJECT}, {16820, 16820, OBJECT}, {16628, 16628, OBJECT},
    {16413, 16418, WHOLE_ARRAY}, {16369, 16374, WHOLE_ARRAY}, {15831, 15831, GROWTH},
    {15869, 15869, CREATED_ADDED}, {15872, 15873, CREATED_ADDED}, {15875, 15875, CREATED_ADDED},
    {15877, 15877, CREATED_ADDED}, {16345, 16345, CREATED_ADDED},
    // Mesh edits of the current object (or of the selected ones).
    {15006, 15006, OBJECT}, {15641, 15641, OBJECT}, {15685, 15685, OBJECT}, {15695, 15695, OBJECT},
    {15714, 15714, OBJECT}, {15775, 15775, OBJECT}, {15816, 15816, OBJECT}, {15839, 15840, OBJECT},
    {16046, 16046, OBJECT}, {16291, 16291, OBJECT}, {16357, 16357, OBJECT}, {16366, 16366, OBJECT},
    {16593, 16594, OBJECT}, {16735, 16735, OBJECT}, {16829, 16830, OBJECT},
    // The mapping commands of the current (or selected) objects that the table above leaves out:
    // a mapping is the user's work as much as the geometry.
    {15620, 15620, OBJECT}, {15684, 15684, OBJECT}, {15692, 15692, OBJECT}, {15772, 15772, OBJECT},
    {15822, 15823, OBJECT}, {16044, 16044, OBJECT}, {16240, 16240, OBJECT}, {16428, 16428, OBJECT},
    {16770, 16771, OBJECT}, {16433, 16433, OBJECT}, {16442, 16442, OBJECT}, {16467, 16467, OBJECT}, {16489, 16489, OBJECT},
    {16779, 16780, OBJECT}, {57172, 57172, OBJECT},
    // The pose generators key the current (or selected) objects: random poses, the wind's two.
    {15001, 15001, OBJECT}, {15664, 15664, OBJECT}, {57170, 57170, OBJECT},
    // The thickness of an object, the smoothing groups and the subdivision of the selected faces
    // rebuild the current object; the exchange moves two objects of the list.
    {15884, 15887, OBJECT}, {57204, 57204, OBJECT}, {57009, 57009, OBJECT}, {57278, 57278, WHOLE_ARRAY},
    // The attribute lines, the read positions, the settings of added objects, the metaball kinds,
    // the scene value and the negative radial remeshing change the current or selected objects;
    // the recentring moves every object; the landscape adds a world object.
    {281, 282, OBJECT}, {472, 472, OBJECT}, {40189, 40192, OBJECT}, {46001, 46002, OBJECT},
    {57218, 57219, OBJECT}, {16331, 16332, OBJECT}, {57018, 57018, OBJECT}, {16094, 16094, OBJECT},
    {57140, 57140, SCENE_PLACEMENT}, {15615, 15615, WORLD_CREATION},
    // The smooth bytes of world objects go with the world list's snapshot.
    {665, 666, WHOLE_ARRAY},
    // The seeded face sorts, the mirrors and axis scales, the pivot and placement commands of the
    // current (or selected) objects; the splat split by scale and the merge of the selected world
    // objects change the list.
    {16245, 16247, OBJECT}, {16266, 16268, OBJECT}, {16282, 16282, OBJECT}, {16664, 16669, OBJECT},
    {16725, 16725, OBJECT}, {16017, 16017, OBJECT}, {15585, 15586, OBJECT}, {16484, 16484, OBJECT},
    {16623, 16624, OBJECT}, {16721, 16721, OBJECT}, {15837, 15837, OBJECT},
    {16745, 16745, WHOLE_ARRAY}, {16748, 16749, WHOLE_ARRAY}, {514, 514, WHOLE_ARRAY},
    // The volume tests compute the world positions of both objects and clear the volume's
    // working face tags; those of vertices leave their marks in the vertices' group fields.
    {16230, 16233, VOLUME},
    // The tagging rules change marks only.
    {15647, 15647, MARKS}, {15649, 15649, MARKS}, {15654, 15654, MARKS}, {15676, 15676, MARKS},
    {15680, 15680, MARKS}, {15718, 15718, MARKS}, {16008, 16008, MARKS}, {16026, 16026, MARKS},
    {16028, 16029, MARKS}, {16031, 16031, MARKS}, {16425, 16425, MARKS}, {16429, 16430, MARKS},
    {57211, 57212, MARKS}, {57220, 57221, MARKS},
    {15656, 15656, WHOLE_ARRAY}, {15717, 15717, WHOLE_ARRAY}, {16723, 16723, WHOLE_ARRAY},
    {16038, 16038, MARKS}, {57276, 57276, MARKS},
    {327, 327, COUNT}, {534, 537, COUNT}, {680, 683, COUNT}, {692, 695, COUNT}, {57101, 57104, COUNT},
    // Their copies of the current object, which the placement also changes: without a record
    // their dialogs' Cancel, which deletes the command's record, took the one before it.
    {16343, 16344, WHOLE_ARRAY}, {16346, 16347, WHOLE_ARRAY},
    {15670, 15675, REPLICATE}, {57150, 57150, REPLICATE}, {57161, 57164, REPLICATE},
    // The medial axes' markers are appended to the added list, whatever the active list.
    {16640, 16642, REPLICATE},
    {261, 261, CONVERSION}, {277, 277, CONVERSION}, {378, 378, CONVERSION},
    {557, 559, INTERIOR},
    {16342, 16342, TWO_OBJECT}, {111444, 111444, TWO_OBJECT}, {111555, 111555, TWO_OBJECT},
    {111666, 111666, TWO_OBJECT}, {111777, 111777, TWO_OBJECT}, {111888, 111888, TWO_OBJECT},
    {264, 264, DETACH},
    {16684, 16684, DELETION}, {16703, 16703, DELETION}, {40110, 40110, DELETION},
    {687, 687, DUPLICATE}, {40165, 40165, DUPLICATE},
    {302, 302, WHOLE_ARRAY}, {549, 549, WHOLE_ARRAY}, {15658, 15658, WHOLE_ARRAY}, {15669, 15669, WHOLE_ARRAY}, {40119, 40119, WHOLE_ARRAY},
    {57024, 57024, WHOLE_ARRAY}, {57217, 57217, WHOLE_ARRAY}, {99999, 99999, WHOLE_ARRAY},
    {57133, 57133, FUR},
    {111999, 111999, TEXTURE},
    {-333, -333, LIGHT_DELETED},
    {-444, -444, LIGHT_ADDED},
    {-111, -111, PLANT_ADDED},
    {-222, -222, PLANT_DELETED},
    {40152, 40152, OBJECT},  // the type of the special snapshots -666 and -666666
    // The mode toggles that turn one selection into the other, the tag resets and the face and
    // vertex selections change marks only.
    {40096, 40096, MARKS}, {40202, 40202, MARKS}, {40120, 40120, MARKS_ALL}, {359, 359, MARKS_ALL},
    {15646, 15646, MARKS}, {15648, 15648, MARKS}, {15650, 15653, MARKS}, {15655, 15655, MARKS},
    {15677, 15679, MARKS}, {15681, 15681, MARKS}, {15694, 15694, MARKS}, {15766, 15766, MARKS},
    {15768, 15768, MARKS}, {15774, 15774, MARKS}, {15882, 15883, MARKS},
    {16025, 16025, MARKS}, {16027, 16027, MARKS}, {16030, 16030, MARKS}, {16227, 16228, MARKS},
    {16362, 16362, MARKS}, {16446, 16446, MARKS}, {16451, 16451, MARKS},
    {16466, 16466, MARKS}, {16470, 16472, MARKS}, {16487, 16488, MARKS},
    {16597, 16597, MARKS}, {16633, 16633, MARKS}, {16678, 16678, MARKS}, {16778, 16778, MARKS},
    {16827, 16827, MARKS}, {16012, 16012, MARKS}, {16407, 16407, MARKS}, {16769, 16769, MARKS},
    {16689, 16695, MARKS},
    // The point-cloud selections: by density, opposite normals, intensity and normal density.
    {16537, 16538, MARKS}, {16543, 16544, MARKS}, {16547, 16547, MARKS}, {16576, 16579, MARKS},
    {16625, 16625, MARKS}, {16704, 16705, MARKS},
    // The selections of vertices at the place of others, of those on edges and of the plane
    // grown from the selected ones.
    {16013, 16013, MARKS}, {16248, 16248, MARKS}, {16214, 16214, MARKS}, {16706, 16706, MARKS},
    // The denser clouds add vertices to the current object; the planar figure (which marks the
    // current object's points) and the boxes over the selected points (which take those points
    // out) are new objects.
    {16793, 16794, OBJECT}, {16736, 16736, GROWTH}, {16685, 16687, GROWTH},
    // Add to selected merges a copy of the previous object into the current one, Close moves the
    // current one: in either list, whatever the selection mode.
    {285, 285, CURRENT}, {325, 325, CURRENT},
    // The light lines replace the texts of the current or selected added objects; the physics
    // lines go into the current added object's text whatever the selection.
    {15201, 15219, OBJECT}, {15570, 15577, CURRENT}, {243, 244, CURRENT},
    // The metaball kinds, the flat drawing and the cleared texts of the targets; the
    // selection-context line of the current added object.
    {16333, 16333, OBJECT}, {16299, 16299, OBJECT}, {513, 513, OBJECT}, {354, 354, CURRENT},
    // The proxies of virtual objects replace the current added object.
    {16784, 16786, CURRENT},
    {45100, 45101, LINKS},
    // The texture commands on the strip's chosen slot (and on the first free one: duplicates and
    // pastes).
    {15751, 15753, SLOTS}, {15755, 15761, SLOTS}, {15777, 15790, SLOTS}, {15849, 15849, SLOTS},
    {15864, 15864, SLOTS}, {16019, 16019, SLOTS}, {16040, 16040, SLOTS}, {16047, 16048, SLOTS},
    {16053, 16055, SLOTS}, {16063, 16063, SLOTS}, {16087, 16088, SLOTS}, {16217, 16226, SLOTS},
    {16264, 16265, SLOTS}, {16364, 16364, SLOTS}, {16426, 16427, SLOTS}, {16434, 16437, SLOTS},
    {16443, 16443, SLOTS}, {16464, 16465, SLOTS}, {16468, 16469, SLOTS}, {16473, 16475, SLOTS},
    {16491, 16491, SLOTS}, {16499, 16500, SLOTS}, {16565, 16566, SLOTS}, {16573, 16575, SLOTS},
    {16592, 16592, SLOTS}, {16595, 16596, SLOTS}, {16614, 16614, SLOTS}, {16619, 16620, SLOTS},
    {16626, 16627, SLOTS}, {16636, 16639, SLOTS}, {16674, 16676, SLOTS}, {16679, 16680, SLOTS},
    {16702, 16702, SLOTS}, {16763, 16768, SLOTS}, {16781, 16781, SLOTS}, {16792, 16792, SLOTS},
    {16818, 16819, SLOTS}, {16826, 16826, SLOTS}, {25100, 25115, SLOTS},
    // The commands over all textures: resizings and packings, the upscale loops, the deletion of
    // unused textures, the bump maps made or merged for every slot.
    {15321, 15322, ALL_SLOTS}, {15791, 15796, ALL_SLOTS}, {15824, 15827, ALL_SLOTS}, {16056, 16061, ALL_SLOTS},
    {16234, 16234, ALL_SLOTS_OBJECTS}, {16621, 16622, ALL_SLOTS}, {16670, 16673, ALL_SLOTS}, {16677, 16677, ALL_SLOTS},
    {57002, 57002, ALL_SLOTS}, {57016, 57016, ALL_SLOTS}, {57022, 57023, ALL_SLOTS}, {57027, 57027, ALL_SLOTS},
    {57120, 57123, ALL_SLOTS}, {57200, 57200, ALL_SLOTS}, {57277, 57277, ALL_SLOTS}, {57285, 57285, ALL_SLOTS},
    // "All Exterior" turns every world object in any mode; "Fix Decalage" moves the vertices of
    // both lists and clears the offset; the morph keys' alignment changes the current world object;
    // the index names rename every object; "Store position N" replaces the targets' records; the
    // daylight from the view and its backup; the view along the daylight; the linked added objects
    // put down on the ground.
    {303, 303, WORLD_OBJECTS}, {16606, 16606, EVERY_OBJECT}, {46103, 46103, CURRENT_WORLD},
    {233, 233, OBJECT_NAMES}, {301, 301, OBJECT_NAMES}, {644, 644, OBJECT_NAMES}, {40184, 40187, STORED}, {40228, 40228, DAYLIGHT}, {319, 319, DAYLIGHT},
    {322, 322, VIEW}, {15721, 15721, SCENE_PLACEMENT},
    // The alpha tessellation of the current object; the empty kind of the added targets.
    {57000, 57000, OBJECT}, {46000, 46000, OBJECT},
    // The attributes of added objects; their collision shapes, which the scene keeps beside them.
    {46004, 46005, OBJECT}, {46020, 46021, OBJECT}, {57019, 57019, OBJECT}, {57216, 57216, OBJECT},
    {46006, 46009, SHAPES},
    // The smoothed display of the current world object; the face marks the spray tool sets.
    {57108, 57109, OBJECT}, {40230, 40230, OBJECT},
    // The fits move the current object (the pair and feature fits) or the selected world objects
    // (the sequence fits): without a record a fit, cancelled or not, could not be taken back.
    {16243, 16243, OBJECT}, {16292, 16296, OBJECT}, {16481, 16481, OBJECT}, {16726, 16734, OBJECT},
    {16750, 16758, OBJECT},
    // The list moves of the current object; the marks reset over the active list; the transparency,
    // the smoothed normals and the grid layout of the current or selected objects; the daylight
    // direction restored.
    {382, 383, ORDER}, {385, 386, ORDER}, {235, 235, WHOLE_ARRAY}, {230, 230, OBJECT},
    // The current object moved to the index its dialog gives: the list as it was.
    {384, 384, WHOLE_ARRAY}, {387, 387, WHOLE_ARRAY},
    {250, 250, OBJECT}, {15640, 15640, OBJECT}, {320, 320, DAYLIGHT},
    // The built-in scene scripts replace the scene's script.
    {15101, 15108, SCRIPT_TEXT}, {16367, 16368, SCRIPT_TEXT}, {16423, 16423, SCRIPT_TEXT},
    // The texturings from the previous object and from the added quads rebuild the current object
    // on the first free slot (its bump map too, with Shift).
    {16490, 16490, TEXTURING}, {16601, 16601, TEXTURING},
    // The commands that rebuild the current (or selected) objects and may append objects to
    // either list beside them: the navigation meshes, impostors, stacks, probes, domes and
    // depth copies, the remodels among textures, the point clouds' inversions and same scales,
    // the sorts, the object mapper.
    {15109, 15109, GROWTH}, {15320, 15320, GROWTH}, {15659, 15663, GROWTH},
    {15819, 15821, GROWTH}, {15862, 15863, GROWTH}, {16020, 16023, GROWTH}, {16037, 16037, ALL_SLOTS},
    {16330, 16330, GROWTH}, {16334, 16341, GROWTH}, {16397, 16398, GROWTH}, {16583, 16585, GROWTH},
    {16660, 16663, GROWTH}, {16681, 16683, GROWTH}, {16709, 16709, GROWTH}, {16712, 16720, GROWTH},
    {16759, 16761, GROWTH}, {16773, 16776, GROWTH}, {16743, 16743, GROWTH}, {16823, 16825, GROWTH},
    {40157, 40157, GROWTH}, {57005, 57005, GROWTH},
    // The projections of the previous object's texture onto the current or selected objects.
    {276, 276, GROWTH}, {16320, 16323, GROWTH},
    // The new skeletons give the current world object a tree, whatever the selection mode; the
    // deletion takes it away, the walk poses key it, the tree weights bind its vertices; the star
    // impostors of its bones append an object with its texture.
    {550, 550, CURRENT_WORLD}, {40148, 40148, CURRENT_WORLD}, {338, 338, CURRENT_WORLD}, {15642, 15642, CURRENT_WORLD},
    {40137, 40137, CURRENT_WORLD},
    // A vertex's bone poked to another index (the current world object).
    {284, 284, CURRENT_WORLD},
    // The reflective faces (and water) of the current world object, with the slot's opacity.
    {40155, 40155, CURRENT_WORLD}, {543, 543, CURRENT_WORLD},
    {16501, 16504, GROWTH},
    // The lighting colours restored from their backups; the pack preparation, which snaps every
    // object; the world mapper over every world object; the lighting presets.
    {15812, 15812, LIGHTING}, {15817, 15818, ALL_SLOTS}, {614, 614, EVERY_OBJECT}, {40088, 40088, WORLD_OBJECTS},
    {16100, 16103, LIGHTING}, {16375, 16376, LIGHTING},
    // The dialogs whose OK changes the scene: the quick attribute and the attribute line of added
    // objects, the highlight object, the procedural texture of the current object (its first
    // free slot), a plant, the transparency mark of a texture's faces in both lists, the
    // navigation meshes from a texture.
    {642, 642, OBJECT}, {15004, 15004, OBJECT}, {15630, 15630, CREATED_ADDED}, {16410, 16410, CURRENT},
    {40206, 40206, PLANT_ADDED}, {46012, 46012, EVERY_OBJECT}, {57006, 57006, GROWTH},
    // The sort of the added objects by a texture reorders their list, whatever the mode.
    {46100, 46100, EVERY_OBJECT},
    // The colour dialogs: ambient, interior ambient, the new lights' colour, daylight.
    {40171, 40171, LIGHTING}, {647, 647, LIGHTING}, {40178, 40178, LIGHTING}, {40207, 40207, LIGHTING},
    // The selections that sort the vertices first (by height) or move them: the object is kept.
    {16229, 16229, OBJECT}, {16007, 16007, OBJECT}, {16365, 16365, OBJECT}, {16478, 16479, OBJECT}, {16535, 16535, OBJECT},
    // All Exterior and All Interior select the world objects of that kind.
    {639, 640, SELECTED_FLAGS},
    // The snapshots of the selected objects, taken by the next frame into new texture slots.
    {16033, 16034, SHOT}, {16079, 16080, SHOT},
};

Kind kindOf(int id)
{
    for (const KindRange& r : KINDS)
        if (id >= r.first && id <= r.last) return r.kind;
    return NONE;
}

// ------------------------------------------------------------------ the scene's arrays
CObject3D** table(bool added) { return added ? Scene.AddedObjects : Scene.WorldObjects; }
int& countOf(bool added) { return added ? Scene.NbAddedObjects : Scene.NbWorldObjects; }

CObject3D* objectAt(bool added, int i)
{
    return i >= 0 && i < countOf(added) && i < UNDO_OBJECTS ? table(added)[i] : nullptr;
}

CObject3D* currentObject() { return objectAt(TOGGLE_ADDED != 0, Scene.CurrentWorldObject); }

bool selected(bool added, int i) { return WorldObjectSelected[i] != 0 && objectAt(added, i); }

// A deep duplicate with every value the object's record keeps (Duplicate2 leaves some of them:
// the record of an undone object is the record it had). With `stop`, copied in pieces that ask
// it, null once it answered true.
// The digests of the vertex and face arrays that the snapshot's copies took while reading them
// (ArrayDigest), for the hash of what the record keeps taken right after the snapshot, which then
// reads those arrays no more: kept only while a snapshot is made (on), and used only for an
// object whose arrays are the ones copied. Each thread's own: a copy made on another thread
// takes none.
struct CopiedPrint {
    const CObject3D* object;
    const CVertex* vertices;
    const CFace* faces;
    int nVertices, nFaces;
    uint64_t vertexDigest, faceDigest;
};
struct CopiedPrints {
    bool on = false;
    std::vector<CopiedPrint> list;
};
thread_local CopiedPrints copiedPrints;

// The marks of a kept copy that its sleep image cannot hold: the object record keeps the vertex
// tags and the face tags in 16 bits, read back zero-extended, so a tag of -1 would wake as 65535.
// Kept beside the sleeping copy (for it and its attached objects) only when some mark does not
// fit, and put back when the copy wakes. A copy is made, woken and released one at a time.
struct WidePart {
    int nVertices = 0, nFaces = 0;
    std::vector<int32_t> vertexTag, vertexTag2, faceTag;
};
std::unordered_map<const CObject3D*, std::vector<WidePart>> wideMarks;

// Read from the end: the arrays were just copied, the faces last, and their tail is still cached.
bool marksFit(const CObject3D* o)
{
    unsigned high = 0;
    for (int f = o->nFaces - 1; f >= 0; f--) high |= (unsigned)o->Faces[f].tag;
    for (int v = o->nVertices - 1; v >= 0; v--) high |= (unsigned)o->Vertices[v].tag | (unsigned)o->Vertices[v].tag2;
    return high <= 0xFFFFu;
}

// The parts a sleep image holds, in its order.
std::vector<CObject3D*> imageParts(CObject3D* c) { return {c, c->Child, c->Child2, c->SubObject}; }

// Called on a copy about to sleep.
void keepWideMarks(CObject3D* c)
{
    wideMarks.erase(c);
    bool fit = true;
    for (CObject3D* o : imageParts(c))
        if (o && o->Vertices && o->Faces) fit = fit && marksFit(o);
    if (fit) return;
    std::vector<WidePart>& parts = wideMarks[c];
    for (CObject3D* o : imageParts(c)) {
        WidePart w;
        if (o && o->Vertices && o->Faces) {
            w.nVertices = o->nVertices;
            w.nFaces = o->nFaces;
            for (int v = 0; v < o->nVertices; v++) {
                w.vertexTag.push_back(o->Vertices[v].tag);
                w.vertexTag2.push_back(o->Vertices[v].tag2);
            }
            for (int f = 0; f < o->nFaces; f++) w.faceTag.push_back(o->Faces[f].tag);
        }
        parts.push_back(std::move(w));
    }
}

// A kept copy woken, with the marks its image could not hold.
void wakeCopy(CObject3D* c)
{
    c->awake();
    auto it = wideMarks.find(c);
    if (it == wideMarks.end()) return;
    const std::vector<CObject3D*> parts = imageParts(c);
    for (size_t k = 0; k < parts.size() && k < it->second.size(); k++) {
        CObject3D* o = parts[k];
        const WidePart& w = it->second[k];
        if (!o || !o->Vertices || !o->Faces || o->nVertices != w.nVertices || o->nFaces != w.nFaces) continue;
        for (int v = 0; v < o->nVertices; v++) {
            o->Vertices[v].tag = w.vertexTag[(size_t)v];
            o->Vertices[v].tag2 = w.vertexTag2[(size_t)v];
        }
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = w.faceTag[(size_t)f];
    }
    wideMarks.erase(it);
}

// A kept copy released (null: nothing).
void releaseCopy(CObject3D* c)
{
    if (c) wideMarks.erase(c);
    ReleaseObject(c);
}

// stored: the copy is put to sleep at once, its faces' corner pointers are not set (savedCopy).
CObject3D* recordCopy(CObject3D* o, bool (*stop)() = nullptr, bool stored = false)
{
    const bool print = copiedPrints.on && o->Vertices && o->Faces && o->nVertices > 0 && o->nFaces > 0;
    CopiedPrint d{o, o->Vertices, o->Faces, o->nVertices, o->nFaces, 0, 0};
    CObject3D* c = o->Duplicate2(stop, print ? &d.vertexDigest : nullptr, print ? &d.faceDigest : nullptr, !stored);
    if (!c) return nullptr;
    if (print) copiedPrints.list.push_back(d);
    const CObject3D& src = *o;
    c->Status2 = src.Status2;
    c->Status5 = src.Status5;
    c->Radius = src.Radius;
    c->Group = src.Group;
    c->painting = src.painting;
    c->Subdivision = src.Subdivision;
    // The name's 128 bytes as the record stores them (past the terminator too).
    std::memcpy(c->Name, src.Name, sizeof c->Name);
    for (int i = 0; i < 32; i++)
        if (src.Attribut[i] != -1) c->Attribut[i] = src.Attribut[i];
    return c;
}

// A copy to keep: the record's copy, put to sleep (its packing on the sleep worker: a 200,000-face
// object's took 45 ms of the command).
CObject3D* savedCopy(CObject3D* o)
{
    CObject3D* c = recordCopy(o, nullptr, true);
    keepWideMarks(c);
    if (c->sleepLater() < 0) c->SetFaces();  // not stored: it stays awake, whole
    return c;
}

// The command worker's cancel (raised only while a worker command runs).
bool workerCancelled() { return COMMAND_CANCEL.load(std::memory_order_acquire); }

// savedCopy made in pieces that poll the worker's cancel (a worker command's object may be a
// cloud of millions of points): null once the cancel came.
CObject3D* cancellableSavedCopy(CObject3D* o)
{
    CObject3D* c = recordCopy(o, workerCancelled, true);
    if (c) keepWideMarks(c);
    if (c && c->sleepLater() < 0) c->SetFaces();
    return c;
}

void releaseTree(UndoTree& t)
{
    std::free(t.data);
    t = UndoTree();
}

// World object i's bone tree as stored bytes (a scratch of the tree's own stored size).
UndoTree storedTree(int i)
{
    UndoTree out;
    CTree* tree = i >= 0 && i < UNDO_OBJECTS && Scene.WorldTrees ? Scene.WorldTrees[i] : nullptr;
    if (!tree || !tree->Root) return out;
    int nodes = 0;
    tree->GetNbEntries(tree->Root, &nodes);
    const int64_t room = TreeStoredSize(nodes);
    char* scratch = room > 0 && room < (int64_t)1 << 31 ? (char*)std::malloc((size_t)room) : nullptr;
    if (!scratch) {
        POK_INFO("The bone tree is too large to be kept for undo.");
        return out;
    }
    const int written = tree->Store(scratch);
    if (written > 0) {
        out.data = (char*)std::realloc(scratch, (size_t)written);
        if (!out.data) out.data = scratch;
        out.size = written;
    } else {
        std::free(scratch);
    }
    return out;
}

// World object i's tree replaced by the one stored (the stored bytes are released).
void putTree(int i, UndoTree& stored)
{
    if (!stored.data) return;
    if (i >= 0 && i < UNDO_OBJECTS && Scene.WorldTrees) {
        DeleteSceneTree(Scene.WorldTrees[i]);
        CTree* t = new CTree;
        t->MakeEmpty();
        t->Read(stored.data, stored.size);
        Scene.WorldTrees[i] = t;
    }
    releaseTree(stored);
}

// Frees the copies and trees of a record's entries, then its nodes.
void freeEntries(Modification& m, bool copies)
{
    if (copies)
        for (UndoEntry* e = m.entries.GetFirst(); e; e = m.entries.GetNext()) {
            if (e->kind == 0 || e->copy) releaseCopy(e->copy);
            e->copy = nullptr;
            releaseTree(e->tree);
        }
    m.entries.Free();
}

}  // namespace

// One object a conversion moves out of its list: a copy as it was, its index there and what the
// list held for it (the world list: smoothing, bone tree; the added list: collision byte, stored
// transforms; both: shown, shadow and animation switches, method, keyframe track).
struct UndoConverted {
    int index = 0;
    CObject3D* copy = nullptr;
    uint8_t env = 0, smoothing = 1, shape = 0, visible = 1, shadows = 0, animated = 0;
    int method = 0;
    UndoTree tree;
    bool hasTransform[4] = {false, false, false, false};
    AddedTransform transforms[4] = {};
    CVector startPosition = {0, 0, 0}, startRotation = {0, 0, 0};
    std::vector<CVector> position, rotation;
    std::vector<CQuaternion> quaternion;
    std::vector<float> pose;
};

// The selection tags and working marks of one object: per vertex its selection tag and working
// tag, per face its mark and selection tag.
struct UndoMarkedObject {
    bool added = false;
    int index = 0;
    std::vector<int> vertexTag, vertexTag2, faceTag;
    std::vector<short> faceTag2;
    // The world positions and normals of the vertices, their group fields and the faces' world
    // normals, when kept: they may be older than the placement, and a command that computes
    // them changes them.
    std::vector<CVector> vertexCalc, vertexNormCalc, faceNormCalc;
    std::vector<short> vertexGroup;
};
// What a record keeps beside its kind's own state: the marks of the objects the command may
// change, the added objects' collision bytes and the world objects' smooth bytes (the scene
// keeps and saves all 8192 of each, so the slots that a command fills past the end of the list
// hold their old bytes again, and a byte other than 0 or 1 stays as it was), and the links
// (which the link commands and the deletions change).
struct UndoMarks {
    std::vector<UndoMarkedObject> objects;
    std::vector<uint8_t> addedShapes, worldSmoothing;
    bool hasLinks = false;  // the scene's links as they were
    std::vector<LinkRecord> links;
};

struct UndoConversion {
    bool fromAdded = false;  // the source list
    int targetFirst = 0, targetCount = 0;  // where the moved objects land; the target's count before
    std::vector<UndoConverted> moved;
    std::vector<uint8_t> worldVisible, addedVisible;
    std::vector<int> worldImpostor, addedImpostor;
    std::vector<LinkRecord> links;
    int glow = 0;
};

// One texture slot as it was: the colour image and the bump map, each with its use, size and
// bytes, and the colour image's opacity and glow settings.
struct UndoSlotHalf {
    uint8_t used = 0;
    int32_t width = 0, height = 0;
    std::vector<unsigned char> pixels;
};
struct UndoSlot {
    int slot = -1;
    UndoSlotHalf texture, bump;
    uint8_t opacity = 100, glowMode = 0, alpha = 0;
    uint16_t glowValue = 0;
};
// A slot's half whole, as the scene file stores it: its fields and its images (pixels, PNG and
// JPEG 2000 copies); the derived copies (reduced image, glow copy, normal map) are made again by
// the reload.
struct UndoWholeHalf {
    InfoTexture fields;  // its pointers unused
    std::vector<unsigned char> pixels, png, jp2;
};
struct UndoSlots {
    std::vector<UndoSlot> slots;
    // The commands over all textures: every slot's two halves (texture, bump map), in slot order.
    std::vector<UndoWholeHalf> textures, bumps;
};

// One object's name (its 128 bytes as the record stores them), and one stored placement of an
// added object (record 0 to 3; `had` 0 when the slot held none).
struct UndoObjectName {
    bool added = false;
    int index = 0;
    char name[128] = {};
    // The attribute text, which the names of impostors rewrite beside the name.
    bool hadText = false;
    std::string text;
};
struct UndoStoredPlacement {
    int index = 0, record = 0;
    bool had = false;
    AddedTransform value = {};
};
struct UndoValues {
    std::vector<UndoObjectName> names;
    std::vector<UndoStoredPlacement> stored;
    bool hadScript = false;  // the scene's script text, when it had one
    std::string script;
    LightingValues lighting = {};  // the lighting records
    CRGBA lightColour = {};        // and the colour given to new lights (LIGHTCOLOR)
    bool keepsLighting = false;    // both kept (the lighting records, the typed lines, the bakes)
    // The typed lines' records: the scene's lights as the file stores them (those below the
    // larger of the two counts: a line's light past them is outside the counts again once the
    // counts are back), the lighting colours and LIGHTCOLOR.
    bool keepsLights = false;
    int nbLights = 0, renderLights = 0;
    std::vector<CLightAPI> lights;
    std::vector<float> penumbrae;
    std::vector<int> shadowOptions;
    // The reflection's records: every slot's opacity, which the mirror's percent sets.
    std::vector<uint8_t> opacities;
    std::vector<int> selected;     // WorldObjectSelected, the selection records
};

struct UndoSlotUse {
    uint8_t before[SCENE_TEXTURES] = {};  // 1: the texture half in use, 2: the bump half
    std::vector<int> filled;              // slots the command filled, ascending
};

namespace {

uint32_t lastSerial = 0;

void freeConversion(UndoConversion* c)
{
    if (!c) return;
    for (UndoConverted& e : c->moved) {
        releaseCopy(e.copy);
        releaseTree(e.tree);
    }
    delete c;
}

// Everything a record owns released.
void freeRecord(Modification& m)
{
    releaseCopy(m.copy);
    releaseCopy(m.copy2);
    m.copy = m.copy2 = nullptr;
    freeEntries(m, true);
    releaseTree(m.tree);
    delete[] m.moves_added;
    delete[] m.moves_world;
    m.moves_added = m.moves_world = nullptr;
    for (int k = 0; m.table && k < m.table_count && k < UNDO_TABLE; k++) delete m.table[k];
    delete[] m.table;
    m.table = nullptr;
    m.table_count = 0;
    delete[] m.selection;
    m.selection = nullptr;
    delete m.marks;
    m.marks = nullptr;
    freeConversion(m.conversion);
    m.conversion = nullptr;
    delete m.textureSlots;
    m.textureSlots = nullptr;
    delete m.values;
    m.values = nullptr;
    delete m.slotUse;
    m.slotUse = nullptr;
}

// Slot 0 (or 63) as InsertUndo leaves it.
void clearSlot(Modification& m)
{
    m = Modification();
    m.type = m.valid = m.valid2 = m.world_count = m.count = m.count2 = -1;
}

void moveRecord(Modification& dst, Modification& src)
{
    dst = std::move(src);
    // The moved-from list is empty; its pointers now belong to dst.
    src.copy = src.copy2 = nullptr;
    src.tree = UndoTree();
    src.moves_added = src.moves_world = nullptr;
    src.selection = nullptr;
    src.table = nullptr;
    src.marks = nullptr;
    src.conversion = nullptr;
    src.textureSlots = nullptr;
    src.values = nullptr;
    src.slotUse = nullptr;
}

// The extra state a record may keep (below, with the tag records).
UndoMarks& extras(Modification& m);
void keepMarks(UndoMarks& marks, bool added, int i, bool positions = false);
void keepShapes(Modification& m);
void keepSmoothing(Modification& m);
void keepLinks(Modification& m);

// ------------------------------------------------------------------ snapshots
// A new record of the command: type, the current and second indices, the log's line count.
Modification& begin(int id, int logBefore)
{
    // A command that takes a record changes the scene: it counts as not saved.
    SCENE_MODIFIED = 1;
    InsertUndo();
    Modification& m = Undo[0];
    m.serial = ++lastSerial;
    m.slotUse = new UndoSlotUse;
    for (int s = 0; s < SCENE_TEXTURES; s++)
        m.slotUse->before[s] = (uint8_t)((Scene.Textures[s].used == 1 ? 1 : 0) | (Scene.Bumps[s].used == 1 ? 2 : 0));
    m.type = id;
    m.index = Scene.CurrentWorldObject;
    m.index2 = Scene.SecondSelectedObject;
    m.log_count = logBefore;
    m.toggleAdded = TOGGLE_ADDED;
    m.toggleSelection = TOGGLE_SELECTION;
    m.currentBefore = Scene.CurrentWorldObject;
    m.previousBefore = Scene.PreviousWorldObject;
    m.viewDistance = Scene.ViewDistance;
    return m;
}

UndoEntry entryOf(int i, CObject3D* o, int kind)
{
    UndoEntry e;
    e.index = i;
    e.kind = (int16_t)kind;
    e.pos = o->Coo;
    e.rot = o->Rot;
    if (kind == 0) e.copy = savedCopy(o);
    return e;
}

// A multi-selection record of the array: one entry per selected object (copies for kind 0,
// placements for kind 1).
Modification& selectionRecord(int id, int log, int mode, int kind)
{
    const bool added = TOGGLE_ADDED != 0;
    Modification& m = begin(id, log);
    m.mode = mode;
    m.added = added;
    for (int i = 0; i < countOf(added) && i < UNDO_OBJECTS; i++) {
        if (!selected(added, i)) continue;
        // A copy is null when a worker command was cancelled meanwhile: that object is unchanged,
        // its entry puts nothing back.
        UndoEntry e = entryOf(i, table(added)[i], 1);
        e.kind = (int16_t)kind;
        if (kind == 0) e.copy = cancellableSavedCopy(table(added)[i]);
        m.entries.Add(e);
    }
    return m;
}

void objectSnapshot(int id, int log)
{
    if (TabKeys[32]) TA_last = 0;
    const bool added = TOGGLE_ADDED != 0;
    if (TOGGLE_SELECTION) {
        const bool placements = TabKeys[13] != 0;
        selectionRecord(id, log, placements ? 2 : 1, placements ? 1 : 0);
        return;
    }
    if (TOGGLE_TREEEDIT) return;
    CObject3D* o = currentObject();
    if (!o) return;
    Modification& m = begin(id, log);
    // A worker command cancelled while this is made leaves the record without its copy: it ends at
    // its cancel poll right after, having changed nothing, and the undo puts back nothing.
    m.copy = cancellableSavedCopy(o);
    m.added = added;
    if (!added) m.tree = storedTree(m.index);
}

// The placement of the current object, with the added objects linked under an added one.
void placementSnapshot(int id, int log)
{
    CObject3D* o = currentObject();
    if (!o) return;
    Modification& m = begin(id, log);
    m.added = TOGGLE_ADDED != 0;
    m.with_copy = 0;
    m.pos = o->Coo;
    m.rot = o->Rot;
    if (m.added && HasChilds(m.index) >= 0) {
        m.mode = 1;
        ZOR& z = Scene;
        for (int i = 0; i < z.NbAddedObjects && i < UNDO_OBJECTS; i++)
            if (z.AddedObjects[i]) z.AddedObjects[i]->Rare->LinkDepth = 0;
        z.TagAddedLink(0, m.index);
        o->Rare->LinkDepth = -1;
        for (int i = 0; i < z.NbAddedObjects && i < UNDO_OBJECTS; i++)
            if (z.AddedObjects[i] && z.AddedObjects[i]->Rare->LinkDepth != 0)
                m.entries.Add(entryOf(i, z.AddedObjects[i], 1));
    }
}

void stepCounter()
{
    SELECT_VERTICES_COUNT_UNLOAD = (SELECT_VERTICES_COUNT_UNLOAD + 1) % CONGRUENCE_SELECT_VERTICES_MODIF_COUNTER;
}

// The nudges: the step counter restarts when the kind of nudge changes.
void nudgeKind(int kind)
{
    if (OldwmId != kind) SELECT_VERTICES_COUNT_UNLOAD = 0;
    OldwmId = kind;
}

void translationSnapshot(int id, int log)
{
    if (id != 15682) nudgeKind(1);
    const bool added = TOGGLE_ADDED != 0;
    if (TOGGLE_SELECTION) {
        selectionRecord(id, log, 1, 1);
        return;
    }
    if (TabKeys[32]) TA_last = 0;
    if (TOGGLE_TREEEDIT || TOGGLE_GREEN) return;
    // The transform switch: the nudges move the marked vertices, which a copy keeps.
    if (!Scene.VertexSelection) return placementSnapshot(id, log);
    CObject3D* o = currentObject();
    if (!o) return;
    // Nudges of the same object's vertices share a record; one of another object (or after
    // another command) opens its own, or its change would be in none.
    const Modification& last = Undo[0];
    const bool sameRun = nb_Undo > 0 && last.with_copy == 1 && last.index == Scene.CurrentWorldObject &&
                         last.added == (added ? 1 : 0) && kindOf(last.type) == TRANSLATION;
    if (!sameRun) SELECT_VERTICES_COUNT_UNLOAD = 0;
    if (SELECT_VERTICES_COUNT_UNLOAD == 0) {
        Modification& m = begin(id, log);
        m.with_copy = 1;
        m.copy = savedCopy(o);
        m.added = added;
    }
    stepCounter();
}

void rotationSnapshot(int id, int log)
{
    if (id >= 40062 && id <= 40067) nudgeKind(2);
    if (TabKeys[32]) TA_last = 0;
    const bool added = TOGGLE_ADDED != 0;
    if (TOGGLE_SELECTION) {
        selectionRecord(id, log, 1, 0);
        return;
    }
    if (TOGGLE_GREEN || TOGGLE_TREEEDIT) return;
    if (!Scene.VertexSelection) return placementSnapshot(id, log);
    CObject3D* o = currentObject();
    if (!o) return;
    Modification& m = begin(id, log);
    m.with_copy = 1;
    m.copy = savedCopy(o);
    m.added = added;
    stepCounter();
}

// A record of counts only: index the number of objects of the array the command adds to.
void creationSnapshot(int log, bool added, int type)
{
    Modification& m = begin(type, log);
    m.index = countOf(added);
    m.index2 = Scene.CurrentWorldObject;
    m.added = added;
    m.mode = 0;
    // The undo deletes what was made, which leaves its slot's smooth byte at the default.
    if (!added) keepSmoothing(m);
}

// The keyframe record when its tracks hold frames (frame + 1 entries each).
anim_class* keyTracks()
{
    anim_class* a = Scene.AnimContainer;
    return a && a->active && a->frame > 0 ? a : nullptr;
}

template <class T>
void keepTrack(std::vector<T>& out, const T* track, int n)
{
    if (track) out.assign(track, track + n);
}

template <class T>
void putTrack(T* track, const std::vector<T>& values, int n)
{
    if (track && (int)values.size() == n) std::memcpy(track, values.data(), sizeof(T) * (size_t)n);
}

// What a conversion is about to move and release: the objects that go (the selected ones of the
// source list in multi-selection, else its current one; none when the command will not run) and
// the tables of both lists that it rewrites.
UndoConversion* conversionBackup(int id)
{
    if (id != 261 && id != 277 && id != 378) return nullptr;
    ZOR& z = Scene;
    UndoConversion* c = new UndoConversion;
    c->fromAdded = id == 277;
    const bool runs = c->fromAdded ? TOGGLE_ADDED == 1 && !TOGGLE_GREEN : !TOGGLE_ADDED && (TOGGLE_SELECTION || !TOGGLE_GREEN);
    const bool from = c->fromAdded;
    c->targetCount = countOf(!from);
    c->targetFirst = id == 378 ? 0 : c->targetCount;
    c->glow = z.Glow;
    anim_class* a = keyTracks();
    const int n = a ? a->frame + 1 : 0;
    for (int i = 0; runs && i < countOf(from) && i < UNDO_OBJECTS; i++) {
        CObject3D* o = objectAt(from, i);
        if (!o || !(TOGGLE_SELECTION ? WorldObjectSelected[i] != 0 : i == z.CurrentWorldObject)) continue;
        UndoConverted e;
        e.index = i;
        e.copy = savedCopy(o);
        e.env = o->Env;
        if (from) {
            e.shape = z.AddedCollisionShape[i];
            e.visible = z.AddedVisible[i];
            e.shadows = z.AddedShadowsToggle[i];
            e.animated = z.AddedAnimated[i];
            e.method = z.AddedMethods[i];
            for (int t = 0; t < 4; t++)
                if (AddedTransform* r = z.AddedTransforms[i][t]) {
                    e.hasTransform[t] = true;
                    e.transforms[t] = *r;
                }
            if (a) {
                e.startPosition = a->startPositionAdded[i];
                e.startRotation = a->startRotationAdded[i];
                keepTrack(e.position, a->positionAddedKeys[i], n);
                keepTrack(e.rotation, a->rotationAddedKeys[i], n);
                keepTrack(e.quaternion, a->quaternionAddedKeys[i], n);
                keepTrack(e.pose, a->morphKeys[i], n);
            }
        } else {
            e.smoothing = z.WorldSmoothing[i];
            e.visible = z.WorldVisible[i];
            e.shadows = z.WorldShadowsToggle[i];
            e.animated = z.WorldAnimated[i];
            e.method = z.WorldMethods[i];
            e.tree = storedTree(i);
            if (a) {
                e.startPosition = a->startPosition[i];
                e.startRotation = a->startRotation[i];
                keepTrack(e.position, a->positionKeys[i], n);
                keepTrack(e.rotation, a->rotationKeys[i], n);
                keepTrack(e.pose, a->poseKeys[i], n);
            }
        }
        c->moved.push_back(std::move(e));
    }
    for (bool added : {false, true})
        for (int i = 0; i < countOf(added) && i < UNDO_OBJECTS; i++) {
            (added ? c->addedVisible : c->worldVisible).push_back(added ? z.AddedVisible[i] : z.WorldVisible[i]);
            CObject3D* o = objectAt(added, i);
            (added ? c->addedImpostor : c->worldImpostor).push_back(o ? o->ImpostorIndex : -1);
        }
    c->links.assign(z.Links, z.Links + (z.NbLinks > 0 && z.NbLinks <= SCENE_LINKS ? z.NbLinks : 0));
    return c;
}

// A moved object back in its list at its index, with what the list held for it.
void putConverted(bool added, UndoConverted& e)
{
    ZOR& z = Scene;
    const int i = e.index;
    if (!(added ? InsertAddedAt(i) : InsertWorldAt(i))) return;
    CObject3D* o = e.copy;
    e.copy = nullptr;
    wakeCopy(o);
    o->Modified = 1;
    o->Env = e.env;
    anim_class* a = keyTracks();
    const int n = a ? a->frame + 1 : 0;
    if (added) {
        z.AddedObjects[i] = o;
        z.AddedCollisionShape[i] = e.shape;
        z.AddedVisible[i] = e.visible;
        z.AddedShadowsToggle[i] = e.shadows;
        z.AddedAnimated[i] = e.animated;
        z.AddedMethods[i] = e.method;
        for (int t = 0; t < 4; t++) z.AddedTransforms[i][t] = e.hasTransform[t] ? new AddedTransform(e.transforms[t]) : nullptr;
        if (a) {
            a->startPositionAdded[i] = e.startPosition;
            a->startRotationAdded[i] = e.startRotation;
            putTrack(a->positionAddedKeys[i], e.position, n);
            putTrack(a->rotationAddedKeys[i], e.rotation, n);
            putTrack(a->quaternionAddedKeys[i], e.quaternion, n);
            putTrack(a->morphKeys[i], e.pose, n);
        }
    } else {
        z.WorldObjects[i] = o;
        z.WorldSmoothing[i] = e.smoothing;
        z.WorldVisible[i] = e.visible;
        z.WorldShadowsToggle[i] = e.shadows;
        z.WorldAnimated[i] = e.animated;
        z.WorldMethods[i] = e.method;
        putTree(i, e.tree);
        if (a) {
            a->startPosition[i] = e.startPosition;
            a->startRotation[i] = e.startRotation;
            putTrack(a->positionKeys[i], e.position, n);
            putTrack(a->rotationKeys[i], e.rotation, n);
            putTrack(a->poseKeys[i], e.pose, n);
        }
    }
}

// The conversion undone: the moved objects, as the command left them in the target list, are
// deleted with everything that list holds for them; their copies go back to their places in the
// source list with their tables; then the shown bytes, impostor sources and links of both lists
// as they were.
void undoConversion(Modification& m)
{
    UndoConversion& c = *m.conversion;
    ZOR& z = Scene;
    const bool target = !c.fromAdded;
    const int k = countOf(target) - c.targetCount;
    if (k > 0 && k == (int)c.moved.size() && c.targetFirst + k <= countOf(target)) {
        for (int j = c.targetFirst + k - 1; j >= c.targetFirst; j--) {
            if (target) DeleteAddedbyNum(j);
            else DeleteWorldbyNum(j);
        }
        for (UndoConverted& e : c.moved) putConverted(c.fromAdded, e);
    }
    for (bool added : {false, true}) {
        const std::vector<uint8_t>& shown = added ? c.addedVisible : c.worldVisible;
        const std::vector<int>& impostor = added ? c.addedImpostor : c.worldImpostor;
        for (size_t i = 0; i < shown.size() && (int)i < countOf(added); i++) {
            (added ? z.AddedVisible : z.WorldVisible)[i] = shown[i];
            if (CObject3D* o = objectAt(added, (int)i)) {
                o->ImpostorIndex = impostor[i];
                o->Modified = 1;
            }
        }
    }
    z.NbLinks = (int)c.links.size();
    if (!c.links.empty()) std::memcpy(z.Links, c.links.data(), sizeof(LinkRecord) * c.links.size());
    z.Glow = c.glow;
    for (int i = 0; i < UNDO_OBJECTS; i++) WorldObjectSelected[i] = m.selection ? (int8_t)m.selection[i] : 0;
}

void conversionSnapshot(int id, int log)
{
    const bool added = TOGGLE_ADDED != 0;
    if (TOGGLE_SELECTION) {
        bool any = false;
        for (int i = 0; i < countOf(added) && i < UNDO_OBJECTS && !any; i++) any = selected(added, i);
        // The command still switches the modes, shows every object and records its line: the
        // record takes them back.
        if (!any) POK_INFO("You must select at least one object.");
    }
    Modification& m = begin(id, log);
    m.first_new = 0;
    m.added = added;
    m.mode = TOGGLE_SELECTION;
    m.count = Scene.NbWorldObjects;
    m.count2 = Scene.NbAddedObjects;
    InitUndoMoves();
    m.conversion = conversionBackup(id);
    if (m.conversion) {
        keepShapes(m);
        keepSmoothing(m);
    }
}

void interiorSnapshot(int id, int log)
{
    const bool added = TOGGLE_ADDED != 0;
    if (TOGGLE_SELECTION) {
        Modification& m = begin(id, log);
        m.mode = 1;
        m.added = added;
        for (int i = 0; i < countOf(added) && i < UNDO_OBJECTS; i++)
            if (selected(added, i) && !(added && table(added)[i]->Status > 87))
                m.entries.Add(entryOf(i, table(added)[i], 0));
        return;
    }
    CObject3D* o = currentObject();
    if (!o) return;
    if (added) {
        if (o->Status > 87 || TOGGLE_TREEEDIT) return;
        Modification& m = begin(id, log);
        m.copy = savedCopy(o);
        m.added = 1;
        return;
    }
    Modification& m = begin(id, log);
    m.copy = savedCopy(o);
    m.added = 0;
}

// A copy of a two-object command's operand with a copy of its first child object.
CObject3D* operandCopy(CObject3D* o)
{
    CObject3D* c = recordCopy(o);
    if (o->Child) c->Child = o->Child->Duplicate2();
    keepWideMarks(c);
    c->sleepLater();
    return c;
}

void twoObjectSnapshot(int id, int log)
{
    if (TOGGLE_SELECTION || TOGGLE_ADDED) return;
    const int a = Scene.CurrentWorldObject, b = Scene.SecondSelectedObject;
    CObject3D* oa = objectAt(false, a);
    CObject3D* ob = objectAt(false, b);
    if (!oa || !ob || a == b) return;
    Modification& m = begin(id, log);
    m.valid = m.valid2 = 1;
    m.copy = operandCopy(oa);
    m.copy2 = operandCopy(ob);
    m.flagbyte = Scene.WorldSmoothing[a];
    m.flagbyte2 = Scene.WorldSmoothing[b];
    m.world_count = Scene.NbWorldObjects;
    keepSmoothing(m);
}

void detachSnapshot(int id, int log)
{
    if (TOGGLE_SELECTION || TOGGLE_ADDED) return;
    CObject3D* o = currentObject();
    if (!o) return;
    Modification& m = begin(id, log);
    m.copy = savedCopy(o);
    m.world_count = Scene.NbWorldObjects;
    keepSmoothing(m);
}

// The copy of an object about to be deleted takes over its fourth attached object. It is made in
// pieces that poll the command worker's cancel (the splat builds delete clouds of millions of
// points): null once the cancel came, the object untouched.
CObject3D* deletedCopy(CObject3D* o)
{
    CObject3D* c = recordCopy(o, workerCancelled);
    if (!c) return nullptr;
    c->SubObject = o->SubObject;
    o->SubObject = nullptr;
    keepWideMarks(c);
    c->sleepLater();
    return c;
}

// A deleted world object's shown, shadow and animation switches (its collision byte unused).
UndoAddedTables worldTables(int i)
{
    const ZOR& z = Scene;
    UndoAddedTables t;
    t.visible = z.WorldVisible[i];
    t.shadows = z.WorldShadowsToggle[i];
    t.animated = z.WorldAnimated[i];
    return t;
}

UndoAddedTables addedTables(int i)
{
    const ZOR& z = Scene;
    UndoAddedTables t;
    t.shape = z.AddedCollisionShape[i];
    t.visible = z.AddedVisible[i];
    t.shadows = z.AddedShadowsToggle[i];
    t.animated = z.AddedAnimated[i];
    return t;
}

// The scene's centring moves every object of both lists, the added objects' stored placements
// and the lights: entries of kinds WORLD_PLACE, ADDED_PLACE (index, position, rotation),
// ADDED_STORED (index 4 x object + record, position), LIGHT_PLACE (index, position, colour in rot)
// and LIGHT_FALLOFF (index, attenuation and range in pos.x and pos.y).
enum PlacementEntry : int16_t { WORLD_PLACE = 11, ADDED_PLACE, ADDED_STORED, LIGHT_PLACE, LIGHT_FALLOFF };

void scenePlacementSnapshot(int id, int log)
{
    Modification& m = begin(id, log);
    ZOR& z = Scene;
    auto add = [&m](int index, int16_t kind, CVector pos, CVector rot) {
        UndoEntry e;
        e.index = index;
        e.kind = kind;
        e.pos = pos;
        e.rot = rot;
        m.entries.Add(e);
    };
    for (int i = 0; i < z.NbWorldObjects && i < UNDO_OBJECTS; i++)
        if (CObject3D* o = z.WorldObjects[i]) add(i, WORLD_PLACE, o->Coo, o->Rot);
    for (int i = 0; i < z.NbAddedObjects && i < UNDO_OBJECTS; i++) {
        if (CObject3D* o = z.AddedObjects[i]) add(i, ADDED_PLACE, o->Coo, o->Rot);
        if (z.AddedTransforms)
            for (int t = 0; t < 4; t++)
                if (AddedTransform* r = z.AddedTransforms[i][t]) add(4 * i + t, ADDED_STORED, r->Position, r->Rotation);
    }
    for (int l = 0; l < Render.NumberOfLights && l < NUMBER_OF_LIGHTS; l++) {
        const CLightAPI& L = Render.Lights[l];
        add(l, LIGHT_PLACE, L.Position, vmake(L.Color[0], L.Color[1], L.Color[2]));
        add(l, LIGHT_FALLOFF, vmake(L.Attenuation, L.Range, 0), vmake(0, 0, 0));
    }
}

void undoScenePlacement(Modification& m)
{
    ZOR& z = Scene;
    CVector colour[NUMBER_OF_LIGHTS] = {};
    for (UndoEntry* e = m.entries.GetFirst(); e; e = m.entries.GetNext()) {
        const int i = e->index;
        switch (e->kind) {
        case WORLD_PLACE:
        case ADDED_PLACE:
            if (CObject3D* o = objectAt(e->kind == ADDED_PLACE, i)) {
                o->Coo = e->pos;
                o->Rot = e->rot;
                o->Modified = 1;
            }
            break;
        case ADDED_STORED:
            if (z.AddedTransforms && i / 4 < z.NbAddedObjects)
                if (AddedTransform* r = z.AddedTransforms[i / 4][i % 4]) r->Position = e->pos;
            break;
        case LIGHT_PLACE:
            if (i >= 0 && i < NUMBER_OF_LIGHTS) {
                Render.Lights[i].Position = e->pos;
                colour[i] = e->rot;
            }
            break;
        case LIGHT_FALLOFF:
            if (i >= 0 && i < NUMBER_OF_LIGHTS)
                Render.SetLightPoint(i, Render.Lights[i].Position, colour[i].x, colour[i].y, colour[i].z, e->pos.x,
                                     e->pos.y);
            break;
        default: break;
        }
    }
    freeEntries(m, true);
}

void deleteSnapshot(int id, int log)
{
    if (TOGGLE_GREEN) return;
    // The splat builds refuse without added objects, in multi-selection and on the added list:
    // no record then (its undo would put the current object back beside itself).
    if ((id == 16684 || id == 16703) && (Scene.NbAddedObjects == 0 || TOGGLE_SELECTION || TOGGLE_ADDED)) return;
    CObject3D* current = currentObject();
    if (!current) return;
    const bool added = TOGGLE_ADDED != 0;
    Modification& m = begin(id, log);
    m.added = added;
    // The splat builds remove their cloud and append what they build: undone, those go too. A
    // build that was cancelled or refused leaves the cloud in its slot (the world count as here).
    m.added_before = Scene.NbAddedObjects;
    m.world_count = Scene.NbWorldObjects;
    keepLinks(m);  // the deletion drops the links of the deleted objects
    ZOR& z = Scene;
    if (TOGGLE_SELECTION) {
        m.mode = 1;
        for (int i = 0; i < countOf(added) && i < UNDO_OBJECTS; i++) {
            if (!selected(added, i)) continue;
            UndoEntry e;
            e.index = i;
            e.kind = 0;
            e.copy = deletedCopy(table(added)[i]);
            if (!e.copy) return;  // cancelled: the command ends before it begins
            if (!added) {
                e.tree = storedTree(i);
                e.flagbyte = z.WorldSmoothing[i];
                e.tables = worldTables(i);
            } else {
                e.tables = addedTables(i);
            }
            m.entries.Add(e);
        }
        return;
    }
    const int i = m.index;
    m.copy = deletedCopy(current);
    if (!m.copy) return;  // cancelled: the command ends before it begins, the object in place
    if (added) {
        m.env = current->Env;
        m.tables = addedTables(i);
        return;
    }
    m.flagbyte = z.WorldSmoothing[i];
    m.tables = worldTables(i);
    m.tree = storedTree(i);
    // The temporary nodes go with the record: the deletion then does not free them.
    const int n = z.NbNodes[i] > 0 ? (z.NbNodes[i] < UNDO_TABLE ? z.NbNodes[i] : UNDO_TABLE) : 0;
    if (n > 0 && !m.table) m.table = new CNode*[UNDO_TABLE]();
    for (int k = 0; k < n; k++) {
        m.table[k] = z.Nodes[i][k];
        z.Nodes[i][k] = nullptr;
    }
    m.table_count = n;
    z.NbNodes[i] = 0;
}

void duplicateSnapshot(int id, int log)
{
    const bool added = TOGGLE_ADDED != 0;
    Modification& m = begin(id, log);
    m.first_new = 0;
    m.count = countOf(added);
    m.added = added;
    if (added) keepShapes(m);
    else keepSmoothing(m);
    // Extract marks the faces it takes.
    if (id == 687 && !TOGGLE_SELECTION) keepMarks(extras(m), added, m.index);
    if (!TOGGLE_SELECTION) {
        m.mode = 0;
        return;
    }
    m.mode = 1;
    for (int i = 0; i < countOf(added) && i < UNDO_OBJECTS; i++)
        if (selected(added, i)) {
            UndoEntry e;
            e.index = i;
            e.kind = 0;
            m.entries.Add(e);
            m.first_new++;
        }
}

// The lights below the larger of the scene's and the device's counts.
int keptLights() { return std::max(0, std::min(NUMBER_OF_LIGHTS, std::max(Scene.NbLights, Render.NumberOfLights))); }

// The scene's lights, lighting colours and LIGHTCOLOR into the record.
void keepLights(Modification& m)
{
    ZOR& z = Scene;
    if (!m.values) m.values = new UndoValues;
    UndoValues& v = *m.values;
    v.keepsLights = v.keepsLighting = true;
    v.lighting = SceneLightingValues(z);
    v.lightColour = LIGHTCOLOR;
    v.nbLights = z.NbLights;
    v.renderLights = Render.NumberOfLights;
    const int n = keptLights();
    v.lights.assign(Render.Lights, Render.Lights + n);
    if (z.SoftPenumbra) v.penumbrae.assign(z.SoftPenumbra, z.SoftPenumbra + std::min(n, SCENE_LIGHT_OPTIONS));
    if (z.LightShadowOptions)
        v.shadowOptions.assign(z.LightShadowOptions, z.LightShadowOptions + std::min(n, SCENE_LIGHT_OPTIONS));
}

void putLightsBack(const UndoValues& v)
{
    ZOR& z = Scene;
    std::copy(v.lights.begin(), v.lights.end(), Render.Lights);
    if (z.SoftPenumbra) std::copy(v.penumbrae.begin(), v.penumbrae.end(), z.SoftPenumbra);
    if (z.LightShadowOptions) std::copy(v.shadowOptions.begin(), v.shadowOptions.end(), z.LightShadowOptions);
    z.NbLights = v.nbLights;
    Render.NumberOfLights = v.renderLights;
    ApplyLightingValues(z, v.lighting, true);
    LIGHTCOLOR = v.lightColour;
}

void wholeArraySnapshot(int id, int log)
{
    const bool added = TOGGLE_ADDED != 0;
    Modification& m = begin(id, log);
    m.mode = TOGGLE_SELECTION;
    m.added = added;
    m.count = countOf(added);
    // The grids and shaped copies of an added object append world objects: those go again.
    m.count2 = countOf(!added);
    // An added object removed takes its links with it (the merge of added objects).
    if (added) keepLinks(m);
    else keepSmoothing(m);
    for (int i = 0; i < m.count && i < UNDO_OBJECTS; i++) {
        CObject3D* o = table(added)[i];
        if (!o) continue;
        UndoEntry e = entryOf(i, o, 0);
        e.kind = (int16_t)(WorldObjectSelected[i] ? 1 : 0);
        // The switches of the slot, which the removals and appends move with their objects.
        e.tables = added ? addedTables(i) : worldTables(i);
        // A world object's bone tree, which the detaching and dissociating commands drop.
        if (!added) e.tree = storedTree(i);
        m.entries.Add(e);
        m.first_new++;
    }
    // The links between added objects name them by index: an order change moves them too.
    if (added) keepLinks(m);
    // A typed line may set the lights and the lighting colours (ADDLIGHT, AMBIENT, LIGHTCOLOR...).
    if (id == 99999) keepLights(m);
}

// The texture slots the faces of o use.
template <class F>
void forSlotsOf(CObject3D* o, F f)
{
    bool used[SCENE_TEXTURES] = {};
    for (int k = 0; k < o->nFaces; k++)
        if (o->Faces[k].nT >= 0 && o->Faces[k].nT < SCENE_TEXTURES) used[o->Faces[k].nT] = true;
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (used[s]) f(s);
}

void textureSnapshot(int id, int log)
{
    CObject3D* o = currentObject();
    if (!o) return;
    Modification& m = begin(id, log);
    m.copy = savedCopy(o);
    m.added = TOGGLE_ADDED != 0;
    forSlotsOf(o, [](int s) { Scene.SaveBackupTexture(s); });
}

UndoSlotHalf slotHalf(const InfoTexture& t, int bytes)
{
    UndoSlotHalf h;
    h.used = t.used;
    if (t.used != 1 || !t.pixels || t.width < 1 || t.height < 1) return h;
    h.width = t.width;
    h.height = t.height;
    h.pixels.assign(t.pixels, t.pixels + (size_t)t.width * t.height * bytes);
    return h;
}

// A slot's texture and bump map as a record keeps them.
UndoSlot keptSlot(int s)
{
    Scene.WaitThreads();
    UndoSlot u;
    u.slot = s;
    const InfoTexture& t = Scene.Textures[s];
    u.texture = slotHalf(t, 4);
    u.bump = slotHalf(Scene.Bumps[s], 1);
    u.opacity = t.opacity;
    u.glowMode = t.glowMode;
    u.glowValue = t.glowValue;
    u.alpha = t.alpha;
    return u;
}

// The strip's chosen slot and the first free slot, which a duplicate or a paste fills.
void slotsSnapshot(int id, int log)
{
    int chosen = -1;
    if (SELECTED_TEXTURE >= 0 && SELECTED_TEXTURE < SCENE_TEXTURES) chosen = CORRESPONDACE_TEXTURE[SELECTED_TEXTURE];
    if (chosen < 0 || chosen >= SCENE_TEXTURES) chosen = -1;
    const int free = Scene.GetIndexTextureNotUsed();
    if (chosen < 0 && (free < 0 || free >= SCENE_TEXTURES)) return;
    Modification& m = begin(id, log);
    m.textureSlots = new UndoSlots;
    for (int s : {chosen, free}) {
        if (s < 0 || s >= SCENE_TEXTURES || (s == free && s == chosen)) continue;
        m.textureSlots->slots.push_back(keptSlot(s));
    }
}

// The texturings: the current object, the slot the new texture takes and, for the texturing from
// the previous object, that object (its face marks cleared, a cloud's vertex colours packed into
// its vertices).
void texturingSnapshot(int id, int log)
{
    CObject3D* o = currentObject();
    if (!o || TOGGLE_SELECTION || TOGGLE_TREEEDIT) return;
    Modification& m = begin(id, log);
    m.copy = cancellableSavedCopy(o);
    m.added = TOGGLE_ADDED != 0;
    if (!m.added) m.tree = storedTree(m.index);
    const int previous = Scene.PreviousWorldObject;
    if (id == 16490 && previous != m.index)
        if (CObject3D* p = objectAt(m.added != 0, previous)) m.entries.Add(entryOf(previous, p, 0));
    const int free = Scene.GetIndexTextureNotUsed();
    if (free < 0 || free >= SCENE_TEXTURES) return;
    m.textureSlots = new UndoSlots;
    m.textureSlots->slots.push_back(keptSlot(free));
}

UndoWholeHalf wholeHalf(const InfoTexture& t, size_t bytes)
{
    UndoWholeHalf h;
    h.fields = t;
    h.fields.pixels = h.fields.pixels512 = h.fields.png = h.fields.jp2 = h.fields.glowPixels = h.fields.normalMap = nullptr;
    if (t.pixels && t.width > 0 && t.height > 0) h.pixels.assign(t.pixels, t.pixels + (size_t)t.width * t.height * bytes);
    if (t.png && t.pngSize > 0) h.png.assign(t.png, t.png + t.pngSize);
    if (t.jp2 && t.jp2Size > 0) h.jp2.assign(t.jp2, t.jp2 + t.jp2Size);
    return h;
}

// Every slot kept whole; without the memory for the copy no record is made.
bool allSlotsSnapshot(int id, int log)
{
    Scene.WaitThreads();
    std::unique_ptr<UndoSlots> all;
    try {
        all.reset(new UndoSlots);
        all->textures.reserve(SCENE_TEXTURES);
        all->bumps.reserve(SCENE_TEXTURES);
        for (int s = 0; s < SCENE_TEXTURES; s++) {
            all->textures.push_back(wholeHalf(Scene.Textures[s], 4));
            all->bumps.push_back(wholeHalf(Scene.Bumps[s], 1));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    Modification& m = begin(id, log);
    m.textureSlots = all.release();
    return true;
}

unsigned char* copyOf(const std::vector<unsigned char>& v)
{
    if (v.empty()) return nullptr;
    unsigned char* p = (unsigned char*)std::malloc(v.size());
    if (p) std::memcpy(p, v.data(), v.size());
    return p;
}

void putHalf(InfoTexture& t, const UndoWholeHalf& h)
{
    t = h.fields;
    t.pixels = copyOf(h.pixels);
    t.png = copyOf(h.png);
    t.pngSize = t.png ? (int32_t)h.png.size() : 0;
    t.jp2 = copyOf(h.jp2);
    t.jp2Size = t.jp2 ? (int32_t)h.jp2.size() : 0;
    // A copy that could not be made leaves the half unused rather than pointing at nothing.
    if ((t.pixels == nullptr) != h.pixels.empty()) t.used = 0;
}

bool sameBytes(const unsigned char* p, size_t n, const std::vector<unsigned char>& v)
{
    return v.size() == (p ? n : 0) && (v.empty() || std::memcmp(p, v.data(), n) == 0);
}

// The half holds what was kept (its fields and images).
bool unchanged(const InfoTexture& t, const UndoWholeHalf& h, size_t bytes)
{
    const InfoTexture& f = h.fields;
    if (t.used != f.used || t.alpha != f.alpha || t.width != f.width || t.height != f.height ||
        t.opacity != f.opacity || t.glowMode != f.glowMode || t.glowValue != f.glowValue || t.kind != f.kind ||
        t.kindValue != f.kindValue || t.generated != f.generated || t.status != f.status || t.fullSize != f.fullSize ||
        t.averageColor != f.averageColor)
        return false;
    const size_t n = t.width > 0 && t.height > 0 ? (size_t)t.width * t.height * bytes : 0;
    return sameBytes(t.pixels, n, h.pixels) && sameBytes(t.png, t.png ? (size_t)t.pngSize : 0, h.png) &&
           sameBytes(t.jp2, t.jp2 ? (size_t)t.jp2Size : 0, h.jp2);
}

// The slots the command changed get their halves back (the others, and their texture-undo
// backups, stay as they are).
void undoAllSlots(const UndoSlots& all)
{
    bool strip = false;
    for (int s = 0; s < SCENE_TEXTURES && s < (int)all.textures.size() && s < (int)all.bumps.size(); s++) {
        const UndoWholeHalf &t = all.textures[s], &b = all.bumps[s];
        InfoTexture &now = Scene.Textures[s], &nowBump = Scene.Bumps[s];
        if (unchanged(now, t, 4) && unchanged(nowBump, b, 1)) continue;
        Scene.FreeTexture(s);
        std::free(now.pixels);  // also where the raw-retention mode keeps them
        std::free(nowBump.pixels);
        putHalf(now, t);
        putHalf(nowBump, b);
        // Uploaded as they are: a texture reload would code its image copies again.
        Scene.ReloadTextureAndBumpMap(s);
        strip = true;
    }
    // Slots given back or emptied: the texture strip lists them again.
    if (strip) {
        NBRE_TEXTURES_TRENDER = InitTRenderTexturesEditor();
        MargeTexturePanel(NBRE_TEXTURES_TRENDER);
    }
}

void undoSlots(Modification& m)
{
    if (!m.textureSlots) return;
    Scene.WaitThreads();
    if (!m.textureSlots->textures.empty()) return undoAllSlots(*m.textureSlots);
    for (const UndoSlot& u : m.textureSlots->slots) {
        const int s = u.slot;
        InfoTexture& t = Scene.Textures[s];
        if (u.texture.used == 1 && !u.texture.pixels.empty()) {
            unsigned char* px = (unsigned char*)std::malloc(u.texture.pixels.size());
            if (!px) continue;
            std::memcpy(px, u.texture.pixels.data(), u.texture.pixels.size());
            std::free(t.pixels);
            t.pixels = px;
            t.width = u.texture.width;
            t.height = u.texture.height;
            t.used = 1;
        } else if (u.texture.used != 1 && t.used == 1) {
            Scene.EraseTexture(s);
        }
        InfoTexture& b = Scene.Bumps[s];
        if (u.bump.used == 1 && !u.bump.pixels.empty()) {
            b.used = 0;  // InitBump replaces what the slot holds
            Scene.InitBump(s, u.bump.pixels.data(), u.bump.width, u.bump.height);
        } else if (u.bump.used != 1 && b.used == 1) {
            Scene.EmptyBumpSlot(s);
            std::free(b.pixels);
            b.pixels = nullptr;
            b.used = 0;
            b.width = b.height = 0;
        }
        if (t.used == 1) ReloadTexture22(s);
        t.opacity = u.opacity;
        t.glowMode = u.glowMode;
        t.glowValue = u.glowValue;
        t.alpha = u.alpha;
    }
}

void lightDeletedSnapshot(int log)
{
    C3DAPIBASE& r = Render;
    if (SelectedLight < 0 || SelectedLight >= r.NumberOfLights || SelectedLight >= NUMBER_OF_LIGHTS) return;
    Modification& m = begin(-333, log);
    const CLightAPI& l = r.Lights[SelectedLight];
    m.pos = l.Position;
    m.light_colour[0] = l.Color[0];
    m.light_colour[1] = l.Color[1];
    m.light_colour[2] = l.Color[2];
    m.light_colour[3] = l.Attenuation;
    m.added = 0;
}

void plantDeletedSnapshot(int log)
{
    ZOR& z = Scene;
    const int i = z.CurrentWorldObject;
    if (i < 0 || i >= z.NbVegetals || i >= UNDO_OBJECTS || !z.VegetalRecords[i]) return;
    Modification& m = begin(-222, log);
    std::memcpy(m.plant_block, z.VegetalRecords[i], VEGETAL_RECORD_BYTES);
    if (CVegetal* v = z.Vegetals[i][0]) {
        for (int k = 0; k < 5; k++) {
            m.plant_params[k] = v->RecordTextures[k];
            m.plant_params[5 + k] = v->RecordBumps[k];
        }
        m.pos = v->position;
    }
}

// ------------------------------------------------------------------ marks

void keepMarks(UndoMarks& marks, bool added, int i, bool positions)
{
    CObject3D* o = objectAt(added, i);
    if (!o) return;
    UndoMarkedObject k;
    k.added = added;
    k.index = i;
    k.vertexTag.resize((size_t)(o->nVertices > 0 ? o->nVertices : 0));
    k.vertexTag2.resize(k.vertexTag.size());
    for (size_t v = 0; v < k.vertexTag.size(); v++) {
        k.vertexTag[v] = o->Vertices[v].tag;
        k.vertexTag2[v] = o->Vertices[v].tag2;
    }
    k.faceTag.resize((size_t)(o->nFaces > 0 ? o->nFaces : 0));
    k.faceTag2.resize(k.faceTag.size());
    for (size_t f = 0; f < k.faceTag.size(); f++) {
        k.faceTag[f] = o->Faces[f].tag;
        k.faceTag2[f] = o->Faces[f].tag2;
    }
    if (positions) {
        for (size_t v = 0; v < k.vertexTag.size(); v++) {
            k.vertexCalc.push_back(o->Vertices[v].Calc);
            k.vertexNormCalc.push_back(o->Vertices[v].NormCalc);
            k.vertexGroup.push_back(o->Vertices[v].group);
        }
        for (size_t f = 0; f < k.faceTag.size(); f++) k.faceNormCalc.push_back(o->Faces[f].NormCalc);
    }
    marks.objects.push_back(std::move(k));
}

// The current and previous objects of the active list, which a volume test reads.
void volumeSnapshot(int id, int log)
{
    Modification& m = begin(id, log);
    m.added = TOGGLE_ADDED != 0;
    m.marks = new UndoMarks;
    const int c = Scene.CurrentWorldObject, p = Scene.PreviousWorldObject;
    keepMarks(*m.marks, m.added != 0, c, true);
    if (p != c) keepMarks(*m.marks, m.added != 0, p, true);
}

void marksSnapshot(int id, int log, bool all)
{
    Modification& m = begin(id, log);
    m.added = TOGGLE_ADDED != 0;
    m.marks = new UndoMarks;
    if (all) {
        for (bool added : {false, true})
            for (int i = 0; i < countOf(added) && i < UNDO_OBJECTS; i++) keepMarks(*m.marks, added, i);
    } else if (TOGGLE_SELECTION) {
        for (int i = 0; i < countOf(m.added != 0) && i < UNDO_OBJECTS; i++)
            if (selected(m.added != 0, i)) keepMarks(*m.marks, m.added != 0, i);
    } else {
        keepMarks(*m.marks, m.added != 0, m.index);
    }
}

// The marks put back on the objects that still have the vertices and faces they had.
void undoMarks(Modification& m)
{
    if (!m.marks) return;
    for (const UndoMarkedObject& k : m.marks->objects) {
        CObject3D* o = objectAt(k.added, k.index);
        if (!o || o->nVertices != (int)k.vertexTag.size() || o->nFaces != (int)k.faceTag.size()) continue;
        for (size_t v = 0; v < k.vertexTag.size(); v++) {
            o->Vertices[v].tag = k.vertexTag[v];
            o->Vertices[v].tag2 = k.vertexTag2[v];
        }
        for (size_t f = 0; f < k.faceTag.size(); f++) {
            o->Faces[f].tag = k.faceTag[f];
            o->Faces[f].tag2 = k.faceTag2[f];
        }
        for (size_t v = 0; v < k.vertexCalc.size(); v++) {
            o->Vertices[v].Calc = k.vertexCalc[v];
            o->Vertices[v].NormCalc = k.vertexNormCalc[v];
            o->Vertices[v].group = k.vertexGroup[v];
        }
        for (size_t f = 0; f < k.faceNormCalc.size(); f++) o->Faces[f].NormCalc = k.faceNormCalc[f];
        o->Modified = 1;
    }
    if (m.marks->hasLinks) {
        Scene.NbLinks = (int)m.marks->links.size();
        if (!m.marks->links.empty())
            std::memcpy(Scene.Links, m.marks->links.data(), sizeof(LinkRecord) * m.marks->links.size());
    }
    if (m.marks->addedShapes.size() == (size_t)SCENE_OBJECTS)
        std::memcpy(Scene.AddedCollisionShape, m.marks->addedShapes.data(), (size_t)SCENE_OBJECTS);
    if (m.marks->worldSmoothing.size() == (size_t)SCENE_OBJECTS)
        std::memcpy(Scene.WorldSmoothing, m.marks->worldSmoothing.data(), (size_t)SCENE_OBJECTS);
}

// The record's extra state: the marks of its current object, and the collision bytes.
UndoMarks& extras(Modification& m)
{
    if (!m.marks) m.marks = new UndoMarks;
    return *m.marks;
}

void keepLinks(Modification& m)
{
    UndoMarks& x = extras(m);
    x.hasLinks = true;
    x.links.assign(Scene.Links, Scene.Links + (Scene.NbLinks > 0 && Scene.NbLinks <= SCENE_LINKS ? Scene.NbLinks : 0));
}

void keepShapes(Modification& m)
{
    extras(m).addedShapes.assign(Scene.AddedCollisionShape, Scene.AddedCollisionShape + SCENE_OBJECTS);
}

void keepSmoothing(Modification& m)
{
    extras(m).worldSmoothing.assign(Scene.WorldSmoothing, Scene.WorldSmoothing + SCENE_OBJECTS);
}

// Copies of every world object (and with `added`, of every added object, and the placement
// offset), whatever the active list and selection: entries of kinds WORLD_COPY and ADDED_COPY.
enum CopyEntry : int16_t { WORLD_COPY = 21, ADDED_COPY };

void everyObjectSnapshot(int id, int log, bool added)
{
    Modification& m = begin(id, log);
    m.pos = Decalage;
    for (bool list : {false, true}) {
        if (list && !added) break;
        for (int i = 0; i < countOf(list) && i < UNDO_OBJECTS; i++)
            if (CObject3D* o = table(list)[i]) {
                UndoEntry e = entryOf(i, o, 0);
                e.kind = list ? ADDED_COPY : WORLD_COPY;
                m.entries.Add(e);
            }
    }
}

void namesSnapshot(int id, int log)
{
    Modification& m = begin(id, log);
    m.values = new UndoValues;
    for (bool added : {false, true})
        for (int i = 0; i < countOf(added) && i < UNDO_OBJECTS; i++)
            if (const CObject3D* o = table(added)[i]) {
                UndoObjectName n;
                n.added = added;
                n.index = i;
                std::memcpy(n.name, o->Name, sizeof n.name);
                n.hadText = o->KeyNames != nullptr;
                if (o->KeyNames) n.text = o->KeyNames;
                m.values->names.push_back(n);
            }
}

// "Store position N" replaces record N - 1 of the added targets (the selected added objects in
// multi-selection, else the current one), in the added mode only. A record is taken in any
// case: its undo takes back the line the frame recorded.
void storedSnapshot(int id, int log)
{
    const int record = id - 40184;
    Modification& m = begin(id, log);
    if (!TOGGLE_ADDED || !Scene.AddedTransforms) return;
    m.values = new UndoValues;
    auto keep = [&m, record](int i) {
        UndoStoredPlacement p;
        p.index = i;
        p.record = record;
        if (const AddedTransform* r = Scene.AddedTransforms[i][record]) {
            p.had = true;
            p.value = *r;
        }
        m.values->stored.push_back(p);
    };
    if (TOGGLE_SELECTION) {
        for (int i = 0; i < countOf(true) && i < UNDO_OBJECTS; i++)
            if (selected(true, i)) keep(i);
    } else if (currentObject()) {
        keep(Scene.CurrentWorldObject);
    }
}

void snapshot(int id, int log)
{
    switch (kindOf(id)) {
    case OBJECT: return objectSnapshot(id, log);
    case SCALE:
        nudgeKind(3);
        return objectSnapshot(id, log);
    case TRANSLATION: return translationSnapshot(id, log);
    case ROTATION: return rotationSnapshot(id, log);
    case WORLD_CREATION: return creationSnapshot(log, false, id);
    case ADDED_CREATION: return creationSnapshot(log, true, id);
    case CREATED_ADDED: return creationSnapshot(log, true, 40215);
    case COUNT: {
        Modification& m = begin(id, log);
        m.first_new = 0;
        // A plant's detached parts go to the world list whatever the active list.
        m.added = id != 327 && TOGGLE_ADDED != 0;
        m.count = countOf(m.added != 0);
        if (!m.added) keepSmoothing(m);
        return;
    }
    case REPLICATE: {
        Modification& m = begin(id, log);
        m.first_new = Scene.NbAddedObjects;
        return;
    }
    case CONVERSION: return conversionSnapshot(id, log);
    case INTERIOR: return interiorSnapshot(id, log);
    case TWO_OBJECT: return twoObjectSnapshot(id, log);
    case DETACH: return detachSnapshot(id, log);
    case DELETION: return deleteSnapshot(id, log);
    case DUPLICATE: return duplicateSnapshot(id, log);
    case WHOLE_ARRAY: return wholeArraySnapshot(id, log);
    case FUR: {
        Modification& m = begin(id, log);
        m.added_before = Scene.NbAddedObjects;
        m.added = 1;
        m.mode = 0;
        return;
    }
    case TEXTURE: return textureSnapshot(id, log);
    case SLOTS: return slotsSnapshot(id, log);
    case ALL_SLOTS:
        // The bakes of the lighting into the textures then set the scene's colours.
        if (allSlotsSnapshot(id, log) && (id == 15817 || id == 15818)) {
            Modification& m = Undo[0];
            if (!m.values) m.values = new UndoValues;
            m.values->lighting = SceneLightingValues(Scene);
            m.values->lightColour = LIGHTCOLOR;
            m.values->keepsLighting = true;
        }
        return;
    case ALL_SLOTS_OBJECTS: {
        if (!allSlotsSnapshot(id, log)) return;
        // The objects' copies beside the slots, in the same record.
        Modification& m = Undo[0];
        for (bool list : {false, true})
            for (int i = 0; i < countOf(list) && i < UNDO_OBJECTS; i++)
                if (CObject3D* o = table(list)[i]) {
                    UndoEntry e = entryOf(i, o, 0);
                    e.kind = list ? ADDED_COPY : WORLD_COPY;
                    m.entries.Add(e);
                }
        return;
    }
    case SCENE_PLACEMENT: return scenePlacementSnapshot(id, log);
    case MARKS: return marksSnapshot(id, log, false);
    case MARKS_ALL: return marksSnapshot(id, log, true);
    case VOLUME: return volumeSnapshot(id, log);
    case TEXTURING: return texturingSnapshot(id, log);
    case LIGHTING: {
        Modification& m = begin(id, log);
        m.values = new UndoValues;
        m.values->lighting = SceneLightingValues(Scene);
        m.values->lightColour = LIGHTCOLOR;
        m.values->keepsLighting = true;
        return;
    }
    case GROWTH: {
        const int world = Scene.NbWorldObjects, added = Scene.NbAddedObjects;
        const uint32_t before = lastSerial;
        objectSnapshot(id, log);
        // No object to keep (none current, or a tree edited): the counts alone.
        Modification& m = lastSerial == before ? begin(id, log) : Undo[0];
        m.count = world;
        m.count2 = added;
        keepSmoothing(m);
        keepShapes(m);
        keepLinks(m);
        return;
    }
    case LINKS: return keepLinks(begin(id, log));
    case SHAPES: return keepShapes(begin(id, log));
    case CURRENT: {
        CObject3D* o = currentObject();
        if (!o) return;
        Modification& m = begin(id, log);
        m.copy = savedCopy(o);
        m.added = TOGGLE_ADDED != 0;
        if (!m.added) m.tree = storedTree(m.index);
        return;
    }
    case ALIGNMENT: {
        // The alignments move the previous world object onto the current one.
        const int b = Scene.PreviousWorldObject;
        CObject3D* o = objectAt(false, b);
        if (!o || TOGGLE_SELECTION) return;
        Modification& m = begin(id, log);
        m.copy = savedCopy(o);
        m.count = b;
        return;
    }
    case LIGHT_DELETED: return lightDeletedSnapshot(log);
    case LIGHT_ADDED: {
        Modification& m = begin(-444, log);
        m.mode = Render.NumberOfLights;
        return;
    }
    case PLANT_ADDED: {
        Modification& m = begin(-111, log);
        m.plant = Scene.NbVegetals;
        return;
    }
    case PLANT_DELETED: return plantDeletedSnapshot(log);
    case WORLD_OBJECTS: return everyObjectSnapshot(id, log, false);
    case EVERY_OBJECT: return everyObjectSnapshot(id, log, true);
    case CURRENT_WORLD: {
        // Without a world object the record only takes back the line the frame recorded.
        CObject3D* o = objectAt(false, Scene.CurrentWorldObject);
        Modification& m = begin(id, log);
        if (!o) return;
        m.copy = savedCopy(o);
        m.added = 0;
        m.tree = storedTree(m.index);
        if (id == 40155 || id == 543) {
            m.values = new UndoValues;
            for (const InfoTexture& t : Scene.Textures) m.values->opacities.push_back(t.opacity);
        }
        return;
    }
    case OBJECT_NAMES: return namesSnapshot(id, log);
    case STORED: return storedSnapshot(id, log);
    case ORDER: {
        // The move the command is about to make (none when it will refuse): undone by the
        // opposite move, which carries every table of the list along as the move did.
        Modification& m = begin(id, log);
        const bool added = id == 385 || id == 386, first = id == 382 || id == 385;
        const int count = countOf(added), from = Scene.CurrentWorldObject;
        const bool moves = !TOGGLE_SELECTION && (TOGGLE_ADDED != 0) == added && from >= 0 && from < count &&
                           (first ? from > 0 : from < count - 1);
        m.added = added;
        m.count = moves ? from : -1;
        m.count2 = first ? 0 : count - 1;
        return;
    }
    case DAYLIGHT: {
        Modification& m = begin(id, log);
        m.pos = Scene.DaylightPosition;
        m.rot = DAYLIGHTVECTORBACKUP;
        return;
    }
    case VIEW: {
        Modification& m = begin(id, log);
        m.count = Scene.ViewAngleA;
        m.count2 = Scene.ViewAngleB;
        return;
    }
    case SHOT: begin(id, log); return;
    case SELECTED_FLAGS: {
        Modification& m = begin(id, log);
        m.values = new UndoValues;
        m.values->selected.assign(WorldObjectSelected, WorldObjectSelected + UNDO_OBJECTS);
        return;
    }
    case SCRIPT_TEXT: {
        Modification& m = begin(id, log);
        m.values = new UndoValues;
        m.values->hadScript = Scene.ScriptTexts[0] != nullptr;
        if (m.values->hadScript) m.values->script = Scene.ScriptTexts[0];
        return;
    }
    case NONE: return;
    }
}

// ------------------------------------------------------------------ what a record keeps, hashed
// A command that ends having changed nothing of what its record keeps (a refusal, a selection
// with nothing to do) leaves no record: its undo would give nothing back, and the user's next
// undo would seem to do nothing. What the record keeps is hashed right after the snapshot and
// again when the command ends: the objects it copied or marked with their arrays, tables and
// parts (not the drawing flag, which a typed line sets on its target), the ones it placed or names
// by their own fields, its slots, names, stored placements, texts and lighting, and the scene's
// lists, counts, selection, current objects, slots in use and own fields (its modes). A hash that
// differs keeps the record, so a cache that the command only rebuilt keeps it too.
// A mesh's vertex and face arrays go in as their ArrayDigest, which the snapshot's copies take
// while reading them (the print after the snapshot reads them no more), the other bytes through
// four independent multiply lanes of 8 bytes each.
struct Print {
    uint64_t h = 1469598103934665603ull;
    void mix(uint64_t x)
    {
        h = (h ^ x) * 1099511628211ull;
        h ^= h >> 29;
    }
    void bytes(const void* p, size_t n)
    {
        mix(n);
        if (!p || !n) return;
        const unsigned char* b = static_cast<const unsigned char*>(p);
        // Four lanes of 8 bytes, each its own variable: held in registers, where an array of them
        // went through memory at every step (a record's print hashes the whole scene's fields).
        uint64_t l0 = h, l1 = h ^ 1, l2 = h ^ 2, l3 = h ^ 3;
        const auto step = [](uint64_t& lane, const unsigned char* at) {
            constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
            uint64_t w;
            std::memcpy(&w, at, 8);
            lane = (lane ^ w) * K;
            lane ^= lane >> 31;
        };
        size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            step(l0, b + i);
            step(l1, b + i + 8);
            step(l2, b + i + 16);
            step(l3, b + i + 24);
        }
        mix(l0);
        mix(l1);
        mix(l2);
        mix(l3);
        for (; i < n; i++) mix(b[i]);
    }
    template <class T>
    void value(const T& v)
    {
        bytes(&v, sizeof v);
    }
    template <class Table>
    void table(const Table& t)
    {
        bytes(t.data(), sizeof *t.data() * Table::Size);
    }
};

// deep: with the vertex and face arrays and the parts, for an object the record copied or whose
// marks it keeps; else the object's own fields and tables (a placement), which cost nothing beside
// a large mesh.
void objectPrint(Print& p, const CObject3D* o, bool deep, int depth = 0)
{
    p.mix(reinterpret_cast<uintptr_t>(o));
    if (!o || depth > 3) return;
    unsigned char raw[sizeof(CObject3D)];
    std::memcpy(raw, static_cast<const void*>(o), sizeof raw);
    raw[reinterpret_cast<const unsigned char*>(&o->Modified) - reinterpret_cast<const unsigned char*>(o)] = 0;
    p.bytes(raw, sizeof raw);
    p.table(o->Attribut);
    p.table(o->SceneValues);
    p.table(o->LoaderValues);
    p.table(o->LightSlots);
    p.table(o->DetailTextureList);
    p.table(o->RayTracerTable);
    p.table(o->ObjectLights);
    if (o->Rare.Made()) p.bytes(o->Rare.operator->(), sizeof(CObjectRareFields));
    if (!deep) return;
    const size_t nv = o->Vertices && o->nVertices > 0 ? (size_t)o->nVertices : 0;
    const size_t nf = o->Faces && o->nFaces > 0 ? (size_t)o->nFaces : 0;
    const CopiedPrint* copied = nullptr;
    for (const CopiedPrint& c : copiedPrints.list)
        if (c.object == o && c.vertices == o->Vertices && c.faces == o->Faces && c.nVertices == o->nVertices &&
            c.nFaces == o->nFaces)
            copied = &c;
    p.mix(copied ? copied->vertexDigest : ArrayDigest(o->Vertices, sizeof(CVertex) * nv));
    p.mix(copied ? copied->faceDigest : ArrayDigest(o->Faces, sizeof(CFace) * nf));
    if (o->Cloth) p.bytes(o->Cloth, sizeof(CVector) * nv);
    if (o->Cloth2) p.bytes(o->Cloth2, sizeof(CVector) * nv);
    if (o->Keys.Made())
        for (int k = 0; k < o->nKeys && k < 1024; k++) p.bytes(o->Keys[k], sizeof(float) * 6 * nv);
    const char* name = o->KeyNames;
    for (int k = 0; name && k < o->nKeys; k++) {
        const size_t n = std::strlen(name) + 1;
        p.bytes(name, n);
        name += n;
    }
    if (o->WeightRecords) p.bytes(o->WeightRecords, sizeof(CVertexWeights) * nv);
    for (const CObject3D* part : {o->Child, o->Child2, o->Child3, o->SubObject}) objectPrint(p, part, true, depth + 1);
}

// World object i's bone tree as stored.
void treePrint(Print& p, int i)
{
    UndoTree t = storedTree(i);
    p.bytes(t.data, (size_t)t.size);
    releaseTree(t);
}

// A slot's image and settings as its record keeps them: the pixels, or the stored copy of a slot
// kept compressed (the caller waited for the compression threads, which write it).
void slotPrint(Print& p, int s)
{
    for (const InfoTexture* t : {&Scene.Textures[s], &Scene.Bumps[s]}) {
        for (int v : {(int)t->used, (int)t->alpha, t->width, t->height, (int)t->opacity, (int)t->glowMode,
                      (int)t->glowValue, t->kind, t->kindValue})
            p.value(v);
        const size_t n = t->used == 1 && t->pixels && t->width > 0 && t->height > 0 ? (size_t)t->width * t->height : 0;
        p.bytes(t->pixels, n * (t == &Scene.Textures[s] ? 4 : 1));
        if (n == 0 && t->png) p.bytes(t->png, (size_t)std::max(0, t->pngSize));
        if (n == 0 && t->jp2) p.bytes(t->jp2, (size_t)std::max(0, t->jp2Size));
    }
}

// The hash of what record m keeps; false for the kinds whose snapshot already changed the scene
// (the deletions take the objects' attached parts and nodes) or whose state is not hashed here.
bool recordPrint(const Modification& m, uint64_t& out)
{
    const Kind kind = kindOf(m.type);
    if (kind == NONE || kind == CONVERSION || kind == DELETION || kind == SCENE_PLACEMENT || kind == SHOT) return false;
    ZOR& z = Scene;
    Print p;
    for (bool list : {false, true}) {
        const int n = countOf(list);
        p.value(n);
        p.bytes(table(list), sizeof(CObject3D*) * (size_t)std::max(0, std::min(n, UNDO_OBJECTS)));
    }
    p.bytes(WorldObjectSelected, sizeof WorldObjectSelected);
    // The scene's own fields as they lie (its modes, counts and arrays' addresses): a command that
    // switched a mode keeps its record, and its line, which a replay needs.
    p.bytes(&z, sizeof z);
    for (int v : {z.CurrentWorldObject, z.SecondSelectedObject, z.PreviousWorldObject, TOGGLE_ADDED, TOGGLE_SELECTION,
                  Render.NumberOfLights, z.NbVegetals, z.ViewAngleA, z.ViewAngleB})
        p.value(v);
    p.value(z.ViewDistance);
    p.value(Decalage);
    p.value(z.DaylightPosition);
    p.value(DAYLIGHTVECTORBACKUP);
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        p.value(z.Textures[s].used);
        p.value(z.Bumps[s].used);
    }
    const bool added = m.added != 0;
    // Each object once, hashed at the end (a whole list's record names the current object again):
    // the ones the record copied or whose marks it keeps whole, the ones it placed and those its
    // slots name in either list by their own fields.
    std::vector<std::pair<const CObject3D*, bool>> objects;
    std::unordered_map<const CObject3D*, size_t> seen;
    const auto object = [&](const CObject3D* o, bool deep) {
        const auto found = seen.emplace(o, objects.size());
        if (found.second) objects.emplace_back(o, deep);
        else if (deep) objects[found.first->second].second = true;
    };
    if (m.copy) object(kind == ALIGNMENT ? objectAt(false, m.count) : objectAt(kind != TWO_OBJECT && added, m.index), true);
    if (m.copy2) object(objectAt(false, m.index2), true);
    for (bool list : {false, true}) {
        object(objectAt(list, m.index), false);
        object(objectAt(list, m.index2), false);
        object(objectAt(list, z.CurrentWorldObject), false);
    }
    // A record of a world object keeps its tree, or that it had none: a tree made in an empty slot
    // (a new skeleton) is a change even where the object itself is as it was.
    if (m.tree.data || (m.copy && !added)) treePrint(p, m.index);
    Modification& record = const_cast<Modification&>(m);  // the list's walk moves its cursor only
    for (const UndoEntry* e = record.entries.GetFirst(); e; e = record.entries.GetNext()) {
        const bool list = e->kind == WORLD_COPY ? false : e->kind == ADDED_COPY ? true : added;
        object(objectAt(list, e->index), e->copy != nullptr);
        if (e->tree.data || (e->copy && !list)) treePrint(p, e->index);
        if (e->index >= 0 && e->index < UNDO_OBJECTS) p.value(list ? addedTables(e->index) : worldTables(e->index));
    }
    if (const UndoMarks* k = m.marks) {
        for (const UndoMarkedObject& o : k->objects) object(objectAt(o.added, o.index), true);
        if (k->hasLinks) p.bytes(z.Links, sizeof(LinkRecord) * (size_t)std::max(0, std::min(z.NbLinks, SCENE_LINKS)));
        if (!k->addedShapes.empty()) p.bytes(z.AddedCollisionShape, SCENE_OBJECTS);
        if (!k->worldSmoothing.empty()) p.bytes(z.WorldSmoothing, SCENE_OBJECTS);
    }
    if (const UndoSlots* t = m.textureSlots) {
        z.WaitThreads();
        for (const UndoSlot& u : t->slots) slotPrint(p, u.slot);
        if (!t->textures.empty())
            for (int s = 0; s < SCENE_TEXTURES; s++) slotPrint(p, s);
    }
    if (const UndoValues* v = m.values) {
        if (!v->names.empty())
            for (bool list : {false, true})
                for (int i = 0; i < countOf(list) && i < UNDO_OBJECTS; i++)
                    if (const CObject3D* o = table(list)[i]) {
                        p.bytes(o->Name, sizeof o->Name);
                        p.mix(o->KeyNames != nullptr);
                        if (o->KeyNames) p.bytes(o->KeyNames, std::strlen(o->KeyNames));
                    }
        for (const UndoStoredPlacement& s : v->stored) {
            const AddedTransform* r = z.AddedTransforms ? z.AddedTransforms[s.index][s.record] : nullptr;
            p.mix(reinterpret_cast<uintptr_t>(r));
            if (r) p.value(*r);
        }
        if (z.ScriptTexts[0]) p.bytes(z.ScriptTexts[0], std::strlen(z.ScriptTexts[0]));
        if (!v->opacities.empty())
            for (const InfoTexture& t : z.Textures) p.value(t.opacity);
        if (v->keepsLighting) {
            p.value(SceneLightingValues(z));
            p.value(LIGHTCOLOR);
        }
        if (v->keepsLights) {
            p.value(z.NbLights);
            p.value(Render.NumberOfLights);
            for (int i = 0; i < keptLights(); i++) {
                // Field by field: the padding bytes are no part of a light.
                const CLightAPI& l = Render.Lights[i];
                p.value(l.Position);
                p.value(l.Color);
                p.value(l.Attenuation);
                p.value(l.Range);
                p.value(l.Directional);
                p.value(l.Enabled);
                p.value(l.Diffuse);
                p.value(l.BaseDiffuse);
                p.value(l.Specular);
                p.value(l.Variable);
                p.value(l.Shadow);
                if (i < SCENE_LIGHT_OPTIONS && z.SoftPenumbra) p.value(z.SoftPenumbra[i]);
                if (i < SCENE_LIGHT_OPTIONS && z.LightShadowOptions) p.value(z.LightShadowOptions[i]);
            }
        }
    }
    for (const auto& o : objects) objectPrint(p, o.first, o.second);
    out = p.h;
    return true;
}

// The hash of the newest record as its snapshot left the scene (serial 0: none).
struct KeptPrint {
    uint32_t serial = 0;
    uint64_t hash = 0;
    int modifiedBefore = 0;  // the scene's changed mark before the record set it
} keptPrint;

// Raised by BackupUndoCompared for the snapshot it asks, on the thread that takes it: only that
// snapshot hashes what its record keeps (a panel's, a quick edit's, a rebuild's or a command's
// second snapshot is never compared: the hash was a tenth of a 200,000-face object's snapshot and
// undo).
thread_local bool snapshotCompared = false;

// ------------------------------------------------------------------ undoing
// The object in slot i of the array replaced by the copy (awake, changed), the old one released.
// A slot outside the array (the scene changed under the record) keeps its object; the copy goes.
void putBack(bool added, int i, CObject3D*& copy)
{
    if (!copy) return;
    if (i < 0 || i >= countOf(added) || i >= UNDO_OBJECTS) {
        releaseCopy(copy);
        copy = nullptr;
        return;
    }
    wakeCopy(copy);
    CObject3D*& slot = table(added)[i];
    if (slot != copy) ReleaseObject(slot);
    slot = copy;
    slot->Modified = 1;
    copy = nullptr;
}

void placeBack(bool added, const UndoEntry& e)
{
    if (CObject3D* o = objectAt(added, e.index)) {
        o->Coo = e.pos;
        o->Rot = e.rot;
        o->Modified = 1;
    }
}

// The objects from slot n on deleted with everything the scene holds for them.
void truncate(bool added, int n)
{
    if (n < 0) n = 0;
    for (int i = countOf(added) - 1; i >= n; i--) {
        if (added)
            DeleteAddedbyNum(i);
        else
            DeleteWorldbyNum(i);
    }
}

// A deleted object put back in slot i of its array, the later ones moved up.
void insertBack(bool added, int i, CObject3D*& copy, UndoTree& tree, uint8_t flagbyte, int env,
                const UndoAddedTables& tables = UndoAddedTables())
{
    if (!copy) return;
    if (!(added ? InsertAddedAt(i) : InsertWorldAt(i))) {
        releaseCopy(copy);
        copy = nullptr;
        releaseTree(tree);
        return;
    }
    wakeCopy(copy);
    copy->Modified = 1;
    ZOR& z = Scene;
    if (added) {
        z.AddedObjects[i] = copy;
        copy->Env = (unsigned char)env;
        z.AddedMethods[i] = 0;
        z.AddedAnimationState[i] = 0;
        z.AddedCollisionShape[i] = tables.shape;
        z.AddedVisible[i] = tables.visible;
        z.AddedShadowsToggle[i] = tables.shadows;
        z.AddedAnimated[i] = tables.animated;
    } else {
        z.WorldObjects[i] = copy;
        z.WorldSmoothing[i] = flagbyte;
        z.WorldVisible[i] = tables.visible;
        z.WorldShadowsToggle[i] = tables.shadows;
        z.WorldAnimated[i] = tables.animated;
        z.WorldMethods[i] = 0;
        putTree(i, tree);
    }
    copy = nullptr;
}

void undoObjectKind(Modification& m, Kind kind)
{
    const bool added = m.added != 0;
    if (m.mode == 1) {
        for (UndoEntry* e = m.entries.GetFirst(); e; e = m.entries.GetNext()) {
            if (e->kind == 1) placeBack(added, *e);
            else putBack(added, e->index, e->copy);
        }
    } else if (m.mode == 2) {
        for (UndoEntry* e = m.entries.GetFirst(); e; e = m.entries.GetNext()) placeBack(added, *e);
    } else if (kind == TRANSLATION || kind == ROTATION) {
        if (m.with_copy == 1) {
            const int env = added && objectAt(true, m.index) ? objectAt(true, m.index)->Env : 0;
            putBack(added, m.index, m.copy);
            if (added && kind == ROTATION && objectAt(true, m.index)) objectAt(true, m.index)->Env = (unsigned char)env;
        } else {
            UndoEntry e;
            e.index = m.index;
            e.pos = m.pos;
            e.rot = m.rot;
            placeBack(added, e);
        }
    } else {
        const int env = added && objectAt(true, m.index) ? objectAt(true, m.index)->Env : 0;
        putBack(added, m.index, m.copy);
        CObject3D* o = objectAt(added, m.index);
        if (added) {
            if (o) o->Env = (unsigned char)env;
        } else if (kind != INTERIOR && o) {
            // The tree as it was: the stored one, or none when the object had none.
            if (m.tree.data)
                putTree(m.index, m.tree);
            else if (Scene.WorldTrees)
                DeleteSceneTree(Scene.WorldTrees[m.index]);
        }
    }
    freeEntries(m, true);
}

void undoTwoObjects(Modification& m)
{
    ZOR& z = Scene;
    if (m.type == 111444) {
        if (TOGGLE_SELECTION) return;
        putBack(false, m.index, m.copy);
        if (objectAt(false, m.index)) z.WorldSmoothing[m.index] = m.flagbyte;
        if (z.NbWorldObjects > 0) DeleteWorldbyNum(z.NbWorldObjects - 1);
        return;
    }
    // Removals undone newest first: the object that took the slot goes back to the end.
    for (int r = 2; r >= 1; r--)
        for (int k = 0; k < 2; k++) {
            if (m.removal[k] != r) continue;
            const int slot = m.removedAt[k], last = m.removedLast[k];
            if (slot < 0 || last < slot || last >= UNDO_OBJECTS || z.NbWorldObjects >= UNDO_OBJECTS) continue;
            if (slot != last) {
                z.WorldObjects[last] = z.WorldObjects[slot];
                WorldObjectSelected[last] = WorldObjectSelected[slot];
            }
            z.WorldObjects[slot] = nullptr;
            WorldObjectSelected[slot] = 0;
            z.NbWorldObjects++;
        }
    putBack(false, m.index, m.copy);
    putBack(false, m.index2, m.copy2);
    if (objectAt(false, m.index)) z.WorldSmoothing[m.index] = m.flagbyte;
    if (objectAt(false, m.index2)) z.WorldSmoothing[m.index2] = m.flagbyte2;
}

// Kinds that delete what the command added through the current object: the current index kept
// (or the new last object when it is no longer below the count).
void deleteCreated(bool added, int index)
{
    ZOR& z = Scene;
    const int kept = z.CurrentWorldObject;
    // Every object the command appended (a population or an element may add several).
    truncate(added, index);
    const int n = countOf(added);
    z.CurrentWorldObject = kept < n ? kept : n - 1;
}

void undoDeletion(Modification& m)
{
    if (m.type == 16684 || m.type == 16703) {
        TOGGLE_ADDED = 0;
        truncate(true, m.added_before);
        // The cloud still in its slot (a cancelled or refused build): it goes, and the record's
        // copy takes its place as after a removal. (A multi-selection was refused: nothing went.)
        if (m.world_count == Scene.NbWorldObjects) {
            if (m.mode == 1) {
                freeEntries(m, true);
                return;
            }
            if (!m.copy) return;  // cancelled while its record was made: nothing changed
            if (objectAt(false, m.index)) DeleteWorldbyNum(m.index);
        }
    }
    const bool added = m.added != 0;
    if (m.mode == 1) {
        // Each back in its slot, in ascending order, and selected again as it was.
        for (UndoEntry* e = m.entries.GetFirst(); e; e = m.entries.GetNext()) {
            insertBack(added, e->index, e->copy, e->tree, e->flagbyte, 0, e->tables);
            if (objectAt(added, e->index)) WorldObjectSelected[e->index] = 1;
        }
        if (m.entries.count) TOGGLE_SELECTION = 1;
        freeEntries(m, true);
        return;
    }
    const int i = m.index;
    insertBack(added, i, m.copy, m.tree, m.flagbyte, m.env, m.tables);
    ZOR& z = Scene;
    if (!added && objectAt(false, i)) {
        for (int k = 0; k < m.table_count; k++) z.Nodes[i][k] = m.table[k];
        z.NbNodes[i] = (int16_t)m.table_count;
        m.table_count = 0;  // the nodes belong to the object again
    }
}

void undoEveryObject(Modification& m)
{
    for (UndoEntry* e = m.entries.GetFirst(); e; e = m.entries.GetNext()) putBack(e->kind == ADDED_COPY, e->index, e->copy);
    if (kindOf(m.type) == EVERY_OBJECT) Decalage = m.pos;
    freeEntries(m, true);
}

void undoValues(Modification& m)
{
    if (!m.values) return;
    for (const UndoObjectName& n : m.values->names)
        if (CObject3D* o = objectAt(n.added, n.index)) {
            std::memcpy(o->Name, n.name, sizeof o->Name);
            if (n.hadText == (o->KeyNames != nullptr) && (!o->KeyNames || n.text == o->KeyNames)) continue;
            char* text = n.hadText ? static_cast<char*>(std::malloc(n.text.size() + 1)) : nullptr;
            if (n.hadText && !text) continue;
            if (text) std::memcpy(text, n.text.c_str(), n.text.size() + 1);
            std::free(o->KeyNames);
            o->KeyNames = text;
        }
    for (const UndoStoredPlacement& p : m.values->stored) {
        if (!Scene.AddedTransforms || !objectAt(true, p.index)) continue;
        AddedTransform*& r = Scene.AddedTransforms[p.index][p.record];
        delete r;
        r = p.had ? new AddedTransform(p.value) : nullptr;
    }
}

void undoWholeArray(Modification& m)
{
    const bool added = m.added != 0;
    TOGGLE_SELECTION = m.mode;
    for (int i = 0; i < UNDO_OBJECTS; i++) WorldObjectSelected[i] = 0;
    truncate(added, m.count);
    if (m.count2 >= 0) truncate(!added, m.count2);
    for (int i = 0; i < countOf(added) && i < UNDO_OBJECTS; i++) {
        ReleaseObject(table(added)[i]);
        table(added)[i] = nullptr;
    }
    // A command that removed objects (a merge) left fewer slots: the record's are all put back.
    if (m.count > countOf(added) && m.count <= UNDO_OBJECTS) countOf(added) = m.count;
    for (UndoEntry* e = m.entries.GetFirst(); e; e = m.entries.GetNext()) {
        const int i = e->index;
        putBack(added, i, e->copy);
        if (!objectAt(added, i)) continue;
        ZOR& z = Scene;
        WorldObjectSelected[i] = e->kind;
        if (added) {
            z.AddedCollisionShape[i] = e->tables.shape;
            z.AddedVisible[i] = e->tables.visible;
            z.AddedShadowsToggle[i] = e->tables.shadows;
            z.AddedAnimated[i] = e->tables.animated;
        } else {
            z.WorldVisible[i] = e->tables.visible;
            z.WorldShadowsToggle[i] = e->tables.shadows;
            z.WorldAnimated[i] = e->tables.animated;
            // The tree as it was: the stored one, or none.
            if (e->tree.data)
                putTree(i, e->tree);
            else if (z.WorldTrees)
                DeleteSceneTree(z.WorldTrees[i]);
        }
    }
    if (m.values && m.values->keepsLights) putLightsBack(*m.values);
    freeEntries(m, true);
}

void undoPlantDeleted(Modification& m)
{
    unsigned char record[VEGETAL_RECORD_BYTES];
    std::memcpy(record, m.plant_block, VEGETAL_RECORD_BYTES);
    int seed = 0;
    for (int i = 0; i < Scene.NbVegetals && i < UNDO_OBJECTS; i++)
        if (Scene.Vegetals[i][0] && Scene.Vegetals[i][0]->Mode != 1) seed += 3;
    AppendPlant(record, m.pos, seed, m.plant_params, false);
    TOGGLE_GREEN = 1;
}

// Current and second indices inside their array.
void clampIndices()
{
    const int n = countOf(TOGGLE_ADDED != 0);
    ZOR& z = Scene;
    if (z.CurrentWorldObject >= n) z.CurrentWorldObject = n - 1;
    if (z.SecondSelectedObject >= n) z.SecondSelectedObject = n - 1;
}

}  // namespace

// ------------------------------------------------------------------ the history
void InitUndo()
{
    nb_Undo = 0;
    for (Modification& m : Undo) {
        m.entries.Free();
        clearSlot(m);
    }
}

void FreeUndo()
{
    nb_Undo = 0;
    for (auto& pair : undo_manager)
        for (undo_spray_mgr& half : pair) half.Free();
    for (Modification& m : Undo) {
        freeRecord(m);
        m.type = -1;
        m.first_new = 0;
        m.count = m.count2 = -1;
    }
}

void InsertUndo()
{
    freeRecord(Undo[UNDO_RECORDS - 1]);
    for (int i = UNDO_RECORDS - 1; i > 0; i--) moveRecord(Undo[i], Undo[i - 1]);
    clearSlot(Undo[0]);
    if (nb_Undo < UNDO_USABLE) nb_Undo++;
}

namespace {

// Record `at` dropped, the older ones moved up over it.
void deleteRecordAt(int at)
{
    if (nb_Undo > 0) nb_Undo--;
    // What the record still holds goes with it: an undo has handed its copies to the scene
    // already, and a record dropped without an undo would otherwise be lost unfreed.
    freeRecord(Undo[at]);
    for (int i = at; i < UNDO_RECORDS - 1; i++) moveRecord(Undo[i], Undo[i + 1]);
    clearSlot(Undo[UNDO_RECORDS - 1]);
    Undo[UNDO_RECORDS - 1].first_new = 0;
}

// The index of the record opened as serial among those that may be undone; -1 when absent.
int recordIndex(uint32_t serial)
{
    if (serial == 0) return -1;
    for (int i = 0; i < nb_Undo && i < UNDO_RECORDS; i++)
        if (Undo[i].serial == serial && Undo[i].type != -1) return i;
    return -1;
}

}  // namespace

void DeleteUndo() { deleteRecordAt(0); }

bool DeleteUndoRecord(uint32_t serial)
{
    const int i = recordIndex(serial);
    if (i < 0) return false;
    deleteRecordAt(i);
    return true;
}

bool DeleteUndoRecordAndLines(uint32_t serial)
{
    const int i = recordIndex(serial);
    if (i < 0) return false;
    // Its lines run from its own count to the next record's (to the log's end when newest).
    ScriptLog& log = ScriptEdit_Log;
    const int from = Undo[i].log_count;
    const int to = i > 0 ? Undo[i - 1].log_count : log.count;
    if (from >= 0 && from < to && to <= log.count) {
        const int gone = to - from;
        std::memmove(&log.lines[from], &log.lines[to], sizeof log.lines[0] * (size_t)(log.count - to));
        log.count -= gone;
        for (int k = 0; k < i; k++)
            if (Undo[k].log_count >= to) Undo[k].log_count -= gone;
    }
    deleteRecordAt(i);
    return true;
}

void copyModification(Modification* dst, const Modification* src)
{
    // Every field as it lies, the entry list's head words included (not its nodes): the two
    // records then name the same copies, trees, tables and nodes, and the tab code keeps one.
    std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(Modification));
}

int retPtrObjs(CObject3D* object, CObject3D** array)
{
    for (int i = 0; i < UNDO_OBJECTS && array[i]; i++)
        if (array[i] == object) return i;
    return -1;
}

int UndoKind(int id) { return (int)kindOf(id); }

// ------------------------------------------------------------------ backup_undo
namespace {

void record(int id, int param, int log)
{
    switch (id) {
    case -666666: {
        CObject3D* o = objectAt(true, param);
        if (!o) return;
        Modification& m = begin(40152, log);
        m.index = param;
        m.copy = savedCopy(o);
        m.added = 1;
        return;
    }
    case -2345:
        if (param == 1) snapshot(-444, log);
        else if (param == 0) snapshot(-333, log);
        return;
    case -1234:
        if (param == 1) snapshot(-222, log);
        else if (param == 0) snapshot(-111, log);
        return;
    case -777: return snapshot(-777, log);
    case -666: return objectSnapshot(40152, log);
    case -555: return snapshot(-555, log);
    default: break;
    }
    MacroRecordCommand(id, param);
    snapshot(id, log);
}

}  // namespace

void backup_undo_editor(int id, int param)
{
    // The log's line count before this command's line (the command line appended its own first).
    const int log = UndoLogLinesBefore >= 0 ? UndoLogLinesBefore : ScriptEdit_Log.count;
    UndoLogLinesBefore = -1;
    // A snapshot taken inside this one is not the one its command compares.
    const bool compared = snapshotCompared;
    snapshotCompared = false;
    const uint32_t before = lastSerial;
    const int modified = SCENE_MODIFIED;
    // The digests the copies take are this snapshot's only, whatever leaves here.
    struct Prints {
        explicit Prints(bool on) { copiedPrints.on = on; }
        ~Prints()
        {
            copiedPrints.on = false;
            copiedPrints.list.clear();
        }
    } prints(compared);
    record(id, param, log);
    copiedPrints.on = false;
    if (lastSerial == before) return;
    keptPrint = KeptPrint();
    if (!compared) return;
    keptPrint.modifiedBefore = modified;
    if (recordPrint(Undo[0], keptPrint.hash)) keptPrint.serial = lastSerial;
}

void BackupUndoCompared(int id, int param)
{
    snapshotCompared = true;
    backup_undo(id, param);
    snapshotCompared = false;
}

void backup_undo_replaced_editor(int object, int flag)
{
    Modification& m = Undo[0];
    if (nb_Undo == 0 || kindOf(m.type) != TWO_OBJECT || (object != 1 && object != 2)) return;
    const int k = object - 1;
    (k == 0 ? m.valid : m.valid2) = flag ? 1 : 0;
    if (flag) return;
    // Object 2 sits where object 1 was when object 1's removal moved it (it was the last).
    int slot = k == 0 ? m.index : m.index2;
    if (k == 1 && m.removal[0] && m.removedLast[0] == m.index2) slot = m.removedAt[0];
    m.removedAt[k] = slot;
    m.removedLast[k] = Scene.NbWorldObjects;  // the former last index, after the removal
    m.removal[k] = (m.removal[1 - k] ? 2 : 1);
}

// ------------------------------------------------------------------ the command's end
namespace {

// The slots the record's command filled made free again, both halves (a save gives each texture
// in use a flat bump map), and the texture strip told.
void emptyFilledSlots(Modification& m)
{
    if (!m.slotUse || m.slotUse->filled.empty()) return;
    Scene.WaitThreads();
    for (int s : m.slotUse->filled) {
        if (Scene.Textures[s].used == 1) Scene.EraseTexture(s);
        InfoTexture& b = Scene.Bumps[s];
        if (b.used == 1) {
            Scene.EmptyBumpSlot(s);
            std::free(b.pixels);
            b.pixels = nullptr;
            b.used = 0;
            b.width = b.height = 0;
        }
    }
    NBRE_TEXTURES_TRENDER = InitTRenderTexturesEditor();
    MargeTexturePanel(NBRE_TEXTURES_TRENDER);
}

}  // namespace

uint32_t UndoSerial() { return lastSerial; }

void FinishUndoRecord(uint32_t since)
{
    if (nb_Undo == 0 || Undo[0].serial <= since || !Undo[0].slotUse) return;
    UndoSlotUse& u = *Undo[0].slotUse;
    u.filled.clear();
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (!(u.before[s] & 1) && Scene.Textures[s].used == 1) u.filled.push_back(s);
}

void FinishDeferredUndoRecord(uint32_t serial)
{
    if (serial == 0 || nb_Undo == 0 || Undo[0].serial != serial) return;
    FinishUndoRecord(serial - 1);
    // The frame drew nothing (no object, no capture surface, every slot in use): no record.
    if (!Undo[0].slotUse || Undo[0].slotUse->filled.empty()) DeleteUndo();
}

bool DropUnchangedUndoRecord(uint32_t since)
{
    if (nb_Undo == 0 || Undo[0].serial != since + 1 || keptPrint.serial != Undo[0].serial) return false;
    Modification& m = Undo[0];
    uint64_t now = 0;
    if (!recordPrint(m, now) || now != keptPrint.hash || (m.slotUse && !m.slotUse->filled.empty())) return false;
    // Nothing changed: the scene is as saved as it was.
    SCENE_MODIFIED = keptPrint.modifiedBefore;
    keptPrint = KeptPrint();
    // The command's line stays: a line that changed nothing of the scene may still have loaded a
    // bank or opened a file that the lines after it read in a replay, and a typed line and its
    // command keep the same log.
    DeleteUndo();
    return true;
}

bool UndoOwnRecord(uint32_t since)
{
    if (nb_Undo == 0 || Undo[0].serial <= since) return false;
    FinishUndoRecord(since);
    execute_undo();
    return true;
}

// ------------------------------------------------------------------ execute_undo
void execute_undo()
{
    if (nb_Undo == 0) return;
    ACTIVATE_TRANSFORM = 0;
    SELECT_VERTICES_COUNT_UNLOAD = 0;
    Modification& m = Undo[0];
    if (m.type == -1) return;
    const int addedBefore = TOGGLE_ADDED, selectionBefore = TOGGLE_SELECTION;
    if (m.log_count >= 0 && m.log_count < ScriptEdit_Log.count) ScriptEdit_Log.count = m.log_count;
    CALC_METABALLS = 1;
    SCENE_MODIFIED = 1;
    ZOR& z = Scene;
    const Kind kind = kindOf(m.type);
    bool setIndices = true;
    switch (kind) {
    case OBJECT:
    case SCALE:
    case TRANSLATION:
    case ROTATION:
    case INTERIOR: undoObjectKind(m, kind); break;
    case CURRENT: undoObjectKind(m, OBJECT); break;
    case CURRENT_WORLD:
        if (m.copy) undoObjectKind(m, OBJECT);
        if (m.values && m.values->opacities.size() == (size_t)SCENE_TEXTURES)
            for (int s = 0; s < SCENE_TEXTURES; s++) {
                InfoTexture& t = z.Textures[s];
                if (t.opacity == m.values->opacities[s]) continue;
                t.opacity = m.values->opacities[s];
                // The render texture takes the opacity as the reflection gave it its own.
                if (z.RenderDevice && t.used == 1) {
                    z.RenderDevice->FreeTexture(s);
                    GetTexture(s, t.opacity, t.glowMode, t.glowValue & 15, (t.glowValue >> 4) & 15, (t.glowValue >> 8) & 15);
                }
            }
        break;
    case WORLD_OBJECTS:
    case EVERY_OBJECT: undoEveryObject(m); break;
    case OBJECT_NAMES:
    case STORED: undoValues(m); break;
    case DAYLIGHT:
        z.DaylightPosition = m.pos;
        DAYLIGHTVECTORBACKUP = m.rot;
        // The objects' light follows the direction.
        for (bool added : {false, true})
            for (int i = 0; i < countOf(added) && i < UNDO_OBJECTS; i++)
                if (CObject3D* o = table(added)[i]) o->Modified = 1;
        break;
    case VIEW:
        z.ViewAngleA = m.count;
        z.ViewAngleB = m.count2;
        break;
    case SHOT: break;  // the slots the snapshot filled, with the common part
    case SELECTED_FLAGS:
        // The flags back (the mode with the common part below); the objects redrawn with them.
        if (m.values && m.values->selected.size() == (size_t)UNDO_OBJECTS)
            std::copy(m.values->selected.begin(), m.values->selected.end(), WorldObjectSelected);
        for (bool added : {false, true})
            for (int i = 0; i < countOf(added) && i < UNDO_OBJECTS; i++)
                if (CObject3D* o = table(added)[i]) o->Modified = 1;
        break;
    case ORDER:
        if (m.count >= 0) {
            if (m.added)
                MoveAddedTo(m.count2, m.count);
            else
                MoveWorldTo(m.count2, m.count);
        }
        break;
    case SCRIPT_TEXT:
        // The text the scene saves, the editor's script and the script editor as they were; the
        // next compile (the play's, the menu's) compiles it again.
        if (!m.values) break;
        if (m.values->hadScript) {
            SetSceneScriptText(m.values->script.c_str());
        } else {
            std::free(z.ScriptTexts[0]);
            z.ScriptTexts[0] = nullptr;
            Text_script_anim[0] = 0;
        }
        TextEditor.setText(Text_script_anim);
        break;
    case LINKS:
    case SHAPES: break;  // below, with the marks
    case WORLD_CREATION:
        deleteCreated(false, m.index);
        setIndices = false;
        break;
    case ADDED_CREATION:
        deleteCreated(true, m.index);
        setIndices = false;
        break;
    case CREATED_ADDED: {
        // Every added object the command made (the shaped copies make dozens) goes.
        const int kept = z.CurrentWorldObject;
        truncate(true, m.index);
        z.CurrentWorldObject = kept;
        setIndices = false;
        break;
    }
    case LIGHTING:
        if (m.values) {
            ApplyLightingValues(z, m.values->lighting, true);
            LIGHTCOLOR = m.values->lightColour;
        }
        break;
    case GROWTH:
        if (m.copy || m.mode != 0) undoObjectKind(m, OBJECT);
        truncate(false, m.count);
        truncate(true, m.count2);
        break;
    case COUNT: {
        const bool added = m.added != 0;
        for (int i = 0; i < countOf(added) && i < UNDO_OBJECTS; i++) WorldObjectSelected[i] = 0;
        truncate(added, m.count);
        break;
    }
    case REPLICATE:
        truncate(true, m.first_new);
        for (int& s : WorldObjectSelected) s = 0;
        setIndices = false;
        break;
    case CONVERSION:
        if (m.conversion) {
            undoConversion(m);
            TOGGLE_ADDED = m.added;
            TOGGLE_SELECTION = m.mode;
        } else {
            TOGGLE_ADDED = m.added;
            TOGGLE_SELECTION = m.mode;
            RecoverUndoMoves();
            z.NbWorldObjects = m.count;
            z.NbAddedObjects = m.count2;
        }
        break;
    case TWO_OBJECT:
        if (m.type == 111444 && TOGGLE_SELECTION) return;  // the record stays
        undoTwoObjects(m);
        break;
    case DETACH:
        putBack(false, m.index, m.copy);
        z.CurrentWorldObject = m.world_count;
        DeleteWorldSelected();
        break;
    case DELETION: undoDeletion(m); break;
    case ALIGNMENT: putBack(false, m.count, m.copy); break;
    case SCENE_PLACEMENT: undoScenePlacement(m); break;
    case MARKS:
    case MARKS_ALL:
    case VOLUME: break;  // below
    case DUPLICATE: {
        const bool added = m.added != 0;
        if (m.mode == 1) {
            for (int i = 0; i < UNDO_OBJECTS; i++) WorldObjectSelected[i] = 0;
            truncate(added, m.count);
            for (UndoEntry* e = m.entries.GetFirst(); e; e = m.entries.GetNext()) WorldObjectSelected[e->index] = 1;
        } else {
            truncate(added, m.count);
            TOGGLE_SELECTION = 0;
        }
        freeEntries(m, true);
        break;
    }
    case WHOLE_ARRAY: undoWholeArray(m); break;
    case FUR:
        z.CurrentWorldObject = m.added_before;
        DeleteAddedSelected();
        TOGGLE_ADDED = 0;
        break;
    case SLOTS:
    case ALL_SLOTS:
        undoSlots(m);
        if (m.values && m.values->keepsLighting) ApplyLightingValues(z, m.values->lighting, true);
        break;
    case ALL_SLOTS_OBJECTS:
        undoSlots(m);
        undoEveryObject(m);
        break;
    case TEXTURING:
        for (UndoEntry* e = m.entries.GetFirst(); e; e = m.entries.GetNext()) putBack(m.added != 0, e->index, e->copy);
        undoObjectKind(m, OBJECT);
        undoSlots(m);
        break;
    case TEXTURE: {
        const bool added = m.added != 0;
        putBack(added, m.index, m.copy);
        if (CObject3D* o = objectAt(added, m.index)) {
            forSlotsOf(o, [](int s) {
                Scene.LoadBackupTexture(s);
                ReloadTexture22(s);
            });
        }
        break;
    }
    case LIGHT_DELETED: {
        const int n = z.NbLights;
        if (n >= 0 && n < NUMBER_OF_LIGHTS) {
            Render.SetLightPoint(n, m.pos, m.light_colour[0], m.light_colour[1], m.light_colour[2], m.light_colour[3],
                                 50.0f);
            z.NbLights = n + 1;
            Render.NumberOfLights = z.NbLights;
        }
        setIndices = false;
        break;
    }
    case LIGHT_ADDED:
        SelectedLight = m.mode;
        DeleteAmpoules();
        break;
    case PLANT_ADDED:
        z.CurrentWorldObject = m.plant;
        DeleteVegetal();
        break;
    case PLANT_DELETED:
        undoPlantDeleted(m);
        setIndices = false;
        break;
    case NONE: break;
    }
    emptyFilledSlots(m);
    undoMarks(m);
    // A creation's undo leaves the object that was current before it current again.
    if (kind == WORLD_CREATION || kind == ADDED_CREATION || kind == CREATED_ADDED || kind == REPLICATE || kind == GROWTH)
        z.CurrentWorldObject = m.currentBefore;
    if (setIndices) {
        z.CurrentWorldObject = m.index;
        z.SecondSelectedObject = m.index2;
    }
    // A command that switched the list (a creation in the other list) is undone into the list
    // and on the object it started from.
    if (kind != CONVERSION && (TOGGLE_ADDED != m.toggleAdded || TOGGLE_SELECTION != m.toggleSelection)) {
        TOGGLE_ADDED = m.toggleAdded;
        TOGGLE_SELECTION = m.toggleSelection;
        z.CurrentWorldObject = m.currentBefore;
    }
    z.PreviousWorldObject = m.previousBefore;
    z.ViewDistance = m.viewDistance;
    // The toolbar's list and multi-selection buttons show the modes the undo gave back.
    if (SendMessage && TOGGLE_ADDED != addedBefore) SendMessage(1, 12, 40164, TOGGLE_ADDED ? 3 : 1);
    if (SendMessage && TOGGLE_SELECTION != selectionBefore) SendMessage(1, 12, 40179, TOGGLE_SELECTION ? 3 : 1);
    clampIndices();
    DeleteUndo();
}

void marvelous_undo()
{
    if (GEOMETRY_BLENDING && SendMessage)
        for (int id : {40234, 40236, 40239}) SendMessage(1, 12, id, 1);
    if (GEOMETRY_TAPING) {
        if (SendMessage)
            for (int id : {40240, 40241, 40242}) SendMessage(1, 12, id, 1);
        SetEnablingStateToolBar();
    }
    GEOMETRY_BLENDING = GEOMETRY_TAPING = 0;
    BIDULE_SELECTED = 0;
}

int NewestUndoType() { return nb_Undo > 0 ? Undo[0].type : -1; }
int UndoRecordCount() { return nb_Undo; }
int UndoRecordType(int i) { return i >= 0 && i < nb_Undo ? Undo[i].type : -1; }

// ------------------------------------------------------------------ the conversion moves
namespace {

CObject3D* objs_worldprev[UNDO_OBJECTS];
CObject3D* objs_addedprev[UNDO_OBJECTS];
CObject3D* objs_worldnext[UNDO_OBJECTS];
CObject3D* objs_addednext[UNDO_OBJECTS];
int32_t objs_worldprevstatus[UNDO_OBJECTS], objs_addedprevstatus[UNDO_OBJECTS];
uint8_t objs_worldprevenv[UNDO_OBJECTS], objs_addedprevenv[UNDO_OBJECTS];

void clearWork()
{
    for (int i = 0; i < UNDO_OBJECTS; i++)
        objs_worldprev[i] = objs_addedprev[i] = objs_worldnext[i] = objs_addednext[i] = nullptr;
}

// The previous slot of o in prev (scanned to its first null entry), or -1.
int previousSlot(CObject3D* o, CObject3D** prev)
{
    for (int j = 0; j < UNDO_OBJECTS && prev[j]; j++)
        if (prev[j] == o) return j;
    return -1;
}

void fillMoves(UndoMove* moves, CObject3D** next, int count, CObject3D** same, const int32_t* sameStatus,
               const uint8_t* sameEnv, CObject3D** other, const int32_t* otherStatus, const uint8_t* otherEnv)
{
    for (int i = 0; i < count && i < UNDO_OBJECTS; i++) {
        UndoMove& mv = moves[i];
        mv.newIndex = (int16_t)i;
        int j = next[i] ? previousSlot(next[i], same) : -1;
        if (j >= 0) {
            mv = {(int16_t)i, (int16_t)j, (int16_t)sameStatus[j], 0, sameEnv[j]};
            continue;
        }
        j = next[i] ? previousSlot(next[i], other) : -1;
        if (j >= 0)
            mv = {(int16_t)i, (int16_t)j, (int16_t)otherStatus[j], 1, otherEnv[j]};
        else
            mv = {(int16_t)i, -1, 0, 1, 0};
    }
}

}  // namespace

void InitUndoMoves()
{
    clearWork();
    Modification& m = Undo[0];
    if (!m.selection) m.selection = new uint8_t[UNDO_OBJECTS];
    for (int i = 0; i < UNDO_OBJECTS; i++) m.selection[i] = (uint8_t)(WorldObjectSelected[i] & 0xff);
    ZOR& z = Scene;
    for (int i = 0; i < z.NbWorldObjects && i < UNDO_OBJECTS; i++) {
        CObject3D* o = z.WorldObjects[i];
        objs_worldprev[i] = o;
        objs_worldprevstatus[i] = o ? o->Status : 0;
        objs_worldprevenv[i] = o ? o->Env : 0;
    }
    for (int i = 0; i < z.NbAddedObjects && i < UNDO_OBJECTS; i++) {
        CObject3D* o = z.AddedObjects[i];
        objs_addedprev[i] = o;
        objs_addedprevstatus[i] = o ? o->Status2 : 0;
        objs_addedprevenv[i] = o ? o->Env : 0;
    }
}

void FinishUndoMoves()
{
    Modification& m = Undo[0];
    if (nb_Undo == 0 || kindOf(m.type) != CONVERSION || m.moves_world) return;
    ZOR& z = Scene;
    for (int i = 0; i < UNDO_OBJECTS; i++) {
        objs_worldnext[i] = i < z.NbWorldObjects ? z.WorldObjects[i] : nullptr;
        objs_addednext[i] = i < z.NbAddedObjects ? z.AddedObjects[i] : nullptr;
    }
    m.moves_added = new UndoMove[UNDO_OBJECTS];
    m.moves_world = new UndoMove[UNDO_OBJECTS];
    fillMoves(m.moves_world, objs_worldnext, z.NbWorldObjects, objs_worldprev, objs_worldprevstatus,
              objs_worldprevenv, objs_addedprev, objs_addedprevstatus, objs_addedprevenv);
    fillMoves(m.moves_added, objs_addednext, z.NbAddedObjects, objs_addedprev, objs_addedprevstatus,
              objs_addedprevenv, objs_worldprev, objs_worldprevstatus, objs_worldprevenv);
}

void RecoverUndoMoves()
{
    Modification& m = Undo[0];
    clearWork();
    for (int i = 0; i < UNDO_OBJECTS; i++) WorldObjectSelected[i] = m.selection ? (int8_t)m.selection[i] : 0;
    // A record whose command never finished (no move tables) puts nothing back.
    if (!m.moves_world || !m.moves_added) return;
    ZOR& z = Scene;
    for (int i = 0; i < UNDO_OBJECTS; i++) {
        objs_worldprev[i] = i < z.NbWorldObjects ? z.WorldObjects[i] : nullptr;
        objs_addedprev[i] = i < z.NbAddedObjects ? z.AddedObjects[i] : nullptr;
    }
    for (int i = 0; i < UNDO_OBJECTS; i++) {
        const UndoMove& mv = m.moves_world[i];
        if (mv.newIndex < 0 || mv.prevIndex < 0) continue;
        CObject3D* o = objs_worldprev[mv.newIndex];
        if (!o) continue;
        if (mv.crossed) {
            objs_addednext[mv.prevIndex] = o;
            o->Status = 2;
            o->Status2 = mv.prevStatus;
            o->Env = mv.prevEnv;
            if (mv.prevStatus != 0) o->InverseOrientation();
        } else {
            objs_worldnext[mv.prevIndex] = o;
            o->Status = mv.prevStatus;
            o->Env = mv.prevEnv;  // as it was (an imported world object keeps one)
        }
    }
    for (int i = 0; i < UNDO_OBJECTS; i++) {
        const UndoMove& mv = m.moves_added[i];
        if (mv.newIndex < 0 || mv.prevIndex < 0) continue;
        CObject3D* o = objs_addedprev[mv.newIndex];
        if (!o) continue;
        if (mv.crossed) {
            objs_worldnext[mv.prevIndex] = o;
            o->Status = mv.prevStatus;
            o->Env = mv.prevEnv;
            if (mv.prevStatus != 0) o->InverseOrientation();
        } else {
            objs_addednext[mv.prevIndex] = o;
            o->Status = 2;
            o->Status2 = mv.prevStatus;
            o->Env = mv.prevEnv;
        }
    }
    for (int i = 0; i < UNDO_OBJECTS; i++) {
        z.WorldObjects[i] = objs_worldnext[i];
        z.AddedObjects[i] = objs_addednext[i];
        if (z.WorldObjects[i]) z.WorldObjects[i]->Modified = 1;
        if (z.AddedObjects[i]) z.AddedObjects[i]->Modified = 1;
    }
}

// ------------------------------------------------------------------ the command names
namespace {

struct UndoName {
    int first, last;
    const char* name;
};

const UndoName NAMES[] = {
#include "editor/undonames.inc"
};

}  // namespace

const char* string_undo(int id)
{
    for (const UndoName& n : NAMES)
        if (id >= n.first && id <= n.last) return n.name;
    return nullptr;
}
