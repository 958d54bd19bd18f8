// The context menus' tables (contexttables.h), each submenu written before the menus that hold it.
#include "platform/menus/contexttables.h"

namespace {

// "Create" > "Misc"
const MenuEntry CM_CREATE_MISC_E[] = {
    {"__Bank etc_____________", nullptr, -1, nullptr},
    {"Object Bank 1", "id_create_creer_objet1:", 40100, nullptr},
    {"Object Bank 2", "id_create_creer_objet2:", 40101, nullptr},
    {"Object Bank 3", "id_create_creer_objet3:", 40102, nullptr},
    {"Object Bank 4", "id_create_creer_objet4:", 40103, nullptr},
    {"Object Replicate", "id_create_creer_replicate:", 15320, nullptr},
};
// The 6 counts the caption as well as the five commands. Nothing derives it from the array, so a
// row added or taken out above must change it too; a larger number would lead a reader past the
// end. The same holds for the tables below. The caption has no selector, no submenu and the id -1.
// A chosen command stores its id in do_ID: a bank posts 40099 plus its number, so "Object Bank 3"
// posts 40102, while the replicate item has the separate id 15320.
const MenuTable CM_CREATE_MISC = {"Misc", CM_CREATE_MISC_E, 6, MENU_FIXED};

// "Create" > "Elements": one item per element name (id_element1: to id_element32:, 1500 to 1531)
const MenuEntry CM_ELEMENTS_E[] = {
    {nullptr, "id_element1:", 1500, nullptr},
    {nullptr, "id_element2:", 1501, nullptr},
    {nullptr, "id_element3:", 1502, nullptr},
    {nullptr, "id_element4:", 1503, nullptr},
    {nullptr, "id_element5:", 1504, nullptr},
    {nullptr, "id_element6:", 1505, nullptr},
    {nullptr, "id_element7:", 1506, nullptr},
    {nullptr, "id_element8:", 1507, nullptr},
    {nullptr, "id_element9:", 1508, nullptr},
    {nullptr, "id_element10:", 1509, nullptr},
    {nullptr, "id_element11:", 1510, nullptr},
    {nullptr, "id_element12:", 1511, nullptr},
    {nullptr, "id_element13:", 1512, nullptr},
    {nullptr, "id_element14:", 1513, nullptr},
    {nullptr, "id_element15:", 1514, nullptr},
    {nullptr, "id_element16:", 1515, nullptr},
    {nullptr, "id_element17:", 1516, nullptr},
    {nullptr, "id_element18:", 1517, nullptr},
    {nullptr, "id_element19:", 1518, nullptr},
    {nullptr, "id_element20:", 1519, nullptr},
    {nullptr, "id_element21:", 1520, nullptr},
    {nullptr, "id_element22:", 1521, nullptr},
    {nullptr, "id_element23:", 1522, nullptr},
    {nullptr, "id_element24:", 1523, nullptr},
    {nullptr, "id_element25:", 1524, nullptr},
    {nullptr, "id_element26:", 1525, nullptr},
    {nullptr, "id_element27:", 1526, nullptr},
    {nullptr, "id_element28:", 1527, nullptr},
    {nullptr, "id_element29:", 1528, nullptr},
    {nullptr, "id_element30:", 1529, nullptr},
    {nullptr, "id_element31:", 1530, nullptr},
    {nullptr, "id_element32:", 1531, nullptr},
};
// The one table with the MENU_ELEMENTS fill. Its rows have null titles, because the text shown is
// an element's name and not part of the table. The ids run without a gap as 1499 + n: id_element7:
// posts 1506 and id_element32: posts 1531. A row has to keep its place, its selector number and
// its id together. There is no caption here, so the 32 rows are 32 commands.
const MenuTable CM_ELEMENTS = {"Elements", CM_ELEMENTS_E, 32, MENU_ELEMENTS};

// "Create": the world variant (with "Artist Mesh") and the added-object variant (with "Impostor")
const MenuEntry CM_CREATE_E[] = {
    {"__Primitives___________", nullptr, -1, nullptr},
    {"Cube", "idm_addcube:", 40069, nullptr},
    {"Cylinder", "idm_addcylindre:", 40070, nullptr},
    {"Tunnel", "idm_addtunnel:", 40071, nullptr},
    {"Stairs", "idm_addescalier1:", 40072, nullptr},
    {"Turning stairs", "idm_addescalier2:", 40073, nullptr},
    {"Sphere", "idm_addsphere:", 40074, nullptr},
    {"Sphere Triangle", "idm_addspheretriangle:", 342, nullptr},
    {"Sphere Enviro", "idm_addenv:", 15110, nullptr},
    {"Grid", "idm_addgrid:", 40203, nullptr},
    {"Prism", "idm_create_prism:", 40170, nullptr},
    {"Torus", "idm_tore:", 592, nullptr},
    {"Half-pipe", "idm_cor:", 593, nullptr},
    {"Arc", "idm_arc:", 40212, nullptr},
    {"Cone", "idm_cone:", 626, nullptr},
    {"Disk", "idm_disk:", 16616, nullptr},
    {"Dome", "idm_half:", 16708, nullptr},
    {"__Special______________", nullptr, -1, nullptr},
    {"Misc", nullptr, -1, &CM_CREATE_MISC},
    {"Vegetal", "idm_addvegetaux:", 40206, nullptr},
    {"Clouds", "id_create_clouds:", 678, nullptr},
    {"LandScape", "id_create_land:", 15615, nullptr},
    {"Tag", "idm_createtag:", 40215, nullptr},
    {"Impostor", "idm_createimpostor:", 15831, nullptr, K312|K335|K59007},
    {"__Owned_______________", nullptr, -1, nullptr},
    {"Elements", nullptr, -1, &CM_ELEMENTS},
    {"__Other________________", nullptr, -1, nullptr, K105|K311|K313|K328|K329|K330|K331|K3999},
    {"Artist Mesh", "id_create_designmesh:", 490, nullptr, K105|K311|K313|K328|K329|K330|K331|K3999},
};
// A row that leaves out the fifth member belongs to each kind that reaches the table; a mask
// limits it to the kinds named. Of the 28 rows, 25 have no mask. "Impostor" goes to kinds 312, 335
// and 59007, and the caption "__Other" with "Artist Mesh" to the other eight object kinds, so a
// menu shows 26 or 27 rows. The two masks share no kind; a new object kind has to be put into one
// of them to get either choice.
const MenuTable CM_CREATE = {"Create", CM_CREATE_E, 28, MENU_FIXED};

// "Set" of the world objects (kind 105 posts 559 through its own selector)
const MenuEntry CM_SET_WORLD_E[] = {
    {"__ Sets__________________", nullptr, -1, nullptr},
    {"Set Interior Empty", "idm_setempty:", 557, nullptr},
    {"Set Interior Plain", "idm_setplain:", 558, nullptr},
    {"Set Exterior", "id_create_setexterior:", 559, nullptr, K105},
    {"Set Exterior", "idm_setexterior:", 559, nullptr, K313|K328|K329|K330|K331|K3999},
    {"Set to Smooth", "id_worldobjects_settosmooth:", 665, nullptr},
    {"Unset to smooth", "id_worldobjects_unsettosmooth:", 666, nullptr},
    {"__Toggle Temporary_____", nullptr, -1, nullptr},
    {"Nurbs", "idm_settmpnurbs:", 57108, nullptr},
    {"Nurbs low", "idm_settmpnurbslow:", 57109, nullptr},
};
// "Set Exterior" stands here twice with the same id 559 and different selectors. The two masks do
// not overlap and together cover the seven kinds that open this table from CM_OBJECT_MENUS, so
// each menu has the item once and shows 9 of the 10 rows. A kind added to the table's holder needs
// a place in one of the two masks, or its menu would lack the item.
const MenuTable CM_SET_WORLD = {"Set", CM_SET_WORLD_E, 10, MENU_FIXED};

// "Set" of the added objects
const MenuEntry CM_SET_ADDED_E[] = {
    {"__ Sets_________________________", nullptr, -1, nullptr},
    {"Set Dynamic", "id_attr1:", 46000, nullptr},
    {"Set Unbreakable", "id_attr2:", 46001, nullptr},
    {"Set Fixed", "id_attr3:", 46002, nullptr},
    {"Set Env Mapping", "id_attr5:", 46004, nullptr},
    {"Set Non Env Mapping", "id_attr6:", 46005, nullptr},
    {"Set Full Normals", "idm_fullnormalson:", 57218, nullptr},
    {"Unset Full Normals", "idm_fullnormalsoff:", 57219, nullptr},
    {"Set Cast shadow", "id_cast:", 46020, nullptr},
    {"Set Do not cast shadows", "id_nocast:", 46021, nullptr},
    {"Set Glass", "idm_setglass:", 57019, nullptr},
    {"Set Non Glass", "idm_setnonglass:", 57216, nullptr},
    {"__ Set Physic__________________", nullptr, -1, nullptr},
    {"Set Full Mesh", "id_attr9:", 46008, nullptr},
    {"Set Mesh", "id_attr7:", 46006, nullptr},
    {"Set Box", "id_attr8:", 46007, nullptr},
    {"Set Sphere", "id_attr10:", 46009, nullptr},
    {"__ Sets_________________________", nullptr, -1, nullptr},
    {"Set Interior Empty", "idm_setempty:", 557, nullptr},
    {"Set Interior Plain", "idm_setplain:", 558, nullptr},
    {"Set Exterior", "idm_setexterior:", 559, nullptr},
    {"__Rendering____________________", nullptr, -1, nullptr},
    {"Toggle Draw Flat", "idm_drawflat:", 16299, nullptr},
};
// The id_attr selectors follow id = 45999 + n, so id_attr1: posts 46000 and id_attr10: posts
// 46009. The rows are not in that order: the physic section lists 9, 7, 8, 10, so an id cannot be
// read off a row's position. The interior and exterior items post the same 557, 558 and 559 as the
// world objects' table, which means that one command has to serve both sorts of object. "Toggle
// Draw Flat" posts 16299, as it does in the table of kind 547.
const MenuTable CM_SET_ADDED = {"Set", CM_SET_ADDED_E, 23, MENU_FIXED};

// "Physic"
const MenuEntry CM_PHYSIC_E[] = {
    {"__ General ___________________________", nullptr, -1, nullptr},
    {"Vertices Static Physic Link", "id_create_staticphysiclink:", 243, nullptr},
    {"Vertices Static Physic Pivot X", "id_create_staticphysicpivotx:", 15574, nullptr},
    {"Vertices Static Physic Pivot Y", "id_create_staticphysicpivoty:", 15575, nullptr},
    {"Vertices Static Physic Pivot Z", "id_create_staticphysicpivotz:", 15576, nullptr},
    {"Vertices Static Physic Spring", "id_create_staticphysicspring:", 15577, nullptr},
    {"Vertices Physic Link", "id_create_physiclink:", 244, nullptr},
    {"Vertices Physic Pivot X", "id_create_physicpivotx:", 15570, nullptr},
    {"Vertices Physic Pivot Y", "id_create_physicpivoty:", 15571, nullptr},
    {"Vertices Physic Pivot Z", "id_create_physicpivotz:", 15572, nullptr},
    {"Vertices Physic Spring", "id_create_physicspring:", 15573, nullptr},
    {"Deformable", "id_physic_deformable:", 281, nullptr},
    {"Deformable Wind", "id_physic_deformablewind:", 282, nullptr},
};
// Five static items are followed by the same five without the word, in the same order. For the
// pivots and the spring the static id is the other one plus 4: "Static Physic Pivot Y" posts 15575
// and "Physic Pivot Y" posts 15571. The links break this rule, with 243 for the static one and 244
// for the other. The two deformable items close the list under the same caption, so the 13 rows
// are one caption and twelve commands.
const MenuTable CM_PHYSIC = {"Physic", CM_PHYSIC_E, 13, MENU_FIXED};

// "Script"
const MenuEntry CM_SCRIPT_E[] = {
    {"__ General ______________", nullptr, -1, nullptr},
    {"Selection Context", "idm_script_selectioncontext:", 354, nullptr},
};
// A submenu with one command: the caption cannot be chosen, and "Selection Context" posts 354. Its
// holder offers it to kinds 312 and 335, and the rows themselves have no masks. A command added
// here therefore reaches both kinds at once, and the count of 2 must grow with it.
const MenuTable CM_SCRIPT = {"Script", CM_SCRIPT_E, 2, MENU_FIXED};

// "Store"
const MenuEntry CM_STORE_E[] = {
    {"__ General ____________", nullptr, -1, nullptr},
    {"Store position 1", "idm_setposition1:", 40184, nullptr},
    {"Store position 2", "idm_setposition2:", 40185, nullptr},
    {"Store position 3", "idm_setposition3:", 40186, nullptr},
    {"Store position 4", "idm_setposition4:", 40187, nullptr},
};
// The four places have consecutive ids, 40183 + n, so "Store position 3" posts 40186. The table is
// held twice, by the object menus for kinds 312 and 335 and by CM_RENDERED for kind 547; a change
// here shows in all three. Its counterpart CM_READ lists the same four places, so a fifth would
// need a row in both tables.
const MenuTable CM_STORE = {"Store", CM_STORE_E, 5, MENU_FIXED};

// "Read" (its caption differs in kind 547)
const MenuEntry CM_READ_E[] = {
    {"__ General ____________", nullptr, -1, nullptr, K312|K335},
    {"__General _____________", nullptr, -1, nullptr, K547},
    {"Read position 1", "idm_getposition1:", 40189, nullptr},
    {"Read position 2", "idm_getposition2:", 40190, nullptr},
    {"Read position 3", "idm_getposition3:", 40191, nullptr},
    {"Read position 4", "idm_getposition4:", 40192, nullptr},
};
// Two captions, which differ in their spacing, have separate masks, so a menu shows one of them
// and 5 of the 6 rows. The ids are those of CM_STORE plus 5: place 2 is stored by 40185 and read
// by 40190. The masks name the kinds whose menus hold this table, 312, 335 and 547; another kind
// that held it would get the four commands without a caption.
const MenuTable CM_READ = {"Read", CM_READ_E, 6, MENU_FIXED};

// "Apply"
const MenuEntry CM_APPLY_E[] = {
    {"__Apply transformation__", nullptr, -1, nullptr},
    {"Apply", "idm_apply_tf:", 40150, nullptr},
    {"Apply Rotation", "idm_apply_rotation:", 16024, nullptr},
    {"Apply to Ground", "idm_recenter_to_ground:", 15585, nullptr},
    {"Apply to Top", "idm_recenter_to_top:", 15586, nullptr},
    {"__Tranformation_________", nullptr, -1, nullptr},
    {"Apply to Origin", "idm_recenter_to_origin:", 16484, nullptr},
};
// Five commands in two sections, with ids from separate ranges: "Apply to Ground" and "Apply to
// Top" are neighbours at 15585 and 15586, while "Apply to Origin" posts 16484 under the second
// caption. The holder gives the submenu to the object kinds except 311. No row has a mask, so the
// point clouds of kind 59007 get the same choices as the mesh kinds.
const MenuTable CM_APPLY = {"Apply", CM_APPLY_E, 7, MENU_FIXED};

// "Convert to Added"
const MenuEntry CM_CONVERT_TO_ADDED_E[] = {
    {"__Convert____________", nullptr, -1, nullptr},
    {"To First Added", "idm_converttoaddedfirst:", 378, nullptr},
    {"To Last Added", "idm_converttoadded:", 261, nullptr},
};
// The two commands differ in where the object goes: "To First Added" posts 378 and "To Last Added"
// posts 261. The plain selector idm_converttoadded: belongs to the last, not the first, which
// matters when an item is looked up by its selector. The submenu is offered to the seven kinds
// that also open CM_SET_WORLD; kinds 312 and 335 get "Convert to World" in its place.
const MenuTable CM_CONVERT_TO_ADDED = {"Convert to Added", CM_CONVERT_TO_ADDED_E, 3, MENU_FIXED};

// "Procedural Mesh"
const MenuEntry CM_PROCEDURAL_MESH_E[] = {
    {"__Procedure______________", nullptr, -1, nullptr},
    {"Add Bank 1 details", "id_proceduralmesh_addbank1details:", 504, nullptr},
    {"Add Bank 2 details", "id_proceduralmesh_addbank2details:", 505, nullptr},
    {"Add Bank 3 details", "id_proceduralmesh_addbank3details:", 506, nullptr},
    {"Add Bank 4 details", "id_proceduralmesh_addbank4details:", 507, nullptr},
};
// The bank number gives the id as 503 + n, so "Add Bank 2 details" posts 505. These ids are
// separate from those of the creation and replacement items for the same four banks, where bank 2
// is 40101 and 308. The submenu belongs to kinds 105, 313, 328 to 331 and 3999, by the mask on the
// row that holds it and not by anything in this table.
const MenuTable CM_PROCEDURAL_MESH = {"Procedural Mesh", CM_PROCEDURAL_MESH_E, 5, MENU_FIXED};

// "Biped / Quadriped"
const MenuEntry CM_BIPED_QUADRIPED_E[] = {
    {"__Bones______________", nullptr, -1, nullptr},
    {"New Biped", "idm_new_biped:", 40148, nullptr},
    {"New Quadriped", "idm_new_quadriped:", 550, nullptr},
    {"Tree weights", "idm_treecalc:", 40137, nullptr},
    {"Poke", "id_biped_poke:", 284, nullptr},
    {"Delete", "idm_deletetree:", 338, nullptr},
};
// "Delete" posts 338 here, whereas the item of the same title at the object menu's root posts
// 40110, so a search by title alone finds two different commands. "New Biped" with 40148 and "New
// Quadriped" with 550 are separate commands too, without a common base for their ids. The caption
// makes the sixth row. The holder's mask leaves out kinds 311, 312, 335 and 59007.
const MenuTable CM_BIPED_QUADRIPED = {"Biped / Quadriped", CM_BIPED_QUADRIPED_E, 6, MENU_FIXED};

// "Triangulate" > "Quick Mesh"
const MenuEntry CM_TRIANGULATE_QUICK_MESH_E[] = {
    {"__Transform to Mesh_______________________", nullptr, -1, nullptr},
    {"Convert to Mesh by Delaunay", "pc_cnv1:", 16509, nullptr},
    {"Convert to Mesh by Delaunay (x2)", "pc_cnv2:", 16510, nullptr},
    {"Convert to Mesh by Delaunay (x3)", "pc_cnv3:", 16563, nullptr},
    {"Convert to Mesh by Delaunay (x4)", "pc_cnv4:", 16699, nullptr},
};
// The factor in the title follows the selector's digit: pc_cnv1: is the plain conversion and
// pc_cnv4: the one marked x4. The ids are not a single run, 16509, 16510, 16563 and 16699, so an
// id cannot be worked out from the factor. The two triangulation tables that follow repeat these
// four steps, the first with an n after the digit and the second with justscan.
const MenuTable CM_TRIANGULATE_QUICK_MESH = {"Quick Mesh", CM_TRIANGULATE_QUICK_MESH_E, 5, MENU_FIXED};

// "Triangulate" > "Projection"
const MenuEntry CM_TRIANGULATE_PROJECTION_E[] = {
    {"__Project to Mesh____________________________", nullptr, -1, nullptr},
    {"Projection to Mesh by Delaunay", "pc_cnv1n:", 16514, nullptr},
    {"Projection to Mesh by Delaunay (x2)", "pc_cnv2n:", 16515, nullptr},
    {"Projection to Mesh by Delaunay (x3)", "pc_cnv3n:", 16564, nullptr},
    {"Projection to Mesh by Delaunay (x4)", "pc_cnv4n:", 16700, nullptr},
};
// The projection twin of CM_TRIANGULATE_QUICK_MESH, with the same four factors in the same order.
// Its ids are the twin's plus 5 for the first two, 16514 and 16515, and plus 1 for the last two,
// 16564 and 16700. There is thus no single offset between the tables, and each id has to be read
// from its row.
const MenuTable CM_TRIANGULATE_PROJECTION = {"Projection", CM_TRIANGULATE_PROJECTION_E, 5, MENU_FIXED};

// "Triangulate" > "Quads (Just Scan)"
const MenuEntry CM_TRIANGULATE_QUADS_E[] = {
    {"__Project to Mesh___________________________________", nullptr, -1, nullptr},
    {"Quads Projection to Mesh by Delaunay", "pc_cnv1justscan:", 16598, nullptr},
    {"Quads Projection to Mesh by Delaunay (x2)", "pc_cnv2justscan:", 16599, nullptr},
    {"Quads Projection to Mesh by Delaunay (x3)", "pc_cnv3justscan:", 16600, nullptr},
    {"Quads Projection to Mesh by Delaunay (x4)", "pc_cnv4justscan:", 16701, nullptr},
};
// Here the first three ids do run on, 16598 to 16600, and the x4 item jumps to 16701. That id ends
// a row of three across the tables: x4 posts 16699 for the quick mesh, 16700 for the projection
// and 16701 for the quads. The titles begin with "Quads", so they stay distinct from those of
// CM_TRIANGULATE_PROJECTION even outside their submenu.
const MenuTable CM_TRIANGULATE_QUADS = {"Quads (Just Scan)", CM_TRIANGULATE_QUADS_E, 5, MENU_FIXED};

// "Triangulate" > "Jungle Sided" (conversion)
const MenuEntry CM_TRIANGULATE_JUNGLE_SIDED_E[] = {
    {"__Transform to Mesh________________________________", nullptr, -1, nullptr},
    {"Convert to Mesh by Ball Pivoting (low)", "pc_ball1:", 16524, nullptr},
    {"Convert to Mesh by Ball Pivoting (medium)", "pc_ball3:", 16526, nullptr},
    {"Convert to Mesh by Ball Pivoting (average)", "pc_ball5:", 16528, nullptr},
    {"Convert to Mesh by Ball Pivoting (normal)", "pc_ball7:", 16530, nullptr},
    {"Convert to Mesh by Ball Pivoting (high)", "pc_ball9:", 16532, nullptr},
    {"Convert to Mesh by Ball Pivoting (ultra)", "pc_ball11:", 16561, nullptr},
};
// The selectors use the odd numbers 1 to 11; the even ones belong to the projection table with the
// same title. Up to pc_ball9: the id is 16523 plus the number, so pc_ball5: posts 16528. The last
// step leaves the rule, and pc_ball11: posts 16561. The six quality words in the titles are in
// rising order of the selector number, from low to ultra.
const MenuTable CM_TRIANGULATE_JUNGLE_SIDED = {"Jungle Sided", CM_TRIANGULATE_JUNGLE_SIDED_E, 7, MENU_FIXED};

// "Triangulate" > "Point Normals Sided" (conversion)
const MenuEntry CM_TRIANGULATE_POINT_NORMALS_SIDED_E[] = {
    {"__Transform to Mesh________________________________", nullptr, -1, nullptr},
    {"Convert to Mesh by Ball Pivoting (low)", "pc_nball1:", 16549, nullptr},
    {"Convert to Mesh by Ball Pivoting (medium)", "pc_nball3:", 16551, nullptr},
    {"Convert to Mesh by Ball Pivoting (average)", "pc_nball5:", 16553, nullptr},
    {"Convert to Mesh by Ball Pivoting (normal)", "pc_nball7:", 16555, nullptr},
    {"Convert to Mesh by Ball Pivoting (high)", "pc_nball9:", 16557, nullptr},
    {"Convert to Mesh by Ball Pivoting (ultra)", "pc_nball11:", 16559, nullptr},
};
// Same titles as in CM_TRIANGULATE_JUNGLE_SIDED, but other commands: the selectors are pc_nball
// and the ids 16548 plus the number. The rule holds for all six, from pc_nball1: at 16549 to
// pc_nball11: at 16559. Because the item texts are identical, an item is told from its twin by its
// submenu's title or by its id, not by its own text.
const MenuTable CM_TRIANGULATE_POINT_NORMALS_SIDED = {"Point Normals Sided", CM_TRIANGULATE_POINT_NORMALS_SIDED_E, 7, MENU_FIXED};

// "Triangulate" > "Jungle Sided" (projection)
const MenuEntry CM_TRIANGULATE_JUNGLE_SIDED_PROJECTION_E[] = {
    {"__Project to Mesh_____________________________________", nullptr, -1, nullptr},
    {"Projection to Mesh by Ball Pivoting (low)", "pc_ball2:", 16525, nullptr},
    {"Projection to Mesh by Ball Pivoting (medium)", "pc_ball4:", 16527, nullptr},
    {"Projection to Mesh by Ball Pivoting (average)", "pc_ball6:", 16529, nullptr},
    {"Projection to Mesh by Ball Pivoting (normal)", "pc_ball8:", 16531, nullptr},
    {"Projection to Mesh by Ball Pivoting (high)", "pc_ball10:", 16533, nullptr},
    {"Projection to Mesh by Ball Pivoting (ultra)", "pc_ball12:", 16562, nullptr},
};
// Shares the title "Jungle Sided" with the conversion table; in the holder the two stand under
// different captions and point to different tables. The even selectors live here. The ids are
// 16523 plus the number up to pc_ball10: at 16533, and pc_ball12: posts 16562, one above
// pc_ball11: of the conversion table. For each quality the projection id is thus the conversion id
// plus 1.
const MenuTable CM_TRIANGULATE_JUNGLE_SIDED_PROJECTION = {"Jungle Sided", CM_TRIANGULATE_JUNGLE_SIDED_PROJECTION_E, 7, MENU_FIXED};

// "Triangulate" > "Point Normals Sided" (projection)
const MenuEntry CM_TRIANGULATE_POINT_NORMALS_SIDED_PROJECTION_E[] = {
    {"__Project to Mesh_____________________________________", nullptr, -1, nullptr},
    {"Projection to Mesh by Ball Pivoting (low)", "pc_nball2:", 16550, nullptr},
    {"Projection to Mesh by Ball Pivoting (medium)", "pc_nball4:", 16552, nullptr},
    {"Projection to Mesh by Ball Pivoting (average)", "pc_nball6:", 16554, nullptr},
    {"Projection to Mesh by Ball Pivoting (normal)", "pc_nball8:", 16556, nullptr},
    {"Projection to Mesh by Ball Pivoting (high)", "pc_nball10:", 16558, nullptr},
    {"Projection to Mesh by Ball Pivoting (ultra)", "pc_nball12:", 16560, nullptr},
};
// Completes the four ball pivoting tables with the even pc_nball selectors. The id is 16548 plus
// the number without an exception: pc_nball2: posts 16550, pc_nball8: posts 16556 and pc_nball12:
// posts 16560. As in the other pair, a quality's projection id is its conversion id plus 1, so
// "normal" is 16555 when converting and 16556 when projecting.
const MenuTable CM_TRIANGULATE_POINT_NORMALS_SIDED_PROJECTION = {"Point Normals Sided", CM_TRIANGULATE_POINT_NORMALS_SIDED_PROJECTION_E, 7, MENU_FIXED};

// "Triangulate" > "Jungle Quads Normals Sided"
const MenuEntry CM_TRIANGULATE_JUNGLE_QUADS_NORMALS_SIDED_E[] = {
    {"__Project Textures from Quads_______________________________", nullptr, -1, nullptr},
    {"Quads Projection to Mesh by Ball Pivoting (very low)", "pc_justscan1:", 16586, nullptr},
    {"Quads Projection to Mesh by Ball Pivoting (low)", "pc_justscan2:", 16587, nullptr},
    {"Quads Projection to Mesh by Ball Pivoting (average)", "pc_justscan3:", 16588, nullptr},
    {"Quads Projection to Mesh by Ball Pivoting (normal)", "pc_justscan4:", 16589, nullptr},
    {"Quads Projection to Mesh by Ball Pivoting (high)", "pc_justscan5:", 16590, nullptr},
    {"Quads Projection to Mesh by Ball Pivoting (ultra)", "pc_justscan6:", 16591, nullptr},
};
// The one ball pivoting table without a conversion twin. Its ids are a plain run, 16585 + n, so
// pc_justscan4: posts 16589. The quality words differ from the other tables: this list starts at
// "very low" and has no "medium", so the second row is "low" here and "medium" there. Compare such
// tables by selector and id and not by the position of a word.
const MenuTable CM_TRIANGULATE_JUNGLE_QUADS_NORMALS_SIDED = {"Jungle Quads Normals Sided", CM_TRIANGULATE_JUNGLE_QUADS_NORMALS_SIDED_E, 7, MENU_FIXED};

// "Point Cloud" > "Triangulate"
const MenuEntry CM_POINT_CLOUD_TRIANGULATE_E[] = {
    {"__Delaunay to Mesh_________________", nullptr, -1, nullptr},
    {"Quick Mesh", nullptr, -1, &CM_TRIANGULATE_QUICK_MESH},
    {"Projection", nullptr, -1, &CM_TRIANGULATE_PROJECTION},
    {"Quads (Just Scan)", nullptr, -1, &CM_TRIANGULATE_QUADS},
    {"__Ball Pivoting to Mesh______________", nullptr, -1, nullptr},
    {"Jungle Sided", nullptr, -1, &CM_TRIANGULATE_JUNGLE_SIDED},
    {"Point Normals Sided", nullptr, -1, &CM_TRIANGULATE_POINT_NORMALS_SIDED},
    {"__Project to Mesh___________________", nullptr, -1, nullptr},
    {"Jungle Sided", nullptr, -1, &CM_TRIANGULATE_JUNGLE_SIDED_PROJECTION},
    {"Point Normals Sided", nullptr, -1, &CM_TRIANGULATE_POINT_NORMALS_SIDED_PROJECTION},
    {"__Project from Quads (Just Scan)__", nullptr, -1, nullptr},
    {"Jungle Quads Normals Sided", nullptr, -1, &CM_TRIANGULATE_JUNGLE_QUADS_NORMALS_SIDED},
};
// Four sections that lead to eight submenus and no direct command, 12 rows with the captions.
// "Jungle Sided" and "Point Normals Sided" appear twice on purpose of the layout: under "__Ball
// Pivoting to Mesh" they open the conversions, under "__Project to Mesh" the projections. Swapping
// two of these pointers would compile and keep the titles right while posting the other group's
// ids.
const MenuTable CM_POINT_CLOUD_TRIANGULATE = {"Triangulate", CM_POINT_CLOUD_TRIANGULATE_E, 12, MENU_FIXED};

// "Point Cloud" > "Marching Cubes"
const MenuEntry CM_POINT_CLOUD_MARCHING_CUBES_E[] = {
    {"__Projection Mapping____________________________________", nullptr, -1, nullptr},
    {"Projection to Mesh by Marching Cubes (low)", "pc_mc1:", 16518, nullptr},
    {"Projection to Mesh by Marching Cubes (average)", "pc_mc2:", 16519, nullptr},
    {"Projection to Mesh by Marching Cubes (high)", "pc_mc3:", 16520, nullptr},
    {"Projection to Mesh by Marching Cubes (ultra)", "pc_mc4:", 16521, nullptr},
    {"__Projection Mapping from Quads________________________", nullptr, -1, nullptr},
    {"Projection to Mesh by Marching Cubes (low)", "pc_mc1justscan:", 16602, nullptr},
    {"Projection to Mesh by Marching Cubes (average)", "pc_mc2justscan:", 16603, nullptr},
    {"Projection to Mesh by Marching Cubes (high)", "pc_mc3justscan:", 16604, nullptr},
    {"Projection to Mesh by Marching Cubes (ultra)", "pc_mc4justscan:", 16605, nullptr},
};
// Both sections repeat the same four item texts, and the captions tell them apart. The first posts
// 16518 to 16521, the second 16602 to 16605, so an item of the quads section has the id of its
// double plus 84: "high" is 16520 above and 16604 below. The selectors of the second section have
// justscan added to the same pc_mc number.
const MenuTable CM_POINT_CLOUD_MARCHING_CUBES = {"Marching Cubes", CM_POINT_CLOUD_MARCHING_CUBES_E, 10, MENU_FIXED};

// "Point Cloud" > "Texture Splats"
const MenuEntry CM_POINT_CLOUD_TEXTURE_SPLATS_E[] = {
    {"__Convert to Splats from Quads_________________________________", nullptr, -1, nullptr},
    {"Convert Point Cloud to Splats", "pc_splats:", 16684, nullptr},
    {"Convert Point Cloud to Scaled Splats", "pc_splats_place:", 16741, nullptr},
    {"Convert Point Cloud to Splats (with Background)", "pc_splats_back:", 16703, nullptr},
    {"Convert Point Cloud to Scaled Splats (with Background)", "pc_splats_back_place:", 16742, nullptr},
    {"__Pack Splats from Quads_______________________________________", nullptr, -1, nullptr},
    {"Convert Point Cloud to Packed Texture Splats", "pc_splatspak:", 16739, nullptr},
    {"__Alpha ZBuffer for Quads______________________________________", nullptr, -1, nullptr},
    {"Quads ZBuffer from Point Cloud", "pc_zbuffers:", 16740, nullptr},
};
// Three sections with four, one and one commands. In the first, each plain conversion is followed
// by its scaled form, whose selector adds _place: 16684 with 16741, then 16703 with 16742 for the
// pair with a background. The ids of the later rows, 16739 and 16740, lie below those of the
// scaled forms, so the order of the rows does not follow the order of the ids.
const MenuTable CM_POINT_CLOUD_TEXTURE_SPLATS = {"Texture Splats", CM_POINT_CLOUD_TEXTURE_SPLATS_E, 9, MENU_FIXED};

// "Point Cloud" > "Reduce Density"
const MenuEntry CM_POINT_CLOUD_REDUCE_DENSITY_E[] = {
    {"__Reduce_________", nullptr, -1, nullptr},
    {"Reduce 3/4", "pc_red1:", 16511, nullptr},
    {"Reduce 1/2", "pc_red2:", 16512, nullptr},
    {"Reduce 1/3", "pc_red3:", 16513, nullptr},
    {"Reduce 1/5", "pc_red4:", 16522, nullptr},
    {"Reduce 1/10", "pc_red5:", 16545, nullptr},
    {"Reduce 2K", "pc_red2k:", 16722, nullptr},
};
// The commands go from the mildest title to the strongest, 3/4 down to 1/10, while their ids jump:
// 16511 to 16513, then 16522 and 16545. "Reduce 2K" stands last with 16722 and is named by an
// amount, not by a fraction. The fractions live in the titles alone; the table passes on nothing
// but the id, so the handler of an id must agree with the text here.
const MenuTable CM_POINT_CLOUD_REDUCE_DENSITY = {"Reduce Density", CM_POINT_CLOUD_REDUCE_DENSITY_E, 7, MENU_FIXED};

// "Point Cloud" > "Opposites"
const MenuEntry CM_POINT_CLOUD_OPPOSITES_E[] = {
    {"__Reverted Normals_____________________________", nullptr, -1, nullptr},
    {"Select Opposites Normals", "pc_normsopposite:", 16537, nullptr},
    {"Select Opposites Normals (meshing)", "pc_normsopposite2:", 16544, nullptr},
    {"Select Opposites Normals (meshing x2)", "pc_normsopposite3:", 16547, nullptr},
};
// Three selections of the same sort, plain, with meshing and with meshing x2, posting 16537, 16544
// and 16547. The selector numbers start at the second item: no digit, then 2, then 3. So
// pc_normsopposite3: is the one whose title says x2, and the digit must not be taken for the
// factor.
const MenuTable CM_POINT_CLOUD_OPPOSITES = {"Opposites", CM_POINT_CLOUD_OPPOSITES_E, 4, MENU_FIXED};

// "Point Cloud" > "Density Cleaning"
const MenuEntry CM_POINT_CLOUD_DENSITY_CLEANING_E[] = {
    {"__Vertex Density____________________", nullptr, -1, nullptr},
    {"Select Vertices Density", "pc_vertexbensity:", 16538, nullptr},
    {"Select Vertices Density (x2)", "pc_vertexbensity2:", 16543, nullptr},
    {"Select Vertices Density (x3)", "pc_vertexbensity3:", 16625, nullptr},
};
// Here the digit in the selector and the factor in the title agree: pc_vertexbensity2: is the x2
// item and pc_vertexbensity3: the x3 item, with the plain one carrying no digit. The ids 16538,
// 16543 and 16625 are not evenly spaced. The spelling of the selectors has to be copied as it
// stands when one of them is looked up.
const MenuTable CM_POINT_CLOUD_DENSITY_CLEANING = {"Density Cleaning", CM_POINT_CLOUD_DENSITY_CLEANING_E, 4, MENU_FIXED};

// "Point Cloud" > "Neighborhood Normals"
const MenuEntry CM_POINT_CLOUD_NEIGHBORHOOD_NORMALS_E[] = {
    {"__Vertex Normals___________________________", nullptr, -1, nullptr},
    {"Select Vertex Normals Density", "pc_vertexbensitynormals:", 16704, nullptr},
    {"Select Vertex Normals Density (x2)", "pc_vertexbensitynormals2:", 16705, nullptr},
};
// Two commands with neighbouring ids, 16704 for the plain selection and 16705 for x2. The
// selectors are those of CM_POINT_CLOUD_DENSITY_CLEANING with normals put in before the digit, so
// the two tables are easy to mix up in a search for pc_vertexbensity. This one has no x3 step,
// hence 3 rows against 4.
const MenuTable CM_POINT_CLOUD_NEIGHBORHOOD_NORMALS = {"Neighborhood Normals", CM_POINT_CLOUD_NEIGHBORHOOD_NORMALS_E, 3, MENU_FIXED};

// "Point Cloud" > "Intensity"
const MenuEntry CM_POINT_CLOUD_INTENSITY_E[] = {
    {"__Selected Under____", nullptr, -1, nullptr},
    {"Intensity 0.1", "pc_int1:", 16576, nullptr},
    {"Intensity 0.25", "pc_int2:", 16577, nullptr},
    {"Intensity 0.4", "pc_int3:", 16578, nullptr},
    {"Intensity 0.55", "pc_int4:", 16579, nullptr},
};
// The limits in the titles rise by 0.15 from 0.1 to 0.55, and the ids rise by 1 with them: the
// third item, 0.4, posts 16578. The caption says that points under the limit are selected, so the
// item texts give just the number. The limit itself is not in the table as a value; an item with
// another limit needs an id of its own.
const MenuTable CM_POINT_CLOUD_INTENSITY = {"Intensity", CM_POINT_CLOUD_INTENSITY_E, 5, MENU_FIXED};

// "Point Cloud"
const MenuEntry CM_POINT_CLOUD_E[] = {
    {"__Conversions__________________", nullptr, -1, nullptr},
    {"Triangulate", nullptr, -1, &CM_POINT_CLOUD_TRIANGULATE},
    {"Marching Cubes", nullptr, -1, &CM_POINT_CLOUD_MARCHING_CUBES},
    {"Texture Splats", nullptr, -1, &CM_POINT_CLOUD_TEXTURE_SPLATS},
    {"__Functions_____________________", nullptr, -1, nullptr},
    {"Reduce Density", nullptr, -1, &CM_POINT_CLOUD_REDUCE_DENSITY},
    {"__Normals_______________________", nullptr, -1, nullptr},
    {"Reset Normals", "pc_normsreset:", 16548, nullptr},
    {"Estimate Normals", "pc_norms:", 16516, nullptr},
    {"Opposites", nullptr, -1, &CM_POINT_CLOUD_OPPOSITES},
    {"Density Cleaning", nullptr, -1, &CM_POINT_CLOUD_DENSITY_CLEANING},
    {"Neighborhood Normals", nullptr, -1, &CM_POINT_CLOUD_NEIGHBORHOOD_NORMALS},
    {"Intensity", nullptr, -1, &CM_POINT_CLOUD_INTENSITY},
    {"__Normals Correction____________", nullptr, -1, nullptr},
    {"By Voxel Neighborhood", "pc_normsaround:", 16517, nullptr},
    {"By Meshing Steps", "pc_normsaroundgen:", 16536, nullptr},
    {"By Meshing Steps (slim)", "pc_normsaroundgen2:", 16546, nullptr},
};
// Eight submenus, five direct commands and four captions make the 17 rows. The holder shows the
// whole tree to kind 59007 alone, so neither this table nor the tables it leads to need masks. The
// direct commands all concern normals: resetting and estimating them (16548 and 16516) and the
// three corrections in the last section (16517, 16536 and 16546).
const MenuTable CM_POINT_CLOUD = {"Point Cloud", CM_POINT_CLOUD_E, 17, MENU_FIXED};

// "Operations" > "Basics" (kind 313 without its "__Misc" caption)
const MenuEntry CM_OPERATIONS_BASICS_E[] = {
    {"__General____________________", nullptr, -1, nullptr},
    {"Invert Normals", "idm_invnormals:", 40126, nullptr},
    {"Smooth Normals", "id_operations_smoothnormals:", 250, nullptr},
    {"Center", "id_create_recalculecentre:", 40089, nullptr},
    {"Bound", "idm_bound:", 486, nullptr},
    {"Bound Horizontal", "idm_boundxz:", 16017, nullptr},
    {"Orientation", "idm_oriented:", 15769, nullptr},
    {"__Linear_____________________", nullptr, -1, nullptr},
    {"Linear", "idm_linear:", 40153, nullptr},
    {"Linear Approx", "id_operations_linearapprox:", 263, nullptr},
    {"Linear Mesh", "id_operations_linearmesh:", 265, nullptr},
    {"__Selection___________________", nullptr, -1, nullptr},
    {"Merge Closer Vertices", "idm_mergecloservertices:", 351, nullptr},
    {"Extract", "idm_extract:", 687, nullptr},
    {"Detach", "id_operations_detach:", 264, nullptr},
    {"Detach All Close", "id_operations_detach_all:", 15656, nullptr},
    {"__Misc_______________________", nullptr, -1, nullptr, K105|K312|K328|K329|K330|K331|K335|K3999},
    {"Close", "idm_closeclose:", 325, nullptr},
    {"__Cleaning___________________", nullptr, -1, nullptr},
    {"Rebuild", "idm_remesh:", 305, nullptr},
};
// The "__Misc" caption is masked to eight of the nine kinds that reach this table; for kind 313
// "Close" follows "Detach All Close" without a break and the menu has 19 rows in place of 20.
// "Center", "Bound", "Bound Horizontal" and "Orientation" post the same ids as in the point
// clouds' operations, 40089, 486, 16017 and 15769. "Invert Normals" does not: 40126 here, 16523
// there.
const MenuTable CM_OPERATIONS_BASICS = {"Basics", CM_OPERATIONS_BASICS_E, 20, MENU_FIXED};

// "Volumes" > "Boolean"
const MenuEntry CM_VOLUMES_BOOLEAN_E[] = {
    {"__Fast Boolean_________", nullptr, -1, nullptr},
    {"Add Boolean", "id_create_addbooleen:", 40034, nullptr},
    {"Sub Boolean", "id_create_subbooleen:", 40035, nullptr},
    {"Split/Cut Boolean", "idm_wazabool:", 324, nullptr},
    {"Cut Selected", "idm_boolcutselected:", 16242, nullptr},
};
// Four commands that reappear under the same titles in CM_VOLUMES_FULL_BOOLEAN with other ids.
// These have no common range: 40034 and 40035 for adding and subtracting, 324 for the split and
// 16242 for cutting the selection. The caption "__Fast Boolean" is the one visible difference
// inside the submenu, so it should stay with these ids.
const MenuTable CM_VOLUMES_BOOLEAN = {"Boolean", CM_VOLUMES_BOOLEAN_E, 5, MENU_FIXED};

// "Volumes" > "Full Boolean"
const MenuEntry CM_VOLUMES_FULL_BOOLEAN_E[] = {
    {"__Full Boolean__________", nullptr, -1, nullptr},
    {"Add Boolean", "id_create_addbooleen2:", 16358, nullptr},
    {"Sub Boolean", "id_create_subbooleen2:", 16359, nullptr},
    {"Split/Cut Boolean", "idm_wazabool2:", 16360, nullptr},
    {"Cut Selected", "idm_boolcutselected2:", 16361, nullptr},
};
// The same four titles as in CM_VOLUMES_BOOLEAN, in the same order, with a 2 added to each
// selector: idm_wazabool: becomes idm_wazabool2:. The ids form a run here, 16358 to 16361, so the
// split item posts 16360 where its fast form posts 324. A change to the list of operations has to
// be made in both tables to keep them parallel.
const MenuTable CM_VOLUMES_FULL_BOOLEAN = {"Full Boolean", CM_VOLUMES_FULL_BOOLEAN_E, 5, MENU_FIXED};

// "Operations" > "Volumes"
const MenuEntry CM_OPERATIONS_VOLUMES_E[] = {
    {"__Topology_____________", nullptr, -1, nullptr},
    {"Boolean", nullptr, -1, &CM_VOLUMES_BOOLEAN},
    {"Full Boolean", nullptr, -1, &CM_VOLUMES_FULL_BOOLEAN},
    {"Merge", "idm_merge:", 40119, nullptr},
    {"Fusion Merge", "idm_metaglub:", 15806, nullptr},
    {"Flatten", "idm_flatten:", 629, nullptr},
    {"Flatten Impostors", "idm_flatten_impostors:", 16450, nullptr},
    {"Substract Diff", "idm_subphgrm:", 15816, nullptr},
    {"Fit Selected", "idm_fitselected:", 16342, nullptr},
};
// Reached by kinds 105 and 328, through the mask on its row in CM_OPERATIONS. "Merge" with 40119
// and "Fit Selected" with 16342 are the pair that the "Selection" submenu offers to kind 3999, so
// the kinds that see this table have them without that submenu. The two boolean submenus stand
// first under the caption, followed by six direct commands.
const MenuTable CM_OPERATIONS_VOLUMES = {"Volumes", CM_OPERATIONS_VOLUMES_E, 9, MENU_FIXED};

// "Operations" > "Tesselations"
const MenuEntry CM_OPERATIONS_TESSELATIONS_E[] = {
    {"__Topology_________________", nullptr, -1, nullptr},
    {"Optimize", "id_create_optimize:", 40085, nullptr},
    {"Coplanars", "idm_coplanars:", 16062, nullptr},
    {"Triangles", "idm_triangles:", 16608, nullptr},
    {"__Tesselate_________________", nullptr, -1, nullptr},
    {"Tesselate", "idm_tesselate:", 40151, nullptr},
    {"Tesselate 2x", "idm_tesselate2x:", 15861, nullptr},
    {"Tesselate Map Coord", "idm_tesselatecoomap:", 46011, nullptr},
    {"Tesselate Length", "idm_tesselatelength:", 46010, nullptr},
    {"Tesselate Round", "idm_tesselateround:", 40210, nullptr},
    {"Tesselate Bump", "idm_tesselatebump:", 57130, nullptr},
    {"RTPatch", "idm_rtpatch:", 704, nullptr},
    {"__Nurbs_____________________", nullptr, -1, nullptr},
    {"Quick Nurbs", "idm_nurbs:", 57011, nullptr},
    {"Quick Nurbs Simple", "idm_nurbslow:", 57013, nullptr},
    {"__Stuffs_____________________", nullptr, -1, nullptr},
    {"Bevel", "idm_bevel:", 519, nullptr},
};
// Thirteen commands under four captions. The order does not follow the ids: "Tesselate Map Coord"
// posts 46011 and stands before "Tesselate Length" with 46010. The quick nurbs items post 57011
// and 57013 and are other commands than the temporary "Nurbs" and "Nurbs low" of CM_SET_WORLD,
// which post 57108 and 57109. The single item of the last section, "Bevel", posts 519.
const MenuTable CM_OPERATIONS_TESSELATIONS = {"Tesselations", CM_OPERATIONS_TESSELATIONS_E, 17, MENU_FIXED};

// "Operations" > "Reduce"
const MenuEntry CM_OPERATIONS_REDUCE_E[] = {
    {"__Reduce Preserving Edges____", nullptr, -1, nullptr},
    {"Reduce", "idm_reduce:", 297, nullptr},
    {"Reduce Plus", "idm_reduce_plus:", 16815, nullptr},
    {"Reduce More", "idm_reduce_more:", 15729, nullptr},
    {"Reduce More Aggressive", "idm_reducemoreagressive:", 15836, nullptr},
    {"__Full Reduce__________________", nullptr, -1, nullptr},
    {"Reduce with Edges", "idm_reduceedges:", 16093, nullptr},
    {"Reduce with Edges Plus", "idm_reduceedges_plus:", 16816, nullptr},
    {"Reduce with Edges More", "idm_reduceedges_more:", 16045, nullptr},
};
// Two sections with parallel steps: plain, plus and more. The plus forms are neighbours, 16815 and
// 16816, while the others have unrelated ids, 297 against 16093 and 15729 against 16045. "Reduce
// More Aggressive" exists in the first section only, so that section has four commands and the
// second three. The suffixes _plus and _more are the same in both sets of selectors.
const MenuTable CM_OPERATIONS_REDUCE = {"Reduce", CM_OPERATIONS_REDUCE_E, 9, MENU_FIXED};

// "Operations" > "Selection" with its caption
const MenuEntry CM_OPERATIONS_SELECTION_WITH_ITS_CAPTION_E[] = {
    {"__General__________", nullptr, -1, nullptr},
    {"Merge", "idm_mergeadded:", 15669, nullptr},
    {"Fit Selected", "idm_fitselected:", 16342, nullptr},
};
// Opened by kinds 312 and 335. "Merge" posts 15669 through idm_mergeadded: and is therefore
// another command than the "Merge" of the table without a caption, which posts 40119; the two rows
// must not be joined into one. "Fit Selected" is the same command in both, 16342. That difference
// is why "Selection" has two tables and not one with a mask on the caption.
const MenuTable CM_OPERATIONS_SELECTION_WITH_ITS_CAPTION = {"Selection", CM_OPERATIONS_SELECTION_WITH_ITS_CAPTION_E, 3, MENU_FIXED};

// "Operations" > "Selection" without a caption
const MenuEntry CM_OPERATIONS_SELECTION_WITHOUT_A_CAPTION_E[] = {
    {"Merge", "idm_merge:", 40119, nullptr},
    {"Fit Selected", "idm_fitselected:", 16342, nullptr},
};
// The form for kind 3999: no caption, and "Merge" with 40119, the id that CM_OPERATIONS_VOLUMES
// and the point clouds' operations also post. As the first row is already a command, code that
// skips the first row of a submenu as a caption would lose it. Kinds 313, 329, 330 and 331 get
// neither this table nor the one above.
const MenuTable CM_OPERATIONS_SELECTION_WITHOUT_A_CAPTION = {"Selection", CM_OPERATIONS_SELECTION_WITHOUT_A_CAPTION_E, 2, MENU_FIXED};

// "Operations" > "Replace"
const MenuEntry CM_OPERATIONS_REPLACE_E[] = {
    {"__Replacement by Bank______________", nullptr, -1, nullptr},
    {"Replace Object Bank 1", "id_operations_replacebank1:", 307, nullptr},
    {"Replace Object Bank 2", "id_operations_replacebank2:", 308, nullptr},
    {"Replace Object Bank 3", "id_operations_replacebank3:", 309, nullptr},
    {"Replace Object Bank 4", "id_operations_replacebank4:", 310, nullptr},
    {"__Replacement by Fit________________", nullptr, -1, nullptr},
    {"Replace Object All Banks", "id_operations_replacebanks:", 16820, nullptr},
    {"__Replacement by Replicate_________", nullptr, -1, nullptr},
    {"Replace by Replicate", "id_operations_replacereplicate:", 15580, nullptr},
    {"Replace by Replicate (Up)", "id_operations_replacereplicate_up:", 15715, nullptr},
    {"Replace by Replicate (Down)", "id_operations_replacereplicate_down:", 15716, nullptr},
};
// Bank n posts 306 + n, so "Replace Object Bank 4" posts 310. The item for all banks is a command
// of its own, 16820, and not a loop over the four above it. The replicate section has a plain
// form, 15580, and two directed ones, 15715 for up and 15716 for down. Three captions and eight
// commands make the 11 rows.
const MenuTable CM_OPERATIONS_REPLACE = {"Replace", CM_OPERATIONS_REPLACE_E, 11, MENU_FIXED};

// "Operations" > "Add & Morph"
const MenuEntry CM_OPERATIONS_ADD_MORPH_E[] = {
    {"__Add to________________________________", nullptr, -1, nullptr},
    {"Add to selected", "idm_addtoselected:", 285, nullptr},
    {"Add to selected as Key", "idm_addtoselectedmorph:", 16829, nullptr},
    {"__Misc__________________________________", nullptr, -1, nullptr},
    {"Morph as Door selected Vertices", "idm_addtoselecteddoor:", 16830, nullptr},
};
// "Add to selected" posts the old low id 285, and the two morphing forms post 16829 and 16830. The
// second caption separates the door form from the first two, though its selector
// idm_addtoselecteddoor: continues theirs. The submenu has no mask here or in CM_OPERATIONS, so
// the nine kinds that get the object operations see all of its rows.
const MenuTable CM_OPERATIONS_ADD_MORPH = {"Add & Morph", CM_OPERATIONS_ADD_MORPH_E, 5, MENU_FIXED};

// "Operations" of the object kinds
const MenuEntry CM_OPERATIONS_E[] = {
    {"__Processings__", nullptr, -1, nullptr},
    {"Basics", nullptr, -1, &CM_OPERATIONS_BASICS},
    {"Volumes", nullptr, -1, &CM_OPERATIONS_VOLUMES, K105|K328},
    {"Tesselations", nullptr, -1, &CM_OPERATIONS_TESSELATIONS},
    {"Reduce", nullptr, -1, &CM_OPERATIONS_REDUCE},
    {"Selection", nullptr, -1, &CM_OPERATIONS_SELECTION_WITH_ITS_CAPTION, K312|K335},
    {"Selection", nullptr, -1, &CM_OPERATIONS_SELECTION_WITHOUT_A_CAPTION, K3999},
    {"Replace", nullptr, -1, &CM_OPERATIONS_REPLACE},
    {"Add & Morph", nullptr, -1, &CM_OPERATIONS_ADD_MORPH},
    {"Duplicate", "idm_duplicate:", 40165, nullptr},
    {"Virtualize", "idm_virtualobjectload:", 16782, nullptr, K312|K328},
};
// Seven rows have no mask; the other four decide what a kind gets more. Kinds 313, 329, 330 and
// 331 see just the seven, kinds 105, 335 and 3999 see eight, and kinds 312 and 328 see nine. The
// two "Selection" rows have masks without a common kind, so the title appears at most once.
// Widening one mask to a kind of the other would give a menu two submenus of the same name.
const MenuTable CM_OPERATIONS = {"Operations", CM_OPERATIONS_E, 11, MENU_FIXED};

// "Operations" of the point clouds
const MenuEntry CM_OPERATIONS_POINT_CLOUD_E[] = {
    {"__General_______________", nullptr, -1, nullptr},
    {"Invert Normals", "idm_invnormalspc:", 16523, nullptr},
    {"Center", "id_create_recalculecentre:", 40089, nullptr},
    {"Bound", "idm_bound:", 486, nullptr},
    {"Bound Horizontal", "idm_boundxz:", 16017, nullptr},
    {"Orientation", "idm_oriented:", 15769, nullptr},
    {"__Processings__________", nullptr, -1, nullptr},
    {"Split Quarter", "idm_split4:", 16723, nullptr},
    {"Auto Average", "idm_autoaverage:", 16724, nullptr},
    {"Merge", "idm_merge:", 40119, nullptr},
    {"Duplicate", "idm_duplicate:", 40165, nullptr},
};
// Used for kind 59007 in place of CM_OPERATIONS, under the same title. "Merge" and "Duplicate"
// post the ids of the mesh kinds, 40119 and 40165, so those commands have to cope with a point
// cloud. "Invert Normals" has its own id 16523. The commands stand directly in this menu, without
// submenus: five under the first caption and four under the second.
const MenuTable CM_OPERATIONS_POINT_CLOUD = {"Operations", CM_OPERATIONS_POINT_CLOUD_E, 11, MENU_FIXED};

// "Face ops" > "Set Tags" > "Depth Selection"
const MenuEntry CM_FACE_OPS_SET_TAGS_DEPTH_SELECTION_E[] = {
    {"__Depth_____________________________", nullptr, -1, nullptr},
    {"Precalculate Depth Selection", "idm_facesiterprecalc:", 16487, nullptr},
    {"Set Tag Depth Selection", "idm_facesiter:", 16488, nullptr},
};
// Two steps with neighbouring ids, 16487 for the precalculation and 16488 for the selection,
// listed in the order their titles suggest for use. Both stay selectable at any time, since a row
// has no state that could tie one to the other; whether the first has run is for the command
// behind 16488 to find out.
const MenuTable CM_FACE_OPS_SET_TAGS_DEPTH_SELECTION = {"Depth Selection", CM_FACE_OPS_SET_TAGS_DEPTH_SELECTION_E, 3, MENU_FIXED};

// "Face ops" > "Set Tags" > "Closing and Groups"
const MenuEntry CM_FACE_OPS_SET_TAGS_CLOSING_AND_GROUPS_E[] = {
    {"__Completion__________________________", nullptr, -1, nullptr},
    {"Set Tag Closing Faces", "idm_selectclosefaces:", 15766, nullptr},
    {"Set Tag Closing Mapping Coord.", "idm_selectfrommap:", 16240, nullptr},
    {"Set Tag Closing Groups", "idm_selectfromgroup:", 16425, nullptr},
    {"Set Tag Closing Forms", "idm_selectalongfroms:", 16597, nullptr},
    {"Set Tag Minimal Edges Faces", "idm_selectminimaledges:", 16633, nullptr},
    {"Set Tag Same Number of Faces", "idm_selectasameforms:", 16778, nullptr},
    {"Set Tag Element Faces", "idm_selectelementfaces:", 16827, nullptr},
};
// Seven commands whose ids are spread from 15766 to 16827 in rising order, so a new one with a
// higher id goes naturally to the end. They post ids of their own even where the vertex menus have
// a similar title: "Set Tag Closing Faces" is 15766, and "Tag Close Vertices" there is 15694. One
// caption brings the count to 8.
const MenuTable CM_FACE_OPS_SET_TAGS_CLOSING_AND_GROUPS = {"Closing and Groups", CM_FACE_OPS_SET_TAGS_CLOSING_AND_GROUPS_E, 8, MENU_FIXED};

// "Face ops" > "Set Tags" > "Doublons"
const MenuEntry CM_FACE_OPS_SET_TAGS_DOUBLONS_E[] = {
    {"__Doublons______________________", nullptr, -1, nullptr},
    {"Set Tag Doublons", "idm_facesdoublons:", 16007, nullptr},
    {"Set Tag Doublons Alpha", "idm_facesdoublonsalpha:", 16008, nullptr},
    {"Set Tag Doublons Up/Down", "idm_facesdoublonsupdown:", 16362, nullptr},
};
// Three variants, of which the first two are neighbours, 16007 and 16008, and the third posts
// 16362. The selectors extend one stem, idm_facesdoublons, by alpha and updown. A search for the
// stem without its closing colon therefore matches three rows; with the colon it matches the plain
// one.
const MenuTable CM_FACE_OPS_SET_TAGS_DOUBLONS = {"Doublons", CM_FACE_OPS_SET_TAGS_DOUBLONS_E, 4, MENU_FIXED};

// "Face ops" > "Set Tags" > "Basic Topology"
const MenuEntry CM_FACE_OPS_SET_TAGS_BASIC_TOPOLOGY_E[] = {
    {"__Vertex Coordinates_________", nullptr, -1, nullptr},
    {"Set Tag X Positive", "idm_selectfaces_x:", 15650, nullptr},
    {"Set Tag Y Positive", "idm_selectfaces_y:", 15651, nullptr},
    {"Set Tag Z Positive", "idm_selectfaces_z:", 15652, nullptr},
    {"Set Tag X Negative", "idm_selectfaces_nx:", 15653, nullptr},
    {"Set Tag Y Negative", "idm_selectfaces_ny:", 15654, nullptr},
    {"Set Tag Z Negative", "idm_selectfaces_nz:", 15655, nullptr},
    {"__Vertex Normals_____________", nullptr, -1, nullptr},
    {"Set Tag NX Positive", "idm_selectfaces_normxp:", 15676, nullptr},
    {"Set Tag NY Positive", "idm_selectfaces_normyp:", 15678, nullptr},
    {"Set Tag NZ Positive", "idm_selectfaces_normzp:", 15680, nullptr},
    {"Set Tag NX Negative", "idm_selectfaces_normxn:", 15677, nullptr},
    {"Set Tag NY Negative", "idm_selectfaces_normyn:", 15679, nullptr},
    {"Set Tag NZ Negative", "idm_selectfaces_normzn:", 15681, nullptr},
    {"Set Tag NXZ Vertical", "idm_selectfaces_normvertical:", 16678, nullptr},
    {"__Mapping Coo._______________", nullptr, -1, nullptr},
    {"Set Tag U Less Half", "idm_selectfaces_mapxinf05:", 15646, nullptr},
    {"Set Tag V Less Half", "idm_selectfaces_mapyinf05:", 15648, nullptr},
    {"Set Tag U More Half", "idm_selectfaces_mapxsup05:", 15647, nullptr},
    {"Set Tag V More Half", "idm_selectfaces_mapysup05:", 15649, nullptr},
    {"__Mapping Diff._______________", nullptr, -1, nullptr},
    {"Set Tag Mapping Close", "idm_selectfaces_mappingst:", 16446, nullptr},
    {"Set Tag Same Normals", "idm_selectfaces_samenormals:", 16451, nullptr},
};
// The sign and the axis are coded differently in each section. For coordinates the negative id is
// the positive one plus 3: Y is 15651 and 15654. For normals it is plus 1: NY is 15678 and 15679.
// For the mapping halves "More" is "Less" plus 1: V is 15648 and 15649. The rows list the
// positives or the "Less" forms first, so the ids of the last two sorts jump about in the list.
const MenuTable CM_FACE_OPS_SET_TAGS_BASIC_TOPOLOGY = {"Basic Topology", CM_FACE_OPS_SET_TAGS_BASIC_TOPOLOGY_E, 23, MENU_FIXED};

// "Face ops" > "Set Tags"
const MenuEntry CM_FACE_OPS_SET_TAGS_E[] = {
    {"__Selection____________________", nullptr, -1, nullptr},
    {"Set Tag Texture", "idm_settagtex:", 46015, nullptr},
    {"Set Tag Alpha", "idm_settagalpha:", 57211, nullptr},
    {"Set Tag Full Alpha", "idm_fullalpha:", 15774, nullptr},
    {"Set Tag 1/5", "idm_settag15:", 57220, nullptr},
    {"Set Tag 1/10", "idm_settag110:", 57221, nullptr},
    {"Set Tag 1/25", "idm_settag125:", 16466, nullptr},
    {"Set Tag Normal Radius", "idm_normalradius:", 57276, nullptr},
    {"Set Tag Mapping Coord.", "idm_settagcoomapping:", 15859, nullptr},
    {"Set Tag Under Length", "idm_faceslength:", 16038, nullptr},
    {"__Misc________________________", nullptr, -1, nullptr},
    {"Depth Selection", nullptr, -1, &CM_FACE_OPS_SET_TAGS_DEPTH_SELECTION},
    {"Closing and Groups", nullptr, -1, &CM_FACE_OPS_SET_TAGS_CLOSING_AND_GROUPS},
    {"Doublons", nullptr, -1, &CM_FACE_OPS_SET_TAGS_DOUBLONS},
    {"Basic Topology", nullptr, -1, &CM_FACE_OPS_SET_TAGS_BASIC_TOPOLOGY},
    {"__Volum_______________________", nullptr, -1, nullptr},
    {"Set Tag Volum Interior", "idm_selectfacesold_int:", 16232, nullptr},
    {"Set Tag Volum Exterior", "idm_selectfacesold_ext:", 16233, nullptr},
};
// Nine direct commands come first, then four submenus under "__Misc" and the two volume items, 18
// rows with three captions. The fractions 1/5 and 1/10 post 57220 and 57221, but 1/25 posts 16466,
// so the series cannot be continued by adding 1. The volume pair is 16232 and 16233; the vertex
// menus have their own pair, 16230 and 16231.
const MenuTable CM_FACE_OPS_SET_TAGS = {"Set Tags", CM_FACE_OPS_SET_TAGS_E, 18, MENU_FIXED};

// "Face ops" > "Replace Faces"
const MenuEntry CM_FACE_OPS_REPLACE_FACES_E[] = {
    {"__Replace________________________", nullptr, -1, nullptr},
    {"With Bank 1", "idm_replacefaces1:", 15696, nullptr},
    {"With Bank 2", "idm_replacefaces2:", 15697, nullptr},
    {"With Bank 3", "idm_replacefaces3:", 15698, nullptr},
    {"With Bank 4", "idm_replacefaces4:", 15699, nullptr},
    {"With Replicate", "idm_replacefacesrep:", 16200, nullptr},
    {"__Insiding Groups_________________", nullptr, -1, nullptr},
    {"With Bank 1", "idm_insidefaces1:", 16201, nullptr},
    {"With Bank 2", "idm_insidefaces2:", 16202, nullptr},
    {"With Bank 3", "idm_insidefaces3:", 16203, nullptr},
    {"With Bank 4", "idm_insidefaces4:", 16204, nullptr},
    {"With Replicate", "idm_insidefacesrep:", 16205, nullptr},
    {"__Insiding Map Coord._____________", nullptr, -1, nullptr},
    {"With Bank 1", "idm_insidefacesmapcoord1:", 16206, nullptr},
    {"With Bank 2", "idm_insidefacesmapcoord2:", 16207, nullptr},
    {"With Bank 3", "idm_insidefacesmapcoord3:", 16208, nullptr},
    {"With Bank 4", "idm_insidefacesmapcoord4:", 16209, nullptr},
    {"With Replicate", "idm_insidefacesmapcoordrep:", 16210, nullptr},
    {"__Pasta Box______________________", nullptr, -1, nullptr},
    {"Replace by Box", "idm_pastebox:", 16571, nullptr},
    {"Replace by Oriented Box", "idm_pastebox2:", 16572, nullptr},
    {"Replace by Horizontal Box", "idm_pastebox3:", 16688, nullptr},
};
// "With Bank 1" to "With Replicate" occur three times, and the caption above tells which action is
// meant. The plain replacements post 15696 to 15699 and 16200, the group form 16201 to 16205 and
// the mapping form 16206 to 16210: bank 3 is 15698, 16203 or 16208. The box items at the end post
// the same ids as those of the objects' vertex menu, 16571, 16572 and 16688.
const MenuTable CM_FACE_OPS_REPLACE_FACES = {"Replace Faces", CM_FACE_OPS_REPLACE_FACES_E, 22, MENU_FIXED};

// "Face ops" > "Replace Quads"
const MenuEntry CM_FACE_OPS_REPLACE_QUADS_E[] = {
    {"__Replace Quads_____", nullptr, -1, nullptr},
    {"With Bank 1", "idm_replacequads1:", 16250, nullptr},
    {"With Bank 2", "idm_replacequads2:", 16251, nullptr},
    {"With Bank 3", "idm_replacequads3:", 16252, nullptr},
    {"With Bank 4", "idm_replacequads4:", 16253, nullptr},
    {"With Replicate", "idm_replacequadsrep:", 16254, nullptr},
};
// One unbroken run: bank n posts 16249 + n and the replicate item 16254, the next id after bank 4.
// The titles equal those of CM_FACE_OPS_REPLACE_FACES, where bank 1 posts 15696, so the title of
// the submenu is part of the meaning. There is a single caption and no box section, which leaves 6
// rows.
const MenuTable CM_FACE_OPS_REPLACE_QUADS = {"Replace Quads", CM_FACE_OPS_REPLACE_QUADS_E, 6, MENU_FIXED};

// "Face ops" > "Junction Faces"
const MenuEntry CM_FACE_OPS_JUNCTION_FACES_E[] = {
    {"__Junction___________", nullptr, -1, nullptr},
    {"With Bank 1", "idm_juncfaces1:", 16413, nullptr},
    {"With Bank 2", "idm_juncfaces2:", 16414, nullptr},
    {"With Bank 3", "idm_juncfaces3:", 16415, nullptr},
    {"With Bank 4", "idm_juncfaces4:", 16416, nullptr},
    {"With Replicate", "idm_juncfacesrep:", 16417, nullptr},
    {"With Selected", "idm_juncfacessel:", 16418, nullptr},
};
// The run 16413 to 16418 follows the rows: the four banks, the replicate and then "With Selected",
// which the tables for replacing faces and quads do not have. Bank n posts 16412 + n, so bank 2
// posts 16414. The selectors end in the bank number, in rep or in sel, the last two differing by
// one short suffix.
const MenuTable CM_FACE_OPS_JUNCTION_FACES = {"Junction Faces", CM_FACE_OPS_JUNCTION_FACES_E, 7, MENU_FIXED};

// "Face ops"
const MenuEntry CM_FACE_OPS_E[] = {
    {"__Selection___________________", nullptr, -1, nullptr},
    {"Set Tags", nullptr, -1, &CM_FACE_OPS_SET_TAGS},
    {"Invert Tags", "idm_invtag:", 57212, nullptr},
    {"Reset Tags", "idm_resettagf:", 16228, nullptr},
    {"__Faces______________________", nullptr, -1, nullptr},
    {"Delete Faces", "idm_delfaces:", 40152, nullptr},
    {"Extrude Faces", "idm_extrudefaces:", 608, nullptr},
    {"Duplicate Faces", "idm_duplicatefaces:", 15695, nullptr},
    {"Tesselate Faces", "idm_tesselatefaces:", 57009, nullptr},
    {"__Modify______________________", nullptr, -1, nullptr},
    {"Replace Faces", nullptr, -1, &CM_FACE_OPS_REPLACE_FACES},
    {"Replace Quads", nullptr, -1, &CM_FACE_OPS_REPLACE_QUADS},
    {"Junction Faces", nullptr, -1, &CM_FACE_OPS_JUNCTION_FACES},
    {"__Misc________________________", nullptr, -1, nullptr},
    {"Alpha Tess Faces", "idm_alpha:", 57000, nullptr},
    {"Alpha Tess(hi) Faces", "idm_alpha2:", 57001, nullptr},
    {"Dissociate Group", "idm_groupfaces:", 57204, nullptr},
    {"Merge Group", "idm_fusefaces:", 16357, nullptr},
    {"Double Faces", "idm_double:", 15000, nullptr},
    {"__Set_________________________", nullptr, -1, nullptr},
    {"Set Texture to Faces", "id_create_settexturetofaces:", 40117, nullptr},
    {"Set Texture Ground", "idm_settextureground:", 40183, nullptr},
    {"Set reflection", "idm_setreflect:", 40155, nullptr},
    {"Set Transparency", "id_faceops_setref:", 230, nullptr},
    {"__Misc________________________", nullptr, -1, nullptr},
    {"Reflection Texture", "idm_createrefl:", 15111, nullptr},
};
// "Invert Tags" and "Reset Tags" are the face forms, 57212 and 16228; the vertex menus post 16025
// and 16227 under the same titles, and the object menu's own "Reset Tags" posts 40120. The
// trailing f or v in idm_resettagf: and idm_resettagv: marks the difference. "__Misc" stands here
// twice as a caption, which does no harm to choosing as a caption has no id. Six captions, four
// submenus and sixteen commands make 26.
const MenuTable CM_FACE_OPS = {"Face ops", CM_FACE_OPS_E, 26, MENU_FIXED};

// "Vertex ops" > "Impostors"
const MenuEntry CM_VERTEX_OPS_IMPOSTORS_E[] = {
    {"__Populate______________________", nullptr, -1, nullptr},
    {"from Replicate 5/100", "idm_populatevertices5:", 15888, nullptr},
    {"from Replicate 10/100", "idm_populatevertices10:", 15807, nullptr},
    {"from Replicate 25/100", "idm_populatevertices25:", 15808, nullptr},
    {"from Replicate 50/100", "idm_populatevertices50:", 15809, nullptr},
    {"from Replicate 80/100", "idm_populatevertices80:", 15810, nullptr},
    {"__Populate Density_____________", nullptr, -1, nullptr},
    {"from Replicate 5/100", "idm_densitypopulatevertices5:", 16650, nullptr},
    {"from Replicate 10/100", "idm_densitypopulatevertices10:", 16651, nullptr},
    {"from Replicate 25/100", "idm_densitypopulatevertices25:", 16652, nullptr},
    {"from Replicate 50/100", "idm_densitypopulatevertices50:", 16653, nullptr},
    {"from Replicate 80/100", "idm_densitypopulatevertices80:", 16654, nullptr},
    {"__Populate Horizontal___________", nullptr, -1, nullptr},
    {"from Replicate 5/100", "idm_populatehorizvertices5:", 16392, nullptr},
    {"from Replicate 10/100", "idm_populatehorizvertices10:", 16393, nullptr},
    {"from Replicate 25/100", "idm_populatehorizvertices25:", 16394, nullptr},
    {"from Replicate 50/100", "idm_populatehorizvertices50:", 16395, nullptr},
    {"from Replicate 80/100", "idm_populatehorizvertices80:", 16396, nullptr},
    {"__Populate Horizontal Density__", nullptr, -1, nullptr},
    {"from Replicate 5/100", "idm_densitypopulatehorizvertices5:", 16655, nullptr},
    {"from Replicate 10/100", "idm_densitypopulatehorizvertices10:", 16656, nullptr},
    {"from Replicate 25/100", "idm_densitypopulatehorizvertices25:", 16657, nullptr},
    {"from Replicate 50/100", "idm_densitypopulatehorizvertices50:", 16658, nullptr},
    {"from Replicate 80/100", "idm_densitypopulatehorizvertices80:", 16659, nullptr},
};
// Four sections of a caption and five shares, 24 rows. The shares 5, 10, 25, 50 and 80 come in the
// same order each time, so the caption alone tells the sections apart. The ids run on inside the
// last three sections, from 16650, 16392 and 16655. In the first, the 5/100 item posts 15888 while
// 10/100 to 80/100 post 15807 to 15810.
const MenuTable CM_VERTEX_OPS_IMPOSTORS = {"Impostors", CM_VERTEX_OPS_IMPOSTORS_E, 24, MENU_FIXED};

// "Vertex ops" > "Impostors (Random)"
const MenuEntry CM_VERTEX_OPS_IMPOSTORS_RANDOM_E[] = {
    {"__Populate______________________", nullptr, -1, nullptr},
    {"from Replicate 5/100", "idm_rpopulatevertices5:", 16795, nullptr},
    {"from Replicate 10/100", "idm_rpopulatevertices10:", 16796, nullptr},
    {"from Replicate 25/100", "idm_rpopulatevertices25:", 16797, nullptr},
    {"from Replicate 50/100", "idm_rpopulatevertices50:", 16798, nullptr},
    {"from Replicate 80/100", "idm_rpopulatevertices80:", 16799, nullptr},
    {"__Populate Density_____________", nullptr, -1, nullptr},
    {"from Replicate 5/100", "idm_rdensitypopulatevertices5:", 16800, nullptr},
    {"from Replicate 10/100", "idm_rdensitypopulatevertices10:", 16801, nullptr},
    {"from Replicate 25/100", "idm_rdensitypopulatevertices25:", 16802, nullptr},
    {"from Replicate 50/100", "idm_rdensitypopulatevertices50:", 16803, nullptr},
    {"from Replicate 80/100", "idm_rdensitypopulatevertices80:", 16804, nullptr},
    {"__Populate Horizontal___________", nullptr, -1, nullptr},
    {"from Replicate 5/100", "idm_rpopulatehorizvertices5:", 16805, nullptr},
    {"from Replicate 10/100", "idm_rpopulatehorizvertices10:", 16806, nullptr},
    {"from Replicate 25/100", "idm_rpopulatehorizvertices25:", 16807, nullptr},
    {"from Replicate 50/100", "idm_rpopulatehorizvertices50:", 16808, nullptr},
    {"from Replicate 80/100", "idm_rpopulatehorizvertices80:", 16809, nullptr},
    {"__Populate Horizontal Density__", nullptr, -1, nullptr},
    {"from Replicate 5/100", "idm_rdensitypopulatehorizvertices5:", 16810, nullptr},
    {"from Replicate 10/100", "idm_rdensitypopulatehorizvertices10:", 16811, nullptr},
    {"from Replicate 25/100", "idm_rdensitypopulatehorizvertices25:", 16812, nullptr},
    {"from Replicate 50/100", "idm_rdensitypopulatehorizvertices50:", 16813, nullptr},
    {"from Replicate 80/100", "idm_rdensitypopulatehorizvertices80:", 16814, nullptr},
};
// Built like CM_VERTEX_OPS_IMPOSTORS row by row, with an r before populate or density in the
// selectors. Here the ids are one run: 16795 + 5 * section + place, both counted from 0. "Populate
// Horizontal" is section 2 and 25/100 is place 2, which gives 16795 + 10 + 2 = 16807. The shares
// and sections of both tables have to be changed together.
const MenuTable CM_VERTEX_OPS_IMPOSTORS_RANDOM = {"Impostors (Random)", CM_VERTEX_OPS_IMPOSTORS_RANDOM_E, 24, MENU_FIXED};

// "Vertex ops" > "Set Tags" > "Normals"
const MenuEntry CM_VERTEX_OPS_SET_TAGS_NORMALS_E[] = {
    {"__Vertex Normals___________", nullptr, -1, nullptr},
    {"Set Tag NX Positive", "idm_select_normxp:", 16689, nullptr},
    {"Set Tag NY Positive", "idm_select_normyp:", 16690, nullptr},
    {"Set Tag NZ Positive", "idm_select_normzp:", 16691, nullptr},
    {"Set Tag NX Negative", "idm_select_normxn:", 16692, nullptr},
    {"Set Tag NY Negative", "idm_select_normyn:", 16693, nullptr},
    {"Set Tag NZ Negative", "idm_select_normzn:", 16694, nullptr},
    {"Set Tag NXZ Vertical", "idm_select_normvertical:", 16695, nullptr},
};
// Ids 16689 to 16695 follow the rows: three positive axes, three negative ones and the vertical.
// The negative of an axis is therefore its positive plus 3, NX being 16689 and 16692. The face
// table uses the same titles with other ids, in which positive and negative are neighbours.
// CM_VERTEX_OPS_TAG_NORMALS repeats these seven commands for the point clouds.
const MenuTable CM_VERTEX_OPS_SET_TAGS_NORMALS = {"Normals", CM_VERTEX_OPS_SET_TAGS_NORMALS_E, 8, MENU_FIXED};

// "Vertex ops" > "Set Tags" of the objects
const MenuEntry CM_VERTEX_OPS_SET_TAGS_E[] = {
    {"__Selection________________________", nullptr, -1, nullptr},
    {"Tag Close Vertices", "idm_selectclosevertices:", 15694, nullptr},
    {"Select Unclosed", "idm_junctionedges:", 15768, nullptr},
    {"Select on Edges", "idm_flattenedgesvertices:", 16012, nullptr},
    {"Select Just Close", "idm_firstclosevertices:", 16013, nullptr},
    {"Select Only Close", "idm_selectonlyclose:", 16248, nullptr},
    {"Same from Selected", "idm_verticessame:", 15862, nullptr},
    {"Same from Selected Full", "idm_verticessamefull:", 15863, nullptr},
    {"Only Edges from Selected", "idm_selectonlyedges:", 16214, nullptr},
    {"Close Selected Faces", "idm_vclosef:", 16229, nullptr},
    {"__Mapping_________________________", nullptr, -1, nullptr},
    {"Select Mapping Coord. Up", "idm_mappingcoordup:", 16429, nullptr},
    {"Select Mapping Coord. Down", "idm_mappingcoorddown:", 16430, nullptr},
    {"__Volum___________________________", nullptr, -1, nullptr},
    {"Set Tag Volum Interior", "idm_selectvertsold_int:", 16230, nullptr},
    {"Set Tag Volum Exterior", "idm_selectvertsold_ext:", 16231, nullptr},
    {"__Symetric_________________________", nullptr, -1, nullptr},
    {"Select /X symetrics", "idm_selectsym_x:", 16478, nullptr},
    {"Select /Z symetrics", "idm_selectsym_z:", 16479, nullptr},
    {"__Misc_____________________________", nullptr, -1, nullptr},
    {"Normals", nullptr, -1, &CM_VERTEX_OPS_SET_TAGS_NORMALS},
};
// Sixteen commands, one submenu and five of the captions would not add up without the first
// section's size: it has nine commands, the mapping, volume and symmetry sections two each, and
// "Normals" closes the list, so 21 rows are five captions, fifteen commands and one submenu. The
// symmetry items exist for /X and /Z, 16478 and 16479. Seven of the commands recur with the same
// ids in the point clouds' table.
const MenuTable CM_VERTEX_OPS_SET_TAGS = {"Set Tags", CM_VERTEX_OPS_SET_TAGS_E, 21, MENU_FIXED};

// "Vertex ops" of the objects
const MenuEntry CM_VERTEX_OPS_E[] = {
    {"__Selection_______________________", nullptr, -1, nullptr},
    {"Set Tags", nullptr, -1, &CM_VERTEX_OPS_SET_TAGS},
    {"Invert Tags", "idm_invverticesselect:", 16025, nullptr},
    {"Reset Tags", "idm_resettagv:", 16227, nullptr},
    {"__Vertices________________________", nullptr, -1, nullptr},
    {"Merge Vertices to Single", "idm_mergesingle:", 40208, nullptr},
    {"Close Vertices", "idm_closesingle:", 16366, nullptr},
    {"Split Edges", "idm_splitedges:", 266, nullptr},
    {"Double Vertices", "idm_doublevertices:", 15773, nullptr},
    {"Dispatch Vertices", "idm_dispatchvertices:", 57287, nullptr},
    {"Delete Vertices", "idm_delvertices:", 16635, nullptr},
    {"Duplicate", "idm_duplicatevertices:", 268, nullptr},
    {"Extrude Edges", "idm_longedges:", 15685, nullptr},
    {"Set To Upper", "idm_settoupper:", 15714, nullptr},
    {"__Pasta Box______________________", nullptr, -1, nullptr},
    {"Replace by Box", "idm_pastebox:", 16571, nullptr},
    {"Replace by Oriented Box", "idm_pastebox2:", 16572, nullptr},
    {"Replace by Horizontal Box", "idm_pastebox3:", 16688, nullptr},
    {"Add a Planar Figure", "idm_pcpastefigure:", 16736, nullptr},
    {"__Populate_______________________", nullptr, -1, nullptr},
    {"Impostors", nullptr, -1, &CM_VERTEX_OPS_IMPOSTORS},
    {"Impostors (Random)", nullptr, -1, &CM_VERTEX_OPS_IMPOSTORS_RANDOM},
    {"__Global__________________________", nullptr, -1, nullptr},
    {"Re-Center", "idm_recentervertices:", 15116, nullptr},
    {"Re-Center with Position", "idm_recenterverticespos:", 15693, nullptr},
};
// The three box items reuse the selectors and ids of the face menu, so 16571 can arrive from
// either place. "Add a Planar Figure" posts 16736, the id that the point clouds' menu shows as
// "Replace by Quick Figure". "Duplicate" posts 268, whereas the object's own "Duplicate" posts
// 40165. "Set Tags" opens the objects' table of 21 rows; the impostor tables are shared with the
// point clouds.
const MenuTable CM_VERTEX_OPS = {"Vertex ops", CM_VERTEX_OPS_E, 25, MENU_FIXED};

// "Vertex ops" > "Set Tags" of the point clouds
const MenuEntry CM_VERTEX_OPS_SET_TAGS_POINT_CLOUD_E[] = {
    {"__Selection___________________", nullptr, -1, nullptr},
    {"Tag Close Vertices", "idm_selectclosevertices:", 15694, nullptr},
    {"Select Just Close", "idm_firstclosevertices:", 16013, nullptr},
    {"Select Only Close", "idm_selectonlyclose:", 16248, nullptr},
    {"__Volum______________________", nullptr, -1, nullptr},
    {"Set Tag Volum Interior", "idm_selectvertsold_int:", 16230, nullptr},
    {"Set Tag Volum Exterior", "idm_selectvertsold_ext:", 16231, nullptr},
    {"__Symetric____________________", nullptr, -1, nullptr},
    {"Select /X symetrics", "idm_selectsym_x:", 16478, nullptr},
    {"Select /Z symetrics", "idm_selectsym_z:", 16479, nullptr},
};
// A reduced copy of CM_VERTEX_OPS_SET_TAGS: the seven commands left have the same titles,
// selectors and ids as there, such as 16248 for "Select Only Close". Those about edges, faces and
// mapping are not offered. The "Normals" submenu is missing too, because the point clouds' menu
// has "Tag Normals" one level higher. A changed id has to be changed in both tables.
const MenuTable CM_VERTEX_OPS_SET_TAGS_POINT_CLOUD = {"Set Tags", CM_VERTEX_OPS_SET_TAGS_POINT_CLOUD_E, 10, MENU_FIXED};

// "Vertex ops" > "Tag Normals"
const MenuEntry CM_VERTEX_OPS_TAG_NORMALS_E[] = {
    {"__Vertex Normals__________________", nullptr, -1, nullptr},
    {"Set Tag NX Positive", "idm_select_normxp:", 16689, nullptr},
    {"Set Tag NY Positive", "idm_select_normyp:", 16690, nullptr},
    {"Set Tag NZ Positive", "idm_select_normzp:", 16691, nullptr},
    {"Set Tag NX Negative", "idm_select_normxn:", 16692, nullptr},
    {"Set Tag NY Negative", "idm_select_normyn:", 16693, nullptr},
    {"Set Tag NZ Negative", "idm_select_normzn:", 16694, nullptr},
    {"Set Tag NXZ Vertical", "idm_select_normvertical:", 16695, nullptr},
    {"__Misc_____________________________", nullptr, -1, nullptr},
    {"Set Tag Plane from Selected", "idm_select_normplaneselected:", 16706, nullptr},
};
// The first seven commands are those of CM_VERTEX_OPS_SET_TAGS_NORMALS with the same ids, 16689 to
// 16695, written out again because this table goes on with a second section. Its item "Set Tag
// Plane from Selected" posts 16706. The copies are separate arrays, so an edit to one does not
// reach the other.
const MenuTable CM_VERTEX_OPS_TAG_NORMALS = {"Tag Normals", CM_VERTEX_OPS_TAG_NORMALS_E, 10, MENU_FIXED};

// "Vertex ops" > "Average Modification"
const MenuEntry CM_VERTEX_OPS_AVERAGE_MODIFICATION_E[] = {
    {"__Planar Modification________________________", nullptr, -1, nullptr},
    {"Replace Vertices Interior", "pc_replaceinterior:", 16629, nullptr},
    {"Replace Vertices Exterior", "pc_replaceexterior:", 16630, nullptr},
    {"Replace Vertices Interior (average)", "pc_replaceinterioravg:", 16631, nullptr},
    {"Replace Vertices Exterior (average)", "pc_replaceexterioravg:", 16632, nullptr},
    {"__Basis Selected____________________________", nullptr, -1, nullptr},
    {"Average Vertices /X", "pc_averagex:", 16696, nullptr},
    {"Average Vertices /Y", "pc_averagey:", 16697, nullptr},
    {"Average Vertices /Z", "pc_averagez:", 16698, nullptr},
    {"__Planar Selected___________________________", nullptr, -1, nullptr},
    {"Average Vertices Plane", "pc_averageplane:", 16707, nullptr},
    {"Average Vertices Planar Figure", "pc_averageplanarfigure:", 16737, nullptr},
};
// In the first section the average form is the plain one plus 2: the interior is 16629 and 16631,
// the exterior 16630 and 16632. The axis items run from 16696 for X to 16698 for Z. The last
// section posts 16707 for the plane and 16737 for the planar figure. Nine commands and three
// captions give 12.
const MenuTable CM_VERTEX_OPS_AVERAGE_MODIFICATION = {"Average Modification", CM_VERTEX_OPS_AVERAGE_MODIFICATION_E, 12, MENU_FIXED};

// "Vertex ops" > "Populate Selected"
const MenuEntry CM_VERTEX_OPS_POPULATE_SELECTED_E[] = {
    {"__Populate_____________", nullptr, -1, nullptr},
    {"Add Vertices x1", "pc_addvertsx1:", 16793, nullptr},
    {"Add Vertices x2", "pc_addvertsx2:", 16794, nullptr},
};
// Two strengths of one action, 16793 for x1 and 16794 for x2. In this pair the digit in the
// selector is the factor in the title. The submenu is separate from the "__Populate" section of
// the same menu, which leads to the impostor tables. The caption brings the count to 3.
const MenuTable CM_VERTEX_OPS_POPULATE_SELECTED = {"Populate Selected", CM_VERTEX_OPS_POPULATE_SELECTED_E, 3, MENU_FIXED};

// "Vertex ops" of the point clouds
const MenuEntry CM_VERTEX_OPS_POINT_CLOUD_E[] = {
    {"__Selection_______________________", nullptr, -1, nullptr},
    {"Set Tags", nullptr, -1, &CM_VERTEX_OPS_SET_TAGS_POINT_CLOUD},
    {"__Normals________________________", nullptr, -1, nullptr},
    {"Tag Normals", nullptr, -1, &CM_VERTEX_OPS_TAG_NORMALS},
    {"Invert Tags", "idm_invverticesselect:", 16025, nullptr},
    {"Reset Tags", "idm_resettagv:", 16227, nullptr},
    {"Delete Selected", "pc_delete:", 16508, nullptr},
    {"__Modification____________________", nullptr, -1, nullptr},
    {"Average Modification", nullptr, -1, &CM_VERTEX_OPS_AVERAGE_MODIFICATION},
    {"Populate Selected", nullptr, -1, &CM_VERTEX_OPS_POPULATE_SELECTED},
    {"__Vertices________________________", nullptr, -1, nullptr},
    {"Merge Vertices to Single", "idm_mergesingle:", 40208, nullptr},
    {"Close Vertices", "idm_closesingle:", 16366, nullptr},
    {"Double Vertices", "idm_doublevertices:", 15773, nullptr},
    {"Duplicate", "idm_duplicatevertices:", 268, nullptr},
    {"Set To Upper", "idm_settoupper:", 15714, nullptr},
    {"__Pasta Box______________________", nullptr, -1, nullptr},
    {"Replace by Box", "idm_pcpastebox:", 16685, nullptr},
    {"Replace by Oriented Box", "idm_pcpastebox2:", 16686, nullptr},
    {"Replace by Horizontal Box", "idm_pcpastebox3:", 16687, nullptr},
    {"Replace by Quick Figure", "idm_pcpastefigure:", 16736, nullptr},
    {"__Populate_______________________", nullptr, -1, nullptr},
    {"Impostors", nullptr, -1, &CM_VERTEX_OPS_IMPOSTORS},
    {"Impostors (Random)", nullptr, -1, &CM_VERTEX_OPS_IMPOSTORS_RANDOM},
    {"__Global__________________________", nullptr, -1, nullptr},
    {"Re-Center", "idm_recentervertices:", 15116, nullptr},
    {"Re-Center with Position", "idm_recenterverticespos:", 15693, nullptr},
};
// The vertex menu of kind 59007; the mesh kinds get CM_VERTEX_OPS under the same title. Its first
// three box items have ids of their own, 16685 to 16687, in place of 16571, 16572 and 16688, and
// "Delete Selected" posts 16508, not 16635. Tag inverting, merging, closing, doubling and
// re-centring post the shared ids. "Set Tags" must point to the point clouds' short table, for the
// long one has items about edges and faces.
const MenuTable CM_VERTEX_OPS_POINT_CLOUD = {"Vertex ops", CM_VERTEX_OPS_POINT_CLOUD_E, 27, MENU_FIXED};

// "Rotation" > "Rotate 180"
const MenuEntry CM_ROTATION_ROTATE_180_E[] = {
    {"__180 degrees________", nullptr, -1, nullptr},
    {"Rotation 180 /x", "id_create_rotation180x:", 16067, nullptr},
    {"Rotation 180 /y", "id_create_rotation180y:", 40026, nullptr},
    {"Rotation 180 /z", "id_create_rotation180z:", 16068, nullptr},
};
// The three half turns come from two ranges: /x and /z are neighbours at 16067 and 16068, and /y
// posts 40026. The middle row therefore cannot be derived from the rows around it. There are no
// negative forms, since a half turn ends in the same place in both directions.
const MenuTable CM_ROTATION_ROTATE_180 = {"Rotate 180", CM_ROTATION_ROTATE_180_E, 4, MENU_FIXED};

// "Edition" > "Rotation"
const MenuEntry CM_EDITION_ROTATION_E[] = {
    {"__Commands___________", nullptr, -1, nullptr},
    {"Free", "id_rotation_free:", 292, nullptr},
    {"Reset", "id_rotation_reset:", 293, nullptr},
    {"__Usefull______________", nullptr, -1, nullptr},
    {"Rotation 90 /x", "id_create_rotation90x:", 40024, nullptr},
    {"Rotation 90 /y", "id_edit_rotation90y:", 40020, nullptr},
    {"Rotation 90 /z", "id_edit_rotation90z:", 40022, nullptr},
    {"Rotation 45 /x", "id_create_rotation45x:", 40112, nullptr},
    {"Rotation 45 /y", "id_create_rotation45y:", 40092, nullptr},
    {"Rotation 45 /z", "id_create_rotation45z:", 40093, nullptr},
    {"__Usefull too__________", nullptr, -1, nullptr},
    {"Rotation -90 /x", "id_create_rotation90xm:", 40195, nullptr},
    {"Rotation -90 /y", "id_edit_rotation90ym:", 40196, nullptr},
    {"Rotation -90 /z", "id_edit_rotation90zm:", 40197, nullptr},
    {"Rotation -45 /x", "id_create_rotation45xm:", 40198, nullptr},
    {"Rotation -45 /y", "id_create_rotation45ym:", 40199, nullptr},
    {"Rotation -45 /z", "id_create_rotation45zm:", 40200, nullptr},
    {"__Misc_________________", nullptr, -1, nullptr},
    {"Rotate 180", nullptr, -1, &CM_ROTATION_ROTATE_180},
};
// The positive turns have scattered ids, 40024, 40020 and 40022 for 90 degrees and 40112, 40092
// and 40093 for 45. The negative ones are a run in row order, 40195 to 40200, so "-45 /x" posts
// 40198. The selectors mark a negative turn by a closing m, and their prefix varies between
// id_create_ and id_edit_, so it cannot be guessed from the axis. "Free" and "Reset" post 292 and
// 293.
const MenuTable CM_EDITION_ROTATION = {"Rotation", CM_EDITION_ROTATION_E, 19, MENU_FIXED};

// "Scale" > "Partial"
const MenuEntry CM_SCALE_PARTIAL_E[] = {
    {"__Horizontal_________________", nullptr, -1, nullptr},
    {"Scale Horizontal x2", "idm_scalexz_mul2:", 16084, nullptr},
    {"Scale Horizontal x3/2", "idm_scalexz_mul32:", 16085, nullptr},
    {"Scale Horizontal x3/4", "idm_scale_horz_34:", 16282, nullptr},
    {"Scale Horizontal /2", "idm_scalexz_div2:", 16086, nullptr},
    {"Scale Vertical x2", "idm_scaley_mul2:", 16066, nullptr},
    {"Scale Vertical /2", "idm_scaley_div2:", 16065, nullptr},
};
// The one caption says horizontal, but the last two of the six commands scale vertically. The
// horizontal ids 16084 to 16086 are x2, x3/2 and /2; the x3/4 item with 16282 stands between them
// in the list. For the vertical pair the larger id is the enlargement: x2 posts 16066 and /2 posts
// 16065.
const MenuTable CM_SCALE_PARTIAL = {"Partial", CM_SCALE_PARTIAL_E, 7, MENU_FIXED};

// "Edition" > "Scale"
const MenuEntry CM_EDITION_SCALE_E[] = {
    {"__Commands_______", nullptr, -1, nullptr},
    {"Scale x2", "id_create_scalex2:", 40038, nullptr},
    {"Scale /2", "idm_scalediv2:", 661, nullptr},
    {"Scale x3", "idm_scalex3:", 16001, nullptr},
    {"Scale /3", "idm_scalediv3:", 16002, nullptr},
    {"Scale x4", "idm_scalex4:", 15113, nullptr},
    {"Scale /4", "idm_scalediv4:", 15114, nullptr},
    {"Scale 3/4", "id_create_edition_scale23:", 40168, nullptr},
    {"Scale 9/10", "idm_scale910:", 16725, nullptr},
    {"Scale 3/2", "idm_scale32:", 16000, nullptr},
    {"Scale x10", "idm_scalex10:", 15112, nullptr},
    {"Scale /10", "idm_scalediv10:", 40123, nullptr},
    {"Scale x100", "idm_scalemul100:", 40125, nullptr},
    {"Scale /100", "idm_scalediv100:", 40124, nullptr},
    {"Radial Scale", "idm_radialscale:", 448, nullptr},
    {"__Misc_____________", nullptr, -1, nullptr},
    {"Partial", nullptr, -1, &CM_SCALE_PARTIAL},
};
// Each factor has an id of its own, as the command receives no number. Doubling and halving, 40038
// and 661, show that a factor and its inverse need not be near each other; x4 and /4 are, with
// 15113 and 15114. The three ids 40123 to 40125 are /10, /100 and x100 in that order. "Radial
// Scale" with 448 is the last direct command before the submenu for single directions.
const MenuTable CM_EDITION_SCALE = {"Scale", CM_EDITION_SCALE_E, 17, MENU_FIXED};

// "Edition" > "Align"
const MenuEntry CM_EDITION_ALIGN_E[] = {
    {"__Commands___", nullptr, -1, nullptr},
    {"Axis X", "idm_align_x:", 40225, nullptr},
    {"Axis Y", "idm_align_y:", 40226, nullptr},
    {"Axis Z", "idm_align_z:", 40227, nullptr},
    {"Axis - X", "id_align_mx:", 347, nullptr},
    {"Axis - Y", "id_align_my:", 348, nullptr},
    {"Axis - Z", "id_align_mz:", 349, nullptr},
};
// Two runs of three in the order X, Y, Z: 40225 to 40227 for the axes and 347 to 349 for the
// negative ones. The negative selectors put an m before the axis and begin with id_ where the
// positive ones begin with idm_: idm_align_y: against id_align_my:. A selector built from the axis
// name alone would miss the second group.
const MenuTable CM_EDITION_ALIGN = {"Align", CM_EDITION_ALIGN_E, 7, MENU_FIXED};

// "Edition" > "Flip"
const MenuEntry CM_EDITION_FLIP_E[] = {
    {"__Commands_______", nullptr, -1, nullptr},
    {"Flip /x", "idm_flipx:", 246, nullptr},
    {"Flip /y", "idm_flipy:", 247, nullptr},
    {"Flip /z", "idm_flipz:", 248, nullptr},
    {"Flip Basic /x", "idm_flipnormx:", 16266, nullptr},
    {"Flip Basic /y", "idm_flipnormy:", 16267, nullptr},
    {"Flip Basic /z", "idm_flipnormz:", 16268, nullptr},
};
// The plain flips post 246 to 248 and the basic ones 16266 to 16268, both in the order x, y, z.
// The word "Basic" in a title goes with norm in the selector, as in idm_flipnormy:.
// CM_EDITION_SYMETRY offers the same six choices as symmetries with its own ids, so the rows of
// both tables match one to one.
const MenuTable CM_EDITION_FLIP = {"Flip", CM_EDITION_FLIP_E, 7, MENU_FIXED};

// "Edition" > "Symetry"
const MenuEntry CM_EDITION_SYMETRY_E[] = {
    {"__Commands___________", nullptr, -1, nullptr},
    {"Symetry /x", "idm_symx:", 16664, nullptr},
    {"Symetry /y", "idm_symy:", 16665, nullptr},
    {"Symetry /z", "idm_symz:", 16666, nullptr},
    {"Symetry Basic /x", "idm_symnormx:", 16667, nullptr},
    {"Symetry Basic /y", "idm_symnormy:", 16668, nullptr},
    {"Symetry Basic /z", "idm_symnormz:", 16669, nullptr},
};
// One run from 16664 to 16669: the basic form of an axis is the plain one plus 3, so y is 16665
// and 16668. The rows match those of CM_EDITION_FLIP, but the ids there fall into two distant
// groups. As with the flips, a basic item has norm in its selector. The spelling in the title is
// what a path of titles has to use.
const MenuTable CM_EDITION_SYMETRY = {"Symetry", CM_EDITION_SYMETRY_E, 7, MENU_FIXED};

// "Edition" > "Point to"
const MenuEntry CM_EDITION_POINT_TO_E[] = {
    {"__Commands__", nullptr, -1, nullptr},
    {"Point /x", "idm_orientation_objects_x:", 15317, nullptr},
    {"Point /y", "idm_orientation_objects_y:", 15318, nullptr},
    {"Point /z", "idm_orientation_objects_z:", 15319, nullptr},
};
// One command for each axis, 15317 for x, 15318 for y and 15319 for z. Unlike CM_EDITION_ALIGN,
// the table has no entries for the negative axes. The next id, 15320, already belongs to "Object
// Replicate" in the "Misc" submenu of "Create", so a fourth direction cannot simply continue the
// run.
const MenuTable CM_EDITION_POINT_TO = {"Point to", CM_EDITION_POINT_TO_E, 4, MENU_FIXED};

// "Edition" > "Twist"
const MenuEntry CM_EDITION_TWIST_E[] = {
    {"__Commands__________", nullptr, -1, nullptr},
    {"Twist up -90 /x", "idm_twist_up90x:", 15797, nullptr},
    {"Twist up -90 /y", "idm_twist_up90y:", 15798, nullptr},
    {"Twist up -90 /z", "idm_twist_up90z:", 15799, nullptr},
    {"Twist up -45 /x", "idm_twist_up45x:", 15800, nullptr},
    {"Twist up -45 /y", "idm_twist_up45y:", 15801, nullptr},
    {"Twist up -45 /z", "idm_twist_up45z:", 15802, nullptr},
    {"Twist +-25 /x", "idm_twist_25x:", 15803, nullptr},
    {"Twist +-25 /y", "idm_twist_25y:", 15804, nullptr},
    {"Twist +-25 /z", "idm_twist_25z:", 15805, nullptr},
};
// The id is 15797 + 3 * group + axis, with the groups -90, -45 and +-25 and the axes x, y and z
// counted from 0. "Twist up -45 /y" is group 1 and axis 1, which gives 15801. The nine commands
// fill 15797 to 15805 without a gap, and 15806 is taken by "Fusion Merge", so another angle needs
// a range elsewhere.
const MenuTable CM_EDITION_TWIST = {"Twist", CM_EDITION_TWIST_E, 10, MENU_FIXED};

// "Edition" > "Correction"
const MenuEntry CM_EDITION_CORRECTION_E[] = {
    {"__Vertices______________", nullptr, -1, nullptr},
    {"Invert X Vertices", "pc_vertsinvx:", 16583, nullptr},
    {"Invert Y Vertices", "pc_vertsinvy:", 16584, nullptr},
    {"Invert Z Vertices", "pc_vertsinvz:", 16585, nullptr},
    {"__Normals______________", nullptr, -1, nullptr},
    {"Invert X Normals", "pc_normsinvx:", 16580, nullptr},
    {"Invert Y Normals", "pc_normsinvy:", 16581, nullptr},
    {"Invert Z Normals", "pc_normsinvz:", 16582, nullptr},
};
// The vertices come first in the menu but have the higher ids: 16583 to 16585, against 16580 to
// 16582 for the normals. On the same axis the normals' id is thus the vertices' id minus 3, Y
// being 16584 and 16581. The selectors begin with pc_, yet the submenu has no mask in CM_EDITION
// and is shown to the mesh kinds as well as to the point clouds.
const MenuTable CM_EDITION_CORRECTION = {"Correction", CM_EDITION_CORRECTION_E, 8, MENU_FIXED};

// "Edition" of the object kinds: "Full Scene Scaling" by two selectors, the "__Setup" caption in six kinds
const MenuEntry CM_EDITION_E[] = {
    {"__Transformations________", nullptr, -1, nullptr},
    {"Rotation", nullptr, -1, &CM_EDITION_ROTATION},
    {"Scale", nullptr, -1, &CM_EDITION_SCALE},
    {"Align", nullptr, -1, &CM_EDITION_ALIGN},
    {"Flip", nullptr, -1, &CM_EDITION_FLIP},
    {"Symetry", nullptr, -1, &CM_EDITION_SYMETRY},
    {"Point to", nullptr, -1, &CM_EDITION_POINT_TO},
    {"Twist", nullptr, -1, &CM_EDITION_TWIST},
    {"Correction", nullptr, -1, &CM_EDITION_CORRECTION},
    {"__Misc____________________", nullptr, -1, nullptr},
    {"Copy", "idm_copy:", 16710, nullptr},
    {"Paste", "idm_paste:", 16711, nullptr},
    {"__Stuffs___________________", nullptr, -1, nullptr},
    {"Reset reflection", "id_create_edition_resetrefection:", 40166, nullptr},
    {"Full Scene Scaling", "id_edition_fullscenescaling:", 287, nullptr, K105|K313|K328|K329|K330|K331|K3999},
    {"Full Scene Scaling", "idm_fullscenescaling:", 287, nullptr, K312|K335|K59007},
    {"__Setup___________________", nullptr, -1, nullptr, K105|K312|K313|K328|K329|K3999},
    {"Set Coordinates", "idm_objcoorot:", 15583, nullptr},
    {"Set Dimensions X/Z", "idm_setdimension:", 15605, nullptr},
};
// "Full Scene Scaling" posts 287 through either selector. The two masks split the ten kinds that
// reach this table seven to three, so the item appears once. The "__Setup" caption is absent for
// kinds 330, 331, 335 and 59007, where "Set Coordinates" follows the scaling item directly. Six
// kinds see 18 of the 19 rows and those four see 17.
const MenuTable CM_EDITION = {"Edition", CM_EDITION_E, 19, MENU_FIXED};

// "Mapper" > "Planar"
const MenuEntry CM_MAPPER_PLANAR_E[] = {
    {"__Planar___________________________", nullptr, -1, nullptr},
    {"Planar", "idm_pla_mapping:", 40217, nullptr},
    {"Planar Close", "idm_mapping_close:", 15560, nullptr},
    {"Planar Close Fur", "idm_mapping_closefur:", 16428, nullptr},
    {"Planar Vertical Radial", "idm_pla_mapping_radial:", 15644, nullptr},
    {"Planar Vertical Close Radial", "idm_pla_mapping_close_radial:", 15645, nullptr},
    {"Planar mapping bound", "idm_pla_mapping2:", 40221, nullptr},
    {"Planar mapping bound (XZ)", "idm_pla_mapping2a:", 16442, nullptr},
    {"Planar mapping bound Ortho", "idm_pla_mapping3:", 57214, nullptr},
};
// Eight planar forms. Two pairs are neighbours by id: the vertical radial ones at 15644 and 15645,
// and in the list the bound form 40221 with its XZ form 16442. The selector numbers 2, 2a and 3
// stand for the three bound forms, not for a strength. The plain "Planar" posts 40217, the id
// after that of "Spherical" in the parent menu.
const MenuTable CM_MAPPER_PLANAR = {"Planar", CM_MAPPER_PLANAR_E, 9, MENU_FIXED};

// "Mapper" > "Oriented Axe Relative"
const MenuEntry CM_MAPPER_ORIENTED_AXE_RELATIVE_E[] = {
    {"__Oriented Axe________________________", nullptr, -1, nullptr},
    {"Oriented Box", "idm_pobmappingcube:", 15711, nullptr},
    {"Oriented Cylindrical", "idm_pobmappingcyl:", 15710, nullptr},
    {"Oriented Cylindrical Depth", "idm_pobmappingcyl2:", 15712, nullptr},
    {"Oriented Cylindrical Depth More", "idm_pobmappingcyl3:", 15713, nullptr},
    {"Oriented Normals", "idm_pobmappingnorms:", 16489, nullptr},
    {"__Oriented Elements___________________", nullptr, -1, nullptr},
    {"Elements Boxes", "idm_pobmappingboxelements:", 16780, nullptr},
    {"Elements Cylindrical", "idm_pobmappingcylelements:", 16779, nullptr},
};
// The cylindrical forms post 15710, 15712 and 15713, and the box posts 15711 although it is listed
// first. In the second section the order is turned round again, with the boxes at 16780 before the
// cylinders at 16779. In both sections, then, the box row has the higher id of the first two. Five
// commands, two more and two captions make 9.
const MenuTable CM_MAPPER_ORIENTED_AXE_RELATIVE = {"Oriented Axe Relative", CM_MAPPER_ORIENTED_AXE_RELATIVE_E, 9, MENU_FIXED};

// "Mapper" > "Unwarp"
const MenuEntry CM_MAPPER_UNWARP_E[] = {
    {"__Unwarp Linear___________________", nullptr, -1, nullptr},
    {"Mapping Unwarp", "idm_mappingunwarplinearfull:", 16356, nullptr},
    {"Mapping Unwarp 0.5", "idm_mappingunwarplinear50:", 16348, nullptr},
    {"Mapping Unwarp 0.7", "idm_mappingunwarplinear70:", 16349, nullptr},
    {"Mapping Unwarp 0.9", "idm_mappingunwarplinear90:", 16350, nullptr},
    {"Mapping Unwarp 0.95", "idm_mappingunwarplinear95:", 16351, nullptr},
    {"__Unwarp Continuous______________", nullptr, -1, nullptr},
    {"Mapping Unwarp 0.5", "idm_mappingunwarp50:", 16352, nullptr},
    {"Mapping Unwarp 0.7", "idm_mappingunwarp70:", 16353, nullptr},
    {"Mapping Unwarp 0.9", "idm_mappingunwarp90:", 16354, nullptr},
    {"Mapping Unwarp 0.95", "idm_mappingunwarp95:", 16355, nullptr},
    {"__Unwarp Coordinates_____________", nullptr, -1, nullptr},
    {"Mapping Unwarp Plain 0.5", "idm_mappingunwarpplain50:", 16384, nullptr},
    {"Mapping Unwarp Plain 0.7", "idm_mappingunwarpplain70:", 16385, nullptr},
    {"Mapping Unwarp Plain 0.9", "idm_mappingunwarpplain90:", 16386, nullptr},
    {"Mapping Unwarp Plain 0.95", "idm_mappingunwarpplain95:", 16387, nullptr},
};
const MenuTable CM_MAPPER_UNWARP = {"Unwarp", CM_MAPPER_UNWARP_E, 16, MENU_FIXED};

// "Mapper" > "Butcher"
const MenuEntry CM_MAPPER_BUTCHER_E[] = {
    {"__Butcher_______________________", nullptr, -1, nullptr},
    {"Mapping Butcher", "idm_mappingbutcher:", 15822, nullptr},
    {"Mapping Butcher 6 Faces", "idm_mappingbutcher2:", 15823, nullptr},
};
// Two forms with neighbouring ids, 15822 for the plain one and 15823 for the one with six faces.
// The 2 in idm_mappingbutcher2: says that it is the second form and has nothing to do with the
// number of faces. The submenu sits in the mapper's object section and has no mask of its own.
const MenuTable CM_MAPPER_BUTCHER = {"Butcher", CM_MAPPER_BUTCHER_E, 3, MENU_FIXED};

// "Mapper" > "Quick Functions"
const MenuEntry CM_MAPPER_QUICK_FUNCTIONS_E[] = {
    {"__Invert_________________________________", nullptr, -1, nullptr},
    {"Invert Horizontal Mapping", "idm_mapping_inv_x:", 15520, nullptr},
    {"Invert Vertical Mapping", "idm_mapping_inv_y:", 15521, nullptr},
    {"Invert Horizontal Local Mapping", "idm_mapping_inv_local_x:", 15556, nullptr},
    {"Invert Vertical Local Mapping", "idm_mapping_inv_local_y:", 15557, nullptr},
    {"__Rotate________________________________", nullptr, -1, nullptr},
    {"Rotate Mapping Left", "idm_mapping_90left:", 15510, nullptr},
    {"Rotate Mapping Right", "idm_mapping_90right:", 15511, nullptr},
    {"Rotate Local Mapping Left", "idm_mapping_90left_local:", 15561, nullptr},
    {"Rotate Local Mapping Right", "idm_mapping_90right_local:", 15562, nullptr},
    {"Rotate Half Local Mapping Left", "idm_mapping_45left_local:", 15567, nullptr},
    {"Rotate Half Local Mapping Right", "idm_mapping_45right_local:", 15568, nullptr},
    {"__Bounding_____________________________", nullptr, -1, nullptr},
    {"Bound /XZ Mapping", "idm_mapping_xz:", 15500, nullptr},
    {"Bound /YZ Mapping", "idm_mapping_yz:", 15501, nullptr},
    {"Bound /XY Mapping", "idm_mapping_xy:", 15502, nullptr},
    {"__Scale_________________________________", nullptr, -1, nullptr},
    {"Scale Mapping x2", "idm_mapping_scale2:", 15550, nullptr},
    {"Scale Mapping x4", "idm_mapping_scale4:", 15551, nullptr},
    {"Scale Mapping x8", "idm_mapping_scale8:", 15552, nullptr},
    {"Scale Mapping /2", "idm_mapping_scalediv2:", 15553, nullptr},
    {"__Scale One Axis_______________________", nullptr, -1, nullptr},
    {"Scale Y Mapping x2", "idm_mapping_scaley_2:", 15554, nullptr},
    {"Scale Y Mapping /2", "idm_mapping_scaley_div2:", 15555, nullptr},
    {"Scale Y Mapping /2 plus Half", "idm_mapping_scaley_div2_half:", 15684, nullptr},
    {"__Adapt to thresold_____________________", nullptr, -1, nullptr},
    {"Adapt to clamp", "idm_mapping_opengl:", 15620, nullptr},
    {"__Misc__________________________________", nullptr, -1, nullptr},
    {"Clamp to 0..1", "idm_mapping_clamp:", 16044, nullptr},
    {"Dispatch Coord.", "idm_mapping_dispatch:", 16433, nullptr},
    {"Dispatch Coord. +1", "idm_mapping_dispatch1:", 16467, nullptr},
};
// Seven captions and 24 commands. Local forms have their own ids beside the whole ones: turning
// left is 15510, or 15561 for the local mapping, and the half turns exist as local forms only,
// 15567 and 15568. The enlargements x2, x4 and x8 post 15550 to 15552, and /2 posts 15553. The
// mirror items follow the same split, 15520 and 15521 for the whole, 15556 and 15557 for the local
// mapping.
const MenuTable CM_MAPPER_QUICK_FUNCTIONS = {"Quick Functions", CM_MAPPER_QUICK_FUNCTIONS_E, 31, MENU_FIXED};

// "Mapper"
const MenuEntry CM_MAPPER_E[] = {
    {"__ General ___________________", nullptr, -1, nullptr},
    {"Automatic mapper", "idm_objectmapper:", 40157, nullptr},
    {"__Object specific_____________", nullptr, -1, nullptr},
    {"Spherical", "idm_sph_mapping:", 40216, nullptr},
    {"Cylindrical", "idm_cyl_mapping:", 40220, nullptr},
    {"Cylindrical Ortho", "idm_cylindrical_ortho:", 15692, nullptr},
    {"Planar", nullptr, -1, &CM_MAPPER_PLANAR},
    {"Oriented Axe Relative", nullptr, -1, &CM_MAPPER_ORIENTED_AXE_RELATIVE},
    {"Mapping Paradize", "idm_mappingparadize:", 15115, nullptr},
    {"Mapping Heavenly", "idm_mappingparadize2:", 15771, nullptr},
    {"Mapping Dissociate", "idm_mappingdissociate:", 16330, nullptr},
    {"Mapping for Painting", "idm_mappingforpainting:", 270, nullptr},
    {"Mapping for Forms", "idm_mappingforpaintingsmooth:", 16032, nullptr},
    {"Unwarp", nullptr, -1, &CM_MAPPER_UNWARP},
    {"Butcher", nullptr, -1, &CM_MAPPER_BUTCHER},
    {"__Transformations____________", nullptr, -1, nullptr},
    {"Quick Functions", nullptr, -1, &CM_MAPPER_QUICK_FUNCTIONS},
    {"__Operations_________________", nullptr, -1, nullptr},
    {"Projection", "idm_mapper_projection:", 276, nullptr},
    {"Full Scene Scaling", "id_mapper_fullscenescaling:", 289, nullptr},
    {"__Special_____________________", nullptr, -1, nullptr},
    {"Organize Mapping", "idm_mappingorganize:", 15772, nullptr},
    {"Dump Texture Mapping", "id_mapper_mappingpersonnage:", 249, nullptr},
};
// "Full Scene Scaling" posts 289 here, while the item with that title in CM_EDITION posts 287, so
// the two must be kept apart. The table is reached by nine of the object kinds; 311 and 59007 do
// not open it. Five submenus, twelve direct commands and six captions make the 23 rows. The last
// item posts 249 through a selector whose words differ from its title, so a search needs both.
const MenuTable CM_MAPPER = {"Mapper", CM_MAPPER_E, 23, MENU_FIXED};

// The object menus (kinds 105, 311, 312, 313, 328, 329, 330, 331, 335, 3999, 59007): the head, then each kind's entries of one shared sequence
const MenuEntry CM_OBJECT_MENUS_E[] = {
    {"Undo", "id_undo:", 40086, nullptr},
    {"__New__________________________", nullptr, -1, nullptr, K105|K313|K3999},
    {"__New______________________", nullptr, -1, nullptr, K312|K328|K329|K335},
    {"__New____________________________________", nullptr, -1, nullptr, K330|K331},
    {"__New______________", nullptr, -1, nullptr, K59007},
    {"__New___________", nullptr, -1, nullptr, K311},
    {"Create", nullptr, -1, &CM_CREATE},
    {"__Operations___________________", nullptr, -1, nullptr, K105|K313|K3999},
    {"__Operations_______________", nullptr, -1, nullptr, K312|K328|K329|K335},
    {"__Operations_____________________________", nullptr, -1, nullptr, K330|K331},
    {"__Operations______", nullptr, -1, nullptr, K59007},
    {"Point Cloud", nullptr, -1, &CM_POINT_CLOUD, K59007},
    {"Operations", nullptr, -1, &CM_OPERATIONS, K105|K312|K313|K328|K329|K330|K331|K335|K3999},
    {"Operations", nullptr, -1, &CM_OPERATIONS_POINT_CLOUD, K59007},
    {"Face ops", nullptr, -1, &CM_FACE_OPS, K105|K312|K313|K328|K329|K330|K331|K335|K3999},
    {"Vertex ops", nullptr, -1, &CM_VERTEX_OPS, K105|K312|K313|K328|K329|K330|K331|K335|K3999},
    {"Vertex ops", nullptr, -1, &CM_VERTEX_OPS_POINT_CLOUD, K59007},
    {"Procedural Mesh", nullptr, -1, &CM_PROCEDURAL_MESH, K105|K313|K328|K329|K330|K331|K3999},
    {"__Edit__________________________", nullptr, -1, nullptr, K105|K313|K3999},
    {"__Edit______________________", nullptr, -1, nullptr, K312|K328|K329|K335},
    {"__Edit____________________________________", nullptr, -1, nullptr, K330|K331},
    {"__Edit_____________", nullptr, -1, nullptr, K59007},
    {"Edition", nullptr, -1, &CM_EDITION, K105|K312|K313|K328|K329|K330|K331|K335|K3999|K59007},
    {"Get this to Replicate", "idm_getthistoreplicate:", 496, nullptr, K105|K312|K313|K328|K329|K330|K331|K3999},
    {"Get this to Replicate", "val_496:", 496, nullptr, K335},
    {"Expand Morph", "idm_expandmorph:", 15331, nullptr, K330|K331|K335},
    {"__Trees Morph_________________", nullptr, -1, nullptr, K105|K313|K3999},
    {"__Trees Morph_____________", nullptr, -1, nullptr, K312|K328|K329},
    {"__Trees Morph___________________________", nullptr, -1, nullptr, K330|K331},
    {"Compile to Morph Object", "id_create_compilemorphobject:", 269, nullptr, K105|K313|K3999},
    {"Get Key Morph", "id_create_getkey:", 239, nullptr, K312|K330|K331},
    {"Align Ground", "id_keys_align:", 46103, nullptr, K330|K331},
    {"Biped / Quadriped", nullptr, -1, &CM_BIPED_QUADRIPED, K105|K313|K328|K329|K330|K331|K3999},
    {"__Infos_________________________", nullptr, -1, nullptr, K105|K313|K3999},
    {"__Infos_____________________", nullptr, -1, nullptr, K312|K328|K329|K335},
    {"__Infos___________________________________", nullptr, -1, nullptr, K330|K331},
    {"__Infos_____________", nullptr, -1, nullptr, K59007},
    {"Attributes", "idm_attributs:", 40055, nullptr, K105|K312|K313|K328|K329|K330|K331|K335|K3999|K59007},
    {"Set", nullptr, -1, &CM_SET_WORLD, K105|K313|K328|K329|K330|K331|K3999},
    {"Set", nullptr, -1, &CM_SET_ADDED, K312|K335},
    {"Set to Group", "idm_setscene:", 57018, nullptr, K105|K312|K313|K328|K329|K330|K331|K335|K3999|K59007},
    {"Reset Tags", "idm_resettag:", 40120, nullptr, K105|K312|K313|K328|K329|K330|K331|K335|K3999|K59007},
    {"__Sets_____________________", nullptr, -1, nullptr, K312|K335},
    {"Physic", nullptr, -1, &CM_PHYSIC, K312|K335},
    {"Script", nullptr, -1, &CM_SCRIPT, K312|K335},
    {"Store", nullptr, -1, &CM_STORE, K312|K335},
    {"Read", nullptr, -1, &CM_READ, K312|K335},
    {"__Painting and Mapping________", nullptr, -1, nullptr, K105|K313|K3999},
    {"__Painting and Mapping____", nullptr, -1, nullptr, K312|K328|K329|K335},
    {"__Painting and Mapping__________________", nullptr, -1, nullptr, K330|K331},
    {"Mapper", nullptr, -1, &CM_MAPPER, K105|K312|K313|K328|K329|K330|K331|K335|K3999},
    {"Set Texture", "id_create_settexture:", 40116, nullptr, K105|K312|K313|K328|K329|K330|K331|K335|K3999},
    {"__Misc_________________________", nullptr, -1, nullptr, K105|K313|K3999},
    {"__Misc_____________________", nullptr, -1, nullptr, K312|K328|K329|K335},
    {"__Misc___________________________________", nullptr, -1, nullptr, K330|K331},
    {"__Misc_____________", nullptr, -1, nullptr, K59007},
    {"(OEF) Object Epuration Function", "idm_oef:", 304, nullptr, K330|K331},
    {"(OEF) Large", "val_315:", 315, nullptr, K330|K331},
    {"(OEF) Extra Large", "val_316:", 316, nullptr, K330|K331},
    {"Delete", "idm_delete:", 40110, nullptr, K105|K312|K313|K328|K329|K330|K331|K335|K3999|K59007},
    {"Apply", nullptr, -1, &CM_APPLY, K105|K312|K313|K328|K329|K330|K331|K335|K3999|K59007},
    {"__Additionnal__________________", nullptr, -1, nullptr, K105|K313|K3999},
    {"__Additionnal______________", nullptr, -1, nullptr, K312|K328|K329|K335},
    {"__Additionnal____________________________", nullptr, -1, nullptr, K330|K331},
    {"__Additionnal___", nullptr, -1, nullptr, K311},
    {"Convert to Added", nullptr, -1, &CM_CONVERT_TO_ADDED, K105|K313|K328|K329|K330|K331|K3999},
    {"Convert Point Cloud", "idm_converttopointcloud:", 16534, nullptr, K105|K313|K328|K329|K330|K331|K3999},
    {"Convert to World", "id_create_converttoworld:", 277, nullptr, K312|K335},
    {"Link", "idm_link:", 45100, nullptr, K312|K335},
    {"Unlink", "idm_unlink:", 45101, nullptr, K312|K335},
    {"Importer", "idm_import3d:", 40121, nullptr},
    {"__Parameters__________________", nullptr, -1, nullptr, K105|K313|K3999},
    {"__Parameters______________", nullptr, -1, nullptr, K312|K328|K329|K335},
    {"__Parameters____________________________", nullptr, -1, nullptr, K330|K331},
    {"__Parameters______", nullptr, -1, nullptr, K59007},
    {"__Parameters___", nullptr, -1, nullptr, K311},
    {"Generate", "idm_genparams:", 40098, nullptr},
};
// A kind's menu is the subsequence of rows whose mask has its bit, plus the four without a mask:
// "Undo", "Create", "Importer" and "Generate". Kind 311 adds three captions and shows 7 rows in
// all. Captions are repeated because their underscores fit the width of each menu; their masks
// must not overlap, or a menu would show a heading twice. A row put in out of place would land
// under the wrong heading for some kinds, so follow the sequence for each kind in its mask.
const MenuTable CM_OBJECT_MENUS = {"Contextual Menu", CM_OBJECT_MENUS_E, 77, MENU_FIXED};

// Kinds 178 and 547 (render mode, or the light-bulb mode at another value): world and added objects
const MenuEntry CM_RENDERED_E[] = {
    {"__Infos______________________", nullptr, -1, nullptr},
    {"Attributes", "idm_attributs:", 40055, nullptr},
    {"__Special____________________", nullptr, -1, nullptr},
    {"Toggle Draw Flat", "idm_drawflat:", 16299, nullptr, K547},
    {"Create Probe Image", "idm_createprobe:", 15109, nullptr},
    {"Create 5-Pose Image", "idm_createpose:", 16738, nullptr},
    {"Virtualize Added", "idm_virtualobjectload:", 16782, nullptr, K547},
    {"__Setup_____________________", nullptr, -1, nullptr, K547},
    {"Set Coordinates", "idm_objcoorot:", 15583, nullptr, K547},
    {"Set Dimensions X/Z", "idm_setdimension:", 15605, nullptr, K547},
    {"__Additionnals______________", nullptr, -1, nullptr, K547},
    {"Store", nullptr, -1, &CM_STORE, K547},
    {"Read", nullptr, -1, &CM_READ, K547},
};
// Kind 547 sees the 13 rows and kind 178 five: the two captions "__Infos" and "__Special",
// "Attributes" and the two image items 15109 and 16738. The rest are repeats from other menus with
// the same ids, such as 15583 and 15605 from "Edition" and 16782 for the virtualizing. "Store" and
// "Read" point to the shared tables, and CM_READ picks its caption for 547.
const MenuTable CM_RENDERED = {"Contextual Menu", CM_RENDERED_E, 13, MENU_FIXED};

// Kind 551 (the light-bulb mode)
const MenuEntry CM_LIGHTS_E[] = {
    {"__Lights__________", nullptr, -1, nullptr},
    {"Delete", "val_40110:", 40110, nullptr},
    {"Parameters", "idm_opentab:", 0, nullptr},
};
// "Parameters" has the id 0. That is a real command and not a caption: ContextMenuRunAction tests
// for ids of 0 and above, so do_ID becomes 0. A test for a nonzero id would drop it. "Delete"
// posts the common 40110 through the selector val_40110:, which differs from the idm_delete: of
// the object menus while the id is the same.
const MenuTable CM_LIGHTS = {"Contextual Menu", CM_LIGHTS_E, 3, MENU_FIXED};

// Kind 326 (vegetal placing)
const MenuEntry CM_VEGETALS_E[] = {
    {"Undo", "id_undo:", 40086, nullptr},
    {"__Vegetaux________________", nullptr, -1, nullptr},
    {"Add", "idm_addvegetaux:", 40206, nullptr},
    {"Detach leaves", "idm_detachleaves:", 327, nullptr},
    {"Get Vegetal to Pose", "idm_veg_get:", 478, nullptr},
    {"Delete", "idm_delete:", 40110, nullptr},
    {"__Additionnal______________", nullptr, -1, nullptr},
    {"Importer", "idm_import3d:", 40121, nullptr},
    {"__Parameters______________", nullptr, -1, nullptr},
    {"Generate", "idm_genparams:", 40098, nullptr},
};
// Half of the commands are shared with the object menus under the same ids: undo 40086, delete
// 40110, the importer 40121 and "Generate" 40098. "Add" posts 40206, the id that "Create" shows as
// "Vegetal". Its own are "Detach leaves" with 327 and "Get Vegetal to Pose" with 478. Seven
// commands and three captions make 10, and the first row is a command.
const MenuTable CM_VEGETALS = {"Contextual Menu", CM_VEGETALS_E, 10, MENU_FIXED};

// "Texture" > "Saturate"
const MenuEntry CM_TEXTURE_SATURATE_E[] = {
    {"__R G B____________________", nullptr, -1, nullptr},
    {"Saturate Red", "idm_tex_saturate_r:", 16217, nullptr},
    {"Saturate Green", "idm_tex_saturate_g:", 16218, nullptr},
    {"Saturate Blue", "idm_tex_saturate_b:", 16219, nullptr},
    {"__Tones____________________", nullptr, -1, nullptr},
    {"Desaturate Red", "idm_tex_id_colorsat1:", 16763, nullptr},
    {"Desaturate Green", "idm_tex_id_colorsat2:", 16764, nullptr},
    {"Desaturate Blue", "idm_tex_id_colorsat3:", 16765, nullptr},
    {"Desaturate Yellow", "idm_tex_id_colorsat4:", 16766, nullptr},
    {"Desaturate Cyan", "idm_tex_id_colorsat5:", 16767, nullptr},
    {"Desaturate Magenta", "idm_tex_id_colorsat6:", 16768, nullptr},
};
// The first section saturates the three primaries with 16217 to 16219. The second desaturates six
// tones, 16762 + n for idm_tex_id_colorsat1: to 6:, so yellow, the fourth, posts 16766. The tone
// order is red, green, blue, yellow, cyan, magenta, the same as in CM_TEXTURE_COLORS. There are no
// saturating items for the last three tones.
const MenuTable CM_TEXTURE_SATURATE = {"Saturate", CM_TEXTURE_SATURATE_E, 11, MENU_FIXED};

// "Texture" > "Colors"
const MenuEntry CM_TEXTURE_COLORS_E[] = {
    {"__Colors____________", nullptr, -1, nullptr},
    {"Add Red", "idm_tex_id_color1:", 25100, nullptr},
    {"Add Green", "idm_tex_id_color2:", 25101, nullptr},
    {"Add Blue", "idm_tex_id_color3:", 25102, nullptr},
    {"Add Yellow", "idm_tex_id_color4:", 25103, nullptr},
    {"Add Cyan", "idm_tex_id_color5:", 25104, nullptr},
    {"Add Magenta", "idm_tex_id_color6:", 25105, nullptr},
    {"Sub Red", "idm_tex_id_color1m:", 25110, nullptr},
    {"Sub Green", "idm_tex_id_color2m:", 25111, nullptr},
    {"Sub Blue", "idm_tex_id_color3m:", 25112, nullptr},
    {"Sub Yellow", "idm_tex_id_color4m:", 25113, nullptr},
    {"Sub Cyan", "idm_tex_id_color5m:", 25114, nullptr},
    {"Sub Magenta", "idm_tex_id_color6m:", 25115, nullptr},
};
// Subtracting a colour posts the id of adding it plus 10: yellow is 25103 and 25113. Between the
// two runs the ids 25106 to 25109 are not used in this table. The subtracting selectors have an m
// after the same number, as in idm_tex_id_color4m:. Both halves stand under one caption, so 12
// commands and the caption give 13 rows.
const MenuTable CM_TEXTURE_COLORS = {"Colors", CM_TEXTURE_COLORS_E, 13, MENU_FIXED};

// Textures: "Texture"
const MenuEntry CM_TEXTURES_TEXTURE_E[] = {
    {"__Colors___________________", nullptr, -1, nullptr},
    {"Lighter", "idm_tex_lighter:", 15760, nullptr},
    {"Lighter Soft", "idm_tex_lighter_soft:", 15778, nullptr},
    {"Darker", "idm_tex_darker:", 15761, nullptr},
    {"Darker Soft", "idm_tex_darker_soft:", 15779, nullptr},
    {"Fast Delight", "idm_tex_shadows:", 16781, nullptr},
    {"__Saturation________________", nullptr, -1, nullptr},
    {"Saturation Less", "idm_tex_saturate:", 15864, nullptr},
    {"Saturation More", "idm_tex_saturate_more:", 16573, nullptr},
    {"Saturate", nullptr, -1, &CM_TEXTURE_SATURATE},
    {"Colors", nullptr, -1, &CM_TEXTURE_COLORS},
    {"__Contrast_________________", nullptr, -1, nullptr},
    {"Less Contrast", "idm_tex_contrast_less:", 16224, nullptr},
    {"More Contrast", "idm_tex_contrast_more:", 16225, nullptr},
    {"__Equation_________________", nullptr, -1, nullptr},
    {"Polynomial", "idm_tex_equation1:", 16574, nullptr},
    {"Organic", "idm_tex_equation2:", 16575, nullptr},
    {"__Cartoon__________________", nullptr, -1, nullptr},
    {"Cartoonize (low)", "idm_tex_cartoonize0:", 16639, nullptr},
    {"Cartoonize", "idm_tex_cartoonize:", 16636, nullptr},
    {"Cartoonize x2", "idm_tex_cartoonize2:", 16637, nullptr},
    {"Cartoonize (single)", "idm_tex_cartoonizesingle:", 16638, nullptr},
    {"__Misc_____________________", nullptr, -1, nullptr},
    {"Outline", "idm_tex_outline:", 16592, nullptr},
    {"Repeat x2", "idm_tex_repeat2x:", 16473, nullptr},
    {"Repeat x2 (flip)", "idm_tex_repeat2xflip:", 16474, nullptr},
    {"Bluring", "idm_tex_smooth:", 16565, nullptr},
    {"Bluring (x2)", "idm_tex_smooth2:", 16566, nullptr},
};
// Six captions, two submenus and twenty commands make 28. The soft forms post other ids than the
// plain ones, 15778 beside 15760 for lighter and 15779 beside 15761 for darker. The cartoon items
// start with the low form, 16639, although it has the highest id of the four. "Saturation Less"
// and "Saturation More", 15864 and 16573, act without a colour, and the "Saturate" submenu below
// them offers single ones.
const MenuTable CM_TEXTURES_TEXTURE = {"Texture", CM_TEXTURES_TEXTURE_E, 28, MENU_FIXED};

// Textures: "Alpha"
const MenuEntry CM_TEXTURES_ALPHA_E[] = {
    {"__Alpha___________________", nullptr, -1, nullptr},
    {"White Alpha", "idm_tex_whitealpha:", 15751, nullptr},
    {"Black Alpha", "idm_tex_blackalpha:", 15752, nullptr},
    {"Intensity Alpha", "idm_tex_alphaint:", 16040, nullptr},
    {"Clear Alpha", "idm_tex_noalpha:", 15755, nullptr},
    {"Extend Alpha", "idm_extend_alpha:", 16019, nullptr},
    {"Extend Alpha More", "idm_extend_alpha2:", 16063, nullptr},
    {"3/4 Alpha More", "idm_alpha34:", 16364, nullptr},
    {"Alpha Zero", "idm_alphazero:", 16702, nullptr},
    {"__RGB____________________", nullptr, -1, nullptr},
    {"RGB Zero for Alpha", "idm_alphargbzero:", 16614, nullptr},
    {"Outline Alpha", "idm_alpha_outline:", 16792, nullptr},
};
// Ten commands in two sections. "Alpha Zero" posts 16702 and "RGB Zero for Alpha" 16614, two items
// whose selectors, idm_alphazero: and idm_alphargbzero:, are easily confused. "Extend Alpha" and
// its stronger form post 16019 and 16063. "Outline Alpha" with 16792 is a separate command from
// the "Outline" of the "Texture" submenu, which posts 16592.
const MenuTable CM_TEXTURES_ALPHA = {"Alpha", CM_TEXTURES_ALPHA_E, 12, MENU_FIXED};

// Textures: "Resize" of the texture
const MenuEntry CM_TEXTURES_RESIZE_TEXTURE_E[] = {
    {"__Resize Texture______", nullptr, -1, nullptr},
    {"Resize 8192px", "idm_tex_8192:", 16047, nullptr},
    {"Resize 4096px", "idm_tex_4096:", 15789, nullptr},
    {"Resize 3072px", "idm_tex_3072:", 16434, nullptr},
    {"Resize 2048px", "idm_tex_2048:", 15783, nullptr},
    {"Resize 1536px", "idm_tex_1536:", 16468, nullptr},
    {"Resize 1024px", "idm_tex_1024:", 15782, nullptr},
    {"Resize 768px", "idm_tex_768:", 16464, nullptr},
    {"Resize 512px", "idm_tex_512:", 15781, nullptr},
    {"Resize 256px", "idm_tex_256:", 15780, nullptr},
    {"Resize /2", "idm_tex_scalediv2:", 16264, nullptr},
    {"Resize 3/4", "idm_tex_scale34:", 16499, nullptr},
    {"Resize 5/6", "idm_tex_scale56:", 16595, nullptr},
    {"Upscale 2x", "idm_tex_up2x:", 16053, nullptr},
};
// Nine fixed sizes from large to small, three fractions and a doubling. The powers of two from 256
// to 2048 post 15780 to 15783, rising with the size, so they run backwards through the list; 4096
// posts 15789 and 8192 posts 16047. The sizes between them, 768, 1536 and 3072, post 16464, 16468
// and 16434. The pixel number stands in the selector as well and must agree with the title.
const MenuTable CM_TEXTURES_RESIZE_TEXTURE = {"Resize", CM_TEXTURES_RESIZE_TEXTURE_E, 14, MENU_FIXED};

// Textures: "Edition" of the bump map
const MenuEntry CM_TEXTURES_EDITION_BUMP_MAP_E[] = {
    {"__Bump Map______________", nullptr, -1, nullptr},
    {"Edit", "idm_bump_edit:", 15754, nullptr},
    {"Generate", "idm_bump_gen:", 15756, nullptr},
    {"Generate (low)", "idm_bump_gen2:", 16427, nullptr},
    {"Generate (mod)", "idm_bump_gen3:", 16826, nullptr},
    {"Generate (edges)", "idm_bump_genglow:", 16443, nullptr},
    {"Delete", "idm_bump_delete:", 15753, nullptr},
};
// Four ways to generate a bump map lie between "Edit" and "Delete". The plain one posts 15756; the
// others, low, mod and edges, post 16427, 16826 and 16443. The digits in idm_bump_gen2: and
// idm_bump_gen3: count the forms, and the edges form is named glow in its selector. "Edition" is
// also the title of the object menus' submenu, an unrelated table.
const MenuTable CM_TEXTURES_EDITION_BUMP_MAP = {"Edition", CM_TEXTURES_EDITION_BUMP_MAP_E, 7, MENU_FIXED};

// Textures: "Resize" of the bump map
const MenuEntry CM_TEXTURES_RESIZE_BUMP_MAP_E[] = {
    {"__Resize Bump________", nullptr, -1, nullptr},
    {"Resize 8192px", "idm_bump_8192:", 16048, nullptr},
    {"Resize 4096px", "idm_bump_4096:", 15790, nullptr},
    {"Resize 3072px", "idm_bump_3072:", 16435, nullptr},
    {"Resize 2048px", "idm_bump_2048:", 15787, nullptr},
    {"Resize 1536px", "idm_bump_1536:", 16469, nullptr},
    {"Resize 1024px", "idm_bump_1024:", 15786, nullptr},
    {"Resize 768px", "idm_bump_768:", 16465, nullptr},
    {"Resize 512px", "idm_bump_512:", 15785, nullptr},
    {"Resize 256px", "idm_bump_256:", 15784, nullptr},
    {"Resize /2", "idm_bump_scalediv2:", 16265, nullptr},
    {"Resize 3/4", "idm_bump_scale34:", 16500, nullptr},
    {"Resize 5/6", "idm_bump_scale56:", 16596, nullptr},
    {"Upscale 2x", "idm_bump_up2x:", 16054, nullptr},
};
// The bump counterpart of CM_TEXTURES_RESIZE_TEXTURE, with the same 13 choices in the same order.
// For 256 to 2048 the id is the texture's plus 4, so 1024 is 15782 there and 15786 here. For the
// other nine it is plus 1, as with 4096, 15789 and 15790. In the parent both submenus are called
// "Resize" and stand under different captions.
const MenuTable CM_TEXTURES_RESIZE_BUMP_MAP = {"Resize", CM_TEXTURES_RESIZE_BUMP_MAP_E, 14, MENU_FIXED};

// Textures: "Bump"
const MenuEntry CM_TEXTURES_BUMP_E[] = {
    {"__Relief___________", nullptr, -1, nullptr},
    {"Height x2", "idm_bump_mul2:", 16220, nullptr},
    {"Height /1.5", "idm_bump_div15:", 16436, nullptr},
    {"Height /2", "idm_bump_div2:", 16221, nullptr},
    {"Height /3", "idm_bump_div3:", 16437, nullptr},
    {"Height /4", "idm_bump_div4:", 16426, nullptr},
    {"__Exp______________", nullptr, -1, nullptr},
    {"Square", "idm_bump_epx2:", 16818, nullptr},
    {"Root Square", "idm_bump_epx05:", 16819, nullptr},
    {"Zero", "idm_bump_zero:", 16680, nullptr},
    {"__Misc_____________", nullptr, -1, nullptr},
    {"Invert", "idm_bump_negate:", 16226, nullptr},
    {"Smooth", "idm_bump_smooth:", 16222, nullptr},
    {"Big Smooth", "idm_bump_bigsmooth:", 16491, nullptr},
    {"Noise", "idm_bump_noise:", 16223, nullptr},
    {"Noise Mod", "idm_bump_noise_mod:", 16475, nullptr},
};
// Five height factors, three curve items and five others under three captions, 16 rows. Doubling
// posts 16220 and halving 16221, and the divisions by 1.5, 3 and 4 were given 16436, 16437 and
// 16426. In the selectors 15 stands for 1.5 and 05 for the square root, as no point is written
// there. "Zero" posts 16680; the alpha form in the next table posts 16679.
const MenuTable CM_TEXTURES_BUMP = {"Bump", CM_TEXTURES_BUMP_E, 16, MENU_FIXED};

// Textures: "Bump Alpha"
const MenuEntry CM_TEXTURES_BUMP_ALPHA_E[] = {
    {"__Pack to Alpha____________________", nullptr, -1, nullptr},
    {"Get Bump from Alpha", "idm_bump_getalpha:", 16627, nullptr},
    {"Compile to Alpha", "idm_bump_compile:", 16619, nullptr},
    {"Compile to Alpha and Delete", "idm_bump_compile2:", 16626, nullptr},
    {"__Misc_____________________________", nullptr, -1, nullptr},
    {"Height x2", "idm_alphabump_mul2:", 16674, nullptr},
    {"Height /1.5", "idm_alphabump_div15:", 16675, nullptr},
    {"Height /2", "idm_alphabump_div2:", 16676, nullptr},
    {"Zero", "idm_alphabump_zero:", 16679, nullptr},
};
// "Compile to Alpha" posts 16619, and the form that also deletes posts 16626, so the choice
// between keeping and losing the bump map is made by the id. The height items repeat three of the
// titles of CM_TEXTURES_BUMP but have alphabump in the selector and the ids 16674 to 16676.
// Halving is thus 16221 for the bump map and 16676 for the alpha.
const MenuTable CM_TEXTURES_BUMP_ALPHA = {"Bump Alpha", CM_TEXTURES_BUMP_ALPHA_E, 9, MENU_FIXED};

// Textures: "Both"
const MenuEntry CM_TEXTURES_BOTH_E[] = {
    {"__Funcs______________________", nullptr, -1, nullptr},
    {"Raccordable", "idm_texbump_raccord:", 15788, nullptr},
    {"Upscale Both 2x", "idm_texbump_up2x:", 16055, nullptr},
    {"Dispath Map Coord x4", "idm_mapcoord4x:", 16095, nullptr},
    {"Compose", "idm_tex_compose:", 16615, nullptr},
    {"__Merge______________________", nullptr, -1, nullptr},
    {"Sized Bump as Alpha", "idm_tex_bump_merge:", 16620, nullptr},
};
// "Upscale Both 2x" posts 16055 and completes a run: 16053 enlarges the texture, 16054 the bump
// map and 16055 both. The selectors with texbump name the two at once; "Compose" and the merging
// item begin with idm_tex_. The second section has one command, 16620, so the 7 rows are two
// captions and five commands.
const MenuTable CM_TEXTURES_BOTH = {"Both", CM_TEXTURES_BOTH_E, 7, MENU_FIXED};

// Textures: "Ops"
const MenuEntry CM_TEXTURES_OPS_E[] = {
    {"__Ops____________________", nullptr, -1, nullptr},
    {"Copy", "idm_texbump_copy:", 15776, nullptr},
    {"Paste", "idm_texbump_paste:", 15777, nullptr},
    {"Paste Alpha", "idm_texbump_paste_alpha:", 15849, nullptr},
    {"Delete Duplicates", "idm_suppressduplicate:", 15889, nullptr},
};
// Copying and pasting post 15776 and 15777, and pasting the alpha alone posts 15849. These are not
// the "Copy" and "Paste" of the object menus, 16710 and 16711, nor those of the script editor,
// 58003 and 58004; the same titles lead to three pairs of commands. "Delete Duplicates" with 15889
// is the last of the four.
const MenuTable CM_TEXTURES_OPS = {"Ops", CM_TEXTURES_OPS_E, 5, MENU_FIXED};

// Kind 15750: the selected texture of the strip
const MenuEntry CM_TEXTURES_E[] = {
    {"Undo", "idm_tex_undo:", 16087, nullptr},
    {"Duplicate", "idm_tex_dup:", 16088, nullptr},
    {"__Texture Alpha______", nullptr, -1, nullptr},
    {"Alpha", nullptr, -1, &CM_TEXTURES_ALPHA},
    {"__Texture____________", nullptr, -1, nullptr},
    {"Flip Horizontal", "idm_tex_flipx:", 15757, nullptr},
    {"Flip Vertical", "idm_tex_flipy:", 15758, nullptr},
    {"Rotate", "idm_tex_rotate:", 15759, nullptr},
    {"Resize", nullptr, -1, &CM_TEXTURES_RESIZE_TEXTURE},
    {"Texture", nullptr, -1, &CM_TEXTURES_TEXTURE},
    {"__Bump Map__________", nullptr, -1, nullptr},
    {"Edition", nullptr, -1, &CM_TEXTURES_EDITION_BUMP_MAP},
    {"Resize", nullptr, -1, &CM_TEXTURES_RESIZE_BUMP_MAP},
    {"Bump", nullptr, -1, &CM_TEXTURES_BUMP},
    {"Bump Alpha", nullptr, -1, &CM_TEXTURES_BUMP_ALPHA},
    {"__Global______________", nullptr, -1, nullptr},
    {"Both", nullptr, -1, &CM_TEXTURES_BOTH},
    {"Ops", nullptr, -1, &CM_TEXTURES_OPS},
    {"__Subdivise___________", nullptr, -1, nullptr},
    {"Texture Object", "idm_tex_subdiviseobj:", 16772, nullptr},
    {"__Apply_______________", nullptr, -1, nullptr},
    {"Set Texture", "idm_tex_set:", 16617, nullptr},
    {"Set Enviro", "idm_tex_setenv:", 16618, nullptr},
};
// "Undo" posts 16087 here and not the 40086 of the object menus, so the texture strip has its own
// undo command. "Resize" appears twice: the first opens the texture's table and the second, under
// "__Bump Map", that of the bump map. Both tables have the same texts, so exchanged pointers would
// not show in the menu. Six captions, eight submenus and nine commands make the 23 rows.
const MenuTable CM_TEXTURES = {"Contextual Menu", CM_TEXTURES_E, 23, MENU_FIXED};

// Quick paste: "Initialization"
const MenuEntry CM_QUICK_PASTE_INITIALIZATION_E[] = {
    {"__Init____________________", nullptr, -1, nullptr},
    {"Init OPEN Params", "idm_edit_paste_init:", 15300, nullptr},
    {"Init OPEN No Env", "idm_edit_paste_init2:", 15301, nullptr},
};
// Two variants, 15300 for the full initialisation and 15301 for the one without the environment,
// as their titles have it. The 2 in idm_edit_paste_init2: counts the variants. Both this table and
// the sound table use selectors that begin with idm_edit_paste_init, so a search needs the whole
// selector up to its colon.
const MenuTable CM_QUICK_PASTE_INITIALIZATION = {"Initialization", CM_QUICK_PASTE_INITIALIZATION_E, 3, MENU_FIXED};

// Quick paste: "Sound and Music"
const MenuEntry CM_QUICK_PASTE_SOUND_AND_MUSIC_E[] = {
    {"__Sound__________________________", nullptr, -1, nullptr},
    {"Init Sound", "idm_edit_paste_init_sound:", 15762, nullptr},
    {"Init Sound and MOD Player", "idm_edit_paste_init_music:", 15763, nullptr},
    {"Init Sound and OGG", "idm_edit_paste_init_ogg:", 15764, nullptr},
    {"Kill Sound", "idm_edit_paste_kill_sound:", 15765, nullptr},
};
// A run from 15762 to 15765: three initialisations, alone, with a MOD player and with OGG, and the
// item that ends the sound. The first three differ in what is set up besides the sound, so they
// are alternatives and not steps of one sequence. The "Sound/Musics" item of
// CM_QUICK_PASTE_SPECIFIC is another command, 15316.
const MenuTable CM_QUICK_PASTE_SOUND_AND_MUSIC = {"Sound and Music", CM_QUICK_PASTE_SOUND_AND_MUSIC_E, 5, MENU_FIXED};

// Quick paste: "Specific"
const MenuEntry CM_QUICK_PASTE_SPECIFIC_E[] = {
    {"__Parts__________________________________________", nullptr, -1, nullptr},
    {"Physics", "idm_edit_paste_physics:", 15302, nullptr},
    {"Dynamic Lights", "idm_edit_paste_dyn:", 15303, nullptr},
    {"Particles Dynamic Lights", "idm_edit_paste_new2:", 15634, nullptr},
    {"Alpha Beta", "idm_edit_paste_alphabeta:", 15314, nullptr},
    {"A Star", "idm_edit_paste_astar:", 15315, nullptr},
    {"Sound/Musics", "idm_edit_paste_sound:", 15316, nullptr},
    {"FPS Keys", "idm_edit_paste_keys:", 15700, nullptr},
    {"Collided tags", "idm_edit_paste_tags:", 15701, nullptr},
    {"Fading", "idm_edit_paste_fade:", 15702, nullptr},
    {"Particles QuickBalls", "idm_edit_paste_new1:", 15633, nullptr},
    {"DOF", "idm_edit_paste_new3:", 15635, nullptr},
    {"Animated Water + Env", "idm_edit_paste_new4:", 15719, nullptr},
    {"Luminosity/Contrast", "idm_edit_paste_new8:", 16083, nullptr},
    {"Volumetric Fog", "idm_edit_paste_fog:", 16239, nullptr},
    {"Draw highlight", "idm_edit_paste_new_a:", 16421, nullptr},
    {"Manage Sprite Objects", "idm_edit_paste_new_c:", 16438, nullptr},
    {"__Shaders________________________________________", nullptr, -1, nullptr},
    {"Shader Quads (clipboard)", "idm_edit_paste_new5:", 15728, nullptr},
    {"Shader XYZ Quads (clipboard)", "idm_edit_paste_new5b:", 16476, nullptr},
    {"Shader Shadowed XYZ Quads (clipboard)", "idm_edit_paste_new5c:", 16477, nullptr},
    {"Shader Reflection (clipboard)", "idm_edit_paste_flaque:", 16762, nullptr},
    {"Shader ReShade (clipboard)", "idm_edit_paste_reshade:", 16817, nullptr},
    {"Shader ReShade Occlusion (clipboard)", "idm_edit_paste_reshadeocc:", 16828, nullptr},
    {"__Misc___________________________________________", nullptr, -1, nullptr},
    {"Object Method Function", "idm_edit_paste_newomf:", 16213, nullptr},
    {"Door's Interactions", "idm_edit_paste_new6:", 15730, nullptr},
    {"Object Interactions", "idm_edit_paste_new7:", 15731, nullptr},
    {"__3D Sprite______________________________________", nullptr, -1, nullptr},
    {"Draw Sprite Object", "idm_edit_paste_new_b:", 16422, nullptr},
};
// Sixteen parts, six shaders, three items under "__Misc" and one sprite item, with four captions,
// make 30. The selectors new1 to new8 are scattered over three of the sections: new5 is a shader,
// new6 and new7 are interactions, and new8 is a part. Neither the number nor the id gives the
// place of a row. Items that say "(clipboard)" keep the word in the title alone.
const MenuTable CM_QUICK_PASTE_SPECIFIC = {"Specific", CM_QUICK_PASTE_SPECIFIC_E, 30, MENU_FIXED};

// Quick paste: "Special Effects" (kind 59005 without its last section, other captions)
const MenuEntry CM_QUICK_PASTE_SPECIAL_EFFECTS_E[] = {
    {"__FX___________________________", nullptr, -1, nullptr, K59002},
    {"__FX____________________", nullptr, -1, nullptr, K59005},
    {"Bloody", "idm_edit_paste_fx1:", 15665, nullptr},
    {"WaterFalls", "idm_edit_paste_fx2:", 15666, nullptr},
    {"Plasma", "idm_edit_paste_fx3:", 15667, nullptr},
    {"Fired", "idm_edit_paste_fx4:", 15668, nullptr},
    {"Foggy", "idm_edit_paste_fx5:", 16036, nullptr},
    {"__Videos_______________________", nullptr, -1, nullptr, K59002},
    {"__Videos________________", nullptr, -1, nullptr, K59005},
    {"Load/Play .MOVIE", "idm_edit_paste_video:", 16211, nullptr},
    {"Load/Play .GIF", "idm_edit_paste_gif:", 16212, nullptr},
    {"__Stuffs________________________", nullptr, -1, nullptr, K59002},
    {"Physics from Height Map", "idm_edit_paste_new_stuffs1:", 16494, nullptr, K59002},
    {"IA for Bees", "idm_edit_paste_new_stuffs2:", 16495, nullptr, K59002},
    {"IA for Fishes", "idm_edit_paste_new_stuffs3:", 16496, nullptr, K59002},
};
// Kind 59002 sees 13 of the rows and kind 59005 nine. The captions "__FX" and "__Videos" exist
// once for each kind, in two widths, and the seven commands between them have no mask. The whole
// last section, with its caption and the ids 16494 to 16496, is masked to 59002. Each of its four
// rows needs the mask, for a caption does not hide the rows below it.
const MenuTable CM_QUICK_PASTE_SPECIAL_EFFECTS = {"Special Effects", CM_QUICK_PASTE_SPECIAL_EFFECTS_E, 15, MENU_FIXED};

// Quick paste: "Shaders"
const MenuEntry CM_QUICK_PASTE_SHADERS_E[] = {
    {"__Shaders_____________________________", nullptr, -1, nullptr},
    {"Init Shaders", "idm_edit_paste_shaders1:", 15304, nullptr},
    {"Init Shaders Env", "idm_edit_paste_shaders2:", 15305, nullptr},
    {"Init Shaders Shadow", "idm_edit_paste_shaders3:", 15306, nullptr},
    {"Init Shaders Env Shadow", "idm_edit_paste_shaders4:", 15307, nullptr},
    {"Init Shaders Shadow Fourty", "idm_edit_paste_shaders5:", 15308, nullptr},
    {"Init Shaders Env Shadow Fourty", "idm_edit_paste_shaders6:", 15309, nullptr},
    {"Shaders Proc", "idm_edit_paste_shader_proc:", 15310, nullptr},
    {"Shaders Proc One", "idm_edit_paste_shader_proc2:", 15323, nullptr},
    {"Shaders Proc Fourty", "idm_edit_paste_shader_proc3:", 15324, nullptr},
};
// The six initialisations post 15304 to 15309 and alternate: without and with the environment, for
// the plain, the shadow and the "Fourty" form. An odd selector number is thus without it and an
// even one with it. The first "Shaders Proc" posts the next id, 15310, but its other two forms
// post 15323 and 15324, as 15311 to 15313 belong to the clones.
const MenuTable CM_QUICK_PASTE_SHADERS = {"Shaders", CM_QUICK_PASTE_SHADERS_E, 10, MENU_FIXED};

// Quick paste: "Clones"
const MenuEntry CM_QUICK_PASTE_CLONES_E[] = {
    {"__Clones Setup___________", nullptr, -1, nullptr},
    {"Clones from Added", "idm_edit_paste_clone1:", 15311, nullptr},
    {"Clones from World", "idm_edit_paste_clone2:", 15312, nullptr},
    {"Clones from Morph", "idm_edit_paste_clone3:", 15313, nullptr},
};
// Three sources for the clones, 15311 for added objects, 15312 for world ones and 15313 for
// morphs. The run lies between the shader items at 15310 and "Alpha Beta" at 15314, so it has no
// room to grow; a fourth source would take an id from elsewhere. One caption brings the count to
// 4.
const MenuTable CM_QUICK_PASTE_CLONES = {"Clones", CM_QUICK_PASTE_CLONES_E, 4, MENU_FIXED};

// Quick paste: "Secondary Scenes"
const MenuEntry CM_QUICK_PASTE_SECONDARY_SCENES_E[] = {
    {"__Secondary Scene_____________", nullptr, -1, nullptr},
    {"Secondary Scene", "idm_edit_paste_snd1:", 16439, nullptr},
    {"Secondary Scene Shared", "idm_edit_paste_snd3:", 16441, nullptr},
    {"Secondary Scene Script", "idm_edit_paste_snd2:", 16440, nullptr},
};
// The shared form stands second in the menu but is snd3 with 16441; the script form stands last
// and is snd2 with 16440. The rows are thus not in the order of their selectors or ids, and
// sorting them by id would change what the user sees. The first row is snd1 with 16439.
const MenuTable CM_QUICK_PASTE_SECONDARY_SCENES = {"Secondary Scenes", CM_QUICK_PASTE_SECONDARY_SCENES_E, 4, MENU_FIXED};

// Quick paste: "Draw"
const MenuEntry CM_QUICK_PASTE_DRAW_E[] = {
    {"__Drawing_____________________", nullptr, -1, nullptr},
    {"drawAdded Added", "idm_edit_paste_draw_1:", 15325, nullptr},
    {"drawAdded World", "idm_edit_paste_draw_2:", 15326, nullptr},
    {"drawAdded Tree", "idm_edit_paste_draw_3:", 15327, nullptr},
    {"drawAdded Added Anim", "idm_edit_paste_draw_4:", 15328, nullptr},
    {"drawAdded World Anim", "idm_edit_paste_draw_5:", 15329, nullptr},
    {"drawAdded Tree Anim", "idm_edit_paste_draw_6:", 15330, nullptr},
};
// The animated form of an item is the plain one plus 3: the world object is 15326 plain and 15329
// animated. The selector numbers 1 to 6 follow the rows, which gives id = 15324 + n. The run ends
// at 15330, and the next id, 15331, belongs to "Expand Morph" in the object menus.
const MenuTable CM_QUICK_PASTE_DRAW = {"Draw", CM_QUICK_PASTE_DRAW_E, 7, MENU_FIXED};

// Quick paste: "Camera"
const MenuEntry CM_QUICK_PASTE_CAMERA_E[] = {
    {"__Focus____________", nullptr, -1, nullptr},
    {"Focus Added", "idm_edit_paste_camera_1:", 16283, nullptr},
    {"Focus XYZ", "idm_edit_paste_camera_2:", 16284, nullptr},
    {"__Camera___________", nullptr, -1, nullptr},
    {"Position", "idm_edit_paste_camera_3:", 16285, nullptr},
    {"Track", "idm_edit_paste_camera_4:", 16286, nullptr},
};
// Two sections share one numbering: camera_1 and camera_2 are the focus items and camera_3 and
// camera_4 the position and the track, posting 16283 to 16286. The captions split the run without
// breaking it. "Camera Values" in CM_QUICK_PASTE_VALUES uses idm_edit_paste_camera: without a
// number and posts 15703, so the stem alone does not say which table is meant.
const MenuTable CM_QUICK_PASTE_CAMERA = {"Camera", CM_QUICK_PASTE_CAMERA_E, 6, MENU_FIXED};

// Quick paste: "States"
const MenuEntry CM_QUICK_PASTE_STATES_E[] = {
    {"__Toggle Visible_________________", nullptr, -1, nullptr},
    {"Toggle Visible World ON", "idm_edit_paste_toggle1:", 15515, nullptr},
    {"Toggle Visible Added ON", "idm_edit_paste_toggle2:", 15516, nullptr},
    {"Toggle Visible World OFF", "idm_edit_paste_toggle5:", 15505, nullptr},
    {"Toggle Visible Added OFF", "idm_edit_paste_toggle6:", 15506, nullptr},
    {"__Toggle Anim___________________", nullptr, -1, nullptr},
    {"Toggle Anim World ON", "idm_edit_paste_toggle3:", 15517, nullptr},
    {"Toggle Anim Added ON", "idm_edit_paste_toggle4:", 15518, nullptr},
    {"Toggle Anim World OFF", "idm_edit_paste_toggle7:", 15507, nullptr},
    {"Toggle Anim Added OFF", "idm_edit_paste_toggle8:", 15508, nullptr},
};
// Switching off posts the id of switching on minus 10: the visible world is 15515 on and 15505
// off, the animated added objects 15518 and 15508. In the selectors the off form is the on form
// plus 4, toggle1 with toggle5 and toggle4 with toggle8. A menu path has to include ON or OFF,
// since the texts are otherwise equal.
const MenuTable CM_QUICK_PASTE_STATES = {"States", CM_QUICK_PASTE_STATES_E, 10, MENU_FIXED};

// Quick paste: "Values" (kind 59005 in the singular)
const MenuEntry CM_QUICK_PASTE_VALUES_E[] = {
    {"__Edition___________________________", nullptr, -1, nullptr},
    {"Object Name(s)", "idm_edit_paste_objname:", 15847, nullptr, K59002},
    {"Object Name", "idm_edit_paste_objname:", 15847, nullptr, K59005},
    {"Object Anim Script", "idm_edit_paste_objscript:", 15848, nullptr},
    {"Selected Coordinates", "idm_edit_paste_coo:", 15704, nullptr, K59002},
    {"Selected Coordinate", "idm_edit_paste_coo:", 15704, nullptr, K59005},
    {"Selected Rotation", "idm_edit_paste_rot:", 15705, nullptr},
    {"Camera Values", "idm_edit_paste_camera:", 15703, nullptr},
    {"Day Light Vector Values", "idm_edit_paste_daylightvector:", 15581, nullptr},
    {"Day Light RGB Values", "idm_edit_paste_daylightrgb:", 15582, nullptr},
    {"Ambient RGB Values", "idm_edit_paste_ambientrgb:", 15813, nullptr},
    {"Interior Ambient RGB Values", "idm_edit_paste_ambientintrgb:", 15814, nullptr},
    {"Selected Light RGB Values", "idm_edit_paste_colorlight:", 15815, nullptr},
};
// Two items have a wording for each kind: with 59002 the object names and coordinates are in the
// plural, with 59005 in the singular. The pairs share their selector and id, 15847 and 15704, so
// the command is the same and has to find out for itself how much to paste. Each kind sees 11 of
// the 13 rows. The other commands have one wording for both.
const MenuTable CM_QUICK_PASTE_VALUES = {"Values", CM_QUICK_PASTE_VALUES_E, 13, MENU_FIXED};

// Kinds 59000 to 59005: the script editor, by what lies under the mouse and its selection and clipboard
const MenuEntry CM_SCRIPT_EDITOR_E[] = {
    {"__Edit__________", nullptr, -1, nullptr, K59002},
    {"__Edit_________________", nullptr, -1, nullptr, K59003},
    {"__Edit____________", nullptr, -1, nullptr, K59004},
    {"__Special_______", nullptr, -1, nullptr, K59005},
    {"Cut", "idm_edit_cut:", 58002, nullptr, K59002|K59003|K59004},
    {"Copy", "idm_edit_copy:", 58003, nullptr, K59002|K59003|K59004},
    {"Paste", "idm_edit_paste:", 58004, nullptr, K59002|K59003|K59004|K59005},
    {"__Special______________", nullptr, -1, nullptr, K59000|K59003},
    {"__Special_________", nullptr, -1, nullptr, K59001|K59004},
    {"__Move_________", nullptr, -1, nullptr, K59002|K59005},
    {"Prev", "idm_edit_prev:", 16482, nullptr, K59002|K59005},
    {"Next", "idm_edit_next:", 16483, nullptr, K59002|K59005},
    {"__Quick paste__", nullptr, -1, nullptr, K59002|K59005},
    {"Initialization", nullptr, -1, &CM_QUICK_PASTE_INITIALIZATION, K59002|K59005},
    {"Sound and Music", nullptr, -1, &CM_QUICK_PASTE_SOUND_AND_MUSIC, K59002|K59005},
    {"Specific", nullptr, -1, &CM_QUICK_PASTE_SPECIFIC, K59002|K59005},
    {"Special Effects", nullptr, -1, &CM_QUICK_PASTE_SPECIAL_EFFECTS, K59002|K59005},
    {"Shaders", nullptr, -1, &CM_QUICK_PASTE_SHADERS, K59002|K59005},
    {"Clones", nullptr, -1, &CM_QUICK_PASTE_CLONES, K59002|K59005},
    {"Secondary Scenes", nullptr, -1, &CM_QUICK_PASTE_SECONDARY_SCENES, K59002|K59005},
    {"Draw", nullptr, -1, &CM_QUICK_PASTE_DRAW, K59002|K59005},
    {"Camera", nullptr, -1, &CM_QUICK_PASTE_CAMERA, K59002|K59005},
    {"States", nullptr, -1, &CM_QUICK_PASTE_STATES, K59002|K59005},
    {"Values", nullptr, -1, &CM_QUICK_PASTE_VALUES, K59002|K59005},
    {"Go to Definition", "idm_goto:", 58000, nullptr, K59000|K59003},
    {"Open File...", "idm_openfile:", 58001, nullptr, K59001|K59004},
};
// Six menus in one sequence. Kinds 59000 and 59001 see two rows, a caption and one command; 59003
// and 59004 put the edit items before these and see six. Kind 59002 sees 19, with cut, copy,
// paste, the moves and the eleven quick paste submenus. Kind 59005 sees 17: it has no "Cut" and
// "Copy", and its "__Special" caption stands above "Paste". The moves are shown to 59002 and 59005
// alone.
const MenuTable CM_SCRIPT_EDITOR = {"Contextual Menu", CM_SCRIPT_EDITOR_E, 26, MENU_FIXED};

// Kind 59006: the shader editor
const MenuEntry CM_SHADER_EDITOR_E[] = {
    {"__Edit______________", nullptr, -1, nullptr},
    {"Cut", "shd_cut:", 15854, nullptr},
    {"Copy", "shd_copy:", 15855, nullptr},
    {"Paste", "shd_paste:", 15856, nullptr},
    {"__Shader___________", nullptr, -1, nullptr},
    {"Compile", "shd_compile:", 15852, nullptr},
    {"__File______________", nullptr, -1, nullptr},
    {"Load Shader", "shd_load:", 15857, nullptr},
    {"Save Shader", "shd_save:", 15853, nullptr},
};
// The ids do not follow the rows: cutting, copying and pasting post 15854 to 15856, compiling
// posts 15852, loading 15857 and saving 15853. The edit items are separate from those of the
// script editor, 58002 to 58004, so the focus on one editor or the other is already decided by the
// kind of the menu. Six commands and three captions make 9.
const MenuTable CM_SHADER_EDITOR = {"Contextual Menu", CM_SHADER_EDITOR_E, 9, MENU_FIXED};

}  // namespace

