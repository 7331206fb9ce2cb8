// The breeding operators working in reused buffers (not part of the engine's
// interface): what breeding a whole population calls, so that it allocates
// nothing per node, and nothing at all once the buffers have grown.
#pragma once

#include <span>
#include <vector>

#include "genetics/genetique.hpp"

namespace Genetique::Atelier {

// Scratch buffers of the operators, kept from one program bred to the next.
struct tampons {
  std::vector<int> table;             // a depth table, then the weights of the nodes
  std::vector<const sommet*> noeuds;  // the nodes at the chosen depth
  std::vector<int> participants;      // a tournament's indices, ascending
  std::vector<sommet> donneur;        // a mutated donor
  std::vector<const sommet*> chemin;  // the inner nodes a crossover walk went through
};

// tournoi, with the participants in t.
int tournoi(Generateur& gen, int nb_part, std::span<const int> scores, tampons& t);
// sous_prog, with its tables in t.
const sommet& sous_prog(Generateur& gen, const sommet& p, tampons& t);
// table_profondeurs into t.
void table_profondeurs(int h, std::vector<int>& t);
// select, with its table in t.
const sommet& select(Generateur& gen, std::span<const sommet* const> nodes, std::vector<int>& t);

// croisement_aux(gen, p, donneur) into out (emptied first); with copie, the
// donor goes in as copie_prog makes it, else as it is.
void croise(Generateur& gen, const sommet& p, std::span<const sommet> donneur, bool copie,
            tampons& t, std::vector<sommet>& out);
// mutation_aux(gen, p, donneur, rate) into out (emptied first).
void mute(Generateur& gen, const sommet& p, std::span<const sommet> donneur, int rate,
          std::vector<sommet>& out);

// croisement, mutation and new_pgm into q, whose array keeps its capacity.
void croisement(Generateur& gen, int nb_part, const population& pop, std::span<const int> scores,
                tampons& t, prog& q);
void mutation(Generateur& gen, int nb_part, const population& pop, std::span<const int> scores,
              int rate, tampons& t, prog& q);

}  // namespace Genetique::Atelier
