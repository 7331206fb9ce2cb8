// Reading a batch's output back: the records of real runs, both header
// layouts, success in generation 0, and the refusal of cut or foreign text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "commun/lecture_lot.hpp"
#include "tests/support/effort_fabrique.hpp"
#include "tests/support/fichiers.hpp"

namespace {

using Soutien::donnee;
using SoutienEffort::erreur;

// The text up to and including the line that starts with debut (its n-th occurrence).
std::string jusqua(const std::string& texte, const std::string& debut, int n = 1) {
  // Each hit leaves p on the first character of the matching line, past the line feed that was
  // matched, so the next turn finds a later line. The match needs a line feed in front, so the
  // text's very first line is never found. The text must hold n such lines: on a miss, find gives
  // npos, adding 1 wraps p to 0, and the search starts over from the top.
  std::size_t p = 0;
  for (int k = 0; k < n; ++k) p = texte.find("\n" + debut, p) + 1;
  // The cut keeps the line feed that ends the chosen line, so the shortened text stops between two
  // lines and not inside one.
  return texte.substr(0, texte.find('\n', p) + 1);
}

// Changes the first occurrence only, in a copy, so one good text can serve many cases. When a
// string occurs in several runs, it is the earliest run that gets altered.
std::string remplace(std::string texte, const std::string& de, const std::string& par) {
  const std::size_t p = texte.find(de);
  // The expectation names the string that was not found. It does not stop the function, but
  // replace then throws std::out_of_range at npos, so a case cannot go on with an unaltered text.
  EXPECT_NE(p, std::string::npos) << de;
  return texte.replace(p, de.size(), par);
}

TEST(LireLot, RecordsOfTwoRealRuns) {
  // The batch is put together by hand around two recorded runs. Its mean covers the successful run
  // alone, 14 / 1 = 14.000000, although the table also has a 0 for run 1.
  const std::string texte = "\n----------====test 0====---------\n" + donnee("effort_succes.txt") +
                            "\n----------====test 1====---------\n" + donnee("effort_echec.txt") +
                            " 0 | 14\n 1 |  0\nGeneration moy : 14.000000\n"
                            "1 pgm trouves sur 2 essais";
  const Commun::LotLu lot = Commun::lire_lot(std::string_view(texte), "t");
  ASSERT_EQ(lot.courses.size(), 2u);
  const Commun::CourseLue& a = lot.courses[0];
  EXPECT_EQ(a.ligne_entete, 2u);
  EXPECT_EQ(a.succes, 14);
  // A success in generation 14 leaves 15 statistics lines, 0 to 14. This is an ASSERT because the
  // checks below index entry 14.
  ASSERT_EQ(a.generations.size(), 15u);
  EXPECT_EQ(a.generations[14].score_max, 4);
  EXPECT_DOUBLE_EQ(a.generations[14].score_moy, 1.0);
  EXPECT_EQ(a.generations[14].haut_max, 8);
  EXPECT_DOUBLE_EQ(a.generations[14].haut_moy, 4.4);
  EXPECT_EQ(a.nb_rapports, 1);
  EXPECT_EQ(a.nb_rapports_non_optimaux, 0);
  const Commun::CourseLue& b = lot.courses[1];
  EXPECT_EQ(b.numero, 1);
  // The table's 0 for run 1 must not be read as a success in generation 0: the run's section has
  // no report, so succes stays empty.
  EXPECT_FALSE(b.succes.has_value());
  ASSERT_EQ(b.generations.size(), 15u);  // the reduction notice is not a generation
  EXPECT_EQ(b.generations[3].generation, 3);
  EXPECT_EQ(b.generations[3].score_max, 2);
  EXPECT_DOUBLE_EQ(b.generations[3].score_moy, 0.8);
  EXPECT_EQ(b.generations[3].haut_max, 7);
  EXPECT_DOUBLE_EQ(b.generations[3].haut_moy, 1.7);
}

TEST(LireLot, SuccessInGenerationZeroIsReadFromItsSection) {
  // The summary gives 0 for run 1, as for the failed run 0.
  const Commun::LotLu lot = Commun::lire_lot(SoutienEffort::lot({std::nullopt, 0, 12}), "t");
  EXPECT_FALSE(lot.courses[0].succes.has_value());
  EXPECT_EQ(lot.courses[1].succes, 0);
  // Generation 0 still prints its statistics line before the report, so the run has one entry and
  // not none.
  EXPECT_EQ(lot.courses[1].generations.size(), 1u);
  EXPECT_EQ(lot.courses[2].succes, 12);
}

TEST(LireLot, NoSuccessMeanAsNanOrMinusNanAndCarriageReturns) {
  const std::string texte = SoutienEffort::lot({std::nullopt, std::nullopt});
  // With no success there is no generation to average, and the mean is printed as nan. This check
  // makes sure the text really has that form before the sign is added below.
  ASSERT_NE(texte.find("Generation moy : nan\n"), std::string::npos);
  EXPECT_EQ(Commun::lire_lot(texte, "t").courses.size(), 2u);
  EXPECT_EQ(Commun::lire_lot(remplace(texte, ": nan", ": -nan"), "t").courses.size(), 2u);
  std::string crlf;
  // Every line feed becomes CR-LF, the form a text takes with Windows line ends. The carriage
  // return must not count as part of a line, or no header or statistics line would match.
  for (const char c : SoutienEffort::lot({3, std::nullopt}))
    crlf += c == '\n' ? "\r\n" : std::string(1, c);
  EXPECT_EQ(Commun::lire_lot(crlf, "t").courses[0].succes, 3);
}

TEST(LireLot, HeadersWithoutTheLineFeedInFrontReadTheSame) {
  // The four runs cover an ordinary success, a failure, and successes at both ends of the range. A
  // success in generation 14 has as many statistics lines as a failed run, 15, so only its report
  // tells the two apart.
  const std::vector<std::optional<int>> s = {3, std::nullopt, 0, 14};
  const Commun::LotLu a = Commun::lire_lot(SoutienEffort::lot(s, true), "a");
  const Commun::LotLu b = Commun::lire_lot(SoutienEffort::lot(s, false), "b");
  // The loop indexes both batches with one counter, so a difference in length has to end the test
  // here.
  ASSERT_EQ(a.courses.size(), b.courses.size());
  for (std::size_t k = 0; k < a.courses.size(); ++k) {
    EXPECT_EQ(a.courses[k].succes, b.courses[k].succes);
    EXPECT_EQ(a.courses[k].generations.size(), b.courses[k].generations.size());
  }
}

TEST(LireLot, SeveralReportsFailedChecksAndTheEmptyProgram) {
  // A second report as it follows the first in the same run: it starts at its dashes, with no new
  // "trouve(s):" heading. Its check fails at two positions, and its simplified version is the
  // empty program, split over two lines.
  const std::string rapport_echoue =
      "-------------------\n"
      "(SI (()\n"
      ")\n"
      "    (nord)\n"
      "    (sud))\n"
      "Verification du programme optimal\n"
      "Parcours non complet a la position (1,1)\n"
      "Parcours non complet a la position (2,1)\n"
      "Programme non optimal\n"
      "Version simplifiee incorrecte...\n"
      "(()\n"
      ")\n";
  // The matched text starts with the line feed that ends run 0's last line. The replacement puts
  // that line feed back, adds the report, then restores the empty line before header 1, so only
  // run 0 grows.
  const std::string texte =
      remplace(SoutienEffort::lot({5, std::nullopt}), "\n\n----------====test 1",
               "\n" + rapport_echoue + "\n----------====test 1");
  const Commun::LotLu lot = Commun::lire_lot(std::string_view(texte), "t");
  // The added report raises the number of reports to 2, one of them not optimal, but leaves the
  // generation of the success as it was.
  EXPECT_EQ(lot.courses[0].succes, 5);
  EXPECT_EQ(lot.courses[0].nb_rapports, 2);
  EXPECT_EQ(lot.courses[0].nb_rapports_non_optimaux, 1);
}

TEST(LireLot, CutShortInsideARunSaysWhereAndWhatWasRead) {
  // Lines: 1 empty, 2 header 0, 3-18 run 0 (15 statistics lines and a
  // reduction notice), 19 empty, 20 header 1, 21-24 generations 0 to 3 of run 1.
  const std::string texte = jusqua(SoutienEffort::lot({std::nullopt, 5}), "Generation  3", 2);
  // The message lists whatever could follow generation 3, the next header and the summary
  // included, because the reader does not assume how many generations a run has.
  EXPECT_EQ(erreur(texte),
            "t: cut short: the input ends after line 24 where the statistics line of generation 4 "
            "(\"Generation  4 : ...\"), \"Programmes trop longs -> reduction \", \"Programme(s) "
            "optimal(s) trouve(s):\", the header of run 2 (\"----------====test 2====---------\") "
            "or the summary was expected; read before stopping: 1 complete run (run 0), then run "
            "1 through its generation 3, up to line 24");
}

TEST(LireLot, NotABatchOutput) {
  EXPECT_EQ(erreur(donnee("effort_run.configuration")),
            "t:1: not the output of a batch: expected the header of run 0 "
            "(\"----------====test 0====---------\"), found \"nb de pgms: 50\"; read before "
            "stopping: nothing that belongs to a batch");
  // One run's output without its batch header.
  EXPECT_EQ(erreur(donnee("effort_succes.txt")),
            "t:1: not the output of a batch: expected the header of run 0 "
            "(\"----------====test 0====---------\"), found \"Generation  0 : score max=  2 "
            "moy=0.1 / haut max= 3 moy=1.4\"; read before stopping: nothing that belongs to a "
            "batch");
  EXPECT_EQ(erreur(""),
            "t: cut short: the input ends after line 0 where the header of run 0 "
            "(\"----------====test 0====---------\") was expected; read before "
            "stopping: nothing that belongs to a batch");
}

// The line bound, read from a string and from a stream: a line of exactly
// max_octets_ligne_lot bytes is read (and refused for what it says), one byte
// more is refused for its length, the same way by both forms, in the header
// of run 0 and inside a run.
TEST(LireLot, ALineOneBytePastTheBoundIsRefusedByBothForms) {
  const std::string debut_course = "\n----------====test 0====---------\n";
  for (const std::size_t n : {Commun::max_octets_ligne_lot, Commun::max_octets_ligne_lot + 1})
    for (const std::string& avant : {std::string(), debut_course}) {
      // The line feed is not counted in n. The line after it keeps the long line from being the
      // end of the input, so what is refused is the line itself.
      const std::string texte = avant + std::string(n, 'x') + "\nsuite\n";
      SCOPED_TRACE(std::to_string(n) + " bytes" + (avant.empty() ? " first" : " inside run 0"));
      // The same word erreur gives for a text that is read without complaint, so the two results
      // can be compared directly.
      std::string flux = "(accepted)";
      try {
        std::istringstream in(texte);
        Commun::lire_lot(in, "t");
      } catch (const Commun::ErreurLot& e) {
        flux = e.what();
      }
      EXPECT_EQ(flux, erreur(texte));
      // Both sides are booleans: the length message must appear at 65537 bytes and must not appear
      // at 65536, where the refusal is about the content. The figure is written out here, so it
      // has to change together with max_octets_ligne_lot.
      EXPECT_EQ(flux.find("expected a line of at most 65536 bytes") != std::string::npos,
                n > Commun::max_octets_ligne_lot)
          << flux.substr(0, 200);
    }
}

struct CasRefus {
  const char* quoi;
  std::string texte;
  std::string debut;  // the start of the expected message
};

TEST(LireLot, RefusesCutOrAlteredOutputs) {
  // The summary of this batch counts one success out of three: run 2 succeeds in generation 0,
  // which the table shows as 0, like a failure. Hence the mean 2 / 1 = 2.000000 and the closing "1
  // pgm trouves sur 3 essais" that the cases below rely on.
  const std::string bon = SoutienEffort::lot({std::nullopt, 2, 0});
  ASSERT_EQ(erreur(bon), "(accepted)");
  // Lines of bon: 1 empty, 2 header 0, 3-18 run 0, 19 empty, 20 header 1,
  // 21-23 generations 0-2, 24 "Programme(s) optimal(s) trouve(s):", 25 dashes,
  // 26-32 the program, 33 "Verification...", 34 "OK", 35 "Version simplifiee",
  // 36-38 the simplified program, 39 empty, 40 header 2, 41-56 run 2 (success
  // in generation 0), 57-59 the summary table, 60 the mean, 61 the count.
  const CasRefus cas[] = {
      {"cut inside the optimal program", jusqua(bon, "    (NON (SI (est)"),
       "t: cut short: the input ends after line 28 where the rest of the optimal program begun "
       "at line 26 was expected; read before stopping: 1 complete run (run 0), then run 1 "
       "through its generation 2, into the report of its optimal program number 1, up to line 28"},
      {"cut before the simplified program", jusqua(bon, "Version simplifiee"),
       "t: cut short: the input ends after line 35 where the simplified program (a line "
       "beginning with \"(\") was expected"},
      {"cut in the summary", jusqua(bon, " 1 |  2"),
       "t: cut short: the input ends after line 58 where the summary line of run 2 (\" 2 | "
       "...\") was expected; read before stopping: 3 complete runs (0 to 2), up to line 58"},
      {"closing line cut", bon.substr(0, bon.size() - 4),
       "t:61: expected the closing line \"1 pgm trouves sur 3 essais\", found \"1 pgm trouves "
       "sur 3 es\"; read before stopping: 3 complete runs (0 to 2), up to line 60"},
      {"text after the summary", bon + "\nencore",
       "t:62: expected the end of the output after the summary, found \"encore\""},
      {"summary disagrees with a section", remplace(bon, " 1 |  2", " 1 |  0"),
       "t:58: expected \" 1 |  2\": the section of run 1 (from line 20) shows an optimal program "
       "in generation 2, found \" 1 |  0\""},
      {"wrong mean", remplace(bon, "Generation moy : 2.000000", "Generation moy : 3.000000"),
       "t:60: expected the mean generation \"Generation moy : 2.000000\""},
      {"generation skipped", remplace(bon, "Generation  4 :", "Generation  5 :"),
       "t:7: expected the statistics line of generation 4"},
      {"field not padded as printed", remplace(bon, "Generation  4 :", "Generation 4 :"),
       "t:7: expected the statistics line of generation 4"},
      {"mean not rounded as printed",
       remplace(bon, "moy=0.3 / haut max= 3", "moy=0.30 / haut max= 3"),
       "t:3: expected the statistics line of generation 0"},
      {"run numbers out of order", remplace(bon, "test 1====", "test 2===="),
       "t:20: expected the header of run 1 (\"----------====test 1====---------\") after the "
       "empty line, found \"----------====test 2====---------\""},
      {"empty line without a header", remplace(bon, "\n----------====test 2====---------\n", "\n"),
       "t:40: expected the header of run 2 (\"----------====test 2====---------\") after the "
       "empty line, found \"Generation  0 : "},
      {"OK after a failing start",
       remplace(bon, "Verification du programme optimal\n",
                "Verification du programme optimal\nParcours non complet a la position (1,1)\n"),
       "t:35: expected \"Programme non optimal\" or a line \"Parcours non complet"},
      {"foreign text in a program", remplace(bon, "    (ouest)\n", "    (ouest) # note\n"),
       "t:27: expected the rest of the optimal program begun at line 26 (parentheses, blanks and "
       "element labels), found '#' at column 13"},
      {"text after a program", remplace(bon, "    (est))\n", "    (est)) (nord)\n"),
       "t:38: expected the rest of the simplified program begun at line 36, which ended before "
       "column 11, found more text at column 11"},
  };
  for (const CasRefus& c : cas) {
    const std::string m = erreur(c.texte);
    // Only the start of the message is compared, so a case may leave out the tail that says what
    // was read. A message shorter than debut still fails, since substr then returns all of it.
    EXPECT_EQ(m.substr(0, c.debut.size()), c.debut) << c.quoi << ":\n" << m;
  }
}

}  // namespace
