// The two configuration layouts, read with one code path: the header lines
// in the order of the layout, each field checked as soon as what it depends
// on is known, then the grid.
//
// Beyond the reading rules, a value with which a run would hang, crash or
// read outside the grid is refused: a grid narrower or lower than 3 cells (no
// interior), a free border cell, no free interior cell (the start-cell draw
// would never end), nb_essais below 0, nb_pgms below 1, nb_immort outside
// 1..nb_pgms, nb_part outside 0..nb_pgms (a tournament of distinct
// participants), an initial height below 1 for type_pgm_init 1 and below 2
// for the other type, and a grid of more than max_cellules_grille cells. So is
// an initial population that would not fit in memory: an initial height above
// max_haut_prog, or programs expected to hold more than max_noeuds_initiaux
// nodes together; and nb_essais walks whose scores could pass INT_MAX.
#include "experiment/configuration.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "commun/options.hpp"
#include "experiment/lecture_configuration.hpp"
#include "experiment/limites.hpp"
#include "experiment/pluriel.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"

namespace Experience {

// The bounds on the programs and the grid keep the least memory of any run
// within the bound of one run: it is the programs' growth, checked by the run,
// that may pass it.
static_assert(octets_course_minimum(max_noeuds_initiaux, max_cellules_grille, 1) <
              max_octets_course);

namespace {

enum class Champ : std::size_t {
  NbPgms,
  NbEssais,
  NbImmort,
  NbPart,
  HautInit,
  HautMax,
  Type,
  MaxGen,
  Largeur,
  Hauteur,
  NbAdj,
  Nombre
};

struct LigneEntete {
  const char* format;  // as matched by filtre_entete; its label is what comes before ": %d"
  Champ champ;
};

constexpr LigneEntete onze_lignes[] = {
    {"nb de pgms: %d", Champ::NbPgms},         {"nb d essais: %d", Champ::NbEssais},
    {"nb d immortels: %d", Champ::NbImmort},   {"nb de participants: %d", Champ::NbPart},
    {"hauteur init max: %d", Champ::HautInit}, {"hauteur max: %d", Champ::HautMax},
    {"type pgm init: %d", Champ::Type},        {"nb generations max: %d", Champ::MaxGen},
    {"largeur(x): %d", Champ::Largeur},        {"hauteur(y): %d", Champ::Hauteur},
    {"nb cases adj: %d", Champ::NbAdj},
};
static_assert(std::size(onze_lignes) == static_cast<std::size_t>(Champ::Nombre));

// The least and greatest value each field may take whatever the others hold;
// the checks below add the bounds that depend on other fields.
struct Bornes {
  int min = std::numeric_limits<int>::min();
  int max = std::numeric_limits<int>::max();
};
constexpr Bornes bornes_seules(Champ c) {
  switch (c) {
    case Champ::NbPgms:
    case Champ::NbImmort:
      return {1};
    case Champ::NbEssais:
    case Champ::NbPart:
      return {0};
    case Champ::HautInit:
      return {1, max_haut_prog};
    case Champ::Largeur:
    case Champ::Hauteur:
      return {3};
    default:
      return {};
  }
}

constexpr LigneEntete dix_lignes[] = {
    {"nb de pgms: %d", Champ::NbPgms},         {"nb d essais: %d", Champ::NbEssais},
    {"nb d immortels: %d", Champ::NbImmort},   {"nb de participants: %d", Champ::NbPart},
    {"profondeur max: %d", Champ::HautInit},   {"type pgm init: %d", Champ::Type},
    {"nb generations max: %d", Champ::MaxGen}, {"largeur(x): %d", Champ::Largeur},
    {"hauteur(y): %d", Champ::Hauteur},        {"nb cases adj: %d", Champ::NbAdj},
};

// The header read so far: value, line number and label of each field.
struct Entete {
  static constexpr std::size_t n = static_cast<std::size_t>(Champ::Nombre);
  std::array<int, n> valeurs{};
  std::array<int, n> lignes{};
  std::array<std::string, n> noms{};

