// Settings compared with the tests a paper needs: for each sample of pooled
// runs against a baseline, the success counts by Fisher's exact test with the
// difference of rates and its Newcombe interval, the generations to success
// of the successful runs by the Mann–Whitney U test with the A12 effect size,
// the least computational effort, and Holm's correction of each test over the
// samples compared.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "commun/lecture_lot.hpp"
#include "report/statistiques.hpp"

namespace Rapport {

// The pooled runs of one setting (or of one set of logs).
struct Echantillon {
  std::string nom;
  int courses = 0;
  int succes = 0;
  std::vector<int> generations;             // the generation of success of each successful run
  std::optional<std::uint64_t> effort_min;  // least I(M,i,0.99)
  std::optional<int> generation_effort;     // where it is reached
};

// The sample of the runs of lot, run with nb_pgms programs (> 0), its least
// effort for the probability z.
Echantillon echantillon_du_lot(std::string nom, const Commun::LotLu& lot, int nb_pgms,
                               double z = 0.99);

// One sample against the baseline.
struct LigneComparaison {
  double difference = 0;            // its rate minus the baseline's
  Intervalle ic;                    // 95% Newcombe interval of the difference
  double p_fisher = 1;              // two-sided
  double p_fisher_holm = 1;         // corrected over the samples compared
  std::optional<MannWhitney> mw;    // when both have a successful run
  std::optional<double> p_mw_holm;  // corrected over the samples with a test
};

// Every sample but the baseline (index reference) against it, in order; the
// baseline's own entry is empty. Each sample needs a run.
std::vector<std::optional<LigneComparaison>> compare(std::span<const Echantillon> e,
                                                     std::size_t reference);

// A CSV field: quoted when it holds a comma, a quote or a line end (a
// setting's or a file's name may).
std::string champ_csv(const std::string& s);

// The comparison as a table: comment lines saying what each test answers,
// then one line per sample. titre names what is compared.
void imprime_comparaison(std::ostream& out, const std::string& titre,
                         std::span<const Echantillon> e, std::size_t reference,
                         std::span<const std::optional<LigneComparaison>> lignes);
// The same as CSV, with a header line and full-precision p-values.
void imprime_comparaison_csv(std::ostream& out, std::span<const Echantillon> e,
                             std::size_t reference,
                             std::span<const std::optional<LigneComparaison>> lignes);

}  // namespace Rapport
