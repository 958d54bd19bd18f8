// Objects from scripts: creation of meshes in the scene being worked on (`ActualScene`), the
// selected object and its vertices, faces, skinning data and morph keys, its state, tags and
// refinement, the placement matrices and stored placements of added objects, relaxation of the
// selected mesh's edges, bounds, mapping, welding and transforms of whole objects, and sorting.
//
// Every entry takes the call's argument records (one per parameter of its row's prototype) and
// returns the value of the call. Object numbers, vertex and face numbers, slot numbers and counts
// are all checked: a number outside what it addresses answers -1 (or the run-time error its
// built-in names) and changes nothing. A vector or matrix argument whose storage is not a vector
// or matrix is refused the same way. Main thread.
#pragma once

class CLightAPI;
struct IMAGE_DATAS;
class CObject3D;
class Program;
class Variable;

// The selected object: the mesh (null when none), its added or world number (-1 otherwise; at
// most one of the two is set). A built-in here that frees the selected mesh clears the selection;
// one that replaces it points the selection at the replacement. The editor's scene tabs save and
// restore the first two with the tab.
extern CObject3D* object_create;
extern int added_create;
extern int world_create;
// Clears the selection when it names o (called before o is freed).
void ForgetSelectedObject(const CObject3D* o);

// Appends o at the count of z's world (or added) objects, raises its update flag and returns its
// number; a full table (or no scene) frees o and answers -1. Every script creation goes through it.
class ZOR;
int AppendSceneObject(ZOR* z, CObject3D* o, bool world);

// Puts o into added slot n of ActualScene (which must hold it) in place of the mesh there, which is
// freed; a selection of the old mesh follows to o; o's update flag raised.
void ReplaceScriptAdded(int n, CObject3D* o);

// Largest vertex or face count a script may ask of a new mesh.
constexpr int SCRIPT_MESH_MAX_COUNT = 1 << 22;

// Creation: new empty, primitive and copied added (or world) objects, the four object banks and
// the replicate slot, scaling, the render device's clipping distances.
int script_new_object(Variable* a);
int script_new_object_w(Variable* a);
int script_new_object_a(Variable* a);
int script_modify_object(Variable* a);
int script_new_sphere(Variable* a);
int script_new_cube(Variable* a);
int script_new_grid(Variable* a);
int script_new_tore(Variable* a);
int script_new_duplicate(Variable* a);
int script_scale_add(Variable* a);
int script_set_object1(Variable* a);
int script_set_object2(Variable* a);
int script_set_object3(Variable* a);
int script_set_object4(Variable* a);
int script_set_replicate(Variable* a);
int script_new_object1(Variable* a);
int script_new_object2(Variable* a);
int script_new_object3(Variable* a);
int script_new_object4(Variable* a);
int script_new_replicate(Variable* a);
float script_value_near(Variable* a);
float script_value_far(Variable* a);

// The selection and the selected object's vertices, faces, skinning data and morph keys.
int script_select_object(Variable* a);
int script_select_world(Variable* a);
int script_get_vertices(Variable* a);
int script_get_faces(Variable* a);
int script_get_vertice2(Variable* a);
int script_get_normal2(Variable* a);
int script_get_map2(Variable* a);
int script_get_map(Variable* a);
int script_set_vertice(Variable* a);
int script_set_vertice_map(Variable* a);
int script_face_normal2(Variable* a);
int script_face_i0(Variable* a);
int script_face_i1(Variable* a);
int script_face_i2(Variable* a);
int script_set_face(Variable* a);
int script_set_face_carre(Variable* a);
int script_set_tag(Variable* a);
int script_gettag(Variable* a);
int script_set_ref(Variable* a);
int script_getref(Variable* a);
int script_set_facetexture(Variable* a);
int script_set_facetexture2(Variable* a);
int script_get_facetexture(Variable* a);
int script_get_facetexture2(Variable* a);
float script_get_weight(Variable* a);
int script_set_weight(Variable* a);
int script_get_index(Variable* a);
int script_set_index(Variable* a);
int script_init_keys(Variable* a);
int script_set_vertice_key(Variable* a);

