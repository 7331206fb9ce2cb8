#include "platform/fichier.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sortie.hpp"

namespace Plateforme {

void ecrit_fichier(const std::filesystem::path& chemin, std::string_view contenu) {
  const auto echec = [&](int cause) {
    throw ErreurSortie("cannot write " + chemin.string() + ": " + std::strerror(cause));
  };
  std::error_code ec;
  if (std::filesystem::is_directory(chemin, ec)) echec(EISDIR);
  const std::filesystem::path dossier =
      chemin.has_parent_path() ? chemin.parent_path() : std::filesystem::path(".");
  std::string nom = chemin.filename().string();
  nom.insert(0, 1, '.');
  nom.append(".XXXXXX");
  std::string modele = (dossier / nom).string();
  const int fd = ::mkstemp(modele.data());
  if (fd < 0) echec(errno);
  std::size_t ecrit = 0;
  int cause = 0;
  while (ecrit < contenu.size()) {
    const ssize_t n = ::write(fd, contenu.data() + ecrit, contenu.size() - ecrit);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      cause = n < 0 ? errno : ENOSPC;
      break;
    }
    ecrit += static_cast<std::size_t>(n);
  }
  // mkstemp creates the file for its owner only; a picture or a page is as
  // readable as any file the user creates.
  const mode_t masque = ::umask(0);
  ::umask(masque);
  if (cause == 0 && ::fchmod(fd, 0666 & ~masque) != 0) cause = errno;
  if (::close(fd) != 0 && cause == 0) cause = errno;
  if (cause == 0 && std::rename(modele.c_str(), chemin.c_str()) != 0) cause = errno;
  if (cause != 0) {
    ::unlink(modele.c_str());
    echec(cause);
  }
}

}  // namespace Plateforme
