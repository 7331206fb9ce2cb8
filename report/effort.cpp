// The computational effort of a batch: the cumulative success probability
// P(M,i), the runs needed R(z) and the effort I(M,i,z) = M (i+1) R(z) per
// generation, their table and the figure's data.
#include "report/effort.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "commun/lecture_lot.hpp"
#include "platform/sortie.hpp"

namespace Rapport {

namespace {

// R(z) from 1 - P, which is in (0, 1).
std::uint64_t courses_pour_echec(double echec, double z) {
  // Both logarithms are negative, so the quotient is positive. log1p keeps the digits of a small z
  // that 1 - z would round away. With echec = 0.5 and z = 0.99 the quotient is about 6.64, hence 7
  // runs.
  const double quotient = std::log1p(-z) / std::log(echec);
  const double entier = std::round(quotient);
  double r = std::abs(quotient - entier) <= 1e-9 * quotient ? entier : std::ceil(quotient);
  // A quotient of 0, which z = 0 would give, still yields one run.
  r = std::max(r, 1.0);
  // Converting a double too large for the integer type is undefined behaviour, so from 2^63 on the
  // result is pinned to the largest value before the cast.
  if (r >= 0x1p63) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(r);
}

}  // namespace

std::optional<std::uint64_t> courses_necessaires(int succes, int courses, double z) {
  // These two tests leave courses_pour_echec a failure rate strictly between 0 and 1, where its
  // logarithm is finite and not zero. The first also returns before the division when there are 0
  // successes in 0 runs.
  if (succes <= 0) return std::nullopt;
  if (succes >= courses) return 1;
  // 1 - P is computed from the counts, not as 1 - succes/essais, to keep its digits.
  return courses_pour_echec(static_cast<double>(courses - succes) / static_cast<double>(courses),
                            z);
}

std::optional<std::uint64_t> courses_necessaires_taux(double p, double z) {
  // Written as a negation so that a NaN rate, for which every comparison is false, gives no value
  // too.
  if (!(p > 0)) return std::nullopt;
  if (p >= 1) return 1;
  return courses_pour_echec(1 - p, z);
}

Effort calcule_effort(const Commun::LotLu& lot, int nb_pgms, double z) {
  Effort e;
  e.nb_pgms = nb_pgms;
  e.z = z;
  e.nb_courses = static_cast<int>(lot.courses.size());
  std::size_t nb_generations = 0;
  for (const Commun::CourseLue& course : lot.courses) {
    nb_generations = std::max(nb_generations, course.generations.size());
    // A success may lie past the run's last statistics line, and the table must reach it: 5 lines
    // with a success in generation 7 need 8 rows. Without this, the increment of nouveaux below
    // would write past its end.
    if (course.succes && *course.succes >= 0)
      nb_generations = std::max(nb_generations, static_cast<std::size_t>(*course.succes) + 1);
  }
  // nouveaux[g]: the runs whose optimal program appeared in generation g.
  std::vector<int> nouveaux(nb_generations, 0);
  for (const Commun::CourseLue& course : lot.courses) {
    // A run without a success is skipped here but stays in nb_courses, so it still lowers P in
    // each generation.
    if (!course.succes || *course.succes < 0) continue;
    ++e.nb_succes;
    ++nouveaux[static_cast<std::size_t>(*course.succes)];
  }
  int succes = 0;
  for (std::size_t i = 0; i < nb_generations; ++i) {
    // The running total makes each row cumulative: nouveaux = {1, 0, 2} over 4 runs gives 1, 1, 3
    // successes and P = 0.25, 0.25, 0.75.
    succes += nouveaux[i];
    LigneEffort l;
    l.generation = static_cast<int>(i);
    l.succes = succes;
    // nb_courses cannot be 0 here: without runs there are no generations and the loop does not
    // start.
    l.p = static_cast<double>(succes) / static_cast<double>(e.nb_courses);
    l.r = courses_necessaires(succes, e.nb_courses, z);
    if (l.r) {
      std::uint64_t produit = 0;
      // Each product is checked, since R can be huge when P is tiny. On overflow effort stays
      // empty while r is set, and that pair is what imprime_effort shows as "overflow". With M =
      // 500, i = 3 and R = 7 the effort is 500 * 4 * 7 = 14000.
      if (!__builtin_mul_overflow(static_cast<std::uint64_t>(nb_pgms), i + 1, &produit) &&
          !__builtin_mul_overflow(produit, *l.r, &produit))
        l.effort = produit;
    }
    // The strict comparison keeps the earliest generation on ties. The index is taken before the
    // push_back below, when size() is still the position that l will get; swapping the two steps
    // would point one row too far.
    if (l.effort && (!e.minimum || *l.effort < *e.lignes[*e.minimum].effort))
      e.minimum = e.lignes.size();
    e.lignes.push_back(l);
  }
  return e;
}

namespace {

std::string ou_tiret(const std::optional<std::uint64_t>& v, bool depasse = false) {
  if (v) return std::to_string(*v);
  return depasse ? "overflow" : "-";
}

}  // namespace

void imprime_effort(std::ostream& out, const Effort& e, const Commun::LotLu& lot,
                    const std::string& source) {
  // An empty optional does not compare equal to 0, so runs without a success are not counted here.
  const auto en_zero =
      std::count_if(lot.courses.begin(), lot.courses.end(),
                    [](const Commun::CourseLue& course) { return course.succes == 0; });
  Plateforme::imprime(out,
                      "# longemur-report: %s: %d runs, %d successful (%d in generation 0), "
                      "M = %d, z = %.15g\n",
                      source.c_str(), e.nb_courses, e.nb_succes, static_cast<int>(en_zero),
                      e.nb_pgms, e.z);
  Plateforme::imprime(out, "#%11s %9s %9s %12s %16s\n", "generation", "successes", "P(M,i)", "R(z)",
                      "I(M,i,z)");
  for (const LigneEffort& l : e.lignes) {
    // A row that has R but no effort is one whose product overflowed; a row without R has P = 0
    // and shows "-" in both columns.
    Plateforme::imprime(out, "%12d %9d %9.6f %12s %16s\n", l.generation, l.succes, l.p,
                        ou_tiret(l.r).c_str(), ou_tiret(l.effort, l.r.has_value()).c_str());
  }
  if (e.minimum) {
    const LigneEffort& m = e.lignes[*e.minimum];
    Plateforme::imprime(out,
                        "# minimum effort: I(M,i,z) = %s at generation %d (P(M,i) = %.6f, "
                        "R(z) = %s)\n",
                        ou_tiret(m.effort).c_str(), m.generation, m.p, ou_tiret(m.r).c_str());
  } else {
    Plateforme::imprime(out, "# minimum effort: none (no run found an optimal program)\n");
  }
  // This counts runs, not reports: a run with three such reports adds one.
  const auto douteux = std::count_if(
      lot.courses.begin(), lot.courses.end(),
      [](const Commun::CourseLue& course) { return course.nb_rapports_non_optimaux > 0; });
  if (douteux > 0)
    Plateforme::imprime(out,
                        "# note: %d successful run(s) reported an optimal program that failed the "
                        "check from every start (counted as successful, as the batch does)\n",
                        static_cast<int>(douteux));
}

namespace {

std::string nombre_json(double v) {
  // JSON has no notation for NaN or infinity, so such values become null.
  if (!std::isfinite(v)) return "null";
  return Plateforme::formate("%.17g", v);
}

std::string entier_json(const std::optional<std::uint64_t>& v) {
  return v ? std::to_string(*v) : "null";
}

// f turns one element into its JSON text, which is inserted without quoting or escaping. An empty
// vector gives "[]".
template <typename T, typename F>
std::string liste_json(const std::vector<T>& v, F f) {
  std::string r = "[";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) r += ", ";
    r += f(v[i]);
  }
  return r + "]";
}

}  // namespace

