// What every fuzz target shares: the input as a file that a reader taking a
// path can open, the abort that libFuzzer reports as a finding, and the rule
// that only the reader's own error may escape it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>

namespace Fuzz {

// Writes quoi to standard error and aborts: libFuzzer keeps the input as a crash.
[[noreturn]] void echec(std::string_view quoi);

// Aborts with quoi when condition is false.
inline void exige(bool condition, std::string_view quoi) {
  if (!condition) echec(quoi);
}

// A file held in memory whose content each input replaces. Readers open it by
// its path, which gives them their own offset every time.
class FichierMemoire {
 public:
  // Aborts when no such file can be made.
  FichierMemoire();
  ~FichierMemoire();
  FichierMemoire(const FichierMemoire&) = delete;
  FichierMemoire& operator=(const FichierMemoire&) = delete;

  // The content becomes octets, then suite after them. Aborts on failure.
  void remplace(std::span<const std::uint8_t> octets, std::string_view suite = {});
  // The path to open.
  const std::string& chemin() const { return chemin_; }

 private:
  int fd_ = -1;
  std::string chemin_;
  bool a_effacer_ = false;  // a file under /tmp, removed by the destructor
};

// Runs f. Returns nothing when it returns normally and the message when it
// throws Erreur; any other exception aborts with its type and message.
template <class Erreur, class F>
std::optional<std::string> erreur_attendue(F&& f) {
  try {
    f();
    return std::nullopt;
  } catch (const Erreur& e) {
    return std::string(e.what());
  } catch (const std::exception& e) {
    echec(std::string("unexpected exception ") + typeid(e).name() + ": " + e.what());
  } catch (...) {
    echec("unexpected exception of an unknown type");
  }
}

// A real log (fuzz/corpus/journal/lot_seed2.jsonl: 30 runs, one of them
// successful), read once from the source tree, whose path is fixed when the
// targets are built.
const std::string& journal_de_base();

// The log an input of a log target stands for. An input that starts with a
// line "N" (decimal) is an edit of journal_de_base(): the rest of the input
// takes the place of its line N (from 1), or comes after its last line when N
// is 0 or past it, so that a few bytes forge one record of a whole log. Any
// other input is the log itself.
std::string journal_modifie(std::string_view entree);
// The same edit of any text base.
std::string texte_modifie(const std::string& base, std::string_view entree);

}  // namespace Fuzz
