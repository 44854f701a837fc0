// SPDX-License-Identifier: Apache-2.0
// kanaprint-app: PAPPL's main loop and its sub-commands over the drivers
// and the system of the printer application.
#include <pappl/pappl.h>

#include "app/drivers.h"
#include "app/system.h"

int main(int argc, char* argv[]) {
  const auto drivers = kanaprint::app::pappl_drivers();
  return papplMainloop(argc, argv, KANAPRINT_VERSION, nullptr, static_cast<int>(drivers.size()), drivers.data(),
                       kanaprint::app::driver_for_device, kanaprint::app::fill_driver, nullptr, nullptr,
                       kanaprint::app::make_system, nullptr, nullptr);
}
