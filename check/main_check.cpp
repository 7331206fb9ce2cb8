// longemur-check [--config PATH] [--from-batch] [--walk X,Y]... [--svg PATH] [FILE]:
// checks programs on the grid of a configuration. For each program it prints
// its compact form, its height, the walk score from every start laid out like
// the grid, how many starts make a complete walk and the verdict, then the
// walks asked for; with --svg it also draws all that as a picture. Exit status:
// 0 when every program is optimal on the grid, 1 when one is not, 2 on bad
// input or a picture that cannot be written.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "commun/images.hpp"
#include "commun/lecture_lot.hpp"
#include "commun/options.hpp"
#include "commun/verification.hpp"
#include "experiment/configuration.hpp"
#include "experiment/lecture_journal.hpp"
#include "platform/fichier.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"
#include "trees/util.hpp"

namespace {

using Typage::prog;

constexpr const char* usage =
    "usage: longemur-check [--config PATH] [--from-batch] [--walk X,Y]... [--svg PATH] [FILE]\n";

constexpr const char* aide =
    "Checks programs on the grid of a configuration file: for each program, the\n"
    "score of the walk from every free interior start, and whether every one of\n"
    "them enters all the cells to visit (the program is then optimal on the grid).\n"
    "\n"
    "Programs are read from FILE, or from standard input without FILE or with \"-\",\n"
    "one after another, each in the printer's layout of longemur, as in\n"
    "  (SI (e)\n"
    "      (ouest)\n"
    "      (est))\n"
    "or in the compact form Si(E, Ouest, Est); blanks and line breaks are free and\n"
    "\"#\" starts a comment that runs to the end of its line.\n"
    "\n"
    "  --config PATH  the grid of PATH instead of \"configuration\" in the working\n"
    "                 directory\n"
    "  --from-batch   FILE is the output of longemur or its log (--log): check every\n"
    "                 optimal program it reports, and the simplified version of each\n"
    "  --walk X,Y     also draw the walk of every program from the cell (X,Y): the\n"
    "                 grid with S at the start and, on each cell entered, the number\n"
    "                 of the move that entered it (1 for the first move; * a cell to\n"
    "                 visit never entered), then the cells entered and the stop: the\n"
    "                 move refused (nord, ouest, est, sud) and why, or the decision\n"
    "                 that is not a move; may be given several times\n"
    "  --svg PATH     also draw each program as an SVG picture: the grid, the score\n"
    "                 of every start on a colour scale and the walks asked for;\n"
    "                 PATH is the picture of the only program read, or an existing\n"
    "                 directory that receives program-N.svg for program N\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Output: a \"grid:\" line, then per program the lines \"program N:\" (where it was\n"
    "read), \"compact:\", \"height:\", \"scores:\" followed by the map (x across, y\n"
    "down, # a wall), \"complete: K of M starts score A\", \"incomplete:\" listing the\n"
    "other starts (only when there are some) and \"verdict: optimal\" or \"verdict:\n"
    "not optimal\", then each walk asked for; a last \"summary:\" line.\n"
    "\n"
    "Exit status: 0 when every program is optimal on the grid, 1 when one is not,\n"
    "2 on bad input (option, file, program text or configuration) or when a\n"
    "picture cannot be written.\n";

// Bad input: the message goes to standard error and the exit status is 2.
struct Refus {
  std::string message;
};

struct Demande {
  std::string configuration = "configuration";
  std::optional<std::string> fichier;
  bool depuis_lot = false;
  std::vector<Main::case_xy> marches;
  std::optional<std::string> images;  // --svg PATH
  Main::Standard standard;            // -h, --help, --version
};

std::optional<int> entier(std::string_view t) {
  if (t.empty() || t.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// "X,Y" with two decimal integers.
std::optional<Main::case_xy> case_de(std::string_view t) {
  const std::size_t virgule = t.find(',');
  if (virgule == std::string_view::npos) return std::nullopt;
  const auto x = entier(t.substr(0, virgule));
  const auto y = entier(t.substr(virgule + 1));
  if (!x || !y) return std::nullopt;
  return Main::case_xy{*x, *y};
}

Demande lire_demande(const std::vector<std::string>& arguments) {
  Demande d;
  // One row per option: a new option is a new row and a field of Demande.
  const Main::Option options[] = {
      {"--from-batch", false, [&](const std::string&) { d.depuis_lot = true; }},
      {"--config", true,
       [&](const std::string& v) {
         if (v.empty()) throw Main::ErreurOptions("--config expects a file path, got an empty one");
         d.configuration = v;
       }},
      {"--walk", true,
       [&](const std::string& v) {
         const auto c = case_de(v);
         if (!c)
           throw Main::ErreurOptions("--walk expects a cell X,Y (two integers from 0), got '" + v +
                                     "'");
         d.marches.push_back(*c);
       }},
      {"--svg", true,
       [&](const std::string& v) {
         if (v.empty())
           throw Main::ErreurOptions("--svg expects a file or directory path, got an empty one");
         d.images = v;
       }},
  };
  d.standard = Main::analyse_options(arguments, options, [&](const std::string& a) {
    if (d.fichier)
      throw Main::ErreurOptions("more than one FILE: '" + *d.fichier + "' and '" + a + "'");
    d.fichier = a;
  });
  return d;
}

// The most bytes of program text read: every program is held in memory before
// it is checked, some 50 bytes a node for as little as 3 bytes of text.
constexpr std::size_t max_octets_entree = 64 << 20;

// All of in, refused past max_octets_entree.
std::string tout_lire(std::istream& in, const std::string& nom) {
  std::string texte;
  char tampon[65536];
  while (in.read(tampon, sizeof tampon) || in.gcount() > 0) {
    texte.append(tampon, static_cast<std::size_t>(in.gcount()));
    if (texte.size() > max_octets_entree)
      throw Refus{Plateforme::formate("%s: more than %zu bytes of program text, the most read",
                                      nom.c_str(), max_octets_entree)};
  }
  if (in.bad()) throw Refus{"cannot read " + nom};
  return texte;
}

// The whole text of the input, and the name that messages give it.
std::pair<std::string, std::string> lire_entree(const Demande& d, std::istream& in) {
  if (!d.fichier || *d.fichier == "-") return {tout_lire(in, "stdin"), "stdin"};
  if (std::filesystem::is_directory(*d.fichier))
    throw Refus{*d.fichier + ": cannot read the file: it is a directory"};
  errno = 0;
  std::ifstream f(*d.fichier, std::ios::binary);
  if (!f)
    throw Refus{*d.fichier + ": cannot open the file" +
                (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string())};
  return {tout_lire(f, *d.fichier), *d.fichier};
}

struct Programme {
  prog pgm;
  std::string origine;  // where it comes from, for its title line
};

std::vector<Programme> lire_programmes(const Demande& d, const std::string& texte,
                                       const std::string& nom) {
  std::vector<Programme> r;
  try {
    if (d.depuis_lot) {
      // A log records its optimal programs on its run records; a text output
      // prints them in its reports.
      std::vector<Main::prog_du_lot> lus;
      if (Main::est_journal(texte)) {
        try {
          lus = std::move(Main::lire_journal(std::string_view(texte), nom).progs);
        } catch (const Main::ErreurLot& e) {
          throw Refus{e.what()};
        }
      } else {
        lus = Main::progs_du_lot(texte);
      }
      for (Main::prog_du_lot& p : lus) {
        std::string o = nom + ":" + std::to_string(p.ligne);
        if (p.test >= 0) o += ", test " + std::to_string(p.test);
        o += p.simplifie ? ", its simplified version" : ", optimal program found";
        o += " (batch: " + p.verdict + ")";
        r.push_back({std::move(p.pgm), std::move(o)});
      }
      if (r.empty())
        throw Refus{nom + (Main::est_journal(texte) ? ": no optimal program in this log"
                                                    : ": no optimal program in this batch output")};
    } else {
      std::vector<Util::Position> debuts;
      std::vector<prog> progs = Util::lire_progs(texte, &debuts);
      for (std::size_t i = 0; i < progs.size(); ++i)
        r.push_back(
            {std::move(progs[i]), Plateforme::formate("%s:%lld", nom.c_str(), debuts[i].ligne)});
      if (r.empty()) throw Refus{nom + ": no program to check"};
    }
  } catch (const Util::ErreurLecture& e) {
    throw Refus{Plateforme::formate("%s:%lld:%lld: expected %s, found %s", nom.c_str(), e.ou.ligne,
                                    e.ou.colonne, e.attendu.c_str(), e.trouve.c_str())};
  }
  return r;
}

int principal(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    const Demande d = lire_demande(arguments);
    if (Main::demande_standard(d.standard)) {
      Main::ecrit_standard(d.standard, "longemur-check", std::string(usage) + aide, out);
      return 0;
    }
    const Main::parametres p = Main::lire_configuration(d.configuration, &err);
    for (const Main::case_xy& c : d.marches)
      if (c.x >= p.largeur || c.y >= p.hauteur)
        throw Refus{Plateforme::formate(
            "--walk %d,%d: outside the %d x %d grid of %s (x from 0 to %d, y from 0 to %d)", c.x,
            c.y, p.largeur, p.hauteur, d.configuration.c_str(), p.largeur - 1, p.hauteur - 1)};
    const auto [texte, nom] = lire_entree(d, in);
    const std::vector<Programme> progs = lire_programmes(d, texte, nom);
    // Where each picture goes, settled before anything is printed; a picture
    // never replaces what this run reads.
    Plateforme::Entrees lues;
    lues.ajoute(d.configuration,
                "the configuration " + Plateforme::nom_affichable(d.configuration));
    if (!d.fichier || *d.fichier == "-")
      lues.ajoute(0, "standard input");
    else
      lues.ajoute(*d.fichier, "the input " + Plateforme::nom_affichable(*d.fichier));
    if (&out == &std::cout) lues.ajoute_sortie(1, "standard output");
    std::error_code ec;
    const bool dossier_images = d.images && std::filesystem::is_directory(*d.images, ec);
    if (d.images && !dossier_images && progs.size() > 1)
      throw Refus{Plateforme::formate(
          "--svg %s: %zu programs read, one picture per program needs a directory (it must "
          "exist)",
          d.images->c_str(), progs.size())};
    if (d.images && static_cast<long long>(p.largeur) * p.hauteur > Main::max_cases_image)
      throw Refus{Plateforme::formate(
          "--svg: the %d x %d grid of %s has %lld cells; a picture draws at most %lld", p.largeur,
          p.hauteur, d.configuration.c_str(), static_cast<long long>(p.largeur) * p.hauteur,
          Main::max_cases_image)};
    if (d.images && !dossier_images) {
      try {
        Plateforme::verifie_sortie(*d.images, lues);
      } catch (const Plateforme::ErreurSortie& e) {
        throw Refus{std::string("--svg: ") + e.what()};
      }
    }

    int nb_departs = 0;
    for (int x = 1; x < p.largeur - 1; ++x)
      for (int y = 1; y < p.hauteur - 1; ++y)
        if (p.grille[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] == 0) ++nb_departs;
    // The optimum is nb_adj as written, as in a run; a differing count is shown beside it.
    const int a_visiter = Eval::nb_cases_a_visiter(p.grille);
    out << "grid: " << d.configuration << " (" << p.largeur << " x " << p.hauteur << ", "
        << nb_departs << " free interior starts, " << a_visiter << " cells to visit";
    if (a_visiter != p.nb_adj) out << ", nb cases adj " << p.nb_adj;
    out << ")\n";

    Main::Verificateur verif(p.grille, p.nb_adj);
    int nb_optimaux = 0;
    for (std::size_t i = 0; i < progs.size(); ++i) {
      const Programme& pr = progs[i];
      const Main::carte_scores c = verif.carte(pr.pgm);
      out << "\nprogram " << i + 1 << ": " << pr.origine << '\n'
          << "compact: " << Util::compact(pr.pgm) << '\n'
          << "height: " << pr.pgm.haut() << '\n'  // exact: the readers store exact heights
          << "scores:\n";
      Main::affiche_carte(p.grille, c, out);
      out << "complete: " << c.nb_complets << " of " << c.nb_departs << " starts score " << p.nb_adj
          << '\n';
      if (!c.optimal()) {
        // The failing starts in the order of the batch's verification: by x, then y.
        out << "incomplete:";
        for (int x = 0; x < p.largeur; ++x)
          for (int y = 0; y < p.hauteur; ++y) {
            const int sc = c.scores[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
            if (sc >= 0 && sc != p.nb_adj) out << " (" << x << ',' << y << ')';
          }
        out << '\n';
      }
      out << "verdict: " << (c.optimal() ? "optimal" : "not optimal") << '\n';
      if (c.optimal()) ++nb_optimaux;
      std::vector<Main::parcours> parcours;
      for (const Main::case_xy& m : d.marches) {
        parcours.push_back(Main::trace_parcours(p.grille, m.x, m.y, pr.pgm));
        Main::affiche_parcours(p.grille, parcours.back(), out);
      }
      if (d.images) {
        std::ostringstream image;
        Main::image_programme(p.grille, c, parcours,
                              "program " + std::to_string(i + 1) + ": " + pr.origine +
                                  "\ncompact: " + Util::compact(pr.pgm) +
                                  "\ngrid: " + d.configuration,
                              image);
        try {
          Plateforme::ecrit_fichier(
              dossier_images
                  ? std::filesystem::path(*d.images) / ("program-" + std::to_string(i + 1) + ".svg")
                  : std::filesystem::path(*d.images),
              image.str(), lues);
        } catch (const Plateforme::ErreurSortie& e) {
          throw Refus{std::string("--svg: ") + e.what()};
        }
      }
      // Written program by program: a reader that has gone or a full disk
      // stops the checks that nobody would see.
      Plateforme::vide(out);
    }
    const int n = static_cast<int>(progs.size());
    out << "\nsummary: " << n << (n == 1 ? " program, " : " programs, ") << nb_optimaux
        << " optimal, " << n - nb_optimaux << " not optimal\n";
    Plateforme::vide(out);
    return nb_optimaux == n ? 0 : 1;
  } catch (const Main::ErreurOptions& e) {
    return Main::refuse("longemur-check", usage, e, err);
  } catch (const Refus& r) {
    // Each message is one line, which names files: shown escaped, a name can
    // send nothing to the terminal.
    out.flush();
    err << "longemur-check: " << Plateforme::nom_affichable(r.message) << '\n';
  } catch (const Main::ErreurConfiguration& e) {
    out.flush();
    err << "longemur-check: " << Plateforme::nom_affichable(e.what()) << '\n';
  } catch (const std::exception& e) {
    out.flush();
    err << "longemur-check: error: " << Plateforme::nom_affichable(e.what()) << '\n';
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Plateforme::sorties_standard();
  return principal(argc, argv, std::cin, std::cout, std::cerr);
}
