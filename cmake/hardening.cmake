# SPDX-License-Identifier: Apache-2.0
# Debian's hardening flags (dpkg-buildflags with hardening=+all), for every
# program of the project: fortified C library calls, stack protectors, and
# relocations resolved at start and then made read-only (Debian's compilers
# make position-independent executables themselves). Off under the
# sanitizers and the fuzz targets, which check memory their own way.
if(KANAPRINT_SANITIZE OR KANAPRINT_FUZZ)
  return()
endif()
target_compile_options(kanaprint_sanitizers INTERFACE
  -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection)
target_link_options(kanaprint_sanitizers INTERFACE -Wl,-z,relro -Wl,-z,now)
