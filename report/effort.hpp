// The computational-effort report of a batch (longemur-report): the cumulative
// success probability and effort per generation of a batch read back, their
// table, and the figure drawn from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commun/lecture_lot.hpp"
#include "platform/fichier.hpp"

namespace Rapport {

// The report's name, which opens each of its messages on standard error.
inline constexpr std::string_view nom_rapport = "longemur-report";

// The smallest number of independent runs R with 1 - (1 - P)^R >= z, where
// P = succes / essais, i.e. ceil(log(1 - z) / log(1 - P)); 1 when P = 1, empty
// when P = 0. A quotient within 1e-9 (relative) of an integer counts as that
// integer, so that P = 0.9, z = 0.99 gives 2, not 3 from rounding noise.
// Requires 0 <= succes <= essais, essais > 0 and 0 < z < 1.
std::optional<std::uint64_t> courses_necessaires(int succes, int courses, double z);
// The same for a rate p in [0, 1] that need not be a ratio of counts (an end
// of its interval): empty when p = 0, 1 when p = 1.
std::optional<std::uint64_t> courses_necessaires_taux(double p, double z);

// The effort figures of one generation i.
struct LigneEffort {
  int generation = 0;
  int succes = 0;                       // runs successful by generation i
  double p = 0;                         // P(M,i) = succes / runs
  std::optional<std::uint64_t> r;       // R(z); empty when P = 0
  std::optional<std::uint64_t> effort;  // I(M,i,z) = M (i+1) R(z); empty when P = 0 or too large
};

// The effort table of a batch.
struct Effort {
  int nb_pgms = 0;  // M
  double z = 0;
  int nb_courses = 0;                  // runs of the batch
  int nb_succes = 0;                   // runs that found an optimal program, generation 0 included
  std::vector<LigneEffort> lignes;     // generations 0 to the longest run's last
  std::optional<std::size_t> minimum;  // index in lignes of the least effort (first on ties)
};

// The effort table of lot for population size nb_pgms (> 0) and probability z
// (0 < z < 1), over generations 0 to the last statistics line of the longest run.
Effort calcule_effort(const Commun::LotLu& lot, int nb_pgms, double z);

// Prints the table: comment lines start with '#', data lines hold generation,
// successes, P(M,i), R(z), I(M,i,z) ("-" where there is no value), then a
// comment line with the minimum. source names the batch output.
void imprime_effort(std::ostream& out, const Effort& e, const Commun::LotLu& lot,
                    const std::string& source);

// The data of the figure as JSON: the effort table, the optimum score (none
// when optimum < 0) and every run's best and mean score per generation.
std::string donnees_trace(const Effort& e, const Commun::LotLu& lot, int optimum,
                          const std::string& titre);

// The plot script report/longemur_plot.py, compiled into the program; the
// python3 that runs it is commun/python.hpp's.
std::string_view script_trace();

// How the figure is drawn: the text of the Python script (run with "-c") and
// the interpreters to try in order (each a command line without the script,
// its first word an absolute path), the first that can import matplotlib
// being used. By default the compiled-in script and the build's python3,
// isolated from the environment and the working folder (-I).
struct TraceConfig {
  TraceConfig();
  std::string script;
  std::vector<std::vector<std::string>> interpretes;
  std::string programme = std::string(nom_rapport);  // who says what was not drawn
  std::string nom_script = "longemur_plot.py";       // the script, as messages name it
};

// What became of a figure.
enum class IssueTrace {
  Faite,       // the file was written
  Dependance,  // no python3, or no matplotlib for it: nothing drawn
  Echec,       // the script or its output failed
};

// Runs the script on donnees, written to a private temporary folder, without
// a shell, and gives the figure's bytes in figure (its format that of
// extension: ".svg" or ".png"); the script's own output goes to err. Says on
// err why nothing was drawn, naming the figure nom and python3-matplotlib
// when it is missing. A SIGINT, SIGTERM, SIGHUP or SIGQUIT meanwhile stops the
// script, removes the temporary folder and ends the process by that signal.
IssueTrace dessine(const TraceConfig& config, const std::string& donnees,
                   const std::string& extension, const std::string& nom, std::string& figure,
                   std::ostream& err);

// Draws the figure (see dessine) and writes it to fichier (.svg or .png) by
// the rules of every output (platform/fichier.hpp): never over one of
// entrees, nor over a file garde refuses; a FIFO or a device is written in
// place. Gives the figure's bytes in *figure when figure is not null.
IssueTrace trace(const TraceConfig& config, const std::string& donnees, const std::string& fichier,
                 std::ostream& err, const Plateforme::Entrees& entrees = {},
                 const Plateforme::Garde& garde = {}, std::string* figure = nullptr);

// The whole command longemur-report: arguments (after the program name),
// standard input, output and error; returns the exit status (0, or 1 when a
// figure failed for another reason than a missing package, 2 on a bad option,
// an unreadable configuration, a batch output that cannot be read, a table
// or page that cannot be written, or a standard output that cannot be
// written: "longemur-report: MESSAGE" on err, see execute_outil).
int commande_rapport(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
                     std::ostream& err, const TraceConfig& config);

// A JSON string literal of s: quotes and backslashes escaped, control bytes as \u00XX.
std::string texte_json(const std::string& s);

}  // namespace Rapport
