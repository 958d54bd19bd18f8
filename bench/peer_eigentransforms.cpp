/*
 * Turns a set of objects as one body, or grows each along its own axes, editing the arrays in
 * place through Eigen maps. The turn takes two passes, since the centre it turns about is known
 * only after every object's world vertices have been seen. Growth changes positions only; the turn
 * also resets the rotations and rebuilds the normals.
 */
#include "peer_eigentransforms.h"

#include <Eigen/Dense>

#include <cmath>

namespace {

using Map3 = Eigen::Map<Eigen::Matrix<float, Eigen::Dynamic, 3, Eigen::RowMajor>>;
using Rot = Eigen::Matrix<float, 3, 3, Eigen::RowMajor>;

// Adds each face's cross product to its three corners. Its length is twice the face's area, which
// gives the weighting, so normalising has to wait until all faces are in. The normals array must
// already be as long as the positions.
void normalsOf(PeerObject& o)
{
    const Eigen::Index n = (Eigen::Index)(o.positions.size() / 3);
    Map3 p(o.positions.data(), n, 3), nr(o.normals.data(), n, 3);
    nr.setZero();
    for (size_t f = 0; f + 2 < o.faces.size(); f += 3) {
        const int a = o.faces[f], b = o.faces[f + 1], c = o.faces[f + 2];
        // Taking c before b makes clockwise faces point outward: a (0,0,0), b (0,1,0), c (1,0,0)
        // gives (0,0,1).
        const Eigen::RowVector3f e = (p.row(c) - p.row(a)).cross(p.row(b) - p.row(a));
        nr.row(a) += e;
        nr.row(b) += e;
        nr.row(c) += e;
    }
    nr.rowwise().normalize();
}

}  // namespace

void EigenRotateAboutCommonCentre(std::vector<PeerObject>& objects, const float rotation[9])
{
    Eigen::RowVector3f lo = Eigen::RowVector3f::Constant(1e5f), hi = Eigen::RowVector3f::Constant(-1e5f);
    // Kept for the second pass, which would otherwise have to apply the old placements again.
    std::vector<Eigen::Matrix<float, Eigen::Dynamic, 3, Eigen::RowMajor>> world(objects.size());
    for (size_t i = 0; i < objects.size(); i++) {
        PeerObject& o = objects[i];
        const Eigen::Index n = (Eigen::Index)(o.positions.size() / 3);
        Map3 p(o.positions.data(), n, 3);
        const Eigen::Map<const Rot> R(o.rotation);
        const Eigen::Map<const Eigen::RowVector3f> t(o.position);
        world[i] = (p * R).rowwise() + t;
        lo = lo.cwiseMin(world[i].colwise().minCoeff());
        hi = hi.cwiseMax(world[i].colwise().maxCoeff());
    }
    const Eigen::RowVector3f c = (lo + hi) * 0.5f;
    const Eigen::Map<const Rot> M(rotation);
    for (size_t i = 0; i < objects.size(); i++) {
        PeerObject& o = objects[i];
        Eigen::Map<Eigen::RowVector3f> t(o.position);
        // The position must be turned before the vertices, which are made relative to the new t.
        // With a half turn about z and c at x 2, t goes from 5 to -1; a vertex at world x 6
        // becomes local -4 + 3 = -1, and so lies at world -2, the mirror of 6 about 2.
        t = (t - c) * M + c;
        const Eigen::Index n = (Eigen::Index)(o.positions.size() / 3);
        Map3 p(o.positions.data(), n, 3);
        p = ((world[i].rowwise() - c) * M).rowwise() + (c - t);
        Eigen::Map<Rot>(o.rotation).setIdentity();
        normalsOf(o);
    }
}

void EigenScaleByIncrements(std::vector<PeerObject>& objects, float dx, float dy, float dz)
{
    const Eigen::Array3f d(dx, dy, dz);
    for (PeerObject& o : objects) {
        const Eigen::Index n = (Eigen::Index)(o.positions.size() / 3);
        Map3 p(o.positions.data(), n, 3);
        const Eigen::Array3f e = p.cwiseAbs().colwise().maxCoeff().transpose().array();
        // The increment extends the largest absolute coordinate: extent 2 and increment 1 give the
        // factor 1.5, so -2 goes to -3 and 1 to 1.5. An axis with an extent of 0.001 or less keeps
        // its size, which avoids dividing by nearly zero on flat objects.
        const Eigen::Array3f f = (e > 0.001f).select((e + d) / e, 1.0f);
        p = p * f.matrix().asDiagonal();
    }
}
