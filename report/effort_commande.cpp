// The command longemur-report: options, the batch outputs and logs, the
// configuration they ran on, the effort table of their runs together, and the
// optional CSV table, figure and page.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <tuple>

#include "commun/lecture_lot.hpp"
#include "commun/options.hpp"
#include "commun/refus.hpp"
#include "experiment/configuration.hpp"
#include "experiment/garde_sortie.hpp"
#include "experiment/lecture_journal.hpp"
#include "platform/fichier.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"
#include "platform/terminal.hpp"
#include "report/comparaison.hpp"
#include "report/effort.hpp"
#include "report/figures_analyse.hpp"
#include "report/page_lot.hpp"
#include "report/table_courses.hpp"
#include "trees/util.hpp"

namespace Rapport {

namespace {

// The most bytes of one input (a batch output or a log) read into memory.
constexpr std::size_t max_octets_entree = 64 << 20;
// The most bytes of the names of the logs a folder lists (each counted with
// 32 bytes more for its string).
constexpr std::size_t max_octets_noms = std::size_t{256} << 20;

constexpr const char* usage =
    "usage: longemur-report [FILE...] [--config PATH] [--z Z] [--csv FILE] [--plot "
    "FILE.svg|FILE.png] "
    "[--html FILE] [--analysis FILE] [--curves FILE] [--runs] [--compare A B]\n";

constexpr const char* aide =
    "Reads the output of a longemur batch or its log (--log), from each FILE (a folder: the\n"
    "logs, *.jsonl, it holds) or from standard input when FILE is absent or \"-\", and prints for "
    "every generation i the runs that found\n"
    "an optimal program by generation i, P(M,i), the runs needed R(z) and the effort\n"
    "I(M,i,z) = M x (i+1) x R(z), then the minimum. Several inputs of one configuration are\n"
    "pooled into one table; inputs of different configurations are refused.\n"
    "\n"
    "  --config PATH  the configuration a text output ran on, for the population size M\n"
    "                 (default: configuration); a log records its own\n"
    "  --z Z          the wanted probability of success, 0 < Z < 1 (default: 0.99)\n"
    "  --csv FILE     also writes the table to FILE as CSV (\"-\": the CSV on standard\n"
    "                 output, in place of the table)\n"
    "  --compare      compares the runs of B with those of A, the baseline (each a\n"
    "                 batch output, a log or a folder of logs pooled): the success\n"
    "                 counts by Fisher's exact test with the difference of rates and its\n"
    "                 95% Newcombe interval, the time to success over every run by the\n"
    "                 log-rank test (failures censored at their last generation), the\n"
    "                 generations of the successful runs only by the Mann-Whitney U test\n"
    "                 (exact when small) with A12, and the least effort of each with its\n"
    "                 bootstrap and Wilson 95% intervals; --csv writes it as CSV, --plot\n"
    "                 draws both success curves on one figure\n"
    "  --curves FILE  also writes the success curve of the runs (Kaplan-Meier, with its\n"
    "                 pointwise 95% interval) to FILE as CSV; with --compare, both\n"
    "  --plot FILE    also draws P(M,i), I(M,i,z) and every run's scores to FILE (.svg or .png),\n"
    "                 with python3-matplotlib\n"
    "  --html FILE    also writes one self-contained page of the batch to FILE: the\n"
    "                 configuration, the effort, the runs, and every optimal program\n"
    "                 with its grid and its walk from any start chosen on the page\n"
    "  --runs         prints the table of the runs in place of the effort table: how\n"
    "                 each ended, its seed and its best program (score, the generation\n"
    "                 that first reached it, size, height, program), as a log records\n"
    "                 them (\"-\" for what a text output does not record)\n"
    "  --analysis FILE with --html, the page also shows the exact analysis of the batch\n"
    "                 (longemur-analyse LOG --jsonl FILE, LOG the one input): its figures,\n"
    "                 the classes of optimal programs, and each line of descent, whose\n"
    "                 steps the page's viewer shows with their walks\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Exit status: 0 when the table is printed and the figure and page asked for are\n"
    "written, or when the figure is left out for want of python3-matplotlib (a message\n"
    "says so); 1 when the table is printed but drawing the figure failed (for instance\n"
    "a folder that does not exist); 2 on a bad command line, a configuration that\n"
    "cannot be read, an input that is not a batch's output or log, a configuration\n"
    "that cannot be known or differs between inputs, or a table or page that cannot\n"
    "be written.\n";

struct OptionsRapport {
  std::vector<std::string> entrees;          // "-" for standard input
  std::optional<std::string> configuration;  // --config, when given
  double z = 0.99;
  std::string trace;
  std::string page;
  std::string csv;
  std::string courbes;            // --curves, with --compare
  std::string analyse;            // --analysis, with --html
  bool comparer = false;          // --compare A B
  bool courses = false;           // --runs: the runs table in place of the effort table
  bool entree_implicite = false;  // no input named: standard input is read
};

bool finit_par(std::string s, std::string_view suffixe) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s.size() > suffixe.size() && s.ends_with(suffixe);
}

double lit_z(const std::string& texte) {
  char* fin = nullptr;
  errno = 0;
  const double z = std::strtod(texte.c_str(), &fin);
  if (texte.empty() || fin != texte.c_str() + texte.size() || errno != 0 || !(z > 0 && z < 1))
    throw Commun::ErreurOptions("--z expects a probability strictly between 0 and 1, found \"" +
                                texte + "\"");
  return z;
}

OptionsRapport lit_options(std::span<const std::string> arguments, Commun::Standard& standard) {
  OptionsRapport o;
  // One row per option: a new option is a new row and a field of OptionsRapport.
  const Commun::Option options[] = {
      {"--config", true, [&](const std::string& v) { o.configuration = v; }},
      {"--z", true, [&](const std::string& v) { o.z = lit_z(v); }},
      {"--plot", true,
       [&](const std::string& v) {
         if (!finit_par(v, ".svg") && !finit_par(v, ".png"))
           throw Commun::ErreurOptions(
               "--plot expects a file name ending in .svg or .png, found \"" + v + "\"");
         o.trace = v;
       }},
      {"--html", true,
       [&](const std::string& v) {
         if (v.empty()) throw Commun::ErreurOptions("--html expects a file name, found \"\"");
         o.page = v;
       }},
      {"--compare", false, [&](const std::string&) { o.comparer = true; }},
      {"--runs", false, [&](const std::string&) { o.courses = true; }},
      {"--analysis", true,
       [&](const std::string& v) {
         if (v.empty()) throw Commun::ErreurOptions("--analysis expects a file name, found \"\"");
         o.analyse = v;
       }},
      {"--curves", true,
       [&](const std::string& v) {
         if (v.empty() || v == "-")
           throw Commun::ErreurOptions("--curves expects a file name, found \"" + v + "\"");
         o.courbes = v;
       }},
      {"--csv", true,
       [&](const std::string& v) {
         if (v.empty()) throw Commun::ErreurOptions("--csv expects a file name, found \"\"");
         o.csv = v;
       }},
  };
  standard = Commun::analyse_options(arguments, options, [&](const std::string& a) {
    if (a == "-" && std::find(o.entrees.begin(), o.entrees.end(), a) != o.entrees.end())
      throw Commun::ErreurOptions("standard input (\"-\") given twice");
    o.entrees.push_back(a);
  });
  if (o.comparer) {
    if (o.entrees.size() != 2)
      throw Commun::ErreurOptions(Plateforme::formate(
          "--compare expects two inputs, the baseline A and B (each a batch output, a log or a "
          "folder of logs), found %zu",
          o.entrees.size()));
    if (!o.page.empty())
      throw Commun::ErreurOptions("--compare makes no page: --html is for one set of runs");
    if (o.courses)
      throw Commun::ErreurOptions("--compare prints no runs table: --runs is for one set of runs");
  }
  if (o.courses && o.csv == "-")
    throw Commun::ErreurOptions(
        "--runs prints the runs table on standard output, where --csv - would print the "
        "effort's CSV: give --csv a file");
  if (o.entrees.empty()) {
    o.entrees.push_back("-");
    o.entree_implicite = true;
  }
  return o;
}

// The first disagreement between the batch and the configuration said to be
// its own, or empty: a failed run spends exactly max_gen generations (at most
// as many when a bound of the run ended it), a successful one stops below it
// on a best score equal to the optimum.
std::string desaccord(const Commun::LotLu& lot, const Experience::parametres& p) {
  const long long optimum = static_cast<long long>(p.nb_essais) * p.nb_adj;
  const std::size_t budget = static_cast<std::size_t>(std::max(p.max_gen, 0));
  for (const Commun::CourseLue& e : lot.courses) {
    if (e.succes) {
      if (*e.succes >= p.max_gen)
        return Plateforme::formate(
            "run %d found its optimal program in generation %d, beyond the budget of %d "
            "generations",
            e.numero, *e.succes, p.max_gen);
      if (e.generations.back().score_max != optimum)
        return Plateforme::formate(
            "run %d reported an optimal program with the best score %d, not the optimum %lld",
            e.numero, e.generations.back().score_max, optimum);
    } else if (e.borne ? e.generations.size() > budget : e.generations.size() != budget) {
      return Plateforme::formate("run %d failed after %zu generations, not the budget of %d",
                                 e.numero, e.generations.size(), p.max_gen);
    }
  }
  return {};
}

// The effort figure of the page, as SVG text in c.figure, or the reason why
// there is none in c.sans_figure. The figure drawn for --plot is taken when it
// is an SVG one (svg_trace); otherwise one is drawn. Returns true when the
// figure failed for another reason than a missing package.
bool figure_de_page(const TraceConfig& config, const std::string& donnees,
                    std::optional<IssueTrace> deja, std::string svg_trace, ContenuPage& c,
                    std::ostream& err) {
  const std::string paquet = "install the package python3-matplotlib to get it";
  if (deja == IssueTrace::Faite && !svg_trace.empty()) {
    c.figure = std::move(svg_trace);
    return false;
  }
  if (deja == IssueTrace::Dependance) {
    c.sans_figure = "python3 with matplotlib is missing; " + paquet + ".";
    return false;
  }
  std::ostringstream messages;
  const IssueTrace t = dessine(config, donnees, ".svg", "the page", c.figure, messages);
  if (t == IssueTrace::Faite && !c.figure.empty()) return false;
  c.figure.clear();
  if (t == IssueTrace::Dependance) {
    c.sans_figure = "python3 with matplotlib is missing; " + paquet + ".";
    err << nom_rapport << ": the page has no effort figure: " << paquet << "\n";
    return false;
  }
  c.sans_figure = "the plot script failed (see the messages of longemur-report).";
  err << messages.str() << nom_rapport << ": the page has no effort figure\n";
  return true;
}

// What the report's outputs must not replace besides its inputs: a file that
// holds a longemur log or batch output, which a CSV, a page or a figure never
// starts like (a command line with the output's option before a log meant to
// be read, for instance).
std::string garde_rapport(std::string_view debut) {
  const char* quoi = Experience::contenu_longemur(debut);
  if (quoi == nullptr) return {};
  return std::string("it holds ") + quoi +
         " (to read it: longemur-report FILE; to replace it, remove it first)";
}

// One input of the report, read.
struct EntreeLue {
  std::string source;  // its name: the path, or "standard input"
  std::string nom;     // its name in messages (nom_affichable)
  std::string titre;   // its name in the figure's title
  bool journal = false;
  std::string texte;         // a text output itself, for the page's programs
  Experience::JournalLu lu;  // the runs; for a log, all it holds
  std::optional<Experience::ConfigurationLot> configuration;  // what it ran on, when known
  std::string nom_configuration;  // how messages name that configuration
};

// Reads one input (path, or "-" for in). Throws ErreurLot.
EntreeLue lit_entree(const std::string& chemin, std::istream& in) {
  EntreeLue l;
  const bool standard = chemin == "-";
  l.source = standard ? std::string("standard input") : chemin;
  l.nom = standard ? l.source : Plateforme::nom_affichable(chemin);
  const std::string& nom = l.nom;
  l.titre = standard ? l.source : std::filesystem::path(chemin).filename().string();
  std::ifstream fichier;
  if (!standard) {
    std::error_code ec;
    if (std::filesystem::is_directory(chemin, ec))
      throw Commun::ErreurLot(nom + " is a directory, not a batch output");
    fichier.open(chemin, std::ios::binary);
    if (!fichier) throw Commun::ErreurLot("cannot open " + nom + ": " + std::strerror(errno));
  }
  std::istream& flux = standard ? in : fichier;
  // Held whole (a log is parsed as one text, a page needs the programs), up to
  // max_octets_entree.
  char tampon[65536];
  while (flux.read(tampon, sizeof tampon) || flux.gcount() > 0) {
    l.texte.append(tampon, static_cast<std::size_t>(flux.gcount()));
    if (l.texte.size() > max_octets_entree)
      throw Commun::ErreurLot(Plateforme::formate(
          "%s: more than %zu bytes, the most an input may hold", nom.c_str(), max_octets_entree));
  }
  if (flux.bad()) throw Commun::ErreurLot(nom + ": read error");
  l.journal = Experience::est_journal(l.texte);
  if (l.journal) {
    l.lu = Experience::lire_journal_texte(std::string_view(l.texte), nom);
    l.configuration = l.lu.entete.configuration;
    l.nom_configuration = l.nom;
    l.texte.clear();
  } else {
    l.lu.lot = Commun::lire_lot(std::string_view(l.texte), nom);
  }
  return l;
}

// A run's statistics as the text output prints them, line after line: a text
// output and the log of the same batch give the same.
std::size_t empreinte_course(const Commun::CourseLue& e) {
  std::string t;
  for (const Commun::LigneStat& g : e.generations)
    t += Plateforme::formate("%d %3.1f %d %2.1f\n", g.score_max, g.score_moy, g.haut_max,
                             g.haut_moy);
  return std::hash<std::string>{}(t);
}

// What avertit_copies needs of one input: its name, whether it is a log, and
// the fingerprint of each of its runs (none when they print no statistics).
struct Empreintes {
  std::string nom;
  bool journal = false;
  std::vector<std::size_t> courses;
};

Empreintes empreintes(const EntreeLue& l) {
  Empreintes e{l.nom, l.journal, {}};
  bool statistiques = false;
  for (const Commun::CourseLue& c : l.lu.lot.courses) {
    e.courses.push_back(empreinte_course(c));
    statistiques = statistiques || !c.generations.empty();
  }
  if (!statistiques) e.courses.clear();  // runs without generations have nothing to compare
  return e;
}

// One warning line for each text output whose runs all have, in order, the
// statistics of another input's runs: the same batch given twice (a text
// output and its own log), which seeds cannot tell since a text output has none.
void avertit_copies(const std::vector<Empreintes>& entrees, std::ostream& err) {
  for (std::size_t i = 0; i < entrees.size(); ++i) {
    if (entrees[i].journal || entrees[i].courses.empty()) continue;
    for (std::size_t k = 0; k < entrees.size(); ++k) {
      if (k == i || entrees[k].courses != entrees[i].courses || (!entrees[k].journal && k < i))
        continue;
      err << nom_rapport << ": warning: " << entrees[i].nom << " and " << entrees[k].nom
          << " hold the same " << entrees[i].courses.size()
          << " runs, generation by generation: the same batch given twice"
          << (entrees[k].journal ? " (a text output and its own log?)" : "") << ", counted twice\n";
      break;
    }
  }
}

// A run's seed, with the input (its index) and the run that had it.
struct GraineVue {
  std::uint64_t graine;
  std::uint32_t entree;
  std::uint32_t course;
};

// The warning that some runs have the seed of an earlier run (the same runs,
// counted twice): their count, and the first of them in the order read with
// the run it repeats. noms[e] names input e.
void avertit_graines_repetees(std::vector<GraineVue> vues, const std::vector<std::string>& noms,
                              std::ostream& err) {
  const auto cle = [](const GraineVue& v) { return std::tuple(v.graine, v.entree, v.course); };
  std::sort(vues.begin(), vues.end(),
            [&](const GraineVue& a, const GraineVue& b) { return cle(a) < cle(b); });
  std::size_t repetes = 0;
  const GraineVue* premier = nullptr;  // the first repeat read, after its seed's first run
  const GraineVue* repete = nullptr;
  for (std::size_t k = 1; k < vues.size(); ++k) {
    if (vues[k].graine != vues[k - 1].graine) continue;
    ++repetes;
    if (k >= 2 && vues[k - 2].graine == vues[k].graine) continue;  // not its seed's first repeat
    if (repete == nullptr ||
        std::pair(vues[k].entree, vues[k].course) < std::pair(repete->entree, repete->course)) {
      premier = &vues[k - 1];
      repete = &vues[k];
    }
  }
  if (repetes == 0) return;
  const auto course = [&](const GraineVue& v) {
    return noms[v.entree] + " run " + std::to_string(v.course);
  };
  err << nom_rapport << ": warning: " << repetes << (repetes == 1 ? " run has" : " runs have")
      << " the seed of another run (" << course(*premier) << " and " << course(*repete)
      << " have the seed " << repete->graine << (repetes > 1 ? ", ..." : "")
      << "): the same runs, counted twice\n";
}

// The table as CSV: one header line, then one line per generation; R and I
// empty where the table has "-", I "overflow" where it has that word. P keeps
// every digit, so that the file gives the table's values exactly.
std::string csv_effort(const Effort& e) {
  std::string t = "generation,successes,runs,P,R,I\n";
  for (const LigneEffort& l : e.lignes) {
    t += Plateforme::formate("%d,%d,%d,%.17g,", l.generation, l.succes, e.nb_courses, l.p);
    t += (l.r ? std::to_string(*l.r) : std::string()) + ",";
    t += (l.effort ? std::to_string(*l.effort) : l.r ? std::string("overflow") : std::string());
    t += "\n";
  }
  return t;
}

// The inputs of one table read and their runs pooled, numbered on.
struct Rassemblement {
  std::vector<EntreeLue> entrees;
  std::string chemin_configuration;                     // --config, or "configuration"
  std::optional<Experience::ConfigurationLot> fichier;  // that file, when it was read
  Commun::LotLu lot;
  std::string source, titre;
  std::vector<Commun::ProgDuLot> progs;  // for the page
  const Experience::parametres& p() const { return entrees.front().configuration->p; }
};

// What the inputs of one table ran on: the configuration file (--config, or
// "configuration"), read when first needed, for the text outputs (which do not
// say which one they ran on), the logs that could not record theirs, and to be
// checked against the logs when given; and the first input's, which every
// other must match.
class ConfigurationCommune {
 public:
  ConfigurationCommune(const OptionsRapport& o, std::ostream& err)
      : o_(o),
        err_(err),
        chemin_(o.configuration.value_or("configuration")),
        nom_(Plateforme::nom_affichable(chemin_)) {}

