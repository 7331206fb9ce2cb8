// The figures of longemur-analyse --plot: the runs' measures drawn as the
// batch's page draws them (report/figures_analyse.hpp).
#pragma once

#include <filesystem>
#include <ostream>
#include <string_view>

#include "analysis/sorties.hpp"
#include "platform/fichier.hpp"
#include "report/analyse_lue.hpp"
#include "report/effort.hpp"

namespace Analyse {

// What the figures show of a: its runs' measures and lines of descent.
Rapport::AnalyseLue pour_figures(const BilanLot& a);

// How the figures are drawn by default: the compiled-in script, the build's
// python3 (-I), and the messages under longemur-analyse's name.
Rapport::TraceConfig config_figures();

// Draws every figure into the folder dossier (which must exist) as NAME.svg,
// by the rules of every output; "descent" (the first line of descent) only
// when a holds one. What could not be drawn is said on err. Returns the worst
// outcome.
Rapport::IssueTrace trace_figures(const BilanLot& a, const std::filesystem::path& dossier,
                                  const Plateforme::Entrees& entrees, std::ostream& err,
                                  const Rapport::TraceConfig& config);

}  // namespace Analyse
