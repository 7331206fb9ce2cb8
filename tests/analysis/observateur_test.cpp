// The observer seam: a batch with an observer attached prints the same bytes
// and writes the same log as without one, on three grids, three seeds, one run
// at a time and one per core; and what the observer hears is consistent (each
// tournament's winner is its best participant, each position has the parents
// its operator needs, a copy is its parent node for node).
#include "genetics/observateur.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "experiment/configuration.hpp"
#include "experiment/contexte.hpp"
#include "experiment/lot.hpp"
#include "platform/generateur.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

using Genetique::Operateur;
using Typage::Sommet;

// Hears every run of a batch, one state per thread (runs made side by side
// call it at once), and counts what it heard and what was inconsistent.
class Temoin : public Genetique::Observateur {
 public:
  void notation(int, std::span<const Typage::prog> programmes, std::span<const int> s) override {
    std::lock_guard<std::mutex> l(m_);
    ++notations;
    if (programmes.size() != s.size()) ++fautes;
  }
  void notation_selection(std::span<const Typage::prog> programmes,
                          std::span<const int> s) override {
    std::lock_guard<std::mutex> l(m_);
    Etat& e = etats_[std::this_thread::get_id()];
    e.scores.assign(s.begin(), s.end());
    e.programmes.clear();
    for (const auto& p : programmes)
      e.programmes.emplace_back(p.noeuds().begin(), p.noeuds().end());
    e.gagnants.clear();
  }
  void tournoi(std::span<const int> participants, int gagnant) override {
    std::lock_guard<std::mutex> l(m_);
    Etat& e = etats_[std::this_thread::get_id()];
    ++tournois;
    if (!std::is_sorted(participants.begin(), participants.end())) ++fautes;
    int meilleur = -1;
    for (const int i : participants)
      if (meilleur < 0 ||
          e.scores[static_cast<std::size_t>(i)] > e.scores[static_cast<std::size_t>(meilleur)])
        meilleur = i;
    if (participants.empty() ? gagnant != 0 : gagnant != meilleur) ++fautes;
    e.gagnants.push_back(gagnant);
  }
  void eleve(int, Operateur op, std::span<const Sommet> programme) override {
    std::lock_guard<std::mutex> l(m_);
    Etat& e = etats_[std::this_thread::get_id()];
    ++eleves;
    const std::size_t attendus = op == Operateur::Copie ? 1 : 2;
    if (e.gagnants.size() != attendus) ++fautes;
    if (op == Operateur::Copie && e.gagnants.size() == 1) {
      const auto& parent = e.programmes[static_cast<std::size_t>(e.gagnants[0])];
      const bool pareil = std::equal(
          parent.begin(), parent.end(), programme.begin(), programme.end(),
          [](const Sommet& a, const Sommet& b) { return a.elt == b.elt && a.taille == b.taille; });
      if (!pareil) ++fautes;
    }
    e.gagnants.clear();
  }
  void avant_simplification(std::span<const Typage::prog>) override {
    std::lock_guard<std::mutex> l(m_);
    ++simplifications;
  }

  long long notations = 0, tournois = 0, eleves = 0, simplifications = 0, fautes = 0;

 private:
  struct Etat {
    std::vector<int> scores;
    std::vector<std::vector<Sommet>> programmes;
    std::vector<int> gagnants;
  };
  std::mutex m_;
  std::map<std::thread::id, Etat> etats_;
};

// A log's records without what says when and how fast.
std::string sans_temps(const std::string& journal) {
  std::istringstream in(journal);
  std::string ligne, r;
  while (std::getline(in, ligne)) {
    nlohmann::json j = nlohmann::json::parse(ligne);
    for (const char* c : {"elapsed", "started", "cpu", "command", "jobs", "runs_at_a_time", "cpus"})
      j.erase(c);
    r += j.dump() + "\n";
  }
  return r;
}

struct Lot {
  std::string texte, journal;
};

Lot lot(const std::string& exemple, std::uint64_t graine, int jobs, Genetique::Observateur* obs,
        const Soutien::RepertoireTemporaire& dir) {
  Experience::Contexte ctx;
  std::ostringstream out, err;
  ctx.out = &out;
  ctx.err = &err;
  ctx.configuration = std::string(LONGEMUR_EXAMPLES) + "/" + exemple + "/configuration";
  ctx.configuration_donnee = true;
  for (const char* s : {"pgms=40", "immortels=4", "generations=6", "haut-max=7"})
    ctx.surcharges.push_back(Experience::lire_surcharge(s));
  ctx.graines = Plateforme::source_suite(graine);
  ctx.graine_lot = graine;
  ctx.gen.graine(graine);
  ctx.jobs = jobs;
  const std::string chemin = (dir.chemin() / (obs ? "avec.jsonl" : "sans.jsonl")).string();
  ctx.journal = chemin;
  ctx.remplace = true;  // each case writes over the log of the one before
  ctx.observateur = obs;
  Experience::test53(ctx);
  return {out.str(), sans_temps(Soutien::lit_fichier(chemin))};
}

TEST(Observateur, ABatchWithAnObserverPrintsAndLogsTheSameBytesAsWithout) {
  Soutien::RepertoireTemporaire dir;
  for (const char* exemple : {"salle10", "couloir", "grande_salle"})
    for (const std::uint64_t graine : {1u, 7u, 12345u})
      for (const int jobs : {1, 0}) {
        SCOPED_TRACE(std::string(exemple) + " seed " + std::to_string(graine) + " jobs " +
                     std::to_string(jobs));
        Temoin t;
        const Lot sans = lot(exemple, graine, jobs, nullptr, dir);
        const Lot avec = lot(exemple, graine, jobs, &t, dir);
        EXPECT_EQ(avec.texte, sans.texte);
        EXPECT_EQ(avec.journal, sans.journal);
        EXPECT_GT(sans.texte.size(), 1000u);
        EXPECT_EQ(t.fautes, 0);
        EXPECT_GT(t.notations, 30);
        EXPECT_GT(t.tournois, t.eleves);
        EXPECT_GT(t.eleves, 30 * 40);
        EXPECT_GT(t.simplifications, 0);
      }
}

}  // namespace
