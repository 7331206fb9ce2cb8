// The reference vectors of the random operators: each record seeds the
// generator, runs one operation, compares its result (trees in the printer
// with heights, so stored heights count) and then one more uniform(1000) draw,
// which shows that the operation consumed exactly its own draws.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "genetics/genetique.hpp"
#include "tests/genetics/lecteur_json.hpp"
#include "tests/genetics/outils.hpp"
#include "trees/util.hpp"

namespace {

using Essais::Json::Valeur;
using EssaisGenetique::exact;
using Genetique::Generateur;
using Typage::prog;

const Valeur& vecteurs() {
  static const Valeur v =
      Essais::Json::lire_fichier(std::string(LONGEMUR_TEST_DATA) + "/operateurs_vecteurs.json");
  return v;
}

// The records of one operation; the file must hold some.
std::vector<const Valeur*> enregistrements(const std::string& op) {
  std::vector<const Valeur*> r;
  for (const Valeur& e : vecteurs()["records"].en_tableau())
    if (e["op"].en_texte() == op) r.push_back(&e);
  EXPECT_FALSE(r.empty()) << "no record for " << op;
  return r;
}

std::string trace(const Valeur& e) {
  return e["op"].en_texte() + " seed " + std::to_string(e["seed"].entier) + " (line " +
         std::to_string(e.ligne) + ")";
}

Generateur graine(const Valeur& e) {
  return Generateur(static_cast<std::uint64_t>(e["seed"].entier));
}

TEST(VecteursOperateurs, ToutesLesOperationsSontCouvertes) {
  std::map<std::string, int> compte;
  for (const Valeur& e : vecteurs()["records"].en_tableau()) ++compte[e["op"].en_texte()];
  const std::map<std::string, int> attendu = {
      {"prog_aleat", 12},     {"init_gen", 5},      {"cp_mut_prog", 24}, {"sous_prog", 24},
      {"croisement_aux", 24}, {"mutation_aux", 24}, {"score_prog", 24},  {"tournoi", 10}};
  EXPECT_EQ(compte, attendu);
}

TEST(VecteursOperateurs, ProgAleat) {
  for (const Valeur* e : enregistrements("prog_aleat")) {
    SCOPED_TRACE(trace(*e));
    const int n = (*e)["n"].en_int();
    const Genetique::tables t =
        (*e)["variant"].en_int() == 1 ? Genetique::make_proba_1(n) : Genetique::make_proba_2(n);
    Generateur gen = graine(*e);
    const prog p = Genetique::prog_aleat(gen, t);
    // Every node built stores 1, which the prefix reader also gives.
    EXPECT_EQ(Util::texte2(p), Util::texte2(Essais::lire_prefixe((*e)["result"].en_texte())));
    EXPECT_TRUE(EssaisGenetique::hauteurs_toutes(p, 1));
    EXPECT_EQ(gen.uniform(1000), (*e)["after"].en_int());
  }
}

TEST(VecteursOperateurs, InitGen) {
  for (const Valeur* e : enregistrements("init_gen")) {
    SCOPED_TRACE(trace(*e));
    Generateur gen = graine(*e);
    const Genetique::population pop =
        Genetique::init_gen(gen, (*e)["nb_pgms"].en_int(), (*e)["haut_init_max"].en_int(),
                            (*e)["type_pgm_init"].en_int());
    const auto& attendu = (*e)["result"].en_tableau();
    ASSERT_EQ(pop.size(), attendu.size());
    for (std::size_t i = 0; i < pop.size(); ++i)
      EXPECT_EQ(Util::texte2(pop[i]), attendu[i].en_texte()) << "program " << i;
    EXPECT_EQ(gen.uniform(1000), (*e)["after"].en_int());
  }
}

TEST(VecteursOperateurs, CpMutProg) {
  for (const Valeur* e : enregistrements("cp_mut_prog")) {
    SCOPED_TRACE(trace(*e));
    const prog source = exact((*e)["tree"].en_texte());
    Generateur gen = graine(*e);
    const prog p = Util::cp_mut_prog(gen, source, (*e)["rate"].en_int());
    EXPECT_EQ(Util::texte2(p), (*e)["result"].en_texte());
    EXPECT_EQ(gen.uniform(1000), (*e)["after"].en_int());
  }
}

TEST(VecteursOperateurs, SousProg) {
  for (const Valeur* e : enregistrements("sous_prog")) {
    SCOPED_TRACE(trace(*e));
    const prog p = exact((*e)["tree"].en_texte());
    Generateur gen = graine(*e);
    const Typage::sommet& q = Genetique::sous_prog(gen, p);
    std::vector<int> chemin;
    ASSERT_TRUE(EssaisGenetique::chemin(p, &q, chemin)) << "not a node of the program";
    std::vector<int> attendu;
    for (const Valeur& v : (*e)["result"].en_tableau()) attendu.push_back(v.en_int());
    EXPECT_EQ(chemin, attendu);
    EXPECT_EQ(gen.uniform(1000), (*e)["after"].en_int());
  }
}

TEST(VecteursOperateurs, CroisementAux) {
  for (const Valeur* e : enregistrements("croisement_aux")) {
    SCOPED_TRACE(trace(*e));
    const prog receveur = exact((*e)["receiver"].en_texte());
    Generateur gen = graine(*e);
    const prog p = Genetique::croisement_aux(gen, receveur, exact((*e)["donor"].en_texte()));
    EXPECT_EQ(Util::texte2(p), (*e)["result"].en_texte());
    EXPECT_EQ(gen.uniform(1000), (*e)["after"].en_int());
  }
}

TEST(VecteursOperateurs, MutationAux) {
  for (const Valeur* e : enregistrements("mutation_aux")) {
    SCOPED_TRACE(trace(*e));
    const prog receveur = exact((*e)["receiver"].en_texte());
    Generateur gen = graine(*e);
    const prog p = Genetique::mutation_aux(gen, receveur, exact((*e)["donor"].en_texte()),
                                           (*e)["rate"].en_int());
    EXPECT_EQ(Util::texte2(p), (*e)["result"].en_texte());
    EXPECT_EQ(gen.uniform(1000), (*e)["after"].en_int());
  }
}

TEST(VecteursOperateurs, Tournoi) {
  for (const Valeur* e : enregistrements("tournoi")) {
    SCOPED_TRACE(trace(*e));
    std::vector<int> scores;
    for (const Valeur& v : (*e)["scores"].en_tableau()) scores.push_back(v.en_int());
    Generateur gen = graine(*e);
    EXPECT_EQ(Genetique::tournoi(gen, (*e)["nb_part"].en_int(), scores), (*e)["result"].en_int());
    EXPECT_EQ(gen.uniform(1000), (*e)["after"].en_int());
  }
}

}  // namespace
