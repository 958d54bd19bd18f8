// Objects from scripts, called entry by entry on a scene of their own: creation and its limits,
// the selection and the reads and writes of vertices, faces, skinning words and keys, the state
// and refinement of the selected mesh, relaxation, matrices and stored placements, bounds,
// mapping, welding and sorting, quaternions, vectors and matrices. Numbers outside what they
// address change nothing.
#include <gtest/gtest.h>

#include "core/editorhooks.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "mesh/tests/cgalmeshes.h"
#include "modelling/replicate.h"
#include "modelling/welding.h"
#include "render/3d_api_base.h"
#include "scene/banks.h"
#include "scene/secondary.h"
#include "scene/virtualobjects.h"
#include "animation/anim.h"
#include "modelling/boxes.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "image/image.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/script_objects.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Argument records of one call; structure arguments share the storage of `data`.
struct Args {
    // Eight records cover the longest call made here, which takes seven arguments. A record keeps
    // its contents between calls, so a later call through the same Args sets only the arguments
    // that change.
    Variable v[8];
    // Structure records point into this array, so an Args must stay alive and in place while it is
    // used, and what a built-in writes is read back from data[k]. Sixteen floats are the size of a
    // matrix, the largest structure passed.
    float data[8][16] = {};
    // Setting an integer changes the type and the value but leaves the record's other fields
    // alone. Turning a vector argument into an integer this way is how the tests pass an argument
    // of the wrong kind.
    Args& i(int k, int x) {
        v[k].type = VAR_INT;
        v[k].intValue = x;
        return *this;
    }
    Args& f(int k, float x) {
        v[k].type = VAR_FLOAT;
        v[k].floatValue = x;
        return *this;
    }
    // The text is borrowed, with length 0 as the mark, so the caller's string has to outlive the
    // call.
    Args& s(int k, const char* t) {
        v[k].type = VAR_STRING;
        v[k].text = (char*)t;
        v[k].length = 0;
        return *this;
    }
    // Only the listed values are written; the rest of data[k] keeps what it held. The structure
    // number tells the built-ins what the block is: the helpers below pass 0 for a vector, 1 for a
    // matrix and 3 for a quaternion.
    Args& block(int k, int structure, std::initializer_list<float> values) {
        v[k].type = VAR_BLOCK;
        v[k].structIndex = structure;
        v[k].floatData = data[k];
        int n = 0;
        for (float x : values) data[k][n++] = x;
        return *this;
    }
    // Called without values, it writes three zeros, so an output vector starts clean and an old
    // result cannot pass for a new one.
    Args& vec(int k, float x = 0, float y = 0, float z = 0) { return block(k, 0, {x, y, z}); }
    // The empty list leaves the sixteen floats as they are: a matrix can be filled before or after
    // this call, and an output matrix may still show its previous contents if nothing is written.
    Args& mat(int k) { return block(k, 1, {}); }
    Args& quat(int k, float s = 0, float x = 0, float y = 0, float z = 0) { return block(k, 3, {s, x, y, z}); }
    Variable* operator()() { return v; }
};

// Joins the function name and its message as "name: message" and clears the pending state. The
// copy into the string comes before the clearing, which resets the two pointers' source. Clearing
// matters to callers: while a message is pending, a further mismatch may answer 0 in place of -1,
// as the quaternion test shows.
std::string pendingError() {
    const char* e = SCRIPT_RUNTIME_ERROR.load();
    const char* fn = SCRIPT_RUNTIME_ERROR_FN.load();
    std::string s = std::string(fn ? fn : "") + ": " + (e ? e : "");
    ClearScriptRuntimeError();
    return e ? s : "";
}

// The pointer is taken by reference so that the table slot itself becomes null after the mesh is
// released. An empty slot is accepted, which lets the teardown walk whole tables that have gaps.
void freeMesh(CObject3D*& o) {
    if (!o) return;
    o->Free();
    delete o;
    o = nullptr;
}

// Gives a test its own empty scene behind ActualScene and clears the globals that the built-ins
// share: the selected mesh with its two numbers, the object banks, the replicate mesh and the
// pending error. The previous scene pointer is put back at the end.
struct Objects : ::testing::Test {
    ZOR scene;
    ZOR* previous = nullptr;
    void SetUp() override {
        previous = ActualScene;
        ActualScene = &scene;
        object_create = nullptr;
        added_create = world_create = -1;
        for (CObject3D*& b : Bank_Object) b = nullptr;
        ReplicateAdded = nullptr;
        ClearScriptRuntimeError();
    }
    void TearDown() override {
        // Freeing goes by the two counts, so a test that forces a count up or down has to restore
        // it first: a mesh beyond the count would leak. Null slots within the count do no harm.
        for (int k = 0; k < scene.NbAddedObjects; k++) freeMesh(scene.AddedObjects[k]);
        for (int k = 0; k < scene.NbWorldObjects; k++) freeMesh(scene.WorldObjects[k]);
        scene.NbAddedObjects = scene.NbWorldObjects = 0;
        for (CObject3D*& b : Bank_Object) freeMesh(b);
        freeMesh(ReplicateAdded);
        // The selected mesh was one of those freed above, so the selection must not survive into
        // the next test.
        object_create = nullptr;
        added_create = world_create = -1;
        ActualScene = previous;
        ClearScriptRuntimeError();
    }
    // Returns the number of the new added object, or -1 when none could be made. It makes the
    // object without selecting it.
    int cube(float x = 1, float y = 1, float z = 1) {
        Args a;
        return script_new_cube(a.f(0, x).f(1, y).f(2, z)());
    }
    int select(int n) {
        Args a;
        return script_select_object(a.i(0, n)());
    }
    // Reads through the built-in, so a mesh has to be selected. A failed read is reported by the
    // expectation, and zeros come back because the output vector starts cleared.
    CVector vertex(int n) {
        Args a;
        EXPECT_EQ(script_get_vertice2(a.i(0, n).vec(1)()), 0);
        return vmake(a.data[1][0], a.data[1][1], a.data[1][2]);
    }
    void setVertex(int n, float x, float y, float z) {
        Args a;
        EXPECT_EQ(script_set_vertice(a.i(0, n).vec(1, x, y, z)()), 0);
    }
};

TEST_F(Objects, CreationNumbersAndLimits) {
    // The scene's number reaches the mesh: the object made by script_new_object_a is expected in
    // SceneGroup 2, whereas the sphere made further down is in group 0.
    scene.SceneId = 2;
    Args a;
    // Added and world objects are numbered apart: the two added ones get 0 and 1, and the world
    // one starts again at 0. The later calls reuse the records with 4 vertices and 2 faces.
    EXPECT_EQ(script_new_object(a.i(0, 4).i(1, 2)()), 0);
    EXPECT_EQ(script_new_object_a(a()), 1);
    EXPECT_EQ(script_new_object_w(a()), 0);
    EXPECT_EQ(scene.NbAddedObjects, 2);
    EXPECT_EQ(scene.NbWorldObjects, 1);
    EXPECT_EQ(scene.AddedObjects[1]->SceneGroup, 2);
    EXPECT_EQ(scene.AddedObjects[1]->nVertices, 4);
    EXPECT_EQ(scene.AddedObjects[1]->Modified, 1);
    // Counts a mesh cannot have, and a full table: nothing made.
    const int refused[][2] = {{0, 1}, {-1, 1}, {3, -1}, {SCRIPT_MESH_MAX_COUNT + 1, 1}, {3, INT32_MAX}};
    // No vertices, a negative count on either side, one vertex over the limit and a huge face
    // count are all refused. The added count checked below is still 2. No faces at all is allowed,
    // as the bounds test uses.
    for (auto& r : refused) EXPECT_EQ(script_new_object(a.i(0, r[0]).i(1, r[1])()), -1) << r[0] << " " << r[1];
    EXPECT_EQ(script_new_sphere(a.f(0, 1).i(1, 1 << 20)()), -1);
    EXPECT_EQ(scene.NbAddedObjects, 2);
    // Only the count is raised, the slots stay empty; that is enough for the creators to find the
    // table full. It goes back to 2 before anything else is made, since new objects are numbered
    // from it.
    scene.NbAddedObjects = SCENE_OBJECTS;
    EXPECT_EQ(script_new_object(a.i(0, 3).i(1, 1)()), -1);
    EXPECT_EQ(cube(), -1);
    scene.NbAddedObjects = 2;
    // Primitives and copies.
    const int s = script_new_sphere(a.f(0, 2).i(1, 8)());
    ASSERT_EQ(s, 2);
    EXPECT_GT(scene.AddedObjects[s]->nFaces, 0);
    EXPECT_EQ(scene.AddedObjects[s]->SceneGroup, 0);
    EXPECT_EQ(script_new_grid(a.f(0, 1).f(1, 1).i(2, 4)()), 3);
    EXPECT_EQ(script_new_tore(a.f(0, 2).f(1, 0.5f).i(2, 8)()), 4);
    // A placement that is not zero shows that a duplicate takes it over along with the mesh: y
    // comes back as 2. Copies made from a bank behave differently and start at the origin.
    scene.AddedObjects[s]->Coo = vmake(1, 2, 3);
    EXPECT_EQ(script_new_duplicate(a.i(0, s)()), 5);
    EXPECT_EQ(scene.AddedObjects[5]->Coo.y, 2.0f);
    EXPECT_EQ(scene.AddedObjects[5]->nFaces, scene.AddedObjects[s]->nFaces);
    EXPECT_EQ(script_new_duplicate(a.i(0, 99)()), -1);
    EXPECT_EQ(script_new_duplicate(a.i(0, -1)()), -1);
    // modifyObject frees what it replaces; a selection of it follows.
    ASSERT_EQ(select(s), 0);
    EXPECT_EQ(script_modify_object(a.i(0, s).i(1, 10).i(2, 5)()), s);
    // The old mesh is freed by the replacement, so a selection still pointing at it would dangle.
    // The selection must now be the new mesh in the same slot, with 10 vertices.
    EXPECT_EQ(object_create, scene.AddedObjects[s]);
    EXPECT_EQ(script_get_vertices(a()), 10);
    // Objects 0 to 5 exist, so 6 is the first number past them. It is refused and does not append
    // an object.
    EXPECT_EQ(script_modify_object(a.i(0, 6).i(1, 10).i(2, 5)()), -1);
    EXPECT_EQ(scene.NbAddedObjects, 6);
}

TEST_F(Objects, BanksAndReplicate) {
    Args a;
    const int c = cube(2, 2, 2);
    // Position and rotation are set so that the zeros expected from the copies below mean
    // something.
    scene.AddedObjects[c]->Coo = vmake(5, 6, 7);
    scene.AddedObjects[c]->Rot = vmake(10, 20, 30);
    // With nothing stored in the bank or the replicate slot, the makers answer -1 and the count
    // stays at 1.
    EXPECT_EQ(script_new_object3(a()), -1);
    EXPECT_EQ(script_new_replicate(a()), -1);
    EXPECT_EQ(scene.NbAddedObjects, 1);
    // A number beyond the objects: the message under the setter's name, the slot as it was.
    EXPECT_EQ(script_set_object2(a.i(0, scene.NbAddedObjects)()), 0);
    EXPECT_EQ(pendingError(), "setObjectBank2: Number of -Additionnals- is overpassed.");
    // The setter returned 0 even though it refused the number, so only the message and the
    // untouched slot reveal it. Bank number 2 lives at index 1.
    EXPECT_EQ(Bank_Object[1], nullptr);
    int (*setters[])(Variable*) = {script_set_object1, script_set_object2, script_set_object3, script_set_object4,
                                   script_set_replicate};
    int (*makers[])(Variable*) = {script_new_object1, script_new_object2, script_new_object3, script_new_object4,
                                  script_new_replicate};
    // Setter k and maker k use the same store: the four banks, then the replicate mesh. The cube
    // is object 0 and a round adds one object, so round k produces number 1 + k.
    for (int k = 0; k < 5; k++) {
        EXPECT_EQ(setters[k](a.i(0, c)()), 0);
        EXPECT_EQ(setters[k](a.i(0, c)()), 0);  // the copy it held freed (ASan)
        const int n = makers[k](a());
        ASSERT_EQ(n, 1 + k);
        const CObject3D* o = scene.AddedObjects[n];
        EXPECT_EQ(o->Coo.x, 0.0f);
        EXPECT_EQ(o->Coo.z, 0.0f);
        EXPECT_EQ(o->Rot.y, 0.0f);
        // Six sides of two triangles make 12 faces: the copy carries the whole mesh, though it is
        // placed at the origin without rotation.
        EXPECT_EQ(o->nFaces, 12);
        EXPECT_EQ(o->Modified, 1);
    }
}

