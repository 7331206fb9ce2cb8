// The HTML page of a batch. Everything the page needs is inside it: the style
// sheet, the script, the grid picture as inline SVG, the effort figure as a
// data: URI, and each program's scores and decisions as data attributes that
// the script reads. A Content-Security-Policy forbids every fetch.
#include "report/page_lot.hpp"

#include <algorithm>
#include <array>
#include <sstream>
#include <stdexcept>

#include "commun/images.hpp"
#include "commun/verification.hpp"
#include "platform/sortie.hpp"
#include "trees/util.hpp"
#include "world/eval.hpp"

namespace Rapport {

namespace {

using Plateforme::formate;

// Source names, paths, verdicts and commands go through this before entering the markup, in
// element text and in double-quoted attributes alike.
std::string e(std::string_view t) {
  return Commun::echappe_xml(t);
}

// Cells are written as they come, without escaping. The callers here pass numbers and fixed words;
// a cell holding text from an input would have to go through e first.
void ligne_tableau(std::ostream& out, std::initializer_list<std::string> cellules,
                   const char* balise = "td") {
  out << "<tr>";
  for (const std::string& c : cellules) out << '<' << balise << '>' << c << "</" << balise << '>';
  out << "</tr>\n";
}

// Keeps a recorded 0, printed "0", apart from an absent value.
std::string ou_tiret(const std::optional<std::uint64_t>& v) {
  return v ? std::to_string(*v) : "-";
}

// The page's title: its input, or two, or the first and how many more (each
// one is named in the sections below).
std::string titre_page(const ContenuPage& c) {
  if (c.origines.size() <= 2) return c.source;
  return c.origines.front().source + formate(" and %zu more inputs", c.origines.size() - 1);
}

// Several logs with the same overrides, each with its first seed: one item,
// the overrides once and one block of the commands that replay them, one a
// line. False (nothing written) for other inputs.
bool rejeu_groupe(const ContenuPage& c, std::ostream& out) {
  if (c.origines.size() < 2) return false;
  for (const OriginePage& o : c.origines)
    if (!o.journal || commande_rejeu(o).empty() || o.surcharges != c.origines[0].surcharges)
      return false;
  out << "<li data-source=\"" << e(c.source) << "\">" << c.origines.size() << " logs, ";
  if (c.origines[0].surcharges.empty()) {
    out << "no overrides (<code>--set</code>): the runs used the values of the file.";
  } else {
    out << "the same overrides, applied in this order over the file's values:";
    for (const std::string& s : c.origines[0].surcharges)
      out << " <code class=\"override\">--set " << e(s) << "</code>";
    out << ".";
  }
  out << " These commands replay the batches, one a line in the order of the inputs, each "
         "printing the same output for any <code>--jobs</code> (paths as each batch was given "
         "them):\n<pre><code class=\"replay\">";
  for (const OriginePage& o : c.origines) out << e(cite_commande(commande_rejeu(o))) << '\n';
  out << "</code></pre></li>\n";
  return true;
}

// Each input's overrides and the command that replays it: all that a log
// records, and what a text output leaves unknown.
void section_rejeu(const ContenuPage& c, std::ostream& out) {
  out << "<h3>Overrides and replay</h3>\n<ul id=\"replay\">\n";
  if (rejeu_groupe(c, out)) {
    out << "</ul>\n";
    return;
  }
  for (const OriginePage& o : c.origines) {
    out << "<li data-source=\"" << e(o.source) << "\"><code>" << e(o.source) << "</code>: ";
    if (!o.journal) {
      out << "a batch's text output records neither its overrides (<code>--set</code>) nor its "
             "seed, so the values above are those of <code>"
          << e(o.configuration)
          << "</code> as it reads now and the batch cannot be replayed from it. The batch's log "
             "(<code>longemur --log FILE</code>) records both, and its page gives the command "
             "that replays it.</li>\n";
      continue;
    }
    if (o.surcharges.empty()) {
      out << "no overrides (<code>--set</code>): the runs used the values of the file.";
    } else {
      out << "overrides, applied in this order over the file's values (the table above holds the "
             "values the runs used):";
      for (const std::string& s : o.surcharges)
        out << " <code class=\"override\">--set " << e(s) << "</code>";
      out << ".";
    }
    const std::vector<std::string> rejeu = commande_rejeu(o);
    if (rejeu.empty())
      out << " The log does not record the batch's first seed: it cannot be replayed.";
    else
      out << " This command replays the batch, printing the same output for any "
             "<code>--jobs</code> (paths as the batch was given them):\n<pre><code "
             "class=\"replay\">"
          << e(cite_commande(rejeu)) << "</code></pre>";
    if (!o.commande.empty())
      out << "The command line recorded: <code class=\"command\">" << e(cite_commande(o.commande))
          << "</code>";
    out << "</li>\n";
  }
  out << "</ul>\n";
}

void section_configuration(const ContenuPage& c, std::ostream& out) {
  const Experience::parametres& p = *c.p;
  out << "<section id=\"configuration\">\n<h2>Configuration</h2>\n";
  out << "<p>Read from <code>" << e(c.configuration) << "</code>: a " << p.largeur << " &times; "
      << p.hauteur << " grid with " << Eval::nb_cases_a_visiter(p.grille) << " cells to visit. ";
  if (c.graine) {
    out << "Seed " << *c.graine << ": run k was seeded with " << *c.graine
        << " + k (the command that replays the batch is below).</p>\n";
  } else if (c.origines.size() > 1) {
    // Pooled inputs: each one's first seed, as far as it is recorded.
    out << "Seeds: run k of each input was seeded with its first seed + k:";
    for (std::size_t i = 0; i < c.origines.size(); ++i) {
      const OriginePage& o = c.origines[i];
      out << (i == 0 ? " " : ", ") << "<code>" << e(o.source) << "</code> "
          << (o.graine ? std::to_string(*o.graine)
                       : std::string(o.journal ? "not recorded" : "not recorded (a text output)"));
    }
    out << ".</p>\n";
  } else {
    out << "Seed: not recorded in a batch's text output.</p>\n";
  }
  out << "<table class=\"params\">\n";
  const std::array<std::pair<const char*, int>, 11> lignes = {
      {{"nb de pgms", p.nb_pgms},
       {"nb d essais", p.nb_essais},
       {"nb d immortels", p.nb_immort},
       {"nb de participants", p.nb_part},
       {"hauteur init max", p.haut_init_max},
       {"hauteur max", p.haut_max},
       {"type pgm init", p.type_pgm_init},
       {"nb generations max", p.max_gen},
       {"largeur(x)", p.largeur},
       {"hauteur(y)", p.hauteur},
       {"nb cases adj", p.nb_adj}}};
  for (const auto& [nom, valeur] : lignes) ligne_tableau(out, {nom, std::to_string(valeur)});
  out << "</table>\n";
  section_rejeu(c, out);
  out << "</section>\n";
}

void section_effort(const ContenuPage& c, std::ostream& out) {
  const Effort& ef = *c.e;
  out << "<section id=\"effort\">\n<h2>Computational effort</h2>\n";
  out << "<p>" << ef.nb_courses << " runs, " << ef.nb_succes << " successful; M = " << ef.nb_pgms
      << ", z = " << formate("%.15g", ef.z) << ". ";
  if (ef.minimum) {
    const LigneEffort& m = ef.lignes[*ef.minimum];
    out << "Minimum effort: I(M,i,z) = " << ou_tiret(m.effort) << " at generation " << m.generation
        << formate(" (P(M,i) = %.6f, R(z) = ", m.p) << ou_tiret(m.r) << ").";
  } else {
    out << "Minimum effort: none (no run found an optimal program).";
  }
  out << "</p>\n";
  if (!c.figure.empty())
    out << "<img class=\"figure\" alt=\"P(M,i) and I(M,i,z) by generation, and every run's "
           "scores\" src=\"data:image/svg+xml;base64,"
        << base64(c.figure) << "\">\n";
  else
    out << "<p class=\"note\">No figure: " << e(c.sans_figure) << "</p>\n";
  if (c.intervalle) {
    const IntervalleEffort& i = *c.intervalle;
    const auto fin = [](const std::optional<std::uint64_t>& v) {
      return v ? std::to_string(*v) : std::string("unbounded");
    };
    out << "<p>95% intervals of the least effort: bootstrap " << fin(i.bootstrap_bas) << " to "
        << fin(i.bootstrap_haut) << " (" << i.tirages << " resamples of the runs, seed " << i.graine
        << "); Wilson's interval of P(M,i) at generation " << i.estimation.generation
        << " carried through R(z): " << i.wilson_bas << " to " << fin(i.wilson_haut) << ".</p>\n";
  }
  if (!c.courbe.empty())
    out << "<img class=\"figure\" alt=\"The success curve P(M,i), Kaplan-Meier, with its "
           "pointwise 95% interval\" src=\"data:image/svg+xml;base64,"
        << base64(c.courbe) << "\">\n";
  out << "<details><summary>Effort table (" << ef.lignes.size()
      << " generations)</summary>\n<table class=\"numbers\">\n";
  ligne_tableau(out, {"generation", "successes", "P(M,i)", "R(z)", "I(M,i,z)"}, "th");
  for (const LigneEffort& l : ef.lignes)
    ligne_tableau(out, {std::to_string(l.generation), std::to_string(l.succes),
                        formate("%.6f", l.p), ou_tiret(l.r),
                        l.effort ? std::to_string(*l.effort)
                        : l.r    ? "overflow"
                                 : "-"});
  out << "</table>\n</details>\n</section>\n";
}

void section_courses(const ContenuPage& c, std::ostream& out) {
  out << "<section id=\"runs\">\n<h2>Runs</h2>\n<table class=\"numbers\">\n";
  ligne_tableau(out,
                {"run", "outcome", "generation of success", "generations", "best score",
                 "tallest height", "optimal programs"},
                "th");
  for (const Commun::CourseLue& r : c.lot->courses) {
    // Both maxima start from 0, so a run without generations shows 0 in both columns.
    int meilleur = 0, plus_haut = 0;
    for (const Commun::LigneStat& l : r.generations) {
      meilleur = std::max(meilleur, l.score_max);
      plus_haut = std::max(plus_haut, l.haut_max);
    }
    ligne_tableau(
        out, {std::to_string(r.numero), r.succes ? "success" : "failed",
              r.succes ? std::to_string(*r.succes) : "-", std::to_string(r.generations.size()),
              std::to_string(meilleur), std::to_string(plus_haut), std::to_string(r.nb_rapports)});
  }
  out << "</table>\n</section>\n";
}

// One form of a program in the list: its compact text, the batch's verdict (or,
// for the best program of a batch without success, that it is not optimal) and
// how many starts it completes on the grid.
std::string forme(const Commun::ProgDuLot& pr, const Commun::CarteScores& carte, bool meilleur) {
  return "<code>" + e(Util::compact(pr.pgm)) + "</code><br><span class=\"verdict\">" +
         (meilleur ? std::string("not optimal") : "batch: " + e(Commun::verdict_lisible(pr))) +
         "; complete from " + std::to_string(carte.nb_complets) + " of " +
         std::to_string(carte.nb_departs) + " starts</span>";
}

// The heading of the programs and what the viewer shows.
void tete_programmes(const ContenuPage& c, std::size_t nb, std::ostream& out) {
  if (c.meilleur) {
    const ContenuPage::Meilleur& m = *c.meilleur;
    out << "<section id=\"programs\">\n<h2>Best program</h2>\n<p id=\"best-program\">No run "
           "found an optimal program. The best program of the batch is that of run "
        << m.course << " (<code>" << e(m.source) << "</code>): score " << m.score << " of "
        << m.optimum << ", first reached in generation " << m.generation
        << ", as its log's run record gives it, shown below with its simplified form.</p>\n";
  } else {
    out << "<section id=\"programs\">\n<h2>Optimal programs (" << nb << ")</h2>\n";
  }
}

}  // namespace

namespace {

// Whether t holds a character that reorders the text around it on screen (the
// bidirectional marks, embeddings, overrides and isolates), so that a command
// would not read as what it runs.
bool reordonne(std::string_view t) {
  // Searching for bytes is enough in valid UTF-8, where the encoding of one character can't begin
  // inside another's.
  for (const std::string_view c : {"\xD8\x9C", "\xE2\x80\x8E", "\xE2\x80\x8F", "\xE2\x80\xAA",
                                   "\xE2\x80\xAB", "\xE2\x80\xAC", "\xE2\x80\xAD", "\xE2\x80\xAE",
                                   "\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9"})
    if (t.find(c) != std::string_view::npos) return true;
  return false;
}

}  // namespace

// Joins the arguments into one shell line, giving each the plainest form that preserves it: bare,
// in single quotes, or in bash's $'...' with escapes. The result is shell text, not HTML, so
// callers pass it through e afterwards; escaping for HTML first would alter the arguments.
std::string cite_commande(const std::vector<std::string>& argv) {
  static constexpr std::string_view nus =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_@%+=:,./-";
  std::string r;
  for (const std::string& a : argv) {
    if (!r.empty()) r += ' ';
    // An empty argument must not go out bare, or it would vanish from the command; it falls
    // through to the quotes and becomes ''.
    if (!a.empty() && a.find_first_not_of(nus) == std::string::npos) {
      r += a;
      continue;
    }
    // Characters that would be invisible, altered or reordered on the page force the escaped form,
    // so that what is read and copied is what runs.
    const bool controle =
        Commun::texte_xml(a) != a ||
        std::any_of(a.begin(), a.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }) ||
        reordonne(a);
    if (!controle) {
      r += '\'';
      // Single quotes can't hold a single quote, so each one closes the text, adds an escaped
      // quote and opens it again: it's becomes 'it'\''s'.
      for (const char c : a) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
      r += '\'';
      continue;
    }
    r += "$'";
    for (const char c : a) {
      const auto o = static_cast<unsigned char>(c);
      if (c == '\\' || c == '\'')
        r += std::string("\\") + c;
      else if (o < 0x20 || o >= 0x7f || c == '!')  // "!": no history expansion in any bash
        r += formate("\\x%02x", o);
      else
        r += c;
    }
    r += '\'';
  }
  return r;
}

