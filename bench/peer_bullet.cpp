// Bullet 3 behind the plain records of peer_bullet.h. Bullet combines two bodies' restitutions
// and frictions by their products; the scenes give the floor the value to measure and the bodies
// 1 where a floor value alone should count.
#include "peer_bullet.h"

#include <btBulletDynamicsCommon.h>

#include <memory>

// Members are destroyed in reverse order, so the order here matters: the world comes after the
// dispatcher, broadphase and solver it points to, shapes and motion states come before the bodies
// that use them, and joints come last. Bullet takes ownership of none of them.
struct BulletScene::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // The mesh shape reads its triangles from here and keeps no copy, so this must outlive
    // floorShape.
    std::unique_ptr<btTriangleMesh> triangles;
    std::unique_ptr<btCollisionShape> floorShape;
    std::unique_ptr<btRigidBody> floor;
    std::vector<std::unique_ptr<btCollisionShape>> wallShapes;
    std::vector<std::unique_ptr<btRigidBody>> wallBodies;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::unique_ptr<btTypedConstraint> pin;
    std::vector<std::unique_ptr<btTypedConstraint>> links;
    float step = 0.035f;
    int substeps = 10;
};

// Builds the floor, the walls, the bodies and then the joints, which need the bodies in place. A
// triangle mesh wins over the plane; with no mesh and a zero normal there is no floor.
BulletScene::BulletScene(const PeerScene& s) : impl(new Impl)
{
    Impl& m = *impl;
    m.step = s.step;
    m.substeps = s.substeps;
    m.world.setGravity(btVector3(0, -s.gravity, 0));
    if (!s.meshTriangles.empty()) {
        m.triangles.reset(new btTriangleMesh);
        auto v = [&](int k) {
            return btVector3(s.meshVertices[3 * k], s.meshVertices[3 * k + 1], s.meshVertices[3 * k + 2]);
        };
        for (size_t t = 0; t + 2 < s.meshTriangles.size(); t += 3)
            m.triangles->addTriangle(v(s.meshTriangles[t]), v(s.meshTriangles[t + 1]), v(s.meshTriangles[t + 2]));
        m.floorShape.reset(new btBvhTriangleMeshShape(m.triangles.get(), true));
    } else if (s.planeNormal[0] != 0 || s.planeNormal[1] != 0 || s.planeNormal[2] != 0) {
        m.floorShape.reset(new btStaticPlaneShape(btVector3(s.planeNormal[0], s.planeNormal[1], s.planeNormal[2]), s.planeOffset));
    }
    if (m.floorShape) {
        // Mass 0 makes the body static in Bullet; it needs no motion state as it does not move.
        m.floor.reset(new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, m.floorShape.get())));
        m.floor->setRestitution(s.floorRestitution);
        m.floor->setFriction(s.floorFriction);
        m.world.addRigidBody(m.floor.get());
    }
    // Takes 4 floats a wall and ignores an incomplete group at the end. Walls share the floor's
    // restitution and friction.
    for (size_t k = 0; k + 3 < s.walls.size(); k += 4) {
        m.wallShapes.emplace_back(
            new btStaticPlaneShape(btVector3(s.walls[k], s.walls[k + 1], s.walls[k + 2]), s.walls[k + 3]));
        m.wallBodies.emplace_back(new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, m.wallShapes.back().get())));
        m.wallBodies.back()->setRestitution(s.floorRestitution);
        m.wallBodies.back()->setFriction(s.floorFriction);
        m.world.addRigidBody(m.wallBodies.back().get());
    }
    for (const PeerBody& b : s.bodies) {
        btCollisionShape* shape;
        switch (b.shape) {
        case PeerBody::SPHERE: shape = new btSphereShape(b.size[0]); break;
        case PeerBody::BOX: shape = new btBoxShape(btVector3(b.size[0], b.size[1], b.size[2])); break;
        // Bullet wants half extents along x, y and z, while size holds the radius and then the
        // half length. An upright cylinder is therefore radius, half length, radius, and one along
        // x is half length, radius, radius.
        case PeerBody::CYLINDER_Y: shape = new btCylinderShape(btVector3(b.size[0], b.size[1], b.size[0])); break;
        default: shape = new btCylinderShapeX(btVector3(b.size[1], b.size[0], b.size[0])); break;
        }
        m.shapes.emplace_back(shape);
        btVector3 inertia(0, 0, 0);
        // A body of mass 0 keeps zero inertia and is static.
        if (b.mass > 0) shape->calculateLocalInertia(b.mass, inertia);
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(b.pos[0], b.pos[1], b.pos[2]));
        // btQuaternion takes x, y, z, w, whereas rot starts with w.
        t.setRotation(btQuaternion(b.rot[1], b.rot[2], b.rot[3], b.rot[0]));
        m.motions.emplace_back(new btDefaultMotionState(t));
        m.bodies.emplace_back(
            new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(b.mass, m.motions.back().get(), shape, inertia)));
        btRigidBody* r = m.bodies.back().get();
        r->setRestitution(b.restitution);
        r->setFriction(b.friction);
        r->setLinearVelocity(btVector3(b.vel[0], b.vel[1], b.vel[2]));
        r->setAngularVelocity(btVector3(b.omega[0], b.omega[1], b.omega[2]));
        // Bullet sweeps a sphere of this radius for a body that moves further than the threshold
        // in one sub-step, so that it does not pass through thin things between two positions.
        if (s.sweptRadius > 0) {
            r->setCcdMotionThreshold(s.sweptRadius);
            r->setCcdSweptSphereRadius(s.sweptRadius);
        }
        m.world.addRigidBody(r);
    }
    if (s.pinned && !m.bodies.empty()) {
        btRigidBody* r = m.bodies[0].get();
        const btVector3 pivot(s.pin[0], s.pin[1], s.pin[2]);
        if (s.hinged) {
            const btVector3 axis(s.hingeAxis[0], s.hingeAxis[1], s.hingeAxis[2]);
            // Joint frames are local to the body: the pivot goes through the whole inverse
            // transform, the axis through its rotation only, as a direction has no place. An
            // unturned body at (0, -1, 0) pinned at the origin gets the local pivot (0, 1, 0).
            // With one body given, the other end is fixed to the world.
            const btTransform inv = r->getWorldTransform().inverse();
            m.pin.reset(new btHingeConstraint(*r, inv * pivot, inv.getBasis() * axis));
        } else {
            m.pin.reset(new btPoint2PointConstraint(*r, r->getWorldTransform().inverse() * pivot));
        }
        m.world.addConstraint(m.pin.get());
    }
    // The same world point is expressed in the frames of both bodies, so the joint starts without
    // a gap. a and b index s.bodies and must be in range.
    for (const PeerScene::Link& l : s.links) {
        btRigidBody* a = m.bodies[(size_t)l.a].get();
        btRigidBody* b = m.bodies[(size_t)l.b].get();
        const btVector3 at(l.at[0], l.at[1], l.at[2]);
        m.links.emplace_back(
            new btPoint2PointConstraint(*a, *b, a->getWorldTransform().inverse() * at, b->getWorldTransform().inverse() * at));
        m.world.addConstraint(m.links.back().get(), true);
    }
}

