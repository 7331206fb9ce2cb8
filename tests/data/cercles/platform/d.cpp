#include "platform/d.hpp"
#include "platform/e.hpp"
