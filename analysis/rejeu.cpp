// Runs replayed from their log, side by side when asked, each checked against
// the log generation by generation.
#include "analysis/rejeu.hpp"

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <ostream>
#include <streambuf>
#include <thread>

#include "analysis/lignee.hpp"
#include "analysis/observation.hpp"
#include "experiment/evolution.hpp"
#include "experiment/limites.hpp"
#include "experiment/reserve_memoire.hpp"
#include "platform/generateur.hpp"
#include "platform/sortie.hpp"

namespace Analyse {

namespace {

using Experience::BilanGeneration;
using Experience::JournalLu;

// The run's text, which its log already holds: thrown away.
class Nul : public std::streambuf {
 protected:
  // Both overrides report success, with the character itself here and the full count n below. The
  // stream therefore sees no failed write and stays in a good state however much the run prints.
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Seventeen significant digits tell apart two finite doubles that differ, so comparing these texts
// compares the values without a tolerance: 0.1 becomes 0.10000000000000001.
std::string reel(double x) {
  return Plateforme::formate("%.17g", x);
}

// An absent rate becomes a word that no number prints as, so a rate on one side only counts as a
// difference.
std::string taux(const std::optional<int>& t) {
  return t ? std::to_string(*t) : "null";
}

// Never returns, which lets its callers go on to use an index they have just checked.
[[noreturn]] void desaccord(const std::string& nom, std::size_t ligne, int k,
                            const std::string& quoi) {
  throw ErreurRejeu(Plateforme::formate("%s:%zu: the replay of run %d disagrees with the log: %s",
                                        nom.c_str(), ligne, k, quoi.c_str()));
}

// Generation b of run k against its record.
void compare(const JournalLu& j, const std::string& nom, int k, const BilanGeneration& b) {
  // k indexes j.courses and j.lot.courses alike, so the two lists must hold the runs in the same
  // order.
  const Experience::CourseJournal& c = j.courses[static_cast<std::size_t>(k)];
  const int g = b.generation;
  // Generations count from 0: a log of 5 generations holds 0 to 4, and g = 5 is already one too
  // many. The test must precede the lookups below, which index by g.
  if (g >= c.generations)
    desaccord(nom, c.ligne_fin, k,
              Plateforme::formate("it prints generation %d, the log records the run's end after "
                                  "%d generations",
                                  g, c.generations));
  const std::size_t ligne = c.premiere_ligne + static_cast<std::size_t>(g);
  const Commun::LigneStat& s =
      j.lot.courses[static_cast<std::size_t>(k)].generations[static_cast<std::size_t>(g)];
  const Experience::DetailsGeneration& d = c.details[static_cast<std::size_t>(g)];
  // Values are compared as text, so the message shows exactly what differed. The first field that
  // differs throws, hence the order of the calls below decides which one is reported.
  const auto champ = [&](const char* nom_champ, const std::string& rejoue, const std::string& lu) {
    if (rejoue != lu)
      desaccord(nom, ligne, k,
                Plateforme::formate("generation %d has \"%s\" %s, the log records %s", g, nom_champ,
                                    rejoue.c_str(), lu.c_str()));
  };
  champ("best", std::to_string(b.scores.max), std::to_string(s.score_max));
  champ("mean", reel(b.scores.moy), reel(s.score_moy));
  champ("tallest", std::to_string(b.hauts.max), std::to_string(s.haut_max));
  champ("mean_height", reel(b.hauts.moy), reel(s.haut_moy));
  champ("nodes", std::to_string(b.noeuds), std::to_string(d.noeuds));
  champ("reduction", b.reduction ? "true" : "false", d.reduction ? "true" : "false");
  champ("mutation_rate", taux(b.taux), taux(d.taux_mutation));
}

// Runs the evolution again from the recorded seed while obs hands each generation to compare,
// whose exception ends the replay. A null reserve means that the run shares no memory bound with
// others.
MesuresCourse rejoue(const JournalLu& j, const std::string& nom, int k,
                     Experience::ReserveMemoire* reserve, bool lignee) {
  const Experience::parametres& p = j.entete.configuration->p;
  const Experience::CourseJournal& c = j.courses[static_cast<std::size_t>(k)];
  // Every breeding name other than "crossover" is replayed as mutation.
  const Experience::Schema schema = j.entete.schema == "crossover" ? Experience::Schema::Croisement
                                                                   : Experience::Schema::Mutation;
  Observation obs(
      p, [&](const BilanGeneration& b) { compare(j, nom, k, b); }, lignee);
  // The seed is the one recorded for this run, so run k can be replayed without the runs before
  // it.
  obs.debut(c.graine);
  obs.mesures().numero = k;
  Plateforme::Generateur gen;
  gen.graine(c.graine);
  Nul nul;
  std::ostream out(&nul);
  // Built only when there is a reserve. As a local it is destroyed when this function returns or
  // throws, thus before the caller takes the run out of the reserve.
  std::optional<Experience::PartMemoire> part;
  if (reserve != nullptr) part.emplace(*reserve, k);
  // Only these two endings are absorbed; an ErreurRejeu thrown by compare goes through to the
  // caller. The generations measured before such an ending are kept, and their count is checked
  // below.
  try {
    Experience::evolution(gen, p, schema, out, Eval::scoreur_rapide, &obs, part ? &*part : nullptr,
                          &obs);
  } catch (const Typage::AucunPgmTrouve&) {
  } catch (const Experience::ErreurLimite&) {
    // A run past one of its bounds ends there as a failed run, as in its batch.
  }
  obs.termine();
  MesuresCourse m = std::move(obs.mesures());
  m.numero = k;
  const auto n = static_cast<int>(m.generations.size());
  // Only a replay that is too short is left to catch here, as compare refuses one that is too
  // long. Counting from 0, n is also the first missing generation: after 3 replayed (0, 1, 2) of 5
  // logged, generation 3 is named.
  if (n < c.generations)
    desaccord(
        nom, c.premiere_ligne + static_cast<std::size_t>(n), k,
        Plateforme::formate("it ends after %d generations, the log records generation %d", n, n));
  // The parents are dropped only once the ancestor and the descents are worked out. clear alone
  // would keep the capacity, so shrink_to_fit asks for the memory back, since many runs' measures
  // may be held at once.
  if (lignee) {
    m.mrca = ancetre_commun(m);
    m.descentes = descentes(j, m);
    m.parents.clear();
    m.parents.shrink_to_fit();
  }
  return m;
}

}  // namespace

// Must pass before a replay: rejoue dereferences the configuration without testing it.
void exige_rejouable(const JournalLu& j, const std::string& nom) {
  if (!j.entete.configuration)
    throw ErreurRejeu(nom +
                      ":1: the log records no configuration (the batch read it from something "
                      "other than a regular file): its runs cannot be replayed");
  if (!j.entete.graine)
    throw ErreurRejeu(nom + ":1: the log records no first seed: its runs cannot be replayed");
  if (!j.resume)
    throw ErreurRejeu(nom + ": the log has no summary: only a finished batch is analysed");
}

MesuresCourse rejoue_course(const JournalLu& j, const std::string& nom, int k, bool lignee) {
  exige_rejouable(j, nom);
  return rejoue(j, nom, k, nullptr, lignee);
}

// Worker threads take the next index of liste in turn and write to the slot of that index, so the
// result's order does not depend on which run ends first.
std::vector<MesuresCourse> rejoue_courses(const JournalLu& j, const std::string& nom,
                                          const std::vector<int>& liste, int nb_taches,
                                          bool lignee) {
  exige_rejouable(j, nom);
  std::vector<MesuresCourse> r(liste.size());
  // In this sequential case the first error leaves at once and the later runs are not replayed;
  // with threads, every run is tried before an error is thrown.
  if (nb_taches <= 1 || liste.size() <= 1) {
    for (std::size_t i = 0; i < liste.size(); ++i) r[i] = rejoue(j, nom, liste[i], nullptr, lignee);
    return r;
  }
  // The runs side by side hold their trees within the batch's shared bound,
  // as a batch made with --jobs does; each enters the reserve in run order.
  Experience::ReserveMemoire reserve;
  // One slot a run, written only by the thread that took that index and read after the joins, so
  // neither this nor r needs the lock.
  std::vector<std::exception_ptr> erreurs(liste.size());
  std::mutex m;
  std::size_t suivant = 0;
  const auto tache = [&] {
    for (;;) {
      std::size_t i;
      {
        // Choosing the run and entering it in the reserve happen under one lock. Otherwise a
        // thread holding index 1 could enter before the one holding index 0.
        std::lock_guard<std::mutex> l(m);
        if (suivant == liste.size()) return;
        i = suivant++;
        reserve.entre(liste[i]);
      }
      // An exception leaving a thread's function would end the whole program, so it is kept for
      // the calling thread.
      try {
        r[i] = rejoue(j, nom, liste[i], &reserve, lignee);
      } catch (...) {
        erreurs[i] = std::current_exception();
      }
      // Reached after a success and after a failure alike, so a failed run does not stay in the
      // reserve.
      reserve.sort(liste[i]);
    }
  };
  std::vector<std::thread> fils;
  const std::size_t n = std::min(liste.size(), static_cast<std::size_t>(nb_taches));
  for (std::size_t t = 0; t < n; ++t) fils.emplace_back(tache);
  for (auto& f : fils) f.join();
  // Scanned by index, not by time: if runs at indices 2 and 5 failed, the error of 2 is thrown
  // even if 5 failed first.
  for (const auto& e : erreurs)
    if (e) std::rethrow_exception(e);
  return r;
}

}  // namespace Analyse