TEST_F(Objects, ScaleAddedScalesPositionsOnly) {
    const int c = cube();
    CObject3D* o = scene.AddedObjects[c];
    // Vertices are copied by value before the call, because the scaling rewrites the mesh in
    // place.
    std::vector<CVertex> before(o->Vertices, o->Vertices + o->nVertices);
    Args a;
    // With factors 2, 1 and 1 a position (x, y, z) becomes (2x, y, z). Normals are compared too:
    // the scale must not touch them.
    EXPECT_EQ(script_scale_add(a.i(0, c).f(1, 2).f(2, 1).f(3, 1)()), 0);
    for (int i = 0; i < o->nVertices; i++) {
        EXPECT_EQ(o->Vertices[i].Stok.x, 2 * before[(size_t)i].Stok.x);
        EXPECT_EQ(o->Vertices[i].Stok.y, before[(size_t)i].Stok.y);
        EXPECT_EQ(o->Vertices[i].Norm.x, before[(size_t)i].Norm.x);
    }
    EXPECT_EQ(script_scale_add(a.i(0, 3)()), -1);
}

TEST_F(Objects, SelectionKeepsOrClears) {
    for (int k = 0; k < 3; k++) cube();
    Args a;
    ASSERT_EQ(select(1), 0);
    EXPECT_EQ(added_create, 1);
    // A number outside the table fails and leaves the selection on object 1, unlike the empty slot
    // below, which clears it.
    EXPECT_EQ(select(5), -1);
    EXPECT_EQ(select(-1), -1);
    EXPECT_EQ(object_create, scene.AddedObjects[1]);
    EXPECT_EQ(added_create, 1);
    // An empty slot in range: nothing selected.
    freeMesh(scene.AddedObjects[2]);
    EXPECT_EQ(select(2), -1);
    EXPECT_EQ(object_create, nullptr);
    // Without a selected mesh the reads and writes answer -1, as a float for the weight. The
    // shadow switch is the exception here: it does nothing and returns 0.
    EXPECT_EQ(script_get_vertices(a()), -1);
    EXPECT_EQ(script_get_faces(a()), -1);
    EXPECT_EQ(script_set_vertice(a.i(0, 0).vec(1)()), -1);
    EXPECT_EQ(script_get_weight(a.i(0, 0).i(1, 0)()), -1.0f);
    EXPECT_EQ(script_setcoo(a()), -1);
    EXPECT_EQ(script_settagshadow(a.i(0, 1)()), 0);
    // A world object.
    EXPECT_EQ(script_new_object_w(a.i(0, 7).i(1, 3)()), 0);
    EXPECT_EQ(script_select_world(a.i(0, 0)()), 0);
    // One mesh is selected at a time: choosing a world object sets the added number to -1, so at
    // most one of the two numbers is valid.
    EXPECT_EQ(added_create, -1);
    EXPECT_EQ(world_create, 0);
    EXPECT_EQ(script_get_vertices(a()), 7);
    EXPECT_EQ(script_select_world(a.i(0, 1)()), -1);
    EXPECT_EQ(world_create, 0);
}

TEST_F(Objects, VertexAndFaceWords) {
    Args a;
    ASSERT_EQ(script_new_object(a.i(0, 4).i(1, 2)()), 0);
    ASSERT_EQ(select(0), 0);
    // The stored words and what reads them back.
    const struct {
        // The value goes in through one function and comes back through the other; read differs
        // from value wherever the stored field is narrower than an integer.
        int (*set)(Variable*);
        int (*get)(Variable*);
        int value, read;
    } words[] = {
        {script_set_ref, script_getref, 300, 44},
        {script_set_ref, script_getref, -1, 255},
        {script_set_facetexture, script_get_facetexture, 40000, -25536},
        {script_set_facetexture2, script_get_facetexture2, 65536 + 7, 7},
        {script_set_tag, script_gettag, 123456, 123456},
    };
    // The reference keeps 8 bits: 300 - 256 = 44, and -1 reads as 255. Both texture words keep 16
    // signed bits: 40000 - 65536 = -25536, and 65543 reads as 7. The tag keeps the whole integer.
    // The mesh has faces 0 and 1, so 2 is the first number refused.
    for (auto& w : words) {
        EXPECT_EQ(w.set(a.i(0, 1).i(1, w.value)()), 0);
        EXPECT_EQ(w.get(a.i(0, 1)()), w.read) << w.value;
        EXPECT_EQ(w.set(a.i(0, 2).i(1, w.value)()), -1);
        EXPECT_EQ(w.get(a.i(0, 2)()), -1);
        EXPECT_EQ(w.get(a.i(0, -1)()), -1);
    }
    // Bone indices are kept times four in 16 bits.
    EXPECT_EQ(script_set_index(a.i(0, 3).i(1, 0).i(2, 3)()), 0);
    EXPECT_EQ(object_create->Vertices[3].Index[0], 12);
    EXPECT_EQ(script_get_index(a.i(0, 3).i(1, 0)()), 3);
    EXPECT_EQ(script_set_index(a.i(0, 3).i(1, 0).i(2, 20000)()), 0);
    // 20000 * 4 = 80000, which wraps in 16 bits to 80000 - 65536 = 14464. Reading divides by four
    // again and gives 3616, so a large bone number does not survive the round trip.
    EXPECT_EQ(object_create->Vertices[3].Index[0], 14464);
    EXPECT_EQ(script_get_index(a.i(0, 3).i(1, 0)()), 3616);
    EXPECT_EQ(script_set_weight(a.i(0, 2).i(1, 3).f(2, 0.25f)()), 0);
    EXPECT_EQ(script_get_weight(a.i(0, 2).i(1, 3)()), 0.25f);
    // Slots outside 0 to 3 and vertices outside the mesh.
    const int slots[][2] = {{0, 4}, {0, -1}, {4, 0}, {-1, 0}};
    // A vertex has four skinning slots and the mesh four vertices, so 4 is one past the end in
    // both columns and -1 is before the start. The setters refuse the same pairs as the getters.
    for (auto& s : slots) {
        EXPECT_EQ(script_set_index(a.i(0, s[0]).i(1, s[1]).i(2, 1)()), -1);
        EXPECT_EQ(script_get_index(a.i(0, s[0]).i(1, s[1])()), -1);
        EXPECT_EQ(script_set_weight(a.i(0, s[0]).i(1, s[1]).f(2, 1)()), -1);
        EXPECT_EQ(script_get_weight(a.i(0, s[0]).i(1, s[1])()), -1.0f);
    }
    // Mapping: m[2] untouched; the named-variable form.
    EXPECT_EQ(script_set_vertice_map(a.i(0, 1).f(1, 0.25f).f(2, 0.75f)()), 0);
    EXPECT_EQ(script_get_map2(a.i(0, 1).vec(1, 9, 9, 9)()), 0);
    EXPECT_EQ(a.data[1][0], 0.25f);
    EXPECT_EQ(a.data[1][1], 0.75f);
    EXPECT_EQ(a.data[1][2], 9.0f);
    // This form takes the names of two script variables. They are looked up among the globals of
    // the running function, so a function with its variables has to be installed first.
    Fonction fn;
    Variable vars[2];
    vars[0].name = (char*)"u";
    vars[1].name = (char*)"w";
    vars[0].type = vars[1].type = VAR_FLOAT;
    fn.globals = vars;
    fn.nbGlobals = 2;
    function_in_execution = &fn;
    EXPECT_EQ(script_get_map(a.i(0, 1).s(1, "u").s(2, "w")()), 0);
    EXPECT_EQ(vars[0].floatValue, 0.25f);
    EXPECT_EQ(vars[1].floatValue, 0.75f);
    // One name exists and the other does not: the call fails as a whole and names itself in the
    // message.
    EXPECT_EQ(script_get_map(a.i(0, 1).s(1, "u").s(2, "nothere")()), -1);
    EXPECT_EQ(pendingError(), "getVertexMap: Pointer to unreferenced variable.");
    // The function and its variables live on this test's stack, so the global pointer and the
    // borrowed array are detached before they go.
    function_in_execution = nullptr;
    fn.globals = nullptr;
    fn.nbGlobals = 0;
    // A vector argument that is not a vector writes nothing.
    EXPECT_EQ(script_get_vertice2(a.i(0, 1).i(1, 5)()), -1);
    // A quaternion is a block like a vector but carries structure number 3, so being a block is
    // not enough to be accepted as a vector.
    EXPECT_EQ(script_get_vertice2(a.i(0, 1).quat(1)()), -1);
    // Faces: indices checked against the vertices; the quad needs two faces.
    EXPECT_EQ(script_set_face(a.i(0, 0).i(1, 0).i(2, 1).i(3, 2)()), 0);
    EXPECT_EQ(script_face_i2(a.i(0, 0)()), 2);
    // In order: a vertex one past the four of the mesh, a negative vertex, a face one past the two
    // of the mesh, a negative face. Face 0 must still hold the indices set before.
    const int bad[][4] = {{0, 0, 1, 4}, {0, -1, 1, 2}, {2, 0, 1, 2}, {-1, 0, 1, 2}};
    for (auto& b : bad) EXPECT_EQ(script_set_face(a.i(0, b[0]).i(1, b[1]).i(2, b[2]).i(3, b[3])()), -1);
    EXPECT_EQ(script_face_i2(a.i(0, 0)()), 2);
    // A quad fills the given face and the one after it, so the last face cannot start one.
    EXPECT_EQ(script_set_face_carre(a.i(0, 1).i(1, 0).i(2, 1).i(3, 2).i(4, 3)()), -1);
    // For this number the following face cannot be expressed in an integer: computing n + 1 would
    // overflow, so the check has to refuse it without relying on that sum.
    EXPECT_EQ(script_set_face_carre(a.i(0, INT32_MAX).i(1, 0).i(2, 1).i(3, 2).i(4, 3)()), -1);
    EXPECT_EQ(script_set_face_carre(a.i(0, 0).i(1, 0).i(2, 1).i(3, 2).i(4, 4)()), -1);
    EXPECT_EQ(script_set_face_carre(a.i(0, 0).i(1, 0).i(2, 1).i(3, 2).i(4, 3)()), 0);
    // The quad 0, 1, 2, 3 is split along the diagonal from 0 to 2: its second triangle, in face 1,
    // is 0, 2, 3.
    EXPECT_EQ(script_face_i0(a.i(0, 1)()), 0);
    EXPECT_EQ(script_face_i1(a.i(0, 1)()), 2);
    EXPECT_EQ(script_face_i2(a.i(0, 1)()), 3);
    EXPECT_EQ(script_face_i0(a.i(0, 2)()), -1);
    EXPECT_EQ(script_face_normal2(a.i(0, 2).vec(1)()), -1);
}

TEST_F(Objects, MorphKeys) {
    Args a;
    ASSERT_EQ(script_new_object(a.i(0, 3).i(1, 1)()), 0);
    ASSERT_EQ(select(0), 0);
    // 1025 keys and a negative count are refused, while 0 is a valid request that leaves the mesh
    // without keys.
    EXPECT_EQ(script_init_keys(a.i(0, 1025)()), -1);
    EXPECT_EQ(script_init_keys(a.i(0, -1)()), -1);
    EXPECT_EQ(script_init_keys(a.i(0, 0)()), 0);
    EXPECT_EQ(object_create->nKeys, 0);
    EXPECT_EQ(script_init_keys(a.i(0, 2)()), 0);
    EXPECT_EQ(script_init_keys(a.i(0, 3)()), 0);  // the arrays it replaces freed (ASan)
    EXPECT_EQ(script_set_vertice_key(a.i(0, 2).i(1, 1).vec(2, 4, 5, 6)()), 0);
    // A vertex takes six floats in a key, so vertex 2 starts at float 12 and its y is at 13. The
    // vector was (4, 5, 6), hence 5.
    EXPECT_EQ(object_create->Keys[1][12 + 1], 5.0f);
    // The first argument is the vertex and the second the key. Both run from 0 to 2 here, so 3 is
    // refused in either place.
    EXPECT_EQ(script_set_vertice_key(a.i(0, 3).i(1, 1).vec(2)()), -1);
    EXPECT_EQ(script_set_vertice_key(a.i(0, 0).i(1, 3).vec(2)()), -1);
    Args k;
    EXPECT_EQ(script_bounds_added_morph(k.i(0, 0).i(1, 1).vec(2).vec(3)()), 0);
    // The morph bounds are measured on the stored key, not on the mesh positions: the largest y of
    // key 1 is the 5 written above.
    EXPECT_EQ(k.data[3][1], 5.0f);
    EXPECT_EQ(script_bounds_added_morph(k.i(0, 0).i(1, 3).vec(2).vec(3)()), -1);
    EXPECT_EQ(script_init_keys(a.i(0, 0)()), 0);
}

