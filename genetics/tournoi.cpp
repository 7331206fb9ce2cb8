// Tournament selection: nb_part distinct programs drawn at random, the best score wins.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "genetics/atelier.hpp"
#include "genetics/controles.hpp"
#include "genetics/genetique.hpp"

namespace Genetique {

namespace {

// Inserts x before the first element not below it; false (l unchanged) when
// that element is x. The walk is the one of the sorted insertion, so an
// unsorted list gets the same treatment as by ajouter.
bool inserer(int x, std::vector<int>& l) {
  const auto it = std::find_if(l.begin(), l.end(), [x](int y) { return y >= x; });
  if (it != l.end() && *it == x) return false;
  l.insert(it, x);
  return true;
}

}  // namespace

std::vector<int> ajouter(int x, std::vector<int> l) {
  if (!inserer(x, l)) throw Typage::ExisteDejaDansListe();
  return l;
}

std::vector<int> select_participants(Generateur& gen, int n, int k, std::vector<int> acc) {
  // Fewer free indices than participants still to draw would never end.
  const long libres = static_cast<long>(n) - static_cast<long>(acc.size());
  if (k < 0 || k > libres)
    throw std::invalid_argument("tournament: " + std::to_string(k) +
                                " more participants asked for, only " + std::to_string(libres) +
                                " indices left in [0, " + std::to_string(n) + ")");
  while (k > 0) {
    // A duplicate draw is simply lost; the same k is drawn again.
    if (inserer(gen.uniform(n), acc)) --k;
  }
  return acc;
}

int meilleur(std::span<const std::pair<int, int>> pairs, int best_score, int best_index) {
  for (const auto& [indice, score] : pairs) {
    if (score > best_score) {
      best_score = score;
      best_index = indice;
    }
  }
  return best_index;
}

namespace Atelier {

namespace {

// The draws of select_participants: a duplicate is lost and drawn again; a
// mark per index tells a duplicate, with no list to search or keep sorted.
// With Note, the participants are kept in t.participants for the observer.
template <bool Note>
int tire(Generateur& gen, int nb_part, std::span<const int> scores, Tampons& t) {
  const auto n = static_cast<long>(scores.size());
  if (t.vus.size() < scores.size()) t.vus.resize(scores.size(), 0);
  if (++t.tournois == 0) {  // the marks have run out: clear them
    std::fill(t.vus.begin(), t.vus.end(), 0);
    t.tournois = 1;
  }
  // meilleur over the participants in ascending order, from score -1 and index
  // 0: the best score above -1, the lowest index among equals, whatever the
  // order the participants come in. A participant is one key, its score in
  // the high word and its index reversed in the low one, so the winner is the
  // largest key, kept without a branch.
  const auto cle = [](int score, int indice) {
    return static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(static_cast<std::int64_t>(score)) << 32) |
        (0xFFFFFFFFu - static_cast<std::uint32_t>(indice)));
  };
  std::int64_t meilleure = cle(-1, 0);
  for (int k = nb_part; k > 0;) {
    const int i = gen.uniform(static_cast<int>(n));
    std::uint32_t& vu = t.vus[static_cast<std::size_t>(i)];
    if (vu == t.tournois) continue;
    vu = t.tournois;
    --k;
    if constexpr (Note) t.participants.push_back(i);
    meilleure = std::max(meilleure, cle(scores[static_cast<std::size_t>(i)], i));
  }
  return static_cast<int>(0xFFFFFFFFu - static_cast<std::uint32_t>(meilleure & 0xFFFFFFFF));
}

}  // namespace

int tournoi(Generateur& gen, int nb_part, std::span<const int> scores, Tampons& t) {
  const auto n = static_cast<long>(scores.size());
  if (nb_part < 0 || nb_part > n)
    throw std::invalid_argument("tournament: " + std::to_string(nb_part) +
                                " participants for a population of " + std::to_string(n));
  if (t.observateur == nullptr) return tire<false>(gen, nb_part, scores, t);
  t.participants.clear();
  const int gagnant = tire<true>(gen, nb_part, scores, t);
  std::sort(t.participants.begin(), t.participants.end());
  t.observateur->tournoi(t.participants, gagnant);
  return gagnant;
}

}  // namespace Atelier

int tournoi(Generateur& gen, int nb_part, std::span<const int> scores) {
  Atelier::Tampons t;
  return Atelier::tournoi(gen, nb_part, scores, t);
}

prog selection(Generateur& gen, int nb_part, std::span<const int> scores, const Population& pop) {
  Controles::exige_parents(pop, scores, "selection");
  return Typage::copie_prog(pop[static_cast<std::size_t>(tournoi(gen, nb_part, scores))]);
}

}  // namespace Genetique
