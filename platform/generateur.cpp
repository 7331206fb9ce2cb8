/*
 * Expands seeds into generator state, replays scripted draws in place of random ones, and supplies
 * the seeds themselves. The inline uniform of the header comes here only for a script or a bad
 * bound. The two seed sources are closures, called once per seeding.
 */
#include "platform/generateur.hpp"

#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

namespace Plateforme {

std::uint64_t splitmix64(std::uint64_t& s) {
  s += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = s;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

void Generateur::graine(std::uint64_t s) {
  for (auto& mot : s_) mot = splitmix64(s);
}

void Generateur::borne_invalide(int n) {
  throw std::invalid_argument("uniform: bound " + std::to_string(n) + " is not positive");
}

int Generateur::tirage_scripte(TiragesScriptes& s, int n) {
  if (n <= 0) borne_invalide(n);
  if (s.relais != nullptr) {
    ++s.position;
    return s.relais->uniform(n);
  }
  // Recorded before the checks below, so bornes also holds the bound of a draw that fails.
  s.bornes.push_back(n);
  if (s.position >= s.valeurs.size())
    throw std::logic_error("scripted draws exhausted: draw " + std::to_string(s.position + 1) +
                           " asked for, bound " + std::to_string(n));
  const int v = s.valeurs[s.position++];
  if (v < 0 || v >= n)
    throw std::logic_error("scripted draw " + std::to_string(s.position) + " is " +
                           std::to_string(v) + ", outside [0, " + std::to_string(n) + ")");
  return v;
}

std::uint64_t graine_systeme() {
  static std::atomic<std::uint64_t> compteur{0};
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::uint64_t s =
      static_cast<std::uint64_t>(tv.tv_sec) * 1000000ULL + static_cast<std::uint64_t>(tv.tv_usec);
  std::uint64_t h = splitmix64(s);
  h ^= static_cast<std::uint64_t>(getpid()) << 32 ^ static_cast<std::uint64_t>(getppid());
  h = splitmix64(h);
  // Within one microsecond only the counter differs; splitmix64 maps distinct states to distinct
  // outputs, so the seeds still differ.
  h ^= compteur.fetch_add(1);
  return splitmix64(h);
}

SourceGraines source_systeme() {
  return [] { return graine_systeme(); };
}

SourceGraines source_suite(std::uint64_t s) {
  // Shared, so that copies of the returned function continue one sequence instead of repeating
  // seeds.
  auto suivante = std::make_shared<std::uint64_t>(s);
  return [suivante] { return (*suivante)++; };
}

}  // namespace Plateforme
