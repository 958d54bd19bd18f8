// The scene scripts' physics: environments (a world per number, with its fixed mesh and
// bookkeeping in the scene), their collision meshes and planes, the plain, sub-step and threaded
// steps, the bodies of added objects ("props"), of clones and of impostors, the matrix built-ins,
// the fixed objects collected in PhysicGEN, and the run's start and stop.
//
// Scene fields (scene/zor.h): EnvPhysic, EnvSubstepTime, EnvKeyTime, EnvTransformationWO,
// EnvCollisionFunction per environment; PhysicEnvObjectsVoid (an environment's fixed mesh),
// PhysicEnvObjects (a world object's collision copy), PhysicEnvAdded (an added object's collision
// copy) with PhysicEnvAddedMesh (its collision-mesh number), WaterVoxelMesh (the voxel copy),
// AddedPhysicBodies (an added object's body) and AddedPhysicSlot (its environment, -666 none),
// AddedProp (its body style), ImpostorProps (the impostor records).
//
// Threads: everything runs on the script's thread except the threaded step, which runs one
// environment's step on a worker of its own. The world's idle flag (CPhysic::Ready) is the
// hand-over: the starter clears it, the worker's last write to the world sets it (release), and
// every built-in that reads or changes that world or its bodies waits for it first (acquire). The
// worker is joined by the wait, by the environment's deletion or re-creation, and by the stop.
#pragma once

#include <cstdint>

#include "core/maths.h"

class CObject3D;
class CPhysic;
class CPhysicObject;
class Variable;
class ZOR;
struct ImpostorProperties;

// Settings read when worlds, meshes and bodies are made (their start values; the run's start puts
// back only the solver iterations and the rest thresholds). PHYSIC_ITERATIONS, ENV_RESPONSE,
// ENV_FRICTION, OBJ_RESPONSE, OBJ_FRICTION, STATIC_METHOD_VALUE, K_MUL_MASS and
// MUL_MASS_SECONDARY are scriptlib/runservices.h's, PHYSIC_APPROXIMATION physics/physic.h's,
// BUILD_ORHOBSP_2D and DIM_ORTHOBSP collision/bsportho.h's, NITER_ENVPHYSIC script_vars.h's.
extern int SCALE_TIME_MUL;                  // 2
extern unsigned char EnabledScaledTime;     // 0
extern int PHYSIC_LOD;                      // 0
extern float MASSADDENV;                    // -1: masses from the volume
extern unsigned char ACTIVATE_LOD_FOR_PHYSIC;  // 0
extern int VALUE_SPHERE_PARTITION;          // -1: 3 cells for 32 faces or fewer, else 4
extern unsigned char PHYSIC_FULL_PROCESSING;   // 0: calculateEnvPhysic steps once, scaled

constexpr int PHYSIC_ENVIRONMENTS = 8192;
constexpr int PHYSIC_CLONES = 16384;
constexpr int PHYSIC_NO_ENV = -666;

// The world of environment e of scene z, null when e is outside the table or has none.
CPhysic* EnvWorld(ZOR* z, int e);
// Waits until no threaded step of environment e runs (its worker joined); nothing without a world.
void WaitEnvPhysic(ZOR* z, int e);
// Environment e torn down: its worker joined, its world reset, freed and emptied; with
// `fixedMesh` its fixed mesh freed too. Collision copies the world held and that were replaced
// meanwhile go with it.
void TearDownEnvPhysic(ZOR* z, int e, bool fixedMesh);

// The body of added object n made (or remade) in environment env; nothing without a world. n must
// be an added object of z.
void addaddedtoenv(ZOR* z, int env, int n);
// The body of clone n of z (a clone of an added object) or of impostor record r made or remade in
// environment env with the shape kind (0 box tree, 1 sphere, 2 mesh, 3 full mesh); nothing
// without a world or when the record's source is not an added object of z.
void addclonetoenv(ZOR* z, int env, int n, int kind);
void addimpostorstoenv(ZOR* z, int env, ImpostorProperties* r, int kind);
// A body out of every environment of z that holds it, then freed with its mesh.
void ReleaseEnvBody(ZOR* z, CPhysicObject*& body);

// One step handed to a worker: the environment, the frame time and the scene it was started in.
struct PhysicCalcJob {
    int env;
    float DT;
    ZOR* scene;
};

