// Array tasks and #SBATCH directives for a sweep on a Slurm cluster.
#include "sweep/grappe.hpp"

#include <algorithm>

#include "commun/options.hpp"
#include "experiment/limites.hpp"
#include "platform/nom_affichable.hpp"

namespace Balayage {

namespace {

// What sbatch takes literally in a directive: no blank, quote, backslash or
// '#' (a comment).
constexpr std::string_view litteraux =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./=:,+-@%";

// One definition of a blank serves both the check of an option's name and the reader of
// directives, so the two agree on where a word ends.
bool blanc(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string montre(const std::string& option) {
  return "'" + Plateforme::nom_affichable(option) + "'";
}

// The option's name: up to '=' for a long option, its letter for a short one.
std::string_view nom_option(std::string_view option) {
  // Without an '=', find gives npos and substr keeps the whole option: "--partition=short" gives
  // "--partition", "--exclusive" gives itself.
  if (option.starts_with("--")) return option.substr(0, option.find('='));
  return option.substr(0, std::min<std::size_t>(option.size(), 2));
}

}  // namespace

std::vector<std::vector<int>> repartition(std::span<const int> a_faire, int taches) {
  // Deals the jobs out in turn: 7 jobs over 3 tasks give the positions {0,3,6}, {1,4} and {2,5}.
  // With no job, n is 0 and the loop below never runs, so i % n never divides by zero.
  const std::size_t n = std::min(a_faire.size(), static_cast<std::size_t>(std::max(taches, 1)));
  std::vector<std::vector<int>> v(n);
  for (std::size_t i = 0; i < a_faire.size(); ++i) v[i % n].push_back(a_faire[i]);
  return v;
}

long long memoire_tache_mio() {
  // A job runs one batch, one run at a time: what one run may hold, and room
  // for the process besides (its code, a configuration held in memory, the
  // log's buffers).
  constexpr long long octets = Experience::max_octets_course + (256LL << 20);
  // Rounds up to a whole MiB, so that the request is never below the bound: one byte over 256 MiB
  // would give 257.
  return (octets + (1LL << 20) - 1) >> 20;
}

void exige_option_sbatch(const std::string& option) {
  if (!option.starts_with("-") || option.size() < 2 || option == "--")
    throw Commun::ErreurOptions(
        "--sbatch expects an sbatch option such as --partition=short, got " + montre(option));
  for (const char c : option) {
    const auto u = static_cast<unsigned char>(c);
    // The cast matters where char is signed: a UTF-8 byte of 0x80 or more would otherwise be
    // negative and pass for a control character.
    if ((u < 0x20 && c != '\t') || u == 0x7f)
      throw Commun::ErreurOptions(
          "--sbatch " + montre(option) +
          ": a control character (a line feed, say) would break the script");
  }
  const std::string_view nom = nom_option(option);
  // Only the name is searched, since a value may hold blanks: "--comment=a b" passes, while
  // "--partition short" has no '=', so all of it is the name and is refused.
  if (std::any_of(nom.begin(), nom.end(), blanc))
    throw Commun::ErreurOptions(
        "--sbatch expects one sbatch option, written --NAME=VALUE or -XVALUE, got " +
        montre(option));
  // Long options may be abbreviated, so each prefix of --array longer than the two dashes is
  // refused too, such as "--arr=1-5".
  if (nom == "--array" || nom == "-a" ||
      (nom.size() > 2 && std::string_view("--array").starts_with(nom)))
    throw Commun::ErreurOptions("--sbatch " + montre(option) +
                                ": the script sets the array itself (see --tasks and --throttle)");
}

bool fixe_memoire(std::span<const std::string> options) {
  return std::any_of(options.begin(), options.end(), [](const std::string& o) {
    const std::string_view nom = nom_option(o);
    return nom == "--mem" || nom == "--mem-per-cpu" || nom == "--mem-per-gpu";
  });
}

std::string directive_sbatch(const std::string& option) {
  std::string mot;
  if (option.find_first_not_of(litteraux) == std::string::npos) {
    mot = option;
  } else {
    mot = "\"";
    for (const char c : option) {
      // Inside double quotes the reader gives a meaning only to these two characters; a blank or
      // '#' stands for itself there.
      if (c == '\\' || c == '"') mot += '\\';
      mot += c;
    }
    mot += '"';
  }
  // The round trip must give exactly one word equal to option. An empty option gives no word and
  // is refused here.
  const std::vector<std::string> lu = lit_directive_sbatch(mot);
  if (lu.size() != 1 || lu.front() != option)
    throw ErreurBalayage("--sbatch " + montre(option) + " cannot be written as an #SBATCH line");
  return "#SBATCH " + mot;
}

std::vector<std::string> lit_directive_sbatch(std::string_view reste) {
  std::vector<std::string> mots;
  std::size_t i = 0;
  while (true) {
    while (i < reste.size() && blanc(reste[i])) ++i;
    if (i >= reste.size() || reste[i] == '#') return mots;
    std::string mot;
    char guillemet = 0;
    // A word goes on through blanks while a quote is open, and quoted and bare pieces join: a"b
    // c"d reads as the one word ab cd.
    for (; i < reste.size() && (guillemet != 0 || !blanc(reste[i])); ++i) {
      const char c = reste[i];
      if (c == '\\') {
        // The backslash is tested before the quotes, so it also escapes within single quotes; one
        // that ends the text adds nothing.
        if (++i < reste.size()) mot += reste[i];
      } else if (guillemet != 0) {
        if (c == guillemet)
          guillemet = 0;
        else
          mot += c;
      } else if (c == '"' || c == '\'') {
        guillemet = c;
      } else if (c == '#') {
        // Leaves the word without consuming the '#', so that the text before it is still kept and
        // the test after the push ends the reading.
        break;
      } else {
        mot += c;
      }
    }
    if (guillemet != 0)
      throw ErreurBalayage(std::string("an unmatched ") + guillemet + " in an #SBATCH line");
    if (!mot.empty()) mots.push_back(std::move(mot));
    if (i < reste.size() && reste[i] == '#') return mots;
  }
}

}  // namespace Balayage
