// Complementary pivoting (Lemke) for the mixed linear complementarity problem.
#include "core/lcp.h"

#include <vector>

// Sherman-Morrison: M2 = M with column j replaced by u, Minv2 its inverse from Minv.
void CMatrix_MxN::InvExchangeColumn(int j, const CMatrix_MxN *M, const CMatrix_MxN *Minv,
                                    const CMatrix_MxN *u, CMatrix_MxN *M2, CMatrix_MxN *Minv2)
{
    M2->Free();
    Minv2->Free();
    M2->Duplicate(M);
    for (int i = 0; i < M2->rows; i++) (*M2)(i, j) = u->data[i];
    CMatrix_MxN col, g, f, fg, mg, h, hf;
    col.Column(M, j);
    g.Sub(u, &col);
    f.Line(Minv, j);
    fg.Mul(&f, &g);
    float s = fg.data[0];
    mg.Mul(Minv, &g);
    h.Div(&mg, s + 1.0f);
    hf.Mul(&h, &f);
    Minv2->Sub(Minv, &hf);
}

// The row counterpart: M2 = M with row i replaced by r.
void CMatrix_MxN::InvExchangeLine(int i, const CMatrix_MxN *M, const CMatrix_MxN *Minv,
                                  const CMatrix_MxN *r, CMatrix_MxN *M2, CMatrix_MxN *Minv2)
{
    M2->Free();
    Minv2->Free();
    M2->Duplicate(M);
    for (int j = 0; j < M2->columns; j++) (*M2)(i, j) = r->data[j];
    CMatrix_MxN line, g, f, gf, gm, h, fh;
    line.Line(M, i);
    g.Sub(r, &line);
    f.Column(Minv, i);
    gf.Mul(&g, &f);
    float s = gf.data[0];
    gm.Mul(&g, Minv);
    h.Div(&gm, s + 1.0f);
    fh.Mul(&f, &h);
    Minv2->Sub(Minv, &fh);
}

namespace {

// Labels: -(i + 1) is the slack w_i, i + 1 is z_i, 0 the artificial variable z0. The column of a
// label is its coefficient column in I.w - M.z - e.z0 = q.
void label_column(int label, const CMatrix_MxN &M, CMatrix_MxN &L)
{
    int n = M.rows;
    L.Init(n, 1);
    if (label < 0) {
        L.data[-label - 1] = 1.0f;
    } else if (label > 0) {
        for (int r = 0; r < n; r++) L.data[r] = -M(r, label - 1);
    } else {
        for (int r = 0; r < n; r++) L.data[r] = -1.0f;
    }
}

// Values of the basic variables; every variable outside the basis is 0.
void store_basis(const std::vector<int> &labels, const CMatrix_MxN &Bi, const CMatrix_MxN &q,
                 CMatrix_MxN &z, CMatrix_MxN &w)
{
    CMatrix_MxN N;
    N.Mul(&Bi, &q);
    z.Zero();
    w.Zero();
    for (size_t r = 0; r < labels.size(); r++) {
        int l = labels[r];
        if (l > 0) z.data[l - 1] = N.data[r];
        else if (l < 0) w.data[-l - 1] = N.data[r];
    }
}

// Minimum ratio test of the values v against the entering column T; -1 when no row qualifies.
// Only rows whose basic variable decreases as the entering one grows (T > 0) can block it: a
// row with T < 0 and a zero value would pass a bare "ratio >= 0" test (as -0) and make the
// pivoting cycle on degenerate problems, ending with negative slacks. Basic values are never
// negative in exact arithmetic, so a rounded -1e-7 counts as 0 (clampNegative); otherwise a
// degenerate row is skipped and the next basis is infeasible.
int ratio_row(const float *v, int stride, const CMatrix_MxN &T, bool clampNegative)
{
    float best = 1e9f;
    int row = -1;
    for (int k = 0; k < T.rows; k++) {
        if (!(T.data[k] > 0.0f)) continue;
        float value = v[k * stride];
        if (clampNegative && value < 0.0f) value = 0.0f;
        float ratio = value / T.data[k];
        if (ratio >= 0.0f && ratio < best) {
            best = ratio;
            row = k;
        }
    }
    return row;
}

}  // namespace

void CMatrix_MxN::ResolveLCP(const CMatrix_MxN *A, const CMatrix_MxN *B, const CMatrix_MxN *C,
                             const CMatrix_MxN *D, const CMatrix_MxN *b, const CMatrix_MxN *c,
                             CMatrix_MxN *x, CMatrix_MxN *z, CMatrix_MxN *w, bool)
{
    // Schur complement of the free part.
    CMatrix_MxN P, Q, QB, M, Qb, q;
    P.Inverse(A);
    Q.Mul(C, &P);
    QB.Mul(&Q, B);
    M.Sub(D, &QB);
    Qb.Mul(&Q, b);
    q.Sub(c, &Qb);
    int n = q.rows;

    int I = -1;
    float least = 10000.0f;
    for (int i = 0; i < n; i++)
        if (q.data[i] < least) {
            least = q.data[i];
            I = i;
        }

    if (least >= 0.0f || I < 0) {
        // Already feasible: no pivot.
        w->Duplicate(&q);
        z->Init(n, 1);
    } else {
        z->Init(n, 1);
        w->Init(n, 1);
        std::vector<int> labels(n);
        for (int i = 0; i < n; i++) labels[i] = -(i + 1);
        labels[I] = 0;
        CMatrix_MxN Bm, Bi, Bm2, Bi2, L, T;
        Bm.Init(n, n);
        for (int r = 0; r < n; r++) {
            label_column(labels[r], M, L);
            for (int i = 0; i < n; i++) Bm(i, r) = L.data[i];
        }
        Bi.Inverse(&Bm);
        store_basis(labels, Bi, q, *z, *w);

        int entering = I + 1;
        for (int pivot = 0; pivot < 50; pivot++) {
            label_column(entering, M, L);
            T.Mul(&Bi, &L);
            CMatrix_MxN Qv;
            Qv.Mul(&Bi, &q);
            int r = ratio_row(Qv.data, 1, T, true);
            // Degenerate values: let the columns of the inverse decide, in order.
            for (int col = 0; r < 0 && col < n; col++) r = ratio_row(Bi.data + col, n, T, false);
            if (r < 0) break;
            int leaving = labels[r];
            labels[r] = entering;
            InvExchangeColumn(r, &Bm, &Bi, &L, &Bm2, &Bi2);
            Bm.Duplicate(&Bm2);
            Bi.Duplicate(&Bi2);
            entering = -leaving;
            store_basis(labels, Bi, q, *z, *w);
            if (r == I) break;  // z0 left the basis: the solution is complementary
        }
    }

    // x = -A^-1 (b + B z)
    CMatrix_MxN Bz, rhs, Prhs;
    Bz.Mul(B, z);
    rhs.Add(b, &Bz);
    Prhs.Mul(&P, &rhs);
    x->Neg(&Prhs);
}
