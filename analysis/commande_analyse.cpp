// The command line of longemur-analyse and its command.
#include "analysis/commande_analyse.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "analysis/classes.hpp"
#include "analysis/figures.hpp"
#include "analysis/observation.hpp"
#include "analysis/rejeu.hpp"
#include "analysis/sorties.hpp"
#include "commun/refus.hpp"
#include "experiment/configuration.hpp"
#include "experiment/lecture_journal.hpp"
#include "experiment/lot.hpp"
#include "platform/fichier.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"

namespace Analyse {

// Runs longemur-analyse from its arguments to an exit status. lire_demande turns the arguments
// into a Demande; analyse then checks the output paths, reads the log, replays the runs, groups
// their optimal programs and writes the summary, the files and the figures, in that order. Errors
// from the log, replay, configuration and output layers are rethrown as Commun::Refus with their
// message, and commande_analyse runs the whole through Commun::execute_outil. The outputs are
// checked first so that a bad path is refused before a long replay.
const std::string_view usage_analyse =
    "usage: longemur-analyse LOG [--runs LIST|all] [--jobs N] [--lineage] [--grids CONFIG]...\n"
    "                        [--jsonl FILE] [--csv DIR] [--plot DIR]\n";

namespace {

// Follows usage_analyse in aide_analyse: the usage ends with a newline and this text starts with
// one, which leaves a blank line between them.
constexpr const char* aide =
    "\nReplays the runs of a batch from its log (longemur --log FILE), checks every generation\n"
    "against the log's record, and measures each generation exactly: diversity (trees,\n"
    "functions, behaviours, score maps), sizes (unreached, ineffective and effective nodes),\n"
    "true fitness (exact expected score, chance of a sampled optimum) and selection.\n"
    "Prints one line a run on standard output, then the classes of the optimal programs:\n"
    "by behaviour, then by function, each with its smallest member and a canonical form.\n"
    "\n"
    "  --runs LIST    the runs to replay: all (the default), or numbers and ranges, 0,3,5-7\n"
    "  --jobs N       runs replayed at a time (0: one per usable CPU); the outputs are the same\n"
    "  --lineage      each optimal program's line of descent back to generation 0, and the\n"
    "                 generation of the last population's most recent common ancestor\n"
    "  --grids CONFIG each class's functions judged on the grid of CONFIG too (repeatable)\n"
    "  --jsonl FILE   the measures as JSON Lines records (docs/analysis.schema.json)\n"
    "  --csv DIR      the measures as CSV tables in the folder DIR: generations.csv, classes.csv\n"
    "                 and, with --lineage, descent.csv\n"
    "  --plot DIR     the figures, as SVG in the folder DIR: diversity.svg, size.svg,\n"
    "                 fitness.svg and, with --lineage, descent.svg (python3-matplotlib)\n"
    "  -h, --help     this help\n"
    "  --version      the version\n"
    "\n"
    "Exit status: 0 when every run replayed as its log records it (and a figure that needs a\n"
    "missing package was only said); 1 when a figure could not be drawn otherwise; 2 when the log "
    "cannot be\n"
    "read or replayed, when a replayed generation differs from its record (the message\n"
    "names the line), or on a command line that cannot be followed.\n";

// Reads the whole of t as a decimal int, or gives nothing. from_chars stops at the first character
// it cannot use, so the end pointer is compared too: '12x' parses as 12 but is refused. Empty text
// and values beyond int are refused as well; a minus sign is accepted, so callers check the range.
std::optional<int> entier(std::string_view t) {
  int v = 0;
  const auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || fin != t.data() + t.size() || t.empty()) return std::nullopt;
  return v;
}

}  // namespace

std::string aide_analyse() {
  return std::string(usage_analyse) + aide;
}

