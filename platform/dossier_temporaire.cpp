/*
 * Creates a uniquely named folder, reads files back from it under a size cap, and deletes the tree
 * when the object ends. The stored path is the only state: set once the folder exists, emptied on
 * removal, so lit has to come before supprime.
 */
#include "platform/dossier_temporaire.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/sortie.hpp"

namespace Plateforme {

DossierTemporaire::DossierTemporaire(std::string_view prefixe) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) throw ErreurSortie("no temporary folder: " + ec.message());
  std::string modele = (base / (std::string(prefixe) + "-XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so modele then holds the real name.
  if (::mkdtemp(modele.data()) == nullptr)
    throw ErreurSortie("cannot create a temporary folder in " + base.string() + ": " +
                       std::strerror(errno));
  chemin_ = modele;
}

DossierTemporaire::~DossierTemporaire() {
  supprime();
}

void DossierTemporaire::supprime() noexcept {
  if (chemin_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(chemin_, ec);
  chemin_.clear();
}

std::optional<std::string> DossierTemporaire::lit(const std::string& nom, std::size_t max) const {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; fstat then turns it away.
  const int fd = ::open((chemin_ / nom).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> texte;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= max) {
    // Set before reading, so an empty file gives an empty string, not nullopt.
    texte.emplace();
    char tampon[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd, tampon, sizeof tampon);
      if (n < 0 && errno == EINTR) continue;
      // The file may grow after fstat: with max 10, 8 bytes held and 3 more read make 11, and the
      // whole text is dropped.
      if (n < 0 || texte->size() + static_cast<std::size_t>(n) > max) {
        texte.reset();
        break;
      }
      if (n == 0) break;
      texte->append(tampon, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return texte;
}

}  // namespace Plateforme
