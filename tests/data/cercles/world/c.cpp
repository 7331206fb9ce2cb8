#include "world/c.hpp"
#include "platform/d.hpp"
#include "world/a.hpp"
