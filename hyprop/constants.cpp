#include "hyprop/constants.h"

#include <cstring>

namespace hyprop {

void S_GET_SNAME(char* ANAME) {
  // Fixed-length character field of 20: the name, then blanks.
  std::memset(ANAME, ' ', 20);
  ANAME[0] = 'H';
  ANAME[1] = '2';
}

}  // namespace hyprop