// Cuts texte at the commas, expands each part into its numbers, then sorts and drops repeats; a
// single bad part rejects the whole list. With nb at 10, '5-7,6,0' gives 0, 5, 6, 7.
std::optional<std::vector<int>> lire_courses(std::string_view texte, int nb) {
  std::vector<int> r;
  if (texte == "all") {
    for (int k = 0; k < nb; ++k) r.push_back(k);
    return r;
  }
  std::size_t debut = 0;
  // The bound is inclusive so that an empty last part is still examined: for '3,' debut reaches 2,
  // the size of the text, and the empty part is refused. After a valid last part debut is size +
  // 1, which ends the loop.
  while (debut <= texte.size()) {
    const std::size_t fin = std::min(texte.find(',', debut), texte.size());
    const std::string_view partie = texte.substr(debut, fin - debut);
    const std::size_t tiret = partie.find('-');
    // Without a dash, tiret is npos and substr takes the whole part, a range of one number. A
    // leading dash leaves an empty first bound, so '-3' is refused.
    const auto a = entier(partie.substr(0, tiret));
    const auto b = tiret == std::string_view::npos ? a : entier(partie.substr(tiret + 1));
    // Both bounds are checked before the expansion, so the loop below pushes only numbers from 0
    // to nb - 1; a reversed range such as 7-5 is refused, not swapped.
    if (!a || !b || *a < 0 || *b >= nb || *a > *b) return std::nullopt;
    for (int k = *a; k <= *b; ++k) r.push_back(k);
    debut = fin + 1;
  }
  std::sort(r.begin(), r.end());
  r.erase(std::unique(r.begin(), r.end()), r.end());
  return r;
}

// Fills d through the option callbacks, which capture it by reference. --runs, --jobs and the
// output paths overwrite an earlier value, while --grids adds to a list.
Demande lire_demande(std::span<const std::string> arguments) {
  Demande d;
  const Commun::Option options[] = {
      {"--runs", true,
       [&](const std::string& v) {
         const auto l = lire_courses(v, Experience::nb_courses_lot);
         if (!l)
           throw Commun::ErreurOptions("--runs expects all, or run numbers and ranges from 0 to " +
                                       std::to_string(Experience::nb_courses_lot - 1) +
                                       " (0,3,5-7), got '" + v + "'");
         // An accepted list of numbers has at least one entry, so an empty d.courses can stand for
         // no --runs.
         d.courses = *l;
       }},
      {"--jobs", true,
       [&](const std::string& v) {
         const auto n = entier(v);
         if (!n || *n < 0 || *n > Experience::max_jobs)
           throw Commun::ErreurOptions("--jobs expects an integer from 0 to " +
                                       std::to_string(Experience::max_jobs) + ", got '" + v + "'");
         d.jobs = *n;
       }},
      {"--jsonl", true,
       [&](const std::string& v) {
         if (v.empty())
           throw Commun::ErreurOptions("--jsonl expects a file path, got an empty one");
         d.jsonl = v;
       }},
      {"--lineage", false, [&](const std::string&) { d.lignee = true; }},
      {"--grids", true,
       [&](const std::string& v) {
         if (v.empty())
           throw Commun::ErreurOptions("--grids expects a configuration, got an empty one");
         d.grilles.push_back(v);
       }},
      {"--csv", true,
       [&](const std::string& v) {
         if (v.empty()) throw Commun::ErreurOptions("--csv expects a folder, got an empty one");
         d.csv = v;
       }},
      {"--plot", true,
       [&](const std::string& v) {
         if (v.empty()) throw Commun::ErreurOptions("--plot expects a folder, got an empty one");
         d.figures = v;
       }},
  };
  d.standard = Commun::analyse_options(arguments, options, [&](const std::string& a) {
    if (d.journal)
      throw Commun::ErreurOptions("more than one LOG: '" + *d.journal + "' and '" + a + "'");
    d.journal = a;
  });
  if (!Commun::demande_standard(d.standard) && !d.journal)
    throw Commun::ErreurOptions("no LOG given");
  return d;
}

