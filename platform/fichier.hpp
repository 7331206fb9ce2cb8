// The files the tools write, by one set of rules whatever stands at the path.
//
// - A regular file, or nothing, is written whole beside the target (a new
//   file, made with O_EXCL in the same folder) and renamed over it, so that a
//   reader sees either the old content or the whole new one. An output
//   written as it goes (Sortie: a log) writes a regular file in place.
// - Anything else that can be written is written in place and stays what it
//   was: a FIFO (opening it waits for its reader, as the shell's > does), a
//   terminal, a character device such as /dev/null; /dev/stdout, /dev/stderr
//   and /dev/fd/N are the process's own descriptors, written where they stand.
//   A folder, a socket or a block device is refused.
// - A path that is the same file (device and inode) as one of the run's
//   inputs is refused, the input left as it was.
// - In a folder that others may write (a group or other write bit, sticky or
//   not, or a folder of another user than the writer and root), a symbolic
//   link is followed only when it belongs to the user, and a file of another
//   user is neither replaced nor written.
// - Every other symbolic link is followed (at most 40 in a row), these rules
//   applying to its target. Only the last component is examined; the folders
//   of the path are the user's choice.
// Refusals and failures throw ErreurFichier: "cannot write PATH: REASON", the
// path shown by nom_affichable.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sortie.hpp"
#include "platform/verrou.hpp"

namespace Plateforme {

// An output that cannot be written or is refused: what() is "cannot write
// PATH: REASON"; raison() the REASON alone, for a caller that names the file
// its own way.
class ErreurFichier : public ErreurSortie {
 public:
  ErreurFichier(const std::string& chemin, std::string raison)
      : ErreurSortie("cannot write " + chemin + ": " + raison), raison_(std::move(raison)) {}
  const std::string& raison() const { return raison_; }

 private:
  std::string raison_;
};

// The files a run reads, which its outputs must never replace.
class Entrees {
 public:
  // Notes the file at chemin (links followed) as the input nom ("the
  // configuration", "the log l.jsonl"). Only a regular file is noted: a
  // terminal or /dev/null may be read and written by one run. A path that
  // cannot be examined is left out (nothing stands there to be lost).
  void ajoute(const std::filesystem::path& chemin, std::string nom);
  // Likewise for the file open as descriptor fd (0 for standard input).
  void ajoute(int fd, std::string nom);
  // Notes the regular file open as descriptor fd (1 for standard output),
  // which the run writes as well: an output named otherwise must not replace
  // it nor write over it (`--log out > out`), while a copy of that very
  // descriptor (/dev/stdout) writes where it stands.
  void ajoute_sortie(int fd, std::string nom);

  struct Entree {
    dev_t dev;
    ino_t ino;
    std::string nom;
    bool sortie = false;  // written by the run (ajoute_sortie), not read
  };
  // The entry that is the file (dev, ino), or null.
  const Entree* trouve(dev_t dev, ino_t ino) const;

 private:
  std::vector<Entree> entrees_;
};

// How a writer treats a regular file already at the target, besides the
// rules above: given its first bytes (at most 4096), the reason to refuse
// replacing it ("it holds a longemur log"), empty to go on.
using Garde = std::function<std::string(std::string_view debut)>;

// Writes contenu to chemin by the rules above: chemin holds either what it
// held or all of contenu; a device or a FIFO receives contenu. No temporary
// file is left behind.
void ecrit_fichier(const std::filesystem::path& chemin, std::string_view contenu,
                   const Entrees& entrees = {}, const Garde& garde = {});

// Throws the ErreurFichier that ecrit_fichier would throw for a refusal as
// things stand (an input, a link or a file of another user in a shared
// folder, a folder, a socket, a missing folder), opening and writing nothing:
// for a command that should refuse before it prints anything. The writing
// itself checks again.
void verifie_sortie(const std::filesystem::path& chemin, const Entrees& entrees = {},
                    const Garde& garde = {});

// An output written as it goes, opened by the rules above: a regular file
// is created or emptied and written in place; a FIFO, a terminal or a device
// in place. Its stream goes through a Plateforme::TamponFd, so that
// Plateforme::vide names the reason of a failed write.
class Sortie {
 public:
  enum class Debut {
    Vide,      // a regular file is emptied once opened
    Conserve,  // a regular file keeps its content, written on from its end
  };
  // With verrous, a regular file is locked in that set (see verrou.hpp)
  // before anything in it is cut, unless the set holds it already: throws
  // ErreurVerrou when another process writes it.
  Sortie(const std::filesystem::path& chemin, const Entrees& entrees = {},
         Debut debut = Debut::Vide, Verrous* verrous = nullptr);
  ~Sortie();
  Sortie(const Sortie&) = delete;
  Sortie& operator=(const Sortie&) = delete;

  std::ostream& flux() { return *flux_; }
  // How Plateforme::vide names the stream when its caller names none ("the
  // output b.out"); by default the path as nom_affichable shows it.
  void nomme(std::string nom);
  // What hears of the bytes once written to the file (TamponFd::ecoute).
  void ecoute(TamponFd::Ecoute e);
  // The file's descriptor, for what a stream does not do (fsync, fstat).
  int fd() const { return fd_; }
  // True when the output is a regular file (it can be cut, and read back).
  bool reguliere() const { return reguliere_; }
  // Flushes the stream, then cuts the regular file to taille bytes and goes
  // on writing at its end. Throws ErreurSortie.
  void tronque(std::uint64_t taille);
  // Flushes and closes; throws ErreurSortie naming the cause when a write or
  // the close failed. The destructor closes without a word.
  void ferme();

 private:
  std::string nom_;
  int fd_ = -1;
  bool reguliere_ = false;
  std::unique_ptr<std::streambuf> tampon_;
  std::unique_ptr<std::ostream> flux_;
};

}  // namespace Plateforme
