// The batch of runs: each run under its header, then the table of results, the
// mean generation of the successful runs and their count.
#include "experiment/lot.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "experiment/contexte.hpp"
#include "experiment/empreinte_configuration.hpp"
#include "experiment/evolution.hpp"
#include "experiment/garde_sortie.hpp"
#include "experiment/limites.hpp"
#include "experiment/registre.hpp"
#include "experiment/reprise.hpp"
#include "platform/fichier.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"

namespace Experience {

namespace {

// For the length of a batch, its text output: the file ctx.sortie when given
// (--output FILE), opened by the rules of every output and never over the
// configuration or the log, else *ctx.out. A batch continued from its log
// continues it from the start of its first run to make.
class SortieTexte {
 public:
  explicit SortieTexte(const Contexte& ctx) : flux_(ctx.out) {
    if (!ctx.sortie) return;
    const std::string nom = "the output " + Plateforme::nom_affichable(*ctx.sortie);
    Plateforme::Entrees entrees;
    entrees.ajoute(ctx.configuration,
                   "the configuration " + Plateforme::nom_affichable(ctx.configuration));
    if (ctx.journal)
      entrees.ajoute(*ctx.journal, "the log " + Plateforme::nom_affichable(*ctx.journal));
    try {
      fichier_.emplace(
          *ctx.sortie, entrees,
          ctx.reprise ? Plateforme::Sortie::Debut::Conserve : Plateforme::Sortie::Debut::Vide,
          ctx.verrous.get());
    } catch (const Plateforme::ErreurFichier& e) {
      throw Plateforme::ErreurSortie("cannot open " + nom + ": " + e.raison());
    }
    fichier_->nomme(nom);
    if (ctx.reprise)
      reprend_sortie(*fichier_, ctx.reprise->sortie, ctx.reprise->octets_sortie.value_or(0), nom);
    flux_ = &fichier_->flux();
  }
  SortieTexte(const SortieTexte&) = delete;
  SortieTexte& operator=(const SortieTexte&) = delete;
  // Where the batch's text goes.
  std::ostream* flux() const { return flux_; }
  // The batch has ended: what is left is written, a failure named.
  void ferme() {
    if (fichier_) fichier_->ferme();
  }