// The run's physics start (the bookkeeping emptied, every added object out of the environments,
// the solver iterations back to 10, the rest thresholds 0.03) and stop (every worker joined,
// every body freed, every world destroyed, every collision copy freed; the fixed meshes stay).
void ScriptPhysicsStart(ZOR& z);
void ScriptPhysicsStop(ZOR& z);

// ---------------------------------------------------------------- built-ins
// Environments and their settings.
int script_create_env_physic(Variable* a);
int script_create_env_physic_void(Variable* a);
int script_create_env_physic_params(Variable* a);
int script_create_env_physic_wo_params(Variable* a);
int script_delete_env_physic(Variable* a);
int script_set_env_gravity(Variable* a);
float script_ydown_env_physic(Variable* a);
int script_set_env_params(Variable* a);
int script_set_obj_params(Variable* a);
int script_set_approximation(Variable* a);
int script_enable_scale_time(Variable* a);
int script_set_scale_time_params(Variable* a);
int script_set_ortho_dimension_2d(Variable* a);
int script_set_ortho_limit(Variable* a);
int script_set_env_transformation_wo(Variable* a);
int script_set_env_position(Variable* a);
int script_set_env_rotation(Variable* a);
int script_set_env_wo_position(Variable* a);
int script_set_env_wo_rotation(Variable* a);
int script_set_env_add_position(Variable* a);
int script_set_env_add_rotation(Variable* a);
// Collision meshes and planes.
int script_add_obj_to_env_physic(Variable* a);
int script_add_added_to_env_physic(Variable* a);
int script_add_water_added_to_env_physic(Variable* a);
int script_add_added_impostors_to_env_physic(Variable* a);
int script_add_clone_to_env_physic(Variable* a);
int script_add_water_voxel_to_env_physic(Variable* a);
int script_add_water_voxel_direct_to_env_physic(Variable* a);
int script_add_plane(Variable* a);
int script_add_plane_water(Variable* a);
int script_set_keys_added_env_physic(Variable* a);
int script_set_position_rotation_added_env_physic(Variable* a);
int script_get_added_index_collision_mesh(Variable* a);
int script_is_any_particles_colliding_mesh(Variable* a);
// Steps.
int script_calculate_env_physic(Variable* a);
int script_calculate_threaded_env_physic(Variable* a);
int script_wait_threaded_env_physic(Variable* a);
int script_set_collision_function_env_physic(Variable* a);
int script_unset_collision_function_env_physic(Variable* a);
int script_set_single_thread_physic(Variable* a);
int script_set_full_processing_physic(Variable* a);
// Props.
int script_add_prop(Variable* a);
int script_del_prop(Variable* a);
int script_get_prop_position(Variable* a);
int script_get_prop_velocity(Variable* a);
int script_get_prop_angular_velocity(Variable* a);
int script_get_prop_force(Variable* a);
int script_get_prop_orientation(Variable* a);
float script_get_prop_velocity_norm(Variable* a);
int script_get_prop_matrix(Variable* a);
int script_get_prop_matrix_orientation(Variable* a);
int script_prop_get(Variable* a);
int script_test_static_prop(Variable* a);
float script_prop_get_mass(Variable* a);
int script_set_prop_position(Variable* a);
int script_set_prop_velocity(Variable* a);
int script_set_prop_angular_velocity(Variable* a);
int script_set_prop_orientation(Variable* a);
int script_prop_set_mass(Variable* a);
int script_prop_set_restitution(Variable* a);
int script_prop_statique(Variable* a);
int script_prop_dynamic_no_gravity(Variable* a);
int script_prop_dynamic(Variable* a);
int script_prop_dynamic_wait(Variable* a);
int script_prop_dynamic_push(Variable* a);
int script_prop_set_force(Variable* a);
int script_set_prop_force(Variable* a);
int script_prop_colliding(Variable* a);
int script_prop_fluid(Variable* a);
int script_set_env_params_fluid(Variable* a);
int script_set_mul_mass(Variable* a);
int script_set_k_mass(Variable* a);
int script_set_static(Variable* a);
// Matrices and Euler angles.
int script_combine_eulers(Variable* a);
int script_combine_eulers_radians(Variable* a);
int script_matrix_transform(Variable* a);
int script_matrix_translate(Variable* a);
int script_matrix_eulers(Variable* a);
int script_matrix_eulers_two(Variable* a);
int script_matrix_eulers_perso(Variable* a);
int script_convert_matrix_to_position(Variable* a);
int script_convert_matrix_to_eulers(Variable* a);
int script_convert_vector_to_eulers(Variable* a);
// A mesh a world may hold as a collision mesh let go: freed with that world, else now.
void RetireEnvMesh(ZOR* z, CObject3D* o);

