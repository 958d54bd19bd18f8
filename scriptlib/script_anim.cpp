/*
 * Builds Translate, the table that ties script names to C++ entry points, and answers questions
 * about its built-in rows. InitTranslate runs fillTranslate once: it puts global state shared with
 * other code into its start state, copies in the variable rows, gives each built-in row a stub
 * that raises "Not implemented", then replaces stubs with the functions listed in BUILT_ENTRIES. A
 * last pass lets later rows of a repeated name take the entry of the first row, if their kinds
 * agree. The row queries and LOGSCRIPTANIM, which writes the table out as text, call InitTranslate
 * themselves. Code that reads Translate directly needs that call to have happened before.
 */
#include "scriptlib/script_anim.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "animation/anim.h"
#include "core/framestate.h"
#include "fx/script_fx.h"
#include "media/script_media.h"
#include "mesh/generator.h"
#include "procedural/formula.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "script/runtime_error.h"
#include "scriptlib/builtin_rows.h"
#include "scriptlib/script_ai.h"
#include "scriptlib/jobqueue.h"
#include "scriptlib/physics_env.h"
#include "scriptlib/script_queries.h"
#include "scriptlib/script_clones.h"
#include "scriptlib/script_camera.h"
#include "scriptlib/script_tracking.h"
#include "scriptlib/script_picking.h"
#include "scriptlib/script_water.h"
#include "scriptlib/script_renderpass.h"
#include "scriptlib/script_images.h"
#include "scriptlib/secondaryscenes.h"
#include "scriptlib/entries.h"
#include "scriptlib/script_buffers.h"
#include "scriptlib/script_files.h"
#include "scriptlib/addedscripts.h"
#include "scriptlib/clonedata.h"
#include "scriptlib/script_folders.h"
#include "scriptlib/linkedlists.h"
#include "scriptlib/machinestate.h"
#include "scriptlib/script_net.h"
#include "scriptlib/script_objects.h"
#include "scriptlib/script_services.h"
#include "scriptlib/script_netsession.h"
#include "scriptlib/script_console.h"
#include "scriptlib/script_memory.h"
#include "scriptlib/script_code.h"
#include "scriptlib/script_paths.h"
#include "scriptlib/script_strings.h"
#include "scriptlib/script_threads.h"
#include "scriptlib/script_vars.h"

// Row 0 is an empty entry, the variables start at row 1 and end at a row of kind -1, and the
// built-ins follow up to a second row of kind -1. LOGSCRIPTANIM finds both ends by that kind and
// not by a count, so a row of kind -1 anywhere else would cut its list short. Static storage
// leaves the whole table zeroed until the first InitTranslate.
TranslationVars Translate[TRANSLATE_ROWS];

// The single row has the -1 and null form that also closes the lists in Translate. New rows would
// have to go before it.
TranslationClass ClassPlayRender[] = {
    {-1, nullptr},
};

// fillTranslate resets these six through Id() when the table is first filled, and never again.
// Code that needs them in their start state later, for instance after loading another scene, has
// to reset them itself.
CMatrix WORLD_VIEW_PROJ_VIEWPORT, WORLD_VIEW_PROJ, WORLD_VIEW, VIEW_PROJ_VIEWPORT, VIEW_PROJ, saREFLECTION;
// Set to 0, 0, 0 on the first fill; a value written before the first InitTranslate is lost.
CVector CentreENV;
// Null until the table is filled, then the owner of a heap object. An exit handler deletes
// whatever this pointer holds when the program ends. Code that swaps the object must therefore
// delete the old one, and code that deletes it early must leave null here, or the handler deletes
// it a second time.
CGenerator* PhysicGEN;
// Static storage already starts both elements at 0. The assignment in fillTranslate matters only
// when something has written them before the first InitTranslate.
int32_t genPob[2];
// This and qFASTTRIGO_C are 0 at program start and get their constants only in fillTranslate.
// Arithmetic that uses them before the first InitTranslate runs without an error but with zeros.
float qFASTTRIGO_B;
float qFASTTRIGO_C;
// fillTranslate writes only the active field, so the other fields keep whatever the object was
// constructed with.
anim_class anim_container_by_default_secondary;
// Each slot is reset through Id() on the first fill. That loop ranges over the array itself, so a
// change of SCENE_STACK needs no change there.
CMatrix SceneStackMatrices[SCENE_STACK];
// Has as many elements as SceneStackMatrices, so an index valid for one is valid for the other.
// Its zeros come from static storage alone: fillTranslate resets the matrices but not these
// integers.
int32_t SceneStackInts[SCENE_STACK];
// Zeroed by static storage, like the four quarter_raw arrays after it. fillTranslate leaves all
// five alone, so values written before the first InitTranslate survive it.
int32_t GFOBD_Pointer[3];
int32_t quarter_raw0[4], quarter_raw1[4], quarter_raw2[4], quarter_raw3[4];
// Starts at 1, 1, 1 after the first fill, unlike the vectors CentreENV and PositionFBX, which
// start at 0, 0, 0.
CVector COLOR_PARTICLES;
CVector PositionFBX;
// This matrix and the two after it get their start state through Id() in fillTranslate, once per
// run of the program.
CMatrix DA_mat;
CMatrix SpheresPhyBonesTreeBasePosition;
CMatrix BAKMVIEW;

