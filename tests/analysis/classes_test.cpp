// The classes of optimal programs: every member of a class and its canonical
// form have the same score map by longemur-check (the literal path) and the
// class's behaviour; each function's verdict on another grid is
// longemur-check's there; the minimal sums of products hold where they must
// and fail where they must, with the fewest products on cases with a known
// minimum.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/forme_canonique.hpp"
#include "analysis/programme_exact.hpp"
#include "experiment/configuration.hpp"
#include "platform/generateur.hpp"
#include "platform/sortie.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"
#include "trees/util.hpp"
#include "world/eval.hpp"

namespace {

using Json = nlohmann::ordered_json;
using SoutienProgrammes::lignes;

const std::string bin = LONGEMUR_BIN_DIR;
const std::string salle10 = std::string(LONGEMUR_EXAMPLES) + "/salle10/configuration";
const std::string couloir = std::string(LONGEMUR_EXAMPLES) + "/couloir/configuration";

// Per program longemur-check checks: its score map (the lines after
// "scores:" up to "complete:"), and its "complete:" line.
std::vector<std::pair<std::string, std::string>> verifie(const Soutien::RepertoireTemporaire& dir,
                                                         const std::string& config,
                                                         const std::vector<std::string>& progs) {
  std::string texte;
  for (const std::string& p : progs) texte += p + "\n";
  dir.ecrit("progs.txt", texte);
  const Soutien::Issue r =
      Soutien::lance(bin + "/longemur-check", {"--config", config, "progs.txt"}, dir.chemin());
  EXPECT_TRUE(r.statut == 0 || r.statut == 1) << r.erreur;
  std::vector<std::pair<std::string, std::string>> v;
  bool carte = false;
  for (const std::string& l : lignes(r.sortie)) {
    if (l == "scores:") {
      carte = true;
      v.emplace_back();
      continue;
    }
    if (l.starts_with("complete: ")) {
      carte = false;
      v.back().second = l;
    }
    if (carte) v.back().first += l + "\n";
  }
  EXPECT_EQ(v.size(), progs.size());
  return v;
}

std::string comportement(const Analyse::LecturesGrille& g, const std::string& compact) {
  Analyse::Atelier a;
  const Analyse::Exact x = Analyse::analyse_programme(Util::lire_prog(compact), g, a);
  std::string r;
  for (std::size_t i = 0; i < g.motifs.size(); ++i) r += ".NOES"[x.comportement[i]];
  return r;
}

TEST(Classes, MembersAndCanonicalFormShareTheScoreMapAndTheBehaviour) {
  Soutien::RepertoireTemporaire dir;
  ASSERT_EQ(Soutien::lance(
                bin + "/longemur",
                {"--config", salle10, "--seed", "3", "--set", "generations=25", "--log", "b.jsonl"},
                dir.chemin())
                .statut,
            0);
  const Soutien::Issue a =
      Soutien::lance(bin + "/longemur-analyse",
                     {"b.jsonl", "--grids", couloir, "--jsonl", "a.jsonl"}, dir.chemin());
  ASSERT_EQ(a.statut, 0) << a.erreur;
  const Analyse::LecturesGrille g = Analyse::lectures_grille(
      Eval::fait_terrain(Experience::lire_configuration(salle10, nullptr).grille));
  const int adj_couloir = Experience::lire_configuration(couloir, nullptr).nb_adj;
  int nb_classes = 0;
  for (const std::string& l : lignes(dir.lit("a.jsonl"))) {
    const Json c = Json::parse(l);
    if (c["record"] != "class") continue;
    ++nb_classes;
    SCOPED_TRACE(c["canonical"].get<std::string>());
    std::vector<std::string> progs;
    for (const Json& m : c["members"]) progs.push_back(m["program"]);
    progs.push_back(c["canonical"]);
    const auto v = verifie(dir, salle10, progs);
    for (std::size_t i = 0; i < v.size(); ++i) {
      EXPECT_EQ(v[i].first, v[0].first) << progs[i];
      EXPECT_EQ(v[i].second, "complete: 60 of 60 starts score 32") << progs[i];
      EXPECT_EQ(comportement(g, progs[i]), c["behaviour"].get<std::string>()) << progs[i];
    }
    // On the corridor, each function's verdict is that of every member holding it.
    const auto w = verifie(dir, couloir, progs);
    for (std::size_t i = 0; i + 1 < progs.size(); ++i) {
      const int f = c["members"][i]["function"];
      for (const Json& j : c["grids"]) {
        if (j["function"] != f) continue;
        EXPECT_EQ(w[i].second, Plateforme::formate("complete: %d of %d starts score %d",
                                                   j["complete"].get<int>(), j["starts"].get<int>(),
                                                   adj_couloir))
            << progs[i];
      }
    }
  }
  EXPECT_GE(nb_classes, 2);
}

bool vaut(const std::vector<Analyse::Produit>& s, std::uint8_t r) {
  for (const Analyse::Produit& p : s)
    if ((r & p.masque) == p.valeur) return true;
  return false;
}

TEST(Classes, MinimalSumsOfProductsHoldWhereTheyMustAndAreMinimalOnKnownCases) {
  Plateforme::Generateur gen(4);
  for (int essai = 0; essai < 30; ++essai) {
    std::vector<std::uint8_t> vrai, faux;
    for (int r = 0; r < 256; ++r) {
      const int t = gen.uniform(4);
      if (t == 0) vrai.push_back(static_cast<std::uint8_t>(r));
      if (t == 1) faux.push_back(static_cast<std::uint8_t>(r));
    }
    const auto s = Analyse::somme_minimale(vrai, faux);
    for (const std::uint8_t r : vrai) ASSERT_TRUE(vaut(s, r)) << essai;
    for (const std::uint8_t r : faux) ASSERT_FALSE(vaut(s, r)) << essai;
  }
  // N alone; N and not S; N or E; and the parity of N and S (two products).
  std::vector<std::uint8_t> n, pas_n, n_pas_s, autres, ne, ni_n_ni_e, pair, impair;
  for (int r = 0; r < 256; ++r) {
    const auto x = static_cast<std::uint8_t>(r);
    ((r & 1) ? n : pas_n).push_back(x);
    ((r & 1) && !(r & 128) ? n_pas_s : autres).push_back(x);
    ((r & 1) || (r & 16) ? ne : ni_n_ni_e).push_back(x);
    (((r & 1) != 0) != ((r & 128) != 0) ? impair : pair).push_back(x);
  }
  EXPECT_EQ(Analyse::somme_minimale(n, pas_n), (std::vector<Analyse::Produit>{{1, 1}}));
  EXPECT_EQ(Analyse::somme_minimale(n_pas_s, autres), (std::vector<Analyse::Produit>{{129, 1}}));
  EXPECT_EQ(Analyse::somme_minimale(ne, ni_n_ni_e),
            (std::vector<Analyse::Produit>{{1, 1}, {16, 16}}));
  EXPECT_EQ(Analyse::somme_minimale(impair, pair).size(), 2u);
  // With every other reading a don't-care, one reading needs no literal at all.
  EXPECT_EQ(Analyse::somme_minimale(std::vector<std::uint8_t>{7}, {}),
            (std::vector<Analyse::Produit>{{0, 0}}));
}

}  // namespace
