// The comparison's text table and CSV, from one list of columns.
#include <algorithm>
#include <cstdio>
#include <functional>

#include "report/comparaison.hpp"

namespace Rapport {

namespace {

// f must take exactly one double. snprintf keeps at most 63 characters, so a longer result is cut,
// not written past the buffer.
std::string format(const char* f, double v) {
  char tampon[64];
  std::snprintf(tampon, sizeof tampon, f, v);
  return tampon;
}

std::string p_texte(double p) {
  // Four decimals would show a tiny value as 0.0000, so below 1e-4 the exponent form is used:
  // 0.00003 prints as 3.0e-05, 0.0312 as 0.0312.
  return p < 1e-4 ? format("%.1e", p) : format("%.4f", p);
}

// Whether a corrected p-value shows a difference at the 0.05 level.
const char* verdict(double p) {
  // The limit is strict: exactly 0.05 gives not_shown.
  return p < 0.05 ? "differs" : "not_shown";
}

// What a cell is made from: one sample, its line against the baseline (absent
// for the baseline itself), the baseline, and the size of each test's family.
struct Contexte {
  // Only references are held, so a context is made for one row, used at once and not kept: the
  // samples and the line must outlive it.
  const Echantillon& e;
  const std::optional<LigneComparaison>& l;
  const Echantillon& base;
  // Chooses how the same cell is written: 17 significant digits, enough to read the same double
  // back, and an empty field in the CSV; rounded numbers and a dash in the table.
  bool csv;
  // A number: full precision in the CSV, f in the table.
  std::string nombre(const char* f, double v) const { return format(csv ? "%.17g" : f, v); }
  std::string p(double v) const { return csv ? format("%.17g", v) : p_texte(v); }
  std::string absent() const { return csv ? "" : "-"; }
};

using Cellule = std::function<std::string(const Contexte&)>;

// One column: its block in the table (0 in every block, -1 in none), its
// name there, its name in the CSV (empty when it is not there), its cell.
struct Colonne {
  // A column is in an output only where its name for that output is not empty. {-1, "",
  // "newcombe_low"} is in the CSV alone, and {1, "diff_95%_ci", ""} in the table alone.
  int bloc;
  const char* texte;
  const char* csv;
  Cellule cellule;
};

std::string entier(long long v) {
  return std::to_string(v);
}

// Generations count from 0, so the highest one plus 1 is how many were watched: a last generation
// of 50 gives 51. With no runs, or only runs that stopped at -1, it gives 0.
int generations_vues(const Echantillon& e) {
  int fin = -1;
  for (const IssueCourse& c : e.courses) fin = std::max(fin, static_cast<int>(c.generation));
  return fin + 1;
}

// Tests and their family sizes are computed once per table (familles).
struct Familles {
  int fisher = 0, logrank = 0, mw = 0;
};
// Counts the lines that have each test, which are the ones compare passed to Holm. With a baseline
// and three settings, one of them without a success, fisher is 3 and mw at most 2.
Familles familles(std::span<const std::optional<LigneComparaison>> lignes) {
  Familles f;
  for (const auto& l : lignes) {
    if (!l) continue;
    ++f.fisher;
    f.logrank += l->logrank ? 1 : 0;
    f.mw += l->mw ? 1 : 0;
  }
  return f;
}

// A cell of a line against the baseline: absent on the baseline's own.
template <typename G>
Cellule teste(G g) {
  // g is copied into the cell, because the cell outlives this call. g has to return a std::string,
  // not a const char*, to match what absent() returns, which is why the verdicts are wrapped.
  return [g](const Contexte& c) { return c.l ? g(c, *c.l) : c.absent(); };
}

// The size of a test's family, on every line but the baseline's.
Cellule famille(int n) {
  // The baseline's cell is empty, not a dash: the columns made with this are in the CSV alone.
  return [n](const Contexte& c) { return c.l ? entier(n) : std::string(); };
}

// A cell of the least effort: absent without one.
template <typename G>
Cellule effort(G g) {
  // Depends on the sample, not on its line, so the baseline shows its own effort too.
  return [g](const Contexte& c) { return c.e.effort ? g(c, *c.e.effort) : c.absent(); };
}

using L = const LigneComparaison&;
using I = const IntervalleEffort&;

// The setting and the success rate (block 1).
std::vector<Colonne> colonnes_taux(const Familles& f) {
  return {
      {0, "setting", "setting", [](const Contexte& c) { return c.e.nom; }},
      {-1, "", "baseline", [](const Contexte& c) { return std::string(c.l ? "0" : "1"); }},
      {1, "runs", "runs", [](const Contexte& c) { return entier(c.e.nb_courses()); }},
      {1, "successes", "successes", [](const Contexte& c) { return entier(c.e.succes); }},
      {1, "rate", "rate",
       [](const Contexte& c) {
         // The cast keeps this from being an integer division, which would give 0 for any rate
         // below 1.
         return c.nombre("%.3f", static_cast<double>(c.e.succes) / c.e.nb_courses());
       }},
      {1, "diff", "rate_diff",
       [](const Contexte& c) {
         // The table marks the baseline's row with a word in this column. The CSV leaves the field
         // empty, since its own 0 or 1 column "baseline" says it and rate_diff must hold numbers
         // only.
         return c.l ? c.nombre("%+.3f", c.l->difference) : c.csv ? "" : "baseline";
       }},
      {1, "diff_95%_ci", "", teste([](const Contexte& c, L l) {
         // The table joins the two ends in one cell, such as +0.010..+0.300. The CSV gives each
         // end a column of its own below, where the empty format passed to nombre is not used.
         return c.nombre("%+.3f", l.ic.bas) + ".." + c.nombre("%+.3f", l.ic.haut);
       })},
      {-1, "", "newcombe_low",
       teste([](const Contexte& c, L l) { return c.nombre("", l.ic.bas); })},
      {-1, "", "newcombe_high",
       teste([](const Contexte& c, L l) { return c.nombre("", l.ic.haut); })},
      {1, "fisher_p", "fisher_p", teste([](const Contexte& c, L l) { return c.p(l.p_fisher); })},
      {1, "fisher_holm_p", "fisher_holm_p",
       teste([](const Contexte& c, L l) { return c.p(l.p_fisher_holm); })},
      {-1, "", "fisher_family", famille(f.fisher)},
      {1, "rate_verdict", "rate_verdict",
       teste([](const Contexte&, L l) { return std::string(verdict(l.p_fisher_holm)); })},
  };
}

// The time to success over every run (block 2).
std::vector<Colonne> colonnes_temps(const Familles& f) {
  return {
      {2, "gens_watched", "gens_watched",
       [](const Contexte& c) { return entier(generations_vues(c.e)); }},
      {2, "logrank_chi2", "logrank_chi2", teste([](const Contexte& c, L l) {
         // Two things can be absent: the line, on the baseline, which teste handles, and the test
         // itself, when the log-rank had no information, handled here. Both show the same mark.
         return l.logrank ? c.nombre("%.3f", l.logrank->chi2) : c.absent();
       })},
      {2, "logrank_p", "logrank_p",
       teste([](const Contexte& c, L l) { return l.logrank ? c.p(l.logrank->p) : c.absent(); })},
      {2, "logrank_holm_p", "logrank_holm_p", teste([](const Contexte& c, L l) {
         return l.p_logrank_holm ? c.p(*l.p_logrank_holm) : c.absent();
       })},
      {-1, "", "logrank_family", famille(f.logrank)},
      {2, "time_verdict", "time_verdict", teste([](const Contexte& c, L l) {
         // Taken from the corrected p-value, not the raw one, so logrank_p may be under 0.05 while
         // the verdict is not_shown.
         return l.p_logrank_holm ? std::string(verdict(*l.p_logrank_holm)) : c.absent();
       })},
  };
}

// The generations of the successful runs (block 3).
std::vector<Colonne> colonnes_mw(const Familles& f) {
  return {
      {3, "n_succ", "n_succ", [](const Contexte& c) { return entier(c.e.succes); }},
      {3, "base_n_succ", "base_n_succ", [](const Contexte& c) { return entier(c.base.succes); }},
      {3, "mean_gen", "mean_gen",
       [](const Contexte& c) {
         // The mean is over the successful runs alone and needs no line, so the baseline has one
         // as well. The test for an empty list avoids dividing by 0.
         const std::vector<int> g = c.e.generations();
         if (g.empty()) return c.absent();
         double s = 0;
         for (int v : g) s += v;
         return c.nombre("%.2f", s / static_cast<double>(g.size()));
       }},
      {3, "mw_U", "mw_u",
       teste([](const Contexte& c, L l) { return l.mw ? c.nombre("%.1f", l.mw->u) : c.absent(); })},
      {3, "A12", "a12", teste([](const Contexte& c, L l) {
         return l.mw ? c.nombre("%.3f", l.mw->a12) : c.absent();
       })},
      {3, "mw_p", "mw_p",
       teste([](const Contexte& c, L l) { return l.mw ? c.p(l.mw->p) : c.absent(); })},
      {3, "mw_method", "mw_method", teste([](const Contexte& c, L l) {
         // Says which form of the test gave mw_p, as the exact and the normal ones may differ
         // between rows of one table.
         return l.mw ? std::string(nom_methode(l.mw->methode)) : c.absent();
       })},
      {3, "mw_holm_p", "mw_holm_p",
       teste([](const Contexte& c, L l) { return l.p_mw_holm ? c.p(*l.p_mw_holm) : c.absent(); })},
      {-1, "", "mw_family", famille(f.mw)},
      {3, "succ_gen_verdict", "succ_gen_verdict", teste([](const Contexte& c, L l) {
         // Uses Holm's value like the other verdicts; it has no value where either side had no
         // success.
         return l.p_mw_holm ? std::string(verdict(*l.p_mw_holm)) : c.absent();
       })},
  };
}

// The least effort and its intervals (block 4).
std::vector<Colonne> colonnes_effort() {
  return {
      {4, "min_effort", "min_effort", effort([](const Contexte&, I i) {
         return entier(static_cast<long long>(i.estimation.effort));
       })},
      {4, "at_gen", "at_gen",
       effort([](const Contexte&, I i) { return entier(i.estimation.generation); })},
      {4, "bootstrap_95%_ci", "", effort([](const Contexte&, I i) {
         // An end without a value is written as a word, giving for instance 1200..unbounded; this
         // cell is in the table only, where words and numbers may mix.
         const auto fin = [](const std::optional<std::uint64_t>& v) {
           return v ? std::to_string(*v) : std::string("unbounded");
         };
         return fin(i.bootstrap_bas) + ".." + fin(i.bootstrap_haut);
       })},
      {-1, "", "bootstrap_low", effort([](const Contexte&, I i) {
         return i.bootstrap_bas ? std::to_string(*i.bootstrap_bas) : std::string();
       })},
      {-1, "", "bootstrap_high", effort([](const Contexte&, I i) {
         // Left empty when the end is unbounded, to keep the column numeric. The 0 or 1 column
         // after it tells that case from a sample without any effort, where both are empty.
         return i.bootstrap_haut ? std::to_string(*i.bootstrap_haut) : std::string();
       })},
      {-1, "", "bootstrap_high_unbounded",
       effort([](const Contexte&, I i) { return std::string(i.bootstrap_haut ? "0" : "1"); })},
      {-1, "", "bootstrap_seed",
       effort([](const Contexte&, I i) { return std::to_string(i.graine); })},
      {-1, "", "bootstrap_resamples",
       effort([](const Contexte&, I i) { return entier(i.tirages); })},
      {4, "wilson_95%_ci", "", effort([](const Contexte&, I i) {
         // The low end always has a value, but the high one may not, and the table then says
         // "overflow"; the CSV leaves that field empty.
         return std::to_string(i.wilson_bas) + ".." +
                (i.wilson_haut ? std::to_string(*i.wilson_haut) : std::string("overflow"));
       })},
      {-1, "", "wilson_effort_low",
       effort([](const Contexte&, I i) { return std::to_string(i.wilson_bas); })},
      {-1, "", "wilson_effort_high", effort([](const Contexte&, I i) {
         return i.wilson_haut ? std::to_string(*i.wilson_haut) : std::string();
       })},
  };
}

// The column list: the table's blocks and the CSV's columns, in order.
std::vector<Colonne> colonnes(const Familles& f) {
  // The order here is the order of the CSV's columns and, within each block, of the table's. A new
  // column is added in one of the four lists, and its header and cells follow from it.
  std::vector<Colonne> c = colonnes_taux(f);
  for (auto&& bloc : {colonnes_temps(f), colonnes_mw(f), colonnes_effort()})
    c.insert(c.end(), bloc.begin(), bloc.end());
  return c;
}

// Aligned lines: the first column on the left, the others on the right.
void imprime_bloc(std::ostream& out, const std::vector<std::vector<std::string>>& t) {
  // t needs at least its header row, and no row may be wider than it. That holds as entete and
  // rangee pick columns by the same test.
  std::vector<std::size_t> largeur(t.front().size());
  for (const auto& ligne : t)
    for (std::size_t k = 0; k < ligne.size(); ++k)
      largeur[k] = std::max(largeur[k], ligne[k].size());
  for (const auto& ligne : t) {
    std::string s;
    for (std::size_t k = 0; k < ligne.size(); ++k) {
      if (k > 0) s += "  ";
      const std::string blancs(largeur[k] - ligne[k].size(), ' ');
      // The padding goes after the first column and before the others. In a column 6 wide, "ab"
      // becomes "ab    " when it is the first and "    ab" otherwise.
      s += k == 0 ? ligne[k] + blancs : blancs + ligne[k];
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    out << s << '\n';
  }
}

std::string famille_texte(int n) {
  return "Holm over " + std::to_string(n) + (n == 1 ? " setting" : " settings");
}

// What each block answers, before its lines.
void imprime_explication(std::ostream& out, int bloc, const Familles& f,
                         std::span<const Echantillon> e) {
  // The counts printed here are those of familles, so the text agrees with the correction applied.
  // Each text must end its line, as the block's header row comes next.
  switch (bloc) {
    case 1:
      out << "# 1. success rate: the successes out of the runs, by Fisher's exact test "
             "(two-sided);\n"
             "#    diff: the rate minus the baseline's, with its 95% Newcombe interval "
             "(pointwise,\n"
             "#    not corrected); "
          << famille_texte(f.fisher) << "\n";
      break;
    case 2:
      out << "# 2. time to success over every run: the log-rank test (two-sided, chi-square with "
             "1\n"
             "#    degree of freedom) of the Kaplan-Meier success curves, a run that never "
             "succeeds\n"
             "#    censored at its last generation, so that sides of different budgets compare\n"
             "#    fairly; gens_watched: the most generations a run was watched; "
          << famille_texte(f.logrank) << "\n";
      break;
    case 3:
      out << "# 3. generations of the successful runs only: conditional on success, this ignores\n"
             "#    the runs that never succeed and is cut at each side's budget (a longer budget\n"
             "#    admits later successes), so it answers \"do those that succeed succeed "
             "earlier?\";\n"
             "#    the Mann-Whitney U test (two-sided; exact: the permutation distribution given "
             "the\n"
             "#    ties; normal: tie- and continuity-corrected), n_succ and base_n_succ its two\n"
             "#    samples; A12 = P(its > baseline's) + P(=)/2, below 0.5 when it succeeds "
             "earlier;\n"
             "#    "
          << famille_texte(f.mw) << "\n";
      break;
    default: {
      // One text serves the whole block, so z, the resamples and the seed are read from the first
      // sample, and the samples are expected to share them; e must not be empty. If that sample
      // has no effort, the default constants are printed.
      const Echantillon& s = e.front();
      const int tirages = s.effort ? s.effort->tirages : tirages_bootstrap;
      const std::uint64_t graine = s.effort ? s.effort->graine : graine_bootstrap;
      // 15 digits print 0.99 as 0.99, where 17 would give 0.98999999999999999.
      out << "# 4. least effort I(M,i,z), z = " << format("%.15g", s.z)
          << ", with two 95% intervals: bootstrap: the 2.5% and 97.5%\n"
             "#    points of the least effort over "
          << tirages << " resamples of the runs (seed " << graine
          << "; the same runs give the\n"
             "#    same interval), which sees the choice of i; unbounded where too many resamples\n"
             "#    have no successful run; wilson: Wilson's interval of P(M,i) at that i carried\n"
             "#    through R(z), a quick bound that takes i as given; R(z) = 1 where P(M,i) = 1\n";
    }
  }
}

// The notes after the table: an interval whose verdict disagrees, shared seeds.
void imprime_notes(std::ostream& out, std::span<const Echantillon> e, std::size_t reference,
                   std::span<const std::optional<LigneComparaison>> lignes, const Familles& f) {
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (!lignes[i]) continue;
    const LigneComparaison& l = *lignes[i];
    // An interval that only touches 0 counts as including it, as both comparisons are strict.
    const bool exclut = l.ic.bas > 0 || l.ic.haut < 0;
    const bool differe = l.p_fisher_holm < 0.05;
    // The two can disagree because only the p-value is corrected: with an interval of
    // +0.010..+0.300 and a corrected p of 0.08, the note says "excludes" beside not_shown.
    if (exclut != differe)
      out << "# note: " << e[i].nom << ": the 95% interval of diff "
          << (exclut ? "excludes" : "includes") << " 0 while rate_verdict is "
          << verdict(l.p_fisher_holm)
          << ":\n#   the interval is pointwise 95%, not corrected for the " << f.fisher
          << (f.fisher == 1 ? " setting" : " settings") << ", and is not Fisher's test\n";
  }
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (i == reference) continue;
    // Seeds not known are left out of the count, so a sample read without its seeds gives no
    // warning here. The number is that of the baseline's runs whose seed the sample also has.
    if (const std::size_t n = graines_communes(e[i], e[reference]); n > 0)
      out << "# warning: " << e[i].nom << " and the baseline " << e[reference].nom << " share " << n
          << (n == 1 ? " run seed" : " run seeds")
          << ":\n#   the same runs on both sides, which every test here assumes independent\n";
  }
}

// The cells of the columns of one block (every CSV column for bloc -2).
std::vector<std::string> rangee(const std::vector<Colonne>& c, int bloc, const Contexte& x) {
  std::vector<std::string> v;
  for (const Colonne& k : c) {
    // -2 asks for the CSV and is kept apart from -1, the mark of a column in no block. A column of
    // block 0, the setting's name, is taken in each block of the table.
    const bool dedans =
        bloc == -2 ? *k.csv != '\0' : (k.bloc == bloc || k.bloc == 0) && *k.texte != '\0';
    if (dedans) v.push_back(k.cellule(x));
  }
  return v;
}

// Must select exactly as rangee does: a column taken by one and not by the other would shift the
// cells under the wrong names.
std::vector<std::string> entete(const std::vector<Colonne>& c, int bloc) {
  std::vector<std::string> v;
  for (const Colonne& k : c) {
    if (bloc == -2 && *k.csv != '\0') v.push_back(k.csv);
    if (bloc != -2 && (k.bloc == bloc || k.bloc == 0) && *k.texte != '\0') v.push_back(k.texte);
  }
  return v;
}

}  // namespace

