// longemur-check through the real executable: the report of each program, the
// drawing of a walk, the batch reader and the exit statuses.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"

namespace {

// The tests start the built executable as a separate process, so they check its command line, its
// streams and its exit status together.
const std::string check = std::string(LONGEMUR_BIN_DIR) + "/longemur-check";

// The example room: walled 10 x 10 with a 2 x 2 block at x = 4..5, y = 7..8.
const std::string salle =
    "nb de pgms: 50\nnb d essais: 2\nnb d immortels: 5\nnb de participants: 4\n"
    "hauteur init max: 3\nhauteur max: 9\ntype pgm init: 1\nnb generations max: 15\n"
    "largeur(x): 10\nhauteur(y): 10\nnb cases adj: 32\n"
    "1 1 1 1 1 1 1 1 1 1 \n"
    "1 0 0 0 0 0 0 0 0 1 \n"
    "1 0 0 0 0 0 0 0 0 1 \n"
    "1 0 0 0 0 0 0 0 0 1 \n"
    "1 0 0 0 0 0 0 0 0 1 \n"
    "1 0 0 0 0 0 0 0 0 1 \n"
    "1 0 0 0 0 0 0 0 0 1 \n"
    "1 0 0 0 1 1 0 0 0 1 \n"
    "1 0 0 0 1 1 0 0 0 1 \n"
    "1 1 1 1 1 1 1 1 1 1 \n";

// A sensor is true when the cell on that side is a wall. The program goes east along a wall to the
// north, south along one to the east, west along one to the south, and north otherwise, so it
// keeps the wall on its left. From (1,1), N is true and E is false, so it moves east.
const std::string exemple_1 =
    "Si(Et(Ou(N, NE), Non(E)), Est, Si(Et(Ou(E, SE), Non(S)), Sud, "
    "Si(Et(Ou(S, SO), Non(O)), Ouest, Nord)))";

// longemur-check run in a directory whose "configuration" is the example room.
Soutien::Issue lance_salle(const std::vector<std::string>& arguments,
                           const std::optional<std::string>& entree,
                           const Soutien::RepertoireTemporaire& dossier) {
  // Written again at each call, so a test that wants another grid must either pass --config or
  // call Soutien::lance itself, as the tests of bad and miscounted configurations do.
  dossier.ecrit("configuration", salle);
  return Soutien::lance(check, arguments, dossier.chemin(), entree);
}

// Si(E, Ouest, Est) from (7,3): east into (8,3), where east is a wall, so back
// west into its start, which may be entered once; there east looks free again
// but (8,3) was entered, so the walk stops. One point, for (8,3).
TEST(CheckExecutable, DrawsTheWalkOfAFixedCase) {
  Soutien::RepertoireTemporaire dossier;
  const Soutien::Issue r = lance_salle({"--walk", "7,3"}, "Si(E, Ouest, Est)\n", dossier);
  // No start scores 32: every free cell, by x then y, is an incomplete start.
  std::string incompletes = "incomplete:";
  // 8 x 8 interior cells less the 4 of the block give the 60 starts, built in the order the tool
  // lists them, with x in the outer loop.
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y)
      if (!((x == 4 || x == 5) && (y == 7 || y == 8)))
        incompletes += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
  EXPECT_EQ(r.erreur, "");
  // Status 1 reports a program that was checked and is not optimal; it is not an error, hence the
  // empty error stream.
  EXPECT_EQ(r.statut, 1);
  // Columns are x and rows are y. From (1,1) the walk goes east through (2,1) to (8,1), 7 cells to
  // visit, then turns back onto an entered cell: score 7. From (8,1) it enters (7,1), then its own
  // start, and scores 2. From (7,3) it comes back to its start as well, but (7,3) is not a cell to
  // visit, so only (8,3) counts.
  EXPECT_EQ(r.sortie,
            "grid: configuration (10 x 10, 60 free interior starts, 32 cells to visit)\n"
            "\n"
            "program 1: stdin:1\n"
            "compact: Si(E, Ouest, Est)\n"
            "height: 2\n"
            "scores:\n"
            "     0  1  2  3  4  5  6  7  8  9\n"
            "  0  #  #  #  #  #  #  #  #  #  #\n"
            "  1  #  7  6  5  4  3  2  2  2  #\n"
            "  2  #  1  1  1  1  1  1  1  1  #\n"
            "  3  #  1  1  1  1  1  1  1  1  #\n"
            "  4  #  1  1  1  1  1  1  1  1  #\n"
            "  5  #  1  1  1  1  1  1  1  1  #\n"
            "  6  #  5  5  4  3  2  1  1  1  #\n"
            "  7  #  1  1  1  #  #  1  1  1  #\n"
            "  8  #  2  2  2  #  #  2  2  2  #\n"
            "  9  #  #  #  #  #  #  #  #  #  #\n"
            "complete: 0 of 60 starts score 32\n" +
                incompletes +
                "\n"
                "verdict: not optimal\n"
                "walk from (7,3): score 1, 2 cells entered\n"
                "  S: the start; k: the cell entered at step k (the program decides once a "
                "step); *: a cell to visit never entered\n"
                "     0  1  2  3  4  5  6  7  8  9\n"
                "  0  #  #  #  #  #  #  #  #  #  #\n"
                "  1  #  *  *  *  *  *  *  *  *  #\n"
                "  2  #  *  .  .  .  .  .  .  *  #\n"
                "  3  #  *  .  .  .  .  .  S  1  #\n"
                "  4  #  *  .  .  .  .  .  .  *  #\n"
                "  5  #  *  .  .  .  .  .  .  *  #\n"
                "  6  #  *  .  *  *  *  *  .  *  #\n"
                "  7  #  *  .  *  #  #  *  .  *  #\n"
                "  8  #  *  *  *  #  #  *  *  *  #\n"
                "  9  #  #  #  #  #  #  #  #  #  #\n"
                "  entered: (8,3) (7,3)\n"
                "  stop: at (7,3): step 3: est into (8,3), a cell already entered at step 1\n"
                "\n"
                "summary: 1 program, 0 optimal, 1 not optimal\n");
}

