// SPDX-License-Identifier: Apache-2.0
// A ground floor that includes a module above it, for the include graph's
// own test.
#pragma once

#include <cstdint>

#include "body/upstairs.h"