// Without the first seed there is nothing to replay, and the empty result says so. For
// configuration a.txt, the override x=3 and seed 7 it gives: longemur --config a.txt --set x=3
// --seed 7. The program is the first word of the recorded command when there is one.
std::vector<std::string> commande_rejeu(const OriginePage& o) {
  if (!o.graine) return {};
  std::vector<std::string> r = {o.commande.empty() ? std::string("longemur") : o.commande.front(),
                                "--config", o.configuration};
  // The recorded order is kept because overrides apply one after the other.
  for (const std::string& s : o.surcharges) r.insert(r.end(), {"--set", s});
  r.insert(r.end(), {"--seed", std::to_string(*o.graine)});
  return r;
}

// The sizes are the map's own.
std::string scores_page(const Commun::CarteScores& c) {
  std::string r;
  const std::size_t largeur = c.scores.size();
  const std::size_t hauteur = largeur > 0 ? c.scores.front().size() : 0;
  for (std::size_t y = 0; y < hauteur; ++y)
    for (std::size_t x = 0; x < largeur; ++x) {
      if (y >= c.scores[x].size()) continue;
      const int s = c.scores[x][y];
      // A negative score marks a cell that isn't a start. It leaves no placeholder, so whoever
      // reads the list must skip the same cells. With scores[0] = {-1, 2} and scores[1] = {5, -1},
      // the result is "5 2".
      if (s < 0) continue;
      if (!r.empty()) r += ' ';
      r += std::to_string(s);
    }
  return r;
}

