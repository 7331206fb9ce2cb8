// The SVG picture of a program on a grid: cells, score colours, walks, legend.
#include "commun/images.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/sortie.hpp"

namespace Commun {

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

// The spacing of axis labels: every cell when cells are wide enough, else a
// round step that leaves about 24 pixels between labels.
int pas_etiquettes(int cote) {
  for (int pas : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000})
    if (pas * cote >= 24) return pas;
  return 1000;
}

// A rough width in pixels of a line of text at font size 12.
int largeur_texte(std::string_view t, int taille = 12) {
  return static_cast<int>(nb_caracteres(t)) * taille * 3 / 5;
}

}  // namespace

std::string couleur_score(int s, int nb_adj) {
  if (nb_adj <= 0) return hexa(rvb_echelle(1));
  return hexa(rvb_echelle(static_cast<double>(s) / nb_adj));
}

namespace {

// The character that starts at t[i] and its length in bytes, or a length of 0
// when t[i] starts no well-formed UTF-8 sequence (a stray continuation byte, a
// sequence cut short, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t lit_caractere(std::string_view t, std::size_t i, char32_t& c) {
  const auto octet = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
  const unsigned char b = octet(i);
  if (b < 0x80) {
    c = b;
    return 1;
  }
  std::size_t n = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    c = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    c = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    c = b & 0x07u;
  } else {
    return 0;
  }
  if (t.size() - i < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((octet(i + k) & 0xC0u) != 0x80u) return 0;
    c = (c << 6) | (octet(i + k) & 0x3Fu);
  }
  if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  return n;
}

// The characters of XML 1.0.
bool caractere_xml(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

constexpr std::string_view remplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string texte_xml(std::string_view t) {
  std::string r;
  r.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    char32_t c = 0;
    const std::size_t n = lit_caractere(t, i, c);
    if (n == 0 || !caractere_xml(c)) {
      r += remplacement;
      i += std::max<std::size_t>(n, 1);
    } else {
      r.append(t.substr(i, n));
      i += n;
    }
  }
  return r;
}

std::string echappe_xml(std::string_view t) {
  const std::string valide = texte_xml(t);
  std::string r;
  r.reserve(valide.size());
  for (char c : valide) switch (c) {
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

std::size_t nb_caracteres(std::string_view t) {
  return static_cast<std::size_t>(std::count_if(
      t.begin(), t.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u; }));
}

std::string_view debut_caracteres(std::string_view t, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < t.size(); ++k) do
      ++i;
    while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0u) == 0x80u);
  return t.substr(0, i);
}

GeometrieImage geometrie(int largeur, int hauteur, int lignes_titre, int cote_max) {
  GeometrieImage geo;
  geo.cote = std::clamp(800 / std::max({largeur, hauteur, 1}), 3, std::max(cote_max, 3));
  // Room on the left for the y labels, above for the title lines and the x labels.
  geo.ox = 12 + largeur_texte(std::to_string(std::max(hauteur - 1, 0)), 11);
  geo.oy = 26 + 18 * lignes_titre;
  return geo;
}

