// Configuration files through the real executable: the lines a bad one gets
// on standard error and status 2, the row-end warning, and valid row ends
// read without a word. Also checks the child-process test helper.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

const std::string entete =
    "nb de pgms: 50\nnb d essais: 2\nnb d immortels: 5\nnb de participants: 4\n"
    "hauteur init max: 3\nhauteur max: 9\ntype pgm init: 1\nnb generations max: 15\n"
    "largeur(x): 4\nhauteur(y): 3\nnb cases adj: 2\n";
const std::string grille = "1 1 1 1 \n1 0 0 1 \n1 1 1 1 \n";

// The header with its line numero (from 1) replaced by ligne, then the grid.
std::string avec(int numero, const std::string& ligne, const std::string& g = grille) {
  std::string e = entete;
  std::size_t debut = 0;
  for (int k = 1; k < numero; ++k) debut = e.find('\n', debut) + 1;
  e.replace(debut, e.find('\n', debut) - debut, ligne);
  return e + g;
}

struct Refus {
  const char* nom;
  std::optional<std::string> contenu;  // nothing: no file at all
  std::string chemin;                  // where the file is written, given with --config
                                       // unless it is "configuration"
  std::vector<std::string> erreur;     // every line of standard error, in order
};

void PrintTo(const Refus& r, std::ostream* os) {
  *os << r.nom;
}

const std::string fatal = "Fatal error: exception ";
const std::string cellule = " (an optional \"-\" then digits)";

