// The hints of the batch's tools: a configuration to give, a batch to continue.
#include "experiment/conseils.hpp"

#include <csignal>
#include <filesystem>
#include <system_error>

#include "platform/nom_affichable.hpp"

namespace Experience {

namespace fs = std::filesystem;

// Works from the path of the running executable and tries the installed layout before the source
// tree. Every filesystem call takes ec, so a failed lookup falls back to the plain advice instead
// of throwing.
std::string conseil_configuration() {
  std::error_code ec;
  const fs::path soi = fs::read_symlink("/proc/self/exe", ec);
  const std::string base = "give one with --config FILE";
  if (ec) return base;
  // Two levels up from the executable: /usr/local/bin/longemur gives /usr/local, and
  // build/longemur in a source tree gives the tree's root.
  const fs::path prefixe = soi.parent_path().parent_path();
  const fs::path exemple = prefixe / "share/longemur/examples/salle10/configuration";
  if (fs::is_regular_file(exemple, ec))
    return base + ", for instance a shipped example: --config " + mot_shell(exemple.string());
  // A build folder of the source tree (build/ beside scripts/run).
  if (fs::is_regular_file(prefixe / "scripts/run", ec) &&
      fs::is_directory(prefixe / "examples", ec))
    return base + ", or run a shipped example with scripts/run EXAMPLE";
  return base;
}

std::string mot_shell(const std::string& mot) {
  // A control character would drive the terminal: shown escaped, not quoted.
  if (Plateforme::nom_affichable(mot) != mot) return Plateforme::nom_affichable(mot);
  // An empty word starts as not simple, so it comes out as '' and still counts as an argument in
  // the shell.
  bool simple = !mot.empty();
  for (const char c : mot)
    simple =
        simple && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   std::string_view("_./=+,:@%-").find(c) != std::string_view::npos);
  if (simple) return mot;
  std::string r = "'";
  // Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
  // quote and reopens it: it's becomes 'it'\''s'.
  for (const char c : mot) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

std::string ligne_reprise(const Contexte& ctx, int signal) {
  const std::string nom = signal == SIGINT    ? "SIGINT"
                          : signal == SIGTERM ? "SIGTERM"
                                              : "signal " + std::to_string(signal);
  std::string l = "longemur: stopped by " + nom;
  if (!ctx.journal)
    return l +
           "; without a log this batch cannot be continued: run it again with --log FILE to be "
           "able to continue it after a stop\n";
  // The program is named as the user typed it, so a relative path holds only from the same working
  // folder.
  const std::string programme = ctx.commande.empty() ? "longemur" : ctx.commande.front();
  l += "; continue with: " + mot_shell(programme) + " --resume " + mot_shell(*ctx.journal);
  if (ctx.sortie) l += " --output " + mot_shell(*ctx.sortie);
  return l + "\n";
}

}  // namespace Experience