namespace {

// One line of a picture's title as it is drawn: its wrapped lines, and the
// whole line when they had to cut it.
struct LigneTitre {
  std::vector<std::string> lignes;
  std::optional<std::string> entiere;
};

// ligne wrapped in lines of at most place characters, after a blank where one
// falls in the second half of the line, on at most max_lignes lines; the last
// is cut with "..." when the text goes on.
LigneTitre plie(std::string_view ligne, std::size_t place, std::size_t max_lignes) {
  LigneTitre r;
  place = std::max<std::size_t>(place, 8);
  const std::string_view entiere = ligne;
  while (!ligne.empty()) {
    if (nb_caracteres(ligne) <= place) {
      r.lignes.emplace_back(ligne);
      break;
    }
    if (r.lignes.size() + 1 >= max_lignes) {
      r.lignes.push_back(std::string(debut_caracteres(ligne, place - 3)) + "...");
      r.entiere = std::string(entiere);
      break;
    }
    const std::string_view tete = debut_caracteres(ligne, place);
    std::size_t coupe = tete.rfind(' ');
    if (coupe == std::string_view::npos || coupe < tete.size() / 2) coupe = tete.size();
    r.lignes.emplace_back(ligne.substr(0, coupe));
    ligne.remove_prefix(coupe);
    while (!ligne.empty() && ligne.front() == ' ') ligne.remove_prefix(1);
  }
  return r;
}

// The ticks of a colour scale lb pixels long from 0 to nb_adj: at most five,
// fewer when their labels would not fit side by side. In 64 bits, for any nb_adj.
std::vector<long long> graduations(int nb_adj, int lb) {
  const long long n = std::max(nb_adj, 0);
  long long nb = std::clamp<long long>(n, 1, 4);
  const int etiquette = largeur_texte(std::to_string(n)) + 8;
  while (nb > 1 && lb / nb < etiquette) --nb;
  std::vector<long long> r;
  for (long long i = 0; i <= nb; ++i) r.push_back(n * i / nb);
  return r;
}

// Where the picture's parts go: the grid's size, its cells' side and origin,
// and how far walk k is shifted so that walks sharing cells lie side by side.
struct Plan {
  int largeur = 0, hauteur = 0, cote = 0, ox = 0, oy = 0;
  double trait = 1;
  std::size_t nb_marches = 0;

