// What longemur-check computes: the score map from every start, the literal
// walk traced step by step, and the programs read out of a batch's report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "commun/lecture_lot.hpp"
#include "commun/verification.hpp"
#include "platform/generateur.hpp"
#include "tests/support/arbres_aleatoires.hpp"
#include "tests/support/exceptions.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/prefixe.hpp"
#include "trees/util.hpp"
#include "world/exemples.hpp"

namespace {

using Commun::CaseXY;
using Commun::FinParcours;
using Soutien::lire_prefixe;
using Typage::prog;

// The walk scores of the second example program on the example grid, rows
// y = 1 to 8, columns x = 1 to 8; the wall block holds 0.
constexpr int table_exemple_2[8][8] = {
    {7, 6, 5, 4, 3, 2, 1, 0},  {8, 7, 6, 5, 4, 3, 2, 1},  {9, 7, 6, 5, 4, 3, 2, 2},
    {10, 7, 6, 5, 4, 3, 2, 3}, {11, 7, 6, 5, 4, 3, 2, 4}, {12, 7, 6, 5, 6, 7, 2, 5},
    {13, 7, 7, 0, 0, 8, 2, 6}, {14, 7, 8, 0, 0, 9, 2, 3},
};

// Checks the score map cell by cell against two sources, the literal walk of eval_prog and the
// table written by hand. The map is indexed [x][y] but the table [y - 1][x - 1], because the table
// lists rows and leaves out the border.
TEST(CarteScores, SecondExampleProgramEqualsTheLiteralWalks) {
  const Eval::grille g = Exemples::grille_exemple();
  const prog p = Exemples::prog_exemple_2();
  Commun::Verificateur v(g, 32);
  const Commun::CarteScores c = v.carte(p);
  // The sizes are asserted, not expected, because the loops index the map with them.
  ASSERT_EQ(c.scores.size(), 10u);
  for (int x = 0; x < 10; ++x) {
    ASSERT_EQ(c.scores[static_cast<std::size_t>(x)].size(), 10u);
    for (int y = 0; y < 10; ++y) {
      const int s = c.scores[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
      // Walls must be filtered out first: they hold -1 in the map but 0 in the table, and on the
      // border, x or y of 0 or 9, the table index would fall outside 0 to 7.
      if (g[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] != 0) {
        EXPECT_EQ(s, -1) << x << "," << y;
      } else {
        EXPECT_EQ(s, Eval::eval_prog(g, x, y, p)) << x << "," << y;
        EXPECT_EQ(s, table_exemple_2[y - 1][x - 1]) << x << "," << y;
      }
    }
  }
  // The inside is 8 x 8 = 64 cells, less the four of the wall block at x = 4 and 5, y = 7 and 8,
  // which leaves 60 starts. The best score in the table is 14, far from 32, so no start is
  // complete.
  EXPECT_EQ(c.nb_departs, 60);
  EXPECT_EQ(c.nb_complets, 0);
  EXPECT_FALSE(c.optimal());

  // The other side of the verdict: all 60 starts reach exactly 32, so the program is optimal. It
  // goes through the verifier that has just served another program.
  const Commun::CarteScores c1 = v.carte(Exemples::prog_exemple_1());
  EXPECT_EQ(c1.nb_complets, 60);
  EXPECT_TRUE(c1.optimal());
}

// One verifier serves many programs (its cache is shared): every map still
// equals the literal walks.
TEST(CarteScores, RandomProgramsEqualTheLiteralWalks) {
  const Eval::grille g = Exemples::grille_exemple();
  Commun::Verificateur v(g, 32);
  Plateforme::Generateur gen(2024);
  for (int i = 0; i < 150; ++i) {
    // The second argument cycles through 1 to 7 as i grows.
    const prog p = Soutien::arbre_aleatoire(gen, 1 + i % 7);
    const Commun::CarteScores c = v.carte(p);
    int complets = 0;
    for (int x = 1; x <= 8; ++x)
      for (int y = 1; y <= 8; ++y) {
        // A wall holds -1 in the map, which is a marker and not the score of a walk, so it is left
        // out of the comparison.
        if (g[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] != 0) continue;
        const int s = Eval::eval_prog(g, x, y, p);
        ASSERT_EQ(c.scores[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)], s)
            << Util::compact(p) << " from " << x << "," << y;
        // Complete starts are recounted from the literal walks, so nb_complets is checked against
        // a count that does not come from the map itself.
        if (s == 32) ++complets;
      }
    EXPECT_EQ(c.nb_complets, complets);
  }
}

// A walk that earns more than nb_adj is no more complete than one that earns less.
TEST(CarteScores, OnlyTheExactCountIsComplete) {
  const Eval::grille g = Exemples::grille_exemple();
  // With 31 as the target, the same program still scores 32 from every start. Equality fails 60
  // times and the count is 0; a "at least 31" test would give 60.
  Commun::Verificateur v(g, 31);
  EXPECT_EQ(v.carte(Exemples::prog_exemple_1()).nb_complets, 0);
}

// The trace agrees with the literal walk everywhere and its end is coherent:
// the cells entered are neighbours in turn and distinct (the start aside), a
// wall end targets a wall or the border, an entered end targets an earlier step.
TEST(TraceParcours, AgreesWithTheLiteralWalk) {
  const Eval::grille g = Exemples::grille_exemple();
  Plateforme::Generateur gen(99);
  std::vector<prog> progs;
  progs.push_back(Exemples::prog_exemple_1());
  progs.push_back(Exemples::prog_exemple_2());
  for (int i = 0; i < 120; ++i) progs.push_back(Soutien::arbre_aleatoire(gen, 1 + i % 6));
  for (const Typage::prog& p : progs)
    for (int x = 0; x < 10; ++x)
      for (int y = 0; y < 10; ++y) {
        SCOPED_TRACE(Util::compact(p) + " from " + std::to_string(x) + "," + std::to_string(y));
        const Commun::Parcours w = Commun::trace_parcours(g, x, y, p);
        // Compared before walls are set aside, so the trace and eval_prog must also agree on the
        // score of a start that is a wall.
        ASSERT_EQ(w.score, Eval::eval_prog(g, x, y, p));
        EXPECT_EQ(w.depart, (CaseXY{x, y}));
        if (g[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] != 0) {
          EXPECT_EQ(w.fin, FinParcours::PasDeDepart);
          EXPECT_TRUE(w.entrees.empty());
          continue;
        }
        // Replays the walk: ici is the cell the walker stands on, moved along the entered cells
        // one by one. After the loop it is the last cell entered, or the start if there was none.
        CaseXY ici = w.depart;
        std::set<std::pair<int, int>> vues;
        for (const CaseXY& e : w.entrees) {
          ASSERT_EQ(std::abs(e.x - ici.x) + std::abs(e.y - ici.y), 1);
          // The start is not put in the set beforehand, since a walk may come back and enter it
          // once. A second entry into the same cell makes insert return false.
          ASSERT_TRUE(vues.insert({e.x, e.y}).second);
          ici = e;
        }
        const Eval::resultat d = w.decision;
        switch (w.fin) {
          case FinParcours::Decision:
            EXPECT_FALSE(Eval::est_mouvement(d));
            break;
          // Requiring a nonzero target works because the border of this grid is all wall. On a
          // grid with a free border cell, a walk can also end with Mur on a target that holds 0.
          case FinParcours::Mur:
            EXPECT_TRUE(Eval::est_mouvement(d));
            EXPECT_NE(g[static_cast<std::size_t>(w.cible.x)][static_cast<std::size_t>(w.cible.y)],
                      0);
            break;
          case FinParcours::DejaEntree:
            // Steps count from 1, so step k is entrees[k - 1]. Both bounds are asserted because
            // the next line indexes with them.
            ASSERT_GE(w.etape_cible, 1);
            ASSERT_LE(w.etape_cible, static_cast<int>(w.entrees.size()));
            EXPECT_EQ(w.entrees[static_cast<std::size_t>(w.etape_cible - 1)], w.cible);
            break;
          case FinParcours::PasDeDepart:
            ADD_FAILURE() << "no walk from a free cell";
        }
        // A refused move still aims one cell away from where the walk stopped. A Decision end is
        // no move, so it has no target to check.
        if (w.fin != FinParcours::Decision) {
          EXPECT_EQ(std::abs(w.cible.x - ici.x) + std::abs(w.cible.y - ici.y), 1);
        }
      }
}

TEST(TraceParcours, TheWalksOfTheWalkRules) {
  const Eval::grille g = Exemples::grille_exemple();
  {
    // North lowers y, so the walk climbs from (2, 5) to (2, 1) and is refused at (2, 0). Four
    // cells are entered but the score is 1: only (2, 1) has a wall among its neighbours.
    const Commun::Parcours w = Commun::trace_parcours(g, 2, 5, lire_prefixe("Nord"));
    EXPECT_EQ(w.entrees, (std::vector<CaseXY>{{2, 4}, {2, 3}, {2, 2}, {2, 1}}));
    EXPECT_EQ(w.score, 1);
    EXPECT_EQ(w.fin, FinParcours::Mur);
    EXPECT_EQ(w.cible, (CaseXY{2, 0}));
    EXPECT_EQ(w.decision, Eval::resultat::VersNord);
  }
  {
    // East is a wall at (8, 3), so it goes back west into its unmarked start,
    // where east looks free again: the move is refused, (8, 3) was entered at step 1.
    const Commun::Parcours w = Commun::trace_parcours(g, 7, 3, lire_prefixe("Si E Ouest Est"));
    EXPECT_EQ(w.entrees, (std::vector<CaseXY>{{8, 3}, {7, 3}}));
    EXPECT_EQ(w.score, 1);
    EXPECT_EQ(w.fin, FinParcours::DejaEntree);
    EXPECT_EQ(w.cible, (CaseXY{8, 3}));
    EXPECT_EQ(w.etape_cible, 1);
  }
  {
    // The walk goes round and enters its own start as step 32, then is refused at (2, 1), which
    // was step 1. Entries and score are both 32, so the start earns its point only when it is
    // entered.
    const Commun::Parcours w = Commun::trace_parcours(g, 1, 1, Exemples::prog_exemple_1());
    ASSERT_EQ(w.entrees.size(), 32u);
    EXPECT_EQ(w.entrees.front(), (CaseXY{2, 1}));
    EXPECT_EQ(w.entrees.back(), (CaseXY{1, 1}));
    EXPECT_EQ(w.score, 32);
    EXPECT_EQ(w.fin, FinParcours::DejaEntree);
    EXPECT_EQ(w.cible, (CaseXY{2, 1}));
  }
  // None of these yields a move at the first decision, so the walk ends on its start. NE is a
  // sensor, not a direction to go, and Et gives no move even with Nord as its second operand.
  for (const char* p : {"Vide", "Zero", "Un", "NE", "Et N Nord"}) {
    const Commun::Parcours w = Commun::trace_parcours(g, 3, 3, lire_prefixe(p));
    EXPECT_TRUE(w.entrees.empty()) << p;
    EXPECT_EQ(w.fin, FinParcours::Decision) << p;
  }
  // Both programs end the walk the same way, but the trace keeps the value that ended it, so Rien
  // and Vrai stay distinct.
  EXPECT_EQ(Commun::trace_parcours(g, 3, 3, lire_prefixe("Vide")).decision, Eval::resultat::Rien);
  EXPECT_EQ(Commun::trace_parcours(g, 3, 3, lire_prefixe("Un")).decision, Eval::resultat::Vrai);
  // (4, 7) lies in the wall block.
  EXPECT_EQ(Commun::trace_parcours(g, 4, 7, lire_prefixe("Nord")).fin, FinParcours::PasDeDepart);
  // Coordinates outside the grid, negative ones included, are reported as no start and do not
  // throw.
  EXPECT_EQ(Commun::trace_parcours(g, -1, 30, lire_prefixe("Nord")).fin, FinParcours::PasDeDepart);
}

// A free border cell is no start, and a walk never enters it: the border stops
// moves like a wall. Drawings mark it ".".
TEST(TraceParcours, FreeBorderCellsAreNeitherStartsNorEntered) {
  // Columns x = 0..4, rows y = 0..3; (0, 1) and (2, 0) are free border cells.
  Eval::grille g(5, std::vector<int>(4, 1));
  // Opens the 3 x 2 inside of the grid. The outer vector is x and the inner one y, hence 5 columns
  // of 4 cells.
  for (int x = 1; x <= 3; ++x)
    for (int y = 1; y <= 2; ++y) g[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = 0;
  g[0][1] = 0;
  g[2][0] = 0;
  const Commun::Parcours w = Commun::trace_parcours(g, 2, 2, lire_prefixe("Nord"));
  EXPECT_EQ(w.entrees, (std::vector<CaseXY>{{2, 1}}));
  EXPECT_EQ(w.fin, FinParcours::Mur);
  // The target holds 0 in the grid, yet the end is Mur: being on the border is enough to stop the
  // move.
  EXPECT_EQ(w.cible, (CaseXY{2, 0}));
  EXPECT_EQ(w.score, Eval::eval_prog(g, 2, 2, lire_prefixe("Nord")));
  EXPECT_EQ(Commun::trace_parcours(g, 0, 1, lire_prefixe("Est")).fin, FinParcours::PasDeDepart);

  Commun::Verificateur v(g, Eval::nb_cases_a_visiter(g));
  // Going west from column x enters x - 1 cells, each beside the border, so a row reads 0 1 2. Row
  // 1 stops before the free cell (0, 1) and row 2 before the wall (0, 2), with the same scores.
  const Commun::CarteScores c = v.carte(lire_prefixe("Ouest"));
  std::ostringstream carte;
  Commun::affiche_carte(g, c, carte);
  EXPECT_EQ(carte.str(),
            "    0 1 2 3 4\n"
            "  0 # # . # #\n"
            "  1 . 0 1 2 #\n"
            "  2 # 0 1 2 #\n"
            "  3 # # # # #\n");
  std::ostringstream marche;
  // The drawing gives the reason for the missing walk: a free border cell has its own wording.
  Commun::affiche_parcours(g, Commun::trace_parcours(g, 0, 1, lire_prefixe("Est")), marche);
  EXPECT_EQ(marche.str(),
            "walk from (0,1): no walk, the start is a free cell of the border; "
            "score 0\n");
}

TEST(TraceParcours, RaggedGridRejected) {
  // Column 3 loses only cell (3, 9), which a walk east along y = 1 does not come near. The throw
  // therefore shows that the shape of the whole grid is checked, not just the cells visited.
  Eval::grille g = Exemples::grille_exemple();
  g[3].pop_back();
  EXPECT_THROW(Commun::trace_parcours(g, 1, 1, lire_prefixe("Est")), std::invalid_argument);
  EXPECT_THROW(Commun::Verificateur(g, 32), std::invalid_argument);
}

TEST(ProgsDuLot, ReadsTheReportOfARun) {
  const std::string texte = Soutien::donnee("check_run_seed107.txt");
  // Each optimal program gives two entries, the program as found and then its simplified version.
  const std::vector<Commun::ProgDuLot> r = Commun::progs_du_lot(texte);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(Util::compact(r[0].pgm), "Si(E, Ouest, Non(Si(Est, Si(Nord, Est, Ouest), S)))");
  EXPECT_EQ(r[0].ligne, 18);
  EXPECT_FALSE(r[0].simplifie);
  EXPECT_EQ(r[0].verdict, "OK");
  // No run number is known for this report, which is what -1 says; in a batch the number comes
  // from the "====test N====" lines.
  EXPECT_EQ(r[0].test, -1);
  EXPECT_EQ(Util::compact(r[1].pgm), "Si(E, Ouest, Est)");
  EXPECT_EQ(r[1].ligne, 28);
  EXPECT_TRUE(r[1].simplifie);
  // A simplified program takes as its verdict the line that introduces it, while the program as
  // found takes the line that closes its verification.
  EXPECT_EQ(r[1].verdict, "Version simplifiee");
}

// Two runs of a batch, the second with two optimal programs, failing starts and
// an empty simplified program: each program with its run number and verdict.
TEST(ProgsDuLot, ReadsEveryReportOfABatch) {
  // The second run holds two programs separated by a dashed line, without the heading being
  // repeated. The empty program is printed over two lines, "(()" and ")", and the "Parcours non
  // complet" lines come before the verdict and must be passed over.
  const std::string texte =
      "\n----------====test 0====---------\n"
      "Generation  0 : score max=  2 moy=0.1 / haut max= 3 moy=1.4\n"
      "Programme(s) optimal(s) trouve(s):\n"
      "-------------------\n"
      "(est)\n"
      "Verification du programme optimal\n"
      "OK\n"
      "Version simplifiee\n"
      "(est)\n"
      "\n----------====test 1====---------\n"
      "Generation  0 : score max=  2 moy=0.1 / haut max= 3 moy=1.4\n"
      "Programme(s) optimal(s) trouve(s):\n"
      "-------------------\n"
      "(NON (()\n"
      "))\n"
      "Verification du programme optimal\n"
      "Parcours non complet a la position (1,1)\n"
      "Parcours non complet a la position (2,1)\n"
      "Programme non optimal\n"
      "Version simplifiee incorrecte...\n"
      "(()\n"
      ")\n"
      "-------------------\n"
      "(SI (e)\n"
      "    (ouest)\n"
      "    (est))\n"
      "Verification du programme optimal\n"
      "OK\n"
      "Version simplifiee\n"
      "(SI (e)\n"
      "    (ouest)\n"
      "    (est))\n"
      " 0 |  0\n 1 |  0\n";
  const std::vector<Commun::ProgDuLot> r = Commun::progs_du_lot(texte);
  ASSERT_EQ(r.size(), 6u);
  const std::vector<std::string> compacts = {
      "Est", "Est", "Non(Vide)", "Vide", "Si(E, Ouest, Est)", "Si(E, Ouest, Est)"};
  const std::vector<int> tests = {0, 0, 1, 1, 1, 1};
  const std::vector<int> lignes = {6, 10, 16, 23, 26, 32};
  const std::vector<std::string> verdicts = {
      "OK", "Version simplifiee", "Programme non optimal", "Version simplifiee incorrecte...",
      "OK", "Version simplifiee"};
  for (std::size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Util::compact(r[i].pgm), compacts[i]);
    EXPECT_EQ(r[i].test, tests[i]);
    EXPECT_EQ(r[i].ligne, lignes[i]);
    EXPECT_EQ(r[i].simplifie, i % 2 == 1);
    EXPECT_EQ(r[i].verdict, verdicts[i]);
  }
  // A report without the heading of optimal programs is valid and gives an empty list, not an
  // error.
  EXPECT_TRUE(Commun::progs_du_lot("Generation  0 : ...\n 0 |  0\n").empty());
}

TEST(ProgsDuLot, RefusesAReportOfAnotherLayout) {
  struct Cas {
    std::string texte;
    const char* message;
  };
  const std::string debut = "Programme(s) optimal(s) trouve(s):\n-------------------\n";
  const Cas cas[] = {
      {debut + "(est)\nOK\n",
       "line 4, column 1: expected the line 'Verification du programme optimal', found 'OK'"},
      {debut + "(est)\nVerification du programme optimal\nPresque\n",
       "line 5, column 1: expected the verdict 'OK' or 'Programme non optimal', found 'Presque'"},
      {debut + "(est)\nVerification du programme optimal\nOK\n",
       "line 6, column 1: expected the line 'Version simplifiee' or 'Version simplifiee "
       "incorrecte...', found end of text"},
      {debut + "(est)\nVerification du programme optimal\nOK\nVersion simplifiee\n",
       "line 7, column 1: expected '(' starting the simplified program in the printer's layout, "
       "found end of text"},
      {debut + "  (est)\n",
       "line 3, column 1: expected '(' starting the optimal program in the printer's layout, "
       "found '  (est)'"},
      {debut + "(est) (sud)\n",
       "line 3, column 7: expected the end of the line after the optimal program, found '('"},
      {debut + "(SI (e)\n    (ouest))\n",
       "line 4, column 12: expected '(' opening the else-branch of SI, found ')'"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.texte);
    EXPECT_THROW_MSG(Commun::progs_du_lot(c.texte), Util::ErreurLecture, c.message);
  }
}

}  // namespace
