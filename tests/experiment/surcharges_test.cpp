// --set KEY=VALUE: each key overrides its own header field at every read, the
// value checked as the file's would be; refusals through the real executables;
// a batch under --set prints the same bytes as the same batch on an edited copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/diagnostics.hpp"
#include "experiment/configuration.hpp"
#include "experiment/lot.hpp"
#include "tests/support/exceptions.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

using SoutienProgrammes::Entetes;

// Tests configuration overrides at two levels, starting from the header values of petite(). The
// first two tests call the parsing and reading functions in process: text goes through
// lire_surcharge, the resulting list is handed to a configuration reader, and the fields that come
// back are compared. The other two start the built programs found under bin, in a temporary
// directory filled by the fixture, and compare exit status and both output streams. The tables
// cles_champs and cas drive the loops, so most new cases need only a row there.
const std::string bin = LONGEMUR_BIN_DIR;

// These values have to satisfy the checks between fields, both as they stand and with any one row
// of cles_champs applied: 4 immortals fit in 40 programs and still in 35, and an initial height of
// 3 allows type 2, which needs at least 2. The expected messages in cas quote some of them, such
// as "nb de pgms" = 40.
Entetes petite() {
  Entetes e;
  e.nb_pgms = 40;
  e.nb_essais = 2;
  e.nb_immort = 4;
  e.nb_part = 3;
  e.haut_init_max = 3;
  e.haut_max = 9;
  e.type_pgm_init = 1;
  e.max_gen = 6;
  return e;
}

// A room whose upper left 4 x 4 and 6 x 4 parts are rooms too: largeur and
// hauteur can be overridden to 4.
const SoutienProgrammes::Lignes salles = {"111111", "100101", "100101",
                                          "111111", "100101", "111111"};

// The same room in the ten-line layout.
const std::string dix =
    "nb de pgms: 10\nnb d essais: 1\nnb d immortels: 1\nnb de participants: 2\n"
    "profondeur max: 3\ntype pgm init: 1\nnb generations max: 2\nlargeur(x): 6\n"
    "hauteur(y): 6\nnb cases adj: 9\n1 1 1 1 1 1 \n1 0 0 1 0 1 \n1 0 0 1 0 1 \n1 1 1 1 1 1 \n"
    "1 0 0 1 0 1 \n1 1 1 1 1 1 \n";

// A field of parametres by the key that overrides it.
struct CleChamp {
  // Also the left side of the KEY=VALUE text the test builds.
  std::string cle;
  int valeur;  // a value the file does not hold, valid with the rest of petite()
  // A pointer to member, so one loop can read the same field from the baseline and from the
  // overridden result.
  int Experience::parametres::*champ;
};

// Each value is tried alone on top of petite(). A value equal to the file's would let an ignored
// override pass.
const std::vector<CleChamp> cles_champs = {
    {"pgms", 35, &Experience::parametres::nb_pgms},
    {"essais", 3, &Experience::parametres::nb_essais},
    {"immortels", 7, &Experience::parametres::nb_immort},
    {"participants", 5, &Experience::parametres::nb_part},
    {"haut-init", 4, &Experience::parametres::haut_init_max},
    {"haut-max", 12, &Experience::parametres::haut_max},
    {"type", 2, &Experience::parametres::type_pgm_init},
    {"generations", 9, &Experience::parametres::max_gen},
    {"largeur", 4, &Experience::parametres::largeur},
    {"hauteur", 4, &Experience::parametres::hauteur},
    {"adj", 5, &Experience::parametres::nb_adj},
};

// Each key changes its field and no other; the grid is read with the
// overridden size.
TEST(Surcharges, EachKeySetsItsFieldOnly) {
  Soutien::RepertoireTemporaire dir;
  const auto chemin =
      dir.ecrit("configuration", SoutienProgrammes::configuration(petite(), salles));
  // The baseline, read without overrides: every field that a key does not name must keep the value
  // found here.
  const Experience::parametres lu = Experience::lire_configuration(chemin.string(), nullptr);
  // Pins both the keys and their order, since the refusal of an unknown key prints the same list.
  // breeding and runs have no row in cles_champs, so the loop below does not go through them.
  ASSERT_EQ(Experience::liste_cles(),
            "pgms essais immortels participants haut-init haut-max type generations largeur "
            "hauteur adj breeding runs");
  for (const CleChamp& c : cles_champs) {
    SCOPED_TRACE("--set " + c.cle);
    const std::vector<Experience::Surcharge> s = {
        Experience::lire_surcharge(c.cle + "=" + std::to_string(c.valeur))};
    const Experience::parametres p = Experience::lire_configuration(chemin.string(), nullptr, s);
    // With pgms=35, for example, nb_pgms must be 35 while nb_essais must still be the baseline's
    // 2. Eleven keys against eleven fields also catch a key wired to its neighbour's field.
    for (const CleChamp& autre : cles_champs) {
      EXPECT_EQ(p.*autre.champ, autre.cle == c.cle ? c.valeur : lu.*autre.champ)
          << "--set " << c.cle << ", field of " << autre.cle;
    }
    // The grid's outer index runs over largeur and its inner one over hauteur: largeur=4 gives 4
    // entries of 6 cells, hauteur=4 gives 6 entries of 4. The size is asserted first because
    // front() needs a grid that is not empty.
    const std::size_t largeur = static_cast<std::size_t>(p.largeur);
    ASSERT_EQ(p.grille.size(), largeur) << c.cle;
    EXPECT_EQ(p.grille.front().size(), static_cast<std::size_t>(p.hauteur)) << c.cle;
  }
}

