// The lookup behind every weighted random choice.
#include <stdexcept>
#include <string>

#include "trees/util.hpp"

namespace Util {

int quick_find(int x, std::span<const int> t) {
  const int n = static_cast<int>(t.size());
  if (n < 2)
    throw std::invalid_argument("quick_find: a cumulative table needs at least 2 entries, got " +
                                std::to_string(n));
  if (t[n - 1] <= x) throw Typage::ValeurHorsTab(x, t[n - 1]);
  // With two entries the first probe is entry 0 and both narrowing steps leave
  // it in place: a value below it would be probed forever.
  if (n == 2 && x < t[0])
    throw std::invalid_argument("quick_find: value " + std::to_string(x) +
                                " is below the first entry " + std::to_string(t[0]) +
                                " of a two-entry table");
  int lo = 0;
  int hi = n - 1;
  int i = (n - 1) / 2;
  // The next probe comes from the bounds as they stood before narrowing, so an
  // index is often probed twice; ties between equal entries depend on this order.
  for (;;) {
    const int v = t[static_cast<std::size_t>(i)];
    if (x == v) return i + 1;
    if (x < v) {
      if (i - 1 == lo) return i;
      const int j = (lo + hi) / 2;
      hi = i;
      i = j;
    } else {
      if (i == hi - 1) return hi;
      const int j = (lo + hi + 1) / 2;
      lo = i;
      i = j;
    }
  }
}

}  // namespace Util
