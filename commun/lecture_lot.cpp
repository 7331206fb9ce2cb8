// Reading a batch's printed output back: a line-by-line state machine over run
// headers, statistics lines, optimal-program reports and the summary. Every
// printed field must be exactly what the batch's printf format writes for the
// value read, so text that merely looks alike is refused.
#include "commun/lecture_lot.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include "platform/sortie.hpp"

namespace Commun {

namespace {

constexpr std::string_view entete_fmt = "----------====test %d====---------";
constexpr std::string_view stat_fmt =
    "Generation %2d : score max=%3d moy=%3.1f / haut max=%2d moy=%2.1f";
constexpr std::string_view reduction = "Programmes trop longs -> reduction ";
constexpr std::string_view optimaux = "Programme(s) optimal(s) trouve(s):";
constexpr std::string_view tirets = "-------------------";
constexpr std::string_view verification = "Verification du programme optimal";
constexpr std::string_view parcours_fmt = "Parcours non complet a la position (%d,%d)";
constexpr std::string_view ok = "OK";
constexpr std::string_view non_optimal = "Programme non optimal";
constexpr std::string_view simplifiee = "Version simplifiee";
constexpr std::string_view simplifiee_incorrecte = "Version simplifiee incorrecte...";
constexpr std::string_view resume_fmt = "%2d | %2d";
constexpr std::string_view moyenne_fmt = "Generation moy : %f";
constexpr std::string_view compte_fmt = "%d pgm trouves sur %d essais";
// The last line of a run that a bound of the run ended, its bound named by one
// of mots_bornes, then the generation and what passed the bound.
constexpr std::string_view borne_debut = "Run ended by the ";
constexpr std::string_view borne_fmt = " bound in generation %d (a failed run): ";
constexpr std::string_view mots_bornes[] = {"node", "memory", "height"};

// The values of the fields of a line that matched a format, in order.
struct Champs {
  std::vector<int> entiers;
  std::vector<double> reels;
};

bool est_chiffre(char c) {
  return c >= '0' && c <= '9';
}

// Matches ligne against fmt, literal text and the conversions %d, %Nd, %f and
// %N.Mf. A field is taken as blanks then a number, and must be exactly the
// text printf gives for the number read (width, padding, rounding).
std::optional<Champs> filtre(std::string_view ligne, std::string_view fmt) {
  Champs c;
  std::size_t p = 0;
  std::size_t f = 0;
  while (f < fmt.size()) {
    if (fmt[f] != '%') {
      if (p >= ligne.size() || ligne[p] != fmt[f]) return std::nullopt;
      ++p;
      ++f;
      continue;
    }
    const std::size_t fin = fmt.find_first_of("df", f);
    const std::string conversion(fmt.substr(f, fin - f + 1));
    f = fin + 1;
    const std::size_t debut = p;
    while (p < ligne.size() && ligne[p] == ' ') ++p;
    std::size_t q = p;
    if (conversion.back() == 'd') {
      if (q < ligne.size() && ligne[q] == '-') ++q;
      const std::size_t chiffres = q;
      while (q < ligne.size() && est_chiffre(ligne[q])) ++q;
      if (q == chiffres) return std::nullopt;
      int v = 0;
      const auto [fin_nombre, erreur] = std::from_chars(ligne.data() + p, ligne.data() + q, v);
      if (erreur != std::errc{} || fin_nombre != ligne.data() + q) return std::nullopt;
      if (Plateforme::formate(conversion.c_str(), v) != ligne.substr(debut, q - debut))
        return std::nullopt;
      c.entiers.push_back(v);
    } else {
      constexpr std::string_view jeu = "+-.0123456789eEinfaINFA";
      while (q < ligne.size() && jeu.find(ligne[q]) != std::string_view::npos) ++q;
      if (q == p) return std::nullopt;
      const std::string jeton(ligne.substr(p, q - p));
      char* fin_nombre = nullptr;
      const double v = std::strtod(jeton.c_str(), &fin_nombre);
      if (fin_nombre != jeton.c_str() + jeton.size()) return std::nullopt;
      if (Plateforme::formate(conversion.c_str(), v) != ligne.substr(debut, q - debut))
        return std::nullopt;
      c.reels.push_back(v);
    }
    p = q;
  }
  if (p != ligne.size()) return std::nullopt;
  return c;
}

// The characters of a printed program: parentheses, blanks and the letters
// and digits of the element labels.
bool caractere_programme(char c) {
  constexpr std::string_view jeu = "() SIOUETNnordsuet01";
  return jeu.find(c) != std::string_view::npos;
}

// The line as quoted in a message: its first 70 bytes, each byte that does
// not print (a NUL would cut the message short) written as \xHH.
std::string extrait(std::string_view ligne) {
  constexpr std::size_t limite = 70;
  std::string s;
  for (const char c : ligne.substr(0, limite)) {
    if (std::isprint(static_cast<unsigned char>(c)) != 0)
      s += c;
    else
      s += Plateforme::formate("\\x%02x", static_cast<unsigned char>(c));
  }
  if (ligne.size() > limite) s += "...";
  return "\"" + s + "\"";
}

// The lines of a batch output, one at a time: only the current one is held.
// A carriage return before a line feed is dropped; a line longer than
// max_octets_ligne_lot ends the reading.
class Lignes {
 public:
  virtual ~Lignes() = default;
  // The next line into ligne; false at the end of the input.
  virtual bool suivante(std::string& ligne) = 0;
};

class LignesTexte : public Lignes {
 public:
  explicit LignesTexte(std::string_view texte) : texte_(texte) {}
  bool suivante(std::string& ligne) override {
    if (debut_ >= texte_.size()) return false;
    std::size_t fin = texte_.find('\n', debut_);
    if (fin == std::string_view::npos) fin = texte_.size();
    ligne.assign(texte_.substr(debut_, std::min(fin - debut_, max_octets_ligne_lot + 1)));
    debut_ = fin + 1;
    return true;
  }

