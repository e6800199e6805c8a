// A stable sort for the short lists a frame sorts (world labels, the spots a label may take, the
// canvases): the order std::stable_sort gives, without the buffer it takes from the heap each
// time and without its code, which a cold frame fetches from memory. Quadratic: for lists of a
// few dozen.
#pragma once

#include <cstddef>
#include <vector>

namespace platform::gl {

template <class T, class Less>
void sortKeepingTies(std::vector<T>& v, Less less) {
  for (size_t i = 1; i < v.size(); ++i) {
    const T x = v[i];
    size_t j = i;
    for (; j > 0 && less(x, v[j - 1]); --j) v[j] = v[j - 1];
    v[j] = x;
  }
}

}  // namespace platform::gl
