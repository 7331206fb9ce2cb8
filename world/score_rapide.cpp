// The fast scorer: one pass over the tree for all the readings of the grid,
// walks on the resulting decision table with a per-cell visit stamp instead of
// a grid copy, and a bounded cache of walk scores shared by equal behaviours.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "world/eval.hpp"
#include "world/rapide_passe.hpp"

namespace Eval {

namespace {

constexpr std::uint32_t bloquee = std::numeric_limits<std::uint32_t>::max();

std::uint64_t melange(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::size_t puissance_de_2_sous(std::size_t n) {
  std::size_t p = 1;
  while (p * 2 <= n) p *= 2;
  return p;
}

// One cached walk: behaviour number + 1 (0 marks a free slot), start rank, score.
struct entree {
  std::uint32_t comportement1 = 0;
  std::uint32_t depart = 0;
  std::int32_t score = 0;
};

}  // namespace

// Behaviours and walk scores live in two open-addressing tables (linear
// probing, at most half full). A behaviour is the set of readings sending the
// robot north, west, east and south (K = 4 W words; every other reading stops
// the walk). Budget: walk slots take at most half of the bytes, behaviour keys,
// hashes and index the other half; reaching either limit empties the cache.
struct ScoreurRapide::Etat {
  int nb_essais = 0;
  bool avec_terrain = false;
  terrain t;
  int mots = 1;  // W
  int k = 4;     // words of a behaviour key
  std::array<Rapide::ens<1>, 8> capteur1{};
  std::array<Rapide::ens<2>, 8> capteur2{};
  std::array<Rapide::ens<3>, 8> capteur3{};
  std::array<Rapide::ens<4>, 8> capteur4{};
  std::array<std::uint64_t, 4> tous{};

  // The walk: per cell, the stamp of the last walk that entered it (bloquee
  // for walls and the border); the offsets of stop and the four moves.
  std::vector<std::uint32_t> marque;
  std::uint32_t tampon = 0;
  std::array<std::int32_t, 5> decalage{};
  std::array<std::uint8_t, 256> direction{};  // per reading: 0 stop, 1 to 4 the moves

  // The cache.
  std::size_t max_comportements = 0;
  std::size_t max_emplacements = 0;  // walk slots
  std::vector<std::uint64_t> cles;
  std::vector<std::uint64_t> hachages;
  std::vector<std::uint32_t> index;  // behaviour number + 1, 0 for a free slot
  std::vector<entree> emplacements;
  std::size_t nb_marches = 0;
  bool a_vider = false;
  long long trouvees = 0;
  long long calculees = 0;
  long long vidages = 0;

  void prepare(std::size_t octets) {
    mots = Rapide::nb_mots(t);
    k = 4 * mots;
    const auto c = Rapide::ensembles_capteurs<4>(t);
    for (std::size_t i = 0; i < 8; ++i)
      for (int w = 0; w < 4; ++w) {
        if (w < 1) capteur1[i].m[w] = c[i].m[w];
        if (w < 2) capteur2[i].m[w] = c[i].m[w];
        if (w < 3) capteur3[i].m[w] = c[i].m[w];
        capteur4[i].m[w] = c[i].m[w];
      }
    tous = Rapide::tous<4>(t).m;

    marque.assign(static_cast<std::size_t>(t.largeur) * static_cast<std::size_t>(t.hauteur),
                  bloquee);
    for (const std::int32_t cellule : t.departs) marque[static_cast<std::size_t>(cellule)] = 0;
    decalage = {0, -1, -t.hauteur, t.hauteur, 1};

    octets = std::max<std::size_t>(octets, std::size_t{64} << 10);
    max_emplacements = puissance_de_2_sous(octets / 2 / sizeof(entree));
    const std::size_t par_comportement = static_cast<std::size_t>(k) * sizeof(std::uint64_t) +
                                         sizeof(std::uint64_t) + 4 * sizeof(std::uint32_t);
    max_comportements = octets / 2 / par_comportement;
    emplacements.assign(std::min<std::size_t>(1024, max_emplacements), entree{});
    index.assign(256, 0);
  }

  void vide() {
    cles.clear();
    hachages.clear();
    std::fill(index.begin(), index.end(), 0u);
    std::fill(emplacements.begin(), emplacements.end(), entree{});
    nb_marches = 0;
    a_vider = false;
    ++vidages;
  }

  std::size_t octets() const {
    return cles.capacity() * sizeof(std::uint64_t) + hachages.capacity() * sizeof(std::uint64_t) +
           index.size() * sizeof(std::uint32_t) + emplacements.size() * sizeof(entree);
  }

  static std::uint64_t hache(const std::uint64_t* cle, int n) {
    std::uint64_t h = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < n; ++i) h = melange(h ^ cle[i]);
    return h;
  }

  void place_dans_index(std::uint32_t numero) {
    const std::size_t masque = index.size() - 1;
    std::size_t i = hachages[numero] & masque;
    while (index[i] != 0) i = (i + 1) & masque;
    index[i] = numero + 1;
  }

