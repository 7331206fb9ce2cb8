// The comparison of samples of runs against a baseline.
#include "report/comparaison.hpp"

#include <algorithm>
#include <stdexcept>

#include "commun/refus.hpp"
#include "platform/sortie.hpp"

namespace Rapport {

std::vector<int> Echantillon::generations() const {
  std::vector<int> g;
  for (const IssueCourse& c : courses)
    if (c.succes) g.push_back(c.generation);
  return g;
}

Echantillon echantillon(std::string nom, std::vector<IssueCourse> courses, int nb_pgms, double z,
                        std::uint64_t graine) {
  // The successes are counted from the runs themselves, so the two agree. Without runs, effort
  // stays empty and no bootstrap is made.
  Echantillon e;
  e.nom = std::move(nom);
  e.nb_pgms = nb_pgms;
  e.z = z;
  e.courses = std::move(courses);
  e.succes = static_cast<int>(std::count_if(e.courses.begin(), e.courses.end(),
                                            [](const IssueCourse& c) { return c.succes; }));
  if (!e.courses.empty()) e.effort = intervalle_effort(e.courses, nb_pgms, z, graine);
  return e;
}

std::vector<IssueCourse> issues_du_lot(const Commun::LotLu& lot,
                                       std::span<const std::uint64_t> graines) {
  IssuesPoolees p;
  p.ajoute(lot, graines);
  // termine can only be called on an rvalue, as it empties the pool, hence the move.
  return std::move(p).termine();
}

void IssuesPoolees::ajoute(const Commun::LotLu& lot, std::span<const std::uint64_t> graines) {
  issues_.reserve(issues_.size() + lot.courses.size());
  for (std::size_t k = 0; k < lot.courses.size(); ++k) {
    const Commun::CourseLue& r = lot.courses[k];
    // A run without any generation gives -1 here, which is also where fin_ starts.
    const int derniere = static_cast<int>(r.generations.size()) - 1;
    fin_ = std::max({fin_, r.succes.value_or(-1), derniere});
    IssueCourse c;
    c.succes = r.succes.has_value();
    c.generation = r.succes ? *r.succes : derniere;
    // Kept as an index, not a pointer, as issues_ may be reallocated when the next input is added.
    if (!r.succes && r.borne) bornees_.push_back(issues_.size());
    // graines may be shorter than the runs, or empty: the runs past its end are left without a
    // known seed.
    if (k < graines.size()) {
      c.graine = graines[k];
      c.graine_connue = true;
    }
    issues_.push_back(c);
  }
}

std::vector<IssueCourse> IssuesPoolees::termine() && {
  // A run a bound ended can never succeed: it is watched, a failure, to the
  // end of what the batch watched, not censored where the bound stopped it.
  for (const std::size_t k : bornees_) issues_[k].generation = fin_;
  return std::move(issues_);
}

void CompteComparaison::ajoute(std::size_t octets, std::size_t lues, std::size_t entrees,
                               const std::string& cote) {
  octets_ += octets;
  // The total is counted before the test, and a total equal to the bound still passes.
  if (octets_ <= borne_) return;
  throw Commun::Refus(Plateforme::formate(
      "the comparison keeps at most %zu bytes of its inputs (%zu bytes a run, and each input's "
      "name), and its runs pass that at input %zu of the %zu that %s gives: compare fewer inputs",
      borne_, octets_par_course, lues, entrees, cote.c_str()));
}

Echantillon echantillon_du_lot(std::string nom, const Commun::LotLu& lot, int nb_pgms, double z,
                               std::span<const std::uint64_t> graines) {
  return echantillon(std::move(nom), issues_du_lot(lot, graines), nb_pgms, z);
}

std::size_t graines_communes(const Echantillon& a, const Echantillon& b) {
  // 8 bytes a run of a, where a set would take a node each.
  std::vector<std::uint64_t> vues;
  for (const IssueCourse& c : a.courses)
    if (c.graine_connue) vues.push_back(c.graine);
  std::sort(vues.begin(), vues.end());
  std::size_t n = 0;
  // Counts runs of b, not distinct seeds: a with seeds 5, 5, 9 and b with 5, 9, 9 give 3, so
  // swapping the arguments can change the result.
  for (const IssueCourse& c : b.courses)
    if (c.graine_connue && std::binary_search(vues.begin(), vues.end(), c.graine)) ++n;
  return n;
}

std::string champ_csv(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  // A quote inside the field is doubled: a"b becomes "a""b".
  for (const char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::vector<std::optional<LigneComparaison>> compare(std::span<const Echantillon> e,
                                                     std::size_t reference) {
  if (reference >= e.size()) throw std::invalid_argument("compare: no such baseline");
  const Echantillon& base = e[reference];
  std::vector<std::optional<LigneComparaison>> lignes(e.size());
  // One entry a sample, left empty at the baseline and where a test gave nothing, so that each of
  // Holm's corrections covers just the samples with that test.
  std::vector<std::optional<double>> p_fisher(e.size()), p_lr(e.size()), p_mw(e.size());
  const std::vector<int> g_base = base.generations();
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (i == reference) continue;
    if (e[i].courses.empty() || base.courses.empty())
      throw std::invalid_argument("compare: a sample without runs: " + e[i].nom);
    LigneComparaison l;
    const int n = e[i].nb_courses(), nb = base.nb_courses();
    // Divided as doubles: 30 of 50 against 20 of 50 gives 0.6 - 0.4 = +0.2, positive when the
    // sample succeeds more often than the baseline.
    l.difference = static_cast<double>(e[i].succes) / n - static_cast<double>(base.succes) / nb;
    l.ic = newcombe(e[i].succes, n, base.succes, nb);
    l.p_fisher = fisher_bilateral(e[i].succes, n, base.succes, nb);
    p_fisher[i] = l.p_fisher;
    l.logrank = test_log_rank(e[i].courses, base.courses);
    if (l.logrank) p_lr[i] = l.logrank->p;
    const std::vector<int> g = e[i].generations();
    // The Mann-Whitney test compares the generations of success, so both sides need at least one;
    // otherwise mw stays empty.
    if (!g.empty() && !g_base.empty()) {
      l.mw = test_mann_whitney(g, g_base);
      p_mw[i] = l.mw->p;
    }
    lignes[i] = l;
  }
  // Holm's method needs a test's whole set of p-values at once, hence a second pass over the
  // lines.
  const auto fisher_holm = holm(p_fisher);
  const auto lr_holm = holm(p_lr);
  const auto mw_holm = holm(p_mw);
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (!lignes[i]) continue;
    // Each line but the baseline's has a Fisher p-value, so this one is dereferenced; the other
    // two are copied as optionals and may be empty.
    lignes[i]->p_fisher_holm = *fisher_holm[i];
    lignes[i]->p_logrank_holm = lr_holm[i];
    lignes[i]->p_mw_holm = mw_holm[i];
  }
  return lignes;
}

}  // namespace Rapport
