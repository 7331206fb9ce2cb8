// Standard output and standard error written straight to their file
// descriptors through a buffer that remembers why its first write failed, and
// the signals that ask a batch to stop.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "platform/sortie.hpp"

namespace Plateforme {

namespace {

std::atomic<int> signal_recu{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written by a signal handler");

extern "C" void note_interruption(int s) {
  signal_recu.store(s, std::memory_order_relaxed);
}

}  // namespace

TamponFd::TamponFd(int fd, std::size_t taille) : fd_(fd), taille_(taille) {
  tampon_.reserve(taille);
}

TamponFd::~TamponFd() {
  const std::lock_guard verrou(m_);
  ecrit();
}

TamponFd::int_type TamponFd::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const std::lock_guard verrou(m_);
  tampon_ += traits_type::to_char_type(c);
  if (tampon_.size() >= taille_ && !ecrit()) return traits_type::eof();
  return c;
}

std::streamsize TamponFd::xsputn(const char* s, std::streamsize n) {
  const std::lock_guard verrou(m_);
  tampon_.append(s, static_cast<std::size_t>(n));
  if (tampon_.size() >= taille_ && !ecrit()) return 0;
  return n;
}

int TamponFd::sync() {
  const std::lock_guard verrou(m_);
  return ecrit() ? 0 : -1;
}

bool TamponFd::ecrit() {
  const char* p = tampon_.data();
  const char* const fin = p + tampon_.size();
  bool fait = erreur_ == 0;  // nothing more goes out after a failure
  while (fait && p < fin) {
    const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(fin - p));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      erreur_ = n < 0 ? errno : EIO;
      fait = false;
    } else {
      p += n;
      dernier_ = static_cast<unsigned char>(p[-1]);
    }
  }
  if (ecoute_ && p != tampon_.data())
    ecoute_(std::string_view(tampon_.data(), static_cast<std::size_t>(p - tampon_.data())));
  tampon_.clear();
  return fait;
}

void sorties_standard() {
  // Never destroyed: std::cout and std::cerr are flushed at exit, after every
  // static object of the program is gone.
  static TamponFd* const sortie = new TamponFd(1, 1 << 16);
  static TamponFd* const erreurs = new TamponFd(2, 1 << 12);
  std::cout.flush();
  std::cerr.flush();
  std::cout.rdbuf(sortie);
  std::cerr.rdbuf(erreurs);  // cerr keeps unitbuf: flushed after every output
}

void ecoute_interruptions() {
  struct sigaction a {};
  a.sa_handler = note_interruption;
  sigemptyset(&a.sa_mask);
  // SA_RESTART: a write or a wait goes on; SA_RESETHAND: a second signal ends
  // the process at once, as it would by default.
  a.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int s : {SIGINT, SIGTERM}) ::sigaction(s, &a, nullptr);
}

int interruption_demandee() {
  return signal_recu.load(std::memory_order_relaxed);
}

void note_interruption_de(int signal) {
  signal_recu.store(signal, std::memory_order_relaxed);
}

void verifie_interruption() {
  if (const int s = interruption_demandee(); s != 0) throw Interruption{s};
}

void termine_par(int signal) {
  struct sigaction a {};
  a.sa_handler = SIG_DFL;
  sigemptyset(&a.sa_mask);
  ::sigaction(signal, &a, nullptr);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
  std::raise(signal);
  std::_Exit(128 + signal);
}

}  // namespace Plateforme
