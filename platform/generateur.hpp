// The random generator of the system: xoshiro256** seeded through splitmix64,
// with the bounded draw that every random choice of the system goes through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Plateforme {

// One step of splitmix64 on the state s; returns the mixed output.
std::uint64_t splitmix64(std::uint64_t& s);

// A scripted sequence of draws for tests: each call of uniform(n) returns the
// next value and records n. Running past the end or returning a value outside
// [0, n) throws std::logic_error, so a test sees a wrong draw count at once.
class Generateur;
struct TiragesScriptes {
  TiragesScriptes() = default;
  explicit TiragesScriptes(std::vector<int> v) : valeurs(std::move(v)) {}
  std::vector<int> valeurs;
  std::size_t position = 0;
  std::vector<int> bornes;  // the bound of every draw made, in order
  // When set, every draw is relais's own instead, only counted in position
  // (neither valeurs nor bornes are used): the draws of a whole run counted,
  // the run unchanged.
  Generateur* relais = nullptr;
  bool tout_consomme() const { return position == valeurs.size(); }
};

class Generateur {
 public:
  // The state of seed 0.
  Generateur() { graine(0); }
  explicit Generateur(std::uint64_t s) { graine(s); }

  // Sets the four state words to four successive splitmix64 outputs from s.
  void graine(std::uint64_t s);

  // One xoshiro256** output.
  std::uint64_t next() {
    const std::uint64_t resultat = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return resultat;
  }

  // A uniform integer in [0, n), by the 32-bit multiply-and-reject method.
  // Requires n > 0; otherwise throws std::invalid_argument. Inline: every
  // random choice of the system goes through it, most of them once per node.
  // Nothing here takes the generator's address, so a loop over a local copy
  // keeps the state in registers.
  int uniform(int n) {
    if (script_ != nullptr) [[unlikely]]
      return tirage_scripte(*script_, n);
    if (n <= 0) [[unlikely]]
      borne_invalide(n);
    const auto borne = static_cast<std::uint64_t>(n);
    std::uint64_t m = (next() >> 32) * borne;
    // A low word below n may fall in the rejected zone: about n / 2^32 of the draws.
    if (static_cast<std::uint32_t>(m) < borne) [[unlikely]] {
      const auto t = static_cast<std::uint32_t>((0x100000000ULL - borne) % borne);
      while (static_cast<std::uint32_t>(m) < t) m = (next() >> 32) * borne;
    }
    return static_cast<int>(m >> 32);
  }

  // Replaces every following draw by the script's values (nullptr restores
  // the generator). The script must outlive its use.
  void scripter(TiragesScriptes* script) { script_ = script; }

 private:
  static constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  // The next draw of s, for a bound n (n <= 0 throws as uniform does).
  static int tirage_scripte(TiragesScriptes& s, int n);
  // Throws the std::invalid_argument of a bound n <= 0.
  [[noreturn]] static void borne_invalide(int n);

  std::array<std::uint64_t, 4> s_{};
  TiragesScriptes* script_ = nullptr;
};

// Where a run takes its seed: one call per seeding.
using SourceGraines = std::function<std::uint64_t()>;

// A fresh seed from the time of day in microseconds, the process and parent
// process ids and a per-process counter, mixed through splitmix64: two calls in
// one process never give the same seed.
std::uint64_t graine_systeme();

// The source of system seeds.
SourceGraines source_systeme();

// The source that hands out s, s+1, s+2, ... (modulo 2^64), one per call.
SourceGraines source_suite(std::uint64_t s);

}  // namespace Plateforme
