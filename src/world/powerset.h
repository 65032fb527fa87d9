// All subsets of a small set, made by counting through bit masks, and the order that puts
// smaller subsets first. The masks make each subset once, so the work is 2^n subsets and no
// more; callers keep n small (the set of subsets is itself 2^n large).
#pragma once

#include <algorithm>
#include <cstddef>
#include <set>
#include <vector>

// The largest set powerset takes whole; elements past it (in set order) are left out.
constexpr std::size_t powerset_max_elements = 20;

template <class T>
std::set<std::set<T>> powerset(const std::set<T>& whole) {
    std::vector<T> elements(whole.begin(), whole.end());
    if (elements.size() > powerset_max_elements) elements.resize(powerset_max_elements);
    std::set<std::set<T>> subsets;
    const unsigned long masks = 1ul << elements.size();
    for (unsigned long mask = 0; mask < masks; ++mask) {
        std::set<T> subset;
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (mask & (1ul << i)) subset.insert(subset.end(), elements[i]);
        subsets.insert(std::move(subset));
    }
    return subsets;
}

template <class T>
struct set_size_comparator {
    bool operator()(const std::set<T>& a, const std::set<T>& b) const {
        return a.size() < b.size();
    }
};
