// The command longemur-report: options, the configuration the batch ran on,
// the batch output, the effort table and the optional figure.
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

#include "commun/lecture_lot.hpp"
#include "commun/options.hpp"
#include "experiment/configuration.hpp"
#include "platform/fichier.hpp"
#include "platform/sortie.hpp"
#include "report/effort.hpp"
#include "report/page_lot.hpp"
#include "trees/util.hpp"

namespace Main {

namespace {

constexpr const char* usage =
    "usage: longemur-report [FILE] [--config PATH] [--z Z] [--plot FILE.svg|FILE.png] "
    "[--html FILE]\n";

constexpr const char* aide =
    "Reads the output of a longemur batch (FILE, or standard input when FILE is absent or \"-\")\n"
    "and prints for every generation i the runs that found an optimal program by generation i,\n"
    "P(M,i), the runs needed R(z) and the effort I(M,i,z) = M x (i+1) x R(z), then the minimum.\n"
    "\n"
    "  --config PATH  the configuration the batch ran on, for the population size M\n"
    "                 (default: configuration)\n"
    "  --z Z          the wanted probability of success, 0 < Z < 1 (default: 0.99)\n"
    "  --plot FILE    also draws P(M,i), I(M,i,z) and every run's scores to FILE (.svg or .png),\n"
    "                 with python3-matplotlib\n"
    "  --html FILE    also writes one self-contained page of the batch to FILE: the\n"
    "                 configuration, the effort, the runs, and every optimal program\n"
    "                 with its grid and its walk from any start chosen on the page\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Exit status: 0 when the table is printed and the figure and page asked for are\n"
    "written, or when the figure is left out for want of python3-matplotlib (a message\n"
    "says so); 1 when the table is printed but drawing the figure failed (for instance\n"
    "a folder that does not exist); 2 on a bad command line, a configuration that\n"
    "cannot be read, an input that is not a batch's output, or a page that cannot be\n"
    "written.\n";

struct options_rapport {
  std::string entree = "-";
  std::string configuration = "configuration";
  double z = 0.99;
  std::string trace;
  std::string page;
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
    throw ErreurOptions("--z expects a probability strictly between 0 and 1, found \"" + texte +
                        "\"");
  return z;
}

options_rapport lit_options(std::span<const std::string> arguments, Standard& standard) {
  options_rapport o;
  bool entree_vue = false;
  // One row per option: a new option is a new row and a field of options_rapport.
  const Option options[] = {
      {"--config", true, [&](const std::string& v) { o.configuration = v; }},
      {"--z", true, [&](const std::string& v) { o.z = lit_z(v); }},
      {"--plot", true,
       [&](const std::string& v) {
         if (!finit_par(v, ".svg") && !finit_par(v, ".png"))
           throw ErreurOptions("--plot expects a file name ending in .svg or .png, found \"" + v +
                               "\"");
         o.trace = v;
       }},
      {"--html", true,
       [&](const std::string& v) {
         if (v.empty()) throw ErreurOptions("--html expects a file name, found \"\"");
         o.page = v;
       }},
  };
  standard = analyse_options(arguments, options, [&](const std::string& a) {
    if (entree_vue)
      throw ErreurOptions("more than one input file (\"" + o.entree + "\" and \"" + a + "\")");
    o.entree = a;
    entree_vue = true;
  });
  return o;
}

// The first disagreement between the batch and the configuration said to be
// its own, or empty: a failed run spends exactly max_gen generations, a
// successful one stops below it on a best score equal to the optimum.
std::string desaccord(const lot_lu& lot, const parametres& p) {
  const long long optimum = static_cast<long long>(p.nb_essais) * p.nb_adj;
  const std::size_t budget = static_cast<std::size_t>(std::max(p.max_gen, 0));
  for (const essai_lu& e : lot.essais) {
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
    } else if (e.generations.size() != budget) {
      return Plateforme::formate("run %d failed after %zu generations, not the budget of %d",
                                 e.numero, e.generations.size(), p.max_gen);
    }
  }
  return {};
}

// The effort figure of the page, as SVG text in c.figure, or the reason why
// there is none in c.sans_figure. A figure drawn to an .svg file for --plot is
// taken as it is; otherwise one is drawn to a temporary directory. Returns true
// when the figure failed for another reason than a missing package.
bool figure_de_page(const trace_config& config, const std::string& donnees,
                    const std::string& trace_demande, std::optional<issue_trace> deja,
                    contenu_page& c, std::ostream& err) {
  const std::string paquet = "install the package python3-matplotlib to get it";
  if (deja == issue_trace::Faite && finit_par(trace_demande, ".svg")) {
    std::ifstream f(trace_demande, std::ios::binary);
    c.figure.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    if (f && !c.figure.empty()) return false;
    c.figure.clear();
  }
  if (deja == issue_trace::Dependance) {
    c.sans_figure = "python3 with matplotlib is missing; " + paquet + ".";
    return false;
  }
  std::string modele = (std::filesystem::temp_directory_path() / "longemur-page-XXXXXX").string();
  if (::mkdtemp(modele.data()) == nullptr) {
    c.sans_figure = "no temporary directory to draw it in.";
    err << "longemur-report: the page has no effort figure: cannot create a temporary directory: "
        << std::strerror(errno) << "\n";
    return true;
  }
  const std::filesystem::path dossier = modele;
  std::ostringstream messages;
  const issue_trace t = trace(config, donnees, (dossier / "effort.svg").string(), messages);
  if (t == issue_trace::Faite) {
    std::ifstream f(dossier / "effort.svg", std::ios::binary);
    c.figure.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  std::error_code ec;
  std::filesystem::remove_all(dossier, ec);
  if (!c.figure.empty()) return false;
  if (t == issue_trace::Dependance) {
    c.sans_figure = "python3 with matplotlib is missing; " + paquet + ".";
    err << "longemur-report: the page has no effort figure: " << paquet << "\n";
    return false;
  }
  c.sans_figure = "the plot script failed (see the messages of longemur-report).";
  err << messages.str() << "longemur-report: the page has no effort figure\n";
  return true;
}

}  // namespace

int commande_rapport(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
                     std::ostream& err, const trace_config& config) {
  options_rapport o;
  try {
    Standard standard;
    o = lit_options(arguments, standard);
    if (demande_standard(standard)) {
      ecrit_standard(standard, "longemur-report", std::string(usage) + aide, out);
      return 0;
    }
  } catch (const ErreurOptions& e) {
    return refuse("longemur-report", usage, e, err);
  }

  parametres p;
  try {
    p = lire_configuration(o.configuration, &err);
  } catch (const std::exception& e) {
    err << "longemur-report: cannot read the configuration of the batch: " << e.what() << "\n";
    return 2;
  }
  if (p.nb_pgms <= 0) {
    err << "longemur-report: " << o.configuration << " gives the population size M = " << p.nb_pgms
        << "; the effort needs M > 0\n";
    return 2;
  }

  const bool standard = o.entree == "-";
  const std::string source = standard ? std::string("standard input") : o.entree;
  lot_lu lot;
  // The page needs the text itself (its optimal programs); the table reads it once.
  std::string texte;
  const auto lit = [&](std::istream& flux) {
    texte.assign(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
    if (flux.bad()) throw ErreurLot(source + ": read error");
    return lire_lot(std::string_view(texte), source);
  };
  try {
    if (standard) {
      lot = lit(in);
    } else {
      std::error_code ec;
      if (std::filesystem::is_directory(o.entree, ec)) {
        err << "longemur-report: " << o.entree << " is a directory, not a batch output\n";
        return 2;
      }
      std::ifstream fichier(o.entree, std::ios::binary);
      if (!fichier) {
        err << "longemur-report: cannot open " << o.entree << ": " << std::strerror(errno) << "\n";
        return 2;
      }
      lot = lit(fichier);
    }
  } catch (const ErreurLot& e) {
    err << "longemur-report: " << e.what() << "\n";
    return 2;
  }

  if (const std::string d = desaccord(lot, p); !d.empty())
    err << "longemur-report: warning: the batch does not match " << o.configuration << ": " << d
        << "; the effort uses its population size M = " << p.nb_pgms << "\n";

  const effort e = calcule_effort(lot, p.nb_pgms, o.z);
  imprime_effort(out, e, lot, source);
  Plateforme::vide(out);
  const long long produit = static_cast<long long>(p.nb_essais) * p.nb_adj;
  const int optimum = produit >= 0 && produit <= INT_MAX ? static_cast<int>(produit) : -1;
  const std::string titre = standard ? source : std::filesystem::path(o.entree).filename().string();
  std::optional<issue_trace> figure;
  if (!o.trace.empty()) figure = trace(config, donnees_trace(e, lot, optimum, titre), o.trace, err);
  int statut = figure == issue_trace::Echec ? 1 : 0;
  if (!o.page.empty()) {
    contenu_page c;
    c.source = source;
    c.configuration = o.configuration;
    c.p = &p;
    c.lot = &lot;
    c.e = &e;
    try {
      c.progs = progs_du_lot(texte);
    } catch (const Util::ErreurLecture& x) {
      // lire_lot has read the same reports; a program it let through but that
      // cannot be read back is named here.
      err << "longemur-report: no page written: " << source << ":" << x.ou.ligne << ":"
          << x.ou.colonne << ": expected " << x.attendu << ", found " << x.trouve << "\n";
      return 2;
    }
    if (figure_de_page(config, donnees_trace(e, lot, optimum, titre), o.trace, figure, c, err))
      statut = 1;
    try {
      std::ostringstream page;
      ecrit_page(c, page);
      Plateforme::ecrit_fichier(o.page, page.str());
    } catch (const std::exception& x) {
      err << "longemur-report: no page written to " << o.page << ": " << x.what() << "\n";
      return 2;
    }
  }
  return statut;
}

}  // namespace Main
