// The exact analysis of a program against brute force on thousands of random
// trees: the function against exec_prog on all 256 readings, the behaviour
// against exec_prog on each reading of the grid, the nodes no reading reaches
// against a literal run that marks the nodes it goes through, and the
// ineffective nodes against forcing each node to 0 and to 1 and running the
// forced tree on every reading of the grid.
#include "analysis/programme_exact.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "experiment/configuration.hpp"
#include "platform/generateur.hpp"
#include "tests/support/arbres_aleatoires.hpp"
#include "world/eval.hpp"

namespace {

using Analyse::RoleNoeud;
using Eval::resultat;
using Typage::Elt;
using Typage::Sommet;

Eval::capteurs capteurs_de(int lecture) {
  Eval::capteurs c{};
  for (int k = 0; k < 8; ++k) c[static_cast<std::size_t>(k)] = (lecture >> k) & 1;
  return c;
}

bool booleen(resultat r) {
  return r == resultat::Vrai || r == resultat::Faux;
}

// exec_prog's walk through the tree, marking in vus every node it runs.
resultat marque(const Sommet* racine, const Sommet& p, const Eval::capteurs& c,
                std::vector<bool>& vus) {
  vus[static_cast<std::size_t>(&p - racine)] = true;
  switch (p.elt) {
    case Elt::Si: {
      const resultat r = marque(racine, p.enfant(0), c, vus);
      if (!booleen(r)) return r;
      const resultat t = marque(racine, p.enfant(r == resultat::Vrai ? 1 : 2), c, vus);
      return booleen(t) ? resultat::Rien : t;
    }
    case Elt::Ou: {
      const resultat r = marque(racine, p.enfant(0), c, vus);
      return r == resultat::Faux ? marque(racine, p.enfant(1), c, vus) : r;
    }
    case Elt::Et: {
      const resultat r = marque(racine, p.enfant(0), c, vus);
      return r == resultat::Vrai ? marque(racine, p.enfant(1), c, vus) : r;
    }
    case Elt::Non: {
      const resultat r = marque(racine, p.enfant(0), c, vus);
      if (booleen(r)) return r == resultat::Vrai ? resultat::Faux : resultat::Vrai;
      return r;
    }
    default:
      return Eval::exec_prog(p, c);
  }
}

// p with the subtree at node k replaced by the leaf e.
std::vector<Sommet> force(std::span<const Sommet> p, std::size_t k, Elt e) {
  const int retire = p[k].taille - 1;
  std::vector<Sommet> q(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(k));
  for (std::size_t a = 0; a < k; ++a)
    if (a + static_cast<std::size_t>(p[a].taille) > k) q[a].taille -= retire;
  q.push_back(Sommet{e, 1, 1});
  q.insert(q.end(), p.begin() + static_cast<std::ptrdiff_t>(k) + p[k].taille, p.end());
  return q;
}

Eval::grille grille_exemple(const std::string& nom) {
  return Experience::lire_configuration(std::string(LONGEMUR_EXAMPLES) + "/" + nom +
                                        "/configuration")
      .grille;
}

// Each node's role by brute force.
std::vector<RoleNoeud> roles_brutes(const Typage::prog& p,
                                    const std::vector<std::uint8_t>& grille) {
  const std::span<const Sommet> n = p.noeuds();
  std::vector<bool> tous(n.size()), sur_grille(n.size());
  for (int r = 0; r < 256; ++r) marque(n.data(), p, capteurs_de(r), tous);
  for (const std::uint8_t r : grille) marque(n.data(), p, capteurs_de(r), sur_grille);
  std::vector<RoleNoeud> roles(n.size(), RoleNoeud::Efficace);
  for (std::size_t k = 0; k < n.size(); ++k) {
    if (!tous[k]) {
      roles[k] = RoleNoeud::NonAtteint;
      continue;
    }
    if (!sur_grille[k]) {
      roles[k] = RoleNoeud::NonAtteintGrille;
      continue;
    }
    bool change = false;
    for (const Elt e : {Elt::Zero, Elt::Un}) {
      const std::vector<Sommet> q = force(n, k, e);
      for (const std::uint8_t r : grille)
        change =
            change || Eval::exec_prog(q[0], capteurs_de(r)) != Eval::exec_prog(p, capteurs_de(r));
    }
    if (!change) roles[k] = RoleNoeud::Inefficace;
  }
  return roles;
}

TEST(ProgrammeExact, FunctionBehaviourAndRolesAgreeWithBruteForceOnRandomTrees) {
  for (const char* exemple : {"salle10", "couloir", "grande_salle"}) {
    SCOPED_TRACE(exemple);
    const Analyse::LecturesGrille g =
        Analyse::lectures_grille(Eval::fait_terrain(grille_exemple(exemple)));
    Plateforme::Generateur gen;
    gen.graine(32);
    Analyse::Atelier atelier;
    long long vus[4] = {0, 0, 0, 0};
    for (int essai = 0; essai < 4000; ++essai) {
      const Typage::prog p = Soutien::arbre_aleatoire(gen, 1 + essai % 9);
      std::vector<RoleNoeud> roles;
      const Analyse::Exact x = Analyse::analyse_programme(p, g, atelier, &roles);
      for (int r = 0; r < 256; ++r)
        ASSERT_EQ(x.fonction.en(r), Eval::exec_prog(p, capteurs_de(r)))
            << essai << " reading " << r;
      for (std::size_t i = 0; i < g.motifs.size(); ++i)
        ASSERT_EQ(x.comportement[i],
                  Analyse::code_mouvement(Eval::exec_prog(p, capteurs_de(g.motifs[i]))));
      const std::vector<RoleNoeud> brutes = roles_brutes(p, g.motifs);
      ASSERT_EQ(roles, brutes) << "tree " << essai;
      int comptes[4] = {0, 0, 0, 0};
      for (const RoleNoeud r : roles) ++comptes[static_cast<int>(r)];
      EXPECT_EQ(x.roles.non_atteints, comptes[0]);
      EXPECT_EQ(x.roles.non_atteints_grille, comptes[0] + comptes[1]);
      EXPECT_EQ(x.roles.inefficaces, comptes[2]);
      EXPECT_EQ(x.roles.efficaces(), comptes[3]);
      for (int k = 0; k < 4; ++k) vus[k] += comptes[k];
    }
    // The trees drawn hold nodes of every role, so each rule was put to the test.
    for (int k = 0; k < 4; ++k) EXPECT_GT(vus[k], 50) << "role " << k;
  }
}

}  // namespace
