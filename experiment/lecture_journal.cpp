// The log reader: lines of at most max_octets_ligne_journal bytes, each parsed
// by a SAX handler that bounds nesting and the memory its values take, then
// checked field by field against the layout the batch writes and against the
// rest of the log; the recorded configuration goes through the configuration
// reader itself.
#include "experiment/lecture_journal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <streambuf>
#include <type_traits>

#include "commun/options.hpp"
#include "experiment/evolution.hpp"
#include "experiment/lecture_configuration.hpp"
#include "experiment/limites.hpp"
#include "experiment/registre.hpp"
#include "experiment/reglages_lot.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"
#include "trees/util.hpp"

namespace Experience {

namespace {

using Json = nlohmann::json;

// The eleven parameters: their key in the log, their label in the file, their field.
struct Champ {
  const char* cle;
  const char* libelle;
  // A pointer to member, so that one loop over the table can read, compare or write out every
  // parameter without naming its field.
  int parametres::*membre;
};
// The order of the rows is part of the contract: configuration() writes the header lines in this
// order for the configuration reader, and Surcharge::champ is used as an index into this table.
// Moving a row would make an override be checked against another parameter.
constexpr std::array<Champ, 11> champs = {{
    {"nb_pgms", "nb de pgms", &parametres::nb_pgms},
    {"nb_essais", "nb d essais", &parametres::nb_essais},
    {"nb_immort", "nb d immortels", &parametres::nb_immort},
    {"nb_part", "nb de participants", &parametres::nb_part},
    {"haut_init_max", "hauteur init max", &parametres::haut_init_max},
    {"haut_max", "hauteur max", &parametres::haut_max},
    {"type_pgm_init", "type pgm init", &parametres::type_pgm_init},
    {"max_gen", "nb generations max", &parametres::max_gen},
    {"largeur", "largeur(x)", &parametres::largeur},
    {"hauteur", "hauteur(y)", &parametres::hauteur},
    {"nb_adj", "nb cases adj", &parametres::nb_adj},
}};

// A read-only stream over bytes held elsewhere.
class TamponMemoire : public std::streambuf {
 public:
  // The bytes are not copied and must outlive the stream. setg asks for a non-const pointer, hence
  // the cast; only the get area is set, so nothing is written through it. With no underflow of its
  // own, the base class reports the end once the area is used up.
  explicit TamponMemoire(std::string_view t) {
    char* d = const_cast<char*>(t.data());
    setg(d, d, d + t.size());
  }
};

// A read-only stream over a file descriptor it owns.
class TamponFichier : public std::streambuf {
 public:
  // Takes ownership of fd, which the destructor closes. Copying is deleted because two copies
  // would close the same descriptor twice.
  explicit TamponFichier(int fd) : fd_(fd) {}
  ~TamponFichier() override { ::close(fd_); }
  TamponFichier(const TamponFichier&) = delete;
  TamponFichier& operator=(const TamponFichier&) = delete;
  // A failed read reaches the stream's user as an ordinary end of input, so this must be asked
  // after reading to tell the two apart.
  bool erreur() const { return erreur_ != 0; }
  int code() const { return erreur_; }

 protected:
  // Refills the whole buffer only when it is used up. A read interrupted by a signal is tried
  // again; a result of 0 is the end of the file, and a negative one is also returned as the end,
  // with its errno kept for code().
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ssize_t n;
    do {
      n = ::read(fd_, tampon_.data(), tampon_.size());
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      if (n < 0) erreur_ = errno;
      return traits_type::eof();
    }
    setg(tampon_.data(), tampon_.data(), tampon_.data() + n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  int fd_;
  int erreur_ = 0;
  // These 64 KiB live inside the object, so a TamponFichier declared as a local variable takes
  // them from the stack.
  std::array<char, 1 << 16> tampon_{};
};

// Opens chemin for reading when it is a regular file, without waiting on a
// FIFO or a device. Throws ErreurLot.
int ouvre_fichier(const std::filesystem::path& chemin) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, so that the type can be
  // examined by fstat; the flag is removed again once the file is known to be regular. O_NOCTTY
  // keeps a terminal from becoming the controlling one.
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  const std::string nom = Plateforme::nom_affichable(chemin.string());
  if (fd < 0) throw Commun::ErreurLot(nom + ": cannot open the log: " + std::strerror(errno));
  struct ::stat s {};
  if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
    // errno is saved before close, which may change it.
    const int e = errno;
    ::close(fd);
    throw Commun::ErreurLot(nom + (S_ISDIR(s.st_mode) ? ": a directory, not a log"
                                   : e != 0 ? ": cannot read: " + std::string(std::strerror(e))
                                            : ": not a regular file, not read as a log"));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Builds the value of one record line as nlohmann's own DOM parser would, with
// bounds: at most max_profondeur_record containers nested, at most
// max_octets_valeurs_record bytes of values, and the opening record's grid
// rows ("grid": {"rows": [...]}) kept apart as one byte a cell.
class Analyseur : public nlohmann::json_sax<Json> {
 public:
  // racine must outlive the parse: the stack of open containers points into it.
  explicit Analyseur(Json& racine) : racine_(racine) {}

  bool null() override { return valeur(Json(nullptr), 0); }
  bool boolean(bool v) override { return valeur(Json(v), 0); }
  bool number_integer(number_integer_t v) override { return valeur(Json(v), 0); }
  bool number_unsigned(number_unsigned_t v) override { return valeur(Json(v), 0); }
  bool number_float(number_float_t v, const string_t&) override { return valeur(Json(v), 0); }
  bool binary(binary_t&) override { return refuse("a binary value"); }
  // Inside the grid's rows a text goes to rangee and never becomes a Json value, so it is held to
  // the cell limit and not to the byte limit on values.
  bool string(string_t& v) override {
    if (dans_rangees_) return rangee(v);
    // The size is taken before the move, which leaves v unspecified.
    const std::size_t n = v.size();
    return valeur(Json(std::move(v)), n);
  }
  bool start_object(std::size_t) override { return ouvre(Json::object()); }
  bool end_object() override { return ferme(); }
  bool start_array(std::size_t) override {
    // The rows' array itself: the grid object at depth 2, under the key "rows".
    const bool rangees = pile_.size() == 2 && cles_.size() >= 2 && cles_[0] == "grid" &&
                         cles_[1] == "rows" && pile_[1]->is_object();
    if (!ouvre(Json::array())) return false;
    if (rangees) {
      // Set only after ouvre has succeeded, as ouvre refuses any container while this flag is on.
      // Clearing the counters here makes a repeated "rows" key start over instead of adding to the
      // earlier rows.
      dans_rangees_ = true;
      cellules_.clear();
      nb_rangees_ = 0;
      largeur_rangees_ = 0;
    }
    return true;
  }
  // No container can open inside the rows, so when the flag is on the array that ends is the rows'
  // own. Its texts were kept apart, so they are not found in the Json array.
  bool end_array() override {
    dans_rangees_ = false;
    return ferme();
  }
  // A key only comes inside an object, so the stack is not empty. Resizing to this depth forgets
  // the keys of deeper containers already closed; otherwise a stale "rows" could be matched under
  // another parent.
  bool key(string_t& k) override {
    if (!compte(k.size())) return false;
    const std::size_t niveau = pile_.size() - 1;
    cles_.resize(niveau + 1);
    cles_[niveau] = k;
    // operator[] creates the entry as null, or finds it when the key is repeated, in which case
    // the last value wins. The pointer is used by the next place(), before another key can replace
    // it.
    cible_ = &(*pile_.back())[k];
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    if (erreur_.empty())
      erreur_ = Plateforme::formate("a line that is not well-formed JSON (at byte %zu)", position);
    return false;
  }

