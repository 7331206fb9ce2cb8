#pragma once

#include "world/b.hpp"
