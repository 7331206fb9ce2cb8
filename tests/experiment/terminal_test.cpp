// What a batch shows on a terminal and nowhere else: the seed it drew, which
// replays the batch byte for byte, and (with the progress line) nothing left
// behind. Standard error is put on a pseudo-terminal by an isolated python3
// whose script is part of this test.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "experiment/progression.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

const std::string diag = std::string(LONGEMUR_BIN_DIR) + "/longemur-diag";
const std::string python = "/usr/bin/python3";

// Runs argv[3:] with standard output to the file argv[2] (to the terminal too
// when argv[2] is "=") and standard error on a pseudo-terminal, copies what
// reached the terminal to its own standard output and exits with the child's
// status.
constexpr const char* sous_terminal = R"(
import os, pty, subprocess, sys
maitre, esclave = pty.openpty()
# "=" in place of a file: standard output goes to the terminal too.
sortie = esclave if sys.argv[2] == "=" else open(sys.argv[2], "wb")
p = subprocess.Popen(sys.argv[3:], stdin=subprocess.DEVNULL, stdout=sortie, stderr=esclave)
if sortie != esclave:
    sortie.close()
os.close(esclave)
vu = b""
while True:
    try:
        morceau = os.read(maitre, 65536)
    except OSError:
        break
    if not morceau:
        break
    vu += morceau
sys.stdout.buffer.write(vu)
sys.exit(p.wait())
)";

class Terminal : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(python)) GTEST_SKIP() << "no " << python << " to open a terminal";
    dir.ecrit("configuration", Soutien::donnee("run_vecteurs.configuration"));
  }
  // The command run with standard error on a terminal: its status, what the
  // terminal showed (erreur) and the standard output (sortie).
  Soutien::Issue sous_pty(const std::vector<std::string>& commande) {
    std::vector<std::string> a = {"-I", "-c", sous_terminal, "-", "sortie.txt"};
    a.insert(a.end(), commande.begin(), commande.end());
    Soutien::Issue i = Soutien::lance(python, a, dir.chemin());
    i.erreur = i.sortie;
    i.sortie = dir.lit("sortie.txt");
    return i;
  }
  Soutien::RepertoireTemporaire dir;
};

// The seed of the line "PROGRAMME: seed S (replay with --seed S)" of texte, which
// must be its only line.
std::optional<std::string> graine_annoncee(std::string texte, const std::string& programme) {
  if (texte.ends_with("\r\n")) texte.erase(texte.size() - 2, 1);
  const std::string debut = programme + ": seed ";
  if (!texte.starts_with(debut)) return std::nullopt;
  const std::size_t fin = texte.find(' ', debut.size());
  if (fin == std::string::npos) return std::nullopt;
  const std::string s = texte.substr(debut.size(), fin - debut.size());
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  if (texte != debut + s + " (replay with --seed " + s + ")\n") return std::nullopt;
  return s;
}

TEST_F(Terminal, TheSeedShownReplaysTheBatch) {
  struct Cas {
    std::string programme;
    std::vector<std::string> arguments;
  };
  for (const Cas& c : {Cas{LONGEMUR_EXE, {"--no-progress"}}, Cas{LONGEMUR_EXE, {"--jobs", "3"}},
                       Cas{diag, {"test53", "--no-progress"}}, Cas{diag, {"test51", "--jobs=2"}}}) {
    std::vector<std::string> commande = {c.programme};
    commande.insert(commande.end(), c.arguments.begin(), c.arguments.end());
    const auto t = sous_pty(commande);
    ASSERT_EQ(t.statut, 0) << t.erreur;
    const std::string nom = std::filesystem::path(c.programme).filename().string();
    // The seed comes first, before any progress line, and again last, once
    // the progress line is erased; standard output, a file, gets no line feed.
    const std::string premiere = t.erreur.substr(0, t.erreur.find('\n') + 1);
    if (c.arguments.back() == "--no-progress") {
      EXPECT_EQ(premiere + premiere, t.erreur);
    }
    EXPECT_TRUE(t.erreur.ends_with("\x1b[K" + premiere) || t.erreur == premiere + premiere)
        << t.erreur;
    const auto s = graine_annoncee(premiere, nom);
    ASSERT_TRUE(s) << nom << ": " << t.erreur;
    std::vector<std::string> rejeu = c.arguments;
    rejeu.insert(rejeu.end(), {"--seed", *s});
    const auto r = Soutien::lance(c.programme, rejeu, dir.chemin());
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(r.sortie, t.sortie) << nom;
  }
}

