#include "tests/support/fifo.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

namespace Soutien {

namespace {

std::string lit_tout(const std::filesystem::path& chemin) {
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string texte;
  char tampon[65536];
  for (;;) {
    const ssize_t n = ::read(fd, tampon, sizeof tampon);
    if (n > 0) {
      texte.append(tampon, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(fd);
  return texte;
}

}  // namespace

LecteurFifo::LecteurFifo(std::filesystem::path chemin)
    : chemin_(std::move(chemin)),
      lu_(std::async(std::launch::async, [c = chemin_] { return lit_tout(c); })) {}

LecteurFifo::~LecteurFifo() {
  if (!lu_.valid()) return;
  libere();
  lu_.wait();
}

void LecteurFifo::libere() {
  // A writer opened and closed at once gives the waiting reader its end of
  // file; with the reader gone already, the open fails and nothing happens.
  while (lu_.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    const int fd = ::open(chemin_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    lu_.wait_for(std::chrono::milliseconds(10));
  }
}

std::optional<std::string> LecteurFifo::attend(int secondes) {
  if (lu_.wait_for(std::chrono::seconds(secondes)) != std::future_status::ready)
    return std::nullopt;
  return lu_.get();
}

}  // namespace Soutien