namespace {

// An entry built so far, with the row it serves and that row's script name (checked when the
// table is filled).
struct BuiltEntry {
    // The row number in Translate, not the index into BUILTIN_ROWS; fillTranslate subtracts
    // BUILTIN_FIRST_ROW to get from one to the other. The type holds numbers up to 32767, and the
    // highest one in the list below is 3255.
    int16_t position;
    // Must equal the name cut from the row's prototype, letter case included: "focus" and "Focus"
    // are two different rows. It guards against a mistyped position, since a wrong number nearly
    // always lands on a row with another name.
    const char* name;
    // Exactly one of the three function pointers is set in an entry made by E, and which one it is
    // tells the kind of the entry. fillTranslate compares that with the kind of the row, so a
    // hand-written entry with two pointers set, or none, would stop the program there.
    BuiltinInt fn;
    // For functions that return float. They need their own field because a call through a pointer
    // of the wrong function type is undefined in C++.
    BuiltinFloat ffn;
    // For functions that also receive the Program, besides the arguments in Variable.
    BuiltinProgram pfn;
};
// The three overloads of E differ only in the type of the last parameter, so the signature of the
// function passed selects the field that is filled. script_new_object returns int and takes a
// Variable*, for example, so it ends up in fn. A function with any other signature does not
// compile here.
constexpr BuiltEntry E(int16_t p, const char* n, BuiltinInt f) { return {p, n, f, nullptr, nullptr}; }
// Chosen for a function that returns float. Changing the return type of an entry from int to float
// silently selects this overload, and the mismatch with the row's kind then shows up at the first
// InitTranslate, not at compile time.
constexpr BuiltEntry E(int16_t p, const char* n, BuiltinFloat f) { return {p, n, nullptr, f, nullptr}; }
// Chosen for a function with the extra Program* parameter; the return type is int as for the first
// overload, so the parameter list alone separates the two.
constexpr BuiltEntry E(int16_t p, const char* n, BuiltinProgram f) { return {p, n, nullptr, nullptr, f}; }

// The entries built so far. Every other row runs the unbuilt entry of its kind below; the issue
// that builds an entry adds its line here.
const BuiltEntry BUILT_ENTRIES[] = {
    // Objects: creation, selection, vertex and face access, state, refinement, relaxation
    // (scriptlib/script_objects.h)
    E(648, "newObject", script_new_object),
    E(649, "newObjectWorld", script_new_object_w),
    E(650, "newObjectAdded", script_new_object_a),
    E(651, "modifyObject", script_modify_object),
    E(656, "newSphere", script_new_sphere),
    E(657, "newCube", script_new_cube),
    E(658, "newGrid", script_new_grid),
    E(659, "newTore", script_new_tore),
    E(660, "newDuplicate", script_new_duplicate),
    E(661, "scaleAdded", script_scale_add),
    E(638, "setObjectBank1", script_set_object1),
    E(639, "setObjectBank2", script_set_object2),
    E(640, "setObjectBank3", script_set_object3),
    E(641, "setObjectBank4", script_set_object4),
    E(642, "setObjectReplicate", script_set_replicate),
    E(643, "newObjectBank1", script_new_object1),
    E(644, "newObjectBank2", script_new_object2),
    E(645, "newObjectBank3", script_new_object3),
    E(646, "newObjectBank4", script_new_object4),
    E(647, "newObjectReplicate", script_new_replicate),
    E(543, "near", script_value_near),
    E(544, "far", script_value_far),
    E(666, "selectObject", script_select_object),
    E(667, "selectWorldObject", script_select_world),
    E(670, "getnbVertices", script_get_vertices),
    E(671, "getnbFaces", script_get_faces),
    E(687, "getVertex", script_get_vertice2),
    E(688, "getNormal", script_get_normal2),
    E(689, "getMap", script_get_map2),
    E(690, "getVertexMap", script_get_map),
    E(691, "setVertice", script_set_vertice),
    E(692, "setVertex", script_set_vertice),
    E(696, "setVerticeMap", script_set_vertice_map),
    E(697, "setVertexMap", script_set_vertice_map),
    E(683, "getNormalFace", script_face_normal2),
    E(684, "getFaceV0", script_face_i0),
    E(685, "getFaceV1", script_face_i1),
    E(686, "getFaceV2", script_face_i2),
    E(724, "setFace", script_set_face),
    E(725, "setFaceQuad", script_set_face_carre),
    E(727, "setFaceTag", script_set_tag),
    E(812, "getTag", script_gettag),
    E(726, "setFaceRef", script_set_ref),
    E(813, "getRef", script_getref),
    E(728, "setFaceTexture", script_set_facetexture),
    E(729, "setFaceTexture2", script_set_facetexture2),
    E(730, "getFaceTexture", script_get_facetexture),
    E(731, "getFaceTexture2", script_get_facetexture2),
    E(677, "getWeight", script_get_weight),
    E(679, "setWeight", script_set_weight),
    E(678, "getIndex", script_get_index),
    E(680, "setIndex", script_set_index),
    E(809, "initKeys", script_init_keys),
    E(810, "setVertexKey", script_set_vertice_key),
    E(669, "setAddedTagShadow", script_settagshadow_added),
    E(668, "setTagShadow", script_settagshadow),
    E(682, "setEnvMap", script_envmap),
    E(681, "inverseOrientation", script_invorientation),
    E(676, "setStatus", script_set_status),
    E(732, "prepareObject", script_prepare),
    E(736, "calculateNormals", script_normals),
    E(734, "backupObject", script_backup_object),
    E(735, "retrieveObject", script_retrieve_object),
    E(733, "default", script_setdefault),
    E(737, "tagCoplanar", script_tagcoplanar),
    E(738, "tagRecurs", script_tagrecurs),
    E(811, "resetTag", script_resettag),
    E(744, "setCoo", script_setcoo),
    E(745, "setRot", script_setrot),
    E(740, "centered", script_centered),
    E(741, "boundCentered", script_boundcentered),
    E(764, "setName", script_setname),
    E(739, "tesselate", script_tesselate),
    E(742, "tesselateSelected", script_tesselatesel),
    E(743, "RTPatch", script_RTPatch),
    E(693, "relaxation", script_relaxation),
    E(694, "relaxationMesh", script_relaxation_mesh),
    E(695, "relaxationMeshMelt", script_relaxation_mesh2),
    // Object matrices, stored placements, bounds, mapping, welding, sorting, quaternions, vectors and
    // matrices (scriptlib/script_objects.h)
    E(1476, "setAddedMatrices", script_set_matrices),
    E(1477, "toggleAddedMatrices", script_toggle_matrices),
    E(1929, "getAddedMatrix", script_get_add_matrices),
    E(1930, "getAddedOrientationMatrix", script_get_add_or_matrices),
    E(1931, "getWorldMatrix", script_get_wld_matrices),
    E(1946, "getWorldOrientationMatrix", script_get_wld_or_matrices),
    E(814, "getMatrixWorld", script_get_world_matrix),
    E(2540, "getPositionAdded1", script_position1),
    E(2541, "getPositionAdded2", script_position2),
    E(2542, "getPositionAdded3", script_position3),
    E(2543, "getPositionAdded4", script_position4),
    E(2544, "getRotationAdded1", script_rotation1),
    E(2545, "getRotationAdded2", script_rotation2),
    E(2546, "getRotationAdded3", script_rotation3),
    E(2547, "getRotationAdded4", script_rotation4),
    E(2548, "getScalingAdded1", script_scaling1),
    E(2549, "getScalingAdded2", script_scaling2),
    E(2550, "getScalingAdded3", script_scaling3),
    E(2927, "getScalingAdded4", script_scaling4),
    E(2444, "worldGetBounds", script_bounds_world),
    E(2445, "addedGetBounds", script_bounds_added),
    E(2446, "worldGetBaseBounds", script_bounds_world_stok),
    E(2447, "addedGetBaseBounds", script_bounds_added_stok),
    E(2448, "worldGetBaseKeyBounds", script_bounds_world_morph),
    E(2449, "addedGetBaseKeyBounds", script_bounds_added_morph),
    E(2451, "mappingPlanar", script_mapping_planar),
    E(2455, "mappingSpherical", script_mapping_spherical),
    E(2456, "mappingCylindrical", script_mapping_cylindrical),
    E(2452, "mappingPlanarBounds", script_mapping_bounds),
    E(2453, "mappingPlanarBoundsOrtho", script_mapping_bounds_ortho),
    E(2454, "mappingPlanarBoundsXYZ", script_mapping_bounds_xyz),
    E(2450, "mappingParadize", script_mapping_paradize),
    E(2461, "mappingInvert", script_mapping_invert),
    E(2462, "mappingRotateLeft", script_mapping_left),
    E(2463, "mappingRotateRight", script_mapping_right),
    E(2464, "mappingScale", script_mapping_scale),
    E(2457, "meshLinear", script_mesh_linear),
    E(2458, "meshLinearFull", script_mesh_linear_full),
    E(2459, "meshApply", script_mesh_applyx),
    E(2460, "meshSetRef", script_mesh_setref),
    E(908, "bubbleSort", script_bubble_sort),
    E(3104, "quaternionId", script_quat_id),
    E(3118, "quaternionAdd", script_quat_add),
    E(3119, "quaternionSub", script_quat_sub),
    E(3117, "quaternionMul", script_quat_mul_vect_float),
    E(3120, "quaternionDiv", script_quat_div),
    E(3113, "quaternionConjugate", script_quat_conjugate),
    E(3112, "quaternionInverse", script_quat_inverse),
    E(3115, "quaternionNormalize", script_quat_normalise),
    E(3114, "quaternionNorm", script_quat_norme),
    E(3121, "quaternionDot", script_quat_dot),
    E(3116, "quaternionFromAxisAngle", script_quat_axis_angle),
    E(3109, "quaternionFromEulers", script_quat_from_eulers),
    E(3110, "quaternionFromEulersDegrees", script_quat_from_eulers_deg),
    E(3107, "eulersFromQuaternion", script_eulers_quat),
    E(3108, "eulersFromQuaternionDegrees", script_eulers_quat_deg),
    E(3105, "matrixFromQuaternion", script_matrix_quat),
    E(3111, "quaternionFromMatrix", script_quat_matrix),
    E(3106, "quaternionSlerp", script_quat_slerp),
    E(2755, "dot", script_dot),
    E(2756, "norme", script_norme),
    E(2757, "norm", script_norme),
    E(2758, "normalise", script_normalise),
    E(2759, "normalize", script_normalise),
    E(2760, "valuenormalize", script_normalise_ret),
    E(2831, "base1", script_base1),
    E(2832, "base2", script_base2),
    E(427, "inverseMatrix", script_invmatrix),
    E(441, "inverse3x3Matrix", script_inv3x3matrix),
    E(428, "tranposeMatrix", script_transposematrix),
    E(442, "getView", script_getviewmatrix),
    E(443, "getProjection", script_getprojmatrix),
    E(444, "getViewport", script_getviewportmatrix),
    // Vertex buffers of added objects, the scene backup, the looks of added objects
    // (scriptlib/script_objects.h)
    E(746, "vertexBuffer", script_vertexbuffer),
    E(747, "vertexBufferNoShadow", script_vertexbuffer_noshadow),
    E(750, "vertexBufferBlend", script_vertexbufferblending),
    E(751, "vertexBufferNoShadowBlend", script_vertexbufferblending_noshadow),
    E(748, "updateVertexBuffer", script_updatevertexbuffer),
    E(749, "updateVertexBufferBlend", script_updatevertexbufferblending),
    E(763, "calcBoxes", script_boxes),
    E(955, "backupSceneData", script_save_scene),
    E(956, "restoreSceneData", script_load_scene),
    E(957, "cleanSceneData", script_clean_save),
    E(958, "createVertexBufferAdded", script_create_vb),
    E(959, "recreateVertexBufferAddedFaceNormals", script_create_vb_facenormals),
    E(960, "recreateVertexBufferFaceNormals", script_create_vbwo_facenormals),
    E(962, "setAddedEnvTexture", script_set_envtex),
    E(963, "setAddedGlass", script_set_added_glass),
    E(964, "setAddedEnvMapping", script_set_added_env),
    E(965, "setAddedBasic", script_set_added_basic),
    E(966, "setAddedSecondary", script_set_added_2),
    E(961, "createSurfaceAdded", script_create_surface),
    E(511, "renderAddedToTexture", script_render_to_texture),
    // Referents and the copies between the scripts' scene and the edited scene
    // (scriptlib/script_objects.h)
    E(753, "addedUploadReferent", script_uploadreferent),
    E(754, "addedUploadReferentFunc", script_uploadreferent2),
    E(757, "addedChangeReferent", script_changereferent),
    E(758, "addedChangeReferentFunc", script_changereferent2),
    E(759, "addedGetReferentZOR", script_getscenereferent),
    E(760, "addedGetReferentName", script_getrefreferent),
    E(752, "addedResetScript", script_resetscenescript),
    E(755, "replaceReferentbyBox", script_replacereferentbox),
    E(756, "replaceReferentbyCylinder", script_replacereferentcyl),
    E(762, "resetReferents", script_resetreferents),
    E(761, "cleanReferents", script_cleanreferents),
    E(626, "uploadAddedToScene", script_uploadadded),
    E(627, "uploadAddedToSceneAdditionnals", script_uploadadded2),
    E(628, "uploadAddedToScenePlaced", script_uploadaddedplaced),
    E(629, "uploadAddedToSceneAdditionnalsPlaced", script_uploadaddedplaced2),
    E(630, "replaceAddedToScene", script_replaceadded),
    E(631, "replaceAddedToSceneAdditionnals", script_replaceadded2),
    E(632, "downloadAddedToScene", script_downloadadded),
    E(633, "downloadAddedToSceneAdditionnals", script_downloadadded2),
    E(634, "downloadWorldToScene", script_downloadworld),
    E(635, "downloadWorldToSceneAdditionnals", script_downloadworld2),
    E(625, "setSceneAnimScript", script_animscript),
    E(624, "setAnimScript", script_animscript2),
    E(636, "getTextureSelectedIndex", script_gettextureindex),
    // Perceptron sets (scriptlib/script_ai.h)
    E(2498, "initMLP", script_init_mlp),
    E(2500, "freeMLP", script_free_mlp),
    E(2556, "trainMLP", script_train_mlp),
    E(2558, "trainMLPmultiple", script_train_mlp_multiple),
    E(2561, "trainMLPsingle", script_train_mlp_single),
    E(2564, "fixMLP", script_fix_mlp),
    E(2567, "fixnMLP", script_fixn_mlp),
    E(2570, "isMLP", script_is_mlp),
    E(2573, "isnMLP", script_isn_mlp),
    E(2576, "isnkMLP", script_isnk_mlp),
    E(2579, "cstMLP", script_cst_mlp),
    E(2552, "fileReadMLP", script_file_read_mlp),
    E(2554, "fileWriteMLP", script_file_write_mlp),
    // Script files (scriptlib/script_files.h)
    E(918, "fileOpen", script_file_open),
    E(919, "fileOpenPath", script_file_open_path),
    E(922, "fileClose", script_file_close),
    E(909, "setCurrentPath", script_set_current_path),
    E(920, "fileOpenTemporary", script_file_open_temp),
    E(921, "fileTemporary", script_file_temp),
    E(952, "temporaryFilename", script_filename_temporary),
    E(923, "fileExists", script_file_exist),
    E(926, "temporaryFileExists", script_file_temp_exist),
    E(925, "fullPathFileExist", script_file_exist_full),
    E(927, "fileGetS", script_file_gets),
    E(929, "fileScan", script_file_scan),
    E(928, "filePutS", script_file_puts),
    E(924, "fileRead", script_file_read),
    E(930, "fileWrite", script_file_write),
    E(933, "blockRead", script_file_block_read),
    E(934, "blockWrite", script_file_block_write),
    E(917, "fileReadText", script_file_read_str),
    E(931, "fileSeek", script_file_seek),
    E(932, "fileSize", script_file_size),
    // Saved machine state (scriptlib/machinestate.h)
    E(938, "fileWriteMachineState", script_file_write_machine_state),
    E(937, "fileReadMachineState", script_file_read_machine_state),
    E(941, "fileWriteMachineStateZlib", script_file_write_machine_state_zlib),
    E(940, "fileReadMachineStateZlib", script_file_read_machine_state_zlib),
    E(943, "fileWriteMachineStateZlibWithout", script_file_write_machine_state_zlib_except),
    E(942, "fileReadMachineStateZlibWithout", script_file_read_machine_state_zlib_except),
    E(945, "memWriteMachineStateZlib", script_mem_write_machine_state_zlib),
    E(944, "memReadMachineStateZlib", script_mem_read_machine_state_zlib),
    E(947, "memWriteMachineStateZlibWWithout", script_mem_write_machine_state_zlib_except),
    E(946, "memReadMachineStateZlibWithout", script_mem_read_machine_state_zlib_except),
    E(949, "fileWriteMachineStateExcept", script_file_write_machine_state_ex),
    E(948, "fileReadMachineStateExcept", script_file_read_machine_state_ex),
    E(939, "memoryMachineState", script_memory_machine_state),
    E(953, "logMachineState", script_log_machine_state),
    E(954, "logScript", script_log_script),
    // Linked-list arrays (scriptlib/linkedlists.h)
    E(1168, "allocateLinkedListArray", script_alloc_linked_list_array),
    E(1169, "freeLinkedListArray", script_free_linked_list_array),
    E(1170, "clearLinkedListArray", script_clear_linked_list_array),
    E(1171, "addLinkedListArray", script_add_linked_list_array),
    E(1172, "getLinkedListArray", script_get_linked_list_array),
    E(1173, "getposLinkedListArray", script_getpos_linked_list_array),
    E(1174, "delLinkedListArray", script_del_linked_list_array),
    E(1175, "delindexLinkedListArray", script_delndx_linked_list_array),
    E(1176, "lengthLinkedListArray", script_len_linked_list_array),
    E(1177, "dumpLinkedListArray", script_dump_linked_list_array),
    E(1179, "dumpOffsetLinkedListArray", script_dump_linked_list_array2),
    E(1178, "dumpLinkedListArrayPtr", script_dump_linked_list_array_p),
    E(1180, "dumpOffsetLinkedListArrayPtr", script_dump_linked_list_array2_p),
    E(951, "fileWriteLinkedLists", script_file_write_linked_list),
    E(950, "fileReadLinkedLists", script_file_read_linked_list),
    // Clone-data files (scriptlib/clonedata.h)
    E(936, "fileWriteClonesData", script_file_write_clones_data),
    E(935, "fileReadClonesData", script_file_read_clones_data),
    // File copies, the folder listing, file names and scene headers (scriptlib/script_folders.h)
    E(2354, "copyFile", script_copy_file),
    E(2355, "importFile", script_import_file),
    E(2022, "listdirString", script_get_files_list),
    E(910, "insideAddFile", script_file_add_to_inside),
    E(916, "filenameExtension", script_filename_ext),
    E(911, "filenameRelative", script_filename_relative),
    E(3176, "getKestomarDir", script_get_kestomar_dir),
    E(3174, "zorLoadHeader", script_zor_header),
    E(3175, "zorLoadHeaderFullPath", script_zor_header_fullpath),
    // Scripts of added objects (scriptlib/addedscripts.h)
    E(1927, "setScriptAdded", script_set_script_added),
    E(1928, "getNbLine", script_get_nb_lines),
    E(1932, "setLine", script_set_line),
    E(1933, "gotoLabel", script_goto_label),
    E(1934, "testStringScript", script_test_string_added_script),
    E(1943, "testString", script_test_string),
    E(1941, "testStringCondition", script_test_string_condition),
    E(1942, "testStringAction", script_test_string_action),
    E(1944, "getStringsActionCondition", script_test_strings_actioncondition),
    E(1935, "resetConditions", script_reset_conditions),
    E(1936, "addCondition", script_add_condition),
    E(1937, "resetActions", script_reset_actions),
    E(1938, "addAction", script_add_action),
    E(1939, "testCase", script_test_case),
    E(1940, "testInit", script_test_init),
    E(892, "strClean", script_str_clean),
    // Strokes and circles (scriptlib/script_ai.h)
    E(2582, "drawCircle", script_draw_circle),
    E(2585, "drawCircleSolid", script_draw_circle_solid),
    E(2588, "drawLineStrengthTexture", script_draw_line_strength_texture),
    E(2591, "drawLineStrengthTextureCW", script_draw_line_strength_texture_cw),
    E(2594, "drawLineStrengthTextureR", script_draw_line_strength_texture_r),
    E(2597, "drawLineStrengthTextureRCW", script_draw_line_strength_texture_rcw),
    E(2600, "drawLineStrength", script_draw_line_strength),
    E(2909, "drawLineStrengthTwo", script_draw_line_strength_two),
    // Stroke patterns (scriptlib/script_ai.h)
    E(2950, "patternRegister", script_pattern_register),
    E(2953, "patternCalculate", script_pattern_calculate),
    E(2956, "patternCompare", script_pattern_compare),
    E(2959, "patternCompareAlphaNum", script_pattern_compare_alphanum),
    E(2962, "patternCompareFormattedAlphaNum", script_pattern_compare_formatted_alphanum),
    E(2965, "patternDeleteLastSymbol", script_pattern_delete_last_symbol),
    E(2968, "patternAlphaNumSingleStart", script_pattern_alphanum_single_start),
    E(2971, "patternAlphaNumSingleEnd", script_pattern_alphanum_single_end),
    E(2974, "patternAlphaNumProba", script_pattern_alphanum_proba),
    E(2980, "patternDrawlines", script_pattern_drawlines),
    E(2992, "patternSetNumbers", script_pattern_set_numbers),
    E(2977, "patternGet", script_pattern_get),
    E(2983, "patternHasIntersections", script_pattern_has_intersections),
    E(2986, "patternSetAffect", script_pattern_set_affect),
    E(2989, "patternGetAffect", script_pattern_get_affect),
    E(2995, "patternSaveShape", script_pattern_save_shape),
    E(2998, "patternSetting", script_pattern_setting),
    // Waypoint graphs (scriptlib/script_ai.h)
    E(3088, "AstarSolve", script_astar_solve),
    E(3091, "AstarRegisterPoint", script_astar_register_point),
    E(3094, "AstarRegisterPointV", script_astar_register_point_v),
    E(3097, "AstarClearPoints", script_astar_clear_points),
    E(3183, "AstarRegisterLink", script_astar_register_link),
    E(3186, "AstarClearLinks", script_astar_clear_links),
    E(3189, "AstarClosest", script_astar_closest),
    E(3192, "AstarLinkA", script_astar_link_a),
    E(3195, "AstarLinkB", script_astar_link_b),
    E(3198, "AstarGetPoint", script_astar_get_point),
    E(3201, "AstarNbPoints", script_astar_nb_points),
    E(3205, "AstarNbLinks", script_astar_nb_links),
    E(3252, "AstarNormalize", script_astar_normalize),
    E(3253, "AstarNormalizeCoef", script_astar_normalize_coef),
    E(3254, "AstarPushBank", script_astar_push_bank),
    E(3255, "AstarPopBank", script_astar_pop_bank),
    // Formula functions (procedural/formula.h)
    E(452, "sup", script_sup),
    E(453, "inf", script_inf),
    E(454, "interval", script_int),
    E(455, "tanh", script_th),
    E(456, "sinh", script_sh),
    E(457, "cosh", script_ch),
    E(458, "modf", script_mod),
    E(459, "fact", script_fact),
    E(460, "exp", script_exp),
    E(461, "log", script_log),
    E(466, "floor", script_floor),
    E(467, "round", script_round),
    E(468, "fract", script_fract),
    E(469, "pow", script_pow),
    E(470, "inv", script_inv),
    E(471, "square", script_square),
    E(472, "triangular", script_scie),
    E(473, "Added", InteriorAdded),
    E(474, "Scene", InteriorScene),
    E(475, "World", InteriorWorld),
    E(476, "dirac", script_dirac),
    // Web requests, downloads and the rendezvous service (scriptlib/script_net.h)
    E(717, "webRegisterCreate", script_web_register_create),
    E(718, "webRegisterJoin", script_web_register_join),
    E(719, "webUnregister", script_web_unregister),
    E(720, "webUpdateInfo", script_web_update_info),
    E(721, "webRequest", script_web_request),
    E(722, "webRequestBasic", script_web_request_basic),
    E(723, "webPublicIP", script_web_public_ip),
    // Network sessions (scriptlib/script_netsession.h)
    E(824, "netname", script_netname),
    E(825, "netnb", script_netnb),
    E(826, "netIP", script_netip),
    E(827, "netok", script_netok),
    E(828, "netmask", script_netmask),
    E(829, "netserver", script_netserver),
    E(830, "netconnect", script_netconnect),
    E(831, "netprotocol", script_netprotocol),
    E(832, "netclose", script_netclose),
    E(833, "netcheck", script_netcheck),
    E(834, "netipstr", script_netipstr),
    E(835, "netrecv", script_netrecv),
    E(836, "netrecvStr", script_netrecv_str),
    E(837, "netsendStr", script_netsend_str),
    E(838, "netsend", script_netsend),
    E(839, "netsendto", script_netsendto),
    E(840, "netsendtoStr", script_netsendto_str),
    E(841, "netsendlarge", script_netsendlarge),
    E(842, "netgetlargesize", script_netgetlargesize),
    E(843, "netgetlargedata", script_netgetlargedata),
    E(844, "netwait", script_netwait),
    E(845, "netsynchro", script_netsynchro),
    E(846, "netbroadcast", script_netbroadcast),
    E(847, "netbroadcastsetname", script_netbroadcastsetname),
    E(848, "netbroadcastclient", script_netbroadcastclient),
    E(849, "netbroadcastend", script_netbroadcastend),
    E(850, "netbroadcastclientend", script_netbroadcastclientend),
    E(851, "netbroadcastget", script_netbroadcastget),
    E(852, "netbroadcastgetlist", script_netbroadcastgetlist),
    E(853, "netbroadcastgetlistnames", script_netbroadcastgetlistnames),
    E(854, "join", script_join),
    E(855, "downloadWEBFile", script_download_web_file),
    // Object buffers (scriptlib/script_buffers.h)
    E(856, "bufferStoreObjectWorld", script_buffer_store_object_world),
    E(857, "bufferReadObjectWorld", script_buffer_read_object_world),
    E(858, "bufferReadObjectWorldNum", script_buffer_read_object_world_num),
    E(859, "bufferStoreObjectAdded", script_buffer_store_object_added),
    E(860, "bufferReadObjectAdded", script_buffer_read_object_added),
    E(861, "bufferReadObjectAddedNum", script_buffer_read_object_added_num),
    E(862, "bufferGetInt", script_buffer_get_int),
    E(863, "bufferGetFloat", script_buffer_get_float),
    // Particle systems, quick balls, thunderbolts, fire motion, ribbons, sprites and flow fields (fx/script_fx.h)
    E(879, "spriteReset", script_sprite_reset),
    E(880, "spriteAdd", script_sprite_add),
    E(881, "spriteId", script_sprite_get_id),
    E(885, "setColorQuad", script_set_color_quad),
    E(886, "setColorQuadRGBA", script_set_color_quad_rgba),
    E(912, "spriteGetWidth", script_sprite_get_w),
    E(913, "spriteGetHeight", script_sprite_get_h),
    E(914, "spriteGetWidthById", script_sprite_get_w_id),
    E(915, "spriteGetHeightById", script_sprite_get_h_id),
    E(1308, "spriteDrawBend", script_sprite_draw_bend),
    E(1309, "spriteDrawBendRot", script_sprite_draw_bend_rot),
    E(1310, "spriteDraw", script_sprite_draw),
    E(1311, "spriteDrawRot", script_sprite_draw_rot),
    E(1312, "spriteDrawId", script_sprite_draw_id),
    E(1313, "spriteDrawRotId", script_sprite_draw_rot_id),
    E(1314, "sceneIdWorld", script_world_scene_id),
    E(1315, "sceneIdAdded", script_added_scene_id),
    E(1316, "thunderSwitchBank", script_switch_bank_thunder),
    E(1317, "thunderGetBank", script_get_bank_thunder),
    E(1318, "thunderReset", script_kill_thunder),
    E(1319, "thunderDelete", script_del_thunder),
    E(1320, "thunderNB", script_nb_thunder),
    E(1321, "thunderSetAlpha", script_alpha_thunder),
    E(1536, "thunderGetAlpha", script_getalpha_thunder),
    E(1537, "thunderSet", script_set_thunder),
    E(1538, "thunderNew", script_add_thunder),
    E(1539, "thunderGetA", script_get_thunder_A),
    E(1540, "thunderGetB", script_get_thunder_B),
    E(1541, "ribbonDraw", script_draw_ribbons),
    E(1542, "ribbonScaleDraw", script_draw_ribbons2),
    E(1543, "fireCalculate", script_calc_fire),
    E(1544, "fireCalculateBasic", script_calc_fire_basic),
    E(1545, "iblissGet", script_ibliss_get),
    E(1546, "iblissSet", script_ibliss_set),
    E(1547, "iblissCalc", script_ibliss_calc),
    E(1548, "iblissNewCia", script_ibliss_newcia),
    E(1549, "iblissNew", script_ibliss_new),
    E(1550, "iblissNewWith", script_ibliss_newwith),
    E(1551, "iblissSetKD", script_ibliss_setKD),
    E(1552, "iblissGetK", script_ibliss_getK),
    E(1553, "iblissGetD", script_ibliss_getD),
    E(1554, "iblissZero", script_ibliss_zero),
    E(1555, "iblissAdd", script_ibliss_add),
    E(1556, "iblissReset", script_ibliss_reset),
    E(1557, "petalsSwitchBase", script_petals_switch_base),
    E(1558, "petalsGetBase", script_petals_get_base),
    E(1559, "petalsLog", script_petals_log),
    E(1560, "petalsInit", script_petals_init),
    E(1561, "petalsKill", script_petals_kill),
    E(1562, "petalsReset", script_petals_reset),
    E(1563, "petalsSetTranslation", script_petals_set_translation),
    E(1564, "petalsSetRotation", script_petals_set_rotation),
    E(1565, "petalsDraw", script_petals_draw),
    E(1566, "petalsDrawReflection", script_petals_draw_reflection),
    E(1567, "petalsToggleDraw", script_petals_toggle_draw),
    E(1568, "petalsShader", script_petals_shader),
    E(1569, "petalsSetShaderFunction", script_petals_set_shader_function),
    E(1570, "petalsSetForce", script_petals_set_force),
    E(1571, "petalsSetAnimFunction", script_petals_set_anim_function),
    E(1572, "petalsScale", script_petals_scale),
    E(1573, "petalsSetActive", script_petals_set_active),
    E(1574, "petalsGetNbParticles", script_petals_get_nb_particles),
    E(1575, "petalsGetXYZParticle", script_petals_get_xyz_particle),
    E(1576, "petalsGetPrevXYZParticle", script_petals_get_prev_xyz_particle),
    E(1577, "petalsGetPrev2XYZParticle", script_petals_get_prev2_xyz_particle),
    E(1578, "petalsGetTextureParticle", script_petals_get_texture_particle),
    E(1580, "petalsGetRadiusParticle", script_petals_get_radius_particle),
    E(1581, "petalsGetTimeLapseParticle", script_petals_get_time_lapse_particle),
    E(1771, "zfarParticlesCalculate", script_zfar_particles_calculate),
    E(2560, "petalsDownLimit", script_petals_down_limit),
    E(2563, "petalsUpLimit", script_petals_up_limit),
    E(2566, "petalsSetAlpha", script_petals_set_alpha),
    E(2569, "petalsDelAlphaZero", script_petals_del_alpha_zero),
    E(2572, "petalsSetAlphaParticles", script_petals_set_alpha_particles),
    E(2575, "petalsAddParticulesFromTexture", script_petals_add_particules_from_texture),
    E(2578, "petalsAddParticulesGrooveFromTexture", script_petals_add_particules_groove_from_texture),
    E(2581, "petalsAddFire", script_petals_add_fire),
    E(2584, "petalsAddFireLapse", script_petals_add_fire_lapse),
    E(2587, "petalsAddFireChaos", script_petals_add_fire_chaos),
    E(2590, "petalsAddFireBlend", script_petals_add_fire_blend),
    E(2593, "petalsAddFixed", script_petals_add_fixed),
    E(2596, "petalsAddFixedBlend", script_petals_add_fixed_blend),
    E(2599, "petalsAddGroove", script_petals_add_groove),
    E(2907, "petalsAddGrooveLapse", script_petals_add_groove_lapse),
    E(2949, "petalsAddGrooveRand", script_petals_add_groove_rand),
    E(2952, "petalsAddGrooveGravity", script_petals_add_groove_gravity),
    E(2955, "petalsAddGrooveGravityScale", script_petals_add_groove_gravity_scale),
    E(2958, "petalsAddParticule", script_petals_add_particule),
    E(2961, "petalsAddParticuleRandom", script_petals_add_particule_random),
    E(2964, "petalsAddParticuleBlend", script_petals_add_particule_blend),
    E(2967, "petalsAddClouds", script_petals_add_clouds),
    E(2970, "petalsAddImpostors", script_petals_add_impostors),
    E(2973, "petalsSetLocal", script_petals_set_local),
    E(2976, "petalsSetRadius", script_petals_set_radius),
    E(2979, "petalsSetStatic", script_petals_set_static),
    E(2982, "petalsUnsetStatic", script_petals_unset_static),
    E(2985, "petalsCalculate", script_petals_calculate),
    E(2997, "quickballReset", script_reset_quickball),
    E(3087, "quickballSetParams", script_draw_quickball_setparams),
    E(3090, "quickballSetScale", script_setscale_quickball),
    E(3093, "quickballResetAndMore", script_resetextra_quickball),
    E(3096, "quickballSetSprite", script_setex_quickballs),
    E(3099, "quickballAdd", script_add_quickball),
    E(3185, "quickballAddV", script_addV_quickball),
    E(3188, "quickballDraw", script_draw_quickball),
    E(3191, "quickballSmokeDraw", script_draw_quickball_smoke),
    E(3194, "quickballCloudDraw", script_draw_quickball_smoke2),
    E(3197, "quickballOwnerDraw", script_draw_quickball_owner),
    E(3200, "quickballSetup", script_setparams_quickball),
    E(3203, "quickballSetupAndMore", script_setparamsextra_quickball),
    E(3207, "quickballDrawSilhouette", script_draw_quickball_set_param),
    E(3241, "quickballZFight", script_draw_quickball_zfight),
    E(3244, "quickballSetShaderBlack", script_draw_quickball_setshader),
    E(3247, "quickballSetShaderBlackMorph", script_draw_quickball_setshaderm),
    E(3250, "quickballSetDiffuse", script_draw_quickball_setdiff),
    E(2988, "petalsOrtho", script_petals_ortho),
    E(2991, "petalsCreateFurOrGrass", script_petals_create_fur_or_grass),
    E(2994, "petalsCreateClouds", script_petals_create_clouds),
    // Music, sound and video
    E(304, "goldSynchroParams", script_gold_synchro_params),
    E(305, "goldSynchro", script_gold_synchro),
    E(306, "goldSynchroCord1", script_gold_synchro_cord1),
    E(307, "goldSynchroCord2", script_gold_synchro_cord2),
    E(308, "goldSynchroCord3", script_gold_synchro_cord3),
    E(309, "goldSynchroCord4", script_gold_synchro_cord4),
    E(310, "goldSynchroCord5", script_gold_synchro_cord5),
    E(311, "goldSynchroBeat", script_gold_synchro_beat),
    E(312, "goldSynchroBeatTime", script_gold_synchro_beat_time),
    E(313, "goldSynchroOsc", script_gold_synchro_osc),
    E(2486, "getTrackPattern", script_get_track_pattern),
    E(2487, "getTrackRow", script_get_track_row),
    E(2488, "freeVideo", script_free_video),
    E(2489, "freeAllVideos", script_free_all_videos),
    E(2490, "loadVideo", script_load_video),
    E(2491, "frameVideo", script_frame_video),
    E(2492, "frameVideoDirect", script_frame_video_direct),
    E(2493, "frameVideoDirectInterpolate", script_frame_video_direct_interpolate),
    E(2494, "frameVideoDirectInterpolate8x16y", script_frame_video_direct_interpolate8x16y),
    E(2495, "nbFramesVideo", script_nb_frames_video),
    E(2496, "frameVideoMipMap", script_frame_video_mip_map),
    E(2497, "frameVideoPrecalc", script_frame_video_precalc),
    E(2499, "frameClear", script_frame_clear),
    E(2551, "frameVideoMap", script_frame_video_map),
    E(2553, "frameVideoMapFloats", script_frame_video_map_floats),
    E(2555, "quadMerge8x16y", script_quad_merge8x16y),
    E(2557, "freeGIF", script_free_gif),
    E(2559, "freeAllGIFs", script_free_all_gi_fs),
    E(2562, "loadGIF", script_load_gif),
    E(2565, "frameGIF", script_frame_gif),
    E(2568, "frameAlphaDarkGIF", script_frame_alpha_dark_gif),
    E(2571, "frameGIFAlpha", script_frame_gif_alpha),
    E(2574, "frameGIFBump", script_frame_gif_bump),
    E(2577, "numframeGIF", script_numframe_gif),
    E(2580, "frameGIFMap", script_frame_gif_map),
    E(2583, "frameGIFMapFloats", script_frame_gif_map_floats),
    E(2586, "loadOGG", script_load_ogg),
    E(2589, "stopOGG", script_stop_ogg),
    E(2592, "volumeOGG", script_volume_ogg),
    E(2595, "loadSound", script_load_sound),
    E(2598, "freeSound", script_free_sound),
    E(2601, "freeAllSounds", script_free_all_sounds),
    E(2910, "playSound", script_play_sound),
    E(2951, "isPlayingSound", script_is_playing_sound),
    E(2954, "stopSound", script_stop_sound),
    E(2957, "setVolumeSound", script_set_volume_sound),
    E(2960, "setPanSound", script_set_pan_sound),
    E(2963, "set3DSound", script_set3d_sound),
    E(2966, "setSilencePlages", script_set_silence_plages),
    E(2969, "setSilencePlagesInterval", script_set_silence_plages_interval),
    E(2972, "getNumPlages", script_get_num_plages),
    E(2975, "loadWavMemory", script_load_wav_memory),
    E(2978, "freeWavMemory", script_free_wav_memory),
    E(2981, "composeSound", script_compose_sound),
    E(2984, "composeSoundFactor", script_compose_sound_factor),
    E(2987, "initSound", script_init_sound),
    E(2990, "killSound", script_kill_sound),
    E(2993, "initMusicPlayer", script_init_music_player),
    E(2996, "killMusicPlayer", script_kill_music_player),
    E(2999, "loadMusic", script_load_music),
    E(3089, "playMusic", script_play_music),
    E(3092, "setMusicVolume", script_set_music_volume),
    E(3095, "createSampleMusic", script_create_sample_music),
    E(3098, "createSampleMusicInterval", script_create_sample_music_interval),
    E(3184, "createSound", script_create_sound),
    E(3187, "getMusicNumberSamples", script_get_music_number_samples),
    E(3190, "getMusicSampleString", script_get_music_sample_string),
    E(3193, "getMusicPattern", script_get_music_pattern),
    E(3196, "getMusicRow", script_get_music_row),
    E(3199, "getMusicVoices", script_get_music_voices),
    E(3202, "getMusicSampleAt", script_get_music_sample_at),
    E(3204, "bufferSetInt", script_buffer_set_int),
    E(3206, "getMusicNoteAt", script_get_music_note_at),
    E(3208, "bufferSetFloat", script_buffer_set_float),
    E(3240, "getMusicNotePeriodAt", script_get_music_note_period_at),
    E(3242, "bufferSetObjectTextureOffset", script_buffer_set_object_texture_offset),
    E(3243, "getMusicEffectAt", script_get_music_effect_at),
    E(3245, "bufferSetCharPtr", script_buffer_set_char_ptr),
    E(3246, "getMusicEffectParamAt", script_get_music_effect_param_at),
    E(3248, "bufferGetCharPtr", script_buffer_get_char_ptr),
    E(3249, "getMusicVolumAt", script_get_music_volum_at),
    E(3251, "waitMS", script_wait_ms),
    // Secondary scenes, clones and objects
    E(637, "sceneSet", script_scene_set),
    E(890, "sceneSetContainers", script_scene_set_containers),
    E(2076, "secondarySceneOPEN", script_snd_scene_open_entry),
    E(2080, "secondarySceneCLOSE", script_snd_scene_close_entry),
    E(2086, "secondarySceneLoadOnTheFly", script_snd_scene_load_on_the_fly),
    E(2087, "secondarySceneLoadFinished", script_snd_scene_load_finished),
    E(2089, "secondarySceneLoad", script_snd_scene_load),
    E(2119, "secondarySceneAddedSleep", script_snd_scene_added_sleep),
    E(2120, "secondarySceneAddedPack", script_snd_scene_added_pack),
    E(2121, "secondarySceneAddedAwake", script_snd_scene_added_awake),
    E(2122, "secondarySceneWorldSleep", script_snd_scene_world_sleep),
    E(2123, "secondarySceneWorldPack", script_snd_scene_world_pack),
    E(2124, "secondarySceneWorldAwake", script_snd_scene_world_awake),
    E(2125, "WorldSleep", script_world_sleep),
    E(2126, "WorldPack", script_world_pack),
    E(2127, "WorldAwake", script_world_awake),
    E(2128, "AddedSleep", script_added_sleep),
    E(2129, "AddedPack", script_added_pack),
    E(2130, "AddedAwake", script_added_awake),
    E(2131, "waitWorks", script_wait_works),
    E(1512, "setAlterationBones", script_set_alteration_bones),
    E(2165, "executeFunction", script_execute_function),
    E(2948, "setDaylightMinDistance", script_set_daylight_min_distance),
    E(2142, "secondarySceneRegister", script_snd_scene_register_entry),
    E(2148, "secondarySceneDelete", script_snd_scene_delete_entry),
    E(2149, "secondarySceneFree", script_snd_scene_free_entry),
    E(2134, "secondarySceneDraw", script_snd_scene_draw),
    E(2150, "secondaryScenePush", script_snd_scene_push),
    E(2151, "secondaryScenePop", script_snd_scene_pop),
    E(1408, "setCloneGenerateFBX", script_set_clone_gen),
    E(1409, "setCloneGenerate", script_set_clone_gen),
    E(2152, "secondarySceneSetTranslation", script_snd_scene_set_translation),
    E(2153, "secondarySceneSetRotation", script_snd_scene_set_rotation),
    E(2168, "secondarySceneExecuteMethodFloat", script_execute_secondary_method_float),
    E(2171, "secondarySceneExecuteMethodFloatPtr", script_execute_secondary_method_float_ptr),
    E(2167, "secondarySceneExecuteMethod", script_execute_secondary_method),
    E(2170, "secondarySceneExecuteMethodPtr", script_execute_secondary_method_ptr),
    E(2104, "updateVirtualPad", script_update_virtual_pad),
    E(2105, "forgetVirtualPad", script_forget_virtual_pad),
    E(2107, "activateVirtualPad", script_active_pad),
    E(2110, "hasRealKeyboard", script_haskeyboard),
    E(2132, "isKestomarEditor", script_is_editor),
    // Collision and scene queries
    E(1460, "setTagWorld", script_set_tag_world),
    E(1461, "setTagAdded", script_set_tag_added),
    E(1692, "pointI", script_point_i),
    E(1693, "normalI", script_normal_i),
    E(1694, "faceI", script_face_i),
    E(1695, "worldI", script_world_i),
    E(1696, "addedI", script_added_i),
    E(1697, "resultI", script_result_i),
    E(1702, "setTexturesTest", script_set_textures_test),
    E(1703, "minimalCollide", script_minimal_collide),
    // Rendering and shaders
    E(237, "isGoogleVR", script_is_googlevr),
    E(238, "isGoogleVROnly", script_is_googlevronly),
    E(239, "isVR", script_is_vr),
    E(249, "toggleDrawVRHands", script_toggle_hands),
    E(250, "setVRScaling", script_set_vr_scaling),
    E(251, "setVRHandsScaling", script_set_vr_hands_scaling),
    E(330, "setShaderReference", script_set_shader_reference),
    E(331, "restoreShaderReference", script_restore_shader_reference),
    E(438, "renderVRGetWidth", script_render_vr_x),
    E(439, "renderVRGetHeight", script_render_vr_y),
    E(1513, "resetShaders", script_reset_shaders),
    E(1646, "mulViewProjRHW", script_mul_viewprojrhw),
    // Script images, their loaders and the scene textures (scriptlib/script_images.h)
    E(3134, "loadImage", script_load_image),
    E(3149, "loadImageMem", script_load_image_mem),
    E(3153, "freeImage", script_free_image),
    E(3150, "valueImageW", script_value_image_w),
    E(3151, "valueImageH", script_value_image_h),
    E(3161, "getImageR", script_get_image_r),
    E(3162, "getImageG", script_get_image_g),
    E(3163, "getImageB", script_get_image_b),
    E(3164, "getImageA", script_get_image_a),
    E(3160, "getImageGray", script_get_image_gray),
    E(3152, "typeImage", script_type_image),
    E(3154, "copyImage", script_copy_image),
    E(3155, "copyToImage", script_copy_to_image),
    E(3156, "saveImage", script_save_image),
    E(3157, "savePNG", script_save_png),
    E(3158, "saveGrayPNG", script_save_gray_png),
    E(3159, "saveTGA", script_save_tga),
    E(3165, "textureImage", script_texture_image),
    E(3125, "sizeof", script_sizeof),
    E(3169, "loadImageTexture", script_load_image_texture),
    E(3166, "loadImageTextureMem", script_load_image_texture_mem),
    E(3170, "loadImageBump", script_load_image_bump),
    E(3167, "loadImageBumpMem", script_load_image_bump_mem),
    E(3171, "loadImageNormals", script_load_image_normals),
    E(3168, "loadImageNormalsMem", script_load_image_normals_mem),
    E(2846, "setTextureScene", script_set_texture_scene),
    E(2870, "peekR", script_peek_r),
    E(2871, "peekG", script_peek_g),
    E(2872, "peekB", script_peek_b),
    E(2873, "peekA", script_peek_a),
    E(2869, "peekBump", script_peek_bump),
    E(2875, "pokeR", script_poke_r),
    E(2876, "pokeG", script_poke_g),
    E(2877, "pokeB", script_poke_b),
    E(2878, "pokeA", script_poke_a),
    E(2879, "pokeRGBA", script_poke_rgba),
    E(2880, "pokeRGB", script_poke_rgb),
    E(2874, "pokeBump", script_poke_bump),
    E(2868, "resizeTexture", script_resize_texture),
    E(2867, "freeRessourceTexture", script_free_ressource_texture),
    E(2891, "floodTexture", script_flood_texture),
    E(2892, "floodBump", script_flood_bump),
    E(2893, "floodTextureImage", script_flood_texture_image),
    E(2894, "floodBumpImage", script_flood_bump_image),
    E(2881, "updateTextureWith", script_update_texture_with),
    E(2882, "updateBumpWith", script_update_bump_with),
    E(2883, "isTextureUsed", script_is_texture_used),
    E(2888, "isBumpUsed", script_is_bump_used),
    E(2884, "getTextureX", script_get_texture_x),
    E(2885, "getTextureY", script_get_texture_y),
    E(2886, "getTextureWidth", script_get_texture_width),
    E(2887, "getTextureHeight", script_get_texture_height),
    E(2889, "getBumpX", script_get_bump_x),
    E(2890, "getBumpY", script_get_bump_y),
    E(2895, "initTexture", script_init_texture),
    E(2896, "initBump", script_init_bump),
    E(2897, "getDataTexture", script_get_data_texture),
    E(2898, "getDataBump", script_get_data_bump),
    E(2899, "setDataTexture", script_set_data_texture),
    E(2900, "setDataBump", script_set_data_bump),
    E(2901, "freeTexture", script_free_texture),
    E(2902, "freeBump", script_free_bump),
    E(2903, "initLIBTexture", script_init_lib_texture),
    E(2906, "updateLIBTexture", script_init_lib_texture),
    E(2904, "initLIBTextureNoMipmap", script_init_lib_texture_no_mipmap),
    E(2905, "killLIBTexture", script_kill_lib_texture),
    // The scripts' own frames, render targets, scene passes and reflections (scriptlib/script_renderpass.h)
    E(2794, "renderBEGIN", script_render_begin),
    E(2795, "renderEND", script_render_end),
    E(2797, "renderDrawScene", script_render_draw_scene),
    E(2798, "renderDrawSceneShadows", script_render_draw_scene_shadows),
    E(2805, "renderDrawDayLightToScreen", script_render_daylight_to_screen),
    E(2806, "renderDrawDayLightVector", script_render_daylight_vector),
    E(2803, "renderDrawDaylight", script_render_draw_daylight),
    E(2804, "renderDrawLights", script_render_draw_lights),
    E(2802, "optimizationsShadowsOne", script_optimizations_shadows_one),
    E(2796, "renderSkipDraw", script_render_skip_draw),
    E(2790, "renderToTexture", script_render_view_to_texture),
    E(2774, "setRenderTarget", script_set_render_target),
    E(2775, "setRenderTargetNoClear", script_set_render_target_no_clear),
    E(2773, "restoreRenderTarget", script_restore_render_target),
    E(2776, "setViewportRenderTarget", script_set_viewport_render_target),
    E(2791, "renderSettings", script_render_settings),
    E(2792, "renderOffScreenScaleParticles", script_render_offscreen_scale_particles),
    E(2793, "renderScaleParticles", script_render_scale_particles),
    E(2800, "renderSetReflectionPlane", script_render_set_reflection_plane),
    E(2801, "renderResetReflectionPlane", script_render_reset_reflection_plane),
    E(2807, "renderSetReflection", script_render_set_reflection),
    E(2808, "renderSetReflectionABCD", script_render_set_reflection_abcd),
    E(2809, "renderResetReflection", script_render_reset_reflection),
    E(2810, "renderSetReflectionBuiltIn", script_render_set_reflection_builtin),
    E(2811, "renderSetReflectionBuiltInABCD", script_render_set_reflection_builtin_abcd),
    E(2812, "renderResetReflectionBuiltIn", script_render_reset_reflection_builtin),
    E(2818, "setTextureReflection", script_set_texture_reflection),
    // Projection, water effects, daylight and the stereo view (scriptlib/script_water.h)
    E(422, "setProjection", script_set_projection),
    E(423, "setProjectionXY", script_set_projection_xy),
    E(424, "setOrthoProjection", script_set_ortho_projection),
    E(440, "getQ", script_get_q),
    E(420, "setCameraTarget", script_set_camera_target),
    E(421, "getMatrixCameraTarget", script_get_matrix_camera_target),
    E(490, "setDayLightScale", script_set_daylight_scale),
    E(451, "setWaterEffectLevel", script_set_water_effect_level),
    E(481, "setWaterEffectAspect", script_set_water_effect_aspect),
    E(484, "setWaterEffectMove", script_set_water_effect_move),
    E(483, "setWaterEffectWave", script_set_water_effect_wave),
    E(485, "setWaterEffectSpeed", script_set_water_effect_speed),
    E(487, "setWaterEffectSpeedSecond", script_set_water_effect_speed_second),
    E(486, "setWaterEffectHypnosis", script_set_water_effect_hypnosis),
    E(488, "setWaterEffectHypnosisSecond", script_set_water_effect_hypnosis_second),
    E(482, "setWaterEffectReset", script_set_water_effect_reset),
    E(479, "setWaterEffect", script_set_water_effect),
    E(480, "setWaterEffectDetails", script_set_water_effect_details),
    E(450, "setReflectionEffectDetails", script_set_reflection_effect_details),
    E(489, "setDayLightSpot", script_set_daylight_spot),
    E(254, "getVRHandMatrix", script_get_vr_hand_matrix),
    E(255, "getVRHandMatrixOrientation", script_get_vr_hand_matrix_orientation),
    E(256, "getVRHandEulers", script_get_vr_hand_eulers),
    E(252, "getVRHandsPosition", script_get_vr_hands_position),
    E(253, "getVRHandsInfos", script_get_vr_hands_infos),
    E(247, "setDistancePerspective", script_set_distance_perspective),
    E(240, "setVRSingleEyeDraw", script_set_vr_single_eye_draw),
    E(242, "setVRQuadsDecal", script_set_vr_quads_decal),
    E(241, "getVRDecal", script_get_vr_decal),
    E(243, "getVREye", script_get_vr_eye),
    // Camera tracking and the editor orbit (scriptlib/script_tracking.h)
    E(1889, "focus", script_focus),
    E(1892, "Focus", script_focus),
    E(1890, "focusAdded", script_focus_added),
    E(1893, "FocusAdded", script_focus_added),
    E(259, "cameraAdded", script_camera_added),
    E(260, "targetAdded", script_target_added),
    E(1891, "focusClone", script_focus_clone),
    E(1894, "FocusClone", script_focus_clone),
    E(257, "focusXYZ", script_focus_xyz),
    E(300, "FocusXYZ", script_focus_xyz),
    E(258, "followClone", script_follow_clone),
    E(301, "FollowClone", script_follow_clone),
    E(1901, "cameraTrack", script_camera_track),
    E(1903, "CameraTrack", script_camera_track),
    E(1902, "noCameraTrack", script_no_camera_track),
    E(1898, "camerAddedX", script_camera_added_x),
    E(1899, "camerAddedY", script_camera_added_y),
    E(1900, "camerAddedZ", script_camera_added_z),
    E(1895, "cameraObjectX", script_camera_object_x),
    E(1896, "cameraObjectY", script_camera_object_y),
    E(1897, "cameraObjectZ", script_camera_object_z),
    E(262, "camera", script_camera),
    E(264, "setXYDep", script_set_xy_dep),
    E(265, "setZoom", script_set_zoom),
    E(266, "getXCamera", script_get_x_camera),
    E(267, "getYCamera", script_get_y_camera),
    E(268, "getZoomCamera", script_get_zoom_camera),
    E(263, "cameraPosition", script_camera_position),
    E(1904, "unSetCameraPosition", script_unset_camera_position),
    // Camera, view, matrices, lens and far distances (scriptlib/script_camera.h)
    E(1905, "resetCameraTargetVIEW", script_reset_camera_target_view),
    E(261, "cameraViewUpdate", script_camera_view_update),
    E(1906, "setOwnView", script_set_own_view),
    E(1907, "setCamera", script_set_camera),
    E(1908, "setTarget", script_set_target),
    E(1909, "retrieveCameraTarget", script_retrieve_camera_target),
    E(1910, "retrieveCameraTarget2", script_retrieve_camera_target2),
    E(703, "getCamera", script_get_camera),
    E(704, "getTarget", script_get_target),
    E(705, "getCameraBasic", script_get_camera_basic),
    E(706, "getTargetBasic", script_get_target_basic),
    E(797, "setCameraV", script_set_camera_v),
    E(798, "setTargetV", script_set_target_v),
    E(707, "getCameraIntrinsics", script_get_camera_intrinsics),
    E(708, "getVectorIntrinsics", script_get_vector_intrinsics),
    E(672, "setRoll", script_set_roll),
    E(1669, "restoreCameraSettings", script_restore_camera_settings),
    E(517, "setViewForRendering", script_set_view_for_rendering),
    E(516, "restoreViewForRendering", script_restore_view_for_rendering),
    E(518, "resetViewForRendering", script_reset_view_for_rendering),
    E(519, "setMatrixViewForRendering", script_set_matrix_view_for_rendering),
    E(520, "getMatrixView", script_get_matrix_view),
    E(522, "getMatrixProj", script_get_matrix_proj),
    E(521, "getMatrixViewProj", script_get_matrix_viewproj),
    E(523, "getInverseMatrixView", script_get_inverse_matrix_view),
    E(525, "getInverseMatrixProj", script_get_inverse_matrix_proj),
    E(524, "getInverseMatrixViewProj", script_get_inverse_matrix_viewproj),
    E(1254, "getEulersMatrix", script_get_eulers_matrix),
    E(1255, "getTranslationMatrix", script_get_translation_matrix),
    E(1258, "getEulersBaseVectors", script_get_eulers_base_vectors),
    E(1256, "getMatrixBaseVectors", script_get_matrix_base_vectors),
    E(1257, "getMatrixBaseVectorsOrigin", script_get_matrix_base_vectors_origin),
    E(1632, "matricesLoad", script_load_matrices),
    E(1633, "mulView", script_mul_view),
    E(1651, "mulWorld", script_mul_world),
    E(1652, "mulWorldView", script_mul_worldview),
    E(1634, "mulViewProj", script_mul_viewproj),
    E(1649, "mulViewProjViewport", script_mul_viewprojport),
    E(1653, "mulWorldViewProjViewport", script_mul_worldviewprojport),
    E(1648, "mulViewZ", script_mul_viewz),
    E(1647, "mulViewProjZ", script_mul_viewprojz),
    E(1650, "mulViewProjViewportZ", script_mul_viewprojportz),
    E(1654, "loadView", script_load_view),
    E(1657, "loadProj", script_load_proj),
    E(1658, "loadViewport", script_load_viewport),
    E(1655, "loadViewProj", script_load_viewproj),
    E(1656, "loadViewProjViewport", script_load_viewprojviewport),
    E(1631, "interpolation", script_interpole),
    E(1030, "line", script_render_line),
    E(1031, "linealpha", script_render_line_al),
    E(1032, "line3d", script_render_3dline),
    E(2033, "setDistanceToScreen", script_set_distance_to_screen),
    E(2043, "getDistanceToScreen", script_get_distance_to_screen),
    E(2361, "setFov", script_set_fov),
    E(2362, "setFovBase", script_set_fov_base),
    E(2363, "setNearFar", script_set_near_far),
    E(561, "setFrontBackValues", script_set_front_back),
    E(545, "sndnear", script_sndnear),
    E(546, "sndfar", script_sndfar),
    E(2364, "setFourtyAngle", script_set_fourty_angle),
    E(1766, "zfar", script_zfar),
    E(1768, "zfarShadows", script_zfar_shadows),
    E(1767, "zfarGlow", script_zfar_glow),
    E(1770, "zfarParticles", script_zfar_particles),
    E(1769, "zfarLOD", script_zfar_lod),
    E(1774, "zfarWaterDiv", script_zfar_water_div),
    E(1775, "shadowMappingWide", script_shadow_mapping_wide),
    // Pointer picking and inside tests (scriptlib/script_picking.h)
    E(526, "setPointerXY", script_set_pointer_xy),
    E(527, "setPointerXYWH", script_set_pointer_xywh),
    E(528, "setPointerVector", script_set_pointer_vector),
    E(529, "getPointerVector", script_get_pointer_vector),
    E(530, "isPointerAdded", script_is_pointer_added),
    E(531, "isPointerWorld", script_is_pointer_world),
    E(532, "getPointerNum", script_get_pointer_num),
    E(533, "getPointerNumFace", script_get_pointer_num_face),
    E(562, "isAddedInsideAdded", script_is_added_inside_added),
    E(563, "isAddedInsideWorld", script_is_added_inside_world),
    E(564, "isWorldInsideAdded", script_is_world_inside_added),
    E(565, "isWorldInsideWorld", script_is_world_inside_world),
    E(566, "disableUnlightedAddedVisible", script_disable_unlighted_added_visible),
    E(567, "isNavMesh", script_is_navmesh),
    E(1659, "isInABox", script_is_in_a_box),
    E(1660, "insideBoxAdded", script_inside_box_added),
    E(1661, "insideSecondaryBoxAdded", script_inside_secondary_box_added),
    // System services
    E(202, "isiOSorAndroid", script_get_os),
    E(207, "isMacOSX", script_get_macosx),
    E(208, "isWindows", script_get_win32),
    E(209, "isLinux", script_get_linux),
    E(210, "isWebASM", script_is_web),
    E(211, "isGLES30", script_get_gles),
    E(212, "setGLES30HighPrecision", script_set_highp),
    E(1522, "fn_void", script_fn_void_rec),
    E(2356, "debug", script_logstrX),
    E(2911, "fixMouse", script_fix_mouse),
    E(3232, "evalIntString", script_evalue_str),
    E(3233, "evalFloatString", script_evalue_str2),
    E(3234, "evalBoolString", script_evalue_bool_str),
    E(3235, "evalBoolStringBasic", script_evalue_bool_str2),
    // Texts: string arrays, scanning, brackets, tokens, formatting, dictionaries (scriptlib/script_strings.h)
    E(3236, "inIntArray", script_int_in),
    E(3237, "inFloatArray", script_float_in),
    E(3238, "inFloatApproxArray", script_float_approx_in),
    E(3213, "strGetNum", script_get_num_str_array),
    E(3223, "getNum", script_get_num_str_array_ptr),
    E(3214, "strCmpString", script_get_cmp_str_array),
    E(3224, "cmpString", script_get_cmp_str_array_ptr),
    E(3211, "strGetString", script_get_str_str_array),
    E(3218, "getString", script_get_str_str_array_ptr),
    E(3219, "get2Strings", script_get_2str_str_array_ptr),
    E(3220, "get3Strings", script_get_3str_str_array_ptr),
    E(3221, "get4Strings", script_get_4str_str_array_ptr),
    E(3212, "strSetString", script_set_str_str_array),
    E(3222, "setString", script_set_str_str_array_ptr),
    E(3215, "strLastString", script_get_last_str_array),
    E(3225, "lastString", script_get_last_str_array_ptr),
    E(3209, "strSetFormattedString", script_set_str_str_array_from_formatted),
    E(3210, "strSetFormattedStringChar", script_set_str_str_array_from_formatted_char),
    E(2001, "nextcodeline", script_nextline),
    E(3216, "strCharString", script_strchar_str),
    E(3226, "charString", script_strchar_str_ptr),
    E(3229, "strChar", script_strchar),
    E(3228, "downChar", script_downchar),
    E(3227, "upChar", script_upchar),
    E(3230, "strCopyOffset", script_strdupofs),
    E(3217, "strCleanString", script_clean_char),
    E(3231, "cleanString", script_clean_char_ptr),
    E(1999, "leftspacechar", script_getspaceleft_char),
    E(2000, "rightspacechar", script_getspaceright_char),
    E(3239, "strscan", script_scanf),
    E(2002, "retrieveint", script_retint_char),
    E(2004, "strretrieveint", script_retint_char_ptr),
    E(2003, "retrievefloat", script_retfloat_char),
    E(2005, "strretrievefloat", script_retfloat_char_ptr),
    E(2006, "parentheses", script_getparentez_char),
    E(2010, "strparentheses", script_getparentez_char_ptr),
    E(2011, "strparenthesesbool", script_getparentez_bool_char_ptr),
    E(2012, "strmatchingntervals", script_getboolean_char_ptr),
    E(2007, "brackets", script_getcrcohets_char),
    E(2013, "strbrackets", script_getcrcohets_char_ptr),
    E(2008, "bracketsoffset", script_getcrcohets_char_ofs),
    E(2014, "strbracketsoffset", script_getcrcohets_char_ofs_ptr),
    E(2009, "guillemets", script_getguil_char),
    E(2015, "strguillemets", script_getguil_char_ptr),
    E(2018, "dissociate", script_dissociate_char),
    E(2019, "strdissociate", script_dissociate_char_ptr),
    E(2020, "dissociatenoprth", script_dissociate_char0),
    E(2021, "dissociatenostring", script_dissociate_char2),
    E(2016, "dissociatecomma", script_dissociate_char_comma),
    E(2017, "strdissociatecomma", script_dissociate_char_comma_ptr),
    E(818, "strset", script_set),
    E(868, "stradd", script_add),
    E(820, "sprintfs", script_sprintfs),
    E(819, "sprintfd", script_sprintfd),
    E(821, "sprintff", script_sprintff),
    E(822, "setStrInt", script_sprintfdz),
    E(823, "setStrEngInt", script_sprintfdz2),
    E(866, "setStrFloat", script_sprintffz),
    E(867, "setStrEngFloat", script_sprintffz2),
    E(864, "addStrInt", script_addsprintfdz),
    E(865, "addStrEngInt", script_addsprintfdz2),
    E(878, "scanInt", script_scan_int),
    E(891, "scanFloat", script_scan_float),
    E(817, "strcompare", script_str_compare),
    E(869, "strcompareofs", script_str_ofs_compare),
    E(870, "strarraycompare", script_str_array_compare),
    E(876, "initDico", script_str_init_dico),
    E(877, "initArrayDico", script_str_init_dico2),
    E(872, "setMotDico", script_str_set_dico),
    E(873, "getMotDico", script_str_get_dico),
    E(874, "getMotDicoOfs", script_str_get_dico2),
    E(871, "getStringDico", script_str_get_string_dico),
    E(875, "getTruncMotDicoOfs", script_str_get_dico3),
    // Variable memory, memory blocks and attribute fields (scriptlib/script_memory.h)
    E(893, "getVariableIndex", script_get_var_ptr),
    E(894, "getVariableGlobaleIndex", script_get_varg_ptr),
    E(903, "getPtr", script_get_ptr),
    E(904, "getFunctionPtr", script_get_fn_ptr),
    E(1167, "getFunctionIndex", script_get_fn_number),
    E(895, "setMemi", script_set_memory_vi),
    E(896, "setMemf", script_set_memory_vf),
    E(897, "setgMemi", script_set_memory_vgi),
    E(898, "setgMemf", script_set_memory_vgf),
    E(899, "copyMemi", script_copy_memory_vi),
    E(900, "copyMemf", script_copy_memory_vf),
    E(901, "copygMemi", script_copy_memory_vgi),
    E(902, "copygMemf", script_copy_memory_vgf),
    E(905, "setMemoryi", script_set_memory_i),
    E(906, "setMemoryf", script_set_memory_f),
    E(907, "copyMemory", script_copy_memory),
    E(3128, "memoryAdd", script_memadd),
    E(3130, "memorySub", script_memsub),
    E(3129, "memoryMul", script_memmul),
    E(3126, "memoryCopy", script_memcopy),
    E(3127, "memoryCopyOffset", script_memcopyofs),
    E(3131, "memoryZero", script_memzero),
    E(3132, "memorySet", script_memset),
    E(3122, "memmove", script_memmove),
    E(3133, "getFieldi", script_get_fieldi),
    E(3135, "getFieldf", script_get_fieldf),
    E(3136, "getFields", script_get_fields),
    E(3140, "getAddedFieldi", script_get_obj_fieldi),
    E(3141, "getAddedFieldf", script_get_obj_fieldf),
    E(3142, "getAddedFields", script_get_obj_fields),
    E(3137, "setFieldi", script_set_fieldi),
    E(3138, "setFieldf", script_set_fieldf),
    E(3139, "setFields", script_set_fields),
    // The text console (scriptlib/script_console.h)
    E(1164, "limitFacesVertexBufferResetAll", script_limit_nfaces_reset),
    E(1165, "limitFacesVertexBuffer", script_limit_nfaces),
    E(1166, "startFacesVertexBuffer", script_start_nfaces),
    E(1969, "initConsole", script_init_console),
    E(1970, "drawConsole", script_draw_console),
    E(1971, "drawConsoleBorder", script_draw_console_WH),
    E(1987, "cls", script_clear_console),
    E(1986, "color", script_color_console),
    E(1985, "bgcolor", script_bgcolor_console),
    E(1984, "bgalpha", script_alpha_console),
    E(1983, "locate", script_locate_console),
    E(1988, "locationx", script_location_x_console),
    E(1989, "locationy", script_location_y_console),
    E(1990, "coordx", script_coord_x_console),
    E(1991, "coordy", script_coord_y_console),
    E(1972, "print", script_print_console),
    E(1973, "printchar", script_print_console_char),
    E(1992, "getcolor", script_getcolor_console),
    E(1974, "border", script_win_console),
    E(1982, "console", script_edit),
    E(1975, "scroll", script_scroll_console),
    E(1976, "scrollup", script_scroll_console),
    E(1977, "scrolldown", script_scroll_console2),
    E(1978, "scrollleft", script_scroll_consolex),
    E(1979, "scrollright", script_scroll_consolex2),
    E(1980, "fullscrollup", script_fullscrollup_console),
    E(1981, "fullscrolldown", script_fullscrolldown_console),
    E(1993, "gettext", script_gettext_console),
    E(1994, "gettextspace", script_gettextspace_console),
    E(1995, "leftspace", script_getspaceleft_console),
    E(1996, "rightspace", script_getspaceright_console),
    E(1998, "charfeed", script_charfeed_console),
    E(1997, "linefeed", script_linefeed_console),
    // Script threads, the repeated call and the alpha-beta search (scriptlib/script_threads.h)
    E(1185, "createThread", script_create_thread),
    E(1187, "createThreadMS", script_create_thread_ms),
    E(1186, "stopThread", script_stop_thread),
    E(1306, "threadJoin", script_thread_join),
    E(1307, "nbThreads", script_nb_thread),
    E(1526, "registerRecursive", script_register_rec_function),
    E(1528, "callRecursiveFunction", script_rec_call),
    E(1527, "registerAlphaBeta", script_register_alphabeta_functions),
    E(1529, "callAlphaBeta", script_alphabeta_call),
    // Paths, folders, distances and small services (scriptlib/script_paths.h)
    E(3085, "getDirectoryFromPath", script_pathdir),
    E(3086, "getFileFromPath", script_pathfile),
    E(3083, "isAFile", script_isafile),
    E(510, "freeObsoleteDataTexture", script_freedata_rt),
    E(541, "mkdir", script_mkdir),
    E(542, "chdir", script_chdir),
    E(716, "getdir", script_getdir),
    E(1682, "distanceToAdded", script_distance_to_added),
    E(2914, "distanceToAdded", script_distance_to_added),
    E(2915, "distanceAddedToAdded", script_distance_added_to_added),
    E(1163, "hasardPositions", script_hasard_positions),
    E(205, "isRetina", script_isretina),
    E(206, "isHighRes", script_ishighres),
    E(248, "setDayNight", script_daynight),
    E(1912, "stopAnim", script_stop_anim),
    E(1913, "StopAnim", script_stop_anim),
    E(1663, "resetBonesAnim", script_reset_bones_anim),
    E(1664, "setBonesAnim", script_set_bones_anim),
    E(1665, "resetMorphAnim", script_reset_morph_anim),
    E(1666, "setMorphAnim", script_set_morph_anim),
    // Code strings (scriptlib/script_code.h)
    E(3143, "getCodeError", script_code_error),
    E(3144, "compileCode", script_compile_code),
    E(3145, "executeCode", script_execute_code),
    E(3146, "executeCodeFloat", script_execute_code_float),
    E(3147, "executeFunc", script_execute_func),
    E(3148, "executeFuncFloat", script_execute_func_float),
    E(3173, "deleteFunc", script_delete_func),
    // The random table, the clipboard, the noise table, the grid fills, the program resets, the
    // clocks and the logs (scriptlib/script_services.h)
    E(1531, "rand", script_rand),
    E(1532, "randsign", script_randsign),
    E(1622, "floatrand", script_floatrand),
    E(1623, "floatrandvalue", script_floatrand2),
    E(1624, "floatrandvaluesign", script_floatrand3),
    E(967, "getRealRandom", script_getrandom),
    E(969, "setClipBoard", script_setclip),
    E(970, "toggleClipBoardln", script_toggleclip),
    E(971, "setStringClipBoard", script_setstringclip),
    E(972, "addStringClipBoard", script_addstringclip),
    E(973, "addStringClipBoardln", script_addstringclipln),
    E(538, "randomTextureUpdate", script_texture_rand),
    E(535, "randomReset", script_reset_rand),
    E(534, "randomShake", script_shake_rand),
    E(512, "randomTexture1", script_get_prime_rand_texture1),
    E(513, "randomTexture2", script_get_prime_rand_texture2),
    E(537, "randomOffset", script_ofs_rand),
    E(536, "randomRAZ", script_raz_rand),
    E(203, "isRecentPlatform", script_get_recentmodible),
    E(201, "resetTIMEDT", script_reset_timer),
    E(3177, "strFill", script_bfs1),
    E(3180, "strMask", script_bfs2),
    E(3181, "strFillDiag", script_bfs1b),
    E(3182, "strMaskDiag", script_bfs2b),
    E(1089, "ResetProgram", script_reinit),
    E(1157, "cleanAllFuncs", script_cleanup_funcs),
    E(1158, "cleanMainFuncs", script_cleanup_mainfuncs),
    E(1159, "cleanVariable", script_cleanup_var),
    E(462, "acos", script_acos),
    E(463, "asin", script_asin),
    E(464, "atan", script_atan),
    E(465, "atan2", script_atan2),
    E(974, "setDT", script_setanimdt),
    E(1045, "getDT", script_getanimdt),
    E(1530, "resetTimer", script_timeinit),
    E(2833, "restartEnable", script_toggle_restart),
    E(2357, "LOG", script_logstr),
    E(2358, "LOGi", script_logstri),
    E(2359, "LOGf", script_logstrf),
    E(1523, "logs", script_fn_log),
    E(1524, "logi", script_fn_logi),
    E(1525, "logi8", script_fn_logi8),
    E(1625, "setParam", script_param_state),
    E(2360, "setDepthEnv", script_set_depth_env),
    E(539, "DrawProgress", script_progress),
    E(540, "DrawCustomProgress", script_progress_custom),
    E(335, "setMatrixWorldId", script_set_matrix_world_id),
    E(426, "setNewAssociation", script_set_shaders_reset),
    E(235, "setTextureOff", script_set_textureoff),
    E(234, "setTexture", script_set_texture),
    E(334, "setCameraTargetView", script_set_matrix_view),
    E(236, "setTextureFilter", script_set_texture_filter),
    E(445, "getLightWorld", script_get_light_world),
    E(446, "getLightAdded", script_get_light_added),
    E(204, "getGFLOPS", script_get_gflops),
    E(1181, "setTimeMachine", script_set_time_machine),
    E(1182, "setAddedShadow", script_set_added_shadow),
    E(1183, "setWorldShadowed", script_set_world_shadowed),
    E(1184, "setSelfShadowedClones", script_set_self_shadows),
    // Physics environments, bodies, matrices and fixed objects (scriptlib/physics_env.h)
    E(2206, "createEnvPhysic", script_create_env_physic),
    E(2855, "createEnvPhysicVoid", script_create_env_physic_void),
    E(2692, "createEnvPhysicParams", script_create_env_physic_params),
    E(2693, "createEnvPhysicWOParams", script_create_env_physic_wo_params),
    E(2070, "deleteEnvPhysic", script_delete_env_physic),
    E(2205, "setEnvGravity", script_set_env_gravity),
    E(2602, "ydownEnvPhysic", script_ydown_env_physic),
    E(2828, "setEnvParams", script_set_env_params),
    E(2830, "setObjParams", script_set_obj_params),
    E(2691, "setApproximation", script_set_approximation),
    E(2771, "enableScaleTime", script_enable_scale_time),
    E(2772, "setScaleTimeParams", script_set_scale_time_params),
    E(2143, "setOrthoDimension2D", script_set_ortho_dimension_2d),
    E(2203, "setOrthoLimit", script_set_ortho_limit),
    E(2861, "setEnvTransformationWO", script_set_env_transformation_wo),
    E(2862, "setEnvPosition", script_set_env_position),
    E(2863, "setEnvRotation", script_set_env_rotation),
    E(2864, "setEnvWOPosition", script_set_env_wo_position),
    E(2865, "setEnvWORotation", script_set_env_wo_rotation),
    E(2866, "setEnvAddPosition", script_set_env_add_position),
    E(2908, "setEnvAddRotation", script_set_env_add_rotation),
    E(2847, "addObjToEnvPhysic", script_add_obj_to_env_physic),
    E(2848, "addWorldToEnvPhysic", script_add_obj_to_env_physic),
    E(2849, "addAddedToEnvPhysic", script_add_added_to_env_physic),
    E(2851, "addWaterAddedToEnvPhysic", script_add_water_added_to_env_physic),
    E(2850, "addAddedImpostorsToEnvPhysic", script_add_added_impostors_to_env_physic),
    E(2854, "addCloneToEnvPhysic", script_add_clone_to_env_physic),
    E(2852, "addWaterVoxelToEnvPhysic", script_add_water_voxel_to_env_physic),
    E(2853, "addWaterVoxelDirectToEnvPhysic", script_add_water_voxel_direct_to_env_physic),
    E(2628, "addPlane", script_add_plane),
    E(2629, "addPlaneWater", script_add_plane_water),
    E(2694, "setKeysAddedEnvPhysic", script_set_keys_added_env_physic),
    E(2695, "setPositionRotationAddedEnvPhysic", script_set_position_rotation_added_env_physic),
    E(2857, "getAddedIndexCollisionMesh", script_get_added_index_collision_mesh),
    E(2856, "isAnyParticlesCollidingMesh", script_is_any_particles_colliding_mesh),
    E(2624, "calculateEnvPhysic", script_calculate_env_physic),
    E(2625, "calculateThreadedEnvPhysic", script_calculate_threaded_env_physic),
    E(2626, "waitThreadedEnvPhysic", script_wait_threaded_env_physic),
    E(2630, "setCollisionFunctionEnvPhysic", script_set_collision_function_env_physic),
    E(2631, "unsetCollisionFunctionEnvPhysic", script_unset_collision_function_env_physic),
    E(2633, "setSingleThreadPhysic", script_set_single_thread_physic),
    E(2632, "setFullProcessingPhysic", script_set_full_processing_physic),
    E(2604, "addProp", script_add_prop),
    E(2603, "delProp", script_del_prop),
    E(2710, "getPropPosition", script_get_prop_position),
    E(2711, "getPropVitesse", script_get_prop_velocity),
    E(2712, "getPropVelocity", script_get_prop_velocity),
    E(2716, "getPropAngularVelocity", script_get_prop_angular_velocity),
    E(2713, "getPropOmega", script_get_prop_angular_velocity),
    E(2714, "getPropForce", script_get_prop_force),
    E(2717, "getPropOrientation", script_get_prop_orientation),
    E(2715, "getPropVitesseNorm", script_get_prop_velocity_norm),
    E(2723, "getPropMatrix", script_get_prop_matrix),
    E(2724, "getPropMatrixOrientation", script_get_prop_matrix_orientation),
    E(2685, "propGet", script_prop_get),
    E(2637, "testStaticProp", script_test_static_prop),
    E(2680, "propGetMass", script_prop_get_mass),
    E(2720, "setPropPosition", script_set_prop_position),
    E(2721, "setPropVitesse", script_set_prop_velocity),
    E(2722, "setPropVelocity", script_set_prop_velocity),
    E(2718, "setPropAngularVelocity", script_set_prop_angular_velocity),
    E(2719, "setPropOrientation", script_set_prop_orientation),
    E(2679, "propSetMass", script_prop_set_mass),
    E(2681, "propSetRestitution", script_prop_set_restitution),
    E(2671, "propStatique", script_prop_statique),
    E(2673, "propDynamicNoGravity", script_prop_dynamic_no_gravity),
    E(2672, "propDynamic", script_prop_dynamic),
    E(2674, "propDynamicWait", script_prop_dynamic_wait),
    E(2682, "propDynamicPush", script_prop_dynamic_push),
    E(2683, "propSetForce", script_prop_set_force),
    E(2684, "setPropForce", script_set_prop_force),
    E(2668, "propColliding", script_prop_colliding),
    E(2667, "propFluid", script_prop_fluid),
    E(2669, "setEnvParamsFluid", script_set_env_params_fluid),
    E(2627, "setMulMass", script_set_mul_mass),
    E(2678, "setKMass", script_set_k_mass),
    E(2670, "setStatic", script_set_static),
    E(2725, "combineEulers", script_combine_eulers),
    E(2726, "combineEulersDegrees", script_combine_eulers),
    E(2727, "combineEulersRadians", script_combine_eulers_radians),
    E(2765, "matrixTransform", script_matrix_transform),
    E(2764, "matrixTranslate", script_matrix_translate),
    E(2766, "matrixEulers", script_matrix_eulers),
    E(2767, "matrixEulersTwo", script_matrix_eulers_two),
    E(2768, "matrixEulersPerso", script_matrix_eulers_perso),
    E(2762, "convertMatrixToPosition", script_convert_matrix_to_position),
    E(2761, "convertMatrixToEulers", script_convert_matrix_to_eulers),
    E(2763, "convertVectorToEulers", script_convert_vector_to_eulers),
    E(1850, "duplicateAdded", script_duplicate_added_to_scene),
    E(1849, "getAddedBounds", script_get_added_bounds),
    E(1851, "impostorAdded", script_add_impostor_added),
    E(1853, "setAddedLinkCollision", script_set_added_linkcollision),
    E(1852, "setAddedTag", script_set_added_prop),
    E(2055, "resetTags", script_reset_tags),
    E(2095, "deleteDuplicates", script_delete_duplicates),
    E(2054, "resetFixedObjects", script_reset_fixed_objects),
    E(2056, "addFixedObject", script_add_fixed_object),
    E(2057, "addFixedObjectAdded", script_add_fixed_objectadded),
    E(2058, "addFixedObjectAddedImpostors", script_add_fixed_objectaddedimp),
    E(2605, "addPropClone", script_add_prop_clone),
    E(2606, "delPropClone", script_del_prop_clone),
    E(2607, "propCloneGet", script_prop_clone_get),
    E(2641, "testStaticClone", script_test_static_clone),
    E(2675, "cloneStatique", script_clone_statique),
    E(2611, "cloneSetVelocity", script_clone_set_velocity),
    E(2610, "cloneGetVelocity", script_clone_get_velocity),
    E(2609, "cloneSetOmega", script_clone_set_omega),
    E(2608, "cloneGetOmega", script_clone_get_omega),
    E(2677, "cloneDynamicNoGravity", script_clone_dynamic_no_gravity),
    E(2676, "cloneDynamic", script_clone_dynamic),
    E(2686, "cloneSetMass", script_clone_set_mass),
    E(2687, "cloneGetMass", script_clone_get_mass),
    E(2688, "cloneSetRestitution", script_clone_set_restitution),
    E(2689, "cloneDynamicPush", script_clone_dynamic_push),
    E(2690, "cloneSetForce", script_clone_set_force),
    E(2612, "addPropImpostor", script_add_prop_impostor),
    E(2613, "delPropImpostor", script_del_prop_impostor),
    E(2617, "impostorGet", script_impostor_get),
    E(2614, "impostorStatique", script_impostor_statique),
    E(2619, "impostorSetVelocity", script_impostor_set_velocity),
    E(2620, "impostorGetVelocity", script_impostor_get_velocity),
    E(2621, "impostorSetOmega", script_impostor_set_omega),
    E(2622, "impostorGetOmega", script_impostor_get_omega),
    E(2623, "impostorGetInfos", script_impostor_get_infos),
    E(2616, "impostorDynamicNoGravity", script_impostor_dynamic_no_gravity),
    E(2615, "impostorDynamic", script_impostor_dynamic),
    E(2618, "impostorsClean", script_impostors_clean),
};

// Script names of the procedure rows, taken from their prototypes when the table is filled.
std::vector<char> namePool;
// Indexed from 0 like BUILTIN_ROWS, not by position in Translate. The pointers lead into namePool,
// so the pool must not be resized, cleared or moved once they are set. They are null until
// fillTranslate has run.
const char* builtinNames[BUILTIN_ROW_COUNT];
// The values are indices from 0, like the subscripts, and a row that is the first of its name
// holds its own index. With the same name at indices 5 and 9, element 5 holds 5 and element 9
// holds 5 as well. Before the fill every element is 0, which looks like a valid answer, so the
// functions that read it call InitTranslate first.
int firstRowOf[BUILTIN_ROW_COUNT];  // the first row of each row's name

// The entry of a row whose subsystem has not built it: raises "Not implemented: NAME." for the
// built-in's script name and gives the failure value of its kind.
int NotImplemented(int i) {
    // The fixed text takes 18 characters and the terminator one, so names of up to 581 characters
    // fit whole. snprintf cuts a longer one and still terminates the message.
    char message[600];
    // i is the index carried by the stub's template argument. Its name is known by the time a stub
    // can run: stubs are reached through Translate, and fillTranslate stores the name of a row
    // before it stores the row's stub.
    snprintf(message, sizeof(message), "Not implemented: %s.", builtinNames[i]);
    // The value of ScriptRuntimeError becomes the result of the call for the two kinds that return
    // int. The bare name goes in as the first argument and the finished message as the second.
    return ScriptRuntimeError(builtinNames[i], message);
}
// A built-in receives only its arguments, never the row it was called through, so one shared stub
// could not say which name is missing. Making the row index a template argument gives each row a
// function of its own that knows its index. The separate functions also have separate addresses,
// which is what lets BuiltinRowState recognise a stub by comparing pointers.
template <int I>
int unbuiltFn(Variable*) {
    return NotImplemented(I);
}
// The float version exists because the result type is part of the function pointer type; an int
// stub could not be stored in floatEntry.
template <int I>
float unbuiltFfn(Variable*) {
    // Called only to raise the error. Its int result is dropped, since it is no float value of the
    // built-in.
    NotImplemented(I);
    // The script may still read a value from the failed call, so a definite 0 is returned.
    return 0.0f;
}
// Takes the Program as well, to match BuiltinProgram, but leaves it unused, like the arguments in
// the other stubs.
template <int I>
int unbuiltPfn(Variable*, Program*) {
    return NotImplemented(I);
}
// Expands the index pack into a list of function addresses: for the sequence 0, 1, 2 the array is
// unbuiltFn<0>, unbuiltFn<1>, unbuiltFn<2>. Element i is therefore the stub of row i, a rule that
// both fillTranslate and BuiltinRowState depend on.
template <int... I>
constexpr std::array<BuiltinInt, sizeof...(I)> fnStubs(std::integer_sequence<int, I...>) {
    // The outer braces are for std::array and the inner ones for the plain array inside it.
    return {{&unbuiltFn<I>...}};
}
// Same expansion for the float kind. It has to be a separate function because both the element
// type and the template named in the pack differ.
template <int... I>
constexpr std::array<BuiltinFloat, sizeof...(I)> ffnStubs(std::integer_sequence<int, I...>) {
    return {{&unbuiltFfn<I>...}};
}
// Same expansion for the kind that receives the Program.
template <int... I>
constexpr std::array<BuiltinProgram, sizeof...(I)> pfnStubs(std::integer_sequence<int, I...>) {
    return {{&unbuiltPfn<I>...}};
}
// One stub per row index from 0 to BUILTIN_ROW_COUNT - 1, so a row added to BUILTIN_ROWS gets its
// stub without any edit here, as long as the count follows. All three arrays cover all rows
// whatever their kind, which means that three functions are generated per row and only the one
// that fits the row's kind is used. That spares a mapping from row index to index within a kind.
constexpr auto UNBUILT_FN = fnStubs(std::make_integer_sequence<int, BUILTIN_ROW_COUNT>());
// Being constexpr, the three arrays are built at compile time and can be read from any thread
// without a guard, unlike the tables that fillTranslate fills.
constexpr auto UNBUILT_FFN = ffnStubs(std::make_integer_sequence<int, BUILTIN_ROW_COUNT>());
// Used for rows whose kind is neither BUILTIN_FN nor BUILTIN_FFN, the last branch of the choice in
// fillTranslate.
constexpr auto UNBUILT_PFN = pfnStubs(std::make_integer_sequence<int, BUILTIN_ROW_COUNT>());

// The name of a prototype: the word that ends at its "(" and begins after the last blank, star,
// equals sign or tab before it.
void nameOf(const char* prototype, const char** start, size_t* length) {
    // The first "(" is the one that opens the parameter list, so brackets further on in the
    // parameters play no part. The prototype must contain one: nothing here handles its absence.
    const char* open = strchr(prototype, '(');
    // Walks back from the bracket one character at a time. For "int foo(int a)" it passes the two
    // o's and the f, then stops because the character before is a blank, which gives "foo" and a
    // length of 3. A prototype with nothing before the name is ended by the comparison with its
    // start. A blank directly before "(" would give an empty name. The result points into the
    // prototype and has no terminator of its own.
    const char* s = open;
    while (s > prototype && !strchr(" *=\t", s[-1])) s--;
    *start = s;
    *length = (size_t)(open - s);
}

// Stops the program when a line of BUILT_ENTRIES disagrees with BUILTIN_ROWS. Both are compiled
// in, so a mismatch is a mistake in the source and shows up on the first InitTranslate of any run.
// It must not return: the checks in fillTranslate have no else branches, and after a failed range
// check the next statement would index outside the arrays.
[[noreturn]] void tableFault(const BuiltEntry& e, const char* what) {
    // Prints the name and position as written in the entry, which is the line to look for in
    // BUILT_ENTRIES, along with the check that failed.
    fprintf(stderr, "built-in table: the entry of %s does not fit row %d (%s)\n", e.name, e.position, what);
    // abort ends the process without running exit handlers or static destructors, so nothing works
    // on with a table that is only partly filled.
    abort();
}

// Does all the one-time work, called only through InitTranslate. The passes over the table depend
// on their order: names and stubs come first, since the check of BUILT_ENTRIES compares against
// those names and overwrites those stubs, and the pass for repeated names comes last, since it
// copies entries that must already be final. Nothing called from here may call InitTranslate,
// because std::call_once must not be entered again for the same flag from inside its own function.
void fillTranslate() {
    // The start state, in order.
    for (CMatrix* m : {&WORLD_VIEW_PROJ_VIEWPORT, &WORLD_VIEW_PROJ, &WORLD_VIEW, &VIEW_PROJ_VIEWPORT, &VIEW_PROJ, &saREFLECTION})
        m->Id();
    // The scene backup's light records, as constructed.
    for (CLightAPI& l : savedLights) l = CLightAPI{};
    // Init replaces whatever the constructor or earlier code left in the vector.
    CentreENV.Init(0.0f, 0.0f, 0.0f);
    // Plain new without looking at the old pointer is enough because this function runs once. A
    // second run would lose the first object.
    PhysicGEN = new CGenerator(150000, 50000);
    // The handler is registered right after the allocation, so there is an object to delete
    // whenever it is in place. The lambda needs no capture, as PhysicGEN is a global, and only a
    // lambda without captures converts to the plain function pointer that atexit takes. It reads
    // the pointer at exit time, so an object stored there later is the one deleted, and null does
    // nothing.
    atexit([] { delete PhysicGEN; });
    // Part of the start state, and done before any script function can be reached through the
    // table.
    FreeAllLinkedList();  // the 128 list slots, empty
    // The chained assignment sets the second element first and then the first; both end up 0.
    genPob[0] = genPob[1] = 0;
    // CP_GSP, the cutting plane's builder, is the mesh library's own.
    qFASTTRIGO_B = 1.2732395f;
    // Written in the same run as qFASTTRIGO_B, so a caller that has passed InitTranslate sees
    // either both constants or, before it, neither.
    qFASTTRIGO_C = -0.4052847f;
    // Only this flag marks the container as not in use here; no other field is touched.
    anim_container_by_default_secondary.active = 0;
    // Taken by reference, since a copy would be reset and thrown away while the stack stayed as it
    // was.
    for (CMatrix& m : SceneStackMatrices) m.Id();
    // The only vector of the start state whose components are not 0.
    COLOR_PARTICLES.Init(1.0f, 1.0f, 1.0f);
    PositionFBX.Init(0.0f, 0.0f, 0.0f);
    DA_mat.Id();
    SpheresPhyBonesTreeBasePosition.Id();
    // Last of the start state. From here on the function writes only the table and its name
    // arrays.
    BAKMVIEW.Id();

    // The table.
    Translate[0] = {Entier, "", nullptr, nullptr, nullptr, nullptr, nullptr};
    // Shifted by one because row 0 is the empty entry: VARIABLE_ROWS[0] lands in row 1 and the
    // last one in row VARIABLE_ROW_COUNT. The rows are copied, but the texts they point to are
    // shared, so those must stay in place for as long as the table is used.
    for (int i = 0; i < VARIABLE_ROW_COUNT; i++) Translate[1 + i] = VARIABLE_ROWS[i];
    // Closes the variables. TRANSLATE_VARIABLES_END must lie above VARIABLE_ROW_COUNT, or this row
    // would overwrite a variable, and below the first built-in, or the loop that follows would
    // overwrite the mark.
    Translate[TRANSLATE_VARIABLES_END] = {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    // Becomes an upper bound for the space that all names need, found without cutting out a single
    // name. A name is a part of its prototype, so the prototype's length plus one covers the name
    // and its terminator: "int foo(int a)" counts 15 bytes and its name uses 4.
    size_t poolSize = 0;
    // The extra byte per row is for the terminator added to the name later.
    for (const BuiltinRow& r : BUILTIN_ROWS) poolSize += strlen(r.prototype) + 1;
    // The one and only resize, made before any pointer into the pool is taken. Growing the vector
    // row by row could move its storage and leave the names stored so far pointing at freed
    // memory.
    namePool.resize(poolSize);
    // Write position in the pool, moved past each name once it is stored.
    char* pool = namePool.data();
    // First pass over the built-ins. When it ends, each of their rows can be called, if only to
    // raise the error of a stub, and each name is known.
    for (int i = 0; i < BUILTIN_ROW_COUNT; i++) {
        // Index i is used for the row, its name and its stub; r.position is used only to find the
        // place in Translate.
        const BuiltinRow& r = BUILTIN_ROWS[i];
        const char* s;
        size_t n;
        // s and n describe the name inside the prototype; the text is not changed.
        nameOf(r.prototype, &s, &n);
        // The name has to be copied because "(" follows it in the prototype, so it could not serve
        // as a C string where it stands.
        memcpy(pool, s, n);
        // memcpy copies just the n characters, so the terminator is written separately.
        pool[n] = 0;
        // Stored after the name is complete. The stub of this row reads it from here by the same
        // index.
        builtinNames[i] = pool;
        // Steps over the name and its terminator. Names "foo" and "ab" would start at offsets 0
        // and 4, and the next one would start at 7. The size computed above keeps this inside the
        // pool.
        pool += n + 1;
        // A reference, so the assignments that follow change the table itself.
        TranslationVars& t = Translate[r.position];
        // The row's text is the whole prototype, not the bare name, which is why LOGSCRIPTANIM
        // lists full prototypes and why names are compared through builtinNames instead. All entry
        // pointers start as null, so after the next choice just one of them is set.
        t = {Proc, r.prototype, nullptr, nullptr, nullptr, nullptr, nullptr};
        // Sets the one pointer that fits the row's kind and leaves the other two null.
        // BuiltinRowState relies on this, and so do the later passes, which overwrite all three
        // pointers together.
        if (r.entryKind == BUILTIN_FN) t.intEntry = UNBUILT_FN[i];
        else if (r.entryKind == BUILTIN_FFN) t.floatEntry = UNBUILT_FFN[i];
        else t.programEntry = UNBUILT_PFN[i];
    }
    // Second pass: the finished functions take the place of the stubs. The order of the lines in
    // BUILT_ENTRIES does not matter, except that the later of two lines for the same position
    // would win.
    for (const BuiltEntry& e : BUILT_ENTRIES) {
        // The way back from position to index. It holds only if BUILTIN_ROWS lists consecutive
        // positions in ascending order, beginning at BUILTIN_FIRST_ROW; a gap would shift every
        // later index, and the name check below would then stop the program.
        int i = e.position - BUILTIN_FIRST_ROW;
        // Comes before the other checks because they index arrays with i. A position below the
        // first row gives a negative index and is caught here too.
        if (i < 0 || i >= BUILTIN_ROW_COUNT) tableFault(e, "no such row");
        // Catches a position that exists but belongs to another built-in, which would otherwise
        // bind a script name to the wrong function without any sign of it.
        if (strcmp(builtinNames[i], e.name) != 0) tableFault(e, "another name");
        // Safe to index now that i has been checked against both ends of the range.
        const BuiltinRow& r = BUILTIN_ROWS[i];
        // Each comparison asks whether the row is of a kind and whether the entry has a function
        // of that kind, and the two answers must agree. A float function on a BUILTIN_FN row fails
        // at the first one: the row says yes while fn is null. All three together mean that the
        // pointer for the row's kind is set and the other two are null.
        if ((r.entryKind == BUILTIN_FN) != (e.fn != nullptr) || (r.entryKind == BUILTIN_FFN) != (e.ffn != nullptr) ||
            (r.entryKind == BUILTIN_PFN) != (e.pfn != nullptr))
            tableFault(e, "another entry kind");
        // e.position and the position in r name the same row when the positions are consecutive,
        // as the index computed above already assumes.
        TranslationVars& t = Translate[e.position];
        // The three pointers are copied as a group. Two of them are null and the third replaces
        // the stub in the same field, so the row still has a single entry.
        t.intEntry = e.fn;
        t.floatEntry = e.ffn;
        // The text and the kind of the row stay as the first pass left them.
        t.programEntry = e.pfn;
    }
    // A call binds to the first row of its name: a later row of the name takes that row's entry.
    std::unordered_map<std::string, int> first;
    // Third pass, in ascending order, so that the first row of a name is met before its repeats.
    // The name distanceToAdded, for example, stands on rows 1682 and 2914, so row 2914 is never
    // the first of its name. An entry listed in BUILT_ENTRIES only for a later row of the same
    // kind is replaced here by the first row's, even if that is still a stub, so a new function
    // has to be listed for the first row.
    for (int i = 0; i < BUILTIN_ROW_COUNT; i++) {
        // emplace adds the name only if it is not there yet and otherwise leaves the stored index
        // alone. With "foo" at indices 5 and 9, the first call stores 5 and the second returns the
        // existing element with 5. The keys are std::string, so names are compared by their
        // characters and not by their addresses in the pool.
        const auto seen = first.emplace(builtinNames[i], i);
        // Holds for both outcomes: for a new name the element carries i itself, for a repeat it
        // carries the index of the earlier row.
        firstRowOf[i] = seen.first->second;
        // second is true when the name was new. Such a row is the source for its repeats and keeps
        // its own entry.
        if (seen.second) continue;
        // This row has a lower index and was skipped by the line above when its turn came, so its
        // entry is final. No chain of copies can arise, since firstRowOf always leads to a first
        // row and not to another repeat.
        const TranslationVars& from = Translate[BUILTIN_ROWS[firstRowOf[i]].position];
        TranslationVars& t = Translate[BUILTIN_ROWS[i].position];
        // Rows of different kinds keep their own entries. Copying would null the pointer that
        // belongs to this row's kind and set one of another kind. firstRowOf still names the
        // earlier row in this case, so BuiltinRowState reports on that row and not on this one.
        if (BUILTIN_ROWS[i].entryKind != BUILTIN_ROWS[firstRowOf[i]].entryKind) continue;
        // With equal kinds, copying all three pointers again leaves exactly one of them set.
        t.intEntry = from.intEntry;
        t.floatEntry = from.floatEntry;
        t.programEntry = from.programEntry;
    }
    // Closes the built-ins. It must lie above the highest built-in position and below
    // TRANSLATE_ROWS, or it would overwrite a row or fall outside the table.
    Translate[TRANSLATE_PROCEDURES_END] = {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

}  // namespace

// Tells whether calling the built-in with index i reaches a finished function, a stub that is due
// to be replaced, or a stub with no specification. i counts from 0 like BUILTIN_ROWS; a position
// in Translate must have BUILTIN_FIRST_ROW subtracted first. The answer is about the first row of
// the name, as a call by name binds there.
BuiltinState BuiltinRowState(int i) {
    // Needed before anything is read: without it firstRowOf would hold only zeros and each index
    // would be answered for row 0.
    InitTranslate();
    // An index outside the table gets the same answer as an existing row without a specification,
    // so a caller that must tell them apart has to check the range itself.
    if (i < 0 || i >= BUILTIN_ROW_COUNT) return BUILTIN_UNSPECIFIED;
    // From here on f is used for the row, its stubs and its specified flag alike. Mixing i and f
    // would compare the entry of one row with the stub of another and report a stub as built.
    const int f = firstRowOf[i];
    const TranslationVars& t = Translate[BUILTIN_ROWS[f].position];
    // A row is unbuilt if it still holds the very stub made for its index. Testing all three
    // pointers avoids a look at the kind: two of them are null, and no stub address is null, so
    // only the pointer in use can match.
    const bool stub = t.intEntry == UNBUILT_FN[f] || t.floatEntry == UNBUILT_FFN[f] || t.programEntry == UNBUILT_PFN[f];
    // Whatever is not the row's stub came from BUILT_ENTRIES, the only other source of entries for
    // a first row.
    if (!stub) return BUILTIN_BUILT;
    // Both results mean that a call raises "Not implemented"; the flag in the row data tells them
    // apart.
    return BUILTIN_ROWS[f].specified ? BUILTIN_PENDING : BUILTIN_UNSPECIFIED;
}

// Returns the bare script name, such as "near", for an index counted from 0. The text belongs to
// the name pool, so the caller must not free it, and it stays valid until the program's static
// objects are destroyed.
const char* BuiltinRowName(int i) {
    InitTranslate();
    // An index outside the table gives an empty string and not null, so the result can go straight
    // to strcmp or printf.
    return i >= 0 && i < BUILTIN_ROW_COUNT ? builtinNames[i] : "";
}

// Lets a caller find repeated names: a result different from i means that an earlier row has the
// same name, and calls by that name bind to the earlier row.
int BuiltinFirstRowOf(int i) {
    InitTranslate();
    // An index outside the table comes back unchanged, so it looks like a row without an earlier
    // namesake and not like an error.
    return i >= 0 && i < BUILTIN_ROW_COUNT ? firstRowOf[i] : i;
}

// Can be called any number of times and from several threads at once. The first call does the
// work, calls made meanwhile wait until it is finished, and later ones return at once. It does not
// restore the start state later on, since the fill is never repeated.
void InitTranslate() {
    // Local and static, so no other function can use or reset the flag.
    static std::once_flag once;
    // A plain bool would not do: a second thread could see it set while the table is still being
    // filled, and call through a row that has no entry yet.
    std::call_once(once, fillTranslate);
}

// Writes the names and prototypes of the table to a file in parentdir, laid out like the C array
// they came from, with the counts in a closing comment line. Entry pointers are not written, so
// built and unbuilt rows look the same. If the path is too long or the file cannot be opened, it
// returns without a word, and the caller learns nothing of it.
void LOGSCRIPTANIM(const char* name) {
    InitTranslate();
    // Room for 1023 characters and the terminator, with the folder, the slash and the name counted
    // together.
    char path[1024];
    // snprintf returns the length the full path would have had, even when it cut the text short,
    // and a negative number on an encoding error.
    int n = snprintf(path, sizeof(path), "%s/%s", parentdir, name);
    // A path of exactly 1024 characters gives n equal to the buffer size and is refused, as its
    // last character was lost to the terminator. Without this check a shortened path would be
    // opened and a file with the wrong name created or overwritten.
    if (n < 0 || n >= (int)sizeof(path)) return;
    // Mode "w" empties a file that already exists, so each call leaves one complete listing and
    // never appends.
    FILE* f = fopen(path, "w");
    if (!f) return;
    fputs("struct TranslationVars Translate[]={\n", f);
    // Row 0 is written as fixed text with a label of its own, EntryZero, though its kind in the
    // table is Entier. That is why the loop starts at 1 and why this row is missing from the count
    // of variables.
    fputs("\t{EntryZero,\"\"},\n", f);
    int variables = 0, functions = 0;
    // Declared outside the loops because the second one carries on where the first one stopped.
    int i = 1;
    // Ends at the row placed at TRANSLATE_VARIABLES_END. There is no other bound, so the loop
    // depends on that mark being in the table.
    for (; Translate[i].kind != -1; i++) {
        // Rows of any other kind are left out by the continue in the last branch, which also skips
        // the count, so the total matches the number of lines written.
        if (Translate[i].kind == Entier) fprintf(f, "\t{Entier,\"%s\"},\n", Translate[i].text);
        else if (Translate[i].kind == Flottant) fprintf(f, "\t{Flottant,\"%s\"},\n", Translate[i].text);
        else continue;
        // Reached only after one of the two kinds of variable was written.
        variables++;
    }
    // Written in the file as the end mark between the two lists, as in the table in memory.
    fputs("\t{ -1 },\n", f);
    // The i++ steps over the end mark on which the first loop stopped. Without it the condition
    // would fail at once and no function would be listed.
    for (i++; Translate[i].kind != -1; i++) {
        // Passes over rows that are not procedures, such as unused zeroed rows that may lie
        // between the first end mark and the first built-in.
        if (Translate[i].kind != Proc) continue;
        fprintf(f, "\t{Proc,\"%s\"},\n", Translate[i].text);
        // Counts rows and not distinct names, so a name that stands on two rows, such as
        // distanceToAdded, counts twice.
        functions++;
    }
    // The second end mark and the end of the array come on one line.
    fputs("\t{ -1 } };\n", f);
    // Comes after the closing brace and as a comment, so the text before it keeps the form of a C
    // array.
    fprintf(f, "\n// %d variables %d functions\n", variables, functions);
    // Also writes out what is still buffered. The only two early returns lie before or at the
    // opening of the file, so an open file always gets here.
    fclose(f);
}
