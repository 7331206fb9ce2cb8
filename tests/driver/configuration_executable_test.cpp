// Bad configuration files through the real executable: the fatal line on
// standard error and status 2. Also checks the child-process test helper.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/processus.hpp"

namespace {

const std::string entete =
    "nb de pgms: 50\nnb d essais: 2\nnb d immortels: 5\nnb de participants: 4\n"
    "hauteur init max: 3\nhauteur max: 9\ntype pgm init: 1\nnb generations max: 15\n"
    "largeur(x): 4\nhauteur(y): 3\nnb cases adj: 2\n";

// Runs the program in a fresh directory holding "configuration" (unless contenu
// is null) and checks the fatal line and the status.
void attend_echec(const char* contenu, const std::string& description) {
  Essais::RepertoireTemporaire dossier;
  if (contenu != nullptr) dossier.ecrit("configuration", contenu);
  const Essais::Issue r = Essais::lance(LONGEMUR_EXE, {}, dossier.chemin());
  EXPECT_EQ(r.statut, 2);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.erreur, "Fatal error: exception " + description + "\n");
  // The header of the failing first run is flushed before the error.
  EXPECT_EQ(r.sortie, "\n----------====test 0====---------\n");
}

TEST(ConfigurationExecutable, MissingFile) {
  attend_echec(nullptr, "configuration: cannot open the file: No such file or directory");
}

TEST(ConfigurationExecutable, TenLineLayout) {
  attend_echec(
      "nb de pgms: 50\nnb d essais: 2\nnb d immortels: 5\nnb de participants: 4\n"
      "profondeur max: 5\ntype pgm init: 1\n",
      "configuration:5: expected \"hauteur init max: %d\", found \"profondeur max: 5\"");
}

TEST(ConfigurationExecutable, TwoBlanksBetweenCells) {
  attend_echec((entete + "1 1 1 1 \n1  0 0 1 \n1 1 1 1 \n").c_str(),
               "configuration:13: expected grid cell x = 1, y = 1 (an optional \"-\" then "
               "digits), found \" 0 0 1 \"");
}

TEST(ConfigurationExecutable, LastRowWithoutTrailingBlank) {
  attend_echec((entete + "1 1 1 1 \n1 0 0 1 \n1 1 1 1\n").c_str(),
               "configuration:15: expected a line to throw away after grid row y = 2, whose last "
               "cell is followed directly by its line feed (end every row with a blank), found "
               "the end of the file");
}

TEST(ConfigurationExecutable, FreeBorderCell) {
  attend_echec((entete + "1 1 1 1 \n0 0 0 1 \n1 1 1 1 \n").c_str(),
               "configuration:13: expected a wall (non-zero) at border cell x = 0, y = 1, found 0");
}

TEST(ConfigurationExecutable, TooManyImmortals) {
  const std::string contenu = "nb de pgms: 50\nnb d essais: 2\nnb d immortels: 51\n" +
                              entete.substr(entete.find("nb de p", 1));
  attend_echec(contenu.c_str(),
               "configuration:3: expected nb_immort between 1 and nb_pgms = 50, found 51");
}

TEST(ConfigurationExecutable, HugeGrid) {
  std::string contenu = entete;
  contenu.replace(contenu.find("largeur(x): 4"), 13, "largeur(x): 999999999");
  contenu.replace(contenu.find("hauteur(y): 3"), 13, "hauteur(y): 999999999");
  attend_echec(contenu.c_str(),
               "configuration:10: expected largeur x hauteur at most 10000000 cells, found "
               "999999999 x 999999999");
}

// The helper itself: streams, status, working directory and standard input.
TEST(Processus, CollectsBothStreamsStatusAndInput) {
  Essais::RepertoireTemporaire dossier;
  // cat copies its input until end of file, so pwd runs only once the launcher has closed the
  // child's standard input.
  const auto r = Essais::lance("/bin/sh", {"-c", "cat; pwd; echo oops >&2; exit 3"},
                               dossier.chemin(), std::string("input text\n"));
  EXPECT_EQ(r.statut, 3);
  EXPECT_EQ(r.sortie,
            "input text\n" + std::filesystem::canonical(dossier.chemin()).string() + "\n");
  EXPECT_EQ(r.erreur, "oops\n");
}

TEST(Processus, DrainsLargeOutputOnBothStreams) {
  Essais::RepertoireTemporaire dossier;
  // 1 << 20 is 1048576 bytes, well above the usual 64 KiB of a Linux pipe, so writing all the
  // input before reading any output would block.
  const std::string grand(1 << 20, 'x');
  // tee copies a megabyte of input to both streams: no deadlock on full pipes.
  const auto r = Essais::lance("/usr/bin/tee", {"/dev/stderr"}, dossier.chemin(), grand);
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.sortie, grand);
  EXPECT_EQ(r.erreur, grand);
}

TEST(Processus, ReportsASignalAndAFailedStart) {
  Essais::RepertoireTemporaire dossier;
  // The shell expands $$ to its own process id and kills itself, so there is no exit code to
  // report and statut is -1.
  const auto r = Essais::lance("/bin/sh", {"-c", "kill -9 $$"}, dossier.chemin());
  EXPECT_EQ(r.statut, -1);
  EXPECT_EQ(r.signal, 9);
  EXPECT_THROW(Essais::lance("/nonexistent/program", {}, dossier.chemin()), std::runtime_error);
  EXPECT_THROW(Essais::lance("/bin/sh", {}, dossier.chemin() / "absent"), std::runtime_error);
}

TEST(Processus, TemporaryDirectoryIsRemoved) {
  std::filesystem::path chemin;
  {
    Essais::RepertoireTemporaire dossier;
    chemin = dossier.chemin();
    // The explicit length 3 keeps the zero byte; built from the literal alone, the string would
    // stop at "x".
    dossier.ecrit("a/b/fichier", std::string("x\0y", 3));
    EXPECT_EQ(dossier.lit("a/b/fichier"), std::string("x\0y", 3));
    EXPECT_THROW(dossier.lit("absent"), std::runtime_error);
  }
  EXPECT_FALSE(std::filesystem::exists(chemin));
}

}  // namespace
