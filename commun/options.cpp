// The pieces the programs parse their options with.
#include "commun/options.hpp"

#include <algorithm>
#include <vector>

#include "platform/sortie.hpp"

#ifndef LONGEMUR_VERSION
// Must expand to a string literal, because ligne_version joins it to the literal in front of it at
// compile time.
#define LONGEMUR_VERSION "unknown"
#endif

namespace Commun {

namespace {

int chiffre_hexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The edit distance of a and b, an adjacent swap counting as one edit (the
// optimal string alignment distance): "--confg" is 1 from "--config".
std::size_t distance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b; row 0 and
  // column 0 are distances from the empty string.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // "--hepl" against "--help": at i = j = 6 the last two letters are crossed, so d[4][4] + 1
      // gives 1 where two substitutions would give 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The refusal of an unknown option, with the known option nearest to it when
// one is near enough to be a typo: one edit, or two in a name of six or more.
ErreurOptions option_inconnue(std::string_view argument, std::span<const Option> options) {
  const std::string_view nom = argument.substr(0, argument.find('='));
  std::vector<std::string_view> noms = {"--help", "--version"};
  for (const Option& o : options) noms.push_back(o.nom);
  std::string_view proche;
  // One more than the largest distance accepted; as the comparison below is strict, the first name
  // wins a tie.
  std::size_t meilleure = 3;
  // (A name far longer than any option's is no typo: not compared.)
  for (const std::string_view n : noms) {
    // The distance is at least the difference in length, so such a name could not qualify;
    // skipping it also keeps a huge argument from sizing the table.
    if (nom.size() > n.size() + 2) continue;
    const std::size_t d = distance(nom, n);
    // Distance 0 occurs for "--help=x": the name is known but accepted only without a value, and
    // suggesting it again would not help. The six characters include the dashes.
    if (d > 0 && d < meilleure && (d <= 1 || n.size() >= 6)) {
      meilleure = d;
      proche = n;
    }
  }
  std::string message = "unknown option '" + std::string(argument) + "'";
  if (!proche.empty()) message += " (did you mean " + std::string(proche) + "?)";
  return ErreurOptions(message);
}

}  // namespace

// A bare "0x" falls through to the decimal branch, which refuses it at the 'x'.
std::optional<std::uint64_t> lire_entier_64(std::string_view texte) {
  std::uint64_t v = 0;
  if (texte.size() > 2 && texte[0] == '0' && (texte[1] == 'x' || texte[1] == 'X')) {
    const std::string_view chiffres = texte.substr(2);
    // Sixteen digits of 4 bits fill the 64 bits, so the shift below loses nothing; leading zeros
    // count too.
    if (chiffres.size() > 16) return std::nullopt;
    for (const char c : chiffres) {
      const int d = chiffre_hexa(c);
      if (d < 0) return std::nullopt;
      v = v << 4 | static_cast<std::uint64_t>(d);
    }
    return v;
  }
  if (texte.empty()) return std::nullopt;
  constexpr std::uint64_t max = ~std::uint64_t{0};
  for (const char c : texte) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently: with v =
    // 1844674407370955161, digit 5 gives exactly max and passes, while 6 is refused.
    if (v > (max - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

bool est_option(std::string_view argument, std::string_view nom) {
  return argument.starts_with(nom) &&
         (argument.size() == nom.size() || argument[nom.size()] == '=');
}

std::string valeur_option(std::span<const std::string> arguments, std::size_t& k,
                          std::string_view nom, std::string_view argument) {
  // Relies on est_option having matched: a longer argument then has '=' right after the name, and
  // "name=" yields an empty value.
  if (argument.size() > nom.size()) return std::string(argument.substr(nom.size() + 1));
  if (k + 1 >= arguments.size())
    throw ErreurOptions("option " + std::string(nom) + " needs a value");
  // Moves the caller's index so that its loop does not parse the value again; a value beginning
  // with '-' is taken as it is.
  return arguments[++k];
}

// Callbacks run in argument order during the parse, so those before a refused argument have
// already taken effect when ErreurOptions is thrown. Parsing also continues after --help.
Standard analyse_options(std::span<const std::string> arguments, std::span<const Option> options,
                         const std::function<void(const std::string&)>& positionnel) {
  Standard s;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string_view a = arguments[k];
    if (a == "-h" || a == "--help") {
      s.aide = true;
      continue;
    }
    if (a == "--version") {
      s.version = true;
      continue;
    }
    // An empty argument and a lone "-" are positional; "-5" is looked up as an option.
    if (a.size() < 2 || a[0] != '-') {
      positionnel(arguments[k]);
      continue;
    }
    const Option* o = nullptr;
    for (const Option& candidate : options)
      if (est_option(a, candidate.nom)) o = &candidate;
    if (o == nullptr) throw option_inconnue(a, options);
    if (o->avec_valeur) {
      o->prend(valeur_option(arguments, k, o->nom, a));
    } else if (a.size() > o->nom.size()) {
      throw ErreurOptions("option " + std::string(o->nom) + " takes no value, got '" +
                          std::string(a) + "'");
    } else {
      o->prend({});
    }
  }
  return s;
}

std::string ligne_version(std::string_view nom) {
  if (nom == "longemur") return "longemur " LONGEMUR_VERSION;
  return std::string(nom) + " (longemur) " LONGEMUR_VERSION;
}

void ecrit_standard(const Standard& s, std::string_view nom, std::string_view aide,
                    std::ostream& out) {
  // Help wins when both flags are set; with neither set the version is printed, so callers test
  // the flags first.
  if (s.aide) {
    out << aide;
  } else {
    out << ligne_version(nom) << '\n';
  }
  Plateforme::vide(out);
}

}  // namespace Commun
