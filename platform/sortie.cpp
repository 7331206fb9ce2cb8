/*
 * Formats text in the printf manner, and turns failed output or an escaping exception into the way
 * the process ends. execute runs a body and then flushes through vide, which throws when the
 * stream has failed. Both kinds of exception reach fin_fatale, which rethrows the current one to
 * sort it by type, then writes the fatal line or ends by signal.
 */
#include "platform/sortie.hpp"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "platform/nom_affichable.hpp"

namespace Plateforme {

namespace {

std::string vformate(const char* fmt, va_list args) {
  // The first vsnprintf consumes the list it is given, so it gets a copy and args stays usable for
  // the second pass.
  va_list copie;
  va_copy(copie, args);
  char tampon[256];
  const int n = std::vsnprintf(tampon, sizeof tampon, fmt, copie);
  va_end(copie);
  if (n < 0) return {};
  // n leaves out the terminating null: 255 characters fit in tampon, 256 need the larger buffer.
  if (static_cast<std::size_t>(n) < sizeof tampon)
    return std::string(tampon, static_cast<std::size_t>(n));
  std::vector<char> grand(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(grand.data(), grand.size(), fmt, args);
  return std::string(grand.data(), static_cast<std::size_t>(n));
}

}  // namespace

std::string formate(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = vformate(fmt, args);
  va_end(args);
  return s;
}

void imprime(std::ostream& out, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::string s = vformate(fmt, args);
  va_end(args);
  out.write(s.data(), static_cast<std::streamsize>(s.size()));
}

// max counts input bytes, not output: "a\nbc" with max 2 gives a\x0a... here.
std::string echappe(std::string_view texte, std::size_t max) {
  std::string s;
  for (const char c : texte.substr(0, max)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f)
      s += c;
    else
      s += formate("\\x%02x", u);
  }
  if (texte.size() > max) s += "...";
  return s;
}

std::string description(const std::exception& e) {
  return e.what();
}

void vide(std::ostream& out, std::string_view nom) {
  const bool deja = out.fail();  // a write before this flush failed; its errno is gone
  // Cleared so that a flush failing without setting errno does not report a stale reason.
  errno = 0;
  if (!deja) out.flush();
  if (!out.fail()) return;
  int cause = deja ? 0 : errno;
  // A buffer that knows why its first write failed names that reason.
  if (const auto* t = dynamic_cast<const TamponFd*>(out.rdbuf()); t != nullptr && t->erreur() != 0)
    cause = t->erreur();
  if (cause == EPIPE) {
    // The reader has gone: end as the default SIGPIPE would, without a word.
    std::signal(SIGPIPE, SIG_DFL);
    // If SIGPIPE is blocked, raise returns and the throw below reports the failure.
    std::raise(SIGPIPE);
  }
  std::string m = "cannot write ";
  if (!nom.empty())
    m += nom;
  else if (const auto* t = dynamic_cast<const TamponFd*>(out.rdbuf());
           t != nullptr && !t->nom().empty())
    m += t->nom();
  else
    m += "standard output";
  if (cause != 0) m += std::string(": ") + std::strerror(cause);
  throw ErreurSortie(m);
}

int execute(const std::function<void()>& corps, std::ostream& out, std::ostream& err) {
  try {
    corps();
    vide(out);
    return 0;
  } catch (...) {
    return fin_fatale(out, err);
  }
}

int fin_fatale(std::ostream& out, std::ostream& err) {
  try {
    throw;
  } catch (const Interruption& i) {
    out.flush();
    err.flush();
    termine_par(i.signal);
  } catch (const std::exception& e) {
    std::string d = description(e);
    // An ErreurSortie already describes a write failure. For other exceptions, vide flushes first,
    // and a failure there replaces the description.
    if (dynamic_cast<const ErreurSortie*>(&e) == nullptr) {
      try {
        vide(out);
      } catch (const ErreurSortie& s) {
        d = s.what();
      }
    }
    // A message names files and quotes input: shown so that neither can
    // drive the terminal.
    err << "Fatal error: exception " << nom_affichable(d) << '\n';
  } catch (...) {
    out.flush();
    err << "Fatal error: exception unknown\n";
  }
  err.flush();
  return 2;
}

}  // namespace Plateforme