// The scene's voxel object (scriptlib/physics_voxel.cpp): a height-field grid between two corners
// from a script function of (x, z) or a script string's bytes. SaveVoxelObject (1): the add
// built-ins keep their grid as the scene's VoxelMesh; the partial switch (0) and its rectangle
// limit the updates to the vertices inside it. Grids without a cell along an axis, past 2,049 x
// 2,049 vertices, or of a string shorter than their bytes are refused (-1), as are updates of
// other dimensions than the kept grid.
extern unsigned char SaveVoxelObject;
extern unsigned char VoxelObjUpdatePartial;
extern float VoxelObjUpdatePartialx1, VoxelObjUpdatePartialz1, VoxelObjUpdatePartialx2, VoxelObjUpdatePartialz2;
// The voxel object and its draw buffer let go (the run's stop, a new grid); as the water voxel's
// direct collision mesh it stays with its world until the world goes.
void ReleaseVoxelObject(ZOR* z);
int script_keep_voxel_object(Variable* a);
int script_add_voxel_object(Variable* a);
int script_add_voxel_array(Variable* a);
int script_voxel_object(Variable* a);
int script_voxel_array(Variable* a);
int script_update_voxel_object(Variable* a);
int script_update_voxel_array(Variable* a);
int script_parts_voxel_object(Variable* a);
int script_physic_voxel_object(Variable* a);
int script_add_voxel(Variable* a);
int script_draw_stuffs_object(Variable* a);

// The environment map textures (scriptlib/physics_envmap.cpp): loadEnvironment reads a file of
// the scene first, else the scene folder's file through the path guard, and the editor makes
// both textures at the image's size (SCRIPT_ENV_LOAD); restoreEnvironment the start-up's again;
// setEnvironmentImage from image slot n (0 to 63; outside or empty: nothing, 0) at its size.
int script_load_environment(Variable* a);
int script_restore_environment(Variable* a);
int script_set_environment_image(Variable* a);

// Added-object copies, impostors and fixed objects.
int script_duplicate_added_to_scene(Variable* a);
int script_get_added_bounds(Variable* a);
int script_add_impostor_added(Variable* a);
int script_set_added_linkcollision(Variable* a);
int script_set_added_prop(Variable* a);
int script_reset_tags(Variable* a);
int script_delete_duplicates(Variable* a);
int script_reset_fixed_objects(Variable* a);
int script_add_fixed_object(Variable* a);
int script_add_fixed_objectadded(Variable* a);
int script_add_fixed_objectaddedimp(Variable* a);
// Clones and impostors.
int script_add_prop_clone(Variable* a);
int script_del_prop_clone(Variable* a);
int script_prop_clone_get(Variable* a);
int script_test_static_clone(Variable* a);
int script_clone_statique(Variable* a);
int script_clone_set_velocity(Variable* a);
int script_clone_get_velocity(Variable* a);
int script_clone_set_omega(Variable* a);
int script_clone_get_omega(Variable* a);
int script_clone_dynamic_no_gravity(Variable* a);
int script_clone_dynamic(Variable* a);
int script_clone_set_mass(Variable* a);
float script_clone_get_mass(Variable* a);
int script_clone_set_restitution(Variable* a);
int script_clone_dynamic_push(Variable* a);
int script_clone_set_force(Variable* a);
int script_add_prop_impostor(Variable* a);
int script_del_prop_impostor(Variable* a);
int script_impostor_get(Variable* a);
int script_impostor_statique(Variable* a);
int script_impostor_set_velocity(Variable* a);
int script_impostor_get_velocity(Variable* a);
int script_impostor_set_omega(Variable* a);
int script_impostor_get_omega(Variable* a);
int script_impostor_get_infos(Variable* a);
int script_impostor_dynamic_no_gravity(Variable* a);
int script_impostor_dynamic(Variable* a);
int script_impostors_clean(Variable* a);

