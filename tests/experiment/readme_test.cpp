// The commands of the README and of every page of docs/ stay true: from a
// copy of the repository's files, every program and path a command names
// exists, every option it gives is accepted, and the commands that finish in
// seconds end with the status the text gives them; every page is in the
// README's table of contents and every link between them leads to a file.
// Also scripts/run's answers to a bad command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/depot.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"

namespace {

namespace fs = std::filesystem;

// The README and the pages of docs/, as paths from the repository's root.
std::vector<std::string> pages(const fs::path& depot) {
  std::vector<std::string> r = {"README.md"};
  for (const auto& e : fs::directory_iterator(depot / "docs"))
    if (e.path().extension() == ".md") r.push_back("docs/" + e.path().filename().string());
  std::sort(r.begin() + 1, r.end());
  return r;
}

// A command of a page: its text, and the line it starts on.
struct Commande {
  std::string texte;
  int ligne = 0;
};

// The line without its comment: from a '#' that starts a word outside quotes.
std::string sans_commentaire(const std::string& l) {
  char guillemet = 0;
  for (std::size_t i = 0; i < l.size(); ++i) {
    const char c = l[i];
    if (guillemet != 0) {
      if (c == guillemet) guillemet = 0;
    } else if (c == '\'' || c == '"') {
      guillemet = c;
    } else if (c == '#' && (i == 0 || l[i - 1] == ' ')) {
      std::size_t fin = i;
      while (fin > 0 && l[fin - 1] == ' ') --fin;
      return l.substr(0, fin);
    }
  }
  return l;
}

// The commands of the README: those of its sh blocks, a line each, a line
// ending in '|' or '\' or a for loop running on to what completes it; and the
// inline code spans that start with a program of the repository.
std::vector<Commande> commandes(const std::string& readme) {
  std::vector<Commande> r;
  std::istringstream in(readme);
  std::string l;
  int numero = 0;
  bool bloc_sh = false, autre_bloc = false;
  Commande courante;
  int boucles = 0;
  while (std::getline(in, l)) {
    ++numero;
    if (l.starts_with("```")) {
      if (bloc_sh || autre_bloc) {
        bloc_sh = autre_bloc = false;
      } else {
        (l == "```sh" ? bloc_sh : autre_bloc) = true;
      }
      continue;
    }
    if (autre_bloc) continue;
    if (bloc_sh) {
      const std::string t = sans_commentaire(l);
      if (t.empty()) continue;
      if (courante.texte.empty()) courante.ligne = numero;
      courante.texte += (courante.texte.empty() ? "" : "\n") + t;
      if (t.starts_with("for ")) ++boucles;
      if (t == "done") --boucles;
      if (boucles == 0 && !t.ends_with("|") && !t.ends_with("\\")) {
        r.push_back(courante);
        courante = {};
      }
      continue;
    }
    // Inline code spans.
    for (std::size_t d = l.find('`'); d != std::string::npos; d = l.find('`', d + 1)) {
      const std::size_t f = l.find('`', d + 1);
      if (f == std::string::npos) break;
      const std::string span = l.substr(d + 1, f - d - 1);
      std::istringstream mots(span);
      std::string mot;
      while (mots >> mot && mot.find('=') != std::string::npos && !mot.starts_with("-")) {
      }
      // A synopsis ("scripts/run [EXAMPLE]"), a folder or a file the tests
      // leave in build/ is no command.
      const bool notre = mot.starts_with("scripts/") || mot.starts_with("build/longemur");
      if (notre && !mot.ends_with("/") && span.find('[') == std::string::npos)
        r.push_back({span, numero});
      d = f;
    }
  }
  return r;
}

// The words of one simple command, quotes removed; redirections dropped.
std::vector<std::string> mots(const std::string& segment) {
  std::vector<std::string> v;
  std::string mot;
  bool dans_mot = false;
  char guillemet = 0;
  for (const char c : segment + " ") {
    if (guillemet != 0) {
      if (c == guillemet)
        guillemet = 0;
      else
        mot += c;
    } else if (c == '\'' || c == '"') {
      guillemet = c;
      dans_mot = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (dans_mot) v.push_back(mot);
      mot.clear();
      dans_mot = false;
    } else {
      mot += c;
      dans_mot = true;
    }
  }
  std::vector<std::string> r;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == ">" || v[i] == ">>" || v[i] == "<" || v[i] == "2>") {
      ++i;  // and its file
    } else if (!v[i].starts_with(">") && !v[i].starts_with("2>")) {
      r.push_back(v[i]);
    }
  }
  return r;
}

