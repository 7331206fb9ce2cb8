// Continuing a batch from its log: what the log and the text output hold is
// checked against each other and against the batch as it would run now, then
// the batch is set to start again at the first run that one of them lacks.
#include "experiment/reprise.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sstream>
#include <string_view>

#include "commun/refus.hpp"
#include "experiment/configuration.hpp"
#include "experiment/evolution.hpp"
#include "experiment/lecture_journal.hpp"
#include "experiment/registre.hpp"
#include "experiment/reprise_controle.hpp"
#include "experiment/reprise_texte.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"

#ifndef LONGEMUR_VERSION
// A build that does not define the macro carries "unknown", so it can continue only logs whose
// version field says "unknown" too. It has to be a string literal, since the error text further
// down joins it to its neighbours by adjacency.
#define LONGEMUR_VERSION "unknown"
#endif

namespace Experience {

namespace {

// {"a=1", "b=2"} gives "--set a=1 --set b=2".
std::string liste(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "--set " : " --set ") + x;
  return s.empty() ? "none" : s;
}

// The first difference between the overrides given and the log's.
std::string difference_surcharges(const std::vector<Surcharge>& donnees,
                                  const std::vector<std::string>& journal) {
  // Position counts: the same overrides in another order are a difference. Going up to the longer
  // size catches one missing or added at the end.
  for (std::size_t i = 0; i < std::max(donnees.size(), journal.size()); ++i) {
    if (i >= donnees.size())
      return "the log's override --set " + journal[i] +
             " is not given (the log's: " + liste(journal) + ")";
    if (i >= journal.size())
      return "--set " + donnees[i].texte + " is not among the log's overrides (" + liste(journal) +
             ")";
    if (donnees[i].texte != journal[i])
      return "--set " + donnees[i].texte + " differs from the log's override --set " + journal[i];
  }
  return {};
}

}  // namespace

void reprend_sortie(Plateforme::Sortie& sortie, const std::optional<IdentiteFichier>& id,
                    std::uint64_t taille, const std::string& nom) {
  if (!sortie.reguliere()) return;
  struct ::stat s {};
  // Without an id the file did not exist when it was looked for, so it must still be empty. A file
  // longer than taille is accepted, since the excess is what gets cut; a shorter one has lost
  // bytes that were counted on.
  if (::fstat(sortie.fd(), &s) != 0 || (id && (s.st_dev != id->dev || s.st_ino != id->ino)) ||
      (!id && s.st_size != 0) || static_cast<std::uint64_t>(s.st_size) < taille)
    throw Plateforme::ErreurSortie("cannot continue " + nom +
                                   ": it was replaced or cut while the resume read it");
  sortie.tronque(taille);
}