TEST(Surcharges, TheLastOfAKeyCountsAndTheTenLineLayoutHasNoHautMax) {
  Soutien::RepertoireTemporaire dir;
  const auto chemin =
      dir.ecrit("configuration", SoutienProgrammes::configuration(petite(), salles));
  const std::vector<Experience::Surcharge> s = {Experience::lire_surcharge("pgms=20"),
                                                Experience::lire_surcharge("essais=1"),
                                                Experience::lire_surcharge("generations=-0012")};
  // Only the parsing of the third override is checked: leading zeros after the sign are accepted
  // and the number is read as decimal, so -0012 is -12. It is not passed to a reader.
  EXPECT_EQ(s.back().valeur, -12);
  // pgms appears twice, as 20 and then 25, with another key between them. The later value must win
  // without disturbing essais=1.
  const std::vector<Experience::Surcharge> deux = {s[0], s[1],
                                                   Experience::lire_surcharge("pgms=25")};
  const Experience::parametres p = Experience::lire_configuration(chemin.string(), nullptr, deux);
  EXPECT_EQ(p.nb_pgms, 25);
  EXPECT_EQ(p.nb_essais, 1);

  const auto ancien = dir.ecrit("dix", dix);
  const std::vector<Experience::Surcharge> prof = {Experience::lire_surcharge("haut-init=4")};
  // In this layout haut-init lands in prof, replacing the 3 of the "profondeur max" line.
  EXPECT_EQ(Experience::lire_configuration_ancienne(ancien.string(), {}, nullptr, prof).prof, 4);
  // The key and value parse without complaint; the refusal comes only when a file in the ten-line
  // layout is read, which is why its message starts with the path.
  const std::vector<Experience::Surcharge> haut_max = {Experience::lire_surcharge("haut-max=4")};
  EXPECT_THROW_MSG(
      Experience::lire_configuration_ancienne(ancien.string(), {}, nullptr, haut_max),
      Experience::ErreurConfiguration,
      ancien.string() + ": --set haut-max=4: the 10-line layout has no \"hauteur max\" line");
}

// One command line and what it must produce. Each argument is passed as a separate element, so a
// trailing space as in "pgms=3 " reaches the program.
struct Cas {
  std::string exe;
  std::vector<std::string> arguments;
  int statut;
  std::string erreur;  // part of standard error ("": nothing at all)
  std::string sortie;  // part of standard output ("": nothing at all)
};

// The leading line feed matters: appended to a message, it requires the usage to start right after
// that message ends.
const std::string usage =
    "\nusage: longemur [--seed S] [--config PATH] [--jobs N] [--set KEY=VALUE]";
const std::string usage_diag = "\nusage: longemur-diag NAME";
const std::string entier = " expects an integer (an optional '-', then digits)";
const std::string fatal = "Fatal error: exception configuration:";

