#pragma once

#include "platform/Kel/Kit.h"

namespace ZovuRor {

#define ZOVUROR_CMD_LINE_ARGS_ATTRS(ATTR) ATTR(Value, 258, S32, argc, Argc)

/// The singleton that remembers main()'s arguments. It does not copy them.
class CmdLineArgs : public Kel::Entity {
  KEL_ENTITY(CmdLineArgs, ZOVUROR_CMD_LINE_ARGS_ATTRS)

  char** argv() const { return argv_; }
  void argvIs(char** argv) { argv_ = argv; }

 private:
  char** argv_ = nullptr;
};

}  // namespace ZovuRor
