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

class CObject3D;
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
