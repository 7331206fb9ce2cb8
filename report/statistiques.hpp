// The statistics that compare two settings of the experiment: intervals of a
// success rate and of a difference of rates, Fisher's exact test of two
// success counts, the Mann–Whitney U test and the Vargha–Delaney A12 effect
// size of two samples of generations, and Holm's correction of a family of
// p-values. The distributions are Boost.Math's.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace Rapport {

// The two-sided 95% quantile of the standard normal distribution.
inline constexpr double z_95 = 1.959963984540054;

struct Intervalle {
  double bas = 0;
  double haut = 0;
};

// The Wilson score interval of succes out of n (0 <= succes <= n, n > 0): it
// stays inside [0, 1] and is honest for rates near 0 or 1 and few runs.
Intervalle wilson(int succes, int n, double z = z_95);

// The mean of a sample, its standard deviation (n - 1 in the denominator) and
// the 95% interval of the mean by Student's t with n - 1 degrees of freedom:
// it assumes the values independent and their mean near normal. With one
// value the interval is that value; requires n > 0.
struct Moyenne {
  double moyenne = 0;
  double ecart_type = 0;
  Intervalle ic;
  int n = 0;
};
Moyenne moyenne_student(std::span<const double> x);

// Newcombe's hybrid score interval (his method 10) of the difference of rates
// a / n1 - b / n2, from the Wilson intervals of each rate. Requires n1, n2 > 0.
Intervalle newcombe(int a, int n1, int b, int n2, double z = z_95);

// The two-sided p-value of Fisher's exact test of the 2x2 table
// [[a, n1 - a], [b, n2 - b]]: the probability, given the margins, of every
// table no more likely than the one observed (with a relative tolerance of
// 1e-14 for ties of probability). 1 when a margin is zero.
double fisher_bilateral(int a, int n1, int b, int n2);

// How a Mann–Whitney p-value was computed.
enum class MethodeMW {
  Auto,     // exact when its table fits max_cases_exactes, else normal
  Exacte,   // the permutation distribution of U given the ties
  Normale,  // the normal approximation, tie- and continuity-corrected
};

// The exact distribution is computed when its table, (min(n_x, n_y) + 1) by
// (2 n_x n_y + 1) counts, holds at most max_cases_exactes cells (two tables
// of 8-byte counts: 16 MB at most): a sample of fewer than 20 successes
// against up to 1,300, or both up to 79.
inline constexpr long long max_cases_exactes = 1'000'000;

// The Mann–Whitney U test of x against y (both non-empty), two-sided.
struct MannWhitney {
  double u = 0;    // U of x: the pairs (x_i, y_j) with x_i > y_j, ties counted half
  double p = 1;    // two-sided p-value, in [0, 1]
  double a12 = 0;  // Vargha–Delaney A12 = U / (n_x n_y): P(X > Y) + P(X = Y) / 2
  int n_x = 0, n_y = 0;
  MethodeMW methode = MethodeMW::Normale;  // Exacte or Normale
};
MannWhitney test_mann_whitney(std::span<const int> x, std::span<const int> y,
                              MethodeMW methode = MethodeMW::Auto);

// The exact two-sided p-value of U: among every way of splitting the pooled
// values (ties kept) into samples of the sizes of x and y, each equally
// likely, the share whose U is at least as far from n_x n_y / 2 as x's.
// Without ties it equals 2 min(P(U <= u), P(U >= u)), clipped to 1.
double p_mann_whitney_exacte(std::span<const int> x, std::span<const int> y);

// The name a table prints for a method: "exact" or "normal".
const char* nom_methode(MethodeMW m);

// Holm's step-down correction of a family of p-values; the absent ones are
// not of the family and stay absent. The corrected values keep the order of
// the input and never exceed 1.
std::vector<std::optional<double>> holm(std::span<const std::optional<double>> p);

}  // namespace Rapport
