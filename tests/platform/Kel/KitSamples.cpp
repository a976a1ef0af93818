#include "platform/Kel/KitSamples.h"

#include "platform/Kel/Define.h"

namespace Sample {

KEL_DEFINE_ENUM(Sample::Colour);
KEL_DEFINE_TYPE(Sample::Floor);
KEL_DEFINE_TYPE(Sample::Address);
KEL_DEFINE_TYPE(Sample::Constants);
KEL_DEFINE_TYPE(Sample::Room);
KEL_DEFINE_TYPE(Sample::Key);
KEL_DEFINE_TYPE(Sample::House);
KEL_DEFINE_TYPE(Sample::Villa);
KEL_DEFINE_TYPE(Sample::Alarm);

Key::Key(Kel::String label, Kel::Ptr<House> opens)
    : label_(std::move(label)), opens_(std::move(opens)) {}

}  // namespace Sample
