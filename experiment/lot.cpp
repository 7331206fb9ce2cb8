// The batch of runs: each run under its header, then the table of results, the
// mean generation of the successful runs and their count.
#include "experiment/lot.hpp"

#include <array>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "experiment/contexte.hpp"
#include "experiment/empreinte_configuration.hpp"
#include "experiment/evolution.hpp"
#include "experiment/registre.hpp"
#include "experiment/reprise.hpp"
#include "platform/fichier.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"

namespace Main {

namespace {

// Sets the record keeper of a batch into its context for the length of the
// batch, and the streams that share the terminal with the progress line.
struct Enregistre {
  Enregistre(Contexte& c, Registre& r) : ctx(c), out(c.out), err(c.err) {
    ctx.registre = &r;
    ctx.flux_journal = r.journal();
    if (r.sortie() != nullptr) ctx.out = r.sortie();
    if (r.erreurs() != nullptr) ctx.err = r.erreurs();
  }
  ~Enregistre() {
    ctx.registre = nullptr;
    ctx.flux_journal = nullptr;
    ctx.out = out;
    ctx.err = err;
  }
  Enregistre(const Enregistre&) = delete;
  Enregistre& operator=(const Enregistre&) = delete;
  Contexte& ctx;
  std::ostream* const out;
  std::ostream* const err;
};

// For the length of a batch, its text output: the file ctx.sortie when given
// (--output FILE), opened by the rules of every output and never over the
// configuration or the log, else *ctx.out as it was. A batch continued from
// its log continues it from the start of its first run to make.
struct SortieTexte {
  explicit SortieTexte(Contexte& c) : ctx(c), avant(c.out) {
    if (!ctx.sortie) return;
    const std::string nom = "the output " + Plateforme::nom_affichable(*ctx.sortie);
    Plateforme::Entrees entrees;
    entrees.ajoute(ctx.configuration,
                   "the configuration " + Plateforme::nom_affichable(ctx.configuration));
    if (ctx.journal)
      entrees.ajoute(*ctx.journal, "the log " + Plateforme::nom_affichable(*ctx.journal));
    try {
      fichier.emplace(*ctx.sortie, entrees,
                      ctx.reprise ? Plateforme::Sortie::Debut::Conserve
                                  : Plateforme::Sortie::Debut::Vide);
    } catch (const Plateforme::ErreurFichier& e) {
      throw Plateforme::ErreurSortie("cannot open " + nom + ": " + e.raison());
    }
    fichier->nomme(nom);
    if (ctx.reprise)
      reprend_sortie(*fichier, ctx.reprise->sortie, ctx.reprise->octets_sortie.value_or(0), nom);
    ctx.out = &fichier->flux();
  }
  ~SortieTexte() { ctx.out = avant; }
  SortieTexte(const SortieTexte&) = delete;
  SortieTexte& operator=(const SortieTexte&) = delete;
  // The batch has ended: what is left is written, a failure named.
  void ferme() {
    if (fichier) fichier->ferme();
  }
  Contexte& ctx;
  std::ostream* const avant;
  std::optional<Plateforme::Sortie> fichier;
};

// For the length of a batch, a configuration that is not a regular file (a
// pipe, a FIFO, --config <(...), a device), which gives its content once, is
// read here once for every run, no further than its reader goes; a regular
// file is read afresh by each run.
struct LectureUnique {
  explicit LectureUnique(Contexte& c) : ctx(c), avant(c.contenu_configuration) {
    std::error_code ec;
    const auto etat = std::filesystem::status(ctx.configuration, ec);
    if (ec || !std::filesystem::exists(etat) || std::filesystem::is_regular_file(etat) ||
        std::filesystem::is_directory(etat) || ctx.contenu_configuration != nullptr)
      return;
    auto contenu = lit_une_fois(ctx.configuration, ctx.surcharges);
    if (!contenu) return;  // each run says why it cannot open it
    ctx.contenu_configuration = std::make_shared<const ContenuConfiguration>(std::move(*contenu));
  }
  ~LectureUnique() { ctx.contenu_configuration = avant; }
  LectureUnique(const LectureUnique&) = delete;
  LectureUnique& operator=(const LectureUnique&) = delete;
  Contexte& ctx;
  const std::shared_ptr<const ContenuConfiguration> avant;
};

// Whether a regular configuration file reads without error: its fingerprint
// (and the log's SHA-256) are taken only then, so that a file is refused at
// its first bad line, never after a pass over the whole of it.
bool se_lit(const Contexte& ctx) {
  try {
    lire_configuration(ctx.configuration, nullptr, ctx.surcharges);
    return true;
  } catch (const std::exception&) {
    return false;  // run 0 reports it
  }
}

// The runs one after the other, then the summary. Each run reads the
// configuration and takes the next seed of the source itself. Several runs at
// a time print the same bytes. The record keeper hears of every run.
void lot(Contexte& ctx, Course course, const char* entete, const char* nom, Schema schema) {
  std::array<int, nb_runs_lot> resultats{};
  const LectureUnique unique(ctx);
  // A regular file is read afresh by every run: its content at the start is
  // kept so that a change during the batch is reported once.
  EmpreinteConfiguration empreinte;
  struct Empreinte {
    Contexte& ctx;
    EmpreinteConfiguration* const avant;
    ~Empreinte() { ctx.empreinte = avant; }
  } garde_empreinte{ctx, ctx.empreinte};
  if (ctx.contenu_configuration == nullptr && ctx.empreinte == nullptr) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(ctx.configuration, ec) && se_lit(ctx)) {
      empreinte.debut = empreinte_fichier(ctx.configuration);
      ctx.empreinte = &empreinte;
    }
  }
  // A batch continued from its log makes its runs from the first that is not done.
  int premier = 0;
  if (ctx.reprise) {
    premier = ctx.reprise->premier;
    std::copy(ctx.reprise->resultats.begin(), ctx.reprise->resultats.end(), resultats.begin());
  }
  SortieTexte texte(ctx);
  Registre registre(ctx, nom, schema, nb_runs_lot);
  const Enregistre enregistre(ctx, registre);
  try {
    if (const int taches = nb_taches(ctx.jobs); taches > 1) {
      runs_en_parallele(ctx, course, entete, taches, resultats, premier);
    } else {
      for (int i = premier; i < nb_runs_lot; ++i)
        resultats[static_cast<std::size_t>(i)] = run_du_lot(ctx, course, entete, i);
    }
    resume_lot(resultats, *ctx.out);
    // The text is whole before the log says the batch is: a batch stopped
    // between the two is continued from the log (see reprise.hpp).
    Plateforme::vide(*ctx.out);
  } catch (const std::exception& e) {
    registre.echec(Plateforme::description(e));
    throw;
  }
  registre.cloture(resultats);
  texte.ferme();
}

}  // namespace