// Every refused file ends the program with status 2 after the first run's
// header, on one fatal line that names the file, the line, what was expected
// (a label as the file writes it, a header line as one would type it) and
// what was found; warnings come before it.
const Refus refus[] = {
    {"missing file",
     std::nullopt,
     "configuration",
     // The default file, missing: a hint after the line callers match.
     {fatal + "configuration: cannot open the file: No such file or directory (no file "
              "\"configuration\" in the working folder: give one with --config FILE, or run a "
              "shipped example with scripts/run EXAMPLE)"}},
    {"missing file given",
     std::nullopt,
     "absente",
     {fatal + "absente: cannot open the file: No such file or directory"}},
    {"ten-line layout",
     avec(5, "profondeur max: 5"),
     "configuration",
     {fatal + "configuration:5: expected \"hauteur init max: <integer>\", found \"profondeur "
              "max: 5\""}},
    {"label in another case",
     avec(2, "Nb d essais: 2"),
     "sous/dossier/reglages",
     {fatal + "sous/dossier/reglages:2: expected \"nb d essais: <integer>\", found \"Nb d "
              "essais: 2\""}},
    {"no integer",
     avec(7, "type pgm init: deux"),
     "configuration",
     {fatal + "configuration:7: expected \"type pgm init: <integer>\", found \"type pgm init: "
              "deux\""}},
    {"integer beyond int",
     avec(8, "nb generations max: 3000000000"),
     "configuration",
     {fatal + "configuration:8: expected \"nb generations max: <integer>\" with a value from "
              "-2147483648 to 2147483647, found \"nb generations max: 3000000000\""}},
    {"header cut short",
     entete.substr(0, entete.find("hauteur max")),
     "configuration",
     {fatal + "configuration:6: expected \"hauteur max: <integer>\", found the end of the "
              "file"}},
    {"no programs",
     avec(1, "nb de pgms: 0"),
     "configuration",
     {fatal + "configuration:1: expected \"nb de pgms\" at least 1, found 0"}},
    {"negative walks",
     avec(2, "nb d essais: -2"),
     "configuration",
     {fatal + "configuration:2: expected \"nb d essais\" at least 0, found -2"}},
    {"too many immortals",
     avec(3, "nb d immortels: 51"),
     "configuration",
     {fatal + "configuration:3: expected \"nb d immortels\" between 1 and \"nb de pgms\" = "
              "50, found 51"}},
    {"too many participants",
     avec(4, "nb de participants: 60"),
     "configuration",
     {fatal + "configuration:4: expected \"nb de participants\" between 0 and \"nb de pgms\" "
              "= 50, found 60"}},
    {"initial height 0",
     avec(5, "hauteur init max: 0"),
     "configuration",
     {fatal + "configuration:5: expected \"hauteur init max\" at least 1 when \"type pgm "
              "init\" is 1, found 0"}},
    {"initial height past the limit",
     avec(5, "hauteur init max: 1001"),
     "configuration",
     {fatal + "configuration:5: expected \"hauteur init max\" at most 1000, the tallest "
              "program a run keeps, found 1001"}},
    {"narrow grid",
     avec(9, "largeur(x): 2"),
     "configuration",
     {fatal + "configuration:9: expected \"largeur(x)\" at least 3, found 2"}},
    {"huge grid",
     avec(10, "hauteur(y): 999999999", ""),
     "configuration",
     {fatal + "configuration:10: expected \"largeur(x)\" x \"hauteur(y)\" at most 10000000 "
              "cells, found 4 x 999999999"}},
    {"two blanks between cells",
     entete + "1 1 1 1 \n1  0 0 1 \n1 1 1 1 \n",
     "configuration",
     {fatal + "configuration:13: expected grid cell x = 1, y = 1" + cellule +
      ", found \" 0 0 1 \""}},
    {"free border cell",
     entete + "1 1 1 1 \n0 0 0 1 \n1 1 1 1 \n",
     "configuration",
     {fatal + "configuration:13: expected a wall (non-zero) at border cell x = 0, y = 1, "
              "found 0"}},
    // The row-end rule: the last cell of a row followed directly by its line
    // feed makes the row's end take the whole next line.
    {"last row without trailing blank",
     entete + "1 1 1 1 \n1 0 0 1 \n1 1 1 1\n",
     "configuration",
     {fatal + "configuration:14: expected a blank after the last cell of grid row y = 2 "
              "(every grid row must end with a blank, or use CR-LF line ends), found its line "
              "feed then the end of the file"}},
    {"every row without trailing blank",
     entete + "1 1 1 1\n1 0 0 1\n1 1 1 1\n",
     "configuration",
     {"configuration:13: warning: grid row y = 0 (line 12) has no blank after its last cell, so "
      "its end threw away line 13, \"1 0 0 1\"; end every grid row with a blank",
      fatal + "configuration:14: expected a blank after the last cell of grid row y = 1 "
              "(every grid row must end with a blank, or use CR-LF line ends), found its line "
              "feed then the end of the file"}},
    {"a middle row without trailing blank",
     entete + "1 1 1 1 \n1 0 0 1\n1 1 1 1 \n",
     "sous/cfg",
     {"sous/cfg:14: warning: grid row y = 1 (line 13) has no blank after its last cell, so its "
      "end threw away line 14, \"1 1 1 1 \"; end every grid row with a blank",
      fatal + "sous/cfg:15: expected grid cell x = 0, y = 2" + cellule +
          ", found the end of the file (line 14 was thrown away as the end of grid row y = 1, "
          "which has no blank after its last cell: every grid row must end with a blank)"}},
    {"last row without line feed",
     entete + "1 1 1 1 \n1 0 0 1 \n1 1 1 1 ",
     "configuration",
     {fatal + "configuration:14: expected the end of grid row y = 2: a blank after its last "
              "cell, then a line feed, found the end of the file"}},
};

class FichierRefuse : public testing::TestWithParam<Refus> {};

TEST_P(FichierRefuse, StatusTwoAndTheLinesThatSayWhy) {
  const Refus& c = GetParam();
  Soutien::RepertoireTemporaire dossier;
  if (c.contenu) dossier.ecrit(c.chemin, *c.contenu);
  std::vector<std::string> arguments;
  if (c.chemin != "configuration") arguments = {"--config", c.chemin};
  const Soutien::Issue r = Soutien::lance(LONGEMUR_EXE, arguments, dossier.chemin());
  EXPECT_EQ(r.statut, 2);
  EXPECT_EQ(r.signal, 0);
  std::string attendue;
  for (const std::string& l : c.erreur) attendue += l + "\n";
  EXPECT_EQ(r.erreur, attendue);
  // The header of the failing first run is flushed before the error.
  EXPECT_EQ(r.sortie, "\n----------====test 0====---------\n");
}

