// The figures of the exact analysis: one JSON document a figure.
#include "report/figures_analyse.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

namespace Rapport {

namespace {

using Json = nlohmann::ordered_json;

// A NaN or an infinity becomes null and keeps its place, so the array has the length of v and
// index i still means the same point: {1.5, NaN, 2} gives [1.5,null,2].
Json reels(const std::vector<double>& v) {
  Json r = Json::array();
  for (const double x : v) r.push_back(std::isfinite(x) ? Json(x) : Json(nullptr));
  return r;
}

}  // namespace

// Every document carries the measures of all the series, whatever nom is; only "descent" depends
// on descente. Keys come out in the order they are assigned here, since Json is the ordered kind.
std::string donnees_figure_analyse(const AnalyseLue& a, std::string_view nom,
                                   std::string_view titre, std::size_t descente) {
  Json j;
  j["figure"] = nom;
  j["title"] = titre;
  j["optimum"] = a.optimum;
  j["runs"] = Json::array();
  for (const SerieAnalyse& s : a.series)
    j["runs"].push_back({{"run", s.course},
                         {"best", reels(s.meilleur)},
                         {"exact_best", reels(s.exact_meilleur)},
                         {"trees", reels(s.arbres)},
                         {"functions", reels(s.fonctions)},
                         {"behaviours", reels(s.comportements)},
                         {"score_maps", reels(s.cartes)},
                         {"size", reels(s.taille)},
                         {"effective", reels(s.efficaces)},
                         {"ineffective", reels(s.inefficaces)},
                         {"unreached_on_grid", reels(s.non_atteints_grille)}});
  // Stays null when descente is past the end, which covers an analysis without any line of
  // descent, as the default index 0 is then out of range too.
  j["descent"] = nullptr;
  if (descente < a.descentes.size()) {
    const DescenteLue& d = a.descentes[descente];
    Json e = Json::array();
    for (const EtapeLue& x : d.etapes)
      e.push_back({{"generation", x.generation},
                   {"size", x.taille},
                   {"exact", std::isfinite(x.exact) ? Json(x.exact) : Json(nullptr)},
                   {"effect", x.effet}});
    j["descent"] = {{"run", d.course}, {"position", d.position}, {"steps", std::move(e)}};
  }
  // A name of any bytes: what is not UTF-8 becomes U+FFFD rather than an exception.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// config is a copy, so the caller's own stays as it was, and the fields not set here keep its
// values.
TraceConfig config_figures_analyse(TraceConfig config, std::string_view programme) {
  config.script = std::string(script_figures_analyse());
  config.programme = std::string(programme);
  config.nom_script = "longemur_analyse_plot.py";
  return config;
}

bool figures_de_page(const AnalyseLue& a, const TraceConfig& config, AnalysePage& s,
                     std::ostream& err) {
  const TraceConfig c = config_figures_analyse(config, config.programme);
  // All or nothing: the first figure that fails empties s.figures, so the page gets the whole set
  // or one sentence in its place. The result is false for a missing package and true for another
  // failure.
  for (const std::string_view nom : noms_figures_analyse) {
    if (nom == "descent" && a.descentes.empty()) continue;
    std::string svg;
    // No index is given, so "descent" shows the first line of descent, a.descentes[0].
    const IssueTrace t =
        dessine(c, donnees_figure_analyse(a, nom, a.nom), ".svg", "the page", svg, err);
    if (t == IssueTrace::Dependance) {
      s.figures.clear();
      s.sans_figures = "The figures are left out: python3-matplotlib is not installed.";
      return false;
    }
    if (t == IssueTrace::Echec) {
      s.figures.clear();
      s.sans_figures = "The figures could not be drawn.";
      return true;
    }
    s.figures.emplace_back(nom, std::move(svg));
  }
  return false;
}

}  // namespace Rapport