 private:
  std::string_view texte_;
  std::size_t debut_ = 0;
};

class LignesFlux : public Lignes {
 public:
  explicit LignesFlux(std::istream& in) : in_(*in.rdbuf()), flux_(in) {}
  bool suivante(std::string& ligne) override {
    using Traits = std::char_traits<char>;
    ligne.clear();
    if (Traits::eq_int_type(in_.sgetc(), Traits::eof())) {
      verifie();
      return false;
    }
    for (int c = in_.sbumpc(); !Traits::eq_int_type(c, Traits::eof()) && c != '\n';
         c = in_.sbumpc()) {
      // One byte past the bound is kept, so that the reader sees the line is too long.
      if (ligne.size() <= max_octets_ligne_lot)
        ligne += static_cast<char>(c);
      else
        break;
    }
    verifie();
    return true;
  }

 private:
  void verifie() const {
    if (flux_.bad()) throw std::ios_base::failure("read error");
  }
  std::streambuf& in_;
  std::istream& flux_;
};

class Lecteur {
 public:
  Lecteur(Lignes& lignes, const std::string& nom) : source_(lignes), nom_(nom) { charge(); }

  LotLu lit() {
    for (int k = 0;; ++k) {
      if (k > 0 && debut_resume()) break;
      lit_entete(k);
      lit_course(k);
    }
    lit_resume();
    lot_.nb_lignes = pos_;
    return std::move(lot_);
  }

 private:
  bool fini() const { return fini_; }
  std::string_view courante() const { return courante_; }
  std::size_t numero() const { return pos_ + 1; }

  // Reads the line at pos_ into courante_.
  void charge() {
    fini_ = !source_.suivante(courante_);
    if (fini_) return;
    if (courante_.size() > max_octets_ligne_lot) {
      courante_.resize(max_octets_ligne_lot);
      erreur(Plateforme::formate("a line of at most %zu bytes", max_octets_ligne_lot),
             "a longer one beginning " + extrait(courante_));
    }
    if (!courante_.empty() && courante_.back() == '\r') courante_.pop_back();
  }
  void avance() {
    ++pos_;
    charge();
  }

  // What was read before the point where reading stopped.
  std::string avancement() const {
    const std::size_t k = lot_.courses.size();
    std::string s = "read before stopping: ";
    if (k == 0 && !en_cours_) return s + "nothing that belongs to a batch";
    if (k == 1)
      s += "1 complete run (run 0)";
    else
      s += Plateforme::formate("%zu complete runs", k) +
           (k > 0 ? Plateforme::formate(" (0 to %zu)", k - 1) : std::string());
    if (en_cours_) {
      if (courant_.generations.empty())
        s += Plateforme::formate(", then the header of run %d", courant_.numero);
      else
        s += Plateforme::formate(", then run %d through its generation %d", courant_.numero,
                                 courant_.generations.back().generation);
      if (courant_.succes)
        s += Plateforme::formate(", into the report of its optimal program number %d",
                                 courant_.nb_rapports + 1);
    }
    if (pos_ > 0) s += Plateforme::formate(", up to line %zu", pos_);
    return s;
  }

  // trouve, when given, replaces the quoted current line after "found".
  [[noreturn]] void erreur(std::string_view attendu,
                           const std::optional<std::string>& trouve = std::nullopt) const {
    std::string m;
    const bool aucun = lot_.courses.empty() && !en_cours_;
    if (fini()) {
      m = nom_ + ": cut short: the input ends after line " + std::to_string(pos_) + " where " +
          std::string(attendu) + " was expected";
    } else {
      m = nom_ + ":" + std::to_string(numero()) + ": ";
      if (aucun) m += "not the output of a batch: ";
      m += "expected " + std::string(attendu) + ", found " + trouve.value_or(extrait(courante()));
    }
    throw ErreurLot(m + "; " + avancement());
  }

