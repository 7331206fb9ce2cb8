// The reference vectors of the random operators: each record seeds the
// generator, runs one operation, compares its result (trees in the printer
// with heights, so stored heights count) and then one more uniform(1000) draw,
// which shows that the operation consumed exactly its own draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "genetics/genetique.hpp"
#include "tests/genetics/outils.hpp"
#include "trees/util.hpp"

namespace {

using Genetique::Generateur;
using nlohmann::json;
using SoutienGenetique::exact;
using Typage::prog;

// The path also opens the error messages, so a failure names the file it came from.
const std::string fichier_vecteurs = std::string(LONGEMUR_TEST_DATA) + "/operateurs_vecteurs.json";

// The file is parsed on the first call and kept until the program ends, so references into it stay
// valid for every record. If loading throws, the static stays uninitialised and the next call
// tries again.
const json& vecteurs() {
  static const json v = [] {
    std::ifstream f(fichier_vecteurs, std::ios::binary);
    if (!f) throw std::runtime_error(fichier_vecteurs + ": cannot open the file");
    return json::parse(f);
  }();
  return v;
}

// x, which must be an integer (the vectors hold no fractions) within an int;
// ou names it in the error.
int entier(const json& x, const std::string& ou) {
  // The type is tested first, because get on a string would throw the library's own error without
  // the place. Reading as long long lets a value such as 3000000000 be refused before it is
  // narrowed to int.
  if (!x.is_number_integer() || x.get<long long>() < std::numeric_limits<int>::min() ||
      x.get<long long>() > std::numeric_limits<int>::max())
    throw std::runtime_error(ou + ": expected an int, found " + x.dump());
  return x.get<int>();
}

// One record of the file and its place among them, which names it in a failure.
struct Enregistrement {
  // Refers into the document held by vecteurs(), so copying a record copies no JSON.
  const json& v;
  std::size_t rang;

