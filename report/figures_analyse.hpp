// The figures of the exact analysis of a batch (longemur-analyse --plot, and
// the batch's page with --analysis): its measures as JSON, drawn by the
// compiled-in script report/longemur_analyse_plot.py as the effort figure is.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "report/analyse_lue.hpp"
#include "report/effort.hpp"
#include "report/page_analyse.hpp"

namespace Rapport {

// The figures, in the order they are drawn; "descent" needs a line of descent.
inline constexpr std::string_view noms_figures_analyse[] = {"diversity", "size", "fitness",
                                                            "descent"};

// The data of the figure nom, titled titre; for "descent", the line of
// descent a.descentes[descente] (none when there is no such line).
std::string donnees_figure_analyse(const AnalyseLue& a, std::string_view nom,
                                   std::string_view titre, std::size_t descente = 0);

// The plot script, compiled into the program.
std::string_view script_figures_analyse();

// config with the analysis's script in place of its own, its messages under programme.
TraceConfig config_figures_analyse(TraceConfig config, std::string_view programme);

// The figures of a for the batch's page, drawn as SVG into s.figures (and
// s.sans_figures saying why when none is); what failed is said on err. True
// when a figure failed for another reason than a missing package.
bool figures_de_page(const AnalyseLue& a, const TraceConfig& config, AnalysePage& s,
                     std::ostream& err);

}  // namespace Rapport
