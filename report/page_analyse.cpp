// The exact analysis's sections of a batch's page.
#include "report/page_analyse.hpp"

#include <cmath>
#include <stdexcept>

#include "commun/images.hpp"
#include "commun/verification.hpp"
#include "platform/sortie.hpp"
#include "report/page_lot.hpp"
#include "trees/util.hpp"

namespace Rapport {

namespace {

using Plateforme::formate;

std::string e(std::string_view t) {
  return Commun::echappe_xml(t);
}

// The neighbours in the order of a reading's bits: N, NO, NE, O, E, SO, SE, S.
constexpr int voisins[8][2] = {{0, -1}, {-1, -1}, {1, -1}, {-1, 0},
                               {1, 0},  {-1, 1},  {1, 1},  {0, 1}};

// The letters are the French compass points, so 'O' is west and 'E' is east. Any other character,
// "." included, reads as "no move", which matches the dot that glyphe draws in its own default
// case.
const char* nom_mouvement(char m) {
  switch (m) {
    case 'N':
      return "north";
    case 'O':
      return "west";
    case 'E':
      return "east";
    case 'S':
      return "south";
    default:
      return "no move";
  }
}

// What a figure shows, in words, for readers without images.
std::string texte_figure(std::string_view nom) {
  if (nom == "diversity")
    return "Distinct trees, functions, behaviours and score maps by generation";
  if (nom == "size") return "Mean size, effective, ineffective and unreached nodes by generation";
  if (nom == "fitness") return "Best score as sampled against the exact best expected score";
  // Any name not matched above gets the text of the line of descent, so a new figure needs its own
  // test before this line.
  return "The line of descent of an optimal program: exact score and size by generation";
}

// Writes either the figures or the sentence saying why there are none. The SVG text goes through
// base64 and the names through e, so neither can end the attribute that holds it.
void figures(const AnalysePage& s, std::ostream& out) {
  if (s.figures.empty()) {
    out << "<p class=\"note\">" << e(s.sans_figures) << "</p>\n";
    return;
  }
  // As the page's other figures: images of data: addresses, whose style
  // sheets and identifiers stay theirs.
  for (const auto& [nom, svg] : s.figures)
    out << "<img class=\"figure analysis-figure\" data-figure=\"" << e(nom) << "\" alt=\""
        << e(texte_figure(nom)) << "\" src=\"data:image/svg+xml;base64," << base64(svg) << "\">\n";
}

void classes(const AnalysePage& s, std::ostream& out) {
  const AnalyseLue& a = *s.a;
  out << "<h3>Classes of optimal programs (" << a.classes.size() << ")</h3>\n";
  // The heading with its count of 0 is already written; the table, and with it the id class-list,
  // exists only when there is at least one class.
  if (a.classes.empty()) {
    out << "<p>No optimal program: no class.</p>\n";
    return;
  }
  out << "<p>Grouped by behaviour: the move on each reading of the grid, drawn below as the "
         "robot's eight neighbours (dark: a wall) and the move it makes there.</p>\n"
         "<table id=\"class-list\">\n<thead><tr><th>class</th><th>runs</th><th>members</th>"
         "<th>functions</th><th>behaviour</th><th>smallest member</th><th>canonical form</th>"
         "</tr></thead>\n<tbody>\n";
  for (const ClasseLue& c : a.classes) {
    // The run numbers joined by single spaces: runs 3 and 7 give "3 7".
    std::string courses;
    for (const int k : c.courses) {
      if (!courses.empty()) courses += ' ';
      courses += std::to_string(k);
    }
    out << "<tr data-behaviour=\"" << e(c.comportement) << "\"><td>" << c.numero << "</td><td>"
        << courses << "</td><td>" << c.membres << "</td><td>" << c.fonctions
        << "</td><td class=\"glyphs\">";
    // Character i of the behaviour is the move made on a.lectures[i], so the two run in parallel.
    // The loop stops at the shorter one: a behaviour of another length draws fewer glyphs instead
    // of reading past an end.
    for (std::size_t i = 0; i < c.comportement.size() && i < a.lectures.size(); ++i)
      out << glyphe(a.lectures[i], c.comportement[i]);
    out << "</td><td><code>" << e(c.plus_petit) << "</code></td><td><code>" << e(c.canonique)
        << "</code></td></tr>\n";
  }
  out << "</tbody>\n</table>\n";
}

// Four significant digits, so 12.3456 is written 12.35; an infinite or NaN score becomes "-".
std::string exact(double v) {
  return std::isfinite(v) ? formate("%.4g", v) : std::string("-");
}

// Writes one table with a tbody for each descent and a row for each step. Each step's program is
// parsed again from its text and scored on the grid of p, which therefore has to be the grid of
// the batch analysed.
void descentes(const AnalysePage& s, const Experience::parametres& p, std::ostream& out,
               long long max_cellules) {
  const AnalyseLue& a = *s.a;
  out << "<h3>Lines of descent (" << a.descentes.size() << ")</h3>\n";
  if (a.descentes.empty()) {
    out << "<p>No line of descent: the analysis was made without <code>--lineage</code>, or no "
           "run found an optimal program.</p>\n";
    return;
  }
  // The steps of all descents are added up first, so that a page too large is refused before any
  // program is parsed or any map computed.
  std::size_t etapes = 0;
  for (const DescenteLue& d : a.descentes) etapes += d.etapes.size();
  // Widened before the multiplication, so the product is not formed in int.
  const long long cellules = static_cast<long long>(p.largeur) * p.hauteur;
  // Reaching the bound exactly is accepted: 50 steps on a 10 by 10 grid count 5000 and pass a
  // bound of 5000. ecrit_page passes what its own programs leave of the page's bound.
  if (static_cast<long long>(etapes) * cellules > max_cellules)
    throw std::invalid_argument(formate(
        "%zu steps of descent on a grid of %lld cells would put more than %lld walk scores on "
        "the page",
        etapes, cellules, max_cellules));
  out << "<p>Each optimal program's ancestors back to generation 0, one a generation. "
         "<b>show</b> puts that ancestor in the viewer above, with its walk from the cell "
         "chosen; the address keeps the choice (<code>#step=3&amp;start=2,4</code>, steps "
         "counted from 1 down the table).</p>\n<table id=\"descent-list\">\n<thead><tr>"
         "<th>generation</th><th>position</th><th>operator</th><th>size</th><th>exact "
         "score</th><th>effect</th><th>program</th></tr></thead>\n";
  Commun::Verificateur verif(p.grille, p.nb_adj);
  for (const DescenteLue& d : a.descentes) {
    out << "<tbody data-run=\"" << d.course << "\" data-position=\"" << d.position
        << "\">\n<tr class=\"descent-head\"><th colspan=\"7\">run " << d.course
        << ": the optimal program at position " << d.position << "</th></tr>\n";
    for (const EtapeLue& x : d.etapes) {
      Typage::prog q;
      try {
        q = Util::lire_prog(x.programme);
      } catch (const Util::ErreurLecture& err) {
        // Turned into the exception type that section_analyse announces, with the file, run and
        // generation needed to find the step. Rows of earlier steps are already in out by then.
        throw std::invalid_argument(
            formate("%s: run %d's step of generation %d: its program "
                    "cannot be read",
                    s.source.c_str(), d.course, x.generation));
      }
      const Commun::CarteScores carte = verif.carte(q);
      const std::string scores = scores_page(carte), decisions = decisions_page(q);
      // The row carries the same data attributes as those of the program list in page_lot.cpp. A
      // step has a single form, so the found and simplified attributes receive the same values,
      // and its one button asks for "found".
      out << "<tr data-title=\"run " << d.course << ", generation " << x.generation << ", position "
          << x.position << "\" data-scores-found=\"" << scores << "\" data-scores-simplified=\""
          << scores << "\" data-complete-found=\"" << carte.nb_complets
          << "\" data-complete-simplified=\"" << carte.nb_complets << "\" data-starts=\""
          << carte.nb_departs << "\" data-decisions-found=\"" << decisions
          << "\" data-decisions-simplified=\"" << decisions << "\"><td>" << x.generation
          << "</td><td>" << x.position << "</td><td>" << e(x.operateur) << "</td><td>" << x.taille
          << "</td><td>" << exact(x.exact) << "</td><td>" << e(x.effet)
          << "</td><td><button data-form=\"found\">show</button> <code>" << e(x.programme)
          << "</code></td></tr>\n";
    }
    out << "</tbody>\n";
  }
  out << "</table>\n";
}

}  // namespace

std::string glyphe(int lecture, char mouvement) {
  constexpr int c = 8;  // a cell's side, in pixels
  std::string r = formate(
      "<svg class=\"glyph\" xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
      "viewBox=\"0 0 %d %d\" data-reading=\"%d\" data-move=\"%c\"><title>reading %d: %s</title>",
      3 * c, 3 * c, 3 * c, 3 * c, lecture, mouvement, lecture, nom_mouvement(mouvement));
  // Drawn first because SVG paints in document order: the walls and the move go over this
  // background.
  r += formate("<rect width=\"%d\" height=\"%d\" fill=\"#fff\" stroke=\"#999\"/>", 3 * c, 3 * c);
  // Bit k stands for voisins[k], and adding 1 turns offsets -1 to 1 into columns and rows 0 to 2.
  // Reading 5 has bits 0 and 2 set: walls at (8,0), north, and (16,0), north-east. The centre cell
  // is not in the table, so it stays white.
  for (int k = 0; k < 8; ++k)
    if ((lecture >> k) & 1)
      r += formate(
          "<rect class=\"wall\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" "
          "fill=\"#444\"/>",
          (1 + voisins[k][0]) * c, (1 + voisins[k][1]) * c, c, c);
  const double m = 1.5 * c;
  // Takes a unit step along one axis, with y growing downwards as in SVG. For east (1,0), the
  // shaft runs from x = 8.8 to 22.4, the head's tip is at 24, the glyph's edge, and its base is at
  // 18.4.
  const auto fleche = [&](double dx, double dy) {
    // From the centre to the edge of the neighbour's cell, its head there.
    const double bx = m + dx * 1.3 * c, by = m + dy * 1.3 * c;
    // The direction turned a quarter, used to set the head's two base corners 3.6 pixels either
    // side of the shaft.
    const double px = -dy, py = dx;
    return formate(
        "<path class=\"move\" d=\"M%g,%gL%g,%gM%g,%gL%g,%gL%g,%gz\" stroke=\"#e4002b\" "
        "stroke-width=\"1.5\" fill=\"#e4002b\"/>",
        m - dx * 0.4 * c, m - dy * 0.4 * c, bx, by, bx + dx * 0.2 * c, by + dy * 0.2 * c,
        bx - dx * 0.5 * c + px * 0.45 * c, by - dy * 0.5 * c + py * 0.45 * c,
        bx - dx * 0.5 * c - px * 0.45 * c, by - dy * 0.5 * c - py * 0.45 * c);
  };
  switch (mouvement) {
    case 'N':
      r += fleche(0, -1);
      break;
    case 'O':
      r += fleche(-1, 0);
      break;
    case 'E':
      r += fleche(1, 0);
      break;
    case 'S':
      r += fleche(0, 1);
      break;
    default:
      r += formate("<circle class=\"move\" cx=\"%g\" cy=\"%g\" r=\"1.5\" fill=\"#e4002b\"/>", m, m);
  }
  return r + "</svg>";
}

// s.a must not be null: classes and descentes dereference it untested. When descentes throws, out
// already holds the start of the section without its closing tag.
void section_analyse(const AnalysePage& s, const Experience::parametres& p, std::ostream& out,
                     long long max_cellules) {
  out << "<section id=\"analysis\">\n<h2>Exact analysis</h2>\n<p class=\"note\">From "
      << e(s.source)
      << " (longemur-analyse --jsonl): every run replayed from the log and measured exactly, "
         "generation by generation.</p>\n";
  figures(s, out);
  classes(s, out);
  descentes(s, p, out, max_cellules);
  out << "</section>\n";
}

}  // namespace Rapport