namespace {

void verifie_dossier(const char* option, const std::optional<std::string>& dossier) {
  if (!dossier) return;
  std::error_code ec;
  // The error_code overload does not throw: a missing path, or one that cannot be examined, gives
  // false and ends in the same refusal.
  if (!std::filesystem::is_directory(*dossier, ec))
    throw Commun::Refus(std::string(option) + " " + Plateforme::nom_affichable(*dossier) +
                        ": not a folder (it must exist)");
}

// Refuses outputs that cannot be written before any work: the folders must
// exist and the log file must not overwrite an input.
void verifie_sorties(const Demande& d, const Plateforme::Entrees& lues) {
  verifie_dossier("--csv", d.csv);
  verifie_dossier("--plot", d.figures);
  if (d.jsonl) {
    try {
      Plateforme::verifie_sortie(*d.jsonl, lues);
    } catch (const Plateforme::ErreurSortie& e) {
      throw Commun::Refus(std::string("--jsonl: ") + e.what());
    }
  }
}

Experience::JournalLu lit_journal_analyse(const std::string& nom) {
  Experience::OptionsJournal o;
  o.details = true;
  try {
    return Experience::lire_journal(nom, o);
  } catch (const Commun::ErreurLot& e) {
    throw Commun::Refus(e.what());
  }
}

// The measures of the runs asked (every run when none is), by replay.
std::vector<MesuresCourse> mesure_courses(const Demande& d, const Experience::JournalLu& j,
                                          const std::string& nom) {
  std::vector<int> liste = d.courses;
  if (liste.empty())
    for (int k = 0; k < static_cast<int>(j.courses.size()); ++k) liste.push_back(k);
  try {
    return rejoue_courses(j, nom, liste, Experience::nb_taches(d.jobs), d.lignee);
  } catch (const ErreurRejeu& e) {
    throw Commun::Refus(e.what());
  } catch (const ErreurFiliation& e) {
    throw Commun::Refus(e.what());
  }
}

std::vector<AutreGrille> autres_grilles(const std::vector<std::string>& noms) {
  std::vector<AutreGrille> autres;
  for (const std::string& c : noms) {
    try {
      autres.push_back({c, Experience::lire_configuration(c, nullptr)});
    } catch (const Experience::ErreurConfiguration& e) {
      throw Commun::Refus(std::string("--grids: ") + e.what());
    }
  }
  return autres;
}

// Writes the JSON Lines first, then the tables. ferme is called inside the try so that an
// ErreurSortie it throws on closing also becomes a Refus.
void ecrit_fichiers(const BilanLot& a, const Demande& d, const Plateforme::Entrees& lues) {
  try {
    if (d.jsonl) {
      Plateforme::Sortie s(*d.jsonl, lues);
      ecrit_jsonl(a, s.flux());
      s.ferme();
    }
    if (d.csv) ecrit_csv(a, *d.csv, lues);
  } catch (const Plateforme::ErreurSortie& e) {
    throw Commun::Refus(e.what());
  }
}

int analyse(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
            const Rapport::TraceConfig& config) {
  const Demande d = lire_demande(arguments);
  if (Commun::demande_standard(d.standard)) {
    Commun::ecrit_standard(d.standard, nom_analyse, aide_analyse(), out);
    return 0;
  }
  const std::string& nom = *d.journal;
  Plateforme::Entrees lues;
  // The log is registered as an input before the outputs are checked, so that their paths can be
  // compared with it.
  lues.ajoute(nom, "the log " + Plateforme::nom_affichable(nom));
  verifie_sorties(d, lues);
  BilanLot a;
  a.nom = nom;
  const Experience::JournalLu j = lit_journal_analyse(nom);
  // a keeps a pointer to j, not a copy: j must stay alive until the last output that reads a.
  a.journal = &j;
  a.courses = mesure_courses(d, j, nom);
  a.lignee = d.lignee;
  const auto& p = j.entete.configuration->p;
  const LecturesGrille g = lectures_grille(Eval::fait_terrain(p.grille));
  a.lectures = g.motifs;
  // The codes in each optimum's behaviour follow the order of g.motifs, so g must come from the
  // grid the batch ran on.
  a.classes = classes_optimales(a.courses, g, autres_grilles(d.grilles));
  ecrit_resume(a, out);
  ecrit_fichiers(a, d, lues);
  if (d.figures) {
    out.flush();
    // Only Echec changes the status; a missing dependency still returns 0.
    if (trace_figures(a, *d.figures, lues, err, config) == Rapport::IssueTrace::Echec) return 1;
  }
  return 0;
}

}  // namespace

int commande_analyse(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  return commande_analyse(arguments, out, err, config_figures());
}

int commande_analyse(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                     const Rapport::TraceConfig& config) {
  try {
    return Commun::execute_outil(
        {nom_analyse, usage_analyse}, [&] { return analyse(arguments, out, err, config); }, out,
        err);
  } catch (const std::exception& e) {
    // Reached by exceptions that execute_outil lets through. out is flushed first so that what was
    // already printed precedes the error line.
    out.flush();
    err << nom_analyse << ": error: " << Plateforme::nom_affichable(e.what()) << '\n';
    err.flush();
    return 2;
  }
}

}  // namespace Analyse