// Contacts of the last step of an environment (its EventList): impacts are those whose relative
// speed is below -(SEUIL_VREL_SOUND x K_SEUIL_VREL); the body-position queries leave the mean
// point of what they counted in CollisionPoint.
extern float SEUIL_VREL_SOUND;
extern float K_SEUIL_VREL;
extern CVector CollisionPoint;
int script_test_collision_env(Variable* a);
int script_test_collision_objs(Variable* a);
int script_test_collision_prop_env(Variable* a);
int script_test_collision_prop_objs(Variable* a);
int script_test_collision_prop_prop(Variable* a);
int script_test_collision_clone_env(Variable* a);
int script_test_collision_clone_objs(Variable* a);
int script_test_collision_clone_clone(Variable* a);
int script_get_collision_prop_env(Variable* a);
int script_get_collision_prop_objs(Variable* a);
int script_get_collision_prop_prop(Variable* a);
int script_get_collision_clone_env(Variable* a);
int script_get_collision_clone_objs(Variable* a);
int script_get_collision_clone_clone(Variable* a);
float script_test_collision_env_wo(Variable* a);
float script_test_collision_wo(Variable* a);
float script_test_collision_objs_wo(Variable* a);
int script_prop_dynamic_colliding_objs(Variable* a);
int script_set_collision_limit(Variable* a);
int script_set_collision_enveloppe(Variable* a);
int script_get_env_infos(Variable* a);
int script_move_physic_collision(Variable* a);
// Overlaps now, between steps: the bodies' placements refreshed (CalcProp) and the world's own
// shape tests run without recording contacts.
int script_is_prop_colliding_prop(Variable* a);
int script_is_prop_colliding_objs(Variable* a);
int script_is_prop_colliding_env(Variable* a);

// Fracture: destroyAdded(env, add) and destroyAdded3Parts(env, add) break added object add's mesh
// (CuttingPlane, by a normal across its flight turned by the fixed random table) into two or three
// pieces appended as added objects with bodies in env (prop: the low byte of VALUE_MESHOUILLE)
// that move on with its velocity and are pushed apart; the object is hidden and out of env. -1,
// with nothing changed, when the cut fails, env has no world or the added table cannot take the
// pieces. splitAdded cuts at a point (both parts appended, or -1 without room for two);
// restoreBaseAdded removes every added object from the scene's BaseAddedCount on, bodies
// included.
extern int VALUE_MESHOUILLE;  // 6
int script_lod_for_physic(Variable* a);
int script_sphere_partition(Variable* a);
int script_destroy_type(Variable* a);
int script_split_added(Variable* a);
int script_destroy_simple_added(Variable* a);
int script_destroy_added(Variable* a);
int script_restore_objects_added(Variable* a);

// Fluid particles of environment worlds (scriptlib/physics_sph.cpp): the pool, its particles and
// the world's particle settings; without a world "Parameters not initialized." and -1 (-1.0 for
// getParticlesTime); particle numbers outside the pool are passed over.
int script_init_particles(Variable* a);
int script_free_particles(Variable* a);
int script_reset_particles(Variable* a);
int script_init_particles_bounds(Variable* a);
int script_add_particle(Variable* a);
int script_add_particle_visc(Variable* a);
int script_set_iter_particles(Variable* a);
int script_set_interaction_particles(Variable* a);
int script_set_interaction_mul_particles(Variable* a);
int script_set_viscosity_particles(Variable* a);
int script_set_sph_particles(Variable* a);
int script_set_wind_particles(Variable* a);
int script_set_gravity_particles(Variable* a);
int script_set_push_particles(Variable* a);
int script_set_push_all_particles(Variable* a);
int script_push_particles(Variable* a);
int script_quickball_env_physic_add(Variable* a);
int script_quickball_env_physic_step_add(Variable* a);
int script_get_particles_xyz(Variable* a);
int script_set_particles_xyz(Variable* a);
int script_get_particles_vit_xyz(Variable* a);
int script_set_particles_vit_xyz(Variable* a);
int script_get_particles_active(Variable* a);
int script_set_particles_active(Variable* a);
int script_set_particles_dependency(Variable* a);
float script_get_particles_time(Variable* a);
int script_set_particles_time(Variable* a);
