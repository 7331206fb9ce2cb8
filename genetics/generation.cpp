// The breeding of a whole next population: reproduction at fixed positions,
// crossover or mutation everywhere else.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "genetics/atelier.hpp"
#include "genetics/controles.hpp"
#include "genetics/genetique.hpp"
#include "genetics/observateur.hpp"

namespace Genetique {

namespace {

// nb_immort outside 1..N would leave the reproduction period N / nb_immort
// undefined (division by zero, or a period of 0).
void exige_immortels(std::size_t n, int nb_immort) {
  if (nb_immort < 1 || static_cast<std::size_t>(nb_immort) > n)
    throw std::invalid_argument("next generation: " + std::to_string(nb_immort) +
                                " reproduced programs asked for, not in 1.." + std::to_string(n));
}

void exige_participants(std::size_t n, int nb_part) {
  if (nb_part < 0 || static_cast<std::size_t>(nb_part) > n)
    throw std::invalid_argument("next generation: tournaments of " + std::to_string(nb_part) +
                                " participants, not in 0.." + std::to_string(n));
}

// True when position i of the new population is a copy of a tournament winner.
bool reproduction(const Population& pop, int nb_immort, std::span<const int> scores, int i) {
  Controles::exige_parents(pop, scores, "next generation");
  exige_immortels(pop.size(), nb_immort);
  if (i < 0 || static_cast<std::size_t>(i) >= pop.size())
    throw std::invalid_argument("next generation: position " + std::to_string(i) +
                                " outside a population of " + std::to_string(pop.size()));
  const int q = static_cast<int>(pop.size()) / nb_immort;
  return i % q == 0;
}

// Scores every program in index order (all scoring draws before any breeding
// draw), then breeds every position in order into nouvelle with
// faire(scores, i, tampons), which returns the program bred in the tampons,
// the old population left unchanged. Each program bred is copied into an array
// of its size taken back from nouvelle's former programs.
// The observer, when given, hears of the scores, every tournament and every
// position bred (by op where it is no copy).
// apres, when given, hears of each program as soon as it is bred.
template <typename Faire>
void suivante(Generateur& gen, const Population& pop, Population& nouvelle, int nb_immort,
              const Eval::Scoreur& score, int nb_part, Hauteurs h, const AvantChaque& avant,
              Observateur* obs, const ApresChaque& apres, Operateur op, Faire faire) {
  if (&pop == &nouvelle)
    throw std::invalid_argument("next generation: bred into the population it breeds from");
  if (pop.empty()) {
    nouvelle.clear();
    return;
  }
  exige_immortels(pop.size(), nb_immort);
  exige_participants(pop.size(), nb_part);
  std::vector<int> scores(pop.size());
  // Nothing is prefetched for the scorer: the run's usually replays what its
  // own scoring found and reads no node, and a whole population fetched for
  // nothing would push the breeding's parents out of the cache.
  for (std::size_t i = 0; i < pop.size(); ++i) scores[i] = score(gen, pop[i]);
  if (obs != nullptr) obs->notation_selection(pop, scores);
  Atelier::ReserveTableaux reserve;
  for (prog& q : nouvelle) reserve.rend(std::move(q.tampon()));
  nouvelle.resize(pop.size());
  Atelier::Tampons t;
  t.hauteurs_exactes = h != Hauteurs::operateurs;
  t.parents_exacts = h == Hauteurs::exactes_des_parents;
  t.observateur = obs;
  const std::size_t periode = pop.size() / static_cast<std::size_t>(nb_immort);
  long long eleves = 0;
  try {
    for (std::size_t i = 0; i < pop.size(); ++i) {
      if (avant) avant(eleves);
      const std::span<const Sommet> r = faire(std::span<const int>(scores), static_cast<int>(i), t);
      if (obs != nullptr)
        obs->eleve(static_cast<int>(i), i % periode == 0 ? Operateur::Copie : op, r);
      if (apres) apres(static_cast<int>(i), r);
      eleves += static_cast<long long>(r.size());
      std::vector<Sommet> n = reserve.prend(r.size());
      n.assign(r.begin(), r.end());
      nouvelle[i].tampon() = std::move(n);
    }
  } catch (...) {
    nouvelle.clear();  // some of its programs gave their arrays away
    throw;
  }
}

// new_pgm into t.sortie, through t; returns the program bred.
std::span<const Sommet> nouveau(Generateur& gen, const Population& pop, int nb_immort, int nb_part,
                                std::span<const int> scores, const int* rate, int i,
                                Atelier::Tampons& t) {
  if (reproduction(pop, nb_immort, scores, i)) {
    const prog& p = pop[static_cast<std::size_t>(Atelier::tournoi(gen, nb_part, scores, t))];
    const std::span<const Sommet> n = p.noeuds();
    Sommet* const out = t.sortie.place(n.size());
    const std::span<Sommet> r(out, n.size());
    if (t.parents_exacts) {
      // A copy keeps exact heights.
      std::copy(n.begin(), n.end(), out);
    } else {
      for (std::size_t k = 0; k < n.size(); ++k)
        out[k] = Sommet{n[k].elt, Typage::haut_copie(n[k]), n[k].taille};
      if (t.hauteurs_exactes) Typage::mesure_noeuds(r);
    }
    return r;
  }
  if (rate == nullptr) return Atelier::croisement(gen, nb_part, pop, scores, t);
  return Atelier::mutation(gen, nb_part, pop, scores, *rate, t);
}

}  // namespace

prog new_pgm(Generateur& gen, const Population& pop, int nb_immort, int nb_part,
             std::span<const int> scores, int i) {
  Atelier::Tampons t;
  const std::span<const Sommet> r = nouveau(gen, pop, nb_immort, nb_part, scores, nullptr, i, t);
  prog q;
  q.tampon().assign(r.begin(), r.end());
  return q;
}

prog new_pgm(Generateur& gen, const Population& pop, int nb_immort, int nb_part,
             std::span<const int> scores, int rate, int i) {
  Atelier::Tampons t;
  const std::span<const Sommet> r = nouveau(gen, pop, nb_immort, nb_part, scores, &rate, i, t);
  prog q;
  q.tampon().assign(r.begin(), r.end());
  return q;
}

void pop_suivante(Generateur& gen, const Population& pop, Population& nouvelle, int nb_immort,
                  const Eval::Scoreur& score, int nb_part, Hauteurs h, const AvantChaque& avant,
                  Observateur* observateur, const ApresChaque& apres) {
  suivante(gen, pop, nouvelle, nb_immort, score, nb_part, h, avant, observateur, apres,
           Operateur::Croisement, [&](std::span<const int> scores, int i, Atelier::Tampons& t) {
             return nouveau(gen, pop, nb_immort, nb_part, scores, nullptr, i, t);
           });
}

void pop_mut_suivante(Generateur& gen, const Population& pop, Population& nouvelle, int nb_immort,
                      const Eval::Scoreur& score, int nb_part, int rate, Hauteurs h,
                      const AvantChaque& avant, Observateur* observateur,
                      const ApresChaque& apres) {
  suivante(gen, pop, nouvelle, nb_immort, score, nb_part, h, avant, observateur, apres,
           Operateur::Mutation, [&](std::span<const int> scores, int i, Atelier::Tampons& t) {
             return nouveau(gen, pop, nb_immort, nb_part, scores, &rate, i, t);
           });
}

Population pop_suivante(Generateur& gen, const Population& pop, int nb_immort,
                        const Eval::Scoreur& score, int nb_part) {
  Population nouvelle;
  pop_suivante(gen, pop, nouvelle, nb_immort, score, nb_part);
  return nouvelle;
}

Population pop_mut_suivante(Generateur& gen, const Population& pop, int nb_immort,
                            const Eval::Scoreur& score, int nb_part, int rate) {
  Population nouvelle;
  pop_mut_suivante(gen, pop, nouvelle, nb_immort, score, nb_part, rate);
  return nouvelle;
}

Population pop_suivante(Generateur& gen, const Population& pop, int nb_immort,
                        const Eval::grille& g, int nb_essais, int nb_part) {
  return pop_suivante(gen, pop, nb_immort, Eval::scoreur_litteral(g, nb_essais), nb_part);
}

Population pop_mut_suivante(Generateur& gen, const Population& pop, int nb_immort,
                            const Eval::grille& g, int nb_essais, int nb_part, int rate) {
  return pop_mut_suivante(gen, pop, nb_immort, Eval::scoreur_litteral(g, nb_essais), nb_part, rate);
}

}  // namespace Genetique
