// Counts of the directed edge table without its quadratic search: an edge a->b closes one open
// b->a when there is one, else opens; the open and closed counts do not depend on which of
// several equal open records is closed, so a count per directed pair gives EdgeListD's figures.
#include "mesh/object3d.h"

#include <cstdint>
#include <unordered_map>

void CObject3D::CountEdgesD(int* open, int* closed) {
    std::unordered_map<uint64_t, int> pending;
    pending.reserve((size_t)(nFaces > 0 ? nFaces : 0) * 3);
    int nOpen = 0, nClosed = 0;
    auto key = [](int a, int b) { return ((uint64_t)(uint32_t)a << 32) | (uint32_t)b; };
    for (int i = 0; i < nFaces; i++) {
        const CFace& f = Faces[i];
        const int e[3][2] = {{f.v0, f.v1}, {f.v1, f.v2}, {f.v2, f.v0}};
        for (const auto& d : e) {
            auto rev = pending.find(key(d[1], d[0]));
            if (rev != pending.end() && rev->second > 0) {
                rev->second--;
                nOpen--;
                nClosed++;
            } else {
                pending[key(d[0], d[1])]++;
                nOpen++;
            }
        }
    }
    *open = nOpen;
    *closed = nClosed;
}
