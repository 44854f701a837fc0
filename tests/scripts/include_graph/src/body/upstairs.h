// SPDX-License-Identifier: Apache-2.0
// A module over the ground floor, for the include graph's own test.
#pragma once

#include "base/floor.h"