  // What was found that refused the line, empty when it was read.
  const std::string& erreur() const { return erreur_; }
  // The grid rows, when the record has them: row y at cellules()[y * largeur ...].
  std::string prend_cellules() { return std::move(cellules_); }
  std::size_t nb_rangees() const { return nb_rangees_; }
  std::size_t largeur_rangees() const { return largeur_rangees_; }

 private:
  // Only the first reason is kept, and the false returned makes the parser stop there.
  bool refuse(const std::string& attendu) {
    if (erreur_.empty()) erreur_ = attendu;
    return false;
  }
  // Each value and each key costs a flat 100 bytes plus its text, so a line of many tiny values
  // meets the bound too, although its own text is short. A key of 6 bytes with a text of 4 counts
  // 106 + 104 = 210.
  bool compte(std::size_t octets) {
    octets_ += 100 + octets;
    if (octets_ > max_octets_valeurs_record)
      return refuse(Plateforme::formate("a record whose values take more than %zu bytes once read",
                                        max_octets_valeurs_record));
    return true;
  }
  // Places v where the parse is: the root, the next element, or the last key's value.
  Json* place(Json&& v) {
    // The pointers on the stack stay valid although arrays may reallocate: an open container is
    // the last element of its parent, and the parent gets no further element until that container
    // has closed and been popped. Object entries do not move when others are added.
    if (pile_.empty()) {
      racine_ = std::move(v);
      return &racine_;
    }
    if (pile_.back()->is_array()) {
      pile_.back()->push_back(std::move(v));
      return &pile_.back()->back();
    }
    *cible_ = std::move(v);
    return cible_;
  }
  bool valeur(Json&& v, std::size_t octets) {
    if (!compte(octets)) return false;
    place(std::move(v));
    return true;
  }
  bool ouvre(Json&& v) {
    // Tested before anything is placed, so the stack never grows past max_profondeur_record
    // entries.
    if (static_cast<int>(pile_.size()) >= max_profondeur_record)
      return refuse(Plateforme::formate("a record nesting more than %d objects or arrays",
                                        max_profondeur_record));
    if (dans_rangees_) return refuse("a grid row that is not a string of '0' and '1'");
    if (!compte(0)) return false;
    // place must run before the push: it looks at the top of the stack to find the parent, which
    // would otherwise be the new container itself.
    pile_.push_back(place(std::move(v)));
    return true;
  }
  bool ferme() {
    pile_.pop_back();
    return true;
  }
  bool rangee(const string_t& v) {
    // Row 0 fixes the width that the later rows must have: after a first row of 5 cells, a row of
    // 4 is refused. The comparison with the recorded width and height comes later, in
    // configuration().
    if (nb_rangees_ == 0) largeur_rangees_ = v.size();
    if (v.size() != largeur_rangees_)
      return refuse(Plateforme::formate("grid row %zu of %zu cells where row 0 has %zu",
                                        nb_rangees_, v.size(), largeur_rangees_));
    for (const char c : v)
      if (c != '0' && c != '1')
        return refuse(
            Plateforme::formate("grid row %zu with a cell other than '0' and '1'", nb_rangees_));
    // Checked before the row is appended, so the kept cells never exceed the limit, even for the
    // length of one row.
    if (cellules_.size() + v.size() > static_cast<std::size_t>(max_cellules_grille))
      return refuse(Plateforme::formate("a grid of more than %lld cells", max_cellules_grille));
    cellules_ += v;
    ++nb_rangees_;
    return true;
  }

  Json& racine_;
  std::vector<Json*> pile_;
  std::vector<std::string> cles_;  // the last key read at each depth
  Json* cible_ = nullptr;
  std::size_t octets_ = 0;
  std::string erreur_;
  bool dans_rangees_ = false;
  std::string cellules_;
  std::size_t nb_rangees_ = 0;
  std::size_t largeur_rangees_ = 0;
};

// A value as a message quotes it: scalars as written, at most 40 bytes of
// them; arrays and objects only named, whatever their depth.
std::string montre(const Json& v) {
  if (v.is_array()) return "an array";
  if (v.is_object()) return "an object";
  // Non-ASCII characters are escaped and invalid UTF-8 is replaced instead of throwing, so an
  // error message can be made from any value. The result being pure ASCII, the cut at 40 bytes
  // cannot split a character.
  std::string t = v.dump(-1, ' ', true, Json::error_handler_t::replace);
  if (t.size() > 40) t = t.substr(0, 40) + "...";
  return t;
}

// The "results" of a summary as a message quotes them: a flat list of
// numbers in full, anything else named.
std::string resultats_lus(const Json& v) {
  // Beyond 100 entries the list is only named, which keeps the message short.
  if (!v.is_array() || v.size() > 100) return montre(v);
  for (const Json& x : v)
    if (!x.is_number()) return montre(v);
  return v.dump();
}

// One line of the input, its line feed left out.
struct LigneLue {
  std::string texte;
  bool coupee = false;  // the input ended before its line feed
};

// Reads one log, once. suivante holds a line, record parses it, the lit_ methods check it, and
// consomme counts it only when every check has passed. Until then the line's number is
// j_.nb_lignes + 1, which the error messages rely on. lit and lit_entete move the result out, so
// one object serves for a single call. The stream and the name are held by reference and must
// outlive it.
class Lecteur {
 public:
  Lecteur(std::istream& in, const std::string& nom, const OptionsJournal& o)
      : tampon_(*in.rdbuf()), nom_(nom), o_(o) {}

  JournalLu lit() {
    lit_ouverture();
    // The opening record gives the number of runs to expect. A false from lit_course or lit_resume
    // can only happen when unfinished logs are accepted; in the other case the same situation
    // throws.
    for (int k = 0; k < j_.entete.nb_courses; ++k)
      if (!lit_course(k)) return fin_inachevee();
    if (!lit_resume()) return fin_inachevee();
    // Any further line is refused here, even a blank one.
    if (suivante()) erreur("the end of the log after the summary record");
    return std::move(j_);
  }

  EnteteJournal lit_entete() {
    lit_ouverture();
    return std::move(j_.entete);
  }

 private:
  // Reads the next line into ligne_; false at the end of the input.
  bool suivante() {
    // A line not yet consumed is kept, so calling this again does not skip it.
    if (ligne_prete_) return true;
    if (fin_) return false;
    ligne_.texte.clear();
    ligne_.coupee = false;
    int c = tampon_.sbumpc();
    if (c == std::char_traits<char>::eof()) {
      fin_ = true;
      return false;
    }
    while (c != std::char_traits<char>::eof() && c != '\n') {
      // Tested before the byte is added: a line of exactly the maximum passes, and the next byte
      // refuses it without the rest being read. refuse_ligne is called directly because
      // ligne_prete_ is still false, and erreur would then report a log cut short.
      if (ligne_.texte.size() >= max_octets_ligne_journal) {
        refuse_ligne(
            Plateforme::formate("a record line of at most %zu bytes", max_octets_ligne_journal),
            "a longer line");
      }
      ligne_.texte += static_cast<char>(c);
      c = tampon_.sbumpc();
    }
    // Counted before the carriage return is dropped and with the line feed included, so the totals
    // are true offsets in the input: "abc" ended by a carriage return and a line feed gives a text
    // of 3 bytes but counts 5.
    octets_ligne_ = ligne_.texte.size();
    if (c == '\n') {
      ++octets_ligne_;
    } else {
      // A last line without its line feed is still handed over, but marked, and record() refuses
      // it or stops there even when its text is complete JSON.
      ligne_.coupee = true;
      fin_ = true;
    }
    if (!ligne_.texte.empty() && ligne_.texte.back() == '\r') ligne_.texte.pop_back();
    ligne_prete_ = true;
    return true;
  }