  const json& operator[](const char* cle) const {
    // Indexing a const json object with an absent key is undefined in the library, so presence is
    // checked first.
    if (!v.contains(cle)) throw std::runtime_error(nom() + ": no member \"" + cle + "\"");
    return v[cle];
  }
  // The leading :: reaches the free function; without it the name would find this member, which
  // takes a single argument.
  int entier(const char* cle) const { return ::entier((*this)[cle], nom() + ": " + cle); }
  const std::string& texte(const char* cle) const {
    const json& x = (*this)[cle];
    if (!x.is_string()) throw std::runtime_error(nom() + ": \"" + cle + "\" is not a string");
    // Gives a reference into the parsed document, not a copy.
    return x.get_ref<const std::string&>();
  }
  const json::array_t& tableau(const char* cle) const {
    const json& x = (*this)[cle];
    if (!x.is_array()) throw std::runtime_error(nom() + ": \"" + cle + "\" is not an array");
    return x.get_ref<const json::array_t&>();
  }
  std::string nom() const { return fichier_vecteurs + ": record " + std::to_string(rang); }
};

const json::array_t& tous() {
  return vecteurs().at("records").get_ref<const json::array_t&>();
}

// The records of one operation; the file must hold some.
std::vector<Enregistrement> enregistrements(const std::string& op) {
  std::vector<Enregistrement> r;
  for (std::size_t i = 0; i < tous().size(); ++i) {
    // The rank is the position in the whole file, not among the records of this operation, so it
    // leads straight to the failing entry.
    const Enregistrement e{tous()[i], i};
    if (e.texte("op") == op) r.push_back(e);
  }
  // Without this check, a misspelled operation name would give an empty loop and a test that
  // passes without comparing anything.
  EXPECT_FALSE(r.empty()) << "no record for " << op;
  return r;
}

std::string trace(const Enregistrement& e) {
  return e.texte("op") + " seed " + std::to_string(e["seed"].get<std::uint64_t>()) + " (record " +
         std::to_string(e.rang) + ")";
}

Generateur graine(const Enregistrement& e) {
  // The parser stores non-negative integers as unsigned, so a negative or fractional seed is
  // refused here instead of being converted to some other seed.
  if (!e["seed"].is_number_unsigned()) throw std::runtime_error(e.nom() + ": a seed not unsigned");
  return Generateur(e["seed"].get<std::uint64_t>());
}

TEST(OperatorVectors, EveryOperationIsCovered) {
  std::map<std::string, int> compte;
  for (std::size_t i = 0; i < tous().size(); ++i)
    ++compte[Enregistrement{tous()[i], i}.texte("op")];
  // Whole maps are compared: an operation added, lost or recorded a different number of times
  // fails. The counts add up to 147 records.
  const std::map<std::string, int> attendu = {
      {"prog_aleat", 12},     {"init_gen", 5},      {"cp_mut_prog", 24}, {"sous_prog", 24},
      {"croisement_aux", 24}, {"mutation_aux", 24}, {"score_prog", 24},  {"tournoi", 10}};
  EXPECT_EQ(compte, attendu);
}

TEST(OperatorVectors, ProgAleat) {
  for (const Enregistrement& e : enregistrements("prog_aleat")) {
    SCOPED_TRACE(trace(e));
    const int n = e.entier("n");
    // Variant 1 takes the first family of tables; any other value takes the second.
    const Genetique::Tables t =
        e.entier("variant") == 1 ? Genetique::make_proba_1(n) : Genetique::make_proba_2(n);
    Generateur gen = graine(e);
    const prog p = Genetique::prog_aleat(gen, t);
    // Every node built stores 1, which the prefix reader also gives.
    EXPECT_EQ(Util::texte2(p), Util::texte2(Soutien::lire_prefixe(e.texte("result"))));
    EXPECT_TRUE(SoutienGenetique::hauteurs_toutes(p, 1));
    EXPECT_EQ(gen.uniform(1000), e.entier("after"));
  }
}

TEST(OperatorVectors, InitGen) {
  for (const Enregistrement& e : enregistrements("init_gen")) {
    SCOPED_TRACE(trace(e));
    Generateur gen = graine(e);
    const Genetique::Population pop = Genetique::init_gen(
        gen, e.entier("nb_pgms"), e.entier("haut_init_max"), e.entier("type_pgm_init"));
    const auto& attendu = e.tableau("result");
    // Stops the test on a size mismatch, since the loop below indexes both lists with the same i.
    ASSERT_EQ(pop.size(), attendu.size());
    for (std::size_t i = 0; i < pop.size(); ++i)
      EXPECT_EQ(Util::texte2(pop[i]), attendu[i].get<std::string>()) << "program " << i;
    EXPECT_EQ(gen.uniform(1000), e.entier("after"));
  }
}

TEST(OperatorVectors, CpMutProg) {
  for (const Enregistrement& e : enregistrements("cp_mut_prog")) {
    SCOPED_TRACE(trace(e));
    const prog source = exact(e.texte("tree"));
    // Each record gets a newly seeded generator, so one failing record cannot shift the draws of
    // the next.
    Generateur gen = graine(e);
    const prog p = Util::cp_mut_prog(gen, source, e.entier("rate"));
    EXPECT_EQ(Util::texte2(p), e.texte("result"));
    EXPECT_EQ(gen.uniform(1000), e.entier("after"));
  }
}

TEST(OperatorVectors, SousProg) {
  for (const Enregistrement& e : enregistrements("sous_prog")) {
    SCOPED_TRACE(trace(e));
    const prog p = exact(e.texte("tree"));
    Generateur gen = graine(e);
    // q refers to a node inside p, not a copy, which is what lets its address be searched for in
    // the tree.
    const Typage::Sommet& q = Genetique::sous_prog(gen, p);
    std::vector<int> chemin;
    ASSERT_TRUE(SoutienGenetique::chemin(p, &q, chemin)) << "not a node of the program";
    // The expected result is a path of child indices from the root: empty for the root itself, {2,
    // 0} for the first child of its third child.
    std::vector<int> attendu;
    for (const json& v : e.tableau("result")) attendu.push_back(entier(v, e.nom() + ": result"));
    EXPECT_EQ(chemin, attendu);
    EXPECT_EQ(gen.uniform(1000), e.entier("after"));
  }
}

TEST(OperatorVectors, CroisementAux) {
  for (const Enregistrement& e : enregistrements("croisement_aux")) {
    SCOPED_TRACE(trace(e));
    const prog receveur = exact(e.texte("receiver"));
    Generateur gen = graine(e);
    // The donor is a temporary destroyed at the end of this statement, so the printing below also
    // needs p to stand without it.
    const prog p = Genetique::croisement_aux(gen, receveur, exact(e.texte("donor")));
    EXPECT_EQ(Util::texte2(p), e.texte("result"));
    EXPECT_EQ(gen.uniform(1000), e.entier("after"));
  }
}

TEST(OperatorVectors, MutationAux) {
  for (const Enregistrement& e : enregistrements("mutation_aux")) {
    SCOPED_TRACE(trace(e));
    const prog receveur = exact(e.texte("receiver"));
    // Only the operation draws from gen: reading the donor and the rate does not touch it, so the
    // order in which the arguments are evaluated cannot change the result.
    Generateur gen = graine(e);
    const prog p =
        Genetique::mutation_aux(gen, receveur, exact(e.texte("donor")), e.entier("rate"));
    EXPECT_EQ(Util::texte2(p), e.texte("result"));
    EXPECT_EQ(gen.uniform(1000), e.entier("after"));
  }
}

TEST(OperatorVectors, Tournoi) {
  for (const Enregistrement& e : enregistrements("tournoi")) {
    SCOPED_TRACE(trace(e));
    std::vector<int> scores;
    for (const json& v : e.tableau("scores")) scores.push_back(entier(v, e.nom() + ": scores"));
    Generateur gen = graine(e);
    EXPECT_EQ(Genetique::tournoi(gen, e.entier("nb_part"), scores), e.entier("result"));
    // Duplicate participants are drawn again, so the number of draws depends on the seed; this
    // next draw matches only if the same number was consumed.
    EXPECT_EQ(gen.uniform(1000), e.entier("after"));
  }
}

}  // namespace
