// The reason for an errno value as the messages of the file handling tell it.
#pragma once

#include <string>

namespace zv {

// In English as the system gives it; EWOULDBLOCK (a lock held elsewhere) as "in use by
// another program". Safe on several threads at once.
std::string ErrnoText(int err);

}  // namespace zv
