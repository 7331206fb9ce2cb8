// Fuzz target of the sweep's reading of its jobs' logs: a job's state from its
// log's last line, then its runs read and checked against the job (its seed,
// its configuration's SHA-256, overrides and parameters), then its row of the
// table. The job is the batch of the real log that inputs edit (see
// Fuzz::journal_modifie), its log a file of this process. An input must end in
// a row whose figures hold together or in ErreurBalayage naming the log; a
// crash, a sanitizer report or any other exception is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/lecture_journal.hpp"
#include "fuzz/support/outils.hpp"
#include "sweep/balayage.hpp"

namespace {

using Fuzz::exige;

// The job whose batch the real log holds, and what its log must record.
struct Tache {
  Main::tache t;
  Main::attendu_tache attendu;
};

const Tache& tache() {
  static const Tache t = [] {
    const Main::journal_lu j = Main::lire_journal(Fuzz::journal_de_base(), "base");
    Tache r;
    r.t.graine = j.entete.graine.value_or(0);
    r.attendu.chemin = j.entete.chemin_configuration;
    r.attendu.sha256 = j.entete.sha256;
    r.attendu.surcharges = j.entete.surcharges;
    r.attendu.configuration = j.entete.configuration;
    return r;
  }();
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  static Fuzz::FichierMemoire fichier;
  const std::string texte =
      Fuzz::journal_modifie(std::string_view(reinterpret_cast<const char*>(donnees), taille));
  fichier.remplace({reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()});
  Main::tache t = tache().t;
  t.journal = fichier.chemin();
  Main::etat_tache e{};
  if (Fuzz::erreur_attendue<Main::ErreurBalayage>([&] { e = Main::etat(t); })) return 0;
  if (e != Main::etat_tache::Finie) return 0;
  Main::lot_journal lot;
  const auto erreur = Fuzz::erreur_attendue<Main::ErreurBalayage>(
      [&] { lot = Main::lire_lot_tache(t, tache().attendu); });
  if (erreur) {
    exige(erreur->rfind(t.journal.string() + ":", 0) == 0,
          "an error that does not name the log and its line: " + *erreur);
    return 0;
  }
  exige(lot.runs.size() == 30, "a batch of other than 30 runs pooled");
  exige(lot.premiere_graine == t.graine, "another job's batch pooled");
  const int budget = tache().attendu.configuration->p.max_gen;
  for (const Main::run_lu& r : lot.runs) {
    exige(r.generations >= 0 && r.generations <= budget, "generations beyond the budget");
    if (r.succes) exige(*r.succes >= 0 && *r.succes < r.generations, "a success outside its run");
  }
  exige(std::isfinite(lot.secondes_cpu) && lot.secondes_cpu >= 0, "a CPU time out of range");
  const std::vector<Main::lot_journal> lots = {lot};
  const Main::ligne_resultat l = Main::resultat(0, lots);
  exige(l.runs == 30 && l.succes >= 0 && l.succes <= 30, "a row of other counts");
  exige(l.taux >= 0 && l.taux <= 1 && l.ic.bas >= 0 && l.ic.haut <= 1, "a rate out of range");
  if (l.generation_moyenne)
    exige(*l.generation_moyenne >= 0 && *l.generation_moyenne < budget, "a mean out of range");
  return 0;
}
