#include "platform/nom_affichable.hpp"

#include <cstdint>

namespace Plateforme {

namespace {

// The length of the valid UTF-8 character at the start of s (shortest form,
// no surrogate, at most U+10FFFF), 0 when s does not start with one.
std::size_t caractere_utf8(std::string_view s, std::uint32_t& point) {
  const auto u = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = u(0);
  std::size_t n = 0;
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
    point = c & 0x1fu;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    point = c & 0x0fu;
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    point = c & 0x07u;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((u(i) & 0xc0u) != 0x80u) return 0;
    point = (point << 6) | (u(i) & 0x3fu);
  }
  const bool trop_long = (n == 3 && point < 0x800) || (n == 4 && point < 0x10000);
  if (trop_long || (point >= 0xd800 && point <= 0xdfff) || point > 0x10ffff) return 0;
  return n;
}

// The byte b as "\xHH", two lowercase hexadecimal digits.
std::string hexa(unsigned char b) {
  static constexpr char chiffres[] = "0123456789abcdef";
  return {'\\', 'x', chiffres[b >> 4], chiffres[b & 15]};
}

}  // namespace

std::string nom_affichable(std::string_view nom) {
  std::string s;
  s.reserve(nom.size());
  for (std::size_t i = 0; i < nom.size();) {
    const auto c = static_cast<unsigned char>(nom[i]);
    if (c >= 0x20 && c < 0x7f) {
      s += static_cast<char>(c);
      ++i;
    } else if (std::uint32_t point = 0;
               const std::size_t n = caractere_utf8(nom.substr(i), point)) {
      // C1 controls (U+0080 to U+009F) are escape sequences too on many terminals.
      if (point < 0xa0) {
        for (std::size_t k = 0; k < n; ++k) s += hexa(static_cast<unsigned char>(nom[i + k]));
      } else {
        s.append(nom.substr(i, n));
      }
      i += n;
    } else {
      s += hexa(c);
      ++i;
    }
  }
  return s;
}

}  // namespace Plateforme
