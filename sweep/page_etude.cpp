// The study page: the table and the comparison as HTML tables (from their CSV,
// so that the page shows the columns the CSV has), the figures drawn by the
// compiled-in scripts as SVG in data: URIs, each finished batch's page made by
// the report's own command, and a short script that says when a browser cannot
// show a figure.
#include "sweep/page_etude.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "commun/images.hpp"
#include "platform/fichier.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"
#include "report/comparaison.hpp"
#include "report/effort.hpp"
#include "report/page_lot.hpp"
#include "report/statistiques.hpp"
#include "sweep/dossier.hpp"
#include "sweep/figure.hpp"

namespace Balayage {

namespace {

using Json = nlohmann::json;

// Puts plain text, such as names, paths and table cells, into a form that can stand in HTML text
// or a quoted attribute.
std::string e(std::string_view t) {
  return Commun::echappe_xml(t);
}

// An HTML table of the cells t, its first row the header; extra[k], when
// given, is HTML appended as a last cell to row k + 1 (under titre_extra).
void table_html(std::ostream& out, const std::string& id,
                const std::vector<std::vector<std::string>>& t, const std::string& titre_extra,
                std::span<const std::string> extra) {
  // id and the strings of extra go out as they are, so the caller passes a plain id and HTML whose
  // text is already escaped; cells and titre_extra are escaped here.
  out << "<table class=\"numbers\" id=\"" << id << "\">\n";
  for (std::size_t k = 0; k < t.size(); ++k) {
    const char* balise = k == 0 ? "th" : "td";
    out << "<tr>";
    for (const std::string& c : t[k]) out << '<' << balise << '>' << e(c) << "</" << balise << '>';
    // k - 1 is reached only from k = 1 on, so the unsigned index cannot wrap. With three settings
    // t has four rows, and row k = 1 takes extra[0]. A row beyond the end of extra still gets an
    // empty cell, which keeps the columns even.
    if (k == 0)
      out << "<th>" << e(titre_extra) << "</th>";
    else
      out << "<td>" << (k - 1 < extra.size() ? extra[k - 1] : std::string()) << "</td>";
    out << "</tr>\n";
  }
  out << "</table>\n";
}

// A figure drawn by script from donnees, as an image of the page, or a note
// saying why there is none (false then).
bool figure(std::ostream& out, const Environnement& env, std::string_view script,
            const std::string& donnees, const std::string& alt, const std::string& nom,
            std::ostream& err) {
  // trace_figure takes its script from the environment, so a copy carries this figure's script and
  // the caller's env stays as it was for the next figure.
  Environnement c = env;
  c.script = std::string(script);
  std::string svg;
  const std::string non = std::string(nom_balayage) + ": the study page has no " + nom + ": ";
  if (!trace_figure(c, donnees, ".svg", svg, non, err)) {
    out << "<p class=\"note\">No figure: it could not be drawn (see longemur-sweep's "
           "messages; the figures need python3-matplotlib).</p>\n";
    return false;
  }
  // Base64 leaves no quote or angle bracket of the SVG in the attribute, and a data: URI is the
  // one image source the page's policy admits.
  out << "<img class=\"figure\" alt=\"" << e(alt) << "\" src=\"data:image/svg+xml;base64,"
      << Rapport::base64(svg) << "\">\n";
  return true;
}

// Marks each figure shown (data-shown="yes") or not, and says so under one
// the browser could not decode.
constexpr const char* script_etude = R"js(
"use strict";
for (const img of document.querySelectorAll("img.figure")) {
  const marque = () => {
    const vue = img.naturalWidth > 0;
    img.dataset.shown = vue ? "yes" : "no";
    if (!vue) {
      const p = document.createElement("p");
      p.className = "note";
      p.textContent = "The browser could not show this figure.";
      img.after(p);
    }
  };
  if (img.complete) marque();
  else {
    img.addEventListener("load", marque);
    img.addEventListener("error", marque);
  }
}
)js";

// The page of each finished job, made by longemur-report from its log, in
// dossier/pages; a page newer than its log is kept. The links of each setting,
// as HTML, by setting; statut becomes 1 when a page could not be made.
std::vector<std::string> pages_des_lots(const Plan& p, const EntreesPage& en,
                                        const Environnement& env, int& statut, std::ostream& err) {
  // One entry per setting, at the index the setting has in p.reglages; a setting with no finished
  // job keeps an empty string.
  std::vector<std::string> liens(p.reglages.size());
  const std::filesystem::path pages = en.dossier / "pages";
  Rapport::TraceConfig config;
  // Python's -I isolates the interpreter from PYTHON* variables and the user's site directory, so
  // these cannot change what a figure script imports.
  config.interpretes = {{env.python, "-I"}};
  for (const Tache& t : p.taches) {
    if (etat(t) != EtatTache::Finie) continue;
    // Reached only for a finished job, so a sweep without one does not get the folder from here.
    cree_dossier(pages);
    // The page takes the log's stem, x.log giving x.html, so two jobs need logs with different
    // stems or they would share one page.
    const std::filesystem::path page = pages / (t.journal.stem().string() + ".html");
    // The error codes keep last_write_time from throwing: on a first run the page does not exist
    // yet, which simply means that it has to be made.
    std::error_code ec1, ec2;
    const auto date_page = std::filesystem::last_write_time(page, ec1);
    const auto date_log = std::filesystem::last_write_time(t.journal, ec2);
    // Equal dates count as up to date. symlink_status does not follow links, so a symbolic link
    // under the page's name is not taken for a finished page, and the report command runs again.
    const bool a_jour = !ec1 && !ec2 && date_page >= date_log &&
                        std::filesystem::is_regular_file(std::filesystem::symlink_status(page));
    std::string& l = liens[t.reglage];
    if (!l.empty()) l += ' ';
    if (!a_jour) {
      // The report command runs in this process with an empty input. Its standard output is
      // dropped, and its messages reach err only when the page fails.
      std::istringstream rien;
      std::ostringstream sortie, messages;
      const std::vector<std::string> a = {t.journal.string(), "--html", page.string()};
      // A zero status is not enough, the page must also exist. A failure costs only this batch its
      // link: a note takes its place, statut becomes 1 and the loop goes on to the next job.
      if (Rapport::commande_rapport(a, rien, sortie, messages, config) != 0 ||
          !std::filesystem::exists(page)) {
        err << messages.str() << nom_balayage << ": no page of batch " << t.lot << " of "
            << p.reglages[t.reglage].nom << " (" << montre(t.journal.string()) << ")\n";
        l += "<span class=\"note\">batch " + std::to_string(t.lot) + ": no page</span>";
        statut = 1;
        continue;
      }
    }
    l += "<a class=\"batch\" href=\"" + e(lien_relatif(page, en.page.parent_path())) +
         "\" title=\"" + e(t.journal.filename().string()) + "\">batch " + std::to_string(t.lot) +
         "</a>";
  }
  return liens;
}

// The comparison of every setting with a finished batch against the baseline.
void section_comparaison(std::ostream& out, std::span<const Rapport::Echantillon> ech,
                         std::size_t reference) {
  out << "<section id=\"comparison\">\n<h2>Comparison against the baseline</h2>\n";
  // With no sample at all ech[reference] would be out of range, so this return must come before
  // the first use of reference.
  if (ech.size() < 2) {
    out << "<p class=\"note\">A comparison needs two settings with a finished batch; "
        << (ech.empty() ? "none has one" : "only one has") << ".</p>\n</section>\n";
    return;
  }
  out << "<p>Each setting against <b>" << e(ech[reference].nom)
      << "</b>, as <code>longemur-sweep compare</code> prints it: success counts by Fisher's "
         "exact test with the difference of rates and its 95% Newcombe interval, time to success "
         "by the log-rank test, generations of success by the Mann-Whitney U test with A12, "
         "least effort with its 95% intervals; Holm's correction over the settings, verdict at "
         "0.05.</p>\n";
  // The comparison is printed to a string first because its text has to be escaped before it goes
  // inside the pre element.
  std::ostringstream texte;
  Rapport::imprime_comparaison(texte, "longemur-sweep compare", ech, reference,
                               Rapport::compare(ech, reference));
  out << "<pre id=\"comparison-table\">" << e(texte.str()) << "</pre>\n";
  out << "</section>\n";
}

// The samples of the settings with a finished batch, and the baseline's index.
std::vector<Rapport::Echantillon> echantillons(const Plan& p, const EntreesPage& en,
                                               std::size_t& reference) {
  std::vector<Rapport::Echantillon> v;
  // An index into v, not into p.reglages, since settings without a finished batch are skipped.
  // With settings A, B, C, where A has no batch and C is the baseline, r is 1.
  std::optional<std::size_t> r;
  for (std::size_t i = 0; i < p.reglages.size(); ++i) {
    if (en.lots[i].empty()) continue;
    // v.size() is read before the push_back, so it is the index of the sample about to be added.
    // Without a named baseline the first setting with a finished batch is taken.
    if (!r && (!en.reference || *en.reference == p.reglages[i].nom)) r = v.size();
    v.push_back(echantillon_reglage(p.reglages[i].nom, en.lots[i]));
  }
  if (en.reference && !r)
    throw ErreurBalayage("--baseline " + Plateforme::nom_affichable(*en.reference) +
                         ": no setting of that name with a finished batch");
  // 0 also stands for an empty v, so callers look at the samples before they use the index.
  reference = r.value_or(0);
  return v;
}

}  // namespace