namespace {

// The log to continue, locked with the output to the batch's end (one
// writer), and read whole by the checked reader.
struct JournalOuvert {
  std::string chemin, nom;
  struct ::stat st {};
  std::shared_ptr<Plateforme::Verrous> verrous;
  JournalLu j;
};

JournalOuvert ouvre_journal(const OptionsCommande& o) {
  JournalOuvert l;
  l.chemin = *o.reprise;
  l.nom = Plateforme::nom_affichable(l.chemin);
  if (::stat(l.chemin.c_str(), &l.st) != 0)
    throw ErreurReprise("cannot read the log " + l.nom + ": " + std::strerror(errno));
  if (!S_ISREG(l.st.st_mode))
    throw ErreurReprise("the log " + l.nom + " is not a regular file: it cannot be continued");
  // One writer: the log and the output are locked before they are read, and
  // stay locked to the batch's end.
  l.verrous = std::make_shared<Plateforme::Verrous>();
  try {
    l.verrous->prend(l.chemin, "the log " + l.nom);
    if (o.sortie)
      l.verrous->prend(*o.sortie, "the output " + Plateforme::nom_affichable(*o.sortie));
  } catch (const Plateforme::ErreurSortie& x) {
    throw ErreurReprise(x.what());
  }
  try {
    OptionsJournal lecture;
    // The text output is rebuilt from the records, the programs walked again
    // and a run made again: everything the runs recorded is kept.
    lecture.statistiques = true;
    lecture.details = true;
    lecture.programmes = true;
    lecture.inacheve = true;
    l.j = lire_journal(std::filesystem::path(l.chemin), lecture);
  } catch (const Commun::ErreurLot& e) {
    throw ErreurReprise(e.what());
  }
  return l;
}

// The log's opening record against this program and the command line (its
// batch, version, configuration, first seed and overrides); returns its
// overrides, read back.
std::vector<Surcharge> verifie_entete(const OptionsCommande& o, const EnteteJournal& e,
                                      const std::string& nom) {
  if (e.lot != "test53")
    throw ErreurReprise(nom + " records the batch " + Plateforme::echappe(e.lot, 40) +
                        " of longemur-diag, which --resume does not continue");
  if (e.version != LONGEMUR_VERSION)
    throw ErreurReprise(nom + " was written by longemur " + Plateforme::echappe(e.version, 40) +
                        ", this is longemur " LONGEMUR_VERSION
                        ": its runs might print otherwise here");
  if (o.configuration && *o.configuration != e.chemin_configuration)
    throw ErreurReprise("--config " + Plateforme::nom_affichable(*o.configuration) +
                        " differs from the log's configuration " +
                        Plateforme::nom_affichable(e.chemin_configuration));
  if (!e.graine) throw ErreurReprise(nom + " records no first seed: its runs cannot be made again");
  if (o.graine && *o.graine != *e.graine)
    throw ErreurReprise(Plateforme::formate("--seed %llu differs from the log's first seed %llu",
                                            static_cast<unsigned long long>(*o.graine),
                                            static_cast<unsigned long long>(*e.graine)));
  if (!o.surcharges.empty())
    if (const std::string d = difference_surcharges(o.surcharges, e.surcharges); !d.empty())
      throw ErreurReprise(d);
  std::vector<Surcharge> surcharges;
  for (const std::string& s : e.surcharges) {
    try {
      surcharges.push_back(lire_surcharge(s));
    } catch (const Commun::ErreurOptions& x) {
      throw ErreurReprise(nom + ": its override " + Plateforme::echappe(s, 80) + ": " + x.what());
    }
  }
  return surcharges;
}

// The configuration the log records, read again under its overrides: it must
// read as it did, and have the content it had.
ConfigurationLot relit_configuration(const EnteteJournal& e, const std::string& nom,
                                     const std::vector<Surcharge>& surcharges) {
  const std::string& config = e.chemin_configuration;
  const std::string nom_config = "the configuration " + Plateforme::nom_affichable(config);
  if (!e.sha256 || !e.configuration)
    throw ErreurReprise(nom + " records no SHA-256 or no parameters of " + nom_config +
                        " (it was not a regular file, or could not be read): its content cannot "
                        "be checked again");
  // Only a regular file has a content to check again, and it is read by the
  // configuration's bounded reader before it is hashed: a device, a FIFO or a
  // file that does not read is refused at once, and a signal stops the hash.
  struct ::stat sc {};
  if (::stat(config.c_str(), &sc) != 0)
    throw ErreurReprise("cannot read " + nom_config + ", which " + nom +
                        " records: " + std::strerror(errno));
  if (!S_ISREG(sc.st_mode))
    throw ErreurReprise(nom_config + ", which " + nom +
                        " records, is not a regular file: its content cannot be checked again");
  ConfigurationLot maintenant;
  try {
    maintenant.p = lire_configuration(config, nullptr, surcharges);
  } catch (const std::exception& x) {
    throw ErreurReprise(std::string(x.what()) + " (the configuration of " + nom + ")");
  }
  const std::optional<std::string> sha = sha256_fichier(config);
  Plateforme::verifie_interruption();
  if (!sha) throw ErreurReprise("cannot read " + nom_config + ", which " + nom + " records");
  if (*sha != *e.sha256)
    throw ErreurReprise(nom_config + " has changed since the log was written (SHA-256 " + *sha +
                        " against " + *e.sha256 + ")");
  maintenant.schema = e.configuration->schema;
  if (const std::string d =
          difference_configurations(maintenant, nom_config + " as read now", *e.configuration, nom);
      !d.empty())
    throw ErreurReprise(d);
  return maintenant;
}

// The text output (--output FILE) read back against the log: the runs both
// hold whole, at most k; where FILE is cut (r->octets_sortie, r->sortie). True
// when FILE is a regular file to cut. Nothing there: the whole text is written
// anew; a FIFO or a device cannot be read back: the rest of the batch is written there.
bool examine_sortie(const OptionsCommande& o, const JournalOuvert& l, const ConfigurationLot& m,
                    Reprise& r, int& k) {
  const std::string& config = l.j.entete.chemin_configuration;
  const std::string nom_sortie = "the output " + Plateforme::nom_affichable(*o.sortie);
  struct ::stat ss {};
  if (::stat(o.sortie->c_str(), &ss) != 0) {
    if (errno != ENOENT)
      throw ErreurReprise("cannot examine " + nom_sortie + ": " + std::strerror(errno));
    k = 0;
    r.octets_sortie = 0;
    return false;
  }
  if (!S_ISREG(ss.st_mode)) return false;
  struct ::stat sc {};
  const bool est_config =
      ::stat(config.c_str(), &sc) == 0 && sc.st_dev == ss.st_dev && sc.st_ino == ss.st_ino;
  if (est_config || (ss.st_dev == l.st.st_dev && ss.st_ino == l.st.st_ino))
    throw ErreurReprise("cannot write " + nom_sortie + ": it is " +
                        (est_config ? "the configuration " + Plateforme::nom_affichable(config)
                                    : "the log " + l.nom) +
                        ", which this run reads; it is left as it was");
  const TexteLu t = lit_texte(*o.sortie, nom_sortie, l.j, m.p, l.nom);
  r.sortie = t.id;
  k = std::min(k, t.entieres);
  // Cut at run k's header; a text that holds every run and the summary is left whole.
  r.octets_sortie = static_cast<std::size_t>(k) < t.debuts.size()
                        ? t.debuts[static_cast<std::size_t>(k)]
                        : t.taille;
  return true;
}

// Runs 0 to k - 1 kept: what is kept must be what the configuration and the
// seeds make. Each kept run's text is rebuilt from its records (its optimal
// programs walked again from every start), and the last kept run is made
// again from its seed, generation by generation. Then r takes their results
// and where the log is cut.
void garde_courses(const JournalOuvert& l, const ConfigurationLot& m, Contexte& ctx, int k,
                   Reprise& r) {
  const JournalLu& j = l.j;
  if (k > 0) {
    std::string texte;
    for (int course = 0; course < k; ++course) texte = texte_course(m.p, j, course, l.nom);
    rejoue_course(m.p, j.entete.schema == "crossover" ? Schema::Croisement : Schema::Mutation,
                  ctx.scoreur, ctx.bornes, j, k - 1, texte, l.nom);
  }
  r.premier = k;
  for (int course = 0; course < k; ++course) {
    const CourseJournal& x = j.courses[static_cast<std::size_t>(course)];
    r.resultats.push_back(x.resultat);
    if (x.succes) ++r.succes;
  }
  r.octets_journal =
      k > 0 ? j.courses[static_cast<std::size_t>(k - 1)].octets_fin : j.octets_ouverture;
}

// What is dropped from the log, on err.
void dit_ce_qui_est_perdu(const JournalLu& j, const std::string& nom, std::ostream& err) {
  if (j.ligne_coupee)
    err << "longemur: " << nom
        << ": its last line is cut short (the batch was killed while writing it); it is "
           "dropped\n";
  if (j.erreur)
    err << "longemur: " << nom << ": the batch ended on an error (\"" << *j.erreur
        << "\"); it is dropped\n";
}

// From which run the batch goes on, on err.
void dit_la_suite(const OptionsCommande& o, const std::string& nom, int k, int nb_courses,
                  bool texte_coupe, std::ostream& err) {
  const std::string ou =
      texte_coupe ? "the output " + Plateforme::nom_affichable(*o.sortie) + " and the log"
                  : std::string("the log");
  if (k == nb_courses)
    err << "longemur: " << nom << ": the " << nb_courses << " runs are done; the summary follows\n";
  else
    err << "longemur: " << nom << ": "
        << (k > 0 ? "runs 0 to " + std::to_string(k - 1) + " are done"
                  : std::string("no run is done"))
        << "; " << ou << " on from run " << k << (texte_coupe ? "" : "'s header") << '\n';
  err.flush();
}

}  // namespace

