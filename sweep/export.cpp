// longemur-sweep export SWEEPFILE --csv DIR: every run and every generation of
// every finished batch of every setting, as two CSV files for any reader
// (pandas, R, a spreadsheet): runs.csv and generations.csv. Each log is the
// job's own (checked as the table checks it) and read by the one log reader.
#include "sweep/export.hpp"

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/lecture_journal.hpp"
#include "experiment/lignes_journal.hpp"
#include "platform/fichier.hpp"
#include "platform/sortie.hpp"
#include "report/comparaison.hpp"
#include "sweep/dossier.hpp"
#include "sweep/figure.hpp"
#include "sweep/resultats.hpp"

namespace Balayage {

namespace {

std::string nombre(double v) {
  return Plateforme::formate("%.17g", v);
}

// One cell as the CSV files write it: a seed as quoted text, so that no reader
// takes it for a float; a truth as 1 or 0; no value as an empty field.
std::string cellule(const Experience::Graine& g) {
  return '"' + std::to_string(g.valeur) + '"';
}
std::string cellule(bool v) {
  return v ? "1" : "0";
}
std::string cellule(int v) {
  return std::to_string(v);
}
std::string cellule(long long v) {
  return std::to_string(v);
}
std::string cellule(double v) {
  return nombre(v);
}
std::string cellule(const std::string& v) {
  return Rapport::champ_csv(v);
}
template <class T>
std::string cellule(const std::optional<T>& v) {
  return v ? cellule(*v) : std::string();
}

// The header of the rows of Ligne: the setting's columns, the batch, then the
// row's own.
template <class Ligne>
void tete(std::ostream& out, const std::vector<std::string>& reglage) {
  for (const std::string& c : reglage) out << Rapport::champ_csv(c) << ',';
  out << "batch";
  Experience::visite(Ligne{},
                     [&](const char* nom, const auto&, Experience::Source) { out << ',' << nom; });
  out << '\n';
}

template <class Ligne>
void rangee(std::ostream& out, const std::vector<std::string>& reglage, const std::string& lot,
            const Ligne& l) {
  for (const std::string& c : reglage) out << Rapport::champ_csv(c) << ',';
  out << lot;
  Experience::visite(
      l, [&](const char*, const auto& v, Experience::Source) { out << ',' << cellule(v); });
  out << '\n';
}

// The rows of one finished job.
void rangees(const Tache& t, const std::vector<std::string>& reglage, std::ostream& courses,
             std::ostream& generations) {
  Experience::OptionsJournal o;
  o.details = true;
  const Experience::JournalLu j = Experience::lire_journal(t.journal, o);
  const std::string lot = std::to_string(t.lot);
  for (const Experience::LigneCourse& l : Experience::lignes_courses(j))
    rangee(courses, reglage, lot, l);
  for (const Experience::LigneGeneration& l : Experience::lignes_generations(j))
    rangee(generations, reglage, lot, l);
}

}  // namespace

void exporte(const Plan& p, const BalayageLu& b, Attentes& attentes,
             const std::filesystem::path& dossier) {
  std::vector<std::string> reglages = {"setting"};
  reglages.insert(reglages.end(), p.varies.begin(), p.varies.end());
  std::ostringstream courses, generations;
  tete<Experience::LigneCourse>(courses, reglages);
  tete<Experience::LigneGeneration>(generations, reglages);
  for (const Tache& t : p.taches) {
    if (etat(t) != EtatTache::Finie) continue;
    lire_lot_tache(t, attentes);  // the job's own batch, or a refusal naming the log
    const Reglage& r = p.reglages[t.reglage];
    std::vector<std::string> reglage = {r.nom};
    const std::vector<std::string> v = colonnes(p, b, r);
    reglage.insert(reglage.end(), v.begin(), v.end());
    try {
      rangees(t, reglage, courses, generations);
    } catch (const Commun::ErreurLot& e) {
      throw ErreurBalayage(e.what());
    }
  }
  const Plateforme::Entrees entrees = entrees_table(p, b);
  std::error_code ec;
  if (!std::filesystem::is_directory(dossier, ec))
    throw ErreurBalayage("export --csv " + montre(dossier.string()) +
                         ": not a folder (it must exist)");
  ecrit_table((dossier / "runs.csv").string(), courses.str(), entrees);
  ecrit_table((dossier / "generations.csv").string(), generations.str(), entrees);
}

}  // namespace Balayage
