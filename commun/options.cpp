// The pieces the programs parse their options with.
#include "commun/options.hpp"

#include "platform/sortie.hpp"

#ifndef LONGEMUR_VERSION
// Must stay a string literal, because ligne_version joins it to its neighbours by literal
// concatenation.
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

}  // namespace

std::optional<std::uint64_t> lire_entier_64(std::string_view texte) {
  std::uint64_t v = 0;
  // A bare "0x" is too short for this branch and falls through to the decimal loop, which refuses
  // its 'x'.
  if (texte.size() > 2 && texte[0] == '0' && (texte[1] == 'x' || texte[1] == 'X')) {
    const std::string_view chiffres = texte.substr(2);
    // Sixteen digits of 4 bits fill the 64 bits, so the shift below cannot lose any; leading zeros
    // count towards the sixteen.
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
    // Tested before multiplying, since unsigned overflow would wrap silently. With v =
    // 1844674407370955161, d = 5 passes and gives the maximum, while d = 6 lowers the bound to
    // 1844674407370955160 and is refused.
    if (v > (max - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

bool est_option(std::string_view argument, std::string_view nom) {
  // The '=' test keeps "--seeds" from matching "--seed"; comparing sizes first keeps the index in
  // range.
  return argument.starts_with(nom) &&
         (argument.size() == nom.size() || argument[nom.size()] == '=');
}

std::string valeur_option(std::span<const std::string> arguments, std::size_t& k,
                          std::string_view nom, std::string_view argument) {
  // est_option guarantees that a longer argument has '=' right after nom, so "--seed=" yields an
  // empty value, not an error.
  if (argument.size() > nom.size()) return std::string(argument.substr(nom.size() + 1));
  if (k + 1 >= arguments.size())
    throw ErreurOptions("option " + std::string(nom) + " needs a value");
  // Advancing the caller's k stops analyse_options from parsing the value as an option, even when
  // it starts with '-'.
  return arguments[++k];
}

Standard analyse_options(std::span<const std::string> arguments, std::span<const Option> options,
                         const std::function<void(const std::string&)>& positionnel) {
  Standard s;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string_view a = arguments[k];
    // Parsing goes on after a help request, so a bad argument further along still throws.
    if (a == "-h" || a == "--help") {
      s.aide = true;
      continue;
    }
    if (a == "--version") {
      s.version = true;
      continue;
    }
    if (a.size() < 2 || a[0] != '-') {
      positionnel(arguments[k]);
      continue;
    }
    const Option* o = nullptr;
    // Without a break, the last matching row wins if two share a name.
    for (const Option& candidate : options)
      if (est_option(a, candidate.nom)) o = &candidate;
    if (o == nullptr) throw ErreurOptions("unknown option '" + std::string(a) + "'");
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
  // Help takes precedence when both were asked for.
  if (s.aide) {
    out << aide;
  } else {
    out << ligne_version(nom) << '\n';
  }
  Plateforme::vide(out);
}

int refuse(std::string_view nom, std::string_view usage, const std::exception& e,
           std::ostream& err) {
  err << nom << ": " << e.what() << '\n' << usage;
  err.flush();
  return 2;
}

}  // namespace Commun
