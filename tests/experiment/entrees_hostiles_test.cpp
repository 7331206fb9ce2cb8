// Hostile inputs through the real executables: every reader stops at its
// bound with one clean line on standard error and status 2, in little memory
// and time, whatever the input claims or holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/effort_fabrique.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

const std::string bin = LONGEMUR_BIN_DIR;

// Far below what the unbounded readers took (gigabytes), far above what any
// of these commands needs.
constexpr long memoire_max_ko = 300 * 1024;

std::string entete(int largeur, int hauteur) {
  return "nb de pgms: 10\nnb d essais: 2\nnb d immortels: 1\nnb de participants: 2\n"
         "hauteur init max: 3\nhauteur max: 8\ntype pgm init: 1\nnb generations max: 5\n"
         "largeur(x): " +
         std::to_string(largeur) + "\nhauteur(y): " + std::to_string(hauteur) +
         "\nnb cases adj: 8\n";
}

struct Cas {
  const char* nom;
  std::string exe;                     // in the build's bin folder
  std::vector<std::string> arguments;  // "@" stands for the hostile file
  std::string contenu;                 // the hostile file; empty: the path is taken as is
  std::string chemin;                  // used when contenu is empty (/dev/zero)
  std::string attendu;                 // a piece of the one error line
};

std::vector<Cas> cas() {
  const std::string c = SoutienProgrammes::configuration({}, SoutienProgrammes::salle5);
  return {
      {"config from /dev/zero",
       "longemur",
       {"--config", "@"},
       "",
       "/dev/zero",
       "a header line of at most 4096 bytes, found a longer line"},
      {"config header line of 5 MB",
       "longemur",
       {"--config", "@"},
       "nb de pgms: 10 " + std::string(5 << 20, 'x') + "\n",
       "",
       "configuration:1: expected a header line of at most 4096 bytes"},
      // 273 bytes that claim a 3333333 x 3 grid: refused once the first row
      // ends, without the grid ever being allocated.
      {"grid claimed, not held",
       "longemur",
       {"--config", "@"},
       entete(3333333, 3) + "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n",
       "",
       ":13: expected grid cell x = 18, y = 0 (an optional \"-\" then digits), found the end of "
       "the file"},
      {"grid row of 10 MB",
       "longemur",
       {"--config", "@"},
       entete(5, 5) + "1 1 1 1 1 " + std::string(10 << 20, '7') + "\n",
       "",
       ":12: expected a grid line of at most 4176 bytes, found a longer line"},
      {"grid cell of 1 MB of zeros",
       "longemur",
       {"--config", "@"},
       entete(5, 5) + "1 " + std::string(1 << 20, '0') + "1 1 1 1 \n",
       "",
       ":12: expected a grid line of at most 4176 bytes, found a longer line"},
      {"line thrown away after a row, 10 MB",
       "longemur",
       {"--config", "@"},
       entete(5, 5) + "1 1 1 1 1\n" + std::string(10 << 20, ' ') + "\n",
       "",
       ":13: expected a grid line of at most 4176 bytes"},
      {"report of /dev/zero",
       "longemur-report",
       {"@", "--config", "c"},
       "",
       "/dev/zero",
       "/dev/zero: more than 67108864 bytes, the most an input may hold"},
      {"report of 10 MB of line feeds",
       "longemur-report",
       {"@", "--config", "c"},
       std::string(10 << 20, '\n'),
       "",
       ":2: not the output of a batch: expected the header of run 0"},
      {"report page of 65 MB",
       "longemur-report",
       {"@", "--config", "c", "--html", "p.html"},
       std::string(65 << 20, '\n'),
       "",
       "more than 67108864 bytes, the most an input may hold"},
      {"report of one 10 MB line",
       "longemur-report",
       {"@", "--config", "c"},
       std::string(10 << 20, '-'),
       "",
       "expected a line of at most 65536 bytes"},
      {"check of a 10 MB word",
       "longemur-check",
       {"--config", "c", "@"},
       "Si" + std::string(10 << 20, 'x'),
       "",
       ":1:1: expected an element name (Vide, Nord, Ouest, Est, Sud, N, NO, NE, O, E, SO, SE, S, "
       "Zero, Un, Si, Ou, Et, Non) for a program, found "
       "'Sixxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'\n"},
      {"check of bytes outside ASCII",
       "longemur-check",
       {"--config", "c", "@"},
       "Si(E, \xc3\xa9t\xc3\xa9, Est)",
       "",
       "found '\\xc3\\xa9t\\xc3\\xa9'"},
      {"check of 65 MB of blanks",
       "longemur-check",
       {"--config", "c", "@"},
       std::string(65 << 20, ' '),
       "",
       "more than 67108864 bytes of program text, the most read"},
      {"check from a batch with a 1 MB line",
       "longemur-check",
       {"--from-batch", "--config", "c", "@"},
       "----------====test 0====---------\nGeneration  0 : score max= 16 moy=1.0 / haut max= 3 "
       "moy=2.0\nProgramme(s) optimal(s) trouve(s):\n-------------------\n" +
           std::string(1 << 20, 'z') + "\n",
       "",
       "found 'zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...'"},
  };
}

