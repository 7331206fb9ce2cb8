// The figures of longemur-analyse --plot.
#include "analysis/figures.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "analysis/commande_analyse.hpp"

namespace Analyse {

namespace {

using Json = nlohmann::ordered_json;

Json reel(double v) {
  return std::isfinite(v) ? Json(v) : Json(nullptr);
}

// One run's measures, one array a field.
Json serie(const MesuresCourse& c) {
  Json r = {{"run", c.numero}};
  const auto champ = [&](const char* nom, auto valeur) {
    Json v = Json::array();
    for (const MesuresGeneration& m : c.generations) v.push_back(valeur(m));
    r[nom] = std::move(v);
  };
  using M = MesuresGeneration;
  champ("best", [](const M& m) { return Json(m.meilleur_tire); });
  champ("exact_best", [](const M& m) { return reel(m.exact_meilleur); });
  champ("trees", [](const M& m) { return Json(m.arbres); });
  champ("functions", [](const M& m) { return Json(m.fonctions); });
  champ("behaviours", [](const M& m) { return Json(m.comportements); });
  champ("score_maps", [](const M& m) { return Json(m.cartes); });
  champ("size", [](const M& m) { return reel(m.taille); });
  champ("effective", [](const M& m) { return reel(m.efficaces); });
  champ("ineffective", [](const M& m) { return reel(m.inefficaces); });
  champ("unreached_on_grid", [](const M& m) { return reel(m.non_atteints_grille); });
  return r;
}

const Descente* premiere_descente(const BilanLot& a) {
  for (const MesuresCourse& c : a.courses)
    if (!c.descentes.empty()) return &c.descentes.front();
  return nullptr;
}

}  // namespace

std::string donnees_figure(const BilanLot& a, std::string_view figure) {
  const auto& p = a.journal->entete.configuration->p;
  Json j;
  j["figure"] = figure;
  j["title"] = a.nom;
  j["optimum"] = static_cast<long long>(p.nb_essais) * p.nb_adj;
  j["runs"] = Json::array();
  for (const MesuresCourse& c : a.courses) j["runs"].push_back(serie(c));
  j["descent"] = nullptr;
  if (const Descente* d = premiere_descente(a)) {
    Json e = Json::array();
    for (const EtapeDescente& x : d->etapes)
      e.push_back({{"generation", x.generation},
                   {"size", x.taille},
                   {"exact", reel(x.exact)},
                   {"effect", x.effet}});
    j["descent"] = {{"run", d->course}, {"position", d->position}, {"steps", std::move(e)}};
  }
  // Names of any bytes: invalid UTF-8 becomes U+FFFD rather than an exception.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Rapport::TraceConfig config_figures() {
  Rapport::TraceConfig c;
  c.script = std::string(script_figures());
  c.programme = std::string(nom_analyse);
  c.nom_script = "longemur_analyse_plot.py";
  return c;
}

Rapport::IssueTrace trace_figures(const BilanLot& a, const std::filesystem::path& dossier,
                                  const Plateforme::Entrees& entrees, std::ostream& err,
                                  const Rapport::TraceConfig& config) {
  Rapport::IssueTrace pire = Rapport::IssueTrace::Faite;
  for (const std::string_view nom : noms_figures) {
    if (nom == "descent" && premiere_descente(a) == nullptr) continue;
    const std::string fichier = (dossier / (std::string(nom) + ".svg")).string();
    const Rapport::IssueTrace t =
        Rapport::trace(config, donnees_figure(a, nom), fichier, err, entrees);
    if (t == Rapport::IssueTrace::Dependance) return t;  // the others would fail alike
    if (t == Rapport::IssueTrace::Echec) pire = t;
  }
  return pire;
}

}  // namespace Analyse
