// The fast scorer: one pass over the tree for all the readings of the grid,
// walks on the resulting decision table with visit stamps instead of a grid
// copy, and a bounded cache of walk scores shared by equal behaviours.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "world/eval.hpp"
#include "world/rapide_marche.hpp"
#include "world/rapide_passe.hpp"

namespace Eval {

namespace {

// Grids with at most this many starts keep one dense row of walk scores per
// behaviour; larger ones keep the walks asked for in a hash table, unless they
// walk by straight runs, which costs less than a probe of a large table.
constexpr std::size_t departs_max_dense = 2048;

using Memoire = ScoreurRapide::Rangement;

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

// One cached walk of the hash table: behaviour number + 1 (0 marks a free
// slot), start rank, score.
struct Entree {
  std::uint32_t comportement1 = 0;
  std::uint32_t depart = 0;
  std::int32_t score = 0;
};

}  // namespace

// A behaviour is the set of readings sending the robot north, west, east and
// south (k = 4 W words; every other reading stops the walk). Behaviours live in
// an open-addressing table (linear probing, at most half full). Their walk
// scores live either in one dense row of 16-bit scores per behaviour (-1 for a
// walk not run yet), or, on large grids, in a second open-addressing table; on
// large grids walked by straight runs nothing is kept (see departs_max_dense).
// Budget: with dense rows, keys, hashes, index and rows share it; with the hash
// table, walk slots take at most half of it. Reaching a limit empties the cache.
// Either way the cache holds at most the budget's bytes.
struct ScoreurRapide::Etat {
  int nb_essais = 0;
  bool avec_terrain = false;
  Terrain t;
  int mots = 1;  // W
  int k = 4;     // words of a behaviour key
  Rapide::Feuilles<1> feuilles1;
  Rapide::Feuilles<2> feuilles2;
  Rapide::Feuilles<3> feuilles3;
  Rapide::Feuilles<4> feuilles4;
  std::array<std::uint64_t, 4> tous{};

  // The walk, and the direction of the behaviour being scored on each reading.
  std::optional<Rapide::MarcheurCases> par_cases;
  std::optional<Rapide::MarcheurSegments> par_segments;
  Rapide::Directions direction{};

  // The cache.
  Memoire mode = Memoire::lignes;
  std::size_t nb_departs = 0;
  std::size_t max_comportements = 0;
  std::size_t max_emplacements = 0;  // walk slots of the hash table
  std::vector<std::uint64_t> cles;
  std::vector<std::uint64_t> hachages;
  // Per slot: the behaviour's number + 1 in the low bits (masque_numero; 0 for
  // a free slot), and in the bits above it, those of the high word of its
  // hash, so that a probe reads a behaviour's key only when they agree.
  std::vector<std::uint32_t> index;
  std::uint32_t masque_numero = 0xFFFFFFFFu;
  std::vector<std::int16_t> lignes;  // dense rows, nb_departs per behaviour
  std::vector<Entree> emplacements;
  std::size_t nb_marches = 0;
  bool a_vider = false;
  long long trouvees = 0;
  long long calculees = 0;
  long long vidages = 0;

  void prepare(std::size_t octets) {
    mots = Rapide::nb_mots(t);
    k = 4 * mots;
    // Only the width the readings need: a narrower one could not hold them.
    if (mots == 1) feuilles1 = Rapide::feuilles_de<1>(t);
    if (mots == 2) feuilles2 = Rapide::feuilles_de<2>(t);
    if (mots == 3) feuilles3 = Rapide::feuilles_de<3>(t);
    if (mots == 4) feuilles4 = Rapide::feuilles_de<4>(t);
    tous = Rapide::tous<4>(t).m;

    // Straight runs pay once runs are long enough; on small cluttered grids
    // the cell by cell walk is cheaper.
    Rapide::MarcheurSegments segments(t);
    if (segments.longueur_moyenne() >= 4.0)
      par_segments.emplace(std::move(segments));
    else
      par_cases.emplace(t);

    octets = std::max<std::size_t>(octets, std::size_t{64} << 10);
    nb_departs = t.departs.size();
    mode = nb_departs <= departs_max_dense ? Memoire::lignes
           : par_segments                  ? Memoire::aucun
                                           : Memoire::table;
    const bool dense = mode == Memoire::lignes;
    const std::size_t par_comportement = static_cast<std::size_t>(k) * sizeof(std::uint64_t) +
                                         sizeof(std::uint64_t) + 4 * sizeof(std::uint32_t) +
                                         (dense ? nb_departs * sizeof(std::int16_t) : 0);
    if (dense) {
      max_comportements = octets / par_comportement;
    } else if (mode == Memoire::table) {
      max_comportements = octets / 2 / par_comportement;
      max_emplacements = puissance_de_2_sous(octets / 2 / sizeof(Entree));
      emplacements.assign(std::min<std::size_t>(1024, max_emplacements), Entree{});
    }
    // Numbers + 1 go up to max_comportements: the bits above them mark the hash.
    const int bits = std::max(1, static_cast<int>(std::bit_width(max_comportements)));
    masque_numero = bits >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bits) - 1;
    index.assign(256, 0);
  }