// The simple commands of a command line: split at pipes, "&&", "||", ';' and
// line breaks outside quotes.
std::vector<std::string> segments(const std::string& texte) {
  std::vector<std::string> r;
  std::string s;
  char guillemet = 0;
  for (std::size_t i = 0; i < texte.size(); ++i) {
    const char c = texte[i];
    if (guillemet != 0) {
      if (c == guillemet) guillemet = 0;
      s += c;
    } else if (c == '\'' || c == '"') {
      guillemet = c;
      s += c;
    } else if (c == '|' || c == ';' || c == '\n' ||
               (c == '&' && i + 1 < texte.size() && texte[i + 1] == '&')) {
      if (i + 1 < texte.size() && (texte[i + 1] == '|' || texte[i + 1] == '&')) ++i;
      r.push_back(s);
      s.clear();
    } else if (c == '\\' && i + 1 < texte.size() && texte[i + 1] == '\n') {
      ++i;
      s += ' ';
    } else {
      s += c;
    }
  }
  r.push_back(s);
  return r;
}

const std::vector<std::string> executables = {"longemur", "longemur-diag", "longemur-check",
                                              "longemur-report"};

// A copy of the repository with build/ standing for this build's folder.
class Readme : public testing::Test {
 protected:
  Readme() {
    Soutien::copie_depot(LONGEMUR_SOURCE_DIR, depot);
    fs::create_directory_symlink(fs::absolute(LONGEMUR_BIN_DIR), depot / "build");
  }
  Soutien::Issue bash(const std::string& script) {
    return Soutien::lance("/bin/bash", {"-c", script}, depot);
  }
  Soutien::RepertoireTemporaire dir;
  fs::path depot = dir.chemin() / "longemur";
};

// What one simple command of ours asks for: its program exists, the paths it
// reads exist in the copy, and its options are accepted (the executables
// parse every option before --help, which then ends them with status 0).
void verifie_segment(const std::vector<std::string>& m, const fs::path& depot) {
  std::size_t debut = 0;
  while (debut < m.size() && m[debut].find('=') != std::string::npos && !m[debut].starts_with("-"))
    ++debut;
  if (debut >= m.size()) return;
  const std::string programme = m[debut];
  std::vector<std::string> arguments(m.begin() + static_cast<long>(debut) + 1, m.end());
  if (programme == "cmake") {
    // cmake --build build --target NAME...: the targets are this build's executables.
    for (std::size_t i = 0; i < arguments.size(); ++i)
      if (arguments[i] == "--target") {
        for (std::size_t k = i + 1; k < arguments.size() && !arguments[k].starts_with("-"); ++k)
          EXPECT_TRUE(fs::exists(depot / "build" / arguments[k])) << arguments[k];
      }
    return;
  }
  if (!programme.starts_with("scripts/") && !programme.starts_with("build/")) return;
  ASSERT_TRUE(fs::exists(depot / programme)) << programme;
  std::string executable = programme;
  if (programme == "scripts/run") {
    // scripts/run's own option: it prints the packages it installs and runs nothing.
    if (arguments == std::vector<std::string>{"--deps-dry-run"}) return;
    if (!arguments.empty() && !arguments.front().starts_with("-")) {
      EXPECT_TRUE(fs::exists(depot / "examples" / arguments.front() / "configuration"))
          << "no example " << arguments.front();
      arguments.erase(arguments.begin());
    }
    executable = "build/longemur";
  } else if (programme == "scripts/fuzz") {
    for (const std::string& a : arguments)
      if (a.find_first_not_of("0123456789") != std::string::npos) {
        EXPECT_TRUE(fs::exists(depot / "fuzz" / (a + ".cpp"))) << "no fuzz target " << a;
      }
    return;
  } else if (programme.starts_with("scripts/")) {
    return;
  }
  // Paths the command reads; the value of --plot is written, in a folder that exists.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string a = arguments[i];
    if (const std::size_t egal = a.find('='); a.starts_with("--") && egal != std::string::npos)
      a = a.substr(egal + 1);
    if (a.find('/') == std::string::npos || a.find('$') != std::string::npos || a.starts_with("-"))
      continue;
    if (i > 0 && arguments[i - 1] == "--sshlogin") continue;  // a machine, not a path
    const bool ecrit = i > 0 && arguments[i - 1] == "--plot";
    EXPECT_TRUE(fs::exists(depot / (ecrit ? fs::path(a).parent_path() : fs::path(a)))) << a;
  }
  // Without --config the program reads "configuration" in the folder it runs
  // in, which a clone's root does not have: every command from the root that
  // reads a configuration must name one.
  bool config = programme == "scripts/run";  // which gives one
  // (--count-adj PATH names the configuration it reads.)
  for (const std::string& a : arguments)
    config = config || a.starts_with("--config") || a.starts_with("--count-adj");
  const std::vector<std::string> sans_configuration = {"test1", "test4", "test5",
                                                       "test7", "test8", "test10"};
  // longemur-report and longemur-analyse take the configuration of a log from
  // the log itself; what follows --plot, --csv, --html or --jsonl is a file
  // or folder they write.
  bool journaux =
      (executable == "build/longemur-report" || executable == "build/longemur-analyse") &&
      !arguments.empty();
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    const bool sortie = i > 0 && (arguments[i - 1] == "--plot" || arguments[i - 1] == "--csv" ||
                                  arguments[i - 1] == "--html" || arguments[i - 1] == "--jsonl");
    journaux = journaux && (sortie || a.starts_with("-") || a.ends_with(".jsonl"));
  }
  // longemur --resume LOG takes the configuration the log names.
  const bool reprise = executable == "build/longemur" &&
                       std::find(arguments.begin(), arguments.end(), "--resume") != arguments.end();
  // longemur-sweep reads its sweep file, which names its configurations.
  const bool lit =
      !journaux && !reprise && executable != "build/longemur-sweep" &&
      (executable != "build/longemur-diag" ||
       (!arguments.empty() && std::find(sans_configuration.begin(), sans_configuration.end(),
                                        arguments.front()) == sans_configuration.end()));
  if (lit && !config) {
    EXPECT_TRUE(fs::exists(depot / "configuration"))
        << executable << " reads the file configuration, absent from the root";
  }
  arguments.push_back("--help");
  const Soutien::Issue r = Soutien::lance((depot / executable).string(), arguments, depot);
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_TRUE(r.sortie.starts_with("usage: ")) << r.sortie.substr(0, 200);
}