  // The number of the behaviour with key cle, added when new.
  std::uint32_t comportement(const std::uint64_t* cle) {
    const std::uint64_t h = hache(cle, k);
    const std::size_t masque = index.size() - 1;
    const auto kk = static_cast<std::size_t>(k);
    for (std::size_t i = h & masque; index[i] != 0; i = (i + 1) & masque) {
      const std::uint32_t n = index[i] - 1;
      if (hachages[n] == h &&
          std::equal(cle, cle + k, cles.begin() + static_cast<std::ptrdiff_t>(n * kk)))
        return n;
    }
    if (hachages.size() >= max_comportements) vide();
    const auto numero = static_cast<std::uint32_t>(hachages.size());
    if (hachages.size() == hachages.capacity()) {
      const std::size_t cap =
          std::min(max_comportements, std::max<std::size_t>(64, 2 * hachages.capacity()));
      hachages.reserve(cap);
      cles.reserve(cap * kk);
    }
    hachages.push_back(h);
    cles.insert(cles.end(), cle, cle + k);
    if (2 * hachages.size() > index.size()) {
      index.assign(2 * index.size(), 0);
      for (std::uint32_t n = 0; n < hachages.size(); ++n) place_dans_index(n);
    } else {
      place_dans_index(numero);
    }
    return numero;
  }

  static std::size_t hache_marche(std::uint32_t comportement1, std::uint32_t depart) {
    return static_cast<std::size_t>(
        melange((static_cast<std::uint64_t>(comportement1) << 32) | depart));
  }

  void place_marche(const entree& e) {
    const std::size_t masque = emplacements.size() - 1;
    std::size_t i = hache_marche(e.comportement1, e.depart) & masque;
    while (emplacements[i].comportement1 != 0) i = (i + 1) & masque;
    emplacements[i] = e;
  }

  void ajoute_marche(const entree& e) {
    if (2 * (nb_marches + 1) > emplacements.size()) {
      if (emplacements.size() >= max_emplacements) {
        a_vider = true;  // full: this walk is not kept, the next call starts afresh
        return;
      }
      std::vector<entree> anciennes(2 * emplacements.size());
      anciennes.swap(emplacements);
      for (const entree& a : anciennes)
        if (a.comportement1 != 0) place_marche(a);
    }
    place_marche(e);
    ++nb_marches;
  }

  // The walk from the cell depart under the current direction table.
  int marche_table(std::int32_t depart) {
    if (++tampon == bloquee) {  // the stamps have run out: clear the marks
      for (const std::int32_t cellule : t.departs) marque[static_cast<std::size_t>(cellule)] = 0;
      tampon = 1;
    }
    std::uint32_t* const m = marque.data();
    const std::uint8_t* const motif = t.motif.data();
    const std::uint8_t* const visite = t.a_visiter.data();
    const std::uint32_t s = tampon;
    std::int32_t c = depart;
    int score = 0;
    for (;;) {
      const std::uint8_t d = direction[motif[c]];
      if (d == 0) return score;  // a boolean or Rien ends the walk
      const std::int32_t n = c + decalage[d];
      // A wall, the border or a cell entered in this walk: the move is refused.
      // The start cell is not marked, so it can be entered once more.
      if (m[n] >= s) return score;
      m[n] = s;
      score += visite[n];
      c = n;
    }
  }

  template <int W>
  void remplit_directions(const std::array<Rapide::ens<W>, Rapide::nb_arrets>& arret) {
    std::fill(direction.begin(), direction.end(), std::uint8_t{0});
    for (int d = 0; d < 4; ++d)
      for (int w = 0; w < W; ++w)
        for (std::uint64_t b = arret[static_cast<std::size_t>(d)].m[w]; b != 0; b &= b - 1)
          direction[static_cast<std::size_t>(64 * w + __builtin_ctzll(b))] =
              static_cast<std::uint8_t>(d + 1);
  }

  // The walk score of behaviour numero from start rang, from the cache or run.
  template <int W>
  int score_marche(std::uint32_t numero, std::int32_t rang,
                   const std::array<Rapide::ens<W>, Rapide::nb_arrets>& arret,
                   bool& directions_pretes) {
    const std::uint32_t c1 = numero + 1;
    const auto depart = static_cast<std::uint32_t>(rang);
    const std::size_t masque = emplacements.size() - 1;
    for (std::size_t i = hache_marche(c1, depart) & masque; emplacements[i].comportement1 != 0;
         i = (i + 1) & masque)
      if (emplacements[i].comportement1 == c1 && emplacements[i].depart == depart) {
        ++trouvees;
        return emplacements[i].score;
      }
    if (!directions_pretes) {
      remplit_directions<W>(arret);
      directions_pretes = true;
    }
    const int s = marche_table(t.departs[static_cast<std::size_t>(rang)]);
    ++calculees;
    ajoute_marche({c1, depart, s});
    return s;
  }

