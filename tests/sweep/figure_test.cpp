// The sweep's figure script on data made here: its effort axis has round ticks
// close enough to read neighbouring efforts apart, written in full. Skipped
// where the python3 the sweep runs has no matplotlib.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commun/python.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/xml.hpp"

namespace {

const std::string script = std::string(LONGEMUR_SOURCE_DIR) + "/sweep/longemur_sweep_plot.py";

// The figure's data for one varied field, pgms, at the efforts given (null: none).
std::string donnees(const std::vector<std::string>& efforts) {
  std::string points;
  for (std::size_t i = 0; i < efforts.size(); ++i)
    points +=
        std::string(i ? "," : "") + "{\"values\": {\"pgms\": " + std::to_string(250 << i) +
        "}, \"runs\": 60, \"rate\": 0.5, \"low\": 0.4, \"high\": 0.6, \"effort\": " + efforts[i] +
        "}";
  return "{\"title\": \"pgms.sweep\", \"dimensions\": [\"pgms\"], \"points\": [" + points + "]}";
}

// "1,300,000" -> 1300000; -1 for a label that is not a whole number written so.
long long nombre(const std::string& etiquette) {
  std::string chiffres;
  for (const char c : etiquette)
    if (c != ',') chiffres += c;
  if (chiffres.empty() || chiffres.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(chiffres);
}

TEST(SweepFigure, TheEffortAxisHasRoundTicksBetweenNeighbouringEfforts) {
  Soutien::RepertoireTemporaire dossier;
  if (Soutien::lance(std::string(Commun::interprete_python()), {"-I", "-c", "import matplotlib"},
                     dossier.chemin())
          .statut != 0)
    GTEST_SKIP() << "python3-matplotlib is not installed: the figure cannot be drawn here";
  struct Cas {
    const char* nom;
    std::vector<std::string> efforts;
    bool entre;  // a tick falls between 364,000 and 409,500
  };
  const std::vector<Cas> cas = {
      {"a decade and more", {"1300000", "364000", "300000", "409500"}, true},
      {"close together", {"364000", "409500", "380000", "null"}, true},
      {"several decades", {"40000000", "364000", "409500", "3000"}, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const Soutien::Issue r =
        Soutien::lance(std::string(Commun::interprete_python()), {"-I", script, "figure.svg"},
                       dossier.chemin(), donnees(c.efforts));
    ASSERT_EQ(r.statut, 0) << r.erreur;
    const Soutien::Document d = Soutien::lit_xml(dossier.lit("figure.svg"));
    ASSERT_TRUE(d) << d.erreurs;
    // The lower panel's y axis (the fourth axis): its tick labels.
    std::vector<long long> graduations;
    for (const xmlNode* n : Soutien::selectionne(
             d, "//svg:g[@id='matplotlib.axis_4']/svg:g[starts-with(@id, 'ytick')]//svg:text")) {
      graduations.push_back(nombre(Soutien::texte(n)));
      EXPECT_GT(graduations.back(), 0) << Soutien::texte(n);
    }
    EXPECT_GE(graduations.size(), 3U);
    EXPECT_LE(graduations.size(), 10U);
    EXPECT_TRUE(std::is_sorted(graduations.begin(), graduations.end()));
    if (c.entre) {
      EXPECT_TRUE(std::any_of(graduations.begin(), graduations.end(),
                              [](long long v) { return v > 364000 && v < 409500; }));
    }
  }
}

}  // namespace