TEST_F(Objects, StateFlags) {
    const int c = cube();
    Args a;
    CObject3D* o = scene.AddedObjects[c];
    ASSERT_EQ(select(c), 0);
    // The initial word is kept because only bit 8 may change: the expectations are built from it
    // and would also hold if the cube started with other bits set.
    const int status = o->Status2;
    EXPECT_EQ(script_settagshadow(a.i(0, 1)()), 0);
    // The same call twice shows that the bit is set, not flipped. The value 2 just after is
    // neither on nor off and leaves the word alone.
    EXPECT_EQ(script_settagshadow(a.i(0, 1)()), 0);
    EXPECT_EQ(o->Status2, (status | 8));
    EXPECT_EQ(script_settagshadow(a.i(0, 2)()), 0);
    EXPECT_EQ(o->Status2, (status | 8));
    EXPECT_EQ(script_settagshadow_added(a.i(0, c).i(1, 0)()), 0);
    EXPECT_EQ(o->Status2, status & ~8);
    EXPECT_EQ(script_settagshadow_added(a.i(0, 1).i(1, 0)()), -1);
    // Env starts at 1 and Modified at 0 so that both effects can be seen: the value 5 leaves Env
    // as it was, yet the mesh is still marked as modified.
    o->Env = 1;
    o->Modified = 0;
    EXPECT_EQ(script_envmap(a.i(0, 5)()), 0);
    EXPECT_EQ(o->Env, 1);
    EXPECT_EQ(o->Modified, 1);
    EXPECT_EQ(script_envmap(a.i(0, 0)()), 0);
    EXPECT_EQ(o->Env, 0);
    // setStatus declares no parameter: a call without one stores 0.
    Args none;
    EXPECT_EQ(script_set_status(none()), 0);
    EXPECT_EQ(o->Status2, 0);
    EXPECT_EQ(script_set_status(a.i(0, 10)()), 0);
    EXPECT_EQ(o->Status2, 10);
    // Names of 128 characters or more are cut to 127.
    const std::string name(300, 'n');
    EXPECT_EQ(script_setname(a.s(0, name.c_str())()), 0);
    EXPECT_EQ(std::string(o->Name), name.substr(0, 127));
    EXPECT_EQ(script_setcoo(a.f(0, 1).f(1, 2).f(2, 3)()), 0);
    EXPECT_EQ(script_setrot(a.f(0, 4).f(1, 5).f(2, 6)()), 0);
    EXPECT_EQ(o->Rot.z, 6.0f);
    // Clears the position and the rotation together, undoing the two calls before it.
    EXPECT_EQ(script_setdefault(a()), 0);
    EXPECT_EQ(o->Coo.y, 0.0f);
    EXPECT_EQ(o->Rot.z, 0.0f);
}

TEST_F(Objects, BackupRetrieveAndCentre) {
    const int c = cube();
    ASSERT_EQ(select(c), 0);
    Args a;
    // The original corner is read before the backup so that the restored one can be compared
    // exactly.
    const CVector v0 = vertex(0);
    // The backup must be taken before the edit: the retrieval brings back the vertices as they
    // were at this call.
    EXPECT_EQ(script_backup_object(a()), 0);
    setVertex(0, 10, 10, 10);
    EXPECT_EQ(vertex(0).x, 10.0f);
    EXPECT_EQ(script_retrieve_object(a()), 0);
    EXPECT_EQ(vertex(0).x, v0.x);
    EXPECT_EQ(vertex(0).z, v0.z);
    // Centred on the vertex average.
    for (int i = 0; i < object_create->nVertices; i++) object_create->Vertices[i].Stok.x += 3;
    // The mesh was pushed 3 along x. Once it is centred, its smallest and largest x are opposite,
    // so their sum is 0; the same test on y follows for the centring by bounds, after a shift of
    // 7.
    EXPECT_EQ(script_centered(a()), 0);
    Args b;
    EXPECT_EQ(script_bounds_added_stok(b.i(0, c).vec(1).vec(2)()), 0);
    EXPECT_NEAR(b.data[1][0] + b.data[2][0], 0.0f, 1e-5f);
    for (int i = 0; i < object_create->nVertices; i++) object_create->Vertices[i].Stok.y += 7;
    EXPECT_EQ(script_boundcentered(a()), 0);
    EXPECT_EQ(script_bounds_added_stok(b.i(0, c).vec(1).vec(2)()), 0);
    EXPECT_NEAR(b.data[1][1] + b.data[2][1], 0.0f, 1e-5f);
}

TEST_F(Objects, TagsOfACubeSide) {
    const int c = cube();
    ASSERT_EQ(select(c), 0);
    Args a;
    // Tags are cleared first so that the count below finds only faces marked by the next call.
    EXPECT_EQ(script_resettag(a()), 0);
    EXPECT_EQ(script_tagcoplanar(a.i(0, 0).i(1, 5)()), 0);
    int tagged = 0;
    const CVector n0 = object_create->Faces[0].Norm;
    for (int f = 0; f < object_create->nFaces; f++)
        if (script_gettag(a.i(0, f)()) == 5) {
            tagged++;
            // Unit normals with a dot product over 0.99 are within about 8 degrees. On a cube the
            // neighbouring sides give 0 and the opposite one -1, so only the side of face 0
            // passes.
            EXPECT_GT(object_create->Faces[f].Norm.dot(n0), 0.99f) << f;
        }
    // One side of the cube is two triangles.
    EXPECT_EQ(tagged, 2);
    // The cube has 12 faces, numbered 0 to 11, so 12 is the first one refused.
    const int refused[] = {-1, 12, INT32_MAX};
    for (int f : refused) {
        EXPECT_EQ(script_tagcoplanar(a.i(0, f).i(1, 1)()), -1);
        EXPECT_EQ(script_tagrecurs(a.i(0, f).i(1, 1)()), -1);
    }
    EXPECT_EQ(script_tagrecurs(a.i(0, 0).i(1, 3)()), 0);
}

TEST_F(Objects, RefinementReplacesTheSelection) {
    Args a;
    const int c = cube();
    ASSERT_EQ(script_new_object_w(a.i(0, 3).i(1, 1)()), 0);
    ASSERT_EQ(script_select_world(a.i(0, 0)()), 0);
    // Refinement works on added objects only. A selected world object gives -666, which a script
    // can tell from the -1 for no selection, and its single face is left alone.
    EXPECT_EQ(script_tesselate(a()), -666);
    EXPECT_EQ(script_RTPatch(a.i(0, 1)()), -666);
    EXPECT_EQ(script_get_faces(a()), 1);
    ASSERT_EQ(select(c), 0);
    EXPECT_EQ(script_tesselate(a()), 0);
    // A triangle is split into four, so 12 * 4 = 48.
    EXPECT_EQ(script_get_faces(a()), 48);
    // Refining builds another mesh in the same slot, so the selection has to move with it or the
    // following calls would use a freed mesh.
    EXPECT_EQ(object_create, scene.AddedObjects[c]);
    // No face here matches 12345: the call still succeeds, and the 48 faces stay as they are.
    EXPECT_EQ(script_tesselatesel(a.i(0, 12345)()), 0);
    EXPECT_EQ(script_get_faces(a()), 48);
    EXPECT_EQ(script_RTPatch(a.i(0, 1)()), 0);
    EXPECT_EQ(object_create, scene.AddedObjects[c]);
    EXPECT_GT(script_get_faces(a()), 48);
    object_create = nullptr;
    EXPECT_EQ(script_tesselate(a()), -1);
}

// One triangle i0 (0, 0, 0), i1 (3, 0, 0), i2 (0, 1, 0).
struct Relaxation : Objects {
    // The base setup has to run first: it installs the scene and clears the selection that the
    // calls below rely on. Object 0 stays selected for the tests, and its long first edge is the
    // one that the steps shorten.
    void SetUp() override {
        Objects::SetUp();
        Args a;
        ASSERT_EQ(script_new_object(a.i(0, 3).i(1, 1)()), 0);
        ASSERT_EQ(select(0), 0);
        setVertex(0, 0, 0, 0);
        setVertex(1, 3, 0, 0);
        setVertex(2, 0, 1, 0);
        ASSERT_EQ(script_set_face(a.i(0, 0).i(1, 0).i(2, 1).i(3, 2)()), 0);
    }
};