  void vide() {
    cles.clear();
    hachages.clear();
    lignes.clear();
    std::fill(index.begin(), index.end(), 0u);
    std::fill(emplacements.begin(), emplacements.end(), Entree{});
    nb_marches = 0;
    a_vider = false;
    ++vidages;
  }

  std::size_t octets() const {
    return cles.capacity() * sizeof(std::uint64_t) + hachages.capacity() * sizeof(std::uint64_t) +
           index.size() * sizeof(std::uint32_t) + lignes.capacity() * sizeof(std::int16_t) +
           emplacements.size() * sizeof(Entree);
  }

  // Independent products of the words, mixed once: no long dependency chain.
  std::uint64_t hache(const std::uint64_t* cle) const {
    std::uint64_t h = static_cast<std::uint64_t>(k);
    for (int i = 0; i < k; ++i)
      h += (cle[i] ^ (0x9E3779B97F4A7C15ULL * static_cast<std::uint64_t>(i + 1))) *
           (0xD6E8FEB86659FD93ULL + 2 * static_cast<std::uint64_t>(i));
    return melange(h);
  }

  // The bits of the hash an index slot keeps beside a number.
  std::uint32_t marque(std::uint64_t h) const {
    return static_cast<std::uint32_t>(h >> 32) & ~masque_numero;
  }

  void place_dans_index(std::uint32_t numero) {
    const std::size_t masque = index.size() - 1;
    std::size_t i = hachages[numero] & masque;
    while (index[i] != 0) i = (i + 1) & masque;
    index[i] = marque(hachages[numero]) | (numero + 1);
  }

  bool meme_cle(std::uint32_t numero, const std::uint64_t* cle) const {
    const std::uint64_t* c =
        cles.data() + static_cast<std::size_t>(numero) * static_cast<std::size_t>(k);
    std::uint64_t diff = 0;
    for (int i = 0; i < k; ++i) diff |= c[i] ^ cle[i];
    return diff == 0;
  }

