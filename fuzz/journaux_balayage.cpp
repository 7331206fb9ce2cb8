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
#include "sweep/resultats.hpp"

namespace {

using Fuzz::exige;

// The job whose batch the real log holds, and what its log must record.
struct Tache {
  Balayage::Tache t;
  Balayage::AttenduTache attendu;
};

const Tache& tache() {
  static const Tache t = [] {
    const Experience::JournalLu j = Experience::lire_journal_texte(Fuzz::journal_de_base(), "base");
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
  Balayage::Tache t = tache().t;
  t.journal = fichier.chemin();
  Balayage::EtatTache e{};
  if (Fuzz::erreur_attendue<Balayage::ErreurBalayage>([&] { e = Balayage::etat(t); })) return 0;
  if (e != Balayage::EtatTache::Finie) return 0;
  Balayage::LotJournal lot;
  const auto erreur = Fuzz::erreur_attendue<Balayage::ErreurBalayage>(
      [&] { lot = Balayage::lire_lot_tache(t, tache().attendu); });
  if (erreur) {
    exige(erreur->rfind(t.journal.string() + ":", 0) == 0,
          "an error that does not name the log and its line: " + *erreur);
    return 0;
  }
  exige(lot.courses.size() == 30, "a batch of other than 30 runs pooled");
  exige(lot.premiere_graine == t.graine, "another job's batch pooled");
  const int budget = tache().attendu.configuration->p.max_gen;
  for (const Balayage::BilanCourse& r : lot.courses) {
    exige(r.generations >= 0 && r.generations <= budget, "generations beyond the budget");
    if (r.succes) exige(*r.succes >= 0 && *r.succes < r.generations, "a success outside its run");
  }
  exige(std::isfinite(lot.secondes_cpu) && lot.secondes_cpu >= 0, "a CPU time out of range");
  const std::vector<Balayage::LotJournal> lots = {lot};
  const Balayage::LigneResultat l = Balayage::resultat(0, lots);
  exige(l.courses == 30 && l.succes >= 0 && l.succes <= 30, "a row of other counts");
  exige(l.taux >= 0 && l.taux <= 1 && l.ic.bas >= 0 && l.ic.haut <= 1, "a rate out of range");
  if (l.generation_moyenne)
    exige(*l.generation_moyenne >= 0 && *l.generation_moyenne < budget, "a mean out of range");
  return 0;
}
