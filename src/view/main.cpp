// SPDX-License-Identifier: Apache-2.0
// kanaprint-view: the trace and the page pictures of a printer byte stream.
#include <cstdio>

#include "view/view.h"

int main(int argc, char** argv) { return kanaprint::view::run_view(argc, argv, {stdin, stdout, stderr}); }
