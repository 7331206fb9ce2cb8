// Fuzz target of the log reader (the report's, the check tool's and the
// sweep's). Every input (a log, or an edit of one record of a real log: see
// Fuzz::journal_modifie) must either be read into runs that agree with one
// another, with their seeds, their budget and the summary, or raise ErreurLot
// naming the input and the line; anything else is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "experiment/lecture_journal.hpp"
#include "experiment/lot.hpp"
#include "fuzz/support/outils.hpp"
#include "report/effort.hpp"

namespace {

using Fuzz::exige;

const std::string nom = "lot.jsonl";

void exige_message(const std::string& m) {
  exige(m.rfind(nom + ":", 0) == 0, "an error that does not name the input: " + m);
  exige(m.find("read before stopping: ") != std::string::npos,
        "an error that does not say what was read: " + m);
  exige(m.find("expected ") != std::string::npos || m.find(" was expected") != std::string::npos,
        "an error without what was expected: " + m);
  exige(m.size() < 2000, "an error message that quotes too much");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string texte =
      Fuzz::journal_modifie(std::string_view(reinterpret_cast<const char*>(donnees), taille));
  Experience::JournalLu j;
  const auto erreur = Fuzz::erreur_attendue<Commun::ErreurLot>(
      [&] { j = Experience::lire_journal_texte(texte, nom); });
  if (erreur) {
    exige_message(*erreur);
    return 0;
  }
  exige(j.courses.size() == j.lot.courses.size(), "runs counted twice over");
  exige(j.courses.size() == static_cast<std::size_t>(Experience::nb_courses_lot),
        "a batch of another size");
  exige(j.resume && j.resume->resultats.size() == j.courses.size(), "a summary of other runs");
  std::size_t progs = 0;
  for (std::size_t k = 0; k < j.lot.courses.size(); ++k) {
    const Commun::CourseLue& e = j.lot.courses[k];
    exige(e.numero == static_cast<int>(k), "runs out of order");
    const Experience::CourseJournal& r = j.courses[k];
    exige(r.generations == static_cast<int>(e.generations.size()), "generations miscounted");
    if (j.entete.graine) exige(r.graine == *j.entete.graine + k, "a seed other than first + k");
    if (j.entete.configuration)
      exige(r.generations <= std::max(j.entete.configuration->p.max_gen, 0),
            "more generations than the budget");
    for (std::size_t g = 0; g < e.generations.size(); ++g)
      exige(e.generations[g].generation == static_cast<int>(g), "generations out of order");
    if (e.succes)
      exige(static_cast<std::size_t>(*e.succes) + 1 == e.generations.size() && e.nb_rapports > 0,
            "a success that is not the last generation, or without its programs");
    progs += static_cast<std::size_t>(e.nb_rapports) * 2;
  }
  exige(progs == j.progs.size(), "programs that are not two per report");
  if (const auto& c = j.entete.configuration) {
    exige(Experience::difference_configurations(*c, "a", *c, "b").empty(),
          "a configuration that differs from itself");
    exige(c->p.grille.size() == static_cast<std::size_t>(c->p.largeur) &&
              c->p.grille.front().size() == static_cast<std::size_t>(c->p.hauteur),
          "a grid of other sizes than its parameters");
    exige(c->p.nb_pgms > 0, "a population of no program");
    Rapport::calcule_effort(j.lot, c->p.nb_pgms, 0.99);
  }
  return 0;
}