std::string texte_json(const std::string& s) {
  std::string r = "\"";
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\')
      r += std::string("\\") + c;
    else if (u < 0x20)
      r += Plateforme::formate("\\u%04x", u);
    else
      r += c;
  }
  return r + "\"";
}

std::string donnees_trace(const Effort& e, const Commun::LotLu& lot, int optimum,
                          const std::string& titre) {
  std::string j = "{\n";
  j += "  \"title\": " + texte_json(titre) + ",\n";
  j += Plateforme::formate("  \"M\": %d,\n  \"runs\": %d,\n  \"successful\": %d,\n", e.nb_pgms,
                           e.nb_courses, e.nb_succes);
  j += "  \"z\": " + nombre_json(e.z) + ",\n";
  j += "  \"optimum\": " + (optimum >= 0 ? std::to_string(optimum) : std::string("null")) + ",\n";
  j += "  \"generations\": " +
       liste_json(e.lignes, [](const LigneEffort& l) { return std::to_string(l.generation); }) +
       ",\n";
  j += "  \"successes\": " +
       liste_json(e.lignes, [](const LigneEffort& l) { return std::to_string(l.succes); }) + ",\n";
  j += "  \"P\": " + liste_json(e.lignes, [](const LigneEffort& l) { return nombre_json(l.p); }) +
       ",\n";
  j += "  \"R\": " + liste_json(e.lignes, [](const LigneEffort& l) { return entier_json(l.r); }) +
       ",\n";
  j += "  \"I\": " +
       liste_json(e.lignes, [](const LigneEffort& l) { return entier_json(l.effort); }) + ",\n";
  if (e.minimum) {
    const LigneEffort& m = e.lignes[*e.minimum];
    j += Plateforme::formate("  \"minimum\": {\"generation\": %d, \"I\": %s},\n", m.generation,
                             entier_json(m.effort).c_str());
  } else {
    j += "  \"minimum\": null,\n";
  }
  j += "  \"series\": [\n";
  for (std::size_t k = 0; k < lot.courses.size(); ++k) {
    const Commun::CourseLue& course = lot.courses[k];
    // The temporary string behind c_str() lives until the end of this full expression, so the
    // pointer is valid during the call but must not be kept in a variable.
    j += Plateforme::formate("    {\"run\": %d, \"success\": %s, \"best\": ", course.numero,
                             course.succes ? std::to_string(*course.succes).c_str() : "null");
    // These lists have one entry per statistics line of this run, so they can be shorter than
    // "generations" when the run stopped earlier than others.
    j += liste_json(course.generations,
                    [](const Commun::LigneStat& s) { return std::to_string(s.score_max); });
    j += ", \"mean\": ";
    j += liste_json(course.generations,
                    [](const Commun::LigneStat& s) { return nombre_json(s.score_moy); });
    // JSON allows no comma after the last element, so the last run closes without one.
    j += k + 1 < lot.courses.size() ? "},\n" : "}\n";
  }
  j += "  ]\n}\n";
  return j;
}

}  // namespace Rapport
