// Reading a configuration file: header lines matched against their formats,
// grid cells read one character at a time with the row-end rule.
#include "experiment/lecture_configuration.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/sortie.hpp"

namespace Experience {

namespace {

constexpr int fin = std::char_traits<char>::eof();

bool est_chiffre(int c) {
  return c >= '0' && c <= '9';
}
bool est_blanc(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// Accumulates the digits of an integer without overflowing: past the
// magnitude of INT_MIN it only remembers that the value is too large.
class Entier {
 public:
  void ajoute(int chiffre) {
    if (trop_grand_) return;
    magnitude_ = magnitude_ * 10 + (chiffre - '0');
    if (magnitude_ > limite_negative) trop_grand_ = true;
  }
  // The value with its sign, or nothing when it does not fit an int.
  std::optional<int> valeur(bool negatif) const {
    if (trop_grand_ || (!negatif && magnitude_ > std::numeric_limits<int>::max())) return {};
    return static_cast<int>(negatif ? -magnitude_ : magnitude_);
  }

 private:
  static constexpr long long limite_negative =
      -static_cast<long long>(std::numeric_limits<int>::min());
  long long magnitude_ = 0;
  bool trop_grand_ = false;
};

}  // namespace

Filtrage filtre_entete(std::string_view format, std::string_view ligne) {
  Filtrage r;
  std::size_t i = 0;
  for (std::size_t k = 0; k < format.size(); ++k) {
    const char f = format[k];
    if (f == ' ') {
      while (i < ligne.size() && est_blanc(ligne[i])) ++i;
    } else if (f == '%' && k + 1 < format.size() && format[k + 1] == 'd') {
      ++k;
      const bool negatif = i < ligne.size() && ligne[i] == '-';
      if (negatif) ++i;
      if (i >= ligne.size() || !est_chiffre(ligne[i])) return {Filtrage::Etat::Different, 0};
      Entier n;
      while (i < ligne.size() && est_chiffre(ligne[i])) n.ajoute(ligne[i++]);
      const auto v = n.valeur(negatif);
      if (!v) return {Filtrage::Etat::Debordement, 0};
      r.valeur = *v;
    } else if (i < ligne.size() && ligne[i] == f) {
      ++i;
    } else {
      return {Filtrage::Etat::Different, 0};
    }
  }
  r.etat = Filtrage::Etat::Correspond;
  return r;
}

std::string_view libelle(std::string_view format) {
  return format.substr(0, format.find(": %d"));
}

std::string ligne_attendue(std::string_view format) {
  std::string s(format);
  for (std::size_t k = s.find("%d"); k != std::string::npos; k = s.find("%d", k))
    s.replace(k, 2, "<integer>");
  return s;
}

std::string cite(std::string_view texte) {
  constexpr std::size_t montre = 60;
  std::string s = "\"";
  for (std::size_t i = 0; i < texte.size() && i < montre; ++i) {
    const auto c = static_cast<unsigned char>(texte[i]);
    if (c == '\r') {
      s += "\\r";
    } else if (c == '\t') {
      s += "\\t";
    } else if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      s += Plateforme::formate("\\x%02x", c);
    } else {
      s += static_cast<char>(c);
    }
  }
  s += '"';
  if (texte.size() > montre) s += "...";
  return s;
}

LecteurConfiguration::LecteurConfiguration(const std::string& chemin, std::ostream* avertissements)
    : chemin_(chemin), avertissements_(avertissements) {
  std::error_code ignore;
  if (std::filesystem::is_directory(chemin, ignore)) {
    throw ErreurConfiguration(chemin + ": cannot open the file: it is a directory");
  }
  errno = 0;
  if (fichier_.open(chemin, std::ios::in | std::ios::binary) == nullptr) {
    const int e = errno;
    throw ErreurConfiguration(chemin + ": cannot open the file" +
                              (e != 0 ? std::string(": ") + std::strerror(e) : std::string()));
  }
  flux_ = &fichier_;
}

LecteurConfiguration::Vue::Vue(const std::string* chemin, const ContenuConfiguration* contenu)
    : chemin_(chemin), contenu_(contenu) {
  // The get area is only ever read: the cast is what std::streambuf's interface asks for.
  char* debut = const_cast<char*>(contenu->octets.data());
  setg(debut, debut, debut + contenu->octets.size());
}

LecteurConfiguration::Vue::int_type LecteurConfiguration::Vue::underflow() {
  if (contenu_ != nullptr && contenu_->tronque)
    throw ErreurConfiguration(Plateforme::formate(
        "%s: more than %zu bytes before the end of the configuration, the most read from a file "
        "that is not a regular file (copy it to a regular file)",
        chemin_->c_str(), max_octets_lus_une_fois));
  return traits_type::eof();
}

LecteurConfiguration::LecteurConfiguration(const std::string& chemin,
                                           const ContenuConfiguration& contenu,
                                           std::ostream* avertissements)
    : chemin_(chemin), avertissements_(avertissements), memoire_(&chemin_, &contenu) {
  flux_ = &memoire_;
}

LecteurConfiguration::LecteurConfiguration(const std::string& chemin, std::streambuf& flux,
                                           std::ostream* avertissements)
    : chemin_(chemin), avertissements_(avertissements), flux_(&flux) {}

void LecteurConfiguration::erreur(int ligne, std::string_view attendu,
                                  std::string_view trouve) const {
  throw ErreurConfiguration(Plateforme::formate("%s:%d: expected ", chemin_.c_str(), ligne) +
                            std::string(attendu) + ", found " + std::string(trouve));
}

std::optional<std::string> LecteurConfiguration::lit_ligne(std::size_t max, std::size_t borne,
                                                           std::string_view quoi) {
  if (flux_->sgetc() == fin) return {};
  std::string s;
  for (int c = flux_->sbumpc(); c != fin && c != '\n'; c = flux_->sbumpc()) {
    if (s.size() == max) {
      erreur(ligne_,
             Plateforme::formate("%.*s of at most %zu bytes", static_cast<int>(quoi.size()),
                                 quoi.data(), borne),
             "a longer line (" + cite(s) + ")");
    }
    s += static_cast<char>(c);
  }
  // Counted whether or not a line feed ended it: what follows is the next line.
  ++ligne_;
  return s;
}

int LecteurConfiguration::prend() {
  const int c = flux_->sbumpc();
  if (c == '\n') {
    octets_rangee_ = 0;
  } else if (c != fin && ++octets_rangee_ > max_rangee_) {
    erreur(ligne_, Plateforme::formate("a grid line of at most %zu bytes", max_rangee_),
           "a longer line");
  }
  return c;
}

int LecteurConfiguration::entete(std::string_view format) {
  const int numero = ligne_;
  const std::string attendu = cite(ligne_attendue(format));
  const auto ligne = lit_ligne(max_octets_entete, max_octets_entete, "a header line");
  if (!ligne) erreur(numero, attendu, "the end of the file");
  const Filtrage f = filtre_entete(format, *ligne);
  switch (f.etat) {
    case Filtrage::Etat::Correspond:
      break;
    case Filtrage::Etat::Different:
      erreur(numero, attendu, cite(*ligne));
    case Filtrage::Etat::Debordement:
      erreur(numero, attendu + " with a value from -2147483648 to 2147483647", cite(*ligne));
  }
  return f.valeur;
}

std::string LecteurConfiguration::fin_de_fichier() const {
  if (ligne_sautee_ == 0) return "the end of the file";
  // A grid that runs short after a row end took a whole line is most likely
  // a file whose rows lost their trailing blank.
  return Plateforme::formate(
      "the end of the file (line %d was thrown away as the end of grid row y = %d, which has no "
      "blank after its last cell: every grid row must end with a blank)",
      ligne_sautee_, rangee_sautee_);
}

std::string LecteurConfiguration::reste_de_ligne() {
  // Only used on the way to an error, so consuming the text does no harm.
  const int c = flux_->sgetc();
  if (c == fin) return fin_de_fichier();
  if (c == '\n') return "the end of the line";
  std::string s;
  for (int d = prend(); d != fin && d != '\n' && s.size() <= 60; d = prend()) {
    s += static_cast<char>(d);
  }
  return cite(s);
}

int LecteurConfiguration::cellule(int x, int y) {
  const auto attendu = [&] {
    return Plateforme::formate("grid cell x = %d, y = %d (an optional \"-\" then digits)", x, y);
  };
  const bool negatif = flux_->sgetc() == '-';
  if (negatif) prend();
  if (!est_chiffre(flux_->sgetc())) {
    const std::string reste = reste_de_ligne();
    erreur(ligne_, attendu(), negatif ? "\"-\" then " + reste : reste);
  }
  Entier n;
  std::string chiffres = negatif ? "-" : "";
  while (est_chiffre(flux_->sgetc())) {
    const int c = prend();
    n.ajoute(c);
    if (chiffres.size() <= 60) chiffres += static_cast<char>(c);
  }
  const auto v = n.valeur(negatif);
  if (!v) erreur(ligne_, attendu() + " from -2147483648 to 2147483647", cite(chiffres));
  // The one character after the number goes with it, whatever it is; the end
  // of the file also ends a number.
  const int apres = prend();
  derniere_cellule_fin_de_ligne_ = apres == '\n';
  if (apres == '\n') ++ligne_;
  return *v != 0 ? 1 : 0;
}

void LecteurConfiguration::fin_de_rangee(int y) {
  // The rest of the line goes, line feed included; a last line without one is
  // still a line, but no character at all left is an error.
  if (!derniere_cellule_fin_de_ligne_) {
    if (lit_ligne(max_rangee_ - std::min(octets_rangee_, max_rangee_), max_rangee_,
                  "a grid line")) {
      octets_rangee_ = 0;
      return;
    }
    erreur(ligne_,
           Plateforme::formate("the end of grid row y = %d: a blank after its last cell, then a "
                               "line feed",
                               y),
           fin_de_fichier());
  }
  // The last cell took the row's line feed with it, so the row end takes the
  // whole next line: the reading rule, kept, but never silently.
  const int rangee = ligne_ - 1;
  const int sautee = ligne_;
  const auto ligne = lit_ligne(max_rangee_, max_rangee_, "a grid line");
  octets_rangee_ = 0;
  if (!ligne) {
    erreur(rangee,
           Plateforme::formate("a blank after the last cell of grid row y = %d (every grid row "
                               "must end with a blank, or use CR-LF line ends)",
                               y),
           "its line feed then the end of the file");
  }
  if (ligne_sautee_ != 0) return;
  ligne_sautee_ = sautee;
  rangee_sautee_ = y;
  if (avertissements_ != nullptr) {
    *avertissements_ << Plateforme::formate(
        "%s:%d: warning: grid row y = %d (line %d) has no blank after its last cell, so its end "
        "threw away line %d, %s; end every grid row with a blank\n",
        chemin_.c_str(), sautee, y, rangee, sautee, cite(*ligne).c_str());
    avertissements_->flush();
  }
}

Eval::grille LecteurConfiguration::grille(int largeur, int hauteur) {
  const int premiere_ligne = ligne_;
  max_rangee_ = max_octets_rangee(largeur);
  octets_rangee_ = 0;
  // Row by row as they arrive: a file that claims a large grid and ends early
  // costs no more than what it holds.
  std::vector<std::uint8_t> cellules;
  bool case_libre_interieure = false;
  for (int y = 0; y < hauteur; ++y) {
    for (int x = 0; x < largeur; ++x) {
      const int ligne = ligne_;
      const int v = cellule(x, y);
      cellules.push_back(static_cast<std::uint8_t>(v));
      const bool bord = x == 0 || y == 0 || x == largeur - 1 || y == hauteur - 1;
      // A free border cell would let a walk step onto the border and read
      // sensors outside the grid.
      if (bord && v == 0) {
        erreur(ligne, Plateforme::formate("a wall (non-zero) at border cell x = %d, y = %d", x, y),
               "0");
      }
      if (!bord && v == 0) case_libre_interieure = true;
    }
    fin_de_rangee(y);
  }
  // Walks start on random free interior cells, drawn until one is found.
  if (!case_libre_interieure) {
    erreur(premiere_ligne,
           Plateforme::formate("at least one free interior cell in the %d x %d grid", largeur,
                               hauteur),
           "none");
  }
  Eval::grille g(static_cast<std::size_t>(largeur),
                 std::vector<int>(static_cast<std::size_t>(hauteur), 0));
  for (std::size_t y = 0; y < static_cast<std::size_t>(hauteur); ++y)
    for (std::size_t x = 0; x < static_cast<std::size_t>(largeur); ++x)
      g[x][y] = cellules[y * static_cast<std::size_t>(largeur) + x];
  return g;
}

}  // namespace Experience