  void attend(std::string_view texte, std::string_view attendu) {
    if (fini() || courante() != texte) erreur(attendu);
    avance();
  }

  std::string entete_attendu(int k) const {
    return Plateforme::formate("the header of run %d (\"----------====test %d====---------\")", k,
                               k);
  }

  // A header, with or without the empty line in front.
  void lit_entete(int k) {
    const std::string attendu =
        k == 0 ? entete_attendu(0) : entete_attendu(k) + " or the summary line \" 0 | ...\"";
    if (!fini() && courante().empty()) {
      avance();
      if (fini() || !est_entete(k)) erreur(entete_attendu(k) + " after the empty line");
    }
    if (fini() || !est_entete(k)) erreur(attendu);
    courant_ = CourseLue{};
    courant_.numero = k;
    courant_.ligne_entete = numero();
    en_cours_ = true;
    avance();
  }

  bool est_entete(int k) const {
    const auto c = filtre(courante(), entete_fmt);
    return c && c->entiers[0] == k;
  }

  bool debut_resume() const {
    if (fini()) return false;
    const auto c = filtre(courante(), resume_fmt);
    return c && c->entiers[0] == 0;
  }

  // The statistics and reduction lines of run k, then its reports if it
  // found an optimal program.
  void lit_course(int k) {
    bool apres_reduction = false;
    while (!fini()) {
      const int g = static_cast<int>(courant_.generations.size());
      if (const auto c = filtre(courante(), stat_fmt); c && c->entiers[0] == g) {
        courant_.generations.push_back({g, c->entiers[1], c->reels[0], c->entiers[2], c->reels[1]});
        apres_reduction = false;
      } else if (g > 0 && courante() == reduction && !apres_reduction) {
        apres_reduction = true;
      } else if (g > 0 && courante() == optimaux && !apres_reduction) {
        avance();
        courant_.succes = g - 1;
        lit_rapports();
        break;
      } else {
        lit_borne(g);  // a bound may end a run, after its last statistics line
        break;
      }
      avance();
    }
    // A run without an optimal program ends at the next header or the summary.
    if (!courant_.succes && !fini() && !courante().empty() && !est_entete(k + 1) && !debut_resume())
      erreur(suite_attendue(k, apres_reduction));
    if (!courant_.succes && fini()) erreur(suite_attendue(k, apres_reduction));
    lot_.courses.push_back(std::move(courant_));
    en_cours_ = false;
  }

  // The line of a bound that ended the run in generation g, when it is the
  // current one: read, and the run's outcome.
  bool lit_borne(int g) {
    if (fini() || !courante().starts_with(borne_debut)) return false;
    std::string_view reste = courante().substr(borne_debut.size());
    for (const std::string_view mot : mots_bornes) {
      if (!reste.starts_with(mot)) continue;
      const std::string_view suite = reste.substr(mot.size());
      const std::size_t deux_points = suite.find("): ");
      const auto c = deux_points == std::string_view::npos
                         ? std::nullopt
                         : filtre(suite.substr(0, deux_points + 3), borne_fmt);
      if (!c || c->entiers[0] != g || deux_points + 3 == suite.size())
        erreur(
            Plateforme::formate("\"Run ended by the %.*s bound in generation %d (a failed "
                                "run): ...\", the generation after the last statistics line",
                                static_cast<int>(mot.size()), mot.data(), g));
      courant_.borne = std::string(mot) + "_bound";
      avance();
      return true;
    }
    erreur("\"Run ended by the node bound\", \"memory bound\" or \"height bound\"");
  }

  std::string suite_attendue(int k, bool apres_reduction) const {
    const int g = static_cast<int>(courant_.generations.size());
    std::string s = Plateforme::formate(
        "the statistics line of generation %d (\"Generation %2d : ...\")", g, g);
    if (g > 0 && !apres_reduction)
      s += ", \"" + std::string(reduction) + "\", \"" + std::string(optimaux) + "\"";
    return s + ", " + entete_attendu(k + 1) + " or the summary";
  }

  // One or more reports of optimal programs, each opened by its dashes.
  void lit_rapports() {
    do {
      lit_rapport();
    } while (!fini() && courante() == tirets);
  }