const std::vector<Cas> cas = {
    // Refused before anything runs: one message, the usage, status 2, nothing on standard output.
    {"longemur", {"--set"}, 2, "longemur: option --set needs a value" + usage, ""},
    {"longemur",
     {"--set", "taille=3"},
     2,
     "longemur: --set expects KEY=VALUE with one of the keys pgms essais immortels participants "
     "haut-init haut-max type generations largeur hauteur adj breeding runs, got 'taille=3'" +
         usage,
     ""},
    {"longemur", {"--set", "Pgms=3"}, 2, "got 'Pgms=3'" + usage, ""},
    {"longemur", {"--set", "=3"}, 2, "got '=3'" + usage, ""},
    {"longemur", {"--set", "pgms"}, 2, "longemur: --set pgms needs a value: --set pgms=VALUE", ""},
    {"longemur", {"--set", "pgms="}, 2, "--set pgms=: nb de pgms" + entier + usage, ""},
    {"longemur", {"--set", "pgms=+3"}, 2, "--set pgms=+3: nb de pgms" + entier, ""},
    {"longemur", {"--set", "pgms=3 "}, 2, "--set pgms=3 : nb de pgms" + entier, ""},
    {"longemur", {"--set", "pgms=3x"}, 2, "--set pgms=3x: nb de pgms" + entier, ""},
    {"longemur", {"--set", "pgms=-"}, 2, "--set pgms=-: nb de pgms" + entier, ""},
    {"longemur", {"--set", "essais=1.5"}, 2, "--set essais=1.5: nb d essais" + entier, ""},
    {"longemur",
     {"--set=generations=2147483648"},
     2,
     "--set generations=2147483648: the value does not fit an int" + usage,
     ""},
    {"longemur", {"--set", "pgms=0"}, 2, "--set pgms=0: nb de pgms must be at least 1" + usage, ""},
    {"longemur", {"--set", "essais=-1"}, 2, "--set essais=-1: nb d essais must be at least 0", ""},
    {"longemur", {"--set", "immortels=0"}, 2, "nb d immortels must be at least 1", ""},
    {"longemur", {"--set", "participants=-2"}, 2, "nb de participants must be at least 0", ""},
    {"longemur", {"--set", "haut-init=0"}, 2, "hauteur init max must be from 1 to 1000", ""},
    {"longemur", {"--set", "haut-init=1001"}, 2, "hauteur init max must be from 1 to 1000", ""},
    {"longemur", {"--set", "largeur=2"}, 2, "--set largeur=2: largeur(x) must be at least 3", ""},
    {"longemur", {"--set", "hauteur=-5"}, 2, "hauteur(y) must be at least 3", ""},
    {"longemur", {"--set", "pgms=3", "--set", "adj"}, 2, "--set adj needs a value", ""},
    {"longemur-diag", {"test53", "--set", "bogus=1"}, 2, "got 'bogus=1'" + usage_diag, ""},
    {"longemur-diag", {"test2", "--set", "pgms=0"}, 2, "nb de pgms must be at least 1", ""},
    {"longemur-diag",
     {"test1", "--set", "pgms=3"},
     2,
     "longemur-diag: --set applies to the routines that read the configuration only" + usage_diag,
     ""},
    // Checks that depend on other fields come with the file, as for a value on its line.
    {"longemur",
     {"--set", "immortels=41"},
     2,
     fatal + "3: expected \"nb d immortels\" between 1 and \"nb de pgms\" = 40, found 41 (with "
             "--set immortels=41)",
     "----------====test 0====---------"},
    {"longemur",
     {"--set", "pgms=3", "--set", "type=1"},
     2,
     fatal + "3: expected \"nb d immortels\" between 1 and \"nb de pgms\" = 3, found 4 (with --set "
             "pgms=3 type=1)",
     "test 0"},
    {"longemur",
     {"--set", "type=2", "--set", "haut-init=1"},
     2,
     fatal + "5: expected \"hauteur init max\" at least 2 when \"type pgm init\" is 2, found 1",
     "test 0"},
    {"longemur", {"--set", "largeur=7"}, 2, fatal + "12: expected grid cell", "test 0"},
    {"longemur-diag",
     {"test2", "--config", "dix", "--set", "haut-max=3"},
     2,
     "Fatal error: exception dix: --set haut-max=3: the 10-line layout has no \"hauteur max\" line",
     ""},
    // Accepted: the effective value is what the routine sees.
    {"longemur-diag",
     {"test2", "--config", "dix", "--set", "pgms=17", "--set", "essais=0", "--set", "immortels=2",
      "--set", "participants=9", "--set", "haut-init=6", "--set", "type=2", "--set",
      "generations=-4", "--set", "adj=77"},
     0,
     "dix:10: warning: \"nb cases adj\" is 77 but the grid has 9 cells to visit\n",
     "nb de pgms: 17\nnb_essais: 0\nnb_immort: 2\nnb_part: 9\nprof: 6\ntype_pgm_init: 2\n"
     "max_gen: -4\nnb_adj: 77\n1 1 1 1 1 1 \n"},
    {"longemur-diag",
     {"test2", "--config", "dix", "--set", "hauteur=4", "--set", "largeur=4", "--set", "adj=4"},
     0,
     "",
     "nb_adj: 4\n1 1 1 1 \n1 0 0 1 \n1 0 0 1 \n1 1 1 1 \n\n"},
    {"longemur-diag",
     {"test53", "--seed", "1", "--jobs", "0", "--set", "haut-max=1", "--set", "generations=2"},
     0,
     "",
     "Programmes trop longs -> reduction"},
};

