// docs/log.schema.json holds what the logs hold: real logs of every kind of
// batch validate against it with Debian's python3-jsonschema, and a record
// with a field of another type, a missing field or an unknown one is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commun/python.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"

namespace {

namespace fs = std::filesystem;

const std::string schema = std::string(LONGEMUR_SOURCE_DIR) + "/docs/log.schema.json";
const std::string salle10 = std::string(LONGEMUR_EXAMPLES) + "/salle10/configuration";

// Validates every line of each log against the schema: prints "FILE:LINE:
// message" for each refused record and ends with 1 when one is, 0 otherwise.
const char* const validation = R"(
import json, sys, jsonschema
schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
v = jsonschema.Draft202012Validator(schema)
refus = 0
for nom in sys.argv[2:]:
    with open(nom) as f:
        for n, ligne in enumerate(f, 1):
            for e in v.iter_errors(json.loads(ligne)):
                print("%s:%d: %s" % (nom, n, e.message[:200]))
                refus += 1
sys.exit(1 if refus else 0)
)";

class SchemaJournal : public testing::Test {
 protected:
  void SetUp() override {
    const Soutien::Issue i = Soutien::lance(std::string(Commun::interprete_python()),
                                            {"-I", "-c", "import jsonschema"}, dir.chemin());
    if (i.statut != 0) GTEST_SKIP() << "python3-jsonschema is not installed";
  }
  Soutien::Issue valide(const std::vector<std::string>& journaux) {
    std::vector<std::string> a = {"-I", "-c", validation, schema};
    a.insert(a.end(), journaux.begin(), journaux.end());
    return Soutien::lance(std::string(Commun::interprete_python()), a, dir.chemin());
  }
  // The log of one command, run in the temporary folder (entree on its
  // standard input).
  std::string journal(const std::string& nom, const std::string& executable,
                      std::vector<std::string> arguments, int statut,
                      const std::optional<std::string>& entree = std::nullopt) {
    arguments.insert(arguments.end(), {"--log", nom});
    const Soutien::Issue r = Soutien::lance(executable, arguments, dir.chemin(), entree);
    EXPECT_EQ(r.statut, statut) << nom << ": " << r.erreur;
    return (dir.chemin() / nom).string();
  }
  Soutien::RepertoireTemporaire dir;
};

TEST_F(SchemaJournal, RealLogsOfEveryKindValidate) {
  const std::string diag = std::string(LONGEMUR_BIN_DIR) + "/longemur-diag";
  const std::vector<std::string> journaux = {
      // Successes with their optimal programs, on 3 runs at a time.
      journal("succes.jsonl", LONGEMUR_EXE,
              {"--config", salle10, "--seed", "1", "--set", "generations=15", "--jobs", "3"}, 0),
      // Crossover: no mutation rate; one run per CPU, which the log describes.
      journal(
          "croisement.jsonl", diag,
          {"test51", "--config", salle10, "--seed", "2", "--set", "generations=4", "--jobs", "0"},
          0),
      // A configuration that cannot be read, then one that is no file, and
      // no --seed: the batch draws its own.
      journal("illisible.jsonl", LONGEMUR_EXE, {"--config", "absent"}, 2),
      journal("tube.jsonl", LONGEMUR_EXE,
              {"--config", "/dev/stdin", "--set", "generations=2", "--set", "pgms=200", "--set",
               "immortels=20"},
              0, Soutien::lit_fichier(salle10)),
  };
  const Soutien::Issue r = valide(journaux);
  EXPECT_EQ(r.statut, 0) << r.sortie << r.erreur;
  EXPECT_EQ(r.sortie, "");
  // What the logs hold: optimal programs, and the configuration's error.
  EXPECT_NE(dir.lit("succes.jsonl").find("\"simplified_verified\":true"), std::string::npos);
  EXPECT_NE(dir.lit("illisible.jsonl").find("\"record\":\"error\""), std::string::npos);
  EXPECT_NE(dir.lit("croisement.jsonl").find("\"cpus\":{\"online\":"), std::string::npos);
}

TEST_F(SchemaJournal, ARecordWithAFieldOfTheWrongTypeIsRefused) {
  const std::string vrai =
      journal("vrai.jsonl", LONGEMUR_EXE,
              {"--config", salle10, "--seed", "1", "--set", "generations=2"}, 0);
  const std::string texte = dir.lit("vrai.jsonl");
  ASSERT_EQ(valide({vrai}).statut, 0);
  // Each change of one field of one record, and the record it must be refused in.
  struct Cas {
    std::string de, vers;
  };
  const Cas cas[] = {
      {"\"seed\":1,", "\"seed\":\"1\","},                                // a seed as text
      {"\"best\":", "\"best\":-"},                                       // a negative score
      {"\"optimal\":false", "\"optimal\":0"},                            // a number for a boolean
      {"\"format\":1", "\"format\":2"},                                  // another layout
      {"\"nb_pgms\":1000", "\"nb_pgms\":1000.5"},                        // a fraction of a program
      {"\"found\":0", "\"found\":null"},                                 // a count missing
      {"\"record\":\"summary\"", "\"record\":\"summary\",\"extra\":1"},  // a field it does not name
      {"\"runs_at_a_time\":1,", ""},                                     // a required field dropped
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.de + " -> " + c.vers);
    const std::size_t ou = texte.find(c.de);
    ASSERT_NE(ou, std::string::npos);
    std::string faux = texte;
    faux.replace(ou, c.de.size(), c.vers);
    const fs::path f = dir.ecrit("faux.jsonl", faux);
    const Soutien::Issue r = valide({f.string()});
    EXPECT_EQ(r.statut, 1) << r.erreur;
    EXPECT_NE(r.sortie.find("faux.jsonl:"), std::string::npos) << r.sortie;
  }
}

}  // namespace