// State, tags and refinement of the selected object (setAddedTagShadow names an added object).
int script_settagshadow_added(Variable* a);
int script_settagshadow(Variable* a);
int script_envmap(Variable* a);
int script_invorientation(Variable* a);
int script_set_status(Variable* a);
int script_prepare(Variable* a);
int script_normals(Variable* a);
int script_backup_object(Variable* a);
int script_retrieve_object(Variable* a);
int script_setdefault(Variable* a);
int script_tagcoplanar(Variable* a);
int script_tagrecurs(Variable* a);
int script_resettag(Variable* a);
int script_setcoo(Variable* a);
int script_setrot(Variable* a);
int script_centered(Variable* a);
int script_boundcentered(Variable* a);
int script_setname(Variable* a);
int script_tesselate(Variable* a);
int script_tesselatesel(Variable* a);
int script_RTPatch(Variable* a);

// Relaxation of the selected object's edges.
int script_relaxation(Variable* a);
int script_relaxation_mesh(Variable* a);
int script_relaxation_mesh2(Variable* a);

// Placement and orientation matrices of added and world objects, the render device's world
// matrix, the four stored placements of added objects.
int script_set_matrices(Variable* a);
int script_toggle_matrices(Variable* a);
int script_get_add_matrices(Variable* a);
int script_get_add_or_matrices(Variable* a);
int script_get_wld_matrices(Variable* a);
int script_get_wld_or_matrices(Variable* a);
int script_get_world_matrix(Variable* a);
int script_position1(Variable* a);
int script_position2(Variable* a);
int script_position3(Variable* a);
int script_position4(Variable* a);
int script_rotation1(Variable* a);
int script_rotation2(Variable* a);
int script_rotation3(Variable* a);
int script_rotation4(Variable* a);
int script_scaling1(Variable* a);
int script_scaling2(Variable* a);
int script_scaling3(Variable* a);
int script_scaling4(Variable* a);

// Bounds, mapping, welding, transforms and face references of whole objects; the paired sort.
int script_bounds_world(Variable* a);
int script_bounds_added(Variable* a);
int script_bounds_world_stok(Variable* a);
int script_bounds_added_stok(Variable* a);
int script_bounds_world_morph(Variable* a);
int script_bounds_added_morph(Variable* a);
int script_mapping_planar(Variable* a);
int script_mapping_spherical(Variable* a);
int script_mapping_cylindrical(Variable* a);
int script_mapping_bounds(Variable* a);
int script_mapping_bounds_ortho(Variable* a);
int script_mapping_bounds_xyz(Variable* a);
int script_mapping_paradize(Variable* a);
int script_mapping_invert(Variable* a);
int script_mapping_left(Variable* a);
int script_mapping_right(Variable* a);
int script_mapping_scale(Variable* a);
int script_mesh_linear(Variable* a);
int script_mesh_linear_full(Variable* a);
int script_mesh_applyx(Variable* a);
int script_mesh_setref(Variable* a);
int script_bubble_sort(Variable* a, Program* p);

// Quaternions (variadic: the entries check the structures they are given), vectors and matrices
// of the scripts' structure values.
int script_quat_id(Variable* a);
int script_quat_add(Variable* a);
int script_quat_sub(Variable* a);
int script_quat_mul_vect_float(Variable* a);
int script_quat_div(Variable* a);
int script_quat_conjugate(Variable* a);
int script_quat_inverse(Variable* a);
int script_quat_normalise(Variable* a);
float script_quat_norme(Variable* a);
float script_quat_dot(Variable* a);
int script_quat_axis_angle(Variable* a);
int script_quat_from_eulers(Variable* a);
int script_quat_from_eulers_deg(Variable* a);
int script_eulers_quat(Variable* a);
int script_eulers_quat_deg(Variable* a);
int script_matrix_quat(Variable* a);
int script_quat_matrix(Variable* a);
int script_quat_slerp(Variable* a);
float script_dot(Variable* a);
float script_norme(Variable* a);
int script_normalise(Variable* a);
float script_normalise_ret(Variable* a);
int script_base1(Variable* a);
int script_base2(Variable* a);
int script_invmatrix(Variable* a);
int script_inv3x3matrix(Variable* a);
int script_transposematrix(Variable* a);
int script_getviewmatrix(Variable* a);
int script_getprojmatrix(Variable* a);
int script_getviewportmatrix(Variable* a);