// Everything is taken out of the world while it still exists, joints before the bodies they refer
// to. Deleting impl frees the bodies before the world, whose own destructor would otherwise visit
// freed bodies.
BulletScene::~BulletScene()
{
    if (impl->pin) impl->world.removeConstraint(impl->pin.get());
    for (auto& l : impl->links) impl->world.removeConstraint(l.get());
    for (auto& r : impl->bodies) impl->world.removeRigidBody(r.get());
    if (impl->floor) impl->world.removeRigidBody(impl->floor.get());
    for (auto& r : impl->wallBodies) impl->world.removeRigidBody(r.get());
    delete impl;
}

void BulletScene::step()
{
    // The fixed sub-step is the step divided by the count: 0.035 s in 10 gives 0.0035 s. The count
    // is also the most sub-steps Bullet may take in one call.
    impl->world.stepSimulation(impl->step, impl->substeps, impl->step / (float)impl->substeps);
}

// Reads the rigid body itself, since Bullet may interpolate the pose it hands to a motion state.
// The index follows PeerScene::bodies; floor and walls are kept apart and have none.
PeerBodyState BulletScene::body(int i) const
{
    const btRigidBody* r = impl->bodies[(size_t)i].get();
    const btVector3 p = r->getCenterOfMassPosition(), v = r->getLinearVelocity(), w = r->getAngularVelocity();
    return {{p.x(), p.y(), p.z()}, {v.x(), v.y(), v.z()}, {w.x(), w.y(), w.z()}, !r->isActive()};
}
