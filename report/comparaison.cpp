// The comparison of samples of runs against a baseline, and its table.
#include "report/comparaison.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "report/effort.hpp"

namespace Rapport {

// The successes are the collected generations themselves, so succes always equals
// generations.size(). A lot without runs gives a sample of zeros, which compare refuses by
// exception.
Echantillon echantillon_du_lot(std::string nom, const Commun::LotLu& lot, int nb_pgms, double z) {
  Echantillon e;
  e.nom = std::move(nom);
  e.courses = static_cast<int>(lot.courses.size());
  for (const Commun::CourseLue& r : lot.courses)
    if (r.succes) e.generations.push_back(*r.succes);
  e.succes = static_cast<int>(e.generations.size());
  if (e.courses > 0) {
    const Effort f = calcule_effort(lot, nb_pgms, z);
    // minimum is an index into lignes that calcule_effort sets only on a row whose effort has a
    // value, so the two fields copied here are either both set or both empty.
    if (f.minimum) {
      e.effort_min = f.lignes[*f.minimum].effort;
      e.generation_effort = f.lignes[*f.minimum].generation;
    }
  }
  return e;
}

std::string champ_csv(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  // A quote inside the field is doubled, so a"b becomes "a""b".
  for (const char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// Works in two passes, because Holm's method needs the p-values of a whole family before it can
// correct one of them: the first runs the tests of each sample, the second copies the corrected
// values back. The result keeps the indices of e, so callers can read both side by side.
std::vector<std::optional<LigneComparaison>> compare(std::span<const Echantillon> e,
                                                     std::size_t reference) {
  if (reference >= e.size()) throw std::invalid_argument("compare: no such baseline");
  const Echantillon& base = e[reference];
  std::vector<std::optional<LigneComparaison>> lignes(e.size());
  // Entries left empty (the baseline, and in p_mw a sample that could not be tested) keep these
  // vectors aligned with e when they go through holm.
  std::vector<std::optional<double>> p_fisher(e.size()), p_mw(e.size());
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (i == reference) continue;
    // Both run counts are divisors below, so a sample without runs is refused before any rate is
    // computed.
    if (e[i].courses <= 0 || base.courses <= 0)
      throw std::invalid_argument("compare: a sample without runs: " + e[i].nom);
    LigneComparaison l;
    // The cast comes before the division, which would otherwise truncate to an integer: 18 of 20
    // against 12 of 20 gives 0.9 - 0.6 = 0.3.
    l.difference = static_cast<double>(e[i].succes) / e[i].courses -
                   static_cast<double>(base.succes) / base.courses;
    l.ic = newcombe(e[i].succes, e[i].courses, base.succes, base.courses);
    l.p_fisher = fisher_bilateral(e[i].succes, e[i].courses, base.succes, base.courses);
    p_fisher[i] = l.p_fisher;
    // The rank test needs at least one value on each side; without it mw stays empty and the
    // printers show no result.
    if (!e[i].generations.empty() && !base.generations.empty()) {
      l.mw = test_mann_whitney(e[i].generations, base.generations);
      p_mw[i] = l.mw->p;
    }
    lignes[i] = l;
  }
  const auto fisher_holm = holm(p_fisher);
  const auto mw_holm = holm(p_mw);
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (!lignes[i]) continue;
    // Each filled line stored its Fisher p-value in the first pass, hence the dereference. The
    // Mann-Whitney value may be missing and is copied as an optional.
    lignes[i]->p_fisher_holm = *fisher_holm[i];
    lignes[i]->p_mw_holm = mw_holm[i];
  }
  return lignes;
}

namespace {

// f must hold exactly one conversion for a double; a result beyond 63 characters is cut.
std::string format(const char* f, double v) {
  char tampon[64];
  std::snprintf(tampon, sizeof tampon, f, v);
  return tampon;
}

// Four decimals would print 0.00003 as 0.0000, so values below 0.0001 switch to an exponent:
// 3.0e-05.
std::string p_texte(double p) {
  return p < 1e-4 ? format("%.1e", p) : format("%.4f", p);
}

// Whether a corrected p-value shows a difference at the 0.05 level.
const char* verdict(double p) {
  // The comparison is strict: exactly 0.05 gives not_shown.
  return p < 0.05 ? "differs" : "not_shown";
}

// v must not be empty, since the division would be 0/0; cellules checks this before calling.
double moyenne(const std::vector<int>& v) {
  double s = 0;
  for (int g : v) s += g;
  return s / static_cast<double>(v.size());
}

// The cells of one sample's line, in the order of the header.
std::vector<std::string> cellules(const Echantillon& e, const std::optional<LigneComparaison>& l,
                                  bool csv) {
  // Seventeen significant digits are enough to read the same double back from the CSV.
  const auto p = [&](double v) { return csv ? format("%.17g", v) : p_texte(v); };
  std::vector<std::string> c{e.nom, std::to_string(e.courses), std::to_string(e.succes),
                             format("%.3f", static_cast<double>(e.succes) / e.courses)};
  // The baseline's own line: no test against itself.
  const std::string aucun = csv ? "" : "-";
  if (!l) {
    c.push_back("baseline");
    // Fills the interval, both Fisher p-values and the verdict. The interval takes two cells in
    // CSV and one in the table, so a line has 17 cells there and 16 here; changing a column means
    // changing each branch and both headers.
    c.insert(c.end(), csv ? 5 : 4, aucun);
  } else {
    c.push_back(format("%+.3f", l->difference));
    if (csv) {
      c.push_back(format("%.17g", l->ic.bas));
      c.push_back(format("%.17g", l->ic.haut));
    } else {
      c.push_back(format("%+.3f", l->ic.bas) + ".." + format("%+.3f", l->ic.haut));
    }
    c.push_back(p(l->p_fisher));
    c.push_back(p(l->p_fisher_holm));
    c.push_back(verdict(l->p_fisher_holm));
  }
  c.push_back(e.generations.empty() ? "-" : format("%.2f", moyenne(e.generations)));
  if (!l) {
    c.insert(c.end(), 4, aucun);
  } else if (!l->mw) {
    // A test that could not be made shows "-" in CSV too, whereas the baseline's cells are left
    // blank there.
    c.insert(c.end(), 4, "-");
  } else {
    c.push_back(p(l->mw->p));
    // compare corrects a p-value wherever it stored a test, so p_mw_holm is set whenever mw is.
    c.push_back(p(*l->p_mw_holm));
    c.push_back(format("%.3f", l->mw->a12));
    c.push_back(verdict(*l->p_mw_holm));
  }
  c.push_back(e.effort_min ? std::to_string(*e.effort_min) : "-");
  c.push_back(e.generation_effort ? std::to_string(*e.generation_effort) : "-");
  return c;
}

}  // namespace

void imprime_comparaison(std::ostream& out, const std::string& titre,
                         std::span<const Echantillon> e, std::size_t reference,
                         std::span<const std::optional<LigneComparaison>> lignes) {
  // e must hold at least the baseline, or this unsigned subtraction would wrap around.
  const std::size_t m = e.size() - 1;
  out << "# " << titre << ": each against " << e[reference].nom << " (the baseline)\n"
      << "# rate: successes compared by Fisher's exact test (two-sided); diff: its rate minus the\n"
      << "#   baseline's, with the 95% Newcombe interval\n"
      << "# generations: the generations of success of the successful runs compared by the\n"
      << "#   Mann-Whitney U test (two-sided, tie-corrected); A12 = P(its > baseline's) + P(=)/2,\n"
      << "#   below 0.5 when it succeeds earlier; runs that never succeed count in the rate only\n"
      << "# holm: p-values corrected by Holm's method over the " << m
      << (m == 1 ? " setting" : " settings") << " compared, each test apart;\n"
      << "#   verdict at 0.05 on the corrected value: differs, or not_shown (no difference shown,\n"
      << "#   which is not evidence of none)\n";
  const std::vector<std::string> entete{"setting",      "runs",         "successes",  "rate",
                                        "diff",         "95%_interval", "fisher_p",   "holm_p",
                                        "rate_verdict", "mean_gen",     "mw_p",       "holm_p",
                                        "A12",          "gen_verdict",  "min_effort", "at_gen"};
  std::vector<std::vector<std::string>> t{entete};
  for (std::size_t i = 0; i < e.size(); ++i) t.push_back(cellules(e[i], lignes[i], false));
  // The header is row 0 of t, so it counts in the widths too, and the padding subtractions below
  // cannot go under zero.
  std::vector<std::size_t> largeur(entete.size());
  for (const auto& ligne : t)
    for (std::size_t k = 0; k < ligne.size(); ++k)
      largeur[k] = std::max(largeur[k], ligne[k].size());
  for (const auto& ligne : t) {
    std::string s;
    for (std::size_t k = 0; k < ligne.size(); ++k) {
      if (k > 0) s += "  ";
      // The setting's name on the left, the figures on the right of their column.
      if (k == 0)
        s += ligne[k] + std::string(largeur[k] - ligne[k].size(), ' ');
      else
        s += std::string(largeur[k] - ligne[k].size(), ' ') + ligne[k];
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    out << s << '\n';
  }
}

void imprime_comparaison_csv(std::ostream& out, std::span<const Echantillon> e,
                             std::size_t reference,
                             std::span<const std::optional<LigneComparaison>> lignes) {
  out << "setting,runs,successes,rate,diff,newcombe_low,newcombe_high,fisher_p,fisher_holm_p,"
         "rate_verdict,mean_gen,mw_p,mw_holm_p,a12,gen_verdict,min_effort,at_gen\n";
  for (std::size_t i = 0; i < e.size(); ++i) {
    // The baseline's entry is forced to empty here; the text table instead relies on compare
    // having left it so.
    const auto c = cellules(e[i], i == reference ? std::nullopt : lignes[i], true);
    for (std::size_t k = 0; k < c.size(); ++k) {
      if (k > 0) out << ',';
      // cellules returns raw text, so quoting is done here, on each cell.
      out << champ_csv(c[k]);
    }
    out << '\n';
  }
}

}  // namespace Rapport
