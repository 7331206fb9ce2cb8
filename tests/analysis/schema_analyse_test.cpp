// docs/analysis.schema.json holds what longemur-analyse --jsonl writes: the
// records of a real analysis validate against it with Debian's
// python3-jsonschema, and a record with a field of another type, a missing
// field or an unknown one is refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commun/python.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

const std::string schema = std::string(LONGEMUR_SOURCE_DIR) + "/docs/analysis.schema.json";

// Prints "LINE: message" for each refused record of the file; ends with 1
// when one is refused.
const char* const validation = R"(
import json, sys, jsonschema
schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
v = jsonschema.Draft202012Validator(schema)
refus = 0
with open(sys.argv[2]) as f:
    for n, ligne in enumerate(f, 1):
        for e in v.iter_errors(json.loads(ligne)):
            print("%d: %s" % (n, e.message[:200]))
            refus += 1
sys.exit(1 if refus else 0)
)";

TEST(SchemaAnalyse, RealRecordsValidateAndChangedOnesAreRefused) {
  Soutien::RepertoireTemporaire dir;
  const std::string python(Commun::interprete_python());
  if (Soutien::lance(python, {"-I", "-c", "import jsonschema"}, dir.chemin()).statut != 0)
    GTEST_SKIP() << "python3-jsonschema is not installed";
  dir.ecrit("configuration", Soutien::donnee("run_vecteurs.configuration"));
  ASSERT_EQ(
      Soutien::lance(LONGEMUR_EXE, {"--seed", "101", "--log", "b.jsonl"}, dir.chemin()).statut, 0);
  const Soutien::Issue a = Soutien::lance(
      std::string(LONGEMUR_BIN_DIR) + "/longemur-analyse",
      {"b.jsonl", "--lineage", "--grids", std::string(LONGEMUR_EXAMPLES) + "/salle10/configuration",
       "--jsonl", "a.jsonl"},
      dir.chemin());
  ASSERT_EQ(a.statut, 0) << a.erreur;
  const Soutien::Issue v =
      Soutien::lance(python, {"-I", "-c", validation, schema, "a.jsonl"}, dir.chemin());
  EXPECT_EQ(v.statut, 0) << v.sortie << v.erreur;
  const std::vector<std::string> l = SoutienProgrammes::lignes(dir.lit("a.jsonl"));
  ASSERT_GT(l.size(), 30u);
  // Each record of each kind, changed one way at a time.
  using Json = nlohmann::ordered_json;
  std::vector<Json> changes;
  for (const std::string& x : l) {
    const Json j = Json::parse(x);
    const std::string genre = j["record"];
    if (genre == "generation" && changes.size() < 3) {
      Json t = j;
      t["trees"] = "many";
      changes.push_back(t);
      Json m = j;
      m.erase("exact_best");
      changes.push_back(m);
      Json u = j;
      u["novel"] = 1;
      changes.push_back(u);
    }
    if (genre == "class" && j["grids"].empty()) ADD_FAILURE() << "a class without its verdicts";
    if (genre == "descent") {
      Json t = j;
      t["steps"][0]["effect"] = "sideways";
      changes.push_back(t);
    }
    if (genre == "analysis" || genre == "summary" || genre == "run" || genre == "class" ||
        genre == "descent") {
      Json u = j;
      u["novel"] = 1;
      changes.push_back(u);
    }
  }
  for (const Json& c : changes) {
    SCOPED_TRACE(c.dump().substr(0, 120));
    dir.ecrit("c.jsonl", c.dump() + "\n");
    EXPECT_EQ(
        Soutien::lance(python, {"-I", "-c", validation, schema, "c.jsonl"}, dir.chemin()).statut,
        1);
  }
}

}  // namespace
