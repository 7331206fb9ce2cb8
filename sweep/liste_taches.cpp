// Writing a sweep's job list and reading one job back, every field checked
// before anything is run from it.
#include "sweep/liste_taches.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include "commun/options.hpp"
#include "experiment/configuration.hpp"
#include "sweep/dossier.hpp"

namespace Balayage {

namespace {

// These two open the header: texte_liste writes them and lit_entete refuses a list that has
// others.
constexpr const char* entete_liste = "longemur-sweep-jobs";
constexpr int format_liste = 1;

// 64-bit FNV-1a of s, continued from h.
std::uint64_t fnv1a(std::string_view s, std::uint64_t h = 0xcbf29ce484222325ULL) {
  // All the state is in h, so hashing a text in pieces gives the hash of the whole; lit_tache
  // relies on it to hash line by line. The cast keeps a byte above 0x7f from being sign-extended
  // into the high bits.
  for (const char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Filled from the last digit back, leading zeros kept: 255 gives fourteen zeros and "ff".
// lit_entete demands exactly these 16 lower-case digits.
std::string hexa(std::uint64_t h) {
  char s[17];
  for (int i = 15; i >= 0; --i, h >>= 4) s[i] = "0123456789abcdef"[h & 15];
  s[16] = '\0';
  return s;
}

// Splits at each single blank and keeps empty fields: "a  b" gives "a", "", "b", and "a " gives
// "a", "". A stray blank thus changes the field count or leaves an empty field for the checks to
// refuse. The views point into ligne.
std::vector<std::string_view> champs(std::string_view ligne) {
  std::vector<std::string_view> v;
  for (std::size_t debut = 0; debut <= ligne.size();) {
    auto fin = ligne.find(' ', debut);
    if (fin == std::string_view::npos) fin = ligne.size();
    v.push_back(ligne.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return v;
}

// A decimal number without sign or leading zero.
template <typename T>
std::optional<T> nombre(std::string_view s) {
  // Gives each number one spelling: "0" passes, "007", "+7" and "-1" do not.
  if (s.empty() || (s.size() > 1 && s[0] == '0') ||
      s.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  T v{};
  const auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // A number too large for T ends here, since from_chars reports it as out of range.
  if (ec != std::errc() || fin != s.data() + s.size()) return std::nullopt;
  return v;
}

// How many --set keys there are: a job sets each at most once.
std::size_t nombre_cles() {
  const std::string cles = Experience::liste_cles();
  return champs(cles).size();
}

// The lines of a file read from a descriptor, each bounded, the last one ended
// by its line feed.
class Lignes {
 public:
  // Takes over fd and closes it when destroyed, also when erreur throws. Copying is forbidden
  // because two objects would close the same descriptor.
  Lignes(int fd, std::string nom) : fd_(fd), nom_(std::move(nom)) {}
  ~Lignes() { ::close(fd_); }
  Lignes(const Lignes&) = delete;
  Lignes& operator=(const Lignes&) = delete;

  [[noreturn]] void erreur(const std::string& m) const {
    throw ErreurBalayage(nom_ + ":" + std::to_string(numero_) + ": " + m);
  }
  int numero() const { return numero_; }

  // The next line without its line feed, nothing at the end of the file.
  std::optional<std::string_view> suivante() {
    // The returned view points into ligne_, so it holds only until the next call; whatever must
    // last longer has to be copied.
    ligne_.clear();
    while (true) {
      if (debut_ == fin_) {
        const ssize_t n = ::read(fd_, tampon_, sizeof tampon_);
        // A read interrupted by a signal is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) erreur(std::string("cannot read: ") + std::strerror(errno));
        if (n == 0) {
          // The end of the file is normal only between two lines. With bytes already gathered, the
          // last line lacks its line feed, as a list cut short would.
          if (ligne_.empty()) return std::nullopt;
          ++numero_;
          erreur("the last line is cut short (no line feed): the list is damaged");
        }
        debut_ = 0;
        fin_ = static_cast<std::size_t>(n);
      }
      // Takes the bytes up to the line feed, or the rest of the buffer when there is none; the
      // loop then reads on and ligne_ gathers the pieces.
      const char* p = static_cast<const char*>(std::memchr(tampon_ + debut_, '\n', fin_ - debut_));
      const std::size_t n = p ? static_cast<std::size_t>(p - tampon_) - debut_ : fin_ - debut_;
      // Tested before the append, so ligne_ never grows past the limit, however long the line is.
      if (ligne_.size() + n > max_octets_ligne_liste) {
        ++numero_;
        erreur("a line longer than " + std::to_string(max_octets_ligne_liste) + " bytes");
      }
      ligne_.append(tampon_ + debut_, n);
      debut_ += n;
      if (p) {
        // Steps over the line feed, which is not part of the line returned.
        ++debut_;
        ++numero_;
        return std::string_view(ligne_);
      }
    }
  }

 private:
  int fd_;
  std::string nom_;
  char tampon_[1 << 16];
  std::size_t debut_ = 0, fin_ = 0;
  std::string ligne_;
  int numero_ = 0;
};

}  // namespace

// "a b%" becomes "a%20b%25". Blanks and line feeds never come out as they are, so a field cannot
// split its line or end it.
std::string encode_champ(std::string_view champ) {
  std::string s;
  for (const char c : champ) {
    const auto u = static_cast<unsigned char>(c);
    if (u > ' ' && u < 0x7f && c != '%') {
      s += c;
    } else {
      s += '%';
      s += "0123456789ABCDEF"[u >> 4];
      s += "0123456789ABCDEF"[u & 15];
    }
  }
  return s;
}

// The strict inverse of encode_champ: it refuses what that function would not write, so a field
// has a single accepted text.
std::optional<std::string> decode_champ(std::string_view texte) {
  // Upper-case digits only: "%2F" has two digits, "%2f" is refused.
  const auto chiffre = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string s;
  for (std::size_t i = 0; i < texte.size(); ++i) {
    const auto u = static_cast<unsigned char>(texte[i]);
    if (u <= ' ' || u >= 0x7f) return std::nullopt;
    if (texte[i] != '%') {
      s += texte[i];
      continue;
    }
    // Both digits must be there: "%2" at the end is refused.
    if (i + 2 >= texte.size()) return std::nullopt;
    const int a = chiffre(texte[i + 1]), b = chiffre(texte[i + 2]);
    if (a < 0 || b < 0) return std::nullopt;
    const char c = static_cast<char>(a * 16 + b);
    // Only what encode_champ writes so: one spelling per field.
    if (static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7f && c != '%')
      return std::nullopt;
    s += c;
    i += 2;
  }
  return s;
}

// The job lines are built first because the header, which comes before them, carries their hash.
// The header itself is not hashed, so the sweep file's path does not change the identity. The
// indices reglage and grille must be those of p and b.
ListeTaches texte_liste(const Plan& p, const BalayageLu& b) {
  std::string lignes;
  for (const Tache& t : p.taches) {
    std::string l = std::to_string(t.numero) + ' ' + std::to_string(t.graine) + ' ' +
                    encode_champ(t.journal.stem().string()) + ' ' +
                    encode_champ(b.grilles[p.reglages[t.reglage].grille].absolu.string());
    for (const auto& [cle, valeur] : p.reglages[t.reglage].valeurs)
      l += ' ' + encode_champ(cle + "=" + Experience::texte_valeur(cle, valeur));
    lignes += l + '\n';
  }
  ListeTaches l;
  // Covers the encoded lines with their line feeds; lit_tache must hash the very same bytes.
  l.identite = hexa(fnv1a(lignes));
  l.texte = std::string(entete_liste) + ' ' + std::to_string(format_liste) + ' ' +
            std::to_string(p.taches.size()) + ' ' + l.identite + ' ' +
            encode_champ(b.fichier.string()) + '\n' + lignes;
  return l;
}

// The identity returned is the one to hand to lit_tache, which refuses a list that has another.
std::string ecrit_liste(const Plan& p, const BalayageLu& b, const std::filesystem::path& dossier) {
  const ListeTaches l = texte_liste(p, b);
  ecrit_dans_dossier(dossier / nom_liste, l.texte);
  return l.identite;
}

namespace {

// The list's header, checked: its number of jobs and its identity.
struct EnteteListe {
  int taches = 0;
  std::string identite;
};

// Must be the first to read from lignes, since it takes the next line for the header.
EnteteListe lit_entete(Lignes& lignes, const std::filesystem::path& chemin) {
  const auto entete = lignes.suivante();
  if (!entete) throw ErreurBalayage(montre(chemin.string()) + ": an empty job list");
  const std::vector<std::string_view> e = champs(*entete);
  if (e.size() != 5 || e[0] != entete_liste || e[1] != std::to_string(format_liste))
    lignes.erreur(std::string("expected the header \"") + entete_liste + " " +
                  std::to_string(format_liste) + " JOBS ID SWEEPFILE\"");
  // The bounds keep the last job number, taches - 1, at 0 or above.
  const auto nb = nombre<int>(e[2]);
  if (!nb || *nb < 1 || *nb > max_taches)
    lignes.erreur("expected a number of jobs from 1 to " + std::to_string(max_taches));
  if (e[3].size() != 16 || e[3].find_first_not_of("0123456789abcdef") != std::string_view::npos)
    lignes.erreur("expected the list's identity, 16 hexadecimal digits");
  // The identity is copied because e points into the line buffer, which the next call of suivante
  // overwrites.
  return {*nb, std::string(e[3])};
}

// The job of the line c (job numero, just read from lignes), every field checked.
Tache lit_ligne_tache(const Lignes& lignes, const std::vector<std::string_view>& c,
                      long long numero, const std::filesystem::path& dossier,
                      const std::string& longemur) {
  // Four fixed fields, then at most one override per key; this also bounds the arguments built
  // below.
  if (c.size() < 4 || c.size() > 4 + nombre_cles())
    lignes.erreur("expected N SEED NAME CONFIG [KEY=VALUE]...");
  // An unreadable number gives an empty optional, which differs from numero and fails here too.
  if (nombre<long long>(c[0]) != numero)
    lignes.erreur("expected job " + std::to_string(numero) + " on this line");
  const auto graine = nombre<std::uint64_t>(c[1]);
  if (!graine) lignes.erreur("expected the job's seed, an unsigned 64-bit integer");
  const auto nom = decode_champ(c[2]);
  // The name becomes part of a path under logs, so anything that could lead out of that folder is
  // refused. The length 2 is given so that the search includes the NUL byte, at which a plain
  // string literal would end.
  if (!nom || nom->empty() || *nom == "." || *nom == ".." ||
      nom->find_first_of(std::string_view("/\0", 2)) != std::string::npos || nom->size() > 200)
    lignes.erreur("expected the name of the job's files (no '/', at most 200 bytes)");
  const auto configuration = decode_champ(c[3]);
  if (!configuration || !std::filesystem::path(*configuration).is_absolute() ||
      configuration->find('\0') != std::string::npos)
    lignes.erreur("expected the configuration's absolute path");
  // A list of this sweep never holds one: named with the list and its line.
  try {
    refuse_controles(*configuration, "the configuration path");
    refuse_controles(*nom, "the job's name");
  } catch (const ErreurBalayage& x) {
    lignes.erreur(x.what());
  }
  Tache t;
  t.numero = static_cast<int>(numero);
  t.graine = *graine;
  t.journal = dossier / "logs" / (*nom + ".jsonl");
  t.sortie = dossier / "logs" / (*nom + ".out");
  t.arguments = {longemur, "--config", *configuration};
  // Each override is read as --set reads it, only to have it checked: the value is dropped and the
  // text goes into the arguments. A field that cannot be decoded throws the same type, so one
  // handler names the line for both.
  for (std::size_t i = 4; i < c.size(); ++i) {
    const auto reglage = decode_champ(c[i]);
    try {
      if (!reglage) throw Commun::ErreurOptions("expected KEY=VALUE");
      Experience::lire_surcharge(*reglage);
    } catch (const Commun::ErreurOptions& x) {
      lignes.erreur(x.what());
    }
    // reglage holds a value here, since erreur in the handler above does not return.
    t.arguments.insert(t.arguments.end(), {"--set", *reglage});
  }
  t.arguments.insert(t.arguments.end(),
                     {"--seed", std::to_string(t.graine), "--log", t.journal.string()});
  // The list does not record the setting's index, so t.reglage is left as Tache makes it.
  return t;
}

}  // namespace

// Reads the list to its end even when job 0 is wanted, because the job is returned only after the
// count of lines and the identity have been found right.
Tache lit_tache(const std::filesystem::path& dossier, long long numero, const std::string& longemur,
                const std::optional<std::string>& identite) {
  const std::filesystem::path chemin = dossier / nom_liste;
  const int fd = ouvre_lecture(chemin);
  if (fd < 0)
    throw ErreurBalayage(montre(chemin.string()) + ": no job list there (run or slurm writes it)");
  // Owns fd from here on, so each throw below closes it.
  Lignes lignes(fd, montre(chemin.string()));
  struct stat s {};
  // Asks about the open descriptor and not the path, so the owner checked is that of the file
  // being read, even if the path is renamed over meanwhile.
  if (::fstat(fd, &s) != 0 || s.st_uid != ::geteuid()) lignes.erreur("a job list of another user");
  const EnteteListe e = lit_entete(lignes, chemin);
  // Comes before the range check, so that a number meant for an earlier list is reported as such
  // and not as missing from this one.
  if (identite && *identite != e.identite)
    throw ErreurBalayage(montre(chemin.string()) +
                         ": the job list was written anew (its identity " + e.identite + ", not " +
                         *identite + "): write the Slurm script again, or run the sweep again");
  // Also makes the cast of numero to int in lit_ligne_tache exact.
  if (numero < 0 || numero >= e.taches)
    throw ErreurBalayage("no job " + std::to_string(numero) + " in this sweep (0 to " +
                         std::to_string(e.taches - 1) + ")");
  // Every line goes into the identity; only the job's own is read.
  Tache t;
  // The starting value fnv1a has by default, so this running hash ends equal to the one
  // texte_liste computes in one go.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  int n = 0;
  for (auto l = lignes.suivante(); l; l = lignes.suivante(), ++n) {
    h = fnv1a(*l, h);
    // suivante leaves the line feed out, but the identity counts it.
    h = fnv1a("\n", h);
    // n is the number of this line from 0: with 3 jobs, the fourth line has n = 3 and is refused.
    if (n >= e.taches) lignes.erreur("more jobs than the header's " + std::to_string(e.taches));
    if (n == numero) t = lit_ligne_tache(lignes, champs(*l), numero, dossier, longemur);
  }
  if (n != e.taches) lignes.erreur("fewer jobs than the header's " + std::to_string(e.taches));
  // Catches a change that keeps each field well formed, such as one digit of another job's seed.
  if (hexa(h) != e.identite)
    throw ErreurBalayage(montre(chemin.string()) +
                         ": the jobs do not match the list's identity: the list is damaged");
  return t;
}

}  // namespace Balayage
