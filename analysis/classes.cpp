// Grouping the optimal programs reported by the runs.
#include "analysis/classes.hpp"

#include <algorithm>
#include <map>

#include "analysis/comportements.hpp"
#include "analysis/forme_canonique.hpp"
#include "trees/util.hpp"

namespace Analyse {

namespace {

// Sorts the optimal programs of the runs into classes keyed by their raw move codes, one code per
// reading of the grid. classes_optimales gathers the members in a first pass; a second pass counts
// functions, finds the smallest member, builds the canonical form and has juge score the functions
// on the other grids. The codes become letters (0 gives '.', 3 gives 'E') only at the very end,
// because the canonical form needs them raw.
std::string lisible(const std::string& codes) {
  static constexpr char lettres[] = {'.', 'N', 'O', 'E', 'S'};
  std::string r;
  for (const char c : codes) r += lettres[static_cast<unsigned char>(c) % 5];
  return r;
}

// Each function of c on each other grid, from one member holding it.
void juge(Classe& c, const std::vector<AutreGrille>& autres) {
  for (const AutreGrille& a : autres) {
    TableComportements t(a.p.grille, a.p.nb_adj);
    Atelier at;
    for (int f = 1; f <= c.fonctions; ++f) {
      // Finds a member for every f, since the numbers 1 to c.fonctions are handed out only as
      // members are added; c.fonctions must therefore be set before juge runs.
      const auto m = std::find_if(c.membres.begin(), c.membres.end(),
                                  [&](const MembreClasse& x) { return x.fonction == f; });
      const Typage::prog q = Util::lire_prog(m->compact);
      const Exact x = analyse_programme(q, t.lectures(), at);
      const int n = t.numero(x.comportement);
      const int departs = static_cast<int>(t.terrain().departs.size());
      const auto carte = t.carte(n);
      const int complets = static_cast<int>(std::count(carte.begin(), carte.end(), a.p.nb_adj));
      c.grilles.push_back({a.chemin, f, complets, departs});
    }
  }
}

}  // namespace

std::vector<Classe> classes_optimales(const std::vector<MesuresCourse>& courses,
                                      const LecturesGrille& g,
                                      const std::vector<AutreGrille>& autres) {
  std::vector<Classe> r;
  std::map<std::string, std::size_t> par_comportement;
  std::vector<std::map<std::string, int>> fonctions;
  for (const MesuresCourse& c : courses)
    for (const OptimalTrouve& o : c.optimaux) {
      const auto [it, nouveau] = par_comportement.try_emplace(o.comportement, r.size());
      if (nouveau) {
        r.emplace_back();
        r.back().comportement = o.comportement;
        fonctions.emplace_back();
      }
      Classe& k = r[it->second];
      auto& f = fonctions[it->second];
      // The size is read before the insertion, so the first function of a class gets 1 and the
      // next new one 2; a known function keeps its number.
      const int numero = f.try_emplace(o.fonction, static_cast<int>(f.size()) + 1).first->second;
      k.membres.push_back({c.numero, o.position, o.taille, numero, o.compact});
      // Comparing with the last entry is enough to avoid repeats, as the optima of one run are
      // visited together.
      if (k.courses.empty() || k.courses.back() != c.numero) k.courses.push_back(c.numero);
    }
  for (std::size_t i = 0; i < r.size(); ++i) {
    Classe& k = r[i];
    k.fonctions = static_cast<int>(fonctions[i].size());
    for (std::size_t m = 1; m < k.membres.size(); ++m)
      if (k.membres[m].taille < k.membres[k.plus_petit].taille) k.plus_petit = m;
    const std::vector<std::uint8_t> codes(k.comportement.begin(), k.comportement.end());
    k.canonique = Util::compact(forme_canonique(g.motifs, codes));
    juge(k, autres);
    k.comportement = lisible(k.comportement);
  }
  return r;
}

}  // namespace Analyse
