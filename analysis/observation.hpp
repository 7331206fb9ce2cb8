// The observer of one replayed run: it measures every generation the run
// scores (observateur.hpp's hooks) and hears every generation the run prints
// and every optimal program it reports (Experience::Suivi), which a check
// may compare with the log before anything more is measured.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/comportements.hpp"
#include "analysis/mesures.hpp"
#include "analysis/programme_exact.hpp"
#include "experiment/configuration.hpp"
#include "experiment/evolution.hpp"
#include "genetics/observateur.hpp"

namespace Analyse {

// The most bytes of trees a run's observer keeps (their nodes, counted with
// octets_par_arbre more each) from one generation to the next; it keeps those
// of the population before, and forgets them all past this bound.
inline constexpr std::size_t max_octets_arbres = std::size_t{64} << 20;
inline constexpr std::size_t octets_par_arbre = 128;

// The most bytes of parents one run's lineage keeps.
inline constexpr std::size_t max_octets_filiation = std::size_t{64} << 20;
class ErreurFiliation : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Called with each generation the run prints, before it is kept; throws to
// stop the run there.
using Controle = std::function<void(const Experience::BilanGeneration&)>;

class Observation : public Genetique::Observateur, public Experience::Suivi {
 public:
  // With filiation, every position's parents are kept (MesuresCourse::parents),
  // at most max_octets_filiation bytes of them (else ErreurFiliation).
  Observation(const Experience::parametres& p, Controle controle, bool filiation = false);

  // The measures of the run so far: every generation it printed.
  MesuresCourse& mesures() { return course_; }
  // The run has ended: its last generation printed is kept.
  void termine() { garde_en_cours(); }

  // Genetique::Observateur
  void notation(int g, std::span<const Typage::prog> programmes,
                std::span<const int> scores) override;
  void tournoi(std::span<const int> participants, int gagnant) override;
  void eleve(int i, Genetique::Operateur op, std::span<const Typage::Sommet> programme) override;
  void apres_simplification(std::span<const Typage::prog> programmes) override;
  // Experience::Suivi
  void debut(std::uint64_t graine) override;
  void generation(const Experience::BilanGeneration& b) override;
  void optimal(const Typage::prog& pgm, const Experience::VerdictOptimal& v) override;

 private:
  // What one tree is, kept per tree of the population measured and of the one before.
  struct Arbre {
    int vu = -1;  // the last population measured that holds it
    int comportement = 0;
    int fonction = 0;  // its function's number among the run's
    Roles roles;
    int simplifie = 0;  // its size once simplified
    double exact = 0;   // its exact expected score
    double chance = 0;  // that one scoring reports it optimal
  };
  // The tree p as kept, with its key (measured the first time it is met).
  std::pair<const std::string, Arbre>& arbre(const Typage::Sommet& p);
  void mesure_population(std::span<const Typage::prog> programmes, MesuresGeneration& m);
  void garde_en_cours();
  // At a new generation, forgets the trees not in the last population, and
  // every tree, function and behaviour kept past their bounds.
  void allege();

  const Experience::parametres& p_;
  Controle controle_;
  TableComportements table_;
  Atelier atelier_;
  MesuresCourse course_;
  // The generation being measured, until the run prints it (or never does:
  // the population bred after the last generation of a failed run).
  std::optional<MesuresGeneration> en_cours_;
  bool imprimee_ = false;
  bool filiation_ = false;
  std::size_t octets_filiation_ = 0;
  // Counts per number (a behaviour's, a function's, a score map's) over one
  // population, and the numbers met.
  struct Comptes {
    std::vector<int> n;
    std::vector<int> vus;
    int ajoute(int k);
    void vide();
  };
  // A tree's nodes, looked up among the keys without making one.
  struct VueArbre {
    const Typage::Sommet* p;
  };
  struct HachageArbre {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const;
    std::size_t operator()(VueArbre v) const;
  };
  struct EgalArbre {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    bool operator()(std::string_view s, VueArbre v) const;
    bool operator()(VueArbre v, std::string_view s) const { return (*this)(s, v); }
  };
  std::unordered_map<std::string, Arbre, HachageArbre, EgalArbre> connus_;
  std::size_t octets_arbres_ = 0;
  struct HachageFonction {
    std::size_t operator()(const Fonction& f) const;
  };
  int populations_ = 0;  // the populations counted so far
  Comptes par_comportement_, par_fonction_, par_carte_;
  std::vector<int> effectifs_;  // the behaviours' counts, for the entropy
  std::vector<Typage::Sommet> tampon_simplification_;
  std::unordered_map<Fonction, int, HachageFonction> fonctions_;
  std::vector<Arbre> pop_;                  // the current population's programs
  std::vector<const std::string*> arbres_;  // each program's key, as kept
  std::vector<int> gagnants_;               // the tournaments' since the last position bred
  std::vector<int> enfants_;                // per program, the positions it is a parent of
  std::size_t prochain_optimal_ = 0;        // where to look for the next optimal program reported
};

}  // namespace Analyse
