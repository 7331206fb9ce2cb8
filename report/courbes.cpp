// The success curves of compared samples, as CSV and as the figure's data.
#include <cmath>

#include "platform/sortie.hpp"
#include "report/comparaison.hpp"
#include "report/effort.hpp"

namespace Rapport {

namespace {

// Seventeen significant digits are enough to read back exactly the same double: 0.1 is written
// 0.10000000000000001.
std::string nombre(double v) {
  return Plateforme::formate("%.17g", v);
}

}  // namespace

void imprime_courbes_csv(std::ostream& out, std::span<const Echantillon> e) {
  out << "setting,generation,at_risk,successes,censored,P,S_se,P_low,P_high\n";
  for (const Echantillon& s : e)
    for (const PointCourbe& p : courbe_succes(s.courses)) {
      // The error and the interval may be absent; their fields are then left empty but their
      // commas stay, so that each line keeps the nine columns of the header.
      out << champ_csv(s.nom) << ',' << p.generation << ',' << p.a_risque << ',' << p.succes << ','
          << p.censures << ',' << nombre(p.p) << ',' << (p.erreur ? nombre(*p.erreur) : "") << ','
          << (p.ic ? nombre(p.ic->bas) : "") << ',' << (p.ic ? nombre(p.ic->haut) : "") << '\n';
    }
}

std::string donnees_courbes(std::span<const Echantillon> e, const std::string& titre) {
  std::string j = "{\n  \"title\": " + texte_json(titre) + ",\n  \"curves\": [\n";
  for (std::size_t k = 0; k < e.size(); ++k) {
    std::string g, p, bas, haut;
    for (const PointCourbe& pt : courbe_succes(e[k].courses)) {
      // std::to_string never gives an empty text, so g is empty only before the first point. That
      // one test therefore places the separators of all four lists.
      if (!g.empty()) {
        for (std::string* v : {&g, &p, &bas, &haut}) *v += ", ";
      }
      g += std::to_string(pt.generation);
      p += nombre(pt.p);
      // A point without an interval puts null in both bounds, which keeps the four lists the same
      // length, one index per point.
      bas += pt.ic ? nombre(pt.ic->bas) : std::string("null");
      haut += pt.ic ? nombre(pt.ic->haut) : std::string("null");
    }
    j += "    {\"name\": " + texte_json(e[k].nom) +
         ", \"runs\": " + std::to_string(e[k].nb_courses()) +
         ", \"successes\": " + std::to_string(e[k].succes) + ",\n     \"generation\": [" + g +
         "],\n     \"P\": [" + p + "],\n     \"low\": [" + bas + "],\n     \"high\": [" + haut +
         "]}" + (k + 1 < e.size() ? ",\n" : "\n");
  }
  return j + "  ]\n}\n";
}

}  // namespace Rapport
