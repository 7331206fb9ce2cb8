// The diagnostic routines: what each prints, and where they read and seed.
#include "diag/diagnostics.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/configuration.hpp"
#include "experiment/contexte.hpp"
#include "experiment/evolution.hpp"
#include "experiment/lot.hpp"
#include "genetics/genetique.hpp"
#include "platform/sortie.hpp"
#include "tests/support/exceptions.hpp"
#include "tests/support/programmes.hpp"
#include "trees/util.hpp"
#include "world/exemples.hpp"

namespace {

using SoutienProgrammes::lignes;

// A context writing into a string, reading chemin, its seeds counted.
struct Banc {
  std::ostringstream out;
  Experience::Contexte ctx;
  int seeds = 0;
  // The context keeps the address of out, and the seed function captures this, so a Banc has to
  // stay where it was built.
  explicit Banc(const std::string& chemin = "configuration") {
    ctx.out = &out;
    ctx.configuration = chemin;
    // The counter goes up before it is added, so the first seed handed out is 1001 and the next
    // 1002. Tests that replay a routine's draws rely on this.
    ctx.graines = [this] { return static_cast<std::uint64_t>(1000 + ++seeds); };
  }
};

// The ten-line layout on the example room.
std::string ancienne(int nb_pgms, int nb_essais, int nb_part) {
  std::ostringstream s;
  s << "nb de pgms: " << nb_pgms << "\nnb d essais: " << nb_essais
    << "\nnb d immortels: 3\nnb de participants: " << nb_part
    << "\nprofondeur max: 4\ntype pgm init: 2\nnb generations max: 9\nlargeur(x): 10\n"
       "hauteur(y): 10\nnb cases adj: 32\n";
  const Eval::grille g = Exemples::grille_exemple();
  // The grid is indexed [x][y] but written by rows, one line for each y, so y must be the outer
  // loop.
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) s << g[x][y] << ' ';
    s << '\n';
  }
  return s.str();
}

TEST(Test1, TheExampleProgramCompletesFromEveryFreeCell) {
  Banc b;
  Diag::test1(b.ctx);
  std::string attendu = Util::texte(Exemples::prog_exemple_1());
  const Eval::grille g = Exemples::grille_exemple();
  // Walks the 8 by 8 inside of the room column by column, y changing fastest, because the whole
  // output is compared in order. A start on a free cell must score the full 32, a start on an
  // occupied one 0.
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y)
      attendu += Plateforme::formate("score(%d,%d) = %d\n", x, y, g[x][y] == 0 ? 32 : 0);
  EXPECT_EQ(b.out.str(), attendu);
  EXPECT_EQ(b.seeds, 0);
}

TEST(Test2, EchoesTheTenLineLayoutThenPrintsTheGridByRows) {
  Soutien::RepertoireTemporaire dir;
  Banc b(dir.ecrit("c", ancienne(12, 5, 4)).string());
  Diag::test2(b.ctx);
  // Eight of the ten settings are echoed: the width and the height are read but not printed.
  std::string attendu =
      "nb de pgms: 12\nnb_essais: 5\nnb_immort: 3\nnb_part: 4\nprof: 4\ntype_pgm_init: 2\n"
      "max_gen: 9\nnb_adj: 32\n";
  const Eval::grille g = Exemples::grille_exemple();
  for (int y = 0; y < 10; ++y) {
    // Whatever nonzero value a cell holds, it is expected as 1.
    for (int x = 0; x < 10; ++x) attendu += g[x][y] ? "1 " : "0 ";
    attendu += "\n";
  }
  EXPECT_EQ(b.out.str(), attendu + "\n");
}

TEST(Test2, ElevenLineFileStopsAtItsFifthLineAfterTheFirstEchoes) {
  const std::string chemin = std::string(LONGEMUR_TEST_DATA) + "/run_vecteurs.configuration";
  Banc b(chemin);
  EXPECT_THROW(Diag::test2(b.ctx), Experience::ErreurConfiguration);
  // The first four values are already out when the fifth line is refused, which shows that the
  // routine prints while it reads.
  EXPECT_EQ(b.out.str(), "nb de pgms: 50\nnb_essais: 2\nnb_immort: 5\nnb_part: 4\n");
  // These two routines must fail on the same file before printing anything. Each gets a new Banc,
  // so neither sees the other's output or seed count.
  for (auto routine : {Diag::test3, Diag::test6}) {
    Banc c(chemin);
    EXPECT_THROW(routine(c.ctx), Experience::ErreurConfiguration);
    EXPECT_EQ(c.out.str(), "");
    EXPECT_EQ(c.seeds, 0);  // the file is read before the generator is seeded
  }
}

