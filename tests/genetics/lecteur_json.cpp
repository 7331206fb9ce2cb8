/*
 * Parses a JSON text by recursive descent into a tree of values, then gives typed access to that
 * tree. The parser moves one cursor forward through the text and keeps a line number in step with
 * it; both are shared by its methods, and a failure reports whatever stands at the cursor. Each
 * value remembers its starting line, so the accessors can still point to the source once the
 * parser is gone. Syntax errors and wrong sorts alike end in std::runtime_error.
 */
#include "tests/genetics/lecteur_json.hpp"

#include <climits>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Essais::Json {

namespace {

// Holds a view of the text and a reference to its name, so both must outlive the parse. The
// resulting values own their strings and depend on neither.
class Lecteur {
 public:
  Lecteur(std::string_view texte, const std::string& origine) : t_(texte), origine_(origine) {}

  // Exactly one value is allowed: after it only blanks may follow, so "{} x" fails on the x.
  Valeur document() {
    Valeur v = valeur();
    blancs();
    if (i_ < t_.size()) echec("the end of the text");
    return v;
  }

 private:
  // Describes the character under the cursor, so callers must leave the cursor on the offending
  // one, stepping back first if they have already consumed it.
  [[noreturn]] void echec(const std::string& attendu) const {
    std::string trouve =
        i_ < t_.size() ? "'" + std::string(1, t_[i_]) + "'" : "the end of the text";
    throw std::runtime_error(origine_ + ":" + std::to_string(ligne_) + ": expected " + attendu +
                             ", found " + trouve);
  }

  // The only place where the line number grows. That is enough because a raw newline inside a
  // string is an error.
  void blancs() {
    while (i_ < t_.size() &&
           (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\r' || t_[i_] == '\n')) {
      if (t_[i_] == '\n') ++ligne_;
      ++i_;
    }
  }

  // Skips blanks even when the answer is false, but never consumes the character it looks for.
  bool voit(char c) {
    blancs();
    return i_ < t_.size() && t_[i_] == c;
  }

  void attend(char c) {
    if (!voit(c)) echec(std::string("'") + c + "'");
    ++i_;
  }

  Valeur valeur() {
    blancs();
    Valeur v;
    // Read after the blanks are skipped, so it is the line of the value itself and not that of the
    // preceding comma or colon.
    v.ligne = ligne_;
    if (i_ >= t_.size()) echec("a value");
    const char c = t_[i_];
    if (c == '{') {
      v.sorte = Valeur::Sorte::Objet;
      ++i_;
      // The empty object is settled here because the loop below demands a member on each turn.
      // That also rejects a trailing comma: after "," a quote must come, not "}".
      if (voit('}')) {
        ++i_;
        return v;
      }
      do {
        blancs();
        if (i_ >= t_.size() || t_[i_] != '"') echec("a member name in double quotes");
        std::string cle = chaine();
        attend(':');
        // Members keep their order in the text and duplicates are not merged; lookups return the
        // first one.
        v.membres.emplace_back(std::move(cle), valeur());
      } while (suivant('}'));
    } else if (c == '[') {
      v.sorte = Valeur::Sorte::Tableau;
      ++i_;
      if (voit(']')) {
        ++i_;
        return v;
      }
      do v.elements.push_back(valeur());
      while (suivant(']'));
    } else if (c == '"') {
      v.sorte = Valeur::Sorte::Texte;
      v.texte = chaine();
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      v.sorte = Valeur::Sorte::Entier;
      v.entier = nombre();
    } else if (mot("true")) {
      v.sorte = Valeur::Sorte::Booleen;
      v.booleen = true;
    } else if (mot("false")) {
      // The flag already defaults to false, just as a value read from null keeps its default sort.
      v.sorte = Valeur::Sorte::Booleen;
    } else if (!mot("null")) {
      echec("a value");
    }
    return v;
  }

  // After an element: true on ',', false on the closing character.
  bool suivant(char fin) {
    if (voit(',')) {
      ++i_;
      return true;
    }
    attend(fin);
    return false;
  }

  // Consumes the word only on a full match; near the end of the text the shorter slice simply
  // compares unequal. What follows the word is left to the caller, so "truex" fails on the x.
  bool mot(std::string_view m) {
    if (t_.substr(i_, m.size()) != m) return false;
    i_ += m.size();
    return true;
  }

  long long nombre() {
    const bool negatif = t_[i_] == '-';
    if (negatif) ++i_;
    if (i_ >= t_.size() || t_[i_] < '0' || t_[i_] > '9') echec("a digit");
    long long n = 0;
    while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') {
      // Tested before the multiplication: n may be at most (LLONG_MAX - 9) / 10, so n * 10 plus a
      // digit up to 9 cannot overflow.
      if (n > (LLONG_MAX - 9) / 10) echec("an integer of at most 18 digits");
      n = n * 10 + (t_[i_++] - '0');
    }
    // Without this test, "[1.5]" would be reported as a missing "]" instead of an unsupported
    // fraction.
    if (i_ < t_.size() && (t_[i_] == '.' || t_[i_] == 'e' || t_[i_] == 'E'))
      echec("an integer (these vectors hold no fractions)");
    return negatif ? -n : n;
  }

