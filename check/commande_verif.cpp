// longemur-check [--config PATH] [--from-batch] [--walk X,Y]... [--svg PATH] [FILE]:
// checks programs on the grid of a configuration. For each program it prints
// its compact form, its height, the walk score from every start laid out like
// the grid, how many starts make a complete walk and the verdict, then the
// walks asked for; with --svg it also draws all that as a picture.
#include "check/commande_verif.hpp"

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "check/demande.hpp"
#include "check/lecture_programmes.hpp"
#include "commun/images.hpp"
#include "commun/options.hpp"
#include "commun/refus.hpp"
#include "commun/verification.hpp"
#include "experiment/configuration.hpp"
#include "platform/fichier.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"
#include "trees/util.hpp"

namespace Verif {

namespace {

// --count-adj PATH: the cells to visit of PATH's grid and the header line
// that says so; 1 when PATH's line says another count.
int compte_adj(const std::string& chemin, std::ostream& out) {
  const Experience::parametres p = [&] {
    try {
      // Its own count is what is asked for: no warning that it differs.
      return Experience::lire_configuration(chemin, nullptr);
    } catch (const Experience::ErreurConfiguration& e) {
      throw Commun::Refus(e.what());
    }
  }();
  const int n = Eval::nb_cases_a_visiter(p.grille);
  out << chemin << ": " << n << (n == 1 ? " cell" : " cells") << " to visit";
  if (n != p.nb_adj) out << " (its line 11 says " << p.nb_adj << ")";
  out << "\nnb cases adj: " << n << '\n';
  Plateforme::vide(out);
  return n == p.nb_adj ? 0 : 1;
}

// The programs read and the grid they are checked on.
struct Lus {
  std::vector<Programme> progs;
  Experience::parametres p;
  std::string grille;              // the grid's name in the output
  bool grille_du_journal = false;  // the grid is the log's (--from-batch without --config)
};

// The configuration d names, or a refusal that says what to give when it is
// the default one and missing.
Experience::parametres lit_configuration(const Demande& d, std::ostream& err) {
  try {
    return Experience::lire_configuration(d.configuration, &err);
  } catch (const Experience::ErreurConfiguration& e) {
    std::error_code ec;
    if (d.configuration_donnee || std::filesystem::symlink_status(d.configuration, ec).type() !=
                                      std::filesystem::file_type::not_found)
      throw Commun::Refus(e.what());
    throw Commun::Refus(std::string(e.what()) +
                        " (no file \"configuration\" in the working folder: give the grid "
                        "with --config PATH; a log read with --from-batch gives its own)");
  }
}

// A log read with --from-batch records its grid, taken unless --config is
// given; otherwise the configuration is read before the programs. Each --walk
// must start on the grid.
Lus lit_tout(const Demande& d, std::istream& in, std::ostream& err) {
  std::string texte, nom;
  std::vector<Programme> progs;
  std::optional<Experience::parametres> grille_du_journal;
  const bool journal_d_abord = d.depuis_lot && !d.configuration_donnee;
  if (journal_d_abord) {
    std::tie(texte, nom) = lire_entree(d, in);
    progs = lire_programmes(d, texte, nom, &grille_du_journal);
  }
  const bool du_journal = grille_du_journal.has_value();
  Lus l{{},
        du_journal ? std::move(*grille_du_journal) : lit_configuration(d, err),
        du_journal ? "the log " + nom : d.configuration,
        du_journal};
  const Experience::parametres& p = l.p;
  for (const Commun::CaseXY& c : d.marches)
    if (c.x >= p.largeur || c.y >= p.hauteur)
      throw Commun::Refus(Plateforme::formate(
          "--walk %d,%d: outside the %d x %d grid of %s (x from 0 to %d, y from 0 to %d)", c.x, c.y,
          p.largeur, p.hauteur, l.grille.c_str(), p.largeur - 1, p.hauteur - 1));
  if (!journal_d_abord) {
    std::tie(texte, nom) = lire_entree(d, in);
    progs = lire_programmes(d, texte, nom);
  }
  l.progs = std::move(progs);
  return l;
}

// Where the pictures go (--svg), settled before anything is printed: one
// file, or a directory for several programs; a picture never replaces what
// this run reads.
struct Images {
  Plateforme::Entrees lues;
  bool dossier = false;
};

Images ou_vont_les_images(const Demande& d, const Lus& l, const std::ostream& out) {
  Images im;
  if (!l.grille_du_journal)
    im.lues.ajoute(d.configuration,
                   "the configuration " + Plateforme::nom_affichable(d.configuration));
  if (!d.fichier || *d.fichier == "-")
    im.lues.ajoute(0, "standard input");
  else
    im.lues.ajoute(*d.fichier, "the input " + Plateforme::nom_affichable(*d.fichier));
  if (&out == &std::cout) im.lues.ajoute_sortie(1, "standard output");
  std::error_code ec;
  im.dossier = d.images && std::filesystem::is_directory(*d.images, ec);
  const Experience::parametres& p = l.p;
  if (d.images && !im.dossier && l.progs.size() > 1)
    throw Commun::Refus(Plateforme::formate(
        "--svg %s: %zu programs read, one picture per program needs a directory (it must "
        "exist)",
        d.images->c_str(), l.progs.size()));
  if (d.images && static_cast<long long>(p.largeur) * p.hauteur > Commun::max_cases_image)
    throw Commun::Refus(Plateforme::formate(
        "--svg: the %d x %d grid of %s has %lld cells; a picture draws at most %lld", p.largeur,
        p.hauteur, l.grille.c_str(), static_cast<long long>(p.largeur) * p.hauteur,
        Commun::max_cases_image));
  if (d.images && !im.dossier) {
    try {
      Plateforme::verifie_sortie(*d.images, im.lues);
    } catch (const Plateforme::ErreurSortie& e) {
      throw Commun::Refus(std::string("--svg: ") + e.what());
    }
  }
  return im;
}

// The grid's line: its size, its free interior starts and its cells to visit.
// The optimum is nb_adj as written, as in a run; a differing count is shown beside it.
void ecrit_grille(const Lus& l, std::ostream& out) {
  const Experience::parametres& p = l.p;
  int nb_departs = 0;
  for (int x = 1; x < p.largeur - 1; ++x)
    for (int y = 1; y < p.hauteur - 1; ++y)
      if (p.grille[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] == 0) ++nb_departs;
  const int a_visiter = Eval::nb_cases_a_visiter(p.grille);
  out << "grid: " << l.grille << " (" << p.largeur << " x " << p.hauteur << ", " << nb_departs
      << " free interior starts, " << a_visiter << " cells to visit";
  if (a_visiter != p.nb_adj) out << ", nb cases adj " << p.nb_adj;
  out << ")\n";
}

// Program i's picture, written to its file.
void ecrit_image(const Demande& d, const Lus& l, const Images& im, std::size_t i,
                 const Commun::CarteScores& c, std::span<const Commun::Parcours> parcours) {
  const Programme& pr = l.progs[i];
  std::ostringstream image;
  Commun::image_programme(l.p.grille, c, parcours,
                          "program " + std::to_string(i + 1) + ": " + pr.origine +
                              "\ncompact: " + Util::compact(pr.pgm) + "\ngrid: " + l.grille,
                          image);
  try {
    Plateforme::ecrit_fichier(im.dossier ? std::filesystem::path(*d.images) /
                                               ("program-" + std::to_string(i + 1) + ".svg")
                                         : std::filesystem::path(*d.images),
                              image.str(), im.lues);
  } catch (const Plateforme::ErreurSortie& e) {
    throw Commun::Refus(std::string("--svg: ") + e.what());
  }
}

// Program i's checks: its forms, its score map, the failing starts, the
// verdict and the walks asked for, and its picture. True when it is optimal.
bool verifie_programme(const Demande& d, const Lus& l, const Images& im,
                       Commun::Verificateur& verif, std::size_t i, std::ostream& out) {
  const Programme& pr = l.progs[i];
  const Experience::parametres& p = l.p;
  const Commun::CarteScores c = verif.carte(pr.pgm);
  out << "\nprogram " << i + 1 << ": " << pr.origine << '\n'
      << "compact: " << Util::compact(pr.pgm) << '\n'
      << "height: " << pr.pgm.haut() << '\n'  // exact: the readers store exact heights
      << "scores:\n";
  Commun::affiche_carte(p.grille, c, out);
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
  std::vector<Commun::Parcours> parcours;
  for (const Commun::CaseXY& m : d.marches) {
    parcours.push_back(Commun::trace_parcours(p.grille, m.x, m.y, pr.pgm));
    Commun::affiche_parcours(p.grille, parcours.back(), out);
  }
  if (d.images) ecrit_image(d, l, im, i, c, parcours);
  return c.optimal();
}

// The command; throws Refus where it refuses.
int verifie(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
            std::ostream& err) {
  const Demande d = lire_demande(arguments);
  if (Commun::demande_standard(d.standard)) {
    Commun::ecrit_standard(d.standard, nom_verif, aide_verif(), out);
    return 0;
  }
  if (d.compte_adj) return compte_adj(*d.compte_adj, out);
  const Lus l = lit_tout(d, in, err);
  const Images im = ou_vont_les_images(d, l, out);
  ecrit_grille(l, out);
  Commun::Verificateur verif(l.p.grille, l.p.nb_adj);
  int nb_optimaux = 0;
  for (std::size_t i = 0; i < l.progs.size(); ++i) {
    if (verifie_programme(d, l, im, verif, i, out)) ++nb_optimaux;
    // Written program by program: a reader that has gone or a full disk
    // stops the checks that nobody would see.
    Plateforme::vide(out);
  }
  const int n = static_cast<int>(l.progs.size());
  out << "\nsummary: " << n << (n == 1 ? " program, " : " programs, ") << nb_optimaux
      << " optimal, " << n - nb_optimaux << " not optimal\n";
  Plateforme::vide(out);
  return nb_optimaux == n ? 0 : 1;
}

}  // namespace

int commande_verif(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  try {
    return Commun::execute_outil(
        {nom_verif, usage_verif}, [&] { return verifie(arguments, in, out, err); }, out, err);
  } catch (const std::exception& e) {
    // A fault, not a refusal.
    out.flush();
    err << nom_verif << ": error: " << Plateforme::nom_affichable(e.what()) << '\n';
    err.flush();
    return 2;
  }
}

}  // namespace Verif