// Vertex buffers of added objects and the partition boxes.
int script_vertexbuffer(Variable* a);
int script_vertexbuffer_noshadow(Variable* a);
int script_vertexbufferblending(Variable* a);
int script_vertexbufferblending_noshadow(Variable* a);
int script_updatevertexbuffer(Variable* a);
int script_updatevertexbufferblending(Variable* a);
int script_boxes(Variable* a);
// The partition boxes of ActualScene: a secondary scene's are grouped by its own lights, which
// the render device holds for the time of the call (at most its 1,024 records).
void ScriptBoxRefresh();
// The same for added object n's box alone.
void ScriptBoxRefresh(int n);

// The scene backup, buffers with flat normals, the looks of added objects. The backup: 1 once
// taken, the deep copies of the world and added objects with their counts, the render device's
// light records with their count (reachable until the program ends).
extern unsigned char savedscene;
extern CObject3D* savedWorldObjects[8192];
extern CObject3D* savedWorldObjectsAdded[8192];
extern int savednbWorldObjects, savednbWorldObjectsAdded, savednbLights;
extern CLightAPI savedLights[1024];
int script_save_scene(Variable* a);
int script_load_scene(Variable* a);
int script_clean_save(Variable* a);
int script_create_vb(Variable* a);
int script_create_vb_facenormals(Variable* a);
int script_create_vbwo_facenormals(Variable* a);
int script_set_envtex(Variable* a);
int script_set_added_glass(Variable* a);
int script_set_added_env(Variable* a);
int script_set_added_basic(Variable* a);
int script_set_added_2(Variable* a);
// Added object add (0 to 8,191; past the count the count follows) made from a formula surface.
int script_create_surface(Variable* a);
// Added object wo rendered from cam towards tgt, resampled to w x h and written as RGBA into the
// string variable named _buf (at most its storage).
int script_render_to_texture(Variable* a);
// img resampled to w x h in place (grey or RGBA): each target texel the truncated mean of four
// source texels, neighbours past the last column or row taken from it; a single target row or
// column takes the first. False (img unchanged) for sizes below 1 or an empty image.
bool ReDimWH(IMAGE_DATAS* img, int w, int h);

// Referents: added objects standing for an object of another scene file, by their attribute text.
int script_uploadreferent(Variable* a);
int script_uploadreferent2(Variable* a);
int script_changereferent(Variable* a);
int script_changereferent2(Variable* a);
int script_getscenereferent(Variable* a);
int script_getrefreferent(Variable* a);
int script_resetscenescript(Variable* a);
int script_replacereferentbox(Variable* a);
int script_replacereferentcyl(Variable* a);
int script_resetreferents(Variable* a);
int script_cleanreferents(Variable* a);

// Copies between the scene the script works on (ActualScene) and the edited scene (Scene), the
// animation texts of added objects, the editor's selected strip texture.
int script_uploadadded(Variable* a);
int script_uploadadded2(Variable* a);
int script_uploadaddedplaced(Variable* a);
int script_uploadaddedplaced2(Variable* a);
int script_replaceadded(Variable* a);
int script_replaceadded2(Variable* a);
int script_downloadadded(Variable* a);
int script_downloadadded2(Variable* a);
int script_downloadworld(Variable* a);
int script_downloadworld2(Variable* a);
int script_animscript(Variable* a);
int script_animscript2(Variable* a);
int script_gettextureindex(Variable* a);
