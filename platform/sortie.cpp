#include "platform/sortie.hpp"

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <vector>

namespace Plateforme {

namespace {

std::string vformate(const char* fmt, va_list args) {
  va_list copie;
  va_copy(copie, args);
  char tampon[256];
  const int n = std::vsnprintf(tampon, sizeof tampon, fmt, copie);
  va_end(copie);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof tampon) return std::string(tampon, static_cast<std::size_t>(n));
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

std::string description(const std::exception& e) { return e.what(); }

int execute(const std::function<void()>& corps, std::ostream& out, std::ostream& err) {
  try {
    corps();
    out.flush();
    return 0;
  } catch (const std::exception& e) {
    out.flush();
    err << "Fatal error: exception " << description(e) << '\n';
  } catch (...) {
    out.flush();
    err << "Fatal error: exception unknown\n";
  }
  err.flush();
  return 2;
}

}  // namespace Plateforme