// A run whose optimal program fails from some starts: longemur-check finds the
// failing starts that the run's own verification listed, in the same order.
TEST(CheckExecutable, FindsTheFailingStartsThatTheBatchListed) {
  // The recorded output of a batch, used twice: the expected list is taken from it, and it is the
  // text given to the tool.
  const std::string lot = Soutien::donnee("check_lot_non_optimal.txt");
  std::string incompletes = "incomplete:";
  const std::string debut = "Parcours non complet a la position ";
  // Gathers what follows the phrase up to the end of each line, with a space before it, to rebuild
  // the tool's own "incomplete:" line. Searching again from i + 1 moves past the match just
  // handled.
  for (std::size_t i = lot.find(debut); i != std::string::npos; i = lot.find(debut, i + 1)) {
    const std::size_t cellule = i + debut.size();
    incompletes += ' ';
    incompletes.append(lot, cellule, lot.find('\n', i) - cellule);
  }
  // If the phrase were never found, the list would be empty and the comparison would prove
  // nothing.
  ASSERT_GT(incompletes.size(), std::string("incomplete:").size());

  Soutien::RepertoireTemporaire dossier;
  dossier.ecrit("configuration", Soutien::donnee("check_salle.configuration"));
  const Soutien::Issue r = Soutien::lance(check, {"--from-batch"}, dossier.chemin(), lot);
  EXPECT_EQ(r.erreur, "");
  EXPECT_EQ(r.statut, 1);
  const std::size_t p1 = r.sortie.find(
      "program 1: stdin:7, test 11, optimal program found "
      "(batch: Programme non optimal)\n");
  // The start of the second report marks the end of the first, so the search below cannot be
  // satisfied by the other program's list.
  const std::size_t p2 = r.sortie.find("program 2: stdin:");
  ASSERT_NE(p1, std::string::npos) << r.sortie;
  ASSERT_NE(p2, std::string::npos);
  const std::string rapport1 = r.sortie.substr(p1, p2 - p1);
  // The newline in front and the verdict line behind pin the whole line: a further start at its
  // end would make the search fail.
  EXPECT_NE(rapport1.find("\n" + incompletes + "\nverdict: not optimal\n"), std::string::npos)
      << rapport1;
  // The second program of the batch output must be picked up as well and carry the verdict the
  // batch gave it.
  EXPECT_NE(r.sortie.find(", its simplified version (batch: Programme non optimal)"),
            std::string::npos);
  EXPECT_NE(r.sortie.find("summary: 2 programs, 0 optimal, 2 not optimal\n"), std::string::npos);
}