// The step of relaxation(1, h) on an edge a-b, written out.
void averagedStep(CVector& a, CVector& b, float h) {
    // d points from b to a, so u below does too and the signs of both new positions depend on this
    // order.
    const CVector d = vmake(a.x - b.x, a.y - b.y, a.z - b.z);
    const float L = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // An edge no longer than 2h is left alone. Written as a negation, the test also returns when L
    // is not a number, and for an h of zero or more it returns on a zero length, ahead of the
    // division by L.
    if (!(L > 2 * h)) return;
    const CVector u = vmake(d.x / L, d.y / L, d.z / L), m = vmake((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
    // a goes halfway to the point at distance h from the middle m, then b is put exactly 2h from
    // the new a. With a = (0, 0, 0), b = (3, 0, 0) and h = 0.5, u is (-1, 0, 0) and m.x is 1.5:
    // a.x = (0 + 1.5 - 0.5) / 2 = 0.5 and b.x = 0.5 + 1 = 1.5.
    a = vmake((a.x + m.x + h * u.x) / 2, (a.y + m.y + h * u.y) / 2, (a.z + m.z + h * u.z) / 2);
    b = vmake(a.x - 2 * h * u.x, a.y - 2 * h * u.y, a.z - 2 * h * u.z);
}

TEST_F(Relaxation, TriangleEdgesInOrder) {
    CVector P[3] = {vmake(0, 0, 0), vmake(3, 0, 0), vmake(0, 1, 0)};
    averagedStep(P[0], P[1], 0.5f);
    EXPECT_EQ(P[0].x, 0.5f);
    EXPECT_EQ(P[1].x, 1.5f);
    // The edges are taken one after the other on positions already moved, so this step starts from
    // the P[1] left by the first. Another order would give other numbers, and the built-in has to
    // follow this one.
    averagedStep(P[1], P[2], 0.5f);
    averagedStep(P[2], P[0], 0.5f);
    Args a;
    EXPECT_EQ(script_relaxation(a.i(0, 1).f(1, 0.5f)()), 0);
    for (int k = 0; k < 3; k++) {
        const CVector v = vertex(k);
        EXPECT_NEAR(v.x, P[k].x, 1e-5f) << k;
        EXPECT_NEAR(v.y, P[k].y, 1e-5f) << k;
    }
    // N below 1 changes nothing.
    EXPECT_EQ(script_relaxation(a.i(0, 0).f(1, 0.01f)()), 0);
    EXPECT_EQ(script_relaxation_mesh(a.i(0, 0)()), 0);
    // Neither call with a count of 0 moved the vertex. For the mesh form a count of -1 has a
    // meaning of its own, used in the next test.
    EXPECT_NEAR(vertex(0).x, P[0].x, 1e-5f);
}

TEST_F(Relaxation, RestLengths) {
    Args a;
    // The mapping of vertex 1 is set to see that measuring the rest lengths writes to the face and
    // leaves the vertex's mapping alone.
    object_create->Vertices[1].Map.Init(0.3f, 0.6f);
    // A count of -1 moves nothing: it records the present edge lengths in the face as rest
    // lengths. It has to come before the relaxing calls that compare against them.
    EXPECT_EQ(script_relaxation_mesh(a.i(0, -1)()), 0);
    const CFace& F = object_create->Faces[0];
    EXPECT_FLOAT_EQ(F.mp0.x, 3.0f);
    // The rest lengths follow the edges in order: from (0, 0, 0) to (3, 0, 0) is 3, from there to
    // (0, 1, 0) is the root of 9 + 1, and back to the start is 1.
    EXPECT_FLOAT_EQ(F.mp1.x, std::sqrt(10.0f));
    EXPECT_FLOAT_EQ(F.mp2.x, 1.0f);
    EXPECT_EQ(object_create->Vertices[1].Map.x, 0.3f);
    // Undeformed: nothing moves.
    EXPECT_EQ(script_relaxation_mesh(a.i(0, 10)()), 0);
    EXPECT_EQ(vertex(1).x, 3.0f);
    // The centred form brings an edge stretched to twice its rest length back about its middle.
    setVertex(0, -3, 0, 0);
    setVertex(1, 3, 0, 0);
    setVertex(2, 0, 100, 0);
    // The two edges to the far vertex are about 100 long; with a rest length of 1000 they count as
    // not stretched, so only the edge between vertices 0 and 1 moves anything.
    object_create->Faces[0].mp1.x = object_create->Faces[0].mp2.x = 1000;
    EXPECT_EQ(script_relaxation_mesh2(a.i(0, 1)()), 0);
    // That edge is 6 long against a rest length of 3. Brought back to 3 about its middle at x = 0,
    // it ends at -1.5 and 1.5.
    EXPECT_FLOAT_EQ(vertex(0).x, -1.5f);
    EXPECT_FLOAT_EQ(vertex(1).x, 1.5f);
    // A face with a vertex index past the mesh is skipped.
    object_create->Faces[0].v2 = 7;
    // The mesh has three vertices and the face now names vertex 7. Relaxing and measuring both
    // return 0 without using the face, and vertex 1 stays at 1.5.
    EXPECT_EQ(script_relaxation(a.i(0, 3).f(1, 0.1f)()), 0);
    EXPECT_EQ(script_relaxation_mesh(a.i(0, -1)()), 0);
    EXPECT_FLOAT_EQ(vertex(1).x, 1.5f);
    object_create = nullptr;
    EXPECT_EQ(script_relaxation(a.i(0, 1).f(1, 1)()), -1);
    EXPECT_EQ(script_relaxation_mesh2(a.i(0, 1)()), -1);
}

TEST_F(Objects, MatricesAndStoredPlacements) {
    const int c = cube();
    Args a;
    a.i(0, c).mat(1).mat(2);
    // In a row of sixteen floats the multiples of 5 are the diagonal of a 4 x 4 matrix, so this
    // writes the identity. The expression returns wherever an identity is needed.
    for (int k = 0; k < 16; k++) a.data[1][k] = a.data[2][k] = (float)(k % 5 == 0);
    // Scripts keep the translation in floats 3, 7 and 11, the end of the first three rows. The
    // extra 0.5 off the diagonal catches a copy that moves the translation but does not transpose
    // the rest.
    a.data[1][3] = 5, a.data[1][7] = 6, a.data[1][11] = 7, a.data[1][1] = 0.5f;
    EXPECT_EQ(script_set_matrices(a()), 0);
    const CMatrix& M = scene.AddedObjects[c]->MatrixObj;
    // The scene's matrix has the translation in its last row, so the setter transposes: script
    // float 3 arrives at m[3][0] and script float 1 at m[1][0]. The getter transposes back, which
    // the loop below checks float by float.
    EXPECT_EQ(M.m[3][0], 5.0f);
    EXPECT_EQ(M.m[3][1], 6.0f);
    EXPECT_EQ(M.m[3][2], 7.0f);
    EXPECT_EQ(M.m[1][0], 0.5f);
    Args b;
    EXPECT_EQ(script_get_add_matrices(b.i(0, c).mat(1)()), 0);
    for (int k = 0; k < 16; k++) EXPECT_EQ(b.data[1][k], a.data[1][k]) << k;
    EXPECT_EQ(script_get_add_or_matrices(b.i(0, c).mat(1)()), 0);
    // This variant does not return the translation stored above: float 3 reads 0 where the plain
    // getter gave 5.
    EXPECT_EQ(b.data[1][3], 0.0f);
    EXPECT_EQ(script_toggle_matrices(b.i(0, c).i(1, 7)()), 0);
    // The argument is a switch, not a number to store: 7 gives the mode word 512, and 0 gives 0.
    EXPECT_EQ(scene.AddedObjects[c]->Mode, 512);
    EXPECT_EQ(script_toggle_matrices(b.i(0, c).i(1, 0)()), 0);
    EXPECT_EQ(scene.AddedObjects[c]->Mode, 0);
    // Numbers outside the objects, and arguments that are no matrix.
    EXPECT_EQ(script_set_matrices(a.i(0, 1)()), -1);
    EXPECT_EQ(script_get_add_matrices(b.i(0, -1).mat(1)()), -1);
    EXPECT_EQ(script_get_wld_matrices(b.i(0, 0).mat(1)()), -1);
    EXPECT_EQ(script_get_wld_or_matrices(b.i(0, 0).mat(1)()), -1);
    // A vector has room for three floats only in the script's eyes, so the getter must refuse it
    // rather than write sixteen.
    EXPECT_EQ(script_get_add_matrices(b.i(0, c).vec(1)()), -1);
    // The world matrix belongs to the global renderer, so it is set here and not assumed.
    Render.World.Id();
    EXPECT_EQ(script_get_world_matrix(b.mat(0)()), 0);
    for (int k = 0; k < 16; k++) EXPECT_EQ(b.data[0][k], (float)(k % 5 == 0)) << k;

    // Only the second of the four stored placements is filled. It holds position, rotation and
    // scale, in the order of the rows of getters below.
    scene.AddedTransforms[c][1] = new AddedTransform{vmake(1, 2, 3), vmake(0, 45, 0), vmake(1, 1, 2)};
    // A row is a kind of value and a column is the placement number less one, so column 1 is the
    // only one that finds data.
    int (*getters[3][4])(Variable*) = {{script_position1, script_position2, script_position3, script_position4},
                                       {script_rotation1, script_rotation2, script_rotation3, script_rotation4},
                                       {script_scaling1, script_scaling2, script_scaling3, script_scaling4}};
    const float expected[3][3] = {{1, 2, 3}, {0, 45, 0}, {1, 1, 2}};
    const char* kinds[3] = {"getPositionAdded", "getRotationAdded", "getScalingAdded"};
    for (int w = 0; w < 3; w++)
        for (int k = 0; k < 4; k++) {
            Args v;
            const int r = getters[w][k](v.i(0, c).vec(1)());
            if (k == 1) {
                EXPECT_EQ(r, 0);
                for (int j = 0; j < 3; j++) EXPECT_EQ(v.data[1][j], expected[w][j]);
                continue;
            }
            EXPECT_EQ(r, -1);
            // A placement that was never stored gives -1 and a message under the built-in's own
            // name, made here from the kind and k + 1.
            EXPECT_EQ(pendingError(), std::string(kinds[w]) + std::to_string(k + 1) + ": Pointer to unreferenced variable.");
            // Object 1 does not exist: the answer is again -1, but without a message. Two failures
            // with the same result are told apart by the pending error alone.
            EXPECT_EQ(getters[w][k](v.i(0, 1).vec(1)()), -1);
            EXPECT_EQ(pendingError(), "");
        }
    // The test allocated this placement itself, so it releases it and empties the slot before the
    // scene is torn down.
    delete scene.AddedTransforms[c][1];
    scene.AddedTransforms[c][1] = nullptr;
}

TEST_F(Objects, Bounds) {
    Args a;
    ASSERT_EQ(script_new_object(a.i(0, 1).i(1, 0)()), 0);
    // The creators refuse a mesh with no vertices, so the count is forced to 0 and put back after
    // the check.
    scene.AddedObjects[0]->nVertices = 0;  // an object without vertices
    Args b;
    EXPECT_EQ(script_bounds_added_stok(b.i(0, 0).vec(1).vec(2)()), 0);
    // With no vertex to measure, the starting values come back: a minimum of 10000 above a maximum
    // of -10000. A script can recognise the empty box by this inversion.
    EXPECT_EQ(b.data[1][0], 10000.0f);
    EXPECT_EQ(b.data[2][2], -10000.0f);
    scene.AddedObjects[0]->nVertices = 1;
    ASSERT_EQ(script_new_object_w(a.i(0, 2).i(1, 0)()), 0);
    CObject3D* w = scene.WorldObjects[0];
    w->Vertices[0].Stok = vmake(-1, -1, -1);
    w->Vertices[1].Stok = vmake(1, 1, 1);
    w->Coo = vmake(10, 0, 0);
    EXPECT_EQ(script_bounds_world(b.i(0, 0).vec(1).vec(2)()), 0);
    // The mesh spans -1 to 1 and stands at x = 10, so its placed bounds are 9 and 11. The stok
    // form further down ignores the placement and gives 1.
    EXPECT_FLOAT_EQ(b.data[1][0], 9.0f);
    EXPECT_FLOAT_EQ(b.data[2][0], 11.0f);
    EXPECT_EQ(script_bounds_world_stok(b.i(0, 0).vec(1).vec(2)()), 0);
    EXPECT_FLOAT_EQ(b.data[2][0], 1.0f);
    // An instance measured on its mesh source, placed where it stands.
    const int c = cube(2, 2, 2);
    ASSERT_EQ(script_new_object(a.i(0, 1).i(1, 0)()), 2);
    // Object 2 has one vertex of its own but refers to the cube, so its bounds must come from the
    // cube's mesh with object 2's placement. At y = 5 the lowest and highest y add up to 10;
    // unplaced they add up to 0.
    scene.AddedObjects[2]->AddedReference = c;
    scene.AddedObjects[2]->Coo = vmake(0, 5, 0);
    EXPECT_EQ(script_bounds_added(b.i(0, 2).vec(1).vec(2)()), 0);
    EXPECT_NEAR(b.data[1][1] + b.data[2][1], 10.0f, 1e-4f);
    EXPECT_EQ(script_bounds_added_stok(b.i(0, 2).vec(1).vec(2)()), 0);
    EXPECT_NEAR(b.data[1][1] + b.data[2][1], 0.0f, 1e-4f);
    // There are three added objects, so 3 is the first number past them; the same numbers are also
    // beyond the single world object.
    const int outside[] = {-1, 3, 8192};
    for (int n : outside) {
        EXPECT_EQ(script_bounds_added(b.i(0, n).vec(1).vec(2)()), -1);
        EXPECT_EQ(script_bounds_world_stok(b.i(0, n).vec(1).vec(2)()), -1);
        EXPECT_EQ(script_bounds_world_morph(b.i(0, n).i(1, 0).vec(2).vec(3)()), -1);
    }
}

TEST_F(Objects, MappingWeldingAndReferences) {
    const int c = cube();
    CObject3D* o = scene.AddedObjects[c];
    Args a;
    // One known mapping on the whole mesh makes the result of the inversion predictable at any
    // vertex.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.Init(0.2f, 0.3f);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = f == 0;  // a face selection the built-ins clear
    o->Modified = 0;
    EXPECT_EQ(script_mapping_invert(a.i(0, c).i(1, 1).i(2, 0)()), 0);
    for (int i = 0; i < o->nVertices; i++) {
        // Only x was to be inverted: 1 - 0.2 = 0.8, while y keeps its 0.3.
        EXPECT_FLOAT_EQ(o->Vertices[i].Map.x, 0.8f) << i;
        EXPECT_FLOAT_EQ(o->Vertices[i].Map.y, 0.3f) << i;
    }
    EXPECT_EQ(o->Modified, 1);
    // 2 is not accepted as a switch: the call returns 0 and the mapping stays at 0.8.
    EXPECT_EQ(script_mapping_invert(a.i(0, c).i(1, 2).i(2, 2)()), 0);
    EXPECT_FLOAT_EQ(o->Vertices[0].Map.x, 0.8f);
    EXPECT_EQ(script_mesh_setref(a.i(0, c).i(1, 257)()), 0);
    // The reference keeps the low 8 bits: 257 - 256 = 1. Faces outside the old selection get it
    // too, so the selection did not limit the call.
    for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].ref, 1);
    // Every mapping on the whole object gives finite coordinates.
    int (*mappings[])(Variable*) = {script_mapping_planar,   script_mapping_spherical,    script_mapping_cylindrical,
                                    script_mapping_bounds,   script_mapping_bounds_ortho, script_mapping_left,
                                    script_mapping_right,    script_mapping_paradize};
    // The mappings differ in their results, so only what they share is checked: success, finite
    // coordinates, and -1 for an object number past the last. A division by a zero extent would
    // show up as a coordinate that is not finite.
    for (auto m : mappings) {
        EXPECT_EQ(m(a.i(0, c)()), 0);
        for (int i = 0; i < o->nVertices; i++) EXPECT_TRUE(std::isfinite(o->Vertices[i].Map.x + o->Vertices[i].Map.y));
        EXPECT_EQ(m(a.i(0, c + 1)()), -1);
    }
    EXPECT_EQ(script_mapping_scale(a.i(0, c).f(1, 2).f(2, 3)()), 0);
    EXPECT_EQ(script_mapping_bounds_xyz(a.i(0, c).vec(1, -1, -1, -1).vec(2, 1, 1, 1)()), 0);
    // meshApply moves positions and normals.
    Args m;
    m.i(0, c).mat(1);
    for (int k = 0; k < 16; k++) m.data[1][k] = (float)(k % 5 == 0);
    m.data[1][7] = 4;  // translation y
    const float y0 = o->Vertices[0].Stok.y;
    EXPECT_EQ(script_mesh_applyx(m()), 0);
    // The matrix is the identity with 4 in float 7, the script's place for a y translation, so
    // positions rise by 4.
    EXPECT_FLOAT_EQ(o->Vertices[0].Stok.y, y0 + 4);
    // Welding the cube's 24 corners (three per position, each with its own mapping).
    ASSERT_EQ(select(c), 0);
    EXPECT_EQ(script_mesh_linear_full(a.i(0, c)()), 0);
    // Welding puts a new mesh in the slot, and the selection must follow it, as after a
    // refinement.
    EXPECT_EQ(object_create, scene.AddedObjects[c]);
    EXPECT_EQ(script_get_vertices(a()), 8);
    // The welded mesh starts without face marks: both tag words are cleared, whatever the earlier
    // calls left there.
    for (int f = 0; f < object_create->nFaces; f++) {
        EXPECT_EQ(object_create->Faces[f].tag, 0);
        EXPECT_EQ(object_create->Faces[f].tag2, 0);
    }
    EXPECT_EQ(script_mesh_linear(a.i(0, 9)()), -1);
}

