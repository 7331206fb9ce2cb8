/*
 * Matches a text output, taken in pieces of any size, against text built block by block from the
 * log: each recorded run, then the header of the first run not recorded or the summary. Only the
 * current block is held, and the first differing byte is refused with its line. Accepted bytes and
 * block starts are counted along the way, and the end turns them into the number of whole runs. A
 * file reader feeds a regular file through this and adds its identity.
 */
#include "experiment/reprise_texte.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "experiment/reprise_controle.hpp"
#include "experiment/texte_lot.hpp"
#include "platform/sortie.hpp"

namespace Experience {

namespace {

// The start of a line kept for a message.
constexpr std::size_t garde_ligne = 200;

constexpr const char* pas_ce_lot =
    "it is not the text output of this log's batch (it is left as it was)";

}  // namespace

LectureTexte::LectureTexte(const JournalLu& j, const parametres& p, std::string nom,
                           std::string nom_journal)
    : j_(j), p_(p), nom_(std::move(nom)), nom_journal_(std::move(nom_journal)) {
  // One before the first block, since bloc_suivant steps forward before it builds.
  bloc_ = -1;
  bloc_suivant();
}

void LectureTexte::bloc_suivant() {
  ++bloc_;
  pos_ = 0;
  attendu_.clear();
  const int k = static_cast<int>(j_.courses.size());
  if (bloc_ < k) {
    attendu_ = texte_course(p_, j_, bloc_, nom_journal_);
  } else if (bloc_ == k && bloc_ < j_.entete.nb_courses) {
    // The first run the log lacks: only its header, which ends the run before it.
    attendu_ = Plateforme::formate(entete_course_test53, bloc_);
  } else if (bloc_ == j_.entete.nb_courses && j_.resume) {
    std::ostringstream resume;
    resume_lot(j_.resume->resultats, resume);
    attendu_ = resume.str();
  } else {
    libre_ = true;
    return;
  }
  // taille counts the bytes accepted so far, so it is the offset where the new block begins. The
  // free stretch has returned above and gets no entry.
  t_.debuts.push_back(t_.taille);
}

void LectureTexte::refuse() const {
  if (bloc_ == 0 && pos_ < Plateforme::formate(entete_course_test53, 0).size())
    throw ErreurReprise(nom_ +
                        " does not begin with run 0's header: it is not a batch's text output "
                        "(it is left as it was)");
  if (pos_ >= attendu_.size())
    throw ErreurReprise(Plateforme::formate(
        "%s:%zu: \"%s\" after the summary, which ends the batch %s records: %s", nom_.c_str(),
        numero_, Plateforme::echappe(ligne_, 80).c_str(), nom_journal_.c_str(), pas_ce_lot));
  // Finds the whole expected line around pos_. In "ab\ncd\n" with pos_ 5, the search back from 4
  // finds the newline at 2, so the line is "cd"; starting at pos_ - 1 keeps a difference at a
  // newline on the line it ends.
  const std::size_t debut = attendu_.rfind('\n', pos_ == 0 ? 0 : pos_ - 1);
  const std::size_t d = debut == std::string::npos || pos_ == 0 ? 0 : debut + 1;
  const std::size_t f = attendu_.find('\n', pos_);
  const std::string attendue =
      attendu_.substr(d, (f == std::string::npos ? attendu_.size() : f) - d);
  throw ErreurReprise(
      Plateforme::formate("%s:%zu: \"%s\" where %s accounts for \"%s\": %s", nom_.c_str(), numero_,
                          Plateforme::echappe(ligne_, 80).c_str(), nom_journal_.c_str(),
                          Plateforme::echappe(attendue, 80).c_str(), pas_ce_lot));
}

void LectureTexte::lit(const char* octets, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const char c = octets[i];
    // The next block is built only when a further byte comes, so after the summary's last byte
    // bloc_ and pos_ still show it complete for fin. It is a loop so that an empty block is passed
    // over.
    while (!libre_ && pos_ == attendu_.size()) {
      if (bloc_ == j_.entete.nb_courses) {
        // Past the summary: a byte the log does not account for.
        if (c == '\n') {
          ligne_.clear();
        } else if (ligne_.size() < garde_ligne) {
          ligne_ += c;
        }
        refuse();
      }
      bloc_suivant();
    }
    if (libre_) {
      t_.taille += n - i;
      return;
    }
    if (ligne_.size() < garde_ligne && c != '\n') ligne_ += c;
    if (attendu_[pos_] == octet_libre) {
      // Any bytes up to the one that follows it on the line.
      if (pos_ + 1 < attendu_.size() && c == attendu_[pos_ + 1]) {
        // pos_ now stands on the byte after the octet_libre; the comparison below accepts it and
        // steps past it.
        ++pos_;
      } else if (c != '\n') {
        ++t_.taille;
        continue;
      }
    }
    if (c != attendu_[pos_]) {
      // The rest of the line, for the message.
      for (std::size_t m = i + 1; m < n && octets[m] != '\n' && ligne_.size() < garde_ligne; ++m)
        ligne_ += octets[m];
      refuse();
    }
    ++pos_;
    ++t_.taille;
    if (c == '\n') {
      ligne_.clear();
      ++numero_;
    }
  }
}

TexteLu LectureTexte::fin() {
  // Run r is whole once run r + 1's header is there whole; the last run once
  // the summary is.
  const auto k = static_cast<int>(j_.courses.size());
  int entieres = 0;
  // debuts holds the headers of runs 0 to k at most, then the summary's start.
  for (int r = 0; r < j_.entete.nb_courses; ++r) {
    const std::size_t suivant = static_cast<std::size_t>(r) + 1;
    bool entiere = false;
    // The header's offset alone is not enough, as the text may stop inside it. If run 3's header
    // starts at 900 and has 20 bytes, run 2 is whole from 920 on; at 915 entieres is 2.
    if (r + 1 < j_.entete.nb_courses && suivant < t_.debuts.size())
      entiere =
          t_.taille >= t_.debuts[suivant] + Plateforme::formate(entete_course_test53, r + 1).size();
    else if (r + 1 == j_.entete.nb_courses && j_.resume && k == j_.entete.nb_courses)
      entiere = bloc_ == j_.entete.nb_courses && pos_ == attendu_.size();
    if (!entiere) break;
    entieres = r + 1;
  }
  t_.entieres = entieres;
  return t_;
}

TexteLu lit_texte(const std::string& chemin, const std::string& nom, const JournalLu& j,
                  const parametres& p, const std::string& nom_journal) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the type check
  // below then refuses it.
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw ErreurReprise("cannot read " + nom + ": " + std::strerror(errno));
  struct Ferme {
    int fd;
    ~Ferme() { ::close(fd); }
  } ferme{fd};
  struct ::stat s {};
  // The open descriptor is examined, not the path, so the identity kept is that of the file read
  // even if the path is replaced meanwhile.
  if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode))
    throw ErreurReprise(nom + " is not a regular file; it cannot be read back");
  LectureTexte lecture(j, p, nom, nom_journal);
  char tampon[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, tampon, sizeof tampon);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ErreurReprise("cannot read " + nom + ": " + std::strerror(errno));
    if (n == 0) break;
    lecture.lit(tampon, static_cast<std::size_t>(n));
  }
  TexteLu t = lecture.fin();
  t.id = {s.st_dev, s.st_ino};
  return t;
}

}  // namespace Experience