// The other two ends of a walk, and a start on a wall.
TEST(CheckExecutable, NamesEveryEndOfAWalk) {
  Soutien::RepertoireTemporaire dossier;
  // Gives --walk in both its forms, joined by an equals sign and as a separate argument, and
  // repeats it: each program is then walked from both cells. The second program is in the
  // Lisp-like notation and spans several lines.
  const Soutien::Issue r = lance_salle({"--walk=2,5", "--walk", "4,7"},
                                       "Nord\n(SI (()\n)\n    (nord)\n    (sud))\n", dossier);
  EXPECT_EQ(r.statut, 1);
  // Four cells are entered but only (2,1) lies along a wall, so the score is 1; the fifth step
  // would enter the wall at (2,0) and ends the walk.
  EXPECT_NE(r.sortie.find("walk from (2,5): score 1, 4 cells entered\n"), std::string::npos);
  EXPECT_NE(r.sortie.find("  entered: (2,4) (2,3) (2,2) (2,1)\n"
                          "  stop: at (2,1): step 5: nord into (2,0), a wall\n"),
            std::string::npos);
  // (4,7) is a cell of the block, so the report gives a score of 0 instead of a drawing.
  EXPECT_NE(r.sortie.find("walk from (4,7): no walk, the start is a wall; score 0\n"),
            std::string::npos);
  // The Si of an empty condition decides Rien at once.
  EXPECT_NE(r.sortie.find("program 2: stdin:2\ncompact: Si(Vide, Nord, Sud)\nheight: 2\n"),
            std::string::npos);
  // The walk ends at step 1, before any cell is entered, so the entered list reads none.
  EXPECT_NE(
      r.sortie.find("  entered: none\n  stop: at (2,5): step 1: nothing, a decision that is not a "
                    "move\n"),
      std::string::npos);
}

TEST(CheckExecutable, StatusZeroWhenEveryProgramIsOptimal) {
  Soutien::RepertoireTemporaire dossier;
  const auto programmes = dossier.ecrit(
      "programmes.txt", "# the wall follower\n" + exemple_1 + "\n" + exemple_1 + "\n");
  // The programs come from the file named on the command line, so no standard input is supplied.
  const Soutien::Issue r = lance_salle({programmes.string()}, std::nullopt, dossier);
  EXPECT_EQ(r.erreur, "");
  EXPECT_EQ(r.statut, 0);
  EXPECT_NE(r.sortie.find("program 1: " + programmes.string() + ":2\n"), std::string::npos);
  EXPECT_NE(r.sortie.find("program 2: " + programmes.string() + ":3\n"), std::string::npos);
  // Height counts nodes along the longest path, a leaf being 1: Si, Si, Si, Et, Ou, S makes 6.
  EXPECT_NE(r.sortie.find("height: 6\n"), std::string::npos);
  EXPECT_NE(r.sortie.find("  1  # 32 32 32 32 32 32 32 32  #\n"), std::string::npos);
  EXPECT_NE(r.sortie.find("  8  # 32 32 32  #  # 32 32 32  #\n"), std::string::npos);
  // The 32 cells are the ring along the outer walls, 28 less the 2 taken by the block, plus the 6
  // around the block that are not in that ring: 26 + 6. Diagonal neighbours such as (3,6) count.
  EXPECT_NE(r.sortie.find("complete: 60 of 60 starts score 32\nverdict: optimal\n"),
            std::string::npos);
  EXPECT_NE(r.sortie.find("summary: 2 programs, 2 optimal, 0 not optimal\n"), std::string::npos);
}

TEST(CheckExecutable, StatusOneWhenOneIsNot) {
  Soutien::RepertoireTemporaire dossier;
  // A dash names standard input, and two programs may share a line with only a space between them.
  // One program short of the optimum is enough for status 1, even after an optimal one.
  const Soutien::Issue r = lance_salle({"-"}, exemple_1 + " Est", dossier);
  EXPECT_EQ(r.statut, 1);
  EXPECT_NE(r.sortie.find("summary: 2 programs, 1 optimal, 1 not optimal\n"), std::string::npos);
}