// A scan of the archive welded by meshLinear answers what the welder answers called directly.
TEST_F(Objects, MeshLinearOfAScan) {
    CObject3D* e = cgalmesh::Load("elephant");
    ASSERT_TRUE(e);
    // The reference weld comes first: the built-in later replaces the mesh in slot 0, after which
    // e may no longer be used. The tolerances given here have to match those of the built-in for
    // the counts to agree.
    CObject3D* direct = ConvertLinear(e, SMALLF, SMALLF2 * 0.1f);
    ASSERT_TRUE(direct);
    // Placing the mesh in the table hands it to the scene, whose teardown frees whatever the slot
    // holds by then.
    scene.AddedObjects[0] = e;
    scene.NbAddedObjects = 1;
    Args a;
    EXPECT_EQ(script_mesh_linear(a.i(0, 0)()), 0);
    EXPECT_EQ(scene.AddedObjects[0]->nVertices, direct->nVertices);
    EXPECT_EQ(scene.AddedObjects[0]->nFaces, direct->nFaces);
    // The reference result never entered a table, so the test has to free it.
    freeMesh(direct);
}

TEST_F(Objects, BubbleSort) {
    Fonction fn;
    Variable vars[2];
    // The two arrays form the pairs (30, 3), (10, 1) and (20, 2), which must stay together while
    // they are sorted.
    int n[3] = {30, 10, 20};
    // The fourth value has no partner in n. Being the smallest, it would move to the front if the
    // sort ran past the shorter array.
    float z[4] = {3, 1, 2, 0};
    vars[0].name = (char*)"n";
    vars[0].type = VAR_INT_ARRAY;
    vars[0].intData = n;
    vars[0].length = 3;
    vars[1].name = (char*)"z";
    vars[1].type = VAR_FLOAT_ARRAY;
    vars[1].floatData = z;
    vars[1].length = 4;
    fn.globals = vars;
    fn.nbGlobals = 2;
    function_in_execution = &fn;
    Args a;
    EXPECT_EQ(script_bubble_sort(a.s(0, "n").s(1, "z").i(2, 0)(), nullptr), 0);
    // A count of 0 sorts nothing, so the first value is still 3.
    EXPECT_EQ(z[0], 3.0f);
    // More than the shorter array holds: three entries sorted.
    EXPECT_EQ(script_bubble_sort(a.s(0, "n").s(1, "z").i(2, 1000000)(), nullptr), 0);
    EXPECT_EQ(z[0], 1.0f);
    EXPECT_EQ(z[2], 3.0f);
    EXPECT_EQ(z[3], 0.0f);
    EXPECT_EQ(n[0], 10);
    EXPECT_EQ(n[1], 20);
    EXPECT_EQ(n[2], 30);
    // The array kinds may be given the other way round, floats first and integers second.
    EXPECT_EQ(script_bubble_sort(a.s(0, "z").s(1, "n").i(2, 3)(), nullptr), 0);
    EXPECT_EQ(script_bubble_sort(a.s(0, "n").s(1, "nothere").i(2, 3)(), nullptr), -1);
    EXPECT_EQ(pendingError(), "bubbleSort: Pointer to unreferenced variable.");
    function_in_execution = nullptr;
    fn.globals = nullptr;
    fn.nbGlobals = 0;
}

GTEST_TEST(ScriptQuaternions, ProductsAndMismatches) {
    // No fixture clears the globals for this test, so a message left by another one is dropped
    // first. Otherwise the first mismatch might answer 0 instead of -1.
    ClearScriptRuntimeError();
    Args a;
    // The identity times a gives a; a float or an int scalar on either side scales it.
    EXPECT_EQ(script_quat_mul_vect_float(a.quat(0).quat(1, 1).quat(2, 0.5f, 1, 2, 3)()), 0);
    // A quaternion is stored scalar first, then x, y, z, so index 3 is z.
    EXPECT_EQ(a.data[0][3], 3.0f);
    EXPECT_EQ(script_quat_mul_vect_float(a.quat(0).f(1, 2.0f).quat(2, 0.5f, 1, 2, 3)()), 0);
    // The scalar 2 doubles the components: 0.5 becomes 1 and 3 becomes 6. The integer form below
    // does the same, 2 * 2 = 4.
    EXPECT_EQ(a.data[0][0], 1.0f);
    EXPECT_EQ(a.data[0][3], 6.0f);
    EXPECT_EQ(script_quat_mul_vect_float(a.quat(0).quat(1, 0.5f, 1, 2, 3).i(2, 2)()), 0);
    EXPECT_EQ(a.data[0][2], 4.0f);
    // A vector is the pure quaternion (0, v): i j = k.
    EXPECT_EQ(script_quat_mul_vect_float(a.quat(0).quat(1, 0, 1, 0, 0).vec(2, 0, 1, 0)()), 0);
    EXPECT_EQ(a.data[0][3], 1.0f);
    EXPECT_EQ(script_quat_mul_vect_float(a.quat(0).vec(1, 1, 0, 0).quat(2, 0, 0, 1, 0)()), 0);
    EXPECT_EQ(a.data[0][3], 1.0f);
    // A matrix: the message and -1, nothing written; again while it is pending: 0.
    a.quat(0, 7, 7, 7, 7).mat(1).quat(2, 1);
    EXPECT_EQ(script_quat_mul_vect_float(a()), -1);
    EXPECT_EQ(a.data[0][0], 7.0f);
    // The message of the call before is deliberately still pending here; pendingError, which
    // clears it, comes only afterwards.
    EXPECT_EQ(script_quat_mul_vect_float(a()), 0);
    EXPECT_EQ(pendingError(), "quaternionMul: only must be quaternions.");
    const struct {
        // The expected text includes the script's name for the built-in, since that is what a
        // script's author sees.
        int (*fn)(Variable*);
        const char* error;
    } refused[] = {
        {script_quat_id, "quaternionId: 1st must be quaternion."},
        {script_quat_add, "quaternionAdd: only must be quaternions."},
        {script_quat_sub, "quaternionSub: only must be quaternions."},
        {script_quat_div, "quaternionDiv: 1st and 2nd must be quaternions, 3rd float."},
        {script_quat_conjugate, "quaternionConjugate: only must be quaternions."},
        {script_quat_inverse, "quaternionInverse: only must be quaternions."},
        {script_quat_normalise, "quaternionNormalize: only must be quaternion."},
        {script_quat_axis_angle, "quaternionFromAxisAngle: 1st must be quaternion, 2nd vector, 3rd float."},
        {script_quat_from_eulers, "quaternionFromEulers: 1st must be quaternion, 2nd vector."},
        {script_eulers_quat_deg, "eulersFromQuaternionDegrees: 1st must be vector, 2nd quaternion."},
        {script_matrix_quat, "matrixFromQuaternion: 1st must be matrix, 2nd quaternion."},
        {script_quat_matrix, "quaternionFromMatrix: 1st must be quaternion, 2nd matrix."},
        {script_quat_slerp, "quaternionSlerp: 1st, 2nd, 3rd must be quaternions."},
    };
    // Four integers are wrong for any function of the table. Reading the message clears it, which
    // the next round needs: with one still pending, the next function might not answer -1.
    for (auto& r : refused) {
        Args b;
        EXPECT_EQ(r.fn(b.i(0, 1).i(1, 2).i(2, 3).i(3, 4)()), -1) << r.error;
        EXPECT_EQ(pendingError(), r.error);
    }
    Args b;
    EXPECT_EQ(script_quat_norme(b.i(0, 1)()), -1.0f);
    EXPECT_EQ(pendingError(), "quaternionNorm: only must be quaternion.");
    // The first argument is right and the second is not, so both operands have to be checked.
    // These functions return a float, hence -1.0f as their failure value.
    EXPECT_EQ(script_quat_dot(b.quat(0).i(1, 1)()), -1.0f);
    EXPECT_EQ(pendingError(), "quaternionDot: only must be quaternions.");
}

GTEST_TEST(ScriptQuaternions, Conversions) {
    ClearScriptRuntimeError();
    Args r, d;
    EXPECT_EQ(script_quat_from_eulers(r.quat(0).vec(1, 1.5707964f, 0, 0)()), 0);
    EXPECT_EQ(script_quat_from_eulers_deg(d.quat(0).vec(1, 90, 0, 0)()), 0);
    // 1.5707964 radians are 90 degrees, so the two forms must give the same quaternion component
    // by component.
    for (int k = 0; k < 4; k++) EXPECT_NEAR(r.data[0][k], d.data[0][k], 1e-5f) << k;
    Args e;
    e.vec(0).block(1, 3, {d.data[0][0], d.data[0][1], d.data[0][2], d.data[0][3]});
    EXPECT_EQ(script_eulers_quat_deg(e()), 0);
    // The sign is left open: only the size of the angle about x is compared.
    EXPECT_NEAR(std::fabs(e.data[0][0]), 90.0f, 1e-3f);
    Args m;
    // quat(1, 1) has scalar 1 and a zero vector part, the rotation by nothing, so its matrix is
    // the identity.
    EXPECT_EQ(script_matrix_quat(m.mat(0).quat(1, 1)()), 0);
    for (int k = 0; k < 16; k++) EXPECT_EQ(m.data[0][k], (float)(k % 5 == 0)) << k;
    // A quaternion through its matrix and back.
    Args q, back;
    q.mat(0).block(1, 3, {d.data[0][0], d.data[0][1], d.data[0][2], d.data[0][3]});
    EXPECT_EQ(script_matrix_quat(q()), 0);
    back.quat(0).block(1, 1, {});
    // The record declares a matrix but writes no values; the sixteen floats come from the matrix
    // just computed.
    std::memcpy(back.data[1], q.data[0], sizeof(float) * 16);
    EXPECT_EQ(script_quat_matrix(back()), 0);
    const float dot = back.data[0][0] * d.data[0][0] + back.data[0][1] * d.data[0][1] + back.data[0][2] * d.data[0][2] +
                      back.data[0][3] * d.data[0][3];
    // A quaternion and its negative are the same rotation, and the way back through the matrix may
    // return either. The absolute dot product is 1 for both, which a comparison by component would
    // not allow.
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
    Args s;
    // A parameter of 1 is the far end of the interpolation, so the third argument has to come
    // back.
    EXPECT_EQ(script_quat_slerp(s.quat(0).quat(1, 1).block(2, 3, {d.data[0][0], d.data[0][1], d.data[0][2], d.data[0][3]}).f(3, 1)()), 0);
    for (int k = 0; k < 4; k++) EXPECT_NEAR(s.data[0][k], d.data[0][k], 1e-5f);
    // Zero stays zero; a division by 0 leaves the destination.
    Args z;
    EXPECT_EQ(script_quat_normalise(z.quat(0)()), 0);
    EXPECT_EQ(z.data[0][0], 0.0f);
    // The components are (0, 3, 0, 4), so the norm is the root of 9 + 16, which is 5.
    EXPECT_EQ(script_quat_norme(z.quat(0, 0, 3, 0, 4)()), 5.0f);
    EXPECT_EQ(script_quat_inverse(z.quat(0, 9).quat(1)()), 0);
    // The destination started at 9 and is now 0: the inverse of a zero quaternion is written as
    // zero, while the division by 0 just below writes nothing and returns -1.
    EXPECT_EQ(z.data[0][0], 0.0f);
    EXPECT_EQ(script_quat_div(z.quat(0, 9).quat(1, 2).f(2, 0)()), -1);
    EXPECT_EQ(z.data[0][0], 9.0f);
    // An integer divisor is accepted as well: 2 / 4 = 0.5, with no integer division.
    EXPECT_EQ(script_quat_div(z.quat(0, 9).quat(1, 2).i(2, 4)()), 0);
    EXPECT_EQ(z.data[0][0], 0.5f);
    // Even the refused division by 0 raised no message; only arguments of the wrong kind do so in
    // these tests.
    EXPECT_EQ(pendingError(), "");
}

