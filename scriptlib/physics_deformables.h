// Deformables of the scripts' physics: a world object's bone tree (or a clone's) turned into one
// small sphere body per node, an added object each, the spheres joined along the bones by joints
// of an environment's world; the object's skin then follows the spheres through the tree's
// palette (MappingWOTree, scriptlib/deformables.h). The deformable table is the scene's
// (ZOR::DeformableCount and its fields); the nodes' bodies and joints are CNode::BodyOffset and
// CNode::ChildJoint.
//
// Threads: everything runs on the script's thread; every operation that changes a world (bodies,
// joints) waits for the environment's threaded step first (WaitEnvPhysic).
#pragma once

#include "core/maths.h"

class CNode;
class CPhysic;
class CPhysicJoint;
class CPhysicObject;
class CTree;
class Variable;
class ZOR;

// The joint builder's switches (start values in the comments): spring stiffness (greater than 0:
// springs, else rigid joints), pinned top, the top threshold of the conversion under way, real
// links (chain mode allowed, no angle limit), the relax flag of every joint made.
extern float JointsNodeSpring;                 // -1
extern unsigned char JointsNodeUpFixed;        // 0
extern float valuemaxJointsNodeUpFixed;
extern int REAL_LINK_DEFORM;                   // 1
extern int LINK_RELAX;                         // 0
// The last tree check: 1 when every node reached has one parent; the nodes stored by id and the
// highest id stored. Node ids of a deformable tree lie below TREE_CHECK_NODES.
constexpr int TREE_CHECK_NODES = 2048;
extern unsigned char PLOUM;
extern CNode* array_nodes_ploum[TREE_CHECK_NODES];
extern int n_array_nodes_ploum;
// The conversion's settings: SCALE_DEFORM, MESH_STYLE_DEFORMABLE, DEFORMABLE_FRICTION,
// DEFORMABLE_FRICTION_FIXED and BOOLEAN_LINKED_COLLISION are scriptlib/runservices.h's; and the
// relaxation of a clone deformable's last joint:
extern int DEFORMABLE_RELAXATION;              // 0
// Link text merge mode: on, the merged chain's head (a joint of the first environment a merged
// text wrote to), and whether setLinksAdded marks an object's chain threaded.
extern int ACTIVE_SKELET_JOINTS;               // 0
extern CPhysicJoint* SKELET_JOINTS;            // null
extern int SKELET_LINK_DEFORM;                 // 0

constexpr float DEFORMABLE_ANGLE_LIMIT = 0.19634954f;  // pi / 16

// The joints of the tree from node on (the top call: node = root, chain null), between the bodies
// of added objects base + BodyOffset, in environment env's world (which must exist). Refuses (no
// joint) a tree holding a node id of TREE_CHECK_NODES or more.
void JointsNode(int env, CTree* tree, CNode* root, CNode* node, CPhysicJoint* chain, int base);
void StoreNodes(CTree* tree, CNode* root, CNode* node);
void TestNode(CTree* tree, CNode* root, CNode* node);
CNode* previousnode(CTree* tree, CNode* root, CNode* node);
CVector GetRelativeVector2(int ignored, CVector p, CMatrix m);

// World object wo made a deformable of environment env: the new deformable's number; 0 without
// effect for a tree converted in this run already; -1 before any change when env has no world,
// wo no tree, or the deformable or added-object table has no room.
int GenerateDeformableFrom(int env, int wo, int mode);
// The count spheres of world object wo (node ids 0 to count - 1) as added objects from the
// scene's added-object count on (the count is not raised).
void UploadAdded(int wo, int count, CMatrix world, CMatrix rotation);
// Clone clone of world object wo made a deformable of environment env (mode stored): its number,
// or -1 when nothing was done.
int CloneDeformable(int clone, int wo, int env, int mode);
void recursCloneMappingTree(int clone, CTree* tree, CNode* node, CMatrix parent, int mode);

// The chain rebuilt from `chain` on as a new base joint of world (null for a null chain).
CPhysicJoint* AddPhysicLinkedToBaseJoints(CPhysic* world, CPhysicJoint* chain);
CPhysicJoint* IsTherePhysicObjectInJointLinked(CPhysicJoint* chain, CPhysicObject* body);
void ResetOpJointLinked(CPhysicJoint* chain);
CPhysicJoint* GetJointPrev(CPhysicJoint* chain, CPhysicJoint* joint);
int getProp(CPhysicObject* body);
// A joint record freed with its solver arrays (not the joints behind it).
void FreePhysicJoint(CPhysicJoint* j);
// Base joint i of world out of its table (later entries move down), not freed.
void RemoveBaseJoint(CPhysic* world, int i);
// Every added object's joint chain that names a joint of the chain from j on cleared.
void ForgetJointChain(ZOR* z, CPhysicJoint* j);