// The optimal program of a run's report and its simplified version: optimal on
// the run's own grid, not in the example room.
TEST(CheckExecutable, ChecksTheProgramsOfABatchOutput) {
  Soutien::RepertoireTemporaire dossier;
  const auto sortie = dossier.ecrit("sortie.txt", Soutien::donnee("check_run_seed107.txt"));
  // Stored under another name because lance_salle writes the example room to configuration;
  // --config then selects this grid instead.
  const auto config = dossier.ecrit("petite", Soutien::donnee("check_run.configuration"));
  const Soutien::Issue r = lance_salle(
      {"--from-batch", "--config", config.string(), sortie.string()}, std::nullopt, dossier);
  EXPECT_EQ(r.erreur, "");
  EXPECT_EQ(r.statut, 0);
  // 18 is the line of the program within the batch output. The grid has two free cells side by
  // side: from (1,1) the walk enters (2,1), then returns to its start, which may be entered once,
  // and scores 2.
  EXPECT_NE(r.sortie.find("program 1: " + sortie.string() +
                          ":18, optimal program found (batch: OK)\n"
                          "compact: Si(E, Ouest, Non(Si(Est, Si(Nord, Est, Ouest), S)))\n"
                          "height: 5\n"
                          "scores:\n"
                          "    0 1 2 3\n"
                          "  0 # # # #\n"
                          "  1 # 2 2 #\n"
                          "  2 # # # #\n"
                          "complete: 2 of 2 starts score 2\n"
                          "verdict: optimal\n"),
            std::string::npos);
  // The simplified version is a program of its own in the report, with its own line number and
  // batch verdict.
  EXPECT_NE(r.sortie.find("program 2: " + sortie.string() +
                          ":28, its simplified version (batch: OK)\n"
                          "compact: Si(E, Ouest, Est)\n"),
            std::string::npos);

  // Without --config the same output is checked in the example room. The batch's OK does not count
  // there: the tool walks the programs again and finds neither optimal.
  const Soutien::Issue ailleurs =
      lance_salle({"--from-batch", sortie.string()}, std::nullopt, dossier);
  EXPECT_EQ(ailleurs.statut, 1);
  EXPECT_NE(ailleurs.sortie.find("summary: 2 programs, 0 optimal, 2 not optimal\n"),
            std::string::npos);
}

TEST(CheckExecutable, StatusTwoOnBadInput) {
  // One refused call: its arguments, its standard input if it has any, and the exact text expected
  // on the error stream.
  struct Cas {
    std::vector<std::string> arguments;
    std::optional<std::string> entree;
    std::string erreur;
  };
  // Added only to errors in the command line itself. Errors in a program, a file or the grid come
  // without it, and so does a walk cell that is well formed but outside the grid, since that
  // depends on the configuration.
  const std::string usage =
      "usage: longemur-check [--config PATH] [--from-batch] [--walk X,Y]... [--svg PATH] [FILE]\n";
  const Cas cas[] = {
      {{},
       "Si(E, Ouest)",
       "longemur-check: stdin:1:12: expected ',' then the else-branch of Si, "
       "found ')'\n"},
      {{},
       "Nord\n(SI (e)\n    (ouest)\n    (est)))\n",
       "longemur-check: stdin:4:11: expected a program or the end of text, found ')' that closes "
       "nothing\n"},
      {{},
       "Nord Nrod",
       "longemur-check: stdin:1:6: expected an element name (Vide, Nord, Ouest, "
       "Est, Sud, N, NO, NE, O, E, SO, SE, S, Zero, Un, Si, Ou, Et, Non) for a "
       "program, found 'Nrod'\n"},
      {{}, "  # nothing\n", "longemur-check: stdin: no program to check\n"},
      {{"--from-batch"},
       "Generation  0 : score max=  0 moy=0.0 / haut max= 1 moy=1.0\n",
       "longemur-check: stdin: no optimal program in this batch output\n"},
      {{"--from-batch"},
       "-------------------\n(est)\nOK\n",
       "longemur-check: stdin:3:1: expected the line 'Verification du programme optimal', found "
       "'OK'\n"},
      {{"absent.txt"},
       std::nullopt,
       "longemur-check: absent.txt: cannot open the file: No such file or directory\n"},
      {{"--config", "absente"},
       "Nord",
       "longemur-check: absente: cannot open the file: No such file or directory\n"},
      {{"--bogus"}, "Nord", "longemur-check: unknown option '--bogus'\n" + usage},
      {{"--walk"}, "Nord", "longemur-check: option --walk needs a value\n" + usage},
      {{"--walk", "3;4"},
       "Nord",
       "longemur-check: --walk expects a cell X,Y (two integers from 0), got '3;4'\n" + usage},
      {{"--walk", "10,2"},
       "Nord",
       "longemur-check: --walk 10,2: outside the 10 x 10 grid of configuration (x from 0 to 9, y "
       "from 0 to 9)\n"},
      {{"a", "b"}, "Nord", "longemur-check: more than one FILE: 'a' and 'b'\n" + usage},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.erreur);
    // Each case gets its own directory with the valid example room, so the refusal can come only
    // from the arguments or the input.
    Soutien::RepertoireTemporaire dossier;
    const Soutien::Issue r = lance_salle(c.arguments, c.entree, dossier);
    EXPECT_EQ(r.statut, 2);
    // Bad input must leave standard output empty, so a caller never takes part of a report for a
    // result.
    EXPECT_EQ(r.sortie, "");
    EXPECT_EQ(r.erreur, c.erreur);
  }
}