GTEST_TEST(ScriptQuaternions, VectorsAndMatrices) {
    Args v;
    // Returns the length before normalising: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A
    // zero vector returns 0 and stays zero.
    EXPECT_EQ(script_normalise_ret(v.vec(0, 3, 0, 4)()), 5.0f);
    EXPECT_FLOAT_EQ(v.data[0][0], 0.6f);
    EXPECT_FLOAT_EQ(v.data[0][2], 0.8f);
    EXPECT_EQ(script_normalise_ret(v.vec(0)()), 0.0f);
    EXPECT_EQ(script_normalise(v.vec(0)()), 0);
    EXPECT_EQ(v.data[0][0], 0.0f);
    EXPECT_EQ(script_norme(v.vec(0, 0, 0, 2)()), 2.0f);
    // 1 * 4 + 2 * 5 + 3 * 6 = 32.
    EXPECT_EQ(script_dot(v.vec(0, 1, 2, 3).vec(1, 4, 5, 6)()), 32.0f);
    EXPECT_EQ(script_base1(v.vec(0, 0, 1, 0).vec(1)()), 0);
    // Turning the input vector round turns this base vector round too: -1 for (0, 1, 0) and 1 for
    // (0, -1, 0).
    EXPECT_EQ(v.data[1][0], -1.0f);
    EXPECT_EQ(script_base1(v.vec(0, 0, -1, 0).vec(1)()), 0);
    EXPECT_EQ(v.data[1][0], 1.0f);
    EXPECT_EQ(script_base2(v.vec(0, 0, 1, 0).vec(1)()), 0);
    // Transposed twice, inverted, the 3x3 inverse without the translation.
    Args m;
    m.mat(0);
    // Scales 2, 4 and 8 on the diagonal and the translation (5, 6, 7) in floats 3, 7 and 11. The
    // different numbers make a swapped axis visible.
    const float start[16] = {2, 0, 0, 5, 0, 4, 0, 6, 0, 0, 8, 7, 0, 0, 0, 1};
    std::memcpy(m.data[0], start, sizeof start);
    EXPECT_EQ(script_transposematrix(m()), 0);
    // The 5 moved from float 3 to float 12 and the 0 from there took its place. The second
    // transposition has to restore the sixteen floats exactly.
    EXPECT_EQ(m.data[0][3], 0.0f);
    EXPECT_EQ(script_transposematrix(m()), 0);
    for (int k = 0; k < 16; k++) EXPECT_EQ(m.data[0][k], start[k]);
    EXPECT_EQ(script_invmatrix(m()), 0);
    EXPECT_FLOAT_EQ(m.data[0][0], 0.5f);
    // The inverse halves x after taking the 5 away, so its translation is -5 / 2 = -2.5.
    EXPECT_FLOAT_EQ(m.data[0][3], -2.5f);
    // The inversion worked in place, so the starting matrix is loaded again.
    std::memcpy(m.data[0], start, sizeof start);
    EXPECT_EQ(script_inv3x3matrix(m()), 0);
    // Float 5 is the y scale, 1 / 4 = 0.25. The translation column of this form is 0, where the
    // full inverse had -2.5.
    EXPECT_FLOAT_EQ(m.data[0][5], 0.25f);
    EXPECT_EQ(m.data[0][3], 0.0f);
    EXPECT_EQ(m.data[0][7], 0.0f);
    EXPECT_EQ(m.data[0][11], 0.0f);
    // Singular: left as it was, -1.
    float singular[16] = {};
    std::memcpy(m.data[0], singular, sizeof singular);
    m.data[0][15] = 1;
    EXPECT_EQ(script_invmatrix(m()), -1);
    EXPECT_EQ(script_inv3x3matrix(m()), -1);
    EXPECT_EQ(m.data[0][0], 0.0f);
    EXPECT_EQ(m.data[0][15], 1.0f);
    // The record is turned into a vector first, so this -1 comes from the kind of argument and not
    // from a singular matrix.
    EXPECT_EQ(script_invmatrix(m.vec(0)()), -1);
    Render.View.Id();
    Render.View.m[3][1] = 9;
    EXPECT_EQ(script_getviewmatrix(m.mat(0)()), 0);
    // The renderer's m[3][1], the y translation, arrives in the script's float 7, the same
    // transposition as for object matrices.
    EXPECT_EQ(m.data[0][7], 9.0f);
    EXPECT_EQ(script_getprojmatrix(m.mat(0)()), 0);
    EXPECT_EQ(script_getviewportmatrix(m.mat(0)()), 0);
}

}  // namespace

namespace {

TEST_F(Objects, SceneBackupAndTwoRestores) {
    Args a;
    cube();
    cube(2, 2, 2);
    ASSERT_EQ(script_new_object_w(a.i(0, 5).i(1, 2)()), 0);
    // Lights are part of the backup, although they live in the renderer and not in the scene; a
    // count and a range are set to be recognised later.
    Render.NumberOfLights = 2;
    Render.Lights[1].Range = 33;
    EXPECT_EQ(script_save_scene(a()), 0);
    EXPECT_EQ(script_save_scene(a()), 0);  // the backup it replaces freed (ASan)
    // Restoring twice shows that loading copies from the backup and does not use it up.
    for (int round = 0; round < 2; round++) {
        ASSERT_EQ(select(0), 0);
        // Damages what was saved: an object is freed, the count lowered and the lights changed.
        // The count goes down by hand because freeMesh only empties the slot.
        freeMesh(scene.AddedObjects[1]);
        scene.NbAddedObjects = 1;
        Render.NumberOfLights = 0;
        Render.Lights[1].Range = 1;
        EXPECT_EQ(script_load_scene(a()), 0);
        EXPECT_EQ(object_create, nullptr);  // the selected mesh went with the scene's
        EXPECT_EQ(scene.NbAddedObjects, 2);
        EXPECT_EQ(scene.NbWorldObjects, 1);
        EXPECT_EQ(scene.AddedObjects[0]->nFaces, 12);
        EXPECT_EQ(scene.WorldObjects[0]->nVertices, 5);
        EXPECT_EQ(Render.NumberOfLights, 2);
        EXPECT_EQ(Render.Lights[1].Range, 33.0f);
    }
    EXPECT_EQ(script_clean_save(a()), 0);
    // With the backup dropped, loading still returns 0 but leaves no objects and no lights, so a
    // script must not load after cleaning if it wants to keep its scene.
    EXPECT_EQ(script_load_scene(a()), 0);
    EXPECT_EQ(scene.NbAddedObjects, 0);
    EXPECT_EQ(scene.NbWorldObjects, 0);
    EXPECT_EQ(Render.NumberOfLights, 0);
}

TEST_F(Objects, LooksAndFlatNormals) {
    const int c = cube();
    CObject3D* o = scene.AddedObjects[c];
    Args a;
    // The looks exclude each other: glass sets bit 4 of Status and leaves Env at 0, the
    // environment look clears that bit and sets Env to 1, and the basic look sets Env back to 0.
    EXPECT_EQ(script_set_added_glass(a.i(0, c)()), 0);
    EXPECT_TRUE(o->Status & 4);
    EXPECT_EQ(o->Env, 0);
    EXPECT_EQ(script_set_added_env(a.i(0, c)()), 0);
    EXPECT_FALSE(o->Status & 4);
    EXPECT_EQ(o->Env, 1);
    EXPECT_EQ(script_set_added_basic(a.i(0, c)()), 0);
    EXPECT_EQ(o->Env, 0);
    EXPECT_EQ(script_set_added_2(a.i(0, c).i(1, 10)()), 0);
    EXPECT_EQ(o->Status2, 10);
    const struct {
        int (*fn)(Variable*);
        const char* name;
    } looks[] = {{script_set_added_glass, "setAddedGlass"}, {script_set_added_env, "setAddedEnvMapping"},
                 {script_set_added_basic, "setAddedBasic"}, {script_set_added_2, "setAddedSecondary"}};
    // The scene has one object, so number 1 is past the end. These setters return 0 even then, and
    // the message is the only sign of the refusal.
    for (auto& l : looks) {
        EXPECT_EQ(l.fn(a.i(0, 1).i(1, 0)()), 0);
        EXPECT_EQ(pendingError(), std::string(l.name) + ": Number of -Additionnals- is overpassed.");
    }
    EXPECT_EQ(script_set_envtex(a.i(0, c).i(1, 40)()), 0);
    for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].nT2, 40);
    EXPECT_EQ(script_set_envtex(a.i(0, -3).i(1, 40)()), 0);
    // Without a render device only the normals change: each vertex takes its last face's.
    o->Faces[0].Norm = vmake(0, 0, 7);
    EXPECT_EQ(script_create_vb_facenormals(a.i(0, c)()), 0);
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        for (int v : {F.v0, F.v1, F.v2}) {
            // Faces are walked in order, so a later face overwrites the normal that an earlier one
            // gave a shared vertex. The last face found is therefore the one whose normal must
            // remain.
            int last = -1;
            for (int g = 0; g < o->nFaces; g++)
                if (o->Faces[g].v0 == v || o->Faces[g].v1 == v || o->Faces[g].v2 == v) last = g;
            EXPECT_EQ(o->Vertices[v].Norm.z, o->Faces[last].Norm.z);
        }
    }
    // There is no world object 0 and no added object 5; both calls return 0 without doing
    // anything.
    EXPECT_EQ(script_create_vbwo_facenormals(a.i(0, 0)()), 0);
    EXPECT_EQ(script_create_vb(a.i(0, 5)()), 0);
}