  const std::string& chemin() const { return chemin_; }
  const std::optional<Experience::ConfigurationLot>& fichier() const { return fichier_; }

  // Gives l its configuration (the file's, for a text output) and checks it
  // against the file. Throws Refus.
  void attribue(EntreeLue& l) {
    if (l.configuration && !o_.configuration) return;
    lit_fichier();
    if (l.configuration) {
      // A log and the configuration given with it must agree.
      if (const std::string d =
              Experience::difference_configurations(*l.configuration, l.nom, *fichier_, nom_);
          !d.empty())
        throw Commun::Refus(l.nom + " did not run on " + nom_ + ": " + d);
      return;
    }
    // Only the runs themselves can tell a text output from another
    // configuration: refused rather than counted with the wrong M.
    if (const std::string d = desaccord(l.lu.lot, fichier_->p); !d.empty())
      throw Commun::Refus(
          l.nom + " did not run on " + nom_ + ": " + d +
          "; a batch's text output does not say which configuration it ran on: give it "
          "with --config PATH, or read the batch's log (longemur --log FILE)");
    l.configuration = fichier_;
    l.nom_configuration = nom_;
  }

  // Checks that l, given its configuration, ran on the first input's; the
  // first one given is it, and must give a population size. Throws Refus.
  void compare(const EntreeLue& l) {
    if (!premiere_) {
      premiere_ = {l.nom, l.nom_configuration, *l.configuration};
      return;
    }
    if (const std::string d = Experience::difference_configurations(
            premiere_->configuration, premiere_->nom_configuration, *l.configuration,
            l.nom_configuration);
        !d.empty())
      throw Commun::Refus(premiere_->nom + " and " + l.nom +
                          " are batches of different configurations: " + d +
                          "; only batches of one configuration can be pooled");
  }

