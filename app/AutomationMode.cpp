#include "app/AutomationMode.h"

#include <cstdio>

namespace zv {

int RunAutomationServer(int, char**) {
  std::fputs("zarvendi: der Automatisierungsmodus ist in diesem Build noch nicht vorhanden\n",
             stderr);
  return 1;
}

}  // namespace zv
