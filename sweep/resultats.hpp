// The results table of a sweep: one row per setting over its finished
// batches, printed as text, as CSV and as the figure's data.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "report/comparaison.hpp"
#include "report/statistiques.hpp"
#include "sweep/journaux.hpp"
#include "sweep/ligne_resultat.hpp"

namespace Balayage {

// The row of setting reglage from its finished batches (at least one).
LigneResultat resultat(std::size_t reglage, std::span<const LotJournal> lots);

// The sample of setting nom over its finished batches (at least one), for the comparison.
Rapport::Echantillon echantillon_reglage(std::string nom, std::span<const LotJournal> lots);

// The value of each varied dimension (Plan::varies) of setting r, as the
// table shows it.
std::vector<std::string> colonnes(const Plan& p, const BalayageLu& b, const Reglage& r);

// The results table: a comment line, then one line per row with the varied
// dimensions first; settings without a finished batch show "-".
void imprime_table(std::ostream& out, const Plan& p, const BalayageLu& b,
                   std::span<const std::optional<LigneResultat>> lignes);
// The cells of the text table: its header, then one row per setting.
std::vector<std::vector<std::string>> cellules_table(
    const Plan& p, const BalayageLu& b, std::span<const std::optional<LigneResultat>> lignes);
// The same as CSV, with a header line.
void imprime_csv(std::ostream& out, const Plan& p, const BalayageLu& b,
                 std::span<const std::optional<LigneResultat>> lignes);
// The figure's data as JSON: the varied dimensions and one point per row.
std::string donnees_figure(const Plan& p, const BalayageLu& b,
                           std::span<const std::optional<LigneResultat>> lignes);

}  // namespace Balayage