int run_du_lot(Contexte& ctx, Course course, const char* entete, int i) {
  Plateforme::verifie_interruption();
  Plateforme::imprime(*ctx.out, entete, i);
  // Every run reads the same file: its warnings are shown once, by the first
  // run made (run 0, or the first of a batch continued).
  struct Silence {
    Contexte& ctx;
    std::ostream* const err;
    ~Silence() { ctx.err = err; }
  } silence{ctx, ctx.err};
  if (ctx.empreinte != nullptr && ctx.contenu_configuration == nullptr)
    verifie_empreinte(*ctx.empreinte, ctx.configuration, i, ctx.err);
  if (i > (ctx.reprise ? ctx.reprise->premier : 0)) ctx.err = nullptr;
  // The run's record, when the batch keeps one.
  std::optional<SuiviRun> suivi;
  if (ctx.registre != nullptr) suivi.emplace(*ctx.registre, i, ctx.flux_journal);
  struct Ecoute {
    Contexte& ctx;
    ~Ecoute() { ctx.suivi = nullptr; }
  } ecoute{ctx};
  ctx.suivi = suivi ? &*suivi : nullptr;
  int resultat = 0;
  try {
    resultat = course(ctx);
  } catch (const Typage::AucunPgmTrouve&) {
    resultat = 0;
  }
  if (suivi) suivi->fin(resultat);
  return resultat;
}

void resume_lot(std::span<const int> resultats, std::ostream& out) {
  int trouves = 0;
  long long somme = 0;
  for (std::size_t i = 0; i < resultats.size(); ++i) {
    const int r = resultats[i];
    Plateforme::imprime(out, "%2d | %2d\n", static_cast<int>(i), r);
    // A success in generation 0 has the result 0 and cannot be told from a failure.
    if (r > 0) {
      ++trouves;
      somme += r;
    }
  }
  Plateforme::imprime(out, "Generation moy : %f\n",
                      quotient(static_cast<double>(somme), static_cast<double>(trouves)));
  Plateforme::imprime(out, "%d pgm trouves sur %d essais", trouves,
                      static_cast<int>(resultats.size()));
}

void test53(Contexte& ctx) {
  lot(ctx, test52, "\n----------====test %d====---------\n", "test53", Schema::Mutation);
}

void test51(Contexte& ctx) {
  lot(ctx, test50, "----------====test %d====---------\n", "test51", Schema::Croisement);
}

}  // namespace Main
