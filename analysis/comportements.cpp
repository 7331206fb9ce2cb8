// Behaviours walked once each, with the fast scorer's own walk.
#include "analysis/comportements.hpp"

#include <cmath>

#include "world/rapide_marche.hpp"

namespace Analyse {

// Walks each distinct behaviour once over every start of the grid and keeps its scores for later
// lookups. numero keys a behaviour by its codes, numbers it in order of first meeting, and stores
// its mean, its share of complete starts and its score map; carte then returns the stored scores.
// The numbers index the stored vectors, so they hold only until allege empties them.
struct TableComportements::Marcheur {
  explicit Marcheur(const Eval::Terrain& t) : m(t) {}
  Eval::Rapide::MarcheurCases m;
};

VraieValeur vraie_valeur(const Comportement& c, int nb_essais) {
  if (nb_essais <= 0) return {0, 1};  // no walk: the score is 0, the optimum 0
  // With a mean of 10, half the starts complete and 3 walks, this gives 30 and 0.5^3 = 0.125.
  return {nb_essais * c.marche_moyenne, std::pow(c.complets, nb_essais)};
}

TableComportements::TableComportements(const Eval::grille& g, int nb_adj)
    : terrain_(Eval::fait_terrain(g)),
      lectures_(lectures_grille(terrain_)),
      nb_adj_(nb_adj),
      marcheur_(std::make_unique<Marcheur>(terrain_)) {}

TableComportements::~TableComportements() = default;

int TableComportements::numero(const std::array<std::uint8_t, 256>& comportement) {
  const std::string cle(reinterpret_cast<const char*>(comportement.data()),
                        lectures_.motifs.size());
  const auto [it, nouveau] = numeros_.try_emplace(cle, static_cast<int>(infos_.size()));
  if (!nouveau) return it->second;
  Eval::Rapide::Directions dir{};
  std::copy(comportement.begin(), comportement.end(), dir.begin());
  const std::size_t debut = scores_.size();
  long long somme = 0, complets = 0;
  for (const std::int32_t d : terrain_.departs) {
    const int s = marcheur_->m.marche(dir, d);
    scores_.push_back(s);
    somme += s;
    complets += s == nb_adj_ ? 1 : 0;
  }
  const auto n = static_cast<double>(terrain_.departs.size());
  Comportement c;
  c.marche_moyenne = static_cast<double>(somme) / n;
  c.complets = static_cast<double>(complets) / n;
  // Keyed by the raw bytes of the scores just added, so two behaviours with equal scores from
  // every start share one map number.
  const std::string carte(reinterpret_cast<const char*>(scores_.data() + debut),
                          (scores_.size() - debut) * sizeof(int));
  c.carte =
      numeros_cartes_.try_emplace(carte, static_cast<int>(numeros_cartes_.size())).first->second;
  infos_.push_back(c);
  cartes_comportement_.push_back(static_cast<int>(debut));
  return it->second;
}

// The span points into scores_, which numero may reallocate: read it before the next new behaviour
// is added.
std::span<const int> TableComportements::carte(int n) const {
  return {scores_.data() + cartes_comportement_[static_cast<std::size_t>(n)],
          terrain_.departs.size()};
}

void TableComportements::allege() {
  numeros_.clear();
  infos_.clear();
  cartes_comportement_.clear();
  numeros_cartes_.clear();
  scores_.clear();
}

}  // namespace Analyse
