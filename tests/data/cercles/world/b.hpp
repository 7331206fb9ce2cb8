#pragma once

#include "platform/e.hpp"
