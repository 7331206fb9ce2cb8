// The bounds that keep a run within the stack and the memory: the expected size
// of an initial population, the height and the node count of a population.
#include "experiment/limites.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "genetics/genetique.hpp"
#include "platform/sortie.hpp"
#include "trees/util.hpp"

namespace Experience {

static_assert(max_haut_prog == Util::niveaux_max_lecture,
              "a program a run keeps must be readable back from its printed text");
static_assert(max_noeuds_initiaux <= max_noeuds_population);

namespace {

// The mean number of children of a node drawn from t, as if every draw r in
// [0, 1000) were looked up as the grower does. The lookup only compares r with
// entries of t, so it gives one answer at each entry and one between two
// successive entries: one lookup per stretch is enough.
double fils_moyens(const Genetique::Table& t) {
  std::vector<int> bornes;
  for (const int v : t)
    if (v >= 0 && v < 1000) bornes.push_back(v);
  std::sort(bornes.begin(), bornes.end());
  bornes.erase(std::unique(bornes.begin(), bornes.end()), bornes.end());
  bornes.push_back(1000);
  const auto fils = [&t](int r) {
    const int k = Util::quick_find(r, t);
    return k >= 1 && k <= 18 ? Typage::arite(Genetique::elt_de_indice[static_cast<std::size_t>(k)])
                             : 0;
  };
  long somme = 0;
  int precedente = -1;
  for (const int b : bornes) {
    const int entre = b - precedente - 1;  // the draws strictly between two entries
    if (entre > 0) somme += static_cast<long>(entre) * fils(precedente + 1);
    if (b < 1000) somme += fils(b);
    precedente = b;
  }
  return static_cast<double>(somme) / 1000.0;
}

}  // namespace

double noeuds_moyens_initiaux(int haut_init_max, int type_pgm_init) {
  const int minimum = type_pgm_init == 1 ? 1 : 2;
  if (haut_init_max < minimum || haut_init_max > max_haut_prog)
    throw std::invalid_argument("noeuds_moyens_initiaux: initial height " +
                                std::to_string(haut_init_max) + " outside " +
                                std::to_string(minimum) + ".." + std::to_string(max_haut_prog));
  const Genetique::Tables t = type_pgm_init == 1 ? Genetique::make_proba_1(haut_init_max)
                                                 : Genetique::make_proba_2(haut_init_max);
  // The expected number of nodes at level a is the product of the mean numbers
  // of children of the levels above it. The last level draws the children of
  // its nodes from itself again: a branching process that adds up to
  // 1 / (1 - m) times its first generation when its mean m is below 1.
  double au_niveau = 1;  // expected nodes at the current level
  double total = 0;
  double m = 0;
  for (std::size_t a = 0; a < t.size(); ++a) {
    // Most levels repeat the table of the level above (all but the last in
    // type 1): no need to look it up again.
    if (a == 0 || t[a] != t[a - 1]) m = fils_moyens(t[a]);
    if (a + 1 < t.size()) {
      total += au_niveau;
      au_niveau *= m;
    } else {
      total += m < 1 ? au_niveau / (1 - m) : std::numeric_limits<double>::infinity();
    }
  }
  return total;
}

long long noeuds_population(std::span<const Typage::prog> pop, long long plafond) {
  long long n = 0;
  for (const Typage::prog& p : pop) {
    n += Typage::taille(p);
    if (n > plafond) break;
  }
  return n;
}

std::string detail_depassement(const Depassement& d, std::size_t nb_pgms, std::size_t programme) {
  switch (d.borne) {
    case Borne::Hauteur:
      return Plateforme::formate(
          "program %zu is %lld levels tall, above the %lld levels a run keeps (every operation "
          "on a program recurses once per level)",
          programme, d.valeur, d.limite);
    case Borne::Noeuds:
      return Plateforme::formate(
          "the %s more than %lld nodes, the most a population may hold in memory",
          (nb_pgms == 1 ? std::string("1 program holds")
                        : std::to_string(nb_pgms) + " programs hold")
              .c_str(),
          d.limite);
    case Borne::Octets:
      break;
  }
  return Plateforme::formate(
      "the run holds %lld bytes (its programs, their lists, its grid and its scoring cache), "
      "above the %lld bytes a run may hold",
      d.valeur, d.limite);
}

long long exige_limites(std::span<const Typage::prog> pop, std::span<const int> hauts,
                        int generation, int max_haut, long long max_noeuds) {
  for (std::size_t i = 0; i < hauts.size(); ++i) {
    if (hauts[i] > max_haut) {
      const Depassement d{Borne::Hauteur, generation, max_haut, hauts[i]};
      throw ErreurLimite(d, detail_depassement(d, pop.size(), i));
    }
  }
  const long long noeuds = noeuds_population(pop, max_noeuds);
  if (noeuds > max_noeuds) {
    const Depassement d{Borne::Noeuds, generation, max_noeuds, noeuds};
    throw ErreurLimite(d, detail_depassement(d, pop.size(), 0));
  }
  return noeuds;
}

long long octets_population(std::span<Typage::prog> pop) {
  long long octets = 0;
  for (Typage::prog& p : pop)
    octets += octets_programme(static_cast<long long>(p.tampon().capacity()));
  return octets;
}

void exige_octets(long long octets, int generation, long long max_octets) {
  if (octets > max_octets) {
    const Depassement d{Borne::Octets, generation, max_octets, octets};
    throw ErreurLimite(d, detail_depassement(d, 0, 0));
  }
}

namespace {

struct NomsBorne {
  Borne borne;
  const char* nom;
  const char* mot;
};
constexpr NomsBorne noms_bornes[] = {
    {Borne::Hauteur, "height_bound", "height"},
    {Borne::Noeuds, "node_bound", "node"},
    {Borne::Octets, "memory_bound", "memory"},
};

const NomsBorne& noms(Borne b) {
  for (const NomsBorne& n : noms_bornes)
    if (n.borne == b) return n;
  return noms_bornes[0];
}

}  // namespace

const char* nom_borne(Borne b) {
  return noms(b).nom;
}

const char* mot_borne(Borne b) {
  return noms(b).mot;
}

std::optional<Borne> borne_nommee(std::string_view nom) {
  for (const NomsBorne& n : noms_bornes)
    if (nom == n.nom) return n.borne;
  return std::nullopt;
}

ErreurLimite::ErreurLimite(const Depassement& d, const std::string& detail)
    : std::runtime_error(Plateforme::formate("run limit reached in generation %d: %s", d.generation,
                                             detail.c_str())),
      d_(d),
      detail_(detail) {}

std::string ligne_borne(const ErreurLimite& e) {
  return Plateforme::formate("%.*s%s bound in generation %d (a failed run): %s\n",
                             static_cast<int>(debut_ligne_borne.size()), debut_ligne_borne.data(),
                             mot_borne(e.depassement().borne), e.depassement().generation,
                             e.detail().c_str());
}

}  // namespace Experience