// The kinds in rising order, 23 of them, the same ones that the two switches below know. A new
// kind needs an entry here, a bit in ContextKindBit, a table in ContextMenuTable and a larger
// CONTEXT_KINDS. Too many entries for that size would not compile, but too few would leave zeros
// at the end, and 0 is a kind without a table.
const int CONTEXT_KIND_LIST[CONTEXT_KINDS] = {105,  178,  311,  312,  313,   326,   328,   329,   330,   331,   335,  547,
                                              551,  3999, 15750, 59000, 59001, 59002, 59003, 59004, 59005, 59006, 59007};

// Turns a kind's number into the bit that the rows' masks are built from. The numbers go up to
// 59007 and cannot serve as bit positions themselves. Kinds such as 326 and 15750 have a bit
// although no row names it, because their tables have no masks at all. An unknown kind gets 0,
// which matches no mask; selectMenu has by then found no table for it and does not use the value.
unsigned ContextKindBit(int kind) {
    switch (kind) {
    case 105: return K105;
    case 311: return K311;
    case 312: return K312;
    case 313: return K313;
    case 328: return K328;
    case 329: return K329;
    case 330: return K330;
    case 331: return K331;
    case 335: return K335;
    case 3999: return K3999;
    case 59007: return K59007;
    case 178: return K178;
    case 326: return K326;
    case 547: return K547;
    case 551: return K551;
    case 15750: return K15750;
    case 59000: return K59000;
    case 59001: return K59001;
    case 59002: return K59002;
    case 59003: return K59003;
    case 59004: return K59004;
    case 59005: return K59005;
    case 59006: return K59006;
    default: return 0;
    }
}

// Leads 23 kinds to seven root tables. Where several kinds share one, the table alone does not fix
// the menu: selectMenu passes the kind's bit along, and the masks pick the rows. For kind 547 that
// means CM_RENDERED with its 13 rows, for 178 the same table with five.
const MenuTable* ContextMenuTable(int kind) {
    switch (kind) {
    case 105: case 311: case 312: case 313: case 328: case 329: case 330: case 331: case 335: case 3999:
    // Kind 59007 belongs to the object menus although its number continues those of the script and
    // shader editors, 59000 to 59006.
    case 59007:
        return &CM_OBJECT_MENUS;
    case 178: case 547: return &CM_RENDERED;
    case 551: return &CM_LIGHTS;
    case 326: return &CM_VEGETALS;
    case 15750: return &CM_TEXTURES;
    case 59000: case 59001: case 59002: case 59003: case 59004: case 59005:
        return &CM_SCRIPT_EDITOR;
    case 59006: return &CM_SHADER_EDITOR;
    // Null makes selectMenu append nothing, so the menu stays empty. SCRIPT_MENU_KIND would end
    // here as well, but buildMenu handles it before it asks for a table.
    default: return nullptr;
    }
}