// The run's stop: every deformable's spheres out of the scene (their bodies are freed by then),
// the table emptied, every tree's link back to -1. The start puts the trees back to -1.
void DeformablesStop(ZOR& z);
void DeformablesStart(ZOR& z);

// ---------------------------------------------------------------- built-ins
int script_set_wo_to_deformable(Variable* a);
int script_set_wo_to_deformable_spring(Variable* a);
int script_set_wo_to_deformable_fixed_up(Variable* a);
int script_set_wo_to_deformable_spring_fixed_up(Variable* a);
int script_set_size_deformable(Variable* a);
int script_set_deformables_prop(Variable* a);
int script_set_deformables_params(Variable* a);
int script_set_deformable_relaxation(Variable* a);
int script_number_deformable(Variable* a);
int script_is_static_deformable(Variable* a);
int script_is_static_deformable_param(Variable* a);
int script_get_added_deformable(Variable* a);
int script_get_nb_added_deformable(Variable* a);
int script_get_start_joint_deformable(Variable* a);
int script_get_end_joint_deformable(Variable* a);
int script_get_start_joint_added_deformable(Variable* a);
int script_get_end_joint_added_deformable(Variable* a);
int script_delete_joint_deformable(Variable* a);
int script_delete_link(Variable* a);
int script_delete_deformable(Variable* a);
int script_set_wo_clone_deformable(Variable* a);
int script_set_wo_clone_deformable_spring(Variable* a);
int script_set_wo_clone_deformable_fixup(Variable* a);
int script_set_wo_clone_deformable_fixup_spring(Variable* a);
int script_set_wo_clone_deformable_s(Variable* a);
int script_set_wo_clone_deformable_s_up(Variable* a);
int script_set_matrix_clone_deformable(Variable* a);
int script_get_clone_deformable_pivot(Variable* a);
int script_set_force_clone_deformable(Variable* a);
int script_set_couple_clone_deformable(Variable* a);
int script_set_forcelocal_clone_deformable(Variable* a);
int script_set_force_deformable(Variable* a);
int script_set_couple_deformable(Variable* a);
int script_draw_bones_deformable(Variable* a);
int script_draw_clone_bones_deformable(Variable* a);
int script_get_tree_bone_nb(Variable* a);
int script_mappage_woaddtree(Variable* a);
int script_deform_friction(Variable* a);
int script_deform_coll(Variable* a);
// Tree built-ins (scriptlib/deformables.cpp).
int script_set_wo_tree_random(Variable* a);
int script_set_wo_tree_get_node_position(Variable* a);
int script_set_wo_tree_inverse_cinematic(Variable* a);
int script_set_wo_tree_convert_to_eulers(Variable* a);
int script_set_wo_tree_reset(Variable* a);
int script_set_wo_tree_reset_eulers_only(Variable* a);
int script_set_wo_tree_node_eulers(Variable* a);
int script_set_wo_tree_node_eulers_v(Variable* a);
int script_get_wo_tree_node_eulers_v(Variable* a);
int script_set_wo_tree_store_key(Variable* a);
int script_set_wo_tree_read_key(Variable* a);
// Link text, link joints and solver settings (scriptlib/physics_links.cpp).
int process_links_in_script(int env, int add, const char* text, float friction, int mode, float K);
void TagRL(int add);
int script_process_links_in_script(Variable* a);
int script_process_links_in_script_ball(Variable* a);
int script_process_links_in_script_spring(Variable* a);
int script_process_links_in_script_f(Variable* a);
int script_process_links_in_string(Variable* a);
int script_process_links_activate_skelet(Variable* a);
int script_start_skelet(Variable* a);
int script_end_skelet(Variable* a);
int script_test_tag_number(Variable* a);
int script_set_links(Variable* a);
int script_set_links_prop(Variable* a);
int script_set_fixed(Variable* a);
int script_set_fixed_prop(Variable* a);
int script_delete_joint(Variable* a);
int script_iterations(Variable* a);
int script_velocity_min(Variable* a);
int script_get_actual_clone_index(Variable* a);
int script_get_actual_clone_coo(Variable* a);
int script_get_actual_clone_rot(Variable* a);
