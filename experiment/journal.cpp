// The log of a batch: one JSON object per line, written with nlohmann's
// library (which escapes every string), each line flushed once complete so
// that a reader, or a batch stopped half-way, always finds whole records.
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "experiment/configuration.hpp"
#include "experiment/lot.hpp"
#include "experiment/registre.hpp"
#include "experiment/reprise.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"
#include "platform/terminal.hpp"
#include "trees/util.hpp"

#ifndef LONGEMUR_VERSION
#define LONGEMUR_VERSION "unknown"
#endif

namespace Experience {

namespace {

using Json = nlohmann::ordered_json;

// One record on one line. Bytes that are not UTF-8 (a path, an argument) are
// replaced rather than refused: the record must be written whatever it holds.
void ecrit_ligne(std::ostream& flux, const Json& j, const std::string& nom) {
  const std::string ligne = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  flux.write(ligne.data(), static_cast<std::streamsize>(ligne.size()));
  flux.put('\n');
  Plateforme::vide(flux, nom);
}

// Seconds to the microsecond: enough for times, and short to read.
double secondes(std::chrono::steady_clock::duration d) {
  return std::round(std::chrono::duration<double>(d).count() * 1e6) / 1e6;
}

// A mean that is not a number (an empty population) is written null.
Json reel(double v) {
  return std::isfinite(v) ? Json(v) : Json(nullptr);
}

std::string maintenant_utc() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char texte[32];
  std::strftime(texte, sizeof texte, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return texte;
}

// The grid as rows of '0' (free) and '1' (wall), north first.
Json rangees(const Eval::grille& g) {
  Json r = Json::array();
  const std::size_t hauteur = g.empty() ? 0 : g.front().size();
  for (std::size_t y = 0; y < hauteur; ++y) {
    std::string rangee;
    for (const auto& colonne : g) rangee += colonne[y] == 0 ? '0' : '1';
    r.push_back(std::move(rangee));
  }
  return r;
}

// The configuration as the runs will read it, when it can be read without
// taking it from a reader (a pipe read here would be lost to run 0).
void decrit_configuration(Json& j, const std::string& chemin,
                          std::span<const Surcharge> surcharges) {
  std::error_code ec;
  const bool fichier = std::filesystem::is_regular_file(chemin, ec);
  j["sha256"] = nullptr;
  if (!fichier) {
    j["parameters"] = nullptr;
    j["grid"] = nullptr;
    return;
  }
  try {
    const parametres p = lire_configuration(chemin, nullptr, surcharges);
    // Hashed once it reads: a bad file is refused at its first bad line, never
    // after a pass over the whole of it.
    const std::optional<std::string> empreinte = sha256_fichier(chemin);
    j["sha256"] = empreinte ? Json(*empreinte) : Json(nullptr);
    j["parameters"] = {{"nb_pgms", p.nb_pgms},
                       {"nb_essais", p.nb_essais},
                       {"nb_immort", p.nb_immort},
                       {"nb_part", p.nb_part},
                       {"haut_init_max", p.haut_init_max},
                       {"haut_max", p.haut_max},
                       {"type_pgm_init", p.type_pgm_init},
                       {"max_gen", p.max_gen},
                       {"largeur", p.largeur},
                       {"hauteur", p.hauteur},
                       {"nb_adj", p.nb_adj}};
    j["optimum"] = static_cast<long long>(p.nb_essais) * p.nb_adj;
    j["grid"] = {{"width", p.largeur},
                 {"height", p.hauteur},
                 {"cells_to_visit", Eval::nb_cases_a_visiter(p.grille)},
                 {"rows", rangees(p.grille)}};
  } catch (const std::exception& e) {
    // Run 0 meets the same error and ends the batch with it.
    j["parameters"] = nullptr;
    j["grid"] = nullptr;
    j["configuration_error"] = e.what();
  }
}

// The CPU time of the process so far, user and system, every thread together:
// what the batch cost, whatever the runs at a time.
double secondes_cpu() {
  rusage u{};
  if (::getrusage(RUSAGE_SELF, &u) != 0) return 0;
  const auto secondes = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return secondes(u.ru_utime) + secondes(u.ru_stime);
}

}  // namespace

std::optional<std::string> sha256_fichier(const std::string& chemin) {
  // Without waiting (a FIFO opens at once) and a regular file only: a FIFO
  // or a device has no content to hash, and /dev/zero none that ends.
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Ferme {
    int fd;
    ~Ferme() { ::close(fd); }
  } ferme{fd};
  struct ::stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> c(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  if (!c || EVP_DigestInit_ex(c.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  char tampon[1 << 16];
  for (;;) {
    // A large file is hashed no longer than the user waits: a signal noted
    // (SIGINT, SIGTERM) stops it, for the caller to end on.
    if (Plateforme::interruption_demandee() != 0) return std::nullopt;
    const ssize_t n = ::read(fd, tampon, sizeof tampon);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    if (EVP_DigestUpdate(c.get(), tampon, static_cast<std::size_t>(n)) != 1) return std::nullopt;
  }
  unsigned char empreinte[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(c.get(), empreinte, &n) != 1) return std::nullopt;
  std::string hexa;
  for (unsigned int i = 0; i < n; ++i) hexa += Plateforme::formate("%02x", empreinte[i]);
  return hexa;
}

Registre::Registre(const Contexte& ctx, const char* lot, Schema schema, int nb_courses)
    : debut_(std::chrono::steady_clock::now()) {
  if (ctx.journal) ouvre_journal(ctx, lot, schema, nb_courses);
  if (ctx.err == nullptr || !ctx.progression.value_or(ctx.err_terminal)) return;
  const std::string programme =
      ctx.commande.empty() ? std::string("longemur")
                           : std::filesystem::path(ctx.commande.front()).filename().string();
  progression_.emplace(*ctx.err, programme, nb_courses);
  if (ctx.reprise) progression_->reprend(ctx.reprise->premier, ctx.reprise->succes);
  tampon_erreurs_ = progression_->partage(ctx.err->rdbuf());
  erreurs_.emplace(tampon_erreurs_.get());
  // Standard output needs the line erased only when it shares the terminal.
  if (ctx.out == &std::cout && Plateforme::est_terminal(1)) {
    tampon_sortie_ = progression_->partage(ctx.out->rdbuf());
    sortie_.emplace(tampon_sortie_.get());
  }
}

void Registre::ouvre_journal(const Contexte& ctx, const char* lot, Schema schema, int nb_courses) {
  nom_journal_ = "the log " + Plateforme::nom_affichable(*ctx.journal);
  Plateforme::Entrees entrees;
  entrees.ajoute(ctx.configuration,
                 "the configuration " + Plateforme::nom_affichable(ctx.configuration));
  if (ctx.sortie)
    entrees.ajoute(*ctx.sortie, "the output " + Plateforme::nom_affichable(*ctx.sortie));
  // The batch's text goes to standard output: a log by another name of the
  // same file would write over it.
  if (ctx.out == &std::cout) entrees.ajoute_sortie(1, "standard output");
  try {
    journal_.emplace(
        *ctx.journal, entrees,
        ctx.reprise ? Plateforme::Sortie::Debut::Conserve : Plateforme::Sortie::Debut::Vide,
        ctx.verrous.get());
  } catch (const Plateforme::ErreurFichier& e) {
    throw Plateforme::ErreurSortie("cannot open " + nom_journal_ + ": " + e.raison());
  }
  if (ctx.reprise) {
    // Continued: its opening record and the runs done stay as they are.
    if (!journal_->reguliere())
      throw Plateforme::ErreurSortie("cannot continue " + nom_journal_ + ": not a regular file");
    reprend_sortie(*journal_, ctx.reprise->journal, ctx.reprise->octets_journal, nom_journal_);
    succes_.store(ctx.reprise->succes, std::memory_order_relaxed);
    if (ctx.ecoute_journal) journal_->ecoute(ctx.ecoute_journal);
    return;
  }

  Json j;
  j["record"] = "batch";
  j["format"] = format_journal;
  j["version"] = LONGEMUR_VERSION;
  j["batch"] = lot;
  j["breeding"] = schema == Schema::Mutation ? "mutation" : "crossover";
  j["command"] = ctx.commande;
  j["configuration"] = ctx.configuration;
  Json surcharges = Json::array();
  for (const Surcharge& s : ctx.surcharges) surcharges.push_back(s.texte);
  j["overrides"] = std::move(surcharges);
  decrit_configuration(j, ctx.configuration, ctx.surcharges);
  j["runs"] = nb_courses;
  j["first_seed"] = ctx.graine_lot ? Json(*ctx.graine_lot) : Json(nullptr);
  j["jobs"] = ctx.jobs;
  // Under --jobs 0, the CPUs the count was taken from.
  const Plateforme::Processeurs cpus =
      ctx.jobs == 0 ? Plateforme::processeurs() : Plateforme::Processeurs{};
  j["runs_at_a_time"] = nb_taches(ctx.jobs, cpus);
  if (ctx.jobs == 0)
    j["cpus"] = {{"online", cpus.en_ligne},
                 {"affinity", cpus.affinite},
                 {"quota", cpus.quota ? Json(*cpus.quota) : Json(nullptr)}};
  j["started"] = maintenant_utc();
  ecrit_ligne(journal_->flux(), j, nom_journal_);
  if (ctx.ecoute_journal) journal_->ecoute(ctx.ecoute_journal);
}

Registre::~Registre() = default;

double Registre::ecoule() const {
  return secondes(std::chrono::steady_clock::now() - debut_);
}

void Registre::cloture(std::span<const int> resultats) {
  if (!journal_) return;
  int trouves = 0;
  long long somme = 0;
  for (const int r : resultats) {
    if (r > 0) {
      ++trouves;
      somme += r;
    }
  }
  Json j;
  j["record"] = "summary";
  j["results"] = std::vector<int>(resultats.begin(), resultats.end());
  j["found"] = trouves;
  j["mean_generation"] = reel(quotient(static_cast<double>(somme), static_cast<double>(trouves)));
  j["successful_runs"] = succes_.load(std::memory_order_relaxed);
  j["elapsed"] = ecoule();
  j["cpu"] = secondes_cpu();
  ecrit_ligne(journal_->flux(), j, nom_journal_);
}

void Registre::echec(const std::string& message) noexcept {
  if (!journal_) return;
  try {
    Json j;
    j["record"] = "error";
    j["message"] = message;
    j["elapsed"] = ecoule();
    ecrit_ligne(journal_->flux(), j, nom_journal_);
  } catch (...) {
    // The batch already ends on an error; this one would only hide it.
  }
}

SuiviCourse::SuiviCourse(Registre& registre, int course, std::ostream* journal)
    : registre_(registre),
      course_(course),
      journal_(journal),
      debut_(std::chrono::steady_clock::now()) {
  if (Progression* p = registre_.progression()) p->course_commence();
}

double SuiviCourse::ecoule() const {
  return secondes(std::chrono::steady_clock::now() - debut_);
}

void SuiviCourse::debut(std::uint64_t graine) {
  graine_ = graine;
}

void SuiviCourse::generation(const BilanGeneration& b) {
  ++generations_;
  if (b.optimal) succes_ = b.generation;
  if (b.detail && !b.nouveau_meilleur.empty())
    meilleur_ = Meilleur{b.nouveau_meilleur, b.scores.max, b.generation, b.detail->haut_meilleur,
                         b.detail->taille_meilleur};
  if (Progression* p = registre_.progression()) p->generation();
  if (journal_ == nullptr) return;
  Json j;
  j["record"] = "generation";
  j["run"] = course_;
  j["seed"] = graine_;
  j["generation"] = b.generation;
  j["best"] = b.scores.max;
  j["mean"] = reel(b.scores.moy);
  j["tallest"] = b.hauts.max;
  j["mean_height"] = reel(b.hauts.moy);
  j["nodes"] = b.noeuds;
  if (b.detail) {
    const DetailGeneration& d = *b.detail;
    j["score_sd"] = d.scores.ecart_type;
    j["score_median"] = d.scores.mediane;
    j["score_min"] = d.scores.minimum;
    j["size_mean"] = d.taille_moyenne;
    j["size_sd"] = d.tailles.ecart_type;
    j["size_median"] = d.tailles.mediane;
    j["size_min"] = d.tailles.minimum;
    j["size_max"] = d.taille_max;
    j["best_size"] = d.taille_meilleur;
    j["best_height"] = d.haut_meilleur;
  }
  j["optimal"] = b.optimal;
  j["reduction"] = b.reduction;
  j["mutation_rate"] = b.taux ? Json(*b.taux) : Json(nullptr);
  j["elapsed"] = ecoule();
  ecrit_ligne(*journal_, j, registre_.nom_journal());
}

void SuiviCourse::optimal(const Typage::prog& pgm, const VerdictOptimal& v) {
  if (journal_ == nullptr) return;
  rapports_.push_back(
      {Util::compact(pgm), Util::compact(v.simplifie), v.complet, v.simplifie_complet});
}

void SuiviCourse::fin(int resultat, const Depassement* borne) {
  if (succes_) registre_.compte_succes();
  if (Progression* p = registre_.progression()) p->course_finie(succes_.has_value());
  if (journal_ == nullptr) return;
  Json j;
  j["record"] = "run";
  j["run"] = course_;
  j["seed"] = graine_;
  j["success"] = succes_.has_value();
  j["generation"] = succes_ ? Json(*succes_) : Json(nullptr);
  j["result"] = resultat;
  j["generations"] = generations_;
  j["ended"] = borne != nullptr ? nom_borne(borne->borne) : succes_ ? "optimum" : "generations";
  j["bound"] = borne != nullptr ? Json{{"generation", borne->generation},
                                       {"limit", borne->limite},
                                       {"value", borne->valeur}}
                                : Json(nullptr);
  Json optimaux = Json::array();
  for (const RapportOptimal& r : rapports_)
    optimaux.push_back({{"program", r.programme},
                        {"verified", r.complet},
                        {"simplified", r.simplifie},
                        {"simplified_verified", r.simplifie_complet}});
  j["optimal"] = std::move(optimaux);
  j["best"] = meilleur_ ? Json{{"program", meilleur_->programme},
                               {"score", meilleur_->score},
                               {"size", meilleur_->taille},
                               {"height", meilleur_->haut},
                               {"generation", meilleur_->generation}}
                        : Json(nullptr);
  j["elapsed"] = ecoule();
  ecrit_ligne(*journal_, j, registre_.nom_journal());
}

}  // namespace Experience