  // Expects the cursor on the opening quote and leaves it just past the closing one.
  std::string chaine() {
    ++i_;  // the opening quote
    std::string s;
    while (true) {
      if (i_ >= t_.size()) echec("the closing double quote");
      const char c = t_[i_++];
      if (c == '"') return s;
      if (c == '\n') {
        // Steps back onto the newline so that the message shows it; the line number has not moved
        // yet and still names the line where the string was left open.
        --i_;
        echec("the closing double quote before the end of the line");
      }
      if (c != '\\') {
        s += c;
        continue;
      }
      if (i_ >= t_.size()) echec("an escaped character");
      switch (const char e = t_[i_++]) {
        case 'n':
          s += '\n';
          break;
        case 't':
          s += '\t';
          break;
        case 'r':
          s += '\r';
          break;
        case 'b':
          s += '\b';
          break;
        case 'f':
          s += '\f';
          break;
        case '"':
        case '\\':
        case '/':
          s += e;
          break;
        case 'u':
          s += unicode();
          break;
        default:
          // Back onto the character after the backslash, the one the message must show.
          --i_;
          echec("one of n t r b f \" \\ / u after a backslash");
      }
    }
  }

  // \u00XX for a character below 128, the only ones these vectors could use.
  char unicode() {
    // Builds the code one hexadecimal digit at a time: for 0041 it goes 0, 0, 4, then 4 * 16 + 1 =
    // 65, the letter A.
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      if (i_ >= t_.size()) echec("four hexadecimal digits after \\u");
      const char h = t_[i_];
      // Set on each path that goes on, since echec does not return.
      unsigned d;
      if (h >= '0' && h <= '9')
        d = static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f')
        d = static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        d = static_cast<unsigned>(h - 'A' + 10);
      else
        echec("four hexadecimal digits after \\u");
      v = v * 16 + d;
      ++i_;
    }
    if (v >= 128) echec("an ASCII character after \\u");
    return static_cast<char>(v);
  }

  std::string_view t_;
  const std::string& origine_;
  std::size_t i_ = 0;
  int ligne_ = 1;
};

const char* nom_sorte(Valeur::Sorte s) {
  switch (s) {
    case Valeur::Sorte::Nul:
      return "null";
    case Valeur::Sorte::Booleen:
      return "a boolean";
    case Valeur::Sorte::Entier:
      return "an integer";
    case Valeur::Sorte::Texte:
      return "a string";
    case Valeur::Sorte::Tableau:
      return "an array";
    case Valeur::Sorte::Objet:
      return "an object";
  }
  // Reached only by a value outside the enumeration.
  return "?";
}

// Gives the line but no file name, because a value does not store where its text came from.
[[noreturn]] void mauvaise_sorte(const Valeur& v, const char* attendu) {
  throw std::runtime_error("line " + std::to_string(v.ligne) + ": expected " + attendu +
                           ", found " + nom_sorte(v.sorte));
}

}  // namespace

// Answers false rather than throwing on a value that is not an object, since the parser gives such
// a value no members.
bool Valeur::a(std::string_view cle) const {
  for (const auto& [k, v] : membres)
    if (k == cle) return true;
  return false;
}

// The reference points into this value's own members, so it must not outlive the value.
const Valeur& Valeur::operator[](std::string_view cle) const {
  if (sorte != Sorte::Objet) mauvaise_sorte(*this, "an object");
  for (const auto& [k, v] : membres)
    if (k == cle) return v;
  throw std::runtime_error("line " + std::to_string(ligne) + ": expected a member \"" +
                           std::string(cle) + "\", found none");
}

int Valeur::en_int() const {
  if (sorte != Sorte::Entier) mauvaise_sorte(*this, "an integer");
  // Checked before narrowing, so that 3000000000 throws instead of turning into another number.
  if (entier < INT_MIN || entier > INT_MAX)
    throw std::runtime_error("line " + std::to_string(ligne) +
                             ": expected an integer that fits an int, found " +
                             std::to_string(entier));
  return static_cast<int>(entier);
}

const std::string& Valeur::en_texte() const {
  if (sorte != Sorte::Texte) mauvaise_sorte(*this, "a string");
  return texte;
}

const std::vector<Valeur>& Valeur::en_tableau() const {
  if (sorte != Sorte::Tableau) mauvaise_sorte(*this, "an array");
  return elements;
}

Valeur lire(std::string_view texte, const std::string& origine) {
  return Lecteur(texte, origine).document();
}

Valeur lire_fichier(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  if (!f) throw std::runtime_error(chemin + ": cannot be opened");
  std::ostringstream tout;
  tout << f.rdbuf();
  return lire(tout.str(), chemin);
}

}  // namespace Essais::Json
