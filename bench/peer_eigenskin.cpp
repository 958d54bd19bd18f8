/*
 * Skins the same vertices once per palette: a key's matrices are loaded first, then each vertex
 * sums its position as moved by up to four bones, weighted.
 */
#include "peer_eigenskin.h"

#include <Eigen/Dense>

double EigenSkinKeys(const std::vector<float>& positions, const std::vector<int>& indices, const std::vector<float>& weights,
                     const std::vector<std::vector<float>>& palettes, int bones, std::vector<std::vector<float>>* out)
{
    using Matrix = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;
    const size_t n = positions.size() / 3;
    out->assign(palettes.size(), std::vector<float>(n * 3));
    double sum = 0;
    for (size_t k = 0; k < palettes.size(); k++) {
        std::vector<Matrix> M((size_t)bones);
        // The palette's floats are mapped and copied, so the products below work on fixed-size
        // matrices of their own.
        for (int b = 0; b < bones; b++) M[(size_t)b] = Eigen::Map<const Matrix>(&palettes[k][(size_t)b * 16]);
        float* o = (*out)[k].data();
        for (size_t v = 0; v < n; v++) {
            const Eigen::RowVector4f p(positions[v * 3], positions[v * 3 + 1], positions[v * 3 + 2], 1.0f);
            Eigen::RowVector4f r = Eigen::RowVector4f::Zero();
            for (int j = 0; j < 4; j++) {
                const float w = weights[v * 4 + (size_t)j];
                // A zero weight skips the lookup, so the bone index of an unused slot is never
                // read. The weights aren't normalised: halves of x 2 and x 4 give 3.
                if (w != 0.0f) r += w * (p * M[(size_t)indices[v * 4 + (size_t)j]]);
            }
            o[v * 3] = r[0], o[v * 3 + 1] = r[1], o[v * 3 + 2] = r[2];
        }
        // Takes the first and last float of the key, so at least one vertex is needed.
        sum += o[0] + o[n * 3 - 1];
    }
    return sum;
}
