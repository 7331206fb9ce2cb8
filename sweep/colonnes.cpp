// The results table's columns: their headers and how each cell is written.
#include "sweep/colonnes.hpp"

#include "platform/sortie.hpp"

namespace Balayage {

namespace {

// x in the CSV with every digit, in the text table with format f.
std::string nombre(const char* f, double x, bool csv) {
  // Seventeen significant digits are enough for a double to be read back as the same value: 0.1 is
  // written 0.10000000000000001 in the CSV. f plays no part there.
  return Plateforme::formate(csv ? "%.17g" : f, x);
}

// Passes a missing value on as missing instead of writing 0, so that a setting with no least
// effort cannot be taken for one whose effort is zero.
template <typename T>
std::optional<std::string> entier(const std::optional<T>& x) {
  if (!x) return std::nullopt;
  return std::to_string(*x);
}

// The order here is the order of the columns. The lambdas capture nothing, which is what lets them
// be stored as the plain function pointers of ColonneTable.
constexpr ColonneTable liste_colonnes[] = {
    {"batches", "batches",
     [](const LigneResultat& l, bool) -> std::optional<std::string> {
       return std::to_string(l.lots);
     }},
    {"runs", "runs",
     [](const LigneResultat& l, bool) -> std::optional<std::string> {
       return std::to_string(l.courses);
     }},
    {"successes", "successes",
     [](const LigneResultat& l, bool) -> std::optional<std::string> {
       return std::to_string(l.succes);
     }},
    {"rate", "rate",
     [](const LigneResultat& l, bool csv) -> std::optional<std::string> {
       return nombre("%.3f", l.taux, csv);
     }},
    {"95%_interval", "",
     [](const LigneResultat& l, bool) -> std::optional<std::string> {
       // Both bounds go into one cell: 0.25 and 0.75 give 0.250-0.750.
       return Plateforme::formate("%.3f-%.3f", l.ic.bas, l.ic.haut);
     }},
    {"", "wilson_low",
     [](const LigneResultat& l, bool csv) -> std::optional<std::string> {
       return nombre("", l.ic.bas, csv);
     }},
    {"", "wilson_high",
     [](const LigneResultat& l, bool csv) -> std::optional<std::string> {
       return nombre("", l.ic.haut, csv);
     }},
    {"mean_gen", "mean_generation",
     [](const LigneResultat& l, bool csv) -> std::optional<std::string> {
       // The mean may be absent, so it is tested before it is dereferenced.
       if (!l.generation_moyenne) return std::nullopt;
       return nombre("%.2f", *l.generation_moyenne, csv);
     }},
    {"min_effort", "min_effort", [](const LigneResultat& l, bool) { return entier(l.effort_min); }},
    {"at_gen", "min_effort_generation",
     [](const LigneResultat& l, bool) { return entier(l.generation_effort); }},
    {"cpu_s", "cpu_seconds",
     [](const LigneResultat& l, bool) -> std::optional<std::string> {
       return Plateforme::formate("%.1f", l.secondes_cpu);
     }},
};

}  // namespace

// The span looks at the static array above: it stays valid for the whole program and the caller
// frees nothing.
std::span<const ColonneTable> colonnes_table() {
  return liste_colonnes;
}

}  // namespace Balayage