  // The line read becomes part of what was read.
  void consomme() {
    // Called last in each record's checks. Consuming earlier would shift the line number in the
    // errors by one, and would count a refused record among what was read.
    ligne_prete_ = false;
    ++j_.nb_lignes;
    j_.octets += octets_ligne_;
  }

  JournalLu fin_inachevee() {
    // True only when a partial line is waiting. A log that ends on a line boundary, or stops on an
    // error record, which is a whole line, gives false.
    j_.ligne_coupee = ligne_prete_ && ligne_.coupee;
    return std::move(j_);
  }

  std::string lu_avant() const {
    const std::size_t k = j_.courses.size();
    return "; read before stopping: " +
           (j_.nb_lignes == 0 ? std::string("nothing")
                              : Plateforme::formate("%zu complete run%s", k, k == 1 ? "" : "s"));
  }

  // The line being read is refused: what was expected there, and what was found.
  [[noreturn]] void refuse_ligne(const std::string& attendu, const std::string& trouve) const {
    throw Commun::ErreurLot(nom_ + ":" + std::to_string(j_.nb_lignes + 1) + ": expected " +
                            attendu + ", found " + trouve + lu_avant());
  }

  [[noreturn]] void erreur(const std::string& attendu,
                           const std::optional<std::string>& trouve = std::nullopt) const {
    // With no line waiting the input has ended, so there is nothing to quote and the message says
    // where the log stops. Otherwise the current line is named, with its own beginning as what was
    // found when the caller gives nothing better.
    if (!ligne_prete_) {
      throw Commun::ErreurLot(nom_ + ": cut short: the log ends after line " +
                              std::to_string(j_.nb_lignes) + " where " + attendu +
                              " was expected (the batch was stopped, or is still running)" +
                              lu_avant());
    }
    refuse_ligne(attendu, trouve.value_or(extrait()));
  }

  std::string extrait() const {
    const std::string_view l = ligne_.texte;
    return "\"" + Plateforme::echappe(l.substr(0, 70), 70) + (l.size() > 70 ? "...\"" : "\"");
  }

  // The record of the next line, whose kind must be one of those named; empty
  // at the end of an input read as unfinished, or on its cut last line.
  std::optional<Json> record(const std::string& attendu) {
    if (!suivante()) {
      // An unfinished log is accepted only once its opening record has been consumed, so an empty
      // input is an error whatever the options.
      if (o_.inacheve && j_.nb_lignes > 0) return std::nullopt;
      erreur(attendu);
    }
    if (ligne_.coupee) {
      if (o_.inacheve && j_.nb_lignes > 0) return std::nullopt;
      refuse_ligne("a whole record line, ended by a line feed",
                   "a last line cut short: the log is cut there (the batch was killed while "
                   "writing it, or its disk was full)");
    }
    Json r;
    Analyseur a(r);
    // The two flags ask for a strict parse, in which bytes after the value are an error, and for
    // comments not to be skipped.
    const bool lu = Json::sax_parse(ligne_.texte.begin(), ligne_.texte.end(), &a,
                                    Json::input_format_t::json, true, false);
    // The handler's own reason, such as too deep a nesting, is preferred to the extract of the
    // line.
    if (!lu || !a.erreur().empty())
      erreur(attendu + " (a JSON object on one line)", a.erreur().empty() ? extrait() : a.erreur());
    if (!r.is_object()) erreur(attendu + " (a JSON object on one line)");
    const auto sorte = r.find("record");
    if (sorte == r.end() || !sorte->is_string())
      erreur(attendu, std::string("an object without a \"record\" field"));
    if (*sorte == "error") {
      const auto m = r.find("message");
      const std::string message = m != r.end() && m->is_string()
                                      ? Plateforme::echappe(m->get_ref<const std::string&>(), 200)
                                      : std::string();
      // The error record is not consumed: it stays out of the line and byte counts, and only its
      // message is kept. The callers then stop as they do at the end of an unfinished log.
      if (o_.inacheve && j_.nb_lignes > 0) {
        // A batch that failed is unfinished: what it finished before is kept.
        j_.erreur = message;
        return std::nullopt;
      }
      erreur(attendu,
             "the error record of a batch that ended on a fatal error: \"" + message + "\"");
    }
    // Taken over for each record, so the grid rows are there for configuration() while the opening
    // record is checked, and a later record without a grid leaves them empty.
    cellules_ = a.prend_cellules();
    nb_rangees_ = a.nb_rangees();
    largeur_rangees_ = a.largeur_rangees();
    return r;
  }

  // Requires a record whose "record" field is a text, which record() has established for whatever
  // it returns.
  static std::string genre(const Json& r) {
    return Plateforme::echappe(r.find("record")->get_ref<const std::string&>(), 40);
  }

  // Null means the field is absent, which is not the same as a field holding a JSON null. The
  // callers rely on the difference: a field that may be null must still be there.
  static const Json* champ_de(const Json& r, const char* cle) {
    const auto i = r.find(cle);
    return i == r.end() ? nullptr : &*i;
  }

  [[noreturn]] void manque(const Json& r, const char* cle, const std::string& attendu) const {
    const Json* v = champ_de(r, cle);
    erreur(attendu, v != nullptr ? montre(*v) : std::string("none"));
  }

