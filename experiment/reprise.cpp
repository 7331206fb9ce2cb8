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

#include "experiment/configuration.hpp"
#include "experiment/evolution.hpp"
#include "experiment/lecture_journal.hpp"
#include "experiment/lot.hpp"
#include "experiment/registre.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"

#ifndef LONGEMUR_VERSION
#define LONGEMUR_VERSION "unknown"
#endif

namespace Experience {

namespace {

// What the text output holds, found line by line without keeping more than
// the start of one line.
struct TexteLu {
  std::vector<std::uint64_t> debuts;  // the offset of run j's header, in run order
  std::vector<int> generations;       // the statistics lines under run j's header
  std::uint64_t taille = 0;
  IdentiteFichier id;
};

// Reads the text output at chemin (a regular file) as far as run headers and
// statistics lines go. Throws ErreurReprise when it is not a batch's output:
// its first bytes are not run 0's header, or a header is out of order.
// The statistics lines of the runs the log holds must be the log's, as the
// runs print them.
TexteLu lit_texte(const std::string& chemin, const std::string& nom, const JournalLu& j,
                  const std::string& nom_journal) {
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw ErreurReprise("cannot read " + nom + ": " + std::strerror(errno));
  struct Ferme {
    int fd;
    ~Ferme() { ::close(fd); }
  } ferme{fd};
  TexteLu t;
  struct ::stat s {};
  if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode))
    throw ErreurReprise(nom + " is not a regular file; it cannot be read back");
  t.id = {s.st_dev, s.st_ino};
  const std::string entete0 = Plateforme::formate(entete_course_test53, 0);
  // A line is kept as far as a header goes: longer lines are neither headers
  // nor statistics lines worth more than their start.
  constexpr std::size_t garde = 256;
  std::string ligne;
  bool longue = false, vide_avant = false;
  std::uint64_t debut_ligne = 0, debut_vide = 0, position = 0;
  std::size_t numero = 1;
  const auto fin_de_ligne = [&] {
    const std::string_view l = ligne;
    int course = -1;
    if (!longue && l.starts_with("----------====test ") && l.ends_with("====---------")) {
      const std::string_view n = l.substr(19, l.size() - 19 - 13);
      course = 0;
      for (const char c : n)
        course = c >= '0' && c <= '9' && course < 1000 ? course * 10 + (c - '0') : -1;
      if (n.empty()) course = -1;
    }
    if (course >= 0 && vide_avant) {
      if (course != static_cast<int>(t.debuts.size()))
        throw ErreurReprise(Plateforme::formate(
            "%s:%zu: run %d's header where run %zu's was expected: it is not the text output of "
            "this log's batch (it is left as it was)",
            nom.c_str(), numero, course, t.debuts.size()));
      t.debuts.push_back(debut_vide);
      t.generations.push_back(0);
    } else if (!longue && l.starts_with("Generation ") && !l.starts_with("Generation moy") &&
               !t.generations.empty()) {
      const std::size_t r = t.generations.size() - 1;
      const auto g = static_cast<std::size_t>(t.generations.back()++);
      if (r < j.lot.courses.size() && g < j.lot.courses[r].generations.size()) {
        const Commun::LigneStat& x = j.lot.courses[r].generations[g];
        std::string attendue =
            Plateforme::formate(format_ligne_generation, x.generation, x.score_max, x.score_moy,
                                x.haut_max, x.haut_moy);
        attendue.pop_back();
        if (l != attendue)
          throw ErreurReprise(Plateforme::formate(
              "%s:%zu: \"%s\" where %s records \"%s\": it is not the text output of this log's "
              "batch (it is left as it was)",
              nom.c_str(), numero, Plateforme::echappe(l, 80).c_str(), nom_journal.c_str(),
              attendue.c_str()));
      }
    }
    vide_avant = l.empty();
    if (vide_avant) debut_vide = debut_ligne;
    ligne.clear();
    longue = false;
    ++numero;
  };
  char tampon[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, tampon, sizeof tampon);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ErreurReprise("cannot read " + nom + ": " + std::strerror(errno));
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = tampon[i];
      if (position < entete0.size() && c != entete0[position])
        throw ErreurReprise(nom +
                            " does not begin with run 0's header: it is not a batch's text "
                            "output (it is left as it was)");
      ++position;
      if (c == '\n') {
        fin_de_ligne();
        debut_ligne = position;
      } else if (ligne.size() < garde) {
        ligne += c;
      } else {
        longue = true;
      }
    }
  }
  t.taille = position;
  return t;
}

