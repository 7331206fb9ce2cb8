// Preloaded (LD_PRELOAD) into longemur by the Python tests: sends the process
// SIGTERM the moment the write that ends line LONGEMUR_ESSAI_LIGNE of the
// file LONGEMUR_ESSAI_JOURNAL returns, as a signal arriving just then would.
// The tools write their files with write(2) alone; the file is told by its
// device and inode, since the tool opens it by a path of its own.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

using Ecriture = ssize_t (*)(int, const void*, size_t);

std::atomic<long> lignes{0};
std::atomic<bool> envoye{false};

bool est_le_journal(int fd) {
  const char* chemin = std::getenv("LONGEMUR_ESSAI_JOURNAL");
  struct stat a {
  }, b{};
  return chemin != nullptr && ::fstat(fd, &a) == 0 && ::stat(chemin, &b) == 0 &&
         S_ISREG(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void compte(int fd, const void* octets, ssize_t n) {
  const char* ligne = std::getenv("LONGEMUR_ESSAI_LIGNE");
  if (ligne == nullptr || envoye.load() || !est_le_journal(fd)) return;
  const char* p = static_cast<const char*>(octets);
  long vues = 0;
  for (ssize_t i = 0; i < n; ++i) vues += p[i] == '\n';
  if (lignes.fetch_add(vues) + vues >= std::atol(ligne) && !envoye.exchange(true))
    std::raise(SIGTERM);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* octets, size_t n) {
  static const auto suivante = reinterpret_cast<Ecriture>(::dlsym(RTLD_NEXT, "write"));
  const ssize_t r = suivante(fd, octets, n);
  const int e = errno;
  if (r > 0) compte(fd, octets, r);
  errno = e;
  return r;
}