// Packs three bytes into 24 bits and writes them as four characters of 6 bits. The reserved size
// rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
std::string base64(std::string_view t) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string r;
  r.reserve((t.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < t.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, t.size() - i);
    unsigned v = 0;
    // Bytes missing from the last group count as zero. The cast to unsigned char keeps a byte of
    // 0x80 or more from being sign-extended over its neighbours.
    for (std::size_t k = 0; k < 3; ++k)
      v = (v << 8) | (k < n ? static_cast<unsigned char>(t[i + k]) : 0u);
    // n bytes fill n + 1 characters and "=" pads the rest. For "M", n is 1 and v is 0x4D0000: the
    // first two groups of 6 bits are 19 and 16, giving "TQ==".
    for (std::size_t k = 0; k < 4; ++k) r += k <= n ? alphabet[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return r;
}

// Runs the program once on each of the 256 combinations of its eight binary sensors, so that the
// page can look a decision up instead of interpreting the program. Character m of the result is
// the decision for combination m.
std::string decisions_page(const Typage::prog& p) {
  // Indexed by the numeric value that exec_prog returns, which must lie between 0 and 6;
  // reordering those values means reordering these letters.
  static constexpr std::array<char, 7> lettres = {'V', 'F', 'N', 'O', 'E', 'S', 'R'};
  std::string r(256, 'R');
  for (unsigned m = 0; m < 256; ++m) {
    Eval::capteurs c{};
    // Bit k of m is sensor k: m = 5 sets c[0] and c[2] and clears the rest. Code that looks up the
    // string must number the sensors the same way.
    for (std::size_t k = 0; k < 8; ++k) c[k] = static_cast<int>((m >> k) & 1u);
    r[m] = lettres[static_cast<std::size_t>(Eval::exec_prog(p, c))];
  }
  return r;
}

namespace {

// Refuses a page the machine could not draw or hold: a grid over the picture
// bound, or maps of every program over the page's bound of walk scores.
void verifie_taille_page(const ContenuPage& c, long long cellules) {
  const Experience::parametres& p = *c.p;
  if (cellules > Commun::max_cases_image)
    throw std::invalid_argument(
        formate("the %d x %d grid has %lld cells; a page draws at most %lld", p.largeur, p.hauteur,
                cellules, Commun::max_cases_image));
  if (static_cast<long long>(c.progs.size()) * cellules > max_scores_page)
    throw std::invalid_argument(
        formate("%zu optimal programs and their simplified versions on a grid of %lld cells "
                "would put more than %lld walk scores on the page",
                c.progs.size(), cellules, max_scores_page));
}

void tete_page(const ContenuPage& c, std::ostream& out) {
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "img-src data:; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
         "form-action 'none'; base-uri 'none'\">\n"
      << "<title>longemur batch: " << e(titre_page(c)) << "</title>\n<style>\n"
      << style_page << "</style>\n</head>\n<body>\n";
  out << "<h1>longemur batch: " << e(titre_page(c)) << "</h1>\n";
}

// The colour scale in n + 1 steps: one per score up to 1000 cells to visit.
std::string palette_page(int nb_adj) {
  std::string palette;
  const int n = std::clamp(nb_adj, 1, 1000);
  for (int i = 0; i <= n; ++i) {
    if (i > 0) palette.push_back(' ');
    palette.append(Commun::couleur_score(i, n));
  }
  return palette;
}

// The walk of the first program from its first free start (by y then x), or
// none if it has no start.
std::vector<Commun::Parcours> premiere_marche(const ContenuPage& c,
                                              const Commun::CarteScores& carte) {
  const Experience::parametres& p = *c.p;
  std::vector<Commun::Parcours> marche;
  for (int y = 0; y < p.hauteur && marche.empty(); ++y)
    for (int x = 0; x < p.largeur && marche.empty(); ++x)
      if (carte.scores[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] >= 0)
        marche.push_back(Commun::trace_parcours(p.grille, x, y, c.progs[0].pgm));
  return marche;
}

// The viewer: the grid picture of the first program with its walk from the
// first start drawn whole, so that the page shows a walk before any script
// runs (printed, or captured); the script then recolours it and walks from
// the cell clicked.
void visionneuse(const ContenuPage& c, const Commun::CarteScores& carte, std::ostream& out) {
  const Experience::parametres& p = *c.p;
  const std::vector<Commun::Parcours> marche = premiere_marche(c, carte);
  out << "<div id=\"viewer\" data-palette=\"" << palette_page(p.nb_adj) << "\" data-nb-adj=\""
      << p.nb_adj << "\">\n<h3 id=\"viewer-title\">Program 1, as found</h3>\n";
  std::ostringstream image;
  // The walk's description is below the picture, where the script rewrites it.
  // The page scales the picture to its width: cells up to 100 pixels keep the
  // legend small beside a small grid.
  Commun::image_programme(p.grille, carte, marche, "", image,
                          {.lignes_marches = false, .cote_max = 100});
  std::string svg = image.str();
  svg.erase(0, svg.find('\n') + 1);  // the XML declaration has no place inside HTML
  out << svg;
  out << "<p id=\"walk-controls\"><button type=\"button\" id=\"animate\">Animate</button> "
         "<button type=\"button\" id=\"whole\">Whole walk</button></p>\n";
  if (marche.empty()) {
    out << "<p id=\"walk-text\">Click a cell to walk from it.</p>\n<p id=\"walk-cells\"></p>\n";
  } else {
    std::string entrees;
    for (const Commun::CaseXY& k : marche[0].entrees)
      entrees += formate("%s(%d,%d)", entrees.empty() ? "" : " ", k.x, k.y);
    out << "<p id=\"walk-text\" data-start=\"" << marche[0].depart.x << ',' << marche[0].depart.y
        << "\">" << e(Commun::description_marche(p.grille, marche[0]))
        << "</p>\n<p id=\"walk-cells\">entered: " << (entrees.empty() ? "none" : entrees)
        << "</p>\n";
  }
  out << "</div>\n";
}

// One row a program: its maps and decisions as data attributes for the
// script, its run, and its two forms.
void table_programmes(const ContenuPage& c, const std::vector<Commun::CarteScores>& cartes,
                      std::size_t nb, std::ostream& out) {
  out << "<table id=\"program-list\">\n<thead><tr><th>#</th><th>run</th><th>program found</th>"
         "<th>simplified version</th></tr></thead>\n<tbody>\n";
  for (std::size_t i = 0; i < nb; ++i) {
    const Commun::ProgDuLot& trouve = c.progs[2 * i];
    const Commun::ProgDuLot& simple = c.progs[2 * i + 1];
    out << "<tr data-scores-found=\"" << scores_page(cartes[2 * i])
        << "\" data-scores-simplified=\"" << scores_page(cartes[2 * i + 1])
        << "\" data-complete-found=\"" << cartes[2 * i].nb_complets
        << "\" data-complete-simplified=\"" << cartes[2 * i + 1].nb_complets << "\" data-starts=\""
        << cartes[2 * i].nb_departs << "\" data-decisions-found=\"" << decisions_page(trouve.pgm)
        << "\" data-decisions-simplified=\"" << decisions_page(simple.pgm) << "\">";
    out << "<td>" << i + 1 << "</td><td>" << (trouve.test >= 0 ? std::to_string(trouve.test) : "-")
        << "<br><span class=\"verdict\">line " << trouve.ligne << "</span></td>";
    const bool m = c.meilleur.has_value();
    out << "<td><button data-form=\"found\">show</button> " << forme(trouve, cartes[2 * i], m)
        << "</td>";
    out << "<td><button data-form=\"simplified\">show</button> "
        << forme(simple, cartes[2 * i + 1], m) << "</td></tr>\n";
  }
  out << "</tbody>\n</table>\n</section>\n";
}

}  // namespace

void ecrit_page(const ContenuPage& c, std::ostream& out) {
  const Experience::parametres& p = *c.p;
  const long long cellules = static_cast<long long>(p.largeur) * p.hauteur;
  verifie_taille_page(c, cellules);

  // The maps of every program, the program found and its simplified version in turn.
  Commun::Verificateur verif(p.grille, p.nb_adj);
  std::vector<Commun::CarteScores> cartes;
  for (const Commun::ProgDuLot& pr : c.progs) cartes.push_back(verif.carte(pr.pgm));

  tete_page(c, out);
  section_configuration(c, out);
  section_effort(c, out);
  section_courses(c, out);

  const std::size_t nb = c.progs.size() / 2;
  tete_programmes(c, nb, out);
  if (nb == 0) {
    out << "<p>No run found an optimal program.</p>\n</section>\n";
    if (c.analyse) section_analyse(*c.analyse, p, out, max_scores_page);
    out << "</body>\n</html>\n";
    return;
  }
  out << "<p>Choose a program and a form below, then click a cell of the grid: the walk of the "
         "robot from it is drawn whole, and <b>Animate</b> plays it step by step. The address of "
         "the page keeps the choice (<code>#program=1&amp;form=found&amp;start=3,4</code>).</p>\n";
  visionneuse(c, cartes[0], out);
  table_programmes(c, cartes, nb, out);
  if (c.analyse)
    section_analyse(*c.analyse, p, out,
                    max_scores_page - static_cast<long long>(c.progs.size()) * cellules);
  out << "<script>\n" << script_page << "</script>\n</body>\n</html>\n";
}

}  // namespace Rapport