std::string donnees_scores(const Plan& p, std::span<const std::vector<LotJournal>> lots,
                           const std::string& titre) {
  Json reglages = Json::array();
  for (std::size_t i = 0; i < p.reglages.size() && i < lots.size(); ++i) {
    // Pointers into lots, which outlives this call, spare a copy of each run's scores. Runs
    // without scores stay out, so size() - 1 below cannot wrap.
    std::vector<const std::vector<int>*> courses;
    std::size_t fin = 0;
    for (const LotJournal& l : lots[i])
      for (const BilanCourse& c : l.courses)
        if (!c.meilleurs.empty()) {
          courses.push_back(&c.meilleurs);
          fin = std::max(fin, c.meilleurs.size());
        }
    // A setting without any scored run gets no curve, and there is no mean to take over zero runs.
    if (courses.empty()) continue;
    Json g = Json::array(), m = Json::array(), bas = Json::array(), haut = Json::array();
    std::vector<double> x(courses.size());
    for (std::size_t k = 0; k < fin; ++k) {
      // A run shorter than fin repeats its last score, so each mean covers the same number of
      // runs. With scores {3, 5} and {2, 4, 6, 7}, generation 3 takes 5 and 7, mean 6.
      for (std::size_t r = 0; r < courses.size(); ++r)
        x[r] = (*courses[r])[std::min(k, courses[r]->size() - 1)];
      const Rapport::Moyenne s = Rapport::moyenne_student(x);
      g.push_back(k);
      m.push_back(s.moyenne);
      bas.push_back(s.ic.bas);
      haut.push_back(s.ic.haut);
    }
    reglages.push_back({{"name", p.reglages[i].nom},
                        {"runs", courses.size()},
                        {"generation", std::move(g)},
                        {"mean", std::move(m)},
                        {"low", std::move(bas)},
                        {"high", std::move(haut)}});
  }
  return Json{{"title", titre}, {"optimum", nullptr}, {"settings", std::move(reglages)}}.dump();
}

