#pragma once

#include "platform/Kel/Kit.h"

namespace Vantrel {

#define VANTREL_EXTRA_ARG_ATTRS(ATTR) ATTR(Map, 258, Kel::String, Kel::String, extraArg, ExtraArg)

/// The values that the command line gave to the agent program's own options, by option name.
class ExtraArg : public Kel::Entity {
  KEL_ENTITY(ExtraArg, VANTREL_EXTRA_ARG_ATTRS)
};

inline constexpr Kel::Factory<ExtraArg> extraArgFactory;

}  // namespace Vantrel
