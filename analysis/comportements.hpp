// The behaviours met in one run, each with its walk score from every start,
// kept once: the exact expected score of every program holding it, and the
// chance that one scoring reports it optimal, follow from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/programme_exact.hpp"
#include "world/eval.hpp"

namespace Analyse {

// What a behaviour gives on its grid.
struct Comportement {
  int carte = 0;              // its score map's number among the run's
  double marche_moyenne = 0;  // the mean walk score over every start
  double complets = 0;        // the share of starts whose walk scores nb_adj
};

// What a behaviour is worth to a score of nb_essais walks from uniformly
// drawn starts: its expected score (nb_essais times its mean walk score) and
// the chance that the score is the optimum, c^nb_essais for its share c of
// complete starts (exact when no walk scores above nb_adj).
struct VraieValeur {
  double exact = 0;
  double chance = 0;
};
VraieValeur vraie_valeur(const Comportement& c, int nb_essais);

// The most behaviours a table keeps before it starts afresh (at the next
// generation): about 400 bytes each with its score map.
inline constexpr std::size_t max_comportements = std::size_t{1} << 18;

class TableComportements {
 public:
  // The grid g, its walks scored against nb_adj.
  TableComportements(const Eval::grille& g, int nb_adj);
  ~TableComportements();
  TableComportements(const TableComportements&) = delete;
  TableComportements& operator=(const TableComportements&) = delete;

  const LecturesGrille& lectures() const { return lectures_; }
  const Eval::Terrain& terrain() const { return terrain_; }
  // The number of the behaviour whose codes are comportement's first
  // lectures().motifs.size() entries, walked the first time it is met.
  int numero(const std::array<std::uint8_t, 256>& comportement);
  const Comportement& operator[](int n) const { return infos_[static_cast<std::size_t>(n)]; }
  // The walk score from every start (Terrain::departs order) of behaviour n.
  std::span<const int> carte(int n) const;
  // Whether more than max_comportements behaviours are kept.
  bool pleine() const { return infos_.size() > max_comportements; }
  // Forgets every behaviour: numbers start again from 0. Call it only where
  // no number is held.
  void allege();

 private:
  Eval::Terrain terrain_;
  LecturesGrille lectures_;
  int nb_adj_;
  struct Marcheur;
  std::unique_ptr<Marcheur> marcheur_;
  std::unordered_map<std::string, int> numeros_;
  std::vector<Comportement> infos_;
  std::vector<int> cartes_comportement_;  // per behaviour, the start of its map in scores_
  std::unordered_map<std::string, int> numeros_cartes_;
  std::vector<int> scores_;
};

}  // namespace Analyse
