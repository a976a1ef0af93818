// A plain client of the state database that shows a cell's redundancy status and can make the cell
// a standby, whose agents then wait for their peers on the active cell.
//
// Usage: tool-cell CELL [standby]

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Tool.h"
#include "platform/Cell/Cell.h"
#include "platform/Redundancy/RedundancyStatus.h"

namespace {

using Tool::say;

void show(U32 cell, const Redundancy::RedundancyStatus& status) {
  say("cell ", cell, ": ", status.protocol(), ", ", status.mode());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string change = argc > 2 ? argv[2] : "";
  if (argc < 2 || !(change.empty() || change == "standby")) {
    std::fputs("usage: tool-cell CELL [standby]\n", stderr);
    return EXIT_FAILURE;
  }
  const U32 cell = static_cast<U32>(std::stoul(argv[1]));

  const auto database = Kel::allocate<Orvel::EntityManager>("tool-cell");
  database->doInit(Orvel::kDefaultSysname);
  if (!database->doMountOrvelStatus()) return EXIT_FAILURE;

  // The database provides this entity for the cells 1 and 2, and for the cell that it runs on.
  const Kel::String path = Cell::path("redundancy/status", cell);
  const Orvel::Mount mount{path, "Redundancy::RedundancyStatus", change.empty() ? "r" : "w"};
  if (!Tool::mountAll(database, {mount})) return EXIT_FAILURE;
  const auto status = database->getEntity<Redundancy::RedundancyStatus>(path);
  show(cell, *status);
  if (change.empty()) return EXIT_SUCCESS;

  // The agents of the cell act on these two; the other attributes are passed on as they stand.
  status->protocolIs(Redundancy::redundancyProtocolSso);
  status->modeIs(Redundancy::redundancyModeStandby);
  // A mount is answered after all that was sent before it has been stored.
  if (!database->doMountOrvelStatus()) return EXIT_FAILURE;
  show(cell, *status);
  return EXIT_SUCCESS;
}