  template <int W>
  const std::array<Rapide::ens<W>, 8>& capteurs_w() const {
    if constexpr (W == 1)
      return capteur1;
    else if constexpr (W == 2)
      return capteur2;
    else if constexpr (W == 3)
      return capteur3;
    else
      return capteur4;
  }

  // The behaviour of p: its number, and the pass that holds its move sets.
  template <int W>
  std::uint32_t comportement_de(const prog& p, Rapide::passe<W>& passe) {
    if (a_vider) vide();
    Rapide::ens<W> a;
    for (int w = 0; w < W; ++w) a.m[w] = tous[static_cast<std::size_t>(w)];
    passe.aux(p, a);
    std::array<std::uint64_t, 16> cle;
    for (int d = 0; d < 4; ++d)
      for (int w = 0; w < W; ++w)
        cle[static_cast<std::size_t>(d * W + w)] = passe.arret[static_cast<std::size_t>(d)].m[w];
    return comportement(cle.data());
  }

  template <int W>
  int score(Plateforme::Generateur& gen, const prog& p) {
    Rapide::passe<W> passe(capteurs_w<W>());
    const std::uint32_t numero = comportement_de<W>(p, passe);
    bool directions_pretes = false;
    const int cote_x = t.largeur - 2;
    const int cote_y = t.hauteur - 2;
    const std::int32_t* const rang_depart = t.rang_depart.data();
    int somme = 0;
    for (int restants = nb_essais; restants > 0; --restants) {
      // x before y, redrawn on a wall: the draws of score_prog. The grid has a
      // free interior cell (checked once), so the redraws end.
      std::int32_t rang;
      do {
        const int x = gen.uniform(cote_x);
        const int y = gen.uniform(cote_y);
        rang = rang_depart[x * cote_y + y];
      } while (rang < 0);
      somme += score_marche<W>(numero, rang, passe.arret, directions_pretes);
    }
    return somme;
  }

  template <int W>
  int marche(const prog& p, std::int32_t rang) {
    Rapide::passe<W> passe(capteurs_w<W>());
    const std::uint32_t numero = comportement_de<W>(p, passe);
    bool directions_pretes = false;
    return score_marche<W>(numero, rang, passe.arret, directions_pretes);
  }
};

ScoreurRapide::ScoreurRapide(const grille& g, int nb_essais, std::size_t octets_cache)
    : etat_(std::make_unique<Etat>()) {
  etat_->nb_essais = nb_essais;
  if (nb_essais > 0) {
    (void)scoreur_litteral(g, nb_essais);  // the literal scorer's checks, with its messages
    etat_->t = fait_terrain(g);
    etat_->avec_terrain = true;
  } else {
    // A scorer of no walk draws nothing and accepts any grid, as the literal
    // one does; its walks need a grid the terrain accepts.
    try {
      etat_->t = fait_terrain(g);
      etat_->avec_terrain = true;
    } catch (const std::invalid_argument&) {
    }
  }
  if (etat_->avec_terrain) etat_->prepare(octets_cache);
}

ScoreurRapide::~ScoreurRapide() = default;

int ScoreurRapide::operator()(Plateforme::Generateur& gen, const prog& p) {
  Etat& e = *etat_;
  if (e.nb_essais <= 0) return 0;  // no walk, no draw
  switch (e.mots) {
    case 1:
      return e.score<1>(gen, p);
    case 2:
      return e.score<2>(gen, p);
    case 3:
      return e.score<3>(gen, p);
    default:
      return e.score<4>(gen, p);
  }
}

int ScoreurRapide::marche(const prog& p, int x, int y) {
  Etat& e = *etat_;
  if (!e.avec_terrain)
    throw std::invalid_argument("fast scoring: no walk on a grid without a free interior cell");
  if (!e.t.libre(x, y)) return 0;
  const std::int32_t rang =
      e.t.rang_depart[static_cast<std::size_t>((x - 1) * (e.t.hauteur - 2) + (y - 1))];
  switch (e.mots) {
    case 1:
      return e.marche<1>(p, rang);
    case 2:
      return e.marche<2>(p, rang);
    case 3:
      return e.marche<3>(p, rang);
    default:
      return e.marche<4>(p, rang);
  }
}

ScoreurRapide::bilan ScoreurRapide::etat() const {
  const Etat& e = *etat_;
  bilan b;
  b.comportements = e.hachages.size();
  b.marches = e.nb_marches;
  b.octets = e.octets();
  b.trouvees = e.trouvees;
  b.calculees = e.calculees;
  b.vidages = e.vidages;
  return b;
}

Scoreur scoreur_rapide(const grille& g, int nb_essais) {
  auto s = std::make_shared<ScoreurRapide>(g, nb_essais);
  return [s](Plateforme::Generateur& gen, const prog& p) { return (*s)(gen, p); };
}

}  // namespace Eval
