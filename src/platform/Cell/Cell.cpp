#include "platform/Cell/Cell.h"

#include "base/Settings.h"
#include "base/Text.h"
#include "platform/Kel/Define.h"

KEL_DEFINE_TYPE(Cell::Status);

namespace Cell {

U32 cellId() { return Dravo::Settings::cellId(); }

Kel::String cellType() { return Dravo::Settings::cellType(); }

Kel::String branch(U32 cell) { return Dravo::concat("cells/", cell == 0 ? cellId() : cell); }

Kel::String path(const Kel::String& relative, U32 cell) {
  return Dravo::concat(branch(cell), '/', relative);
}

}  // namespace Cell