TEST_F(Terminal, TheSeedComesAgainAsTheLastLineOnItsOwn) {
  for (const char* programme : {LONGEMUR_EXE, "longemur-diag"}) {
    std::vector<std::string> a = {"-I", "-c", sous_terminal, "-", "="};
    const std::string nom = std::filesystem::path(programme).filename().string();
    if (nom == "longemur-diag")
      a.insert(a.end(), {diag, "test53"});
    else
      a.push_back(programme);
    a.push_back("--no-progress");
    const Soutien::Issue t = Soutien::lance(python, a, dir.chemin());
    ASSERT_EQ(t.statut, 0) << t.sortie;
    // The terminal turns each line feed into CR LF.
    const std::size_t fin_premiere = t.sortie.find("\r\n");
    ASSERT_NE(fin_premiere, std::string::npos);
    const std::string premiere = t.sortie.substr(0, fin_premiere + 2);
    ASSERT_TRUE(graine_annoncee(premiere, nom)) << t.sortie.substr(0, 200);
    // The summary has no line feed of its own: one comes before the seed line.
    EXPECT_TRUE(t.sortie.ends_with(" essais\r\n" + premiere))
        << t.sortie.substr(t.sortie.size() - 200);
    // The rest is the batch's output as a file gets it.
    const auto s = graine_annoncee(premiere, nom);
    std::vector<std::string> rejeu = {"--no-progress", "--seed", *s};
    if (nom == "longemur-diag") rejeu.insert(rejeu.begin(), "test53");
    const auto r =
        Soutien::lance(nom == "longemur-diag" ? diag : LONGEMUR_EXE, rejeu, dir.chemin());
    std::string attendu = premiere;
    for (const char c : r.sortie) attendu += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(t.sortie, attendu + "\r\n" + premiere);
  }
  // A given seed is not shown, and a failed batch ends on its fatal line.
  const Soutien::Issue donnee = Soutien::lance(
      python, {"-I", "-c", sous_terminal, "-", "=", LONGEMUR_EXE, "--seed", "3", "--no-progress"},
      dir.chemin());
  EXPECT_EQ(donnee.sortie.find("seed"), std::string::npos);
  dir.ecrit("mauvaise", "nb de pgms: 50\n");
  const Soutien::Issue echec = Soutien::lance(
      python,
      {"-I", "-c", sous_terminal, "-", "=", LONGEMUR_EXE, "--config", "mauvaise", "--no-progress"},
      dir.chemin());
  EXPECT_EQ(echec.statut, 2);
  const std::size_t fatal = echec.sortie.find("Fatal error: exception ");
  ASSERT_NE(fatal, std::string::npos) << echec.sortie;
  const std::string apres = echec.sortie.substr(echec.sortie.find("\r\n", fatal) + 2);
  EXPECT_TRUE(graine_annoncee(apres, "longemur")) << echec.sortie;
}

TEST_F(Terminal, TheSeedInTheLogReplaysTheBatchToo) {
  // In a file, standard error stays empty: the seed is in the log alone.
  const auto a = Soutien::lance(LONGEMUR_EXE, {"--log", "a.jsonl"}, dir.chemin());
  ASSERT_EQ(a.statut, 0);
  EXPECT_EQ(a.erreur, "");
  const auto premiere =
      nlohmann::json::parse(dir.lit("a.jsonl").substr(0, dir.lit("a.jsonl").find('\n')));
  ASSERT_TRUE(premiere["first_seed"].is_number_unsigned());
  const std::string s = std::to_string(premiere["first_seed"].get<std::uint64_t>());
  const auto r = Soutien::lance(LONGEMUR_EXE, {"--seed", s}, dir.chemin());
  EXPECT_EQ(r.sortie, a.sortie);

  // On a terminal, the line and the log name the same seed.
  const auto t = sous_pty({LONGEMUR_EXE, "--no-progress", "--log", "t.jsonl"});
  ASSERT_EQ(t.statut, 0);
  const auto vu = graine_annoncee(t.erreur.substr(0, t.erreur.find('\n') + 1), "longemur");
  ASSERT_TRUE(vu) << t.erreur;
  const auto log =
      nlohmann::json::parse(dir.lit("t.jsonl").substr(0, dir.lit("t.jsonl").find('\n')));
  EXPECT_EQ(std::to_string(log["first_seed"].get<std::uint64_t>()), *vu);
  const auto rejeu = Soutien::lance(LONGEMUR_EXE, {"--seed", *vu}, dir.chemin());
  EXPECT_EQ(rejeu.sortie, t.sortie);
}

// The texts a progress line showed, in order, from what reached the terminal
// after the seed line; every one drawn from the start of the line and ended
// by clearing the rest of it, the last one being the erasure.
std::vector<std::string> lignes_progression(const std::string& vu) {
  std::vector<std::string> v;
  std::size_t p = 0;
  while (p < vu.size()) {
    EXPECT_EQ(vu[p], '\r') << vu.substr(p, 80);
    const std::size_t fin = vu.find("\x1b[K", p);
    if (vu[p] != '\r' || fin == std::string::npos) {
      ADD_FAILURE() << "not a progress line: " << vu.substr(p, 80);
      break;
    }
    v.push_back(vu.substr(p + 1, fin - p - 1));
    p = fin + 3;
  }
  return v;
}

