// The table's outputs written to files: its CSV and its figure, never over
// one of the sweep's inputs.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "platform/fichier.hpp"
#include "sweep/environnement.hpp"
#include "sweep/taches.hpp"

namespace Balayage {

// What the table's outputs (table --csv, --plot) must never replace: the
// sweep file, its configurations, and every job's log and output.
Plateforme::Entrees entrees_table(const Plan& p, const BalayageLu& b);

// Writes the table's CSV to fichier by the rules of every output
// (platform/fichier.hpp), never over one of entrees. Throws ErreurBalayage.
void ecrit_table(const std::string& fichier, const std::string& csv,
                 const Plateforme::Entrees& entrees);

// Runs env.python -I -c env.script on donnees (on its standard input) in a
// private temporary folder and gives the figure's bytes in figure, its format
// that of extension (".svg" or ".png"). Returns whether it was drawn; says
// why not on err after non (naming python3-matplotlib when missing).
bool trace_figure(const Environnement& env, const std::string& donnees,
                  const std::string& extension, std::string& figure, const std::string& non,
                  std::ostream& err);

// Draws the figure of donnees (donnees_figure) with env.python -I -c env.script,
// the data on its standard input, to a private temporary folder, then writes
// it to fichier (.png or .svg) by the rules of every output, never over one of
// entrees. Returns whether it was written; says why not on err (naming
// python3-matplotlib when missing).
bool dessine(const Environnement& env, const std::string& donnees, const std::string& fichier,
             const Plateforme::Entrees& entrees, std::ostream& err);

}  // namespace Balayage
