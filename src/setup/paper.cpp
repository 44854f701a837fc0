// Stand-in until the paper table lands.
#include "setup/paper.h"

namespace kanaprint {

void find_paper_size(const char*, double& width, double& height) {
  width = 210.0 / 25.4;
  height = 297.0 / 25.4;
}

}  // namespace kanaprint