 private:
  std::ostream* flux_;
  std::optional<Plateforme::Sortie> fichier_;
};

// A configuration that is not a regular file (a pipe, a FIFO, --config
// <(...), a device), which gives its content once, is read here once for
// every run of the batch, no further than its reader goes; null for a regular
// file, which is read afresh by each run, and when it cannot be read (each run
// says why).
std::unique_ptr<const ContenuConfiguration> lecture_unique(const Contexte& ctx) {
  std::error_code ec;
  const auto etat = std::filesystem::status(ctx.configuration, ec);
  if (ec || !std::filesystem::exists(etat) || std::filesystem::is_regular_file(etat) ||
      std::filesystem::is_directory(etat))
    return nullptr;
  auto contenu = lit_une_fois(ctx.configuration, ctx.surcharges);
  if (!contenu) return nullptr;
  return std::make_unique<const ContenuConfiguration>(std::move(*contenu));
}

// The parameters of the configuration as the batch's runs will read them,
// from contenu when it is read once, else from the regular file; nothing when
// they cannot be read (run 0 reports it). A regular file's fingerprint (and
// the log's SHA-256) are taken only once it reads, so that a file is refused
// at its first bad line, never after a pass over the whole of it.
std::optional<parametres> parametres_lus(const Contexte& ctx, const ContenuConfiguration* contenu) {
  try {
    if (contenu != nullptr)
      return lire_configuration(ctx.configuration, *contenu, nullptr, ctx.surcharges);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ctx.configuration, ec)) return std::nullopt;
    return lire_configuration(ctx.configuration, nullptr, ctx.surcharges);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The locks of the batch's log and text output: those the resume took, and
// those of the files already there, taken before either is cut, so that a
// second writer is refused before it changes a byte of them. A file made by
// the batch is locked as it is made.
std::shared_ptr<Plateforme::Verrous> verrouille(const Contexte& ctx) {
  auto v = ctx.verrous ? ctx.verrous : std::make_shared<Plateforme::Verrous>();
  if (ctx.sortie) v->prend(*ctx.sortie, "the output " + Plateforme::nom_affichable(*ctx.sortie));
  if (ctx.journal) v->prend(*ctx.journal, "the log " + Plateforme::nom_affichable(*ctx.journal));
  return v;
}

// An older batch's text output or log is not replaced unless --replace says
// so: both are examined, once locked and before either is cut. A resume
// continues its own, which it has checked against each other.
void verifie_remplacement(const Contexte& ctx) {
  if (ctx.reprise || ctx.remplace) return;
  const std::pair<const std::optional<std::string>*, const char*> sorties[] = {
      {&ctx.sortie, "the output "}, {&ctx.journal, "the log "}};
  for (const auto& [chemin, quoi] : sorties) {
    if (!*chemin) continue;
    try {
      Plateforme::verifie_sortie(**chemin, {}, garde_lot);
    } catch (const Plateforme::ErreurFichier& e) {
      throw Plateforme::ErreurSortie("cannot open " + std::string(quoi) +
                                     Plateforme::nom_affichable(**chemin) + ": " + e.raison());
    }
  }
}

// The runs one after the other, then the summary. Each run reads the
// configuration and takes the next seed of the source itself. Several runs at
// a time print the same bytes. The record keeper hears of every run.
// The configuration as the runs will read it: the work the batch states,
// bounded before anything is written. A regular file is read afresh by every
// run: its content at the start is kept (empreinte) so that a change during
// the batch is reported once.
void prepare_configuration(const Contexte& ctx, const ReglagesLot& reglages,
                           const ContenuConfiguration* contenu, EmpreinteConfiguration& empreinte,
                           AtelierLot& atelier) {
  const std::optional<parametres> p = parametres_lus(ctx, contenu);
  if (p) verifie_travail_lot(*p, reglages.nb_courses, ctx.max_pas, ctx.configuration);
  if (contenu == nullptr && p) {
    empreinte.debut = empreinte_fichier(ctx.configuration);
    atelier.empreinte = &empreinte;
  }
}

// The batch's runs from atelier.premier on, side by side under jobs > 1 (as
// nb_taches counts them), else one after the other; their results in resultats.
void fait_courses(Contexte& courses, Course course, const char* entete, int jobs,
                  std::vector<int>& resultats, AtelierLot& atelier, Registre& registre) {
  if (const int taches = nb_taches(jobs); taches > 1) {
    courses_en_parallele(courses, course, entete, taches, resultats, atelier);
  } else {
    for (int i = atelier.premier; i < static_cast<int>(resultats.size()); ++i)
      resultats[static_cast<std::size_t>(i)] =
          course_du_lot(courses, course, entete, i, atelier, registre.journal(), atelier.reserve);
  }
}

void lot(Contexte& ctx, Course course, const char* entete, const char* nom, Schema schema,
         ReserveMemoire* reserve) {
  // --set breeding and --set runs: the same batch, bred otherwise or longer.
  const ReglagesLot reglages = reglages_lot(ctx.surcharges);
  if (reglages.schema) {
    schema = *reglages.schema;
    course = schema == Schema::Mutation ? static_cast<Course>(test52) : static_cast<Course>(test50);
  }
  std::vector<int> resultats(static_cast<std::size_t>(reglages.nb_courses), 0);
  AtelierLot atelier;
  atelier.reserve = reserve;
  const std::unique_ptr<const ContenuConfiguration> contenu = lecture_unique(ctx);
  atelier.contenu = contenu.get();
  EmpreinteConfiguration empreinte;
  prepare_configuration(ctx, reglages, contenu.get(), empreinte, atelier);
  // A batch continued from its log makes its runs from the first that is not done.
  if (ctx.reprise) {
    atelier.premier = std::min(ctx.reprise->premier, reglages.nb_courses);
    std::copy_n(ctx.reprise->resultats.begin(),
                std::min(ctx.reprise->resultats.size(), resultats.size()), resultats.begin());
  }
  // What the runs draw from: the values of ctx, its seeds taken from its own
  // source, with the batch's streams: the text output, and the streams that
  // share the terminal with the progress line.
  Contexte courses = ctx;
  courses.graines = [&ctx] { return ctx.graines(); };
  courses.verrous = verrouille(ctx);
  verifie_remplacement(ctx);
  SortieTexte texte(courses);
  courses.out = texte.flux();
  Registre registre(courses, nom, schema, reglages.nb_courses);
  atelier.registre = &registre;
  if (registre.sortie() != nullptr) courses.out = registre.sortie();
  if (registre.erreurs() != nullptr) courses.err = registre.erreurs();
  try {
    fait_courses(courses, course, entete, ctx.jobs, resultats, atelier, registre);
    resume_lot(resultats, *courses.out);
    // The text is whole before the log says the batch is: a batch stopped
    // between the two is continued from the log (see reprise.hpp).
    Plateforme::vide(*courses.out);
  } catch (const std::exception& e) {
    ctx.gen = courses.gen;
    registre.echec(Plateforme::description(e));
    throw;
  } catch (...) {
    ctx.gen = courses.gen;
    throw;
  }
  // As a run made alone: the generator is left as the last run left it.
  ctx.gen = courses.gen;
  registre.cloture(resultats);
  texte.ferme();
}

}  // namespace

int course_du_lot(Contexte& ctx, Course course, const char* entete, int i, const AtelierLot& lot,
                  std::ostream* journal, ReserveMemoire* reserve) {
  Plateforme::verifie_interruption();
  Plateforme::imprime(*ctx.out, entete, i);
  if (lot.empreinte != nullptr && lot.contenu == nullptr)
    verifie_empreinte(*lot.empreinte, ctx.configuration, i, ctx.err);
  AtelierCourse a;
  a.numero = i;
  // Every run reads the same file: its warnings are shown once, by the first
  // run made (run 0, or the first of a batch continued).
  a.avertit = i <= lot.premier;
  a.reserve = reserve;
  a.contenu = lot.contenu;
  // The run's record, when the batch keeps one.
  std::optional<SuiviCourse> suivi;
  if (lot.registre != nullptr) suivi.emplace(*lot.registre, i, journal);
  a.suivi = suivi ? &*suivi : nullptr;
  int resultat = 0;
  std::optional<Depassement> borne;
  try {
    resultat = course(ctx, a);
  } catch (const Typage::AucunPgmTrouve&) {
    resultat = 0;
  } catch (const ErreurLimite& e) {
    // A bound of the run is one of its outcomes: a failed run, said on its
    // last line, and the batch goes on.
    Plateforme::imprime(*ctx.out, "%s", ligne_borne(e).c_str());
    Plateforme::vide(*ctx.out);
    borne = e.depassement();
  }
  if (suivi) suivi->fin(resultat, borne ? &*borne : nullptr);
  return resultat;
}

void test53(Contexte& ctx) {
  lot(ctx, test52, entete_course_test53, "test53", Schema::Mutation, nullptr);
}

void test53_avec_reserve(Contexte& ctx, ReserveMemoire& reserve) {
  lot(ctx, test52, entete_course_test53, "test53", Schema::Mutation, &reserve);
}

void test51(Contexte& ctx) {
  lot(ctx, test50, "----------====test %d====---------\n", "test51", Schema::Croisement, nullptr);
}

}  // namespace Experience
