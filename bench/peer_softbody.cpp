// Bullet 3's soft body over a triangle mesh (peer_softbody.h).
#include "peer_softbody.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletSoftBody/btDefaultSoftBodySolver.h>
#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <memory>

// Members are destroyed in reverse order, which this layout relies on: rigid bodies go before
// their shapes, the mesh shape before its index array, that before the vectors it points into, and
// the world after all of these but before the solvers and dispatcher it was given.
struct BulletCloth::Impl {
    btSoftBodyRigidBodyCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDefaultSoftBodySolver softSolver;
    btSoftRigidDynamicsWorld world{&dispatcher, &broadphase, &solver, &config, &softSolver};
    std::vector<float> bodyVertices;
    std::vector<int> bodyTriangles;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btSphereShape> sphereShapes[256];
    std::vector<std::unique_ptr<btRigidBody>> spheres;
    // Starting positions by particle index, which rest() puts back.
    std::vector<btVector3> first;
    btSoftBody* cloth = nullptr;
};

BulletCloth::BulletCloth(const PeerCloth& c) : impl(new Impl) {
    Impl& m = *impl;
    m.world.setGravity(btVector3(0, c.gravity, 0));
    btSoftBodyWorldInfo& info = m.world.getWorldInfo();
    // The soft body takes its gravity from this world info, not from the world's own setting, so
    // both are set.
    info.m_gravity = btVector3(0, c.gravity, 0);
    info.m_sparsesdf.Initialize();
    // Bullet's index array keeps pointers to the caller's data without copying it, so the mesh is
    // built over copies that live as long as the shape.
    m.bodyVertices = c.bodyVertices;
    m.bodyTriangles = c.bodyTriangles;
    if (!m.bodyTriangles.empty()) {
        m.mesh = std::make_unique<btTriangleIndexVertexArray>(
            (int)(m.bodyTriangles.size() / 3), m.bodyTriangles.data(), 3 * (int)sizeof(int),
            (int)(m.bodyVertices.size() / 3), m.bodyVertices.data(), 3 * (int)sizeof(float));
        m.shape = std::make_unique<btBvhTriangleMeshShape>(m.mesh.get(), true);
        m.motion = std::make_unique<btDefaultMotionState>();
        // Mass 0 makes the body static.
        m.body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, m.motion.get(), m.shape.get()));
        m.world.addRigidBody(m.body.get());
    }
    // Only whole groups of four count, up to the 256 slots of sphereShapes: 10 floats give 2
    // spheres, and those past the 256th are left out.
    const int ns = (int)(c.spheres.size() / 4) < 256 ? (int)(c.spheres.size() / 4) : 256;
    for (int s = 0; s < ns; s++) {
        m.sphereShapes[s] = std::make_unique<btSphereShape>(c.spheres[4 * s + 3]);
        btTransform at;
        at.setIdentity();
        at.setOrigin(btVector3(c.spheres[4 * s], c.spheres[4 * s + 1], c.spheres[4 * s + 2]));
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, m.sphereShapes[s].get());
        // With no motion state, the body takes its first transform from here.
        info.m_startWorldTransform = at;
        m.spheres.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody* b = m.spheres.back().get();
        // Kinematic bodies are moved by the caller, not the solver; deactivation is disabled so
        // that a sphere left still for a while stays active.
        b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        b->setActivationState(DISABLE_DEACTIVATION);
        m.world.addRigidBody(b);
    }
    const int n = (int)(c.vertices.size() / 3);
    std::vector<btVector3> points((size_t)n);
    std::vector<btScalar> masses((size_t)n, 1);
    for (int i = 0; i < n; i++) points[(size_t)i] = btVector3(c.vertices[3 * i], c.vertices[3 * i + 1], c.vertices[3 * i + 2]);
    m.first = points;
    // Mass 0 pins a particle: forces and links do not move it. Indices must be below n.
    for (int p : c.pinned) masses[(size_t)p] = 0;
    m.cloth = new btSoftBody(&info, n, points.data(), masses.data());
    // Each link takes its rest length from the particles' present distance. A pair listed twice
    // gives two links, and an odd last index is ignored.
    for (size_t l = 0; l + 1 < c.links.size(); l += 2) m.cloth->appendLink(c.links[l], c.links[l + 1]);
    m.cloth->m_cfg.piterations = c.iterations;
    // Soft against rigid collision through signed distance fields; the cloth does not collide with
    // itself.
    m.cloth->m_cfg.collisions = btSoftBody::fCollision::SDF_RS;
    m.world.addSoftBody(m.cloth);
}

BulletCloth::~BulletCloth() {
    // The world holds plain pointers, so everything leaves it before being destroyed. The cloth
    // has no owning pointer and is deleted here, while the world info it refers to still exists.
    impl->world.removeSoftBody(impl->cloth);
    delete impl->cloth;
    if (impl->body) impl->world.removeRigidBody(impl->body.get());
    for (auto& b : impl->spheres) impl->world.removeRigidBody(b.get());
    delete impl;
}

// Bullet splits the total time into substeps of dt, at most `steps` of them: 4 steps of 0.01 pass
// 0.04.
void BulletCloth::step(int steps, float dt) { impl->world.stepSimulation(dt * (float)steps, steps, dt); }

float BulletCloth::y(int particle) const { return impl->cloth->m_nodes[particle].m_x.y(); }

void BulletCloth::placeSphere(int s, float x, float y, float z) {
    btTransform at;
    at.setIdentity();
    at.setOrigin(btVector3(x, y, z));
    btRigidBody* b = impl->spheres[(size_t)s].get();
    b->setWorldTransform(at);
    // Bullet derives a kinematic body's velocity from the difference between these two transforms;
    // setting both makes the move a jump without speed.
    b->setInterpolationWorldTransform(at);
}

void BulletCloth::placeParticle(int particle, float x, float y, float z) {
    btSoftBody::Node& n = impl->cloth->m_nodes[particle];
    // m_q is the position at the previous step; setting it too leaves no displacement between the
    // two.
    n.m_x = n.m_q = btVector3(x, y, z);
}

void BulletCloth::rest() {
    for (int i = 0; i < impl->cloth->m_nodes.size(); i++) {
        btSoftBody::Node& n = impl->cloth->m_nodes[i];
        n.m_x = n.m_q = impl->first[(size_t)i];
        // Velocity and gathered force are cleared too, or the particles would carry on the earlier
        // motion from their restored places.
        n.m_v = btVector3(0, 0, 0);
        n.m_f = btVector3(0, 0, 0);
    }
}
