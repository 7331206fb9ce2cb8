// A small JSON reader for the reference vectors of the engine's tests: objects,
// arrays, strings (with the usual escapes), integers, true, false, null.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Essais::Json {

struct Valeur {
  enum class Sorte { Nul, Booleen, Entier, Texte, Tableau, Objet };
  Sorte sorte = Sorte::Nul;
  bool booleen = false;
  long long entier = 0;
  std::string texte;
  std::vector<Valeur> elements;
  std::vector<std::pair<std::string, Valeur>> membres;
  int ligne = 0;  // where the value starts in its file

  // True when this object has the member cle.
  bool a(std::string_view cle) const;
  // The member cle of this object; throws std::runtime_error when absent or not an object.
  const Valeur& operator[](std::string_view cle) const;
  // The value as an int, a string or an array; throws std::runtime_error on another sort.
  int en_int() const;
  const std::string& en_texte() const;
  const std::vector<Valeur>& en_tableau() const;
};

// The one JSON value of texte; origine names the text in error messages
// ("file:line: expected ..., found ...").
Valeur lire(std::string_view texte, const std::string& origine);
// The one JSON value of the file at chemin.
Valeur lire_fichier(const std::string& chemin);

}  // namespace Essais::Json