TEST(Test3, ScoresBothExamplesWithOneSeeding) {
  Soutien::RepertoireTemporaire dir;
  Banc b(dir.ecrit("c", ancienne(12, 5, 4)).string());
  Diag::test3(b.ctx);
  // 1001 is the first seed given by Banc. The two scores must be computed in this order on one
  // generator, because the second continues the sequence where the first left it.
  Plateforme::Generateur gen(1001);
  const Eval::grille g = Exemples::grille_exemple();
  const int s1 = Eval::score_prog(gen, g, 10, 10, 5, Exemples::prog_exemple_1());
  const int s2 = Eval::score_prog(gen, g, 10, 10, 5, Exemples::prog_exemple_2());
  // Five runs, the second argument of ancienne, each visiting all 32 cells: 5 * 32 = 160.
  EXPECT_EQ(s1, 160);
  EXPECT_EQ(b.out.str(), Plateforme::formate("score final 1 = 160\nscore final 2 = %d\n", s2));
  EXPECT_EQ(b.seeds, 1);
}

TEST(Test4, PrintsBothTablesAndStopsAtTheLookupOfTheTotal) {
  Banc b;
  // Looking up the total itself, 1000, is out of range and throws. What was printed before the
  // exception stays in b.out and is checked below.
  EXPECT_THROW_MSG(Diag::test4(b.ctx), Typage::ValeurHorsTab, "Typage.ValeurHorsTab(1000, 1000)");
  const auto l = lignes(b.out.str());
  // Two tables of 5 rows, then 9 lookups for the values 100 to 900: 10 + 9 = 19 lines.
  ASSERT_EQ(l.size(), 19u);
  for (int k = 0; k < 10; ++k) {
    // "r|" then 19 entries as "%4d|": printed again, the values give the line back.
    std::string refait = Plateforme::formate("%d|", k % 5);
    for (int e = 0; e < 19; ++e) {
      // The row label takes 2 characters and each entry 5, so entry e starts at 2 + 5e: entry 18
      // starts at 92 and ends the line at 97 characters.
      const std::size_t debut = 2 + 5 * static_cast<std::size_t>(e);
      ASSERT_LE(debut + 5, l[k].size()) << l[k];
      // The values are not known here, only their layout: printing each one again from its parsed
      // number reveals wrong padding or a missing bar.
      refait += Plateforme::formate("%4d|", std::stoi(l[k].substr(debut, 4)));
    }
    EXPECT_EQ(l[k], refait);
  }
  const Genetique::Tables t = Genetique::make_proba_2(5);
  // The lookups follow the ten table rows, so the line for 100 is l[10] and the one for 900 is
  // l[18].
  for (int v = 100; v <= 900; v += 100)
    EXPECT_EQ(l[9 + v / 100], Plateforme::formate("val=%d -> %d", v, Util::quick_find(v, t[1])));
}

TEST(Test5, ElevenProgramsOfEachPopulationFromTheUnseededGenerator) {
  Banc b;
  // Seeds the context's generator directly, without ctx.graines, so the count of seeds stays 0 and
  // the draws can be repeated below.
  b.ctx.gen.graine(77);
  Diag::test5(b.ctx);
  EXPECT_EQ(b.seeds, 0);
  Plateforme::Generateur gen(77);
  // All 1000 programs of the first population must be drawn, though only 11 are printed, or the
  // second would start from another point of the sequence.
  const auto p1 = Genetique::init_gen(gen, 1000, 5, 1);
  const auto p2 = Genetique::init_gen(gen, 1000, 5, 2);
  std::string attendu;
  for (int i = 0; i <= 10; ++i)
    attendu += Plateforme::formate("-1----%d-----\n", i) + Util::texte(p1[i]);
  for (int i = 0; i <= 10; ++i)
    attendu += Plateforme::formate("-2----%d-----\n", i) + Util::texte(p2[i]);
  EXPECT_EQ(b.out.str(), attendu);
}

TEST(Test6, TenScoredProgramsAndTheTournamentWinner) {
  // With every program in the tournament, the winner is the first best score.
  Soutien::RepertoireTemporaire dir;
  // Ten programs and ten participants: the whole population takes part, which makes the winner
  // predictable from the printed scores.
  Banc b(dir.ecrit("c", ancienne(10, 3, 10)).string());
  Diag::test6(b.ctx);
  EXPECT_EQ(b.seeds, 1);
  const std::string s = b.out.str();
  std::vector<std::string> textes;
  std::vector<int> scores;
  std::size_t k = 0;
  for (int i = 0; i < 10; ++i) {
    const std::string tete = Plateforme::formate("------%d-----\n", i);
    ASSERT_EQ(s.substr(k, tete.size()), tete);
    k += tete.size();
    // A program is printed over a varying number of lines, so its end is found by the score label
    // that follows it.
    const std::size_t fin = s.find("score = ", k);
    ASSERT_NE(fin, std::string::npos);
    textes.push_back(s.substr(k, fin - k));
    const std::size_t eol = s.find('\n', fin);
    // 8 is the length of "score = "; the number runs from there to the end of the line.
    scores.push_back(std::stoi(s.substr(fin + 8, eol - fin - 8)));
    k = eol + 1;
  }
  // The strict comparison keeps the earliest of equal scores: with 3, 7, 7 the winner is index 1.
  int best = 0;
  for (int i = 1; i < 10; ++i)
    if (scores[i] > scores[best]) best = i;
  // Compares all that is left of the output, so nothing may follow the winner's program.
  EXPECT_EQ(s.substr(k), Plateforme::formate("best = %d\n", best) + textes[best]);
}