  int valeur(Champ c) const { return valeurs[static_cast<std::size_t>(c)]; }
  int ligne(Champ c) const { return lignes[static_cast<std::size_t>(c)]; }
  // The field's label as the file writes it, between double quotes: how
  // messages name it.
  const char* nom(Champ c) const { return noms[static_cast<std::size_t>(c)].c_str(); }
};

void exige_au_moins(const LecteurConfiguration& l, const Entete& e, Champ c, int min,
                    const char* condition = "") {
  if (e.valeur(c) < min) {
    l.erreur(e.ligne(c), Plateforme::formate("%s at least %d%s", e.nom(c), min, condition),
             Plateforme::formate("%d", e.valeur(c)));
  }
}

// min <= c <= nb_pgms.
void exige_jusqu_a_nb_pgms(const LecteurConfiguration& l, const Entete& e, Champ c, int min) {
  const int max = e.valeur(Champ::NbPgms);
  if (e.valeur(c) < min || e.valeur(c) > max) {
    l.erreur(
        e.ligne(c),
        Plateforme::formate("%s between %d and %s = %d", e.nom(c), min, e.nom(Champ::NbPgms), max),
        Plateforme::formate("%d", e.valeur(c)));
  }
}

// The initial population must fit in memory: with type_pgm_init other than 1
// the programs grow exponentially with their height.
void exige_population_initiale(const LecteurConfiguration& l, const Entete& e) {
  const int haut = e.valeur(Champ::HautInit);
  const int type = e.valeur(Champ::Type);
  if (haut > bornes_seules(Champ::HautInit).max) {
    l.erreur(e.ligne(Champ::HautInit),
             Plateforme::formate("%s at most %d, the tallest program a run keeps",
                                 e.nom(Champ::HautInit), max_haut_prog),
             Plateforme::formate("%d", haut));
  }
  const double par_prog = noeuds_moyens_initiaux(haut, type);
  if (par_prog * e.valeur(Champ::NbPgms) > static_cast<double>(max_noeuds_initiaux)) {
    l.erreur(e.ligne(Champ::HautInit),
             Plateforme::formate("%s and %s giving an initial population of at most %lld nodes "
                                 "on average",
                                 e.nom(Champ::NbPgms), e.nom(Champ::HautInit), max_noeuds_initiaux),
             Plateforme::formate("%s of about %.3g %s each with %s = %d and %s = %d",
                                 nombre(e.valeur(Champ::NbPgms), "program", "programs").c_str(),
                                 par_prog,
                                 Plateforme::formate("%.3g", par_prog) == "1" ? "node" : "nodes",
                                 e.nom(Champ::HautInit), haut, e.nom(Champ::Type), type));
  }
}

// Checks what becomes known with the field c.
void verifie(const LecteurConfiguration& l, const Entete& e, Champ c) {
  switch (c) {
    case Champ::NbPgms:
    case Champ::NbEssais:
      exige_au_moins(l, e, c, bornes_seules(c).min);
      break;
    case Champ::NbImmort:
    case Champ::NbPart:
      exige_jusqu_a_nb_pgms(l, e, c, bornes_seules(c).min);
      break;
    case Champ::Type: {
      // The initial height is checked once the variant it depends on is known.
      const int type = e.valeur(Champ::Type);
      const std::string condition = Plateforme::formate(" when %s is %d", e.nom(Champ::Type), type);
      exige_au_moins(l, e, Champ::HautInit, type == 1 ? 1 : 2, condition.c_str());
      exige_population_initiale(l, e);
      break;
    }
    case Champ::Largeur:
      exige_au_moins(l, e, c, bornes_seules(c).min);
      break;
    case Champ::Hauteur: {
      exige_au_moins(l, e, c, bornes_seules(c).min);
      const long long cellules =
          static_cast<long long>(e.valeur(Champ::Largeur)) * e.valeur(Champ::Hauteur);
      if (cellules > max_cellules_grille) {
        l.erreur(e.ligne(c),
                 Plateforme::formate("%s x %s at most %lld cells", e.nom(Champ::Largeur),
                                     e.nom(Champ::Hauteur), max_cellules_grille),
                 Plateforme::formate("%d x %d", e.valeur(Champ::Largeur), e.valeur(c)));
      }
      // Every field of the first generation's scoring is known: its work bound.
      const double pas = static_cast<double>(e.valeur(Champ::NbPgms)) *
                         static_cast<double>(e.valeur(Champ::NbEssais)) *
                         static_cast<double>(cellules);
      if (pas > static_cast<double>(max_pas_premiere_generation)) {
        l.erreur(e.ligne(Champ::NbEssais),
                 Plateforme::formate("%s x %s x %s x %s at most %lld walk steps in the first "
                                     "generation",
                                     e.nom(Champ::NbPgms), e.nom(Champ::NbEssais),
                                     e.nom(Champ::Largeur), e.nom(c), max_pas_premiere_generation),
                 Plateforme::formate("%d x %d x %d x %d = %.3g", e.valeur(Champ::NbPgms),
                                     e.valeur(Champ::NbEssais), e.valeur(Champ::Largeur),
                                     e.valeur(c), pas));
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

void verifie_travail_lot(const parametres& p, int nb_courses, double borne,
                         const std::string& chemin) {
  const double pas =
      static_cast<double>(nb_courses) * p.nb_pgms * p.nb_essais * p.largeur * p.hauteur * p.max_gen;
  if (pas <= borne) return;
  throw ErreurConfiguration(Plateforme::formate(
      "%s: expected runs x nb de pgms x nb d essais x largeur(x) x hauteur(y) x nb generations "
      "max at most %.3g walk steps for the batch (--max-steps N raises the bound), found %d x %d "
      "x %d x %d x %d x %d = %.3g",
      Plateforme::nom_affichable(chemin).c_str(), borne, nb_courses, p.nb_pgms, p.nb_essais,
      p.largeur, p.hauteur, p.max_gen, pas));
}

namespace {

// The --set key of each field, in the order of Champ: short, and close to the
// label of its line.
struct Cle {
  const char* cle;
  const char* libelle;  // the label of the field's line
  const char* sens;
};
constexpr Cle cles[] = {
    {"pgms", "nb de pgms", "population size"},
    {"essais", "nb d essais", "random walks summed into one score"},
    {"immortels", "nb d immortels", "sets the reproduced positions"},
    {"participants", "nb de participants", "tournament size"},
    {"haut-init", "hauteur init max",
     "maximum height of the initial programs (also profondeur max)"},
    {"haut-max", "hauteur max", "height at which the population is simplified"},
    {"type", "type pgm init", "how the initial programs are drawn"},
    {"generations", "nb generations max", "generation budget of a run"},
    {"largeur", "largeur(x)", "grid width"},
    {"hauteur", "hauteur(y)", "grid height"},
    {"adj", "nb cases adj", "cells to visit: the score of one complete walk"},
};
static_assert(std::size(cles) == static_cast<std::size_t>(Champ::Nombre));
// The keys of the batch's choices, champ_elevage and champ_courses in order.
constexpr Cle cles_lot[] = {
    {"breeding", "mutation or crossover", "how the runs breed (default: mutation)"},
    {"runs", "1 to 1000", "the runs a batch makes (default: 30)"},
};
static_assert(champ_elevage == static_cast<int>(Champ::Nombre) && champ_courses == champ_elevage + 1);
constexpr const char* noms_elevage[] = {"mutation", "crossover"};

struct Lecture {
  Entete entete;
  Eval::grille grille;
};

// Where the bytes come from: the file at the path itself when both are null.
struct Source {
  const ContenuConfiguration* contenu = nullptr;
  std::streambuf* flux = nullptr;
};

// The value of the field c after the overrides: the last one given for c, else lue.
int valeur_effective(Champ c, int lue, std::span<const Surcharge> surcharges) {
  for (auto s = surcharges.rbegin(); s != surcharges.rend(); ++s)
    if (s->champ == static_cast<int>(c)) return s->valeur;
  return lue;
}

Lecture lit_fichier(const std::string& chemin, std::span<const LigneEntete> disposition,
                    const LigneLue& lue, std::ostream* avertissements,
                    std::span<const Surcharge> surcharges, const Source& source) {
  std::optional<LecteurConfiguration> lecteur;
  if (source.contenu != nullptr)
    lecteur.emplace(chemin, *source.contenu, avertissements);
  else if (source.flux != nullptr)
    lecteur.emplace(chemin, *source.flux, avertissements);
  else
    lecteur.emplace(chemin, avertissements);
  LecteurConfiguration& l = *lecteur;
  Lecture r;
  Entete& e = r.entete;
  for (const LigneEntete& d : disposition) {
    const auto i = static_cast<std::size_t>(d.champ);
    e.lignes[i] = l.ligne();
    e.noms[i] = cite(libelle(d.format));
    e.valeurs[i] = valeur_effective(d.champ, l.entete(d.format), surcharges);
    verifie(l, e, d.champ);
    if (lue) lue(e.lignes[i], e.valeurs[i]);
  }
  r.grille = l.grille(e.valeur(Champ::Largeur), e.valeur(Champ::Hauteur));
  const int a_visiter = Eval::nb_cases_a_visiter(r.grille);
  // A walk scores at most one point per cell to visit, and a score, the sum of
  // nb_essais walks, is an int.
  const int essais = e.valeur(Champ::NbEssais);
  if (a_visiter > 0 && essais > std::numeric_limits<int>::max() / a_visiter) {
    l.erreur(e.ligne(Champ::NbEssais),
             Plateforme::formate(
                 "%s at most %d with the %s to visit of the grid (a score "
                 "must stay within %d)",
                 e.nom(Champ::NbEssais), std::numeric_limits<int>::max() / a_visiter,
                 nombre(a_visiter, "cell", "cells").c_str(), std::numeric_limits<int>::max()),
             Plateforme::formate("%d", essais));
  }
  // nb_adj is the optimum a run aims at; taken as written, but a value that
  // differs from the grid makes the optimum unreachable or meaningless.
  if (avertissements != nullptr && e.valeur(Champ::NbAdj) != a_visiter) {
    *avertissements << Plateforme::formate(
        "%s:%d: warning: %s is %d but the grid has %s to visit\n", chemin.c_str(),
        e.ligne(Champ::NbAdj), e.nom(Champ::NbAdj), e.valeur(Champ::NbAdj),
        nombre(a_visiter, "cell", "cells").c_str());
    avertissements->flush();
  }
  return r;
}

Lecture lit(const std::string& chemin, std::span<const LigneEntete> disposition,
            const LigneLue& lue, std::ostream* avertissements,
            std::span<const Surcharge> surcharges, const Source& contenu = {}) {
  for (const Surcharge& s : surcharges) {
    if (est_reglage_lot(s)) continue;
    bool present = false;
    for (const LigneEntete& d : disposition)
      present = present || static_cast<int>(d.champ) == s.champ;
    if (!present) {
      throw ErreurConfiguration(chemin + ": --set " + s.texte + ": the " +
                                std::to_string(disposition.size()) + "-line layout has no \"" +
                                cles[static_cast<std::size_t>(s.champ)].libelle + "\" line");
    }
  }
  if (surcharges.empty()) return lit_fichier(chemin, disposition, lue, avertissements, {}, contenu);
  // A check that fails may be due to an override: the message says which were given.
  try {
    return lit_fichier(chemin, disposition, lue, avertissements, surcharges, contenu);
  } catch (const ErreurConfiguration& erreur) {
    std::string donnees;
    for (const Surcharge& s : surcharges) donnees += " " + s.texte;
    throw ErreurConfiguration(std::string(erreur.what()) + " (with --set" + donnees + ")");
  }
}

// The eleven-line record from what was read.
parametres de_onze_lignes(Lecture r) {
  const Entete& e = r.entete;
  parametres p;
  p.nb_pgms = e.valeur(Champ::NbPgms);
  p.nb_essais = e.valeur(Champ::NbEssais);
  p.nb_immort = e.valeur(Champ::NbImmort);
  p.nb_part = e.valeur(Champ::NbPart);
  p.haut_init_max = e.valeur(Champ::HautInit);
  p.haut_max = e.valeur(Champ::HautMax);
  p.type_pgm_init = e.valeur(Champ::Type);
  p.max_gen = e.valeur(Champ::MaxGen);
  p.largeur = e.valeur(Champ::Largeur);
  p.hauteur = e.valeur(Champ::Hauteur);
  p.nb_adj = e.valeur(Champ::NbAdj);
  p.grille = std::move(r.grille);
  return p;
}

}  // namespace

parametres lire_configuration(const std::string& chemin, std::ostream* avertissements,
                              std::span<const Surcharge> surcharges) {
  return de_onze_lignes(lit(chemin, onze_lignes, {}, avertissements, surcharges));
}

parametres lire_configuration(const std::string& chemin, const ContenuConfiguration& contenu,
                              std::ostream* avertissements, std::span<const Surcharge> surcharges) {
  return de_onze_lignes(lit(chemin, onze_lignes, {}, avertissements, surcharges, {&contenu}));
}

namespace {

// Reads a file descriptor in blocks and keeps every byte it gave, up to
// max_octets_lus_une_fois.
class Enregistreur : public std::streambuf {
 public:
  explicit Enregistreur(int fd) : fd_(fd) {}
  ContenuConfiguration& contenu() { return contenu_; }

 protected:
  int_type underflow() override {
    if (fin_) return traits_type::eof();
    const std::size_t place = max_octets_lus_une_fois - contenu_.octets.size();
    if (place == 0) {
      contenu_.tronque = true;
      fin_ = true;
      return traits_type::eof();
    }
    ssize_t n = -1;
    do {
      n = ::read(fd_, bloc_.data(), std::min(bloc_.size(), place));
    } while (n < 0 && errno == EINTR);
    // A read error ends the bytes here: the readers then report what is missing.
    if (n <= 0) {
      fin_ = true;
      return traits_type::eof();
    }
    contenu_.octets.append(bloc_.data(), static_cast<std::size_t>(n));
    setg(bloc_.data(), bloc_.data(), bloc_.data() + n);
    return traits_type::to_int_type(bloc_[0]);
  }

 private:
  int fd_;
  std::array<char, 16384> bloc_{};
  ContenuConfiguration contenu_;
  bool fin_ = false;
};

}  // namespace

std::optional<ContenuConfiguration> lit_une_fois(const std::string& chemin,
                                                 std::span<const Surcharge> surcharges) {
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Enregistreur flux(fd);
  try {
    lit(chemin, onze_lignes, {}, nullptr, surcharges, {nullptr, &flux});
  } catch (const ErreurConfiguration&) {
    // The runs read the same bytes and report it.
  }
  ::close(fd);
  return std::move(flux.contenu());
}

ParametresAnciens lire_configuration_ancienne(const std::string& chemin, const LigneLue& lue,
                                              std::ostream* avertissements,
                                              std::span<const Surcharge> surcharges) {
  Lecture r = lit(chemin, dix_lignes, lue, avertissements, surcharges);
  const Entete& e = r.entete;
  ParametresAnciens p;
  p.nb_pgms = e.valeur(Champ::NbPgms);
  p.nb_essais = e.valeur(Champ::NbEssais);
  p.nb_immort = e.valeur(Champ::NbImmort);
  p.nb_part = e.valeur(Champ::NbPart);
  p.prof = e.valeur(Champ::HautInit);
  p.type_pgm_init = e.valeur(Champ::Type);
  p.max_gen = e.valeur(Champ::MaxGen);
  p.largeur = e.valeur(Champ::Largeur);
  p.hauteur = e.valeur(Champ::Hauteur);
  p.nb_adj = e.valeur(Champ::NbAdj);
  p.grille = std::move(r.grille);
  return p;
}

namespace {

// The override of a choice of the batch, KEY=VALUE with KEY one of cles_lot.
Surcharge lire_reglage_lot(std::string_view texte, int champ) {
  const std::size_t egal = texte.find('=');
  const std::string_view cle = texte.substr(0, egal);
  if (egal == std::string_view::npos)
    throw Commun::ErreurOptions("--set " + std::string(cle) + " needs a value: --set " +
                                std::string(cle) + "=VALUE");
  const std::string_view valeur = texte.substr(egal + 1);
  const std::string donne = "--set " + std::string(texte) + ": ";
  if (champ == champ_elevage) {
    for (std::size_t i = 0; i < std::size(noms_elevage); ++i)
      if (valeur == noms_elevage[i]) return {champ, static_cast<int>(i), std::string(texte)};
    throw Commun::ErreurOptions(donne + "breeding expects mutation or crossover");
  }
  const bool nombre = !valeur.empty() && valeur.size() <= 4 &&
                      valeur.find_first_not_of("0123456789") == std::string_view::npos;
  const int n = nombre ? std::stoi(std::string(valeur)) : 0;
  if (!nombre || n < 1 || n > max_courses_lot)
    throw Commun::ErreurOptions(
        donne + Plateforme::formate("runs expects an integer from 1 to %d", max_courses_lot));
  return {champ, n, std::string(texte)};
}

}  // namespace

std::string texte_valeur(std::string_view cle, int valeur) {
  if (cle == cles_lot[0].cle && valeur >= 0 && valeur < static_cast<int>(std::size(noms_elevage)))
    return noms_elevage[valeur];
  return std::to_string(valeur);
}

Surcharge lire_surcharge(std::string_view texte) {
  const std::size_t egal = texte.find('=');
  const std::string_view cle = texte.substr(0, egal);
  for (std::size_t i = 0; i < std::size(cles_lot); ++i)
    if (cle == cles_lot[i].cle) return lire_reglage_lot(texte, champ_elevage + static_cast<int>(i));
  const Cle* trouvee = nullptr;
  for (const Cle& c : cles)
    if (cle == c.cle) trouvee = &c;
  if (trouvee == nullptr)
    throw Commun::ErreurOptions("--set expects KEY=VALUE with one of the keys " + liste_cles() +
                                ", got '" + std::string(texte) + "'");
  if (egal == std::string_view::npos)
    throw Commun::ErreurOptions("--set " + std::string(cle) + " needs a value: --set " +
                                std::string(cle) + "=VALUE");
  const std::string_view valeur = texte.substr(egal + 1);
  const auto champ = static_cast<Champ>(trouvee - cles);
  const std::string donne = "--set " + std::string(texte) + ": ";
  // The value as a header line writes its integer, with nothing after it.
  const std::size_t chiffres = valeur.starts_with('-') ? 1 : 0;
  const bool nombre = valeur.size() > chiffres &&
                      valeur.find_first_not_of("0123456789", chiffres) == std::string_view::npos;
  const Filtrage f = filtre_entete("%d", valeur);
  if (!nombre || f.etat == Filtrage::Etat::Different)
    throw Commun::ErreurOptions(donne + trouvee->libelle +
                                " expects an integer (an optional '-', then "
                                "digits)");
  if (f.etat == Filtrage::Etat::Debordement)
    throw Commun::ErreurOptions(donne + "the value does not fit an int");
  const Bornes b = bornes_seules(champ);
  if (f.valeur < b.min || f.valeur > b.max) {
    throw Commun::ErreurOptions(
        donne + trouvee->libelle +
        (b.max == std::numeric_limits<int>::max()
             ? Plateforme::formate(" must be at least %d", b.min)
             : Plateforme::formate(" must be from %d to %d", b.min, b.max)));
  }
  return {static_cast<int>(champ), f.valeur, std::string(texte)};
}

std::array<int, 11> valeurs_entete(const parametres& p) {
  static_assert(static_cast<std::size_t>(Champ::Nombre) == 11);
  return {p.nb_pgms, p.nb_essais, p.nb_immort,     p.nb_part,  p.haut_init_max, p.haut_max,
          p.type_pgm_init, p.max_gen, p.largeur, p.hauteur, p.nb_adj};
}

std::string texte_configuration(const parametres& p) {
  const std::array<int, 11> v = valeurs_entete(p);
  std::string s;
  for (const LigneEntete& l : onze_lignes)
    s += std::string(libelle(l.format)) + ": " +
         std::to_string(v[static_cast<std::size_t>(l.champ)]) + '\n';
  for (int y = 0; y < p.hauteur; ++y) {
    for (int x = 0; x < p.largeur; ++x)
      s += p.grille[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] != 0 ? "1 " : "0 ";
    s += '\n';
  }
  return s;
}

std::string liste_cles_entete() {
  std::string s;
  for (const Cle& c : cles) s += std::string(s.empty() ? "" : " ") + c.cle;
  return s;
}

std::string liste_cles() {
  std::string s;
  for (const Cle& c : cles) s += std::string(s.empty() ? "" : " ") + c.cle;
  for (const Cle& c : cles_lot) s += std::string(" ") + c.cle;
  return s;
}

std::string aide_cles() {
  std::string s;
  for (const Cle& c : cles)
    s += Plateforme::formate("    %-13s %s: %s\n", c.cle, c.libelle, c.sens);
  for (const Cle& c : cles_lot)
    s += Plateforme::formate("    %-13s %s: %s\n", c.cle, c.libelle, c.sens);
  return s;
}

}  // namespace Experience