// lignes must be what compare returned for the same e and reference: the two are read by the same
// index.
void imprime_comparaison(std::ostream& out, const std::string& titre,
                         std::span<const Echantillon> e, std::size_t reference,
                         std::span<const std::optional<LigneComparaison>> lignes) {
  const Familles f = familles(lignes);
  const std::vector<Colonne> c = colonnes(f);
  out << "# " << titre << ": each against " << e[reference].nom << " (the baseline)\n"
      << "# holm: each test's p-values corrected by Holm's method over the settings it ran on,\n"
         "#   each test apart; verdict at 0.05 on the corrected value: differs, or not_shown (no\n"
         "#   difference shown, which is not evidence of none)\n";
  for (int bloc = 1; bloc <= 4; ++bloc) {
    out << "#\n";
    imprime_explication(out, bloc, f, e);
    // The header is the first row of t, so its names count towards the column widths.
    std::vector<std::vector<std::string>> t{entete(c, bloc)};
    for (std::size_t i = 0; i < e.size(); ++i)
      t.push_back(rangee(c, bloc, Contexte{e[i], lignes[i], e[reference], false}));
    imprime_bloc(out, t);
  }
  imprime_notes(out, e, reference, lignes, f);
}

void imprime_comparaison_csv(std::ostream& out, std::span<const Echantillon> e,
                             std::size_t reference,
                             std::span<const std::optional<LigneComparaison>> lignes) {
  const std::vector<Colonne> c = colonnes(familles(lignes));
  const auto ecrit = [&](const std::vector<std::string>& v) {
    // Each field goes through champ_csv, as a setting's name may hold a comma, which would
    // otherwise split it in two.
    for (std::size_t k = 0; k < v.size(); ++k) out << (k > 0 ? "," : "") << champ_csv(v[k]);
    out << '\n';
  };
  ecrit(entete(c, -2));
  // Stands for the baseline's line, so its comparison fields are empty whatever lignes holds
  // there. It is a named variable because the context keeps a reference to it.
  const std::optional<LigneComparaison> aucune;
  for (std::size_t i = 0; i < e.size(); ++i)
    ecrit(rangee(c, -2, Contexte{e[i], i == reference ? aucune : lignes[i], e[reference], true}));
}

}  // namespace Rapport
