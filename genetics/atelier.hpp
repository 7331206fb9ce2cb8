// The breeding operators working in reused buffers (not part of the engine's
// interface): what breeding a whole population calls, so that it allocates
// nothing per node, and nothing at all once the buffers have grown.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "genetics/genetique.hpp"
#include "genetics/observateur.hpp"

namespace Genetique::Atelier {

// A scratch array of nodes, written through the pointer place gives. Its room
// is sized for the worst case of an operator (often twice what it writes) but
// never written as it grows: only the nodes an operator writes are touched,
// so the process's memory holds what breeding uses, not what it might.
class Zone {
 public:
  // The first node of room for at least n nodes; what it held is lost when it grows.
  Sommet* place(std::size_t n) {
    if (n > capacite_) agrandit(n);
    return p_.get();
  }

 private:
  struct Libere {
    void operator()(Sommet* p) const { std::free(p); }
  };
  void agrandit(std::size_t n) {
    const std::size_t c = std::max(n, 2 * capacite_);
    p_.reset();
    capacite_ = 0;
    // Nodes are trivially copyable aggregates: they live in the bytes as written.
    auto* p = static_cast<Sommet*>(std::malloc(c * sizeof(Sommet)));
    if (p == nullptr) throw std::bad_alloc();
    p_.reset(p);
    capacite_ = c;
  }
  std::unique_ptr<Sommet, Libere> p_;
  std::size_t capacite_ = 0;
};

// Scratch buffers of the operators, kept from one program bred to the next.
struct Tampons {
  std::vector<int> table;             // a depth table, then the weights of the nodes
  // The depth tables of the stored heights 1 to profondeurs_gardees, made at
  // their first use (empty until then), and whether each strictly increases.
  static constexpr int profondeurs_gardees = 64;
  std::array<std::vector<int>, profondeurs_gardees + 1> profondeurs;
  std::array<bool, profondeurs_gardees + 1> profondeurs_croissantes{};
  std::vector<const Sommet*> noeuds;  // the nodes at the chosen depth
  std::vector<std::uint32_t> vus;     // per index, the last tournament that drew it
  std::uint32_t tournois = 0;         // the tournaments drawn with vus
  Zone donneur;                       // a mutated donor
  std::vector<const Sommet*> chemin;  // the inner nodes a crossover walk went through
  Zone sortie;                        // the program being bred
  bool hauteurs_exactes = false;      // Hauteurs::exactes or exactes_des_parents asked for
  bool parents_exacts = false;        // Hauteurs::exactes_des_parents asked for
  // Told of every tournament, with its participants, when there is one.
  Observateur* observateur = nullptr;
  std::vector<int> participants;
};

// Arrays of nodes kept for reuse, sorted by capacity into classes about 9 %
// apart, so that a program bred gets an array at most about 9 % larger than
// itself (a population takes little more memory than its nodes) and, once a
// run's populations have grown, almost never a new one.
class ReserveTableaux {
 public:
  ReserveTableaux();
  // Keeps v (its nodes dropped) for a later prend.
  void rend(std::vector<Sommet>&& v);
  // An empty array of capacity at least n: a kept one of the class of n; else a
  // smaller kept one, grown (so that the arrays alive never outnumber the
  // programs); else a kept one at most twice as large; else a new one.
  std::vector<Sommet> prend(std::size_t n);

 private:
  std::vector<Sommet> retire(std::size_t c);
  std::size_t au_dessous(std::size_t c) const;
  std::size_t au_dessus(std::size_t c) const;

  // Every array kept lies in stock_; each class is a stack of them, linked
  // through suivant_ from its top, premier_ (aucun for an empty class). A slot
  // taken from a class joins the stack of free slots, libre_.
  static constexpr std::int32_t aucun = -1;
  std::vector<std::vector<Sommet>> stock_;
  std::vector<std::int32_t> suivant_;
  std::array<std::int32_t, 256> premier_;
  std::int32_t libre_ = aucun;
  std::array<std::uint64_t, 4> occupees_{};  // bit c: class c holds an array
};

// tournoi, with the participants in t.
int tournoi(Generateur& gen, int nb_part, std::span<const int> scores, Tampons& t);
// sous_prog, with its tables in t.
const Sommet& sous_prog(Generateur& gen, const Sommet& p, Tampons& t);
// table_profondeurs into t.
void table_profondeurs(int h, std::vector<int>& t);
// select, with its table in t.
const Sommet& select(Generateur& gen, std::span<const Sommet* const> nodes, std::vector<int>& t);

// croisement_aux(gen, p, donneur) into out, which has room for p.taille +
// donneur.size() nodes; returns the nodes written. With copie, the donor goes
// in as copie_prog makes it, else as it is. With exactes, which requires exact
// stored heights in p and the donor, every node stores its exact height.
std::size_t croise(Generateur& gen, const Sommet& p, std::span<const Sommet> donneur, bool copie,
                   bool exactes, Tampons& t, Sommet* out);
// mutation_aux(gen, p, donneur, rate) into out, which has room for
// 2 * p.taille + donneur.size() nodes; returns the nodes written. With exactes,
// which requires exact stored heights in p and the donor, every node stores
// its exact height.
std::size_t mute(Generateur& gen, const Sommet& p, std::span<const Sommet> donneur, int rate,
                 bool exactes, Sommet* out);

// croisement and mutation into t.sortie, the heights stored as
// t.hauteurs_exactes says; they return the program bred, in t.sortie.
std::span<const Sommet> croisement(Generateur& gen, int nb_part, const Population& pop,
                                   std::span<const int> scores, Tampons& t);
std::span<const Sommet> mutation(Generateur& gen, int nb_part, const Population& pop,
                                 std::span<const int> scores, int rate, Tampons& t);

}  // namespace Genetique::Atelier