TEST(Test7, CopyPrintsLikeTheOriginalAndShowsItsMeasuredHeights) {
  Banc b;
  Diag::test7(b.ctx);
  const Typage::prog ex = Exemples::prog_exemple_1();
  // Heights are measured on a separate copy, so the text of ex is compared apart from the
  // measuring.
  Typage::prog mesure = Typage::copie_prog(ex);
  Typage::haut_prog(mesure);
  const std::string attendu = "Original\n" + Util::texte(ex) + "Copie\n" + Util::texte(ex) +
                              "haut = 6\n" + Util::texte2(mesure);
  EXPECT_EQ(b.out.str(), attendu);
  // Spells out the start of the tree, so the check does not rest on texte2 alone: a leaf has
  // height 1, the OU above it 2, the ET above that 3.
  EXPECT_TRUE(Util::texte2(mesure).starts_with("(SI(6) (ET(3) (OU(2) (n(1))"));
}

TEST(Test8, SubProgramCountsAndFiveDraws) {
  Banc b;
  Diag::test8(b.ctx);
  EXPECT_EQ(b.seeds, 1);
  const auto l = lignes(b.out.str());
  ASSERT_GE(l.size(), 4u);
  for (std::size_t passe = 0; passe < 2; ++passe) {
    std::array<int, 7> t{};
    ASSERT_EQ(std::sscanf(l[2 * passe + 1].c_str(),
                          "t1 = %d | t2 = %d | t3 = %d | t4 = %d | t5 = %d | t6 = %d", &t[1], &t[2],
                          &t[3], &t[4], &t[5], &t[6]),
              6)
        << l[2 * passe + 1];
    // sscanf is lenient about blanks, so the parsed counts are printed again and compared with the
    // exact line.
    EXPECT_EQ(l[2 * passe + 1],
              Plateforme::formate("t1 = %d | t2 = %d | t3 = %d | t4 = %d | t5 = %d | t6 = %d", t[1],
                                  t[2], t[3], t[4], t[5], t[6]));
    // The mean is rebuilt from the counts, each height weighted by its number of draws: 400 draws
    // of height 1 and 600 of height 2 would give 1600 / 1000 = 1.600000.
    int n = 0, somme = 0;
    for (int h = 1; h <= 6; ++h) {
      n += t[static_cast<std::size_t>(h)];
      somme += h * t[static_cast<std::size_t>(h)];
    }
    // Every node of the example has a height from 1 to 6: all draws count.
    EXPECT_EQ(n, 1000);
    EXPECT_EQ(l[2 * passe], Plateforme::formate("moy sur 1000 = %f", somme / 1000.0));
  }
  const std::string ex = Util::texte(Exemples::prog_exemple_1());
  const std::string s = b.out.str();
  std::size_t k = s.find(ex);
  ASSERT_NE(k, std::string::npos);
  // The search for the draws starts after the example program's own printout.
  k += ex.size();
  int vus = 0;
  for (const auto& ligne : lignes(s.substr(k))) {
    int numero = 0, haut = 0;
    // Lines of the drawn programs do not match this pattern and are skipped; only the heading of
    // each draw is checked.
    if (std::sscanf(ligne.c_str(), "---%d-----haut=%d", &numero, &haut) != 2) continue;
    EXPECT_EQ(ligne, Plateforme::formate("---%d-----haut=%d", numero, haut));
    // Numbers must run 1, 2, 3 and so on without a gap, and vus ends as the number of draws seen.
    EXPECT_EQ(numero, ++vus);
    EXPECT_GE(haut, 1);
    EXPECT_LE(haut, 6);
  }
  EXPECT_EQ(vus, 5);
}

TEST(Test10, SeedsThenPrintsItsCount) {
  Banc b;
  Diag::test10(b.ctx);
  EXPECT_EQ(b.out.str(), "Sur 5000: 0 prog modifies\n");
  EXPECT_EQ(b.seeds, 1);
}

TEST(RoutinesDiagnostic, EveryNameOnce) {
  std::vector<std::string> noms;
  for (const auto& r : Diag::routines_diagnostic()) noms.emplace_back(r.nom);
  // Comparing whole vectors checks the order as well as the names: adding, removing or moving a
  // routine means changing this list. The numbering goes from test8 to test10.
  EXPECT_EQ(noms,
            (std::vector<std::string>{"test1", "test2", "test3", "test4", "test5", "test6", "test7",
                                      "test8", "test10", "test50", "test51", "test52", "test53"}));
}

}  // namespace
