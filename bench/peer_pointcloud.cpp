/*
 * Times nanoflann's k-d tree (build and nearest-neighbour queries) and a rigid ICP that pairs it
 * with Eigen's solvers, and flags points near an opposed normal. All of them view the caller's
 * packed floats through one adaptor without copying. The ICP repeats matching, solving and
 * composing for a fixed number of steps, and its tree is built inside the timed loop.
 */
#include "peer_pointcloud.h"

#include <Eigen/Dense>
#include <nanoflann.hpp>

#include <cstdint>

namespace {

// nanoflann's view of a packed array of 3 floats a point.
struct Cloud {
    // Borrowed: the vector must outlive the cloud, and the cloud any tree over it, as the tree
    // reads points back through it.
    const std::vector<float>* p;
    size_t kdtree_get_point_count() const { return p->size() / 3; }
    float kdtree_get_pt(size_t i, size_t d) const { return (*p)[3 * i + d]; }
    // Returning false makes nanoflann compute the bounding box itself.
    template <class B>
    bool kdtree_get_bbox(B&) const { return false; }
};
using NanoTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, 3, uint32_t>;

}  // namespace

void NanoflannBuild(benchmark::State& state, const std::vector<float>& points)
{
    Cloud c{&points};
    for (auto _ : state) {
        NanoTree t(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        benchmark::DoNotOptimize(&t);
    }
}

void NanoflannQuery(benchmark::State& state, const std::vector<float>& points, const std::vector<float>& q, int k)
{
    Cloud c{&points};
    NanoTree t(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    std::vector<uint32_t> idx(k);
    std::vector<float> d(k);
    for (auto _ : state)
        for (size_t i = 0; i < q.size(); i += 3) {
            nanoflann::KNNResultSet<float, uint32_t> rs(k);
            // The result set holds the count and worst distance so far, so each query needs a
            // fresh one; the two buffers are reused.
            rs.init(idx.data(), d.data());
            t.findNeighbors(rs, &q[i], nanoflann::SearchParams(10));
            benchmark::DoNotOptimize(idx[0]);
        }
    state.SetItemsProcessed(state.iterations() * (int64_t)(q.size() / 3));
}

void IcpReference(benchmark::State& state, const std::vector<float>& model, const std::vector<float>& tmpl,
                  const std::vector<float>& normals, int steps, bool plane)
{
    const size_t n = tmpl.size() / 3;
    for (auto _ : state) {
        Cloud cloud{&model};
        NanoTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        Eigen::Matrix3f R = Eigen::Matrix3f::Identity();
        Eigen::Vector3f t = Eigen::Vector3f::Zero();
        std::vector<Eigen::Vector3f> q(n), m(n);
        std::vector<uint32_t> mi(n);
        for (int step = 0; step < steps; step++) {
            for (size_t i = 0; i < n; i++) {
                // Each step moves the original template by the accumulated R and t, not the last
                // step's points, so rounding does not build up in the points.
                q[i] = R * Eigen::Vector3f(tmpl[3 * i], tmpl[3 * i + 1], tmpl[3 * i + 2]) + t;
                uint32_t idx;
                float d;
                nanoflann::KNNResultSet<float, uint32_t> rs(1);
                rs.init(&idx, &d);
                tree.findNeighbors(rs, q[i].data(), nanoflann::SearchParams(10));
                // The index is kept because the point-to-plane branch needs the normal of the
                // matched model point.
                mi[i] = idx;
                m[i] = Eigen::Vector3f(model[3 * idx], model[3 * idx + 1], model[3 * idx + 2]);
            }
            Eigen::Matrix3f Rd;
            Eigen::Vector3f td;
            if (!plane) {
                Eigen::Vector3f mq = Eigen::Vector3f::Zero(), mm = Eigen::Vector3f::Zero();
                for (size_t i = 0; i < n; i++) mq += q[i], mm += m[i];
                mq /= (float)n;
                mm /= (float)n;
                Eigen::Matrix3f H = Eigen::Matrix3f::Zero();
                // The cross-covariance of the centred pairs; with H = U S V^T, the best rotation
                // from q to m is V U^T.
                for (size_t i = 0; i < n; i++) H += (q[i] - mq) * (m[i] - mm).transpose();
                Eigen::JacobiSVD<Eigen::Matrix3f> svd(H, Eigen::ComputeFullU | Eigen::ComputeFullV);
                Rd = svd.matrixV() * svd.matrixU().transpose();
                // A determinant of -1 means a reflection. Negating V's last column, which belongs
                // to the smallest singular value, gives the best proper rotation instead.
                if (Rd.determinant() < 0) {
                    Eigen::Matrix3f B = Eigen::Matrix3f::Identity();
                    B(2, 2) = -1;
                    Rd = svd.matrixV() * B * svd.matrixU().transpose();
                }
                // Sends the centroid of the moved template onto that of its matches.
                td = mm - Rd * mq;
            } else {
                Eigen::Matrix<float, 6, 6> AtA = Eigen::Matrix<float, 6, 6>::Zero();
                Eigen::Matrix<float, 6, 1> Atb = Eigen::Matrix<float, 6, 1>::Zero();
                for (size_t i = 0; i < n; i++) {
                    const float* nm = &normals[3 * (size_t)mi[i]];
                    Eigen::Vector3f nv(nm[0], nm[1], nm[2]);
                    Eigen::Matrix<float, 6, 1> row;
                    const Eigen::Vector3f& p = q[i];
                    // The row is (p x n, n), the derivative of the distance along the normal by
                    // three small angles and three shifts. For p = (1, 0, 0) and n = (0, 0, 1) it
                    // is (0, -1, 0, 0, 0, 1).
                    row << p.y() * nv.z() - p.z() * nv.y(), p.z() * nv.x() - p.x() * nv.z(), p.x() * nv.y() - p.y() * nv.x(), nv;
                    AtA += row * row.transpose();
                    Atb += row * (m[i] - q[i]).dot(nv);
                }
                // x(0) to x(2) are the rotation angles and the last three entries the translation.
                Eigen::Matrix<float, 6, 1> x = AtA.ldlt().solve(Atb);
                Eigen::Matrix3f S;
                // The identity plus the skew matrix of the angles is a rotation only to first
                // order; U V^T of its SVD is the nearest true rotation, which keeps R orthogonal
                // over many steps.
                S << 1, -x(2), x(1), x(2), 1, -x(0), -x(1), x(0), 1;
                Eigen::JacobiSVD<Eigen::Matrix3f> svd(S, Eigen::ComputeFullU | Eigen::ComputeFullV);
                Rd = svd.matrixU() * svd.matrixV().transpose();
                td = x.tail<3>();
            }
            R = Rd * R;
            // Composes the increment on the left: Rd (R p + t) + td. It is Rd, not the updated R,
            // that turns the old t.
            t = Rd * t + td;
        }
        benchmark::DoNotOptimize(R(0, 0));
    }
}


void NanoflannOpposedNormals(const std::vector<float>& points, const std::vector<float>& normals, float radius,
                             std::vector<char>& selected)
{
    Cloud c{&points};
    NanoTree t(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    const size_t n = points.size() / 3;
    selected.assign(n, 0);
    std::vector<std::pair<uint32_t, float>> found;
    // The last argument turns sorting off: one opposed neighbour is enough, so their order does
    // not matter.
    nanoflann::SearchParams params(32, 0.0f, false);
    for (size_t i = 0; i < n; i++) {
        found.clear();
        // The L2 adaptor works in squared distances, so the radius is squared too: 0.5 is passed
        // as 0.25.
        t.radiusSearch(&points[3 * i], radius * radius, found, params);
        const float* ni = &normals[3 * i];
        for (const auto& f : found) {
            const float* nj = &normals[3 * (size_t)f.first];
            // The point finds itself in its own search and is passed over. For unit normals, a dot
            // below -0.9 is an angle above about 154 degrees.
            if (f.first != i && ni[0] * nj[0] + ni[1] * nj[1] + ni[2] * nj[2] < -0.9f) {
                selected[i] = 1;
                break;
            }
        }
    }
}
