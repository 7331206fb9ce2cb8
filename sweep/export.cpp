// longemur-sweep export SWEEPFILE --csv DIR: every run and every generation of
// every finished batch of every setting, as two CSV files for any reader
// (pandas, R, a spreadsheet): runs.csv and generations.csv. Each log is the
// job's own (checked as the table checks it) and read by the one log reader.
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/lecture_journal.hpp"
#include "platform/fichier.hpp"
#include "platform/sortie.hpp"
#include "report/comparaison.hpp"
#include "sweep/balayage.hpp"
#include "sweep/dossier.hpp"
#include "trees/util.hpp"

namespace Balayage {

namespace {

// The columns after the setting's, defined once each.
const std::vector<std::string> colonnes_courses = {
    "batch",       "run",        "seed",      "success",      "generation", "result",
    "generations", "best_score", "best_size", "best_program", "elapsed"};
const std::vector<std::string> colonnes_generations = {
    "batch",   "run",         "seed",  "generation", "best",          "mean",
    "tallest", "mean_height", "nodes", "reduction",  "mutation_rate", "elapsed"};

template <class T>
std::string ou_vide(const std::optional<T>& v) {
  return v ? std::to_string(*v) : std::string();
}

std::string nombre(double v) {
  return Plateforme::formate("%.17g", v);
}

// A seed as text: quoted, so that no reader takes it for a float.
std::string graine(std::uint64_t g) {
  std::string s(1, '"');
  s.append(std::to_string(g));
  s.push_back('"');
  return s;
}

void ligne(std::ostream& out, const std::vector<std::string>& debut,
           const std::vector<std::string>& cellules, std::size_t brutes = std::string::npos) {
  bool premier = true;
  for (const std::string& c : debut) {
    out << (premier ? "" : ",") << Rapport::champ_csv(c);
    premier = false;
  }
  for (std::size_t i = 0; i < cellules.size(); ++i)
    out << (premier && i == 0 ? "" : ",")
        << (i == brutes ? cellules[i] : Rapport::champ_csv(cellules[i]));
  out << '\n';
}

// The rows of one finished job.
void rangees(const Tache& t, const std::vector<std::string>& reglage, std::ostream& courses,
             std::ostream& generations) {
  Experience::OptionsJournal o;
  o.details = true;
  const Experience::JournalLu j = Experience::lire_journal(t.journal, o);
  std::vector<const Commun::ProgDuLot*> meilleur(j.courses.size(), nullptr);
  for (const Commun::ProgDuLot& p : j.progs)
    if (!p.simplifie && p.test >= 0 && static_cast<std::size_t>(p.test) < meilleur.size() &&
        meilleur[static_cast<std::size_t>(p.test)] == nullptr)
      meilleur[static_cast<std::size_t>(p.test)] = &p;
  const std::string lot = std::to_string(t.lot);
  for (std::size_t k = 0; k < j.courses.size() && k < j.lot.courses.size(); ++k) {
    const Experience::CourseJournal& c = j.courses[k];
    const Commun::CourseLue& l = j.lot.courses[k];
    const Commun::ProgDuLot* b = meilleur[k];
    ligne(courses, reglage,
          {lot, std::to_string(c.numero), graine(c.graine), c.succes ? "1" : "0", ou_vide(c.succes),
           std::to_string(c.resultat), std::to_string(c.generations),
           l.generations.empty() ? "" : std::to_string(l.generations.back().score_max),
           b ? std::to_string(b->pgm.racine().taille) : "", b ? Util::compact(b->pgm) : "",
           nombre(c.secondes)},
          2);
    for (std::size_t g = 0; g < l.generations.size(); ++g) {
      const Commun::LigneStat& s = l.generations[g];
      const bool d = g < c.details.size();
      ligne(generations, reglage,
            {lot, std::to_string(c.numero), graine(c.graine), std::to_string(s.generation),
             std::to_string(s.score_max), nombre(s.score_moy), std::to_string(s.haut_max),
             nombre(s.haut_moy), d ? std::to_string(c.details[g].noeuds) : "",
             d ? (c.details[g].reduction ? "1" : "0") : "",
             d ? ou_vide(c.details[g].taux_mutation) : "", d ? nombre(c.details[g].secondes) : ""},
            2);
    }
  }
}

}  // namespace

void exporte(const Plan& p, const BalayageLu& b, Attentes& attentes,
             const std::filesystem::path& dossier) {
  std::vector<std::string> tete = {"setting"};
  tete.insert(tete.end(), p.varies.begin(), p.varies.end());
  std::ostringstream courses, generations;
  std::vector<std::string> t1 = tete, t2 = tete;
  t1.insert(t1.end(), colonnes_courses.begin(), colonnes_courses.end());
  t2.insert(t2.end(), colonnes_generations.begin(), colonnes_generations.end());
  ligne(courses, {}, t1);
  ligne(generations, {}, t2);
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