INSTANTIATE_TEST_SUITE_P(ConfigurationExecutable, FichierRefuse, testing::ValuesIn(refus),
                         [](const auto& info) {
                           std::string n = info.param.nom;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// A row without its trailing blank in a file with one more line after the
// grid: the file reads, but the rows below it are shifted by a line. The batch
// still runs as the reading rule says, after one warning line for the whole batch.
TEST(ConfigurationExecutable, ARowThatTakesTheNextLineIsReportedOnce) {
  Soutien::RepertoireTemporaire dossier;
  dossier.ecrit("configuration", entete + "1 1 1 1 \n1 0 0 1\n# a comment line\n1 1 1 1 \n");
  const Soutien::Issue r = Soutien::lance(LONGEMUR_EXE, {"--seed", "5"}, dossier.chemin());
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.erreur,
            "configuration:14: warning: grid row y = 1 (line 13) has no blank after its last "
            "cell, so its end threw away line 14, \"# a comment line\"; end every grid row "
            "with a blank\n");
  EXPECT_TRUE(r.sortie.ends_with(" pgm trouves sur 30 essais")) << r.sortie;
}

// Rows ended by a blank, or by CR-LF whose carriage return serves as the
// character after the last cell, read without a word and run as the
// reference run prints it.
TEST(ConfigurationExecutable, ValidRowEndsGiveNoWarningAndTheReferenceBytes) {
  const std::string reference = Soutien::donnee("golden_test52_seed107.txt");
  const std::string lignes = Soutien::donnee("run_vecteurs.configuration");
  const auto crlf = [](std::string s, bool blanc) {
    std::string r;
    for (const char ch : s) {
      if (ch == '\n')
        r += "\r\n";
      else
        r += ch;
    }
    if (!blanc) {
      for (std::size_t k = r.find(" \r\n"); k != std::string::npos; k = r.find(" \r\n", k))
        r.erase(k, 1);
    }
    return r;
  };
  const struct {
    const char* nom;
    std::string contenu;
  } cas[] = {
      {"blank then LF", lignes},
      {"CR-LF", crlf(lignes, false)},
      {"blank then CR-LF", crlf(lignes, true)},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Soutien::RepertoireTemporaire dossier;
    dossier.ecrit("configuration", c.contenu);
    const Soutien::Issue r = Soutien::lance(std::string(LONGEMUR_BIN_DIR) + "/longemur-diag",
                                            {"test52", "--seed", "107"}, dossier.chemin());
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(r.sortie, reference);
  }
}

// The helper itself: streams, status, working directory and standard input.
TEST(Processus, CollectsBothStreamsStatusAndInput) {
  Soutien::RepertoireTemporaire dossier;
  const auto r = Soutien::lance("/bin/sh", {"-c", "cat; pwd; echo oops >&2; exit 3"},
                                dossier.chemin(), std::string("input text\n"));
  EXPECT_EQ(r.statut, 3);
  EXPECT_EQ(r.sortie,
            "input text\n" + std::filesystem::canonical(dossier.chemin()).string() + "\n");
  EXPECT_EQ(r.erreur, "oops\n");
}

TEST(Processus, DrainsLargeOutputOnBothStreams) {
  Soutien::RepertoireTemporaire dossier;
  const std::string grand(1 << 20, 'x');
  // tee copies a megabyte of input to both streams: no deadlock on full pipes.
  const auto r = Soutien::lance("/usr/bin/tee", {"/dev/stderr"}, dossier.chemin(), grand);
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.sortie, grand);
  EXPECT_EQ(r.erreur, grand);
}

TEST(Processus, ReportsASignalAndAFailedStart) {
  Soutien::RepertoireTemporaire dossier;
  const auto r = Soutien::lance("/bin/sh", {"-c", "kill -9 $$"}, dossier.chemin());
  EXPECT_EQ(r.statut, -1);
  EXPECT_EQ(r.signal, 9);
  EXPECT_THROW(Soutien::lance("/nonexistent/program", {}, dossier.chemin()), std::runtime_error);
  EXPECT_THROW(Soutien::lance("/bin/sh", {}, dossier.chemin() / "absent"), std::runtime_error);
}

TEST(Processus, TemporaryDirectoryIsRemoved) {
  std::filesystem::path chemin;
  {
    Soutien::RepertoireTemporaire dossier;
    chemin = dossier.chemin();
    dossier.ecrit("a/b/fichier", std::string("x\0y", 3));
    EXPECT_EQ(dossier.lit("a/b/fichier"), std::string("x\0y", 3));
    EXPECT_THROW(dossier.lit("absent"), std::runtime_error);
  }
  EXPECT_FALSE(std::filesystem::exists(chemin));
}

}  // namespace
