#include "fuzz/support/outils.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Fuzz {

namespace {

void ecrit_tout(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) echec(std::string("cannot write the input file: ") + std::strerror(errno));
    p += k;
    n -= static_cast<std::size_t>(k);
  }
}

}  // namespace

void echec(std::string_view quoi) {
  std::fprintf(stderr, "fuzz finding: %.*s\n", static_cast<int>(quoi.size()), quoi.data());
  std::fflush(stderr);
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
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
    echec(std::string("cannot empty the input file: ") + std::strerror(errno));
  ecrit_tout(fd_, reinterpret_cast<const char*>(octets.data()), octets.size());
  ecrit_tout(fd_, suite.data(), suite.size());
}

}  // namespace Fuzz
