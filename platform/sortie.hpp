// Formatted output with C's printf rules, and the process-level fatal exit.
#pragma once

#include <functional>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace Plateforme {

// The text printf would write for fmt and its arguments.
[[gnu::format(printf, 1, 2)]] std::string formate(const char* fmt, ...);

// Writes the printf text of fmt and its arguments to out.
[[gnu::format(printf, 2, 3)]] void imprime(std::ostream& out, const char* fmt, ...);

// texte as a message quotes it: its first max bytes, each byte outside
// printable ASCII (a control byte, a byte of a multi-byte character) written
// \xHH, then "..." when texte was longer.
std::string echappe(std::string_view texte, std::size_t max);

// Output that could not be written: "cannot write standard output: No space
// left on device".
class ErreurSortie : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A stream buffer that writes to a file descriptor and remembers the reason
// (errno) of its first failed write; after it, nothing more is written. Safe
// to flush from several threads at once (std::cerr flushes std::cout, to which
// it is tied, from whatever thread writes to it): every character goes
// through a locked buffer.
class TamponFd : public std::streambuf {
 public:
  TamponFd(int fd, std::size_t taille);
  ~TamponFd() override;
  TamponFd(const TamponFd&) = delete;
  TamponFd& operator=(const TamponFd&) = delete;
  // The errno of the first failed write, 0 while none has failed.
  int erreur() const {
    const std::lock_guard verrou(m_);
    return erreur_;
  }
  // The last byte written to the descriptor (0 to 255), -1 while none has been.
  int dernier() const {
    const std::lock_guard verrou(m_);
    return dernier_;
  }
  // How vide names the stream when its caller names none ("the output
  // b.out"); empty: standard output. Set before the stream is shared.
  void nomme(std::string nom) { nom_ = std::move(nom); }
  const std::string& nom() const { return nom_; }
  // What hears of the bytes each time they have reached the descriptor: called
  // on the thread that wrote them, the buffer's lock held (so in the order
  // written, and what writes next waits for it to return); it must not throw.
  // Set before the stream is shared.
  using Ecoute = std::function<void(std::string_view)>;
  void ecoute(Ecoute e) { ecoute_ = std::move(e); }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool ecrit();  // requires m_ held
  int fd_;
  std::size_t taille_;
  std::string tampon_;
  int erreur_ = 0;
  int dernier_ = -1;
  std::string nom_;
  Ecoute ecoute_;
  mutable std::mutex m_;
};

// Makes std::cout and std::cerr write through TamponFd buffers on file
// descriptors 1 and 2, so that vide can name the reason of the first failed
// write however long ago it happened. Called once, first thing in main.
void sorties_standard();

// A stop asked for by SIGINT or SIGTERM. Not a std::exception, so that no
// handler of errors takes it for one; execute ends the process by the signal.
struct Interruption {
  int signal = 0;
};

// From now on SIGINT and SIGTERM are only noted (a second one ends the process
// at once): the batch stops at its next check, after whole lines.
void ecoute_interruptions();
// The signal noted, 0 when none.
int interruption_demandee();
// Throws Interruption when a signal has been noted. Called where the output
// ends on a whole line (after a statistics line, before a run).
void verifie_interruption();
// Notes signal as if it had been received, for a caller that stops a batch
// itself (the Python module on Ctrl-C or at a callback's request); 0 forgets
// what was noted, before the next batch of the same process.
void note_interruption_de(int signal);
// Ends the process by signal as its default disposition does.
[[noreturn]] void termine_par(int signal);

// Flushes out and throws ErreurSortie, naming the stream as nom, when out has
// failed, so that lost output stops the program at once. Without nom, the
// stream is named by its TamponFd (see nomme), else "standard output". A reader that has
// gone away (EPIPE, SIGPIPE being ignored) ends the process as SIGPIPE would:
// quietly.
void vide(std::ostream& out, std::string_view nom = {});

// Runs corps and returns the process exit status: 0 on a normal end, after
// flushing out; 2 when an exception escapes or out cannot be written (see
// vide), after flushing out and writing "Fatal error: exception
// <description>" to err, the description shown by nom_affichable. When out
// has failed before the exception, the description is that of the write
// failure, the first thing that went wrong.
// An Interruption flushes out and ends the process by its signal.
int execute(const std::function<void()>& corps, std::ostream& out, std::ostream& err);

// What execute does with the exception being handled, for an entry that runs
// its own body: called in a catch block, it ends as execute does when an
// exception escapes and returns 2.
int fin_fatale(std::ostream& out, std::ostream& err);

// The text that stands for an escaping exception in the fatal line.
std::string description(const std::exception& e);

}  // namespace Plateforme
