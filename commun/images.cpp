// The SVG picture of a program on a grid: cells, score colours, walks, legend.
#include "commun/images.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "platform/sortie.hpp"

namespace Main {

namespace {

using Plateforme::formate;

std::size_t iz(int i) {
  return static_cast<std::size_t>(i);
}

// The anchors of the colour scale (viridis), evenly spaced from 0 to 1: it reads
// from dark to light in grey too, and for the common colour-blindnesses.
constexpr std::array<std::array<int, 3>, 9> ancres = {{{68, 1, 84},
                                                       {71, 44, 122},
                                                       {59, 81, 139},
                                                       {44, 113, 142},
                                                       {33, 144, 141},
                                                       {39, 173, 129},
                                                       {92, 200, 99},
                                                       {170, 220, 50},
                                                       {253, 231, 37}}};

std::array<int, 3> rvb_echelle(double t) {
  t = std::clamp(t, 0.0, 1.0) * static_cast<double>(ancres.size() - 1);
  const std::size_t i = std::min(static_cast<std::size_t>(t), ancres.size() - 2);
  const double f = t - static_cast<double>(i);
  std::array<int, 3> r{};
  for (std::size_t k = 0; k < 3; ++k)
    r[k] = static_cast<int>(std::lround(ancres[i][k] + f * (ancres[i + 1][k] - ancres[i][k])));
  return r;
}

std::string hexa(const std::array<int, 3>& c) {
  return formate("#%02x%02x%02x", c[0], c[1], c[2]);
}

constexpr const char* couleur_mur = "#3b3b3b";
constexpr const char* couleur_bord = "#c8c8c8";
// The walks' colours, in the order of --walk: they stand out on every colour of the scale.
constexpr std::array<const char*, 4> couleurs_marche = {"#e4002b", "#ff7f00", "#e000e0", "#00b7ff"};

// A coordinate in pixels: half pixels are kept, nothing finer.
std::string px(double v) {
  return formate("%g", std::round(v * 2) / 2);
}

std::string texte_case(case_xy c) {
  return formate("(%d,%d)", c.x, c.y);
}

// The spacing of axis labels: every cell when cells are wide enough, else a
// round step that leaves about 24 pixels between labels.
int pas_etiquettes(int cote) {
  for (int pas : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000})
    if (pas * cote >= 24) return pas;
  return 1000;
}

// A rough width in pixels of a line of text at font size 12.
int largeur_texte(std::string_view t, int taille = 12) {
  return static_cast<int>(t.size()) * taille * 3 / 5;
}

}  // namespace

std::string couleur_score(int s, int nb_adj) {
  if (nb_adj <= 0) return hexa(rvb_echelle(1));
  return hexa(rvb_echelle(static_cast<double>(s) / nb_adj));
}

std::string raison_fin(const Eval::grille& g, const parcours& w) {
  // The walk's steps are the program's decisions: step k entered cell k, and
  // the stop is the decision after the last cell entered.
  const std::string etape = "step " + std::to_string(w.entrees.size() + 1) + ": ";
  const int largeur = static_cast<int>(g.size());
  const int hauteur = g.empty() ? 0 : static_cast<int>(g[0].size());
  switch (w.fin) {
    case fin_parcours::PasDeDepart: {
      const bool dedans =
          w.depart.x >= 0 && w.depart.y >= 0 && w.depart.x < largeur && w.depart.y < hauteur;
      return std::string("no walk, the start is ") + (!dedans ? "outside the grid"
                                                      : g[iz(w.depart.x)][iz(w.depart.y)] != 0
                                                          ? "a wall"
                                                          : "a free cell of the border");
    }
    case fin_parcours::Decision:
      return etape + std::string(nom_resultat(w.decision)) + ", a decision that is not a move";
    case fin_parcours::Mur:
      return etape + std::string(nom_resultat(w.decision)) + " into " + texte_case(w.cible) +
             ", a wall";
    case fin_parcours::DejaEntree:
      return etape + std::string(nom_resultat(w.decision)) + " into " + texte_case(w.cible) +
             ", a cell already entered at step " + std::to_string(w.etape_cible);
  }
  return {};
}