TEST_F(Readme, EveryCommandNamesWhatExistsAndOptionsThatAreAccepted) {
  const std::vector<std::string> toutes = pages(depot);
  ASSERT_GT(toutes.size(), 8u);
  int des_notres = 0;
  for (const std::string& page : toutes) {
    const auto liste = commandes(Soutien::lit_fichier(depot / page));
    for (const Commande& c : liste) {
      SCOPED_TRACE(page + ":" + std::to_string(c.ligne) + ": " + c.texte);
      for (const std::string& s : segments(c.texte)) {
        const auto m = mots(s);
        verifie_segment(m, depot);
        for (const std::string& mot : m)
          if (mot.starts_with("build/") || mot.starts_with("scripts/")) ++des_notres;
      }
    }
  }
  EXPECT_GT(des_notres, 40);
}

// The README lists every page of docs/, and every relative link of a page
// ("[text](target)", its "#anchor" aside) names a file of the copy.
TEST_F(Readme, EveryPageIsListedAndEveryLinkLeadsToAFile) {
  const std::string readme = Soutien::lit_fichier(depot / "README.md");
  for (const std::string& page : pages(depot)) {
    SCOPED_TRACE(page);
    if (page != "README.md") {
      EXPECT_NE(readme.find("](" + page + ")"), std::string::npos);
    }
    const std::string texte = Soutien::lit_fichier(depot / page);
    for (std::size_t d = texte.find("]("); d != std::string::npos; d = texte.find("](", d + 2)) {
      const std::size_t f = texte.find(')', d);
      if (f == std::string::npos) break;
      std::string cible = texte.substr(d + 2, f - d - 2);
      if (cible.find("://") != std::string::npos || cible.find(' ') != std::string::npos) continue;
      cible = cible.substr(0, cible.find('#'));
      if (cible.empty()) continue;
      EXPECT_TRUE(fs::is_regular_file((depot / page).parent_path() / cible)) << cible;
    }
  }
}

// The commands that finish in seconds, as the README writes them, and what
// the README says of their end.
struct Rapide {
  std::string commande;
  int statut;
  std::string sortie;  // a text the output holds ("" : anything)
  std::string erreur;  // a text standard error holds ("" : anything)
};

