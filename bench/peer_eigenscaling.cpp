/*
 * Scales a scene or centres it, working in place through Eigen maps on the objects' own arrays.
 * Points are row vectors, so p * R + t leads from local to world space in both functions. Scaling
 * rewrites the local geometry and resets the rotation, while centring leaves the local geometry
 * alone and shifts each object's position.
 */
#include "peer_eigenscaling.h"

#include <Eigen/Dense>

namespace {

using Map3 = Eigen::Map<Eigen::Matrix<float, Eigen::Dynamic, 3, Eigen::RowMajor>>;
using Rot = Eigen::Matrix<float, 3, 3, Eigen::RowMajor>;

}  // namespace

void EigenSceneScaling(std::vector<ScalingPeerObject>& objects, float sx, float sy, float sz)
{
    const Eigen::RowVector3f s(sx, sy, sz);
    for (ScalingPeerObject& o : objects) {
        const Eigen::Index n = (Eigen::Index)(o.positions.size() / 3);
        Map3 p(o.positions.data(), n, 3), nr(o.normals.data(), n, 3);
        Eigen::Map<Rot> R(o.rotation);
        Eigen::Map<Eigen::RowVector3f> t(o.position);
        // The placement goes in before the factors, so they act along the scene's axes and spread
        // the objects apart too: a vertex at world x 3 with sx 2 lands at 6.
        p = ((p * R).rowwise() + t).array().rowwise() * s.array();
        nr = nr * R;
        // The mean is stored before p changes. Subtracting it from the vertices and making it the
        // position leaves every world point where it was.
        const Eigen::RowVector3f c = p.colwise().mean();
        p.rowwise() -= c;
        t = c;
        R.setIdentity();
        o.world.resize(o.positions.size());
        o.worldNormals.resize(o.normals.size());
        Map3 w(o.world.data(), n, 3), wn(o.worldNormals.data(), n, 3);
        // The rotation is the identity by now, so adding the position is enough.
        w = p.rowwise() + t;
        wn = nr;
        // The vertices are relative to the new pivot, so the largest norm is the radius about it.
        // maxCoeff needs at least one row, hence the test of n.
        o.radius = n ? p.rowwise().norm().maxCoeff() : 0.0f;
    }
}

void EigenCentreScene(std::vector<ScalingPeerObject>& objects)
{
    // The limits start inverted, so the first vertex with coordinates within 1e6 of zero replaces
    // both.
    Eigen::RowVector3f lo = Eigen::RowVector3f::Constant(1e6f), hi = Eigen::RowVector3f::Constant(-1e6f);
    for (ScalingPeerObject& o : objects) {
        const Eigen::Index n = (Eigen::Index)(o.positions.size() / 3);
        Map3 p(o.positions.data(), n, 3);
        const Eigen::Map<const Rot> R(o.rotation);
        const Eigen::Map<const Eigen::RowVector3f> t(o.position);
        o.world.resize(o.positions.size());
        Map3 w(o.world.data(), n, 3);
        w = (p * R).rowwise() + t;
        lo = lo.cwiseMin(w.colwise().minCoeff());
        hi = hi.cwiseMax(w.colwise().maxCoeff());
    }
    // The centre needs the box of all objects, hence the second loop: a box from 2 to 6 has its
    // centre at 4 and ends up from -2 to 2.
    const Eigen::RowVector3f c = (lo + hi) * 0.5f;
    for (ScalingPeerObject& o : objects) Eigen::Map<Eigen::RowVector3f>(o.position) -= c;
}
