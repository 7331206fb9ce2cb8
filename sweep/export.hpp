// longemur-sweep export: the runs and generations of a sweep's finished jobs as CSV.
#pragma once

#include <filesystem>

#include "sweep/journaux.hpp"

namespace Balayage {

// longemur-sweep export: runs.csv and generations.csv in dossier (which must
// exist), one row per run and per generation of every finished job of p, its
// log checked as the table checks it; never over one of entrees_table(p, b).
// Throws ErreurBalayage.
void exporte(const Plan& p, const BalayageLu& b, Attentes& attentes,
             const std::filesystem::path& dossier);

}  // namespace Balayage
