// A cell is one processor of a system, such as one of two supervisors. Each has its own branch of
// the state database.

#pragma once

#include "platform/Kel/Kit.h"

namespace Cell {

/// Of the cell that this process runs on.
U32 cellId();
Kel::String cellType();

/// "cells/<id>": the branch of the state database that belongs to a cell. The id 0 means this
/// process's cell. The branch cannot be named "cell": in a process that holds the entities, that is
/// its Status.
Kel::String branch(U32 cell = 0);
/// "<branch>/<relative>".
Kel::String path(const Kel::String& relative, U32 cell = 0);
/// The path at which to mount it: every cell's branch is in the one database.
inline Kel::String mountpath(const Kel::String& relative, U32 cell = 0) {
  return path(relative, cell);
}

#define CELL_STATUS_ATTRS(ATTR) \
  ATTR(Derived, 258, cellId)    \
  ATTR(Derived, 259, cellType)

/// This process's cell, as an entity.
class Status : public Kel::Entity {
  KEL_ENTITY(Status, CELL_STATUS_ATTRS)

  U32 cellId() const { return Cell::cellId(); }
  Kel::String cellType() const { return Cell::cellType(); }
};

}  // namespace Cell
