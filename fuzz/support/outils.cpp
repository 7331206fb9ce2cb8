/*
 * Builds the texts that fuzz targets feed to the readers, keeps them in a reusable file for code
 * that wants a path, and ends the process on a finding. An input is turned into an edit of one
 * line of a base text, by default the log loaded once per process. Failures of the setup itself
 * also end through echec.
 */
#include "fuzz/support/outils.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Fuzz {

namespace {

void ecrit_tout(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure too, or the loop could spin without progress.
    if (k <= 0) echec(std::string("cannot write the input file: ") + std::strerror(errno));
    p += k;
    n -= static_cast<std::size_t>(k);
  }
}

}  // namespace

void echec(std::string_view quoi) {
  std::fprintf(stderr, "fuzz finding: %.*s\n", static_cast<int>(quoi.size()), quoi.data());
  std::fflush(stderr);
  // Aborting skips destructors, so a fallback file under /tmp outlives a finding.
  std::abort();
}

FichierMemoire::FichierMemoire() {
  fd_ = ::memfd_create("longemur-fuzz", MFD_CLOEXEC);
  if (fd_ >= 0) {
    chemin_ = "/proc/self/fd/" + std::to_string(fd_);
    return;
  }
  // Without memory files, a file of this process under /tmp.
  char modele[] = "/tmp/longemur-fuzz-XXXXXX";
  // mkstemp fills in the X's of modele, so the path is copied only after it.
  fd_ = ::mkstemp(modele);
  if (fd_ < 0) echec(std::string("cannot create the input file: ") + std::strerror(errno));
  chemin_ = modele;
  a_effacer_ = true;
}

FichierMemoire::~FichierMemoire() {
  if (fd_ >= 0) ::close(fd_);
  if (a_effacer_) ::unlink(chemin_.c_str());
}

void FichierMemoire::remplace(std::span<const std::uint8_t> octets, std::string_view suite) {
  // Truncating leaves the offset where it was; without the seek, a shorter text would follow a run
  // of zero bytes.
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
    echec(std::string("cannot empty the input file: ") + std::strerror(errno));
  ecrit_tout(fd_, reinterpret_cast<const char*>(octets.data()), octets.size());
  ecrit_tout(fd_, suite.data(), suite.size());
}

const std::string& journal_de_base() {
  static const std::string texte = [] {
    std::ifstream f(LONGEMUR_FUZZ_JOURNAL, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    if (!f || s.str().empty()) echec("cannot read the base log " LONGEMUR_FUZZ_JOURNAL);
    return s.str();
  }();
  return texte;
}

std::string journal_modifie(std::string_view entree) {
  return texte_modifie(journal_de_base(), entree);
}

std::string texte_modifie(const std::string& base, std::string_view entree) {
  std::size_t n = 0, k = 0;
  while (k < entree.size() && k < 6 && entree[k] >= '0' && entree[k] <= '9')
    n = n * 10 + static_cast<std::size_t>(entree[k++] - '0');
  // Without a number of one to six digits and its line feed, the whole input is the text; a
  // seventh digit also leads here.
  if (k == 0 || k >= entree.size() || entree[k] != '\n') return std::string(entree);
  const std::string_view reste = entree.substr(k + 1);
  // The offsets of the start of line n and of the line after it.
  std::size_t debut = 0, ligne = 1;
  while (ligne < n && debut < base.size()) {
    const std::size_t saut = base.find('\n', debut);
    if (saut == std::string::npos) break;
    debut = saut + 1;
    ++ligne;
  }
  if (n == 0 || ligne < n || debut >= base.size()) return base + std::string(reste);
  const std::size_t saut = base.find('\n', debut);
  const std::size_t apres = saut == std::string::npos ? base.size() : saut + 1;
  // The old line goes with its line feed, so reste must bring its own: on "a\nb\nc\n", "2\nX\n"
  // gives "a\nX\nc\n", but "2\nX" gives "a\nXc\n".
  return base.substr(0, debut) + std::string(reste) + base.substr(apres);
}

}  // namespace Fuzz
