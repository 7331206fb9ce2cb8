/*
 * Gathers a file by repeated reads until its end, an error or the bound, keeping what came before
 * an error.
 */
#include "platform/lecture_bornee.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Plateforme {

std::string lit_borne(const std::filesystem::path& chemin, std::size_t max) {
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string s;
  char tampon[8192];
  while (s.size() < max) {
    // With max 10000, 8192 bytes read leave 1808 to ask.
    const ssize_t n = ::read(fd, tampon, std::min(sizeof tampon, max - s.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    s.append(tampon, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return s;
}

}  // namespace Plateforme
