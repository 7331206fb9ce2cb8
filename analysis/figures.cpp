// The figures of longemur-analyse --plot.
#include "analysis/figures.hpp"

#include "analysis/nom_analyse.hpp"
#include "report/figures_analyse.hpp"

namespace Analyse {

// Turns the analysis into figures. pour_figures copies the measures and lines of descent into the
// structures the report code draws from; trace_figures builds that copy once, then draws each
// named figure to an SVG file in the folder. A figure that fails does not stop the next ones, but
// a missing dependency ends the loop at once.
Rapport::AnalyseLue pour_figures(const BilanLot& a) {
  const auto& p = a.journal->entete.configuration->p;
  Rapport::AnalyseLue r;
  r.nom = a.nom;
  r.optimum = static_cast<long long>(p.nb_essais) * p.nb_adj;
  r.lectures.assign(a.lectures.begin(), a.lectures.end());
  for (const MesuresCourse& c : a.courses) {
    Rapport::SerieAnalyse s;
    s.course = c.numero;
    // The vectors filled here stay parallel: each generation adds one entry to every one of them,
    // so an index means the same generation throughout.
    for (const MesuresGeneration& m : c.generations) {
      s.meilleur.push_back(m.meilleur_tire);
      s.exact_meilleur.push_back(m.exact_meilleur);
      s.arbres.push_back(m.arbres);
      s.fonctions.push_back(m.fonctions);
      s.comportements.push_back(m.comportements);
      s.cartes.push_back(m.cartes);
      s.taille.push_back(m.taille);
      s.efficaces.push_back(m.efficaces);
      s.inefficaces.push_back(m.inefficaces);
      s.non_atteints_grille.push_back(m.non_atteints_grille);
    }
    r.series.push_back(std::move(s));
    for (const Descente& d : c.descentes) {
      Rapport::DescenteLue x{d.course, d.position, {}};
      for (const EtapeDescente& e : d.etapes)
        x.etapes.push_back(
            {e.generation, e.position, e.operateur, e.taille, e.exact, e.effet, e.compact});
      r.descentes.push_back(std::move(x));
    }
  }
  return r;
}

Rapport::TraceConfig config_figures() {
  return Rapport::config_figures_analyse(Rapport::TraceConfig{}, nom_analyse);
}

Rapport::IssueTrace trace_figures(const BilanLot& a, const std::filesystem::path& dossier,
                                  const Plateforme::Entrees& entrees, std::ostream& err,
                                  const Rapport::TraceConfig& config) {
  const Rapport::AnalyseLue lue = pour_figures(a);
  Rapport::IssueTrace pire = Rapport::IssueTrace::Faite;
  for (const std::string_view nom : Rapport::noms_figures_analyse) {
    if (nom == "descent" && lue.descentes.empty()) continue;
    const std::string fichier = (dossier / (std::string(nom) + ".svg")).string();
    const Rapport::IssueTrace t = Rapport::trace(
        config, Rapport::donnees_figure_analyse(lue, nom, a.nom), fichier, err, entrees);
    if (t == Rapport::IssueTrace::Dependance) return t;  // the others would fail alike
    // A later success does not reset this, so one failed figure among several still gives Echec,
    // unless a missing dependency ends the loop first.
    if (t == Rapport::IssueTrace::Echec) pire = t;
  }
  return pire;
}

}  // namespace Analyse