// A configuration the reader refuses is bad input too, with the reader's message.
TEST(CheckExecutable, StatusTwoOnABadConfiguration) {
  Soutien::RepertoireTemporaire dossier;
  dossier.ecrit("configuration", "nb de pgms: 50\nnb d essais deux\n");
  const Soutien::Issue r = Soutien::lance(check, {}, dossier.chemin(), std::string("Nord"));
  EXPECT_EQ(r.statut, 2);
  EXPECT_EQ(r.sortie, "");
  // Only the start is compared, leaving the wording of what was expected to the configuration
  // reader.
  EXPECT_TRUE(r.erreur.starts_with("longemur-check: configuration:2: expected ")) << r.erreur;
}

// A miscounted nb cases adj stays the optimum, as in a run, and is shown with a
// warning: the wall follower's complete walks score 32, not 30.
TEST(CheckExecutable, KeepsAMiscountedOptimumAndSaysSo) {
  Soutien::RepertoireTemporaire dossier;
  std::string mal_compte = salle;
  // 16 is the length of the text being replaced, and the new text is as long, so the rest of the
  // configuration is untouched.
  mal_compte.replace(mal_compte.find("nb cases adj: 32"), 16, "nb cases adj: 30");
  dossier.ecrit("configuration", mal_compte);
  const Soutien::Issue r = Soutien::lance(check, {}, dossier.chemin(), exemple_1);
  // The miscount is a warning and not an error: the check still runs, and its status 1 comes from
  // the verdict.
  EXPECT_EQ(r.statut, 1);
  EXPECT_NE(r.erreur.find("warning"), std::string::npos) << r.erreur;
  // The header shows both numbers, the 32 cells counted on the grid and the 30 declared, so the
  // mismatch can be seen in the report.
  EXPECT_TRUE(r.sortie.starts_with(
      "grid: configuration (10 x 10, 60 free interior starts, 32 cells to visit, nb cases adj "
      "30)\n"))
      << r.sortie;
  // A start is complete only when its score equals the declared number, so walks scoring 32 do not
  // count against 30, even though they exceed it.
  EXPECT_NE(r.sortie.find("complete: 0 of 60 starts score 30\n"), std::string::npos);
}

TEST(CheckExecutable, HelpSaysHowToUseIt) {
  Soutien::RepertoireTemporaire dossier;
  // The directory holds no configuration and no program is given, so help must be answered before
  // either is needed.
  const Soutien::Issue r = Soutien::lance(check, {"--help"}, dossier.chemin());
  EXPECT_EQ(r.statut, 0);
  // Help that was asked for goes to standard output with status 0, whereas the usage line after a
  // bad option goes to the error stream with status 2.
  EXPECT_TRUE(r.sortie.starts_with("usage: longemur-check [--config PATH]")) << r.sortie;
  EXPECT_NE(r.sortie.find("Exit status: 0 when every program is optimal"), std::string::npos);
}

}  // namespace
