// The progress line of a batch: one line on a terminal, redrawn in place as
// runs start, go through their generations and end, and erased when the batch
// is over, so that nothing of it stays on the screen or reaches a file.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

namespace Experience {

// A duration as the line writes it: "0:42", "12:05", "1:02:03".
std::string texte_duree(double secondes);

// What the line says: "longemur: 12 runs done, 3 running, 15 left, 9 successful;
// 0:42, about 1:03 left" (the time left from the pace of the runs done).
std::string texte_progression(std::string_view programme, int faits, int en_cours, int restants,
                              int succes, double ecoule);

// The line itself, shared by the threads of a batch: every method may be
// called from any of them.
class Progression {
 public:
  // Draws on terminal for a batch of nb_courses runs of programme.
  Progression(std::ostream& terminal, std::string programme, int nb_courses);
  // Erases the line.
  ~Progression();
  Progression(const Progression&) = delete;
  Progression& operator=(const Progression&) = delete;

  // A batch continued from its log: faits runs are done already, succes of
  // them successful.
  void reprend(int faits, int succes);
  void course_commence();
  void generation();  // redraws at most a few times a second
  void course_finie(bool succes);

  // A stream whose writes go to dest once the line is erased (it is drawn
  // again at the next event), for the streams that share the terminal.
  std::unique_ptr<std::streambuf> partage(std::streambuf* dest);

 private:
  class Tampon;
  void dessine(bool toujours);  // requires verrou_
  void efface();                // requires verrou_

  std::mutex verrou_;
  std::ostream& terminal_;
  const std::string programme_;
  const int nb_courses_;
  int commences_ = 0, faits_ = 0, succes_ = 0;
  bool affichee_ = false;
  std::string texte_;  // what the line shows
  const std::chrono::steady_clock::time_point debut_;
  std::chrono::steady_clock::time_point dernier_;
};

}  // namespace Experience