TEST(EntreesHostiles, EachReaderStopsAtItsBoundWithOneLine) {
  for (const Cas& k : cas()) {
    SCOPED_TRACE(k.nom);
    Soutien::RepertoireTemporaire dir;
    dir.ecrit("c", SoutienProgrammes::configuration({}, SoutienProgrammes::salle5));
    const std::string chemin =
        k.contenu.empty() ? k.chemin : dir.ecrit("configuration", k.contenu).string();
    std::vector<std::string> arguments = k.arguments;
    for (std::string& a : arguments)
      if (a == "@") a = chemin;
    Soutien::SortieEnfant s;
    s.delai_secondes = 60;
    const Soutien::Issue r = Soutien::lance_avec(bin + "/" + k.exe, arguments, dir.chemin(), s);
    EXPECT_FALSE(r.expire) << k.nom;
    EXPECT_EQ(r.statut, 2) << k.nom << ": " << r.erreur.substr(0, 300);
    EXPECT_NE(r.erreur.find(k.attendu), std::string::npos)
        << k.nom << ": " << r.erreur.substr(0, 600);
    EXPECT_LT(r.erreur.size(), 1000u) << k.nom;
    EXPECT_EQ(r.erreur.find('\n'), r.erreur.size() - 1) << k.nom << ": not one line";
    EXPECT_LT(r.memoire_max_ko, r.memoire_parent_ko + memoire_max_ko) << k.nom;
  }
}

// A batch in which no run succeeds, whose mean line has been altered: the
// message asks for the mean the product prints, "nan".
TEST(EntreesHostiles, ReportAsksForNanNotMinusNan) {
  Soutien::RepertoireTemporaire dir;
  std::string lot = SoutienEffort::lot(std::vector<std::optional<int>>(30));
  const std::string moyenne = "Generation moy : nan\n";
  const std::size_t ou = lot.find(moyenne);
  ASSERT_NE(ou, std::string::npos);
  lot.replace(ou, moyenne.size(), "Generation moy : 1.000000\n");
  dir.ecrit("lot.txt", lot);
  const Soutien::Issue r = Soutien::lance(
      bin + "/longemur-report",
      {"lot.txt", "--config", Soutien::chemin_donnee("effort_m100.configuration")}, dir.chemin());
  EXPECT_EQ(r.statut, 2);
  EXPECT_NE(r.erreur.find("expected the mean generation \"Generation moy : nan\", found"),
            std::string::npos)
      << r.erreur;
}

}  // namespace

namespace {

// A large room with nb_essais 0: every program scores the optimum 0, so each
// is checked from all of the room's starts. One walk from each start, no copy
// of the room for each: the run ends in seconds, not hours.
TEST(EntreesHostiles, VerificationOfALargeRoomWalksWithoutCopyingIt) {
  Soutien::RepertoireTemporaire dir;
  constexpr int cote = 400;
  std::string c =
      "nb de pgms: 2\nnb d essais: 0\nnb d immortels: 1\nnb de participants: 1\n"
      "hauteur init max: 3\nhauteur max: 8\ntype pgm init: 1\nnb generations max: 1\n"
      "largeur(x): 400\nhauteur(y): 400\nnb cases adj: 1588\n";
  for (int y = 0; y < cote; ++y) {
    for (int x = 0; x < cote; ++x)
      c += (x == 0 || y == 0 || x == cote - 1 || y == cote - 1) ? "1 " : "0 ";
    c += '\n';
  }
  dir.ecrit("configuration", c);
  Soutien::SortieEnfant s;
  s.delai_secondes = 60;
  const Soutien::Issue r =
      Soutien::lance_avec(bin + "/longemur-diag", {"test52", "--seed", "1"}, dir.chemin(), s);
  EXPECT_FALSE(r.expire);
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_EQ(r.erreur, "");
  EXPECT_NE(r.sortie.find("Verification du programme optimal\n"), std::string::npos);
}

}  // namespace

namespace {

// A configuration from a pipe gives its content once: the batch reads it for
// every run, and prints what the same file on disk gives, for every --jobs.
TEST(EntreesHostiles, ConfigurationFromAPipeServesEveryRun) {
  Soutien::RepertoireTemporaire dir;
  dir.ecrit("configuration", SoutienProgrammes::configuration({}, SoutienProgrammes::salle5));
  const Soutien::Issue fichier = Soutien::lance(bin + "/longemur", {"--seed", "1"}, dir.chemin());
  ASSERT_EQ(fichier.statut, 0) << fichier.erreur;
  for (const char* jobs : {"1", "4"}) {
    Soutien::SortieEnfant s;
    s.delai_secondes = 60;
    const Soutien::Issue tube = Soutien::lance_avec(
        "/bin/sh",
        {"-c",
         "cat configuration | \"$0\" --config /dev/stdin --seed 1 --jobs " + std::string(jobs),
         bin + "/longemur"},
        dir.chemin(), s);
    EXPECT_EQ(tube.statut, 0) << "--jobs " << jobs << ": " << tube.erreur;
    EXPECT_EQ(tube.sortie, fichier.sortie) << "--jobs " << jobs;
  }
}

}  // namespace
