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
struct TiragesScriptes {
  TiragesScriptes() = default;
  explicit TiragesScriptes(std::vector<int> v) : valeurs(std::move(v)) {}
  std::vector<int> valeurs;
  std::size_t position = 0;
  std::vector<int> bornes;  // the bound of every draw made, in order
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
  std::uint64_t next();

  // A uniform integer in [0, n), by the 32-bit multiply-and-reject method.
  // Requires n > 0; otherwise throws std::invalid_argument.
  int uniform(int n) {
    if (script_ != nullptr) [[unlikely]]
      return tirage_scripte(n);
    return uniform_reel(n);
  }

  // Replaces every following draw by the script's values (nullptr restores
  // the generator). The script must outlive its use.
  void scripter(TiragesScriptes* script) { script_ = script; }

 private:
  int uniform_reel(int n);
  int tirage_scripte(int n);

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
