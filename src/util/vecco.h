// vecco<T,N>: the small fixed-size value vector behind every position, direction, cell, size
// and colour. Plain value type: N elements and nothing else, no allocation, copied by value.
// Element access checks the index in every build, release included: a write past the end
// would corrupt whatever lies beside the vector. operator< is lexicographic (keys of sets, maps).
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <ostream>
#include <type_traits>

// Out of line and cold so that the check costs the caller one compare and a branch the optimiser
// can hoist out of loops whose index range it knows.
[[noreturn, gnu::cold, gnu::noinline]] inline void vecco_index_failed(int line) {
    std::fprintf(stderr, "./src/util/vecco:%d: Assertion `(Index >= 0) && (Index < S)' failed.\n",
                 line);
    std::abort();
}

template <class T, int S>
struct vecco {
    static_assert(S > 0, "a vecco holds at least one element");

    T v[S];

    vecco() {
        for (int i = 0; i < S; ++i) v[i] = T(0);
    }

    // vecco<double,3>(x, y, z): exactly S values, each converted to T.
    template <class... A>
    requires(sizeof...(A) == S && (std::is_arithmetic_v<A> && ...)) vecco(A... values)
        : v{static_cast<T>(values)...} {}

    // Element-wise conversion, e.g. a double position to a float mesh vertex.
    template <class U>
    explicit vecco(const vecco<U, S>& o) {
        for (int i = 0; i < S; ++i) v[i] = static_cast<T>(o.v[i]);
    }

    T& operator[](int Index) {
        if (!((Index >= 0) && (Index < S))) [[unlikely]]
            vecco_index_failed(198);
        return v[Index];
    }
    const T& operator[](int Index) const {
        if (!((Index >= 0) && (Index < S))) [[unlikely]]
            vecco_index_failed(206);
        return v[Index];
    }

    bool operator<(const vecco& o) const {
        for (int i = 0; i < S; ++i) {
            if (v[i] < o.v[i]) return true;
            if (o.v[i] < v[i]) return false;
        }
        return false;
    }
    bool operator==(const vecco& o) const {
        for (int i = 0; i < S; ++i)
            if (!(v[i] == o.v[i])) return false;
        return true;
    }
    bool operator!=(const vecco& o) const { return !(*this == o); }

    vecco& operator+=(const vecco& o) {
        for (int i = 0; i < S; ++i) v[i] += o.v[i];
        return *this;
    }
    vecco& operator-=(const vecco& o) {
        for (int i = 0; i < S; ++i) v[i] -= o.v[i];
        return *this;
    }
    vecco& operator*=(T s) {
        for (int i = 0; i < S; ++i) v[i] *= s;
        return *this;
    }
    vecco& operator/=(T s) {
        for (int i = 0; i < S; ++i) v[i] /= s;
        return *this;
    }
    vecco operator+(const vecco& o) const { return vecco(*this) += o; }
    vecco operator-(const vecco& o) const { return vecco(*this) -= o; }
    vecco operator*(T s) const { return vecco(*this) *= s; }
    vecco operator/(T s) const { return vecco(*this) /= s; }
    vecco operator-() const {
        vecco r;
        for (int i = 0; i < S; ++i) r.v[i] = -v[i];
        return r;
    }

    // Sums start from 0 and add in index order, so results are reproducible bit for bit.
    T dot(const vecco& o) const {
        T sum = T(0);
        for (int i = 0; i < S; ++i) sum += v[i] * o.v[i];
        return sum;
    }
    T length_squared() const { return dot(*this); }
    // Formed in double whatever T is, so float vectors normalise in higher precision.
    double length() const {
        double sum = 0.0;
        for (int i = 0; i < S; ++i) sum += static_cast<double>(v[i]) * static_cast<double>(v[i]);
        return std::sqrt(sum);
    }
};

template <class T, int S>
vecco<T, S> operator*(std::type_identity_t<T> s, const vecco<T, S>& a) {
    return a * s;
}

using rpos = vecco<double, 3>;
using rloc = vecco<double, 2>;
using fcolor = vecco<float, 4>;

// c = a x b; c may be a or b itself.
template <class T>
void cross_product(const vecco<T, 3>& a, const vecco<T, 3>& b, vecco<T, 3>& c) {
    const T x = a.v[1] * b.v[2] - a.v[2] * b.v[1];
    const T y = a.v[2] * b.v[0] - a.v[0] * b.v[2];
    const T z = a.v[0] * b.v[1] - a.v[1] * b.v[0];
    c.v[0] = x;
    c.v[1] = y;
    c.v[2] = z;
}

// Only a length of exactly 0 takes the fallback (1, 0, ...): callers rely on getting a unit
// vector back whatever they pass. The length is formed in double even for float vectors.
template <class T, int S>
void safe_normalize(vecco<T, S>& a) {
    const T len = static_cast<T>(a.length());
    if (len == T(0)) {
        a = vecco<T, S>();
        a.v[0] = T(1);
        return;
    }
    for (int i = 0; i < S; ++i) a.v[i] /= len;
}

// Scales a to the given length; a length of 0 gives the zero vector, a zero vector gives
// (1, 0, ...) whatever length was asked.
template <class T, int S>
void safe_normalize(vecco<T, S>& a, std::type_identity_t<T> length) {
    if (length == T(0)) {
        a = vecco<T, S>();
        return;
    }
    const T len = static_cast<T>(a.length());
    if (len == T(0)) {
        a = vecco<T, S>();
        a.v[0] = T(1);
        return;
    }
    for (int i = 0; i < S; ++i) a.v[i] = length * a.v[i] / len;
}

// t x v[1] + (1 - t) x v[0]; t is not clamped, so values outside [0, 1] extrapolate.
template <class V>
V interpolate1_linear(const V v[2], double t) {
    return v[1] * t + v[0] * (1.0 - t);
}

// Cosine-eased bilinear patch: t[0] runs along the inner index, t[1] along the outer one.
template <class V>
V interpolate2_cosine(const V v[2][2], const double t[2]) {
    const double w0 = (1.0 - std::cos(std::numbers::pi * t[0])) / 2.0;
    const V edge[2] = {interpolate1_linear(v[0], w0), interpolate1_linear(v[1], w0)};
    const double w1 = (1.0 - std::cos(std::numbers::pi * t[1])) / 2.0;
    return interpolate1_linear(edge, w1);
}

// "(a,b,c)" with no blanks; float components are written as doubles.
template <class T, int S>
std::ostream& operator<<(std::ostream& out, const vecco<T, S>& a) {
    out << "(";
    for (int i = 0; i < S; ++i) {
        if (i > 0) out << ",";
        if constexpr (std::is_floating_point_v<T>)
            out << static_cast<double>(a.v[i]);
        else
            out << a.v[i];
    }
    return out << ")";
}