  // The first input's parameters, once it has given a population size M > 0.
  const Experience::parametres& parametres() const {
    if (!premiere_) throw std::logic_error("the parameters of no input");
    const Experience::parametres& p = premiere_->configuration.p;
    if (p.nb_pgms <= 0)
      throw Commun::Refus(premiere_->nom_configuration + " gives the population size M = " +
                          std::to_string(p.nb_pgms) + "; the effort needs M > 0");
    return p;
  }

 private:
  void lit_fichier() {
    if (fichier_) return;
    try {
      fichier_ = Experience::ConfigurationLot{Experience::lire_configuration(chemin_, &err_),
                                              std::nullopt};
    } catch (const std::exception& e) {
      // Without --config, say where the configuration comes from.
      throw Commun::Refus(std::string("cannot read the configuration of the batch: ") + e.what() +
                          (o_.configuration ? ""
                                            : " (a batch's text output does not record its "
                                              "configuration: give it with --config PATH, or "
                                              "read the batch's log)"));
    }
  }

  struct Premiere {
    std::string nom, nom_configuration;
    Experience::ConfigurationLot configuration;
  };
  const OptionsRapport& o_;
  std::ostream& err_;
  std::string chemin_, nom_;
  std::optional<Experience::ConfigurationLot> fichier_;
  std::optional<Premiere> premiere_;
};

// The configuration the inputs ran on, checked (see ConfigurationCommune):
// fills each input's configuration; returns the file when it was read.
// Throws Refus.
std::optional<Experience::ConfigurationLot> accorde_configurations(std::vector<EntreeLue>& entrees,
                                                                   const OptionsRapport& o,
                                                                   std::ostream& err) {
  ConfigurationCommune configuration(o, err);
  for (EntreeLue& l : entrees) configuration.attribue(l);
  for (const EntreeLue& l : entrees) configuration.compare(l);
  configuration.parametres();
  return configuration.fichier();
}

// The optimal programs of input l for the page, tests numbered from decalage on.
void ajoute_programmes(EntreeLue& l, int decalage, std::vector<Commun::ProgDuLot>& progs) {
  if (!l.journal) {
    try {
      l.lu.progs = Commun::progs_du_lot(l.texte);
    } catch (const Util::ErreurLecture& x) {
      // lire_lot has read the same reports; a program it let through but
      // that cannot be read back is named here.
      throw Commun::Refus(
          Plateforme::formate("no page written: %s:%lld:%lld: expected %s, found %s", l.nom.c_str(),
                              x.ou.ligne, x.ou.colonne, x.attendu.c_str(), x.trouve.c_str()));
    }
  }
  for (Commun::ProgDuLot& pr : l.lu.progs) {
    if (pr.test >= 0) pr.test += decalage;
    progs.push_back(std::move(pr));
  }
}

// The same for inputs read together.
void avertit_graines_repetees(const std::vector<EntreeLue>& entrees, std::ostream& err) {
  std::vector<GraineVue> vues;
  std::vector<std::string> noms;
  for (const EntreeLue& l : entrees) {
    for (const Experience::CourseJournal& r : l.lu.courses)
      vues.push_back({r.graine, static_cast<std::uint32_t>(noms.size()),
                      static_cast<std::uint32_t>(r.numero)});
    noms.push_back(l.nom);
  }
  avertit_graines_repetees(std::move(vues), noms, err);
}

// Reads the inputs chemins (paths, "-" for in), checks that they ran on one
// configuration (--config for the text outputs) and pools their runs; throws
// Refus saying why not. Warnings go to err.
Rassemblement rassemble(const std::vector<std::string>& chemins, const OptionsRapport& o,
                        std::istream& in, std::ostream& err) {
  Rassemblement r;
  try {
    for (const std::string& chemin : chemins) r.entrees.push_back(lit_entree(chemin, in));
  } catch (const Commun::ErreurLot& e) {
    throw Commun::Refus(e.what());
  }
  std::vector<EntreeLue>& entrees = r.entrees;
  r.chemin_configuration = o.configuration.value_or("configuration");
  r.fichier = accorde_configurations(entrees, o, err);

  std::vector<Empreintes> copies;
  for (const EntreeLue& l : entrees) copies.push_back(empreintes(l));
  avertit_copies(copies, err);
  // The runs of every input together, numbered on.
  for (EntreeLue& l : entrees) {
    r.source += (r.source.empty() ? "" : " + ") + l.source;
    if (entrees.size() <= 2) r.titre += (r.titre.empty() ? "" : " + ") + l.titre;
    const int decalage = static_cast<int>(r.lot.courses.size());
    for (Commun::CourseLue& e : l.lu.lot.courses) {
      e.numero += decalage;
      r.lot.courses.push_back(std::move(e));
    }
    r.lot.nb_lignes += l.lu.lot.nb_lignes;
    if (!o.page.empty()) ajoute_programmes(l, decalage, r.progs);
  }
  avertit_graines_repetees(entrees, err);
  // A figure's title has room for two names.
  if (entrees.size() > 2)
    r.titre = entrees[0].titre + Plateforme::formate(" and %zu more inputs", entrees.size() - 1);
  return r;
}

// The inputs one side of --compare names: a folder gives its logs (*.jsonl,
// in the order of their names), anything else is itself. Throws Refus.
std::vector<std::string> chemins_cote(const std::string& cote) {
  std::error_code ec;
  if (cote == "-" || !std::filesystem::is_directory(cote, ec)) return {cote};
  std::vector<std::string> chemins;
  std::size_t octets = 0;
  for (const auto& f : std::filesystem::directory_iterator(cote, ec)) {
    if (f.path().extension() != ".jsonl" || !f.is_regular_file(ec)) continue;
    chemins.push_back(f.path());
    if ((octets += chemins.back().size() + 32) > max_octets_noms)
      throw Commun::Refus(Plateforme::formate(
          "the folder %s lists more logs than can be read together (their names pass %zu bytes "
          "after %zu logs)",
          Plateforme::nom_affichable(cote).c_str(), max_octets_noms, chemins.size()));
  }

  if (ec)
    throw Commun::Refus("cannot list the folder " + Plateforme::nom_affichable(cote) + ": " +
                        ec.message());
  if (chemins.empty())
    throw Commun::Refus("the folder " + Plateforme::nom_affichable(cote) +
                        " holds no log (*.jsonl)");
  std::sort(chemins.begin(), chemins.end());
  return chemins;
}

// --compare A B: the runs of B against those of A, the baseline.
// One side, its inputs read one at a time, each dropped once what the
// comparison needs of it is kept: its runs' outcomes and seeds, and the
// fingerprints and names the warnings need, counted against compte's bound.
// Its inputs are noted in lues, which the outputs must not replace.
Echantillon lit_cote(const std::string& cote, const OptionsRapport& o, std::istream& in,
                     std::ostream& err, CompteComparaison& compte, Plateforme::Entrees& lues) {
  const std::vector<std::string> chemins = chemins_cote(cote);
  ConfigurationCommune configuration(o, err);
  IssuesPoolees issues;
  std::vector<Empreintes> copies;
  std::vector<GraineVue> graines;
  std::vector<std::string> noms;
  for (std::size_t i = 0; i < chemins.size(); ++i) {
    EntreeLue l;
    try {
      l = lit_entree(chemins[i], in);
    } catch (const Commun::ErreurLot& e) {
      throw Commun::Refus(e.what());
    }
    configuration.attribue(l);
    configuration.compare(l);
    if (i == 0) configuration.parametres();
    // The seeds of a log whose run records are its runs, one for one.
    const bool alignees = l.journal && l.lu.courses.size() == l.lu.lot.courses.size();
    std::vector<std::uint64_t> g;
    for (const Experience::CourseJournal& r : l.lu.courses) {
      graines.push_back(
          {r.graine, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(r.numero)});
      if (alignees) g.push_back(r.graine);
    }
    issues.ajoute(l.lu.lot, g);
    copies.push_back(empreintes(l));
    if (chemins[i] == "-")
      lues.ajoute(0, "standard input");
    else
      lues.ajoute(chemins[i], "the input " + Plateforme::nom_affichable(chemins[i]));
    compte.ajoute(octets_par_course * l.lu.lot.courses.size() + 3 * l.nom.size() + 128, i + 1,
                  chemins.size(), Plateforme::nom_affichable(cote));
    noms.push_back(std::move(l.nom));
  }
  avertit_copies(copies, err);
  avertit_graines_repetees(std::move(graines), noms, err);
  if (issues.size() == 0) throw Commun::Refus(Plateforme::nom_affichable(cote) + " holds no run");
  return echantillon(cote == "-" ? "standard input" : Plateforme::nom_affichable(cote),
                     std::move(issues).termine(), configuration.parametres().nb_pgms, o.z);
}

std::string courbes_csv(std::span<const Echantillon> e) {
  std::ostringstream c;
  imprime_courbes_csv(c, e);
  return c.str();
}

// Each side of --compare read and pooled as a sample; lues receives every input read.
std::vector<Echantillon> echantillons(const OptionsRapport& o, std::istream& in, std::ostream& err,
                                      Plateforme::Entrees& lues) {
  std::vector<Echantillon> e;
  CompteComparaison compte;
  for (const std::string& cote : o.entrees) e.push_back(lit_cote(cote, o, in, err, compte, lues));
  for (std::size_t i = 1; i < e.size(); ++i)
    if (const std::size_t n = graines_communes(e[i], e[0]); n > 0)
      err << nom_rapport << ": warning: " << e[i].nom << " and " << e[0].nom << " share " << n
          << (n == 1 ? " run seed" : " run seeds")
          << ": the same runs on both sides, which the tests assume independent\n";
  return e;
}

int commande_comparaison(const OptionsRapport& o, std::istream& in, std::ostream& out,
                         std::ostream& err, const TraceConfig& config) {
  Plateforme::Entrees lues;
  if (&out == &std::cout) lues.ajoute_sortie(1, "standard output");
  const std::vector<Echantillon> e = echantillons(o, in, err, lues);
  for (const std::string* fichier : {&o.csv, &o.courbes}) {
    if (fichier->empty() || *fichier == "-") continue;
    try {
      Plateforme::verifie_sortie(*fichier, lues, garde_rapport);
    } catch (const Plateforme::ErreurFichier& x) {
      throw Commun::Refus("no table written to " + Plateforme::nom_affichable(*fichier) + ": " +
                          x.what());
    }
  }
  const auto lignes = compare(e, 0);
  std::ostringstream csv;
  imprime_comparaison_csv(csv, e, 0, lignes);
  // --csv -: the CSV on standard output, in place of the table.
  if (o.csv == "-")
    out << csv.str();
  else
    imprime_comparaison(out, "longemur-report --compare", e, 0, lignes);
  Plateforme::vide(out);
  for (const auto& [fichier, texte] :
       {std::pair{&o.csv, csv.str()}, std::pair{&o.courbes, courbes_csv(e)}}) {
    if (fichier->empty() || *fichier == "-") continue;
    try {
      Plateforme::ecrit_fichier(*fichier, texte, lues, garde_rapport);
    } catch (const std::exception& x) {
      throw Commun::Refus("no table written to " + Plateforme::nom_affichable(*fichier) + ": " +
                          x.what());
    }
  }
  if (o.trace.empty()) return 0;
  // Both curves on one figure, drawn as the effort figure is.
  TraceConfig courbes = config;
  courbes.script = std::string(script_courbes());
  return trace(courbes, donnees_courbes(e, e[0].nom + " and " + e[1].nom), o.trace, err, lues,
               garde_rapport) == IssueTrace::Echec
             ? 1
             : 0;
}

// What the outputs must never replace: every input read, and the
// configuration file when it was read. An output refused as things stand is
// said before the table is printed.
Plateforme::Entrees sorties_verifiees(const OptionsRapport& o,
                                      const std::vector<std::string>& chemins,
                                      const Rassemblement& r, const std::ostream& out) {
  Plateforme::Entrees lues;
  for (const std::string& chemin : chemins) {
    if (chemin == "-")
      lues.ajoute(0, "standard input");
    else
      lues.ajoute(chemin, "the input " + Plateforme::nom_affichable(chemin));
  }
  if (!o.analyse.empty())
    lues.ajoute(o.analyse, "the analysis " + Plateforme::nom_affichable(o.analyse));
  if (r.fichier)
    lues.ajoute(r.chemin_configuration,
                "the configuration " + Plateforme::nom_affichable(r.chemin_configuration));
  if (&out == &std::cout) lues.ajoute_sortie(1, "standard output");
  // (A figure that cannot be written is a failed figure, status 1, after the
  // table: --plot is checked when it is drawn.)
  for (const auto& [sortie, quoi] :
       {std::pair{&o.csv, "no table written to "}, std::pair{&o.page, "no page written to "},
        std::pair{&o.courbes, "no table written to "}}) {
    if (sortie->empty() || (sortie == &o.csv && o.csv == "-")) continue;
    try {
      Plateforme::verifie_sortie(*sortie, lues, garde_rapport);
    } catch (const Plateforme::ErreurFichier& x) {
      throw Commun::Refus(quoi + Plateforme::nom_affichable(*sortie) + ": " + x.what());
    }
  }
  return lues;
}

// The effort table on out (the CSV with --csv -), then the files of --csv and --curves.
// Each run of the inputs pooled, as the runs table shows it: a log gives its
// seed and best program, a text output neither.
std::vector<LigneCourse> lignes_courses(const Rassemblement& r) {
  std::vector<LigneCourse> v;
  std::size_t i = 0;
  for (const EntreeLue& l : r.entrees)
    for (std::size_t k = 0; k < l.lu.lot.courses.size() && i < r.lot.courses.size(); ++k, ++i) {
      const Commun::CourseLue& c = r.lot.courses[i];
      LigneCourse x;
      x.numero = c.numero;
      x.issue = c.succes ? "optimum" : c.borne.value_or("generations");
      x.succes = c.succes;
      x.generations = static_cast<int>(c.generations.size());
      if (l.journal && k < l.lu.courses.size()) {
        x.graine = l.lu.courses[k].graine;
        x.meilleur = l.lu.courses[k].meilleur;
      }
      v.push_back(std::move(x));
    }
  return v;
}

void ecrit_tables(const OptionsRapport& o, const Effort& e, const Rassemblement& r,
                  const Plateforme::Entrees& lues, std::ostream& out) {
  if (o.courses)
    imprime_courses(out, r.source, lignes_courses(r));
  else if (o.csv == "-")
    out << csv_effort(e);
  else
    imprime_effort(out, e, r.lot, r.source);
  Plateforme::vide(out);
  if (!o.csv.empty() && o.csv != "-") {
    try {
      Plateforme::ecrit_fichier(o.csv, csv_effort(e), lues, garde_rapport);
    } catch (const std::exception& x) {
      throw Commun::Refus("no table written to " + Plateforme::nom_affichable(o.csv) + ": " +
                          x.what());
    }
  }
  if (!o.courbes.empty()) {
    // The success curve of the runs pooled, as --compare writes each side's.
    try {
      const std::vector<Echantillon> seul{echantillon_du_lot(r.titre, r.lot, r.p().nb_pgms, o.z)};
      Plateforme::ecrit_fichier(o.courbes, courbes_csv(seul), lues, garde_rapport);
    } catch (const std::exception& x) {
      throw Commun::Refus("no table written to " + Plateforme::nom_affichable(o.courbes) + ": " +
                          x.what());
    }
  }
}

// With no optimal program, the best program of the logs' runs (the highest
// score, then the earliest generation, then the first run) and its
// simplified form, in c.progs, and what the page says of it in c.meilleur.
void meilleur_du_lot(const Rassemblement& r, ContenuPage& c) {
  const Experience::CourseJournal* choisie = nullptr;
  const EntreeLue* entree = nullptr;
  int numero = 0, decalage = 0;
  for (const EntreeLue& l : r.entrees) {
    for (const Experience::CourseJournal& k : l.lu.courses) {
      if (!k.meilleur || k.meilleur->programme.empty()) continue;
      const Experience::MeilleurCourse& m = *k.meilleur;
      if (choisie == nullptr || m.score > choisie->meilleur->score ||
          (m.score == choisie->meilleur->score && m.generation < choisie->meilleur->generation)) {
        choisie = &k;
        entree = &l;
        numero = decalage + k.numero;
      }
    }
    decalage += static_cast<int>(l.lu.courses.size());
  }
  if (choisie == nullptr) return;
  Commun::ProgDuLot trouve;
  trouve.pgm = Util::lire_prog(choisie->meilleur->programme);  // read and checked by the reader
  trouve.ligne = static_cast<long long>(choisie->ligne_fin);
  trouve.test = numero;
  trouve.verdict = "Programme non optimal";
  Commun::ProgDuLot simple;
  simple.pgm = Util::simpl_prog(trouve.pgm);
  simple.ligne = trouve.ligne;
  simple.test = trouve.test;
  simple.simplifie = true;
  simple.verdict = trouve.verdict;
  c.progs.clear();
  c.progs.push_back(std::move(trouve));
  c.progs.push_back(std::move(simple));
  const long long optimum = static_cast<long long>(r.p().nb_essais) * r.p().nb_adj;
  c.meilleur = ContenuPage::Meilleur{entree->source, numero, choisie->meilleur->score,
                                     choisie->meilleur->generation,
                                     static_cast<int>(std::min<long long>(optimum, INT_MAX))};
}

// What the page says of the batch and of each input.
ContenuPage contenu_page(Rassemblement& r, const Effort& e) {
  const std::vector<EntreeLue>& entrees = r.entrees;
  ContenuPage c;
  c.source = r.source;
  c.configuration =
      entrees[0].journal ? entrees[0].lu.entete.chemin_configuration : r.chemin_configuration;
  if (entrees.size() == 1) c.graine = entrees[0].lu.entete.graine;
  for (const EntreeLue& l : entrees)
    c.origines.push_back({l.source, l.journal,
                          l.journal ? l.lu.entete.chemin_configuration : l.nom_configuration,
                          l.lu.entete.graine, l.lu.entete.surcharges, l.lu.entete.commande});
  c.p = &r.p();
  c.lot = &r.lot;
  c.e = &e;
  c.progs = std::move(r.progs);
  if (c.progs.empty()) meilleur_du_lot(r, c);
  return c;
}

// The page (--html): the effort figure (the one --plot drew as SVG, when it
// did), the success curve beside it, the rest from the runs. True when a
// figure of it could not be drawn (status 1); throws Refus when it cannot be written.
bool ecrit_page_du_lot(const OptionsRapport& o, const TraceConfig& config, const Effort& e,
                       Rassemblement& r, const std::string& donnees,
                       const std::optional<IssueTrace>& figure, std::string svg_trace,
                       const Plateforme::Entrees& lues, std::ostream& err) {
  bool echec = false;
  ContenuPage c = contenu_page(r, e);
  AnalyseLue lue;
  AnalysePage analyse;
  if (!o.analyse.empty()) {
    if (r.entrees.size() != 1 || !r.entrees[0].journal)
      throw Commun::Refus("--analysis " + Plateforme::nom_affichable(o.analyse) +
                          ": an analysis is of one batch: give that batch's log as the one input");
    try {
      lue = lit_analyse(o.analyse, r.entrees[0].lu);
    } catch (const Commun::ErreurLot& x) {
      throw Commun::Refus(std::string("no page written: ") + x.what());
    }
    analyse.a = &lue;
    analyse.source = Plateforme::nom_affichable(o.analyse);
    if (figures_de_page(lue, config, analyse, err)) {
      err << nom_rapport << ": the page has no figures of the analysis\n";
      echec = true;
    }
    c.analyse = &analyse;
  }
  if (figure_de_page(config, donnees, figure, std::move(svg_trace), c, err)) echec = true;
  const std::vector<Echantillon> seul{echantillon_du_lot(r.titre, r.lot, r.p().nb_pgms, o.z)};
  c.intervalle = seul[0].effort;
  // The success curve beside the effort figure, when that one could be drawn.
  if (!c.figure.empty()) {
    TraceConfig courbes = config;
    courbes.script = std::string(script_courbes());
    std::ostringstream messages;
    if (dessine(courbes, donnees_courbes(seul, r.titre), ".svg", "the page", c.courbe, messages) ==
        IssueTrace::Echec) {
      err << messages.str() << nom_rapport << ": the page has no success curve\n";
      c.courbe.clear();
      echec = true;
    }
  }
  try {
    std::ostringstream page;
    ecrit_page(c, page);
    Plateforme::ecrit_fichier(o.page, page.str(), lues, garde_rapport);
  } catch (const std::exception& x) {
    throw Commun::Refus("no page written to " + Plateforme::nom_affichable(o.page) + ": " +
                        x.what());
  }
  return echec;
}

// The command; throws Refus where it refuses.
int rapport(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
            std::ostream& err, const TraceConfig& config) {
  Commun::Standard standard;
  const OptionsRapport o = lit_options(arguments, standard);
  if (Commun::demande_standard(standard)) {
    Commun::ecrit_standard(standard, nom_rapport, std::string(usage) + aide, out);
    return 0;
  }

  if (!o.analyse.empty() && o.page.empty())
    throw Commun::Refus("--analysis adds its sections to the page: give --html FILE too");
  if (o.comparer) return commande_comparaison(o, in, out, err, config);

  // A command line that names no input reads standard input; on a terminal
  // that is almost always a mistake (a file meant to be read given after an
  // output option), so it is said rather than waited on.
  if (o.entree_implicite && &in == &std::cin && Plateforme::est_terminal(0))
    throw Commun::Refus(
        "no batch output or log named, and standard input is a terminal: name the files to read "
        "(longemur-report FILE... [--csv OUT]), or give \"-\" to read standard input");

  // A folder gives its logs, as a side of --compare does.
  std::vector<std::string> chemins;
  for (const std::string& entree : o.entrees)
    for (std::string& c : chemins_cote(entree)) chemins.push_back(std::move(c));
  Rassemblement r = rassemble(chemins, o, in, err);
  const Experience::parametres& p = r.p();
  const Plateforme::Entrees lues = sorties_verifiees(o, chemins, r, out);

  const Effort e = calcule_effort(r.lot, p.nb_pgms, o.z);
  ecrit_tables(o, e, r, lues, out);
  const long long produit = static_cast<long long>(p.nb_essais) * p.nb_adj;
  const int optimum = produit >= 0 && produit <= INT_MAX ? static_cast<int>(produit) : -1;
  std::optional<IssueTrace> figure;
  std::string svg_trace;
  if (!o.trace.empty())
    figure = trace(config, donnees_trace(e, r.lot, optimum, r.titre), o.trace, err, lues,
                   garde_rapport, finit_par(o.trace, ".svg") ? &svg_trace : nullptr);
  int statut = figure == IssueTrace::Echec ? 1 : 0;
  if (!o.page.empty() &&
      ecrit_page_du_lot(o, config, e, r, donnees_trace(e, r.lot, optimum, r.titre), figure,
                        std::move(svg_trace), lues, err))
    statut = 1;
  return statut;
}

}  // namespace

int commande_rapport(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
                     std::ostream& err, const TraceConfig& config) {
  return Commun::execute_outil(
      {nom_rapport, usage}, [&] { return rapport(arguments, in, out, err, config); }, out, err);
}

}  // namespace Rapport
