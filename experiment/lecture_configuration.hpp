// The pieces both configuration layouts are read with: the error they throw,
// the header-line matcher and a reader that walks the file line by line and
// cell by cell, keeping the line number for its error messages.
#pragma once

#include <cstddef>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "world/eval.hpp"

namespace Experience {

// A configuration that cannot be read: the message names the file, the line,
// what was expected and what was found.
class ErreurConfiguration : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest grid accepted, in cells: a size that cannot be held in memory is
// refused up front rather than end in bad_alloc.
inline constexpr long long max_cellules_grille = 10'000'000;
// The longest header line accepted, in bytes, line feed excluded: room for
// any comment after the value.
inline constexpr std::size_t max_octets_entete = 4096;
// The longest grid line accepted for a grid of largeur columns, in bytes, line
// feed excluded: 16 bytes per cell (an int and its separator take at most
// 12) and room for a comment after the last one. Also bounds the line a row
// end throws away.
constexpr std::size_t max_octets_rangee(int largeur) {
  return 16 * static_cast<std::size_t>(largeur) + 4096;
}

// The most bytes read from a configuration that is not a regular file (a pipe,
// a FIFO, a device): it is read once for the whole batch and held in memory,
// no further than its reader goes, and a grid of max_cellules_grille cells as
// usually written takes less.
inline constexpr std::size_t max_octets_lus_une_fois = std::size_t{64} << 20;

// The bytes of a configuration read once beforehand, as far as its reader went.
struct ContenuConfiguration {
  std::string octets;
  // The reading stopped at max_octets_lus_une_fois before the file's end: a
  // reader that goes past octets fails, naming the bound.
  bool tronque = false;
};

// The outcome of matching one header line against its format.
struct Filtrage {
  enum class Etat { Correspond, Different, Debordement } etat = Etat::Different;
  int valeur = 0;
};

// Matches ligne against format: a blank of the format matches any run of
// blanks, tabs and carriage returns (even empty), "%d" an optional '-' and at
// least one digit starting right there, every other character itself; what
// follows the end of the format is ignored. Debordement when the integer does
// not fit an int.
Filtrage filtre_entete(std::string_view format, std::string_view ligne);

// The label of a header format, the text before its ": %d" ("nb de pgms").
std::string_view libelle(std::string_view format);

// A header format as a user would type the line: "%d" written "<integer>".
std::string ligne_attendue(std::string_view format);

// text between double quotes, bytes outside printable ASCII escaped, cut after a few
// dozen characters: how a message shows what it found.
std::string cite(std::string_view texte);

class LecteurConfiguration {
 public:
  // Opens chemin. Throws ErreurConfiguration when it cannot be opened. Warnings
  // go to *avertissements (none when it is null).
  explicit LecteurConfiguration(const std::string& chemin, std::ostream* avertissements = nullptr);
  // Reads contenu, the bytes of chemin read beforehand, in place (no copy);
  // chemin names it in messages. contenu must outlive the reader.
  LecteurConfiguration(const std::string& chemin, const ContenuConfiguration& contenu,
                       std::ostream* avertissements);
  // Reads flux, which gives the bytes of chemin; flux must outlive the reader.
  LecteurConfiguration(const std::string& chemin, std::streambuf& flux,
                       std::ostream* avertissements);

  // The number of the line holding the next character to read (1 at the start).
  int ligne() const { return ligne_; }

  // Reads the next header line and returns its integer. Throws
  // ErreurConfiguration when the file has ended, when the line does not match
  // format, when its integer does not fit an int or when it is longer than
  // max_octets_entete.
  int entete(std::string_view format);

  // Reads largeur x hauteur cells, row by row, each row ended by the row-end
  // rule, and returns them indexed [x][y] as 0 (free) or 1 (wall). The grid
  // is built once its rows have been read, so its size costs memory only
  // when the file holds it. Requires
  // largeur and hauteur at least 3 and their product at most
  // max_cellules_grille. Throws ErreurConfiguration on a malformed cell, a
  // file ending early, a free border cell or no free interior cell. The first
  // row whose last cell is followed directly by its line feed, so that its end
  // throws the next line away, gets one warning line.
  Eval::grille grille(int largeur, int hauteur);

  // Throws the error "chemin:ligne: expected attendu, found trouve".
  [[noreturn]] void erreur(int ligne, std::string_view attendu, std::string_view trouve) const;

 private:
  // The next line without its line feed, nothing at the end of the file.
  // Throws when more than max bytes remain of it; the message names the line
  // quoi and its bound borne.
  std::optional<std::string> lit_ligne(std::size_t max, std::size_t borne, std::string_view quoi);
  int prend();  // the next byte (or the end), counted against the grid line bound
  int cellule(int x, int y);
  void fin_de_rangee(int y);
  std::string reste_de_ligne();
  std::string fin_de_fichier() const;

  // The bytes of a ContenuConfiguration, read in place.
  class Vue : public std::streambuf {
   public:
    Vue() = default;
    Vue(const std::string* chemin, const ContenuConfiguration* contenu);

   protected:
    int_type underflow() override;

   private:
    const std::string* chemin_ = nullptr;
    const ContenuConfiguration* contenu_ = nullptr;
  };

  std::string chemin_;
  std::ostream* avertissements_;
  std::filebuf fichier_;
  Vue memoire_;
  std::streambuf* flux_ = nullptr;  // fichier_, memoire_ or a stream given
  int ligne_ = 1;
  bool derniere_cellule_fin_de_ligne_ = false;
  // The first line thrown away as a row's end (0: none yet) and that row.
  int ligne_sautee_ = 0;
  int rangee_sautee_ = 0;
  std::size_t max_rangee_ = 0;     // the grid line bound, once the width is known
  std::size_t octets_rangee_ = 0;  // bytes of the current grid line read so far
};

}  // namespace Experience