  void lit_rapport() {
    attend(tirets, "the line of dashes that opens the report of an optimal program");
    lit_programme("the optimal program");
    attend(verification, "\"" + std::string(verification) + "\"");
    int echecs = 0;
    while (!fini() && filtre(courante(), parcours_fmt)) {
      ++echecs;
      avance();
    }
    if (echecs == 0) {
      attend(ok, "\"OK\" or a line \"Parcours non complet a la position (x,y)\"");
    } else {
      attend(non_optimal,
             "\"Programme non optimal\" or a line \"Parcours non complet a la "
             "position (x,y)\"");
      ++courant_.nb_rapports_non_optimaux;
    }
    if (!fini() && (courante() == simplifiee || courante() == simplifiee_incorrecte))
      avance();
    else
      erreur("\"Version simplifiee\" or \"Version simplifiee incorrecte...\"");
    lit_programme("the simplified program");
    ++courant_.nb_rapports;
  }

  // A printed program: lines of parentheses, blanks and labels, ending on the
  // line where its parentheses balance.
  void lit_programme(const std::string& quoi) {
    if (fini() || courante().empty() || courante().front() != '(')
      erreur(quoi + " (a line beginning with \"(\")");
    const std::size_t premiere = numero();
    long profondeur = 0;
    while (true) {
      if (fini()) erreur("the rest of " + quoi + " begun at line " + std::to_string(premiere));
      const std::string_view ligne = courante();
      const std::string suite =
          "the rest of " + quoi + " begun at line " + std::to_string(premiere);
      for (std::size_t i = 0; i < ligne.size(); ++i) {
        const char c = ligne[i];
        const std::string colonne = Plateforme::formate(" at column %zu", i + 1);
        if (profondeur == 0 && i > 0)
          erreur(suite + ", which ended before column " + std::to_string(i + 1),
                 "more text" + colonne);
        if (!caractere_programme(c))
          erreur(suite + " (parentheses, blanks and element labels)",
                 (std::isprint(static_cast<unsigned char>(c))
                      ? Plateforme::formate("'%c'", c)
                      : Plateforme::formate("the byte 0x%02x", static_cast<unsigned char>(c))) +
                     colonne);
        if (c == '(') ++profondeur;
        if (c == ')') --profondeur;
      }
      avance();
      if (profondeur == 0) return;
    }
  }

  void lit_resume() {
    const int n = static_cast<int>(lot_.courses.size());
    int compte = 0;
    double somme = 0;
    for (int i = 0; i < n; ++i) {
      const CourseLue& e = lot_.courses[static_cast<std::size_t>(i)];
      const std::string attendu =
          Plateforme::formate("the summary line of run %d (\"%2d | ...\")", i, i);
      if (fini()) erreur(attendu);
      const auto c = filtre(courante(), resume_fmt);
      if (!c || c->entiers[0] != i) erreur(attendu);
      const int resultat = e.succes.value_or(0);
      if (c->entiers[1] != resultat) {
        const std::string vu =
            e.succes ? Plateforme::formate("an optimal program in generation %d", *e.succes)
                     : std::string("no optimal program");
        erreur(Plateforme::formate("\"%2d | %2d\": the section of run %d (from line %zu) shows ", i,
                                   resultat, i, e.ligne_entete) +
               vu);
      }
      if (resultat > 0) {
        ++compte;
        somme += resultat;
      }
      avance();
    }
    const std::string moyenne =
        Plateforme::formate("\"Generation moy : %f\"", compte > 0 ? somme / compte : std::nan(""));
    const auto m = fini() ? std::nullopt : filtre(courante(), moyenne_fmt);
    const bool bonne = m && (compte == 0 ? std::isnan(m->reels[0])
                                         : courante() == Plateforme::formate("Generation moy : %f",
                                                                             somme / compte));
    if (!bonne) erreur("the mean generation " + moyenne);
    avance();
    const std::string total = Plateforme::formate("\"%d pgm trouves sur %d essais\"", compte, n);
    const auto t = fini() ? std::nullopt : filtre(courante(), compte_fmt);
    if (!t || t->entiers[0] != compte || t->entiers[1] != n) erreur("the closing line " + total);
    avance();
    if (!fini()) erreur("the end of the output after the summary");
  }

  Lignes& source_;
  const std::string& nom_;
  std::string courante_;  // the line at pos_, unless fini_
  bool fini_ = false;
  std::size_t pos_ = 0;  // lines before the current one
  LotLu lot_;
  CourseLue courant_;
  bool en_cours_ = false;
};

}  // namespace

LotLu lire_lot(std::string_view texte, const std::string& nom) {
  LignesTexte lignes(texte);
  return Lecteur(lignes, nom).lit();
}

LotLu lire_lot(std::istream& in, const std::string& nom) {
  try {
    LignesFlux lignes(in);
    return Lecteur(lignes, nom).lit();
  } catch (const std::ios_base::failure&) {
    throw ErreurLot(nom + ": read error");
  }
}

}  // namespace Commun