  // A field that must hold an integer of type T (int, long long, uint64),
  // within [min, max].
  template <class T>
  T entier(const Json& r, const char* cle, T min = std::numeric_limits<T>::min(),
           T max = std::numeric_limits<T>::max()) const {
    const Json* v = champ_de(r, cle);
    // True for signed and unsigned integers alike, but not for 3.0, nor for an integer too large
    // for 64 bits, which the parser turns into a floating-point number.
    if (v == nullptr || !v->is_number_integer())
      manque(r, cle, Plateforme::formate("an integer \"%s\" field in this record", cle));
    const std::string dans =
        Plateforme::formate("a \"%s\" field from %s to %s", cle, std::to_string(min).c_str(),
                            std::to_string(max).c_str());
    if constexpr (std::is_same_v<T, std::uint64_t>) {
      // The parser stores a negative integer as signed, so this refuses it before the conversion
      // could wrap it round to a huge value.
      if (!v->is_number_unsigned()) erreur(dans, montre(*v));
      const std::uint64_t x = v->get<std::uint64_t>();
      if (x < min || x > max) erreur(dans, montre(*v));
      return x;
    } else {
      // An unsigned value above the type's maximum is refused before it is read as long long:
      // 18446744073709551615 would otherwise become -1 and could pass a range that allows
      // negatives. For an int, 3000000000 stops here.
      if (v->is_number_unsigned() &&
          v->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        erreur(dans, montre(*v));
      const long long x = v->get<long long>();
      if (x < static_cast<long long>(min) || x > static_cast<long long>(max))
        erreur(dans, montre(*v));
      return static_cast<T>(x);
    }
  }
  // A finite number of at least 0 (a time, a mean).
  double reel(const Json& r, const char* cle) const {
    const Json* v = champ_de(r, cle);
    if (v == nullptr || !v->is_number())
      manque(r, cle, Plateforme::formate("a number \"%s\" field in this record", cle));
    // Integers are accepted as well, converted to double.
    const double x = v->get<double>();
    if (!std::isfinite(x) || x < 0)
      erreur(Plateforme::formate("a finite number of at least 0 in \"%s\"", cle), montre(*v));
    return x;
  }
  std::optional<double> reel_ou_nul(const Json& r, const char* cle) const {
    const Json* v = champ_de(r, cle);
    // Only an explicit null gives an empty result; an absent field falls through to reel, which
    // refuses it.
    if (v != nullptr && v->is_null()) return std::nullopt;
    return reel(r, cle);
  }
  bool booleen(const Json& r, const char* cle) const {
    const Json* v = champ_de(r, cle);
    if (v == nullptr || !v->is_boolean())
      manque(r, cle, Plateforme::formate("a true or false \"%s\" field in this record", cle));
    return v->get<bool>();
  }
  const std::string& texte(const Json& r, const char* cle) const {
    const Json* v = champ_de(r, cle);
    if (v == nullptr || !v->is_string())
      manque(r, cle, Plateforme::formate("a text \"%s\" field in this record", cle));
    return v->get_ref<const std::string&>();
  }
  std::vector<std::string> textes(const Json& r, const char* cle) const {
    const Json* v = champ_de(r, cle);
    const std::string attendu = Plateforme::formate("a \"%s\" field that is a list of texts", cle);
    if (v == nullptr || !v->is_array()) manque(r, cle, attendu);
    std::vector<std::string> t;
    for (const Json& x : *v) {
      if (!x.is_string()) erreur(attendu, montre(*v));
      t.push_back(x.get<std::string>());
    }
    return t;
  }

  void lit_ouverture() {
    const std::string attendu = "the opening record {\"record\": \"batch\", ...}";
    const std::optional<Json> lu = record(attendu);
    if (!lu) erreur(attendu);
    const Json& r = *lu;
    if (*r.find("record") != "batch") erreur(attendu, "a \"" + genre(r) + "\" record");
    EnteteJournal& e = j_.entete;
    // Checked before the other fields, so a log of another format is reported as such and not by
    // the first field it lacks. Here and below, r["..."] on a const object requires the key to
    // exist, which the read just before has ensured.
    if (entier<int>(r, "format") != format_journal)
      erreur(Plateforme::formate("a log of format %d", format_journal),
             "format " + montre(r["format"]) + " (written by another version of longemur)");
    e.version = texte(r, "version");
    e.lot = texte(r, "batch");
    e.schema = texte(r, "breeding");
    if (e.schema != "mutation" && e.schema != "crossover")
      erreur("a \"breeding\" of \"mutation\" or \"crossover\"", montre(r["breeding"]));
    e.commande = textes(r, "command");
    e.chemin_configuration = texte(r, "configuration");
    e.surcharges = textes(r, "overrides");
    std::vector<Surcharge> surcharges;
    for (const std::string& s : e.surcharges) {
      try {
        surcharges.push_back(lire_surcharge(s));
      } catch (const Commun::ErreurOptions& x) {
        erreur("\"overrides\" as --set takes them",
               "\"" + Plateforme::echappe(s, 60) + "\" (" + x.what() + ")");
      }
    }
    // This form of test recurs for fields that may be null: an absent field enters the branch and
    // is refused by the typed read, and only an explicit null skips it, leaving the value unset.
    if (const Json* s = champ_de(r, "sha256"); s == nullptr || !s->is_null()) {
      const std::string& h = texte(r, "sha256");
      if (h.size() != 64 || h.find_first_not_of("0123456789abcdef") != std::string::npos)
        erreur("a \"sha256\" of 64 lower-case hexadecimal digits, or null", montre(r["sha256"]));
      e.sha256 = h;
    }
    // The batch's own choices among its overrides: its runs and its breeding.
    const ReglagesLot reglages = reglages_lot(surcharges);
    e.nb_courses = entier<int>(r, "runs");
    // The number of runs is recorded and also follows from the overrides, and the two must agree.
    // It is then what lit() loops on.
    if (e.nb_courses != reglages.nb_courses)
      erreur(
          Plateforme::formate("a batch of %d runs%s", reglages.nb_courses,
                              reglages.nb_courses == nb_courses_lot ? "" : ", as --set runs says"),
          montre(r["runs"]));
    // Without a breeding override the batch's name decides: crossover for "test51", mutation for
    // any other.
    const Schema schema =
        reglages.schema.value_or(e.lot == "test51" ? Schema::Croisement : Schema::Mutation);
    if (e.schema != (schema == Schema::Mutation ? "mutation" : "crossover"))
      erreur(Plateforme::formate("\"breeding\": \"%s\", as %s says",
                                 schema == Schema::Mutation ? "mutation" : "crossover",
                                 reglages.schema ? "--set breeding" : "the batch routine"),
             montre(r["breeding"]));
    if (const Json* g = champ_de(r, "first_seed"); g == nullptr || !g->is_null())
      e.graine = entier<std::uint64_t>(r, "first_seed");
    e.jobs = entier<int>(r, "jobs", 0);
    e.courses_a_la_fois = entier<int>(r, "runs_at_a_time", 1);
    e.debut = texte(r, "started");
    const Json* p = champ_de(r, "parameters");
    if (p == nullptr || (!p->is_null() && !p->is_object()))
      manque(r, "parameters", "a \"parameters\" object, or null");
    if (p->is_object()) {
      // Needs the rows that record() has just taken from the parser. Without parameters no
      // configuration is set, and the later checks against the generation limit and the optimum
      // are skipped.
      e.configuration = ConfigurationLot{configuration(r, *p, surcharges), e.schema};
    } else if (const Json* g = champ_de(r, "grid"); g == nullptr || !g->is_null()) {
      manque(r, "grid", "a null \"grid\" with null \"parameters\"");
    }
    consomme();
    // Taken after consomme so that it includes the opening line: it is the offset at which the
    // records of run 0 start.
    j_.octets_ouverture = j_.octets;
  }

  // The recorded configuration, checked as the configuration reader checks a
  // file: its eleven lines and grid are given to that reader as a file's text.
  parametres configuration(const Json& r, const Json& p, std::span<const Surcharge> surcharges) {
    // The values are first compared with each other and with the overrides, then written out as a
    // configuration text and read back. What is returned is the reader's result, grid included,
    // and not the values in lus.
    parametres lus;
    for (const Champ& f : champs) lus.*f.membre = entier<int>(p, f.cle);
    const char* attendu_grille =
        "a \"grid\" with its \"width\", \"height\", \"cells_to_visit\" and \"rows\"";
    const Json* g = champ_de(r, "grid");
    if (g == nullptr || !g->is_object()) manque(r, "grid", attendu_grille);
    const Json* rangees = champ_de(*g, "rows");
    if (rangees == nullptr || !rangees->is_array()) manque(*g, "rows", attendu_grille);
    const int largeur = entier<int>(*g, "width");
    const int hauteur = entier<int>(*g, "height");
    if (largeur != lus.largeur || hauteur != lus.hauteur)
      erreur(
          Plateforme::formate("a grid of the parameters' %d x %d cells", lus.largeur, lus.hauteur),
          Plateforme::formate("\"width\": %d, \"height\": %d", largeur, hauteur));
    const std::size_t nb = nb_rangees_;
    const std::size_t large = largeur_rangees_;
    // Negative sizes are brought to 0, as converting them to size_t would give huge numbers. With
    // no rows the width read is 0 and says nothing, so it is compared only when there is at least
    // one row.
    if (nb != static_cast<std::size_t>(std::max(hauteur, 0)) ||
        (nb > 0 && large != static_cast<std::size_t>(std::max(largeur, 0))))
      erreur(Plateforme::formate("%d \"rows\" of %d cells, the grid's height and width", hauteur,
                                 largeur),
             Plateforme::formate("%zu rows of %zu cells", nb, large));
    for (const Surcharge& s : surcharges)
      if (!est_reglage_lot(s) && lus.*champs[static_cast<std::size_t>(s.champ)].membre != s.valeur)
        erreur(Plateforme::formate("\"%s\": %d, as the override %s sets it",
                                   champs[static_cast<std::size_t>(s.champ)].cle, s.valeur,
                                   s.texte.c_str()),
               montre(p[champs[static_cast<std::size_t>(s.champ)].cle]));
    // The configuration reader's own checks, on the recorded values as a file.
    std::string fichier;
    for (const Champ& f : champs)
      fichier += Plateforme::formate("%s: %d\n", f.libelle, lus.*f.membre);
    if (nb > 0) {
      // Two bytes a cell and one for each row's line feed: a grid of 5 by 5 takes 55 bytes.
      fichier.reserve(fichier.size() + cellules_.size() * 2 + nb);
      for (std::size_t y = 0; y < nb; ++y) {
        for (std::size_t x = 0; x < large; ++x) {
          fichier += cellules_[y * large + x];
          // The blank is needed after the last cell too: a row whose last cell is followed
          // directly by its line feed makes the configuration reader throw the next line away,
          // which would lose every other row.
          fichier += ' ';
        }
        fichier += '\n';
      }
    }
    parametres c;
    try {
      // The temporary content lives until the call returns, which covers the reader's need to have
      // it in place. No stream is given for warnings.
      c = lire_configuration(nom_ + " (its recorded configuration)",
                             ContenuConfiguration{std::move(fichier), false}, nullptr);
    } catch (const ErreurConfiguration& x) {
      erreur("a recorded configuration that the configuration reader takes", x.what());
    }
    // Swapping with an empty string gives the memory back at once, where clear() would keep the
    // capacity for the rest of the reading; the grid is now held in c.
    std::string().swap(cellules_);
    const int a_visiter = Eval::nb_cases_a_visiter(c.grille);
    if (entier<int>(*g, "cells_to_visit") != a_visiter)
      erreur(Plateforme::formate("\"cells_to_visit\": %d, the grid's", a_visiter),
             montre((*g)["cells_to_visit"]));
    // Widened before multiplying, as the product of two ints may not fit an int. With 4 trials and
    // 50 adjacent cells the optimum is 200.
    const long long optimum = static_cast<long long>(c.nb_essais) * c.nb_adj;
    if (entier<long long>(r, "optimum") != optimum)
      erreur(Plateforme::formate("\"optimum\": %lld, nb_essais x nb_adj", optimum),
             montre(r["optimum"]));
    optimum_ = optimum;
    return c;
  }

  const parametres* parametres_lus() const {
    return j_.entete.configuration ? &j_.entete.configuration->p : nullptr;
  }

  // The generation and run records of run k; false when an unfinished log
  // ends before its run record.
  bool lit_course(int k) {
    // Every recorded best is at least 0, so starting from -1 makes the first generation set the
    // record.
    course_record_ = -1;
    generation_record_ = 0;
    Commun::CourseLue e;
    e.numero = k;
    e.ligne_entete = j_.nb_lignes + 1;
    CourseJournal course;
    course.numero = k;
    course.premiere_ligne = j_.nb_lignes + 1;
    const std::optional<std::uint64_t> premiere = j_.entete.graine;
    const parametres* p = parametres_lus();
    for (;;) {
      // The number of generations read so far is also the number of the next one expected, so
      // records must come in order from 0 without gaps.
      const int g = course.generations;
      const std::string attendu =
          Plateforme::formate("the generation record %d of run %d or its run record", g, k);
      // When this returns nothing the run is dropped: it joins j_.courses only after its run
      // record. The generation lines already consumed still count in the totals, which is why
      // octets_fin is kept for each complete run.
      const std::optional<Json> lu = record(attendu);
      if (!lu) return false;
      const Json& r = *lu;
      const bool fin = *r.find("record") == "run";
      if (!fin && *r.find("record") != "generation")
        erreur(attendu, "a \"" + genre(r) + "\" record");
      if (entier<int>(r, "run") != k) erreur(attendu, "a record of run " + montre(r["run"]));
      const std::uint64_t s = entier<std::uint64_t>(r, "seed");
      // Run k of a log with a first seed has seed first_seed + k; every record
      // of a run has the seed of its first.
      const std::optional<std::uint64_t> voulue =
          g > 0      ? std::optional(course.graine)
          : premiere ? std::optional(*premiere + static_cast<std::uint64_t>(k))
                     : std::nullopt;
      // With a first seed of 100, run 3 must have seed 103 in its first record and keep it after.
      // Without a first seed, the first record's seed is accepted as it is and binds the rest of
      // the run.
      if (voulue && s != *voulue)
        erreur(Plateforme::formate("the seed %llu of run %d",
                                   static_cast<unsigned long long>(*voulue), k),
               montre(r["seed"]));
      course.graine = s;
      // A run record may come first, with no generation before it; lit_fin then checks whether
      // that is allowed.
      if (fin) {
        lit_fin(r, e, course);
        break;
      }
      if (course.succes)
        erreur(Plateforme::formate("the run record of run %d after its optimal generation", k));
      if (entier<int>(r, "generation") != g)
        erreur(Plateforme::formate("the record of generation %d", g),
               "generation " + montre(r["generation"]));
      // Generations count from 0, so with a max_gen of 50 the last record accepted is number 49.
      if (p != nullptr && g >= p->max_gen)
        erreur(
            Plateforme::formate("the run record of run %d after its %d generations", k, p->max_gen),
            "a generation record");
      const int meilleur = entier<int>(r, "best", 0);
      const double moyenne = reel(r, "mean");
      const int haut = entier<int>(r, "tallest", 0);
      const double haut_moyen = reel(r, "mean_height");
      const long long noeuds = entier<long long>(r, "nodes", 0);
      const bool reduction = booleen(r, "reduction");
      std::optional<int> taux;
      if (const Json* t = champ_de(r, "mutation_rate"); t == nullptr || !t->is_null())
        taux = entier<int>(r, "mutation_rate");
      const double secondes = reel(r, "elapsed");
      const std::optional<DetailGeneration> detail = lit_repartition(r, meilleur, haut);
      // Strictly greater, so a tie keeps the earlier generation: bests of 3, 5 and 5 leave a
      // record of 5 reached in generation 1. lit_meilleur compares the run's best program with
      // this pair.
      if (meilleur > course_record_) {
        course_record_ = meilleur;
        generation_record_ = g;
      }
      const bool optimal = booleen(r, "optimal");
      // The optimum is known only when the log records its parameters; otherwise the flag is taken
      // as it stands.
      if (p != nullptr && optimal != (meilleur == optimum_))
        erreur(Plateforme::formate("\"optimal\": %s, as the best score %d is %s the optimum %lld",
                                   meilleur == optimum_ ? "true" : "false", meilleur,
                                   meilleur == optimum_ ? "" : "not", optimum_),
               montre(r["optimal"]));
      // The options decide only what is stored. The fields have been read and checked either way,
      // so a log is accepted or refused alike with or without them.
      if (o_.statistiques) e.generations.push_back({g, meilleur, moyenne, haut, haut_moyen});
      if (o_.details) course.details.push_back({noeuds, reduction, taux, secondes, detail});
      if (optimal) course.succes = g;
      ++course.generations;
      consomme();
    }
    e.succes = course.succes;
    // lit_fin has consumed the run record, so these are the line of that record and the offset
    // just after it.
    course.ligne_fin = j_.nb_lignes;
    course.octets_fin = j_.octets;
    j_.courses.push_back(std::move(course));
    j_.lot.courses.push_back(std::move(e));
    j_.lot.nb_lignes = j_.nb_lignes;
    return true;
  }

  // The run record of run e, which must agree with its generations.
  void lit_fin(const Json& r, Commun::CourseLue& e, CourseJournal& course) {
    const bool succes = booleen(r, "success");
    if (succes != course.succes.has_value())
      erreur(course.succes ? "a run record with \"success\": true after an optimal generation"
                           : "a run record with \"success\": false (no generation was optimal)",
             montre(r["success"]));
    if (course.succes) {
      if (entier<int>(r, "generation") != *course.succes)
        erreur(Plateforme::formate("the generation %d of the optimal programs", *course.succes),
               montre(r["generation"]));
    } else if (const Json* g = champ_de(r, "generation"); g == nullptr || !g->is_null()) {
      manque(r, "generation", "\"generation\": null in the run record of a failed run");
    }
    if (entier<long long>(r, "generations") != course.generations)
      erreur(Plateforme::formate("\"generations\": %d, the generation records read",
                                 course.generations),
             montre(r["generations"]));
    // Must come before the count of generations is compared with max_gen: it sets course.borne,
    // which is what excuses a failed run for stopping early.
    lit_issue(r, course);
    e.borne =
        course.borne ? std::optional<std::string>(nom_borne(course.borne->borne)) : std::nullopt;
    if (const parametres* p = parametres_lus(); p != nullptr && !course.succes && !course.borne &&
                                                course.generations != std::max(p->max_gen, 0))
      erreur(Plateforme::formate("the generation record %d of run %d (a failed run makes all "
                                 "its %d generations, unless a bound ends it)",
                                 course.generations, course.numero, p->max_gen),
             "its run record");
    // A success in generation 0 also gives 0, so this number alone cannot tell it from a failure;
    // course.succes can.
    course.resultat = entier<int>(r, "result");
    if (course.resultat != course.succes.value_or(0))
      erreur(Plateforme::formate("\"result\": %d, the generation of its success or 0",
                                 course.succes.value_or(0)),
             montre(r["result"]));
    course.secondes = reel(r, "elapsed");
    lit_meilleur(r, course);
    const Json* optimaux = champ_de(r, "optimal");
    if (optimaux == nullptr || !optimaux->is_array())
      manque(r, "optimal", "an \"optimal\" list in the run record");
    // Success and a non-empty list must go together: either one without the other is refused.
    if (course.succes.has_value() != !optimaux->empty())
      erreur(course.succes ? "the optimal programs of a successful run"
                           : "no optimal program in a failed run",
             Plateforme::formate("%zu programs", optimaux->size()));
    for (const Json& o : *optimaux) {
      if (!o.is_object()) erreur("an optimal program object", montre(o));
      const bool verifie = booleen(o, "verified");
      const bool simple = booleen(o, "simplified_verified");
      ++e.nb_rapports;
      if (!verifie) ++e.nb_rapports_non_optimaux;
      for (const bool simplifie : {false, true}) {
        const std::string& t = texte(o, simplifie ? "simplified" : "program");
        // The text field is required even when the programs are not asked for; only its parsing is
        // skipped.
        if (!o_.programmes) continue;
        Commun::ProgDuLot pr;
        try {
          pr.pgm = Util::lire_prog(t);
        } catch (const Util::ErreurLecture& x) {
          erreur("an optimal program in the compact notation", x.what());
        }
        // The run record is not consumed yet, so its line is one past the count. Both forms of a
        // program, the full one first and then the simplified one, carry that same line.
        pr.ligne = static_cast<long long>(j_.nb_lignes + 1);
        pr.test = e.numero;
        pr.simplifie = simplifie;
        pr.verdict = simplifie
                         ? (simple ? "Version simplifiee" : "Version simplifiee incorrecte...")
                         : (verifie ? "OK" : "Programme non optimal");
        j_.progs.push_back(std::move(pr));
      }
    }
    consomme();
  }

  // The spread of a generation record whose best score is meilleur and tallest
  // program haut, when it has one (logs of older versions have none): each
  // figure within what the others allow.
  std::optional<DetailGeneration> lit_repartition(const Json& r, int meilleur, int haut) const {
    // This field stands for the whole group: without it there is no spread, and with it all the
    // other fields become required.
    if (champ_de(r, "score_sd") == nullptr) return std::nullopt;
    DetailGeneration d;
    d.scores.ecart_type = reel(r, "score_sd");
    // The upper limit is the best score, so the minimum cannot pass it. The median is then held
    // between the two: with a minimum of 2 and a best of 9, a median of 9.5 is refused.
    d.scores.minimum = entier<long long>(r, "score_min", 0, meilleur);
    d.scores.mediane = reel(r, "score_median");
    if (d.scores.mediane < static_cast<double>(d.scores.minimum) || d.scores.mediane > meilleur)
      erreur(Plateforme::formate("a \"score_median\" from \"score_min\" %lld to \"best\" %d",
                                 d.scores.minimum, meilleur),
             montre(r["score_median"]));
    d.taille_moyenne = reel(r, "size_mean");
    d.tailles.ecart_type = reel(r, "size_sd");
    // Read before the minimum, as it is the upper limit for both the smallest size and the best
    // program's.
    d.taille_max = entier<long long>(r, "size_max", 1);
    d.tailles.minimum = entier<long long>(r, "size_min", 1, d.taille_max);
    d.tailles.mediane = reel(r, "size_median");
    d.taille_meilleur = entier<long long>(r, "best_size", d.tailles.minimum, d.taille_max);
    // The height is at least 1 and at most the generation's tallest, so a spread recorded with a
    // tallest of 0 is refused.
    d.haut_meilleur = entier<int>(r, "best_height", 1, haut);
    for (const double x : {d.tailles.mediane, d.taille_moyenne})
      if (x < static_cast<double>(d.tailles.minimum) || x > static_cast<double>(d.taille_max))
        erreur(Plateforme::formate("a mean and a median size from \"size_min\" %lld to "
                                   "\"size_max\" %lld",
                                   d.tailles.minimum, d.taille_max),
               Plateforme::formate("%g", x));
    return d;
  }

  // The run's best program ("best", absent from logs of older versions): the
  // first of the best score of its generation records, in the first
  // generation that reached it, of the size and height its text has.
  void lit_meilleur(const Json& r, CourseJournal& course) {
    const Json* b = champ_de(r, "best");
    if (b == nullptr) return;
    // Null is right only for a run without generations, and an object only for a run with some.
    if (b->is_null()) {
      if (course.generations > 0)
        erreur("a \"best\" program in the run record of a run that printed generations", "null");
      return;
    }
    if (!b->is_object()) manque(r, "best", "a \"best\" object, or null");
    if (course.generations == 0)
      erreur("\"best\": null for a run that printed no generation", montre(*b));
    MeilleurCourse m;
    m.score = entier<int>(*b, "score", 0);
    m.generation = entier<int>(*b, "generation", 0);
    m.taille = entier<long long>(*b, "size", 1);
    m.haut = entier<int>(*b, "height", 1);
    // Both numbers are recomputed from the generation records, so a best program from a later
    // generation of equal score is refused.
    if (m.score != course_record_ || m.generation != generation_record_)
      erreur(Plateforme::formate("the best program of score %d, first reached in generation %d",
                                 course_record_, generation_record_),
             Plateforme::formate("score %d in generation %d", m.score, m.generation));
    const std::string& t = texte(*b, "program");
    // The size and height are compared with the text only here, as that needs the program parsed.
    // Without the option they are kept as recorded, within their ranges.
    if (o_.programmes) {
      Typage::prog pgm;
      try {
        pgm = Util::lire_prog(t);
      } catch (const Util::ErreurLecture& x) {
        erreur("a best program in the compact notation", x.what());
      }
      if (Typage::taille(pgm) != m.taille || Typage::haut_prog(pgm) != m.haut)
        erreur(Plateforme::formate("a best program of %lld nodes and height %d, as recorded",
                                   m.taille, m.haut),
               Plateforme::formate("one of %ld nodes and height %d", Typage::taille(pgm),
                                   Typage::haut_prog(pgm)));
      m.programme = t;
    }
    course.meilleur = std::move(m);
  }

  // How the run ended ("ended", absent from logs of older versions) and the
  // bound that ended it ("bound"), which must agree with its records: a bound
  // is met in the generation after the last one recorded.
  void lit_issue(const Json& r, CourseJournal& course) {
    const Json* fin = champ_de(r, "ended");
    // Without this field no bound is set, so a failed run is then held to its full number of
    // generations when the parameters are known.
    if (fin == nullptr) return;
    const std::string attendu =
        course.succes ? "\"ended\": \"optimum\" (the run found an optimal program)"
                      : "\"ended\": \"generations\" or the name of a bound (\"node_bound\", "
                        "\"memory_bound\", \"height_bound\") for a failed run";
    if (!fin->is_string()) erreur(attendu, montre(*fin));
    const std::string& nom = fin->get_ref<const std::string&>();
    const std::optional<Borne> borne = borne_nommee(nom);
    // For a success only "optimum" is accepted; for a failure, "generations" or a name that
    // borne_nommee knows.
    if (course.succes ? nom != "optimum" : nom != "generations" && !borne)
      erreur(attendu, montre(*fin));
    const Json* b = champ_de(r, "bound");
    // With no bound the "bound" field must still be there, and be null.
    if (!borne) {
      if (b == nullptr || !b->is_null())
        manque(r, "bound", "\"bound\": null for a run that no bound ended");
      return;
    }
    if (b == nullptr || !b->is_object())
      manque(r, "bound", "a \"bound\" object with the figures of the bound that ended the run");
    Depassement d;
    d.borne = *borne;
    d.generation = entier<int>(*b, "generation", 0);
    d.limite = entier<long long>(*b, "limit", 0);
    d.valeur = entier<long long>(*b, "value", 0);
    // After 12 recorded generations, numbered 0 to 11, the bound must have been met in generation
    // 12, which has no record of its own.
    if (d.generation != course.generations)
      erreur(Plateforme::formate("the bound met in generation %d, after the %d generations "
                                 "recorded",
                                 course.generations, course.generations),
             "generation " + montre((*b)["generation"]));
    // Equality is allowed: a bound may be met in generation max_gen, just after the last one that
    // can be recorded.
    if (const parametres* p = parametres_lus(); p != nullptr && d.generation > p->max_gen)
      erreur(Plateforme::formate("a bound met by generation %d, the run's budget", p->max_gen),
             "generation " + montre((*b)["generation"]));
    // A bound is passed only when exceeded: with a limit of 1000, a value of 1000 is refused and
    // 1001 is accepted.
    if (d.valeur <= d.limite)
      erreur(Plateforme::formate("a \"value\" above the \"limit\" %lld it passed", d.limite),
             montre((*b)["value"]));
    course.borne = d;
  }

  bool lit_resume() {
    const std::string attendu = "the summary record {\"record\": \"summary\", ...}";
    const std::optional<Json> lu = record(attendu);
    if (!lu) return false;
    const Json& r = *lu;
    if (*r.find("record") != "summary") erreur(attendu, "a \"" + genre(r) + "\" record");
    ResumeJournal s;
    int trouves = 0, reussis = 0;
    long long somme = 0;
    // The figures of the summary are computed again from the runs read, and the recorded ones must
    // equal them.
    for (const CourseJournal& course : j_.courses) {
      s.resultats.push_back(course.resultat);
      // Two different counts: a success in generation 0 has a result of 0, so it counts among the
      // successful runs but not among those found, nor in the mean.
      if (course.resultat > 0) {
        ++trouves;
        somme += course.resultat;
      }
      if (course.succes) ++reussis;
    }
    const Json* resultats = champ_de(r, "results");
    if (resultats == nullptr || *resultats != Json(s.resultats))
      erreur("the results " + Json(s.resultats).dump() + " of the run records",
             resultats != nullptr ? resultats_lus(*resultats) : std::string("none"));
    s.trouves = entier<int>(r, "found");
    if (s.trouves != trouves)
      erreur(Plateforme::formate("\"found\": %d, the runs of a positive result", trouves),
             montre(r["found"]));
    // Results of 4, 0 and 7 give 2 runs found, a sum of 11 and a mean of 5.5. When the quotient is
    // not finite, the recorded mean must be null.
    const double moyenne = quotient(static_cast<double>(somme), static_cast<double>(trouves));
    s.generation_moyenne = reel_ou_nul(r, "mean_generation");
    if (s.generation_moyenne.has_value() != std::isfinite(moyenne) ||
        (s.generation_moyenne && *s.generation_moyenne != moyenne))
      erreur("the \"mean_generation\" " +
                 Json(std::isfinite(moyenne) ? Json(moyenne) : Json()).dump() +
                 " of the run records",
             montre(r["mean_generation"]));
    s.courses_reussies = entier<int>(r, "successful_runs");
    if (s.courses_reussies != reussis)
      erreur(Plateforme::formate("\"successful_runs\": %d, the successful runs", reussis),
             montre(r["successful_runs"]));
    s.secondes = reel(r, "elapsed");
    // The processor time is optional; the elapsed time is not.
    if (champ_de(r, "cpu") != nullptr) s.secondes_cpu = reel(r, "cpu");
    j_.resume = std::move(s);
    consomme();
    return true;
  }

  std::streambuf& tampon_;
  const std::string& nom_;
  OptionsJournal o_;
  LigneLue ligne_;
  bool ligne_prete_ = false;  // ligne_ holds the next line, not yet part of what was read
  bool fin_ = false;
  std::size_t octets_ligne_ = 0;
  // Set only when the log records its parameters, and used only under that same condition.
  long long optimum_ = 0;
  int course_record_ = -1;     // the best score of the run being read, so far
  int generation_record_ = 0;  // the first generation that reached it
  std::string cellules_;       // the opening record's grid rows
  std::size_t nb_rangees_ = 0;
  std::size_t largeur_rangees_ = 0;
  JournalLu j_;
};

}  // namespace

bool est_journal(std::string_view texte) {
  // Looks at the first character that is not blank and parses nothing: a true answer does not mean
  // that the log is valid. An empty or blank text gives false.
  const std::size_t p = texte.find_first_not_of(" \t\r\n");
  return p != std::string_view::npos && texte[p] == '{';
}

JournalLu lire_journal_flux(std::istream& in, const std::string& nom, const OptionsJournal& o) {
  JournalLu j = Lecteur(in, nom, o).lit();
  if (in.bad()) throw Commun::ErreurLot(nom + ": read error");
  return j;
}

JournalLu lire_journal_texte(std::string_view texte, const std::string& nom,
                             const OptionsJournal& o) {
  TamponMemoire t(texte);
  std::istream in(&t);
  return Lecteur(in, nom, o).lit();
}

JournalLu lire_journal(const std::filesystem::path& chemin, const OptionsJournal& o) {
  TamponFichier t(ouvre_fichier(chemin));
  std::istream in(&t);
  const std::string nom = Plateforme::nom_affichable(chemin.string());
  JournalLu j = Lecteur(in, nom, o).lit();
  // Lecteur takes a failed read for the end of the input, and when unfinished logs are accepted it
  // would return a shortened result as if the batch had stopped there. Asking the buffer
  // afterwards turns that into an error.
  if (t.erreur()) throw Commun::ErreurLot(nom + ": read error: " + std::strerror(t.code()));
  return j;
}

EnteteJournal lire_entete_journal(const std::filesystem::path& chemin) {
  TamponFichier t(ouvre_fichier(chemin));
  std::istream in(&t);
  const std::string nom = Plateforme::nom_affichable(chemin.string());
  // Only the opening line is parsed and checked, so this succeeds on a log whose later records are
  // incomplete or wrong.
  return Lecteur(in, nom, {}).lit_entete();
}

EtatJournal etat_du_journal(const std::filesystem::path& chemin) {
  return fin_du_journal(chemin).etat;
}

FinJournal fin_du_journal(const std::filesystem::path& chemin) {
  struct ::stat s {};
  // lstat does not follow links, so a link to nothing is not reported as absent. It goes on to
  // ouvre_fichier, which throws, as for any other failure to reach the file.
  if (::lstat(chemin.c_str(), &s) != 0 && errno == ENOENT) return {EtatJournal::Absent, {}};
  // The closing record is a few hundred bytes: the file's last 64 KiB hold it.
  constexpr off_t fenetre = 64 << 10;
  const int fd = ouvre_fichier(chemin);
  std::string fin;
  struct ::stat f {};
  if (::fstat(fd, &f) == 0) {
    // A file of 100000 bytes is read from offset 34464; one shorter than the window is read from
    // its start.
    const off_t debut = std::max<off_t>(0, f.st_size - fenetre);
    fin.resize(static_cast<std::size_t>(f.st_size - debut));
    std::size_t lus = 0;
    // pread may return fewer bytes than asked, so it is repeated from where it stopped. A file
    // that has shrunk since fstat returns 0 and ends the loop, and the text is then cut to what
    // was read.
    while (lus < fin.size()) {
      const ssize_t n =
          ::pread(fd, fin.data() + lus, fin.size() - lus, debut + static_cast<off_t>(lus));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      lus += static_cast<std::size_t>(n);
    }
    fin.resize(lus);
    // When the window starts inside the file and holds no line feed, it is the middle of one long
    // line, with nothing in it that can be taken for a record.
    if (debut > 0 && fin.find('\n') == std::string::npos) fin.clear();
  }
  ::close(fd);
  // A record counts only with its line feed, so a last line still being written makes the log
  // unfinished, as does an empty file.
  if (fin.empty() || fin.back() != '\n') return {EtatJournal::Inacheve, {}};
  fin.pop_back();
  // With the final line feed removed, the last one left is the end of the line before; with none,
  // the whole text is a single line.
  const std::size_t saut = fin.rfind('\n');
  const std::string derniere = saut == std::string::npos ? fin : fin.substr(saut + 1);
  Json r;
  Analyseur a(r);
  // Only this last line is parsed, so the state says how the log ends and not whether the records
  // before it agree. A line that does not parse gives the unfinished state instead of an
  // exception.
  if (!Json::sax_parse(derniere.begin(), derniere.end(), &a, Json::input_format_t::json, true,
                       false) ||
      !r.is_object())
    return {EtatJournal::Inacheve, {}};
  const auto g = r.find("record");
  if (g == r.end() || !g->is_string()) return {EtatJournal::Inacheve, {}};
  if (*g == "summary") {
    const auto e = r.find("elapsed");
    // An absent or unusable time does not change the state: the log is still finished, only
    // without its duration.
    if (e != r.end() && e->is_number() && std::isfinite(e->get<double>()) && e->get<double>() >= 0)
      return {EtatJournal::Fini, e->get<double>()};
    return {EtatJournal::Fini, {}};
  }
  if (*g == "error") return {EtatJournal::Echoue, {}};
  return {EtatJournal::Inacheve, {}};
}

std::string difference_configurations(const ConfigurationLot& a, const std::string& nom_a,
                                      const ConfigurationLot& b, const std::string& nom_b) {
  // Compared only when both are known; a configuration without a breeding is not held to differ
  // from one that has it.
  if (a.schema && b.schema && *a.schema != *b.schema)
    return "the breeding is " + *a.schema + " in " + nom_a + " and " + *b.schema + " in " + nom_b;
  for (const Champ& f : champs) {
    // Only the first difference is reported, in the order of the table. The width and height are
    // in it, so grids of different recorded sizes are usually told apart here, before their cells
    // are.
    if (a.p.*f.membre != b.p.*f.membre)
      return Plateforme::formate("%s is %d in %s and %d in %s", f.libelle, a.p.*f.membre,
                                 nom_a.c_str(), b.p.*f.membre, nom_b.c_str());
  }
  // Grids are indexed by column and then by row. A cell outside gives -1, which differs from both
  // free and wall, so grids of unequal extent can be compared without reading past either.
  const auto cellule = [](const Eval::grille& g, std::size_t x, std::size_t y) {
    return x < g.size() && y < g[x].size() ? g[x][y] : -1;
  };
  const std::size_t largeur = std::max(a.p.grille.size(), b.p.grille.size());
  // Row by row, so the difference reported is the topmost one and, within its row, the leftmost.
  // The loop has no limit of its own: it ends at the first row where neither grid has a cell, at
  // once when both are empty.
  for (std::size_t y = 0;; ++y) {
    bool reste = false;
    for (std::size_t x = 0; x < largeur; ++x) {
      const int ca = cellule(a.p.grille, x, y), cb = cellule(b.p.grille, x, y);
      reste = reste || ca >= 0 || cb >= 0;
      if (ca != cb) {
        const auto nom = [](int c) { return c == 0 ? "free" : c > 0 ? "a wall" : "outside"; };
        return Plateforme::formate("the grids differ at cell (%zu,%zu): %s in %s, %s in %s", x, y,
                                   nom(ca), nom_a.c_str(), nom(cb), nom_b.c_str());
      }
    }
    if (!reste) break;
  }
  // An empty text means that no difference was found.
  return {};
}

}  // namespace Experience