std::string liste(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "--set " : " --set ") + x;
  return s.empty() ? "none" : s;
}

// The first difference between the overrides given and the log's.
std::string difference_surcharges(const std::vector<Surcharge>& donnees,
                                  const std::vector<std::string>& journal) {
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
  if (::fstat(sortie.fd(), &s) != 0 || (id && (s.st_dev != id->dev || s.st_ino != id->ino)) ||
      (!id && s.st_size != 0) || static_cast<std::uint64_t>(s.st_size) < taille)
    throw Plateforme::ErreurSortie("cannot continue " + nom +
                                   ": it was replaced or cut while the resume read it");
  sortie.tronque(taille);
}

std::optional<int> prepare_reprise(const OptionsCommande& o, Contexte& ctx, std::ostream& err) {
  if (o.journal)
    throw Commun::ErreurOptions(
        "--log is not given with --resume: the log that --resume names is continued");
  const std::string chemin = *o.reprise;
  const std::string nom = Plateforme::nom_affichable(chemin);
  struct ::stat sj {};
  if (::stat(chemin.c_str(), &sj) != 0)
    throw ErreurReprise("cannot read the log " + nom + ": " + std::strerror(errno));
  if (!S_ISREG(sj.st_mode))
    throw ErreurReprise("the log " + nom + " is not a regular file: it cannot be continued");
  // One writer: the log and the output are locked before they are read, and
  // stay locked to the batch's end.
  auto verrous = std::make_shared<Plateforme::Verrous>();
  try {
    verrous->prend(chemin, "the log " + nom);
    if (o.sortie) verrous->prend(*o.sortie, "the output " + Plateforme::nom_affichable(*o.sortie));
  } catch (const Plateforme::ErreurSortie& x) {
    throw ErreurReprise(x.what());
  }
  JournalLu j;
  try {
    OptionsJournal lecture;
    lecture.statistiques = true;  // the text's statistics lines are checked against them
    lecture.programmes = false;
    lecture.inacheve = true;
    j = lire_journal(std::filesystem::path(chemin), lecture);
  } catch (const Commun::ErreurLot& e) {
    throw ErreurReprise(e.what());
  }
  const EnteteJournal& e = j.entete;
  const int nb_courses = e.nb_courses;  // the reader checked it against the overrides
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

  // The configuration must read as it did.
  const std::string config = e.chemin_configuration;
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

  // The runs the log holds whole.
  const int k_journal = static_cast<int>(j.courses.size());
  if (j.ligne_coupee)
    err << "longemur: " << nom
        << ": its last line is cut short (the batch was killed while writing it); it is "
           "dropped\n";
  if (j.erreur)
    err << "longemur: " << nom << ": the batch ended on an error (\"" << *j.erreur
        << "\"); it is dropped\n";
  const bool complet = j.resume.has_value();

  auto r = std::make_shared<Reprise>();
  r->journal = {sj.st_dev, sj.st_ino};
  int k = k_journal;
  bool texte_coupe = false;
  if (o.sortie) {
    const std::string nom_sortie = "the output " + Plateforme::nom_affichable(*o.sortie);
    struct ::stat ss {};
    if (::stat(o.sortie->c_str(), &ss) != 0) {
      if (errno != ENOENT)
        throw ErreurReprise("cannot examine " + nom_sortie + ": " + std::strerror(errno));
      k = 0;  // nothing is there: the whole text is written anew
      r->octets_sortie = 0;
    } else if (S_ISREG(ss.st_mode)) {
      struct ::stat sc {};
      const bool est_config =
          ::stat(config.c_str(), &sc) == 0 && sc.st_dev == ss.st_dev && sc.st_ino == ss.st_ino;
      if (est_config || (ss.st_dev == sj.st_dev && ss.st_ino == sj.st_ino))
        throw ErreurReprise("cannot write " + nom_sortie + ": it is " +
                            (est_config ? nom_config : "the log " + nom) +
                            ", which this run reads; it is left as it was");
      const TexteLu t = lit_texte(*o.sortie, nom_sortie, j, nom);
      r->sortie = t.id;
      // Run j is whole once run j + 1's header follows it; the last one once
      // the summary the log records ends the text.
      int k_texte = std::max(0, static_cast<int>(t.debuts.size()) - 1);
      if (complet && static_cast<int>(t.debuts.size()) == nb_courses) {
        std::ostringstream resume;
        resume_lot(j.resume->resultats, resume);
        const std::string attendu = resume.str();
        std::string fin(attendu.size(), '\0');
        const int fd = ::open(o.sortie->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const bool lue =
            fd >= 0 && t.taille >= attendu.size() &&
            ::pread(fd, fin.data(), fin.size(), static_cast<off_t>(t.taille - attendu.size())) ==
                static_cast<ssize_t>(fin.size());
        if (fd >= 0) ::close(fd);
        if (lue && fin == attendu) k_texte = nb_courses;
      }
      for (int course = 0; course < std::min(k_texte, k_journal); ++course) {
        const std::size_t i = static_cast<std::size_t>(course);
        if (t.generations[i] != j.courses[i].generations)
          throw ErreurReprise(Plateforme::formate(
              "%s has %d statistics lines under run %d's header where %s records %d generations: "
              "it is not the text output of this log's batch (it is left as it was)",
              nom_sortie.c_str(), t.generations[i], course, nom.c_str(), j.courses[i].generations));
      }
      k = std::min(k, k_texte);
      // Cut at run k's header; a text that holds every run and the summary
      // is left whole.
      r->octets_sortie = static_cast<std::size_t>(k) < t.debuts.size()
                             ? t.debuts[static_cast<std::size_t>(k)]
                             : (t.debuts.empty() ? 0 : t.taille);
      texte_coupe = true;
    }
    // A FIFO or a device cannot be read back: the rest of the batch is written there.
  }
  if (complet && k == nb_courses) {
    err << "longemur: " << nom << ": the batch is complete"
        << (o.sortie
                ? std::string(" and so is ") + "the output " + Plateforme::nom_affichable(*o.sortie)
                : std::string())
        << "; nothing to do\n";
    err.flush();
    return 0;
  }
  r->premier = k;
  for (int course = 0; course < k; ++course) {
    const CourseJournal& x = j.courses[static_cast<std::size_t>(course)];
    r->resultats.push_back(x.resultat);
    if (x.succes) ++r->succes;
  }
  r->octets_journal =
      k > 0 ? j.courses[static_cast<std::size_t>(k - 1)].octets_fin : j.octets_ouverture;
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

  ctx.configuration = config;
  ctx.surcharges = std::move(surcharges);
  const std::uint64_t s = *e.graine;
  ctx.gen.graine(s);
  ctx.graines = Plateforme::source_suite(s + static_cast<std::uint64_t>(k));
  ctx.graine_lot = s;
  ctx.journal = chemin;
  ctx.sortie = o.sortie;
  ctx.progression = o.progression;
  ctx.reprise = std::move(r);
  ctx.verrous = std::move(verrous);
  return std::nullopt;
}

}  // namespace Experience
