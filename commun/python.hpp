// The Python 3 that draws the figures of longemur-report and longemur-sweep.
#pragma once

#include <string_view>

namespace Commun {

// The absolute path of the python3 that runs the compiled-in figure scripts,
// always isolated (-I) from the environment and the working folder; fixed
// when the program was built (CMake's LONGEMUR_PYTHON, /usr/bin/python3 by
// default), never looked up at run time.
std::string_view interprete_python();

}  // namespace Commun
