// Small fixtures shared by the engine's tests.
#pragma once

#include <functional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "genetics/genetique.hpp"
#include "platform/generateur.hpp"
#include "tests/support/prefixe.hpp"
#include "trees/typage.hpp"

namespace SoutienGenetique {

using Typage::prog;

// A tree in prefix notation with exact stored heights.
inline prog exact(std::string_view prefixe) {
  return Soutien::lire_prefixe(prefixe, Soutien::Hauteurs::Exactes);
}

// The parents of the crossover and mutation draw-order tests: a receiver
// through a Si, an Ou and a Non at index 1 (stored heights Si 4, Et 2, Ou 3,
// Non 2) between two small programs.
inline Genetique::Population parents() {
  Genetique::Population pop;
  pop.push_back(exact("Ou Nord Sud"));
  pop.push_back(exact("Si Et N O Ou E Non S Est"));
  pop.push_back(exact("Non Un"));
  return pop;
}

// Calls visite on every node of p, parent before children.
inline void parcourt(const Typage::Sommet& p,
                     const std::function<void(const Typage::Sommet&)>& visite) {
  visite(p);
  for (int i = 0; i < p.nb_fils(); ++i) parcourt(p.enfant(i), visite);
}

// True when every node of p stores height h.
inline bool hauteurs_toutes(const Typage::Sommet& p, int h) {
  bool oui = true;
  parcourt(p, [&](const Typage::Sommet& q) { oui = oui && q.haut == h; });
  return oui;
}

// The addresses of all nodes of the population.
inline std::unordered_set<const Typage::Sommet*> adresses(const Genetique::Population& pop) {
  std::unordered_set<const Typage::Sommet*> a;
  for (const Typage::Sommet& p : pop) parcourt(p, [&](const Typage::Sommet& q) { a.insert(&q); });
  return a;
}

// True when some node of p is one of the given addresses.
inline bool partage(const Typage::Sommet& p, const std::unordered_set<const Typage::Sommet*>& a) {
  bool oui = false;
  parcourt(p, [&](const Typage::Sommet& q) { oui = oui || a.count(&q) != 0; });
  return oui;
}

// The child positions from root down to the node at address cible; false when
// cible is not a node of root.
inline bool chemin(const Typage::Sommet& root, const Typage::Sommet* cible, std::vector<int>& pos) {
  if (&root == cible) return true;
  for (int i = 0; i < root.nb_fils(); ++i) {
    pos.push_back(i);
    if (chemin(root.enfant(i), cible, pos)) return true;
    pos.pop_back();
  }
  return false;
}

// Replaces the generator's draws by the given values for the life of this
// object; the script records the bound of every draw.
class Scripte {
 public:
  Scripte(Plateforme::Generateur& gen, std::vector<int> valeurs)
      : gen_(gen), script_(std::move(valeurs)) {
    gen_.scripter(&script_);
  }
  ~Scripte() { gen_.scripter(nullptr); }
  Scripte(const Scripte&) = delete;
  Scripte& operator=(const Scripte&) = delete;

  const Plateforme::TiragesScriptes& script() const { return script_; }
  bool tout_consomme() const { return script_.tout_consomme(); }
  const std::vector<int>& bornes() const { return script_.bornes; }
  std::size_t position() const { return script_.position; }

 private:
  Plateforme::Generateur& gen_;
  Plateforme::TiragesScriptes script_;
};

}  // namespace SoutienGenetique
