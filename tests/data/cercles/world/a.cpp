#include "world/a.hpp"