TEST_F(Terminal, TheProgressLineIsDrawnInPlaceAndErasedAtTheEnd) {
  for (const char* jobs : {"1", "3"}) {
    const auto t = sous_pty({LONGEMUR_EXE, "--seed", "4", "--jobs", jobs});
    ASSERT_EQ(t.statut, 0);
    const auto v = lignes_progression(t.erreur);
    ASSERT_GE(v.size(), 3u) << t.erreur;
    EXPECT_EQ(v.front(),
              "longemur: 0 runs done, 0 running, 30 left, 0 successful; 0:00, estimating");
    EXPECT_TRUE(v[v.size() - 2].starts_with("longemur: 30 runs done, 0 running, 0 left, "))
        << v[v.size() - 2];
    EXPECT_EQ(v.back(), "");  // erased: nothing stays on the screen
    const auto r = Soutien::lance(LONGEMUR_EXE, {"--seed", "4"}, dir.chemin());
    EXPECT_EQ(r.sortie, t.sortie);
    // The count of successes is the batch's, generation 0 included.
    const std::string fin = v[v.size() - 2];
    EXPECT_NE(fin.find(" successful; "), std::string::npos);
  }
  // Turned off, or standard error not a terminal: nothing at all.
  const auto non = sous_pty({LONGEMUR_EXE, "--seed", "4", "--no-progress"});
  EXPECT_EQ(non.erreur, "");
  const auto tube = Soutien::lance(LONGEMUR_EXE, {"--seed", "4", "--jobs", "3"}, dir.chemin());
  EXPECT_EQ(tube.erreur, "");
  // Forced into a pipe, it is there and erased the same way.
  const auto force = Soutien::lance(LONGEMUR_EXE, {"--seed", "4", "--progress"}, dir.chemin());
  EXPECT_EQ(force.statut, 0);
  const auto v = lignes_progression(force.erreur);
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v.back(), "");
  EXPECT_EQ(force.sortie, tube.sortie);
}

TEST_F(Terminal, AFatalErrorComesOnALineOfItsOwn) {
  dir.ecrit("mauvaise", "nb de pgms: 50\n");
  const auto t = sous_pty({LONGEMUR_EXE, "--seed", "4", "--config", "mauvaise"});
  EXPECT_EQ(t.statut, 2);
  const std::size_t fatal = t.erreur.find("Fatal error: exception ");
  ASSERT_NE(fatal, std::string::npos) << t.erreur;
  // The line was erased just before.
  EXPECT_TRUE(t.erreur.substr(0, fatal).ends_with("\r\x1b[K")) << t.erreur;
}

TEST(TexteProgression, SaysWhatIsDoneAndWhatIsLeft) {
  struct Cas {
    int faits, en_cours, restants, succes;
    double ecoule;
    const char* attendu;
  };
  for (const Cas& c : {
           Cas{0, 0, 30, 0, 0.2,
               "x: 0 runs done, 0 running, 30 left, 0 successful; 0:00, estimating"},
           Cas{10, 2, 18, 7, 42.4,
               "x: 10 runs done, 2 running, 18 left, 7 successful; 0:42, about 1:25 left"},
           Cas{29, 1, 0, 20, 3725,
               "x: 29 runs done, 1 running, 0 left, 20 successful; 1:02:05, "
               "about 2:08 left"},
           Cas{30, 0, 0, 21, 61, "x: 30 runs done, 0 running, 0 left, 21 successful; 1:01"},
           Cas{1, 3, 26, 1, 5,
               "x: 1 run done, 3 running, 26 left, 1 successful; 0:05, about 2:25 left"},
           // The hour's edge: 59:59 is the last of the short form, an hour has hours.
           Cas{15, 0, 15, 9, 3599.4,
               "x: 15 runs done, 0 running, 15 left, 9 successful; 59:59, about 59:59 left"},
           Cas{15, 0, 15, 9, 3600,
               "x: 15 runs done, 0 running, 15 left, 9 successful; 1:00:00, about 1:00:00 left"},
           Cas{30, 0, 0, 9, 3599.5, "x: 30 runs done, 0 running, 0 left, 9 successful; 1:00:00"},
       }) {
    SCOPED_TRACE(c.attendu);
    EXPECT_EQ(
        Experience::texte_progression("x", c.faits, c.en_cours, c.restants, c.succes, c.ecoule),
        c.attendu);
  }
}

TEST_F(Terminal, AGivenSeedIsNotRepeated) {
  const auto t = sous_pty({LONGEMUR_EXE, "--seed", "5", "--no-progress"});
  EXPECT_EQ(t.statut, 0);
  EXPECT_EQ(t.erreur, "");
}

}  // namespace
