// Settings compared with the tests a paper needs: for each sample of pooled
// runs against a baseline, the success counts by Fisher's exact test with the
// difference of rates and its Newcombe interval; the time to success over
// every run by the log-rank test of the success curves (a run that never
// succeeds censored at its last generation); the generations of the
// successful runs alone by the Mann–Whitney U test (exact when small) with
// the A12 effect size; the least computational effort with its bootstrap and
// Wilson intervals; and Holm's correction of each test over the samples
// compared.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commun/lecture_lot.hpp"
#include "report/intervalle_effort.hpp"
#include "report/statistiques.hpp"
#include "report/survie.hpp"

namespace Rapport {

// The pooled runs of one setting (or of one set of logs): 16 bytes per run
// (IssueCourse) and a fixed part.
struct Echantillon {
  std::string nom;
  int nb_pgms = 0;  // M
  double z = 0.99;
  std::vector<IssueCourse> courses;
  int succes = 0;                          // successful runs
  std::optional<IntervalleEffort> effort;  // least I(M,i,z) with its intervals

  int nb_courses() const { return static_cast<int>(courses.size()); }
  // The generation of success of each successful run, in the runs' order.
  std::vector<int> generations() const;
};

// The sample of courses run with nb_pgms programs (> 0): its successes and
// its least effort for z with the bootstrap of seed graine.
Echantillon echantillon(std::string nom, std::vector<IssueCourse> courses, int nb_pgms,
                        double z = 0.99, std::uint64_t graine = graine_bootstrap);

// Each run of lot as a comparison holds it: a failed run censored at its last
// generation printed; graines[k], when given, is run k's seed.
std::vector<IssueCourse> issues_du_lot(const Commun::LotLu& lot,
                                       std::span<const std::uint64_t> graines = {});

// The runs of several inputs pooled as issues_du_lot pools them, one input at
// a time, so that each can be dropped once added: a run a bound ended is
// watched to the end of what all of them watched, known once all are added.
class IssuesPoolees {
 public:
  void ajoute(const Commun::LotLu& lot, std::span<const std::uint64_t> graines = {});
  std::size_t size() const { return issues_.size(); }
  std::vector<IssueCourse> termine() &&;

 private:
  std::vector<IssueCourse> issues_;
  std::vector<std::size_t> bornees_;  // the runs a bound ended
  int fin_ = -1;                      // the last generation any run watched
};

// The most bytes a comparison keeps of its inputs once read (1 GiB): per run
// its IssueCourse (16 bytes), its seed with its input and number (16) and
// its statistics' fingerprint (8), and per input its name. One input is read
// at a time besides, at most the 64 MiB an input may hold and what it parses to.
inline constexpr std::size_t max_octets_comparaison = std::size_t{1} << 30;
// What a comparison keeps of one run, as counted against that bound.
inline constexpr std::size_t octets_par_course = 40;

// The bytes a comparison keeps as its inputs are read, against a bound.
class CompteComparaison {
 public:
  explicit CompteComparaison(std::size_t borne = max_octets_comparaison) : borne_(borne) {}
  // Counts octets more, kept of the input just read, the lues-th of the
  // entrees that cote (a side's name) gives; throws Commun::Refus, with the
  // count of inputs, past the bound.
  void ajoute(std::size_t octets, std::size_t lues, std::size_t entrees, const std::string& cote);
  std::size_t octets() const { return octets_; }

 private:
  std::size_t borne_;
  std::size_t octets_ = 0;
};

// The sample of the runs of lot (see echantillon).
Echantillon echantillon_du_lot(std::string nom, const Commun::LotLu& lot, int nb_pgms,
                               double z = 0.99, std::span<const std::uint64_t> graines = {});

// The runs of a and b that have the same seed (known on both sides).
std::size_t graines_communes(const Echantillon& a, const Echantillon& b);

// One sample against the baseline.
struct LigneComparaison {
  double difference = 0;                 // its rate minus the baseline's
  Intervalle ic;                         // 95% Newcombe interval of the difference (pointwise)
  double p_fisher = 1;                   // two-sided
  double p_fisher_holm = 1;              // corrected over the samples compared
  std::optional<LogRank> logrank;        // when there is information (see test_log_rank)
  std::optional<double> p_logrank_holm;  // corrected over the samples with a test
  std::optional<MannWhitney> mw;         // when both have a successful run
  std::optional<double> p_mw_holm;       // corrected over the samples with a test
};

// Every sample but the baseline (index reference) against it, in order; the
// baseline's own entry is empty. Each sample needs a run.
std::vector<std::optional<LigneComparaison>> compare(std::span<const Echantillon> e,
                                                     std::size_t reference);

// A CSV field: quoted when it holds a comma, a quote or a line end (a
// setting's or a file's name may).
std::string champ_csv(const std::string& s);

// The comparison as text: comment lines saying what each test answers and
// over how many settings Holm corrected it, one block of lines per question
// (rates, time to success, generations of the successful runs, effort), then
// notes: an interval that disagrees with its verdict, shared seeds. titre
// names what is compared.
void imprime_comparaison(std::ostream& out, const std::string& titre,
                         std::span<const Echantillon> e, std::size_t reference,
                         std::span<const std::optional<LigneComparaison>> lignes);
// The same as CSV: one header line of distinct names, one line per sample,
// numbers at full precision, an empty field where there is no value, and no
// column holding both words and numbers.
void imprime_comparaison_csv(std::ostream& out, std::span<const Echantillon> e,
                             std::size_t reference,
                             std::span<const std::optional<LigneComparaison>> lignes);

// The success curve of every sample as CSV: one line per sample and
// generation (see courbe_succes), an empty field where there is no value.
void imprime_courbes_csv(std::ostream& out, std::span<const Echantillon> e);

// The curves as the figure script reads them (JSON): each sample's name and
// its generations, P and interval ends (null where absent).
std::string donnees_courbes(std::span<const Echantillon> e, const std::string& titre);

// The script that draws them on one figure (report/longemur_courbes.py,
// compiled in), run as the effort figure's is (see TraceConfig).
std::string_view script_courbes();

}  // namespace Rapport