const Rapide rapides[] = {
    {"build/longemur-diag test52 --config examples/salle10/configuration --seed 5", 0,
     "Programme(s) optimal(s) trouve(s):", ""},
    {"build/longemur-diag test52 --config examples/salle10/configuration --set generations=20 "
     "--seed 5",
     2, "Generation 19 : ", "Fatal error: exception Typage.AucunPgmTrouve"},
    {"build/longemur --config examples/salle10/configuration --seed 1 --set generations=5", 0,
     "0 pgm trouves sur 30 essais", ""},
    {"build/longemur-diag test1", 0, "", ""},
    {"build/longemur-diag test2 --config examples/salle10/configuration_dix_lignes", 0,
     "nb_adj: 32", ""},
    {"build/longemur-diag test3 --config examples/salle10/configuration_dix_lignes --seed 1", 0,
     "score final 1 = 160", ""},
    {"build/longemur-diag test4", 2, "", ""},
    {"build/longemur-diag test6 --config examples/salle10/configuration_dix_lignes --seed 1", 0,
     "best = ", ""},
    {"echo 'Si(E, Ouest, Est)' | build/longemur-check --config "
     "examples/grande_salle/configuration --walk 6,4",
     1, "verdict: not optimal", ""},
    {"for room in salle10 couloir grande_salle; do\n"
     "  echo 'Si(Et(Ou(N, NE), Non(E)), Est, Si(Et(Ou(E, SE), Non(S)), Sud, Si(Et(Ou(S, SO), "
     "Non(O)), Ouest, Nord)))' |\n"
     "    build/longemur-check --config examples/$room/configuration > /dev/null && echo "
     "\"$room: optimal\"\n"
     "done",
     0, "salle10: optimal\ncouloir: optimal\ngrande_salle: optimal\n", ""},
};

TEST_F(Readme, QuickCommandsEndAsTheReadmeSays) {
  std::map<std::string, int> montrees;
  for (const std::string& page : pages(depot))
    for (const Commande& c : commandes(Soutien::lit_fichier(depot / page)))
      montrees[c.texte] = c.ligne;
  for (const Rapide& r : rapides) {
    SCOPED_TRACE(r.commande);
    ASSERT_TRUE(montrees.contains(r.commande)) << "no page shows this command any more";
    const Soutien::Issue i = bash(r.commande);
    EXPECT_EQ(i.statut, r.statut) << i.erreur;
    EXPECT_NE(i.sortie.find(r.sortie), std::string::npos) << i.sortie.substr(0, 400);
    EXPECT_NE(i.erreur.find(r.erreur), std::string::npos) << i.erreur.substr(0, 400);
  }
}

const std::string usage =
    "usage: scripts/run [EXAMPLE] [OPTION...] (an EXAMPLE's name comes first)\n";

// scripts/run answers a bad command line before it builds anything.
TEST_F(Readme, ScriptsRunListsTheExamplesForAnUnknownName) {
  const Soutien::Issue inconnu = bash("scripts/run nosuchexample --seed 1");
  EXPECT_EQ(inconnu.statut, 2);
  EXPECT_EQ(inconnu.sortie, "");
  std::vector<std::string> noms;
  for (const auto& e : fs::directory_iterator(depot / "examples"))
    if (fs::exists(e.path() / "configuration")) noms.push_back(e.path().filename().string());
  std::sort(noms.begin(), noms.end());
  std::string liste;
  for (const std::string& n : noms) liste += " " + n;
  EXPECT_EQ(inconnu.erreur, "scripts/run: no example named 'nosuchexample'; the examples are:" +
                                liste + "\n" + usage);
  const Soutien::Issue deux = bash("scripts/run couloir --config examples/salle10/configuration");
  EXPECT_EQ(deux.statut, 2);
  EXPECT_NE(deux.erreur.find("give one"), std::string::npos) << deux.erreur;
}

// An example's name after the options is named as such, with the command in
// the right order; the value of an option that happens to be a name is not.
TEST_F(Readme, ScriptsRunSaysTheExampleComesFirst) {
  const Soutien::Issue apres = bash("scripts/run --seed 7 couloir");
  EXPECT_EQ(apres.statut, 2);
  EXPECT_EQ(apres.sortie, "");
  EXPECT_EQ(apres.erreur,
            "scripts/run: the example's name comes first, before the options: scripts/run "
            "couloir --seed 7\n" +
                usage);
  const Soutien::Issue second = bash("scripts/run salle10 --jobs 2 couloir");
  EXPECT_EQ(second.statut, 2);
  EXPECT_EQ(
      second.erreur,
      "scripts/run: 'couloir' after the options names a second example; give one, first\n" + usage);
  const Soutien::Issue valeur = bash("scripts/run --log couloir --seed 7 salle10");
  EXPECT_EQ(valeur.statut, 2);
  EXPECT_EQ(valeur.erreur,
            "scripts/run: the example's name comes first, before the options: scripts/run "
            "salle10 --log couloir --seed 7\n" +
                usage);
}

}  // namespace
