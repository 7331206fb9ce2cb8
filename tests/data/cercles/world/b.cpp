#include "world/b.hpp"

#include "world/c.hpp"
