// The depth tables from which random programs draw the element of each node.
#include <stdexcept>
#include <string>

#include "genetics/genetique.hpp"

namespace Genetique {

namespace {

// Variant 1, every level but the last: Si 65, every other element 55.
Table variante1_haut() {
  Table t{};
  t[1] = 65;
  for (int k = 2; k <= 18; ++k) t[k] = 65 + 55 * (k - 1);
  return t;
}

// Variant 1, last level: leaves only (sensors and actions 73, constants 62).
Table variante1_bas() {
  Table t{};
  for (int k = 5; k <= 16; ++k) t[k] = 73 * (k - 4);
  t[17] = 938;
  t[18] = 1000;
  return t;
}

// Variant 2, root level: Si 600, Et 200, Ou 200.
Table variante2_racine() {
  Table t{};
  t[1] = 600;
  t[2] = 800;
  for (int k = 3; k <= 18; ++k) t[k] = 1000;
  return t;
}

}  // namespace

Table proba_prof_1(int n, int level) {
  return level == n - 1 ? variante1_bas() : variante1_haut();
}

Table proba_prof_2(int m, int level) {
  if (level == 0) return variante2_racine();
  Table t{};
  if (level == m)
    calcul1(t);
  else
    calcul2(t, level, m);
  return t;
}

Tables make_proba_1(int n) {
  Tables ts;
  for (int level = 0; level < n; ++level) ts.push_back(proba_prof_1(n, level));
  return ts;
}

Tables make_proba_2(int n) {
  Tables ts;
  for (int level = 0; level < n; ++level) ts.push_back(proba_prof_2(n - 1, level));
  return ts;
}

void calcul1(Table& t) {
  for (int k = 4; k <= 12; ++k) t[k] = t[k - 1] + 44;
  for (int k = 13; k <= 16; ++k) t[k] = t[k - 1] + 125;
  t[17] = 950;
  t[18] = 1000;
}

void calcul2(Table& t, int a, int b) {
  // Below b = 1 the half c would be 0 and the divisions undefined.
  if (a <= 0 || a >= b)
    throw std::invalid_argument("calcul2: level " + std::to_string(a) +
                                " is not strictly between 0 and the last level " +
                                std::to_string(b));
  const int c = b % 2 == 0 ? b / 2 : b / 2 + 1;
  // Two separate truncating divisions: 200a/c is not always twice 100a/c.
  const int p = (200 * a) / c;
  const int q = (100 * a) / c;
  t[1] = 400 - p;
  t[2] = t[1] + (300 - q) / 2;
  t[3] = t[2] + (300 - q) / 2;
  for (int k = 4; k <= 12; ++k) t[k] = t[k - 1] + 27;
  for (int k = 13; k <= 16; ++k) t[k] = t[k - 1] + (q + 100) / 4;
  // Negative for p < 50, then truncated toward zero; the table is used unclamped.
  t[17] = t[16] + (p - 50) / 2;
  t[18] = 1000;
}

}  // namespace Genetique
