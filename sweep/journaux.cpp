// Reading the jobs' logs back: a job's state from its log's last line, and a
// finished job's runs through the one log reader, checked against the job so
// that a log of another configuration or another sweep is never pooled.
#include "sweep/journaux.hpp"

#include <algorithm>
#include <set>

#include "experiment/configuration.hpp"
#include "experiment/registre.hpp"
#include "platform/sortie.hpp"
#include "sweep/dossier.hpp"

namespace Balayage {

EtatTache etat(const Tache& t, std::optional<double>* secondes) {
  std::error_code ec;
  // symlink_status looks at the link itself, not its target. A status that cannot be had for
  // another reason than absence is not a regular file either, and counts as incomplete.
  const auto genre_fichier = std::filesystem::symlink_status(t.journal, ec).type();
  if (genre_fichier == std::filesystem::file_type::not_found) return EtatTache::Absente;
  // A link or a FIFO is never read (it could lead anywhere, or block): not a finished log.
  if (genre_fichier != std::filesystem::file_type::regular) return EtatTache::Incomplete;
  try {
    const Experience::FinJournal f = Experience::fin_du_journal(t.journal);
    // Set only once the log's end has been read: for an absent or non-regular file the caller's
    // value is left as it was.
    if (secondes != nullptr) *secondes = f.secondes;
    switch (f.etat) {
      case Experience::EtatJournal::Absent:
        return EtatTache::Absente;
      case Experience::EtatJournal::Inacheve:
        return EtatTache::Incomplete;
      case Experience::EtatJournal::Echoue:
        return EtatTache::Echouee;
      case Experience::EtatJournal::Fini:
        return EtatTache::Finie;
    }
  } catch (const Commun::ErreurLot& e) {
    throw ErreurBalayage(e.what());
  }
  return EtatTache::Incomplete;
}

// Works out what a log of t's setting must record, once per setting: the batches of a setting
// share the entry, and the hash of a configuration is shared by the settings that use it. The
// tables are sized on the first call and not resized here afterwards, so a reference given earlier
// stays good through later calls.
const AttenduTache& Attentes::de(const Tache& t) {
  if (reglages_.empty()) {
    reglages_.resize(plan_.reglages.size());
    empreintes_.resize(balayage_.grilles.size());
  }
  std::optional<AttenduTache>& a = reglages_.at(t.reglage);
  if (a) return *a;
  const Reglage& r = plan_.reglages[t.reglage];
  const GrilleBalayee& g = balayage_.grilles.at(r.grille);
  a.emplace();
  a->chemin = g.absolu.string();
  // Two levels of optional: the outer one is empty until the file has been hashed, the inner one
  // is the result, empty when there is no hash. A failed hash is thus remembered and not tried
  // again.
  std::optional<std::optional<std::string>>& h = empreintes_[r.grille];
  if (!h) h = Experience::sha256_fichier(a->chemin);
  a->sha256 = *h;
  std::vector<Experience::Surcharge> surcharges;
  try {
    for (const auto& [cle, valeur] : r.valeurs) {
      // The text is kept as well as the parsed form: desaccord_tache compares it, in this order,
      // with the overrides the log records.
      a->surcharges.push_back(cle + "=" + Experience::texte_valeur(cle, valeur));
      surcharges.push_back(Experience::lire_surcharge(a->surcharges.back()));
    }
    a->configuration = Experience::ConfigurationLot{
        Experience::lire_configuration(a->chemin, nullptr, surcharges), std::nullopt};
  } catch (const std::exception& e) {
    // The failure is stored, not thrown: configuration stays empty, and desaccord_tache gives this
    // text as its reason for each job of the setting.
    a->erreur = e.what();
  }
  return *a;
}

// Returns the first disagreement found, or an empty string when the log is the job's. An empty
// result also guarantees that the header has a seed, a hash and a configuration, which
// lire_lot_tache relies on when it dereferences them. The order of the tests counts: each one may
// assume that those before it passed.
std::string desaccord_tache(const Tache& t, const AttenduTache& a,
                            const Experience::EnteteJournal& e) {
  // An optional without a value differs from any number, so a log that records no seed is refused
  // here too.
  if (e.graine != t.graine)
    return "the batch of seed " +
           (e.graine ? std::to_string(*e.graine) : std::string("(none recorded)")) +
           ", not the job's seed " + std::to_string(t.graine) + ": a log of another sweep";
  // Must come before the comparison of hashes: two empty optionals are equal, and a log without a
  // hash would match a configuration that cannot be read.
  if (!a.sha256)
    return "the job's configuration " + montre(a.chemin) +
           " cannot be read now, so its log cannot be "
           "told to be of it";
  if (e.sha256 != a.sha256)
    return "it ran on a configuration of SHA-256 " + e.sha256.value_or("(none recorded)") +
           ", and " + montre(a.chemin) + " has SHA-256 " + *a.sha256 +
           " now: the configuration was changed after the job ran";
  // The lists are compared element by element, so the same overrides in another order count as a
  // disagreement.
  if (e.surcharges != a.surcharges) {
    std::string lus, voulus;
    for (const std::string& s : e.surcharges) lus += (lus.empty() ? "" : " ") + s;
    for (const std::string& s : a.surcharges) voulus += (voulus.empty() ? "" : " ") + s;
    return "it ran with the overrides \"" + lus + "\", not the job's \"" + voulus + "\"";
  }
  if (!a.configuration) return "the job's configuration cannot be read now: " + a.erreur;
  if (!e.configuration) return "it records no configuration";
  // Both configurations are known to be present here, so the dereferences hold; this compares the
  // parameters themselves, after the hash and the overrides have agreed.
  if (const std::string d = Experience::difference_configurations(*e.configuration, "the log",
                                                                  *a.configuration, "the job");
      !d.empty())
    return "its parameters are not the job's: " + d;
  return {};
}

LotJournal lire_lot_tache(const Tache& t, Attentes& attentes, bool scores) {
  return lire_lot_tache(t, attentes.de(t), scores);
}

// Reads the whole log, checks its header against attendu, then reduces it to what the results
// need. It is meant for a job that etat gives as Finie, as exporte ensures: the log's summary is
// taken to be present.
LotJournal lire_lot_tache(const Tache& t, const AttenduTache& attendu, bool scores) {
  Experience::OptionsJournal o;
  o.statistiques = scores;
  o.programmes = false;
  Experience::JournalLu j;
  try {
    j = Experience::lire_journal(t.journal, o);
  } catch (const Commun::ErreurLot& e) {
    throw ErreurBalayage(e.what());
  }
  // Nothing is taken from the log before this check, which also makes the dereferences of the
  // header below valid.
  if (const std::string d = desaccord_tache(t, attendu, j.entete); !d.empty())
    throw ErreurBalayage(montre(t.journal.string()) + ":1: not the batch of job " +
                         std::to_string(t.numero) + ": " + d);
  LotJournal lot;
  lot.nb_pgms = j.entete.configuration->p.nb_pgms;
  lot.premiere_graine = *j.entete.graine;
  double somme_courses = 0;
  for (std::size_t k = 0; k < j.courses.size(); ++k) {
    const Experience::CourseJournal& r = j.courses[k];
    lot.courses.push_back({r.succes, r.generations, r.borne.has_value(), {}});
    // The scores come from a second list, parallel to j.courses; the bound on k leaves meilleurs
    // empty for a run that list does not reach.
    if (scores && k < j.lot.courses.size())
      for (const Commun::LigneStat& l : j.lot.courses[k].generations)
        lot.courses.back().meilleurs.push_back(l.score_max);
    somme_courses += r.secondes;
  }
  // Each run is made on one core: without a measured CPU time (logs of older
  // versions), the runs' own times add up to it.
  lot.secondes_cpu = j.resume->secondes_cpu.value_or(somme_courses);
  return lot;
}

// Goes through all the finished jobs before throwing, so that one message counts every mismatch.
// It reads only the headers; unfinished jobs are skipped.
void refuse_journaux_etrangers(const Plan& p, Attentes& attentes) {
  std::vector<int> etrangers;
  std::string premier;
  for (const Tache& t : p.taches) {
    if (etat(t) != EtatTache::Finie) continue;
    std::string d;
    try {
      d = desaccord_tache(t, attentes.de(t), Experience::lire_entete_journal(t.journal));
    } catch (const Commun::ErreurLot& e) {
      // A header that cannot be read makes the job a mismatch like the others, instead of ending
      // the search at the first one.
      d = e.what();
    }
    if (d.empty()) continue;
    if (etrangers.empty()) premier = montre(t.journal.string()) + ": " + d;
    etrangers.push_back(t.numero);
  }
  if (etrangers.empty()) return;
  std::string numeros;
  // Names at most 20 jobs: with 23 mismatches, 20 numbers are followed by "and 3 more".
  for (std::size_t i = 0; i < etrangers.size() && i < 20; ++i)
    numeros += (i == 0 ? "" : ", ") + std::to_string(etrangers[i]);
  if (etrangers.size() > 20) numeros += Plateforme::formate(" and %zu more", etrangers.size() - 20);
  throw ErreurBalayage(
      Plateforme::formate("%zu finished job%s (%s) %s not hold the batch the job would run now; "
                          "first: %s. Their results would be pooled with other runs: restore "
                          "what changed, or move their logs away to run them again",
                          etrangers.size(), etrangers.size() == 1 ? "" : "s", numeros.c_str(),
                          etrangers.size() == 1 ? "does" : "do", premier.c_str()));
}

namespace {

// The job of p whose log file name is that of batch K of setting NAME, with
// another mark (NAME_bK_MARK.jsonl), or null.
const Tache* homologue(const Plan& p, const std::string& f) {
  // 6 characters for ".jsonl" and 9 for the '_' with its 8-digit mark, 15 in all.
  constexpr std::size_t fin = 6 + 9;  // "_XXXXXXXX.jsonl"
  // The test of the size comes before the subtraction, which would wrap around on a shorter name;
  // it also requires something before the mark.
  if (!f.ends_with(".jsonl") || f.size() <= fin || f[f.size() - fin] != '_') return nullptr;
  if (f.substr(f.size() - fin + 1, 8).find_first_not_of("0123456789abcdef") != std::string::npos)
    return nullptr;
  for (const Tache& t : p.taches) {
    const std::string n = t.journal.filename().string();
    // Equal lengths and equal text before the mark: "s_b2_0123abcd.jsonl" has 19 characters, so
    // its first 4, "s_b2", are compared. The mark itself is not, so a job's own log name matches
    // as well.
    if (n.size() == f.size() && n.compare(0, n.size() - fin, f, 0, f.size() - fin) == 0) return &t;
  }
  return nullptr;
}

}  // namespace

// Gives a message about such logs, or an empty string when there are none; unlike
// refuse_journaux_etrangers, it leaves to the caller what to do about them.
std::string journaux_anciens(const Plan& p, Attentes& attentes,
                             const std::filesystem::path& dossier) {
  std::set<std::string> siens;
  for (const Tache& t : p.taches) siens.insert(t.journal.filename().string());
  std::error_code ec;
  std::vector<std::filesystem::path> anciens;
  // With ec, a folder that cannot be opened gives an empty iteration instead of an exception, and
  // so an empty message.
  for (const auto& e : std::filesystem::directory_iterator(dossier / "logs", ec)) {
    const std::string f = e.path().filename().string();
    // The job's own names must be excluded first, since homologue accepts them too.
    if (siens.count(f) == 0 && homologue(p, f) != nullptr) anciens.push_back(e.path());
  }
  if (anciens.empty()) return {};
  // A directory is listed in no set order; sorting makes the log named as the first the same from
  // one call to the next.
  std::sort(anciens.begin(), anciens.end());
  // Not null: each path kept above had a match in this same plan.
  const Tache& t = *homologue(p, anciens[0].filename().string());
  const AttenduTache& a = attentes.de(t);
  std::string pourquoi;
  try {
    const Experience::EnteteJournal e = Experience::lire_entete_journal(anciens[0]);
    // When the configuration has no hash now, nothing can be said of a change, and the seeds
    // decide the reason.
    if (a.sha256 && e.sha256 != a.sha256)
      pourquoi = "it ran on a configuration of SHA-256 " + e.sha256.value_or("(none recorded)") +
                 ", and " + montre(a.chemin) + " has SHA-256 " + *a.sha256 +
                 " now: the configuration was changed after the job ran";
    else if (e.graine == t.graine)
      pourquoi = "the job's own batch under another name";
    else
      pourquoi = "its batch has the seed " +
                 (e.graine ? std::to_string(*e.graine) : std::string("(none recorded)")) +
                 ", not the job's " + std::to_string(t.graine) +
                 ": jobs are seeded from the sweep's seed, the configuration's content and the "
                 "setting's values, and an earlier longemur-sweep seeded them from the "
                 "configuration's path as the sweep file spelled it (or the seed: line changed)";
  } catch (const Commun::ErreurLot& x) {
    // The old log is only being described, so a header that cannot be read becomes the reason
    // shown.
    pourquoi = x.what();
  }
  return montre((dossier / "logs").string()) + " holds " + std::to_string(anciens.size()) +
         (anciens.size() == 1 ? " log" : " logs") +
         " named as this sweep's batches that are none of its jobs; first: " +
         montre(anciens[0].string()) + " (not the batch of job " + std::to_string(t.numero) + ": " +
         pourquoi + ")";
}

}  // namespace Balayage