std::string lien_relatif(const std::filesystem::path& cible, const std::filesystem::path& dossier) {
  // generic_string separates folders with "/" on every platform, as a URL needs.
  const std::string chemin = std::filesystem::relative(cible, dossier).generic_string();
  static constexpr std::string_view nus =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/";
  std::string r;
  // "%", "?", "#" and ":" are escaped too, so a file name cannot be read as an escape, a query, a
  // fragment or a scheme. The cast to unsigned char keeps a byte above 7F at two digits: "é" in
  // UTF-8 becomes %C3%A9.
  for (const char c : chemin) {
    if (nus.find(c) != std::string_view::npos)
      r += c;
    else
      r += Plateforme::formate("%%%02X", static_cast<unsigned char>(c));
  }
  return r;
}

int ecrit_page_etude(const Plan& p, const BalayageLu& b, const EntreesPage& en,
                     const Environnement& env, std::ostream& err) {
  int statut = 0;
  std::size_t reference = 0;
  // Comes first because it throws on an unknown baseline, before any batch page is made or figure
  // drawn.
  const std::vector<Rapport::Echantillon> ech = echantillons(p, en, reference);
  const std::vector<std::string> liens = pages_des_lots(p, en, env, statut, err);
  const std::string nom = b.fichier.filename().string();
  // The whole page is built in memory and written once at the end, so an exception on the way
  // leaves no half-written study page. Batch pages already made stay.
  std::ostringstream out;
  // The policy blocks whatever is not inline or a data: image, so a stylesheet, script or picture
  // added by URL would not load.
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "img-src data:; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
         "form-action 'none'; base-uri 'none'\">\n"
      << "<title>longemur study: " << e(nom) << "</title>\n<style>\n"
      << Rapport::style_page << "</style>\n</head>\n<body>\n<h1>longemur study: " << e(nom)
      << "</h1>\n";
  out << "<p>From <code>" << e(b.fichier.string()) << "</code>: " << p.reglages.size()
      << " settings, " << b.lots << (b.lots == 1 ? " batch" : " batches") << courses_des_lots(p)
      << "; " << ech.size() << " with a finished batch. The batches' logs are in <code>"
      << e((en.dossier / "logs").string()) << "</code>.</p>\n";
  out << "<section id=\"table\">\n<h2>Results</h2>\n<p>Per setting: the success rate "
         "(successes / runs) with its 95% Wilson interval, the mean generation of success, the "
         "least computational effort I(M,i,0.99) and its generation, the CPU time; each "
         "finished batch's own page.</p>\n";
  // The rows follow p.reglages after the header, as liens does, so each setting's links land on
  // its own row.
  table_html(out, "results", cellules_table(p, b, en.lignes), "batch pages", liens);
  if (!figure(out, env, env.script, donnees_figure(p, b, en.lignes),
              "The success rate and the least effort against the varied field", "table figure",
              err))
    statut = 1;
  out << "</section>\n<section id=\"curves\">\n<h2>Success curves</h2>\n<p>The share of runs "
         "successful by generation i (Kaplan-Meier, a run that never succeeds censored at its "
         "last generation, one a bound ended watched to the end), with its pointwise 95% "
         "interval shaded, one curve per setting.</p>\n";
  // Having no finished batch yet is not a failure: the note is written and statut stays as it is.
  // Only a figure that was tried and not drawn sets it to 1.
  if (ech.empty())
    out << "<p class=\"note\">No figure: no setting has a finished batch.</p>\n";
  else if (!figure(out, env, Rapport::script_courbes(), Rapport::donnees_courbes(ech, nom),
                   "The success curve of every setting", "success curves", err))
    statut = 1;
  out << "</section>\n<section id=\"scores\">\n<h2>Mean best score by generation</h2>\n<p>At each "
         "generation, the mean over a setting's runs of the best score, with its 95% Student "
         "interval shaded; a run that has ended (found an optimal program, spent its budget or "
         "met a bound) counts with its last best score.</p>\n";
  // This figure reads en.lots rather than ech, because it needs the scores of each generation.
  if (ech.empty())
    out << "<p class=\"note\">No figure: no setting has a finished batch.</p>\n";
  else if (!figure(out, env, script_scores(), donnees_scores(p, en.lots, nom),
                   "The mean best score by generation of every setting", "score figure", err))
    statut = 1;
  out << "</section>\n";
  section_comparaison(out, ech, reference);
  // The script stands after the figures because it runs as soon as it is parsed and finds only the
  // images already in the document.
  out << "<script>\n" << script_etude << "</script>\n</body>\n</html>\n";
  try {
    // entrees_table names the files this output must not replace. An output error is rethrown as
    // ErreurBalayage, the type used for the sweep's own refusals.
    Plateforme::ecrit_fichier(en.page, out.str(), entrees_table(p, b));
  } catch (const Plateforme::ErreurSortie& x) {
    throw ErreurBalayage(std::string("no study page written: ") + x.what());
  }
  return statut;
}

}  // namespace Balayage