TEST_F(Objects, VertexBufferNumbersAndTheLightSwap) {
    const int c = cube();
    Args a;
    int (*builders[])(Variable*) = {script_vertexbuffer, script_vertexbuffer_noshadow, script_vertexbufferblending,
                                    script_vertexbufferblending_noshadow, script_updatevertexbuffer,
                                    script_updatevertexbufferblending};
    // Only object 0 exists, so -1 and 1 are the nearest numbers outside on either side.
    for (auto b : builders) {
        EXPECT_EQ(b(a.i(0, -1)()), -1);
        EXPECT_EQ(b(a.i(0, 1)()), -1);
    }
    // Faces without vertices: nothing done, the placement word kept.
    ASSERT_EQ(script_new_object(a.i(0, 1).i(1, 1)()), 1);
    scene.AddedObjects[1]->nVertices = 0;
    // 512 is the word that the matrix switch stores. The call must leave it alone when there is
    // nothing to build.
    scene.AddedObjects[1]->Mode = 512;
    EXPECT_EQ(script_updatevertexbuffer(a.i(0, 1)()), 0);
    EXPECT_EQ(scene.AddedObjects[1]->Mode, 512);
    scene.AddedObjects[1]->nVertices = 1;
    // Without the editor's rebuild the call is logged and fails.
    scene.AddedObjects[c]->Mode = 512;
    // The log is shared by the whole process, so it is emptied first; its last line then belongs
    // to the call below.
    ClearEditorServiceLog();
    EXPECT_EQ(script_updatevertexbuffer(a.i(0, c)()), -1);
    const std::vector<std::string> log = EditorServiceLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "UpdateVertexBufferAdded 0");
    // A secondary scene's boxes: the device ends with its own lights, also with more than it holds.
    Render.NumberOfLights = 3;
    // Ranges 10, 11 and 12 identify the device's own lights. The scene's lights all have range 1,
    // so one left on the device after the call would be noticed.
    for (int i = 0; i < 3; i++) Render.Lights[i].Range = 10.0f + (float)i;
    scene.NbLights = 5000;
    for (int i = 0; i < NUMBER_OF_LIGHTS; i++) scene.LightRecords[i].Range = 1.0f;
    EXPECT_EQ(script_boxes(a()), 0);
    EXPECT_EQ(Render.NumberOfLights, 3);
    for (int i = 0; i < 3; i++) EXPECT_EQ(Render.Lights[i].Range, 10.0f + (float)i);
    // The forced count of 5000 is far from what the scene really has, so it is taken back before
    // the scene is torn down.
    scene.NbLights = 0;
}

}  // namespace

namespace {

// Adds to the scene what referents need: ten cubes, numbered 0 to 9, and a second scene that is
// ready in slot 5 with one named mesh. An object uploaded by a test therefore gets number 10.
struct Referents : Objects {
    // The referent scene in slot 5: world object 0 a 2 x 4 x 2 box named "door".
    SecondaryScene* second = nullptr;
    std::string folder;
    void SetUp() override {
        Objects::SetUp();
        // Tests of this group write to the global folder, so its text is copied here and written
        // back at the end.
        folder = str_directory_zor;
        for (int k = 0; k < 10; k++) cube();
        second = new SecondaryScene;
        second->Scene = new ZOR;
        second->Ready = 1;
        CObject3D* door = new CObject3D;
        door->Cube(2, 4, 2);
        std::snprintf(door->Name, sizeof door->Name, "door");
        second->Scene->WorldObjects[0] = door;
        second->Scene->NbWorldObjects = 1;
        SCENES[5] = second;
    }
    void TearDown() override {
        // The slot is emptied before the scene behind it is released, so the global table never
        // points at freed memory. The mesh goes before its scene, and the base teardown, which
        // frees the cubes, runs last.
        SCENES[5] = nullptr;
        freeMesh(second->Scene->WorldObjects[0]);
        second->Scene->NbWorldObjects = 0;
        delete second->Scene;  // the record leaves its scene to the scene's freeing
        second->Scene = nullptr;
        delete second;
        nbOnTheFlyObjects = 0;
        DelSceneItems.Free();
        std::snprintf(str_directory_zor, sizeof str_directory_zor, "%s", folder.c_str());
        Objects::TearDown();
    }
    // Added object wo linked to the door through virtual object row 0.
    void link(int wo, float scale) {
        nbOnTheFlyObjects = 1;
        VirtualObject& r = OnTheFlyObjects[0];
        std::memset((void*)&r, 0, sizeof r);
        std::snprintf(r.ReferentName, sizeof r.ReferentName, "door");
        r.SceneSlot = 5;
        // An index and a kind of -1 mean that the row is not resolved yet: the door has to be
        // found by its name in slot 5.
        r.ReferentIndex = r.ReferentKind = -1;
        r.Scale = scale;
        r.Owner = &scene;
        r.OwnerIndex = wo;
        // The link runs both ways: the row names its owner scene and object, and the object names
        // its row, 0.
        scene.AddedObjects[wo]->VirtualObject = 0;
    }
};

TEST_F(Referents, UploadTextAndReadBacks) {
    Args a;
    ClearEditorServiceLog();
    const int n = script_uploadreferent(a.vec(0, 1, 2, 3).vec(1, 0, 90, 0).s(2, "level2.zor").s(3, "door").f(4, 1.5f)());
    ASSERT_EQ(n, 10);
    CObject3D* o = scene.AddedObjects[10];
    ASSERT_TRUE(o->KeyNames);
    // The object carries its referent as text, one keyword to a line, with the scale written to
    // three decimals: 1.5 becomes 1.500. The read-backs below parse this same text.
    EXPECT_STREQ(o->KeyNames, "ZOR \"level2.zor\"\nREF \"door\"\nSCALE 1.500\n");
    EXPECT_STREQ(o->Name, "TAG");
    EXPECT_EQ(o->Coo.z, 3.0f);
    EXPECT_EQ(o->Rot.y, 90.0f);
    EXPECT_EQ(o->Faces[0].nT, 1023);
    EXPECT_EQ(DirtVirtualObjects, 1);
    char buffer[64] = "unchanged";
    // The read-backs write straight into the string argument they are given, so the record needs
    // real storage and its size. The copy placed in r.v[1] shares the buffer.
    Variable out;
    out.type = VAR_STRING;
    out.text = buffer;
    out.length = sizeof buffer;
    Args r;
    r.i(0, 10);
    r.v[1] = out;
    EXPECT_EQ(script_getscenereferent(r()), 1);
    EXPECT_STREQ(buffer, "level2.zor");
    EXPECT_EQ(script_getrefreferent(r()), 1);
    EXPECT_STREQ(buffer, "door");
    // The read-back stops at the string's storage.
    r.v[1].length = 4;
    EXPECT_EQ(script_getscenereferent(r()), 1);
    // Four bytes hold three characters and the terminator, so "level2.zor" is cut to "lev" and the
    // return value is still 1.
    EXPECT_STREQ(buffer, "lev");
    r.v[1].length = sizeof buffer;
    // Other keywords, and none.
    std::free(o->KeyNames);
    // The text is allocated with strdup because it is released with free later. SECONDARY is read
    // as a scene name just like ZOR.
    o->KeyNames = strdup("SECONDARY \"other.zor\"\n");
    EXPECT_EQ(script_getscenereferent(r()), 1);
    EXPECT_STREQ(buffer, "other.zor");
    std::strcpy(buffer, "kept");
    // This text has no REF line: the answer is 0 and the buffer is not touched, so a script has to
    // look at the return value before using the string.
    EXPECT_EQ(script_getrefreferent(r()), 0);
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(script_getscenereferent(r.i(0, 99)()), 0);
    // A long name is written whole.
    const std::string longName(5000, 'x');
    const int m = script_uploadreferent2(
        a.vec(0).vec(1).s(2, longName.c_str()).s(3, "door").s(4, "shade").f(5, 2.0f)());
    ASSERT_EQ(m, 11);
    // The second form adds a SHADER line between REF and SCALE, and 5000 characters pass through
    // uncut.
    EXPECT_EQ(std::string(scene.AddedObjects[11]->KeyNames),
              "ZOR \"" + longName + "\"\nREF \"door\"\nSHADER \"shade\"\nSCALE 2.000\n");
    // A full table makes nothing.
    const int count = scene.NbAddedObjects;
    scene.NbAddedObjects = SCENE_OBJECTS;
    EXPECT_EQ(script_uploadreferent(a.vec(0).vec(1).s(2, "a").s(3, "b").f(4, 1)()), -1);
    scene.NbAddedObjects = count;
}

TEST_F(Referents, ChangeAndReset) {
    Args a;
    // The cubes are 0 to 9, so 10 is one past the end. The call returns 0, and the refusal is only
    // told by the message.
    EXPECT_EQ(script_changereferent(a.i(0, 10).s(1, "x.zor").s(2, "y").f(3, 1)()), 0);
    EXPECT_EQ(pendingError(), "addedChangeReferent: Number of -Additionnals- is overpassed.");
    EXPECT_EQ(script_changereferent2(a.i(0, -1).s(1, "x.zor").s(2, "y").s(3, "f").f(4, 1)()), 0);
    EXPECT_EQ(pendingError(), "addedChangeReferentFunc: Number of -Additionnals- is overpassed.");
    link(3, 1.0f);
    OnTheFlyObjects[0].ReferentIndex = 0;
    OnTheFlyObjects[0].ReferentKind = 0;
    // The previous text is released (ASan) and the virtual object unresolved; the interpreter
    // keeps a text whose scene file exists.
    std::snprintf(str_directory_zor, sizeof str_directory_zor, "%s", KESTOMAR_TEST_SCRATCH);
    FILE* f = std::fopen((std::string(KESTOMAR_TEST_SCRATCH) + "/x.zor").c_str(), "wb");
    ASSERT_TRUE(f);
    // The file may be empty: it only has to exist under the folder set above.
    std::fclose(f);
    // The earlier text must come from the heap, because the change releases it.
    scene.AddedObjects[3]->KeyNames = strdup("old text");
    EXPECT_EQ(script_changereferent(a.i(0, 3).s(1, "x.zor").s(2, "y").f(3, 0.5f)()), 0);
    EXPECT_STREQ(scene.AddedObjects[3]->KeyNames, "ZOR \"x.zor\"\nREF \"y\"\nSCALE 0.500\n");
    EXPECT_EQ(script_resetscenescript(a.i(0, 3)()), 0);
    // After the reset the object has no text at all. Number 30, outside the objects, is passed
    // over with 0.
    EXPECT_EQ(scene.AddedObjects[3]->KeyNames, nullptr);
    EXPECT_EQ(script_resetscenescript(a.i(0, 30)()), 0);
    EXPECT_EQ(script_resetreferents(a()), 0);
    EXPECT_EQ(oldnbwoadded, -1);
    EXPECT_EQ(script_cleanreferents(a()), 0);
}

TEST_F(Referents, ReplacedByBoxAndCylinder) {
    Args a;
    link(2, 1.0f);
    scene.AddedObjects[2]->KeyNames = strdup("ZOR \"level2.zor\"\nREF \"door\"\nSCALE 1.000\n");
    // A position away from the origin shows later that the replacement stands where the
    // placeholder stood.
    scene.AddedObjects[2]->Coo = vmake(7, 0, 0);
    // The referent scene still loading: the placeholder stays.
    second->Ready = 0;
    CObject3D* before = scene.AddedObjects[2];
    EXPECT_EQ(script_replacereferentbox(a.i(0, 2)()), 0);
    EXPECT_EQ(scene.AddedObjects[2], before);
    second->Ready = 1;
    // The selection is put on the object about to be replaced, so that the move of the selection
    // to the new mesh can be checked.
    ASSERT_EQ(select(2), 0);
    EXPECT_EQ(script_replacereferentbox(a.i(0, 2)()), 0);
    CObject3D* box = scene.AddedObjects[2];
    ASSERT_NE(box, before);
    EXPECT_EQ(object_create, box);
    // The new mesh keeps its link to the row, its placement and its text, so it can still be
    // resolved to the real referent later.
    EXPECT_EQ(box->VirtualObject, 0);
    EXPECT_EQ(box->Coo.x, 7.0f);
    ASSERT_TRUE(box->KeyNames);
    Args b;
    EXPECT_EQ(script_bounds_added_stok(b.i(0, 2).vec(1).vec(2)()), 0);
    // The box is nine tenths of the door in its three dimensions: 2 * 0.9 = 1.8 and 4 * 0.9 = 3.6.
    EXPECT_NEAR(b.data[2][0] - b.data[1][0], 1.8f, 1e-5f);
    EXPECT_NEAR(b.data[2][1] - b.data[1][1], 3.6f, 1e-5f);
    EXPECT_NEAR(b.data[2][2] - b.data[1][2], 1.8f, 1e-5f);
    EXPECT_EQ(script_replacereferentcyl(a.i(0, 2)()), 0);
    EXPECT_EQ(script_bounds_added_stok(b.i(0, 2).vec(1).vec(2)()), 0);
    // The cylinder has the door's full height of 4, not the 3.6 of the box it replaces, so it is
    // measured on the referent and not on the object now in the slot.
    EXPECT_NEAR(b.data[2][1] - b.data[1][1], 4.0f, 1e-4f);
    // The door's base is 2 by 2, with a diagonal of the root of 8, about 2.83. The radius is at
    // most 0.3 of it, 0.85, so the width is at most about 1.70.
    EXPECT_LE(b.data[2][0] - b.data[1][0], 2 * 0.3f * std::sqrt(8.0f) + 1e-4f);
    EXPECT_EQ(script_replacereferentbox(a.i(0, 12)()), 0);
    EXPECT_EQ(pendingError(), "replaceReferentbyBox: Number of -Additionnals- is overpassed.");
    // A scaled referent copy.
    OnTheFlyObjects[0].Scale = 2.0f;
    CObject3D* copy = VirtualObjectReferentOf(ActualScene, 2);
    ASSERT_TRUE(copy);
    CVector mi, ma;
    Box(copy, mi, ma);
    // The row's scale of 2 is applied to the copy: the height of 4 becomes 8. The copy belongs to
    // the caller, which frees it below.
    EXPECT_NEAR(ma.y - mi.y, 8.0f, 1e-4f);
    freeMesh(copy);
    // Object 0 was never linked to a row, so it has no referent.
    EXPECT_EQ(VirtualObjectReferentOf(ActualScene, 0), nullptr);
}

TEST_F(Objects, CopiesWithinTheEditedScene) {
    ZOR* saved = ActualScene;
    ActualScene = &Scene;
    // This test works on the global Scene, which may already hold objects. Numbers are therefore
    // counted from these two values, and the cleanup goes back to them.
    const int added = Scene.NbAddedObjects, world = Scene.NbWorldObjects;
    CObject3D* c = new CObject3D;
    c->Cube(1, 1, 1);
    // 77 is there to be lost: the world copy below starts with Status2 at 0 and the placed copy
    // has 2, so neither takes over the source's word.
    c->Status2 = 77;
    Scene.AddedObjects[Scene.NbAddedObjects++] = c;
    Args a;
    EXPECT_EQ(script_uploadadded(a.i(0, added)()), world);
    EXPECT_EQ(Scene.WorldObjects[world]->Status2, 0);
    EXPECT_EQ(Scene.WorldObjects[world]->Modified, 1);
    EXPECT_EQ(script_uploadaddedplaced2(a.i(0, added).vec(1, 1, 2, 3).vec(2, 0, 45, 0)()), added + 1);
    EXPECT_EQ(Scene.AddedObjects[added + 1]->Status2, 2);
    EXPECT_EQ(Scene.AddedObjects[added + 1]->Coo.y, 2.0f);
    // The placement goes to the object and also to the animation's starting position and rotation
    // under the same number; they have to agree.
    EXPECT_EQ(Anim.startPositionAdded[added + 1].z, 3.0f);
    EXPECT_EQ(Anim.startRotationAdded[added + 1].y, 45.0f);
    // The numbers just outside the world table, -1 and the count itself, return 0, and a valid one
    // returns 1. Here 0 means that nothing was replaced.
    EXPECT_EQ(script_replaceadded(a.i(0, added).i(1, -1)()), 0);
    EXPECT_EQ(script_replaceadded(a.i(0, added).i(1, Scene.NbWorldObjects)()), 0);
    EXPECT_EQ(script_replaceadded(a.i(0, added).i(1, world)()), 1);
    EXPECT_EQ(script_downloadworld2(a.i(0, world)()), added + 2);
    EXPECT_EQ(script_downloadadded(a.i(0, 9999)()), -1);
    EXPECT_EQ(script_animscript2(a.i(0, added).s(1, "")()), 0);
    ASSERT_TRUE(Scene.AddedObjects[added]->KeyNames);
    EXPECT_EQ(Scene.AddedObjects[added]->KeyNames[0], 0);
    EXPECT_EQ(script_animscript(a.i(0, -1).s(1, "x")()), -1);
    ClearEditorServiceLog();
    EXPECT_EQ(script_gettextureindex(a()), 0);
    // Only what this test appended is freed, from the remembered counts upward, and then the
    // counts go back. ActualScene is restored last so that the fixture tears down its own scene.
    for (int k = added; k < Scene.NbAddedObjects; k++) freeMesh(Scene.AddedObjects[k]);
    for (int k = world; k < Scene.NbWorldObjects; k++) freeMesh(Scene.WorldObjects[k]);
    Scene.NbAddedObjects = added;
    Scene.NbWorldObjects = world;
    ActualScene = saved;
}

}  // namespace

