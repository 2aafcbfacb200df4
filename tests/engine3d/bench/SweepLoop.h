// The arithmetic of the collision sweep between two moving spheres over plain float arrays, for
// every ordered pair: movements, lengths, the overlap tests and the quadratic. The benchmarks'
// reference for the objects' own collision pass.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Counts the contacts between spheres that each move in a straight line from one point to another.
// Add appends three coordinates per end and one radius, so sphere i owns elements i * 3 to i * 3 +
// 2 of the position arrays. Contacts then solves each ordered pair on its own, so two spheres that
// meet can count twice, as (i, j) and as (j, i).
struct SweepArrays {
    void Add(const float from[3], const float to[3], float radius)
    {
        for (int k = 0; k < 3; ++k) {
            m_from.push_back(from[k]);
            m_to.push_back(to[k]);
        }
        m_radius.push_back(radius);
    }
    // The contacts of every ordered pair of distinct spheres.
    int Contacts() const
    {
        const size_t n = m_radius.size();
        int contacts = 0;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) {
                if (i == j)
                    continue;
                const float* pa = &m_from[i * 3];
                const float* qa = &m_to[i * 3];
                const float* pb = &m_from[j * 3];
                const float* qb = &m_to[j * 3];
                float ma[3], mb[3], d0[3], d1[3];
                for (int k = 0; k < 3; ++k) {
                    ma[k] = qa[k] - pa[k];
                    mb[k] = qb[k] - pb[k];
                    d0[k] = pa[k] - pb[k];
                    d1[k] = qa[k] - qb[k];
                }
                const float La = std::sqrt(ma[0] * ma[0] + ma[1] * ma[1] + ma[2] * ma[2]);
                const float Lb = std::sqrt(mb[0] * mb[0] + mb[1] * mb[1] + mb[2] * mb[2]);
                const float R = m_radius[i] + m_radius[j];
                const float D0 = std::sqrt(d0[0] * d0[0] + d0[1] * d0[1] + d0[2] * d0[2]);
                const float D1 = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
                // A pair that overlaps at the start and is apart at the end is separating, which
                // is no contact.
                if (D0 < R && D1 > R)
                    continue;
                // Scales the first sphere's travel to the second's, so s below is the distance the
                // second has covered. Both lengths are divisors: the arithmetic presumes that both
                // spheres move.
                const float k = La / Lb;
                float e[3];
                for (int c = 0; c < 3; ++c)
                    e[c] = k * ma[c] / La - mb[c] / Lb;
                const float A = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
                const float B = 2.0f * (e[0] * d0[0] + e[1] * d0[1] + e[2] * d0[2]);
                const float C = D0 * D0 - R * R;
                // Cutting to three decimals turns a tiny negative into 0: -0.0004 becomes 0 and
                // still counts as a grazing touch.
                const float Q = float(int64_t((B * B - 4.0f * A * C) * 1000.0f)) * 0.001f;
                if (A <= 0.001f || Q < 0.0f)
                    continue;
                // The smaller root is the first touch. Radii of 1, paths 0 to 10 and 10 to 0: A =
                // 4, B = -40, C = 96, Q = 64, s = 4, with the centres at 4 and 6.
                const float s = (-B - std::sqrt(Q)) / (2.0f * A);
                contacts += s >= 0.0f && s <= Lb;
            }
        return contacts;
    }

private:
    std::vector<float> m_from, m_to, m_radius;
};
