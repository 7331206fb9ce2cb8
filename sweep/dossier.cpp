// The sweep's folder and its files: created, checked and opened so that no
// other user's link, FIFO or folder is ever used.
#include "sweep/dossier.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fichier.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"
#include "sweep/erreur.hpp"

namespace Balayage {

// Scans bytes rather than decoded characters, so a path that is not valid UTF-8 is still checked
// to its end; the first control found throws.
void refuse_controles(std::string_view chemin, std::string_view quoi) {
  for (std::size_t i = 0; i < chemin.size(); ++i) {
    // Where char is signed, a byte from 0x80 up would be negative and pass for one below 0x20, so
    // an accented name would be refused.
    const auto c = static_cast<unsigned char>(chemin[i]);
    // C0 and DEL, and the C1 controls as UTF-8 writes them (U+0080 to U+009F),
    // which some terminals take for the start of an escape sequence.
    const bool c1 = c == 0xc2 && i + 1 < chemin.size() &&
                    static_cast<unsigned char>(chemin[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(chemin[i + 1]) <= 0x9f;
    // The bytes c2 85 (U+0085) are refused, while c2 a0 (U+00A0) and c3 a9 (é) pass; so does a
    // lone c2 ending the path, which has no second byte to test.
    if (c < 0x20 || c == 0x7f || c1)
      throw ErreurBalayage(std::string(quoi) + " " + montre(chemin) +
                           " holds a control character (a line feed, a tab...): it would end "
                           "a line of the job list or of the script; rename it");
  }
}

std::string montre(std::string_view chemin) {
  return Plateforme::nom_affichable(chemin);
}

void cree_dossier(const std::filesystem::path& dossier) {
  struct stat s {};
  // lstat also succeeds on a dangling link, which therefore skips the creation and is refused by
  // verifie_dossier.
  if (::lstat(dossier.c_str(), &s) != 0) {
    if (errno != ENOENT)
      throw ErreurBalayage(montre(dossier.string()) + ": " + std::strerror(errno));
    // The parents are folders like any other (a shared /tmp, say); only the
    // sweep's own is checked.
    if (dossier.has_parent_path()) {
      std::error_code ec;
      std::filesystem::create_directories(dossier.parent_path(), ec);
      // The error code is tested, not the returned bool, which is also false when the parents
      // already exist.
      if (ec)
        throw ErreurBalayage(montre(dossier.parent_path().string()) +
                             ": cannot create the folder: " + ec.message());
    }
    // Another process may create it meanwhile: it is checked below all the same.
    if (::mkdir(dossier.c_str(), 0755) != 0 && errno != EEXIST)
      throw ErreurBalayage(montre(dossier.string()) +
                           ": cannot create the sweep's folder: " + std::strerror(errno));
  }
  // Reached for an old folder as for a new one; mode 0755 has no write bit for group or others, so
  // a fresh folder passes that test whatever the umask.
  verifie_dossier(dossier);
}

void verifie_dossier(const std::filesystem::path& dossier) {
  const std::string nom = montre(dossier.string());
  struct stat s {};
  if (::lstat(dossier.c_str(), &s) != 0)
    throw ErreurBalayage(nom + ": no sweep folder there (" + std::strerror(errno) + ")");
  // Tested before S_ISDIR, which is false for a link too and would give the less helpful message.
  if (S_ISLNK(s.st_mode))
    throw ErreurBalayage(nom +
                         ": a symbolic link, not a folder: the sweep uses only a folder of its "
                         "own (give the link's target with --dir)");
  if (!S_ISDIR(s.st_mode)) throw ErreurBalayage(nom + ": not a folder");
  if (s.st_uid != ::geteuid())
    throw ErreurBalayage(nom + ": a folder of another user (uid " + std::to_string(s.st_uid) +
                         "): the sweep uses only a folder of its own (choose another with --dir)");
  // The mask is 022: mode 0755 leaves 0 and passes, 0775 leaves 020 and is refused.
  if ((s.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    throw ErreurBalayage(nom +
                         ": a folder its group or others may write, where they could plant "
                         "links in place of its files (chmod go-w it, or choose another with "
                         "--dir)");
}

int ouvre_lecture(const std::filesystem::path& chemin) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before fstat could
  // refuse it.
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return -1;
    throw ErreurBalayage(montre(chemin.string()) +
                         (errno == ELOOP ? std::string(": a symbolic link, not a file of the sweep")
                                         : ": cannot open: " + std::string(std::strerror(errno))));
  }
  struct stat s {};
  // Checks the open descriptor, not the path, so the file judged is the one read even if the name
  // is replaced meanwhile.
  if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
    ::close(fd);
    throw ErreurBalayage(montre(chemin.string()) + ": not a regular file (remove it)");
  }
  // The caller owns the descriptor and must close it.
  return fd;
}

void refuse_non_regulier(const std::filesystem::path& chemin) {
  struct stat s {};
  // A failed lstat is not refused: the file is normally absent before its first write.
  if (::lstat(chemin.c_str(), &s) == 0 && !S_ISREG(s.st_mode))
    throw ErreurBalayage(montre(chemin.string()) + ": " +
                         (S_ISLNK(s.st_mode) ? "a symbolic link" : "not a regular file") +
                         " where the sweep keeps its own file: it is neither followed nor "
                         "replaced (remove it)");
}

void ecrit_dans_dossier(const std::filesystem::path& chemin, std::string_view contenu) {
  // Needed before the write, since a rename would replace a link or a FIFO standing there without
  // complaint.
  refuse_non_regulier(chemin);
  try {
    Plateforme::ecrit_fichier(chemin, contenu);
  } catch (const Plateforme::ErreurSortie& e) {
    // Rethrown as the sweep's own refusal, so callers have one type to catch for both steps.
    throw ErreurBalayage(e.what());
  }
}

}  // namespace Balayage