namespace {

TEST_F(Objects, SurfaceFromAFormula) {
    cube();
    Args a;
    // A ball of radius 3: x² + y² + z² = 9, on cells of 0.5.
    a.i(0, 0).i(1, 0).i(2, 900).i(3, 7).i(4, 2).s(5, "x*x+y*y+z*z").s(6, "");
    EXPECT_EQ(script_create_surface(a()), 0);  // the cube it replaces freed (ASan)
    ASSERT_EQ(scene.NbAddedObjects, 1);
    CObject3D* o = scene.AddedObjects[0];
    ASSERT_GT(o->nFaces, 100);
    // The fourth and fifth arguments, 7 and 2, are the two texture numbers of the faces.
    EXPECT_EQ(o->Faces[0].nT, 7);
    EXPECT_EQ(o->Faces[0].nT2, 2);
    EXPECT_EQ(o->Env, 1);
    EXPECT_EQ(o->Status2, 2);
    Args b;
    EXPECT_EQ(script_bounds_added_stok(b.i(0, 0).vec(1).vec(2)()), 0);
    // The ball of radius 3 must reach from -3 to 3 on the three axes. The tolerance of 0.1 is well
    // below the cell size, so vertices have to lie on the surface and not on the grid.
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(b.data[1][k], -3.0f, 0.1f);
        EXPECT_NEAR(b.data[2][k], 3.0f, 0.1f);
    }
    for (int i = 0; i < o->nVertices; i++) EXPECT_FALSE(o->Vertices[i].Stok.isNan());
    // Past the count: the count follows, the slots between are empty.
    a.i(0, 4);
    // Slot 4 is asked for while the count is 1: the count becomes 4 + 1 = 5, and slots 1 to 3 stay
    // null. Code that walks the table has to expect such gaps.
    EXPECT_EQ(script_create_surface(a()), 0);
    EXPECT_EQ(scene.NbAddedObjects, 5);
    for (int k = 1; k < 4; k++) EXPECT_EQ(scene.AddedObjects[k], nullptr);
    EXPECT_NE(scene.AddedObjects[4], nullptr);
    // Numbers outside the table and formulas that do not compile make nothing.
    EXPECT_EQ(script_create_surface(a.i(0, SCENE_OBJECTS)()), 0);
    EXPECT_EQ(script_create_surface(a.i(0, -1)()), 0);
    // Number 6 is within the table, so it is the unfinished formula that is refused here. The
    // return value is 0 for success and refusal alike; only the unchanged count tells.
    EXPECT_EQ(script_create_surface(a.i(0, 6).s(5, "x*(y+")()), 0);
    EXPECT_EQ(scene.NbAddedObjects, 5);
}

}  // namespace

namespace {

// The editor's off-screen shot of an object, standing in: a 10 x 6 image, red where the object
// is (all of it here), its eye and target kept.
CVector shotEye;
// Stands in for the editor's hook with the same signature. The image it fills is allocated here
// with malloc and handed over through img; the eye is kept so that the test can check what the
// built-in passed on.
void redShot(CObject3D*, IMAGE_DATAS* img, CVector eye, CVector, int, int) {
    shotEye = eye;
    img->X = 10;
    img->Y = 6;
    img->Grey = 0;
    img->data = (unsigned char*)std::malloc(10 * 6 * 4);
    // 10 * 6 = 60 texels of four bytes: red and alpha at 255, green and blue at 0. A uniform
    // picture stays the same under resampling, so the test can expect exact bytes at any size.
    for (int k = 0; k < 60; k++) {
        img->data[4 * k] = 255;
        img->data[4 * k + 1] = img->data[4 * k + 2] = 0;
        img->data[4 * k + 3] = 255;
    }
}

GTEST_TEST(ScriptObjectShots, ResamplingKeepsTheLastTexel) {
    IMAGE_DATAS img = {};
    img.X = img.Y = 2;
    // A grey image has one byte per texel, so four bytes are the two rows 0, 100 and 200, 40.
    img.Grey = 1;
    img.data = (unsigned char*)std::malloc(4);
    const unsigned char px[4] = {0, 100, 200, 40};
    std::memcpy(img.data, px, 4);
    ASSERT_TRUE(ReDimWH(&img, 2, 2));
    // Even at an unchanged size a texel becomes the mean of itself, its right neighbour, the one
    // below and the one across: 340 >> 2 = 85.
    EXPECT_EQ(img.data[0], (0 + 100 + 200 + 40) >> 2);
    // In the last column there is no right neighbour, so the column itself is used twice: 280 >> 2
    // = 70. In the last corner the same texel counts four times and stays 40.
    EXPECT_EQ(img.data[1], (100 + 100 + 40 + 40) >> 2);
    EXPECT_EQ(img.data[3], 40);
    // One row: the first row's texels, no division by zero.
    ASSERT_TRUE(ReDimWH(&img, 3, 1));
    EXPECT_EQ(img.X, 3);
    EXPECT_EQ(img.Y, 1);
    // A size of zero or less is refused, and the image can still be freed below.
    EXPECT_FALSE(ReDimWH(&img, 0, 4));
    EXPECT_FALSE(ReDimWH(&img, 4, -1));
    std::free(img.data);
}

TEST_F(Objects, RenderAddedToTextureFillsTheBuffer) {
    const int c = cube();
    Fonction fn;
    Variable vars[1];
    // The storage is larger than the length the variable declares and is filled with 7, so a byte
    // written past the end can be seen.
    std::vector<char> storage(9000, 7);
    vars[0].name = (char*)"buf";
    vars[0].type = VAR_STRING;
    vars[0].text = storage.data();
    // 64 * 32 texels of four bytes are exactly 8192 bytes.
    vars[0].length = 8192;
    fn.globals = vars;
    fn.nbGlobals = 1;
    function_in_execution = &fn;
    Args a;
    a.i(0, c).vec(1, 0, 0, 5).vec(2).s(3, "buf").i(4, 64).i(5, 32).i(6, 1);
    ClearEditorServiceLog();
    // Without the editor's hook no picture can be made: the call fails, and the log names the
    // service that was asked for.
    EXPECT_EQ(script_render_to_texture(a()), -1);
    ASSERT_FALSE(EditorServiceLog().empty());
    EXPECT_EQ(EditorServiceLog().back(), "CreateNewTextureFromObjectSingle");
    CREATE_NEW_TEXTURE_FROM_OBJECT_SINGLE = redShot;
    EXPECT_EQ(script_render_to_texture(a()), 0);
    EXPECT_EQ(shotEye.z, 5.0f);
    // The hook gave 10 x 6 texels and the script asked for 64 x 32, so the picture was resampled
    // on its way into the buffer.
    for (int k = 0; k < 64 * 32; k++) {
        ASSERT_EQ((unsigned char)storage[(size_t)(4 * k)], 255) << k;
        ASSERT_EQ(storage[(size_t)(4 * k + 1)], 0) << k;
    }
    EXPECT_EQ(storage[8192], 7);  // exactly 8,192 bytes
    // A buffer smaller than the picture takes what it holds; one row divides by nothing.
    vars[0].length = 100;
    storage.assign(9000, 7);
    // One row of 64 texels needs 256 bytes and the variable has 100, so 25 texels are written and
    // byte 100 keeps its 7.
    EXPECT_EQ(script_render_to_texture(a.i(5, 1)()), 0);
    EXPECT_EQ((unsigned char)storage[99], 255);  // the last byte written: texel 24's alpha
    EXPECT_EQ(storage[98], 0);
    EXPECT_EQ(storage[100], 7);
    EXPECT_EQ(script_render_to_texture(a.s(3, "nothere")()), -1);
    EXPECT_EQ(script_render_to_texture(a.s(3, "buf").i(4, 0)()), -1);
    // The width is still 0 from the call before, which alone would give -1. The answer 0 with this
    // message shows that the object number is checked first.
    EXPECT_EQ(script_render_to_texture(a.i(0, 5)()), 0);
    EXPECT_EQ(pendingError(), "renderAddedToTexture: Number of -Additionnals- is overpassed.");
    // The hook and the running function are global, so both are cleared for the tests that follow.
    CREATE_NEW_TEXTURE_FROM_OBJECT_SINGLE = nullptr;
    function_in_execution = nullptr;
    fn.globals = nullptr;
    fn.nbGlobals = 0;
}

}  // namespace