  double cx(int x) const { return ox + x * cote + cote / 2.0; }
  double cy(int y) const { return oy + y * cote + cote / 2.0; }
  double decale(std::size_t k) const {
    const double milieu = (static_cast<double>(nb_marches) - 1) / 2;
    return std::clamp((static_cast<double>(k) - milieu) * trait * 1.2, -cote / 3.0, cote / 3.0);
  }
};

// The whole layout, decided before anything is written.
struct MiseEnPage {
  Plan plan;
  std::vector<std::string> lignes_entieres;  // the title's lines, made XML-safe
  std::vector<LigneTitre> lignes_titre;      // the same, wrapped to the picture's width
  std::vector<std::string> textes_marches;   // one line per walk under the legend
  int l_svg = 0, h_svg = 0, haut_legende = 0, y_marches = 0;
};

// Title lines wrap to the picture's width (a long program), which the walks'
// lines under the legend may widen; the grid's cells shrink to make room for them.
MiseEnPage met_en_page(const Eval::grille& g, std::span<const Parcours> marches,
                       std::string_view titre, const OptionsImage& o) {
  MiseEnPage m;
  Plan& p = m.plan;
  p.largeur = static_cast<int>(g.size());
  p.hauteur = g.empty() ? 0 : static_cast<int>(g[0].size());
  p.nb_marches = marches.size();
  for (std::size_t debut = 0; debut <= titre.size();) {
    const std::size_t fin = std::min(titre.find('\n', debut), titre.size());
    if (fin > debut) m.lignes_entieres.push_back(texte_xml(titre.substr(debut, fin - debut)));
    debut = fin + 1;
  }
  if (o.lignes_marches)
    for (const Parcours& w : marches) m.textes_marches.push_back(description_marche(g, w));
  const GeometrieImage sans_titre = geometrie(p.largeur, p.hauteur, 0, o.cote_max);
  p.cote = sans_titre.cote;
  m.l_svg = std::max(sans_titre.ox + p.largeur * p.cote + 16, 460);
  for (const std::string& l : m.textes_marches)
    m.l_svg = std::max(m.l_svg, 12 + largeur_texte(l) + 20);
  // Indented after their first line; <title> keeps them whole.
  const std::size_t place = static_cast<std::size_t>((m.l_svg - 28) * 5 / (3 * 14));
  int nb_lignes_titre = 0;
  for (const std::string& l : m.lignes_entieres) {
    m.lignes_titre.push_back(plie(l, place, 4));
    nb_lignes_titre += static_cast<int>(m.lignes_titre.back().lignes.size());
  }
  const GeometrieImage geo = geometrie(p.largeur, p.hauteur, nb_lignes_titre, o.cote_max);
  p.ox = geo.ox;
  p.oy = geo.oy;
  p.trait = std::max(p.cote / 8.0, 1.0);
  // Below the grid: the colour scale, the key, the count of complete starts, one line per walk.
  m.haut_legende = p.oy + p.hauteur * p.cote + 20;
  m.y_marches = m.haut_legende + 102;
  m.h_svg = m.y_marches + 18 * static_cast<int>(m.textes_marches.size()) + 8;
  return m;
}

// The <svg> element's opening, the whole title, the colour scale's gradient,
// the background and the wrapped title lines.
void ecrit_en_tete(const MiseEnPage& m, std::ostream& out) {
  const Plan& p = m.plan;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << m.l_svg << "\" height=\""
      << m.h_svg << "\" viewBox=\"0 0 " << m.l_svg << ' ' << m.h_svg
      << "\" font-family=\"sans-serif\""
      << " font-size=\"12\" data-cell=\"" << p.cote << "\" data-ox=\"" << p.ox << "\" data-oy=\""
      << p.oy << "\" data-width=\"" << p.largeur << "\" data-height=\"" << p.hauteur << "\">\n";
  std::string titre_entier;
  for (const std::string& l : m.lignes_entieres)
    titre_entier += (titre_entier.empty() ? "" : "\n") + l;
  out << "<title>" << echappe_xml(titre_entier) << "</title>\n";
  out << "<defs>\n<linearGradient id=\"lg-echelle\">";
  for (std::size_t i = 0; i < ancres.size(); ++i)
    out << "<stop offset=\"" << formate("%g", static_cast<double>(i) / (ancres.size() - 1))
        << "\" stop-color=\"" << hexa(ancres[i]) << "\"/>";
  out << "</linearGradient>\n</defs>\n";
  out << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  int y_titre = 24;
  for (std::size_t i = 0; i < m.lignes_titre.size(); ++i) {
    const LigneTitre& t = m.lignes_titre[i];
    out << "<g class=\"title-line\" font-size=\"14\"" << (i == 0 ? " font-weight=\"bold\"" : "")
        << ">";
    if (t.entiere) out << "<title>" << echappe_xml(*t.entiere) << "</title>";
    for (std::size_t k = 0; k < t.lignes.size(); ++k, y_titre += 18)
      out << "<text x=\"" << (k == 0 ? 8 : 20) << "\" y=\"" << y_titre << "\">"
          << echappe_xml(t.lignes[k]) << "</text>";
    out << "</g>\n";
  }
}

// Axis labels: x across the top, y down the left side.
void ecrit_axes(const Plan& p, std::ostream& out) {
  const int pas = pas_etiquettes(p.cote);
  out << "<g class=\"axes\" font-size=\"11\" fill=\"#555\">\n";
  for (int x = 0; x < p.largeur; x += pas)
    out << "<text x=\"" << px(p.cx(x)) << "\" y=\"" << p.oy - 5 << "\" text-anchor=\"middle\">" << x
        << "</text>";
  out << '\n';
  for (int y = 0; y < p.hauteur; y += pas)
    out << "<text x=\"" << p.ox - 5 << "\" y=\"" << px(p.cy(y) + 4) << "\" text-anchor=\"end\">"
        << y << "</text>";
  out << "\n</g>\n";
}

// One element per cell, then a small ring in the top-left corner of each cell
// to visit, visible on every colour.
void ecrit_cases(const Eval::grille& g, const CarteScores& c, const Plan& p, std::ostream& out) {
  const int cote = p.cote;
  out << "<g class=\"cells\" shape-rendering=\"crispEdges\" stroke=\"#ffffff\" stroke-width=\""
      << (cote >= 8 ? 1 : 0) << "\">\n";
  for (int y = 0; y < p.hauteur; ++y) {
    for (int x = 0; x < p.largeur; ++x) {
      const int s = c.scores[iz(x)][iz(y)];
      const bool mur = g[iz(x)][iz(y)] != 0;
      out << "<rect x=\"" << p.ox + x * cote << "\" y=\"" << p.oy + y * cote << "\" width=\""
          << cote << "\" height=\"" << cote << "\" data-x=\"" << x << "\" data-y=\"" << y << "\"";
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
  const double r = std::max(cote * 0.1, 0.9);
  out << "<g class=\"visit-marks\" fill=\"white\" stroke=\"black\" stroke-width=\""
      << px(std::max(cote / 40.0, 0.5)) << "\">\n";
  for (int y = 1; y + 1 < p.hauteur; ++y)
    for (int x = 1; x + 1 < p.largeur; ++x)
      if (Eval::a_visiter(g, x, y))
        out << "<circle cx=\"" << px(p.ox + x * cote + r + cote * 0.06) << "\" cy=\""
            << px(p.oy + y * cote + r + cote * 0.06) << "\" r=\"" << px(r) << "\"/>";
  out << "\n</g>\n";
}

// A triangle of half-size a pointing from avant to e, on the edge between the
// two cells' middles (mx, my), as SVG path data.
std::string fleche(CaseXY avant, CaseXY e, double mx, double my, double a) {
  const double dx = e.x > avant.x ? 1 : e.x < avant.x ? -1 : 0;
  const double dy = e.y > avant.y ? 1 : e.y < avant.y ? -1 : 0;
  return std::string("M")
      .append(px(mx + dx * a))
      .append(",")
      .append(px(my + dy * a))
      .append("L")
      .append(px(mx - dx * a - dy * a))
      .append(",")
      .append(px(my - dy * a + dx * a))
      .append("L")
      .append(px(mx - dx * a + dy * a))
      .append(",")
      .append(px(my - dy * a - dx * a))
      .append("z");
}

// The stop of walk w drawn at (sx, sy): a square in the cell's lower right
// corner for a decision that is not a move, else a cross.
void ecrit_arret(const Eval::grille& g, const Parcours& w, CaseXY ici, double sx, double sy,
                 const char* couleur, const Plan& p, std::ostream& out) {
  const int cote = p.cote;
  out << "<g class=\"stop\" data-x=\"" << ici.x << "\" data-y=\"" << ici.y << "\"";
  if (w.fin == FinParcours::Mur || w.fin == FinParcours::DejaEntree)
    out << " data-target=\"" << w.cible.x << ',' << w.cible.y << "\"";
  out << "><title>" << echappe_xml(raison_fin(g, w)) << "</title>\n";
  if (w.fin == FinParcours::Decision) {
    const double d = std::max(cote * 0.12, 1.5);
    out << "<rect x=\"" << px(sx + cote * 0.3 - d) << "\" y=\"" << px(sy + cote * 0.3 - d)
        << "\" width=\"" << px(2 * d) << "\" height=\"" << px(2 * d) << "\" fill=\"" << couleur
        << "\" stroke=\"white\" stroke-width=\"1\"/>\n";
  } else {
    const double d = std::max(cote * 0.16, 2.0);
    out << "<path d=\"M" << px(sx - d) << ',' << px(sy - d) << "L" << px(sx + d) << ','
        << px(sy + d) << "M" << px(sx - d) << ',' << px(sy + d) << "L" << px(sx + d) << ','
        << px(sy - d) << "\" stroke=\"" << couleur << "\" stroke-width=\"" << px(p.trait * 1.5)
        << "\" stroke-linecap=\"round\"/>\n";
  }
  out << "</g>\n";
}

// Walk k as a path from its start (a ring) with an arrowhead at every crossing
// from cell to cell, and its stop. It stays clear of the cells' middles, where
// the numbers are: the arrowheads sit on the cells' edges, the ring goes round
// the number, the stop is on an edge or in a corner.
void ecrit_marche(const Eval::grille& g, const Parcours& w, std::size_t k, const Plan& p,
                  std::ostream& out) {
  const double decale = p.decale(k), trait = p.trait;
  const auto cx = [&](int x) { return p.cx(x) + decale; };
  const auto cy = [&](int y) { return p.cy(y) + decale; };
  const char* couleur = couleurs_marche[k % couleurs_marche.size()];
  std::string points = px(cx(w.depart.x)).append(",").append(px(cy(w.depart.y)));
  std::string cellules, fleches;
  const double a = std::max(trait * 1.3, 2.0);
  CaseXY avant = w.depart;
  for (const CaseXY& e : w.entrees) {
    points.append(" ").append(px(cx(e.x))).append(",").append(px(cy(e.y)));
    if (!cellules.empty()) cellules.push_back(' ');
    cellules.append(formate("%d,%d", e.x, e.y));
    fleches += fleche(avant, e, (cx(avant.x) + cx(e.x)) / 2, (cy(avant.y) + cy(e.y)) / 2, a);
    avant = e;
  }
  out << "<g class=\"walk\" data-from=\"" << w.depart.x << ',' << w.depart.y << "\" data-score=\""
      << w.score << "\">\n";
  out << "<polyline points=\"" << points << "\" fill=\"none\" stroke=\"white\" stroke-width=\""
      << px(trait + 2) << "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
  out << "<polyline class=\"path\" data-cells=\"" << cellules << "\" points=\"" << points
      << "\" fill=\"none\" stroke=\"" << couleur << "\" stroke-width=\"" << px(trait)
      << "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
  if (!fleches.empty())
    out << "<path class=\"arrows\" d=\"" << fleches << "\" fill=\"" << couleur
        << "\" stroke=\"white\" stroke-width=\"" << px(std::max(trait / 4, 0.5)) << "\"/>\n";
  // The ring is round the cell's middle whatever the walk's shift, so that it
  // goes round the number.
  out << "<circle class=\"start\" data-x=\"" << w.depart.x << "\" data-y=\"" << w.depart.y
      << "\" cx=\"" << px(cx(w.depart.x) - decale) << "\" cy=\"" << px(cy(w.depart.y) - decale)
      << "\" r=\"" << px(std::max(p.cote * 0.4, 2.0)) << "\" fill=\"none\" stroke=\"" << couleur
      << "\" stroke-width=\"" << px(trait) << "\"/>\n";
  // The stop: where the refused move meets the edge of the cell, else in the
  // cell (a decision that is not a move, a start that is none).
  const CaseXY ici = w.entrees.empty() ? w.depart : w.entrees.back();
  double sx = cx(ici.x), sy = cy(ici.y);
  if (w.fin == FinParcours::Mur || w.fin == FinParcours::DejaEntree) {
    sx += (w.cible.x - ici.x) * p.cote / 2.0;
    sy += (w.cible.y - ici.y) * p.cote / 2.0;
  }
  ecrit_arret(g, w, ici, sx, sy, couleur, p, out);
  out << "</g>\n";
}

// The numbers above the walks, each on a halo of its cell's colour, where cells
// are wide enough to hold them.
void ecrit_nombres(const CarteScores& c, const Plan& p, std::ostream& out) {
  const int cote = p.cote;
  if (cote < 20) return;
  out << "<g class=\"scores\" text-anchor=\"middle\" font-size=\"" << cote * 2 / 5
      << "\" stroke-width=\"" << px(std::max(cote * 0.16, 2.0))
      << "\" stroke-linejoin=\"round\" paint-order=\"stroke\">\n";
  for (int y = 0; y < p.hauteur; ++y)
    for (int x = 0; x < p.largeur; ++x) {
      const int s = c.scores[iz(x)][iz(y)];
      if (s < 0) continue;
      // Dark text on the light end of the scale, white on the dark end.
      const bool clair =
          c.nb_adj > 0 && static_cast<long long>(s) * 5 >= static_cast<long long>(c.nb_adj) * 3;
      out << "<text x=\"" << px(p.cx(x)) << "\" y=\"" << px(p.cy(y) + cote * 0.15) << "\" fill=\""
          << (clair ? "black" : "white") << "\" stroke=\"" << couleur_score(s, c.nb_adj)
          << "\" data-x=\"" << x << "\" data-y=\"" << y << "\">" << s << "</text>";
    }
  out << "\n</g>\n";
}

// The key to the marks, on one line at height yc.
void ecrit_cle(int yc, std::ostream& out) {
  const char* rouge = couleurs_marche[0];
  out << "<rect x=\"8\" y=\"" << yc - 10 << "\" width=\"12\" height=\"12\" fill=\"" << couleur_mur
      << "\"/><text x=\"24\" y=\"" << yc << "\">wall</text>\n";
  out << "<circle cx=\"72\" cy=\"" << yc - 4 << "\" r=\"4\" fill=\"white\" stroke=\"black\"/>"
      << "<text x=\"80\" y=\"" << yc << "\">cell to visit</text>\n";
  out << "<circle cx=\"170\" cy=\"" << yc - 4 << "\" r=\"5\" fill=\"none\" stroke=\"" << rouge
      << "\" stroke-width=\"2\"/><text x=\"180\" y=\"" << yc << "\">start</text>\n";
  out << "<path d=\"M218," << yc - 4 << "h22\" stroke=\"" << rouge
      << "\" stroke-width=\"3\"/><path d=\"M242," << yc - 4 << "l-8,-5v10z\" fill=\"" << rouge
      << "\"/><text x=\"248\" y=\"" << yc << "\">walk</text>\n";
  out << "<path d=\"M288," << yc - 8 << "l8,8m-8,0l8,-8\" stroke=\"" << rouge
      << "\" stroke-width=\"2.5\"/><text x=\"302\" y=\"" << yc << "\">stop</text>\n";
}

// The legend: the colour scale with its ticks, the key to the marks, the count
// of complete starts, then the walks' lines.
void ecrit_legende(const CarteScores& c, const MiseEnPage& m, std::ostream& out) {
  const int lb = 240, yb = m.haut_legende + 14;
  out << "<g class=\"legend\">\n";
  out << "<text x=\"8\" y=\"" << m.haut_legende << "\">walk score from each start (" << c.nb_adj
      << ": every cell to visit entered)</text>\n";
  out << "<rect x=\"8\" y=\"" << yb << "\" width=\"" << lb
      << "\" height=\"14\" fill=\"url(#lg-echelle)\" stroke=\"#888\"/>\n";
  for (const long long v : graduations(c.nb_adj, lb)) {
    const double x = 8 + lb * (c.nb_adj > 0 ? static_cast<double>(v) / c.nb_adj : 1.0);
    out << "<text class=\"tick\" x=\"" << px(x) << "\" y=\"" << yb + 28
        << "\" text-anchor=\"middle\">" << v << "</text>";
  }
  out << '\n';
  const int yc = yb + 44;
  ecrit_cle(yc, out);
  const std::string complets =
      formate("complete: %d of %d starts score %d", c.nb_complets, c.nb_departs, c.nb_adj) +
      (c.optimal() ? " (optimal on this grid)" : " (not optimal on this grid)");
  out << "<text class=\"complete\" x=\"8\" y=\"" << yc + 22 << "\">" << complets << "</text>\n";
  for (std::size_t k = 0; k < m.textes_marches.size(); ++k)
    out << "<text class=\"walk-line\" x=\"8\" y=\"" << m.y_marches + 18 * static_cast<int>(k)
        << "\" fill=\"" << couleurs_marche[k % couleurs_marche.size()] << "\">"
        << echappe_xml(m.textes_marches[k]) << "</text>\n";
  out << "</g>\n";
}

}  // namespace

void image_programme(const Eval::grille& g, const CarteScores& c, std::span<const Parcours> marches,
                     std::string_view titre, std::ostream& out, const OptionsImage& o) {
  const long long nb_cases =
      static_cast<long long>(g.size()) * static_cast<long long>(g.empty() ? 0 : g[0].size());
  if (nb_cases > max_cases_image)
    throw std::invalid_argument(formate("the grid has %lld cells; a picture draws at most %lld",
                                        nb_cases, max_cases_image));
  const MiseEnPage m = met_en_page(g, marches, titre, o);
  ecrit_en_tete(m, out);
  ecrit_axes(m.plan, out);
  ecrit_cases(g, c, m.plan, out);
  out << "<g class=\"walks\">\n";
  for (std::size_t k = 0; k < marches.size(); ++k) ecrit_marche(g, marches[k], k, m.plan, out);
  out << "</g>\n";
  ecrit_nombres(c, m.plan, out);
  ecrit_legende(c, m, out);
  out << "</svg>\n";
}

}  // namespace Commun