std::optional<int> prepare_reprise(const OptionsCommande& o, Contexte& ctx, std::ostream& err) {
  if (o.journal)
    throw Commun::ErreurOptions(
        "--log is not given with --resume: the log that --resume names is continued");
  if (o.remplace)
    throw Commun::ErreurOptions(
        "--replace is not given with --resume: the log and the output are continued");
  JournalOuvert l = ouvre_journal(o);
  const EnteteJournal& e = l.j.entete;
  const int nb_courses = e.nb_courses;  // the reader checked it against the overrides
  std::vector<Surcharge> surcharges = verifie_entete(o, e, l.nom);
  const ConfigurationLot maintenant = relit_configuration(e, l.nom, surcharges);

  // The runs the log holds whole, and those of the text output.
  dit_ce_qui_est_perdu(l.j, l.nom, err);
  auto r = std::make_shared<Reprise>();
  r->journal = {l.st.st_dev, l.st.st_ino};
  int k = static_cast<int>(l.j.courses.size());
  const bool texte_coupe = o.sortie && examine_sortie(o, l, maintenant, *r, k);
  if (l.j.resume.has_value() && k == nb_courses) {
    err << "longemur: " << l.nom << ": the batch is complete"
        << (o.sortie
                ? std::string(" and so is ") + "the output " + Plateforme::nom_affichable(*o.sortie)
                : std::string())
        << "; nothing to do\n";
    err.flush();
    return 0;
  }
  garde_courses(l, maintenant, ctx, k, *r);
  dit_la_suite(o, l.nom, k, nb_courses, texte_coupe, err);

  ctx.configuration = e.chemin_configuration;
  ctx.surcharges = std::move(surcharges);
  const std::uint64_t s = *e.graine;
  ctx.gen.graine(s);
  ctx.graines = Plateforme::source_suite(s + static_cast<std::uint64_t>(k));
  ctx.graine_lot = s;
  ctx.journal = l.chemin;
  ctx.sortie = o.sortie;
  if (o.max_pas) ctx.max_pas = *o.max_pas;
  ctx.progression = o.progression;
  ctx.reprise = std::move(r);
  ctx.verrous = std::move(l.verrous);
  return std::nullopt;
}

}  // namespace Experience
