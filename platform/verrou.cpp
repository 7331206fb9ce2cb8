#include "platform/verrou.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/lecture_bornee.hpp"
#include "platform/nom_affichable.hpp"

namespace Plateforme {

namespace {

// /proc/locks is read no further than this: a machine with more locks than
// that is named no holder.
constexpr std::size_t max_octets_verrous = std::size_t{1} << 20;
// Tries, 25 ms apart, before a held lock is refused.
constexpr int tentatives_verrou = 8;

// The descriptor of this process, other than sauf, whose open file holds the
// lock of (dev, ino) already: a copy of it (closed on exec), or -1.
int verrou_herite(dev_t dev, ino_t ino, int sauf) {
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  int trouve = -1;
  while (const dirent* e = ::readdir(d)) {
    int n = -1;
    const std::string_view nom = e->d_name;
    const auto [fin, ec] = std::from_chars(nom.data(), nom.data() + nom.size(), n);
    if (ec != std::errc() || fin != nom.data() + nom.size() || n == ::dirfd(d) || n == sauf)
      continue;
    struct stat st {};
    if (::fstat(n, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != dev || st.st_ino != ino)
      continue;
    // Succeeds only on the open file that holds the lock: another process's
    // lock refuses every open file of this one.
    if (::flock(n, LOCK_EX | LOCK_NB) == 0) {
      trouve = ::fcntl(n, F_DUPFD_CLOEXEC, 0);
      break;
    }
  }
  ::closedir(d);
  return trouve;
}

}  // namespace

std::string detenteur_verrou(dev_t dev, ino_t ino) {
  char cle[64];
  std::snprintf(cle, sizeof cle, "%02x:%02x:%lu", ::major(dev), ::minor(dev),
                static_cast<unsigned long>(ino));
  const std::string verrous = lit_borne("/proc/locks", max_octets_verrous);
  std::size_t debut = 0;
  while (debut < verrous.size()) {
    std::size_t fin = verrous.find('\n', debut);
    if (fin == std::string::npos) fin = verrous.size();
    const std::string_view ligne(verrous.data() + debut, fin - debut);
    debut = fin + 1;
    // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:56789 0 EOF"; a waiter's line has "->".
    if (ligne.find("->") != std::string_view::npos ||
        ligne.find(" FLOCK ") == std::string_view::npos)
      continue;
    const std::size_t p = ligne.find(std::string(" ") + cle + " ");
    if (p == std::string_view::npos) continue;
    const std::size_t q = ligne.rfind(' ', p - 1);
    if (q == std::string_view::npos) continue;
    const std::string_view pid = ligne.substr(q + 1, p - q - 1);
    long n = 0;
    const auto [f, ec] = std::from_chars(pid.data(), pid.data() + pid.size(), n);
    if (ec != std::errc() || f != pid.data() + pid.size() || n <= 0) continue;
    std::string nom = lit_borne(("/proc/" + std::to_string(n) + "/comm").c_str(), 64);
    while (!nom.empty() && nom.back() == '\n') nom.pop_back();
    return "process " + std::to_string(n) + (nom.empty() ? "" : " (" + echappe(nom, 32) + ")");
  }
  return {};
}

Verrous::~Verrous() {
  for (const Tenu& t : tenus_) ::close(t.fd);
}

bool Verrous::tient(dev_t dev, ino_t ino) const {
  for (const Tenu& t : tenus_)
    if (t.dev == dev && t.ino == ino) return true;
  return false;
}

void Verrous::prend(const std::filesystem::path& chemin, const std::string& nom) {
  struct stat st {};
  if (::stat(chemin.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || tient(st.st_dev, st.st_ino))
    return;
  // Read only and without waiting: the lock needs no more, and a node
  // replaced meanwhile by a FIFO opens at once.
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;  // its writer says why
  prend(fd, nom);
  ::close(fd);
}

void Verrous::prend(int fd, const std::string& nom) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || tient(st.st_dev, st.st_ino)) return;
  const int copie = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copie < 0)
    throw ErreurSortie("cannot write " + nom + ": cannot lock it: " + std::strerror(errno));
  // A few tries: a tool that only looks (longemur-sweep status) holds a lock
  // for an instant.
  int cause = 0;
  for (int essai = 0; essai < tentatives_verrou; ++essai) {
    if (::flock(copie, LOCK_EX | LOCK_NB) == 0) {
      tenus_.push_back({copie, st.st_dev, st.st_ino});
      return;
    }
    cause = errno;
    if (cause != EWOULDBLOCK) break;
    if (const int herite = verrou_herite(st.st_dev, st.st_ino, fd); herite >= 0) {
      ::close(copie);
      tenus_.push_back({herite, st.st_dev, st.st_ino});
      return;
    }
    ::usleep(25000);
  }
  ::close(copie);
  if (cause != EWOULDBLOCK)
    throw ErreurSortie("cannot write " + nom + ": cannot lock it: " + std::strerror(cause));
  const std::string qui = detenteur_verrou(st.st_dev, st.st_ino);
  throw ErreurVerrou("cannot write " + nom + ": it is being written by " +
                     (qui.empty() ? std::string("another process") : qui) +
                     ", which holds its lock; it is left as it was");
}

}  // namespace Plateforme