std::string echappe_xml(std::string_view t) {
  std::string r;
  r.reserve(t.size());
  for (char c : t) switch (c) {
      case '&':
        r += "&amp;";
        break;
      case '<':
        r += "&lt;";
        break;
      case '>':
        r += "&gt;";
        break;
      case '"':
        r += "&quot;";
        break;
      case '\'':
        r += "&#39;";
        break;
      default:
        r += c;
    }
  return r;
}

geometrie_image geometrie(int largeur, int hauteur, int lignes_titre) {
  geometrie_image geo;
  geo.cote = std::clamp(800 / std::max({largeur, hauteur, 1}), 3, 40);
  // Room on the left for the y labels, above for the title lines and the x labels.
  geo.ox = 12 + largeur_texte(std::to_string(std::max(hauteur - 1, 0)), 11);
  geo.oy = 26 + 18 * lignes_titre;
  return geo;
}

void image_programme(const Eval::grille& g, const carte_scores& c,
                     std::span<const parcours> marches, std::string_view titre, std::ostream& out) {
  const int largeur = static_cast<int>(g.size());
  const int hauteur = g.empty() ? 0 : static_cast<int>(g[0].size());
  if (static_cast<long long>(largeur) * hauteur > max_cases_image)
    throw std::invalid_argument(formate("the grid has %lld cells; a picture draws at most %lld",
                                        static_cast<long long>(largeur) * hauteur,
                                        max_cases_image));

  std::vector<std::string> lignes_titre;
  for (std::size_t debut = 0; debut <= titre.size();) {
    const std::size_t fin = std::min(titre.find('\n', debut), titre.size());
    if (fin > debut) lignes_titre.emplace_back(titre.substr(debut, fin - debut));
    debut = fin + 1;
  }
  const geometrie_image geo = geometrie(largeur, hauteur, static_cast<int>(lignes_titre.size()));
  const int cote = geo.cote;
  const int ox = geo.ox, oy = geo.oy;
  const auto cx = [&](int x) { return ox + x * cote + cote / 2.0; };
  const auto cy = [&](int y) { return oy + y * cote + cote / 2.0; };
  // Walks that share cells are drawn side by side: walk k moves by decale(k) both ways.
  const double trait = std::max(cote / 8.0, 1.0);
  const auto decale = [&](std::size_t k) {
    const double milieu = (static_cast<double>(marches.size()) - 1) / 2;
    return std::clamp((static_cast<double>(k) - milieu) * trait * 1.2, -cote / 3.0, cote / 3.0);
  };

  // Below the grid: the colour scale, the key, the count of complete starts, one line per walk.
  std::vector<std::string> lignes_marches;
  for (const parcours& w : marches) {
    std::string l = "walk from " + texte_case(w.depart) + ": ";
    if (w.fin == fin_parcours::PasDeDepart) {
      l += raison_fin(g, w);
    } else {
      const case_xy ici = w.entrees.empty() ? w.depart : w.entrees.back();
      l += formate("score %d, %zu %s entered; stop at ", w.score, w.entrees.size(),
                   w.entrees.size() == 1 ? "cell" : "cells") +
           texte_case(ici) + ": " + raison_fin(g, w);
    }
    lignes_marches.push_back(std::move(l));
  }
  const std::string complets =
      formate("complete: %d of %d starts score %d", c.nb_complets, c.nb_departs, c.nb_adj) +
      (c.optimal() ? " (optimal on this grid)" : " (not optimal on this grid)");
  const int haut_legende = oy + hauteur * cote + 20;
  const int y_marches = haut_legende + 102;
  int l_svg = std::max(ox + largeur * cote + 16, 460);
  for (const std::string& l : lignes_marches) l_svg = std::max(l_svg, 12 + largeur_texte(l) + 20);
  // Title lines longer than the picture (a long program) are cut; <title> keeps them whole.
  std::string titre_entier;
  for (std::string& l : lignes_titre) {
    titre_entier += (titre_entier.empty() ? "" : "\n") + l;
    const std::size_t place = static_cast<std::size_t>((l_svg - 16) * 5 / (3 * 14));
    if (l.size() > place) l = l.substr(0, place - 3) + "...";
  }
  const int h_svg = y_marches + 18 * static_cast<int>(marches.size()) + 8;

  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << l_svg << "\" height=\"" << h_svg
      << "\" viewBox=\"0 0 " << l_svg << ' ' << h_svg << "\" font-family=\"sans-serif\""
      << " font-size=\"12\" data-cell=\"" << cote << "\" data-ox=\"" << ox << "\" data-oy=\"" << oy
      << "\" data-width=\"" << largeur << "\" data-height=\"" << hauteur << "\">\n";
  out << "<title>" << echappe_xml(titre_entier) << "</title>\n";
  // The colour scale as a gradient, and one arrowhead per walk colour.
  out << "<defs>\n<linearGradient id=\"lg-echelle\">";
  for (std::size_t i = 0; i < ancres.size(); ++i)
    out << "<stop offset=\"" << formate("%g", static_cast<double>(i) / (ancres.size() - 1))
        << "\" stop-color=\"" << hexa(ancres[i]) << "\"/>";
  out << "</linearGradient>\n";
  for (std::size_t k = 0; k < couleurs_marche.size(); ++k)
    out << "<marker id=\"lg-fleche-" << k
        << "\" viewBox=\"0 0 10 10\" refX=\"6\" refY=\"5\" markerWidth=\"3\" markerHeight=\"3\""
           " orient=\"auto\"><path d=\"M0,0L10,5L0,10z\" fill=\""
        << couleurs_marche[k] << "\"/></marker>\n";
  out << "</defs>\n";
  out << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  for (std::size_t i = 0; i < lignes_titre.size(); ++i)
    out << "<text x=\"8\" y=\"" << 24 + 18 * static_cast<int>(i) << "\" font-size=\"14\""
        << (i == 0 ? " font-weight=\"bold\"" : "") << ">" << echappe_xml(lignes_titre[i])
        << "</text>\n";

  // Axis labels: x across the top, y down the left side.
  const int pas = pas_etiquettes(cote);
  out << "<g class=\"axes\" font-size=\"11\" fill=\"#555\">\n";
  for (int x = 0; x < largeur; x += pas)
    out << "<text x=\"" << px(cx(x)) << "\" y=\"" << oy - 5 << "\" text-anchor=\"middle\">" << x
        << "</text>";
  out << '\n';
  for (int y = 0; y < hauteur; y += pas)
    out << "<text x=\"" << ox - 5 << "\" y=\"" << px(cy(y) + 4) << "\" text-anchor=\"end\">" << y
        << "</text>";
  out << "\n</g>\n";

  // One element per cell.
  const bool numeros = cote >= 20;
  out << "<g class=\"cells\" shape-rendering=\"crispEdges\" stroke=\"#ffffff\" stroke-width=\""
      << (cote >= 8 ? 1 : 0) << "\">\n";
  for (int y = 0; y < hauteur; ++y) {
    for (int x = 0; x < largeur; ++x) {
      const int s = c.scores[iz(x)][iz(y)];
      const bool mur = g[iz(x)][iz(y)] != 0;
      out << "<rect x=\"" << ox + x * cote << "\" y=\"" << oy + y * cote << "\" width=\"" << cote
          << "\" height=\"" << cote << "\" data-x=\"" << x << "\" data-y=\"" << y << "\"";
      if (mur) {
        out << " class=\"wall\" fill=\"" << couleur_mur << "\"/>";
      } else if (s < 0) {
        out << " class=\"border\" fill=\"" << couleur_bord << "\"/>";
      } else {
        out << " class=\"start\" data-score=\"" << s << "\""
            << (Eval::a_visiter(g, x, y) ? " data-visit=\"1\"" : "") << " fill=\""
            << couleur_score(s, c.nb_adj) << "\"/>";
      }
    }
    out << '\n';
  }
  out << "</g>\n";

  // Cells to visit: a small ring in the top-left corner, visible on every colour.
  const double r = std::max(cote * 0.1, 0.9);
  out << "<g class=\"visit-marks\" fill=\"white\" stroke=\"black\" stroke-width=\""
      << px(std::max(cote / 40.0, 0.5)) << "\">\n";
  for (int y = 1; y + 1 < hauteur; ++y)
    for (int x = 1; x + 1 < largeur; ++x)
      if (Eval::a_visiter(g, x, y))
        out << "<circle cx=\"" << px(ox + x * cote + r + cote * 0.06) << "\" cy=\""
            << px(oy + y * cote + r + cote * 0.06) << "\" r=\"" << px(r) << "\"/>";
  out << "\n</g>\n";

  if (numeros) {
    out << "<g class=\"scores\" text-anchor=\"middle\" font-size=\"" << cote * 2 / 5 << "\">\n";
    for (int y = 0; y < hauteur; ++y)
      for (int x = 0; x < largeur; ++x) {
        const int s = c.scores[iz(x)][iz(y)];
        if (s < 0) continue;
        // Dark text on the light end of the scale, white on the dark end.
        const bool clair = c.nb_adj > 0 && s * 5 >= c.nb_adj * 3;
        out << "<text x=\"" << px(cx(x)) << "\" y=\"" << px(cy(y) + cote * 0.15) << "\" fill=\""
            << (clair ? "black" : "white") << "\" data-x=\"" << x << "\" data-y=\"" << y << "\">"
            << s << "</text>";
      }
    out << "\n</g>\n";
  }

  // The walks, each as a path with arrowheads, its start and its stop.
  for (std::size_t k = 0; k < marches.size(); ++k) {
    const parcours& w = marches[k];
    const auto cx = [&](int x) { return ox + x * cote + cote / 2.0 + decale(k); };
    const auto cy = [&](int y) { return oy + y * cote + cote / 2.0 + decale(k); };
    const char* couleur = couleurs_marche[k % couleurs_marche.size()];
    std::string points = px(cx(w.depart.x)).append(",").append(px(cy(w.depart.y)));
    std::string cellules;
    for (const case_xy& e : w.entrees) {
      points.append(" ").append(px(cx(e.x))).append(",").append(px(cy(e.y)));
      if (!cellules.empty()) cellules.push_back(' ');
      cellules.append(formate("%d,%d", e.x, e.y));
    }
    out << "<g class=\"walk\" data-from=\"" << w.depart.x << ',' << w.depart.y << "\" data-score=\""
        << w.score << "\">\n";
    out << "<polyline points=\"" << points << "\" fill=\"none\" stroke=\"white\" stroke-width=\""
        << px(trait + 2) << "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
    out << "<polyline class=\"path\" data-cells=\"" << cellules << "\" points=\"" << points
        << "\" fill=\"none\" stroke=\"" << couleur << "\" stroke-width=\"" << px(trait)
        << "\" stroke-linejoin=\"round\" stroke-linecap=\"round\" marker-mid=\"url(#lg-fleche-"
        << k % couleurs_marche.size() << ")\" marker-end=\"url(#lg-fleche-"
        << k % couleurs_marche.size() << ")\"/>\n";
    out << "<circle class=\"start\" data-x=\"" << w.depart.x << "\" data-y=\"" << w.depart.y
        << "\" cx=\"" << px(cx(w.depart.x)) << "\" cy=\"" << px(cy(w.depart.y)) << "\" r=\""
        << px(std::max(cote * 0.32, 2.0)) << "\" fill=\"white\" fill-opacity=\"0.6\" stroke=\""
        << couleur << "\" stroke-width=\"" << px(trait) << "\"/>\n";
    // The stop: a cross where the refused move meets the edge of the cell, a
    // square for a decision that is not a move, a cross on a start that is none.
    const case_xy ici = w.entrees.empty() ? w.depart : w.entrees.back();
    double sx = cx(ici.x), sy = cy(ici.y);
    if (w.fin == fin_parcours::Mur || w.fin == fin_parcours::DejaEntree) {
      sx += (w.cible.x - ici.x) * cote / 2.0;
      sy += (w.cible.y - ici.y) * cote / 2.0;
    }
    const double d = std::max(cote * 0.22, 2.0);
    out << "<g class=\"stop\" data-x=\"" << ici.x << "\" data-y=\"" << ici.y << "\"";
    if (w.fin == fin_parcours::Mur || w.fin == fin_parcours::DejaEntree)
      out << " data-target=\"" << w.cible.x << ',' << w.cible.y << "\"";
    out << ">\n";
    if (w.fin == fin_parcours::Decision)
      out << "<rect x=\"" << px(sx - d) << "\" y=\"" << px(sy - d) << "\" width=\"" << px(2 * d)
          << "\" height=\"" << px(2 * d) << "\" fill=\"" << couleur
          << "\" stroke=\"white\" stroke-width=\"1\"/>\n";
    else
      out << "<path d=\"M" << px(sx - d) << ',' << px(sy - d) << "L" << px(sx + d) << ','
          << px(sy + d) << "M" << px(sx - d) << ',' << px(sy + d) << "L" << px(sx + d) << ','
          << px(sy - d) << "\" stroke=\"" << couleur << "\" stroke-width=\"" << px(trait * 1.5)
          << "\" stroke-linecap=\"round\"/>\n";
    // The reason beside the stop, toward the middle of the grid so that it stays inside.
    const bool a_gauche = ici.x * 2 >= largeur;
    out << "<text class=\"reason\" x=\"" << px(sx + (a_gauche ? -1 : 1) * (d + 4)) << "\" y=\""
        << px(sy - d - 2) << "\" text-anchor=\"" << (a_gauche ? "end" : "start")
        << "\" font-weight=\"bold\" fill=\"" << couleur
        << "\" stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\">"
        << echappe_xml(raison_fin(g, w)) << "</text>\n";
    out << "</g>\n</g>\n";
  }

  // The legend: the colour scale with its ticks, the key to the marks, then the counts.
  const int lb = 240, yb = haut_legende + 14;
  out << "<g class=\"legend\">\n";
  out << "<text x=\"8\" y=\"" << haut_legende << "\">walk score from each start (" << c.nb_adj
      << ": every cell to visit entered)</text>\n";
  out << "<rect x=\"8\" y=\"" << yb << "\" width=\"" << lb
      << "\" height=\"14\" fill=\"url(#lg-echelle)\" stroke=\"#888\"/>\n";
  const int nb_graduations = c.nb_adj >= 4 ? 4 : std::max(c.nb_adj, 1);
  for (int i = 0; i <= nb_graduations; ++i) {
    const int v = std::max(c.nb_adj, 0) * i / nb_graduations;
    const double x = 8 + lb * (c.nb_adj > 0 ? static_cast<double>(v) / c.nb_adj : 1.0);
    out << "<text x=\"" << px(x) << "\" y=\"" << yb + 28 << "\" text-anchor=\"middle\">" << v
        << "</text>";
  }
  out << '\n';
  const int yc = yb + 44;
  out << "<rect x=\"8\" y=\"" << yc - 10 << "\" width=\"12\" height=\"12\" fill=\"" << couleur_mur
      << "\"/><text x=\"24\" y=\"" << yc << "\">wall</text>\n";
  out << "<circle cx=\"72\" cy=\"" << yc - 4 << "\" r=\"4\" fill=\"white\" stroke=\"black\"/>"
      << "<text x=\"80\" y=\"" << yc << "\">cell to visit</text>\n";
  out << "<circle cx=\"170\" cy=\"" << yc - 4 << "\" r=\"5\" fill=\"white\" stroke=\""
      << couleurs_marche[0] << "\" stroke-width=\"2\"/><text x=\"180\" y=\"" << yc
      << "\">start</text>\n";
  out << "<path d=\"M218," << yc - 4 << "h22\" stroke=\"" << couleurs_marche[0]
      << "\" stroke-width=\"3\" marker-end=\"url(#lg-fleche-0)\"/><text x=\"248\" y=\"" << yc
      << "\">walk</text>\n";
  out << "<path d=\"M288," << yc - 8 << "l8,8m-8,0l8,-8\" stroke=\"" << couleurs_marche[0]
      << "\" stroke-width=\"2.5\"/><text x=\"302\" y=\"" << yc << "\">stop</text>\n";
  out << "<text class=\"complete\" x=\"8\" y=\"" << yc + 22 << "\">" << complets << "</text>\n";
  for (std::size_t k = 0; k < lignes_marches.size(); ++k)
    out << "<text class=\"walk-line\" x=\"8\" y=\"" << y_marches + 18 * static_cast<int>(k)
        << "\" fill=\"" << couleurs_marche[k % couleurs_marche.size()] << "\">"
        << echappe_xml(lignes_marches[k]) << "</text>\n";
  out << "</g>\n</svg>\n";
}

}  // namespace Main
