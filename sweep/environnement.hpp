// Where longemur-sweep finds the programs it runs.
#pragma once

#include <string>
#include <string_view>

namespace Balayage {

// Where longemur-sweep finds the programs it runs, all fixed when it is built.
struct Environnement {
  std::string longemur;  // the experiment executable the jobs run
  std::string balayage;  // longemur-sweep itself, which GNU parallel and Slurm run for each job
  std::string parallel;  // GNU parallel
  std::string python;    // the interpreter that draws the figure, run isolated (-I)
  std::string script;    // the figure script's text, run with python -I -c
};

// The environment of the running longemur-sweep: the experiment and the sweep
// installed beside it (in the folder the kernel gives for the running
// executable), else longemur and balayage, where the build made them; GNU
// parallel as given, the build's Python (commun/python.hpp) and the
// compiled-in figure script.
Environnement environnement_installe(const std::string& longemur, const std::string& balayage,
                                     const std::string& parallel);

// The figure script sweep/longemur_sweep_plot.py, compiled into the program.
std::string_view script_figure();

}  // namespace Balayage
