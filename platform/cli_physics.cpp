// `kestomar physics`: runs the physics world on small scenes.
#include "platform/cli.h"

#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "physics/physic.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const PHYSICS_USAGE =
    "usage: kestomar physics drop SHAPE STEPS\n"
    "  SHAPE: sphere (radius 1), box (half sizes 1), cylinder (radius 1, length 2, axis y), or a\n"
    "         2 x 2 x 2 cube as boxtree (oriented-box tree), spheretree (sphere tree) or mesh\n"
    "  STEPS: 0 to 100000 steps of 0.035 s\n";

// STEPS: decimal digits only, 0 to 100000.
bool parse_steps(const char* s, int* steps)
{
    // Six characters are enough for 100000 and keep strtol far from overflow. 999999 passes here
    // and is stopped by the range test below; leading zeros count, so 0000010 is refused although
    // its value is 10.
    if (!*s || std::strlen(s) > 6) return false;
    for (const char* p = s; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    long v = std::strtol(s, nullptr, 10);
    if (v > 100000) return false;
    *steps = (int)v;
    return true;
}

CVector vec(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

// A dropped body on a floor at y = 0, in a world set up as a script's new world.
int physics_drop(const char* shape, const char* stepsText)
{
    int steps = 0;
    // Checked before anything is allocated, so this return has nothing to free.
    if (!parse_steps(stepsText, &steps)) {
        std::fprintf(stderr, "kestomar physics drop: STEPS must be a whole number from 0 to 100000, not '%s'\n", stepsText);
        return 1;
    }
    CPhysicObject* body = new CPhysicObject;
    CObject3D* cube = nullptr;
    // These three shapes share the cube set-up and are then told apart by first letter: b, s, and
    // otherwise mesh. "box" and "sphere" begin with the same letters but never enter that branch.
    const bool fromCube =
        std::strcmp(shape, "boxtree") == 0 || std::strcmp(shape, "spheretree") == 0 || std::strcmp(shape, "mesh") == 0;
    if (fromCube) {
        // The cube as the script library makes bodies of meshes: a box tree of its faces and
        // the radius of its farthest vertex.
        cube = new CObject3D;
        cube->Cube2(2, 2, 2);
        for (int i = 0; i < cube->nFaces; i++) cube->Faces[i].tag = 0;
        CPOBGenerator gen;
        CPOB* pob = gen.POBFrom2(cube, 0, 0);
        if (shape[0] == 'b') {
            body->IsAPob();
        } else if (shape[0] == 's') {
            body->IsASphereTree();
            // The tree already held by the body is freed and deleted before the pointer is
            // replaced by the one computed from the cube; this must come after IsASphereTree().
            body->Tree->Free();
            delete body->Tree;
            body->Tree = cube->CalculateSphereTree();
        } else {
            body->IsAMesh();
            cube->CalculateSphereFaceOnCoef1();
            // The body points at the cube itself, not at a copy, so the cube has to outlive the
            // body.
            body->Mesh = cube;
            body->Partition = cube->CreateSpherePartition(3);
        }
        body->Pob = pob;
        body->InitRadius(cube->CalculateRadius());
    } else if (std::strcmp(shape, "sphere") == 0) {
        body->IsASphere();
        body->InitRadius(1.0f);
    } else if (std::strcmp(shape, "box") == 0) {
        body->IsACube();
        body->InitCube_x(1.0f, vec(1, 0, 0));
        body->InitCube_y(1.0f, vec(0, 1, 0));
        body->InitCube_z(1.0f, vec(0, 0, 1));
        // The distance from the centre to a corner for half sizes of 1: the square root of 1 + 1 +
        // 1, about 1.7320508.
        body->InitRadius(1.7320508f);
    } else if (std::strcmp(shape, "cylinder") == 0) {
        body->IsACylinder();
        body->InitCylinder(1.0f, 2.0f, vec(0, 1, 0));
    } else {
        std::fprintf(stderr,
                     "kestomar physics drop: unknown shape '%s' (sphere, box, cylinder, boxtree, spheretree or mesh)\n",
                     shape);
        // Only the body exists at this point: the cube is made for known shapes alone, and the
        // world comes later.
        delete body;
        return 1;
    }

    CPhysic* world = new CPhysic;
    world->Reset();
    // The floor's normal is (0, -1, 0), so up is -y: the start at y = -10 below is 10 units above
    // the floor.
    world->AddPlan(0, -1, 0, 0, 0.3f, 0.3f);
    world->SetIterations(10);
    world->SetGravity(9.81f);
    world->SetApproximateTimeCollision(false);
    world->setNormalStabilization();
    world->disableScaleTime();
    world->setScaleTimeMul(2.0f);
    world->enableEvents();
    world->setStaticDeterminationMethod(1);
    world->Lod = 0;
    world->Init();
    // These two are globals rather than members of the world, so the values stay set after the
    // world is deleted.
    CONSTANT_STATIC_VELOCITY = 0.03f;
    CONSTANT_STATIC_TORQUE = 0.03f;
    world->SetTimeInterval(0.035f);

    // The body as the script library makes an added object dynamic.
    body->SetMass(1.0f);
    body->SetRestitution(0.3f);
    body->Friction = 0.3f;
    body->Position = vec(0, -10, 0);
    body->Q.Id();
    body->Reset();
    body->InertiaTensor();
    world->addTemporary(body);
    // Weight acts towards +y, which is down here. It reads body->Mass, so SetMass must come first;
    // with mass 1 the force is 9.81.
    body->Force = vec(0, 9.81f * body->Mass, 0);
    body->PushPoint = body->Position;
    // The body starts awake, so with 0 steps the report says "sleeping no".
    body->Sleeping = false;
    body->AwakeCount = 1;

    // Each call advances one interval of 0.035 s, so 100 steps cover 3.5 s. With 0 steps the loop
    // is skipped and the start position, y = -10, is printed.
    for (int i = 0; i < steps; i++) world->CalculateScene();

    std::printf("shape %s\n", shape);
    std::printf("steps %d\n", steps);
    std::printf("position %.4f %.4f %.4f\n", (double)body->Position.x, (double)body->Position.y, (double)body->Position.z);
    std::printf("sleeping %s\n", body->Sleeping ? "yes" : "no");
    // Teardown runs from user to used: the world, then the body registered in it, then the cube
    // that a mesh body points at. The body is deleted here by its creator, after its values have
    // been printed.
    world->Free();
    world->KillTHs();
    delete world;
    delete body;
    if (cube) {
        cube->Free();
        delete cube;
    }
    return 0;
}

}  // namespace

int cli_physics(int argc, char** argv)
{
    // Four arguments are the command word, "drop", SHAPE and STEPS. Any other form prints the
    // usage and returns 2, while a bad SHAPE or STEPS returns 1 from physics_drop.
    if (argc == 4 && std::strcmp(argv[1], "drop") == 0) return physics_drop(argv[2], argv[3]);
    std::fputs(PHYSICS_USAGE, stderr);
    return 2;
}