class TableSurcharges : public testing::Test {
 protected:
  // Google Test builds a new fixture for each test, so each one gets its own directory with both
  // files. Runs without --config read the file named configuration; dix is used only by the rows
  // that name it.
  TableSurcharges() {
    dir.ecrit("configuration",
              SoutienProgrammes::configuration(petite(), SoutienProgrammes::salle5));
    dir.ecrit("dix", dix);
  }
  Soutien::RepertoireTemporaire dir;
};

TEST_F(TableSurcharges, ThroughTheExecutables) {
  for (const Cas& c : cas) {
    std::string ligne = c.exe;
    // The quotes are for the trace alone, where they make empty or space-ended arguments visible;
    // the program gets c.arguments itself.
    for (const std::string& a : c.arguments) ligne += " '" + a + "'";
    SCOPED_TRACE(ligne);
    // Runs inside the fixture's directory, so relative names such as dix resolve there and show up
    // unprefixed in the messages.
    const Soutien::Issue r = Soutien::lance(bin + "/" + c.exe, c.arguments, dir.chemin());
    EXPECT_EQ(r.statut, c.statut) << ligne << "\n" << r.erreur;
    // An empty expectation needs its own branch: searching for "" succeeds in any text, so find
    // would accept unwanted output.
    if (c.erreur.empty()) {
      EXPECT_EQ(r.erreur, "") << ligne;
    } else {
      EXPECT_NE(r.erreur.find(c.erreur), std::string::npos) << ligne << "\n" << r.erreur;
    }
    if (c.sortie.empty()) {
      EXPECT_EQ(r.sortie, "") << ligne;
    } else {
      EXPECT_NE(r.sortie.find(c.sortie), std::string::npos) << ligne << "\n" << r.sortie;
    }
  }
}

// A batch under --set and the same batch on a copy of the file edited by hand
// print the same bytes, on both streams.
TEST_F(TableSurcharges, ABatchUnderSetEqualsTheEditedCopy) {
  // These four values must stay in step with the --set list below, otherwise the two batches
  // differ for a reason unrelated to overriding.
  Entetes edite = petite();
  edite.nb_pgms = 60;
  edite.nb_part = 4;
  edite.haut_max = 7;
  edite.max_gen = 8;
  // Saved under another name so that configuration keeps the values of petite() for the overridden
  // run and for the last run of the loop.
  dir.ecrit("edite", SoutienProgrammes::configuration(edite, SoutienProgrammes::salle5));
  struct Paire {
    std::string exe;
    // Arguments that come before the options: none for longemur, the routine's name for
    // longemur-diag.
    std::vector<std::string> debut;
  };
  for (const Paire& p : {Paire{"longemur", {}}, Paire{"longemur-diag", {"test51"}}}) {
    SCOPED_TRACE(p.exe);
    std::vector<std::string> surcharge = p.debut;
    // participants is given as 2 and later as 4, so matching the copy's 4 also shows that the last
    // one counts in a whole batch. Both spellings, "--set X" and "--set=X", are mixed. The fixed
    // seed makes the runs comparable.
    surcharge.insert(surcharge.end(),
                     {"--seed", "5", "--jobs", "0", "--set", "pgms=60", "--set", "participants=2",
                      "--set=haut-max=7", "--set", "generations=8", "--set", "participants=4"});
    std::vector<std::string> copie = p.debut;
    copie.insert(copie.end(), {"--seed", "5", "--jobs", "0", "--config", "edite"});
    const Soutien::Issue a = Soutien::lance(bin + "/" + p.exe, surcharge, dir.chemin());
    const Soutien::Issue b = Soutien::lance(bin + "/" + p.exe, copie, dir.chemin());
    EXPECT_EQ(a.statut, 0) << a.erreur;
    // Compared inside EXPECT_TRUE so that a failure does not print two whole batch outputs.
    EXPECT_TRUE(a.sortie == b.sortie) << p.exe;
    EXPECT_EQ(a.erreur, b.erreur) << p.exe;
    // Requires the final summary, since two outputs cut short in the same way would also be equal.
    EXPECT_NE(a.sortie.find("pgm trouves sur 30 essais"), std::string::npos);
    // The override did change the batch.
    std::vector<std::string> sans = p.debut;
    // Same seed and jobs with neither --set nor the copy: if the overrides were ignored, this
    // output would equal the first one and the comparison above would prove little.
    sans.insert(sans.end(), {"--seed", "5", "--jobs", "0"});
    const Soutien::Issue fichier = Soutien::lance(bin + "/" + p.exe, sans, dir.chemin());
    EXPECT_TRUE(a.sortie != fichier.sortie) << p.exe;
  }
}

}  // namespace
