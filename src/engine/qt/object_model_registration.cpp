// The object model of the widget side, in every program that links it. Linked straight
// into those programs (not through an archive), so the registration below always runs.

namespace vorn {

void RegisterObjectModel();

namespace {

[[maybe_unused]] const bool registered = (RegisterObjectModel(), true);

}  // namespace

}  // namespace vorn
