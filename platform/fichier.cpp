#include "platform/fichier.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>

#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"

namespace Plateforme {

namespace {

// Symbolic links followed in a row before giving up, as the kernel does.
constexpr int max_liens = 40;
// Attempts at opening a node that changed between its examination and its
// opening (someone else renaming in a shared folder) before giving up.
constexpr int max_tentatives = 8;

// A file descriptor closed with its owner.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int v) : v_(v) {}
  ~Fd() {
    if (v_ >= 0) ::close(v_);
  }
  Fd(Fd&& f) noexcept : v_(f.v_) { f.v_ = -1; }
  Fd& operator=(Fd&& f) noexcept {
    if (this != &f) {
      if (v_ >= 0) ::close(v_);
      v_ = f.v_;
      f.v_ = -1;
    }
    return *this;
  }
  int get() const { return v_; }
  bool valide() const { return v_ >= 0; }
  int libere() {
    const int v = v_;
    v_ = -1;
    return v;
  }

 private:
  int v_ = -1;
};

[[noreturn]] void refuse(const std::filesystem::path& chemin, const std::string& raison) {
  throw ErreurFichier(nom_affichable(chemin.string()), raison);
}

[[noreturn]] void echoue(const std::filesystem::path& chemin, int cause) {
  refuse(chemin, std::strerror(cause));
}

bool meme_noeud(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino &&
         (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

std::string nature(mode_t m) {
  if (S_ISDIR(m)) return "a directory";
  if (S_ISSOCK(m)) return "a socket";
  if (S_ISBLK(m)) return "a block device";
  return "not a file";
}

// Where the output goes once the path is resolved: a descriptor written in
// place, or a name in a folder where a new file is renamed.
struct Cible {
  Fd fd;                   // in place, when valid
  bool reguliere = false;  // fd is a regular file opened by its name
  Fd dossier;              // otherwise the folder (O_PATH)
  std::string nom;         // and the name in it
};

enum class Usage {
  Entier,  // a whole file
  Flux,    // a stream
  Examen,  // only the refusals, without opening anything but a descriptor's copy
};

// The folder of /proc that lists this process's own descriptors.
bool descripteurs_du_processus(int dossier) {
  struct stat a {
  }, b{};
  return ::fstat(dossier, &a) == 0 && ::stat("/proc/self/fd", &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// Refuses st when it is one of entrees; a copy of a descriptor (copie) is
// the very output noted by ajoute_sortie, and may be written.
void verifie_entree(const std::filesystem::path& chemin, const struct stat& st,
                    const Entrees& entrees, bool copie = false) {
  if (!S_ISREG(st.st_mode)) return;
  const Entrees::Entree* e = entrees.trouve(st.st_dev, st.st_ino);
  if (e == nullptr || (copie && e->sortie)) return;
  refuse(chemin, "it is " + e->nom +
                     (e->sortie ? ", which this run writes too" : ", which this run reads") +
                     "; it is left as it was");
}

// Applies garde to the first bytes of the regular file st at nom of dossier.
void verifie_garde(const std::filesystem::path& chemin, int dossier, const std::string& nom,
                   const struct stat& st, const Garde& garde) {
  if (!garde) return;
  const Fd fd(::openat(dossier, nom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat vu {};
  if (!fd.valide() || ::fstat(fd.get(), &vu) != 0 || !meme_noeud(vu, st)) return;
  char debut[4096];
  ssize_t n = 0;
  do {
    n = ::pread(fd.get(), debut, sizeof debut, 0);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return;
  if (const std::string raison = garde(std::string_view(debut, static_cast<std::size_t>(n)));
      !raison.empty())
    refuse(chemin, raison + "; it is left as it was");
}

// Opens nom of dossier for writing in place; -1 and errno on failure. A FIFO
// waits for its reader as the shell's > does, but opened again every 10 ms
// without blocking, so that a signal noted meanwhile (SIGINT, SIGTERM, which
// would only restart a blocking open) ends the wait: throws Interruption.
int ouvre_en_place(int dossier, const std::string& nom, bool fifo) {
  if (!fifo) return ::openat(dossier, nom.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  for (;;) {
    const int fd = ::openat(dossier, nom.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      // Written as any output once its reader is there: a full pipe waits.
      const int drapeaux = ::fcntl(fd, F_GETFL);
      if (drapeaux < 0 || ::fcntl(fd, F_SETFL, drapeaux & ~O_NONBLOCK) != 0) {
        const int cause = errno;
        ::close(fd);
        errno = cause;
        return -1;
      }
      return fd;
    }
    if (errno != ENXIO && errno != EINTR) return -1;
    verifie_interruption();
    ::usleep(10000);
  }
}

// The folder a name is looked up in, held open (O_PATH), and whether others
// may write in it (then another user's file or link there is not followed).
struct Dossier {
  Fd fd;
  std::filesystem::path chemin;
  bool partage = false;
};

Dossier ouvre_dossier(const std::filesystem::path& demande, const std::filesystem::path& chemin) {
  Dossier d;
  d.chemin = chemin.has_parent_path() ? chemin.parent_path() : std::filesystem::path(".");
  d.fd = Fd(::open(d.chemin.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!d.fd.valide()) echoue(demande, errno);
  struct stat ds {};
  if (::fstat(d.fd.get(), &ds) != 0) echoue(demande, errno);
  const uid_t moi = ::geteuid();
  d.partage = (ds.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (ds.st_uid != moi && ds.st_uid != 0);
  return d;
}

// nom in /proc: its links name what a descriptor holds (a pipe, a deleted
// file), which only the kernel can open; the process's own descriptors are
// written where they stand, as /dev/stdout should be.
Cible cible_proc(const std::filesystem::path& demande, const Dossier& d, const std::string& nom,
                 const Entrees& entrees, Usage usage) {
  int n = -1;
  const auto [fin, ec] = std::from_chars(nom.data(), nom.data() + nom.size(), n);
  Cible c;
  const bool copie = ec == std::errc() && fin == nom.data() + nom.size() && n >= 0 &&
                     descripteurs_du_processus(d.fd.get());
  if (copie)
    c.fd = Fd(::fcntl(n, F_DUPFD_CLOEXEC, 0));
  else if (usage == Usage::Examen)
    return c;
  else
    c.fd = Fd(::openat(d.fd.get(), nom.c_str(), O_WRONLY | O_CLOEXEC));
  if (!c.fd.valide()) echoue(demande, errno);
  struct stat st {};
  if (::fstat(c.fd.get(), &st) != 0) echoue(demande, errno);
  verifie_entree(demande, st, entrees, copie);
  return c;
}

// Nothing at nom: a stream's new file is created there at once, a whole file
// is renamed there later. Nothing when a file was made there meanwhile (look again).
std::optional<Cible> cible_absente(const std::filesystem::path& demande, Dossier& d,
                                   const std::string& nom, Usage usage, int& tentatives) {
  Cible c;
  if (usage == Usage::Examen) return c;
  if (usage == Usage::Flux) {
    c.fd = Fd(::openat(d.fd.get(), nom.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!c.fd.valide()) {
      if (errno == EEXIST && ++tentatives < max_tentatives) return std::nullopt;
      echoue(demande, errno);
    }
    c.reguliere = true;
    return c;
  }
  c.dossier = std::move(d.fd);
  c.nom = nom;
  return c;
}

// The path the symbolic link nom of d leads to (liens counts the links
// followed), or nothing when the link
// changed meanwhile (look again). The link itself is held open, so that its
// owner and its target are read from the same link even if the name is
// replaced meanwhile.
std::optional<std::filesystem::path> suit_lien(const std::filesystem::path& demande,
                                               const Dossier& d, const std::string& nom, int& liens,
                                               int& tentatives) {
  const Fd lien(::openat(d.fd.get(), nom.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat ls {};
  if (!lien.valide() || ::fstat(lien.get(), &ls) != 0) echoue(demande, errno);
  if (!S_ISLNK(ls.st_mode)) {
    if (++tentatives < max_tentatives) return std::nullopt;
    refuse(demande, "it keeps changing while it is opened");
  }
  if (d.partage && ls.st_uid != ::geteuid())
    refuse(demande, "a symbolic link of another user (uid " + std::to_string(ls.st_uid) +
                        ") in a folder others may write (" + nom_affichable(d.chemin.string()) +
                        "); it is not followed");
  if (++liens > max_liens) echoue(demande, ELOOP);
  std::string cible(static_cast<std::size_t>(ls.st_size > 0 ? ls.st_size : 255) + 1, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(lien.get(), "", cible.data(), cible.size());
    if (n < 0) echoue(demande, errno);
    if (static_cast<std::size_t>(n) < cible.size()) {
      cible.resize(static_cast<std::size_t>(n));
      break;
    }
    if (cible.size() > 65536) echoue(demande, ENAMETOOLONG);
    cible.resize(cible.size() * 2);
  }
  const std::filesystem::path suite(cible);
  return suite.is_absolute() ? suite : d.chemin / suite;
}

// The node st at nom, which is no link: refused, or written in place, or (a
// regular file written whole) replaced by a rename. Nothing when it changed
// between its examination and its opening (look again).
std::optional<Cible> cible_existante(const std::filesystem::path& demande, Dossier& d,
                                     const std::string& nom, const struct stat& st,
                                     const Entrees& entrees, Usage usage, const Garde& garde,
                                     int& tentatives) {
  if (d.partage && st.st_uid != ::geteuid())
    refuse(demande, "a file of another user (uid " + std::to_string(st.st_uid) +
                        ") in a folder others may write (" + nom_affichable(d.chemin.string()) +
                        "); it is not replaced");
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
    refuse(demande,
           nature(st.st_mode) + "; only a regular file, a FIFO or a character device is written");
  verifie_entree(demande, st, entrees);
  if (S_ISREG(st.st_mode)) verifie_garde(demande, d.fd.get(), nom, st, garde);
  Cible c;
  if (usage == Usage::Examen) return c;
  if (S_ISREG(st.st_mode) && usage == Usage::Entier) {
    c.dossier = std::move(d.fd);
    c.nom = nom;
    return c;
  }
  // Written in place: a regular file for a stream, a FIFO or a device. No
  // O_TRUNC: the node is examined once open, and a regular file is emptied
  // only then.
  c.fd = Fd(ouvre_en_place(d.fd.get(), nom, S_ISFIFO(st.st_mode)));
  if (!c.fd.valide()) {
    if ((errno == ELOOP || errno == ENOENT) && ++tentatives < max_tentatives) return std::nullopt;
    echoue(demande, errno);
  }
  struct stat vu {};
  if (::fstat(c.fd.get(), &vu) != 0) echoue(demande, errno);
  if (!meme_noeud(vu, st)) {
    if (++tentatives < max_tentatives) return std::nullopt;
    refuse(demande, "it keeps changing while it is opened");
  }
  c.reguliere = S_ISREG(vu.st_mode);
  return c;
}

// Resolves chemin by the rules of the header: returns a descriptor to write in
// place, or the folder and name where a new file is to be renamed (Entier) or
// created (Flux, then returned open).
Cible localise(const std::filesystem::path& demande, const Entrees& entrees, Usage usage,
               const Garde& garde) {
  std::filesystem::path chemin = demande;
  int liens = 0, tentatives = 0;
  for (;;) {
    const std::string nom = chemin.filename().string();
    if (nom.empty() || nom == "." || nom == "..") refuse(demande, "a directory");
    Dossier d = ouvre_dossier(demande, chemin);
    struct statfs fs {};
    if (::fstatfs(d.fd.get(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC)
      return cible_proc(demande, d, nom, entrees, usage);
    struct stat st {};
    std::optional<Cible> c;
    if (::fstatat(d.fd.get(), nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) echoue(demande, errno);
      c = cible_absente(demande, d, nom, usage, tentatives);
    } else if (S_ISLNK(st.st_mode)) {
      if (std::optional<std::filesystem::path> suite =
              suit_lien(demande, d, nom, liens, tentatives))
        chemin = std::move(*suite);
    } else {
      c = cible_existante(demande, d, nom, st, entrees, usage, garde, tentatives);
    }
    if (c) return std::move(*c);
  }
}

// Writes all of texte to fd; 0, or the errno of the failure.
int ecrit_tout(int fd, std::string_view texte) {
  std::size_t ecrit = 0;
  while (ecrit < texte.size()) {
    const ssize_t n = ::write(fd, texte.data() + ecrit, texte.size() - ecrit);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    ecrit += static_cast<std::size_t>(n);
  }
  return 0;
}

// A new name beside nom: hidden, with six random characters.
std::string nom_temporaire(const std::string& nom) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char hasard[6] = {};
  if (::getrandom(hasard, sizeof hasard, 0) != static_cast<ssize_t>(sizeof hasard)) {
    static unsigned compteur = 0;
    const unsigned v = static_cast<unsigned>(::getpid()) * 2654435761u + ++compteur;
    for (std::size_t i = 0; i < sizeof hasard; ++i)
      hasard[i] = static_cast<unsigned char>(v >> (4 * i));
  }
  // Room for the suffix within a name's 255 bytes.
  std::string t(1, '.');
  t.append(nom, 0, 200);
  t += '.';
  for (const unsigned char h : hasard) t += alphabet[h % (sizeof alphabet - 1)];
  return t;
}

}  // namespace

void Entrees::ajoute(const std::filesystem::path& chemin, std::string nom) {
  struct stat st {};
  if (::stat(chemin.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    entrees_.push_back({st.st_dev, st.st_ino, std::move(nom)});
}

void Entrees::ajoute(int fd, std::string nom) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    entrees_.push_back({st.st_dev, st.st_ino, std::move(nom)});
}

void Entrees::ajoute_sortie(int fd, std::string nom) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    entrees_.push_back({st.st_dev, st.st_ino, std::move(nom), true});
}

const Entrees::Entree* Entrees::trouve(dev_t dev, ino_t ino) const {
  for (const Entree& e : entrees_)
    if (e.dev == dev && e.ino == ino) return &e;
  return nullptr;
}

void verifie_sortie(const std::filesystem::path& chemin, const Entrees& entrees,
                    const Garde& garde) {
  localise(chemin, entrees, Usage::Examen, garde);
}

void ecrit_fichier(const std::filesystem::path& chemin, std::string_view contenu,
                   const Entrees& entrees, const Garde& garde) {
  Cible c = localise(chemin, entrees, Usage::Entier, garde);
  if (c.fd.valide()) {
    int cause = ecrit_tout(c.fd.get(), contenu);
    if (::close(c.fd.libere()) != 0 && cause == 0) cause = errno;
    if (cause != 0) echoue(chemin, cause);
    return;
  }
  std::string temporaire;
  Fd fd;
  for (int tentative = 0; !fd.valide(); ++tentative) {
    temporaire = nom_temporaire(c.nom);
    // Readable as any file the user creates (the umask applies).
    fd = Fd(::openat(c.dossier.get(), temporaire.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.valide() && (errno != EEXIST || tentative >= 100)) echoue(chemin, errno);
  }
  int cause = ecrit_tout(fd.get(), contenu);
  if (::close(fd.libere()) != 0 && cause == 0) cause = errno;
  if (cause == 0 &&
      ::renameat(c.dossier.get(), temporaire.c_str(), c.dossier.get(), c.nom.c_str()) != 0)
    cause = errno;
  if (cause != 0) {
    ::unlinkat(c.dossier.get(), temporaire.c_str(), 0);
    echoue(chemin, cause);
  }
}

Sortie::Sortie(const std::filesystem::path& chemin, const Entrees& entrees, Debut debut,
               Verrous* verrous)
    : nom_(chemin.string()) {
  Cible c = localise(chemin, entrees, Usage::Flux, {});
  if (c.reguliere) {
    if (verrous != nullptr) verrous->prend(c.fd.get(), nom_affichable(nom_));
    if (debut == Debut::Vide && ::ftruncate(c.fd.get(), 0) != 0) echoue(chemin, errno);
    if (::lseek(c.fd.get(), 0, SEEK_END) < 0) echoue(chemin, errno);
  }
  reguliere_ = c.reguliere;
  fd_ = c.fd.libere();
  auto tampon = std::make_unique<TamponFd>(fd_, std::size_t{1} << 16);
  tampon->nomme(nom_affichable(nom_));
  tampon_ = std::move(tampon);
  flux_ = std::make_unique<std::ostream>(tampon_.get());
}

void Sortie::nomme(std::string nom) {
  static_cast<TamponFd&>(*tampon_).nomme(std::move(nom));
}

void Sortie::ecoute(TamponFd::Ecoute e) {
  static_cast<TamponFd&>(*tampon_).ecoute(std::move(e));
}

Sortie::~Sortie() {
  flux_.reset();
  tampon_.reset();  // writes what is left
  if (fd_ >= 0) ::close(fd_);
}

void Sortie::tronque(std::uint64_t taille) {
  vide(*flux_, nom_affichable(nom_));
  if (!reguliere_) refuse(nom_, "not a regular file; it cannot be cut");
  if (::ftruncate(fd_, static_cast<off_t>(taille)) != 0 || ::lseek(fd_, 0, SEEK_END) < 0)
    echoue(nom_, errno);
}

void Sortie::ferme() {
  if (fd_ < 0) return;
  vide(*flux_, nom_affichable(nom_));
  flux_.reset();
  tampon_.reset();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) echoue(nom_, errno);
}

}  // namespace Plateforme