  // The number of the behaviour with key cle, added when new.
  std::uint32_t comportement(const std::uint64_t* cle) {
    const std::uint64_t h = hache(cle);
    const std::size_t masque = index.size() - 1;
    for (std::size_t i = h & masque; index[i] != 0; i = (i + 1) & masque) {
      if ((index[i] & ~masque_numero) != marque(h)) continue;
      const std::uint32_t n = (index[i] & masque_numero) - 1;
      // Its row is asked for while the key is compared.
      if (mode == Memoire::lignes)
        __builtin_prefetch(lignes.data() + static_cast<std::size_t>(n) * nb_departs);
      if (meme_cle(n, cle)) return n;
    }
    if (hachages.size() >= max_comportements) vide();
    const auto numero = static_cast<std::uint32_t>(hachages.size());
    if (hachages.size() == hachages.capacity()) {
      // Grown by hand, so that no vector goes past the budget.
      const std::size_t cap =
          std::min(max_comportements, std::max<std::size_t>(64, 2 * hachages.capacity()));
      hachages.reserve(cap);
      cles.reserve(cap * static_cast<std::size_t>(k));
      if (mode == Memoire::lignes) lignes.reserve(cap * nb_departs);
    }
    hachages.push_back(h);
    cles.insert(cles.end(), cle, cle + k);
    if (mode == Memoire::lignes) lignes.resize(lignes.size() + nb_departs, std::int16_t{-1});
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

  void place_marche(const Entree& e) {
    const std::size_t masque = emplacements.size() - 1;
    std::size_t i = hache_marche(e.comportement1, e.depart) & masque;
    while (emplacements[i].comportement1 != 0) i = (i + 1) & masque;
    emplacements[i] = e;
  }

  void ajoute_marche(const Entree& e) {
    if (2 * (nb_marches + 1) > emplacements.size()) {
      if (emplacements.size() >= max_emplacements) {
        a_vider = true;  // full: this walk is not kept, the next call starts afresh
        return;
      }
      std::vector<Entree> anciennes(2 * emplacements.size());
      anciennes.swap(emplacements);
      for (const Entree& a : anciennes)
        if (a.comportement1 != 0) place_marche(a);
    }
    place_marche(e);
    ++nb_marches;
  }

  template <int W>
  void remplit_directions(const std::array<Rapide::Ens<W>, Rapide::nb_arrets + 1>& arret) {
    // Readings are numbered below 64 * W: the entries past them stay 0.
    std::fill(direction.begin(), direction.begin() + 64 * W, std::uint8_t{0});
    for (int d = 0; d < 4; ++d)
      for (int w = 0; w < W; ++w)
        for (std::uint64_t b = arret[static_cast<std::size_t>(d)].m[w]; b != 0; b &= b - 1)
          direction[static_cast<std::size_t>(64 * w + __builtin_ctzll(b))] =
              static_cast<std::uint8_t>(d + 1);
  }

  // A walk not in the cache: the direction table is filled once per call.
  template <int W>
  int marche_nouvelle(std::int32_t rang,
                      const std::array<Rapide::Ens<W>, Rapide::nb_arrets + 1>& arret,
                      bool& directions_pretes) {
    if (!directions_pretes) {
      remplit_directions<W>(arret);
      directions_pretes = true;
    }
    ++calculees;
    const std::int32_t depart = t.departs[static_cast<std::size_t>(rang)];
    return par_segments ? par_segments->marche(direction, depart)
                        : par_cases->marche(direction, depart);
  }

  // The walk score of behaviour numero from start rang, from the cache or run.
  template <int W>
  int score_marche(std::uint32_t numero, std::int32_t rang,
                   const std::array<Rapide::Ens<W>, Rapide::nb_arrets + 1>& arret,
                   bool& directions_pretes) {
    if (mode == Memoire::aucun) return marche_nouvelle<W>(rang, arret, directions_pretes);
    if (mode == Memoire::lignes) {
      std::int16_t& v =
          lignes[static_cast<std::size_t>(numero) * nb_departs + static_cast<std::size_t>(rang)];
      if (v >= 0) {
        ++trouvees;
        return v;
      }
      const int s = marche_nouvelle<W>(rang, arret, directions_pretes);
      v = static_cast<std::int16_t>(s);  // s <= the cells to visit <= nb_departs
      return s;
    }
    const std::uint32_t c1 = numero + 1;
    const auto depart = static_cast<std::uint32_t>(rang);
    const std::size_t masque = emplacements.size() - 1;
    for (std::size_t i = hache_marche(c1, depart) & masque; emplacements[i].comportement1 != 0;
         i = (i + 1) & masque)
      if (emplacements[i].comportement1 == c1 && emplacements[i].depart == depart) {
        ++trouvees;
        return emplacements[i].score;
      }
    const int s = marche_nouvelle<W>(rang, arret, directions_pretes);
    ajoute_marche({c1, depart, s});
    return s;
  }

  template <int W>
  const Rapide::Feuilles<W>& feuilles_w() const {
    if constexpr (W == 1)
      return feuilles1;
    else if constexpr (W == 2)
      return feuilles2;
    else if constexpr (W == 3)
      return feuilles3;
    else
      return feuilles4;
  }

  // The behaviour of p: its number; the pass keeps its move sets.
  template <int W>
  std::uint32_t comportement_de(const Sommet& p, Rapide::Passe<W>& passe) {
    if (a_vider) vide();
    Typage::precharge(p);
    Rapide::Ens<W> a;
    for (int w = 0; w < W; ++w) a.m[w] = tous[static_cast<std::size_t>(w)];
    passe.aux(p, a);
    if (mode == Memoire::aucun) return 0;
    std::array<std::uint64_t, 16> cle;
    for (int d = 0; d < 4; ++d)
      for (int w = 0; w < W; ++w)
        cle[static_cast<std::size_t>(d * W + w)] = passe.arret[static_cast<std::size_t>(d)].m[w];
    return comportement(cle.data());
  }

  // The score of p, its behaviour noted into *note when given.
  template <int W>
  int score(Plateforme::Generateur& gen, const Sommet& p, ScoreurRapide::Trace* note) {
    Rapide::Passe<W> passe(feuilles_w<W>());
    const std::uint32_t numero = comportement_de<W>(p, passe);
    if (note != nullptr) *note = {numero, mode == Memoire::aucun ? -1 : vidages};
    return marches<W>(gen, numero, passe.arret);
  }

  // The score of p, whose behaviour trace noted: taken from the cache's key
  // while the cache has not been emptied since (nothing else the lookup would
  // do then changes the cache), else found again as score finds it.
  template <int W>
  int rejoue(Plateforme::Generateur& gen, const Sommet& p, const ScoreurRapide::Trace& trace) {
    if (a_vider || mode == Memoire::aucun || trace.vidages != vidages ||
        trace.numero >= hachages.size())
      return score<W>(gen, p, nullptr);
    std::array<Rapide::Ens<W>, Rapide::nb_arrets + 1> arret{};
    const std::uint64_t* const cle =
        cles.data() + static_cast<std::size_t>(trace.numero) * static_cast<std::size_t>(k);
    for (int d = 0; d < 4; ++d)
      for (int w = 0; w < W; ++w)
        arret[static_cast<std::size_t>(d)].m[static_cast<std::size_t>(w)] =
            cle[static_cast<std::size_t>(d * W + w)];
    return marches<W>(gen, trace.numero, arret);
  }

  // p's move sets into e, as score's pass finds them.
  template <int W>
  void empreinte(const Sommet& p, ScoreurRapide::Empreinte& e) {
    Rapide::Passe<W> passe(feuilles_w<W>());
    Rapide::Ens<W> a;
    for (int w = 0; w < W; ++w) a.m[w] = tous[static_cast<std::size_t>(w)];
    passe.aux(p, a);
    for (int d = 0; d < 4; ++d)
      for (int w = 0; w < W; ++w)
        e.cle[static_cast<std::size_t>(d * W + w)] = passe.arret[static_cast<std::size_t>(d)].m[w];
    e.mots = W;
  }

  // score for the program whose move sets e holds: the lookup and the walks
  // as score makes them after its pass.
  template <int W>
  int score_empreinte(Plateforme::Generateur& gen, const ScoreurRapide::Empreinte& e,
                      ScoreurRapide::Trace& note) {
    if (a_vider) vide();
    const std::uint32_t numero = comportement(e.cle.data());
    note = {numero, vidages};
    std::array<Rapide::Ens<W>, Rapide::nb_arrets + 1> arret{};
    for (int d = 0; d < 4; ++d)
      for (int w = 0; w < W; ++w)
        arret[static_cast<std::size_t>(d)].m[static_cast<std::size_t>(w)] =
            e.cle[static_cast<std::size_t>(d * W + w)];
    return marches<W>(gen, numero, arret);
  }

  // The nb_essais walks of behaviour numero, whose move sets are arret.
  template <int W>
  int marches(Plateforme::Generateur& gen, std::uint32_t numero,
              const std::array<Rapide::Ens<W>, Rapide::nb_arrets + 1>& arret) {
    bool directions_pretes = false;
    const int cote_x = t.largeur - 2;
    const int cote_y = t.hauteur - 2;
    const std::int32_t* const rang_depart = t.rang_depart.data();
    // The starts of a few walks are drawn first (walks draw nothing, so the
    // draws keep their order), and their cached scores asked for meanwhile.
    const std::int16_t* const ligne =
        mode == Memoire::lignes ? lignes.data() + static_cast<std::size_t>(numero) * nb_departs
                                : nullptr;
    constexpr int par_lot = 16;
    std::array<std::int32_t, par_lot> rangs;
    int somme = 0;
    for (int restants = nb_essais; restants > 0;) {
      const int lot = std::min(restants, par_lot);
      for (int j = 0; j < lot; ++j) {
        // x before y, redrawn on a wall: the draws of score_prog. The grid has a
        // free interior cell (checked once), so the redraws end.
        std::int32_t rang;
        do {
          const int x = gen.uniform(cote_x);
          const int y = gen.uniform(cote_y);
          rang = rang_depart[x * cote_y + y];
        } while (rang < 0);
        rangs[static_cast<std::size_t>(j)] = rang;
        if (ligne != nullptr) __builtin_prefetch(ligne + rang);
      }
      for (int j = 0; j < lot; ++j)
        somme +=
            score_marche<W>(numero, rangs[static_cast<std::size_t>(j)], arret, directions_pretes);
      restants -= lot;
    }
    return somme;
  }

  template <int W>
  int marche(const Sommet& p, std::int32_t rang) {
    Rapide::Passe<W> passe(feuilles_w<W>());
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

int ScoreurRapide::operator()(Plateforme::Generateur& gen, const Sommet& p) {
  Trace t;
  return (*this)(gen, p, t);
}

int ScoreurRapide::operator()(Plateforme::Generateur& gen, const Sommet& p, Trace& trace) {
  Etat& e = *etat_;
  trace = Trace{};
  if (e.nb_essais <= 0) return 0;  // no walk, no draw
  switch (e.mots) {
    case 1:
      return e.score<1>(gen, p, &trace);
    case 2:
      return e.score<2>(gen, p, &trace);
    case 3:
      return e.score<3>(gen, p, &trace);
    default:
      return e.score<4>(gen, p, &trace);
  }
}

int ScoreurRapide::rejoue(Plateforme::Generateur& gen, const Sommet& p, const Trace& trace) {
  Etat& e = *etat_;
  if (e.nb_essais <= 0) return 0;
  switch (e.mots) {
    case 1:
      return e.rejoue<1>(gen, p, trace);
    case 2:
      return e.rejoue<2>(gen, p, trace);
    case 3:
      return e.rejoue<3>(gen, p, trace);
    default:
      return e.rejoue<4>(gen, p, trace);
  }
}

void ScoreurRapide::empreinte(const Sommet& p, Empreinte& e) {
  Etat& s = *etat_;
  e.mots = 0;
  if (s.nb_essais <= 0 || s.mode == Memoire::aucun) return;  // nothing a scoring would look up
  switch (s.mots) {
    case 1:
      return s.empreinte<1>(p, e);
    case 2:
      return s.empreinte<2>(p, e);
    case 3:
      return s.empreinte<3>(p, e);
    default:
      return s.empreinte<4>(p, e);
  }
}

int ScoreurRapide::operator()(Plateforme::Generateur& gen, const Sommet& p, const Empreinte& e,
                              Trace& trace) {
  Etat& s = *etat_;
  if (e.mots == 0 || e.mots != s.mots || s.nb_essais <= 0 || s.mode == Memoire::aucun)
    return (*this)(gen, p, trace);
  switch (s.mots) {
    case 1:
      return s.score_empreinte<1>(gen, e, trace);
    case 2:
      return s.score_empreinte<2>(gen, e, trace);
    case 3:
      return s.score_empreinte<3>(gen, e, trace);
    default:
      return s.score_empreinte<4>(gen, e, trace);
  }
}

int ScoreurRapide::marche(const Sommet& p, int x, int y) {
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

ScoreurRapide::Bilan ScoreurRapide::etat() const {
  const Etat& e = *etat_;
  Bilan b;
  b.mode = e.mode;
  b.comportements = e.hachages.size();
  b.marches = e.mode == Memoire::lignes
                  ? static_cast<std::size_t>(std::count_if(e.lignes.begin(), e.lignes.end(),
                                                           [](std::int16_t v) { return v >= 0; }))
                  : e.nb_marches;
  b.octets = e.octets();
  b.trouvees = e.trouvees;
  b.calculees = e.calculees;
  b.vidages = e.vidages;
  return b;
}

Scoreur scoreur_rapide(const grille& g, int nb_essais) {
  return RapidePartage{std::make_shared<ScoreurRapide>(g, nb_essais)};
}

ScoreurRapide* rapide_de(const Scoreur& score) {
  const RapidePartage* const r = score.target<RapidePartage>();
  return r != nullptr ? r->s.get() : nullptr;
}

}  // namespace Eval
