#pragma once

#include "platform/generateur.hpp"
#include "check/verification.hpp"
