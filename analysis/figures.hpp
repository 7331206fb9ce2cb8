// The figures of longemur-analyse --plot: the runs' measures as JSON, drawn
// by the compiled-in script (analysis/longemur_analyse_plot.py) with
// matplotlib, run as the report's figures are (report/effort.hpp).
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "analysis/sorties.hpp"
#include "platform/fichier.hpp"
#include "report/effort.hpp"

namespace Analyse {

// The figures, in the order they are drawn; the file of each is NAME.svg.
inline constexpr std::string_view noms_figures[] = {"diversity", "size", "fitness", "descent"};

// The data of one figure: the runs' measures per generation and, for
// "descent", the first line of descent of a (its run, the lowest with one).
std::string donnees_figure(const BilanLot& a, std::string_view figure);

// The plot script, compiled into the program.
std::string_view script_figures();

// How the figures are drawn by default: the compiled-in script, the build's
// python3 (-I), and the messages under longemur-analyse's name.
Rapport::TraceConfig config_figures();

// Draws every figure into the folder dossier (which must exist) by the rules
// of every output; "descent" only when a holds a line of descent. What
// could not be drawn is said on err. Returns the worst outcome.
Rapport::IssueTrace trace_figures(const BilanLot& a, const std::filesystem::path& dossier,
                                  const Plateforme::Entrees& entrees, std::ostream& err,
                                  const Rapport::TraceConfig& config);

}  // namespace Analyse
